#pragma once

#include <cstdint>

#include "fb/attachment.h"
#include "fb/value.h"

namespace doctest {

// Adds every asset that qualifies for the document (no filter) through the
// mass-add core; the number of items written. Kept apart from the window
// headers: the mass-add core's header and the list form's cannot share a
// translation unit.
int addAllQualifying(os::fb::Attachment& work, int kind, std::int64_t number, os::fb::Date date);

}  // namespace doctest
