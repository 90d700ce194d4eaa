#pragma once

#include <QString>

#include "fb/value.h"

namespace os::db {
struct DbContext;
}

// The group edit window's changes to the rows that belong to a group (kept
// apart from the window: they are plain statements on the working database).

namespace os::assets {

// "Prenos na drugu grupu": the goods (losing their subgroup), the assets,
// the subgroups and the partner sale-price rows of one group go over to
// another. All of it or nothing: the first failure rolls everything back.
// Returns the message of the step that failed, empty on success.
QString moveGroupContents(db::DbContext& cx, const QString& fromGroup, const QString& toGroup);

// Rows of a table ("OS", "PPGRUPAVPC") that belong to the group.
std::int64_t countGroupRows(db::DbContext& cx, const char* table, const QString& group);

// Gives every asset of the group the tax depreciation group; false on failure.
bool setAssetsTaxGroup(db::DbContext& cx, const QString& group, const fb::Value& taxGroup);

// Writes the margin into the group's goods (onlyZero: those whose margin is
// 0 or empty), within the goods range of this branch when there is one.
// Returns the database's error text, empty on success.
QString writeGroupMargin(db::DbContext& cx, const QString& group, const fb::Value& margin, bool onlyZero);

}  // namespace os::assets
