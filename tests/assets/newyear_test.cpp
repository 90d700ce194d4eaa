/*
 * Tests carrying assets into a new year's database. The first test gives openingCard a
 * YearEndState. It checks which items the card holds, then walks the card with walkCard to check
 * that it gives back the same year-end values. The Db helper builds a whole 2025 in one database;
 * carryIntoNewYear copies it into an empty second database, and the same 2026 is then booked in
 * both. state() reads the assets, items and tax lines of a year into a map, so the two databases
 * can be compared entry by entry to the cent. A final test stops the carry part way and checks
 * that the new database is left empty.
 */
#include "assets/core/newyear.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "assets/core/cardrecompute.h"
#include "assets/core/taxdepreciation.h"
#include "fb/statement.h"
#include "support/assetvalues.h"
#include "support/schemadb.h"
#include "support/testenv.h"

namespace {

using namespace os::assets;
using os::base::Money;
using os::fb::Date;
namespace fb = os::fb;
using os::test::dt;
using os::test::m;

// ---- the opening card on its own ----

struct OpeningCase {
    const char* name;
    int lastKind;
    Date lastDate;
    bool stopped;
    // VRDOK of each item of the card, in card order.
    std::vector<int> kinds;  // of the opening card's items
};

// Every case has the same holdings (quantity 2, NABVRED 1000.00, OTPVRED 300.00, acquired 10 March
// 2025); only the last kind, its date and the stopped flag change. A second item is added only
// when the last kind is not the acquisition. It is 208 only for a depreciation that did not stop,
// and 210 in the other cases.
TEST(OpeningCard, KeepsTheLastKindAndDateThePeriodRulesRead)
{
    const OpeningCase cases[] = {
        {"only the acquisition", kind::kAcquisition, dt(2025, 3, 10), false, {200}},
        {"depreciation at the year end", kind::kDepreciation, dt(2025, 12, 31), false, {200, 208}},
        {"investment last", kind::kInvestment, dt(2025, 7, 1), false, {200, 210}},
        {"stopped by an appraisal", kind::kAppraisal, dt(2025, 6, 30), true, {200, 210}},
        {"stopped, then depreciated", kind::kDepreciation, dt(2025, 12, 31), true, {200, 210}},
    };
    for (const auto& c : cases) {
        YearEndState s;
        s.onHand = true;
        s.quantity = 2;
        s.NABVRED = m("1000.00");
        s.OTPVRED = m("300.00");
        s.DATNAB = dt(2025, 3, 10);
        s.lastDate = c.lastDate;
        s.lastKind = c.lastKind;
        s.stopped = c.stopped;
        const auto card = openingCard(s, fb::Decimal{2000, 2});
        std::vector<int> kinds;
        for (const auto& it : card)
            kinds.push_back(it.VRDOK);
        EXPECT_EQ(kinds, c.kinds) << c.name;
        // The first item carries DATNAB and the last carries lastDate. In the first case the card
        // has a single item, so both dates are 10 March 2025.
        EXPECT_EQ(card.front().DATUM, s.DATNAB) << c.name;
        EXPECT_EQ(card.back().DATUM, c.lastDate) << c.name;
        // Walked on its own, the card gives the year-end values back.
        const auto walked = walkCard(card, {}, PeriodMode::Months);
        ASSERT_TRUE(walked.ok()) << c.name;
        EXPECT_EQ(walked.asset.NABVRED, s.NABVRED) << c.name;
        EXPECT_EQ(walked.asset.OTPVRED, s.OTPVRED) << c.name;
        EXPECT_EQ(walked.asset.DATNAB, s.DATNAB) << c.name;
    }
}

// ---- equivalence: the old card continued against the carried one ----

class Db {
public:
    // Creates the schema databases in a temporary directory with the given name and attaches to
    // the work database.
    explicit Db(const std::string& name) : dir_(name)
    {
        std::string config, work;
        os::test::makeSchemaDatabases(dir_.path(), &config, &work);
        fb::ConnectParams p;
        p.database = work;
        att_.emplace(fb::Attachment::attach(p));
    }
    fb::Attachment& att() { return *att_; }

    // Each call runs in its own committed transaction, so each helper's rows are visible to the
    // next call and to the code under test.
    void run(const std::string& sql, const std::vector<std::pair<std::string, fb::Value>>& params = {})
    {
        auto tr = att().start();
        fb::Statement st(tr, sql);
        for (const auto& [name, value] : params)
            st.set(name, value);
        st.execute();
        tr.commit();
    }

    void document(int vrdok, int brdok, Date datum)
    {
        run("INSERT INTO OSDOK (VRDOK, BRDOK, DATUM) VALUES (:V, :B, :D)",
            {{"V", std::int64_t{vrdok}}, {"B", std::int64_t{brdok}}, {"D", datum}});
    }

    // Defaults for an OSKART row: one piece, zero amounts and KOEF 20. Callers set only the fields
    // that differ, using designated initializers.
    struct Item {
        int kol = 1;
        const char* nabvred = "0";
        const char* otpvred = "0";
        const char* ulaganje = "0";
        int rashkol = 0;
        const char* koef = "20";
    };
    void item(int vrdok, int brdok, const std::string& ib, const Item& i)
    {
        // The key is MAX(OSKARTID) + 1, computed inside the insert. This works here because every
        // row is added one after another on one connection.
        run("INSERT INTO OSKART (OSKARTID, VRDOK, BRDOK, IB, AMG, KOL, RASHKOL, ULAGANJE, KOEF, NABVRED, OTPVRED) "
            "VALUES ((SELECT COALESCE(MAX(OSKARTID), 0) + 1 FROM OSKART), :V, :B, :IB, 'A', :K, :R, :U, :KOEF, :N, :O)",
            {{"V", std::int64_t{vrdok}},
             {"B", std::int64_t{brdok}},
             {"IB", ib},
             {"K", std::int64_t{i.kol}},
             {"R", std::int64_t{i.rashkol}},
             {"U", m(i.ulaganje).toDecimal()},
             {"KOEF", *fb::Decimal::parse(i.koef)},
             {"N", m(i.nabvred).toDecimal()},
             {"O", m(i.otpvred).toDecimal()}});
    }

    void asset(const std::string& ib, const std::string& amgpid)
    {
        run("INSERT INTO OS (IB, NAZIV, AMG, AMGPID) VALUES (:IB, :N, 'A', :G)",
            {{"IB", ib}, {"N", "Sredstvo " + ib}, {"G", amgpid}});
    }

    // Reads every IB first, then recomputes each card in IB order. ASSERT_EQ inside this void
    // method returns from it at the first card that is not Done.
    void recomputeAll(PeriodMode mode)
    {
        std::vector<std::string> ibs;
        {
            auto tr = att().start(fb::TxMode::Read);
            fb::Statement st(tr, "SELECT IB FROM OS ORDER BY IB");
            st.open();
            while (st.fetch())
                ibs.push_back(*st.getText("IB"));
        }
        for (const auto& ib : ibs)
            ASSERT_EQ(recomputeAssetCard(att(), ib, mode).status, RecomputeStatus::Done) << ib;
    }

    // Everything a user reads of the assets and of the given year's items.
    std::map<std::string, std::string> state(int year)
    {
        // Keys are "OS <IB>", "OSKART <IB> <VRDOK>" and "TAX <AMGPID>". Each value joins the
        // remaining columns as text, with "-" for NULL, so one string comparison covers every
        // column.
        std::map<std::string, std::string> out;
        auto tr = att().start(fb::TxMode::Read);
        fb::Statement a(tr, "SELECT IB, NABVRED, OTPVRED, KOM - KOMRASHOD, AMORTIZOVAN, RASHODOVAN, DATNAB FROM OS");
        a.open();
        while (a.fetch()) {
            std::string s;
            // The loop starts at column 1 because column 0, IB, is already in the key.
            for (std::size_t i = 1; i < a.columnCount(); ++i)
                s += fb::toText(a.value(i)).value_or("-") + " ";
            out["OS " + *a.getText("IB")] = s;
        }
        // Only items on documents dated in the given year. An asset with two items of the same
        // kind in that year keeps only the last one fetched.
        fb::Statement k(tr, "SELECT K.IB, K.VRDOK, K.KOL, K.PRNABVRED, K.PROTPVRED, K.NABVRED, K.OTPVRED, K.SADOTPIS, "
                            "K.RASHNAB, K.RASHOTP, K.BROJMES FROM OSKART K JOIN OSDOK D ON D.VRDOK = K.VRDOK AND "
                            "D.BRDOK = K.BRDOK WHERE EXTRACT(YEAR FROM D.DATUM) = :Y");
        k.set("Y", std::int64_t{year}).open();
        while (k.fetch()) {
            std::string s;
            // Columns 0 and 1, IB and VRDOK, make up the key.
            for (std::size_t i = 2; i < k.columnCount(); ++i)
                s += fb::toText(k.value(i)).value_or("-") + " ";
            out["OSKART " + *k.getText("IB") + " " + *fb::toText(k.value(1))] = s;
        }
        // The year's tax lines, with the DUGUJE and POTRAZUJE of their document.
        fb::Statement t(tr, "SELECT P.AMGPID, P.POCSTA, P.NABAVKA, P.OTPIS, P.AMORTIZACIJA, D.DUGUJE, D.POTRAZUJE "
                            "FROM OS_AMORT_P P JOIN OSDOK D ON D.VRDOK = P.VRDOK AND D.BRDOK = P.BRDOK "
                            "WHERE EXTRACT(YEAR FROM D.DATUM) = :Y");
        t.set("Y", std::int64_t{year}).open();
        while (t.fetch()) {
            std::string s;
            for (std::size_t i = 1; i < t.columnCount(); ++i)
                s += fb::toText(t.value(i)).value_or("-") + " ";
            out["TAX " + *t.getText("AMGPID")] = s;
        }
        return out;
    }

private:
    os::test::TempDir dir_;
    std::optional<fb::Attachment> att_;
};

// 2025 in the old database: acquisitions on several dates, an investment, a
// partial disposal, appraisals (one stopping depreciation), a mid-year
// depreciation on the 15th, a year-end depreciation, a sold asset and the
// year's tax document.
void oldYear(Db& db, PeriodMode mode)
{
    // mesec_dan is 0 for months and 1 for days, so the recompute and tax code read the same mode
    // the test passes.
    db.run("UPDATE PARAMETRI SET VREDNOST = :V WHERE NAZIV = 'mesec_dan'",
           {{"V", std::string(mode == PeriodMode::Months ? "0" : "1")}});
    db.run("UPDATE PARAMETRI SET VREDNOST = '2025' WHERE NAZIV = 'godina'");
    db.run("INSERT INTO AMG (AMGID, NAZIV, STOPA) VALUES ('A', 'Oprema', 20)");
    db.run("INSERT INTO AMGP (AMGPID, NAZIV, STOPA) VALUES ('T1', 'III', 15)");
    db.run("INSERT INTO AMGP (AMGPID, NAZIV, STOPA) VALUES ('T2', 'IV', 20)");
    const struct {
        const char* ib;
        const char* group;
        Date date;
        int kol;
        const char* nabvred;
    } acquisitions[] = {
        {"1", "T1", dt(2025, 3, 10), 1, "1200.00"}, {"2", "T1", dt(2025, 5, 20), 5, "300.00"},
        {"3", "T2", dt(2025, 2, 1), 1, "800.00"},   {"4", "T2", dt(2025, 4, 15), 1, "2500.00"},
        {"5", "T2", dt(2025, 1, 1), 2, "640.50"},   {"6", "T1", dt(2025, 10, 14), 1, "999.99"},
        {"7", "T2", dt(2025, 1, 20), 1, "400.00"},  {"8", "T1", dt(2025, 1, 5), 3, "333.33"},
    };
    // Each acquisition gets its own document, numbered 1 to 8 in table order.
    int brdok = 1;
    for (const auto& a : acquisitions) {
        db.asset(a.ib, a.group);
        db.document(kind::kAcquisition, brdok, a.date);
        db.item(kind::kAcquisition, brdok++, a.ib, {a.kol, a.nabvred});
    }
    db.document(kind::kInvestment, 1, dt(2025, 7, 1));
    db.item(kind::kInvestment, 1, "3", {.ulaganje = "200.00"});
    db.document(kind::kDisposal, 1, dt(2025, 9, 15));
    db.item(kind::kDisposal, 1, "2", {.kol = 5, .rashkol = 2});
    db.item(kind::kDisposal, 1, "7", {.kol = 1, .rashkol = 1});
    db.document(kind::kAppraisal, 1, dt(2025, 11, 30));
    db.item(kind::kAppraisal, 1, "4", {.nabvred = "2000.00", .otpvred = "500.00", .koef = "20"});
    db.document(kind::kAppraisal, 2, dt(2025, 6, 30));
    // Asset 5's appraisal has KOEF 0.
    db.item(kind::kAppraisal, 2, "5", {.kol = 2, .nabvred = "600.00", .otpvred = "100.00", .koef = "0"});
    db.document(kind::kDepreciation, 1, dt(2025, 6, 15));
    db.item(kind::kDepreciation, 1, "8", {.kol = 3});
    db.document(kind::kDepreciation, 2, dt(2025, 12, 31));
    for (const char* ib : {"1", "2", "3", "5"})
        db.item(kind::kDepreciation, 2, ib, {});
    // Every card is recomputed before the tax document is added and computed.
    db.recomputeAll(mode);
    db.document(kind::kTaxDepreciation, 1, dt(2025, 12, 31));
    ASSERT_TRUE(computeTaxDepreciation(db.att(), 1, mode).ok());
}

// 2026, the same in either database: an investment, a disposal, a new
// acquisition, the year-end depreciation and tax documents.
void nextYear(Db& db, PeriodMode mode)
{
    // Asset 9 exists only in 2026, so it is created the same way in both databases.
    db.asset("9", "T2");
    db.document(kind::kAcquisition, 101, dt(2026, 3, 1));
    db.item(kind::kAcquisition, 101, "9", {1, "1000.00"});
    db.document(kind::kInvestment, 101, dt(2026, 4, 1));
    db.item(kind::kInvestment, 101, "1", {.ulaganje = "100.00"});
    db.document(kind::kDisposal, 101, dt(2026, 5, 10));
    // Asset 2 had 5 pieces and 2 were disposed in 2025, so 3 remain; one more is disposed here.
    db.item(kind::kDisposal, 101, "2", {.kol = 3, .rashkol = 1});
    db.document(kind::kDepreciation, 101, dt(2026, 12, 31));
    // Asset 7 is left out: its single piece was disposed in 2025.
    for (const char* ib : {"1", "2", "3", "4", "5", "6", "8", "9"})
        db.item(kind::kDepreciation, 101, ib, {});
    db.recomputeAll(mode);
    db.document(kind::kTaxDepreciation, 2, dt(2026, 12, 31));
    ASSERT_TRUE(computeTaxDepreciation(db.att(), 2, mode).ok());
}

TEST(NewYear, CarriedCardsContinueToTheCentAsTheOldOnes)
{
    // Each mode builds both databases from scratch, so the two runs share no state.
    for (const PeriodMode mode : {PeriodMode::Months, PeriodMode::Days}) {
        SCOPED_TRACE(mode == PeriodMode::Months ? "by months" : "by days");
        Db old("newyear_old");
        oldYear(old, mode);
        const auto oldBefore = old.state(2025);

        Db carried("newyear_new");
        const auto summary = carryIntoNewYear(old.att(), carried.att(), 2026);
        // Asset 7 is not carried because its only piece was disposed. The expected counts are 7
        // assets, 1 skipped and 2 tax groups, T1 and T2.
        EXPECT_EQ(summary.assets, 7);  // all but the sold one
        EXPECT_EQ(summary.skipped, 1);
        EXPECT_EQ(summary.taxGroups, 2);
        // Reading state again after the carry must give the same map, so the old database was only
        // read.
        EXPECT_EQ(old.state(2025), oldBefore) << "the old database is only read";

        nextYear(old, mode);
        nextYear(carried, mode);
        const auto expected = old.state(2026);
        const auto got = carried.state(2026);
        // The tables hold what is compared: the year's items and tax lines.
        EXPECT_TRUE(expected.count("OSKART 8 208") && expected.count("OSKART 2 203") && expected.count("TAX T2"));
        for (const auto& [key, value] : expected) {
            if (key == "OS 7")
                continue;  // sold in 2025, not carried
            const auto it = got.find(key);
            ASSERT_NE(it, got.end()) << key;
            EXPECT_EQ(it->second, value) << key;
        }
        // The carried database holds every key of the old one except "OS 7".
        EXPECT_EQ(got.size(), expected.size() - 1);
    }
}

TEST(NewYear, AStopLeavesNothingWritten)
{
    Db old("newyear_old");
    oldYear(old, PeriodMode::Months);
    Db next("newyear_new");
    int calls = 0;
    // The callback returns true on its first two calls and false on the third, which must end the
    // carry with NewYearStopped.
    EXPECT_THROW(carryIntoNewYear(old.att(), next.att(), 2026, [&](int, int) { return ++calls < 3; }),
                 NewYearStopped);
    auto tr = next.att().start(fb::TxMode::Read);
    // The new database has no OS or AMG rows afterwards, so nothing written before the stop
    // remains.
    EXPECT_EQ(fb::toInt(*fb::selectValue(tr, "SELECT COUNT(*) FROM OS")).value_or(-1), 0);
    EXPECT_EQ(fb::toInt(*fb::selectValue(tr, "SELECT COUNT(*) FROM AMG")).value_or(-1), 0);
}

}  // namespace
