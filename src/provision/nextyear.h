#pragma once

#include <functional>
#include <string>

#include "assets/core/newyear.h"
#include "provision/databases.h"

namespace os::provision {

struct NextYearResult {
    AliasInfo alias;  // the new year's working database
    assets::NewYearSummary summary;
};

// Creates and registers the working database of `year` for the company of
// alias `aliasId` (the year before), next to its database, and carries the
// registers, the assets on hand and the tax balances into it. A database of
// that year that exists already refuses; a failure or a stop (`step`
// returns false) removes the new database and its registration. The old
// database is only read.
NextYearResult carryIntoNextYear(const AdminDatabases& databases, int aliasId, int year,
                                 const std::function<bool(int, int)>& step = {},
                                 const std::function<void(const std::string&)>& log = {});

}  // namespace os::provision
