/*
 * Declares the two command families that main dispatches. For each family, an is...Command
 * predicate tells whether a command word belongs to it, and a run function takes the positional
 * arguments, the options and a say callback for output and returns the exit status. A usage string
 * holds the family's help lines.
 */
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace os::cli {

// "backup-service" and "backup": the command line of the service.
bool isBackupServiceCommand(const std::string& command);
// Throws admin::AdminError on invalid arguments.
int runBackupServiceCommand(const std::string& command, const std::vector<std::string>& positional,
                            const std::map<std::string, std::string>& options,
                            const std::function<void(const std::string&)>& say);
extern const char* kBackupServiceUsage;

// "version-server", "version-sign", "version-keygen".
bool isVersionServerCommand(const std::string& command);
int runVersionServerCommand(const std::string& command, const std::vector<std::string>& positional,
                            const std::map<std::string, std::string>& options,
                            const std::function<void(const std::string&)>& say);
extern const char* kVersionServerUsage;

}  // namespace os::cli
