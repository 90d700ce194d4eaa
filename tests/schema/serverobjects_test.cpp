/*
 * Tests the working database's schema objects through a real test installation. These are the
 * version and reapply behaviour, per-kind document counters, partner history triggers, the ROUND2
 * function, item defaults, the unique and cascading keys, the total recalculation procedure, and
 * event posting to another process. Every test builds its own TestInstallation and attaches to the
 * working database. Writes go through exec, which commits each statement on its own, so triggers
 * have fired before the following read transaction checks the result. Reads use count or
 * selectValue against a fresh read transaction.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <thread>

#include "provision/schemaapplier.h"
#include "fb/statement.h"
#include "support/fbenv.h"
#include "support/installfixture.h"

using namespace os;
using namespace std::chrono_literals;

namespace {

// Runs a single-value query and returns it as an integer. It dereferences the first value without
// checking, so the query must return a row. A value that does not convert gives -1, which no
// expected count in these tests equals.
std::int64_t count(fb::Transaction& tr, const std::string& sql,
                   const std::vector<std::pair<std::string, fb::Value>>& params = {})
{
    return fb::toInt(*fb::selectValue(tr, sql, params)).value_or(-1);
}

// Runs one statement in its own write transaction, binding named parameters in order, and commits
// it, so later read transactions see the change and its trigger effects.
void exec(fb::Attachment& att, const std::string& sql, const std::vector<std::pair<std::string, fb::Value>>& params = {})
{
    auto tr = att.start(fb::TxMode::Write);
    fb::Statement st(tr, sql);
    for (const auto& [n, v] : params)
        st.set(n, v);
    st.execute();
    tr.commit();
}

// Builds a Firebird date from plain numbers, for example day(2026, 6, 30) for a DATUM parameter.
fb::Date day(int y, unsigned m, unsigned d)
{
    return fb::Date{std::chrono::year(y), std::chrono::month(m), std::chrono::day(d)};
}

}  // namespace

TEST(Schema, AppliedVersionIsTheLatestAndReapplyingChangesNothing)
{
    test::TestInstallation t;
    auto work = t.attachWork();
    EXPECT_EQ(provision::schemaVersion(work), provision::latestSchemaVersion(provision::DatabaseKind::Work));
    t.inst->upgrade();  // nothing pending: must not fail or repeat scripts
    auto tr = work.start(fb::TxMode::Read);
    // Exactly 7 rows for seven listed codes means each kind exists once after the upgrade, so the
    // repeated scripts did not insert a second copy.
    EXPECT_EQ(count(tr, "SELECT COUNT(*) FROM VRSTADOK WHERE VRDOK IN (200, 202, 203, 204, 208, 209, 210)"), 7);
}

TEST(Schema, StoringADocumentAdvancesTheCounterOfItsKind)
{
    test::TestInstallation t;
    auto work = t.attachWork();
    struct Step {
        std::int64_t brdok;
        std::int64_t expected;
    };
    // The counter keeps the highest number stored rather than the last one: storing 1 gives 1,
    // storing 5 gives 5, and storing 3 afterwards leaves 5.
    for (const Step s : {Step{1, 1}, Step{5, 5}, Step{3, 5}}) {
        exec(work, "INSERT INTO OSDOK (VRDOK, BRDOK, DATUM, ZAPID) VALUES (208, :B, :D, 0)",
             {{"B", s.brdok}, {"D", day(2026, 12, 31)}});
        auto tr = work.start(fb::TxMode::Read);
        EXPECT_EQ(count(tr, "SELECT POSLEDNJI FROM VRSTADOK WHERE VRDOK = 208"), s.expected) << s.brdok;
    }
    auto tr = work.start(fb::TxMode::Read);
    // Only kind 208 was stored, so the counter of kind 200 stays at its initial 0.
    EXPECT_EQ(count(tr, "SELECT POSLEDNJI FROM VRSTADOK WHERE VRDOK = 200"), 0);
    // A new header starts with zero totals and open.
    EXPECT_EQ(count(tr, "SELECT COUNT(*) FROM OSDOK WHERE VRDOK = 208 AND BRDOK = 1 AND DUGUJE = 0 AND "
                        "POTRAZUJE = 0 AND PRETDUG = 0 AND PRETPOT = 0 AND FLAG = 0 AND KONACNI = 0"),
              1);
}

TEST(Schema, PartnerChangesAreWrittenToHistory)
{
    test::TestInstallation t;
    auto work = t.attachWork();
    // Partner history rows use VRDOK -1 and the partner's PPID as BRDOK. The lambda counts those
    // rows for one change code.
    auto historyCount = [&](std::int64_t code) {
        auto tr = work.start(fb::TxMode::Read);
        return count(tr, "SELECT COUNT(*) FROM ISTORIJA WHERE VRDOK = -1 AND BRDOK = 7 AND PROMENAID = :P",
                     {{"P", code}});
    };
    // Each step checks the code its statement writes: an insert gives 100, a changed name gives
    // 103, and a delete gives 101.
    exec(work, "INSERT INTO PARTNER (PPID, NAZIV) VALUES (7, 'Alfa d.o.o.')");
    EXPECT_EQ(historyCount(100), 1);
    exec(work, "UPDATE PARTNER SET NAZIV = 'Alfa Beograd d.o.o.' WHERE PPID = 7");
    EXPECT_EQ(historyCount(103), 1);
    {
        auto tr = work.start(fb::TxMode::Read);
        fb::Statement st(tr, "SELECT OLD_VREDNOST, NEW_VREDNOST, ZAP_USER FROM ISTORIJA WHERE BRDOK = 7 AND "
                             "VRDOK = -1 AND PROMENAID = 103");
        st.open();
        ASSERT_TRUE(st.fetch());
        EXPECT_EQ(st.getText("OLD_VREDNOST"), "Alfa d.o.o.");
        EXPECT_EQ(st.getText("NEW_VREDNOST"), "Alfa Beograd d.o.o.");
        // ZAP_USER holds the attaching account, and the fixture's working attachment uses SYSDBA.
        EXPECT_EQ(st.getText("ZAP_USER"), "SYSDBA");
    }
    exec(work, "UPDATE PARTNER SET NAZIV = NAZIV WHERE PPID = 7");  // no real change, no row
    EXPECT_EQ(historyCount(103), 1);
    exec(work, "DELETE FROM PARTNER WHERE PPID = 7");
    EXPECT_EQ(historyCount(101), 1);
}

TEST(Schema, Round2RoundsExactHalvesUpward)
{
    test::TestInstallation t;
    auto work = t.attachWork();
    auto tr = work.start(fb::TxMode::Read);
    struct Case {
        const char* in;
        std::int64_t cents;
    };
    // Exact halves round toward positive infinity. 2.675 gives 268 but -2.675 gives -267, and
    // 0.005 gives 1 while -0.005 gives 0. Only the third decimal decides, so 1.00495 gives 100
    // cents.
    for (const Case c : {Case{"2.675", 268}, Case{"-2.675", -267}, Case{"2.674", 267}, Case{"0.005", 1},
                         Case{"-0.005", 0}, Case{"1.00495", 100}, Case{"1234567.895", 123456790}}) {
        // Casting to NUMERIC(18,6) keeps all the decimals of each input, such as the five of
        // 1.00495, before ROUND2 sees them.
        const auto v = fb::selectValue(tr, std::string("SELECT ROUND2(CAST(:V AS NUMERIC(18,6))) FROM RDB$DATABASE"),
                                       {{"V", std::string(c.in)}});
        // toDecimal at scale 2 gives the value in hundredths, so 268 stands for 2.68.
        EXPECT_EQ(fb::toDecimal(*v, 2)->value, c.cents) << c.in;
    }
}

TEST(Schema, ItemDefaultsKeysAndCascades)
{
    test::TestInstallation t;
    auto work = t.attachWork();
    exec(work, "INSERT INTO OS (IB, NAZIV) VALUES ('000001', 'Laptop')");
    exec(work, "INSERT INTO OSDOK (VRDOK, BRDOK, DATUM, ZAPID) VALUES (208, 1, :D, 0)", {{"D", day(2026, 6, 30)}});
    exec(work, "INSERT INTO OSKART (OSKARTID, VRDOK, BRDOK, IB) VALUES (1, 208, 1, '000001')");
    {
        auto tr = work.start(fb::TxMode::Read);
        // Only the keys and the asset were supplied, so every other column checked here shows the
        // schema default: KOL is 1 and the rest are 0.
        EXPECT_EQ(count(tr, "SELECT COUNT(*) FROM OSKART WHERE OSKARTID = 1 AND KOL = 1 AND KONACNI = 0 AND "
                            "KOEF = 0 AND RASHKOL = 0 AND BROJMES = 0 AND PRNABVRED = 0 AND PROTPVRED = 0 AND "
                            "NABVRED = 0 AND OTPVRED = 0 AND SADOTPIS = 0 AND ULAGANJE = 0 AND UKSADOTPIS = 0"),
                  1);
        EXPECT_EQ(count(tr, "SELECT COUNT(*) FROM OS WHERE IB = '000001' AND NABVRED = 0 AND OTPVRED = 0 AND "
                            "KOM = 0 AND KOMRASHOD = 0 AND AMORTIZOVAN = 0 AND RASHODOVAN = 0"),
                  1);
    }
    // An asset appears at most once in a document.
    try {
        // Same document 208/1 and same asset with a new OSKARTID. The insert must be refused as a
        // unique-key violation, and any other error fails the check at 140.
        exec(work, "INSERT INTO OSKART (OSKARTID, VRDOK, BRDOK, IB) VALUES (2, 208, 1, '000001')");
        ADD_FAILURE() << "second item of the same asset accepted";
    } catch (const fb::Error& e) {
        EXPECT_TRUE(e.isUniqueViolation()) << e.what();
    }
    // Changing the inventory number carries the card along.
    exec(work, "UPDATE OS SET IB = 'A-1' WHERE IB = '000001'");
    auto tr = work.start(fb::TxMode::Read);
    EXPECT_EQ(count(tr, "SELECT COUNT(*) FROM OSKART WHERE IB = 'A-1'"), 1);
    // Next key by max + 1 uses the descending index; the generator hands out new numbers.
    EXPECT_EQ(count(tr, "SELECT COALESCE(MAX(OSKARTID), 0) + 1 FROM OSKART"), 2);
    // Two draws from the same generator inside one transaction must differ.
    const auto a = count(tr, "SELECT NEXT VALUE FOR NEW_STAMPAID FROM RDB$DATABASE");
    const auto b = count(tr, "SELECT NEXT VALUE FOR NEW_STAMPAID FROM RDB$DATABASE");
    EXPECT_NE(a, b);
}

TEST(Schema, DocumentTotalsComeFromTheItems)
{
    test::TestInstallation t;
    auto work = t.attachWork();
    exec(work, "INSERT INTO OS (IB, NAZIV) VALUES ('1', 'A')");
    exec(work, "INSERT INTO OS (IB, NAZIV) VALUES ('2', 'B')");
    exec(work, "INSERT INTO OSDOK (VRDOK, BRDOK, DATUM, ZAPID) VALUES (208, 1, :D, 0)", {{"D", day(2026, 6, 30)}});
    exec(work, "INSERT INTO OSKART (OSKARTID, VRDOK, BRDOK, IB, SADOTPIS) VALUES (1, 208, 1, '1', 100.10)");
    exec(work, "INSERT INTO OSKART (OSKARTID, VRDOK, BRDOK, IB, SADOTPIS) VALUES (2, 208, 1, '2', 200.25)");
    // For kind 208 the header total is the sum of SADOTPIS: 100.10 + 200.25 = 300.35, which is
    // 30035 hundredths.
    exec(work, "EXECUTE PROCEDURE PRESABERIDOKUMENT(208, 1)");
    exec(work, "INSERT INTO OSDOK (VRDOK, BRDOK, DATUM, ZAPID) VALUES (200, 1, :D, 0)", {{"D", day(2026, 1, 10)}});
    exec(work, "INSERT INTO OSKART (OSKARTID, VRDOK, BRDOK, IB, KOL, NABVRED) VALUES (3, 200, 1, '1', 3, 1000.50)");
    exec(work, "EXECUTE PROCEDURE PRESABERIDOKUMENT(200, 1)");
    auto tr = work.start(fb::TxMode::Read);
    EXPECT_EQ(fb::toDecimal(*fb::selectValue(tr, "SELECT DUGUJE FROM OSDOK WHERE VRDOK = 208 AND BRDOK = 1"), 2)->value,
              30035);
    // For kind 200 the total follows KOL times NABVRED: 3 × 1000.50 = 3001.50, which is 300150
    // hundredths.
    EXPECT_EQ(fb::toDecimal(*fb::selectValue(tr, "SELECT DUGUJE FROM OSDOK WHERE VRDOK = 200 AND BRDOK = 1"), 2)->value,
              300150);
}

// The bool is passed to TestInstallation. The instantiation below names false "Embedded" and true
// "Server".
class Events : public testing::TestWithParam<bool> {};

TEST_P(Events, PostNewEventReachesAListenerInAnotherProcess)
{
    test::TestInstallation t(GetParam());
    auto work = t.attachWork();
    const auto p = t.inst->adminParams(t.work.connection);
    const std::string helper = (test::binaryDir() / "tests/fb_helper").string();
    // The helper listens on the database for SHUTDOWN_ALL with a limit of 20, and its output comes
    // back through the pipe.
    FILE* child = ::popen((helper + " listen '" + p.database + "' SYSDBA '" + p.password + "' SHUTDOWN_ALL 20").c_str(),
                          "r");
    ASSERT_NE(child, nullptr);
    char line[64] = {0};
    // The first line from the helper is awaited before posting, so the event is not posted before
    // the helper can receive it. The sleep adds a further margin.
    ASSERT_NE(std::fgets(line, sizeof line, child), nullptr);
    std::this_thread::sleep_for(500ms);
    exec(work, "EXECUTE PROCEDURE POST_NEW_EVENT(:E)", {{"E", std::string("SHUTDOWN_ALL")}});
    std::string out;
    while (std::fgets(line, sizeof line, child))
        out += line;
    EXPECT_EQ(::pclose(child), 0) << out;
    // A single delivery must reach the helper, and it must exit with status 0. The captured output
    // is shown when pclose fails.
    EXPECT_EQ(out, "got 1\n");
}

INSTANTIATE_TEST_SUITE_P(Schema, Events, testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Server" : "Embedded"; });
