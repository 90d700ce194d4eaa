/*
 * Computes the date-range frame's ready-made periods from the plain values in DatePresetInput,
 * without touching widgets or the database, together with each menu item's tag, visibility rule,
 * caption and the parsing of the days-back number. Month and VAT-period bounds come from the
 * anonymous helpers. A side with no limit is returned as an invalid QDate, so NoLimit and a bad
 * Month both yield an empty range.
 */
#include "forms/datepresets.h"

#include "base/textutil.h"

namespace os::forms {

namespace {

QDate monthStart(const QDate& d)
{
    return QDate(d.year(), d.month(), 1);
}

QDate monthEnd(const QDate& d)
{
    return QDate(d.year(), d.month(), d.daysInMonth());
}

// The VAT period holding d: its month, or its quarter.
DateRange vatPeriodOf(const QDate& d, bool quarterly)
{
    if (!quarterly)
        return {monthStart(d), monthEnd(d)};
    // Rounds the month down to its quarter's first month: August (8) gives (7 / 3) * 3 + 1 = 7, so
    // the period is July 1 to September 30.
    const int first = (d.month() - 1) / 3 * 3 + 1;
    const QDate from(d.year(), first, 1);
    // Two months after the quarter's first day is the quarter's last month, whose last day closes
    // the range.
    return {from, monthEnd(from.addMonths(2))};
}

}  // namespace

DateRange datePreset(DatePreset preset, const DatePresetInput& in)
{
    const QDate& today = in.today;
    switch (preset) {
    case DatePreset::Today:
        return {today, today};
    case DatePreset::Yesterday:
        return {today.addDays(-1), today.addDays(-1)};
    case DatePreset::UpToFrom:
        return {in.currentFrom, in.currentFrom};
    case DatePreset::CurrentWeek:
        // dayOfWeek runs from 1 (Monday) to 7, so a Wednesday steps back two days to Monday; the
        // range ends today, not on Sunday.
        return {today.addDays(1 - today.dayOfWeek()), today};
    case DatePreset::CurrentMonth:
        return {monthStart(today), today};
    case DatePreset::PreviousMonth: {
        // Starting from the first of the month means addMonths never has to clamp a day such as
        // the 31st.
        const QDate prev = monthStart(today).addMonths(-1);
        return {prev, monthEnd(prev)};
    }
    case DatePreset::Month: {
        const QDate from(in.parameterYear, in.month, 1);
        // A year or month outside the calendar (parameterYear still 0, or month 13) makes the date
        // invalid, and the result is an empty range, i.e. no limit.
        if (!from.isValid())
            return {};
        return {from, monthEnd(from)};
    }
    case DatePreset::FirstHalfOfMonth:
        return {monthStart(today), QDate(today.year(), today.month(), 15)};
    case DatePreset::SecondHalfOfMonth:
        return {QDate(today.year(), today.month(), 16), monthEnd(today)};
    case DatePreset::PreviousVatPeriod: {
        // The period before the current one, across the new year in January.
        const DateRange current = vatPeriodOf(today, in.quarterlyVat);
        // Example, quarterly, today January 15: the current period starts January 1, the day
        // before is December 31 of the previous year, so the result is October 1 to December 31.
        return vatPeriodOf(current.from.addDays(-1), in.quarterlyVat);
    }
    case DatePreset::CurrentVatPeriod:
        return vatPeriodOf(today, in.quarterlyVat);
    case DatePreset::CurrentYear:
        // Only a business year equal to today's year ends today; any other login year gives its
        // whole calendar year.
        if (in.loginYear == today.year())
            return {QDate(today.year(), 1, 1), today};
        return {QDate(in.loginYear, 1, 1), QDate(in.loginYear, 12, 31)};
    case DatePreset::NoLimit:
        return {};
    case DatePreset::DaysBack:
        // Counts in.days back from today: days = 7 on March 10 gives March 3 to March 10.
        return {today.addDays(-in.days), today};
    }
    // Reached only for a value outside the enumerators, since each enumerator returns above.
    return {};
}

int datePresetTag(DatePreset preset)
{
    switch (preset) {
    case DatePreset::Today:
    case DatePreset::Yesterday:
    case DatePreset::NoLimit:
        // Tag 1 items need at least one visible date toolbar and tag 2 items two; items falling to
        // the default get tag 0 and show even with none.
        return 1;
    case DatePreset::CurrentWeek:
    case DatePreset::CurrentMonth:
    case DatePreset::PreviousMonth:
    case DatePreset::FirstHalfOfMonth:
    case DatePreset::SecondHalfOfMonth:
    case DatePreset::CurrentYear:
        return 2;
    default:
        return 0;
    }
}

bool datePresetVisible(DatePreset preset, int visibleToolbars)
{
    // These two show whatever their tag.
    if (preset == DatePreset::DaysBack || preset == DatePreset::Month)
        return true;
    return visibleToolbars >= datePresetTag(preset);
}

QString datePresetCaption(DatePreset preset)
{
    switch (preset) {
    case DatePreset::Today: return QStringLiteral("Danas...");
    case DatePreset::Yesterday: return QStringLiteral("Juce...");
    case DatePreset::UpToFrom: return QStringLiteral("Do pocetnog...");
    case DatePreset::CurrentWeek: return QStringLiteral("Tekuca nedelja...");
    case DatePreset::CurrentMonth: return QStringLiteral("Tekuci mesec...");
    case DatePreset::PreviousMonth: return QStringLiteral("Prethodni mesec...");
    case DatePreset::Month: return QStringLiteral("Mesec...");
    case DatePreset::FirstHalfOfMonth: return QStringLiteral("Prva polovina meseca...");
    case DatePreset::SecondHalfOfMonth: return QStringLiteral("Druga polovina meseca...");
    case DatePreset::PreviousVatPeriod: return QStringLiteral("Prethodni VUZ period");
    case DatePreset::CurrentVatPeriod: return QStringLiteral("Tekuci VUZ period");
    case DatePreset::CurrentYear: return QStringLiteral("Tekuca godina...");
    case DatePreset::NoLimit: return QStringLiteral("Bez ogranicenja...");
    case DatePreset::DaysBack: return QStringLiteral("Dana unazad...");
    }
    return {};
}

QString monthCaption(int month)
{
    static const char* names[] = {"Januar", "Februar", "Mart",     "April",   "Maj",      "Jun",
                                  "Jul",    "Avgust",  "Septembar", "Oktobar", "Novembar", "Decembar"};
    // Month 3 gives "03 - Mart": the number padded to two digits, then the name at index month -
    // 1.
    if (month < 1 || month > 12)
        return {};
    return QStringLiteral("%1 - %2").arg(month, 2, 10, QLatin1Char('0')).arg(QLatin1String(names[month - 1]));
}

std::optional<int> parseDaysBack(const QString& text)
{
    // At most six digits keeps the toInt result within 999999, well inside int.
    if (!base::isAllDigits(text) || text.size() > 6)
        return std::nullopt;
    return text.toInt();
}

}  // namespace os::forms
