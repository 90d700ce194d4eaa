/*
 * Reads one alias's backup timestamps together with the server clock, then decides at login
 * whether the backups are current enough for the login to go on. BackupAliasRow::read fills the
 * row with one query. BackupCheck::run then tries its exits in a fixed order: auto backup off, a
 * date outside the backup window, all copies under a day old, and an extra backup already
 * commanded. If none applies, it commands a new extra backup. Ages are measured against the
 * server's clock rather than the workstation's.
 */
#include "db/backupcheck.h"

#include <QCoreApplication>
#include <QFileInfo>

#include "db/connections.h"
#include "db/dbfunctions.h"
#include "platform/sysutil.h"
#include "base/interaction.h"
#include "db/webmessage.h"
#include "fb/error.h"
#include "fb/statement.h"

namespace os::db {

// Firebird time fractions count tenths of a millisecond, so dividing by 10 gives milliseconds
// (12345 becomes 1234). A plain date becomes midnight, and any other variant, NULL included, gives
// nullopt.
std::optional<QDateTime> qDateTimeOf(const fb::Value& value)
{
    if (const auto* ts = std::get_if<fb::Timestamp>(&value)) {
        const QDate d(int(ts->date.year()), int(unsigned(ts->date.month())), int(unsigned(ts->date.day())));
        return QDateTime(d, QTime(ts->time.hours, ts->time.minutes, ts->time.seconds, ts->time.fractions / 10));
    }
    if (const auto* dt = std::get_if<fb::Date>(&value)) {
        const QDate d(int(dt->year()), int(unsigned(dt->month())), int(unsigned(dt->day())));
        return QDateTime(d, QTime(0, 0));
    }
    return std::nullopt;
}

std::optional<BackupAliasRow> BackupAliasRow::read(DbContext& cx, int aliasId)
{
    // The server's NOW is read in the same statement, so every age below is measured from the
    // database clock at the moment of the read.
    fb::Statement st(cx.db.config().current(),
                     "SELECT LAST_BACKUP, LAST_RESTORE, LAST_MIRROR, LAST_V_BACKUP, BACKUP_TIMES, "
                     "cast('NOW' as timestamp) AS SERVER_NOW, cast('NOW' as date) AS SERVER_DATE "
                     "FROM ALIAS WHERE ID = :ID");
    st.set("ID", std::int64_t{aliasId});
    st.open();
    if (!st.fetch())
        return std::nullopt;
    BackupAliasRow r;
    r.aliasId = aliasId;
    r.lastBackup = qDateTimeOf(st.value("LAST_BACKUP"));
    r.lastRestore = qDateTimeOf(st.value("LAST_RESTORE"));
    r.lastMirror = qDateTimeOf(st.value("LAST_MIRROR"));
    r.lastVBackup = qDateTimeOf(st.value("LAST_V_BACKUP"));
    r.backupTimes = QString::fromStdString(st.getText("BACKUP_TIMES").value_or(""));
    // Falls back to the workstation clock if SERVER_NOW is NULL, and serverDate starts from it so
    // it stays set even when SERVER_DATE is NULL too.
    r.serverNow = qDateTimeOf(st.value("SERVER_NOW")).value_or(QDateTime::currentDateTime());
    r.serverDate = r.serverNow.date();
    if (auto d = qDateTimeOf(st.value("SERVER_DATE")))
        r.serverDate = d->date();
    return r;
}

// Integer division truncates toward zero: 59 min 59 s gives 59, and a moment 90 s in the future
// gives -1.
qint64 wholeMinutesBetween(const QDateTime& a, const QDateTime& b)
{
    return a.msecsTo(b) / 60000;
}

qint64 wholeDaysBetween(const QDateTime& a, const QDateTime& b)
{
    return a.msecsTo(b) / 86400000;
}

BackupCheck::BackupCheck(DbContext& cx) : cx_(cx) {}

bool BackupCheck::run(const BackupAliasRow& row)
{
    // Supervision runs only when auto_backup is exactly 1; parameterInt is given 0 as its
    // fallback.
    if (parameterInt(readParameter(cx_, "auto_backup", Db::Config), 0) != 1)
        return true;

    const base::BackupTimes times = base::BackupTimes::parse(row.backupTimes);
    if (times.windowSet() && !platform::dateInWindow(row.serverDate, times.to, times.from))
        return true;

    // A copy is fresh when it is under one whole day old: 23 h 59 m gives 0 days and passes, 24 h
    // gives 1 and fails. A missing timestamp is never fresh.
    const auto fresh = [&](const std::optional<QDateTime>& t) {
        return t && wholeDaysBetween(*t, row.serverNow) < 1;
    };
    if (fresh(row.lastBackup) && fresh(row.lastRestore) && fresh(row.lastMirror))
        return true;

    // An extra backup is already commanded. For under 21 whole minutes (up to 20 min 59 s) the
    // login simply goes on; after that the error is reported and the window shown.
    if (row.lastVBackup) {
        if (wholeMinutesBetween(*row.lastVBackup, row.serverNow) < 21)
            return true;
        const bool logged = reportError(cx_, "Backup error", false);
        if (showWindow)
            showWindow(row.aliasId);
        // When reportError returns true the login goes on. Otherwise run returns the user's
        // answer, so declining stops the login.
        if (logged)
            return true;
        return base::Interaction::current().confirm(
            QStringLiteral("Da li ste pozvali Korvel i obavestili ih o problemu backup-a?"));
    }

    // The copies are stale and nothing is commanded yet: command an extra
    // backup; the login goes on either way. The procedure writes the command
    // and wakes the service: a person may not write the alias row itself.
    try {
        WriteScope scope(cx_.db.config());
        fb::Statement st(scope.transaction(), "execute procedure os_vanredni_backup(:ID)");
        st.set("ID", std::int64_t{row.aliasId});
        st.execute();
        scope.commit();
    } catch (const fb::Error&) {
        // UpdateConfigValue reports by result only; the deadline check
        // simply starts at the next login that manages to write it.
    }
    // The message names the program and login@computer. It falls back to the executable's file
    // name and the platform's computer name when those are empty.
    QString program = programName;
    if (program.isEmpty())
        program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    QString computer = QString::fromStdString(cx_.login.computerName);
    if (computer.isEmpty())
        computer = platform::computerName();
    // Posted whether or not the procedure call succeeded, and run returns true either way.
    postWebMessage(cx_, 2, 3, -1, -1, 2,
                   program + QStringLiteral(" je generisalo komandu za v.backup! Korisnik: ") +
                       QString::fromStdString(cx_.login.loginName) + QLatin1Char('@') + computer,
                   QString());
    return true;
}

}  // namespace os::db
