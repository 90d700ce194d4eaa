/*
 * Picks out the user-facing message from a server error's formatted text when a rule refused with
 * an OS_ exception. Callers can then show that message instead of the raw status.
 */
#include "db/serverrefusal.h"

namespace os::db {

std::optional<std::string> serverRefusal(const std::exception& e)
{
    // The formatted status: "exception N\n-OS_NAME\n-text\n-At trigger ...".
    const std::string text = e.what();
    const auto name = text.find("\n-OS_");
    if (name == std::string::npos)
        return std::nullopt;
    // The message is the line after the exception's name. For example, "exception 1\n-OS_X\n-No
    // access\n-At trigger T" yields "No access".
    const auto start = text.find("\n-", name + 2);
    if (start == std::string::npos)
        return std::nullopt;
    auto end = text.find("\n-At ", start + 2);
    std::string message = text.substr(start + 2, end == std::string::npos ? std::string::npos : end - start - 2);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' '))
        message.pop_back();
    if (message.empty())
        return std::nullopt;
    return message;
}

std::string errorText(const std::exception& e)
{
    return serverRefusal(e).value_or(e.what());
}

}  // namespace os::db
