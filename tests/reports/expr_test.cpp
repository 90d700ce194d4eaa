/*
 * Checks the report expression language and display masks against one in-memory record. Record
 * answers field lookups from a map keyed by the bare name for the master dataset and
 * "dataset.NAME" for any other; sample() fills it with a decimal, an integer, texts, a null and a
 * date. An expression is parsed once and then evaluated. Aggregate expressions are also
 * accumulated once per record and reset. Every failed parse must carry an error and evaluate to
 * null. Results are compared as the text ReportValue::toString gives.
 */
#include <gtest/gtest.h>

#include <string>

#include <QMap>

#include "reports/engine/displaymask.h"
#include "reports/engine/expression.h"

using namespace os::reports;
namespace fb = os::fb;

namespace {

// Fields of one record: "NAME" on the master, "ds.NAME" elsewhere.
class Record : public ExpressionEnvironment {
public:
    QMap<QString, ReportValue> values;

    // An absent key yields nullopt (an unknown field), while a key holding a default ReportValue
    // yields a present null. The cases "NEPOSTOJI" and "PRAZNO + 1" cover the two.
    std::optional<ReportValue> fieldValue(const QString& dataset, const QString& field) const override
    {
        const QString key = dataset.isEmpty() ? field : dataset + u'.' + field;
        if (auto it = values.find(key); it != values.end())
            return *it;
        return std::nullopt;
    }
};

// Dereferences the parse result, so it is only given valid decimal literals. The written scale
// counts, as the cases show: "1234.50" keeps two places.
ReportValue dec(const char* text)
{
    return ReportValue::number(*fb::Decimal::parse(text));
}

Record sample()
{
    Record r;
    r.values["IZNOS"] = dec("1234.50");
    r.values["KOL"] = ReportValue::integer(3);
    r.values["NAZIV"] = ReportValue::text("Sto");
    r.values["qryGrupe.NAZIV"] = ReportValue::text("Namestaj");
    r.values["PRAZNO"] = ReportValue();
    r.values["DATUM"] = ReportValue::dateTime(QDateTime(QDate(2026, 3, 5), QTime(0, 0)));
    return r;
}

}  // namespace

TEST(Expression, EvaluatesToTheExpectedText)
{
    struct Case {
        const char* expression;
        const char* expected;
    };
    // 10 / 4 gives 2.50, and a non-terminating division keeps eight places (1 / 3 is 0.33333333,
    // rounded half up for 2 / 3). IZNOS * KOL is 1234.50 * 3 = 3703.50, and IZNOS - 0.5 keeps two
    // places as 1234.00. 0.1 + 0.2 is exactly 0.3. Division by zero, a null operand and an unknown
    // field all give null, which prints empty.
    const Case cases[] = {
        {"1 + 2 * 3", "7"},
        {"(1 + 2) * 3", "9"},
        {"10 / 4", "2.50"},
        {"1 / 3", "0.33333333"},
        {"2 / 3", "0.66666667"},
        {"-KOL + 1", "-2"},
        {"IZNOS * KOL", "3703.50"},
        {"0.1 + 0.2", "0.3"},
        {"IZNOS - 0.5", "1234.00"},
        {"'Naziv: ' + NAZIV", "Naziv: Sto"},
        {"NAZIV + ' ' + qryGrupe.NAZIV", "Sto Namestaj"},
        {"'it''s'", "it's"},
        {"\"double\"", "double"},
        {"IF(KOL > 2, 'mnogo', 'malo')", "mnogo"},
        {"if(KOL <= 2, 'mnogo', 'malo') + ''", "malo"},
        {"IF(NAZIV = 'Sto', 1, 0)", "1"},
        {"IF(NAZIV <> 'Sto', 1, 0)", "0"},
        {"KOL >= 3 AND NOT (IZNOS < 1000)", "True"},
        {"KOL < 3 OR FALSE", "False"},
        {"IZNOS / 0", ""},
        {"PRAZNO + 1", ""},
        {"NEPOSTOJI", ""},
        {"UPPER(NAZIV) + LOWER('AB') + TRIM('  x ')", "STOabx"},
        {"STR(KOL) + 'x'", "3x"},
        {"DATUM + 30", "04.04.2026"},
        {"DATUM - DATUM", "0"},
        {"461168601842738790 * 40", ""},
        {"922337203685477580 * 10 + 8", ""},
    };
    const Record env = sample();
    for (const Case& c : cases) {
        const Expression e = Expression::parse(QString::fromUtf8(c.expression));
        // ASSERT inside the loop stops at the first case that fails to parse, naming it and its
        // error.
        ASSERT_TRUE(e.isValid()) << c.expression << ": " << e.error().toStdString();
        EXPECT_EQ(e.evaluate(env).toString().toStdString(), c.expected) << c.expression;
    }
}

TEST(Expression, RefusesWhatDoesNotParse)
{
    struct Case {
        std::string expression;
        const char* errorPart;
    };
    auto repeated = [](const char* part, int times) {
        std::string out;
        for (int i = 0; i < times; ++i)
            out += part;
        return out;
    };
    // One level beyond kMaxDepth, used for every nesting case.
    const int deep = Expression::kMaxDepth + 1;
    // The prefix-operator and long "+ 1" chains show that unary operators and binary chains count
    // toward the depth as well, not only parentheses and function calls.
    const Case cases[] = {
        // Nesting beyond the fixed depth is refused instead of exhausting the stack.
        {repeated("(", deep) + "1" + repeated(")", deep), "nesting deeper than"},
        {repeated("NOT ", 100000) + "TRUE", "nesting deeper than"},
        {repeated("-", 100000) + "1", "nesting deeper than"},
        {repeated("UPPER(", deep) + "'a'" + repeated(")", deep), "nesting deeper than"},
        {"1" + repeated(" + 1", deep), "nesting deeper than"},
        {"1 +", "unexpected end"},
        {"(1 + 2", "')' expected"},
        {"'open", "unterminated"},
        {"1 # 2", "unexpected '#'"},
        {"FOO(1)", "unknown function 'FOO'"},
        {"IF(1, 2)", "IF takes 3"},
        {"SUM(SUM(KOL))", "aggregate inside an aggregate"},
        {"1 2", "unexpected '2'"},
        {"qry.", "field name expected"},
        {"99999999999999999999", "number out of range"},
    };
    for (const Case& c : cases) {
        // The expressions can run to hundreds of thousands of characters, so messages show only
        // the first 40.
        const std::string shown = c.expression.substr(0, 40);
        const Expression e = Expression::parse(QString::fromStdString(c.expression));
        EXPECT_FALSE(e.isValid()) << shown;
        EXPECT_TRUE(e.error().contains(QString::fromUtf8(c.errorPart))) << shown << ": " << e.error().toStdString();
        // A failed parse must evaluate to null rather than to a partial result.
        EXPECT_TRUE(e.evaluate(sample()).isNull());
    }
    // Up to the limit nesting works.
    const int depth = Expression::kMaxDepth / 4;
    const Expression nested = Expression::parse(QString::fromStdString(repeated("(", depth) + "2" + repeated(")", depth)));
    EXPECT_TRUE(nested.isValid()) << nested.error().toStdString();
}

// Four values are accumulated, one of them null. SUM is 10.10 + 20.25 + 5 = 35.35; COUNT and
// COUNT() count all four records, while COUNT(X) skips the null and gives 3. AVERAGE is 35.35 / 3
// = 11.78333333. After a reset, SUM and COUNT give 0 while MIN, MAX and AVERAGE give null. In
// SUM(X * 2) - SUM(X) each aggregate keeps its own total: 70.70 - 35.35.
TEST(Expression, AggregatesCollectUntilReset)
{
    struct Case {
        const char* expression;
        const char* afterThree;  // 10.10, NULL, 20.25, 5
        const char* empty;
    };
    const Case cases[] = {
        {"SUM(X)", "35.35", "0"},
        {"COUNT", "4", "0"},
        {"COUNT()", "4", "0"},
        {"COUNT(X)", "3", "0"},
        {"MIN(X)", "5", ""},
        {"MAX(X)", "20.25", ""},
        {"AVERAGE(X)", "11.78333333", ""},
        {"'Ukupno: ' + STR(SUM(X))", "Ukupno: 35.35", "Ukupno: 0"},
        {"SUM(X * 2) - SUM(X)", "35.35", "0"},
    };
    for (const Case& c : cases) {
        Expression e = Expression::parse(QString::fromUtf8(c.expression));
        ASSERT_TRUE(e.isValid()) << c.expression;
        EXPECT_TRUE(e.hasAggregates());
        Record r;
        for (const ReportValue& v : {dec("10.10"), ReportValue(), dec("20.25"), ReportValue::integer(5)}) {
            r.values["X"] = v;
            e.accumulate(r);
        }
        // r still holds the last value (5), but the aggregates return what they collected, not the
        // current field.
        EXPECT_EQ(e.evaluate(r).toString().toStdString(), c.afterThree) << c.expression;
        // reset clears every accumulator in the expression, including those inside STR and the
        // subtraction.
        e.reset();
        EXPECT_EQ(e.evaluate(r).toString().toStdString(), c.empty) << c.expression << " after reset";
    }
}

TEST(Expression, SumsOfManyAmountsStayExact)
{
    // A double would drift here; the exact decimal does not.
    Expression e = Expression::parse("SUM(X)");
    Record r;
    r.values["X"] = dec("0.10");
    for (int i = 0; i < 100000; ++i)
        e.accumulate(r);
    // 100000 additions of 0.10 give exactly 10000.00, keeping the two-place scale of the addend.
    EXPECT_EQ(e.evaluate(r).toString().toStdString(), "10000.00");
}

TEST(DisplayMask, FormatsValuesByKind)
{
    struct Case {
        ReportValue value;
        const char* mask;
        const char* expected;
    };
    // -0.004 rounds to 0.00 with no minus sign, and 2.675 rounds half up to 2.68 because the
    // decimal is exact. An empty mask keeps the value's own scale (12.5 vs 12.50). Text ignores a
    // numeric mask and null prints empty. In date masks mm is the month, but right after hh it is
    // minutes; nn is minutes too. Quoted text is copied literally.
    const Case cases[] = {
        {dec("1234567.891"), "###,###,##0.00", "1,234,567.89"},
        {dec("-0.004"), "###,###,##0.00", "0.00"},
        {dec("2.675"), "0.00", "2.68"},
        {ReportValue::integer(7), "000", "007"},
        {dec("12.5"), "", "12.5"},
        {dec("12.50"), "", "12.50"},
        {ReportValue::text("abc"), "0.00", "abc"},
        {ReportValue(), "0.00", ""},
        {ReportValue::dateTime(QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9))), "dd.mm.yyyy", "05.03.2026"},
        {ReportValue::dateTime(QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9))), "hh:nn:ss", "14:07:09"},
        {ReportValue::dateTime(QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9))), "d.m.yy hh:mm", "5.3.26 14:07"},
        {ReportValue::dateTime(QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9))), "\"dan\" dd", "dan 05"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(applyDisplayMask(c.value, QString::fromUtf8(c.mask)).toStdString(), c.expected) << c.mask;
}
