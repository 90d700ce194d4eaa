#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "admin/installation.h"

class QDateTime;

namespace os::admin {

// What one backup run of a working database did.
struct BackupRun {
    bool ok = false;
    std::filesystem::path file;  // the backup made
    std::string error;           // the failure, also written to BRM_ERROR
};

// The installation's backup service: copies working databases through the
// services API into the backup folder, checks each copy by restoring it,
// keeps a second copy in the mirror folder, and records each step in the
// database's ALIAS row. Extra backups are commanded by the event "VB_" +
// alias id; regular ones follow BACKUP_TIMES while "auto_backup" is 1.
// Copies are named by the database's id and the UTC moment they began, so
// two databases never share or prune each other's copies.
std::string backupFileName(int aliasId, const QDateTime& utc);
bool isBackupOf(const std::string& fileName, int aliasId);
// Keeps the newest `keep` copies of one database in dir.
void pruneBackups(const std::filesystem::path& dir, int aliasId, std::size_t keep);

class BackupService {
public:
    using Log = std::function<void(const std::string&)>;

    BackupService(const Installation& installation, std::filesystem::path mirrorDir, Log log);

    // Backup, restore test and mirror copy of one database now. LAST_BACKUP
    // is the moment the copy began; an extra-backup command given before it
    // is cleared; a failure leaves the command and writes BRM_ERROR.
    BackupRun backupNow(const AliasInfo& alias);

    // Answers commands and the schedule until stop becomes true. Commands
    // that arrived while the service was down are found by their ALIAS row.
    void serve(const std::atomic<bool>& stop, std::optional<int> onlyAlias);

private:
    // Aliases whose extra backup is pending or whose regular time is due.
    std::vector<AliasInfo> dueAliases(std::optional<int> onlyAlias);
    void recordFailure(int aliasId, const std::string& error);

    const Installation& inst_;
    std::filesystem::path mirrorDir_;
    Log log_;
};

}  // namespace os::admin
