/*
 * Tests tax depreciation in two layers. The first layer is the pure functions taxPeriod,
 * acquisitionTaxDepreciation, openingTaxDepreciation, computeTaxLine and taxTotals, each checked
 * with worked numbers. The second is computeTaxDepreciation on a schema database: it writes one
 * OS_AMORT_P line per group and totals into the document's OSDOK row. The fixture helpers give
 * every item its own document, so each item's date decides whether it falls in the period.
 * Database tests cover first documents, opening balances taken from a previous document, typed
 * balances, reruns, a failed write and documents that cannot be computed.
 */
#include "support/assetvalues.h"
#include "assets/core/taxdepreciation.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "fb/statement.h"
#include "support/schemadb.h"
#include "support/testenv.h"

// Readable failure output.
namespace os::assets {
// Declared in os::assets, the namespace of TaxLine and TaxTotals, so gtest finds these printers by
// argument-dependent lookup when it prints a failed comparison.
static void PrintTo(const TaxLine& l, std::ostream* os)
{
    *os << l.AMGPID << " POCSTA " << l.POCSTA.toString().toStdString() << " NABAVKA "
        << l.NABAVKA.toString().toStdString() << " OTPIS " << l.OTPIS.toString().toStdString() << " STOPA "
        << l.STOPA.toString() << " AMORTIZACIJA " << l.AMORTIZACIJA.toString().toStdString();
}
static void PrintTo(const TaxTotals& t, std::ostream* os)
{
    *os << "DUGUJE " << t.DUGUJE.toString().toStdString() << " POTRAZUJE " << t.POTRAZUJE.toString().toStdString()
        << " PRETPOT " << t.PRETPOT.toString().toStdString();
}
}  // namespace os::assets

namespace {

using namespace os::assets;
using os::base::Money;
using os::fb::Date;
using os::fb::Decimal;
namespace fb = os::fb;

using os::test::dt;
using os::test::m;

// Parses the text and rescales it to two decimals, so "20" compares equal to a STOPA read back at
// scale 2. The text must parse.
Decimal rate(const char* text)
{
    return Decimal::parse(text)->rescaled(2);
}

// ---- the pure computation ----

struct PeriodCase {
    const char* name;
    Date datnab;
    Date date;
    PeriodMode mode;
    int expected;
};

// By months, the count is the number of month boundaries crossed: 10 March to 31 December gives 9,
// the same month gives 0, and 31 January to 1 February gives 1. By days, both ends count: 22 days
// of March plus April through December gives 297, and one day gives 1.
TEST(TaxPeriod, CountsMonthBoundariesOrDaysWithBothEnds)
{
    const PeriodCase cases[] = {
        {"10 March to 31 December by months", dt(2025, 3, 10), dt(2025, 12, 31), PeriodMode::Months, 9},
        {"same month", dt(2025, 12, 1), dt(2025, 12, 31), PeriodMode::Months, 0},
        {"31 January to 1 February", dt(2025, 1, 31), dt(2025, 2, 1), PeriodMode::Months, 1},
        {"10 March to 31 December by days", dt(2025, 3, 10), dt(2025, 12, 31), PeriodMode::Days, 297},
        {"same day", dt(2025, 6, 30), dt(2025, 6, 30), PeriodMode::Days, 1},
        {"whole leap year", dt(2024, 1, 1), dt(2024, 12, 31), PeriodMode::Days, 366},
    };
    for (const auto& c : cases)
        EXPECT_EQ(taxPeriod(c.datnab, c.date, c.mode), c.expected) << c.name;
}

struct AcquisitionCase {
    const char* name;
    TaxAcquisition asset;
    const char* rate;
    Date date;
    PeriodMode mode;
    const char* expected;
};

// 1200.00 at 20 % is 240.00 a year. By months that is 9 / 12 of it, 180.00; by days 240 × 297 /
// 365 = 195.287, which rounds to 195.29. Three pieces of 1000.00 at 10 % over the 5 months from
// July give 125.00.
TEST(AcquisitionTaxDepreciation, RoundsOnceFromTheExactValue)
{
    const AcquisitionCase cases[] = {
        {"worked example by months: 9 x 240 / 12", {dt(2025, 3, 10), 1, m("1200.00")}, "20", dt(2025, 12, 31),
         PeriodMode::Months, "180.00"},
        {"worked example by days: 297 x 240 / 365", {dt(2025, 3, 10), 1, m("1200.00")}, "20", dt(2025, 12, 31),
         PeriodMode::Days, "195.29"},
        {"quantity multiplies", {dt(2025, 7, 15), 3, m("1000.00")}, "10", dt(2025, 12, 31), PeriodMode::Months,
         "125.00"},
        {"acquired in the document's month", {dt(2025, 12, 5), 1, m("1000.00")}, "10", dt(2025, 12, 31),
         PeriodMode::Months, "0.00"},
        // 1 x 33.00 x 15 % / 12 = 0.4125 x 1 month: rounded once, not per step.
        {"fractional rate", {dt(2025, 11, 1), 1, m("33.00")}, "15", dt(2025, 12, 31), PeriodMode::Months, "0.41"},
        // 0.99 x 0.50 % x 12 / 12 = 0.00495: rounding to four decimals first would give 0.01.
        {"no double rounding", {dt(2024, 12, 1), 1, m("0.99")}, "0.50", dt(2025, 12, 1), PeriodMode::Months,
         "0.00"},
        // 6.00 x 1 % x 1 / 12 = 0.005: an exact half goes up.
        {"exact half upward", {dt(2025, 11, 1), 1, m("6.00")}, "1", dt(2025, 12, 31), PeriodMode::Months, "0.01"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(acquisitionTaxDepreciation(c.asset, rate(c.rate), c.date, c.mode).units(), m(c.expected).units())
            << c.name;
}

struct OpeningCase {
    const char* name;
    const char* pocsta;
    const char* otpis;
    const char* rate;
    Date date;
    PeriodMode mode;
    const char* expected;
};

// By months, the document's own month counts in full: 30 June gives 6 / 12 and any December date
// gives 12 / 12. By days, 30 June is day 181 of 2025, and the 366 days of 2024 still give no more
// than one year's 2000.00. Disposals are taken off the base first: (5000 − 1000) × 20 % = 800.00,
// and a base below zero gives 0.
TEST(OpeningTaxDepreciation, CoversTheYearUpToTheDocumentDate)
{
    const OpeningCase cases[] = {
        {"30 June by months: 6 / 12", "10000.00", "0", "20", dt(2025, 6, 30), PeriodMode::Months, "1000.00"},
        {"any December date is a whole year", "10000.00", "0", "20", dt(2025, 12, 1), PeriodMode::Months,
         "2000.00"},
        {"1 January by months: 1 / 12", "1200.00", "0", "10", dt(2025, 1, 1), PeriodMode::Months, "10.00"},
        // 10000 x 20 % x 181 / 365 = 991.78...
        {"30 June by days: 181 / 365", "10000.00", "0", "20", dt(2025, 6, 30), PeriodMode::Days, "991.78"},
        {"31 December of a leap year is no more than a year", "10000.00", "0", "20", dt(2024, 12, 31),
         PeriodMode::Days, "2000.00"},
        {"disposals leave the base", "5000.00", "1000.00", "20", dt(2025, 12, 31), PeriodMode::Months, "800.00"},
        {"disposals above the balance give nothing", "300.00", "500.00", "20", dt(2025, 12, 31), PeriodMode::Months,
         "0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(openingTaxDepreciation(m(c.pocsta), m(c.otpis), rate(c.rate), c.date, c.mode), m(c.expected))
            << c.name;
}

// Builds an expected TaxLine from texts, with the rate at scale 2 as rate() gives it.
TaxLine line(const char* id, const char* pocsta, const char* nabavka, const char* otpis, const char* stopa,
             const char* amortizacija)
{
    return TaxLine{id, m(pocsta), m(nabavka), m(otpis), rate(stopa), m(amortizacija)};
}

struct LineCase {
    const char* name;
    TaxGroupInput group;
    TaxLine expected;
};

// NABAVKA adds KOL × NABVRED of the acquisition items and KOL × ULAGANJE of the investments: 2 ×
// 1000.00 + 3 × 100.00 = 2300.00 in case C. OTPIS takes the disposals and the depreciation item
// adds nothing. Without acquisitions in the last field or an opening balance, AMORTIZACIJA stays
// 0. A previous line of the same year passes its POCSTA on unchanged and the full year is
// depreciated: 10 % of 10000.00 is 1000.00. A rate of 0 gives 0 even with an acquisition.
TEST(ComputeTaxLine, FromThePreviousLineTheYearsItemsAndAcquisitions)
{
    const Date d = dt(2025, 12, 31);
    const TaxAcquisition worked{dt(2025, 3, 10), 1, m("1200.00")};
    const LineCase cases[] = {
        {"first document, nothing in the year", {"A", rate("20"), std::nullopt, {}, {}},
         line("A", "0", "0", "0", "20", "0")},
        {"the worked acquisition",
         {"A", rate("20"), std::nullopt, {{kind::kAcquisition, 1, m("1200.00"), {}, {}}}, {worked}},
         line("A", "0", "1200.00", "0", "20", "180.00")},
        // POCSTA 10000 + 2000 - 1000 - 1500 = 9500; 10 % of it.
        {"opening balance from the previous line",
         {"B", rate("10"), line("B", "10000.00", "2000.00", "1000.00", "10", "1500.00"), {}, {}},
         line("B", "9500.00", "0", "0", "10", "950.00")},
        {"investment counts ULAGANJE x KOL, other kinds nothing",
         {"C",
          rate("10"),
          std::nullopt,
          {{kind::kAcquisition, 2, m("1000.00"), {}, {}},
           {kind::kInvestment, 3, m("999.00"), m("100.00"), {}},
           {kind::kDisposal, 1, m("999.00"), {}, m("500.00")},
           {kind::kDepreciation, 1, m("999.00"), m("999.00"), m("999.00")}},
          {}},
         line("C", "0", "2300.00", "500.00", "10", "0")},
        // (5000 - 1000) x 20 % = 800, plus 180 for the year's acquisition.
        {"disposals leave the base; acquisitions add their part",
         {"D",
          rate("20"),
          line("D", "5000.00", "0", "0", "20", "0"),
          {{kind::kDisposal, 1, {}, {}, m("1000.00")}, {kind::kAcquisition, 1, m("1200.00"), {}, {}}},
          {worked}},
         line("D", "5000.00", "1200.00", "1000.00", "20", "980.00")},
        {"disposals above the opening balance give no negative depreciation",
         {"E", rate("20"), line("E", "300.00", "0", "0", "20", "0"), {{kind::kDisposal, 1, {}, {}, m("500.00")}}, {}},
         line("E", "300.00", "0", "500.00", "20", "0")},
        // 10.01 x 10 % / 12 = 0.0834 each: 0.08 + 0.08, not R(0.1668) = 0.17.
        {"each acquisition rounded on its own",
         {"F", rate("10"), std::nullopt, {}, {{dt(2025, 11, 20), 1, m("10.01")}, {dt(2025, 11, 3), 1, m("10.01")}}},
         line("F", "0", "0", "0", "10", "0.16")},
        {"the previous document of the same year shares its opening balance",
         {"H", rate("10"), line("H", "10000.00", "2000.00", "1000.00", "10", "500.00"), {}, {}, true},
         line("H", "10000.00", "0", "0", "10", "1000.00")},
        {"a typed opening balance stays when no previous line gives one",
         {"I", rate("10"), std::nullopt, {}, {}, false, m("3000.00")},
         line("I", "3000.00", "0", "0", "10", "300.00")},
        {"a previous line wins over a typed opening balance",
         {"J", rate("10"), line("J", "100.00", "0", "0", "10", "0"), {}, {}, false, m("3000.00")},
         line("J", "100.00", "0", "0", "10", "10.00")},
        {"a group without a rate", {"G", rate("0"), line("G", "100.00", "0", "0", "0", "0"), {}, {worked}},
         line("G", "100.00", "0", "0", "0", "0")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(computeTaxLine(c.group, d, PeriodMode::Months), c.expected) << c.name;
}

// Undepreciated value is POCSTA + NABAVKA − OTPIS, 1000 + 200 − 50 = 1150.00; present value takes
// off AMORTIZACIJA, giving 1040.00. The totals sum both lines: 1150 + 1200 = 2350.00, 110 + 180 =
// 290.00, 2350 − 290 = 2060.00. No lines gives default totals.
TEST(TaxTotals, SumUndepreciatedDepreciationAndPresentValue)
{
    const std::vector<TaxLine> lines = {line("A", "1000.00", "200.00", "50.00", "10", "110.00"),
                                        line("B", "0", "1200.00", "0", "20", "180.00")};
    EXPECT_EQ(lines[0].neotpisanaVred(), m("1150.00"));
    EXPECT_EQ(lines[0].sadasnjaVred(), m("1040.00"));
    EXPECT_EQ(taxTotals(lines), (TaxTotals{m("2350.00"), m("290.00"), m("2060.00")}));
    EXPECT_EQ(taxTotals({}), TaxTotals{});
}

// ---- on a database ----

class TaxDepreciationDbTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string config, work;
        os::test::makeSchemaDatabases(dir_.path(), &config, &work);
        fb::ConnectParams p;
        p.database = work;
        db_.emplace(fb::Attachment::attach(p));
    }

    fb::Attachment& att() { return *db_; }

    void run(const std::string& sql, const std::vector<std::pair<std::string, fb::Value>>& params = {})
    {
        auto tr = att().start();
        fb::Statement st(tr, sql);
        for (const auto& [name, value] : params)
            st.set(name, value);
        st.execute();
        tr.commit();
    }

    // A missing rate stores NULL in STOPA.
    void group(const std::string& id, std::optional<const char*> stopa)
    {
        run("INSERT INTO AMGP (AMGPID, NAZIV, STOPA) VALUES (:ID, 'Grupa', :S)",
            {{"ID", id}, {"S", stopa ? fb::Value{rate(*stopa)} : fb::Value{}}});
    }

    void asset(const std::string& ib, const std::string& amgpid, Date datnab, int kom, const char* nabvred)
    {
        run("INSERT INTO OS (IB, NAZIV, AMGPID, DATNAB, KOM, NABVRED) VALUES (:IB, 'Sredstvo', :G, :D, :K, :N)",
            {{"IB", ib}, {"G", amgpid}, {"D", datnab}, {"K", std::int64_t{kom}}, {"N", m(nabvred).toDecimal()}});
    }

    void document(int vrdok, int brdok, Date datum)
    {
        run("INSERT INTO OSDOK (VRDOK, BRDOK, DATUM) VALUES (:V, :B, :D)",
            {{"V", std::int64_t{vrdok}}, {"B", std::int64_t{brdok}}, {"D", datum}});
    }

    // An item on its own document of the kind, dated `datum`.
    void item(const std::string& ib, int vrdok, Date datum, int kol, const char* nabvred, const char* ulaganje = "0",
              const char* rashnab = "0")
    {
        // Each item uses a fresh number from 1000 up, both as its OSKARTID and as the BRDOK of its
        // own document, so items never share a document with the tax documents numbered 1 to 4.
        const int id = nextId_++;
        document(vrdok, id, datum);
        run("INSERT INTO OSKART (OSKARTID, VRDOK, BRDOK, IB, KOL, NABVRED, ULAGANJE, RASHNAB) "
            "VALUES (:ID, :V, :B, :IB, :K, :N, :U, :R)",
            {{"ID", std::int64_t{id}},
             {"V", std::int64_t{vrdok}},
             {"B", std::int64_t{id}},
             {"IB", ib},
             {"K", std::int64_t{kol}},
             {"N", m(nabvred).toDecimal()},
             {"U", m(ulaganje).toDecimal()},
             {"R", m(rashnab).toDecimal()}});
    }

    // Reads the lines of tax document 209/brdok in AMGPID order, with money at two decimals.
    std::vector<TaxLine> storedLines(int brdok)
    {
        std::vector<TaxLine> out;
        auto tr = att().start(fb::TxMode::Read);
        fb::Statement st(tr, "SELECT AMGPID, POCSTA, NABAVKA, OTPIS, STOPA, AMORTIZACIJA FROM OS_AMORT_P "
                             "WHERE VRDOK = 209 AND BRDOK = :B ORDER BY AMGPID");
        st.set("B", std::int64_t{brdok}).open();
        const auto money = [&](const char* c) { return Money::fromDecimal(*st.getDecimal(c, 2)); };
        while (st.fetch())
            out.push_back({*st.getText("AMGPID"), money("POCSTA"), money("NABAVKA"), money("OTPIS"),
                           *st.getDecimal("STOPA", 2), money("AMORTIZACIJA")});
        return out;
    }

    TaxTotals storedTotals(int brdok)
    {
        auto tr = att().start(fb::TxMode::Read);
        fb::Statement st(tr, "SELECT DUGUJE, POTRAZUJE, PRETPOT FROM OSDOK WHERE VRDOK = 209 AND BRDOK = :B");
        st.set("B", std::int64_t{brdok}).open();
        // A missing OSDOK row fails the test here; the reads below still run.
        EXPECT_TRUE(st.fetch());
        const auto money = [&](const char* c) { return Money::fromDecimal(*st.getDecimal(c, 2)); };
        return {money("DUGUJE"), money("POTRAZUJE"), money("PRETPOT")};
    }

    // Group A (20 %) with the worked asset, group B (10 %) with nothing, and
    // items in and around the year 2025 of a document dated 30 June.
    void year2025()
    {
        group("A", "20");
        group("B", "10");
        asset("1", "A", dt(2025, 3, 10), 1, "1200.00");
        item("1", kind::kAcquisition, dt(2025, 3, 10), 1, "1200.00");
        // Outside the period: the previous year and after the document date.
        asset("2", "A", dt(2024, 12, 31), 1, "500.00");
        item("2", kind::kAcquisition, dt(2024, 12, 31), 1, "500.00");
        asset("3", "A", dt(2025, 7, 1), 1, "700.00");
        item("3", kind::kAcquisition, dt(2025, 7, 1), 1, "700.00");
        // In the period on asset 2: an investment of 2 x 50.00 and a disposal.
        item("2", kind::kInvestment, dt(2025, 1, 1), 2, "0", "50.00");
        item("2", kind::kDisposal, dt(2025, 6, 30), 1, "0", "0", "300.00");
        // An asset of no tax group.
        asset("4", "", dt(2025, 2, 1), 1, "900.00");
        item("4", kind::kAcquisition, dt(2025, 2, 1), 1, "900.00");
    }

    os::test::TempDir dir_{"taxdepreciation"};
    std::optional<fb::Attachment> db_;
    int nextId_ = 1000;
};

TEST_F(TaxDepreciationDbTest, FirstDocumentComputesEveryGroupAndTheHeaderTotals)
{
    year2025();
    document(kind::kTaxDepreciation, 1, dt(2025, 6, 30));
    // A fresh document has no lines.
    EXPECT_FALSE(taxDocumentHasLines(att(), 1));

    struct Case {
        PeriodMode mode;
        // By months, 240.00 × 3 / 12 = 60.00. By days, 10 March to 30 June is 113 days, and 240 ×
        // 113 / 365 = 74.30.
        const char* amortizacija;  // 1200.00 at 20 % from 10 March to 30 June
    };
    for (const Case c : {Case{PeriodMode::Months, "60.00"}, Case{PeriodMode::Days, "74.30"}}) {
        // Both modes run on the same document, so the second run must replace the first run's
        // lines.
        const TaxResult r = computeTaxDepreciation(att(), 1, c.mode);
        ASSERT_EQ(r.status, TaxStatus::Done);
        // NABAVKA 1300.00 is 1200.00 plus asset 2's 100.00 of investment; OTPIS is its 300.00
        // disposal. Group B is listed even though it has nothing.
        const std::vector<TaxLine> expected = {line("A", "0", "1300.00", "300.00", "20", c.amortizacija),
                                               line("B", "0", "0", "0", "10", "0")};
        EXPECT_EQ(r.lines, expected);
        EXPECT_EQ(storedLines(1), expected);
        EXPECT_EQ(storedTotals(1), taxTotals(expected));
        EXPECT_EQ(r.totals, taxTotals(expected));
        EXPECT_TRUE(taxDocumentHasLines(att(), 1));
    }
}

TEST_F(TaxDepreciationDbTest, OpeningBalanceComesFromThePreviousNumberAndARerunReplacesTheLines)
{
    group("A", "20");
    group("B", "10");
    document(kind::kTaxDepreciation, 1, dt(2024, 12, 31));
    // Line A of document 1 leaves 10000 + 2000 − 1000 − 2200 = 8800.00 as the opening balance of
    // document 2.
    run("INSERT INTO OS_AMORT_P (VRDOK, BRDOK, AMGPID, POCSTA, NABAVKA, OTPIS, STOPA, AMORTIZACIJA) "
        "VALUES (209, 1, 'A', 10000, 2000, 1000, 20, 2200)");
    document(kind::kTaxDepreciation, 2, dt(2025, 12, 31));
    asset("1", "A", dt(2025, 3, 10), 1, "1200.00");
    item("1", kind::kAcquisition, dt(2025, 3, 10), 1, "1200.00");

    ASSERT_TRUE(computeTaxDepreciation(att(), 2, PeriodMode::Months).ok());
    // 8800 x 20 % = 1760 plus the worked 180.
    EXPECT_EQ(storedLines(2), (std::vector<TaxLine>{line("A", "8800.00", "1200.00", "0", "20", "1940.00"),
                                                    line("B", "0", "0", "0", "10", "0")}));

    // The groups change and a line was typed in: the rerun starts afresh.
    run("DELETE FROM AMGP WHERE AMGPID = 'B'");
    // C has no rate, so it must show as 0.
    group("C", std::nullopt);
    run("UPDATE OS_AMORT_P SET POCSTA = 1 WHERE VRDOK = 209 AND BRDOK = 2 AND AMGPID = 'B'");
    const TaxResult again = computeTaxDepreciation(att(), 2, PeriodMode::Months);
    ASSERT_TRUE(again.ok());
    const std::vector<TaxLine> expected = {line("A", "8800.00", "1200.00", "0", "20", "1940.00"),
                                           line("C", "0", "0", "0", "0", "0")};
    EXPECT_EQ(storedLines(2), expected);
    // DUGUJE is 8800 + 1200 = 10000.00, POTRAZUJE is 1940.00, and PRETPOT is the difference,
    // 8060.00.
    EXPECT_EQ(storedTotals(2), (TaxTotals{m("10000.00"), m("1940.00"), m("8060.00")}));
    // The previous document is not touched.
    EXPECT_EQ(storedLines(1).size(), 1u);
}

TEST_F(TaxDepreciationDbTest, AFirstYearWithTypedOpeningBalancesDepreciatesTheYearOnce)
{
    year2025();
    document(kind::kTaxDepreciation, 1, dt(2025, 6, 30));
    ASSERT_TRUE(computeTaxDepreciation(att(), 1, PeriodMode::Months).ok());
    // The typed balances must survive the rerun.
    run("UPDATE OS_AMORT_P SET POCSTA = 10000 WHERE VRDOK = 209 AND BRDOK = 1 AND AMGPID = 'A'");
    run("UPDATE OS_AMORT_P SET POCSTA = 4000 WHERE VRDOK = 209 AND BRDOK = 1 AND AMGPID = 'B'");

    // Half a year: (10000 - 300) x 20 % x 6 / 12 + 60.00; 4000 x 10 % x 6 / 12.
    ASSERT_TRUE(computeTaxDepreciation(att(), 1, PeriodMode::Months).ok());
    EXPECT_EQ(storedLines(1), (std::vector<TaxLine>{line("A", "10000.00", "1300.00", "300.00", "20", "1030.00"),
                                                    line("B", "4000.00", "0", "0", "10", "200.00")}));
    // The typed balance moves the depreciation by the same formula.
    EXPECT_EQ(taxLineDepreciation(att(), "A", m("10000.00"), m("300.00"), rate("20"), dt(2025, 6, 30),
                                  PeriodMode::Months),
              m("1030.00"));
    // Group B with 5000.00 gives 5000 × 10 % × 6 / 12 = 250.00.
    EXPECT_EQ(taxLineDepreciation(att(), "B", m("5000.00"), m("0"), rate("10"), dt(2025, 6, 30), PeriodMode::Months),
              m("250.00"));

    // The year's second document opens with the same balance and depreciates
    // the whole year, not the first half again on top.
    document(kind::kTaxDepreciation, 2, dt(2025, 12, 31));
    ASSERT_TRUE(computeTaxDepreciation(att(), 2, PeriodMode::Months).ok());
    // (10000 - 300) x 20 % + 1200 x 20 % x 9 / 12 (asset 3 came after 30 June: 700 x 20 % x 5 / 12).
    EXPECT_EQ(storedLines(2), (std::vector<TaxLine>{line("A", "10000.00", "2000.00", "300.00", "20", "2178.33"),
                                                    line("B", "4000.00", "0", "0", "10", "400.00")}));
    // The next year's document opens with the year's closing balance.
    document(kind::kTaxDepreciation, 3, dt(2026, 12, 31));
    ASSERT_TRUE(computeTaxDepreciation(att(), 3, PeriodMode::Months).ok());
    // A closes at 10000 + 2000 − 300 − 2178.33 = 9521.67 and B at 4000 − 400 = 3600.00.
    EXPECT_EQ(storedLines(3).at(0).POCSTA, m("9521.67"));
    EXPECT_EQ(storedLines(3).at(1).POCSTA, m("3600.00"));
}

TEST_F(TaxDepreciationDbTest, AFailedWriteKeepsTheLinesAndTotalsThatWereThere)
{
    year2025();
    document(kind::kTaxDepreciation, 1, dt(2025, 6, 30));
    ASSERT_TRUE(computeTaxDepreciation(att(), 1, PeriodMode::Months).ok());
    const auto lines = storedLines(1);
    const auto totals = storedTotals(1);

    // A new group's line is refused after the others were written.
    att().executeImmediate("CREATE EXCEPTION E_TEST 'refused'");
    // Refuses only the insert of group Z's line, which comes after the other groups' lines have
    // been written.
    att().executeImmediate("CREATE TRIGGER T_REFUSE FOR OS_AMORT_P BEFORE INSERT AS BEGIN "
                           "IF (NEW.AMGPID = 'Z') THEN EXCEPTION E_TEST; END");
    group("Z", "5");
    asset("9", "A", dt(2025, 4, 1), 1, "100.00");
    item("9", kind::kAcquisition, dt(2025, 4, 1), 1, "100.00");

    const TaxResult r = computeTaxDepreciation(att(), 1, PeriodMode::Months);
    // The run reports Failed and returns no lines, and the stored lines and totals are still the
    // first run's, so no part of the failed write stays.
    EXPECT_EQ(r.status, TaxStatus::Failed);
    EXPECT_EQ(r.message, QStringLiteral("Greska pri azuriranju podataka"));
    EXPECT_TRUE(r.lines.empty());
    EXPECT_EQ(storedLines(1), lines);
    EXPECT_EQ(storedTotals(1), totals);
}

TEST_F(TaxDepreciationDbTest, DocumentsThatCannotBeComputedAreLeftAlone)
{
    group("A", "20");
    document(kind::kTaxDepreciation, 1, dt(2025, 12, 31));
    // Document 1 is locked with FLAG 1, document 2 has no DATUM, document 3 exists only as another
    // kind, and document 4 does not exist at all.
    run("UPDATE OSDOK SET FLAG = 1 WHERE VRDOK = 209 AND BRDOK = 1");
    run("INSERT INTO OSDOK (VRDOK, BRDOK) VALUES (209, 2)");
    document(kind::kDepreciation, 3, dt(2025, 12, 31));

    struct Case {
        int brdok;
        TaxStatus expected;
    };
    for (const Case c : {Case{1, TaxStatus::Locked}, Case{2, TaxStatus::NoDate}, Case{3, TaxStatus::NoDocument},
                         Case{4, TaxStatus::NoDocument}}) {
        EXPECT_EQ(computeTaxDepreciation(att(), c.brdok, PeriodMode::Months).status, c.expected) << c.brdok;
        // None of the four documents gets any lines.
        EXPECT_TRUE(storedLines(c.brdok).empty()) << c.brdok;
    }
}

}  // namespace
