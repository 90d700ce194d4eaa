#pragma once

#include <functional>
#include <string>

#include "cli/batchcommands.h"

namespace os::cli {

extern const char* kPersonUsage;

// "person add|disable|reset-password DIR ...": an administrator's changes of
// who may use the program, logged in like the other batch commands and
// refused without the rights of the persons' window.
int runPersonCommand(const BatchArgs& args, const std::function<void(const std::string&)>& say);

}  // namespace os::cli
