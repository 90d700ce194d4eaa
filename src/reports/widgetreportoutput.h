#pragma once

// Printing and showing reports in the windowed program: the preview window,
// the print dialog and the save dialog.

#include <QPointer>

#include "reports/engine/reportrunner.h"

class QWidget;

namespace os::reports {

class WidgetReportOutput : public ReportOutput {
public:
    explicit WidgetReportOutput(QWidget* parent = nullptr) : parent_(parent) {}

    bool defaultPrinterAvailable() override;
    QString preview(ReportEngine& engine, const QString& title, const QString& printer, int copies) override;
    std::optional<QString> print(ReportEngine& engine, const QString& printer, int copies, bool ask) override;
    QString askSaveFile(const QString& title, const QString& defaultSuffix, const QString& fileName,
                        const QString& filter) override;
    void setWaitCursor(bool on) override;

private:
    QPointer<QWidget> parent_;
    int cursors_ = 0;
};

}  // namespace os::reports
