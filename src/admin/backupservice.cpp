/*
 * Runs the backup cycle for working databases. Each run first reads the start moment from the
 * server. It then writes a backup under a ".part" name through the services API and restores it
 * into a scratch database, which is attached and dropped to prove it. Only then is the copy
 * renamed, recorded in the ALIAS row of the configuration database, copied to the mirror folder
 * and pruned. serve keeps one configuration attachment whose event listener turns "VB_" events
 * into alias ids, shared with the scan loop under a mutex. The loop rescans due aliases every few
 * seconds. A database that failed waits before it is tried again, unless it is commanded again.
 * File names come from backupFileName, and isBackupOf and pruneBackups depend on that exact form.
 */
#include "admin/backupservice.h"
#include "admin/stopsignals.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QString>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <set>
#include <thread>

#include "db/backupcheck.h"
#include "base/backuptimes.h"
#include "platform/secrets.h"
#include "platform/sysutil.h"
#include "fb/error.h"
#include "fb/events.h"
#include "fb/services.h"
#include "fb/statement.h"

namespace fs = std::filesystem;
using namespace std::chrono;

namespace os::admin {

namespace {

// Copies kept per database in each folder.
constexpr std::size_t kKeptCopies = 10;
// A database whose backup failed is tried again after this pause, unless
// a new command arrives.
constexpr auto kRetryPause = minutes(5);
// Time between two schedule scans in serve; a command wakes the loop sooner, and the wait itself
// never lasts more than a second.
constexpr auto kScanInterval = seconds(5);

// serve parses the id back by dropping the three-character prefix, so this prefix and the one
// checked in the listener callback must stay equal; alias 7 gives "VB_7".
std::string eventName(int aliasId)
{
    return "VB_" + std::to_string(aliasId);
}

// Takes the time from the database server, not from this machine, so LAST_BACKUP is compared with
// values the server itself writes with NOW.
fb::Timestamp serverNow(fb::Attachment& att)
{
    auto tr = att.start(fb::TxMode::Read);
    const auto v = fb::selectValue(tr, "SELECT CAST('NOW' AS TIMESTAMP) FROM RDB$DATABASE");
    return *fb::toTimestamp(*v);
}

// One statement with named parameters, in its own write transaction; if set or execute throws,
// commit is never reached.
void execute(fb::Attachment& att, const std::string& sql, const std::vector<std::pair<std::string, fb::Value>>& params)
{
    auto tr = att.start(fb::TxMode::Write);
    fb::Statement st(tr, sql);
    for (const auto& [name, value] : params)
        st.set(name, value);
    st.execute();
    tr.commit();
}

// Errors, a missing file among them, go into ec and are dropped, so cleanup paths in a catch block
// cannot throw again.
void removeQuietly(const fs::path& file)
{
    std::error_code ec;
    fs::remove(file, ec);
}

}  // namespace

// Gives "db", the id, "_", eight date digits, "T", nine time digits (hours, minutes, seconds,
// milliseconds) and "Z". The fixed width makes the names of one alias sort by time, and toUTC
// makes a local input give the same stamp.
std::string backupFileName(int aliasId, const QDateTime& utc)
{
    return "db" + std::to_string(aliasId) + "_" +
           utc.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmsszzz'Z'")).toStdString() + ".fbk";
}

bool isBackupOf(const std::string& fileName, int aliasId)
{
    // Only names this service gives: another database's copies, a copy
    // being written (".part") or a file someone put there are not ours.
    static const QRegularExpression pattern(QStringLiteral("^db(\\d+)_\\d{8}T\\d{9}Z\\.fbk$"));
    // The id digits are compared as text with QString::number, so alias 1 does not claim
    // "db12_..." copies and an id written with leading zeros never matches.
    const auto m = pattern.match(QString::fromStdString(fileName));
    return m.hasMatch() && m.captured(1) == QString::number(aliasId);
}

void pruneBackups(const fs::path& dir, int aliasId, std::size_t keep)
{
    // Listing and removal errors go to ec and are ignored: an unreadable or missing folder gives
    // no copies, and nothing is removed.
    std::error_code ec;
    std::vector<fs::path> copies;
    for (const auto& e : fs::directory_iterator(dir, ec))
        if (e.is_regular_file() && isBackupOf(e.path().filename().string(), aliasId))
            copies.push_back(e.path());
    if (copies.size() <= keep)
        return;
    std::sort(copies.begin(), copies.end());  // the UTC stamp orders them
    // Removes the oldest size minus keep entries: with 12 copies and keep 10, indexes 0 and 1 go.
    for (std::size_t i = 0; i + keep < copies.size(); ++i)
        fs::remove(copies[i], ec);
}

namespace {

// Leftovers of a run that was killed: partial copies of this database.
void removePartials(const fs::path& dir, int aliasId)
{
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) {
        const std::string name = e.path().filename().string();
        // Drops the five characters of ".part" and tests the rest with isBackupOf, so the partial
        // copies of other databases stay.
        if (e.path().extension() == ".part" && isBackupOf(name.substr(0, name.size() - 5), aliasId))
            removeQuietly(e.path());
    }
}

}  // namespace

// Only a reference to the installation is kept, so the Installation must outlive the service.
BackupService::BackupService(const Installation& installation, fs::path mirrorDir, Log log)
    : inst_(installation), mirrorDir_(std::move(mirrorDir)), log_(std::move(log))
{
}

// Stores the first 1000 characters of the error in BRM_ERROR. If the configuration database fails
// here too, this is only logged, so the caller's cleanup still finishes.
void BackupService::recordFailure(int aliasId, const std::string& error)
{
    try {
        auto config = inst_.attachConfig();
        const std::string text = QString::fromStdString(error).left(1000).toStdString();
        execute(config, "UPDATE ALIAS SET BRM_ERROR = :E WHERE ID = :ID", {{"E", text}, {"ID", std::int64_t{aliasId}}});
    } catch (const fb::Error& e) {
        log_("Greska nije upisana u ALIAS: " + std::string(e.what()));
    }
}

BackupRun BackupService::backupNow(const AliasInfo& alias)
{
    BackupRun run;
    // The path the server sees: the connection string without "host:".
    std::string database = alias.connection;
    // host stays empty for an embedded installation and is passed as such to the service manager.
    std::string host;
    if (!inst_.embedded()) {
        host = inst_.server();
        // rfind at position 0 is a prefix test: with host "srv", "srv:/data/x.fdb" becomes
        // "/data/x.fdb"; a connection without that prefix is used as given.
        if (database.rfind(host + ":", 0) == 0)
            database = database.substr(host.size() + 1);
    }
    const auto id = std::int64_t{alias.id};
    fb::Timestamp started;
    try {
        auto config = inst_.attachConfig();
        // If the server time cannot be read, the run ends before any file is touched and nothing
        // is written to BRM_ERROR.
        started = serverNow(config);
    } catch (const fb::Error& e) {
        run.error = e.what();
        log_("Backup baze " + alias.name + " nije uspeo: " + run.error);
        return run;
    }
    const fs::path backupDir = inst_.backupDir();
    const fs::path testFile = backupDir / (".restore-test-" + std::to_string(alias.id) + ".fdb");
    // The stamp in the file name comes from this machine's clock, unlike started, which goes into
    // ALIAS.
    const std::string name = backupFileName(alias.id, QDateTime::currentDateTimeUtc());
    // A copy counts only under its final name, given once it has been
    // restored; until then it is a ".part" that no pruning or check sees.
    const fs::path part = backupDir / (name + ".part");
    const fs::path mirrorPart = mirrorDir_ / (name + ".part");
    // Names the phase for the error text, e.g. "restore: ..." when the test restore throws.
    std::string step = "backup";
    try {
        fs::create_directories(backupDir);
        // First clears what killed runs of this alias left in both folders, together with its old
        // test database.
        removePartials(backupDir, alias.id);
        removePartials(mirrorDir_, alias.id);
        removeQuietly(testFile);
        fb::ServiceManager svc(host, "SYSDBA", inst_.secret(platform::SecretStore::kSysPass));
        svc.backup(database, part.string());

        step = "restore";
        // The test database is attached with the "host:" prefix unless embedded, while restore
        // gets the plain server-side path.
        const std::string testDb = inst_.embedded() ? testFile.string() : host + ":" + testFile.string();
        svc.restore(part.string(), testFile.string(), true);
        // The service may report the end while the restored database is
        // still being brought on line; a busy machine shows it.
        for (int attempt = 0;; ++attempt) {
            try {
                // An attach that succeeds shows the copy restores to a usable database; drop then
                // deletes it at once.
                fb::Attachment::attach(inst_.adminParams(testDb)).drop();
                break;
            } catch (const fb::Error&) {
                // Up to 50 retries 100 ms apart, about five seconds. After that the last attach
                // error propagates and the run fails at the restore step.
                if (attempt >= 50)
                    throw;
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        }
        run.file = backupDir / name;
        // The rename comes only after the test restore, so every .fbk name has been restored once.
        fs::rename(part, run.file);
        {
            // The copy holds the database as it was when it began; a command
            // given before that moment is answered by it.
            auto config = inst_.attachConfig();
            // LAST_V_BACKUP is cleared only when the command is not later than started. A command
            // given while the backup ran stays set, and dueAliases picks the database up again.
            execute(config,
                    "UPDATE ALIAS SET LAST_BACKUP = :STARTED, LAST_RESTORE = CAST('NOW' AS TIMESTAMP), "
                    "BRM_ERROR = NULL, "
                    "LAST_V_BACKUP = CASE WHEN LAST_V_BACKUP <= :STARTED THEN NULL ELSE LAST_V_BACKUP END "
                    "WHERE ID = :ID",
                    {{"STARTED", started}, {"ID", id}});
        }
        log_("Backup baze " + alias.name + ": " + run.file.string());

        // A failure from here leaves the checked backup and its ALIAS record in place; the catch
        // only removes the mirror part and the test file and writes BRM_ERROR.
        step = "mirror";
        fs::create_directories(mirrorDir_);
        // The mirror copy is also written under ".part" and then renamed, so a half-written mirror
        // never matches isBackupOf.
        fs::copy_file(run.file, mirrorPart, fs::copy_options::overwrite_existing);
        fs::rename(mirrorPart, mirrorDir_ / name);
        {
            auto config = inst_.attachConfig();
            execute(config, "UPDATE ALIAS SET LAST_MIRROR = CAST('NOW' AS TIMESTAMP) WHERE ID = :ID", {{"ID", id}});
        }
        // Pruning runs only after both copies exist; each folder keeps its kKeptCopies newest
        // names.
        pruneBackups(backupDir, alias.id, kKeptCopies);
        pruneBackups(mirrorDir_, alias.id, kKeptCopies);
        run.ok = true;
    } catch (const std::exception& e) {
        run.error = step + ": " + e.what();
        // Nothing half made stays behind: no partial copy, no test database.
        removeQuietly(part);
        removeQuietly(mirrorPart);
        removeQuietly(testFile);
        log_("Backup baze " + alias.name + " nije uspeo (" + run.error + ")");
        // A failure leaves LAST_V_BACKUP untouched, so a commanded backup stays pending for the
        // next try.
        recordFailure(alias.id, run.error);
    }
    return run;
}

std::vector<AliasInfo> BackupService::dueAliases(std::optional<int> onlyAlias)
{
    auto config = inst_.attachConfig();
    auto tr = config.start(fb::TxMode::Read);
    // Regular backups are on only when this text, trimmed, is exactly "1"; a missing row or NULL
    // turns them off, while commanded backups still run.
    const auto autoValue = fb::selectValue(tr, "SELECT VREDNOST FROM PARAMETRI WHERE NAZIV = 'auto_backup'");
    const bool automatic =
        autoValue && QString::fromStdString(fb::toText(*autoValue).value_or("")).trimmed() == QLatin1String("1");
    fb::Statement st(tr, "SELECT ID, IME, STAZA, LAST_BACKUP, LAST_V_BACKUP, BACKUP_TIMES, "
                         "CAST('NOW' AS TIMESTAMP) AS SERVER_NOW FROM ALIAS ORDER BY ID");
    st.open();
    std::vector<AliasInfo> due;
    while (st.fetch()) {
        const int id = int(st.getInt("ID").value_or(0));
        if (onlyAlias && *onlyAlias != id)
            continue;
        AliasInfo alias{id, st.getText("IME").value_or(""), st.getText("STAZA").value_or("")};
        // Falls back to this machine's clock only when the server value cannot be converted.
        const auto now = db::qDateTimeOf(st.value("SERVER_NOW")).value_or(QDateTime::currentDateTime());
        const auto lastBackup = db::qDateTimeOf(st.value("LAST_BACKUP"));
        // A non-null LAST_V_BACKUP is a pending command: the alias is due whatever auto_backup and
        // the schedule say.
        bool isDue = !fb::isNull(st.value("LAST_V_BACKUP"));
        if (!isDue && automatic) {
            const auto times = base::BackupTimes::parse(QString::fromStdString(st.getText("BACKUP_TIMES").value_or("")));
            // With no date window, the times hold every day; otherwise only on the dates
            // dateInWindow accepts, called here with to before from.
            if (!times.windowSet() || platform::dateInWindow(now.date(), times.to, times.from)) {
                // The latest regular time of today that has come.
                std::optional<QDateTime> latest;
                for (const QString& item : times.items) {
                    // Each item is parsed as "H:m" with seconds added, so "7:30" becomes a valid
                    // time; an item that does not parse fails isValid and is skipped.
                    const QTime t = QTime::fromString(item + QStringLiteral(":00"), QStringLiteral("H:m:s"));
                    const QDateTime moment(now.date(), t);
                    if (t.isValid() && moment <= now && (!latest || moment > *latest))
                        latest = moment;
                }
                // With times 2:00 and 14:00 at 15:10, latest is 14:00. A last backup at 2:05 today
                // is earlier, so the alias is due; after a backup at 14:02 it is not due again
                // until 2:00 tomorrow.
                isDue = latest && (!lastBackup || *lastBackup < *latest);
            }
        }
        if (isDue)
            due.push_back(alias);
    }
    return due;
}

void BackupService::serve(const std::atomic<bool>& stop, std::optional<int> onlyAlias)
{
    std::mutex m;
    std::condition_variable cv;
    std::set<int> commanded;
    // The time of each alias's last failed run. It lives outside the reconnect loop, so a
    // reconnect does not reset the retry pause.
    std::map<int, steady_clock::time_point> failedAt;

    // Each outer pass makes a new attachment and listener; a lost connection or an exception comes
    // back here to reconnect.
    while (!stop) {
        try {
            auto config = inst_.attachConfig();
            std::vector<std::string> names;
            // The events are registered once per connection, so aliases added later are listened
            // for only after a reconnect.
            for (const auto& a : inst_.aliases())
                if (!onlyAlias || a.id == *onlyAlias)
                    names.push_back(eventName(a.id));
            std::atomic<bool> lost = false;
            std::optional<fb::EventListener> listener;
            if (!names.empty()) {
                // commanded is shared with the wait below, so the callback takes m. Only VB_ names
                // with a positive count add an id.
                listener.emplace(config, names, [&](const fb::EventListener::Counts& counts) {
                    std::lock_guard lock(m);
                    for (const auto& [name, n] : counts)
                        if (n > 0 && name.rfind("VB_", 0) == 0)
                            commanded.insert(std::stoi(name.substr(3)));
                    cv.notify_all();
                });
                // When the connection check fails, lost wakes the wait, the inner loop ends and
                // the outer loop reconnects.
                listener->watchConnection(seconds(10), [&] {
                    lost = true;
                    cv.notify_all();
                });
            }
            std::string list;
            for (const auto& n : names)
                list += (list.empty() ? "" : ", ") + n;
            log_("Servis za backup ceka komande: " + (list.empty() ? std::string("(nema baza)") : list));

            // Starting at now makes the first pass scan at once, which finds commands left in
            // ALIAS while no service was listening.
            auto nextScan = steady_clock::now();
            while (!stop && !lost) {
                std::set<int> now;
                {
                    std::unique_lock lock(m);
                    // Waits at most a second, so stop is seen even with no notify. The swap takes
                    // every commanded id at once and leaves the shared set empty.
                    cv.wait_until(lock, std::min(nextScan, steady_clock::now() + seconds(1)),
                                  [&] { return !commanded.empty() || stop || lost; });
                    now.swap(commanded);
                }
                if (stop || lost)
                    break;
                // A timeout before the scan is due: nothing to do yet.
                if (now.empty() && steady_clock::now() < nextScan)
                    continue;
                nextScan = steady_clock::now() + kScanInterval;
                // An event does not start a backup by itself. dueAliases must still find the alias
                // due in ALIAS; the event only lifts the retry pause for it.
                for (const auto& alias : dueAliases(onlyAlias)) {
                    if (stop)
                        break;
                    const auto f = failedAt.find(alias.id);
                    // An alias that failed two minutes ago is skipped by scans until five minutes
                    // have passed, unless its event came in this batch.
                    if (!now.count(alias.id) && f != failedAt.end() && steady_clock::now() - f->second < kRetryPause)
                        continue;
                    if (backupNow(alias).ok)
                        failedAt.erase(alias.id);
                    else
                        failedAt[alias.id] = steady_clock::now();
                }
            }
            if (listener)
                listener->cancel();
            if (lost)
                log_("Veza sa konfiguracionom bazom je prekinuta; povezujem ponovo.");
        } catch (const std::exception& e) {
            log_("Greska servisa za backup: " + std::string(e.what()));
            // After an error, waits up to five seconds in 100 ms steps, leaving at once when stop
            // is set.
            for (int i = 0; i < 50 && !stop; ++i)
                std::this_thread::sleep_for(milliseconds(100));
        }
    }
    log_("Servis za backup je zaustavljen.");
}

}  // namespace os::admin
