#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace os::cli {

// A command line the batch commands cannot use; the tool shows its usage.
class BatchUsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct BatchArgs {
    std::string command;
    std::vector<std::string> positional;
    std::map<std::string, std::string> options;
};

// The usage lines of the batch commands.
extern const char* kBatchUsage;

// Whether the command is one of the batch commands.
bool isBatchCommand(const std::string& command);

struct BatchLoginOptions;

// The value of a required option; BatchUsageError when it is missing.
std::string required(const BatchArgs& args, const std::string& name);
// A whole number typed for `what`; BatchUsageError when it is not one.
std::int64_t wholeNumber(const std::string& text, const std::string& what);

// Who logs in: --user or OS_USER; the password only from --password-file or
// OS_PASSWORD (a command line is visible to every user of the machine, so
// --password is refused); --alias ID.
BatchLoginOptions loginOptionsFrom(const std::map<std::string, std::string>& options);

// Logs in (--user or OS_USER, OS_PASSWORD or --password-file) and runs
// the command under the person's rights. Returns the exit status; throws
// BatchUsageError for a bad command line and AdminError for a refusal.
int runBatchCommand(const BatchArgs& args, const std::function<void(const std::string&)>& say);

}  // namespace os::cli
