// The export and mail commands of the list and edit forms are shown exactly
// when the program has the windows behind them.

#include <gtest/gtest.h>

#include <QApplication>
#include <QAction>

#include "forms/praedit.h"
#include "forms/pratabela.h"
#include "reports/exportwindows.h"
#include "support/qtapp.h"

using namespace os;

TEST(ExportCommands, HiddenWithoutTheWindowsShownWithThem)
{
    test::ensureApplication<QApplication>();
    forms::TpraTabela::setExportHook({});
    forms::TpraTabela::setMailHook({});
    forms::TpraEdit::setExportHook({});
    forms::TpraEdit::setMailHook({});
    {
        forms::TpraTabela list;
        forms::TpraEdit edit;
        for (QAction* a : {list.mnuToExcel, list.mnuAddToMail, list.mnuMailTo, edit.mnuPrebaciExcel,
                           edit.mnuAddToMail, edit.mnuMailTo})
            EXPECT_FALSE(a->isVisible()) << a->objectName().toStdString();
    }
    reports::installExportWindows();
    forms::TpraTabela list;
    forms::TpraEdit edit;
    for (QAction* a : {list.mnuToExcel, list.mnuAddToMail, list.mnuMailTo, edit.mnuPrebaciExcel, edit.mnuAddToMail,
                       edit.mnuMailTo})
        EXPECT_TRUE(a->isVisible()) << a->objectName().toStdString();
}
