#pragma once

#include <exception>

namespace os::base {

// A failed write or a lost edit: logged with where it happened, then shown
// to the user (through Interaction) as an error with the exception's text.
void reportFailure(const char* where, const std::exception& e);

}  // namespace os::base
