#pragma once

#include <QDate>
#include <QString>

#include <optional>

// The ready-made periods of the date-range frame, as a pure function of
// today, the business year and the company's VAT period kind.

namespace os::forms {

enum class DatePreset {
    Today,               // "Danas..."
    Yesterday,           // "Juce..."
    UpToFrom,            // "Do pocetnog...": To := From
    CurrentWeek,         // "Tekuca nedelja..."
    CurrentMonth,        // "Tekuci mesec..."
    PreviousMonth,       // "Prethodni mesec..."
    Month,               // "Mesec..." -> "01 - Januar" ... "12 - Decembar"
    FirstHalfOfMonth,    // "Prva polovina meseca..."
    SecondHalfOfMonth,   // "Druga polovina meseca..."
    PreviousVatPeriod,   // "Prethodni VUZ period"
    CurrentVatPeriod,    // "Tekuci VUZ period"
    CurrentYear,         // "Tekuca godina..."
    NoLimit,             // "Bez ogranicenja..."
    DaysBack,            // "Dana unazad..."
};

struct DatePresetInput {
    QDate today;
    // Parameter "godina" (the months of "Mesec...").
    int parameterYear = 0;
    // The logged-in business year ("Tekuca godina...").
    int loginYear = 0;
    // FIRMA.VUZ_OBVEZNIK = 1: quarterly VAT periods, else monthly.
    bool quarterlyVat = false;
    // The frame's From date now (for "Do pocetnog..."); invalid when empty.
    QDate currentFrom;
    // 1..12 for Month.
    int month = 0;
    // Days for DaysBack.
    int days = 0;
};

// An invalid date is an empty edit (no limit on that side).
struct DateRange {
    QDate from;
    QDate to;
    bool operator==(const DateRange&) const = default;
};

DateRange datePreset(DatePreset preset, const DatePresetInput& input);

// The menu item's tag: the item shows only while at least that many date
// toolbars are visible. "Dana unazad..." and the month sub-menu always show.
int datePresetTag(DatePreset preset);
bool datePresetVisible(DatePreset preset, int visibleToolbars);

// The caption of the menu item.
QString datePresetCaption(DatePreset preset);
// "01 - Januar" ... "12 - Decembar".
QString monthCaption(int month);

// The number typed for "Dana unazad...": digits only, else nullopt.
std::optional<int> parseDaysBack(const QString& text);

}  // namespace os::forms
