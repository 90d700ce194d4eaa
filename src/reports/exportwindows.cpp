/*
 * Connects the table and edit forms to the export and mail windows. installExportWindows registers
 * hooks on TpraTabela, TpraEdit and TfrmSetupExpUXls. The table form's export goes through the
 * export setup window, and the edit form's export goes to exportRowsToWorkbook. Both mail hooks
 * open the SMTP window through openMailWindow with at most one attachment.
 */
#include "reports/exportwindows.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QUrl>

#include "db/dataset.h"
#include "db/field.h"
#include "db/memdataset.h"
#include "fb/value.h"
#include "base/interaction.h"
#include "forms/caller.h"
#include "forms/dbgrid.h"
#include "forms/praedit.h"
#include "forms/pratabela.h"
#include "reports/export/xlsxexport.h"
#include "reports/setupexpuxls.h"
#include "reports/smtpwindow.h"
#include "reports/txtview.h"

namespace os::reports {

namespace {

// A per-user folder under the system temp directory, named with the USER variable minus any '/' so
// the name stays a single path component. Its permissions are limited to the owner's read, write
// and search.
QString userTempFolder()
{
    const QString dir = QDir::tempPath() + QStringLiteral("/osnovna-sredstva-") +
                        QString::fromLocal8Bit(qgetenv("USER")).remove(QLatin1Char('/'));
    QDir().mkpath(dir);
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return dir;
}

}  // namespace

// Every field becomes a text column and every value its string form, with an empty string giving
// an empty cell; an inactive dataset yields a workbook with no data rows. Without a file name, the
// workbook goes into the user's temp folder under the cleaned sheet name plus a timestamp, and is
// then opened. On failure the error is shown and an empty path is returned.
QString exportRowsToWorkbook(db::Dataset& rows, const QString& sheetName, const QString& fileName)
{
    exporting::ExportTable table;
    for (int i = 0; i < rows.fieldCount(); ++i)
        table.columns.push_back({rows.field(i).name(), exporting::CellType::Text, {}, false, false});
    if (rows.isActive()) {
        for (rows.first(); !rows.eof(); rows.next()) {
            exporting::ExportRow r;
            for (int i = 0; i < rows.fieldCount(); ++i) {
                const QString s = rows.field(i).asString();
                r.push_back(s.isEmpty() ? exporting::ExportCell{} : exporting::ExportCell{s});
            }
            table.rows.push_back(std::move(r));
        }
    }
    exporting::XlsxLayout layout;
    layout.sheetName = sheetName;
    // A plain dump: no title row, no group blanking and no totals.
    layout.titles = false;
    layout.groups = false;
    layout.sums = false;
    const QString path = fileName.isEmpty()
        ? userTempFolder() + QLatin1Char('/') + exporting::sheetNameFor(sheetName) +
              QDateTime::currentDateTime().toString(QStringLiteral("_yyyyMMdd_HHmmss")) + QStringLiteral(".xlsx")
        : fileName;
    QString error;
    if (!exporting::writeXlsx(table, layout, path, &error)) {
        base::Interaction::current().message(base::MessageKind::Error, error);
        return {};
    }
    if (fileName.isEmpty())
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    return path;
}

void openMailWindow(QWidget* parent, const QString& to, const QStringList& attachments, int partner)
{
    TfrmSMTP w(parent);
    // A partner is passed on only when it is positive, so the -1 default means none.
    if (partner > 0)
        w.SetMailPartner(partner);
    for (const QString& a : attachments)
        w.addAttachment(a);
    w.OpenMailWindow(to, {}, false, {});
}

void installExportWindows()
{
    forms::TpraTabela::setExportHook([](const forms::TpraTabela::ExportRequest& r) -> QString {
        forms::TpraTabela* form = r.form;
        db::Dataset* ds = form->ActiveSource;
        // Without an active data source there is nothing to export, and an empty string goes back.
        if (!ds)
            return {};
        TfrmSetupExpUXls w(form, new forms::TCaller(form, nullptr, ds, form->dbgTabela, nullptr, 0));
        w.setSectionName(form->sectionName + QStringLiteral("_XLSExport"));
        w.setWindowTitle(QStringLiteral("Setup exporta u ... ") + form->windowTitle());
        return w.StartExport(r.toScreen, {}, {}, r.fileName, r.straightToFile);
    });
    forms::TpraTabela::setMailHook([](forms::TpraTabela* form, const QString& address, const QString& attachment) {
        openMailWindow(form, address, attachment.isEmpty() ? QStringList{} : QStringList{attachment});
    });
    forms::TpraEdit::setExportHook(
        [](forms::TpraEdit*, db::MemDataset& rows, const QString& sheet, const QString& fileName) {
            exportRowsToWorkbook(rows, sheet, fileName);
        });
    forms::TpraEdit::setMailHook(
        [](forms::TpraEdit* form, const QString& address, const QString& attachment, const fb::Value& partner) {
            // A partner value that does not convert to an integer becomes -1, which openMailWindow
            // ignores.
            const auto id = fb::toInt(partner);
            openMailWindow(form, address, attachment.isEmpty() ? QStringList{} : QStringList{attachment},
                           id ? static_cast<int>(*id) : -1);
        });
    // The export setup window shows text files through TfrmTxtView.
    TfrmSetupExpUXls::setTextViewer([](QWidget* parent, const QString& path) { TfrmTxtView::showFile(parent, path); });
}

}  // namespace os::reports
