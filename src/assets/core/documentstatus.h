#pragma once

#include <cstdint>
#include <vector>

#include "fb/transaction.h"

namespace os::assets {

// The status rows of a document (DOKSTATUS), written here for every window
// and command that changes them.

// The rights object of status `statusId` of document kind `kind`.
int statusRightsObject(int kind, std::int64_t statusId);

// Adds the statuses defined for the kind (STATUSDOK) that the document lacks,
// with their default value and user (-1: `userId`). Returns how many were
// added. Throws fb::Error; the caller commits.
int addMissingStatuses(fb::Transaction& tr, int kind, std::int64_t number, std::int64_t userId);

// Deletes the listed statuses of the document, leaving system statuses
// (STATUSDOK.SYS = 1) in place. Throws fb::Error; the caller commits.
void deleteStatuses(fb::Transaction& tr, int kind, std::int64_t number, const std::vector<std::int64_t>& statusIds);

}  // namespace os::assets
