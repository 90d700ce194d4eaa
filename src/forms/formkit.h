#pragma once

#include <QKeySequence>
#include <QString>

class QAction;
class QObject;
class QWidget;

namespace os::forms {

// The one way the form bases make a named command: the object name is the
// historic component name stored settings are keyed by; a shortcut stays
// inside its window.
QAction* makeAction(QObject* parent, const char* name, const QString& text, const QKeySequence& key = {},
                    bool checkable = false);

// An error message to the user (through base::Interaction).
void showError(const QString& text);

// Shows window application-modal and returns once it is hidden by closing
// (or destroyed). Returns at once when the window refused to show.
void runModal(QWidget& window);

}  // namespace os::forms
