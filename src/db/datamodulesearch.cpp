/*
 * Matches search texts against plain strings, lists of strings and the current row of a dataset,
 * all through base::SearchQuery::parsePlain. recordMatchesSearch tries the row's own fields first.
 * Only if they fail does it fall back to comment texts, which it gets from a CommentReader that
 * the caller supplies. commentKey works out which (kind, key) pair a row's comments are filed
 * under, so it supplies the keyKind and keyValue that recordMatchesSearch expects.
 */
#include "db/datamodulesearch.h"

#include "db/field.h"
#include "base/searchquery.h"

namespace os::db {

bool searchMatchesText(const QString& search, const QString& text)
{
    return base::SearchQuery::parsePlain(search).matches(text);
}

bool searchMatchesAny(const QString& search, const QStringList& texts)
{
    return base::SearchQuery::parsePlain(search).matchesAny(texts);
}

bool recordMatchesSearch(Dataset& row, const QString& search, const QString& fieldName, int keyKind,
                         const fb::Value& keyValue, const CommentReader& comments)
{
    // A search that is empty or only whitespace matches no row at all; it does not match every
    // row.
    const QString s = search.trimmed();
    if (s.isEmpty())
        return false;

    const base::SearchQuery query = base::SearchQuery::parsePlain(s);
    bool matched = false;
    if (!fieldName.trimmed().isEmpty()) {
        // When a field name is given but no such field exists, matched stays false. Control then
        // falls through to the comment search.
        if (const Field* f = row.findField(fieldName.trimmed()))
            matched = query.matches(f->asString());
    } else {
        for (const Field* f : row.fields()) {
            // Only String fields are compared, so numeric and date columns are never searched. The
            // first field that matches ends the loop.
            if (f->type() == FieldType::String && query.matches(f->asString())) {
                matched = true;
                break;
            }
        }
    }
    if (matched)
        return true;

    // Comments are searched only when the caller gives a non-zero kind, a non-null key and a
    // reader.
    if (keyKind == 0 || fb::isNull(keyValue) || !comments)
        return false;
    try {
        // Each comment row is matched on its own. A "+" search therefore needs all its pieces
        // inside one comment row. Any exception thrown by the reader counts as no match.
        for (const QStringList& texts : comments(keyKind, keyValue))
            if (query.matchesAny(texts))
                return true;
    } catch (...) {
        // Comments that cannot be read are no match.
    }
    return false;
}

std::optional<std::pair<int, fb::Value>> commentKey(Dataset& row, int commentOwner)
{
    auto valueOf = [&](const char* name) -> std::optional<fb::Value> {
        if (const Field* f = row.findField(QLatin1String(name)))
            return f->value();
        return std::nullopt;
    };
    // The tag alone selects the key field. For example, tag -1 on a row whose PPID is 17 gives
    // (-1, 17).
    if (commentOwner == -2 || commentOwner == -1) {
        const auto key = valueOf(commentOwner == -2 ? "ROBAID" : "PPID");
        if (!key)
            return std::nullopt;
        return std::make_pair(commentOwner, *key);
    }
    // For any other tag the tag's own value is ignored and the row's VRDOK becomes the kind. A
    // null VRDOK gives nullopt. A null BRDOK is still returned, but recordMatchesSearch then skips
    // the comments because the key is null.
    const Field* kind = row.findField(QStringLiteral("VRDOK"));
    const auto number = valueOf("BRDOK");
    if (!kind || !number || kind->isNull())
        return std::nullopt;
    return std::make_pair(static_cast<int>(kind->asInteger()), *number);
}

}  // namespace os::db
