/*
 * Tests Money, a fixed-point amount held as whole units, along with the helpers roundMoney and
 * formatMoney. The cases fix one unit as a ten-thousandth: fromUnits(26750) is 2.675 and
 * fromCents(100) is 1.00. Rounding to cents sends exact halves towards positive infinity, from
 * doubles, Decimals and parsed text alike. Sums and mulDiv stay exact, and values the units cannot
 * hold are refused with standard exceptions.
 */
#include "base/money.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using os::base::Money;
using os::base::formatMoney;
using os::base::roundMoney;
using os::fb::Decimal;

// Halves go upward, not away from zero: 2.675 gives 2.68 but -2.675 gives -2.67. Values such as
// 2.675 and 1.005 are rounded as their decimal text although the double lies slightly below.
TEST(Money, RoundMoneyTurnsExactHalvesUpward)
{
    struct Case {
        double in;
        double out;
    };
    const std::vector<Case> cases = {
        {2.675, 2.68},   {1.005, 1.01},   {-2.675, -2.67},      {0.125, 0.13},
        {-0.125, -0.12}, {2.674, 2.67},   {-2.676, -2.68},      {0.0, 0.0},
        {1.0049, 1.0},   {123456789.015, 123456789.02}, {-0.005, 0.0},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(roundMoney(c.in), c.out) << c.in;
        EXPECT_EQ(Money::fromDouble(c.in).rounded(), Money::fromDouble(c.out)) << c.in;
    }
    // A negative amount that rounds to zero gives a plain zero, with no sign bit.
    EXPECT_FALSE(std::signbit(roundMoney(-0.001)));
    // At four decimals a 64-bit count holds at most about 9.22e14, so 1e15 + 0.5 is returned
    // unrounded.
    EXPECT_DOUBLE_EQ(roundMoney(1.0e15 + 0.5), 1.0e15 + 0.5);  // beyond the fixed-point range
}

TEST(Money, FormatsWithThousandSeparatorsAndNoNegativeZero)
{
    struct Case {
        Money value;
        QString text;
    };
    // formatMoney rounds to cents before grouping, so 999.995 carries into "1,000.00". -0.005
    // rounds up to zero and prints without a sign, while -0.0051 gives "-0.01".
    const std::vector<Case> cases = {
        {Money::fromDouble(1234567.891), "1,234,567.89"},
        {Money::fromDouble(-1234.5), "-1,234.50"},
        {Money::fromDouble(999.995), "1,000.00"},
        {Money::fromDouble(123456), "123,456.00"},
        {Money::fromDouble(100), "100.00"},
        {Money::fromDouble(0.07), "0.07"},
        {Money::fromDouble(-0.004), "0.00"},
        {Money::fromDouble(-0.005), "0.00"},
        {Money::fromDouble(-0.0051), "-0.01"},
        {Money(), "0.00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatMoney(c.value), c.text) << c.value.units();
    EXPECT_EQ(formatMoney(-0.0), "0.00");
    EXPECT_EQ(formatMoney(-2.675), "-2.67");
}

TEST(Money, DecimalConversions)
{
    struct Case {
        Decimal in;
        std::int64_t units;
    };
    // A Decimal is a value with a scale, meaning value times ten to the minus scale. {1234567, 6}
    // is 12345.67 units, which rounds up to 12346. {-15, 5} is -1.5 units, which goes up to -1. A
    // scale of -2 multiplies, so {3, -2} is 300, or 3,000,000 units.
    const std::vector<Case> cases = {
        {{12345, 2}, 1234500},     // 123.45 from a NUMERIC(18,2)
        {{-7, 0}, -70000},
        {{1234567, 6}, 12346},     // 1.234567: fifth decimal rounds
        {{5, 5}, 1},               // 0.00005: a half goes up
        {{-5, 5}, 0},              // -0.00005: up is towards zero
        {{-15, 5}, -1},
        {{3, -2}, 3000000},        // 300
    };
    for (const auto& c : cases)
        EXPECT_EQ(Money::fromDecimal(c.in).units(), c.units) << c.in.toString();

    // toDecimal rounds 26750 units (2.675) to 268 at scale 2 and -2.675 to -267. A wider scale
    // pads, so 12345 units become 1234500 at scale 6.
    EXPECT_EQ(Money::fromUnits(26750).toDecimal(2), (Decimal{268, 2}));
    EXPECT_EQ(Money::fromUnits(-26750).toDecimal(2), (Decimal{-267, 2}));
    EXPECT_EQ(Money::fromUnits(26750).toDecimal(2).scale, 2);
    EXPECT_EQ(Money::fromUnits(-12345).toDecimal(4), (Decimal{-12345, 4}));
    EXPECT_EQ(Money::fromUnits(12345).toDecimal(6), (Decimal{1234500, 6}));
    for (std::int64_t units : {0LL, 1LL, -1LL, 123456789LL, -99999999999LL})
        EXPECT_EQ(Money::fromDecimal(Money::fromUnits(units).toDecimal(4)).units(), units);
}

TEST(Money, Parse)
{
    struct Case {
        QString text;
        std::optional<std::int64_t> units;
    };
    // A comma is taken only as a thousands separator before the dot, so "1.000,5" is refused.
    // "0.123456" rounds to 1235 units, and twenty digits exceed the unit range.
    const std::vector<Case> cases = {
        {"1,234.56", 12345600}, {"-0.5", -5000},      {"+3", 30000},      {" 7 ", 70000},
        {"0.123456", 1235},     {"-0.00005", 0},      {".5", 5000},       {"", std::nullopt},
        {"-", std::nullopt},    {"1.2.3", std::nullopt}, {"12a", std::nullopt}, {"1.000,5", std::nullopt},
        {"99999999999999999999", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto m = Money::parse(c.text);
        EXPECT_EQ(m ? std::optional<std::int64_t>(m->units()) : std::nullopt, c.units) << c.text.toStdString();
    }
}

TEST(Money, ArithmeticStaysExact)
{
    Money sum;
    // Ten additions of 0.1 come to exactly 1.00 because each is 1000 units.
    for (int i = 0; i < 10; ++i)
        sum += Money::fromDouble(0.1);
    EXPECT_EQ(sum, Money::fromCents(100));
    EXPECT_EQ(-Money::fromCents(5) + Money::fromCents(7) - Money::fromCents(2), Money());
    EXPECT_EQ(Money::fromCents(250) * 3, Money::fromCents(750));

    // Depreciation of 1,000.00 at 15 % for 5 of 12 months.
    const Money yearly = Money::fromCents(100000).times(Decimal{15, 2});
    EXPECT_EQ(yearly, Money::fromCents(15000));
    EXPECT_EQ(yearly.mulDiv(5, 12), Money::fromUnits(625000));
    EXPECT_EQ(Money::fromCents(10000).mulDiv(1, 3), Money::fromUnits(333333));
    EXPECT_EQ(Money::fromCents(20000).mulDiv(1, 3), Money::fromUnits(666667));
    EXPECT_EQ(Money::fromUnits(-1).mulDiv(1, 2), Money());
    EXPECT_EQ(Money::fromUnits(1).mulDiv(-1, 2), Money());
    EXPECT_EQ(Money::fromUnits(3).mulDiv(1, -2), Money::fromUnits(-1));
    EXPECT_LT(Money::fromCents(-1), Money());
}

TEST(Money, RefusesWhatItCannotHold)
{
    const Money max = Money::fromUnits(std::numeric_limits<std::int64_t>::max());
    // One unit past the maximum overflows, and negating the minimum overflows because its
    // magnitude exceeds the maximum.
    EXPECT_THROW(max + Money::fromUnits(1), std::overflow_error);
    EXPECT_THROW(-Money::fromUnits(std::numeric_limits<std::int64_t>::min()), std::overflow_error);
    EXPECT_THROW(max * 2, std::overflow_error);
    EXPECT_EQ(max.mulDiv(2, 2), max);  // the intermediate product is wider
    // A zero divisor is a domain error. NaN is an invalid argument, and 1e300 or a Decimal at the
    // 64-bit maximum overflows once it is scaled to units.
    EXPECT_THROW(Money::fromCents(1).mulDiv(1, 0), std::domain_error);
    EXPECT_THROW(Money::fromDouble(std::nan("")), std::invalid_argument);
    EXPECT_THROW(Money::fromDouble(1e300), std::overflow_error);
    EXPECT_THROW(Money::fromDecimal(Decimal{std::numeric_limits<std::int64_t>::max(), 0}), std::overflow_error);
}

}  // namespace
