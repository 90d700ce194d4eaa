#include <gtest/gtest.h>

#include <chrono>
#include <thread>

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

struct QuietSink : db::MessageSink {
    std::vector<std::string> errors;
    void error(const std::string& t) override { errors.push_back(t); }
    void warning(const std::string&) override {}
    void information(const std::string&) override {}
};

std::string osAdmin()
{
    return (test::binaryDir() / "src/cli/os-admin").string();
}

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
    bool lastBackup = false, lastRestore = false, lastMirror = false, lastVBackup = false;
    std::string error;
};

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
    db::Connections conns;
    db::LoginState login;
    db::Rights rights;
    db::NumberRanges ranges;
    QuietSink sink;
    db::DbContext cx{conns, login, rights, ranges, sink};

    explicit Client(const test::TestInstallation& t)
    {
        conns.connectConfig(t.inst->configConnection(), {"SYSDBA", t.inst->secret(platform::SecretStore::kSysPass), ""});
        login.loginName = "ADMIN";
        login.computerName = "test";
    }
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
    t.attachConfig().executeImmediate("UPDATE PARAMETRI SET VREDNOST = '1' WHERE NAZIV = 'auto_backup'",
                                      fb::TxMode::Write);

    test::ChildProcess service({osAdmin(), "backup-service", dir.string()}, t.dir.path() / "service.log");
    ASSERT_TRUE(service.started());
    ASSERT_TRUE(service.waitForOutput("ceka komande: VB_" + std::to_string(t.work.id), seconds(60)))
        << service.output();
    ASSERT_TRUE(backups(dir / "backup").empty());

    Client client(t);
    db::BackupCheck check(client.cx);
    check.programName = "osnovna-sredstva";
    auto row = db::BackupAliasRow::read(client.cx, t.work.id);
    ASSERT_TRUE(row.has_value());
    ASSERT_FALSE(row->lastBackup.has_value());
    EXPECT_TRUE(check.run(*row));
    EXPECT_EQ(client.webMessages(), 1);

    // The service answers the event; its steps show in the ALIAS row.
    AliasState s;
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
    ASSERT_EQ(made.size(), 1u) << service.output();
    EXPECT_TRUE(fs::exists(dir / "backup" / "mirror" / made.front().filename()));

    // The copy is a real backup of the working database.
    fb::ServiceManager svc("", "SYSDBA", t.inst->secret(platform::SecretStore::kSysPass));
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
    EXPECT_EQ(client.webMessages(), 1);
    EXPECT_FALSE(aliasState(t).lastVBackup);

    EXPECT_EQ(service.stop(SIGTERM, seconds(15)), 0) << service.output();
    EXPECT_NE(service.output().find("Servis za backup je zaustavljen."), std::string::npos);
}

TEST(BackupService, CommandGivenWhileTheServiceWasDownIsAnsweredAtStart)
{
    test::TestInstallation t;
    const fs::path dir = t.dir.path() / "inst";
    t.attachConfig().executeImmediate("UPDATE ALIAS SET LAST_V_BACKUP = CAST('NOW' AS TIMESTAMP)", fb::TxMode::Write);
    test::ChildProcess service({osAdmin(), "backup-service", dir.string()}, t.dir.path() / "service.log");
    ASSERT_TRUE(service.waitForOutput("Backup baze", seconds(120))) << service.output();
    EXPECT_EQ(service.stop(SIGINT, seconds(60)), 0) << service.output();
    const AliasState s = aliasState(t);
    EXPECT_TRUE(s.lastBackup);
    EXPECT_FALSE(s.lastVBackup);
    EXPECT_EQ(backups(dir / "backup").size(), 1u);
}

TEST(BackupService, BackupCommandRunsOnceAndRecordsFailures)
{
    test::TestInstallation t;
    const fs::path dir = t.dir.path() / "inst";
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
    EXPECT_EQ(r.status, 1) << r.output;
    s = aliasState(t);
    EXPECT_TRUE(s.lastBackup);
    EXPECT_NE(s.error.find("backup"), std::string::npos) << s.error;
    EXPECT_EQ(backups(dir / "backup").size(), 1u);

    r = test::run(test::quote(osAdmin()) + " backup " + test::quote(dir.string()) + " --alias 999 2>&1");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("Nema baze za backup."), std::string::npos) << r.output;
}
