/*
 * Tests adding many assets at once to one item document. selectMassAddAssets and
 * countMassAddAssets choose assets by filter and by the document date. massAddItems writes one
 * OSKART item per asset, reports through a Progress and returns a MassAddResult. Each test gets a
 * fresh schema database with two groups, open document 208/1 dated 31 December 2024, and four
 * assets with their acquisition items. Tests then read OSKART back to see what was written.
 * CountingProgress records the calls massAddItems makes, and it can stop the loop or act between
 * assets.
 */
#include "assets/core/massadd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "fb/statement.h"
#include "support/schemadb.h"
#include "support/testenv.h"

namespace {

using namespace os::assets;
namespace fb = os::fb;

// Builds an fb::Date with the chrono calendar operator /, so dt(2024, 12, 31) is year 2024, month
// 12, day 31.
fb::Date dt(int y, unsigned m, unsigned d)
{
    return std::chrono::year{y} / std::chrono::month{m} / std::chrono::day{d};
}

// A Progress that records what massAddItems reports: the maximum passed to show, each step's text
// and whether hide ran. Two fields let a test steer the run: stopAfter makes stopped() report true
// after that many steps, and afterStep runs test code between assets.
struct CountingProgress : os::base::Progress {
    // Stays -1 unless show is called, so a test can tell that show never ran.
    int maximum = -1;
    std::vector<QString> steps;
    // -1 never stops the run; 1 makes stopped() true as soon as the first step is recorded.
    int stopAfter = -1;
    bool hidden = false;
    void show(const QString&, const QString&, bool, bool, int, int max, int) override { maximum = max; }
    std::function<void(std::size_t)> afterStep;  // called with the number of steps so far
    // The text is appended before afterStep runs, so the hook gets the count including this step:
    // 1 after the first asset.
    void step(const QString& x, bool) override
    {
        steps.push_back(x);
        if (afterStep) afterStep(steps.size());
    }
    void hide() override { hidden = true; }
    // Compares the number of recorded steps with stopAfter, so whether the loop stops depends on
    // how many steps it has already reported.
    bool stopped() const override { return stopAfter >= 0 && static_cast<int>(steps.size()) >= stopAfter; }
};

// With this document date OS4, acquired on 1 January 2025, is never selected, while OS2, acquired
// on the date itself, is.
const fb::Date kDocDate = dt(2024, 12, 31);

class MassAddTest : public ::testing::Test {
protected:
    // Order matters: the groups exist before OS1 and OS3 refer to them, and documents 200/1 and
    // 200/2 exist before the OSKART rows that name them. Keys 1 to 4 are taken here.
    void SetUp() override
    {
        std::string config;
        os::test::makeSchemaDatabases(dir_.path(), &config, &workPath_);
        db_.emplace(attach());
        exec("INSERT INTO AMG (AMGID, NAZIV, STOPA) VALUES ('A20', 'Oprema', 20)");
        exec("INSERT INTO AMGP (AMGPID, NAZIV, STOPA) VALUES ('P25', 'Druga', 25)");
        // FLAG 0 keeps 208/1 open; a later test adds 208/5 with FLAG 1 to get a locked document.
        exec("INSERT INTO OSDOK (VRDOK, BRDOK, DATUM, FLAG) VALUES (208, 1, '2024-12-31', 0)");
        // Three acquired by the document date (one on it, one disposed), one after it.
        exec("INSERT INTO OS (IB, AMG, AMGPID, DATNAB, KOM, NABVRED, OTPVRED, OJID) "
             "VALUES ('OS1', 'A20', 'P25', '2024-01-10', 5, 1000, 1200, 'OJ1')");
        // OS2 is disposed and has no AMG or AMGP, yet the expected selections still include it;
        // its zero rates are checked later.
        exec("INSERT INTO OS (IB, DATNAB, KOM, NABVRED, OTPVRED, OJID, RASHODOVAN, KOMRASHOD) "
             "VALUES ('OS2', '2024-12-31', 1, 50, 0, 'OJ2', 1, 1)");
        // Only OS3 has ZAPID 3 and PODGRUPA 4, so the employee-and-subgroup filter picks it alone.
        exec("INSERT INTO OS (IB, AMG, DATNAB, KOM, NABVRED, OTPVRED, OJID, ZAPID, PODGRUPA) "
             "VALUES ('OS3', 'A20', '2020-06-01', 2, 300, 100, 'OJ1', 3, 4)");
        exec("INSERT INTO OS (IB, AMG, DATNAB, KOM, NABVRED, OTPVRED, OJID) "
             "VALUES ('OS4', 'A20', '2025-01-01', 1, 10, 0, 'OJ1')");
        // Their acquisition items: a depreciation item needs one.
        exec("INSERT INTO OSDOK (VRDOK, BRDOK, DATUM) VALUES (200, 1, '2020-06-01')");
        // OS4's acquisition sits on a document dated after kDocDate.
        exec("INSERT INTO OSDOK (VRDOK, BRDOK, DATUM) VALUES (200, 2, '2025-01-01')");
        exec("INSERT INTO OSKART (OSKARTID, VRDOK, BRDOK, IB) VALUES (1, 200, 1, 'OS1')");
        exec("INSERT INTO OSKART (OSKARTID, VRDOK, BRDOK, IB) VALUES (2, 200, 1, 'OS2')");
        exec("INSERT INTO OSKART (OSKARTID, VRDOK, BRDOK, IB) VALUES (3, 200, 1, 'OS3')");
        exec("INSERT INTO OSKART (OSKARTID, VRDOK, BRDOK, IB) VALUES (4, 200, 2, 'OS4')");
    }

    // Opens a new connection to the work database. SetUp, each thread of the concurrency test and
    // the reconnect after a cut connection all use it.
    fb::Attachment attach()
    {
        fb::ConnectParams p;
        p.database = workPath_;
        return fb::Attachment::attach(p);
    }
    fb::Attachment& att() { return *db_; }
    // Runs one statement in write mode on the fixture's connection.
    void exec(const std::string& sql) { att().executeImmediate(sql, fb::TxMode::Write); }

    // Returns the first column of the first row as an integer, or -1 when that value is not an
    // integer. The query must return a row.
    std::int64_t scalar(const std::string& sql)
    {
        auto tr = att().start(fb::TxMode::Read);
        return fb::toInt(*fb::selectValue(tr, sql)).value_or(-1);
    }

    // Returns the IBs of one document's items in IB order, so tests can compare them with a sorted
    // vector.
    std::vector<std::string> itemsOf(int vrdok, int brdok)
    {
        auto tr = att().start(fb::TxMode::Read);
        fb::Statement st(tr, "SELECT IB FROM OSKART WHERE VRDOK = :V AND BRDOK = :B ORDER BY IB");
        st.set("V", std::int64_t{vrdok}).set("B", std::int64_t{brdok});
        st.open();
        std::vector<std::string> out;
        while (st.fetch()) out.push_back(*st.getText("IB"));
        return out;
    }

    // Adds every asset the empty filter selects at kDocDate (OS1, OS2 and OS3) to document
    // 208/brdok.
    MassAddResult addAll(int brdok, CountingProgress& progress)
    {
        return massAddItems(att(), 208, brdok, selectMassAddAssets(att(), {}, kDocDate), progress);
    }

    os::test::TempDir dir_{"ostest-massadd"};
    std::string workPath_;
    // Optional so SetUp can attach only after the database exists, and so a test can put a new
    // attachment in after its connection is cut.
    std::optional<fb::Attachment> db_;
};

TEST_F(MassAddTest, SelectionFollowsDateAndFilters)
{
    struct Case {
        const char* name;
        MassAddFilter filter;
        std::set<std::string> expected;
    };
    MassAddFilter byUnit;
    byUnit.ojid = "OJ1";
    MassAddFilter byGroup;
    byGroup.amg = "A20";
    byGroup.amgpid = "P25";
    MassAddFilter byEmployeeAndSubgroup;
    byEmployeeAndSubgroup.zapid = 3;
    byEmployeeAndSubgroup.podgrupa = 4;
    // OS2 is the only asset on OJ2 and it has no AMG, so the two conditions together match
    // nothing.
    MassAddFilter nothing;
    nothing.ojid = "OJ2";
    nothing.amg = "A20";
    MassAddFilter emptyEntries;
    // An empty unit text must select the same three assets as no filter at all.
    emptyEntries.ojid = "";
    const std::vector<Case> cases{
        {"no box chosen: disposed and on-the-date assets too", {}, {"OS1", "OS2", "OS3"}},
        {"empty entry sets no condition", emptyEntries, {"OS1", "OS2", "OS3"}},
        {"unit", byUnit, {"OS1", "OS3"}},
        {"book and tax group", byGroup, {"OS1"}},
        {"employee and subgroup as numbers", byEmployeeAndSubgroup, {"OS3"}},
        {"conditions joined with AND", nothing, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto ibs = selectMassAddAssets(att(), c.filter, kDocDate);
        // The count is checked against the same expected set, so selection and count have to apply
        // the same conditions.
        EXPECT_EQ(std::set<std::string>(ibs.begin(), ibs.end()), c.expected);
        EXPECT_EQ(countMassAddAssets(att(), c.filter, kDocDate), static_cast<std::int64_t>(c.expected.size()));
    }
    // The confirmation text is compared exactly, for a count of 3.
    EXPECT_EQ(massAddText::question(3).toStdString(), "Dodati ukupno 3 stavki. Nastavak?");
}

TEST_F(MassAddTest, ItemsCarryTheAssetValuesAndKeysFollowTheHighest)
{
    // Another document's item with a gap below it: new keys start above 7.
    exec("INSERT INTO OSDOK (VRDOK, BRDOK, DATUM) VALUES (208, 2, '2024-01-01')");
    // Key 7 on another document raises the highest key, so the three new items must get 8, 9 and
    // 10 even though 5 and 6 are free.
    exec("INSERT INTO OSKART (OSKARTID, VRDOK, BRDOK, IB) VALUES (7, 208, 2, 'OS4')");

    CountingProgress progress;
    const auto r = addAll(1, progress);
    // OS1, OS2 and OS3 are added: show gets 3 as its maximum, step runs once per asset and hide
    // runs at the end.
    EXPECT_EQ(r.added, 3);
    EXPECT_EQ(r.failed, 0);
    EXPECT_EQ(progress.maximum, 3);
    EXPECT_EQ(progress.steps.size(), 3u);
    EXPECT_TRUE(progress.hidden);
    EXPECT_EQ(scalar("SELECT MIN(OSKARTID) FROM OSKART WHERE VRDOK = 208 AND BRDOK = 1"), 8);
    EXPECT_EQ(scalar("SELECT MAX(OSKARTID) FROM OSKART WHERE VRDOK = 208 AND BRDOK = 1"), 10);

    auto tr = att().start(fb::TxMode::Read);
    // OS1's item must copy its asset's values: KOM 5 becomes KOL, NABVRED and OTPVRED are copied,
    // UKSADOTPIS equals OTPVRED, and KOEF and P_KOEF take STOPA from AMG A20 and AMGP P25.
    fb::Statement st(tr, "SELECT * FROM OSKART WHERE VRDOK = 208 AND BRDOK = 1 AND IB = 'OS1'");
    st.open();
    ASSERT_TRUE(st.fetch());
    auto dec = [&](const char* c, int scale) { return st.getDecimal(c, scale)->toString(); };
    EXPECT_EQ(*st.getText("AMG"), "A20");
    EXPECT_EQ(*st.getInt("KOL"), 5);
    EXPECT_EQ(dec("NABVRED", 2), "1000.00");
    EXPECT_EQ(dec("OTPVRED", 2), "1200.00");
    EXPECT_EQ(dec("UKSADOTPIS", 2), "1200.00");
    EXPECT_EQ(dec("KOEF", 3), "20.000");
    EXPECT_EQ(dec("P_KOEF", 3), "25.000");
    // Each money column the add does not fill must be stored as zero, not NULL.
    for (const char* zero : {"PRNABVRED", "PROTPVRED", "SADOTPIS", "ULAGANJE"}) EXPECT_EQ(dec(zero, 2), "0.00") << zero;
    for (const char* zero : {"RASHKOL", "KONACNI", "BROJMES"}) EXPECT_EQ(*st.getInt(zero), 0) << zero;
    // OPIS and KONTO stay NULL.
    EXPECT_FALSE(st.getText("OPIS").has_value());
    EXPECT_FALSE(st.getText("KONTO").has_value());
    st.close();

    // An asset without groups gets zero rates, not empty ones.
    fb::Statement st2(tr, "SELECT KOEF, P_KOEF, KOL FROM OSKART WHERE BRDOK = 1 AND IB = 'OS2'");
    st2.open();
    ASSERT_TRUE(st2.fetch());
    EXPECT_EQ(st2.getDecimal("KOEF", 3)->toString(), "0.000");
    EXPECT_EQ(st2.getDecimal("P_KOEF", 3)->toString(), "0.000");
    EXPECT_EQ(*st2.getInt("KOL"), 1);
}

TEST_F(MassAddTest, SecondRunAddsNothing)
{
    CountingProgress first, second;
    addAll(1, first);
    // The second run finds every asset already on 208/1: it adds none and counts all three as
    // alreadyOnDocument, but still steps once per asset.
    const auto r = addAll(1, second);
    EXPECT_EQ(r.added, 0);
    EXPECT_EQ(r.alreadyOnDocument, 3);
    EXPECT_EQ(second.steps.size(), 3u);
    // Comparing whole lists shows that no asset was added twice.
    EXPECT_EQ(itemsOf(208, 1), (std::vector<std::string>{"OS1", "OS2", "OS3"}));
}

TEST_F(MassAddTest, DocumentStatesThatAddNothing)
{
    // FLAG 1 makes 208/5 a locked document.
    exec("INSERT INTO OSDOK (VRDOK, BRDOK, DATUM, FLAG) VALUES (208, 5, '2024-12-31', 1)");
    CountingProgress unsaved, locked, missing;
    // No document has number 0. The run adds nothing, yet still steps through all three assets.
    const auto r0 = addAll(0, unsaved);
    EXPECT_EQ(r0.added, 0);
    EXPECT_EQ(unsaved.steps.size(), 3u);  // stepped through all the same
    const auto r5 = addAll(5, locked);
    EXPECT_TRUE(r5.documentLocked);
    EXPECT_EQ(r5.added, 0);
    // Document 208/9 does not exist.
    const auto r9 = addAll(9, missing);
    EXPECT_TRUE(r9.documentMissing);
    // None of the three runs wrote any 208 item.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM OSKART WHERE VRDOK = 208"), 0);
}

TEST_F(MassAddTest, StopLeavesTheItemsAlreadyAdded)
{
    CountingProgress progress;
    // stopped() becomes true right after the first step, so only one asset is written.
    progress.stopAfter = 1;
    const auto r = addAll(1, progress);
    EXPECT_TRUE(r.stopped);
    EXPECT_EQ(r.added, 1);
    EXPECT_EQ(itemsOf(208, 1).size(), 1u);
}

TEST_F(MassAddTest, FinalFailureIsReportedAndTheOthersGoOn)
{
    exec("CREATE EXCEPTION E_NO_ITEM 'ne moze'");
    // The trigger refuses only OS2's item, so OS1 and OS3 still go in and only one message is
    // produced.
    exec("CREATE TRIGGER T_OSKART_BI FOR OSKART BEFORE INSERT AS BEGIN "
         "IF (NEW.IB = 'OS2') THEN EXCEPTION E_NO_ITEM; END");
    CountingProgress progress;
    const auto r = massAddItems(att(), 208, 1, selectMassAddAssets(att(), {}, kDocDate), progress, 3);
    EXPECT_EQ(r.added, 2);
    EXPECT_EQ(r.failed, 1);
    EXPECT_EQ(r.failedIbs, std::vector<std::string>{"OS2"});
    ASSERT_EQ(r.messages.size(), 1u);
    // The message must name the asset that failed.
    EXPECT_TRUE(r.messages[0].contains(QStringLiteral("OS2")));
    EXPECT_EQ(itemsOf(208, 1), (std::vector<std::string>{"OS1", "OS3"}));
}

TEST_F(MassAddTest, ALostConnectionEndsTheLoopAndFailsTheAssetsNotReached)
{
    CountingProgress progress;
    // After the first asset is stepped, every other attachment to the database is cut, so the next
    // write fails on a lost connection.
    progress.afterStep = [&](std::size_t n) {
        if (n == 1) os::test::cutOtherAttachments(workPath_);
    };
    // The IBs are given directly, in a fixed order, so OS2 is the asset that meets the cut
    // connection.
    const auto r = massAddItems(att(), 208, 1, {"OS1", "OS2", "OS3"}, progress);
    // The old connection is unusable after the cut; itemsOf and scalar need this new one.
    db_.emplace(attach());
    EXPECT_TRUE(r.connectionLost);
    EXPECT_EQ(r.added, 1);
    EXPECT_EQ(r.failed, 2);
    EXPECT_EQ(r.failedIbs, (std::vector<std::string>{"OS2", "OS3"}));
    // The streamed message is only built when the expectation fails, so front() is only reached
    // when skipped is not empty.
    EXPECT_TRUE(r.skipped.empty()) << r.skipped.front().toStdString();
    // OS2 gets its own message. OS3 is only listed in failedIbs, and the run ends with the
    // lost-connection text for the one asset added.
    ASSERT_EQ(r.messages.size(), 2u);
    EXPECT_TRUE(r.messages[0].contains(QStringLiteral("OS2")));
    EXPECT_EQ(r.messages[1], massAddText::connectionLost(1));
    EXPECT_EQ(itemsOf(208, 1), std::vector<std::string>{"OS1"});
}

TEST_F(MassAddTest, AssetsThatWouldStopOrChangeALockedDocumentAreLeftOutAndListed)
{
    // OS1: no acquisition item by the date; OS3: a later locked document holds it.
    exec("DELETE FROM OSKART WHERE IB = 'OS1'");
    exec("INSERT INTO OSDOK (VRDOK, BRDOK, DATUM, FLAG) VALUES (210, 4, '2025-02-01', 1)");
    exec("INSERT INTO OSKART (OSKARTID, VRDOK, BRDOK, IB) VALUES (50, 210, 4, 'OS3')");
    struct Case {
        int vrdok;
        std::vector<std::string> added;
        std::vector<std::string> skipped;
    };
    // Only a depreciation document needs the acquisition; a locked document's
    // item holds every kind.
    exec("INSERT INTO OSDOK (VRDOK, BRDOK, DATUM, FLAG) VALUES (202, 1, '2024-12-31', 0)");
    for (const Case& c : {Case{208, {"OS2"}, {"OS1", "OS3"}}, Case{202, {"OS1", "OS2"}, {"OS3"}}}) {
        SCOPED_TRACE(c.vrdok);
        CountingProgress progress;
        auto ibs = selectMassAddAssets(att(), {}, kDocDate);
        // Sorted so skippedIbs and the written items come out in IB order for the comparisons.
        std::sort(ibs.begin(), ibs.end());
        const auto r = massAddItems(att(), c.vrdok, 1, ibs, progress);
        // On 208, OS1 is skipped for lacking an acquisition item and OS3 for the locked item. On
        // 202 only OS3 is skipped.
        EXPECT_EQ(r.skippedIbs, c.skipped);
        EXPECT_EQ(itemsOf(c.vrdok, 1), c.added);
        EXPECT_EQ(r.failed, 0);
        ASSERT_EQ(r.skipped.size(), c.skipped.size());
        // In both cases the last skipped message is OS3's and names the locked document 210/4.
        EXPECT_EQ(r.skipped.back().toStdString(),
                  "Osnovno sredstvo OS3 ima stavku zakljucanog dokumenta 210/4: otkljucajte dokument 210/4 pre izmene.");
        if (c.vrdok == 208) {
            EXPECT_EQ(r.skipped.front().toStdString(),
                      "Osnovno sredstvo OS1 nema stavku nabavke do datuma dokumenta: nije dodato u dokument.");
        }
    }
}

TEST_F(MassAddTest, ARateThatIsNotFixedFollowsTheDocumentsYear)
{
    // V's rate is not fixed and it has a row for 2024, so its item takes 15. F has the same row
    // but a fixed rate, so it keeps 10. N is not fixed but only has a 2023 row, so it falls back
    // to its own 10.
    exec("INSERT INTO AMG (AMGID, NAZIV, STOPA, FIKSNA) VALUES ('V', 'Po godinama', 10, 0)");
    exec("INSERT INTO AMG (AMGID, NAZIV, STOPA, FIKSNA) VALUES ('F', 'Fiksna', 10, 1)");
    exec("INSERT INTO AMG (AMGID, NAZIV, STOPA, FIKSNA) VALUES ('N', 'Bez godine', 10, 0)");
    for (const char* g : {"V", "F"})
        exec(std::string("INSERT INTO AMGGOD (AMGID, GODINA, STOPA) VALUES ('") + g + "', 2024, 15)");
    exec("INSERT INTO AMGGOD (AMGID, GODINA, STOPA) VALUES ('V', 2023, 12)");
    exec("INSERT INTO AMGGOD (AMGID, GODINA, STOPA) VALUES ('N', 2023, 12)");
    struct Case {
        const char* amg;
        const char* koef;
    };
    // Keys start at 60 to stay clear of 1 to 4 from SetUp.
    int id = 60;
    for (const Case c : {Case{"V", "15.000"}, Case{"F", "10.000"}, Case{"N", "10.000"}}) {
        const std::string ib = std::string("R") + c.amg;
        exec("INSERT INTO OS (IB, AMG, DATNAB, KOM, NABVRED) VALUES ('" + ib + "', '" + c.amg + "', '2024-01-01', 1, 100)");
        exec("INSERT INTO OSKART (OSKARTID, VRDOK, BRDOK, IB) VALUES (" + std::to_string(id++) + ", 200, 1, '" + ib + "')");
    }
    CountingProgress progress;
    // The three IBs are passed directly; document 208/1 is dated in 2024, so 2024 is the year
    // looked up.
    massAddItems(att(), 208, 1, {"RV", "RF", "RN"}, progress);
    for (const Case c : {Case{"V", "15.000"}, Case{"F", "10.000"}, Case{"N", "10.000"}}) {
        auto tr = att().start(fb::TxMode::Read);
        const auto v = fb::selectValue(tr, "SELECT KOEF FROM OSKART WHERE VRDOK = 208 AND IB = :IB",
                                       {{"IB", std::string("R") + c.amg}});
        ASSERT_TRUE(v.has_value()) << c.amg;
        EXPECT_EQ(fb::toDecimal(*v, 3)->toString(), c.koef) << c.amg;
    }
}

TEST_F(MassAddTest, TwoUsersAtOnceLoseNoAssetAndAddNoneTwice)
{
    // With the three assets from SetUp, 153 are selected.
    constexpr int kAssets = 150;
    {
        // All 150 assets and their acquisition items are written in one transaction and committed
        // before the threads start.
        auto tr = att().start(fb::TxMode::Write);
        fb::Statement ins(tr, "INSERT INTO OS (IB, DATNAB, KOM, NABVRED) VALUES (:IB, '2024-01-01', 1, 10)");
        fb::Statement acq(tr, "INSERT INTO OSKART (OSKARTID, VRDOK, BRDOK, IB) VALUES (:ID, 200, 1, :IB)");
        for (int i = 0; i < kAssets; ++i) {
            ins.set("IB", "K" + std::to_string(1000 + i)).execute();
            acq.set("ID", std::int64_t{100 + i}).set("IB", "K" + std::to_string(1000 + i)).execute();
        }
        tr.commit();
    }
    const auto ibs = selectMassAddAssets(att(), {}, kDocDate);
    ASSERT_EQ(ibs.size(), static_cast<std::size_t>(kAssets + 3));

    // Each thread writes only its own slot, and the slots are read after both joins.
    MassAddResult results[2];
    auto run = [&](int who) {
        // Each thread opens its own connection, so the two runs work in separate transactions.
        auto own = attach();
        CountingProgress progress;
        auto order = ibs;
        // The second runner reverses the second half of the order. The two runs go through the
        // first half in step and meet in the second half from opposite ends.
        if (who == 1) std::reverse(order.begin() + order.size() / 2, order.end());
        results[who] = massAddItems(own, 208, 1, order, progress);
    };
    std::thread a(run, 0), b(run, 1);
    a.join();
    b.join();

    EXPECT_EQ(results[0].failed + results[1].failed, 0) << (results[0].messages.empty()
                                                                  ? std::string()
                                                                  : results[0].messages[0].toStdString());
    EXPECT_EQ(results[0].added + results[1].added, kAssets + 3);
    // Each run must account for every asset, either added by itself or found already added by the
    // other.
    EXPECT_EQ(results[0].added + results[0].alreadyOnDocument, kAssets + 3);
    EXPECT_EQ(results[1].added + results[1].alreadyOnDocument, kAssets + 3);
    // 153 rows with 153 distinct IBs: no asset is lost and none is added twice.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM OSKART WHERE VRDOK = 208 AND BRDOK = 1"), kAssets + 3);
    EXPECT_EQ(scalar("SELECT COUNT(DISTINCT IB) FROM OSKART WHERE VRDOK = 208 AND BRDOK = 1"), kAssets + 3);
}

}  // namespace
