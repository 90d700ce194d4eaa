/*
 * Tests TpraDveTabele, a form with a master grid and a detail grid, through TwoGrids. Its master
 * query reads T_LISTA and its detail query reads the T_STAVKE rows of the current master row.
 * OpenData opens the master. OpenDetail, overridden here, reopens the detail with the master's ID
 * as :LID. The tests check that the detail follows master moves, that each grid keeps its own sort
 * entry, that the search box filters both grids, and that each grid's column layout is stored and
 * reset on its own. The fixture adds T_STAVKE to the FormsDb database before every test.
 */
#include "pratabela_fixture_test.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include "db/datasetsql.h"
#include "forms/dbgrid.h"
#include "forms/dbgridcolumn.h"
#include "forms/vgridlayout.h"
#include "forms/pradvetabele.h"

namespace {

namespace db = os::db;

namespace base = os::base;
namespace forms = os::forms;
namespace fb = os::fb;

// Master rows of T_LISTA, detail rows of T_STAVKE for the current one.
class TwoGrids : public forms::TpraDveTabele {
public:
    // Only the master dataset is created here, and it is handed to setDataset after its columns
    // exist. The detail dataset qryTabela2 and its grid come from the base form and only get their
    // SQL and columns here.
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
    // The detail is closed first so setParam can change :LID before reopening. detailOpens counts
    // how often the form asks for the detail.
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
    // With no master rows, OpenData leaves the detail panel hidden.
    TwoGrids empty;
    empty.SetSortIndex(0);
    empty.show();
    empty.OpenData();
    EXPECT_FALSE(empty.pnlTabela2->isVisible()) << "an empty master hides the detail";
    empty.close();

    // Master ID 1 owns detail rows 1 and 2, and ID 2 owns row 3. Moving from the first master row
    // to the next therefore takes the detail from 2 rows to 1.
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
    // With the count option on, panel 0 ends with the detail's row count after the slash. The
    // master has 2 rows throughout, so the "/1" after the move shows that it is the detail being
    // counted.
    EXPECT_TRUE(form.panelText(0).endsWith("/2")) << form.panelText(0).toStdString();
    form.qry->next();
    EXPECT_EQ(form.qryTabela2->rowCount(), 1);
    EXPECT_TRUE(form.panelText(0).endsWith("/1")) << form.panelText(0).toStdString();

    // Each grid has its own sort entry.
    form.cboSort->setCurrentIndex(1);
    // Index 1 was chosen while the master was active. Entering the detail switches ActiveSource
    // and SortFields to the detail's columns and shows the detail's own index, still 0. Choosing 1
    // there and returning shows that the master kept its 1, and re-entering the detail shows the 1
    // it was given.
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

// Both grids filter by the search box's text with the shared search rule.
TEST_F(TwoGridForm, BothGridsFilterByTheSearchText)
{
    fill(2);
    exec("INSERT INTO T_STAVKE (SID, LID, OPIS) VALUES (1, 1, 'alfa')");
    exec("INSERT INTO T_STAVKE (SID, LID, OPIS) VALUES (2, 1, 'beta')");
    exec("INSERT INTO T_STAVKE (SID, LID, OPIS) VALUES (3, 1, 'alfa beta')");
    exec("INSERT INTO T_STAVKE (SID, LID, OPIS) VALUES (4, 1, 'Gama')");
    TwoGrids form;
    form.SetSortIndex(0);
    form.show();
    form.OpenData();
    form.qry->first();
    ASSERT_EQ(form.qryTabela2->rowCount(), 4);

    struct Case {
        const char* text;
        const char* shown;  // OPIS of the detail rows left
    };
    // The cases spell out the search rule. Words separated by a space match rows with any of them,
    // words joined by + must all occur, and case is ignored, so "gama" finds Gama. "delta" leaves
    // no row.
    const Case cases[] = {
        {"beta", "beta,alfa beta"},
        {"alfa+beta", "alfa beta"},
        {"gama alfa", "alfa,alfa beta,Gama"},
        {"delta", ""},
    };
    form.qryTabela2->setFiltered(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        form.edtTrazi->setText(QString::fromUtf8(c.text));
        // The filter is switched off and on after each new text so that it runs again with that
        // text.
        form.qryTabela2->setFiltered(false);
        form.qryTabela2->setFiltered(true);
        QStringList shown;
        for (int r = 0; r < form.qryTabela2->rowCount(); ++r)
            shown << form.qryTabela2->text(r, 2);
        EXPECT_EQ(shown.join(u','), QString::fromUtf8(c.shown));
    }
    form.qryTabela2->setFiltered(false);
    EXPECT_EQ(form.qryTabela2->rowCount(), 4);

    // The master follows the same rule: "02" leaves only the row whose column 1, NAZIV, is Naziv
    // 02.
    form.edtTrazi->setText(QStringLiteral("02"));
    form.qry->setFiltered(true);
    ASSERT_EQ(form.qry->rowCount(), 1);
    EXPECT_EQ(form.qry->text(0, 1), QStringLiteral("Naziv 02"));
    form.qry->setFiltered(false);
    form.close();
}

// The detail grid's layout is kept apart from the master's, and the reset
// of the stored layouts reports success whichever grids keep theirs.
TEST_F(TwoGridForm, EachGridKeepsItsOwnColumnLayout)
{
    // Each case saves widths in one form, checks and resets them in a second, and a third form
    // checks the reset. The inner braces destroy each form before the next one is built over the
    // same stored settings.
    fill(1);
    exec("INSERT INTO T_STAVKE (SID, LID, OPIS) VALUES (1, 1, 'a')");
    struct Case {
        const char* name;
        bool detailKept;
    };
    const Case cases[] = {{"both grids kept", true}, {"master only", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            TwoGrids form;
            // Active on a grid's layout object decides whether that grid's widths are stored and
            // restored. The detail's is on only in the first case.
            form.glTabela->Active = true;
            form.glTabela2->Active = c.detailKept;
            form.SetSortIndex(0);
            form.show();
            form.dbgTabela->column(1).setWidth(150);
            form.dbgTabela2->column(1).setWidth(210);
            form.close();
        }
        {
            TwoGrids form;
            form.glTabela->Active = true;
            form.glTabela2->Active = c.detailKept;
            form.SetSortIndex(0);
            form.show();
            // Only column 1 of each grid was widened, so column 0 keeps kDefaultWidth. The
            // detail's 210 comes back only when its layout was kept.
            EXPECT_EQ(form.dbgTabela->column(1).width(), 150);
            EXPECT_EQ(form.dbgTabela2->column(1).width(), c.detailKept ? 210 : forms::DbGridColumn::kDefaultWidth);
            EXPECT_EQ(form.dbgTabela->column(0).width(), forms::DbGridColumn::kDefaultWidth);
            // "Vrati podešavanje kolona na podrazumevano".
            form.glTabela->Active = false;
            // With both layouts switched off and ResetLayoutOnClose set, closing drops the stored
            // layouts. It reports an information message containing "zavrseno" and no error,
            // whether or not the detail had kept its layout.
            form.glTabela2->Active = false;
            form.ResetLayoutOnClose = true;
            user.messages.clear();
            form.close();
            EXPECT_TRUE(user.texts(base::MessageKind::Information).join("").contains("zavrseno"))
                << user.errorsJoined().toStdString();
            EXPECT_TRUE(user.errorsJoined().isEmpty()) << user.errorsJoined().toStdString();
        }
        // This third form restores layouts again, yet both grids open at kDefaultWidth, which
        // shows that the reset removed what the first form saved.
        TwoGrids form;
        form.glTabela->Active = true;
        form.glTabela2->Active = true;
        form.SetSortIndex(0);
        form.show();
        EXPECT_EQ(form.dbgTabela->column(1).width(), forms::DbGridColumn::kDefaultWidth);
        EXPECT_EQ(form.dbgTabela2->column(1).width(), forms::DbGridColumn::kDefaultWidth);
        form.glTabela->Active = false;
        form.glTabela2->Active = false;
        form.close();
    }
}
