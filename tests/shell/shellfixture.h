/*
 * Shared setup for shell tests against the private Firebird server. ShellServer builds a fresh
 * server installation with one extra person (Ana) and keeps settings in a temporary folder. It
 * also installs a RecordingUser, so messages land in a list and scripted answers replace dialogs.
 * Tests create clients through newClient. Each client owns a data module and a prepared login
 * flow, held in modules until TearDown. waitFor pumps the Qt event loop until a condition holds or
 * the time runs out.
 */
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QThread>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "db/datamodule.h"
#include "platform/settings.h"
#include "platform/settingsworkstation.h"
#include "base/interaction.h"
#include "fb/error.h"
#include "fb/statement.h"
#include "shell/loginflow.h"
#include "support/fbenv.h"
#include "support/installfixture.h"
#include "support/qtapp.h"
#include "support/testenv.h"

namespace os::test {

// Each round checks done first, then the deadline, then processes events for at most 20 ms and
// sleeps 5 ms. With the default 15000, a condition that never holds returns false once more than
// 15 s have passed.
inline bool waitFor(const std::function<bool()>& done, int ms = 15000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

// Records what the program tells the user; answers questions from a script.
class RecordingUser : public base::Interaction {
public:
    struct Shown {
        base::MessageKind kind;
        QString text;
    };
    std::vector<Shown> shown;
    // askText takes one answer per question from the front. A nullopt entry, or an empty queue,
    // answers as if the question was cancelled.
    std::deque<std::optional<QString>> textAnswers;

    void message(base::MessageKind kind, const QString& text, const QString& = {}) override
    {
        shown.push_back({kind, text});
    }
    // Every yes/no question is answered no.
    bool confirm(const QString&, const QString& = {}) override { return false; }
    std::optional<QString> askText(const QString&, const QString&, const QString&) override
    {
        if (textAnswers.empty())
            return std::nullopt;
        // The value is copied before pop_front, which destroys the front element.
        const bool answered = textAnswers.front().has_value();
        const QString value = answered ? *textAnswers.front() : QString();
        textAnswers.pop_front();
        return answered ? std::optional<QString>(value) : std::nullopt;
    }
    void setBusy(bool) override {}

    // Empty QString when nothing was shown, so a test can compare without checking the list first.
    QString last() const { return shown.empty() ? QString() : shown.back().text; }
};

// An installation on the private server with one person besides the
// administrator, the settings of a workstation of its own, and the user
// recorder installed.
class ShellServer : public ::testing::Test {
protected:
    // Ana's id, login and password, which the dialog tests type as "ANA" and "ana123".
    static constexpr int kAnaId = 5;
    static constexpr const char* kAnaLogin = "ANA";
    static constexpr const char* kAnaPassword = "ana123";

    void SetUp() override
    {
        // A QApplication rather than a core one, because the tests open dialogs.
        ensureApplication<QApplication>();
        // gtest makes a new fixture object per test, so each test writes its settings into its own
        // settingsDir.
        platform::Settings::setCurrent(platform::SettingsLocation::inFolder(QString::fromStdString(settingsDir.path().string())));
        // The previous interaction is kept so TearDown can put it back.
        previous = base::Interaction::install(&user);
        // true puts the installation on the private server.
        install = std::make_unique<TestInstallation>(true);
        platform::setSessionServerName(QString::fromStdString(install->inst->dir().string()));
        // Ana's own server account, with a password of her own.
        install->inst->addPerson(admin::Person{kAnaId, "Ana Anic", "", kAnaLogin, kAnaPassword, "", "", 0});
        // The server account name that serverAccepts tries to open.
        account = install->inst->accountOf(kAnaLogin);
    }

    void TearDown() override
    {
        // Clients are destroyed before the interaction is restored and the session server name
        // cleared. Members are destroyed afterwards, install before settingsDir.
        modules.clear();
        base::Interaction::install(previous);
        platform::setSessionServerName({});
    }

    // A data module of a running client and its login flow.
    struct Client {
        std::unique_ptr<db::DataModule> dm;
        std::unique_ptr<shell::LoginFlow> flow;
    };
    // Clients live in a deque, whose push_back keeps references to earlier elements valid. A
    // Client& returned by an earlier call therefore stays usable.
    Client& newClient()
    {
        Client c;
        c.dm = std::make_unique<db::DataModule>();
        c.flow = std::make_unique<shell::LoginFlow>(*c.dm);
        c.flow->setServerSite(install->inst->configConnection(), install->inst->accountPrefix());
        // The alias list is written before prepare, so the flow sees a workstation that logged in
        // before.
        rememberAliases();
        c.flow->prepare();
        modules.push_back(std::move(c));
        return modules.back();
    }

    // A workstation that logged in before: it shows the list it saw then.
    void rememberAliases()
    {
        // One line per alias as name, tab, connection, joined with newlines and stored under
        // AliasListVUZ in user scope.
        QStringList lines;
        for (const auto& a : install->inst->aliases())
            lines << QString::fromStdString(a.name + "\t" + a.connection);
        platform::Settings::current().setValue(platform::SettingsScope::User, shell::loginSettingsKey(),
                                               QStringLiteral("AliasListVUZ"), lines.join(QLatin1Char('\n')));
    }

    // Position of the installation's work database in the client's alias list.
    int workAlias(const Client& c) const { return c.flow->aliasIndex(QString::fromStdString(install->work.name)); }

    void onWork(const std::string& sql)
    {
        // Each call opens its own attachment and runs the SQL in a write transaction.
        auto att = install->attachWork();
        att.executeImmediate(sql, fb::TxMode::Write);
    }
    void onConfig(const std::string& sql)
    {
        auto att = install->attachConfig();
        att.executeImmediate(sql, fb::TxMode::Write);
    }

    // Whether the server lets the account in with the password.
    bool serverAccepts(const std::string& password) const { return install->accountOpens(account, password); }

    // Declared first, so it is destroyed last, after modules and install.
    TempDir settingsDir{"ostest-shell-settings"};
    RecordingUser user;
    base::Interaction* previous = nullptr;
    std::unique_ptr<TestInstallation> install;
    std::string account;
    std::deque<Client> modules;
};

}  // namespace os::test
