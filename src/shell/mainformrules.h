#pragma once

#include <QString>

#include <optional>
#include <string>

#include "db/connections.h"
#include "db/loginstate.h"

namespace os::shell {

// The main window's title after a login: company, branch, program, year,
// person and database.
QString mainWindowTitle(const db::LoginState& login, const QString& companyName, const QString& branchName);

// True when the four-part version a is greater than b, part by part from
// the left (missing or non-numeric parts count as 0).
bool versionGreater(const QString& a, const QString& b);

enum class VersionRecord { Kept, Updated, Inserted };

// Keeps MODUL's version of a program current: updated when the running
// program is newer, inserted when the program has no row. Throws fb::Error.
VersionRecord recordProgramVersion(db::Connection& config, int module, const QString& version,
                                   const QString& programFileName);

// A toolbar button copied from a menu item: the item's name followed by a
// number padded on the right with "0" to 15 characters.
QString toolbarButtonName(const QString& menuItem, int number);
// The menu item a button was copied from (the name without that number).
QString menuItemOfButton(const QString& buttonName);

// Where a command dropped at x goes on a toolbar of a width holding some
// buttons (appended on an empty toolbar).
int toolbarDropIndex(int x, int toolbarWidth, int buttonCount);

// The document kind in characters 7 to 9 of a document menu item's name
// ("mnuDoc208"); nullopt when they are not a number.
std::optional<int> documentKindOfItem(const QString& name);

}  // namespace os::shell
