/*
 * Tests TpraEdit, the single-record edit form, through TestEdit, whose detail query reads one
 * T_LISTA row by :PID. Each form gets a TCaller holding the fixture's open list dataset.
 * ShowRecord or ShowNewRecord then shows the list's current row, and saving, deleting, navigating
 * and searching in the form move or refresh that list. The tests read the list back with listId
 * and listName. Rights come from the fixture's grant rows for the form's object and for other
 * users' records. The last tests cover the stored tab order and FormToRows, which turns a window's
 * controls into dataset rows.
 */
#include "pratabela_fixture_test.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "db/datasetsql.h"
#include "db/memdataset.h"
#include "forms/praedit.h"
#include "forms/rasporedtabova.h"

namespace {

using os::forms::TCaller;
using os::forms::TpraEdit;
namespace db = os::db;
namespace platform = os::platform;
namespace fb = os::fb;

// Key spec given to ShowRecord and ShowNewRecord. With it, the record shown is the one whose ID
// equals the list's current ID, so list row 1 shows ID 2.
constexpr const char* kKeySpec = "PID&ID";

class TestEdit : public TpraEdit {
public:
    // The caller may be null, as in the tab-order test, which shows no record. The delete button
    // is wired to DeleteRecord here.
    explicit TestEdit(TCaller* caller = nullptr) : TpraEdit(nullptr, caller)
    {
        setObjectName(QStringLiteral("frmTestEdit"));
        sectionName = QStringLiteral("TestEdit");
        setWindowTitle(QStringLiteral("Stavka"));
        qryDetalj->setSelectSql(QStringLiteral("SELECT D.ID, D.NAZIV, D.IZNOS, D.ZAPID FROM T_LISTA D WHERE D.ID = :PID"));
        RightsObjectId = os::test::FormsDb::kObject;
        OthersRightsObjectId = os::test::FormsDb::kOthersObject;
        connect(btnDelete, &QAction::triggered, this, [this] { DeleteRecord(); });
    }
    // -1 means no record is shown, either because the detail query is closed or because it is
    // empty.
    std::int64_t shownId() const
    {
        return qryDetalj->isActive() && !qryDetalj->isEmpty() ? qryDetalj->fieldByName(QStringLiteral("ID")).asInteger()
                                                              : -1;
    }
};

class EditForm : public os::test::FormsDb {
protected:
    // Each test starts with four rows, IDs 1 to 4, and full rights on both objects. The list is
    // ordered by ID, so row index n holds ID n + 1 until rows are deleted.
    void SetUp() override
    {
        FormsDb::SetUp();
        fill(4);
        grant({{kObject, "11111"}, {kOthersObject, "11111"}});
        list = os::forms::makeWorkDataset(nullptr);
        list->setSelectSql(QStringLiteral("SELECT L.ID, L.NAZIV FROM T_LISTA L ORDER BY L.ID"));
        list->open();
    }
    // The list was made without a parent, so it is deleted here, before the base TearDown resets
    // the data module.
    void TearDown() override
    {
        delete list;
        FormsDb::TearDown();
    }
    std::int64_t listId() const { return list->fieldByName(QStringLiteral("ID")).asInteger(); }
    QString listName() const { return list->fieldByName(QStringLiteral("NAZIV")).asString(); }
    // Reads in a separate read transaction, so it sees only what the form committed. No matching
    // row gives an empty string.
    QString storedName(int id)
    {
        fb::Transaction tr(dm->connections().work().attachment(), fb::TxMode::Read);
        fb::Statement st(tr, "SELECT NAZIV FROM T_LISTA WHERE ID = " + std::to_string(id));
        st.open();
        return st.fetch() ? QString::fromStdString(fb::toText(st.value(std::size_t{0})).value_or("")) : QString();
    }

    db::SqlDataset* list = nullptr;
};

TEST_F(EditForm, FollowsTheListAndSavesIntoIt)
{
    // sync is TCaller's last argument. With 1 the list row shows the saved name at once; with 0 it
    // keeps the name it read. The UPDATE and reopen undo the first pass's save, so both passes
    // start from Naziv 02 on list row 1.
    for (int sync : {1, 0}) {
        exec("UPDATE T_LISTA SET NAZIV = 'Naziv 02' WHERE ID = 2");
        list->close();
        list->open();
        list->moveTo(1);
        TestEdit form(new TCaller(nullptr, nullptr, list, nullptr, nullptr, sync));
        form.ShowRecord(QString::fromLatin1(kKeySpec), {}, 0, {QStringLiteral("NAZIV")});
        ASSERT_EQ(form.shownId(), 2);
        form.qryDetalj->edit();
        EXPECT_EQ(form.panelText(0), QStringLiteral("Mod"));
        form.qryDetalj->fieldByName(QStringLiteral("NAZIV")).setString(QStringLiteral("Izmenjeno"));
        // In both passes saving leaves edit mode and writes the new name to the table.
        form.btnSave->trigger();
        EXPECT_FALSE(form.qryDetalj->isEditing()) << user.errorsJoined().toStdString();
        EXPECT_EQ(storedName(2), QStringLiteral("Izmenjeno"));
        EXPECT_EQ(listId(), 2);
        EXPECT_EQ(listName(), sync ? QStringLiteral("Izmenjeno") : QStringLiteral("Naziv 02")) << sync;
        // Its navigation moves the list, and the record follows.
        form.btnNext->trigger();
        // Moving the list with btnNext also moves the record the form shows.
        EXPECT_EQ(listId(), 3);
        EXPECT_EQ(form.shownId(), 3);
        // The list's search box locates in the list.
        form.edtTrazi->setText(QStringLiteral("naziv 04"));
        // The lower-case text still finds Naziv 04. The returnPressed signal is invoked directly
        // so that the search runs.
        QMetaObject::invokeMethod(form.edtTrazi, "returnPressed");
        EXPECT_EQ(listId(), 4);
        EXPECT_EQ(form.shownId(), 4);
        form.close();
    }
}

TEST_F(EditForm, NewRecordIsSavedAndFoundInTheList)
{
    TestEdit form(new TCaller(nullptr, nullptr, list, nullptr, nullptr, 1));
    // ShowNewRecord blocks until the form closes, so the fields are filled and saved from a zero
    // timer that runs inside it. The call then returns 0, and the list has moved onto the new ID
    // 10.
    QTimer::singleShot(0, &form, [&form] {
        form.qryDetalj->fieldByName(QStringLiteral("ID")).setInteger(10);
        form.qryDetalj->fieldByName(QStringLiteral("NAZIV")).setString(QStringLiteral("Nova stavka"));
        form.btnSave->trigger();
        form.close();
    });
    EXPECT_EQ(form.ShowNewRecord(QString::fromLatin1(kKeySpec), {QStringLiteral("NAZIV")}, 0), 0);
    EXPECT_EQ(storedName(10), QStringLiteral("Nova stavka")) << user.errorsJoined().toStdString();
    EXPECT_EQ(listId(), 10);
    EXPECT_EQ(listName(), QStringLiteral("Nova stavka"));
}

TEST_F(EditForm, NewRecordWithoutTheInsertRightIsRefused)
{
    // The second flag, the insert right, is 0. ShowNewRecord then returns 99 without showing the
    // form or starting an insert, reports the refusal and adds no row.
    grant({{kObject, "10111"}});
    TestEdit form(new TCaller(nullptr, nullptr, list, nullptr, nullptr, 1));
    EXPECT_EQ(form.ShowNewRecord(QString::fromLatin1(kKeySpec), {}, 0), 99);
    EXPECT_FALSE(form.isVisible());
    EXPECT_FALSE(form.qryDetalj->isEditing());
    EXPECT_TRUE(user.errorsJoined().contains(QStringLiteral("Dodavanje podataka nije dozvoljeno. Nedovoljna prava!")));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM T_LISTA"), 4);
}

TEST_F(EditForm, DeletingMovesTheListOn)
{
    struct Case {
        int row;            // list row shown
        std::int64_t gone;  // its ID
        std::int64_t next;  // the row shown afterwards
    };
    // The first case deletes ID 2 from list row 1 and lands on ID 3. The table then holds 1, 3 and
    // 4, so in the second case row 2 is ID 4, the last row, and deleting it moves back to ID 3.
    for (const auto& c : std::vector<Case>{{1, 2, 3}, {2, 4, 3}}) {
        list->close();
        list->open();
        list->moveTo(c.row);
        TestEdit form(new TCaller(nullptr, nullptr, list, nullptr, nullptr, 1));
        form.ShowRecord(QString::fromLatin1(kKeySpec), {}, 0, {});
        ASSERT_EQ(form.shownId(), c.gone);
        // Deleting asks the default question, removes the row from the table, and moves both the
        // list and the form to the next record.
        form.btnDelete->trigger();
        EXPECT_EQ(user.questions.last(), QStringLiteral("Obrisati slog?"));
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM T_LISTA WHERE ID = " + std::to_string(c.gone)), 0);
        EXPECT_EQ(listId(), c.next) << user.errorsJoined().toStdString();
        EXPECT_EQ(form.shownId(), c.next);
        form.close();
    }
}

// Row 2 belongs to another user. Cloning starts an insert that copies the data fields (NAZIV, and
// IZNOS 20) but leaves ID null and sets ZAPID to the logged-in user.
TEST_F(EditForm, CloneCopiesNeitherKeyNorOwner)
{
    exec("UPDATE T_LISTA SET ZAPID = " + std::to_string(kOtherUser) + " WHERE ID = 2");
    list->moveTo(1);
    TestEdit form(new TCaller(nullptr, nullptr, list, nullptr, nullptr, 1));
    form.ShowRecord(QString::fromLatin1(kKeySpec), {}, 0, {});
    form.show();
    ASSERT_EQ(form.shownId(), 2);
    form.mnuCloneObj->trigger();
    ASSERT_EQ(form.qryDetalj->state(), db::DatasetState::Insert);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Stavka (kloniran)"));
    EXPECT_TRUE(form.qryDetalj->fieldByName(QStringLiteral("ID")).isNull());
    EXPECT_EQ(form.qryDetalj->fieldByName(QStringLiteral("NAZIV")).asString(), QStringLiteral("Naziv 02"));
    EXPECT_EQ(form.qryDetalj->fieldByName(QStringLiteral("IZNOS")).asInteger(), 20);
    EXPECT_EQ(form.qryDetalj->fieldByName(QStringLiteral("ZAPID")).asInteger(), kUser);
    // Nothing is stored until the user saves.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM T_LISTA"), 4);
    // Cancelling the clone restores the title and leaves the table at four rows.
    form.btnCancel->trigger();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Stavka"));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM T_LISTA"), 4);

    // A second clone, given ID 20, is saved as a row owned by kUser, and the list moves onto it.
    form.mnuCloneObj->trigger();
    form.qryDetalj->fieldByName(QStringLiteral("ID")).setInteger(20);
    form.btnSave->trigger();
    EXPECT_EQ(storedName(20), QStringLiteral("Naziv 02")) << user.errorsJoined().toStdString();
    EXPECT_EQ(scalar("SELECT ZAPID FROM T_LISTA WHERE ID = 20"), kUser);
    EXPECT_EQ(listId(), 20);
    form.close();
}

TEST_F(EditForm, RightsOnEnteringEdit)
{
    struct Case {
        const char* rights;        // the form's object
        const char* othersRights;  // other users' records
        int owner;
        bool editing;
        const char* message;
    };
    // Editing one's own record needs the third flag on the form's object. Editing another user's
    // record also needs the third flag on the others' object. Row 1's owner is set for each case.
    // Each kind of refusal has its own message, and an allowed edit adds no message at all.
    const std::vector<Case> cases = {
        {"11111", "11011", kUser, true, nullptr},
        {"11011", "11111", kUser, false, "Izmena podataka nije dozvoljena. Nedovoljna prava!"},
        {"11111", "11011", kOtherUser, false, "Izmena podataka na tudjem objektu nije dozvoljen!"},
        {"11111", "11111", kOtherUser, true, nullptr},
    };
    for (const auto& c : cases) {
        exec("UPDATE T_LISTA SET ZAPID = " + std::to_string(c.owner) + " WHERE ID = 1");
        grant({{kObject, c.rights}, {kOthersObject, c.othersRights}});
        user.messages.clear();
        list->first();
        TestEdit form(new TCaller(nullptr, nullptr, list, nullptr, nullptr, 1));
        form.ShowRecord(QString::fromLatin1(kKeySpec), {}, 0, {});
        form.qryDetalj->edit();
        EXPECT_EQ(form.qryDetalj->isEditing(), c.editing) << c.rights << " " << c.owner;
        if (c.message)
            EXPECT_TRUE(user.errorsJoined().contains(QString::fromLatin1(c.message))) << user.errorsJoined().toStdString();
        else
            EXPECT_TRUE(user.messages.empty()) << user.errorsJoined().toStdString();
        // The edit is cancelled before the detail check, so each case starts in browse mode again.
        form.CancelChanges();

        // A detail grid's rows need the same right.
        db::MemDataset detail;
        // A MemDataset registered with AddDetailSource is held to the same check when it enters
        // edit. Its state is read only after queued events have run.
        detail.addField(QStringLiteral("X"), db::FieldType::Integer);
        detail.open();
        detail.appendRecord({std::int64_t{1}});
        form.AddDetailSource(&detail);
        detail.edit();
        QCoreApplication::processEvents();
        EXPECT_EQ(detail.isEditing(), c.editing) << c.rights << " " << c.owner;
        form.CancelChanges();
        // DetailSources is cleared so the form holds no pointer to detail, which is destroyed
        // before the form at the end of each pass.
        form.DetailSources.clear();
        form.close();
    }
}

TEST_F(EditForm, TabOrderIsKeptByComponentName)
{
    // Two pages are added after the base form's tsGeneral page, so the order is tsGeneral,
    // tsDruga, tsTreca.
    auto makePages = [](TestEdit& form) {
        auto* b = new QWidget;
        b->setObjectName(QStringLiteral("tsDruga"));
        form.PageControl->addTab(b, QStringLiteral("Druga (stara)"));
        auto* c = new QWidget;
        c->setObjectName(QStringLiteral("tsTreca"));
        form.PageControl->addTab(c, QStringLiteral("Treca"));
    };
    auto names = [](QTabWidget* pages) {
        QStringList out;
        for (int i = 0; i < pages->count(); ++i)
            out << pages->widget(i)->objectName();
        return out;
    };
    {
        TestEdit form;
        makePages(form);
        os::forms::TfrmRasporedTabova dialog(form.PageControl);
        // Each entry in the list shows the tab text followed by the page's object name in
        // brackets.
        EXPECT_EQ(dialog.lstTabovi->item(1)->text(), QStringLiteral("Druga (stara) (tsDruga)"));
        // Moving row 2 up three times goes to 1, then 0, and the third move leaves it at 0.
        dialog.lstTabovi->setCurrentRow(2);
        dialog.moveSelected(-1);
        dialog.moveSelected(-1);
        dialog.moveSelected(-1);  // already first: stays
        EXPECT_EQ(dialog.lstTabovi->currentRow(), 0);
        EXPECT_EQ(dialog.order(), (QStringList{"tsTreca", "tsGeneral", "tsDruga"}));
        // The order is stored by object name under the form's settings key. A new form with the
        // same pages applies it when shown and selects the first page.
        dialog.store(platform::Settings::current(), form.settingsKey());
    }
    TestEdit form;
    makePages(form);
    form.show();  // applies the stored order
    EXPECT_EQ(names(form.PageControl), (QStringList{"tsTreca", "tsGeneral", "tsDruga"}));
    EXPECT_EQ(form.PageControl->currentIndex(), 0);
    form.close();
}

// FormToRows walks a window's controls into rows of a MemDataset whose fields are named Kolona0
// onward. The first row carries the given title in column 1, and an empty row follows it. A label
// shares a row with its buddy's text, with & dropped. A group box gives a row with its title, and
// a checked box becomes "[x] Aktivan". The label with tag -1 gives no row.
TEST(FormToRows, LaysTheWindowOutAsRows)
{
    os::test::ensureApplication<QApplication>();
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* label = new QLabel(QStringLiteral("&Naziv"), &window);
    auto* edit = new QLineEdit(QStringLiteral("Sto"), &window);
    label->setBuddy(edit);
    auto* box = new QGroupBox(QStringLiteral("Oprema"), &window);
    auto* boxLayout = new QVBoxLayout(box);
    auto* check = new QCheckBox(QStringLiteral("&Aktivan"), box);
    check->setChecked(true);
    auto* hidden = new QLabel(QStringLiteral("Skriven"), box);
    hidden->setProperty("tag", -1);
    boxLayout->addWidget(check);
    boxLayout->addWidget(hidden);
    layout->addWidget(label);
    layout->addWidget(edit);
    layout->addWidget(box);
    window.show();

    db::MemDataset rows;
    TpraEdit::FormToRows(&window, rows, QStringLiteral("Kartica"));
    ASSERT_GE(rows.fieldCount(), 2);
    EXPECT_EQ(rows.field(0).name(), QStringLiteral("Kolona0"));
    std::vector<QStringList> got;
    for (int r = 0; r < rows.rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < 3 && c < rows.fieldCount(); ++c)
            cells << rows.text(r, c);
        got.push_back(cells);
    }
    const std::vector<QStringList> expected = {
        {"", "Kartica", ""},
        {"", "", ""},
        {"Naziv", "Sto", ""},
        {"Oprema", "", ""},
        {"", "[x] Aktivan", ""},
    };
    // Only the first three columns are compared, or fewer if the dataset has fewer fields.
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_EQ(got[i].mid(0, rows.fieldCount() < 3 ? rows.fieldCount() : 3),
                  expected[i].mid(0, rows.fieldCount() < 3 ? rows.fieldCount() : 3))
            << i;
}

}  // namespace
