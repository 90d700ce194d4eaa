// The mass-add window over a document: which assets it offers, the item each
// gets, the runs that add nothing, and the report of assets left without one.

#include <QComboBox>

#include "assetwindows/documenthost_fixture.h"
#include "assets/frameoslookup.h"
#include "assets/osmassiveadd.h"
#include "base/progress.h"

namespace {

namespace db = os::db;

namespace base = os::base;
namespace fb = os::fb;
using os::assets::TfrmOSMassiveAdd;
using namespace os::test::docwin;
using namespace std::chrono;

// The date of every document in these tests: B3 is acquired on it and C1 the day after.
constexpr fb::Date kDocumentDate{year{2026}, month{6}, day{30}};
// The confirmation text when three assets qualify.
const QString kQuestionOf3 = QStringLiteral("Dodati ukupno 3 stavki. Nastavak?");

// Each test starts with groups G20 (rate 20) and G10 (rate 10), the second group P25 (rate 25),
// four assets, and acquisition items on 200/90 for B1, B2 and B3 only.
class MassAddWindow : public DocumentWindowTest {
protected:
    void SetUp() override
    {
        DocumentWindowTest::SetUp();
        exec("INSERT INTO AMG (AMGID, NAZIV, STOPA) VALUES ('G20', 'Racunari', 20)");
        exec("INSERT INTO AMG (AMGID, NAZIV, STOPA) VALUES ('G10', 'Namestaj', 10)");
        exec("INSERT INTO AMGP (AMGPID, NAZIV, STOPA) VALUES ('P25', 'Druga', 25)");
        // Acquired before, on and after the document date; one disposed.
        asset("B1", "G20", "2026-01-15", ", RASHODOVAN", ", 1");
        asset("B2", "G10", "2026-05-01");
        asset("B3", "G20", "2026-06-30");
        // C1 has no acquisition item and is acquired after the document date, so it is never
        // added.
        asset("C1", "G20", "2026-07-01");
        // A depreciation item needs the asset's acquisition item by the document's date.
        exec("INSERT INTO OSDOK (VRDOK, BRDOK, DATUM) VALUES (200, 90, '2026-01-01')");
        exec("INSERT INTO OSKART (OSKARTID, VRDOK, BRDOK, IB) VALUES (901, 200, 90, 'B1')");
        exec("INSERT INTO OSKART (OSKARTID, VRDOK, BRDOK, IB) VALUES (902, 200, 90, 'B2')");
        exec("INSERT INTO OSKART (OSKARTID, VRDOK, BRDOK, IB) VALUES (903, 200, 90, 'B3')");
    }

    // Inserts an asset with one piece, NABVRED 100 and OTPVRED 10. extra is appended to the column
    // list and values to the value list, so each must start with a comma and both must list the
    // same number of entries.
    static void asset(const std::string& ib, const std::string& amg, const std::string& datnab,
                      const std::string& extra = {}, const std::string& values = {})
    {
        exec("INSERT INTO OS (IB, NAZIV, AMG, DATNAB, KOM, NABVRED, OTPVRED" + extra + ") VALUES ('" + ib +
             "', 'Sredstvo " + ib + "', '" + amg + "', '" + datnab + "', 1, 100, 10" + values + ")");
    }

    // Returns the IBs of one document's items sorted, so the checks do not depend on the order of
    // insertion.
    static std::vector<std::string> itemsOf(int kind, std::int64_t number)
    {
        return column("SELECT IB FROM OSKART WHERE VRDOK = " + std::to_string(kind) +
                      " AND BRDOK = " + std::to_string(number) + " ORDER BY IB");
    }
};

TEST_F(MassAddWindow, AddsEveryAssetAcquiredByTheDocumentDateOnce)
{
    document(208, 5, "2026-06-30");
    TestDocumentHost host(208, 5, kDocumentDate, itemColumnsOf(208));
    TfrmOSMassiveAdd window(host, &host);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Dodavanje vise stavki"));

    // Only B1, B2 and B3 have both an acquisition item and DATNAB on or before 30 June, hence the
    // 3 in the question and the three items.
    window.btnDodaj->trigger();
    EXPECT_EQ(user.questions, QStringList{kQuestionOf3});
    EXPECT_EQ(itemsOf(208, 5), (std::vector<std::string>{"B1", "B2", "B3"}));
    // The host's items are refreshed once by the confirmed run.
    EXPECT_EQ(host.refreshes, 1);
    EXPECT_EQ(host.items->rowCount(), 3);

    // The same filters again: every asset is already on the document.
    window.btnDodaj->trigger();
    // The second run asks with the same count of 3, writes nothing new, still refreshes the host
    // and shows no message.
    EXPECT_EQ(user.questions, (QStringList{kQuestionOf3, kQuestionOf3}));
    EXPECT_EQ(itemsOf(208, 5).size(), 3u);
    EXPECT_EQ(host.refreshes, 2);
    EXPECT_TRUE(user.messages.empty());
}

TEST_F(MassAddWindow, ItemTakesTheAssetsValuesAndRates)
{
    // V5 has 5 pieces, group G20 and second group P25; kind 202 needs no acquisition item, so V5
    // qualifies without one.
    exec("INSERT INTO OS (IB, NAZIV, AMG, AMGPID, DATNAB, KOM, NABVRED, OTPVRED, P_OTPVRED) "
         "VALUES ('V5', 'Vozilo', 'G20', 'P25', '2026-02-01', 5, 1000, 1200, 900)");
    document(202, 1, "2026-06-30");
    TestDocumentHost host(202, 1, kDocumentDate, itemColumnsOf(202));
    TfrmOSMassiveAdd window(host, &host);
    window.btnDodaj->trigger();

    // The item copies KOL, NABVRED and OTPVRED from the asset, sets UKSADOTPIS to OTPVRED, takes
    // KOEF and P_KOEF from the two groups' rates and leaves every other value at zero.
    const std::vector<std::pair<const char*, double>> expected = {
        {"KOL", 5},        {"NABVRED", 1000},  {"OTPVRED", 1200}, {"UKSADOTPIS", 1200}, {"KOEF", 20},
        {"P_KOEF", 25},    {"PRNABVRED", 0},   {"PROTPVRED", 0},  {"SADOTPIS", 0},      {"RASHKOL", 0},
        {"KONACNI", 0},    {"BROJMES", 0},     {"ULAGANJE", 0},
    };
    for (const auto& [col, v] : expected)
        EXPECT_DOUBLE_EQ(number(value("SELECT " + std::string(col) + " FROM OSKART WHERE IB = 'V5'")), v) << col;
    EXPECT_EQ(value("SELECT AMG FROM OSKART WHERE IB = 'V5'"), "G20");
    // OPIS and KONTO stay NULL; COALESCE turns each into '-'.
    EXPECT_EQ(value("SELECT COALESCE(OPIS, '-') || COALESCE(KONTO, '-') FROM OSKART WHERE IB = 'V5'"), "--");
}

TEST_F(MassAddWindow, OnlyTheChosenBoxesAssets)
{
    document(208, 1, "2026-06-30");
    TestDocumentHost host(208, 1, kDocumentDate, itemColumnsOf(208));
    TfrmOSMassiveAdd window(host, &host);
    // The group combo is found by object name; choosing G20 drops B2, which is in G10.
    auto* amg = window.findChild<QComboBox*>(QStringLiteral("cobAMG"));
    ASSERT_NE(amg, nullptr);
    ASSERT_TRUE(os::assets::chooseLookupValue(amg, QStringLiteral("G20")));
    window.btnDodaj->trigger();
    EXPECT_EQ(user.questions, QStringList{QStringLiteral("Dodati ukupno 2 stavki. Nastavak?")});
    EXPECT_EQ(itemsOf(208, 1), (std::vector<std::string>{"B1", "B3"}));
}

TEST_F(MassAddWindow, RunsThatAddNothing)
{
    // flag is passed to document() for the header; the locked-document case uses 1.
    struct Case {
        const char* name;
        std::int64_t number;     // 0: the header is not saved yet
        int flag;
        bool withoutChangeRight;
        bool answer;
        QStringList questions;
        int refreshes;
        QString error;           // starts with; empty: none
    };
    // On No the window asks and nothing is refreshed. With an unsaved header (number 0) it asks,
    // writes nothing and still refreshes once. For a locked document or without the change right
    // it asks nothing, and only the latter reports an error.
    const std::vector<Case> cases = {
        {"answered No", 1, 0, false, false, {kQuestionOf3}, 0, {}},
        {"no number", 0, 0, false, true, {kQuestionOf3}, 1, {}},
        {"locked document", 3, 1, false, true, {}, 0, {}},
        {"no right to change", 4, 0, true, true, {}, 0, QStringLiteral("Trazena akcija vam nije dozvoljena!")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        user.messages.clear();
        user.questions.clear();
        user.answers = {c.answer};
        // Rights are reset in every case, so the restricted row of one case does not carry into
        // the next.
        setRights({});
        if (c.number > 0)
            document(208, c.number, "2026-06-30", c.flag);
        if (c.withoutChangeRight)
            setRights({{80208, db::RightRow{1, 1, 0, 1, 1}}});
        TestDocumentHost host(208, c.number, kDocumentDate, itemColumnsOf(208));
        TfrmOSMassiveAdd window(host, &host);
        window.btnDodaj->trigger();
        EXPECT_EQ(user.questions, c.questions);
        // No case may leave any item of kind 208.
        EXPECT_EQ(value("SELECT COUNT(*) FROM OSKART WHERE VRDOK = 208"), "0");
        EXPECT_EQ(host.refreshes, c.refreshes);
        const QStringList errors = user.texts(base::MessageKind::Error);
        if (c.error.isEmpty()) {
            EXPECT_TRUE(errors.isEmpty()) << errors.join(" | ").toStdString();
        } else {
            ASSERT_EQ(errors.size(), 1);
            EXPECT_TRUE(errors.front().startsWith(c.error)) << errors.front().toStdString();
        }
    }
}

// Removes assets from the register once the items start being written, as
// another workstation might.
class AssetsVanish : public base::Progress {
public:
    // act runs on the first show whose text is "Stavka..." and is then dropped, so it runs at most
    // once; step only counts its calls.
    explicit AssetsVanish(std::function<void()> act) : act_(std::move(act)) {}
    void show(const QString&, const QString& text, bool, bool, int, int, int) override
    {
        if (text == QStringLiteral("Stavka...") && act_) {
            act_();
            act_ = nullptr;
        }
    }
    void step(const QString&, bool) override { ++steps; }
    void hide() override {}
    // The run is never asked to stop.
    bool stopped() const override { return false; }
    int steps = 0;

private:
    std::function<void()> act_;
};

TEST_F(MassAddWindow, AssetsLeftWithoutAnItemAreReportedOnceAfterTheRun)
{
    // A revaluation needs no acquisition item, so the vanished assets reach the write.
    document(202, 1, "2026-06-30");
    TestDocumentHost host(202, 1, kDocumentDate, itemColumnsOf(202));
    TfrmOSMassiveAdd window(host, &host);
    AssetsVanish progress([] {
        exec("DELETE FROM OSKART WHERE IB IN ('B1', 'B3')");
        exec("DELETE FROM OS WHERE IB IN ('B1', 'B3')");
    });
    // installProgress returns the sink in place, which is put back right after the run.
    base::Progress* previous = base::installProgress(&progress);
    window.btnDodaj->trigger();
    base::installProgress(previous);

    // Three steps, one per asset offered, even though two of them vanish during the write.
    EXPECT_EQ(progress.steps, 3);
    EXPECT_EQ(itemsOf(202, 1), std::vector<std::string>{"B2"});
    const QStringList errors = user.texts(base::MessageKind::Error);
    // Both missing items are reported together in a single error after the run.
    ASSERT_EQ(errors.size(), 1) << errors.join(" | ").toStdString();
    EXPECT_TRUE(errors.front().contains(QStringLiteral("Stavka B1 nije dodata"))) << errors.front().toStdString();
    EXPECT_TRUE(errors.front().contains(QStringLiteral("Stavka B3 nije dodata"))) << errors.front().toStdString();
    EXPECT_EQ(host.refreshes, 1);
}

}  // namespace
