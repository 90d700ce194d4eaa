#pragma once

// Running a stored report from a window: the data module's connections, the
// user's settings, the preview and print dialogs over the window.

#include <QPointer>

#include "reports/engine/reportrunner.h"
#include "reports/widgetreportoutput.h"

class QWidget;

namespace os::db {
struct DbContext;
}

namespace os::reports {

class WindowReportRun {
public:
    WindowReportRun(db::DbContext& cx, QWidget* parent);

    ReportRunContext& context() { return context_; }
    // RunReport with these; -1 also when the working database is not open.
    int run(const ReportRunOptions& options, ReportRunInfo* info = nullptr);

private:
    WidgetReportOutput output_;
    ReportRunContext context_;
    bool connected_ = false;
};

// The installation's report folder (pictures and statement files the
// definitions name), when the client runs on an installation folder.
QString clientReportFolder();

}  // namespace os::reports
