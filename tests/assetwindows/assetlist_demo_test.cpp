// The asset list on the demo company as a new user meets it: the sort box
// offers the columns, a typed name start finds its row, the record count
// under a text filter is the count of the matching rows, and the filter can
// be taken off after the sort changed.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDockWidget>
#include <QLineEdit>
#include <QTest>

#include "admin/demodata.h"
#include "assets/osnovsred.h"
#include "assetwindows/clientfixture.h"
#include "db/datasetsql.h"
#include "db/sqlbuilder.h"

namespace {

using os::assets::TfrmOsnovSred;

class DemoAssetList : public os::test::ClientFixture {
protected:
    void prepareWork() override
    {
        ClientFixture::prepareWork();
        os::admin::DemoOptions demo;
        demo.assets = 1000;
        demo.year = 2026;
        os::admin::populateDemo(*inst->inst, inst->work, demo);
    }
    static QString current(TfrmOsnovSred& list, const char* field)
    {
        return list.qryOS->fieldByName(QString::fromLatin1(field)).asString().trimmed();
    }
    static int recordCount(TfrmOsnovSred& list)
    {
        const QString text = list.panelText(0);
        return text.startsWith(QStringLiteral("Slogova: ")) ? text.mid(9).toInt() : -1;
    }
};

TEST_F(DemoAssetList, SortQuickSearchFilterCountAndUnfilter)
{
    const std::int64_t total = scalar("SELECT COUNT(*) FROM OS");
    ASSERT_EQ(total, 1000);
    TfrmOsnovSred list;
    list.mnuPrikaziRecNo->setChecked(true);
    list.SetSortIndex(0);
    list.show();
    ASSERT_TRUE(list.qryOS->isActive());
    // Only the filter bar opens with the list on a fresh installation.
    EXPECT_FALSE(list.twFindReplace->isVisible());
    EXPECT_FALSE(list.twTrazi->isVisible());

    // The sort box offers the columns of the list, the first one chosen.
    const int byName = list.cboSort->findText(QStringLiteral("Naziv"));
    ASSERT_GE(byName, 0) << list.cboSort->count();
    EXPECT_TRUE(list.cboSort->isVisible());
    EXPECT_EQ(list.cboSort->currentIndex(), 0);
    list.cboSort->setCurrentIndex(byName);
    emit list.cboSort->activated(byName);
    EXPECT_EQ(os::db::orderByOf(list.qryOS->selectSql()).trimmed(), QStringLiteral("ORDER BY O.NAZIV"));

    // Far beyond the first rows read: the last name in the sort order.
    const std::string last = value("SELECT FIRST 1 NAZIV FROM OS ORDER BY NAZIV DESC");
    const QString start = QString::fromStdString(last).left(8);
    const std::string expected =
        value("SELECT FIRST 1 NAZIV FROM OS WHERE NAZIV STARTING WITH '" + start.toStdString() + "' ORDER BY NAZIV");
    list.edtTrazi->setText(start.toLower());
    QTest::keyClick(list.edtTrazi, Qt::Key_Return);
    EXPECT_TRUE(list.LastSearchFound);
    EXPECT_EQ(current(list, "NAZIV").toStdString(), expected);

    // A filter matching several hundred rows: counted on the server.
    list.edtTrazi->setText(QStringLiteral("1"));
    list.chkFilterTxt->trigger();
    ASSERT_TRUE(list.textFilter.active);
    list.qryOS->fetchAll();
    const int matching = list.qryOS->rowCount();
    EXPECT_GT(matching, 100);
    EXPECT_LT(matching, total);
    EXPECT_EQ(recordCount(list), matching);

    // A sort change keeps the filter and its mark; unticking removes it and keeps the sort.
    list.cboSort->setCurrentIndex(0);
    emit list.cboSort->activated(0);
    EXPECT_TRUE(list.windowTitle().contains(QStringLiteral(" [Filter]")));
    EXPECT_TRUE(list.chkFilterTxt->isChecked());
    EXPECT_EQ(recordCount(list), matching);
    list.chkFilterTxt->trigger();
    EXPECT_FALSE(list.chkFilterTxt->isChecked());
    EXPECT_FALSE(list.textFilter.active);
    EXPECT_FALSE(list.windowTitle().contains(QStringLiteral("[Filter]")));
    EXPECT_EQ(recordCount(list), total);
    EXPECT_EQ(os::db::orderByOf(list.qryOS->selectSql()).trimmed(), QStringLiteral("ORDER BY O.IB"));
    list.close();
    EXPECT_TRUE(user.texts(os::base::MessageKind::Error).isEmpty()) << user.all().toStdString();
}

}  // namespace
