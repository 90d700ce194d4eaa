// The state on a day and the turnover of a period, over real databases: a
// small card worked by hand, and the demo company checked against its cards
// walked one asset at a time.

#include <gtest/gtest.h>

#include <QDate>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "assets/core/cardrecompute.h"
#include "assets/core/cardwalk.h"
#include "admin/demodata.h"
#include "db/field.h"
#include "db/memdataset.h"
#include "base/progress.h"
#include "fb/attachment.h"
#include "fb/statement.h"
#include "fb/transaction.h"
#include "reports/core/assetreports.h"
#include "support/installfixture.h"
#include "support/schemadb.h"
#include "support/testenv.h"

namespace {

using namespace os;
using reports::StateGrouping;
using reports::StateOptions;
using reports::StateSorting;

// Gives a decimal cell at two places, e.g. 1600 as "1600.00", or "NULL" for a null. A non-decimal
// value throws std::bad_variant_access and fails the test.
std::string money(const db::Dataset& t, int row, const char* field)
{
    const fb::Value v = t.value(row, t.fieldByName(QString::fromLatin1(field)).index());
    if (fb::isNull(v))
        return "NULL";
    return std::get<fb::Decimal>(v).rescaled(2).toString();
}

std::string text(const db::Dataset& t, int row, const char* field)
{
    return t.text(row, t.fieldByName(QString::fromLatin1(field)).index()).toStdString();
}

// Linear search by inventory number; -1 when absent, which the callers turn into a failed
// assertion.
int rowOf(const db::Dataset& t, const std::string& ib)
{
    for (int r = 0; r < t.rowCount(); ++r)
        if (text(t, r, "IB") == ib)
            return r;
    return -1;
}

// Two units of 1000.00 acquired on 1 January 2023 and written off by 400.00
// on 31 December 2023 (20 % a year); a revaluation item after it carries no
// running values; a second asset acquired in March 2024 with no group.
class StateScenario : public ::testing::Test {
protected:
    // One database is built for the whole suite, and its tests only read it. Asset 0001 is bought
    // as 2 units of 1000.00 (document 200), written off at 20 % (document 208, 2000 * 20 % =
    // 400.00) and revalued (document 202). Asset 0002 is bought in March 2024 as 1 unit of 300.00.
    static void SetUpTestSuite()
    {
        dir_ = new test::TempDir("ostest-state");
        std::string config, work;
        test::makeSchemaDatabases(dir_->path(), &config, &work);
        fb::ConnectParams p;
        p.database = work;
        db_ = new fb::Attachment(fb::Attachment::attach(p));
        for (const char* sql : {
                 "INSERT INTO AMG (AMGID, NAZIV, STOPA) VALUES ('A20', 'Oprema', 20)",
                 "INSERT INTO ORGJEDIN (ORGJED, OPIS) VALUES ('OJ1', 'Uprava')",
                 "INSERT INTO GRUPA (GRUPAID, NAZIV, VRSTA) VALUES ('G1', 'Prva', 7)",
                 "INSERT INTO GRUPA (GRUPAID, NAZIV, VRSTA) VALUES ('G2', 'Druga', 7)",
                 "INSERT INTO PODGRUPA (GRUPAID, PODGRUPAID, NAZIV) VALUES ('G1', 1, 'Podgrupa prve')",
                 "INSERT INTO PODGRUPA (GRUPAID, PODGRUPAID, NAZIV) VALUES ('G2', 1, 'Podgrupa druge')",
                 "INSERT INTO OS (IB, NAZIV, AMG, OJID, GRUPAID, PODGRUPA, KOM) "
                 "VALUES ('0001', 'Racunar', 'A20', 'OJ1', 'G2', 1, 2)",
                 "INSERT INTO OS (IB, NAZIV, AMG, KOM) VALUES ('0002', 'Sto', 'A20', 1)",
                 "INSERT INTO OSDOK (VRDOK, BRDOK, DATUM) VALUES (200, 1, '2023-01-01')",
                 "INSERT INTO OSDOK (VRDOK, BRDOK, DATUM) VALUES (208, 1, '2023-12-31')",
                 "INSERT INTO OSDOK (VRDOK, BRDOK, DATUM) VALUES (202, 1, '2024-01-15')",
                 "INSERT INTO OSDOK (VRDOK, BRDOK, DATUM) VALUES (200, 2, '2024-03-01')",
                 "INSERT INTO OSKART (OSKARTID, VRDOK, BRDOK, IB, KOL, NABVRED, OTPVRED) "
                 "VALUES (1, 200, 1, '0001', 2, 1000, 0)",
                 "INSERT INTO OSKART (OSKARTID, VRDOK, BRDOK, IB, KOL, KOEF) VALUES (2, 208, 1, '0001', 2, 20)",
                 "INSERT INTO OSKART (OSKARTID, VRDOK, BRDOK, IB, KOL, KOEF, PRNABVRED) "
                 "VALUES (3, 202, 1, '0001', 2, 1.5, 1000)",
                 "INSERT INTO OSKART (OSKARTID, VRDOK, BRDOK, IB, KOL, NABVRED, OTPVRED) "
                 "VALUES (4, 200, 2, '0002', 1, 300, 0)",
             })
            db_->executeImmediate(sql);
        // The cards must be recomputed before the documents are totalled; the state cases below
        // expect the 400.00 written off at the end of 2023.
        for (const char* ib : {"0001", "0002"})
            ASSERT_EQ(assets::recomputeAssetCard(*db_, ib, assets::PeriodMode::Months).status,
                      assets::RecomputeStatus::Done);
        // Each document is totalled by the stored procedure in its own committed transaction.
        for (auto [kind, number] : {std::pair{200, 1}, {208, 1}, {202, 1}, {200, 2}}) {
            auto tr = db_->start();
            fb::Statement(tr, "EXECUTE PROCEDURE PRESABERIDOKUMENT(:V, :B)")
                .set("V", std::int64_t{kind})
                .set("B", std::int64_t{number})
                .execute();
            tr.commit();
        }
    }
    static void TearDownTestSuite()
    {
        delete db_;
        db_ = nullptr;
        delete dir_;
        dir_ = nullptr;
    }

    // Redefines and reopens the one table on every call, so each case starts empty. The reference
    // stays valid only until the next call.
    db::MemDataset& state(StateOptions o)
    {
        reports::defineStateTable(table_);
        table_.open();
        reports::fillStateTable(*db_, o, table_);
        return table_;
    }

    static test::TempDir* dir_;
    static fb::Attachment* db_;
    db::MemDataset table_;
};

test::TempDir* StateScenario::dir_ = nullptr;
fb::Attachment* StateScenario::db_ = nullptr;

TEST_F(StateScenario, TheStateOnADayIsTheLatestKeptItemOnOrBeforeIt)
{
    struct Case {
        QDate day;
        const char* purchase;
        const char* writtenOff;
        const char* difference;
        const char* quantity;
    };
    // "On or before" is inclusive: the acquisition counts on its own day and December's
    // depreciation on 31 December. 2000.00 - 400.00 gives the 1600.00 difference.
    const Case cases[] = {
        {QDate(2022, 12, 31), "0.00", "0.00", "0.00", "0"},        // before the acquisition
        {QDate(2023, 1, 1), "2000.00", "0.00", "2000.00", "2"},    // the acquisition's own day
        {QDate(2023, 6, 30), "2000.00", "0.00", "2000.00", "2"},
        {QDate(2023, 12, 31), "2000.00", "400.00", "1600.00", "2"},  // December's depreciation counts
        {QDate(2024, 6, 30), "2000.00", "400.00", "1600.00", "2"},   // the revaluation carries nothing
        {QDate::currentDate(), "2000.00", "400.00", "1600.00", "2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.day.toString("dd.MM.yyyy").toStdString());
        StateOptions o;
        o.day = c.day;
        auto& t = state(o);
        // Both assets are listed on every day, even before any acquisition, because withoutZero is
        // off.
        ASSERT_EQ(t.rowCount(), 2);
        const int r = rowOf(t, "0001");
        ASSERT_GE(r, 0);
        EXPECT_EQ(money(t, r, "NABAVNAVREDNOST"), c.purchase);
        EXPECT_EQ(money(t, r, "OTPISANAVREDNOST"), c.writtenOff);
        EXPECT_EQ(money(t, r, "RAZLIKA"), c.difference);
        EXPECT_EQ(text(t, r, "KOL"), c.quantity);
    }
}

// For today the report must agree with the asset rows: (2 - 0) * 1000.00 = 2000.00 for 0001 and 1
// * 300.00 for 0002.
TEST_F(StateScenario, TodaysStateEqualsTheAssetRows)
{
    StateOptions o;
    o.day = QDate::currentDate();
    auto& t = state(o);
    auto tr = db_->start(fb::TxMode::Read);
    fb::Statement st(tr, "SELECT IB, (KOM - KOMRASHOD) * NABVRED AS N, OTPVRED FROM OS");
    st.open();
    int assets = 0;
    while (st.fetch()) {
        const std::string ib = *fb::toText(st.value(std::size_t{0}));
        const int r = rowOf(t, ib);
        ASSERT_GE(r, 0) << ib;
        EXPECT_EQ(money(t, r, "NABAVNAVREDNOST"), fb::toDecimal(st.value(1), 2)->toString()) << ib;
        EXPECT_EQ(money(t, r, "OTPISANAVREDNOST"), fb::toDecimal(st.value(2), 2)->toString()) << ib;
        ++assets;
    }
    EXPECT_EQ(assets, 2);
}

TEST_F(StateScenario, OptionsChooseRowsNamesAndOrder)
{
    struct Case {
        const char* what;
        QDate day;
        reports::AssetReportFilter filter;
        StateGrouping grouping;
        StateSorting sorting;
        bool withoutZero;
        std::vector<std::string> ibs;  // in the table's order
    };
    reports::AssetReportFilter byUnit;
    byUnit.ojid = QStringLiteral("OJ1");
    reports::AssetReportFilter bySubgroup;
    bySubgroup.grupaid = QStringLiteral("G2");
    bySubgroup.podgrupa = 1;
    // A group id holding a quote and a comment marker is compared as a plain value, so it matches
    // no asset and the list is empty.
    reports::AssetReportFilter hostile;
    hostile.grupaid = QStringLiteral("G2' --");
    // No inserted asset names a responsible person, so filtering by one leaves no rows.
    reports::AssetReportFilter byPerson;
    byPerson.zapid = 7;
    const Case cases[] = {
        {"all, by number", QDate(2024, 6, 30), {}, StateGrouping::None, StateSorting::Ib, false, {"0001", "0002"}},
        {"by name", QDate(2024, 6, 30), {}, StateGrouping::None, StateSorting::Name, false, {"0001", "0002"}},
        {"not yet acquired left out", QDate(2023, 12, 31), {}, StateGrouping::None, StateSorting::Ib, true, {"0001"}},
        {"acquired, kept", QDate(2024, 6, 30), {}, StateGrouping::None, StateSorting::Ib, true, {"0001", "0002"}},
        {"unit", QDate(2024, 6, 30), byUnit, StateGrouping::None, StateSorting::Ib, false, {"0001"}},
        {"group and subgroup", QDate(2024, 6, 30), bySubgroup, StateGrouping::GroupSubgroup, StateSorting::Ib, false,
         {"0001"}},
        {"a value is only a value", QDate(2024, 6, 30), hostile, StateGrouping::None, StateSorting::Ib, false, {}},
        {"responsible person", QDate(2024, 6, 30), byPerson, StateGrouping::None, StateSorting::Ib, false, {}},
        // No group sorts first (NULL), then G2.
        {"grouped", QDate(2024, 6, 30), {}, StateGrouping::Group, StateSorting::Ib, false, {"0002", "0001"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StateOptions o;
        o.day = c.day;
        o.filter = c.filter;
        o.grouping = c.grouping;
        o.sorting = c.sorting;
        o.withoutZero = c.withoutZero;
        // Each case checks both which rows appear and the table's order.
        auto& t = state(o);
        std::vector<std::string> ibs;
        for (int r = 0; r < t.rowCount(); ++r)
            ibs.push_back(text(t, r, "IB"));
        EXPECT_EQ(ibs, c.ibs);
    }
}

// Asset 0002 has no group, so its names are the placeholders. The sort text puts the grouping
// columns before IB; with neither grouping nor sorting it is empty.
TEST_F(StateScenario, GroupNamesComeFromTheAssetsGroupAndSubgroup)
{
    StateOptions o;
    o.day = QDate(2024, 6, 30);
    o.grouping = StateGrouping::GroupSubgroup;
    auto& t = state(o);
    ASSERT_EQ(t.rowCount(), 2);
    const int a = rowOf(t, "0001"), b = rowOf(t, "0002");
    EXPECT_EQ(text(t, a, "GRUPA_NAZIV"), "Druga");
    EXPECT_EQ(text(t, a, "PODGRUPA_NAZIV"), "Podgrupa druge");
    EXPECT_EQ(text(t, a, "OJ_NAZIV"), "Uprava");
    EXPECT_EQ(text(t, a, "AMG_NAZIV"), "Oprema");
    EXPECT_EQ(text(t, b, "GRUPA_NAZIV"), "<nema grupu>");
    EXPECT_EQ(text(t, b, "PODGRUPA_NAZIV"), "<nema podgrupu>");
    EXPECT_EQ(reports::stateSortText(o).toStdString(), "GRUPAID;PODGRUPA;IB");
    o.sorting = StateSorting::None;
    o.grouping = StateGrouping::None;
    EXPECT_EQ(reports::stateSortText(o).toStdString(), "");
    EXPECT_EQ(reports::stateGroupColumns(StateGrouping::GroupSubgroup).join(';').toStdString(), "GRUPAID;PODGRUPA");
}

// describeFilter runs before stateTitle, and the title then shows the names "Oprema" and "Druga"
// for the filtered ids. The turnover title shows the person as the number 3.
TEST_F(StateScenario, TitlesNameTheDayAndTheFilters)
{
    StateOptions o;
    o.day = QDate(2023, 12, 31);
    o.filter.amg = QStringLiteral("A20");
    o.filter.grupaid = QStringLiteral("G2");
    reports::describeFilter(*db_, o.filter);
    EXPECT_EQ(reports::stateTitle(o).toStdString(),
              "Knjigovodstveno stanje osnovnih sredstava na dan 31.12.2023\r\n<amort.grupa: Oprema>\r\n<grupa: Druga>");
    reports::TurnoverOptions t;
    t.from = QDate(2023, 1, 1);
    t.to = QDate(2023, 12, 31);
    t.filter.zapid = 3;
    EXPECT_EQ(reports::turnoverTitle(t).toStdString(),
              "Pregled dokumenata u periodu od 01.01.2023 do 31.12.2023\r\n<odgovorno lice: 3>");
}

// Stop in the progress keeps the rows read so far.
struct StopAfterFirst : base::Progress {
    int steps = 0;
    void show(const QString&, const QString&, bool, bool, int, int, int) override {}
    void step(const QString&, bool) override { ++steps; }
    void hide() override {}
    // stopped() becomes true after the second step call. With this progress the fill of the two
    // assets ends holding one row.
    bool stopped() const override { return steps >= 2; }
};

TEST_F(StateScenario, StopKeepsTheRowsSoFar)
{
    StopAfterFirst progress;
    // The previous progress is put back so later tests run without a stop.
    base::Progress* previous = base::installProgress(&progress);
    StateOptions o;
    o.day = QDate(2024, 6, 30);
    auto& t = state(o);
    base::installProgress(previous);
    EXPECT_EQ(t.rowCount(), 1);
}

// The period covers all four documents. Rows come ordered by kind, then number. The revaluation
// carries no amounts, and the depreciation shows its 400.00 only as ISPRAVKA.
TEST_F(StateScenario, TurnoverGivesTheSameTotalsWithAndWithoutAFilter)
{
    // Redefines and reopens the shared table on each call, so the three runs do not mix rows.
    auto turnover = [this](const reports::AssetReportFilter& f) {
        reports::TurnoverOptions o;
        o.from = QDate(2023, 1, 1);
        o.to = QDate(2024, 12, 31);
        o.filter = f;
        reports::defineTurnoverTable(table_);
        table_.open();
        reports::fillTurnoverTable(*db_, o, table_);
        std::vector<std::string> rows;
        for (int r = 0; r < table_.rowCount(); ++r)
            rows.push_back(text(table_, r, "VRDOK") + "/" + text(table_, r, "BRDOK") + " " +
                           text(table_, r, "DATUM") + " " + money(table_, r, "NAB_VREDNOST") + " " +
                           money(table_, r, "ISPRAVKA") + " " + money(table_, r, "RASH_NAB_VRED") + " " +
                           money(table_, r, "AMORT_RASHODA"));
        return rows;
    };
    const std::vector<std::string> expected = {
        "200/1 01.01.2023 2000.00 0.00 NULL NULL",  "200/2 01.03.2024 300.00 0.00 NULL NULL",
        "202/1 15.01.2024 NULL NULL NULL NULL",     "208/1 31.12.2023 NULL 400.00 NULL NULL",
    };
    EXPECT_EQ(turnover({}), expected);
    reports::AssetReportFilter all;
    all.amg = QStringLiteral("A20");
    EXPECT_EQ(turnover(all), expected);
    reports::AssetReportFilter one;
    one.ojid = QStringLiteral("OJ1");
    // The unit filter keeps 0001's three documents and drops 0002's acquisition, which has no
    // unit.
    EXPECT_EQ(turnover(one).size(), 3u);  // the second asset's acquisition is not the unit's
}

// ---------------------------------------------------------------- demo

// The card of one asset in the walk's order, read with a statement of its own.
std::vector<assets::CardItem> cardOf(fb::Attachment& work, const std::string& ib)
{
    // Read in a transaction of its own, so the card does not depend on how the report reads. Null
    // quantities and amounts count as zero.
    auto tr = work.start(fb::TxMode::Read);
    fb::Statement st(tr, "SELECT D.DATUM, K.VRDOK, K.BRDOK, K.OSKARTID, K.KOL, K.RASHKOL, K.NABVRED, K.OTPVRED "
                         "FROM OSKART K JOIN OSDOK D ON D.VRDOK = K.VRDOK AND D.BRDOK = K.BRDOK WHERE K.IB = :IB");
    st.set("IB", ib);
    st.open();
    std::vector<assets::CardItem> items;
    while (st.fetch()) {
        assets::CardItem it;
        it.DATUM = *fb::toDate(st.value(std::size_t{0}));
        it.VRDOK = int(*fb::toInt(st.value(1)));
        it.BRDOK = int(*fb::toInt(st.value(2)));
        it.OSKARTID = int(*fb::toInt(st.value(3)));
        it.KOL = int(fb::toInt(st.value(4)).value_or(0));
        it.RASHKOL = int(fb::toInt(st.value(5)).value_or(0));
        it.NABVRED = base::Money::fromDecimal(fb::toDecimal(st.value(6), 2).value_or(fb::Decimal{0, 2}));
        it.OTPVRED = base::Money::fromDecimal(fb::toDecimal(st.value(7), 2).value_or(fb::Decimal{0, 2}));
        items.push_back(it);
    }
    // Sorted with the walk's own order, so the last kept item below is the one the walk would see
    // last.
    std::sort(items.begin(), items.end(), assets::cardOrderLess);
    return items;
}

// A 40-asset demo is compared on seven days across three years. Each asset's expected state comes
// from its own card: the latest item of the kept kinds on or before the day.
TEST(StateOfTheDemo, EqualsTheLastCardItemOnOrBeforeTheDayAssetByAsset)
{
    test::TestInstallation t;
    admin::DemoOptions demo;
    demo.assets = 40;
    demo.year = 2026;
    admin::populateDemo(*t.inst, t.work, demo);
    auto work = t.attachWork();

    // operator[] creates an empty card per inventory number, and the ordered map walks them in IB
    // order.
    std::map<std::string, std::vector<assets::CardItem>> cards;
    {
        auto tr = work.start(fb::TxMode::Read);
        fb::Statement st(tr, "SELECT IB FROM OS");
        st.open();
        while (st.fetch())
            cards[*fb::toText(st.value(std::size_t{0}))];
    }
    ASSERT_EQ(cards.size(), 40u);
    for (auto& [ib, items] : cards)
        items = cardOf(work, ib);

    db::MemDataset table;
    reports::defineStateTable(table);
    table.open();
    int compared = 0, nonZero = 0;
    for (QDate day : {QDate(2023, 12, 31), QDate(2024, 6, 30), QDate(2024, 12, 31), QDate(2025, 3, 31),
                      QDate(2025, 12, 31), QDate(2026, 6, 30), QDate(2026, 12, 31)}) {
        SCOPED_TRACE(day.toString("dd.MM.yyyy").toStdString());
        StateOptions o;
        o.day = day;
        reports::fillStateTable(work, o, table);
        // The same table is refilled each day. The count of 40 checks that every fill replaces the
        // previous day's rows.
        ASSERT_EQ(table.rowCount(), 40);
        const fb::Date d = db::Field::fromQDate(day);
        for (const auto& [ib, items] : cards) {
            std::optional<assets::CardItem> last;
            for (const auto& it : items) {
                const bool kept = it.VRDOK == 200 || it.VRDOK == 203 || it.VRDOK == 204 || it.VRDOK == 208 ||
                                  it.VRDOK == 210;
                if (kept && it.DATUM <= d)
                    last = it;
            }
            base::Money purchase, writtenOff;
            if (last) {
                // The unit value times the quantity still held, rounded: 1000.00 * (2 - 0) =
                // 2000.00. With no kept item both values stay zero.
                purchase = base::Money::fromUnits(last->NABVRED.units() * (last->KOL - last->RASHKOL)).rounded();
                writtenOff = last->OTPVRED;
            }
            const int r = rowOf(table, ib);
            ASSERT_GE(r, 0) << ib;
            EXPECT_EQ(money(table, r, "NABAVNAVREDNOST"), purchase.toDecimal(2).toString()) << ib;
            EXPECT_EQ(money(table, r, "OTPISANAVREDNOST"), writtenOff.toDecimal(2).toString()) << ib;
            EXPECT_EQ(money(table, r, "RAZLIKA"), (purchase - writtenOff).toDecimal(2).toString()) << ib;
            ++compared;
            nonZero += purchase.isZero() ? 0 : 1;
        }
    }
    // 7 days times 40 assets. The non-zero count shows the days are not all before the demo's
    // acquisitions.
    EXPECT_EQ(compared, 7 * 40);
    EXPECT_GT(nonZero, 40);  // the days do see acquired assets
}

}  // namespace
