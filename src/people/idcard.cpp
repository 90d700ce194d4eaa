#include "people/idcard.h"

#include <QWidget>

#include "db/dbcontext.h"
#include "forms/pratabelaenv.h"
#include "reports/core/idcard.h"
#include "reports/windowreports.h"

namespace os::people {

void printIdCard(QWidget* parent, int zapid)
{
    db::DbContext* cx = forms::formContext();
    if (!cx)
        return;
    reports::WindowReportRun runner(*cx, parent);
    runner.run(reports::idCardRun(zapid, reports::ReportMode::Preview));
}

}  // namespace os::people
