#pragma once

#include <map>
#include <string>

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include "fb/value.h"

namespace os::fb {
class Statement;
}

namespace os::db {

// Values of the ":NAME" placeholders of a statement, keyed by the upper-case name.
using NamedParams = std::map<std::string, fb::Value>;

// Statement or condition text with ":NAME" placeholders, and their values.
// Text from code goes into sql; anything a user typed goes into params.
struct BoundSql {
    QString sql;
    NamedParams params;
};

// A SELECT split into its clauses, each kept without its keyword. Only
// clauses at the statement's own level count: keywords inside sub-selects,
// parentheses, quoted literals, quoted identifiers and comments do not.
class TSQL {
public:
    QString selectList;
    QString from;
    QString where;
    QString groupBy;
    QString having;
    QString orderBy;
    // Values for placeholders in the parts; buildBound() carries them along.
    NamedParams params;

    // Fills the six parts from a SELECT. Words come back in upper case;
    // quoted literals and quoted identifiers keep their letters; comments
    // and line breaks are dropped. In a UNION the clauses are those of the
    // last branch, the earlier branches stay in the select list. A text
    // that does not start with SELECT leaves the parts unchanged.
    void parse(const QString& statement);

    // The statement text; empty when the select list is empty, nothing after
    // the select list when the from part is empty.
    QString build() const;

    // build() with those params whose placeholders occur in the text.
    BoundSql buildBound() const;

    void clear();
};

// Free per-list-window state for conditions; the list window creates one and
// its descendants decide what the entries mean.
class TUslov {
public:
    int number = 0;
    QList<QPointer<QObject>> controls;
    QStringList fields;
    QStringList conditions;
    // Values for placeholders used in conditions.
    NamedParams params;

    void clear();
};

// Adds condition to the WHERE of statement's last SELECT, before GROUP BY,
// HAVING, PLAN, ORDER BY, ROWS, OFFSET, FETCH, FOR UPDATE or WITH LOCK. An old
// condition is kept in parentheses and joined by conjunction ("and" or "or",
// anything else throws std::invalid_argument). An empty condition drops the
// old WHERE. When every conjunct of condition already is a conjunct of the old
// condition the statement stays as it is.
void addWhereCondition(const QString& condition, QString& statement, const QString& conjunction = QStringLiteral("and"));

// The same with bound values: condition's placeholders must all have values,
// and a name the statement already uses must carry the same value
// (std::invalid_argument otherwise). statement.params afterwards holds exactly
// the values its text uses.
void addWhereCondition(const BoundSql& condition, BoundSql& statement, const QString& conjunction = QStringLiteral("and"));

// A statement giving the number of rows of statement in one row. A statement
// with GROUP BY, HAVING, DISTINCT, FIRST/SKIP/ROWS/OFFSET/FETCH, an aggregate
// in its select list or a UNION is counted as a derived table; any other as
// "SELECT COUNT(*) FROM ..." without its ORDER BY. Empty when the text is not
// a SELECT with a FROM.
QString makeCountSql(const QString& statement);
BoundSql makeCountSql(const BoundSql& statement);

// " ORDER BY " + the sort of the statement's own ORDER BY as written, or empty.
QString orderByOf(const QString& statement);

// The upper-case names of the ":NAME" placeholders of a text, in order, once each.
QStringList placeholderNames(const QString& sql);

// Sets every value whose placeholder the prepared statement has.
void bindParams(fb::Statement& statement, const NamedParams& params);

}  // namespace os::db
