#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "admin/installation.h"

namespace os::admin {

struct DemoOptions {
    int assets = 300;
    std::uint32_t seed = 1;
    int year = 0;  // business year of the demo company (0: this year)
    // Recompute every card before the documents are summed, so the demo shows
    // written-off values as the client would have left them.
    bool recomputeCards = true;
};

// The fixed demo logins (demo data only; written in the README).
struct DemoLogin {
    const char* login;
    const char* password;
    const char* name;
};
const std::vector<DemoLogin>& demoLogins();

// Fills the working database of alias with a believable company: classifications,
// organisation, employees with logins, partners, and assets with three years of
// documents. Progress lines go to log.
void populateDemo(Installation& inst, const AliasInfo& alias, const DemoOptions& options,
                  const std::function<void(const std::string&)>& log = {});

}  // namespace os::admin
