/*
 * Implements exact decimals and the conversions from the Value variant to plain types. A Decimal
 * is an int64 scaled by 10^scale, and rescaled() is what equality, toInt and toDecimal rely on.
 * Each conversion returns nullopt for NULL, accepts a set of compatible alternatives and throws
 * Error for the rest. The text forms use ISO dates and 24-hour times, and nowTimestamp reads the
 * local clock.
 */
#include "fb/value.h"

#include <cmath>
#include <cstdio>
#include <ctime>

#include "fb/error.h"

namespace os::fb {

namespace {

// Returns 1 for n of zero or less; pow10(3) gives 1000.
std::int64_t pow10(int n)
{
    std::int64_t p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

}  // namespace

Decimal Decimal::rescaled(int newScale) const
{
    if (newScale == scale)
        return *this;
    if (newScale > scale)
        return {value * pow10(newScale - scale), newScale};
    const std::int64_t div = pow10(scale - newScale);
    // Integer division truncates toward zero, so the remainder has the sign of value; a remainder
    // of at least half the divisor moves the quotient one step away from zero. For example,
    // (-125,2) at scale 1 gives div 10, q -12 and r -5, and since 10 >= 10 the result is (-13,1).
    std::int64_t q = value / div;
    const std::int64_t r = value % div;
    if (2 * (r < 0 ? -r : r) >= div)
        q += value < 0 ? -1 : 1;
    return {q, newScale};
}

bool operator==(const Decimal& a, const Decimal& b)
{
    // Comparing at the larger scale loses no digits: (15,1) and (150,2) both become 150 at scale 2
    // and are equal.
    const int s = std::max(a.scale, b.scale);
    return a.rescaled(s).value == b.rescaled(s).value;
}

std::string Decimal::toString() const
{
    const bool neg = value < 0;
    // Magnitude as unsigned so that INT64_MIN survives.
    unsigned long long mag = neg ? 0ULL - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
    std::string digits = std::to_string(mag);
    if (scale > 0) {
        // Zeros are padded so that a digit stands before the point: value 5 at scale 2 gives "5",
        // then "005", then "0.05".
        if (static_cast<int>(digits.size()) <= scale)
            digits.insert(0, static_cast<std::size_t>(scale) + 1 - digits.size(), '0');
        digits.insert(digits.size() - static_cast<std::size_t>(scale), ".");
    }
    return (neg ? "-" : "") + digits;
}

std::optional<Decimal> Decimal::parse(const std::string& text)
{
    std::size_t i = 0;
    // Only leading spaces are skipped, followed by an optional sign.
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool neg = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        neg = text[i++] == '-';
    std::int64_t v = 0;
    int scale = 0;
    bool dot = false, any = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        // Only the first dot counts; a second one fails the digit test. Each digit after the dot
        // adds to scale, so "12.50" gives (1250,2) with the trailing zero kept.
        if (c == '.' && !dot) {
            dot = true;
            continue;
        }
        // A space ends the number, and after it only spaces may follow, so "1 2" is refused.
        if (c == ' ')
            break;
        if (c < '0' || c > '9')
            return std::nullopt;
        // The value is refused once another digit could pass INT64_MAX, even where the final digit
        // would still fit.
        if (v > (INT64_MAX - 9) / 10)
            return std::nullopt;
        v = v * 10 + (c - '0');
        any = true;
        if (dot)
            ++scale;
    }
    for (; i < text.size(); ++i)
        if (text[i] != ' ')
            return std::nullopt;
    // Text with no digits, such as "-" or ".", gives nullopt.
    if (!any)
        return std::nullopt;
    return Decimal{neg ? -v : v, scale};
}

std::optional<std::int64_t> toInt(const Value& v)
{
    if (auto p = std::get_if<std::int64_t>(&v))
        return *p;
    if (isNull(v))
        return std::nullopt;
    if (auto p = std::get_if<bool>(&v))
        return *p ? 1 : 0;
    // Rounding is half away from zero, so 2.5 gives 3 and -2.5 gives -3; llround below rounds
    // doubles the same way.
    if (auto p = std::get_if<Decimal>(&v))
        return p->rescaled(0).value;
    if (auto p = std::get_if<double>(&v))
        return static_cast<std::int64_t>(std::llround(*p));
    // Strings are read as decimals, so "7.6" gives 8; other strings, dates, times and bytes reach
    // the throw.
    if (auto p = std::get_if<std::string>(&v)) {
        if (auto d = Decimal::parse(*p))
            return d->rescaled(0).value;
    }
    throw Error("Vrednost nije ceo broj");
}

std::optional<double> toDouble(const Value& v)
{
    if (isNull(v))
        return std::nullopt;
    if (auto p = std::get_if<double>(&v))
        return *p;
    if (auto p = std::get_if<std::int64_t>(&v))
        return static_cast<double>(*p);
    // The division goes through double, so large or long decimals lose exactness.
    if (auto p = std::get_if<Decimal>(&v))
        return static_cast<double>(p->value) / static_cast<double>(pow10(p->scale));
    if (auto p = std::get_if<bool>(&v))
        return *p ? 1.0 : 0.0;
    if (auto p = std::get_if<std::string>(&v)) {
        try {
            // stod throws when there is no number, and that case falls through to the throw.
            return std::stod(*p);
        } catch (...) {
            // Not a number: refused just below.
        }
    }
    throw Error("Vrednost nije broj");
}

std::optional<Decimal> toDecimal(const Value& v, int scale)
{
    if (isNull(v))
        return std::nullopt;
    if (auto p = std::get_if<Decimal>(&v))
        return p->rescaled(scale);
    if (auto p = std::get_if<std::int64_t>(&v))
        return Decimal{*p, 0}.rescaled(scale);
    if (auto p = std::get_if<double>(&v))
        return Decimal{static_cast<std::int64_t>(std::llround(*p * static_cast<double>(pow10(scale)))), scale};
    if (auto p = std::get_if<std::string>(&v)) {
        if (auto d = Decimal::parse(*p))
            return d->rescaled(scale);
    }
    throw Error("Vrednost nije decimalni broj");
}

std::string dateToIso(const Date& d)
{
    // Sixteen bytes hold the year, month and day form with its terminator.
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", static_cast<int>(d.year()), static_cast<unsigned>(d.month()),
                  static_cast<unsigned>(d.day()));
    return buf;
}

std::optional<std::string> toText(const Value& v)
{
    struct Visitor {
        std::optional<std::string> operator()(std::monostate) const { return std::nullopt; }
        // Bools print as "1" and "0", matching what toInt gives for them.
        std::optional<std::string> operator()(bool b) const { return b ? "1" : "0"; }
        std::optional<std::string> operator()(std::int64_t i) const { return std::to_string(i); }
        std::optional<std::string> operator()(const Decimal& d) const { return d.toString(); }
        std::optional<std::string> operator()(double d) const
        {
            char buf[64];
            // %.15g prints up to 15 significant digits, so 0.1 comes out as "0.1".
            std::snprintf(buf, sizeof buf, "%.15g", d);
            return std::string(buf);
        }
        std::optional<std::string> operator()(const std::string& s) const { return s; }
        std::optional<std::string> operator()(const Date& d) const { return dateToIso(d); }
        std::optional<std::string> operator()(const Time& t) const
        {
            char buf[16];
            // Fractions of a second are not printed.
            std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.hours, t.minutes, t.seconds);
            return std::string(buf);
        }
        std::optional<std::string> operator()(const Timestamp& t) const
        {
            // The timestamp reuses the Time branch, joined to the date by one space.
            return dateToIso(t.date) + " " + *(*this)(t.time);
        }
        std::optional<std::string> operator()(const Bytes& b) const { return b.data; }
    };
    return std::visit(Visitor{}, v);
}

std::optional<Date> toDate(const Value& v)
{
    if (isNull(v))
        return std::nullopt;
    if (auto p = std::get_if<Date>(&v))
        return *p;
    if (auto p = std::get_if<Timestamp>(&v))
        return p->date;
    if (auto p = std::get_if<std::string>(&v)) {
        int y, m, d;
        // Single-digit months and days are accepted, and so is text after the day; ok() then
        // rejects impossible values such as month 13.
        if (std::sscanf(p->c_str(), "%d-%d-%d", &y, &m, &d) == 3) {
            Date r{std::chrono::year(y), std::chrono::month(static_cast<unsigned>(m)), std::chrono::day(static_cast<unsigned>(d))};
            if (r.ok())
                return r;
        }
    }
    throw Error("Vrednost nije datum");
}

std::optional<Timestamp> toTimestamp(const Value& v)
{
    if (isNull(v))
        return std::nullopt;
    if (auto p = std::get_if<Timestamp>(&v))
        return *p;
    // A date widens to a timestamp at midnight.
    if (auto p = std::get_if<Date>(&v))
        return Timestamp{*p, {}};
    throw Error("Vrednost nije vremenski trenutak");
}

Timestamp nowTimestamp()
{
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm tm{};
    // localtime_r uses the local time zone; tm_year counts from 1900 and tm_mon from 0, hence the
    // corrections below, and fractions stay 0.
    localtime_r(&t, &tm);
    Timestamp ts;
    ts.date = Date{std::chrono::year(tm.tm_year + 1900), std::chrono::month(static_cast<unsigned>(tm.tm_mon + 1)),
                   std::chrono::day(static_cast<unsigned>(tm.tm_mday))};
    ts.time = {tm.tm_hour, tm.tm_min, tm.tm_sec, 0};
    return ts;
}

}  // namespace os::fb
