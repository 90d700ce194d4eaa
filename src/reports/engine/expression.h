#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

#include "reports/engine/reportvalue.h"

namespace os::reports {

// Where an expression reads its fields. dataset is empty for a name without
// a dataset part (the report's master dataset, then system values).
class ExpressionEnvironment {
public:
    virtual ~ExpressionEnvironment() = default;
    // nullopt when no such field exists.
    virtual std::optional<ReportValue> fieldValue(const QString& dataset, const QString& field) const = 0;
};

// A compiled report expression.
//
// Grammar (keywords and function names in any letter case):
//
//   expression := or
//   or         := and { "OR" and }
//   and        := not { "AND" not }
//   not        := "NOT" not | comparison
//   comparison := sum [ ("=" | "<>" | "<" | "<=" | ">" | ">=") sum ]
//   sum        := product { ("+" | "-") product }      "+" joins texts
//   product    := unary { ("*" | "/") unary }
//   unary      := "-" unary | "+" unary | primary
//   primary    := number | string | "TRUE" | "FALSE" | "(" expression ")"
//               | function "(" [ expression { "," expression } ] ")"
//               | field
//   number     := digits [ "." digits ]                  exact decimal
//   string     := "'" { character | "''" } "'"          or the same in double quotes
//   field      := name [ "." name ]                      dataset.field, or a field of the master
//   function   := "IF" (condition, then, else)
//               | "SUM" | "MIN" | "MAX" | "AVERAGE" (expression)
//               | "COUNT" [ "(" [expression] ")" ]       records, or records where it is not NULL
//               | "STR" (x)  | "UPPER" (x) | "LOWER" (x) | "TRIM" (x)
//
// Aggregates collect one value each time accumulate() runs (once per record
// of the band they count) and keep it until reset(); an aggregate inside an
// aggregate is an error.
class Expression {
public:
    // Deeper nesting (parentheses, operators, calls) is refused as an error.
    static constexpr int kMaxDepth = 100;

    Expression();
    ~Expression();
    Expression(Expression&&) noexcept;
    Expression& operator=(Expression&&) noexcept;

    // A text that does not parse gives an invalid expression with error().
    static Expression parse(const QString& text);

    bool isValid() const { return root_ != nullptr; }
    const QString& error() const { return error_; }
    const QString& text() const { return text_; }
    bool hasAggregates() const { return !aggregates_.empty(); }

    // NULL for an invalid expression.
    ReportValue evaluate(const ExpressionEnvironment& env) const;
    void accumulate(const ExpressionEnvironment& env);
    void reset();

    struct Node;
    struct Aggregate;

private:
    QString text_;
    QString error_;
    std::unique_ptr<Node> root_;
    std::vector<Aggregate> aggregates_;
};

}  // namespace os::reports
