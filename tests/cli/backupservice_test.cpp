/*
 * Drives the os-admin binary's backup-service and backup commands as child processes against a
 * temporary installation, then checks what they leave behind. The evidence is the .fbk files in
 * the installation's backup folder and its mirror subfolder, and the LAST_BACKUP, LAST_RESTORE,
 * LAST_MIRROR, LAST_V_BACKUP and BRM_ERROR columns of the working alias's ALIAS row. Tests set
 * state through a config attachment, start the service or run a one-shot command, and read or poll
 * that row through aliasState. Client acts as a logged-in client, so db::BackupCheck can command
 * an extra copy the way a login does. One test calls admin::backupFileName, isBackupOf and
 * pruneBackups directly.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <QDateTime>
#include <fstream>

#include "admin/backupservice.h"
#include "db/backupcheck.h"
#include "db/numbering.h"
#include "db/rights.h"
#include "platform/secrets.h"
#include "fb/services.h"
#include "fb/statement.h"
#include "support/childprocess.h"
#include "support/command.h"
#include "support/installfixture.h"

using namespace os;
using namespace std::chrono;
namespace fs = std::filesystem;

namespace {

// Keeps error texts in errors and drops warnings and information, giving the DbContext in Client a
// sink that prints nothing.
struct QuietSink : db::MessageSink {
    std::vector<std::string> errors;
    void error(const std::string& t) override { errors.push_back(t); }
    void warning(const std::string&) override {}
    void information(const std::string&) override {}
};

// Path of the os-admin executable in the build tree; every test here runs it as a separate
// process.
std::string osAdmin()
{
    return (test::binaryDir() / "src/cli/os-admin").string();
}

// Lists only .fbk files directly in dir, so the mirror subfolder and names ending in .part are not
// counted. With the error_code overload, a missing folder ends the loop at once and gives an empty
// list instead of throwing.
std::vector<fs::path> backups(const fs::path& dir)
{
    std::vector<fs::path> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec))
        if (e.path().extension() == ".fbk")
            out.push_back(e.path());
    return out;
}

// The ALIAS columns the service keeps, read afresh.
struct AliasState {
    // Each flag records only whether the column is non-null, not its timestamp.
    bool lastBackup = false, lastRestore = false, lastMirror = false, lastVBackup = false;
    std::string error;
};

// Opens a new config attachment and read transaction on every call, so each poll sees what the
// service has committed since the last one. With no row for the alias, all flags stay false and
// error stays empty; a null BRM_ERROR also reads as empty.
AliasState aliasState(const test::TestInstallation& t)
{
    auto config = t.attachConfig();
    auto tr = config.start(fb::TxMode::Read);
    fb::Statement st(tr, "SELECT LAST_BACKUP, LAST_RESTORE, LAST_MIRROR, LAST_V_BACKUP, BRM_ERROR FROM ALIAS "
                         "WHERE ID = :ID");
    st.set("ID", std::int64_t{t.work.id});
    st.open();
    AliasState s;
    if (st.fetch()) {
        s.lastBackup = !fb::isNull(st.value("LAST_BACKUP"));
        s.lastRestore = !fb::isNull(st.value("LAST_RESTORE"));
        s.lastMirror = !fb::isNull(st.value("LAST_MIRROR"));
        s.lastVBackup = !fb::isNull(st.value("LAST_V_BACKUP"));
        s.error = st.getText("BRM_ERROR").value_or("");
    }
    return s;
}

// A client's view of the installation: its configuration connection and
// the context the supervision works with.
struct Client {
    // Member order matters: cx is built from references to the five members declared before it,
    // and members are initialised in declaration order.
    db::Connections conns;
    db::LoginState login;
    db::Rights rights;
    db::NumberRanges ranges;
    QuietSink sink;
    db::DbContext cx{conns, login, rights, ranges, sink};

    explicit Client(const test::TestInstallation& t)
    {
        // Connects as SYSDBA with the installation's stored password, then sets the login name
        // ADMIN and the computer name test.
        conns.connectConfig(t.inst->configConnection(), {"SYSDBA", t.inst->secret(platform::SecretStore::kSysPass), ""});
        login.loginName = "ADMIN";
        login.computerName = "test";
    }
    // Counts WEB_MSGS rows in a fresh read transaction; the tests use it to see whether
    // BackupCheck posted a command. -1 means the count could not be read as an integer.
    std::int64_t webMessages()
    {
        fb::Transaction tr(conns.config().attachment(), fb::TxMode::Read);
        return fb::toInt(*fb::selectValue(tr, "SELECT COUNT(*) FROM WEB_MSGS")).value_or(-1);
    }
};

}  // namespace

TEST(BackupService, ExtraBackupCommandedAtLoginIsMadeByTheRunningService)
{
    test::TestInstallation t;
    const fs::path dir = t.dir.path() / "inst";
    // Committed before the service process starts.
    t.attachConfig().executeImmediate("UPDATE PARAMETRI SET VREDNOST = '1' WHERE NAZIV = 'auto_backup'",
                                      fb::TxMode::Write);

    // The service's output is kept in service.log and printed whenever an assertion below fails.
    test::ChildProcess service({osAdmin(), "backup-service", dir.string()}, t.dir.path() / "service.log");
    ASSERT_TRUE(service.started());
    // Waits until the service logs that it is waiting on the VB_ event of this alias id, so the
    // command issued below finds it already listening.
    ASSERT_TRUE(service.waitForOutput("ceka komande: VB_" + std::to_string(t.work.id), seconds(60)))
        << service.output();
    // Starting the service made no copy on its own, so the single copy counted later is the one
    // the check commanded.
    ASSERT_TRUE(backups(dir / "backup").empty());

    Client client(t);
    db::BackupCheck check(client.cx);
    check.programName = "osnovna-sredstva";
    auto row = db::BackupAliasRow::read(client.cx, t.work.id);
    ASSERT_TRUE(row.has_value());
    // The new installation has no LAST_BACKUP, the state in which this test expects the check to
    // command a copy.
    ASSERT_FALSE(row->lastBackup.has_value());
    EXPECT_TRUE(check.run(*row));
    // run returns true and leaves exactly one WEB_MSGS row.
    EXPECT_EQ(client.webMessages(), 1);

    // The service answers the event; its steps show in the ALIAS row.
    AliasState s;
    // Polls every 200 ms for up to 120 s. It stops once LAST_MIRROR is set and LAST_V_BACKUP is
    // cleared again, or as soon as BRM_ERROR has text. After a timeout, s holds the last reading
    // and the expectations below report it.
    const auto end = steady_clock::now() + seconds(120);
    while (steady_clock::now() < end) {
        s = aliasState(t);
        if ((s.lastMirror && !s.lastVBackup) || !s.error.empty())
            break;
        std::this_thread::sleep_for(milliseconds(200));
    }
    EXPECT_TRUE(s.lastBackup && s.lastRestore && s.lastMirror) << service.output();
    EXPECT_FALSE(s.lastVBackup);
    EXPECT_EQ(s.error, "");
    const auto made = backups(dir / "backup");
    // Exactly one copy in backup, and the mirror folder holds a file of the same name.
    ASSERT_EQ(made.size(), 1u) << service.output();
    EXPECT_TRUE(fs::exists(dir / "backup" / "mirror" / made.front().filename()));

    // The copy is a real backup of the working database.
    fb::ServiceManager svc("", "SYSDBA", t.inst->secret(platform::SecretStore::kSysPass));
    // Restoring the copy into a new file and reading FIRMA from it shows the file is a usable
    // backup of the working database, not just a file with the right name.
    const std::string restored = (t.dir.path() / "restored.fdb").string();
    svc.restore(made.front().string(), restored, false);
    {
        auto att = fb::Attachment::attach(t.inst->adminParams(restored));
        auto tr = att.start(fb::TxMode::Read);
        EXPECT_EQ(fb::toInt(*fb::selectValue(tr, "SELECT COUNT(*) FROM FIRMA")), 1);
    }

    // The next login sees fresh copies: allowed, nothing commanded again.
    client.conns.config().read().commit();
    row = db::BackupAliasRow::read(client.cx, t.work.id);
    ASSERT_TRUE(row.has_value());
    EXPECT_TRUE(check.run(*row));
    // Still one message, so the second check commanded nothing.
    EXPECT_EQ(client.webMessages(), 1);
    EXPECT_FALSE(aliasState(t).lastVBackup);

    // SIGTERM must end the service with status 0 within 15 s, and its log must contain the stop
    // line checked next.
    EXPECT_EQ(service.stop(SIGTERM, seconds(15)), 0) << service.output();
    EXPECT_NE(service.output().find("Servis za backup je zaustavljen."), std::string::npos);
}

TEST(BackupService, CommandGivenWhileTheServiceWasDownIsAnsweredAtStart)
{
    test::TestInstallation t;
    const fs::path dir = t.dir.path() / "inst";
    // Sets LAST_V_BACKUP on every ALIAS row before any service runs, leaving a command pending.
    t.attachConfig().executeImmediate("UPDATE ALIAS SET LAST_V_BACKUP = CAST('NOW' AS TIMESTAMP)", fb::TxMode::Write);
    test::ChildProcess service({osAdmin(), "backup-service", dir.string()}, t.dir.path() / "service.log");
    // No event is posted here; the service must act on the pending column by itself, and the test
    // waits for the Backup baze line in its log.
    ASSERT_TRUE(service.waitForOutput("Backup baze", seconds(120))) << service.output();
    // The ALIAS row is read only after the process has exited with status 0, so no step is still
    // running when it is checked.
    EXPECT_EQ(service.stop(SIGINT, seconds(60)), 0) << service.output();
    const AliasState s = aliasState(t);
    // The service's log says why a copy failed.
    EXPECT_TRUE(s.lastBackup) << service.output();
    // LAST_V_BACKUP cleared again means the pending command was treated as answered.
    EXPECT_FALSE(s.lastVBackup);
    EXPECT_EQ(backups(dir / "backup").size(), 1u);
}

TEST(BackupService, BackupCommandRunsOnceAndRecordsFailures)
{
    test::TestInstallation t;
    const fs::path dir = t.dir.path() / "inst";
    // A one-shot backup with stderr folded into the output; with no --alias, the row that changes
    // is the working alias's.
    auto r = test::run(test::quote(osAdmin()) + " backup " + test::quote(dir.string()) + " 2>&1");
    ASSERT_EQ(r.status, 0) << r.output;
    AliasState s = aliasState(t);
    EXPECT_TRUE(s.lastBackup && s.lastRestore && s.lastMirror);
    EXPECT_EQ(backups(dir / "backup").size(), 1u);

    // A database that cannot be copied: the failure is recorded, the
    // earlier copy times stay, and the exit status tells.
    t.attachConfig().executeImmediate("UPDATE ALIAS SET STAZA = '" + (t.dir.path() / "nema.fdb").string() + "'",
                                      fb::TxMode::Write);
    r = test::run(test::quote(osAdmin()) + " backup " + test::quote(dir.string()) + " 2>&1");
    // Failure shows as exit status 1.
    EXPECT_EQ(r.status, 1) << r.output;
    s = aliasState(t);
    EXPECT_TRUE(s.lastBackup);
    // BRM_ERROR names the backup step, and the .fbk count stays at 1, so the failed run left no
    // file beside the earlier copy.
    EXPECT_NE(s.error.find("backup"), std::string::npos) << s.error;
    EXPECT_EQ(backups(dir / "backup").size(), 1u);

    // An alias id with no row in the test installation gives exit 1 and the message checked below.
    r = test::run(test::quote(osAdmin()) + " backup " + test::quote(dir.string()) + " --alias 999 2>&1");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("Nema baze za backup."), std::string::npos) << r.output;
}

TEST(BackupService, CopiesAreKnownOnlyByTheirOwnDatabasesPattern)
{
    const QDateTime t(QDate(2026, 12, 14), QTime(18, 5, 7, 89), Qt::UTC);
    // The name is db, the alias id, an underscore, the UTC time to the millisecond in basic form
    // ending in Z, then .fbk.
    EXPECT_EQ(admin::backupFileName(12, t), "db12_20261214T180507089Z.fbk");
    struct Case {
        std::string name;
        int alias;
        bool ours;
    };
    // Each case pairs a file name with an alias id and says whether isBackupOf must claim it. The
    // cases accept only the exact db<id>_ prefix followed by a full millisecond stamp and a final
    // .fbk extension.
    const Case cases[] = {
        {"db12_20261214T180507089Z.fbk", 12, true},
        {"db12_20261214T180507089Z.fbk", 1, false},   // "db1" is a prefix of "db12"
        {"db1_20261214T180507089Z.fbk", 12, false},
        {"db12_20261214T180507089Z.fbk.part", 12, false},  // still being written
        {"db12_20261214T180507.fbk", 12, false},
        {"Firma_2024_20261214_180507089.fbk", 12, false},  // the old naming, never touched
        {"db12_20261214T180507089Z.fbk.bak", 12, false},
        {"xdb12_20261214T180507089Z.fbk", 12, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(admin::isBackupOf(c.name, c.alias), c.ours) << c.name << " / " << c.alias;

    // Pruning keeps the newest copies of one database and nothing else moves.
    test::TempDir dir("ostest-prune");
    // Writes a one-byte file; its content is irrelevant to pruning.
    auto touch = [&](const std::string& name) { std::ofstream(dir.path() / name) << "x"; };
    // Five copies each for aliases 1 and 12, one second apart, so the two newest of alias 1 are
    // the ones at +3 s and +4 s.
    for (int i = 0; i < 5; ++i) {
        touch(admin::backupFileName(1, t.addSecs(i)));
        touch(admin::backupFileName(12, t.addSecs(i)));
    }
    touch("Firma_2024_20261214_180507089.fbk");
    // Prunes alias 1 down to 2 copies. The expected list holds alias 1's two newest, all five of
    // alias 12 and the old-style file.
    admin::pruneBackups(dir.path(), 1, 2);
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(dir.path()))
        left.push_back(e.path().filename().string());
    // Sorted on both sides, because directory iteration order is unspecified.
    std::sort(left.begin(), left.end());
    std::vector<std::string> expected = {"Firma_2024_20261214_180507089.fbk", admin::backupFileName(1, t.addSecs(3)),
                                         admin::backupFileName(1, t.addSecs(4))};
    for (int i = 0; i < 5; ++i)
        expected.push_back(admin::backupFileName(12, t.addSecs(i)));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(left, expected);
}

TEST(BackupService, TwoYearsOfALongNamedCompanyKeepTheirOwnCopies)
{
    // Two years of a company whose 45-character name, cut to 40, was the
    // prefix of both years' copies.
    const std::string company = "Preduzece za proizvodnju i promet Firma 2024";
    // 45 counts the trailing dot that is added to the name when the installation and the second
    // company are made.
    ASSERT_EQ(company.size() + 1, 45u);
    test::TestInstallation t(false, company + ".", 2026);
    const fs::path dir = t.dir.path() / "inst";
    const auto other = t.inst->addCompany(company + ".", 2027);
    auto backup = [&](int alias) {
        return test::run(test::quote(osAdmin()) + " backup " + test::quote(dir.string()) + " --alias " +
                         std::to_string(alias) + " 2>&1");
    };
    auto countOf = [&](const fs::path& folder, int alias) {
        int n = 0;
        for (const auto& f : backups(folder))
            n += admin::isBackupOf(f.filename().string(), alias) ? 1 : 0;
        return n;
    };
    // One copy of the other year first, then eleven of the working alias. Each folder should end
    // with ten of the working alias and the other year's single copy, so pruning one database
    // never removes another's.
    auto r = backup(other.id);
    ASSERT_EQ(r.status, 0) << r.output;
    for (int i = 0; i < 11; ++i) {
        r = backup(t.work.id);
        ASSERT_EQ(r.status, 0) << r.output;
    }
    for (const fs::path& folder : {dir / "backup", dir / "backup" / "mirror"}) {
        EXPECT_EQ(countOf(folder, t.work.id), 10) << folder;
        EXPECT_EQ(countOf(folder, other.id), 1) << folder;
        EXPECT_EQ(backups(folder).size(), 11u) << folder;
    }
}

TEST(BackupService, CopyWhoseTestRestoreFailsIsNoCopy)
{
    test::TestInstallation t;
    const fs::path dir = t.dir.path() / "inst";
    // The test database's place is taken, so the restore cannot write it.
    const fs::path blocker = dir / "backup" / (".restore-test-" + std::to_string(t.work.id) + ".fdb");
    fs::create_directories(blocker / "in-use");
    auto r = test::run(test::quote(osAdmin()) + " backup " + test::quote(dir.string()) + " 2>&1");
    EXPECT_EQ(r.status, 1) << r.output;
    const AliasState s = aliasState(t);
    // A copy whose trial restore fails counts for nothing: neither time is set, and BRM_ERROR
    // mentions restore.
    EXPECT_FALSE(s.lastBackup);
    EXPECT_FALSE(s.lastRestore);
    EXPECT_NE(s.error.find("restore"), std::string::npos) << s.error;
    // Walks backup and its mirror subfolder; the failed run must leave neither a .fbk nor a .part
    // file anywhere.
    for (const auto& e : fs::recursive_directory_iterator(dir / "backup")) {
        const std::string name = e.path().filename().string();
        EXPECT_TRUE(e.path().extension() != ".fbk" && e.path().extension() != ".part") << name;
    }
    // Once the place is free the next run makes a counted copy.
    fs::remove_all(blocker);
    r = test::run(test::quote(osAdmin()) + " backup " + test::quote(dir.string()) + " 2>&1");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(backups(dir / "backup").size(), 1u);
    EXPECT_TRUE(aliasState(t).lastRestore);
}
