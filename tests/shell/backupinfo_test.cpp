/*
 * Tests the backup information window's extra-backup command against a real configuration
 * database. The last backup is set to three days ago, so the window offers the command. Each case
 * then builds a database context for the chosen user and installs a recording Interaction in place
 * of the current one. It also listens for the alias's VB_ event, presses the command, and checks
 * the stored LAST_V_BACKUP value, the messages shown, the window state and whether the event
 * arrived.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>

#include <atomic>

#include "db/connections.h"
#include "db/numbering.h"
#include "db/rights.h"
#include "platform/secrets.h"
#include "base/interaction.h"
#include "fb/events.h"
#include "fb/statement.h"
#include "shell/backupinfo.h"
#include "support/installfixture.h"
#include "support/qtapp.h"

using namespace os;

namespace {

// Discards every database message, so only the Interaction texts are checked.
struct NoSink : db::MessageSink {
    void error(const std::string&) override {}
    void warning(const std::string&) override {}
    void information(const std::string&) override {}
};

// Records every message text, declines every confirmation and gives no text input, so the window
// cannot block on a question.
struct Told : base::Interaction {
    QStringList texts;
    void message(base::MessageKind, const QString& text, const QString&) override { texts << text; }
    bool confirm(const QString&, const QString&) override { return false; }
    std::optional<QString> askText(const QString&, const QString&, const QString&) override { return std::nullopt; }
    void setBusy(bool) override {}
};

}  // namespace

TEST(BackupWindow, OnlyTheAdministratorCommandsAnExtraBackup)
{
    test::ensureApplication<QApplication>();
    test::TestInstallation t;
    // A backup three days old, with no extra backup commanded, is the state in which the window
    // must offer the command.
    t.attachConfig().executeImmediate(
        "UPDATE ALIAS SET LAST_BACKUP = DATEADD(-3 DAY TO CAST('NOW' AS TIMESTAMP)), LAST_V_BACKUP = NULL",
        fb::TxMode::Write);
    // The event name carries the alias id, so the listener hears only this database's command.
    const std::string event = "VB_" + std::to_string(t.work.id);

    struct Case {
        const char* name;
        int userId;
        bool commanded;
        bool refused;  // the database refuses to write the command
    };
    // User 0 counts as the administrator. In the third case a trigger makes the database refuse
    // the update, so nothing is stored and no event is posted.
    const std::vector<Case> cases = {
        {"another user", 5, false, false},
        {"administrator", 0, true, false},
        {"administrator, the command not written", 0, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the value left by the earlier case, so each case starts with no command stored.
        t.attachConfig().executeImmediate("UPDATE ALIAS SET LAST_V_BACKUP = NULL", fb::TxMode::Write);
        if (c.refused) {
            // The exception and the trigger are created only in the last case, so they cannot
            // affect the cases before it.
            t.attachConfig().executeImmediate("CREATE EXCEPTION E_TEST_NE 'nije dozvoljeno'", fb::TxMode::Write);
            t.attachConfig().executeImmediate(
                "CREATE TRIGGER T_TEST_ALIAS_NE FOR ALIAS BEFORE UPDATE AS BEGIN EXCEPTION E_TEST_NE; END",
                fb::TxMode::Write);
        }
        db::Connections conns;
        // Connects to the configuration database as SYSDBA using the installation's stored
        // password.
        conns.connectConfig(t.inst->configConnection(), {"SYSDBA", t.inst->secret(platform::SecretStore::kSysPass), ""});
        db::LoginState login;
        login.userId = c.userId;
        db::Rights rights;
        db::NumberRanges ranges;
        NoSink sink;
        db::DbContext cx{conns, login, rights, ranges, sink};
        Told told;
        // The previous Interaction is kept and put back at the end of the case.
        auto* previous = base::Interaction::install(&told);

        auto listenOn = t.attachConfig();
        std::atomic<unsigned> fired = 0;
        // The callback adds up every delivered count into an atomic, because it may run on the
        // listener's thread.
        fb::EventListener listener(listenOn, {event}, [&](const fb::EventListener::Counts& counts) {
            for (const auto& [name, n] : counts)
                fired += n;
        });
        QThread::msleep(300);  // the listener's first answer is its baseline

        shell::TfrmBackupInfo w(cx, t.work.id);
        w.fill();
        EXPECT_TRUE(w.commandVisible());
        EXPECT_TRUE(w.messageText().contains("Potrebno je zadati komandu za vanredni Backup"));
        // The command is pressed even for the other user, to check that the window refuses it and
        // stores nothing.
        w.commandExtraBackup();

        auto check = t.attachConfig();
        auto tr = check.start(fb::TxMode::Read);
        const auto v = fb::selectValue(tr, "SELECT LAST_V_BACKUP FROM ALIAS WHERE ID = :ID",
                                       {{"ID", std::int64_t{t.work.id}}});
        EXPECT_EQ(!fb::isNull(*v), c.commanded);
        // The SYSDBA-only message must appear exactly when the user is not 0.
        EXPECT_EQ(told.texts.contains("Samo SYSDBA moze zadati ovu komandu!"), c.userId != 0);
        EXPECT_EQ(told.texts.join('\n').contains("Komanda za vanredni backup nije zapisana"), c.refused)
            << told.texts.join('\n').toStdString();
        EXPECT_EQ(w.commandVisible(), !c.commanded);
        EXPECT_EQ(w.messageText().contains("Vanredni backup podataka mora poceti u: "), c.commanded)
            << w.messageText().toStdString();
        QElapsedTimer timer;
        timer.start();
        // Waits up to 10 seconds for the event, but only when a command was expected. Otherwise
        // the check below expects none.
        while (c.commanded && fired == 0 && timer.elapsed() < 10000)
            QThread::msleep(20);
        EXPECT_EQ(fired > 0, c.commanded);
        listener.cancel();
        base::Interaction::install(previous);
    }
}
