#pragma once

#include <QRect>
#include <QString>

class QWidget;

namespace os::forms {

// A remembered window rectangle moved (and, when larger, shrunk) so that it
// lies wholly on the screen it mostly covers, or on the primary screen when
// it covers none; a place stored under another screen layout stays reachable.
QRect clampedToScreen(const QRect& frame);

// Size ("Width", "Height") and place ("Left", "Top") of a window from the
// per-user settings key, kept on the screen.
void restoreWindowPlacement(QWidget& window, const QString& key);

}  // namespace os::forms
