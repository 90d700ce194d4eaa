#include "assets/assetwindows.h"

#include "assets/amgedit.h"
#include "assets/amggrupe.h"
#include "assets/grupaedit.h"
#include "assets/amgpwindow.h"
#include "assets/grupe.h"
#include "assets/osdockinds.h"
#include "assets/osdokporamort.h"
#include "assets/osnovsred.h"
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
    for (int kind : {200, 202, 203, 204, 208, 210})
        shell::WindowRegistry::registerDocumentWindow(kind, &openAssetDocument);
    shell::WindowRegistry::registerDocumentWindow(TfrmOsDokPorAmort::kKind, &TfrmOsDokPorAmort::open);
    // Export, mail and the viewers ShowFile opens.
    reports::installExportWindows();
    for (const char* ext : {".txt", ".rtf"})
        shell::WindowRegistry::registerViewer(QLatin1String(ext), &reports::TfrmTxtView::showFile);
    shell::WindowRegistry::registerViewer(QStringLiteral(".pdf"), &reports::TfrmPDFFile::showFile);
}

}  // namespace os::assets
