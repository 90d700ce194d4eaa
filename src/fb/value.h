#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace os::fb {

// An exact decimal: value x 10^-scale (scale = number of decimals).
struct Decimal {
    std::int64_t value = 0;
    int scale = 0;

    // Same number expressed with another count of decimals; rounding halves
    // away from zero when decimals are dropped.
    Decimal rescaled(int newScale) const;
    std::string toString() const;
    static std::optional<Decimal> parse(const std::string& text);
    // Equal in value, whatever the scales.
    friend bool operator==(const Decimal& a, const Decimal& b);
};

using Date = std::chrono::year_month_day;

// Time of day with Firebird's precision of 1/10000 second.
struct Time {
    int hours = 0, minutes = 0, seconds = 0, fractions = 0;
    friend bool operator==(const Time&, const Time&) = default;
};

struct Timestamp {
    Date date;
    Time time;
    friend bool operator==(const Timestamp&, const Timestamp&) = default;
};

// Binary blobs carry their bytes; text blobs and strings are UTF-8.
struct Bytes {
    std::string data;
    friend bool operator==(const Bytes&, const Bytes&) = default;
};

// A column or parameter value. monostate is SQL NULL.
using Value = std::variant<std::monostate, bool, std::int64_t, Decimal, double, std::string, Date, Time, Timestamp, Bytes>;

inline bool isNull(const Value& v) { return std::holds_alternative<std::monostate>(v); }

// Conversions used by result rows; they throw Error when a value cannot be
// read as the asked type (NULL reads as nullopt).
std::optional<std::int64_t> toInt(const Value& v);
std::optional<double> toDouble(const Value& v);
std::optional<Decimal> toDecimal(const Value& v, int scale);
std::optional<std::string> toText(const Value& v);
std::optional<Date> toDate(const Value& v);
std::optional<Timestamp> toTimestamp(const Value& v);

std::string dateToIso(const Date& d);
Timestamp nowTimestamp();

}  // namespace os::fb
