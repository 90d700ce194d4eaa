/*
 * Tests the table-form searches against a small partner table: FindNext with its end-of-list
 * questions, the quick and incremental searches on the sort field, the server-side text filter,
 * the advanced search dock, the tool windows, and a modal account picker handing back its choice.
 * PartnerList is a minimal TpraTabela over PARTNER left-joined to MESTA. SetUp adds five partners
 * whose names carry an apostrophe, a percent sign and Serbian letters, to test quoting, wildcards
 * and case folding. The fixture's user object supplies scripted answers to questions and records
 * the questions, errors and warnings, which the tests then check.
 */
#include "pratabela_fixture_test.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include "db/datasetsql.h"
#include "forms/advancedsearchdock.h"
#include "forms/dbgrid.h"
#include "forms/listsearch.h"
#include "forms/pratabela.h"
#include "forms/searchkonto.h"
#include "forms/searchvn.h"

namespace {

namespace db = os::db;

namespace base = os::base;
namespace fb = os::fb;
namespace forms = os::forms;
using forms::TpraTabela;

class PartnerList : public TpraTabela {
public:
    // Settings are loaded under sectionName, and the columns are added before setDataset binds the
    // query to the grid.
    PartnerList()
    {
        setObjectName(QStringLiteral("frmPartnerList"));
        sectionName = QStringLiteral("PartnerList");
        loadSettings();
        setWindowTitle(QStringLiteral("Partneri"));
        qry = forms::makeWorkDataset(this);
        qry->setObjectName(QStringLiteral("qryTabela"));
        qry->setSelectSql(QStringLiteral(
            "SELECT P.PPID, P.NAZIV, P.ADRESA, M.NAZIV AS MESTO FROM PARTNER P LEFT JOIN MESTA M ON M.MESTOID = "
            "P.MESTOID"));
        dbgTabela->addColumn(QStringLiteral("PPID"), QStringLiteral("Sifra"));
        dbgTabela->addColumn(QStringLiteral("NAZIV"), QStringLiteral("Naziv"));
        dbgTabela->addColumn(QStringLiteral("ADRESA"), QStringLiteral("Adresa"));
        dbgTabela->addColumn(QStringLiteral("MESTO"), QStringLiteral("Mesto"));
        setDataset(qry);
    }
    db::SqlDataset* qry = nullptr;

    // Reads PPID from the dataset's current row, so it reports where a search left the cursor.
    int currentId() { return static_cast<int>(qry->fieldByName(QStringLiteral("PPID")).asInteger()); }
    // Fetches every row first so that rowCount covers the whole result, then joins column 0 (PPID)
    // in the dataset's current order, e.g. "2,4,5".
    QString ids()
    {
        QStringList out;
        qry->fetchAll();
        for (int r = 0; r < qry->rowCount(); ++r)
            out << qry->text(r, 0);
        return out.join(u',');
    }
};

class Search : public os::test::FormsDb {
protected:
    void SetUp() override
    {
        FormsDb::SetUp();
        exec("INSERT INTO MESTA (MESTOID, NAZIV) VALUES ('11000', 'Beograd')");
        exec("INSERT INTO MESTA (MESTOID, NAZIV) VALUES ('21000', 'Novi Sad')");
        partner(1, "Ana Petrović", "Knez Mihailova 1", "11000");
        partner(2, "O'Brien d.o.o.", "Bulevar 2", "21000");
        partner(3, "Popust 50% doo", "Novi Beograd", "11000");
        partner(4, "Popust 500 doo", "Zmaj Jovina 4", "21000");
        partner(5, "Šećerana Đurđevo", "Žička 5", "21000");
    }

    // Only naziv has its single quotes doubled, so "O'Brien d.o.o." becomes a valid SQL literal;
    // the other arguments passed here contain no quotes.
    void partner(int id, const char* naziv, const char* adresa, const char* mesto)
    {
        exec("INSERT INTO PARTNER (PPID, NAZIV, ADRESA, MESTOID) VALUES (" + std::to_string(id) + ", '" +
             QString::fromUtf8(naziv).replace("'", "''").toStdString() + "', '" + adresa + "', '" + mesto + "')");
    }

    // A shown list sorted by PPID.
    std::unique_ptr<PartnerList> openList()
    {
        // The sort index is set before show, so the first query already runs ordered by PPID.
        auto form = std::make_unique<PartnerList>();
        form->SetSortIndex(0);
        form->show();
        // If opening failed, the recorded errors go into the failure message.
        EXPECT_TRUE(form->qry->isActive()) << user.errorsJoined().toStdString();
        return form;
    }
};

}  // namespace

TEST_F(Search, FindNextScansFromTheNextRow)
{
    struct Case {
        const char* text;
        bool all;
        int sortEntry;       // 1: NAZIV
        int startId;
        // The scripted Yes/No replies, consumed in order by the end-of-list questions.
        std::deque<bool> answers;
        bool found;
        int endId;
        int questions;
    };
    // The NAZIV order is Ana(1), O'Brien(2), Popust 50%(3), Popust 500(4), Šećerana(5). For
    // example, "zoran petrov" started on 2 scans 3 to 5 with no hit, asks once, is told Yes, wraps
    // round and finds "Petrović" in row 1. Words without + are alternatives, which is why "novi
    // sad" stops at row 3.
    const std::vector<Case> cases = {
        {"popust", true, 1, 1, {}, true, 3, 0},
        {"popust", true, 1, 3, {}, true, 4, 0},               // from the row after the current one
        {"popust", true, 1, 4, {true}, true, 3, 1},           // past the end: start again
        {"popust", true, 1, 4, {false}, false, 5, 1},         // or not
        {"beograd +knez", true, 1, 2, {true, false}, false, 5, 2},  // both words in one field only
        {"\"knez mihailova\" beograd", true, 1, 1, {}, true, 3, 0},
        {"novi sad", true, 1, 2, {true, false}, true, 3, 0},  // "Novi Beograd" holds "novi"
        {"sad", true, 1, 1, {}, true, 2, 0},                  // the joined column counts
        {"šećer", true, 1, 1, {}, true, 5, 0},
        {"o'brien", true, 1, 1, {}, true, 2, 0},
        {"500", false, 1, 1, {}, true, 4, 0},                 // only the sort field
        {"beograd", false, 1, 1, {true, false}, false, 5, 2}, // not in NAZIV
        {"popust+doo", false, 1, 1, {}, true, 3, 0},          // plain rule on the sort field
        {"zoran petrov", false, 1, 2, {true}, true, 1, 1},
    };
    // Every case ends its answers with No: the scan asks again at every end.
    for (const Case& c : cases) {
        // Each case gets a fresh form, so the sort, the cursor and the hook from one case do not
        // carry into the next.
        auto form = openList();
        form->cboSort->setCurrentIndex(c.sortEntry);
        ASSERT_TRUE(form->qry->locate("PPID", {fb::Value{std::int64_t{c.startId}}}));
        user.questions.clear();
        user.answers = c.answers;
        // A final No ends any scan that would otherwise keep asking to start again.
        user.answers.push_back(false);
        int scrolls = 0;
        // Counts scroll notifications to check that the search moves with notifications held back
        // and reports one scroll at the end.
        form->qry->hooks.afterScroll += [&](db::Dataset&) { ++scrolls; };
        const bool found = form->FindNext(QString::fromUtf8(c.text), c.all);
        EXPECT_EQ(found, c.found) << c.text;
        EXPECT_EQ(form->currentId(), c.endId) << c.text;
        EXPECT_EQ(user.questions.size(), c.questions) << c.text;
        // The scroll is counted once even when nothing is found and the cursor ends on the last
        // row.
        EXPECT_EQ(scrolls, 1) << c.text << ": the hook runs once, not for every row passed";
        // Notifications must be switched back on whether the search succeeds, fails or asks
        // questions.
        EXPECT_FALSE(form->qry->controlsDisabled()) << c.text;
    }
}

TEST_F(Search, FindNextEdges)
{
    auto form = openList();
    // An open quote: an error, the cursor stays, the view is not left frozen.
    ASSERT_TRUE(form->qry->locate("PPID", {fb::Value{std::int64_t{2}}}));
    // The unclosed quote is rejected before any scan starts, so the cursor stays on 2.
    EXPECT_FALSE(form->FindNext("\"knez", true));
    EXPECT_EQ(form->currentId(), 2);
    EXPECT_FALSE(form->qry->controlsDisabled());
    EXPECT_TRUE(user.errorsJoined().contains("Nezatvoreni znaci navoda"));

    // An empty list asks its end-of-list question at once and finds nothing.
    exec("DELETE FROM PARTNER");
    // The dataset is reopened so that it sees the deleted rows.
    form->qry->close();
    form->qry->open();
    user.questions.clear();
    user.answers = {true};
    // Even with a Yes answer, an empty list gives exactly one question, not a loop.
    EXPECT_FALSE(form->FindNext("ana", true));
    EXPECT_EQ(user.questions, QStringList{forms::findEndOfTableQuestion()});
}

TEST_F(Search, QuickSearchLocatesTheSortFieldStart)
{
    auto form = openList();
    form->cboSort->setCurrentIndex(1);
    // The context captures the form's current sort (NAZIV) for the free functions below.
    const auto ctx = forms::searchContextOf(*form);
    struct Case {
        const char* text;
        bool found;
        int endId;
    };
    // These cases match the start of NAZIV only: "beograd" appears only in other columns and
    // fails. A failed or blank search leaves the cursor where "o'b" put it (row 2).
    const std::vector<Case> cases = {
        {"popust 500", true, 4}, {"šeć", true, 5}, {"o'b", true, 2}, {"beograd", false, 2}, {"   ", false, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(forms::quickSearch(ctx, QString::fromUtf8(c.text), false, false, true), c.found) << c.text;
    EXPECT_EQ(form->currentId(), 2);
    // With the incremental search on, Enter does nothing.
    EXPECT_FALSE(forms::quickSearch(ctx, "ana", false, true, true));
    EXPECT_EQ(form->currentId(), 2);
    EXPECT_TRUE(forms::incrementalSearch(ctx, "ana", false));
    EXPECT_EQ(form->currentId(), 1);
}

TEST_F(Search, TextFilterRunsOnTheServer)
{
    auto form = openList();
    const QString base = form->qry->selectSql();
    struct Case {
        const char* text;
        const char* ids;
    };
    // The filter is evaluated by the server. "50%" matches row 3 but not "Popust 500", so % is
    // taken literally. "+beograd" requires Beograd in the same field as "novi", which leaves only
    // row 3's address. "sad" matches the joined MESTA name of rows 2, 4 and 5.
    const std::vector<Case> cases = {
        {"o'brien", "2"},
        {"50%", "3"},
        {"ŠEĆERANA", "5"},
        {"novi +beograd", "3"},
        {"sad", "2,4,5"},
    };
    for (const Case& c : cases) {
        form->ApplyTextFilter(QString::fromUtf8(c.text));
        EXPECT_EQ(form->ids(), QString::fromUtf8(c.ids)) << c.text << user.errorsJoined().toStdString();
        EXPECT_TRUE(form->windowTitle().endsWith(" [Filter]")) << c.text;
        // The title mark is replaced, not appended again, when one filter follows another.
        EXPECT_EQ(form->windowTitle().count("[Filter]"), 1) << c.text;
        EXPECT_EQ(form->BaseSelectSql, base) << "a second filter replaces the first";
    }
    EXPECT_TRUE(user.errorsJoined().isEmpty()) << user.errorsJoined().toStdString();

    // A sort change keeps the filter in force, and its mark.
    form->btnAscDesc->trigger();
    EXPECT_EQ(form->ids(), "5,4,2");
    EXPECT_TRUE(form->textFilter.active);
    EXPECT_TRUE(form->windowTitle().endsWith(" [Filter]"));

    // An open quote leaves the filter in force and says why.
    form->ApplyTextFilter("\"ana");
    EXPECT_EQ(form->ids(), "5,4,2");
    EXPECT_TRUE(user.errorsJoined().contains("Nezatvoreni znaci navoda"));

    // An empty text removes it; the sort chosen stays.
    form->ApplyTextFilter("  ");
    EXPECT_EQ(form->ids(), "5,4,3,2,1");
    EXPECT_FALSE(form->textFilter.active);
    EXPECT_FALSE(form->windowTitle().contains("[Filter]"));
}

TEST_F(Search, AdvancedSearchFiltersOneFieldAndRestoresOnClose)
{
    auto form = openList();
    form->cboSort->setCurrentIndex(1);
    // twTrazi holds the advanced search dock in this form.
    auto* adv = qobject_cast<forms::TAdvancedSearchDock*>(form->twTrazi);
    ASSERT_TRUE(adv);
    form->edtTrazi->setText("beograd");
    // Ticking the item shows the dock in place of the search box and carries its text over. The
    // dock starts on the current sort field.
    form->mnuAdvSearch->setChecked(true);
    EXPECT_TRUE(adv->isVisible());
    EXPECT_FALSE(form->edtTrazi->isVisible());
    EXPECT_EQ(adv->edtAdvSearch->text(), "beograd");
    EXPECT_EQ(adv->chosenFieldName(), "NAZIV");

    // Rows 1 and 3 are the only ones with Beograd in some text column (MESTO, ADRESA).
    adv->search();  // all text fields
    EXPECT_EQ(form->ids(), "1,3");
    adv->rbSamoSortPolje->setChecked(true);
    adv->search();  // NAZIV only
    EXPECT_EQ(form->ids(), "");
    adv->edtAdvSearch->setText("popust");
    adv->search();
    EXPECT_EQ(form->ids(), "3,4");

    // Case sensitivity is the option's.
    adv->chkCaseInsensitive->setChecked(true);
    adv->edtAdvSearch->setText("POPUST");
    adv->search();
    EXPECT_EQ(form->ids(), "");

    // Go to the next row instead of filtering.
    adv->chkCaseInsensitive->setChecked(false);
    // An empty search removes the filter and gives back all rows.
    adv->edtAdvSearch->clear();
    adv->search();
    EXPECT_EQ(form->ids(), "1,2,3,4,5");
    adv->rbIdiNaSledeci->setChecked(true);
    adv->edtAdvSearch->setText("doo");
    // In next-row mode the search starts after Ana; "d.o.o." does not contain "doo", so the cursor
    // lands on 3.
    form->qry->first();
    adv->search();
    EXPECT_EQ(form->currentId(), 3);
    EXPECT_TRUE(form->LastSearchFound);

    // Unticking the item removes a filter it made and brings the box back.
    adv->rbFilter->setChecked(true);
    adv->edtAdvSearch->setText("popust");
    adv->search();
    EXPECT_EQ(form->ids(), "3,4");
    form->mnuAdvSearch->setChecked(false);
    // Events are processed so that the box hidden by the dock is laid out and shown again before
    // visibility is checked.
    QCoreApplication::processEvents();  // the toolbar lays its widgets out
    EXPECT_FALSE(adv->isVisible());
    EXPECT_TRUE(form->edtTrazi->isVisible());
    EXPECT_EQ(form->ids(), "1,2,3,4,5");
    EXPECT_FALSE(form->windowTitle().contains("[Filter]"));
    EXPECT_TRUE(user.errorsJoined().isEmpty()) << user.errorsJoined().toStdString();
}

// A tool window's item can be ticked before the form shows (a restored
// state sets it without the toggle); showing must then open the window.
TEST_F(Search, ToolWindowsTickedBeforeShowingAppear)
{
    struct Case {
        const char* name;
        // Pointers to members let one loop cover both pairs of menu item and tool window.
        QAction* forms::TpraTabela::*item;
        QDockWidget* forms::TpraTabela::*window;
    };
    const Case cases[] = {
        {"advanced search", &TpraTabela::mnuAdvSearch, &TpraTabela::twTrazi},
        {"find and replace", &TpraTabela::mnuFindReplace, &TpraTabela::twFindReplace},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PartnerList form;
        form.SetSortIndex(0);
        {
            // Blocking signals sets the tick without the toggled handler, as a restored state
            // would, so only the show path can open the window.
            const QSignalBlocker quiet(form.*c.item);
            (form.*c.item)->setChecked(true);
        }
        form.show();
        EXPECT_TRUE((form.*c.window)->isVisible());
        EXPECT_TRUE((form.*c.item)->isChecked());
        form.close();
    }
    EXPECT_TRUE(user.errorsJoined().isEmpty()) << user.errorsJoined().toStdString();
}

TEST_F(Search, AdvancedSearchWindowComesBackWhereItWasLeft)
{
    // The first form is closed inside the block so that the window's floating state and geometry
    // are saved before the next form reads them.
    const QRect placed(140, 120, 420, 260);
    {
        auto form = openList();
        form->mnuAdvSearch->setChecked(true);
        form->twTrazi->setFloating(true);
        form->twTrazi->setGeometry(placed);
        QCoreApplication::processEvents();
        form->close();
    }
    auto form = openList();
    // A saved placement does not open the window by itself; only ticking the item does.
    EXPECT_FALSE(form->twTrazi->isVisible());
    form->mnuAdvSearch->setChecked(true);
    QCoreApplication::processEvents();
    EXPECT_TRUE(form->twTrazi->isVisible());
    EXPECT_TRUE(form->twTrazi->isFloating());
    EXPECT_EQ(form->twTrazi->geometry(), placed);

    // Docked again, it opens docked next time.
    form->mnuAdvSearch->setChecked(false);
    form->twTrazi->setFloating(false);
    form->close();
    auto again = openList();
    again->mnuAdvSearch->setChecked(true);
    EXPECT_FALSE(again->twTrazi->isFloating());
    // Once docked, the window returns to the top dock area.
    EXPECT_EQ(again->dockWidgetArea(again->twTrazi), Qt::TopDockWidgetArea);
    EXPECT_TRUE(user.errorsJoined().isEmpty()) << user.errorsJoined().toStdString();
}

TEST_F(Search, APickerGivesItsChosenRowToItsCaller)
{
    // KNJIZI marks whether an account allows posting: the group account 204 does not, 2040 and
    // 4350 do.
    exec("INSERT INTO KONTNIPLAN (KONTO, NAZIV, KNJIZI) VALUES ('2040', 'Kupci u zemlji', 1)");
    exec("INSERT INTO KONTNIPLAN (KONTO, NAZIV, KNJIZI) VALUES ('204', 'Kupci', 0)");
    exec("INSERT INTO KONTNIPLAN (KONTO, NAZIV, KNJIZI) VALUES ('4350', 'Dobavljači u zemlji', 1)");
    exec("INSERT INTO VRSTANALOGA (VRSTANAL, OPIS) VALUES (10, 'Izvodi')");

    forms::TfrmSearchVN vn;
    vn.SetSortIndex(0);
    vn.show();
    ASSERT_TRUE(vn.qryTabela && vn.qryTabela->isActive()) << user.errorsJoined().toStdString();

    // The ellipsis of "Na konto" opens the account picker modally; the user
    // types "d", which moves to the search box, finds the account and confirms.
    auto pickInPicker = [&](const char* typed, const char* konto) {
        // The emit below blocks inside the picker's modal loop, so the scripted picking is queued
        // to run once that loop is processing events.
        QTimer::singleShot(0, [&, typed, konto] {
            // If the active modal widget is not the picker, a visible picker is searched for among
            // the top-level windows.
            auto* picker = qobject_cast<forms::TfrmSearchKonto*>(QApplication::activeModalWidget());
            if (!picker) {
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (auto* p = qobject_cast<forms::TfrmSearchKonto*>(w); p && p->isVisible())
                        picker = p;
            }
            ASSERT_TRUE(picker);
            picker->dbgTabela->setFocus();
            // A key press with text but no known key checks that any printable character, "đ"
            // included, starts the search. Only its first character goes into the box.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString::fromUtf8(typed));
            QApplication::sendEvent(picker->dbgTabela, &press);
            EXPECT_EQ(picker->edtTrazi->text(), QString::fromUtf8(typed).left(1));
            // The row is chosen directly, so the test does not depend on which account the typed
            // letter finds.
            ASSERT_TRUE(picker->qryTabela->locate("KONTO", {fb::Value{std::string(konto)}}));
            QTest::keyClick(picker->dbgTabela, Qt::Key_Return);
        });
        emit vn.dbgTabela->editButtonClicked(vn.dbgTabela->findColumn("KONTO"));
    };

    // Choosing 204 gives a warning and does not start an edit of the posting kind.
    pickInPicker("d", "204");  // posting to 204 is not allowed
    EXPECT_TRUE(user.texts(base::MessageKind::Warning).join("|").contains("Na kontu 204 nije dozvoljeno knjizenje!"));
    EXPECT_FALSE(vn.qryTabela->isEditing());

    pickInPicker("đ", "2040");  // any printable character starts the search
    ASSERT_TRUE(vn.qryTabela->isEditing());
    EXPECT_EQ(vn.qryTabela->fieldByName("KONTO").asString(), "2040");
    // The saved row is checked in the database, not just in the dataset.
    ASSERT_TRUE(vn.SaveChanges(true));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM VRSTANALOGA WHERE VRSTANAL = 10 AND KONTO = '2040'"), 1);

    // Enter in the posting-kind picker chooses the kind.
    vn.dbgTabela->setFocus();
    // In the posting-kind picker, Enter accepts the dialog and sets chosenVrstaNal to the current
    // row's kind.
    QTest::keyClick(vn.dbgTabela, Qt::Key_Return);
    EXPECT_TRUE(vn.accepted());
    EXPECT_EQ(vn.chosenVrstaNal, 10);
}
