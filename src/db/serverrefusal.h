#pragma once

#include <exception>
#include <optional>
#include <string>

namespace os::db {

// The server's rules refuse with an exception named OS_... whose text is the
// message the client shows for the same refusal. That text, or nothing when
// the error is no such refusal.
std::optional<std::string> serverRefusal(const std::exception& e);

// The message to show for a failed statement: the refusal's own text, else
// the error's.
std::string errorText(const std::exception& e);

}  // namespace os::db
