/*
 * Implements ReportValue, a tagged value (null, boolean, exact decimal number, text or date-time)
 * used by report expressions, with conversions from database values and to text, number and
 * boolean. Arithmetic widens fb::Decimal operands to 128-bit integers, so products and rescaling
 * cannot overflow on the way. It then narrows the result back to 64 bits with rounding, and a
 * result that still does not fit becomes null. Null or unsuitable operands mostly give null rather
 * than an error.
 */
#include "reports/engine/reportvalue.h"


#include <cmath>
#include <limits>

namespace os::reports {

namespace {

// Holds unscaled decimal values during arithmetic, wide enough for the product of two int64
// values.
__extension__ typedef __int128 Wide;

// Repeated multiplication; an n of zero or less gives 1.
Wide pow10(int n)
{
    Wide p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}

bool fits(Wide v)
{
    return v <= std::numeric_limits<std::int64_t>::max() && v >= std::numeric_limits<std::int64_t>::min();
}

// Rounds a wide value with `scale` decimals down to at most maxScale
// decimals, halves away from zero; nullopt when it does not fit.
std::optional<fb::Decimal> narrowed(Wide v, int scale, int maxScale)
{
    // Example: v = 12345 with scale 4 and maxScale 2 gives div 100, q 123 and r 45; 90 < 100 gives
    // 1.23. v = -12350 gives q -123 and r -50; 100 >= 100 moves it away from zero to -1.24.
    if (scale > maxScale) {
        const Wide div = pow10(scale - maxScale);
        Wide q = v / div;
        const Wide r = v % div;
        if (2 * (r < 0 ? -r : r) >= div)
            q += v < 0 ? -1 : 1;
        v = q;
        scale = maxScale;
    }
    // A value still too large for int64 then loses decimals one at a time by truncation, not
    // rounding; only with no decimals left does it become null.
    while (!fits(v) && scale > 0) {
        v /= 10;
        --scale;
    }
    if (!fits(v))
        return std::nullopt;
    return fb::Decimal{static_cast<std::int64_t>(v), scale};
}

ReportValue numberOrNull(std::optional<fb::Decimal> d)
{
    return d ? ReportValue::number(*d) : ReportValue();
}

QDateTime toQDateTime(const fb::Date& d, const fb::Time& t)
{
    const QDate date(static_cast<int>(d.year()), static_cast<int>(static_cast<unsigned>(d.month())),
                     static_cast<int>(static_cast<unsigned>(d.day())));
    // Dividing fractions by 10 gives milliseconds, so fractions count ten-thousandths of a second.
    return QDateTime(date, QTime(t.hours, t.minutes, t.seconds, t.fractions / 10));
}

}  // namespace

ReportValue ReportValue::boolean(bool b)
{
    ReportValue v;
    v.kind_ = Kind::Boolean;
    v.bool_ = b;
    return v;
}

ReportValue ReportValue::number(const fb::Decimal& d)
{
    ReportValue v;
    v.kind_ = Kind::Number;
    v.number_ = d;
    return v;
}

ReportValue ReportValue::text(const QString& s)
{
    ReportValue v;
    v.kind_ = Kind::Text;
    v.text_ = s;
    return v;
}

ReportValue ReportValue::dateTime(const QDateTime& dt)
{
    ReportValue v;
    v.kind_ = Kind::DateTime;
    v.dateTime_ = dt;
    return v;
}

ReportValue ReportValue::fromDb(const fb::Value& value)
{
    if (auto b = std::get_if<bool>(&value))
        return boolean(*b);
    if (auto i = std::get_if<std::int64_t>(&value))
        return integer(*i);
    if (auto d = std::get_if<fb::Decimal>(&value))
        return number(*d);
    // A finite double is scaled by 10^8 and rounded to kReportDivisionScale decimals. When the
    // scaled value reaches about 9.2e18, near the int64 limit, it is instead rounded to a whole
    // number; 1e12 takes that path. Infinities and NaN give null.
    if (auto f = std::get_if<double>(&value)) {
        if (!std::isfinite(*f))
            return {};
        const long double scaled = static_cast<long double>(*f) * 1e8L;
        if (std::fabs(scaled) >= 9.2e18L)
            return number({static_cast<std::int64_t>(std::llroundl(*f)), 0});
        return number({static_cast<std::int64_t>(std::llroundl(scaled)), kReportDivisionScale});
    }
    if (auto s = std::get_if<std::string>(&value))
        return text(QString::fromStdString(*s));
    if (auto bytes = std::get_if<fb::Bytes>(&value))
        return text(QString::fromStdString(bytes->data));
    if (auto d = std::get_if<fb::Date>(&value))
        return dateTime(toQDateTime(*d, {}));
    // Time-of-day values become "HH:mm:ss" text, dropping fractions, while dates become midnight
    // date-times.
    if (auto t = std::get_if<fb::Time>(&value))
        return text(QTime(t->hours, t->minutes, t->seconds).toString(QStringLiteral("HH:mm:ss")));
    if (auto ts = std::get_if<fb::Timestamp>(&value))
        return dateTime(toQDateTime(ts->date, ts->time));
    return {};
}

bool ReportValue::toBool() const
{
    switch (kind_) {
    case Kind::Boolean: return bool_;
    case Kind::Number: return number_.value != 0;
    // Any non-empty text, "0" and "False" included, is true.
    case Kind::Text: return !text_.isEmpty();
    case Kind::DateTime: return dateTime_.isValid();
    case Kind::Null: break;
    }
    return false;
}

fb::Decimal ReportValue::toDecimal() const
{
    if (kind_ == Kind::Number)
        return number_;
    if (kind_ == Kind::Boolean)
        return {bool_ ? 1 : 0, 0};
    if (kind_ == Kind::Text) {
        if (auto d = fb::Decimal::parse(text_.trimmed().toStdString()))
            return *d;
    }
    // Null, date-time and unparsable text all give a default-constructed Decimal.
    return {};
}

QString ReportValue::toString() const
{
    switch (kind_) {
    case Kind::Null: return {};
    case Kind::Boolean: return bool_ ? QStringLiteral("True") : QStringLiteral("False");
    case Kind::Text: return text_;
    case Kind::DateTime:
        // A date-time at exactly midnight prints as the date alone.
        if (dateTime_.time() == QTime(0, 0))
            return dateTime_.date().toString(QStringLiteral("dd.MM.yyyy"));
        return dateTime_.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    case Kind::Number: {
        // Division leaves many decimals; show only those that mean something.
        fb::Decimal d = number_;
        // Trailing zeros are stripped only down to two decimals: value 150000000 at scale 8
        // becomes 150 at scale 2. Values with two or fewer decimals are left as they are.
        while (d.scale > 0 && d.value % 10 == 0 && d.scale > 2) {
            d.value /= 10;
            --d.scale;
        }
        return QString::fromStdString(d.toString());
    }
    }
    return {};
}

ReportValue operator+(const ReportValue& a, const ReportValue& b)
{
    using K = ReportValue::Kind;
    // Text on either side concatenates the string forms, and a null prints as empty, so null + "a"
    // gives "a".
    if (a.kind_ == K::Text || b.kind_ == K::Text)
        return ReportValue::text(a.toString() + b.toString());
    if (a.isNull() || b.isNull())
        return {};
    if (a.kind_ == K::DateTime && b.isNumber())
        return ReportValue::dateTime(a.dateTime_.addDays(b.toDecimal().rescaled(0).value));
    const fb::Decimal x = a.toDecimal(), y = b.toDecimal();
    const int s = std::max(x.scale, y.scale);
    // Both values are aligned to the larger scale: 1.5 (15, 1) + 2.25 (225, 2) gives 150 + 225 =
    // 375 at scale 2, i.e. 3.75. With maxScale equal to s, only the overflow trimming can apply.
    return numberOrNull(narrowed(Wide(x.value) * pow10(s - x.scale) + Wide(y.value) * pow10(s - y.scale), s, s));
}

ReportValue operator-(const ReportValue& a, const ReportValue& b)
{
    using K = ReportValue::Kind;
    if (a.isNull() || b.isNull() || a.kind_ == K::Text || b.kind_ == K::Text)
        return {};
    if (a.kind_ == K::DateTime && b.kind_ == K::DateTime)
        return ReportValue::integer(b.dateTime_.daysTo(a.dateTime_));
    if (a.kind_ == K::DateTime && b.isNumber())
        return ReportValue::dateTime(a.dateTime_.addDays(-b.toDecimal().rescaled(0).value));
    // Subtraction is addition of the negation, so an int64-minimum subtrahend, which cannot be
    // negated, gives null.
    return a + b.negated();
}

ReportValue operator*(const ReportValue& a, const ReportValue& b)
{
    if (a.isNull() || b.isNull() || a.isText() || b.isText())
        return {};
    const fb::Decimal x = a.toDecimal(), y = b.toDecimal();
    // Scales add: 1.5 × 2.25 is 15 × 225 = 3375 at scale 3, then rounded to at most
    // kReportDivisionScale decimals.
    return numberOrNull(narrowed(Wide(x.value) * Wide(y.value), x.scale + y.scale, kReportDivisionScale));
}

ReportValue operator/(const ReportValue& a, const ReportValue& b)
{
    if (a.isNull() || b.isNull() || a.isText() || b.isText())
        return {};
    const fb::Decimal x = a.toDecimal(), y = b.toDecimal();
    if (y.value == 0)
        return {};
    // x / y with kReportDivisionScale + 1 decimals, then rounded to the scale.
    const int s = kReportDivisionScale + 1;
    // Raising x by 10^(s - x.scale + y.scale) makes the integer quotient x/y with s decimals,
    // truncated toward zero. narrowed then rounds that extra digit half away from zero, so 1/3
    // gives threes to kReportDivisionScale decimals.
    const Wide num = Wide(x.value) * pow10(s - x.scale + y.scale);
    return numberOrNull(narrowed(num / Wide(y.value), s, kReportDivisionScale));
}

ReportValue ReportValue::negated() const
{
    // Booleans negate logically; text, date-time and null give null.
    if (kind_ != Kind::Number)
        return kind_ == Kind::Boolean ? boolean(!bool_) : ReportValue();
    if (number_.value == std::numeric_limits<std::int64_t>::min())
        return {};
    return number({-number_.value, number_.scale});
}

int ReportValue::compare(const ReportValue& a, const ReportValue& b)
{
    if (a.isNull() || b.isNull())
        return (a.isNull() ? 0 : 1) - (b.isNull() ? 0 : 1);
    if (a.kind_ == Kind::DateTime && b.kind_ == Kind::DateTime)
        return a.dateTime_ < b.dateTime_ ? -1 : (b.dateTime_ < a.dateTime_ ? 1 : 0);
    // Numbers and booleans compare exactly after aligning scales, so true equals 1 and 1.50 equals
    // 1.5.
    if ((a.isNumber() || a.kind_ == Kind::Boolean) && (b.isNumber() || b.kind_ == Kind::Boolean)) {
        const fb::Decimal x = a.toDecimal(), y = b.toDecimal();
        const int s = std::max(x.scale, y.scale);
        const Wide l = Wide(x.value) * pow10(s - x.scale), r = Wide(y.value) * pow10(s - y.scale);
        return l < r ? -1 : (r < l ? 1 : 0);
    }
    // Any other pairing, such as text with a number, compares the string forms code unit by code
    // unit, so "10" sorts before "9".
    const int c = QString::compare(a.toString(), b.toString());
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace os::reports
