#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

#include "db/dbcontext.h"
#include "fb/transaction.h"

// Organisational units, their cost centres and the locations of assets.

namespace os::registers {

// Gives a unit a new id together with everything filed under it: its cost
// centres, its locations and the assets of the unit (OS.OJID), in one
// transaction. Returns the database's text when any step failed; then
// nothing changed.
QString renameOrgUnit(db::DbContext& cx, const QString& oldId, const QString& newId, const QString& description);

// The part of a rename that follows the unit's own row, in the caller's
// transaction (the window's post of ORGJEDIN). Throws on failure.
void moveOrgUnitMembers(fb::Transaction& tr, const QString& oldId, const QString& newId);

// The labels of the tables that use a cost centre id, in the fixed order.
QStringList costCentreUses(db::DbContext& cx, const QString& mtid);

// Moves the uses of a cost centre id to a new id table by table, each table
// committed by itself; returns the labels of the tables that failed.
QStringList moveCostCentreUses(db::DbContext& cx, const QString& oldId, const QString& newId);

// The id of a new location: the highest plus 1, or 1.
std::int64_t nextLocationId(db::DbContext& cx);

// Whether any asset is at the location.
bool locationHasAssets(db::DbContext& cx, std::int64_t locationId);

}  // namespace os::registers
