#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "db/dataset.h"
#include "fb/value.h"

// The text search of the list windows: which rows a search text finds.

namespace os::db {

// What the active list window asks the record filter for.
struct SearchSettings {
    QString text;             // the quick-search or the advanced-search text
    QString fieldName;        // "Samo u polju...": only this field is searched
    bool comments = false;    // "U svim txt poljima + komentarima" enabled and ticked
    int commentOwner = 0;     // that option's tag: -2 articles, -1 partners, else documents
};

// The comments stored under a key kind and key value: one entry per comment
// row holding the texts of its text columns. Errors give no rows.
using CommentReader = std::function<std::vector<QStringList>(int kind, const fb::Value& key)>;

// Whether one text satisfies a search text (already trimmed):
// - with "+": every piece (trimmed) occurs in the text; a trailing empty
//   piece is ignored, any other empty piece fails;
// - else with a space: any non-empty piece occurs in the text;
// - else the whole search text occurs in it.
// Occurs = contained, both in upper case; an empty term never matches.
bool searchMatchesText(const QString& search, const QString& text);

// The same rule over several texts: true when one of them matches on its
// own (a "+" search needs all its pieces in the same text).
bool searchMatchesAny(const QString& search, const QStringList& texts);

// RecordMatchesSearch: the row the dataset shows (the tested row inside a
// record filter). With a field name only that field is searched (an unknown
// field matches nothing); otherwise every character field in column order.
// When the row did not match and a key kind other than 0 with a non-null
// key value is given, the comments of that key are searched too.
bool recordMatchesSearch(Dataset& row, const QString& search, const QString& fieldName, int keyKind,
                         const fb::Value& keyValue, const CommentReader& comments);

// The key a row's comments are stored under, by the comment option's tag:
// -2 (-2, ROBAID), -1 (-1, PPID), any other (VRDOK, BRDOK) of the row.
// nullopt when the row lacks those fields.
std::optional<std::pair<int, fb::Value>> commentKey(Dataset& row, int commentOwner);

}  // namespace os::db
