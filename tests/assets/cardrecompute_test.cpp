/*
 * Integration tests of asset card recomputation against a real database built in a temporary
 * directory. The fixture inserts assets and card items directly, and triggers log every OSKART and
 * OS update into T_WRITES so a test can tell exactly what a run rewrote. Expected values come from
 * walkCard on the in-memory card and are compared with what recomputeAssetCard stores.
 * CardLoopTest adds three assets and one shared document and installs a RecordingProgress, which
 * both observes the all-cards and document loops and steers them, either to stop or to cut the
 * connection mid-run.
 */
#include "support/assetvalues.h"
#include "assets/core/cardrecompute.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/progress.h"
#include "fb/statement.h"
#include "support/schemadb.h"
#include "support/testenv.h"

namespace {

using namespace os::assets;
using os::base::Money;
using os::fb::Date;
using os::fb::Decimal;
namespace fb = os::fb;

using os::test::dt;
using os::test::m;

// Keeps errors and warnings in a single log, in the order they arrive, so a test can check both
// kinds and their order with one comparison.
struct Messages : RecomputeMessages {
    std::vector<std::string> log;  // "E:" or "W:" and the text
    void error(const QString& t) override { log.push_back("E:" + t.toStdString()); }
    void warning(const QString& t) override { log.push_back("W:" + t.toStdString()); }
};

// Records what the loop shows; confirms Stop once `stopAfter` steps were made.
struct RecordingProgress : os::base::Progress {
    QString title, text;
    int maximum = -1;
    std::vector<QString> steps;
    // A value of -1 never stops. With 1, stopped() turns true as soon as the first step is
    // recorded.
    int stopAfter = -1;
    bool hidden = false;
    void show(const QString& t, const QString& x, bool, bool, int, int max, int) override
    {
        title = t;
        text = x;
        maximum = max;
    }
    std::function<void(std::size_t)> afterStep;  // called with the number of steps so far
    void step(const QString& x, bool) override
    {
        steps.push_back(x);
        // Runs after the step is recorded, so n is 1 once the first asset's step is shown.
        if (afterStep) afterStep(steps.size());
    }
    void hide() override { hidden = true; }
    bool stopped() const override { return stopAfter >= 0 && static_cast<int>(steps.size()) >= stopAfter; }
};

class CardRecomputeTest : public ::testing::Test {
protected:
    // Only AFTER UPDATE triggers log rows, so the inserts made by asset() and store() are never
    // counted. writes() sees only what a recomputation rewrote.
    void SetUp() override
    {
        std::string config;
        os::test::makeSchemaDatabases(dir_.path(), &config, &workPath_);
        reattach();
        // Every row the recomputation writes is counted.
        exec("CREATE TABLE T_WRITES (TBL VARCHAR(10), ID VARCHAR(15))");
        exec("CREATE TRIGGER T_OSKART_AU FOR OSKART AFTER UPDATE AS BEGIN "
             "INSERT INTO T_WRITES VALUES ('OSKART', NEW.OSKARTID); END");
        exec("CREATE TRIGGER T_OS_AU FOR OS AFTER UPDATE AS BEGIN INSERT INTO T_WRITES VALUES ('OS', NEW.IB); END");
    }

    void exec(const std::string& sql) { att().executeImmediate(sql); }

    long writes()
    {
        // Uses a read transaction of its own, so it counts only rows that were committed.
        auto tr = att().start(fb::TxMode::Read);
        return static_cast<long>(*fb::toInt(*fb::selectValue(tr, "SELECT COUNT(*) FROM T_WRITES")));
    }

    void asset(const std::string& ib)
    {
        auto tr = att().start();
        // Only IB and NAZIV are set, and the other columns keep their defaults. Later tests use
        // KOM staying 0 as the sign that an asset row was never written.
        fb::Statement(tr, "INSERT INTO OS (IB, NAZIV) VALUES (:IB, 'Sredstvo')").set("IB", ib).execute();
        tr.commit();
    }

    // The item as the walk reads it; its document is made when missing.
    CardItem item(const std::string& ib, int kind, Date date, int kol, const char* koef = "0")
    {
        CardItem it;
        // Ids follow creation order from 1 within each test. BRDOK equals the id, so every item
        // sits in a document of its own, and document 208/2 is item 2.
        it.OSKARTID = nextId_++;
        it.VRDOK = kind;
        it.BRDOK = it.OSKARTID;
        it.DATUM = date;
        it.KOL = kol;
        // Three decimals match how storedItems reads KOEF back, so a built item and a stored one
        // compare equal.
        it.KOEF = Decimal::parse(koef)->rescaled(3);
        // store() looks the asset up here by item id.
        ibOf_[it.OSKARTID] = ib;
        return it;
    }

    void store(const CardItem& it)
    {
        auto tr = att().start();
        // The document row goes in before its item, in the same transaction, so the item's join to
        // OSDOK in storedItems finds its date.
        fb::Statement(tr, "INSERT INTO OSDOK (VRDOK, BRDOK, DATUM) VALUES (:V, :B, :D)")
            .set("V", std::int64_t{it.VRDOK})
            .set("B", std::int64_t{it.BRDOK})
            .set("D", it.DATUM)
            .execute();
        fb::Statement(tr, "INSERT INTO OSKART (OSKARTID, VRDOK, BRDOK, IB, KOL, RASHKOL, ULAGANJE, KOEF, NABVRED, "
                          "OTPVRED, P_OTPVRED) VALUES (:ID, :V, :B, :IB, :KOL, :RK, :U, :KOEF, :NV, :OV, :POV)")
            .set("ID", std::int64_t{it.OSKARTID})
            .set("V", std::int64_t{it.VRDOK})
            .set("B", std::int64_t{it.BRDOK})
            .set("IB", ibOf_.at(it.OSKARTID))
            .set("KOL", std::int64_t{it.KOL})
            .set("RK", std::int64_t{it.RASHKOL})
            .set("U", it.ULAGANJE.toDecimal())
            .set("KOEF", it.KOEF)
            .set("NV", it.NABVRED.toDecimal())
            .set("OV", it.OTPVRED.toDecimal())
            .set("POV", it.P_OTPVRED.toDecimal())
            .execute();
        tr.commit();
    }

    // Acquisition of 4 units of 1000.00 on 1 January 2024, a year's
    // depreciation at 20 %, an investment of 100.00 a unit, the disposal of one
    // unit and a second year's depreciation.
    std::vector<CardItem> smallCard(const std::string& ib)
    {
        asset(ib);
        std::vector<CardItem> card;
        CardItem a = item(ib, kind::kAcquisition, dt(2024, 1, 1), 4);
        a.NABVRED = m("1000.00");
        card.push_back(a);
        card.push_back(item(ib, kind::kDepreciation, dt(2024, 12, 31), 4, "20"));
        CardItem inv = item(ib, kind::kInvestment, dt(2025, 3, 10), 4, "20");
        inv.ULAGANJE = m("100.00");
        card.push_back(inv);
        CardItem d = item(ib, kind::kDisposal, dt(2025, 6, 30), 4, "20");
        d.RASHKOL = 1;
        card.push_back(d);
        card.push_back(item(ib, kind::kDepreciation, dt(2025, 12, 31), 3, "20"));
        for (const auto& it : card)
            store(it);
        return card;
    }

    // The stored item as the walk sees it.
    std::map<int, CardItem> storedItems(const std::string& ib)
    {
        std::map<int, CardItem> out;
        auto tr = att().start(fb::TxMode::Read);
        fb::Statement st(tr, "SELECT K.OSKARTID, K.VRDOK, K.BRDOK, D.DATUM, K.KOL, K.RASHKOL, K.ULAGANJE, K.KOEF, "
                             "K.PRNABVRED, K.PROTPVRED, K.NABVRED, K.OTPVRED, K.SADOTPIS, K.P_OTPVRED, K.P_SADOTPIS, "
                             "K.RASHNAB, K.RASHOTP, K.BROJMES FROM OSKART K JOIN OSDOK D ON D.VRDOK = K.VRDOK "
                             "AND D.BRDOK = K.BRDOK WHERE K.IB = :IB");
        st.set("IB", ib).open();
        // Every money column is read at scale 2 and turned into Money.
        const auto money = [&](const char* c) { return Money::fromDecimal(*st.getDecimal(c, 2)); };
        while (st.fetch()) {
            CardItem it;
            it.OSKARTID = static_cast<int>(*st.getInt("OSKARTID"));
            it.VRDOK = static_cast<int>(*st.getInt("VRDOK"));
            it.BRDOK = static_cast<int>(*st.getInt("BRDOK"));
            it.DATUM = *st.getDate("DATUM");
            it.KOL = static_cast<int>(*st.getInt("KOL"));
            it.RASHKOL = static_cast<int>(*st.getInt("RASHKOL"));
            it.ULAGANJE = money("ULAGANJE");
            it.KOEF = *st.getDecimal("KOEF", 3);
            it.PRNABVRED = money("PRNABVRED");
            it.PROTPVRED = money("PROTPVRED");
            it.NABVRED = money("NABVRED");
            it.OTPVRED = money("OTPVRED");
            it.SADOTPIS = money("SADOTPIS");
            it.P_OTPVRED = money("P_OTPVRED");
            it.P_SADOTPIS = money("P_SADOTPIS");
            it.RASHNAB = money("RASHNAB");
            it.RASHOTP = money("RASHOTP");
            it.BROJMES = static_cast<int>(*st.getInt("BROJMES"));
            out[it.OSKARTID] = it;
        }
        return out;
    }

    AssetRow storedAsset(const std::string& ib)
    {
        auto tr = att().start(fb::TxMode::Read);
        fb::Statement st(tr, "SELECT NABVRED, OTPVRED, P_OTPVRED, KOM, KOMRASHOD, AMORTIZOVAN, RASHODOVAN, VRDOK, "
                             "BRDOK, DATPROM, DATNAB FROM OS WHERE IB = :IB");
        st.set("IB", ib).open();
        // A missing row records a failure but does not end the test, and the reads below then act
        // on a statement with no current row.
        EXPECT_TRUE(st.fetch());
        AssetRow a;
        a.NABVRED = Money::fromDecimal(*st.getDecimal("NABVRED", 2));
        a.OTPVRED = Money::fromDecimal(*st.getDecimal("OTPVRED", 2));
        a.P_OTPVRED = Money::fromDecimal(*st.getDecimal("P_OTPVRED", 2));
        a.KOM = static_cast<int>(*st.getInt("KOM"));
        a.KOMRASHOD = static_cast<int>(*st.getInt("KOMRASHOD"));
        a.AMORTIZOVAN = static_cast<int>(*st.getInt("AMORTIZOVAN"));
        a.RASHODOVAN = static_cast<int>(*st.getInt("RASHODOVAN"));
        // VRDOK and BRDOK may be NULL, so they are read as optional rather than dereferenced.
        const auto opt = [&](const char* c) -> std::optional<int> {
            const auto v = st.getInt(c);
            return v ? std::optional<int>(static_cast<int>(*v)) : std::nullopt;
        };
        a.VRDOK = opt("VRDOK");
        a.BRDOK = opt("BRDOK");
        a.DATPROM = st.getDate("DATPROM");
        a.DATNAB = st.getDate("DATNAB");
        return a;
    }

    os::test::TempDir dir_{"cardrecompute"};
    // Kept optional so reattach() can replace an attachment after the connection was cut.
    std::optional<fb::Attachment> db_;
    std::string workPath_;
    fb::Attachment& att() { return *db_; }
    void reattach()
    {
        fb::ConnectParams p;
        p.database = workPath_;
        db_.emplace(fb::Attachment::attach(p));
    }
    int nextId_ = 1;
    std::map<int, std::string> ibOf_;
};

}  // namespace

namespace {

TEST_F(CardRecomputeTest, SmallCardGetsTheWalksValuesAndTheSecondRunWritesNothing)
{
    const auto card = smallCard("100");
    // The expected result is walked from the in-memory card before any write, so it does not
    // depend on what the recomputation stores.
    const CardWalkResult expected = walkCard(card, storedAsset("100"), PeriodMode::Months);
    ASSERT_TRUE(expected.ok());

    const RecomputeResult first = recomputeAssetCard(att(), "100", PeriodMode::Months);
    EXPECT_EQ(first.status, RecomputeStatus::Done);
    EXPECT_EQ(first.items, 5);
    EXPECT_EQ(first.itemsWritten, 4);  // the acquisition is never rewritten
    EXPECT_TRUE(first.assetWritten);
    // Five logged updates: the four rewritten items plus the asset row.
    EXPECT_EQ(writes(), 5);

    const auto stored = storedItems("100");
    for (const WalkedItem& w : expected.items)
        EXPECT_EQ(stored.at(w.item.OSKARTID), w.item) << "OSKARTID " << w.item.OSKARTID;
    EXPECT_EQ(storedAsset("100"), expected.asset);

    // A few values by hand: a year of 20 % on 4 x 1000.00, then the disposed
    // unit leaves the card.
    EXPECT_EQ(stored.at(2).SADOTPIS, m("800.00"));
    EXPECT_EQ(stored.at(2).BROJMES, 12);
    // 1000.00 plus the 100.00 invested in each unit gives 1100.00 a unit, and the disposal of one
    // unit then removes 1100.00.
    EXPECT_EQ(stored.at(3).NABVRED, m("1100.00"));
    EXPECT_EQ(stored.at(4).RASHNAB, m("1100.00"));
    const AssetRow a = storedAsset("100");
    // KOM stays at the four acquired units, while KOMRASHOD counts the one disposed. DATPROM and
    // VRDOK come from the last item, the second depreciation.
    EXPECT_EQ(a.KOM, 4);
    EXPECT_EQ(a.KOMRASHOD, 1);
    EXPECT_EQ(a.DATNAB, dt(2024, 1, 1));
    EXPECT_EQ(a.DATPROM, dt(2025, 12, 31));
    EXPECT_EQ(a.VRDOK, kind::kDepreciation);

    // Every stored value already equals the walk's result, so the second run makes no update and
    // T_WRITES stays at 5.
    const RecomputeResult second = recomputeAssetCard(att(), "100", PeriodMode::Months);
    EXPECT_EQ(second.status, RecomputeStatus::Done);
    EXPECT_EQ(second.itemsWritten, 0);
    EXPECT_FALSE(second.assetWritten);
    EXPECT_EQ(writes(), 5);
}

TEST_F(CardRecomputeTest, NullRunningValuesAreWrittenOnce)
{
    smallCard("100");
    recomputeAssetCard(att(), "100", PeriodMode::Months);
    // A NULL in a column the walk writes makes the next run rewrite only that item, and a NULL
    // KOMRASHOD on the asset makes it rewrite the asset row.
    exec("UPDATE OSKART SET P_SADOTPIS = NULL WHERE OSKARTID = 3");
    exec("UPDATE OSKART SET ULAGANJE = NULL WHERE OSKARTID = 2");  // read, never written
    exec("UPDATE OS SET KOMRASHOD = NULL WHERE IB = '100'");
    exec("DELETE FROM T_WRITES");

    const RecomputeResult r = recomputeAssetCard(att(), "100", PeriodMode::Months);
    EXPECT_EQ(r.itemsWritten, 1);
    EXPECT_TRUE(r.assetWritten);
    EXPECT_EQ(storedAsset("100").KOMRASHOD, 1);
    // The third run writes nothing, which shows the NULLs were replaced.
    EXPECT_EQ(recomputeAssetCard(att(), "100", PeriodMode::Months).itemsWritten, 0);
}

TEST_F(CardRecomputeTest, FailedAssetWriteLeavesTheCardAsItWas)
{
    smallCard("100");
    const auto itemsBefore = storedItems("100");
    const AssetRow assetBefore = storedAsset("100");
    exec("CREATE EXCEPTION T_NO 'no'");
    // The asset row is written after the items, so this trigger fails the run after its item
    // updates. Those updates and their T_WRITES rows must be rolled back together.
    exec("CREATE TRIGGER T_OS_BU FOR OS BEFORE UPDATE AS BEGIN EXCEPTION T_NO; END");

    const RecomputeResult r = recomputeAssetCard(att(), "100", PeriodMode::Months);
    EXPECT_EQ(r.status, RecomputeStatus::WriteFailed);
    EXPECT_TRUE(r.walked());
    EXPECT_EQ(r.message.toStdString(), "Greska pri azuriranju podataka");
    EXPECT_EQ(storedItems("100"), itemsBefore);
    EXPECT_EQ(storedAsset("100"), assetBefore);
    EXPECT_EQ(writes(), 0);

    // Once the database takes it again, the same recomputer goes on.
    exec("DROP TRIGGER T_OS_BU");
    // A CardRecomputer can be reused after a failed write. It is built for one connection and
    // period mode and then given one IB per recompute call.
    CardRecomputer again(att(), PeriodMode::Months);
    EXPECT_EQ(again.recompute("100").status, RecomputeStatus::Done);
    EXPECT_EQ(storedItems("100").at(2).SADOTPIS, m("800.00"));
}

TEST_F(CardRecomputeTest, CardsThatCannotBeWalkedWriteNothing)
{
    struct Case {
        const char* name;
        bool acquire;
        int disposed;
        RecomputeStatus status;
        std::string message;
    };
    const Case cases[] = {
        {"no acquisition", false, 1, RecomputeStatus::WalkStopped, "Greska : osnovno sredstvo nema pocetno stanje!"},
        {"more disposed than on hand", true, 3, RecomputeStatus::WalkStopped,
         "Greska : pokusaj rashoda osnovnog sredstva: [A1] kog nema na stanju!"},
    };
    // The fixture is shared by both cases, so every table is emptied first. nextId_ keeps
    // counting, which keeps item ids and documents from colliding.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec("DELETE FROM OSKART");
        exec("DELETE FROM OSDOK");
        exec("DELETE FROM OS");
        exec("DELETE FROM T_WRITES");
        asset("A1");
        if (c.acquire) {
            CardItem a = item("A1", kind::kAcquisition, dt(2024, 1, 1), 2);
            a.NABVRED = m("500.00");
            store(a);
        }
        store(item("A1", kind::kDepreciation, dt(2024, 12, 31), 2, "10"));
        CardItem d = item("A1", kind::kDisposal, dt(2025, 5, 5), 2, "10");
        d.RASHKOL = c.disposed;
        store(d);

        const RecomputeResult r = recomputeAssetCard(att(), "A1", PeriodMode::Months);
        EXPECT_EQ(r.status, c.status);
        EXPECT_FALSE(r.walked());
        EXPECT_EQ(r.message.toStdString(), c.message);
        EXPECT_EQ(writes(), 0);
    }
    // An IB with no OS row is reported as NoAsset and not as a walk error.
    EXPECT_EQ(recomputeAssetCard(att(), "NONE", PeriodMode::Months).status, RecomputeStatus::NoAsset);
}

TEST_F(CardRecomputeTest, ItemsOfALockedDocumentAreNeverRewritten)
{
    smallCard("100");
    ASSERT_EQ(recomputeAssetCard(att(), "100", PeriodMode::Months).status, RecomputeStatus::Done);
    // The first year's depreciation (208/2) is locked.
    exec("UPDATE OSDOK SET FLAG = 1 WHERE VRDOK = 208 AND BRDOK = 2");
    struct Case {
        const char* name;
        const char* change;
        RecomputeStatus status;
        const char* message;
    };
    const Case cases[] = {
        {"nothing changed: the locked item stays as it is", "", RecomputeStatus::Done, ""},
        {"a change after the locked item is written", "UPDATE OSKART SET KOEF = 25 WHERE OSKARTID = 5",
         RecomputeStatus::Done, ""},
        {"a change before it would rewrite it: the card is invalid and left",
         "UPDATE OSKART SET NABVRED = 2000 WHERE OSKARTID = 1", RecomputeStatus::WalkStopped,
         "Osnovno sredstvo 100 ima stavku zakljucanog dokumenta 208/2: otkljucajte dokument 208/2 pre izmene."},
    };
    // The cases run in order on the same card, so each change stays in place for the cases after
    // it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (*c.change)
            exec(c.change);
        const auto before = storedItems("100");
        exec("DELETE FROM T_WRITES");
        const RecomputeResult r = recomputeAssetCard(att(), "100", PeriodMode::Months);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.message.toStdString(), c.message);
        // Whatever the outcome, the locked item's stored values must not change.
        EXPECT_EQ(storedItems("100").at(2), before.at(2));
        if (c.status == RecomputeStatus::WalkStopped) {
            EXPECT_EQ(writes(), 0);
            EXPECT_EQ(r.lockedDocument, (LockedDocumentRef{208, 2}));
            // Locking needs the cards of the document to walk.
            const auto bad = firstInvalidCardOfDocument(att(), 208, 5, PeriodMode::Months);
            ASSERT_TRUE(bad.has_value());
            EXPECT_EQ(bad->ib, "100");
        }
    }
}

TEST_F(CardRecomputeTest, ARateTypedWhileTheCardIsWalkedIsKept)
{
    smallCard("100");
    // Another user types a rate on the last item (and commits) while this
    // walk writes the first depreciation item.
    exec("CREATE TRIGGER T_TYPED FOR OSKART AFTER UPDATE AS BEGIN "
         "IF (NEW.OSKARTID = 2) THEN IN AUTONOMOUS TRANSACTION DO "
         "UPDATE OSKART SET KOEF = 33 WHERE OSKARTID = 5 AND KOEF <> 33; END");
    // The write finds the card changed since it was read: the half-written
    // walk is undone and the card walked again as it now stands, so the
    // typed rate is kept and counted.
    const RecomputeResult r = recomputeAssetCard(att(), "100", PeriodMode::Months);
    EXPECT_EQ(r.status, RecomputeStatus::Done);
    EXPECT_EQ(storedItems("100").at(5).KOEF, *Decimal::parse("33"));
    EXPECT_EQ(storedItems("100").at(2).SADOTPIS, m("800.00"));
    exec("DROP TRIGGER T_TYPED");
    // With the trigger gone, another run keeps the typed rate of 33 and still gives the same first
    // depreciation.
    EXPECT_EQ(recomputeAssetCard(att(), "100", PeriodMode::Months).status, RecomputeStatus::Done);
    EXPECT_EQ(storedItems("100").at(5).KOEF, *Decimal::parse("33"));
    EXPECT_EQ(storedItems("100").at(2).SADOTPIS, m("800.00"));
}

TEST_F(CardRecomputeTest, AssetWithoutItemsKeepsItsRow)
{
    asset("E");
    // The values set by hand stay as they are: with no items there is nothing to walk, so the
    // asset row is not rewritten.
    exec("UPDATE OS SET NABVRED = 5, KOM = 2 WHERE IB = 'E'");
    exec("DELETE FROM T_WRITES");
    const RecomputeResult r = recomputeAssetCard(att(), "E", PeriodMode::Days);
    EXPECT_EQ(r.status, RecomputeStatus::Done);
    EXPECT_EQ(writes(), 0);
}

// Three assets; the middle one ("B") has no acquisition.
class CardLoopTest : public CardRecomputeTest {
protected:
    void SetUp() override
    {
        CardRecomputeTest::SetUp();
        // Item ids are 1 to 5 for A, 6 for B's lone depreciation and 7 to 11 for C.
        smallCard("A");
        asset("B");
        store(item("B", kind::kDepreciation, dt(2024, 12, 31), 1, "10"));
        smallCard("C");
        // One document with an item of each asset.
        exec("INSERT INTO OSDOK (VRDOK, BRDOK, DATUM) VALUES (208, 900, '2025-12-31')");
        exec("INSERT INTO OSKART (OSKARTID, VRDOK, BRDOK, IB, KOL, KOEF) VALUES (900, 208, 900, 'C', 1, 20)");
        exec("INSERT INTO OSKART (OSKARTID, VRDOK, BRDOK, IB, KOL, KOEF) VALUES (901, 208, 900, 'B', 1, 20)");
        exec("INSERT INTO OSKART (OSKARTID, VRDOK, BRDOK, IB, KOL, KOEF) VALUES (902, 208, 900, 'A', 1, 20)");
        // The previous progress is kept so TearDown can put it back, and the recording object does
        // not leak into other tests.
        previous_ = os::base::installProgress(&progress_);
    }
    void TearDown() override { os::base::installProgress(previous_); }

    RecordingProgress progress_;
    os::base::Progress* previous_ = nullptr;
    Messages messages_;
};

TEST_F(CardLoopTest, AllCardsWarnAboutAnInvalidCardAndGoOn)
{
    const RecomputeSummary s = recomputeAllCards(att(), PeriodMode::Months, messages_);
    EXPECT_EQ(progress_.title.toStdString(), "Sredjivanje kartica osnovnih sredstava");
    EXPECT_EQ(progress_.text.toStdString(), " Sredjivanje kartica je u toku ...");
    // The maximum is the number of assets, and each asset's card gets one step.
    EXPECT_EQ(progress_.maximum, 3);
    ASSERT_EQ(progress_.steps.size(), 3u);
    EXPECT_EQ(progress_.steps[2].toStdString(), "Sredjena kartica: C");
    EXPECT_TRUE(progress_.hidden);
    EXPECT_EQ(messages_.log, (std::vector<std::string>{
                                 "E:Greska : osnovno sredstvo nema pocetno stanje!",
                                 "W:Neispravna kartica - IB: B !\r\nObracun se nastavlja.",
                             }));
    EXPECT_EQ(s.assets, 3);
    EXPECT_EQ(s.done, 3);
    // An invalid card still counts as done. B is the one card that gets the walk's error, followed
    // by a warning that the run goes on, and only the two valid assets have their rows written.
    EXPECT_EQ(s.invalid, 1);
    EXPECT_EQ(s.assetsWritten, 2);
    EXPECT_FALSE(s.stopped);
    // Item 900 is a second depreciation on 2025-12-31, the same day as C's item 11, so it
    // depreciates nothing.
    EXPECT_EQ(storedItems("C").at(900).SADOTPIS, Money());  // a second depreciation on the same day
    // A and C have equal cards, and each gets the same extra item from document 208/900, so their
    // asset rows end with the same depreciated value.
    EXPECT_EQ(storedAsset("C").OTPVRED, storedAsset("A").OTPVRED);
}

TEST_F(CardLoopTest, DocumentCardsStopAtAnInvalidCard)
{
    // In the document loop an invalid card is an error that aborts the run and not a warning.
    const RecomputeSummary s = recomputeDocumentCards(att(), 208, 900, PeriodMode::Months, messages_);
    EXPECT_EQ(progress_.title.toStdString(), "Sredjivanje kartica osnovnih sredstava prikazanog dokumenta");
    EXPECT_EQ(messages_.log, (std::vector<std::string>{
                                 "E:Greska : osnovno sredstvo nema pocetno stanje!",
                                 "E:Neispravna kartica - IB: B !\r\nObracun se prekida.",
                             }));
    EXPECT_TRUE(s.aborted);
    EXPECT_EQ(s.done, 2);  // A, then B stops the loop
    EXPECT_EQ(storedItems("A").at(2).SADOTPIS, m("800.00"));
    // Id 8 is C's first depreciation. It still has the zero it was inserted with, which shows C
    // was never written.
    EXPECT_EQ(storedItems("C").at(2 + 5 + 1).SADOTPIS, Money());  // C was not reached
}

TEST_F(CardLoopTest, AFailedWriteUndoesOnlyThatAsset)
{
    // A's items are written before its asset row fails: the group keeps C.
    const auto itemsBefore = storedItems("A");
    const AssetRow assetBefore = storedAsset("A");
    exec("CREATE EXCEPTION T_NO 'no'");
    // Only A's asset row is refused, so the rollback has to cover A's items and asset row while
    // leaving C's written card alone.
    exec("CREATE TRIGGER T_OS_BU FOR OS BEFORE UPDATE AS BEGIN IF (NEW.IB = 'A') THEN EXCEPTION T_NO; END");

    const RecomputeSummary s = recomputeAllCards(att(), PeriodMode::Months, messages_);
    EXPECT_EQ(s.failed, 1);
    EXPECT_EQ(s.done, 3);
    EXPECT_FALSE(s.aborted);
    EXPECT_EQ(messages_.log.front(), "E:Greska pri azuriranju podataka");
    EXPECT_EQ(storedItems("A"), itemsBefore);
    EXPECT_EQ(storedAsset("A"), assetBefore);
    EXPECT_EQ(storedAsset("C").KOM, 4);
}

TEST_F(CardLoopTest, ALostConnectionCountsOnlyWhatWasCommitted)
{
    // The connection goes while A's card waits in the open group.
    progress_.afterStep = [&](std::size_t n) {
        // Fires after A's step, while A's writes wait in a group that is not yet committed.
        if (n == 1) os::test::cutOtherAttachments(workPath_);
    };
    const RecomputeSummary s = recomputeAllCards(att(), PeriodMode::Months, messages_);
    // The loop's attachment was cut, so the checks below need a new one.
    reattach();
    EXPECT_TRUE(s.aborted);
    EXPECT_EQ(s.assetsWritten, 0);
    EXPECT_EQ(s.itemsWritten, 0);
    // Nothing is counted as written, and A's row still has KOM 0, because A's group was never
    // committed.
    EXPECT_EQ(s.failed, 2);  // B met the lost connection, A went with its group
    EXPECT_EQ(messages_.log, std::vector<std::string>{"E:Greska pri azuriranju podataka"});
    EXPECT_EQ(storedAsset("A").KOM, 0);
}

TEST_F(CardLoopTest, StopEndsTheLoopBeforeTheNextAsset)
{
    // Stop is seen after A's step, so A is committed and neither B nor C is started, and C's row
    // keeps KOM 0.
    progress_.stopAfter = 1;
    const RecomputeSummary s = recomputeAllCards(att(), PeriodMode::Months, messages_);
    EXPECT_TRUE(s.stopped);
    EXPECT_EQ(s.done, 1);
    EXPECT_EQ(storedAsset("A").KOM, 4);
    EXPECT_EQ(storedAsset("C").KOM, 0);
}

}  // namespace
