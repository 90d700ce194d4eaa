#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

#include "base/backuptimes.h"
#include "db/dbcontext.h"
#include "fb/value.h"

namespace os::db {

// The backup state of one working database: its ALIAS row with the server's
// current timestamp and date read together with it.
struct BackupAliasRow {
    int aliasId = -1;
    std::optional<QDateTime> lastBackup;
    std::optional<QDateTime> lastRestore;
    std::optional<QDateTime> lastMirror;
    std::optional<QDateTime> lastVBackup;  // when an extra backup was commanded
    QString backupTimes;                   // BACKUP_TIMES
    QDateTime serverNow;                   // cast('NOW' as timestamp)
    QDate serverDate;                      // cast('NOW' as date)

    // Reads the row of the alias id from the configuration database;
    // nullopt when there is none. Throws fb::Error on a database error.
    static std::optional<BackupAliasRow> read(DbContext& cx, int aliasId);
};

// A timestamp or date column as the workstation's local time; nullopt for
// NULL.
std::optional<QDateTime> qDateTimeOf(const fb::Value& value);

// Supervision of the backups at login: decides whether the login may go on
// and, when the copies are stale, commands an extra backup through the event
// "VB_" + alias id.
class BackupCheck {
public:
    explicit BackupCheck(DbContext& cx);

    // Shows the window "Backup baze" modally for an alias id; the shell sets
    // it. Without one the window step is skipped.
    std::function<void(int aliasId)> showWindow;
    // The program's file name, named in the web message.
    QString programName;

    // True: the login may go on. The question about the support company goes
    // through Interaction::current(). A database error while writing the web
    // message is thrown (fb::Error): the login treats it as a failed
    // connection.
    bool run(const BackupAliasRow& row);

private:
    DbContext& cx_;
};

// Whole minutes and whole days between two moments (b - a), truncated toward
// zero as the supervision counts them.
qint64 wholeMinutesBetween(const QDateTime& a, const QDateTime& b);
qint64 wholeDaysBetween(const QDateTime& a, const QDateTime& b);

}  // namespace os::db
