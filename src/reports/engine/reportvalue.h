#pragma once

#include <QDateTime>
#include <QString>

#include "fb/value.h"

namespace os::reports {

// A value inside a report: what a field delivers and what an expression
// computes. Numbers are exact decimals so that sums of amounts never pass
// through a double.
class ReportValue {
public:
    enum class Kind { Null, Boolean, Number, Text, DateTime };

    ReportValue() = default;
    static ReportValue boolean(bool b);
    static ReportValue number(const fb::Decimal& d);
    static ReportValue integer(std::int64_t i) { return number({i, 0}); }
    static ReportValue text(const QString& s);
    static ReportValue dateTime(const QDateTime& dt);
    // Field and column values; doubles keep up to eight decimals.
    static ReportValue fromDb(const fb::Value& v);

    Kind kind() const { return kind_; }
    bool isNull() const { return kind_ == Kind::Null; }
    bool isNumber() const { return kind_ == Kind::Number; }
    bool isText() const { return kind_ == Kind::Text; }

    bool toBool() const;
    fb::Decimal toDecimal() const;  // 0 for what is not a number
    const QDateTime& toDateTime() const { return dateTime_; }
    // Plain text: numbers with "." and without trailing zeros beyond their
    // scale, dates "dd.MM.yyyy" (with the time when it is not midnight).
    QString toString() const;

    // Arithmetic on exact decimals; text + anything concatenates. Division by
    // zero and operations on NULL give NULL.
    friend ReportValue operator+(const ReportValue& a, const ReportValue& b);
    friend ReportValue operator-(const ReportValue& a, const ReportValue& b);
    friend ReportValue operator*(const ReportValue& a, const ReportValue& b);
    friend ReportValue operator/(const ReportValue& a, const ReportValue& b);
    ReportValue negated() const;
    // <0, 0, >0; NULL sorts first; numbers by value, texts by code points.
    static int compare(const ReportValue& a, const ReportValue& b);

private:
    Kind kind_ = Kind::Null;
    bool bool_ = false;
    fb::Decimal number_;
    QString text_;
    QDateTime dateTime_;
};

// Decimals kept by division and by doubles read from fields.
constexpr int kReportDivisionScale = 8;

}  // namespace os::reports
