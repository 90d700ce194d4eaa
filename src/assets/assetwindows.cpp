/*
 * Registers the asset windows with the shell's window registry. Menu item names map to each
 * window's open function, some of them guarded by an availability predicate. Document kinds map to
 * their openers, and file extensions map to viewers.
 */
#include "assets/assetwindows.h"

#include "assets/amgedit.h"
#include "assets/amggrupe.h"
#include "assets/grupaedit.h"
#include "assets/amgpwindow.h"
#include "assets/grupe.h"
#include "assets/osdockinds.h"
#include "assets/osdokporamort.h"
#include "assets/osnovsred.h"
#include "assets/prenosgodine.h"
#include "assets/uvozos.h"
#include "db/datamodule.h"
#include "reports/exportwindows.h"
#include "reports/pdffile.h"
#include "reports/txtview.h"
#include "shell/windowregistry.h"

namespace os::assets {

void registerAssetWindows()
{
    shell::WindowRegistry::registerWindow(QStringLiteral("mnuOsnovnaSredstva"), &TfrmOsnovSred::open);
    shell::WindowRegistry::registerWindow(QStringLiteral("mnuAmGrupe"), &TfrmAmortGrup::open);
    shell::WindowRegistry::registerWindow(QStringLiteral("mnuPorAmGrupe"), &TfrmPoreskeAG::open);
    shell::WindowRegistry::registerWindow(QStringLiteral("mnuGrupeOS"), &TfrmGrupe::open);
    // The predicate is false without a data module; otherwise TfrmUvozOS::allowed decides. The
    // next entry works the same way.
    shell::WindowRegistry::registerWindow(QStringLiteral("mnuUvozOS"), &TfrmUvozOS::open, [] {
        db::DataModule* dm = db::DataModule::instance();
        return dm && TfrmUvozOS::allowed(*dm);
    });
    shell::WindowRegistry::registerWindow(QStringLiteral("mnuPrenosGodine"), &TfrmPrenosGodine::open, [] {
        db::DataModule* dm = db::DataModule::instance();
        return dm && TfrmPrenosGodine::allowed(*dm);
    });
    // These six kinds share one opener; TfrmOsDokPorAmort registers its own kind next.
    for (int kind : {200, 202, 203, 204, 208, 210})
        shell::WindowRegistry::registerDocumentWindow(kind, &openAssetDocument);
    shell::WindowRegistry::registerDocumentWindow(TfrmOsDokPorAmort::kKind, &TfrmOsDokPorAmort::open);
    // Export, mail and the viewers ShowFile opens.
    reports::installExportWindows();
    // .txt and .rtf both open in the text viewer.
    for (const char* ext : {".txt", ".rtf"})
        shell::WindowRegistry::registerViewer(QLatin1String(ext), &reports::TfrmTxtView::showFile);
    shell::WindowRegistry::registerViewer(QStringLiteral(".pdf"), &reports::TfrmPDFFile::showFile);
}

}  // namespace os::assets
