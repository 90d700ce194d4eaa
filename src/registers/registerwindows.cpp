#include "registers/registerwindows.h"

#include "registers/kontoedit.h"
#include "registers/parametri.h"
#include "registers/searchpp.h"
#include "shell/windowregistry.h"

namespace os::registers {

void registerRegisterWindows()
{
    shell::WindowRegistry::registerWindow(QStringLiteral("mnuParametri"), &TParametri::open);
    shell::WindowRegistry::registerWindow(QStringLiteral("mnuPoslovniPartneri"), [](QWidget* parent) {
        TfrmSearchPP list(parent);
        list.SetSortIndex(1);
        list.exec();
    });
    shell::WindowRegistry::registerPartnerPicker(&TfrmSearchPP::pick);
    TfrmKontoEdit::install();
}

}  // namespace os::registers
