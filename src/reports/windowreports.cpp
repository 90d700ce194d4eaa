/*
 * Builds the context for running stored reports from a window and runs them through ReportRunner
 * with a WidgetReportOutput. The constructor fills the context once, and run refuses with -1
 * unless both databases were connected at that time.
 */
#include "reports/windowreports.h"

#include <QDir>
#include <QWidget>

#include "db/connections.h"
#include "db/dbcontext.h"
#include "platform/settings.h"
#include "platform/settingsworkstation.h"

namespace os::reports {

QString clientReportFolder()
{
    // Empty when settings give no installation folder for the server name.
    if (auto dir = platform::installationFolder(platform::readServerName()))
        return QDir(QString::fromStdString(dir->string())).filePath(QStringLiteral("reports"));
    return {};
}

WindowReportRun::WindowReportRun(db::DbContext& cx, QWidget* parent) : output_(parent)
{
    // Checked once; the attachments are set only when both the working and configuration databases
    // are open.
    connected_ = cx.db.work().connected() && cx.db.config().connected();
    if (connected_) {
        context_.config = &cx.db.config().attachment();
        context_.work = &cx.db.work().attachment();
    }
    context_.messages = &cx.messages;
    context_.settings = &platform::Settings::current();
    context_.output = &output_;
    context_.reportFolder = clientReportFolder();
}

int WindowReportRun::run(const ReportRunOptions& options, ReportRunInfo* info)
{
    if (!connected_)
        return -1;
    ReportRunner runner(context_);
    return runner.run(options, info);
}

}  // namespace os::reports
