/*
 * Money keeps a 64-bit count of ten-thousandths, and its integer arithmetic runs in 128 bits: it
 * widens, computes exactly, rounds through divHalfUp wherever it divides, and returns through
 * narrow(), which throws std::overflow_error outside the int64 range. Parsing, decimal conversion
 * and formatting all share that rounding, so an exact half always moves towards +infinity. The
 * double overloads of roundMoney and formatMoney use Money below 9e14 and switch to long double
 * arithmetic above it.
 */
#include "base/money.h"

#include <QLocale>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace os::base {

namespace {

// A 128-bit integer, wide enough that a product of two int64 values cannot overflow before
// narrow() checks it.
__extension__ typedef __int128 Wide;

std::int64_t narrow(Wide v)
{
    if (v > std::numeric_limits<std::int64_t>::max() || v < std::numeric_limits<std::int64_t>::min())
        throw std::overflow_error("amount out of range");
    return static_cast<std::int64_t>(v);
}

Wide pow10(int n)
{
    Wide p = 1;
    for (int i = 0; i < n; ++i) {
        p *= 10;
        // Stops once the power passes 10000 times the int64 maximum (from n = 23 on), so a large
        // exponent throws instead of growing without bound.
        if (p > Wide(std::numeric_limits<std::int64_t>::max()) * 10000)
            throw std::overflow_error("amount out of range");
    }
    return p;
}

Wide floorDiv(Wide a, Wide b)
{
    // C++ division truncates towards zero; the correction turns it into floor, e.g. -7 / 2 gives
    // -3, then -4.
    Wide q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

// a / b to the nearest integer, exact halves upward (towards +infinity).
Wide divHalfUp(Wide a, Wide b)
{
    // Making the divisor positive keeps the half-shift below pointing towards +infinity.
    if (b < 0) {
        a = -a;
        b = -b;
    }
    // floor((2a + b) / 2b) equals floor(a/b + 1/2): a = 26750, b = 100 gives 53600 / 200 = 268,
    // and a = -26750 gives -53400 / 200 = -267.
    return floorDiv(2 * a + b, 2 * b);
}

}  // namespace

Money Money::fromCents(std::int64_t cents)
{
    return Money(narrow(Wide(cents) * 100));
}

Money Money::fromDouble(double value)
{
    if (!std::isfinite(value))
        throw std::invalid_argument("amount is not a number");
    const long double scaled = static_cast<long double>(value) * kUnitsPerOne;
    // Keeps the scaled value just under the int64 limit, so llroundl cannot overflow.
    if (std::fabs(scaled) >= 9.2e18L)
        throw std::overflow_error("amount out of range");
    return Money(std::llroundl(scaled));
}

Money Money::fromDecimal(const fb::Decimal& value)
{
    if (value.scale <= kDecimals)
        return Money(narrow(Wide(value.value) * pow10(kDecimals - value.scale)));
    return Money(narrow(divHalfUp(value.value, pow10(value.scale - kDecimals))));
}

std::optional<Money> Money::parse(const QString& text)
{
    const QString t = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+')))
        negative = t[i++] == QLatin1Char('-');
    Wide digits = 0;
    int decimals = 0;
    bool point = false, any = false;
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        // Commas are skipped only before the point. A comma after it, like a second point, fails
        // the digit test and gives nullopt.
        if (c == QLatin1Char(',') && !point)
            continue;
        if (c == QLatin1Char('.') && !point) {
            point = true;
            continue;
        }
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        // Caps the digits before the next multiply; anything that large could never narrow anyway.
        if (digits > Wide(std::numeric_limits<std::int64_t>::max()) * 1000)
            return std::nullopt;
        digits = digits * 10 + (c.unicode() - '0');
        any = true;
        if (point)
            ++decimals;
    }
    if (!any || decimals > 18)
        return std::nullopt;
    if (negative)
        digits = -digits;
    try {
        if (decimals <= kDecimals)
            return Money(narrow(digits * pow10(kDecimals - decimals)));
        // "-1,234.56789" gives -123456789 with five decimals; divHalfUp(-123456789, 10) =
        // -12345679 units, i.e. -1234.5679.
        return Money(narrow(divHalfUp(digits, pow10(decimals - kDecimals))));
    } catch (const std::overflow_error&) {
        return std::nullopt;
    }
}

double Money::toDouble() const
{
    return static_cast<double>(static_cast<long double>(units_) / kUnitsPerOne);
}

fb::Decimal Money::toDecimal(int scale) const
{
    if (scale >= kDecimals)
        return {narrow(Wide(units_) * pow10(scale - kDecimals)), scale};
    return {narrow(divHalfUp(units_, pow10(kDecimals - scale))), scale};
}

Money Money::rounded() const
{
    // 26750 units (2.675) become 268 cents, then 26800 units.
    return Money(narrow(divHalfUp(units_, 100) * 100));
}

QString Money::toString() const
{
    // Rounding before the sign test is what prevents "-0.00": -40 units round to 0 cents, so the
    // sign is dropped.
    const std::int64_t cents = narrow(divHalfUp(units_, 100));
    const bool negative = cents < 0;
    // The magnitude is computed in unsigned arithmetic, so negating cannot overflow.
    const unsigned long long mag =
        negative ? 0ULL - static_cast<unsigned long long>(cents) : static_cast<unsigned long long>(cents);
    QString whole = QString::number(mag / 100);
    // Inserts from the right: "1234567" becomes "1234,567", then "1,234,567".
    for (qsizetype pos = whole.size() - 3; pos > 0; pos -= 3)
        whole.insert(pos, QLatin1Char(','));
    const QString fraction = QStringLiteral("%1").arg(mag % 100, 2, 10, QLatin1Char('0'));
    return (negative ? QStringLiteral("-") : QString()) + whole + QLatin1Char('.') + fraction;
}

Money Money::operator-() const
{
    // Negating in 128 bits makes the int64 minimum throw instead of wrapping.
    return Money(narrow(-Wide(units_)));
}

Money& Money::operator+=(Money other)
{
    units_ = narrow(Wide(units_) + other.units_);
    return *this;
}

Money& Money::operator-=(Money other)
{
    units_ = narrow(Wide(units_) - other.units_);
    return *this;
}

Money Money::mulDiv(std::int64_t numerator, std::int64_t denominator) const
{
    if (denominator == 0)
        throw std::domain_error("division by zero");
    // The product is formed in 128 bits before dividing: 1.00 × 1/3 is divHalfUp(10000, 3) = 3333
    // units.
    return Money(narrow(divHalfUp(Wide(units_) * numerator, denominator)));
}

Money Money::times(const fb::Decimal& factor) const
{
    // A negative scale means the factor's value times 10^-scale. Otherwise 1.00 × {15, 1} is 10000
    // × 15 / 10 = 15000 units.
    if (factor.scale < 0)
        return Money(narrow(Wide(units_) * factor.value * pow10(-factor.scale)));
    return Money(narrow(divHalfUp(Wide(units_) * factor.value, pow10(factor.scale))));
}

double roundMoney(double value)
{
    if (!std::isfinite(value))
        return value;
    // 9e14 × 10000 stays under fromDouble's 9.2e18 limit.
    if (std::fabs(value) < 9.0e14)
        return Money::fromDouble(value).rounded().toDouble();
    // Beyond the fixed-point range: halves upward in extended precision.
    const long double x = static_cast<long double>(value) * 100.0L;
    return static_cast<double>(std::floor(x + 0.5L) / 100.0L);
}

QString formatMoney(Money value)
{
    return value.toString();
}

QString formatMoney(double value)
{
    if (!std::isfinite(value))
        return QString::number(value);
    if (std::fabs(value) < 9.0e14)
        return Money::fromDouble(value).toString();
    // Default options clear the C locale's omitted group separator, so large amounts are still
    // grouped with commas.
    QLocale grouped = QLocale::c();
    grouped.setNumberOptions(QLocale::DefaultNumberOptions);
    return grouped.toString(roundMoney(value), 'f', 2);
}

}  // namespace os::base
