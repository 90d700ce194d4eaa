#include "pratabela_fixture_test.h"

#include <QComboBox>
#include <QLabel>

#include "db/datasetsql.h"
#include "forms/dbgrid.h"
#include "forms/pradvetabele.h"

namespace {

namespace db = os::db;
namespace forms = os::forms;
namespace fb = os::fb;

// Master rows of T_LISTA, detail rows of T_STAVKE for the current one.
class TwoGrids : public forms::TpraDveTabele {
public:
    TwoGrids()
    {
        qry = forms::makeWorkDataset(this);
        qry->setSelectSql(QStringLiteral("SELECT L.ID, L.NAZIV FROM T_LISTA L"));
        dbgTabela->addColumn(QStringLiteral("ID"), QStringLiteral("Sifra"));
        dbgTabela->addColumn(QStringLiteral("NAZIV"), QStringLiteral("Naziv"));
        setDataset(qry);
        qryTabela2->setSelectSql(
            QStringLiteral("SELECT S.SID, S.LID, S.OPIS FROM T_STAVKE S WHERE S.LID = :LID ORDER BY S.SID"));
        dbgTabela2->addColumn(QStringLiteral("SID"), QStringLiteral("Stavka"));
        dbgTabela2->addColumn(QStringLiteral("OPIS"), QStringLiteral("Opis"));
    }
    void OpenDetail() override
    {
        ++detailOpens;
        qryTabela2->close();
        qryTabela2->setParam(QStringLiteral("LID"), qry->fieldByName(QStringLiteral("ID")).value());
        qryTabela2->open();
    }
    db::SqlDataset* qry = nullptr;
    int detailOpens = 0;
};

class TwoGridForm : public os::test::FormsDb {
protected:
    void SetUp() override
    {
        FormsDb::SetUp();
        exec("CREATE TABLE T_STAVKE (SID INTEGER NOT NULL PRIMARY KEY, LID INTEGER, OPIS VARCHAR(20))");
    }
};

}  // namespace

TEST_F(TwoGridForm, TheDetailFollowsTheMasterAndEachGridKeepsItsSort)
{
    TwoGrids empty;
    empty.SetSortIndex(0);
    empty.show();
    empty.OpenData();
    EXPECT_FALSE(empty.pnlTabela2->isVisible()) << "an empty master hides the detail";
    empty.close();

    fill(2);
    exec("INSERT INTO T_STAVKE (SID, LID, OPIS) VALUES (1, 1, 'a')");
    exec("INSERT INTO T_STAVKE (SID, LID, OPIS) VALUES (2, 1, 'b')");
    exec("INSERT INTO T_STAVKE (SID, LID, OPIS) VALUES (3, 2, 'c')");
    TwoGrids form;
    form.SetSortIndex(0);
    form.mnuPrikaziRecNo->setChecked(true);
    form.show();
    form.OpenData();
    EXPECT_TRUE(form.pnlTabela2->isVisible());
    form.qry->first();
    EXPECT_EQ(form.qryTabela2->rowCount(), 2);
    EXPECT_TRUE(form.panelText(0).endsWith("/2")) << form.panelText(0).toStdString();
    form.qry->next();
    EXPECT_EQ(form.qryTabela2->rowCount(), 1);
    EXPECT_TRUE(form.panelText(0).endsWith("/1")) << form.panelText(0).toStdString();

    // Each grid has its own sort entry.
    form.cboSort->setCurrentIndex(1);
    form.enterGrid(form.dbgTabela2);
    EXPECT_EQ(form.ActiveSource, form.dsTabela2());
    EXPECT_EQ(form.SortFields, (QStringList{"SID", "OPIS"}));
    EXPECT_EQ(form.cboSort->currentIndex(), 0);
    form.cboSort->setCurrentIndex(1);
    form.enterGrid(form.dbgTabela);
    EXPECT_EQ(form.SortFields, (QStringList{"ID", "NAZIV"}));
    EXPECT_EQ(form.cboSort->currentIndex(), 1);
    form.enterGrid(form.dbgTabela2);
    EXPECT_EQ(form.cboSort->currentIndex(), 1);
}
