// A document window whose lines are not asset items (the tax depreciation
// lines per tax group) built on the document window through its item hooks:
// the lines load, count, sort, edit and delete through the replaced parts,
// and nothing of the asset items leaks in.

#include <QCoreApplication>
#include <QLabel>

#include "documentfixture.h"

namespace {

using namespace doctest;
using os::assets::TpraDokument;

// The layout for kind 209 sets the caption, the settings section and the debit label, and turns
// mass adding off, which keeps the many-items menu entry hidden.
os::assets::DocumentLayout groupLinesLayout()
{
    os::assets::DocumentLayout l;
    l.kind = 209;
    l.caption = "Poreska amortizacija";
    l.section = "frmGroupLinesTest";
    l.duguje = "Amortizacija:";
    l.massAdd = false;
    return l;
}

// A window whose lines are OS_AMORT_P rows keyed by VRDOK, BRDOK and AMGPID, with each override
// replacing one part of the item handling; recomputed counts RecomputeCards calls.
class GroupLinesWindow : public TpraDokument {
public:
    GroupLinesWindow() : TpraDokument(groupLinesLayout()) {}
    int recomputed = 0;

protected:
    // Add, Delete and Detail are always off, and every other command keeps the state the base
    // passes in, so the delete click later asks nothing and removes nothing.
    bool ItemCommandEnabled(ItemCommand command, bool enabled) const override
    {
        return command != ItemCommand::Add && command != ItemCommand::Delete && command != ItemCommand::Detail &&
               enabled;
    }
    // orderBy is appended as given after ORDER BY; the left join brings the group name from AMGP,
    // left null when no group matches.
    QString ItemsSelectSql(const QString& orderBy) const override
    {
        return QStringLiteral("SELECT AP.*, AMGP.NAZIV FROM OS_AMORT_P AP LEFT JOIN AMGP ON AMGP.AMGPID = AP.AMGPID "
                              "WHERE AP.VRDOK = :VRDOK AND AP.BRDOK = :BRDOK ORDER BY ") +
               orderBy;
    }
    QString ItemsTable() const override { return QStringLiteral("OS_AMORT_P"); }
    // The key the grid's edits are written by: with all three parts an edit on the P2 line updates
    // only that row.
    QString ItemsKeyFields() const override { return QStringLiteral("VRDOK;BRDOK;AMGPID"); }
    // The default order by AP.AMGPID lists P1 before P2 although P2 was inserted first.
    QString DefaultItemOrigin() const override { return QStringLiteral("AP.AMGPID"); }
    QString DefaultItemSortField() const override { return QStringLiteral("AMGPID"); }
    QString ItemCountSql() const override
    {
        return QStringLiteral("select count(*) from os_amort_p where vrdok = :VRDOK and brdok = :BRDOK");
    }
    // With false the test expects the OrderBy stored under this window's section not to decide the
    // first order.
    bool KeepsItemSort() const override { return false; }
    // NAZIV only comes from the join, so it is read-only; with auto columns off the grid shows
    // just these three, putting AMORTIZACIJA at index 2.
    void SetUpItems(db::SqlDataset& items, os::forms::DbGrid& grid) override
    {
        items.defineField(QStringLiteral("NAZIV")).setReadOnly(true);
        grid.datasetModel()->setAutoColumns(false);
        grid.addColumn(QStringLiteral("AMGPID"), QStringLiteral("Grupa")).setReadOnly(true);
        grid.addColumn(QStringLiteral("NAZIV")).setReadOnly(true);
        grid.addColumn(QStringLiteral("AMORTIZACIJA"), QStringLiteral("Amortizacija"));
    }
    // Removes every kind-209 line, whatever its BRDOK.
    bool DeleteAllItems() override
    {
        exec("DELETE FROM OS_AMORT_P WHERE VRDOK = 209");
        return true;
    }
    // Only counts the call and reloads the document; nothing else is recomputed here.
    void RecomputeCards() override
    {
        ++recomputed;
        RefreshDocument(true);
    }

private:
    // The window is not the fixture, so this forwards to its committed statement on the working
    // database.
    static void exec(const std::string& sql) { DocumentWindowTest::execWork(sql); }
};

class DocumentHooks : public DocumentWindowTest {};

TEST_F(DocumentHooks, LinesOfAnotherTableWorkThroughTheHooks)
{
    exec("DELETE FROM OS_AMORT_P");
    exec("DELETE FROM AMGP");
    exec("INSERT INTO AMGP (AMGPID, NAZIV, STOPA) VALUES ('P2', 'Druga', 20)");
    exec("INSERT INTO AMGP (AMGPID, NAZIV, STOPA) VALUES ('P1', 'Prva', 10)");
    asset("A");
    header(209, 1, "2026-12-31");
    exec("INSERT INTO OS_AMORT_P (VRDOK, BRDOK, AMGPID, AMORTIZACIJA) VALUES (209, 1, 'P2', 50)");
    exec("INSERT INTO OS_AMORT_P (VRDOK, BRDOK, AMGPID, AMORTIZACIJA) VALUES (209, 1, 'P1', 30)");
    // A stored sort of another window's kind is not read.
    platform::Settings::current().setValue(platform::SettingsScope::User,
                                     QStringLiteral("Software\\TARVO Computers\\VUZ\\frmGroupLinesTest"),
                                     QStringLiteral("OrderBy"), QStringLiteral("AP.AMORTIZACIJA"));

    GroupLinesWindow w;
    w.Prepare(209, 1);
    // Turns on the line count shown in panel 0.
    w.mnuPrikaziBrojSlogova->trigger();
    // Reads AMGPID from every row; itemRows fetches all rows before counting them.
    auto groups = [&] {
        QStringList out;
        for (int r = 0; r < itemRows(w); ++r)
            out << cell(w, r, "AMGPID");
        return out;
    };
    EXPECT_EQ(groups(), (QStringList{"P1", "P2"}));
    EXPECT_EQ(w.panelText(0), QStringLiteral("Stavki: 2"));
    EXPECT_EQ(w.lblDuguje->text(), QStringLiteral("Amortizacija:"));

    // Commands that have no action here.
    EXPECT_FALSE(w.btnNovaStavka->isEnabled());
    EXPECT_FALSE(w.btnBrisanje->isEnabled());
    EXPECT_FALSE(w.mnuDodajViseStavki->isVisible());
    user.answers = {true};
    w.BrisanjeClick();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM OS_AMORT_P"), 2);
    EXPECT_TRUE(user.questions.isEmpty());

    // Sorting by a title, then back to the group order by the corner.
    w.SortByColumn(w.dbgStavke->findColumn(QStringLiteral("AMORTIZACIJA")));
    EXPECT_EQ(groups(), (QStringList{"P1", "P2"}));
    w.SortByColumn(w.dbgStavke->findColumn(QStringLiteral("AMORTIZACIJA")));
    EXPECT_EQ(groups(), (QStringList{"P2", "P1"}));
    w.ResetItemSort();
    EXPECT_EQ(groups(), (QStringList{"P1", "P2"}));

    // A line edited in the grid is written by its three-part key.
    auto* model = w.dbgStavke->datasetModel();
    // Row 1 is P2 in group order, and column 2 is AMORTIZACIJA.
    ASSERT_TRUE(model->setData(model->index(1, 2), QStringLiteral("75"), Qt::EditRole));
    w.btnSnimiStavku->trigger();
    // Lets queued work after saving finish before the database and grid are read.
    QCoreApplication::processEvents();
    EXPECT_EQ(value("SELECT AMORTIZACIJA FROM OS_AMORT_P WHERE AMGPID = 'P2'"), "75.00");
    EXPECT_EQ(groups(), (QStringList{"P1", "P2"}));

    w.mnuSrediSveKartice->trigger();
    EXPECT_EQ(w.recomputed, 1);

    // Two yes answers for the confirmations of deleting all lines.
    user.answers = {true, true};
    w.btnBrisanjeSvih->trigger();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM OS_AMORT_P"), 0);
    EXPECT_EQ(itemRows(w), 0);
    EXPECT_EQ(w.panelText(0), QStringLiteral("Stavki: 0"));
    // No progress was shown at any step, and no error message was raised.
    EXPECT_TRUE(progress.titles.isEmpty());
    EXPECT_TRUE(user.texts(base::MessageKind::Error).isEmpty()) << user.all().toStdString();
}

}  // namespace
