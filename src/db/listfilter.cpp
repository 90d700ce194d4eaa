/*
 * Turns a list window's search text into a LIKE condition the server evaluates, then swaps it onto
 * an SQL dataset. buildSearchCondition picks the columns, keeping only "ALIAS.COLUMN" origins
 * whose alias statementAliases finds in the statement, parses the text with base::SearchQuery and
 * emits SQL with numbered bound values. applySearchCondition adds that SQL to the base statement
 * and reopens the dataset, putting the old statement and values back if opening throws.
 * restoreBaseSelect reopens without the filter.
 */
#include "db/listfilter.h"

#include <algorithm>

#include "db/datasetsql.h"
#include "db/datasetsqltext.h"
#include "db/field.h"
#include "db/sqltokens.h"
#include "base/searchquery.h"

namespace os::db {

namespace {

bool isName(const sqltext::Lexed& l, std::size_t i)
{
    // An index at or past the end counts as no name, so callers need no separate bounds check.
    return i < l.size() && (l[i].kind == sqltext::TokenKind::Word || l[i].kind == sqltext::TokenKind::QuotedId);
}

// "ALIAS.COLUMN" (either part may be a quoted identifier); anything else is
// refused, so that only column references reach the statement.
bool isColumnReference(const QString& origin)
{
    const sqltext::Lexed l(origin);
    // The final test that no token follows the column rejects anything longer, such as a second
    // dot or an operator.
    const std::size_t a = l.next(0), dot = l.next(a + 1), column = l.next(dot + 1);
    return isName(l, a) && l.isSymbol(dot, u'.') && isName(l, column) && l.next(column + 1) == l.size();
}

QString aliasOf(const QString& origin)
{
    const sqltext::Lexed l(origin);
    const std::size_t a = l.next(0);
    // An origin without "ALIAS." yields an empty string, which statementAliases never returns, so
    // such a field is never searched.
    return isName(l, a) && l.isSymbol(l.next(a + 1), u'.') ? l.name(a) : QString();
}

// Longest pattern a VARCHAR of four-byte characters holds.
constexpr qsizetype kMaxPattern = 8191;

// Backslashes are doubled first so the escapes added for "%" and "_" are not doubled again; e.g.
// "5%_a" becomes "%5\%\_a%", matching the ESCAPE '\' clause.
QString likeValue(const QString& term)
{
    QString v = term;
    v.replace(u'\\', QStringLiteral("\\\\"));
    v.replace(u'%', QStringLiteral("\\%"));
    v.replace(u'_', QStringLiteral("\\_"));
    return u'%' + v + u'%';
}

}  // namespace

QString searchFieldErrorText()
{
    return QStringLiteral(
        "Izabrano polje nije tekstualno ili ne predstavlja fizicki podatak.\r\nFiltriranje podataka nije moguce!");
}

QStringList statementAliases(const QString& selectSql)
{
    QStringList out;
    const auto aliases = sqltext::tableAliases(selectSql);
    for (auto it = aliases.cbegin(); it != aliases.cend(); ++it) {
        if (it.value().isEmpty())
            continue;  // a table used twice is known only by its aliases
        const QString& a = it.value();
        if (!out.contains(a))
            out << a;
    }
    // Sorting happens after duplicates are dropped, so each alias appears once.
    out.sort();
    return out;
}

SearchCondition buildSearchCondition(const Dataset& dataset, const QString& selectSql, const QString& text,
                                     bool caseSensitive, const QString& fieldList)
{
    SearchCondition out;
    const QStringList aliases = statementAliases(selectSql);

    QStringList columns;
    const QString list = fieldList.trimmed();
    if (list.isEmpty()) {
        // Only String fields qualify here; Memo fields are never searched by default.
        for (const Field* f : dataset.fields()) {
            if (f->kind() != FieldKind::Data || f->type() != FieldType::String || f->origin().isEmpty())
                continue;
            if (isColumnReference(f->origin()) && aliases.contains(aliasOf(f->origin())))
                columns << f->origin();
        }
    } else if (list.contains(u';')) {
        // Entries that fail are reported in missingFields rather than as an error, so the other
        // listed columns are still searched.
        for (const QString& entry : list.split(u';', Qt::SkipEmptyParts)) {
            const QString origin = entry.trimmed();
            if (origin.isEmpty())
                continue;
            if (isColumnReference(origin) && aliases.contains(aliasOf(origin)))
                columns << origin;
            else
                out.missingFields << origin;
        }
    } else {
        // Unlike the ";" list, a single field's alias is not checked against the statement, and a
        // failure ends the search with an error.
        const Field* f = dataset.findField(list);
        if (!f || f->kind() != FieldKind::Data || f->type() != FieldType::String || f->origin().isEmpty() ||
            !isColumnReference(f->origin())) {
            out.error = searchFieldErrorText();
            return out;
        }
        columns << f->origin();
    }

    // Fields are checked before the text is parsed, so a field error is reported ahead of a query
    // error.
    const base::SearchQuery query = base::SearchQuery::parse(text);
    if (!query.isValid()) {
        out.error = query.error();
        return out;
    }
    out.terms = query.describe();
    // terms is filled even when no condition follows; an empty sql tells the caller there is no
    // filter.
    if (query.isEmpty() || columns.isEmpty())
        return out;

    QString sql;
    int n = 0;
    for (const base::SearchTerm& term : query.terms()) {
        const QString name = QLatin1String(kSearchParamPrefix) + QString::number(++n);
        // Placeholders run ":TRAZI1", ":TRAZI2", one per term; the limit applies after escaping
        // and the "%" wrapping.
        const QString value = likeValue(caseSensitive ? term.text : base::localeUpper(term.text)).left(kMaxPattern);
        out.condition.params[name.toStdString()] = fb::Value{value.toStdString()};
        // The server would describe the value by the column and refuse one
        // longer than the column; the cast gives it its own length.
        const QString pattern =
            QStringLiteral("CAST(:%1 AS VARCHAR(%2))").arg(name).arg(std::max<qsizetype>(1, value.size()));
        QStringList clauses;
        for (const QString& column : columns) {
            const QString lhs = caseSensitive ? column : QStringLiteral("UPPER(%1)").arg(column);
            clauses << QStringLiteral("%1 LIKE %2 ESCAPE '\\'").arg(lhs, pattern);
        }
        // The first term's join is never used; each later term's join links it to everything
        // before.
        if (n > 1)
            sql += term.join == base::SearchJoin::And ? QStringLiteral("\nand\n") : QStringLiteral("\nor\n");
        sql += u'(' + clauses.join(QStringLiteral(" or ")) + u')';
    }
    // The outer parentheses keep "or"-joined groups together when the condition is added with
    // "and".
    out.condition.sql = QStringLiteral("\n(") + sql + u')';
    return out;
}

void applySearchCondition(SqlDataset& dataset, const QString& baseSelectSql, const BoundSql& condition)
{
    // Captured before anything changes, so the catch block can rebuild the previous state.
    const QString oldSql = dataset.selectSql();
    const auto oldParams = dataset.params();
    const bool wasActive = dataset.isActive();

    QString sql = baseSelectSql;
    addWhereCondition(condition.sql, sql, QStringLiteral("and"));
    try {
        dataset.close();
        dataset.setSelectSql(sql);
        for (const auto& [name, value] : condition.params)
            dataset.setParam(QString::fromStdString(name), value);
        dataset.open();
    } catch (...) {
        dataset.close();
        dataset.setSelectSql(oldSql);
        // Clearing drops the TRAZI values before the saved ones are set again.
        dataset.clearParams();
        for (const auto& [name, value] : oldParams)
            dataset.setParam(name, value);
        if (wasActive) {
            try {
                dataset.open();
            } catch (...) {
                // The first error is the one to report.
            }
        }
        // The original error is rethrown even when reopening the old statement failed.
        throw;
    }
}

void restoreBaseSelect(SqlDataset& dataset, const QString& baseSelectSql)
{
    // Nothing is caught here: if opening throws, the dataset stays closed with the base statement
    // set.
    dataset.close();
    dataset.setSelectSql(baseSelectSql);
    dataset.open();
}

}  // namespace os::db
