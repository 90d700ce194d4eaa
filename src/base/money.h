#pragma once

#include <QString>

#include <compare>
#include <cstdint>
#include <optional>

#include "fb/value.h"

namespace os::base {

// An amount as a whole number of ten-thousandths: the precision of the card
// walk. Amounts stored in the database have two decimals; every computed
// amount passes through rounded() (two decimals, exact halves upward:
// 2.675 -> 2.68, -2.675 -> -2.67) before it is stored.
//
// Arithmetic that would leave the int64 range throws std::overflow_error.
class Money {
public:
    static constexpr int kDecimals = 4;
    static constexpr std::int64_t kUnitsPerOne = 10000;

    constexpr Money() = default;

    static constexpr Money fromUnits(std::int64_t tenThousandths) { return Money(tenThousandths); }
    static Money fromCents(std::int64_t cents);
    // The nearest ten-thousandth; throws std::invalid_argument for NaN and
    // infinities, std::overflow_error out of range.
    static Money fromDouble(double value);
    // Exact for up to four decimals, else to the nearest ten-thousandth with
    // exact halves upward.
    static Money fromDecimal(const fb::Decimal& value);
    // "-1,234.5678": optional sign, thousand separators ignored, decimal
    // point "."; more than four decimals round halves upward. nullopt for
    // anything else, including an empty text.
    static std::optional<Money> parse(const QString& text);

    constexpr std::int64_t units() const { return units_; }
    double toDouble() const;
    // Fewer than four decimals round halves upward.
    fb::Decimal toDecimal(int scale = 2) const;

    // Two decimals, exact halves upward.
    Money rounded() const;
    // "###,###,##0.00" of the rounded amount; never "-0.00".
    QString toString() const;

    constexpr bool isZero() const { return units_ == 0; }

    Money operator-() const;
    Money& operator+=(Money other);
    Money& operator-=(Money other);
    friend Money operator+(Money a, Money b) { return a += b; }
    friend Money operator-(Money a, Money b) { return a -= b; }
    friend Money operator*(Money a, std::int64_t factor) { return a.mulDiv(factor, 1); }
    friend Money operator*(std::int64_t factor, Money a) { return a.mulDiv(factor, 1); }

    // this × numerator / denominator in one step, to the nearest
    // ten-thousandth with exact halves upward. Throws std::domain_error for
    // a zero denominator.
    Money mulDiv(std::int64_t numerator, std::int64_t denominator) const;
    // this × factor (a rate, a quantity with decimals), rounded the same way.
    Money times(const fb::Decimal& factor) const;

    friend constexpr bool operator==(Money, Money) = default;
    friend constexpr auto operator<=>(Money, Money) = default;

private:
    constexpr explicit Money(std::int64_t units) : units_(units) {}
    std::int64_t units_ = 0;
};

// Two decimals, exact halves upward: RoundMoney(2.675) = 2.68,
// RoundMoney(1.005) = 1.01, RoundMoney(-2.675) = -2.67.
inline Money roundMoney(Money value) { return value.rounded(); }
double roundMoney(double value);

// "###,###,##0.00"; never "-0.00".
QString formatMoney(Money value);
QString formatMoney(double value);

}  // namespace os::base
