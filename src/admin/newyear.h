#pragma once

#include <functional>
#include <string>

#include "admin/installation.h"
#include "assets/core/newyear.h"

namespace os::admin {

struct NewYearResult {
    AliasInfo alias;  // the new year's working database
    assets::NewYearSummary summary;
};

// Creates and registers the working database of `year` for the company of
// alias `aliasId` (the year before) and carries the registers, the assets
// on hand and the tax balances into it. A database of that year that exists
// already refuses; a failure or a stop (`step` returns false) removes the
// new database and its registration. The old database is only read.
NewYearResult carryIntoNextYear(Installation& installation, int aliasId, int year,
                                const std::function<bool(int, int)>& step = {},
                                const std::function<void(const std::string&)>& log = {});

}  // namespace os::admin
