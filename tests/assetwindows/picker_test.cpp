// The asset picker over a document: the entry row each kind offers, what it
// proposes, the item it writes, the refusals, and the list's own commands.

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include "assetwindows/documenthost_fixture.h"
#include "assets/core/assetdocument.h"
#include "assets/documentwindows.h"
#include "assets/searchos.h"
#include "db/datasetsql.h"
#include "db/memdataset.h"
#include "forms/dbgrid.h"

namespace {

namespace db = os::db;

namespace base = os::base;
namespace fb = os::fb;
using os::assets::TfrmSearchOS;
using namespace os::test::docwin;

class AssetPicker : public DocumentWindowTest {
protected:
    // Runs the base SetUp before seeding, so the inserts below come after the fixture's own
    // preparation of the database.
    void SetUp() override
    {
        DocumentWindowTest::SetUp();
        // Book group G20 has STOPA 20. That rate is the KOEF of 20 expected in the items of kinds
        // 200, 203, 204, 208 and 210, although no case types it for those kinds.
        exec("INSERT INTO AMG (AMGID, NAZIV, STOPA) VALUES ('G20', 'Racunari', 20)");
        // A1 holds 3 pieces, so most kinds expect KOL 3 on its item. Its NABVRED of 100 and
        // OTPVRED of 40 are the values the appraisal kind 210 proposes.
        exec("INSERT INTO OS (IB, NAZIV, AMG, KOM, KOMRASHOD, NABVRED, OTPVRED, DATNAB) "
             "VALUES ('A1', 'Zeta server', 'G20', 3, 0, 100, 40, '2026-01-10')");
        // A2 leaves KOMRASHOD out of the column list, so that column takes whatever the table
        // gives an unset value. The caption, entry-less, Enter and delete tests use A2.
        exec("INSERT INTO OS (IB, NAZIV, AMG, KOM, NABVRED, OTPVRED, DATNAB) "
             "VALUES ('A2', 'Alfa sto', 'G20', 1, 50, 0, '2026-01-10')");
    }

    // A picker over the document, shown, standing on the asset.
    static std::unique_ptr<TfrmSearchOS> openOn(TestDocumentHost& host, const QString& ib)
    {
        // The picker gets the host twice, once by reference and once by address. Returning a
        // unique_ptr lets each test own the shown window and drop it at scope end.
        auto picker = std::make_unique<TfrmSearchOS>(host, &host);
        // Sort index 0 puts A1 first, as OpensSortedByTheCallersColumnAndEscCloses checks.
        picker->SetSortIndex(0);
        picker->show();
        // This is EXPECT rather than ASSERT because gtest's ASSERT macros can only be used in
        // functions returning void. A failed locate is reported and the picker is still returned.
        EXPECT_TRUE(picker->qryOS->locate(QStringLiteral("IB"), {fb::Value{ib.toStdString()}}));
        return picker;
    }

    // Types into a cell of the entry row through its grid.
    static void type(TfrmSearchOS& picker, const char* field, const QString& text)
    {
        // A negative index means the entry grid has no such field. The ASSERT then leaves only
        // this helper, not the calling test, so the later checks of that test report the
        // consequence.
        const int col = picker.dbgUnos->findColumn(QLatin1String(field));
        ASSERT_GE(col, 0) << field;
        auto* model = picker.dbgUnos->model();
        // Row 0 is written because the entry grid holds at most one row. Writing through the model
        // with EditRole takes the same path as a user's edit, and a false return from setData
        // fails the test.
        ASSERT_TRUE(model->setData(model->index(0, col), text, Qt::EditRole)) << field;
    }

    // Reads the entry dataset behind the grid rather than the grid's cells, so the check sees the
    // stored value.
    static QString entryText(TfrmSearchOS& picker, const char* field)
    {
        return picker.tblUnos->fieldByName(QLatin1String(field)).asString();
    }

    // Builds the SQL by plain concatenation, so ib and columnName must be literals without quotes.
    // When an asset has items of several kinds, which row the value helper returns is not fixed by
    // this query.
    static std::string itemOf(const std::string& ib, const std::string& columnName)
    {
        return value("SELECT " + columnName + " FROM OSKART WHERE IB = '" + ib + "'");
    }
};

// Only document 200/1 is created here. The checks on the other kinds look only at what the picker
// builds from its host's item columns.
TEST_F(AssetPicker, EntryRowHasTheWritableColumnsOfTheKind)
{
    document(200, 1, "2026-02-01");
    struct Case {
        int kind;
        QStringList fields;
    };
    // fieldNames is compared as a QStringList, so each kind's entry columns must appear in exactly
    // this order.
    const std::vector<Case> cases = {
        {200, {"KOL", "NABVRED", "OTPVRED", "P_OTPVRED"}},
        {202, {"KOEF", "BROJMES"}},
        {203, {"RASHKOL"}},
        {204, {"ULAGANJE"}},
        {208, {"KOEF", "P_KOEF"}},
        {210, {"NABVRED", "OTPVRED", "KOEF"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const auto columns = itemColumnsOf(c.kind);
        TestDocumentHost host(c.kind, 1, std::nullopt, columns);
        TfrmSearchOS picker(host, &host);
        // The entry grid copies only the writable columns of the document's grid. For kind 200,
        // that gives the four value columns and never KOEF or RASHKOL.
        EXPECT_EQ(picker.dbgUnos->fieldNames(), c.fields);
        EXPECT_TRUE(picker.hasEntryColumns());
        // isHidden is used rather than isVisible because this picker is never shown. isHidden is
        // true only after an explicit hide.
        EXPECT_FALSE(picker.tbUnos->isHidden());
        // Same titles, types and formats as the document's grid.
        for (int i = 0; i < picker.dbgUnos->columnCount(); ++i) {
            const QString name = picker.dbgUnos->column(i).fieldName();
            const auto& source = host.grid->column(host.grid->findColumn(name));
            EXPECT_EQ(picker.dbgUnos->column(i).title(), source.title()) << name.toStdString();
            // Copying type, scale and display format from host.items keeps typed numbers rounded
            // and shown like the document's own items.
            const db::Field& copy = picker.tblUnos->fieldByName(name);
            const db::Field& original = host.items->fieldByName(name);
            EXPECT_EQ(copy.type(), original.type()) << name.toStdString();
            EXPECT_EQ(copy.scale(), original.scale()) << name.toStdString();
            EXPECT_EQ(copy.displayFormat(), original.displayFormat()) << name.toStdString();
        }
    }
}

TEST_F(AssetPicker, ProposesAndWritesTheValuesOfEachKind)
{
    struct Typed {
        const char* field;
        const char* text;
    };
    struct Case {
        int kind;
        std::vector<std::pair<const char*, const char*>> proposed;  // entry field -> value
        std::vector<Typed> typed;
        // These columns are read back from OSKART after the add. Columns not typed, such as KOEF
        // for kind 200, show what the picker fills in itself from the asset and its book group.
        std::vector<std::pair<const char*, double>> item;  // OSKART column -> value
    };
    const std::vector<Case> cases = {
        {200,
         {{"KOL", "1"}, {"NABVRED", "0"}, {"OTPVRED", "0"}, {"P_OTPVRED", "0"}},
         {{"KOL", "2"}, {"NABVRED", "500"}, {"OTPVRED", "50"}, {"P_OTPVRED", "60"}},
         {{"KOL", 2}, {"NABVRED", 500}, {"OTPVRED", 50}, {"P_OTPVRED", 60}, {"KOEF", 20}, {"RASHKOL", 0}}},
        // The revaluation months typed here are not carried.
        {202,
         {{"KOEF", "0"}},
         {{"KOEF", "1.5"}, {"BROJMES", "4"}},
         {{"KOL", 3}, {"KOEF", 1.5}, {"BROJMES", 0}, {"NABVRED", 0}}},
        // A disposal proposes one unit; the item holds the quantity on hand.
        {203, {{"RASHKOL", "1"}}, {}, {{"KOL", 3}, {"RASHKOL", 1}, {"KOEF", 20}}},
        {204, {{"ULAGANJE", "0"}}, {{"ULAGANJE", "250"}}, {{"KOL", 3}, {"ULAGANJE", 250}, {"KOEF", 20}}},
        // The tax rate typed here is not carried.
        {208, {{"KOEF", "20"}}, {{"P_KOEF", "7"}}, {{"KOL", 3}, {"KOEF", 20}, {"P_KOEF", 0}}},
        // The appraisal proposes the current values; an emptied cell is 0 and
        // a rate typed here is not carried.
        {210,
         {{"NABVRED", "100"}, {"OTPVRED", "40"}, {"KOEF", "20"}},
         {{"NABVRED", "120"}, {"OTPVRED", ""}, {"KOEF", "0"}},
         {{"KOL", 3}, {"NABVRED", 120}, {"OTPVRED", 0}, {"KOEF", 20}}},
    };
    // Each case gets its own document number, from 1 to 6, so that the OSKARTID query for a case
    // can only find that case's item.
    std::int64_t number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        ++number;
        document(c.kind, number, "2026-02-01");
        TestDocumentHost host(c.kind, number, std::nullopt, itemColumnsOf(c.kind));
        // A1 is used for every kind, so earlier cases leave A1 items of other kinds in OSKART.
        auto picker = openOn(host, QStringLiteral("A1"));

        // ChooseRow takes the list's current asset into the entry row, filled with the kind's
        // proposals, and records it as the chosen IB.
        picker->ChooseRow();
        EXPECT_EQ(picker->chosenIb(), QStringLiteral("A1"));
        ASSERT_EQ(picker->tblUnos->rowCount(), 1);
        for (const auto& [field, proposed] : c.proposed)
            EXPECT_DOUBLE_EQ(entryText(*picker, field).toDouble(), QString::fromLatin1(proposed).toDouble()) << field;
        for (const Typed& t : c.typed)
            type(*picker, t.field, QString::fromLatin1(t.text));

        // btnDodajClick returns true only when the item was written. The following checks then
        // look at the database and at what the host was told.
        ASSERT_TRUE(picker->btnDodajClick());
        const auto keys = column("SELECT OSKARTID FROM OSKART WHERE VRDOK = " + std::to_string(c.kind) +
                                 " AND BRDOK = " + std::to_string(number));
        ASSERT_EQ(keys.size(), 1u);
        // host.added must list exactly the key of the new row, so the document form hears of this
        // one item and no other.
        EXPECT_EQ(host.added, std::vector<std::int64_t>{std::stoll(keys.front())});
        // itemOf matches A1 items of every kind written so far, but each carries G20, so the
        // answer does not depend on which row is read.
        EXPECT_EQ(itemOf("A1", "AMG"), "G20");
        for (const auto& [col, expected] : c.item)
            EXPECT_DOUBLE_EQ(os::test::docwin::number(value("SELECT " + std::string(col) + " FROM OSKART WHERE VRDOK = " +
                                                            std::to_string(c.kind) + " AND IB = 'A1'")),
                             expected)
                << col;
        // Ready for the next asset.
        EXPECT_TRUE(picker->tblUnos->isEmpty());
        EXPECT_TRUE(picker->chosenIb().isEmpty());
        EXPECT_TRUE(picker->isVisible());
        EXPECT_EQ(host.items->rowCount(), 1);
        // On failure, the collected error texts are printed so the cause can be seen.
        EXPECT_TRUE(user.texts(base::MessageKind::Error).isEmpty())
            << user.texts(base::MessageKind::Error).join(" | ").toStdString();
    }
}

TEST_F(AssetPicker, AcquisitionShowsTheDocumentTotalInTheCaption)
{
    document(200, 7, "2026-02-01");
    // The header's POTRAZUJE is set before the host is built. The expected caption shows 1234.5
    // formatted as 1,234.50, with a thousands separator and two decimals.
    exec("UPDATE OSDOK SET POTRAZUJE = 1234.5 WHERE VRDOK = 200 AND BRDOK = 7");
    TestDocumentHost host(200, 7, std::nullopt, itemColumnsOf(200));
    auto picker = openOn(host, QStringLiteral("A2"));
    picker->ChooseRow();
    ASSERT_TRUE(picker->btnDodajClick());
    // The caption is compared whole, including its spacing and the ")" after the document number.
    EXPECT_EQ(host.caption, QStringLiteral("Pocetno stanje br. 7)           Uk.prodajna vrednost: 1,234.50"));

    // Other kinds leave the caption alone.
    document(208, 7, "2026-02-01");
    TestDocumentHost depreciation(208, 7, std::nullopt, itemColumnsOf(208));
    auto other = openOn(depreciation, QStringLiteral("A2"));
    other->ChooseRow();
    ASSERT_TRUE(other->btnDodajClick());
    // For kind 208 the add still succeeds, but host.caption keeps its empty initial value.
    EXPECT_TRUE(depreciation.caption.isEmpty());
}

TEST_F(AssetPicker, RefusedItemsLeaveTheDocumentAsItWas)
{
    struct Case {
        const char* name;
        int flag;                    // the header's lock
        int veto;                    // the document form's answer
        bool withoutChangeRight;     // no "M" on 80208
        bool alreadyOnDocument;
        base::MessageKind kind;
        QString message;             // empty: nothing shown
    };
    // The veto and the lock refuse silently. The missing right and the duplicate asset each show
    // exactly one message of the listed kind.
    const std::vector<Case> cases = {
        {"veto", 0, 1, false, false, base::MessageKind::Plain, {}},
        {"locked document", 1, 0, false, false, base::MessageKind::Plain, {}},
        {"no right to change", 0, 0, true, false, base::MessageKind::Error, QStringLiteral("Trazena akcija vam nije dozvoljena!")},
        {"asset already on the document", 0, 0, false, true, base::MessageKind::Warning,
         QStringLiteral("Osnovno sredstvo je vec uneto u dokument!!!")},
    };
    // Each case gets a new document number, so the BRDOK snapshot and the later comparison see
    // only this case's items.
    std::int64_t number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++number;
        // Clearing the messages per case lets the single-message check count only what this case
        // produced.
        user.messages.clear();
        // An empty rights map is reset on every case, so only the no-right case, which sets its
        // own row below, runs with reduced rights. The printing tests label an empty map "every
        // right".
        setRights({});
        document(208, number, "2026-02-01", c.flag);
        // The key 100 + number, for example 104 in the fourth case, stays clear of the keys the
        // other cases and inserts use.
        if (c.alreadyOnDocument)
            exec("INSERT INTO OSKART (OSKARTID, VRDOK, BRDOK, IB) VALUES (" + std::to_string(100 + number) +
                 ", 208, " + std::to_string(number) + ", 'A1')");
        if (c.withoutChangeRight)
            setRights({{80208, db::RightRow{1, 1, 0, 1, 1}}});
        // The item keys are taken before the attempt, so the comparison afterwards shows that
        // nothing was added or removed.
        const auto before = column("SELECT OSKARTID FROM OSKART WHERE BRDOK = " + std::to_string(number));

        TestDocumentHost host(208, number, std::nullopt, itemColumnsOf(208));
        host.veto = c.veto;
        auto picker = openOn(host, QStringLiteral("A1"));
        picker->ChooseRow();
        // Every refusal makes btnDodajClick return false.
        EXPECT_FALSE(picker->btnDodajClick());

        EXPECT_EQ(column("SELECT OSKARTID FROM OSKART WHERE BRDOK = " + std::to_string(number)), before);
        EXPECT_TRUE(host.added.empty());
        // The entry row stays for another try.
        EXPECT_EQ(picker->tblUnos->rowCount(), 1);
        QStringList shown;
        for (const auto& [kind, text] : user.messages)
            shown << text;
        if (c.message.isEmpty()) {
            EXPECT_TRUE(shown.isEmpty()) << shown.join(" | ").toStdString();
        } else {
            // startsWith is used because the shown text may carry more after the expected
            // sentence.
            ASSERT_EQ(user.messages.size(), 1u) << shown.join(" | ").toStdString();
            EXPECT_EQ(user.messages.front().first, c.kind);
            EXPECT_TRUE(user.messages.front().second.startsWith(c.message)) << shown.join(" | ").toStdString();
        }
    }
}

TEST_F(AssetPicker, TheSameAssetTwiceGetsOneItem)
{
    document(203, 1, "2026-02-01");
    TestDocumentHost host(203, 1, std::nullopt, itemColumnsOf(203));
    auto picker = openOn(host, QStringLiteral("A1"));
    picker->ChooseRow();
    ASSERT_TRUE(picker->btnDodajClick());
    // A1 is located again so that the second ChooseRow takes A1, whatever row the list stands on
    // after the first add.
    ASSERT_TRUE(picker->qryOS->locate(QStringLiteral("IB"), {fb::Value{std::string("A1")}}));
    picker->ChooseRow();
    // The second add of the same asset to 203/1 is refused. The refusal leaves the one row, one
    // warning and one key in host.added.
    EXPECT_FALSE(picker->btnDodajClick());
    EXPECT_EQ(column("SELECT IB FROM OSKART WHERE VRDOK = 203 AND BRDOK = 1"), std::vector<std::string>{"A1"});
    EXPECT_EQ(user.texts(base::MessageKind::Warning), QStringList{"Osnovno sredstvo je vec uneto u dokument!!!"});
    EXPECT_EQ(host.added.size(), 1u);
}

TEST_F(AssetPicker, WithoutEntryColumnsTheChoiceAddsAtOnce)
{
    document(208, 1, "2026-02-01");
    // A grid where nothing can be typed.
    auto columns = itemColumnsOf(208);
    // With every column of kind 208 marked not writable, the picker has no entry columns and hides
    // its entry toolbar.
    for (auto& c : columns)
        c.writable = false;
    TestDocumentHost host(208, 1, std::nullopt, columns);
    auto picker = openOn(host, QStringLiteral("A2"));
    EXPECT_FALSE(picker->hasEntryColumns());
    EXPECT_TRUE(picker->tbUnos->isHidden());
    // Without an entry row, Return in the list writes the item at once instead of proposing one.
    QTest::keyClick(picker->dbgTabela, Qt::Key_Return);
    EXPECT_EQ(column("SELECT IB FROM OSKART WHERE VRDOK = 208 AND BRDOK = 1"), std::vector<std::string>{"A2"});
    EXPECT_EQ(host.added.size(), 1u);
}

TEST_F(AssetPicker, EnterInTheListProposesAndEnterInTheEntryGridAdds)
{
    document(204, 1, "2026-02-01");
    TestDocumentHost host(204, 1, std::nullopt, itemColumnsOf(204));
    auto picker = openOn(host, QStringLiteral("A2"));
    // Return in the list only proposes: the entry row appears with A2 chosen, and nothing is
    // written yet.
    QTest::keyClick(picker->dbgTabela, Qt::Key_Return);
    ASSERT_EQ(picker->tblUnos->rowCount(), 1);
    EXPECT_EQ(picker->chosenIb(), QStringLiteral("A2"));
    type(*picker, "ULAGANJE", QStringLiteral("12.5"));
    // Return in the entry grid adds the item with the typed 12.5 and then empties the entry row.
    QTest::keyClick(picker->dbgUnos, Qt::Key_Return);
    EXPECT_DOUBLE_EQ(number(itemOf("A2", "ULAGANJE")), 12.5);
    EXPECT_TRUE(picker->tblUnos->isEmpty());

    // Tabbing into the empty entry grid proposes the list's asset.
    ASSERT_TRUE(picker->qryOS->locate(QStringLiteral("IB"), {fb::Value{std::string("A1")}}));
    // The window is activated and the test waits for it first, because Qt delivers focus events
    // only to widgets of the active window. Without this, the tab focus would not reach the entry
    // grid's handler.
    picker->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(picker.get()));
    picker->dbgUnos->setFocus(Qt::TabFocusReason);
    // Processing events lets the focus-in run. The handler proposes A1, the asset the list now
    // stands on, into the empty entry grid.
    QApplication::processEvents();
    EXPECT_EQ(picker->chosenIb(), QStringLiteral("A1"));
    EXPECT_EQ(picker->tblUnos->rowCount(), 1);
}

TEST_F(AssetPicker, OpensSortedByTheCallersColumnAndEscCloses)
{
    document(208, 1, "2026-02-01");
    struct Case {
        int sortIndex;
        QString first;
    };
    // Index 0 puts A1 first. Index 1 puts A2 first, which matches the names ordered as "Alfa sto"
    // before "Zeta server".
    for (const Case& c : {Case{0, QStringLiteral("A1")}, Case{1, QStringLiteral("A2")}}) {
        SCOPED_TRACE(c.sortIndex);
        TestDocumentHost host(208, 1, std::nullopt, itemColumnsOf(208));
        QString first;
        bool closedByEsc = false;
        // pickAssets does not return until the picker closes, so the checks run from a zero timer
        // inside its event loop. The timer looks for the visible picker among the top-level
        // widgets.
        QTimer::singleShot(0, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* picker = qobject_cast<TfrmSearchOS*>(w);
                if (!picker || !picker->isVisible())
                    continue;
                picker->qryOS->first();
                first = picker->qryOS->fieldByName(QStringLiteral("IB")).asString();
                QTest::keyClick(picker->dbgTabela, Qt::Key_Escape);
                closedByEsc = !picker->isVisible();
                // If Escape did not close the picker, it is closed here so that pickAssets returns
                // and the test fails instead of hanging.
                if (!closedByEsc)
                    picker->close();
            }
        });
        os::assets::pickAssets(host, c.sortIndex);
        EXPECT_EQ(first, c.first);
        EXPECT_TRUE(closedByEsc);
    }
}

TEST_F(AssetPicker, DeletesOnlyAnAssetWithoutACard)
{
    document(208, 1, "2026-02-01");
    // Only A1 gets an OSKART row, so A1 has a card and A2 has none.
    exec("INSERT INTO OSKART (OSKARTID, VRDOK, BRDOK, IB) VALUES (1, 208, 1, 'A1')");
    struct Case {
        const char* ib;
        bool deleted;
    };
    for (const Case& c : {Case{"A1", false}, Case{"A2", true}}) {
        SCOPED_TRACE(c.ib);
        user.messages.clear();
        user.questions.clear();
        TestDocumentHost host(208, 1, std::nullopt, itemColumnsOf(208));
        auto picker = openOn(host, QString::fromLatin1(c.ib));
        const QString name = picker->qryOS->fieldByName(QStringLiteral("NAZIV")).asString();
        // A1 is asked the question too, so the card refusal and its error come only after the
        // question.
        picker->btnDelete->trigger();
        ASSERT_EQ(user.questions.size(), 1);
        // The question embeds a CR LF pair before the IB and the asset's name taken from the list.
        EXPECT_EQ(user.questions.front(), QStringLiteral("Da li zaista zelite da iz evidencije obrisete osnovno sredstvo \r\n") +
                                              QLatin1String(c.ib) + QStringLiteral(" - ") + name + QStringLiteral(" ?"));
        EXPECT_EQ(value("SELECT COUNT(*) FROM OS WHERE IB = '" + std::string(c.ib) + "'"), c.deleted ? "0" : "1");
        EXPECT_EQ(user.texts(base::MessageKind::Error).isEmpty(), c.deleted)
            << user.texts(base::MessageKind::Error).join(" | ").toStdString();
    }
}

}  // namespace
