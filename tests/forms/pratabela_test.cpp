/*
 * Tests TpraTabela, the list form, through two subclasses. TestList builds its query, grid
 * columns, settings section and rights object the way the program's list windows do, and
 * FilteredList adds filter controls of each kind. Each test shows a form after SetSortIndex and
 * drives it through its menus, buttons and public calls. It then checks the query's rows, the
 * rewritten SQL, the status panels and the rows left in T_LISTA. Settings written when one form
 * closes are read by the next form built in the same test, which is how remembered sorts, view
 * options and filter values are checked.
 */
#include "pratabela_fixture_test.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QRadioButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QSpinBox>
#include <QToolBar>

#include "db/datasetsql.h"
#include "fb/statement.h"
#include "forms/dbgrid.h"
#include "forms/filtervalues.h"
#include "forms/framedatumi.h"
#include "forms/pratabelaenv.h"
#include "forms/pratabela.h"

namespace {

using os::forms::TpraTabela;
namespace db = os::db;
namespace base = os::base;
namespace fb = os::fb;

// A list window the way the program's windows are made: its own query,
// columns, section and rights number.
class TestList : public TpraTabela {
public:
    // packet sets the dataset's packet size, for example 5 in the count test. The grid columns are
    // added before setDataset, and the form's rights object is set last.
    explicit TestList(const QString& select = QStringLiteral("SELECT L.ID, L.NAZIV, L.IZNOS FROM T_LISTA L"),
                      int packet = 100)
    {
        setObjectName(QStringLiteral("frmTestList"));
        sectionName = QStringLiteral("TestList");
        loadSettings();
        qry = os::forms::makeWorkDataset(this);
        qry->setObjectName(QStringLiteral("qryTabela"));
        qry->setSelectSql(select);
        qry->setPacketSize(packet);
        dbgTabela->addColumn(QStringLiteral("ID"), QStringLiteral("Sifra"));
        dbgTabela->addColumn(QStringLiteral("NAZIV"), QStringLiteral("Naziv"));
        dbgTabela->addColumn(QStringLiteral("IZNOS"), QStringLiteral("Iznos"));
        setDataset(qry);
        RightsObjectId = os::test::FormsDb::kObject;
    }
    db::SqlDataset* qry = nullptr;

    // fetchAll runs first so that the list holds every row, not only the packets read so far.
    QStringList names()
    {
        QStringList out;
        qry->fetchAll();
        for (int r = 0; r < qry->rowCount(); ++r)
            out << qry->text(r, qry->fieldByName(QStringLiteral("NAZIV")).index());
        return out;
    }
};

class ListForm : public os::test::FormsDb {};

// Naming IDs 1 to 3 C, A and B makes each order visible: sorting by NAZIV gives A, B, C, while ID
// order gives C, A, B.
TEST_F(ListForm, SortReplacesTheOrderAndFollowsTheDirection)
{
    fill(3);
    exec("UPDATE T_LISTA SET NAZIV = 'C' WHERE ID = 1");
    exec("UPDATE T_LISTA SET NAZIV = 'A' WHERE ID = 2");
    exec("UPDATE T_LISTA SET NAZIV = 'B' WHERE ID = 3");
    struct Case {
        const char* select;
        int index;
        int tag;
        QStringList expected;
    };
    // index picks the cboSort entry, and the entries follow the grid's columns ID, NAZIV and
    // IZNOS. tag is the direction the sort ends with. In the last case index 2 sorts by IZNOS, 10,
    // 20, 30, so the names come in ID order.
    const std::vector<Case> cases = {
        {"SELECT L.ID, L.NAZIV, L.IZNOS FROM T_LISTA L", 1, TpraTabela::kAscending, {"A", "B", "C"}},
        {"SELECT L.ID, L.NAZIV, L.IZNOS FROM T_LISTA L", 1, TpraTabela::kDescending, {"C", "B", "A"}},
        // An ORDER BY of the statement is replaced, its DESC not carried over.
        {"SELECT L.ID, L.NAZIV, L.IZNOS FROM T_LISTA L ORDER BY L.ID DESC", 0, TpraTabela::kAscending, {"C", "A", "B"}},
        {"SELECT L.ID, L.NAZIV, L.IZNOS FROM T_LISTA L ORDER BY L.ID DESC", 0, TpraTabela::kDescending, {"B", "A", "C"}},
        // " DESC" inside the select list is no sort direction.
        {"SELECT L.ID, L.NAZIV, L.IZNOS, L.NAZIV AS DESCR FROM T_LISTA L", 2, TpraTabela::kAscending, {"C", "A", "B"}},
    };
    for (const auto& c : cases) {
        TestList form(QString::fromLatin1(c.select));
        form.SetSortIndex(0);
        form.show();
        ASSERT_TRUE(form.qry->isActive()) << c.select << user.errorsJoined().toStdString();
        ASSERT_EQ(form.SortFields, (QStringList{"ID", "NAZIV", "IZNOS"})) << c.select;
        form.cboSort->setCurrentIndex(c.index);
        // btnAscDesc flips the direction and sorts in one step. For ascending, ApplySort alone is
        // enough, because a fresh form starts ascending.
        if (c.tag == TpraTabela::kDescending)
            form.btnAscDesc->trigger();  // toggles to descending and sorts
        else
            form.ApplySort();
        EXPECT_EQ(form.names(), c.expected) << c.select << " " << c.index << " " << c.tag;
        // The rewritten SQL must hold exactly one ORDER BY and at most one DESC. DESC is counted
        // as a word in the middle or at the end, so the alias DESCR is not counted.
        const QString sql = form.qry->selectSql().toUpper();
        EXPECT_EQ(sql.count(QStringLiteral("ORDER BY")), 1) << sql.toStdString();
        EXPECT_LE(sql.count(QStringLiteral(" DESC ")) + sql.endsWith(QStringLiteral(" DESC")), 1) << sql.toStdString();
        EXPECT_TRUE(user.texts(base::MessageKind::Error).isEmpty()) << user.errorsJoined().toStdString();
        form.close();
    }
}

// Remembering is switched on before the sort changes. Descending by NAZIV puts Naziv 04 first, and
// the second form restores index 1 and descending even though its caller asks for 0.
TEST_F(ListForm, RememberedSortWinsOverTheCallersIndex)
{
    fill(4);
    {
        TestList form;
        form.SetSortIndex(0);
        form.show();
        form.mnuPamtiSort->setChecked(true);
        form.cboSort->setCurrentIndex(1);
        form.btnAscDesc->trigger();
        ASSERT_EQ(form.names().first(), QStringLiteral("Naziv 04"));
        form.close();
    }
    {
        TestList form;
        form.SetSortIndex(0);  // what the caller asks for
        form.show();
        EXPECT_TRUE(form.mnuPamtiSort->isChecked());
        EXPECT_EQ(form.cboSort->currentIndex(), 1);
        EXPECT_EQ(form.sortTag(), TpraTabela::kDescending);
        EXPECT_EQ(form.names().first(), QStringLiteral("Naziv 04"));
        // Forgetting the sort: the next opening takes the caller's index again.
        form.mnuPamtiSort->setChecked(false);
        form.close();
    }
    {
        TestList form;
        form.SetSortIndex(0);
        form.show();
        EXPECT_EQ(form.cboSort->currentIndex(), 0);
        EXPECT_EQ(form.sortTag(), TpraTabela::kAscending);
        EXPECT_EQ(form.names().first(), QStringLiteral("Naziv 01"));
        form.close();
    }
}

TEST_F(ListForm, NoOriginNoSort)
{
    fill(2);
    // Every column is an expression and none maps to a table column. SortFields therefore stays
    // empty and the sort box is hidden, while the query still opens.
    TestList form(QStringLiteral("SELECT L.ID + 0 AS ID, L.NAZIV || '' AS NAZIV, L.IZNOS * 1 AS IZNOS FROM T_LISTA L"));
    form.SetSortIndex(0);
    form.show();
    EXPECT_TRUE(form.SortFields.isEmpty());
    EXPECT_FALSE(form.cboSortAction->isVisible()) << "hidden through its place on the toolbar";
    QApplication::processEvents();
    EXPECT_FALSE(form.cboSort->isVisible());
    EXPECT_TRUE(form.qry->isActive());
    // A fresh form opens no tool window the user did not ask for.
    EXPECT_FALSE(form.twFindReplace->isVisible());
    EXPECT_FALSE(form.twTrazi->isVisible());
    EXPECT_FALSE(form.mnuFindReplace->isChecked());
    form.close();
}

// 30 rows are read with a packet size of 5. IZNOS is 10 × ID, so with MINIMUM 100 it exceeds the
// minimum for IDs 11 to 30, which is 20 rows. Without the count option the panel shows --- in
// place of a number.
TEST_F(ListForm, RecordCountComesFromACountQuery)
{
    fill(30);
    struct Case {
        const char* select;
        std::optional<int> minimum;
        bool showCount;
        QString expected;
        const char* textFilter = nullptr;  // "Filtriraj po zadatom tekstu" with this text
    };
    const std::vector<Case> cases = {
        {"SELECT L.ID, L.NAZIV, L.IZNOS FROM T_LISTA L", {}, true, "Slogova: 30"},
        {"SELECT L.ID, L.NAZIV, L.IZNOS FROM T_LISTA L WHERE L.IZNOS > :MINIMUM", 100, true, "Slogova: 20"},
        {"SELECT L.ID, L.NAZIV, L.IZNOS FROM T_LISTA L", {}, false, "Slogova: ---"},
        // The matching rows, not the ones read so far: "Naziv 01", "10" to "19", "21".
        {"SELECT L.ID, L.NAZIV, L.IZNOS FROM T_LISTA L", {}, true, "Slogova: 12", "1"},
    };
    for (const auto& c : cases) {
        TestList form(QString::fromLatin1(c.select), 5);
        if (c.minimum)
            form.qry->setParam(QStringLiteral("MINIMUM"), std::int64_t{*c.minimum});
        form.mnuPrikaziRecNo->setChecked(c.showCount);
        form.SetSortIndex(0);
        form.show();
        // chkFilterTxt filters by the search box's text, so the count follows that filter.
        if (c.textFilter) {
            form.edtTrazi->setText(QString::fromLatin1(c.textFilter));
            form.chkFilterTxt->trigger();
        }
        form.UpdateRecordCount();
        EXPECT_EQ(form.panelText(0), c.expected) << c.select;
        // Counting did not read the list to its end.
        EXPECT_LT(form.qry->rowCount(), 20) << c.select;
        form.close();
    }
}

// The fourth flag is the delete right. With 11101 the delete is refused with a message and all 5
// rows stay. With the right, a No answer keeps the rows and a Yes deletes the marked ones.
TEST_F(ListForm, DeletingMarkedRowsNeedsTheRight)
{
    struct Case {
        const char* rights;  // VIMDP of the list's object
        bool answer;
        std::int64_t rowsLeft;
        bool refused;
    };
    const std::vector<Case> cases = {
        {"11101", true, 5, true},
        {"11111", false, 5, false},
        {"11111", true, 3, false},
    };
    for (const auto& c : cases) {
        exec("DELETE FROM T_LISTA");
        fill(5);
        grant({{kObject, c.rights}});
        user.messages.clear();
        user.answers = {c.answer};
        TestList form;
        form.SetSortIndex(0);
        form.show();
        form.mnuMultiSelect->setChecked(true);
        // Marks are set by row index, so rows 1 and 3 are IDs 2 and 4. Panel 2 reports the number
        // marked.
        form.qry->setMarked(1, true);
        form.qry->setMarked(3, true);
        EXPECT_EQ(form.panelText(2), QStringLiteral("MS - obelezenih: 2"));
        form.mnuObrisiObelezene->trigger();
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM T_LISTA"), c.rowsLeft) << c.rights;
        EXPECT_EQ(user.errorsJoined().contains(QStringLiteral("Brisanje podataka nije dozvoljeno. Nedovoljna prava!")),
                  c.refused)
            << user.errorsJoined().toStdString();
        if (c.rowsLeft == 3) {
            EXPECT_EQ(scalar("SELECT COUNT(*) FROM T_LISTA WHERE ID IN (2, 4)"), 0);
        }
        form.close();
    }
}

// With no rows, DeleteCurrent only reports that there is nothing to delete.
TEST_F(ListForm, DeleteCurrent)
{
    grant({{kObject, "11111"}});
    {
        TestList form;
        form.SetSortIndex(0);
        form.show();
        form.DeleteCurrent();
        EXPECT_EQ(user.texts(base::MessageKind::Error), QStringList{"Nema podataka za brisanje!"});
        form.close();
    }
    fill(3);
    user.messages.clear();
    TestList form;
    form.SetSortIndex(0);
    form.mnuPrikaziRecNo->setChecked(true);
    form.show();
    // Row 1 is ID 2. The question passed in replaces the default one, and after the delete panel 0
    // counts the 2 rows left.
    form.qry->moveTo(1);
    form.DeleteCurrent(QStringLiteral("Obrisati stavku?"));
    EXPECT_EQ(user.questions.last(), QStringLiteral("Obrisati stavku?"));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM T_LISTA WHERE ID = 2"), 0);
    EXPECT_EQ(form.panelText(0), QStringLiteral("Slogova: 2"));
    form.close();
}

// Each case edits row 1's NAZIV and answers the question SaveChanges(false) asks. Yes stores Novo
// and No drops it; both leave edit mode and return true. Cancel keeps editing, stores nothing and
// returns false. The UPDATE puts Naziv 01 back before each case.
TEST_F(ListForm, GridEditsFollowTheRightsAndTheSaveAnswer)
{
    fill(2);
    struct Case {
        const char* rights;
        os::forms::SaveAnswer answer;
        bool editing;       // after the question
        QString storedName;
        bool result;
    };
    using A = os::forms::SaveAnswer;
    const std::vector<Case> cases = {
        {"11111", A::Yes, false, "Novo", true},
        {"11111", A::No, false, "Naziv 01", true},
        {"11111", A::Cancel, true, "Naziv 01", false},
    };
    for (const auto& c : cases) {
        exec("UPDATE T_LISTA SET NAZIV = 'Naziv 01' WHERE ID = 1");
        grant({{kObject, c.rights}});
        TestList form;
        form.SetSortIndex(0);
        form.show();
        form.qry->first();
        form.qry->edit();
        ASSERT_TRUE(form.qry->isEditing());
        // Panel 1 shows the dataset's mode, Mod while editing, and btnSave is enabled then.
        EXPECT_EQ(form.panelText(1), QStringLiteral("Mod"));
        EXPECT_TRUE(form.btnSave->isEnabled());
        form.qry->fieldByName(QStringLiteral("NAZIV")).setString(QStringLiteral("Novo"));
        user.saveAnswers = {c.answer};
        EXPECT_EQ(form.SaveChanges(false), c.result);
        EXPECT_EQ(form.qry->isEditing(), c.editing);
        // The stored name is read in a separate read transaction, so only committed changes show.
        fb::Transaction tr(dm->connections().work().attachment(), fb::TxMode::Read);
        fb::Statement st(tr, "SELECT NAZIV FROM T_LISTA WHERE ID = 1");
        st.open();
        ASSERT_TRUE(st.fetch());
        EXPECT_EQ(QString::fromStdString(fb::toText(st.value(std::size_t{0})).value_or("")), c.storedName);
        // CancelChanges drops whatever edit is still open, which the Cancel case leaves behind.
        form.CancelChanges();
        form.close();
    }
    // Without the right "M" the edit is cancelled at once.
    grant({{kObject, "11011"}});
    user.messages.clear();
    TestList form;
    form.SetSortIndex(0);
    form.show();
    form.qry->first();
    // The edit is only found cancelled, with the refusal reported, once pending events have run.
    form.qry->edit();
    QCoreApplication::processEvents();
    EXPECT_FALSE(form.qry->isEditing());
    EXPECT_TRUE(user.errorsJoined().contains(QStringLiteral("Izmena podataka nije dozvoljena. Nedovoljna prava!")));
    form.close();
}

// The second flag, the insert right, decides whether btnNew is enabled. In browse mode btnSave is
// disabled and panel 1 shows Brw.
TEST_F(ListForm, NewNeedsTheInsertRight)
{
    fill(1);
    struct Case {
        const char* rights;
        bool enabled;
    };
    for (const auto& c : std::vector<Case>{{"10111", false}, {"11111", true}}) {
        grant({{kObject, c.rights}});
        TestList form;
        form.SetSortIndex(0);
        form.show();
        EXPECT_EQ(form.btnNew->isEnabled(), c.enabled) << c.rights;
        EXPECT_FALSE(form.btnSave->isEnabled());
        EXPECT_EQ(form.panelText(1), QStringLiteral("Brw"));
        form.close();
    }
}

// The first form changes view options and shows an action on the toolbar. The second form restores
// them when shown and applies them to the grid, and the restored count option fills panel 0.
TEST_F(ListForm, ViewOptionsAndActionItemsAreKeptPerUser)
{
    fill(1);
    {
        TestList form;
        form.SetSortIndex(0);
        form.show();
        form.mnuPrikaziRecNo->setChecked(true);
        form.mnuShowHor->setChecked(false);
        form.seVisinaReda->setValue(24);
        // Show "Prikaži broj slogova" on the toolbar.
        QAction* entry = nullptr;
        // The settings menu's entry for an action is found by its object name, the action's name
        // followed by an underscore.
        for (QAction* a : form.mnuPodesavanjeAkcija->actions())
            if (a->objectName().startsWith(QStringLiteral("mnuPrikaziRecNo_")))
                entry = a;
        ASSERT_NE(entry, nullptr);
        entry->setChecked(true);
        form.close();
    }
    TestList form;
    form.SetSortIndex(0);
    form.show();
    EXPECT_TRUE(form.mnuPrikaziRecNo->isChecked());
    EXPECT_FALSE(form.mnuShowHor->isChecked());
    EXPECT_FALSE(form.dbgTabela->horizontalLines());
    EXPECT_EQ(form.dbgTabela->rowHeight(), 24);
    EXPECT_EQ(form.panelText(0), QStringLiteral("Slogova: 1"));
    QAction* copy = nullptr;
    // The toolbar copy's name carries two underscores after the action's name, and it comes back
    // visible and checked like its source.
    for (QAction* a : form.TBXToolbar2->actions())
        if (a->objectName().startsWith(QStringLiteral("mnuPrikaziRecNo__")))
            copy = a;
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->isVisible());
    EXPECT_TRUE(copy->isChecked());
    form.close();
}

}  // namespace

namespace {

// A list with filter controls of every kind the filter file knows.
class FilteredList : public TestList {
public:
    // The controls are placed in a group box and a toolbar on the filter panel, beside a
    // TFrameDatumi. Their object names are what the filter lines name, and the frame's date edits
    // are named through the frame, as in frmDatumi.dtpOdDana. FilterFile is the file the values
    // are read from and written to.
    explicit FilteredList(const QString& file)
    {
        auto* box = new QGroupBox(filterPanel());
        box->setObjectName(QStringLiteral("gbxFilter"));
        auto* boxLayout = new QVBoxLayout(box);
        edtNaziv = new QLineEdit(box);
        edtNaziv->setObjectName(QStringLiteral("edtNaziv"));
        cboVrsta = new QComboBox(box);
        cboVrsta->setObjectName(QStringLiteral("cboVrsta"));
        cboVrsta->addItems({QStringLiteral("Sve"), QStringLiteral("Zemljište"), QStringLiteral("Oprema")});
        chkAktivni = new QCheckBox(QStringLiteral("Aktivni"), box);
        chkAktivni->setObjectName(QStringLiteral("chkAktivni"));
        chkAktivni->setTristate(true);
        // A lookup box: its entries carry keys.
        cboGrupa = new QComboBox(box);
        cboGrupa->setObjectName(QStringLiteral("cboGrupa"));
        cboGrupa->addItem(QString());
        cboGrupa->addItem(QStringLiteral("Prva"), QStringLiteral("G1"));
        cboGrupa->addItem(QStringLiteral("Druga"), QStringLiteral("G2"));
        rbSvi = new QRadioButton(QStringLiteral("Svi"), box);
        rbSvi->setObjectName(QStringLiteral("rbSvi"));
        for (QWidget* w : {static_cast<QWidget*>(edtNaziv), static_cast<QWidget*>(cboVrsta),
                           static_cast<QWidget*>(chkAktivni), static_cast<QWidget*>(cboGrupa),
                           static_cast<QWidget*>(rbSvi)})
            boxLayout->addWidget(w);
        filterLayout()->addWidget(box);
        datumi = new os::forms::TFrameDatumi(filterPanel());
        datumi->setObjectName(QStringLiteral("frmDatumi"));
        filterLayout()->addWidget(datumi);
        auto* bar = new QToolBar(filterPanel());
        bar->setObjectName(QStringLiteral("tbOpcije"));
        btnSamoMoji = bar->addAction(QStringLiteral("Samo moji"));
        btnSamoMoji->setObjectName(QStringLiteral("btnSamoMoji"));
        btnSamoMoji->setCheckable(true);
        filterLayout()->addWidget(bar);
        FilterFile = file;
    }
    QLineEdit* edtNaziv = nullptr;
    QComboBox* cboVrsta = nullptr;
    QCheckBox* chkAktivni = nullptr;
    QComboBox* cboGrupa = nullptr;
    QRadioButton* rbSvi = nullptr;
    os::forms::TFrameDatumi* datumi = nullptr;
    QAction* btnSamoMoji = nullptr;
};

}  // namespace

TEST_F(ListForm, RememberedFilterValuesUseTheFilterFileLines)
{
    fill(1);
    // The remembered values go to a file inside the test's settings folder.
    const QString file = QString::fromStdString((settingsDir.path() / "Filter_pera_frm.flt").string());
    {
        FilteredList form(file);
        form.SetSortIndex(0);
        form.show();
        ASSERT_TRUE(form.mnuPamtiFilter->isVisible());
        form.mnuPamtiFilter->setChecked(true);
        form.edtNaziv->setText(QStringLiteral("Šabac@1"));
        form.cboVrsta->setCurrentIndex(2);
        form.chkAktivni->setCheckState(Qt::PartiallyChecked);
        form.cboGrupa->setCurrentIndex(2);
        form.rbSvi->setChecked(true);
        form.datumi->setOdDana(QDate(2026, 2, 1));
        form.datumi->setDoDana(QDate());
        form.btnSamoMoji->setChecked(true);
        // Each line is name@True, followed by @value for controls that hold one. Values are the
        // line edit's text, the combo index, check state 2 for partially checked, the lookup box's
        // key G2 rather than its index, 1 for a checked radio button, dates as dd.MM.yyyy or
        // empty, and True for a checked action. An empty line comes before the group box and
        // before the frame.
        EXPECT_EQ(form.CollectFilterValues(),
                  (QStringList{"", "gbxFilter@True", "edtNaziv@True@Šabac@1", "cboVrsta@True@2", "chkAktivni@True@2",
                               "cboGrupa@True@G2", "rbSvi@True@1", "", "frmDatumi@True", "frmDatumi.dtpOdDana@True@01.02.2026",
                               "frmDatumi.dtpDoDana@True@", "tbOpcije@True", "btnSamoMoji@True@True"}));
        form.close();
    }
    FilteredList form(file);
    form.SetSortIndex(0);
    form.show();
    EXPECT_TRUE(form.mnuPamtiFilter->isChecked());
    EXPECT_EQ(form.edtNaziv->text(), QStringLiteral("Šabac@1")) << "the value is all after the second @";
    EXPECT_EQ(form.cboVrsta->currentIndex(), 2);
    EXPECT_EQ(form.chkAktivni->checkState(), Qt::PartiallyChecked);
    EXPECT_EQ(form.cboGrupa->currentIndex(), 2) << "by its key";
    EXPECT_TRUE(form.rbSvi->isChecked());
    EXPECT_EQ(form.datumi->odDana(), QDate(2026, 2, 1));
    EXPECT_FALSE(form.datumi->doDana().isValid());
    EXPECT_TRUE(form.btnSamoMoji->isChecked());
    // Controls that received a value from the file get the palette's ToolTipBase colour as their
    // base.
    const QColor marked = QApplication::palette().color(QPalette::ToolTipBase);
    EXPECT_EQ(form.edtNaziv->palette().color(QPalette::Base), marked);
    EXPECT_EQ(form.cboVrsta->palette().color(QPalette::Base), marked);

    // Lines naming nothing or holding values that do not convert are skipped.
    struct Case {
        const char* line;
    };
    // Each line is loaded on its own. After each one the combo index, the start date and the box's
    // visibility are unchanged, so even gbxFilter@False hides nothing.
    const Case skipped[] = {{"nepostoji@True@x"}, {"cboVrsta@True@abc"}, {"frmDatumi.dtpNista@True@01.01.2026"},
                            {"@True@1"}, {"gbxFilter@False"}};
    for (const auto& c : skipped) {
        SCOPED_TRACE(c.line);
        form.LoadFilterValues({QString::fromUtf8(c.line)});
        EXPECT_EQ(form.cboVrsta->currentIndex(), 2);
        EXPECT_EQ(form.datumi->odDana(), QDate(2026, 2, 1));
        EXPECT_FALSE(form.findChild<QWidget*>(QStringLiteral("gbxFilter"))->isHidden());
    }
    // Valid lines are applied: 0 unchecks the tristate box, False unchecks the action, and a date
    // sets the end date.
    form.LoadFilterValues({QStringLiteral("chkAktivni@True@0"), QStringLiteral("btnSamoMoji@True@False"),
                           QStringLiteral("frmDatumi.dtpDoDana@True@28.02.2026")});
    EXPECT_EQ(form.chkAktivni->checkState(), Qt::Unchecked);
    EXPECT_FALSE(form.btnSamoMoji->isChecked());
    EXPECT_EQ(form.datumi->doDana(), QDate(2026, 2, 28));
    form.mnuPamtiFilter->setChecked(false);
    form.close();
}

namespace {

// With only the old file present, the form loads it. After closing, the values are in the new file
// under the settings folder, and the last form reads them from there once the old file is gone.
TEST_F(ListForm, RememberedFilterValuesLiveInTheUserSettingsAndOldFilesStillLoad)
{
    fill(1);
    const QString folder = QString::fromStdString(settingsDir.path().string());
    // The list windows' files of old: in the program's folder, lookup boxes
    // by the index of their entry, an empty date written as nothing.
    const QString old = os::forms::legacyListFilterFile(os::forms::programFolder(), QStringLiteral("pera"),
                                                        QStringLiteral("frmTestList"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(old).absolutePath()));
    {
        QFile f(old);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Text));
        f.write("\ngbxFilter@True\nedtNaziv@True@Stari\ncboVrsta@True@1\ncboGrupa@True@1\nchkAktivni@True@1\n"
                "rbSvi@True@1\n\nfrmDatumi@True\nfrmDatumi.dtpOdDana@True@01.03.2025\nfrmDatumi.dtpDoDana@True@\n");
    }
    // Remove deletes the old file when it goes out of scope, even when an ASSERT returns early.
    struct Remove {
        QString file;
        ~Remove() { QFile::remove(file); }
    } removeOld{old};
    // The remember-filter option is switched on through the TestList section's user-scope setting,
    // so the form starts with it on.
    os::platform::Settings::current().setValue(os::platform::SettingsScope::User,
                                               QStringLiteral("Software\\TARVO Computers\\VUZ\\TestList"),
                                               QStringLiteral("mnuPamtiFilter"), 1);
    {
        FilteredList form{QString()};
        form.FilterFile = os::forms::listFilterFile(QStringLiteral("pera"), form.objectName());
        EXPECT_TRUE(form.FilterFile.startsWith(folder)) << form.FilterFile.toStdString();
        // The end date is set before show, and the old file's empty date then clears it.
        form.datumi->setDoDana(QDate(2026, 6, 30));
        form.SetSortIndex(0);
        form.show();
        EXPECT_EQ(form.edtNaziv->text(), QStringLiteral("Stari"));
        EXPECT_EQ(form.cboVrsta->currentIndex(), 1);
        EXPECT_EQ(form.cboGrupa->currentIndex(), 1) << "an old file holds the entry's index";
        EXPECT_EQ(form.chkAktivni->checkState(), Qt::Checked);
        EXPECT_TRUE(form.rbSvi->isChecked());
        EXPECT_EQ(form.datumi->odDana(), QDate(2025, 3, 1));
        EXPECT_FALSE(form.datumi->doDana().isValid()) << "an empty date empties the edit";
        // The new index 2 is written as the entry's key, G2.
        form.cboGrupa->setCurrentIndex(2);
        form.close();
        // Written where the user's settings are, in the one line format.
        const auto lines = os::forms::ReadFilterLines(form.FilterFile);
        ASSERT_TRUE(lines.has_value());
        EXPECT_TRUE(lines->contains(QStringLiteral("cboGrupa@True@G2")));
    }
    // With the old file gone, the last form can take index 2 only from the new file.
    QFile::remove(old);
    FilteredList again{QString()};
    again.FilterFile = os::forms::listFilterFile(QStringLiteral("pera"), again.objectName());
    again.SetSortIndex(0);
    again.show();
    EXPECT_EQ(again.cboGrupa->currentIndex(), 2);
    again.mnuPamtiFilter->setChecked(false);
    again.close();
}

}  // namespace
