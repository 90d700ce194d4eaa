#pragma once

#include <QString>
#include <QStringList>

namespace os::shell {

// The visual themes of the main window's "Tema" menu, each a Qt style and
// palette for the whole application.
QStringList themeNames();  // "OfficeXP", "Default", "Stripes"
// Applies a theme; an unknown name applies "OfficeXP". Returns the name used.
QString applyTheme(const QString& name);

}  // namespace os::shell
