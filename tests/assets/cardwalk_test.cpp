/*
 * Exercises walkCard and periodLength on cards built in memory. Card adds items with consecutive
 * ids, walk runs walkCard over them against a stored AssetRow, and byId picks a walked item back
 * out by OSKARTID, whatever order the walk put it in. The tests check month and day period counts,
 * depreciation amounts and their rounding, and how disposals, investments and appraisals move
 * value and written-off amounts between the items and the asset row. They also check the order
 * items are walked in, the refusals that hand the row back as given, and that walking a stored
 * result again changes nothing.
 */
#include "support/assetvalues.h"
#include "assets/core/cardwalk.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace {

using namespace os::assets;
using os::base::Money;
using os::fb::Date;
using os::fb::Decimal;

using os::test::dt;
using os::test::m;

// Parses a rate given as a percentage text, such as "25" for 25%, and rescales it to three
// decimals, so a KOEF written by add and one read back after a walk compare at the same scale.
Decimal rate(const char* text)
{
    return Decimal::parse(text)->rescaled(3);
}

// A card under construction; every item gets its own document number and key.
struct Card {
    // Items in the order they were added, which need not be date order (see CardOrder).
    std::vector<CardItem> items;
    // Next id to hand out; it starts at 1, so the first item added is found by byId(r, 1), the
    // second by byId(r, 2), and so on.
    int nextId = 1;

    // Appends an item with BRDOK and OSKARTID both set to the next id and KOEF from the rate text.
    // The returned reference points into items and holds only until the next add, because
    // push_back may reallocate, so each test finishes setting fields on one item before adding
    // another.
    CardItem& add(int kind, Date date, const char* koef = "0")
    {
        CardItem it;
        it.VRDOK = kind;
        it.BRDOK = nextId;
        it.DATUM = date;
        it.OSKARTID = nextId++;
        it.KOEF = rate(koef);
        items.push_back(it);
        return items.back();
    }
    // NABVRED is the value of one unit and OTPVRED the amount written off for all units together:
    // 4 units of 1000 with 1000 written off carry 250 per unit in Disposals.
    CardItem& acquire(Date date, int quantity, const char* unitValue, const char* writtenOff = "0")
    {
        CardItem& it = add(kind::kAcquisition, date);
        it.KOL = quantity;
        it.NABVRED = m(unitValue);
        it.OTPVRED = m(writtenOff);
        return it;
    }
    // KOL is left at 0; the walk fills in the quantity on hand, as Disposals checks.
    CardItem& dispose(Date date, int quantity, const char* koef)
    {
        CardItem& it = add(kind::kDisposal, date, koef);
        it.RASHKOL = quantity;
        return it;
    }
    // perUnit is added to each unit's value: 1000 plus 500 gives NABVRED 1500 in Investment.
    CardItem& invest(Date date, const char* perUnit, const char* koef)
    {
        CardItem& it = add(kind::kInvestment, date, koef);
        it.ULAGANJE = m(perUnit);
        return it;
    }
    // The new unit value and the written-off total for all units on hand are kept by the walk as
    // entered.
    CardItem& appraise(Date date, const char* unitValue, const char* writtenOff, const char* koef)
    {
        CardItem& it = add(kind::kAppraisal, date, koef);
        it.NABVRED = m(unitValue);
        it.OTPVRED = m(writtenOff);
        return it;
    }
};

// Runs walkCard on the card's items, by default in months against an empty stored row; tests that
// check what the walk changes in a row pass that row here.
CardWalkResult walk(const Card& card, PeriodMode mode = PeriodMode::Months, const AssetRow& stored = {})
{
    return walkCard(card.items, stored, mode);
}

// Looks items up by id rather than by position, since the walk may reorder them; a missing id
// throws out_of_range, which gtest reports as a failure of the test.
const CardItem& byId(const CardWalkResult& r, int id)
{
    for (const WalkedItem& w : r.items)
        if (w.item.OSKARTID == id)
            return w.item;
    throw std::out_of_range("no item " + std::to_string(id));
}

// The walked items as they would be stored, to walk again.
Card stored(const CardWalkResult& r)
{
    Card c;
    for (const WalkedItem& w : r.items)
        c.items.push_back(w.item);
    // Copied items keep their ids; new ones start at size + 100, so after three items the next is
    // 103, clear of the ids 1 to n that tests give.
    c.nextId = static_cast<int>(c.items.size()) + 100;
    return c;
}

TEST(CardWalkPeriod, ByMonths)
{
    // kind is the item whose period is counted, last and lastKind are the date and kind of the
    // item before it, and p is the expected number of months up to date.
    struct Case {
        const char* what;
        int kind;
        Date last;
        int lastKind;
        Date date;
        int p;
    };
    const int acq = kind::kAcquisition, dep = kind::kDepreciation;
    // The day of the month in last decides whether that month counts, and the cut-off depends on
    // both kinds. A depreciation after a depreciation on 15 June counts June (7, June to
    // December), but after one on 16 June it does not (6). A depreciation after an acquisition on
    // 10 March counts March (10), while an investment after an acquisition on 10 January does not
    // (11). A two-year gap still gives 12.
    const std::vector<Case> cases = {
        {"acquired 10 March", dep, dt(2023, 3, 10), acq, dt(2023, 12, 31), 10},
        {"acquired 20 March", dep, dt(2023, 3, 20), acq, dt(2023, 12, 31), 9},
        {"acquired 1 January", dep, dt(2023, 1, 1), acq, dt(2023, 12, 31), 12},
        {"after 31 December", dep, dt(2022, 12, 31), dep, dt(2023, 12, 31), 12},
        {"after 15 June", dep, dt(2023, 6, 15), dep, dt(2023, 12, 31), 7},
        {"after 16 June", dep, dt(2023, 6, 16), dep, dt(2023, 12, 31), 6},
        {"after an investment", dep, dt(2023, 3, 10), kind::kInvestment, dt(2023, 12, 31), 9},
        {"after an appraisal", dep, dt(2023, 3, 10), kind::kAppraisal, dt(2023, 12, 31), 9},
        {"after a disposal", dep, dt(2023, 3, 10), kind::kDisposal, dt(2023, 12, 31), 9},
        {"same day", dep, dt(2023, 3, 10), acq, dt(2023, 3, 10), 1},
        {"into the next year", dep, dt(2023, 11, 15), dep, dt(2024, 6, 30), 8},
        {"years between count once", dep, dt(2021, 12, 31), dep, dt(2023, 12, 31), 12},
        {"disposal after acquisition 1 January", kind::kDisposal, dt(2023, 1, 1), acq, dt(2023, 6, 30), 6},
        {"disposal after acquisition 10 January", kind::kDisposal, dt(2023, 1, 10), acq, dt(2023, 6, 30), 5},
        {"disposal after depreciation on the 15th", kind::kDisposal, dt(2023, 3, 15), dep, dt(2023, 6, 30), 4},
        {"disposal after depreciation on the 16th", kind::kDisposal, dt(2023, 3, 16), dep, dt(2023, 6, 30), 3},
        {"investment after acquisition 1 January", kind::kInvestment, dt(2023, 1, 1), acq, dt(2023, 12, 31), 12},
        {"investment after acquisition 10 January", kind::kInvestment, dt(2023, 1, 10), acq, dt(2023, 12, 31), 11},
        {"investment after depreciation on the 10th", kind::kInvestment, dt(2023, 3, 10), dep, dt(2023, 12, 31), 9},
        {"appraisal after acquisition 1 January", kind::kAppraisal, dt(2023, 1, 1), acq, dt(2023, 6, 30), 6},
        {"appraisal after depreciation on the 10th", kind::kAppraisal, dt(2023, 1, 10), dep, dt(2023, 6, 30), 5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(periodLength(c.kind, c.last, c.lastKind, c.date, PeriodMode::Months), c.p) << c.what;
}

TEST(CardWalkPeriod, ByDays)
{
    struct Case {
        const char* what;
        int kind;
        Date last;
        Date date;
        int p;
    };
    // Days count both ends, so 1 to 20 March is 20 and a same-day period is 1. A period is held to
    // 365 even in a leap year or over two years, and a disposal less than 30 days after the last
    // item counts 0.
    const std::vector<Case> cases = {
        {"whole year", kind::kDepreciation, dt(2023, 1, 1), dt(2023, 12, 31), 365},
        {"leap year is cut", kind::kDepreciation, dt(2024, 1, 1), dt(2024, 12, 31), 365},
        {"two years are cut", kind::kDepreciation, dt(2022, 1, 1), dt(2023, 12, 31), 365},
        {"same day", kind::kDepreciation, dt(2023, 3, 1), dt(2023, 3, 1), 1},
        {"investment of 20 days", kind::kInvestment, dt(2023, 3, 1), dt(2023, 3, 20), 20},
        {"depreciation of 20 days", kind::kDepreciation, dt(2023, 3, 1), dt(2023, 3, 20), 20},
        {"disposal of 20 days", kind::kDisposal, dt(2023, 3, 1), dt(2023, 3, 20), 0},
        {"disposal of 29 days", kind::kDisposal, dt(2023, 3, 1), dt(2023, 3, 29), 0},
        {"disposal of 30 days", kind::kDisposal, dt(2023, 3, 1), dt(2023, 3, 30), 30},
    };
    // lastKind is always a depreciation here; only kind and the dates vary.
    for (const Case& c : cases)
        EXPECT_EQ(periodLength(c.kind, c.last, kind::kDepreciation, c.date, PeriodMode::Days), c.p) << c.what;
}

TEST(CardWalk, DepreciationAmounts)
{
    // quantity units of unitValue are acquired on acquired with nothing written off, then
    // depreciated at koef percent on depreciated; expected is the depreciation amount.
    struct Case {
        const char* what;
        PeriodMode mode;
        Date acquired;
        Date depreciated;
        int quantity;
        const char* unitValue;
        const char* koef;
        const char* expected;
    };
    const auto M = PeriodMode::Months;
    // Seven months at 25% of 1000 is 145.833, which rounds to 145.83. 25% of 10.02 is exactly
    // 2.505 and rounds up to 2.51, while 49.999% of 0.01 is 0.0049999 and rounds to 0.00. By days,
    // 1 January to 10 April is 100 days, and 100/365 of 250 is 68.49.
    const std::vector<Case> cases = {
        {"25% of 1000.00 over 12 months", M, dt(2023, 1, 1), dt(2023, 12, 31), 1, "1000", "25", "250.00"},
        {"25% of 1000.00 over 7 months", M, dt(2023, 6, 15), dt(2023, 12, 31), 1, "1000", "25", "145.83"},
        {"three units", M, dt(2023, 1, 1), dt(2023, 12, 31), 3, "1000", "25", "750.00"},
        {"a rate with decimals", M, dt(2023, 1, 1), dt(2023, 12, 31), 1, "1000", "14.285", "142.85"},
        {"an exact half goes up", M, dt(2023, 1, 1), dt(2023, 12, 31), 1, "10.02", "25", "2.51"},
        {"just under a half goes down", M, dt(2023, 1, 1), dt(2023, 12, 31), 1, "0.01", "49.999", "0.00"},
        {"by days", PeriodMode::Days, dt(2023, 1, 1), dt(2023, 4, 10), 1, "1000", "25", "68.49"},
    };
    for (const Case& c : cases) {
        Card card;
        card.acquire(c.acquired, c.quantity, c.unitValue);
        card.add(kind::kDepreciation, c.depreciated, c.koef);
        // Item 2 is the depreciation, since the acquisition took id 1; with nothing written off
        // before it, the item's SADOTPIS, its OTPVRED and the row's OTPVRED all equal the one
        // amount.
        const CardWalkResult r = walk(card, c.mode);
        ASSERT_TRUE(r.ok()) << c.what;
        EXPECT_EQ(byId(r, 2).SADOTPIS, m(c.expected)) << c.what;
        EXPECT_EQ(byId(r, 2).OTPVRED, m(c.expected)) << c.what;
        EXPECT_EQ(r.asset.OTPVRED, m(c.expected)) << c.what;
    }
}

TEST(CardWalk, OnlyTheAcquisition)
{
    Card card;
    // Two units of 500 with 120 written off; P_OTPVRED and BRDOK are set to show that the row
    // takes them from the item.
    CardItem& a = card.acquire(dt(2023, 3, 10), 2, "500", "120");
    a.P_OTPVRED = m("90");
    a.BRDOK = 17;
    AssetRow before;
    before.DATNAB = dt(2023, 3, 1);  // proposed by the edit window
    const CardWalkResult r = walk(card, PeriodMode::Months, before);
    ASSERT_TRUE(r.ok());
    ASSERT_EQ(r.items.size(), 1u);
    // A lone acquisition is walked but not rewritten.
    EXPECT_FALSE(r.items[0].changed);
    EXPECT_EQ(r.items[0].item, card.items[0]);

    // The row takes the unit value, written-off total, P_OTPVRED, quantity, kind and BRDOK from
    // the acquisition, and both dates from its date, replacing the 1 March given in before; every
    // other field stays at its default.
    AssetRow expected;
    expected.NABVRED = m("500");
    expected.OTPVRED = m("120");
    expected.P_OTPVRED = m("90");
    expected.KOM = 2;
    expected.VRDOK = kind::kAcquisition;
    expected.BRDOK = 17;
    expected.DATPROM = dt(2023, 3, 10);
    expected.DATNAB = dt(2023, 3, 10);
    EXPECT_EQ(r.asset, expected);
    EXPECT_TRUE(r.assetChanged);
}

TEST(CardWalk, WrittenOffNeverPassesTheValue)
{
    Card card;
    // 25% for 12 months of 1000 would be 250, but only 100 is left, so the first depreciation is
    // cut to 100 and the second finds nothing to write off.
    card.acquire(dt(2023, 1, 1), 1, "1000", "900");
    card.add(kind::kDepreciation, dt(2023, 12, 31), "25");
    card.add(kind::kDepreciation, dt(2024, 12, 31), "25");
    const CardWalkResult r = walk(card);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(byId(r, 2).SADOTPIS, m("100"));
    EXPECT_EQ(byId(r, 2).OTPVRED, m("1000"));
    EXPECT_EQ(byId(r, 3).PROTPVRED, m("1000"));
    EXPECT_EQ(byId(r, 3).SADOTPIS, Money());
    EXPECT_EQ(byId(r, 3).OTPVRED, m("1000"));
    EXPECT_EQ(r.asset.OTPVRED, m("1000"));
    // AMORTIZOVAN is set once the written-off amount reaches the value; the Disposals cases with 1
    // all end with OTPVRED equal to the value of the units kept.
    EXPECT_EQ(r.asset.AMORTIZOVAN, 1);
}

TEST(CardWalk, Disposals)
{
    struct Case {
        const char* what;
        int quantity;
        const char* unitValue;
        const char* writtenOff;
        int disposed;
        const char* koef;
        // on the disposal item
        const char* A;
        const char* rashnab;
        const char* rashotp;
        const char* nabAfter;
        const char* otpAfter;
        // RASHODOVAN and AMORTIZOVAN expected on the asset row after the disposal.
        int rashodovan;
        int amortizovan;
    };
    // Acquired 1 January, disposed of 30 June: six months.
    const std::vector<Case> cases = {
        // 250 of W and 60 of the period per unit leave with the disposed unit.
        {"one of four", 4, "1000", "1000", 1, "12", "240", "1000", "310", "1000", "930", 0, 0},
        {"all four", 4, "1000", "1000", 4, "12", "240", "4000", "1240", "0", "0", 1, 1},
        {"one of three written off", 3, "100", "300", 1, "12", "0", "100", "100", "100", "200", 0, 1},
        // The period's depreciation is cut to the value; the unit takes its value.
        {"cut to the value", 2, "100", "190", 1, "100", "10", "100", "100", "100", "100", 0, 1},
        {"a share with cents", 3, "100", "100", 1, "0", "0", "100", "33.33", "100", "66.67", 0, 0},
        // Rounded apart, the unit kept would stay written off at 0.02.
        {"cents of rounding stay with the units kept", 3, "0.01", "0.02", 2, "40", "0.01", "0.02", "0.02", "0.01",
         "0.01", 0, 1},
    };
    // A is the depreciation for the six months on all units before the disposal: four units of
    // 1000 at 12% give 240. In "one of four", 310 leaves and 1000 + 240 - 310 = 930 stays. In "cut
    // to the value", 100% would be 100, but only 200 - 190 = 10 is left. In "a share with cents",
    // a third of 100 is 33.33, so 66.67 stays.
    for (const Case& c : cases) {
        Card card;
        // Every acquisition gets P_OTPVRED 7, which the disposal item carries over unchanged.
        card.acquire(dt(2023, 1, 1), c.quantity, c.unitValue, c.writtenOff).P_OTPVRED = m("7");
        card.dispose(dt(2023, 6, 30), c.disposed, c.koef);
        const CardWalkResult r = walk(card);
        ASSERT_TRUE(r.ok()) << c.what;
        // The disposal's KOL, PRNABVRED and PROTPVRED hold the quantity and values before it, and
        // its NABVRED and OTPVRED those after. The row keeps KOM as acquired and counts the
        // disposed units in KOMRASHOD.
        const CardItem& d = byId(r, 2);
        EXPECT_EQ(d.BROJMES, 6) << c.what;
        EXPECT_EQ(d.KOL, c.quantity) << c.what;
        EXPECT_EQ(d.PRNABVRED, m(c.unitValue)) << c.what;
        EXPECT_EQ(d.PROTPVRED, m(c.writtenOff)) << c.what;
        EXPECT_EQ(d.SADOTPIS, m(c.A)) << c.what;
        EXPECT_EQ(d.RASHNAB, m(c.rashnab)) << c.what;
        EXPECT_EQ(d.RASHOTP, m(c.rashotp)) << c.what;
        EXPECT_EQ(d.NABVRED, m(c.nabAfter)) << c.what;
        EXPECT_EQ(d.OTPVRED, m(c.otpAfter)) << c.what;
        EXPECT_EQ(d.P_OTPVRED, m("7")) << c.what;
        EXPECT_EQ(d.RASHKOL, c.disposed) << c.what;
        EXPECT_EQ(r.asset.NABVRED, m(c.nabAfter)) << c.what;
        EXPECT_EQ(r.asset.OTPVRED, m(c.otpAfter)) << c.what;
        EXPECT_EQ(r.asset.KOM, c.quantity) << c.what;
        EXPECT_EQ(r.asset.KOMRASHOD, c.disposed) << c.what;
        EXPECT_EQ(r.asset.RASHODOVAN, c.rashodovan) << c.what;
        EXPECT_EQ(r.asset.AMORTIZOVAN, c.amortizovan) << c.what;
        EXPECT_EQ(r.asset.DATPROM, dt(2023, 6, 30)) << c.what;
    }
}

TEST(CardWalk, UnitsKeptAfterAPartialDisposalDepreciateOnTheirOwn)
{
    Card card;
    card.acquire(dt(2023, 1, 1), 4, "1000", "1000");
    card.dispose(dt(2023, 6, 30), 1, "12");
    card.add(kind::kDepreciation, dt(2023, 12, 31), "12");
    const CardWalkResult r = walk(card);
    ASSERT_TRUE(r.ok());
    // The depreciation counts July to December on the three units kept: 3 × 1000 × 12% × 6/12 =
    // 180, so the row ends at 930 + 180 = 1110.
    const CardItem& d = byId(r, 3);
    EXPECT_EQ(d.KOL, 3);
    EXPECT_EQ(d.BROJMES, 6);
    EXPECT_EQ(d.PROTPVRED, m("930"));
    EXPECT_EQ(d.SADOTPIS, m("180"));
    EXPECT_EQ(r.asset.OTPVRED, m("1110"));
    EXPECT_EQ(r.asset.KOM - r.asset.KOMRASHOD, 3);
}

TEST(CardWalk, DisposalByDaysWithinThirtyDaysDepreciatesNothing)
{
    Card card;
    card.acquire(dt(2023, 3, 1), 2, "1000");
    card.dispose(dt(2023, 3, 20), 1, "25");
    card.invest(dt(2023, 4, 8), "100", "25");
    const CardWalkResult r = walk(card, PeriodMode::Days);
    ASSERT_TRUE(r.ok());
    // The disposal on 20 March comes 20 days after the acquisition, under 30, so it depreciates
    // nothing and takes no written-off amount with it.
    EXPECT_EQ(byId(r, 2).BROJMES, 0);
    EXPECT_EQ(byId(r, 2).SADOTPIS, Money());
    EXPECT_EQ(byId(r, 2).RASHOTP, Money());
    // The investment counts from the disposal's date with both ends included, 12 days of March and
    // 8 of April, on the one unit kept.
    EXPECT_EQ(byId(r, 3).BROJMES, 20);
    // R(1 x 20 / 365 x 1000 x 25 / 100) = R(13.6986...)
    EXPECT_EQ(byId(r, 3).SADOTPIS, m("13.70"));
}

TEST(CardWalk, Investment)
{
    Card card;
    card.acquire(dt(2023, 1, 1), 2, "1000");
    CardItem& inv = card.invest(dt(2023, 6, 30), "500", "20");
    inv.P_OTPVRED = m("5");
    inv.P_SADOTPIS = m("5");
    card.add(kind::kDepreciation, dt(2023, 12, 31), "20");
    const CardWalkResult r = walk(card);
    ASSERT_TRUE(r.ok());
    // The investment's period is January to June: 2 × 1000 × 20% × 6/12 = 200 on the value before
    // it, after which each unit is worth 1000 + 500 = 1500; the entered P_OTPVRED and P_SADOTPIS
    // are cleared.
    const CardItem& i = byId(r, 2);
    EXPECT_EQ(i.BROJMES, 6);
    EXPECT_EQ(i.KOL, 2);
    EXPECT_EQ(i.PRNABVRED, m("1000"));
    EXPECT_EQ(i.SADOTPIS, m("200"));
    EXPECT_EQ(i.NABVRED, m("1500"));
    EXPECT_EQ(i.OTPVRED, m("200"));
    EXPECT_EQ(i.P_OTPVRED, Money());
    EXPECT_EQ(i.P_SADOTPIS, Money());
    // The depreciation then uses 1500: 2 × 1500 × 20% × 6/12 = 300, so the row holds 200 + 300 =
    // 500, and its VRDOK is the last item's kind.
    const CardItem& d = byId(r, 3);
    EXPECT_EQ(d.BROJMES, 6);
    EXPECT_EQ(d.PRNABVRED, m("1500"));
    EXPECT_EQ(d.SADOTPIS, m("300"));
    EXPECT_EQ(r.asset.NABVRED, m("1500"));
    EXPECT_EQ(r.asset.OTPVRED, m("500"));
    EXPECT_EQ(r.asset.VRDOK, kind::kDepreciation);
}

TEST(CardWalk, InvestmentDepreciatesItsPeriodWhole)
{
    Card card;
    card.acquire(dt(2023, 1, 1), 1, "1000", "1000");
    card.invest(dt(2023, 12, 31), "100", "20");
    const CardWalkResult r = walk(card);
    ASSERT_TRUE(r.ok());
    // The 12 months up to the investment are depreciated in full at 20% of 1000, which is 200,
    // though the 1000 was already written off, so the row ends at 1200.
    EXPECT_EQ(byId(r, 2).SADOTPIS, m("200"));
    EXPECT_EQ(r.asset.OTPVRED, m("1200"));
}

TEST(CardWalk, AppraisalWithoutRateStopsDepreciationUntilTheNextAppraisal)
{
    Card card;
    card.acquire(dt(2023, 1, 1), 3, "1000");
    // The walk clears the SADOTPIS and P_OTPVRED of 9 entered here, and its KOEF of 0 is passed on
    // to the depreciation and disposal that follow.
    CardItem& ap = card.appraise(dt(2023, 3, 31), "800", "100", "0");
    ap.SADOTPIS = m("9");
    ap.P_OTPVRED = m("9");
    card.add(kind::kDepreciation, dt(2023, 6, 30), "20");
    card.dispose(dt(2023, 9, 30), 1, "20");
    card.invest(dt(2023, 10, 31), "100", "12");
    card.appraise(dt(2023, 11, 30), "900", "300", "10");
    card.add(kind::kDepreciation, dt(2023, 12, 31), "10");
    const CardWalkResult r = walk(card);
    ASSERT_TRUE(r.ok());

    const CardItem& a1 = byId(r, 2);
    EXPECT_EQ(a1.PRNABVRED, m("1000"));
    EXPECT_EQ(a1.NABVRED, m("800"));  // entered values stay
    EXPECT_EQ(a1.OTPVRED, m("100"));
    EXPECT_EQ(a1.SADOTPIS, Money());
    EXPECT_EQ(a1.P_OTPVRED, Money());
    EXPECT_EQ(a1.BROJMES, 3);

    // Though entered at 20, the depreciation and disposal after the rateless appraisal get KOEF
    // rewritten to 0 and depreciate nothing; the investment keeps its own 12.
    const CardItem& d1 = byId(r, 3);
    EXPECT_EQ(d1.SADOTPIS, Money());
    EXPECT_EQ(d1.KOEF, rate("0"));
    EXPECT_EQ(d1.PRNABVRED, m("800"));
    EXPECT_EQ(d1.OTPVRED, m("100"));

    // The disposal of one of three units takes a third of the appraised 100 written off, 33.33,
    // leaving 66.67.
    const CardItem& disp = byId(r, 4);
    EXPECT_EQ(disp.SADOTPIS, Money());
    EXPECT_EQ(disp.KOEF, rate("0"));
    EXPECT_EQ(disp.RASHOTP, m("33.33"));
    EXPECT_EQ(disp.OTPVRED, m("66.67"));

    // R(2 units x 1/12 x 800 x 12%)
    const CardItem& inv = byId(r, 5);
    EXPECT_EQ(inv.SADOTPIS, m("16"));
    EXPECT_EQ(inv.KOEF, rate("12"));

    // R(2 x 1/12 x 900 x 10%) after the second appraisal
    const CardItem& d2 = byId(r, 7);
    EXPECT_EQ(d2.KOEF, rate("10"));
    EXPECT_EQ(d2.SADOTPIS, m("15"));
    // The row takes the second appraisal's 900 and its 300 written off, plus the 15 depreciated
    // after it.
    EXPECT_EQ(r.asset.NABVRED, m("900"));
    EXPECT_EQ(r.asset.OTPVRED, m("315"));
    EXPECT_EQ(r.asset.KOMRASHOD, 1);
}

TEST(CardWalk, AppraisalWithNothingOnHandLeavesNoValue)
{
    Card card;
    card.acquire(dt(2023, 1, 1), 1, "1000");
    card.dispose(dt(2023, 6, 30), 1, "0");
    card.appraise(dt(2023, 9, 30), "500", "100", "10");
    const CardWalkResult r = walk(card);
    ASSERT_TRUE(r.ok());
    // With every unit disposed of, the appraisal keeps its entered 500 but has KOL 0, and the row
    // is left with no value and nothing written off.
    EXPECT_EQ(byId(r, 3).KOL, 0);
    EXPECT_EQ(byId(r, 3).NABVRED, m("500"));
    EXPECT_EQ(r.asset.NABVRED, Money());
    EXPECT_EQ(r.asset.OTPVRED, Money());
    EXPECT_EQ(r.asset.RASHODOVAN, 1);
}

TEST(CardWalk, OtherKindsArePassedOverButNameTheLastDocument)
{
    Card card;
    card.acquire(dt(2022, 1, 1), 1, "1200");
    card.add(kind::kDepreciation, dt(2022, 12, 31), "10");
    CardItem& reval = card.add(kind::kRevaluation, dt(2023, 6, 30), "1.5");
    reval.NABVRED = m("5000");
    reval.KOL = 9;
    card.add(kind::kDepreciation, dt(2023, 12, 31), "10");
    CardItem& tax = card.add(kind::kTaxDepreciation, dt(2024, 1, 15));
    tax.BRDOK = 44;
    const CardWalkResult r = walk(card);
    ASSERT_TRUE(r.ok());
    // Index 2 is the revaluation and index 4 the tax depreciation. Both are left as given, and the
    // revaluation's NABVRED and KOL do not reach the depreciation after it, which still uses 1200.
    EXPECT_FALSE(r.items[2].changed);
    EXPECT_FALSE(r.items[4].changed);
    EXPECT_EQ(byId(r, 4).BROJMES, 12);  // counted from the first depreciation
    EXPECT_EQ(byId(r, 4).PRNABVRED, m("1200"));
    // Two depreciations of 10% of 1200 for 12 months, 120 each.
    EXPECT_EQ(r.asset.OTPVRED, m("240"));
    // VRDOK and BRDOK name the tax depreciation, the last item, while DATPROM stays at the last
    // depreciation's date.
    EXPECT_EQ(r.asset.VRDOK, kind::kTaxDepreciation);
    EXPECT_EQ(r.asset.BRDOK, 44);
    EXPECT_EQ(r.asset.DATPROM, dt(2023, 12, 31));
}

TEST(CardWalk, CardOrder)
{
    Card card;
    // Given out of order on purpose.
    CardItem& late = card.add(kind::kDepreciation, dt(2023, 12, 31), "12");
    late.BRDOK = 9;
    CardItem& early = card.add(kind::kDepreciation, dt(2023, 12, 31), "24");
    early.BRDOK = 5;
    card.add(kind::kDepreciation, dt(2023, 6, 10), "12");
    card.acquire(dt(2023, 6, 10), 1, "1200");
    const CardWalkResult r = walk(card);
    ASSERT_TRUE(r.ok());
    ASSERT_EQ(r.items.size(), 4u);
    EXPECT_EQ(r.items[0].item.OSKARTID, 4);  // acquisition before a depreciation of its date
    EXPECT_EQ(r.items[1].item.OSKARTID, 3);
    EXPECT_EQ(r.items[2].item.OSKARTID, 2);  // same date and kind: lower BRDOK first
    EXPECT_EQ(r.items[3].item.OSKARTID, 1);
    // Depreciating on the acquisition's own day counts one month, 1200 × 12% / 12 = 12. The next
    // counts June to December, 7 months, at 24%, which is 168. The last starts from 12 + 168 = 180
    // and, falling on the same day as the one before it, counts no months.
    EXPECT_EQ(byId(r, 3).BROJMES, 1);
    EXPECT_EQ(byId(r, 3).SADOTPIS, m("12"));
    EXPECT_EQ(byId(r, 2).PROTPVRED, m("12"));
    EXPECT_EQ(byId(r, 2).BROJMES, 7);
    EXPECT_EQ(byId(r, 1).PROTPVRED, m("180"));
    EXPECT_EQ(byId(r, 1).BROJMES, 0);
    EXPECT_EQ(r.asset.VRDOK, kind::kDepreciation);
    // BRDOK comes from the last walked item, not from the item added last.
    EXPECT_EQ(r.asset.BRDOK, 9);
}

TEST(CardWalk, DisposedQuantityCountsToTheEndAndRestartsWithANewAcquisition)
{
    Card card;
    card.acquire(dt(2023, 1, 1), 5, "100");
    card.dispose(dt(2023, 3, 31), 2, "0");
    card.invest(dt(2023, 4, 30), "10", "0");
    card.appraise(dt(2023, 5, 31), "150", "0", "10");
    card.dispose(dt(2023, 6, 30), 1, "0");
    const CardWalkResult r = walk(card);
    ASSERT_TRUE(r.ok());
    // KOM stays at the five acquired while KOMRASHOD sums the disposals, 2 + 1; the second
    // disposal sees 5 - 2 = 3 on hand.
    EXPECT_EQ(r.asset.KOM, 5);
    EXPECT_EQ(r.asset.KOMRASHOD, 3);
    EXPECT_EQ(byId(r, 5).KOL, 3);

    // A later acquisition starts the row again: quantity, disposed count, value and dates come
    // from it alone.
    card.acquire(dt(2024, 1, 1), 4, "80");
    const CardWalkResult again = walk(card);
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again.asset.KOM, 4);
    EXPECT_EQ(again.asset.KOMRASHOD, 0);
    EXPECT_EQ(again.asset.NABVRED, m("80"));
    EXPECT_EQ(again.asset.DATNAB, dt(2024, 1, 1));
    EXPECT_EQ(again.asset.RASHODOVAN, 0);
}

TEST(CardWalk, Refusals)
{
    struct Case {
        const char* what;
        // The card is held by value, so each case keeps its own copy of the items.
        Card card;
        CardWalkError error;
        int item;
    };
    std::vector<Case> cases;
    {
        Card c;
        c.add(kind::kDepreciation, dt(2023, 1, 31), "10");
        c.acquire(dt(2023, 2, 1), 1, "100");
        // The depreciation comes first by date, before anything opens the card, so item 1 is
        // refused.
        cases.push_back({"movement before the acquisition", c, CardWalkError::NoOpeningState, 1});
    }
    {
        Card c;
        c.add(kind::kRevaluation, dt(2023, 1, 1), "2");
        c.invest(dt(2023, 1, 31), "10", "10");
        // A revaluation does not open the card, so the investment after it, item 2, is refused.
        cases.push_back({"only a revaluation before", c, CardWalkError::NoOpeningState, 2});
    }
    {
        Card c;
        c.acquire(dt(2023, 1, 1), 2, "100");
        c.dispose(dt(2023, 6, 30), 3, "10");
        cases.push_back({"more than on hand", c, CardWalkError::NothingOnHand, 2});
    }
    {
        Card c;
        c.acquire(dt(2023, 1, 1), 2, "100");
        c.dispose(dt(2023, 6, 30), 2, "10");
        c.dispose(dt(2023, 9, 30), 1, "10").KOL = 2;  // stale quantity on the item
        // The walk goes by its own running quantity, zero after the second disposal, not by the
        // KOL on the item.
        cases.push_back({"after everything is gone", c, CardWalkError::NothingOnHand, 3});
    }
    AssetRow row;
    row.NABVRED = m("55");
    row.KOM = 2;
    // On a refusal the walk gives no items and hands the row back as passed, so row is filled in
    // to tell it from a default one.
    for (const Case& c : cases) {
        const CardWalkResult r = walk(c.card, PeriodMode::Months, row);
        EXPECT_EQ(r.error, c.error) << c.what;
        EXPECT_EQ(r.errorItem, c.item) << c.what;
        EXPECT_TRUE(r.items.empty()) << c.what;
        EXPECT_EQ(r.asset, row) << c.what;
        EXPECT_FALSE(r.assetChanged) << c.what;
    }
    // The second text names the given asset in brackets; the first does not use it.
    EXPECT_EQ(cardWalkErrorText(CardWalkError::NoOpeningState, "OS-1"),
              "Greska : osnovno sredstvo nema pocetno stanje!");
    EXPECT_EQ(cardWalkErrorText(CardWalkError::NothingOnHand, "OS-1"),
              "Greska : pokusaj rashoda osnovnog sredstva: [OS-1] kog nema na stanju!");
}

TEST(CardWalk, CardWithoutAnOpeningKeepsTheRow)
{
    AssetRow row;
    row.NABVRED = m("10");
    row.OTPVRED = m("2");
    row.KOM = 1;
    row.DATNAB = dt(2020, 5, 5);
    row.VRDOK = 200;
    row.BRDOK = 4;
    Card none;
    Card onlyRevaluation;
    onlyRevaluation.add(kind::kRevaluation, dt(2023, 1, 1), "2");
    // With no items, or only a revaluation, the walk is not refused and the row comes back as
    // given; Refusals shows a refusal needs a later movement with no opening before it.
    for (const Card* c : {&none, &onlyRevaluation}) {
        const CardWalkResult r = walk(*c, PeriodMode::Months, row);
        EXPECT_TRUE(r.ok());
        EXPECT_EQ(r.asset, row);
        EXPECT_FALSE(r.assetChanged);
        for (const WalkedItem& w : r.items)
            EXPECT_FALSE(w.changed);
    }
}

// A card with every kind, partial and full disposals, stops and restarts.
Card everyKind()
{
    Card card;
    card.acquire(dt(2021, 3, 10), 6, "1234.56", "100.01").P_OTPVRED = m("50");
    card.add(kind::kDepreciation, dt(2021, 12, 31), "14.285");
    card.dispose(dt(2022, 4, 14), 2, "14.285");
    card.invest(dt(2022, 5, 20), "99.99", "14.285");
    card.add(kind::kRevaluation, dt(2022, 6, 1), "1.2");
    card.appraise(dt(2022, 7, 1), "1500", "700", "0");
    card.add(kind::kDepreciation, dt(2022, 12, 31), "14.285");
    card.appraise(dt(2023, 2, 1), "1400", "800", "33.3");
    card.add(kind::kDepreciation, dt(2023, 12, 31), "33.3");
    card.dispose(dt(2024, 2, 15), 1, "33.3");
    card.add(kind::kDepreciation, dt(2024, 12, 31), "33.3");
    // Six acquired, then 2, 1 and 3 disposed, so the last disposal takes every unit left.
    card.dispose(dt(2025, 3, 31), 3, "33.3");
    return card;
}

TEST(CardWalk, WalkingTheResultAgainChangesNothing)
{
    for (PeriodMode mode : {PeriodMode::Months, PeriodMode::Days}) {
        const CardWalkResult first = walk(everyKind(), mode);
        ASSERT_TRUE(first.ok());
        EXPECT_TRUE(first.assetChanged);
        EXPECT_EQ(first.asset.RASHODOVAN, 1);
        EXPECT_EQ(first.asset.KOMRASHOD, 6);

        // The walked items and row are fed back as stored; walking its own result must mark
        // nothing changed and give equal items and row, in months and in days alike.
        const CardWalkResult second = walk(stored(first), mode, first.asset);
        ASSERT_TRUE(second.ok());
        EXPECT_FALSE(second.assetChanged);
        EXPECT_EQ(second.asset, first.asset);
        ASSERT_EQ(second.items.size(), first.items.size());
        for (std::size_t i = 0; i < first.items.size(); ++i) {
            EXPECT_FALSE(second.items[i].changed) << i;
            EXPECT_EQ(second.items[i].item, first.items[i].item) << i;
        }
    }
}

TEST(CardWalk, FirstWalkAfterAddingItemsEqualsTheSecond)
{
    Card card;
    card.acquire(dt(2023, 1, 1), 4, "1000");
    card.add(kind::kDepreciation, dt(2023, 12, 31), "10");
    card.dispose(dt(2024, 6, 30), 1, "10").KOL = 4;
    const CardWalkResult walked = walk(card);
    ASSERT_TRUE(walked.ok());

    // Items as the picker adds them: KOL is the asset's KOM, the rest zeros.
    Card grown = stored(walked);
    CardItem& full = grown.dispose(dt(2025, 3, 31), 3, "10");
    full.KOL = 4;  // three are on hand
    const int fullId = full.OSKARTID;
    // The new ids are 103 and 104. By date the new depreciation falls at index 3 and the new
    // disposal at index 4, after the three walked before.
    grown.add(kind::kDepreciation, dt(2024, 12, 31), "10").KOL = 4;

    const CardWalkResult first = walk(grown, PeriodMode::Months, walked.asset);
    ASSERT_TRUE(first.ok());
    ASSERT_EQ(first.items.size(), 5u);
    EXPECT_FALSE(first.items[1].changed);  // before the new items
    EXPECT_FALSE(first.items[2].changed);
    EXPECT_TRUE(first.items[3].changed);
    EXPECT_TRUE(first.items[4].changed);
    const CardItem& disposal = byId(first, fullId);
    EXPECT_EQ(disposal.KOL, 3);
    EXPECT_EQ(disposal.NABVRED, Money());  // every unit on hand went
    EXPECT_EQ(disposal.OTPVRED, Money());
    EXPECT_EQ(first.asset.RASHODOVAN, 1);
    // KOMRASHOD adds the new 3 to the earlier 1, and RASHODOVAN is set since no unit is left.
    EXPECT_EQ(first.asset.KOMRASHOD, 4);

    // Walking the first result again changes nothing, so a single walk after adding items already
    // gives the settled card.
    const CardWalkResult second = walk(stored(first), PeriodMode::Months, first.asset);
    ASSERT_TRUE(second.ok());
    EXPECT_FALSE(second.assetChanged);
    ASSERT_EQ(second.items.size(), first.items.size());
    for (std::size_t i = 0; i < second.items.size(); ++i) {
        EXPECT_FALSE(second.items[i].changed) << i;
        EXPECT_EQ(second.items[i].item, first.items[i].item) << i;
    }
}

}  // namespace
