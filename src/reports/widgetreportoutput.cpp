/*
 * Implements the windowed program's report output: printer lookup, the preview window, the print
 * dialog, the save dialog and a counted wait cursor. preview passes ReportPreviewWindow a print
 * callback only when a default printer exists, and returns the printer name the window reports.
 * print picks the printer, optionally runs the dialog, and then has the engine print either the
 * pages it holds or pages laid out while printing. It returns the printer name, or nothing on
 * cancel or failure. Each setWaitCursor(true) pushes one override cursor, and a later
 * setWaitCursor(false) pops it.
 */
#include "reports/widgetreportoutput.h"

#include <QApplication>
#include <QFileDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include "reports/engine/reportengine.h"
#include "reports/reportpreviewwindow.h"

namespace os::reports {

bool WidgetReportOutput::defaultPrinterAvailable()
{
    return !QPrinterInfo::defaultPrinter().isNull();
}

QString WidgetReportOutput::preview(ReportEngine& engine, const QString& title, const QString& printer, int copies)
{
    // Preview needs no printer; its print button asks like printing does.
    std::function<QString()> printStep;
    // Without a default printer the callback stays empty and the window gets no print step; the
    // engine reference the lambda captures is used only while exec below runs.
    if (defaultPrinterAvailable())
        printStep = [this, &engine, printer, copies]() { return print(engine, printer, copies, true).value_or(QString()); };
    ReportPreviewWindow window(engine, title, printStep, parent_);
    window.exec();
    return window.printedOn();
}

std::optional<QString> WidgetReportOutput::print(ReportEngine& engine, const QString& printer, int copies, bool ask)
{
    // An empty name means the default printer; an unknown name gives a null info and also falls
    // back to the default, so nullopt here means no default printer at all.
    QPrinterInfo info = printer.isEmpty() ? QPrinterInfo::defaultPrinter() : QPrinterInfo::printerInfo(printer);
    if (info.isNull())
        info = QPrinterInfo::defaultPrinter();
    if (info.isNull())
        return std::nullopt;
    QPrinter device(info, QPrinter::HighResolution);
    // Without the dialog the requested copies go to the engine unchanged while the device itself
    // prints each page once.
    device.setCopyCount(1);
    device.setPageLayout(engine.pageLayout());
    // from = 1 and to = 0 reach the engine as they are unless the dialog picks a page range.
    int from = 1;
    int to = 0;
    if (ask) {
        QPrintDialog dialog(&device, parent_);
        // std::max keeps the range valid for an empty report: pageCount 0 gives min 1 and max 1.
        dialog.setMinMax(1, std::max(1, engine.pageCount()));
        dialog.setFromTo(1, std::max(1, engine.pageCount()));
        dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
        // The requested copies become the dialog's starting value; whatever the user leaves there
        // is read back after exec.
        device.setCopyCount(copies);
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        if (device.printRange() == QPrinter::PageRange) {
            from = device.fromPage();
            to = device.toPage();
        }
        // Moving the count to the engine and resetting the device avoids doubling: 3 copies print
        // 3 times, not 9.
        copies = device.copyCount();
        device.setCopyCount(1);  // the engine repeats the pages itself
    }
    // Pages a preview holds print as shown; otherwise they are laid out
    // while printing, one at a time.
    if (!(engine.holdsPages() ? engine.print(device, from, to, copies) : engine.streamPrint(device, from, to, copies)))
        return std::nullopt;
    return device.printerName();
}

QString WidgetReportOutput::askSaveFile(const QString& title, const QString& defaultSuffix, const QString& fileName,
                                        const QString& filter)
{
    QFileDialog dialog(parent_, title, QString(), filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(defaultSuffix);
    dialog.selectFile(fileName);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    // Cancel or an empty selection returns an empty string.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().front();
}

void WidgetReportOutput::setWaitCursor(bool on)
{
    if (on) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        ++cursors_;
        // Lets the cursor change show before long work starts, without handling user input
        // meanwhile.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    } else if (cursors_ > 0) {
        QApplication::restoreOverrideCursor();
        --cursors_;
    }
}

}  // namespace os::reports
