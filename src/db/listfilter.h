#pragma once

#include <QString>
#include <QStringList>

#include "db/sqlbuilder.h"

// The text filter of the list windows: the search text becomes a condition
// the server evaluates, with the typed terms as bound values.

namespace os::db {

class Dataset;
class SqlDataset;

// What buildSearchCondition made of a search text.
struct SearchCondition {
    // "\n(...)" with ":TRAZI1", ":TRAZI2", ... placeholders and their values;
    // an empty sql means no condition.
    BoundSql condition;
    // An error for an error box (an open quote, a field that cannot be
    // searched); the condition is then empty.
    QString error;
    // The terms and their joins as the "?" option shows them ("Trazim:").
    QString terms;
    // Fields named in a ";" list whose alias the statement does not have.
    QStringList missingFields;
};

// Prefix of the placeholders the condition uses.
inline constexpr const char* kSearchParamPrefix = "TRAZI";

// The error for a single search field that is no text column of a table.
QString searchFieldErrorText();

// The upper-case table aliases of the statement's own FROM and JOIN clauses
// (the table name where a table has no alias), sorted.
QStringList statementAliases(const QString& selectSql);

// BuildSearchCondition. Fields searched:
// - fieldList empty: every text data field of the dataset whose origin's
//   alias is one of the statement's aliases;
// - fieldList with ";": the origins listed ("F.NAZIV;M.NAZIV"), each one
//   only when its alias is one of the statement's (else in missingFields);
// - otherwise the name of one text data field of the dataset with an origin
//   (else error = searchFieldErrorText()).
// Each term of the search grammar (searchquery.h) becomes a group
// "(col LIKE CAST(:TRAZIn AS VARCHAR(len)) ESCAPE '\' or ...)" over the fields; the groups are
// joined by "and" and "or" on lines of their own. The value is the term
// with "%", "_" and "\" escaped, surrounded by "%"; without caseSensitive
// the value is upper-cased under the current locale and the column goes
// through UPPER.
SearchCondition buildSearchCondition(const Dataset& dataset, const QString& selectSql, const QString& text,
                                     bool caseSensitive, const QString& fieldList = {});

// The base statement with the condition added by "and", set on the dataset
// with the condition's values and opened. When opening fails the dataset
// gets its previous statement back (opened again when it was open) and the
// error is passed on.
void applySearchCondition(SqlDataset& dataset, const QString& baseSelectSql, const BoundSql& condition);

// The base statement put back and opened (the filter removed).
void restoreBaseSelect(SqlDataset& dataset, const QString& baseSelectSql);

}  // namespace os::db
