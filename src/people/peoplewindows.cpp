/*
 * Binds the main window's mnuKorisnici entry to the window opener TfrmZap::open.
 */
#include "people/peoplewindows.h"

#include "people/zap.h"
#include "shell/windowregistry.h"

namespace os::people {

void registerPeopleWindows()
{
    shell::WindowRegistry::registerWindow(QStringLiteral("mnuKorisnici"), &TfrmZap::open);
}

}  // namespace os::people
