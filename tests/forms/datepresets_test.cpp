/*
 * Checks the date-range rules behind the date preset menu as pure functions. datePreset turns a
 * preset plus a DatePresetInput (today, parameter year, login year, quarterly VAT flag, month, day
 * count, current from-date) into a from/to DateRange. Separate calls decide which presets show for
 * 0, 1 or 2 visible toolbars, parse the day-count text and build month captions. Each table case
 * carries a label, and a failing case prints that label with the actual and expected ranges.
 */
#include <gtest/gtest.h>

#include <vector>

#include "forms/datepresets.h"

using namespace os::forms;

namespace {

// Short builder so each row of the case table fits on one line.
QDate d(int y, int m, int day)
{
    return QDate(y, m, day);
}

std::string show(const DateRange& r)
{
    // Invalid dates print as "-". The NoLimit preset and an empty from-date produce them, so an
    // open range reads "- .. -".
    auto one = [](const QDate& x) { return x.isValid() ? x.toString("dd.MM.yyyy").toStdString() : std::string("-"); };
    return one(r.from) + " .. " + one(r.to);
}

}  // namespace

TEST(DatePresets, Table)
{
    // month and days default to 0, and loginYear defaults to 2026, the year of wed. Only the cases
    // that need other values spell them out.
    struct Case {
        const char* what;
        DatePreset preset;
        QDate today;
        bool quarterly;
        DateRange expected;
        int month = 0;
        int days = 0;
        int loginYear = 2026;
    };
    const QDate wed(2026, 12, 16);   // a Wednesday
    const QDate sun(2026, 12, 20);   // a Sunday
    // Traced examples. DaysBack 30 from 16 December 2026 gives 16 November to 16 December. Month 2
    // takes the parameter year 2024, not today's year, so February ends on the 29th. CurrentYear
    // ends at today when loginYear is today's year, but covers the whole of 2024 when loginYear is
    // 2024. A quarterly PreviousVatPeriod on 30 September, the quarter's own last day, still
    // returns April to June.
    const std::vector<Case> cases = {
        {"today", DatePreset::Today, wed, false, {wed, wed}},
        {"yesterday over the new year", DatePreset::Yesterday, d(2026, 1, 1), false, {d(2025, 12, 31), d(2025, 12, 31)}},
        {"week from Wednesday", DatePreset::CurrentWeek, wed, false, {d(2026, 12, 14), wed}},
        {"week on a Sunday", DatePreset::CurrentWeek, sun, false, {d(2026, 12, 14), sun}},
        {"week on a Monday", DatePreset::CurrentWeek, d(2026, 12, 14), false, {d(2026, 12, 14), d(2026, 12, 14)}},
        {"current month", DatePreset::CurrentMonth, wed, false, {d(2026, 12, 1), wed}},
        {"previous month", DatePreset::PreviousMonth, d(2026, 3, 31), false, {d(2026, 2, 1), d(2026, 2, 28)}},
        {"previous month in January", DatePreset::PreviousMonth, d(2026, 1, 10), false,
         {d(2025, 12, 1), d(2025, 12, 31)}},
        {"leap February", DatePreset::PreviousMonth, d(2028, 3, 5), false, {d(2028, 2, 1), d(2028, 2, 29)}},
        {"month of the parameter year", DatePreset::Month, wed, false, {d(2024, 2, 1), d(2024, 2, 29)}, 2},
        {"first half", DatePreset::FirstHalfOfMonth, d(2026, 2, 20), false, {d(2026, 2, 1), d(2026, 2, 15)}},
        {"second half", DatePreset::SecondHalfOfMonth, d(2026, 2, 3), false, {d(2026, 2, 16), d(2026, 2, 28)}},
        {"VAT month", DatePreset::CurrentVatPeriod, wed, false, {d(2026, 12, 1), d(2026, 12, 31)}},
        {"VAT quarter", DatePreset::CurrentVatPeriod, d(2026, 8, 15), true, {d(2026, 7, 1), d(2026, 9, 30)}},
        {"previous VAT month", DatePreset::PreviousVatPeriod, d(2026, 5, 15), false,
         {d(2026, 4, 1), d(2026, 4, 30)}},
        {"previous VAT month in January", DatePreset::PreviousVatPeriod, d(2026, 1, 15), false,
         {d(2025, 12, 1), d(2025, 12, 31)}},
        {"previous VAT quarter", DatePreset::PreviousVatPeriod, d(2026, 5, 15), true,
         {d(2026, 1, 1), d(2026, 3, 31)}},
        {"previous VAT quarter at its last day", DatePreset::PreviousVatPeriod, d(2026, 9, 30), true,
         {d(2026, 4, 1), d(2026, 6, 30)}},
        {"previous VAT quarter in January", DatePreset::PreviousVatPeriod, d(2026, 1, 2), true,
         {d(2025, 10, 1), d(2025, 12, 31)}},
        {"year is the business year", DatePreset::CurrentYear, wed, false, {d(2026, 1, 1), wed}},
        {"an earlier business year", DatePreset::CurrentYear, wed, false, {d(2024, 1, 1), d(2024, 12, 31)}, 0, 0,
         2024},
        {"no limit", DatePreset::NoLimit, wed, false, {}},
        {"days back", DatePreset::DaysBack, wed, false, {d(2026, 11, 16), wed}, 0, 30},
        {"zero days back", DatePreset::DaysBack, wed, false, {wed, wed}, 0, 0},
    };
    for (const Case& c : cases) {
        DatePresetInput in;
        in.today = c.today;
        // parameterYear is the same 2024 for every case, so only presets that read it, such as
        // Month, see a year other than today's.
        in.parameterYear = 2024;
        in.loginYear = c.loginYear;
        in.quarterlyVat = c.quarterly;
        in.month = c.month;
        in.days = c.days;
        const DateRange got = datePreset(c.preset, in);
        EXPECT_EQ(got, c.expected) << c.what << ": " << show(got) << " instead of " << show(c.expected);
    }
}

// UpToFrom ignores today and copies the current from-date into both ends. With no from-date it
// yields the empty, unlimited range.
TEST(DatePresets, UpToFromCopiesTheFromDate)
{
    DatePresetInput in;
    in.today = QDate(2026, 12, 16);
    in.currentFrom = QDate(2026, 3, 1);
    EXPECT_EQ(datePreset(DatePreset::UpToFrom, in), (DateRange{in.currentFrom, in.currentFrom}));
    in.currentFrom = {};
    EXPECT_EQ(datePreset(DatePreset::UpToFrom, in), DateRange{});
}

TEST(DatePresets, VisibilityByToolbarCount)
{
    struct Case {
        DatePreset preset;
        bool withNone, withOne, withTwo;
    };
    // Range presets such as CurrentMonth and CurrentYear need both toolbars, and Today and NoLimit
    // need at least one. UpToFrom, PreviousVatPeriod and DaysBack show even when no toolbar is
    // visible.
    const std::vector<Case> cases = {
        {DatePreset::Today, false, true, true},
        {DatePreset::NoLimit, false, true, true},
        {DatePreset::UpToFrom, true, true, true},
        {DatePreset::CurrentMonth, false, false, true},
        {DatePreset::CurrentYear, false, false, true},
        {DatePreset::PreviousVatPeriod, true, true, true},
        {DatePreset::DaysBack, true, true, true},
    };
    for (const Case& c : cases) {
        // The preset's caption is printed so a failing row names its preset.
        EXPECT_EQ(datePresetVisible(c.preset, 0), c.withNone) << datePresetCaption(c.preset).toStdString();
        EXPECT_EQ(datePresetVisible(c.preset, 1), c.withOne) << datePresetCaption(c.preset).toStdString();
        EXPECT_EQ(datePresetVisible(c.preset, 2), c.withTwo) << datePresetCaption(c.preset).toStdString();
    }
}

TEST(DatePresets, DaysBackAcceptsDigitsOnly)
{
    struct Case {
        const char* text;
        std::optional<int> expected;
    };
    // Only plain decimal digits are accepted, and leading zeros are fine ("007" is 7). Signs,
    // surrounding spaces, exponent forms, an empty text and a value beyond int's range all give
    // nullopt.
    const std::vector<Case> cases = {
        {"0", 0}, {"30", 30}, {"007", 7}, {"", std::nullopt}, {"-5", std::nullopt}, {"+5", std::nullopt},
        {" 5", std::nullopt}, {"5 ", std::nullopt}, {"1e3", std::nullopt}, {"99999999999", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseDaysBack(QString::fromLatin1(c.text)), c.expected) << "'" << c.text << "'";
    // The month number is padded to two digits and followed by the month's name.
    EXPECT_EQ(monthCaption(1), "01 - Januar");
    EXPECT_EQ(monthCaption(12), "12 - Decembar");
}
