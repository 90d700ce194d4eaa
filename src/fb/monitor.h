#pragma once

#include <string>
#include <vector>

#include "fb/transaction.h"
#include "fb/value.h"

namespace os::fb {

struct AttachedUser {
    std::int64_t attachmentId = 0;
    std::string user;
    std::string role;
    std::string remoteAddress;
    std::string remoteProcess;
    Timestamp since;
};

// The user attachments of the database (a non-administrator sees only its own).
std::vector<AttachedUser> attachedUsers(Transaction& tr);

}  // namespace os::fb
