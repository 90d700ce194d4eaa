#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace os::fb {

// Splits an isql-style script into statements: ";" ends a statement unless
// "SET TERM" chose another terminator; quotes and comments are respected.
// SET TERM lines themselves are not returned; empty statements are dropped.
std::vector<std::string> splitScript(std::string_view script);

}  // namespace os::fb
