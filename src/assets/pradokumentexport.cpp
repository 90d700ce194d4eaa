// Export and e-mail of the shown document: the window's contents laid out as
// rows (as the edit forms do) and written to a workbook.

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>

#include "assets/pradokument.h"
#include "db/memdataset.h"
#include "platform/sysutil.h"
#include "base/interaction.h"
#include "forms/praedit.h"
#include "forms/pratabelaenv.h"
#include "reports/export/exporttable.h"
#include "reports/exportwindows.h"

namespace os::assets {

namespace {

const QString kFileNameChars = QStringLiteral("/\\*:?\"<>|[]&");

}  // namespace

void TpraDokument::exportDocument(const QString& fileName)
{
    const QString sheet = reports::exporting::cleanName(windowTitle(), kFileNameChars, true);
    const QString before = panels_[1] ? panels_[1]->text() : QString();
    if (panels_[1])
        panels_[1]->setText(QStringLiteral("Prebacivanje u Excel je u toku..."));
    db::MemDataset rows;
    try {
        forms::TpraEdit::FormToRows(this, rows, windowTitle());
        reports::exportRowsToWorkbook(rows, sheet, fileName);
    } catch (const std::exception& e) {
        base::Interaction::current().message(base::MessageKind::Error, QString::fromUtf8(e.what()));
    }
    rows.close();
    if (panels_[1])
        panels_[1]->setText(before);
}

void TpraDokument::attachDocumentToMail()
{
    const QString name = reports::exporting::cleanName(windowTitle(), kFileNameChars, true) + QStringLiteral(".xlsx");
    QString file = QFileDialog::getSaveFileName(this, {}, name,
                                                QStringLiteral("MS Excel dokumenti (*.xlsx);;Svi dokumenti (*.*)"));
    if (file.isEmpty())
        return;
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".xlsx");
    QFile::remove(file);
    exportDocument(file);
    // Only a file that was written goes with the message.
    if (QFileInfo::exists(file))
        reports::openMailWindow(this, {}, {file});
}

}  // namespace os::assets
