#include "registers/registerwindows.h"

#include "registers/parametri.h"
#include "shell/windowregistry.h"

namespace os::registers {

void registerRegisterWindows()
{
    shell::WindowRegistry::registerWindow(QStringLiteral("mnuParametri"), &TParametri::open);
}

}  // namespace os::registers
