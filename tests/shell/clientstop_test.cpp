// The client program ends on SIGTERM and SIGINT as a closed session would,
// although the embedded engine installs handlers of its own.

#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <string>
#include <thread>

#include "fb/statement.h"
#include "fb/transaction.h"
#include "platform/secrets.h"
#include "platform/settings.h"
#include "platform/settingsworkstation.h"
#include "support/childprocess.h"
#include "support/installfixture.h"
#include "support/testenv.h"

namespace fb = os::fb;

namespace {

using namespace std::chrono_literals;

// Attachments of other processes to the configuration or the working database.
std::int64_t otherAttachments(os::test::TestInstallation& t, bool work = false)
{
    try {
        auto a = work ? t.attachWork() : t.attachConfig();
        fb::Transaction tr(a, fb::TxMode::Read);
        const auto v = fb::selectValue(tr, "SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$SYSTEM_FLAG = 0 "
                                           "AND MON$ATTACHMENT_ID <> CURRENT_CONNECTION");
        return v ? fb::toInt(*v).value_or(0) : 0;
    } catch (const std::exception&) {
        return 0;
    }
}

}  // namespace

TEST(ClientStop, StopSignalsEndTheClientWithTheLoginDialogOpen)
{
    os::test::TestInstallation t;
    os::test::TempDir settings{"ostest-client-stop"};
    setenv("OS_SETTINGS_DIR", settings.path().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const std::string program = (os::test::binaryDir() / "src/app/osnovna-sredstva").string();
    const std::int64_t before = otherAttachments(t);
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGINT");
        os::test::ChildProcess client({program, "--installation", (t.dir.path() / "inst").string()},
                                      settings.path() / "client.log");
        ASSERT_TRUE(client.started());
        // The offscreen platform says when a window is raised: the splash,
        // then the login dialog over the main window.
        ASSERT_TRUE(client.waitForOutput("raise()", 120s)) << client.output();
        std::this_thread::sleep_for(3s);
        EXPECT_EQ(client.stop(signal, 5s), std::optional<int>(0)) << client.output();
        // The databases were detached on the way out.
        EXPECT_EQ(otherAttachments(t), before);
    }
    unsetenv("OS_SETTINGS_DIR");
}

TEST(ClientStop, SigtermEndsTheClientWithTheMainWindowOpen)
{
    os::test::TestInstallation t;
    os::test::TempDir settings{"ostest-client-stop-main"};
    // The automatic login of the workstation takes the administrator in, by
    // the login of the autologon module (24) an administrator sets up.
    {
        auto config = t.attachConfig();
        config.executeImmediate("INSERT INTO ZAPMODUL (MODULID, ZAPID, USERNAME, LOZINKA) "
                                "SELECT 24, ZAPID, USERNAME, LOZINKA FROM ZAPMODUL WHERE MODULID = 2 AND ZAPID = 0 "
                                "AND NOT EXISTS (SELECT 1 FROM ZAPMODUL WHERE MODULID = 24 AND ZAPID = 0)",
                                fb::TxMode::Write);
    }
    const auto location = os::platform::SettingsLocation::inFolder(QString::fromStdString(settings.path().string()));
    os::platform::Settings(location).setValue(os::platform::SettingsScope::Machine, os::platform::kTarvoKey,
                                              QStringLiteral("AutoLogon"), 1);
    auto secrets = os::platform::SecretStore::load(location.secretsFile.toStdString());
    secrets.set("autologon_password", t.inst->secret(os::platform::SecretStore::kInitialUserPassword));
    secrets.save(location.secretsFile.toStdString());
    setenv("OS_SETTINGS_DIR", settings.path().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const std::int64_t before = otherAttachments(t, true);
    const std::int64_t beforeConfig = otherAttachments(t);
    os::test::ChildProcess client({(os::test::binaryDir() / "src/app/osnovna-sredstva").string(), "--installation",
                                   (t.dir.path() / "inst").string(), "autologon"},
                                  settings.path() / "client.log");
    ASSERT_TRUE(client.started());
    // The automatic login submits the dialog by itself; the main window then works.
    ASSERT_TRUE(client.waitForOutput("raise()", 120s)) << client.output();
    std::this_thread::sleep_for(8s);
    EXPECT_EQ(client.stop(SIGTERM, 5s), std::optional<int>(0)) << client.output();
    EXPECT_EQ(otherAttachments(t, true), before);
    EXPECT_EQ(otherAttachments(t), beforeConfig);
    unsetenv("OS_SETTINGS_DIR");
}
