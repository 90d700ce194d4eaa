/*
 * Registers the register windows and pickers with the shell's window registry under their menu
 * names, and installs the account and document-kind editors. It also hands documents a comment
 * window opener. That opener reuses a comment window that is already open and otherwise builds a
 * new one bound to the document's own dataset and buttons.
 */
#include "registers/registerwindows.h"

#include <QAction>

#include "assets/pradokument.h"
#include "db/datasetsql.h"
#include "forms/caller.h"
#include "registers/komentaredit.h"
#include "registers/kontoedit.h"
#include "registers/parametri.h"
#include "registers/searchpp.h"
#include "registers/vrdokedit.h"
#include "shell/windowregistry.h"

namespace os::registers {

void registerRegisterWindows()
{
    shell::WindowRegistry::registerWindow(QStringLiteral("mnuParametri"), &TParametri::open);
    // The partner list opens modally, sorted by index 1, and is destroyed when exec returns.
    shell::WindowRegistry::registerWindow(QStringLiteral("mnuPoslovniPartneri"), [](QWidget* parent) {
        TfrmSearchPP list(parent);
        list.SetSortIndex(1);
        list.exec();
    });
    shell::WindowRegistry::registerPartnerPicker(&TfrmSearchPP::pick);
    TfrmKontoEdit::install();
    TfrmVrDokEdit::install();
    // An existing window that is a TfrmKomentarEdit only switches to the requested page. Any other
    // value, including null, leads to a new window.
    assets::TpraDokument::setCommentWindowOpener([](assets::TpraDokument* document, QWidget* existing, int page) {
        if (auto* shown = qobject_cast<TfrmKomentarEdit*>(existing)) {
            shown->ShowPage(page);
            return existing;
        }
        // The caller ties the new window to the document's comment action, its document dataset
        // and its refresh button, with no grid.
        auto* caller = new forms::TCaller(document, document->mnuPrikaziKomentar, document->qryDokument, nullptr,
                                          document->btnOsvezi, 0);
        auto* window = new TfrmKomentarEdit(document, caller);
        window->Open(document->documentKind(), document->documentNumber(), page);
        return static_cast<QWidget*>(window);
    });
}

}  // namespace os::registers
