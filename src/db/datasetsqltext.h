#pragma once

#include <QHash>
#include <QString>

#include "db/sqltokens.h"

namespace os::db::sqltext {

// The statement without its top-level ORDER BY clause (ORDER BY inside
// parentheses, quotes and comments is left alone).
QString stripOrderBy(const QString& sql);

// The statement without ORDER BY and with the condition added to its
// top-level WHERE with AND; empty when that cannot be done safely (UNION,
// GROUP BY or HAVING at the top level, no FROM).
QString withCondition(const QString& sql, const QString& condition);

// Tables of the top-level FROM clause and the names the statement uses for
// them: upper-case table name -> alias (the table name itself when it has
// none). A table that occurs twice maps to an empty text.
QHash<QString, QString> tableAliases(const QString& sql);

}  // namespace os::db::sqltext
