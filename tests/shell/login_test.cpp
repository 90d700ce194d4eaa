/*
 * Drives the login flow against a running test server through the ShellServer fixture. Each test
 * takes a fresh client from newClient and calls its flow's submit with a typed name, password and
 * alias index. It then checks the returned outcome and focus, and the messages recorded in
 * user.shown. Wrong passwords, unknown names and unreachable databases count as attempts, and the
 * third counted failure cancels; NO_TRIGG and alias-flag refusals never count. The later tests
 * cover what follows an accepted login: the server account and role, connection limits, shutdown
 * events, the version check and record, the first-login password change, switching user and a
 * workstation folder. Rows are changed through onConfig and onWork, so a case that alters one sets
 * it up itself and puts back what later checks need.
 */
#include "shellfixture.h"

#include <QLabel>

#include "platform/secrets.h"
#include "forms/porukasatimerom.h"
#include "shell/mainform.h"
#include "shell/mainformrules.h"
#include "support/childprocess.h"

#include <cstdlib>
#include <thread>

using namespace os;
using os::test::ShellServer;
using os::shell::LoginFlow;
using Outcome = LoginFlow::Outcome;
using Focus = LoginFlow::Focus;

namespace {

// One press of OK in the login dialog: the name and password typed, and what submit must answer.
// The message is the single error text expected among the shown messages; an empty message means
// nothing may be shown.
struct Press {
    std::string user;
    std::string password;
    Outcome outcome;
    Focus focus;
    QString message;
};

}  // namespace

TEST_F(ShellServer, AttemptsEndTheDialogOnTheThirdCountedFailure)
{
    struct Case {
        const char* name;
        std::vector<Press> presses;
    };
    const QString wrong = "Pogresna lozinka!";
    const QString noTrigg = "Korisniku: NO_TRIGG nije dozvoljeno prijavljivanje ni na jednu bazu!";
    // In the NO_TRIGG case five presses pass without a cancel. Only the two wrong passwords for
    // ana count, so the fifth press is just the third attempt and is accepted. In the second case
    // ANA and " ana " reach the same person, and both ANA123 and ana123 are accepted across the
    // cases, so neither the name nor this password is matched by case.
    const std::vector<Case> cases = {
        {"three wrong passwords",
         {{"ana", "x", Outcome::Refused, Focus::Password, wrong},
          {"ana", "y", Outcome::Refused, Focus::Password, wrong},
          {"ana", "z", Outcome::Cancelled, Focus::Password, wrong}}},
        {"two wrong, then the right one",
         {{"ana", "x", Outcome::Refused, Focus::Password, wrong},
          {"ANA", "y", Outcome::Refused, Focus::Password, wrong},
          {" ana ", "ANA123", Outcome::Accepted, Focus::None, {}}}},
        // The server does not tell an unknown name from a wrong password.
        {"unknown users count too",
         {{"nema", "x", Outcome::Refused, Focus::Password, wrong},
          {"ana", "y", Outcome::Refused, Focus::Password, wrong},
          {"nema", "x", Outcome::Cancelled, Focus::Password, wrong}}},
        {"NO_TRIGG is never an attempt",
         {{"no_trigg", "x", Outcome::Refused, Focus::User, noTrigg},
          {"ana", "x", Outcome::Refused, Focus::Password, wrong},
          {"NO_TRIGG", "x", Outcome::Refused, Focus::User, noTrigg},
          {"ana", "y", Outcome::Refused, Focus::Password, wrong},
          {"ana", "ana123", Outcome::Accepted, Focus::None, {}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new client for each case, so the attempt count of one case never carries into the
        // next; the work database must be found in its list before any press.
        Client& client = newClient();
        ASSERT_GE(workAlias(client), 0);
        for (std::size_t i = 0; i < c.presses.size(); ++i) {
            SCOPED_TRACE(i);
            const Press& p = c.presses[i];
            // Cleared before each press so the size check below sees only the messages of this one
            // submit.
            user.shown.clear();
            // The alias index is asked anew at each press rather than kept from the check before
            // the loop.
            const auto a = client.flow->submit(QString::fromStdString(p.user), QString::fromStdString(p.password),
                                               workAlias(client));
            EXPECT_EQ(a.outcome, p.outcome);
            EXPECT_EQ(a.focus, p.focus);
            if (!p.message.isEmpty()) {
                ASSERT_EQ(user.shown.size(), 1u);
                EXPECT_EQ(user.shown[0].kind, base::MessageKind::Error);
                EXPECT_EQ(user.shown[0].text, p.message);
            } else {
                // On failure the last shown text is printed, which tells what the flow said
                // instead of accepting.
                EXPECT_TRUE(user.shown.empty()) << user.last().toStdString();
            }
        }
        // Done at the end of every case, before the next case's client is made.
        client.dm->disconnectAll();
    }
}

TEST_F(ShellServer, AliasFlagRefusalsNeverUseAnAttempt)
{
    struct Case {
        const char* set;
        QString message;
    };
    const std::vector<Case> cases = {
        {"TRIG_ACTIV = 0", "U izabranoj bazi nisu aktivirani trigeri!"},
        {"MULTIUSER = 0", "Izabrana baza nije u multiuser modu!"},
        {"ERRORS = 1", "Izabrana baza ima gresaka ili je njena validacija u toku!"},
        {"VERSION = '-7'", "U toku je azuriranje baze na novu verziju!"},
    };
    const std::string id = std::to_string(install->work.id);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        Client& client = newClient();
        // The flag is set on the work database's ALIAS row, found by the installation's work id,
        // before any press.
        onConfig(std::string("UPDATE ALIAS SET ") + c.set + " WHERE ID = " + id);
        // Even the right password gets no further while the flag refuses.
        for (int i = 0; i < 4; ++i) {
            user.shown.clear();
            const auto a = client.flow->submit("ana", "ana123", workAlias(client));
            EXPECT_EQ(a.outcome, Outcome::Refused);
            EXPECT_EQ(a.focus, Focus::Alias);
            EXPECT_EQ(user.last(), c.message);
        }
        // Four refusals and the counter is still zero: the flag check refuses before any attempt
        // is counted.
        EXPECT_EQ(client.flow->attempts(), 0);
        // Every flag is put back in one statement, so the presses below and the next case start
        // from an alias the flow accepts.
        onConfig("UPDATE ALIAS SET TRIG_ACTIV = 1, MULTIUSER = 1, ERRORS = 0, VERSION = NULL WHERE ID = " + id);
        // The three attempts are all still there.
        EXPECT_EQ(client.flow->submit("ana", "x", workAlias(client)).outcome, Outcome::Refused);
        // Had even one flag refusal counted, this second wrong password would be the third attempt
        // and answer Cancelled instead of Refused.
        EXPECT_EQ(client.flow->submit("ana", "y", workAlias(client)).outcome, Outcome::Refused);
        EXPECT_EQ(client.flow->submit("ana", "ana123", workAlias(client)).outcome, Outcome::Accepted);
        client.dm->disconnectAll();
    }
}

TEST_F(ShellServer, AnUnreachableDatabaseIsACountedAttempt)
{
    Client& client = newClient();
    const std::string host = os::test::privateServer().host;
    // Adds an alias on the private server's host whose path leads to a database that is not there.
    onConfig("INSERT INTO ALIAS (ID, IME, STAZA) VALUES (900, 'Nema baze', '" + host + ":/nema/nigde.fdb')");
    rememberAliases();
    // prepare reads the alias list, so the new row can be found by name before the first press.
    client.flow->prepare();
    ASSERT_GE(client.flow->aliasIndex("Nema baze"), 0);
    // Right name and right password every time, yet each press counts because the database cannot
    // be reached. The third press therefore cancels, and focus always goes to the alias field, not
    // the password.
    for (Outcome expected : {Outcome::Refused, Outcome::Refused, Outcome::Cancelled}) {
        // The list is read anew at each OK: the dialog's index follows it.
        const auto a = client.flow->submit("ana", "ana123", client.flow->aliasIndex("Nema baze"));
        EXPECT_EQ(a.outcome, expected);
        EXPECT_EQ(a.focus, Focus::Alias);
        EXPECT_EQ(user.last(), "Pogresna FIB baza podataka!");
    }
}

TEST_F(ShellServer, ThePersonWorksUnderTheOwnServerAccount)
{
    Client& client = newClient();
    ASSERT_EQ(client.flow->submit("ana", "ana123", workAlias(client)).outcome, Outcome::Accepted)
        << user.last().toStdString();
    ASSERT_TRUE(client.flow->afterLogin()) << user.last().toStdString();

    // After afterLogin the login state holds the person: id, upper-case login name, full name, the
    // chosen alias and the business year.
    const db::LoginState& login = client.dm->login();
    EXPECT_TRUE(login.loggedIn);
    EXPECT_EQ(login.userId, kAnaId);
    EXPECT_EQ(login.loginName, "ANA");
    EXPECT_EQ(login.fullName, "Ana Anic");
    EXPECT_EQ(login.aliasName, install->work.name);
    EXPECT_EQ(login.aliasId, install->work.id);
    EXPECT_EQ(login.businessYear, 2026);

    // The server sees the person's own account with the role, not SYSDBA.
    fb::Statement st(client.dm->connections().work().read(),
                     "SELECT MON$USER, MON$ROLE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION");
    st.open();
    ASSERT_TRUE(st.fetch());
    // MON$ATTACHMENTS filtered by CURRENT_CONNECTION is the Firebird monitoring row of this very
    // connection; its names come padded, hence the trim before comparing with the fixture's
    // account.
    EXPECT_EQ(QString::fromStdString(st.getText("MON$USER").value_or("")).trimmed().toStdString(), account);
    EXPECT_EQ(QString::fromStdString(st.getText("MON$ROLE").value_or("")).trimmed().toStdString(), "SVA_PRAVA");
    st.close();

    // The events are registered on the person's connection.
    EXPECT_TRUE(client.dm->eventsRegistered());
    // The name typed is remembered for the next dialog.
    EXPECT_EQ(client.flow->lastUser(), "ANA");
}

TEST_F(ShellServer, AConnectionLimitOfOneRefusesASecondLogin)
{
    // With this ZAPDEF row for ana (VREDNOST 1) in the work database, a second login by ana while
    // the first is still connected is refused.
    onWork("INSERT INTO ZAPDEF (ZAPID, MODULID, OBJID, PODOBJID, VREDNOST) VALUES (" + std::to_string(kAnaId) +
           ", 1, 1, 0, 1)");
    Client& first = newClient();
    ASSERT_EQ(first.flow->submit("ana", "ana123", workAlias(first)).outcome, Outcome::Accepted)
        << user.last().toStdString();

    Client& second = newClient();
    user.shown.clear();
    const auto a = second.flow->submit("ana", "ana123", workAlias(second));
    // The limit cancels the dialog outright instead of using an attempt, and is shown as a
    // warning, not an error.
    EXPECT_EQ(a.outcome, Outcome::Cancelled);
    ASSERT_FALSE(user.shown.empty());
    EXPECT_EQ(user.shown.back().kind, base::MessageKind::Warning);
    EXPECT_EQ(user.last(), "Maksimalan broj konekcija na ovu bazu dozvoljen korisniku ANA je 1!");

    // Once the first client is gone, the login goes through again.
    first.dm->disconnectAll();
    // A new client after the first one has gone is accepted again, so only connections still open
    // count against the limit.
    Client& third = newClient();
    EXPECT_EQ(third.flow->submit("ana", "ana123", workAlias(third)).outcome, Outcome::Accepted)
        << user.last().toStdString();
}

TEST_F(ShellServer, ShutdownEventsEndTheRunningClient)
{
    forms::installCountdownWindow();
    struct Case {
        std::string event;
        bool countdown;  // a 60-second warning first, else at once
        QString firstLine;
    };
    const std::vector<Case> cases = {
        {"SHUTDOWN_NOMESSAGE_ALL", false, {}},
        {"SHUTDOWN_NOMESSAGE_5", false, {}},
        {"SHUTDOWN_ALL", true, "Svi korisnici moraju da napuste bazu. "},
        {"SHUTDOWN_5", true, "Morate napustiti program!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event);
        Client& client = newClient();
        // The main form is shown without its own login dialog; the login goes through the flow and
        // then finishLogin.
        shell::TMainForm main(*client.dm);
        main.setLoginOnShow(false);
        main.show();
        // A 50 ms check interval so the client's periodic work runs many times within the waits
        // below.
        client.dm->setConnectionCheckInterval(std::chrono::milliseconds(50));
        ASSERT_EQ(client.flow->submit("ana", "ana123", workAlias(client)).outcome, Outcome::Accepted)
            << user.last().toStdString();
        ASSERT_TRUE(main.finishLogin(*client.flow));
        ASSERT_TRUE(main.isVisible());
        // The predicate is never true, so this simply waits the full 300 ms; the listener has had
        // its first round before any event is posted.
        os::test::waitFor([] { return false; }, 300);  // the listener's first round
        // Another user's shutdown leaves this client alone.
        onWork("EXECUTE BLOCK AS BEGIN POST_EVENT 'SHUTDOWN_6'; POST_EVENT 'SHUTDOWN_NOMESSAGE_6'; END");
        onWork("EXECUTE BLOCK AS BEGIN POST_EVENT '" + c.event + "'; END");
        // Countdown events first show the warning window while the main form stays visible. The
        // interval is then cut to 1 ms so the countdown runs out at once instead of after a
        // minute.
        if (c.countdown) {
            os::forms::TfrmPorukaSaTimerom* window = nullptr;
            ASSERT_TRUE(os::test::waitFor([&] {
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (auto* p = qobject_cast<os::forms::TfrmPorukaSaTimerom*>(w); p && p->isVisible())
                        window = p;
                return window != nullptr;
            }));
            bool sawLine = false;
            // Any label in the window may carry the expected first line; the loop only looks for
            // one exact match.
            for (QLabel* l : window->findChildren<QLabel*>())
                sawLine = sawLine || l->text() == c.firstLine;
            EXPECT_TRUE(sawLine);
            EXPECT_TRUE(main.isVisible());
            client.dm->setCountdownInterval(std::chrono::milliseconds(1));
        }
        // Whether by countdown or at once, the client ends: the main form hides and the login
        // state is no longer logged in.
        EXPECT_TRUE(os::test::waitFor([&] { return !main.isVisible(); }));
        EXPECT_FALSE(client.dm->login().loggedIn);
        client.dm->disconnectAll();
        // The countdown stays up until its module goes; out of the next case's way.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<os::forms::TfrmPorukaSaTimerom*>(w))
                w->hide();
    }
}

// Not a check of its own: the other running copy of this program that
// AFailedUpdateEndsNoOtherRunningCopy starts.
TEST(RunningCopy, StaysUntilEnded)
{
    // The variable is set only by AFailedUpdateEndsNoOtherRunningCopy around the start of its
    // child process; in a normal run this test is skipped.
    if (qEnvironmentVariable("OS_TEST_RUNNING_COPY") != QLatin1String("1"))
        GTEST_SKIP() << "started only by AFailedUpdateEndsNoOtherRunningCopy";
    // Sleeping a minute keeps the child alive well past the parent's check that it still runs.
    std::this_thread::sleep_for(std::chrono::seconds(60));
}

TEST_F(ShellServer, AFailedUpdateEndsNoOtherRunningCopy)
{
    // Another copy of this very program, as a second client on the machine.
    os::test::TempDir dir{"ostest-copy"};
    ::setenv("OS_TEST_RUNNING_COPY", "1", 1);
    // The child is this same test binary, limited by --gtest_filter to the sleeping test. It
    // inherits the variable set just before, and the variable is removed again right after the
    // start so this process does not keep it.
    os::test::ChildProcess other({QCoreApplication::applicationFilePath().toStdString(),
                                  "--gtest_filter=RunningCopy.StaysUntilEnded"},
                                 dir.path() / "copy.log");
    ::unsetenv("OS_TEST_RUNNING_COPY");
    // gtest's RUN line in the child's output shows it has reached the sleep before the login
    // starts.
    ASSERT_TRUE(other.waitForOutput("[ RUN      ] RunningCopy.StaysUntilEnded", std::chrono::seconds(30)))
        << other.output();

    // What the version check answers when the download or its check failed:
    // no, and nothing was replaced.
    Client& client = newClient();
    bool asked = false;
    // The replaced version check records that the flow asked it, and its all-false answer must
    // make submit cancel.
    client.flow->versionCheck = [&asked](const QString&) {
        asked = true;
        return shell::VersionAnswer{false, false, false};
    };
    EXPECT_EQ(client.flow->submit("ana", "ana123", workAlias(client)).outcome, Outcome::Cancelled);
    EXPECT_TRUE(asked);
    // Half a second lets any ending of other processes take effect before the child is checked.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_TRUE(other.running()) << other.output();
}

TEST_F(ShellServer, TheProgramVersionIsRecordedAfterLogin)
{
    struct Case {
        const char* stored;  // nullptr: no row yet
        shell::VersionRecord expected;
        const char* after;
    };
    const std::vector<Case> cases = {
        {nullptr, shell::VersionRecord::Inserted, "2.1.10.6"},
        {"2.1.10.5", shell::VersionRecord::Updated, "2.1.10.6"},
        {"2.1.10.6", shell::VersionRecord::Kept, "2.1.10.6"},
        {"2.1.11.0", shell::VersionRecord::Kept, "2.1.11.0"},
    };
    // Written by a person, who may not write the program rows directly.
    Client& client = newClient();
    ASSERT_EQ(client.flow->submit("ana", "ana123", workAlias(client)).outcome, Outcome::Accepted)
        << user.last().toStdString();
    db::Connection& config = client.dm->connections().config();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "none");
        // Module row 77 is removed and, where the case has a stored version, written again, so
        // every case starts from exactly that state.
        onConfig("DELETE FROM MODUL WHERE ID = 77");
        if (c.stored)
            onConfig(std::string("INSERT INTO MODUL (ID, NAZIV, VERZIJA) VALUES (77, 'x', '") + c.stored + "')");
        EXPECT_EQ(shell::recordProgramVersion(config, 77, "2.1.10.6", "osnovna-sredstva"), c.expected);
        fb::Statement st(config.read(), "SELECT NAZIV, VERZIJA FROM MODUL WHERE ID = 77");
        st.open();
        ASSERT_TRUE(st.fetch());
        EXPECT_EQ(st.getText("VERZIJA").value_or(""), c.after);
        // Only an inserted row takes the name passed in; an existing row keeps its own name, which
        // is not checked.
        if (!c.stored) {
            EXPECT_EQ(st.getText("NAZIV").value_or(""), "osnovna-sredstva");
        }
    }
}

TEST_F(ShellServer, TheInitialPasswordIsChangedAtTheFirstLogin)
{
    // The initial password comes from the installation's secret store.
    const QString initial = QString::fromStdString(install->inst->secret(platform::SecretStore::kInitialUserPassword));
    // Giving up the change ends the login.
    {
        Client& client = newClient();
        // This client sets no askNewPassword hook, and the right initial password still ends in
        // Cancelled.
        const auto a = client.flow->submit("admin", initial, workAlias(client));
        EXPECT_EQ(a.outcome, Outcome::Cancelled);
        EXPECT_EQ(user.last(), "Pocetna lozinka mora biti promenjena pre prvog rada.");
    }
    Client& client = newClient();
    int asked = 0;
    // The counter is shared with the later clients' hooks, so one total tells how often a change
    // was asked across all the logins.
    client.flow->askNewPassword = [&] {
        ++asked;
        return std::optional<QString>(QStringLiteral("Nova123"));
    };
    ASSERT_EQ(client.flow->submit("admin", initial, workAlias(client)).outcome, Outcome::Accepted)
        << user.last().toStdString();
    EXPECT_EQ(asked, 1);
    ASSERT_TRUE(client.flow->afterLogin());
    // The server now knows only the new password (typed in lower case).
    for (const auto& [password, works] : {std::pair{initial, false}, std::pair{QStringLiteral("nova123"), true}}) {
        SCOPED_TRACE(password.toStdString());
        Client& next = newClient();
        // These hooks answer nothing; had any of them been called, the total checked at the end
        // would exceed one.
        next.flow->askNewPassword = [&] {
            ++asked;
            return std::optional<QString>();
        };
        const auto a = next.flow->submit("admin", password, workAlias(next));
        EXPECT_EQ(a.outcome == Outcome::Accepted, works) << user.last().toStdString();
        if (!works) {
            EXPECT_EQ(user.last(), "Pogresna lozinka!");
        }
    }
    EXPECT_EQ(asked, 1) << "the change is asked once";
}

TEST_F(ShellServer, SwitchingUserReplacesTheWorkingConnection)
{
    const std::string adminPassword = install->inst->secret(platform::SecretStore::kInitialUserPassword);
    Client& client = newClient();
    // The administrator's initial password is replaced at once by admin2 through the hook, so the
    // login is accepted.
    client.flow->askNewPassword = [] { return std::optional<QString>(QStringLiteral("admin2")); };
    ASSERT_EQ(client.flow->submit("admin", QString::fromStdString(adminPassword), workAlias(client)).outcome,
              Outcome::Accepted)
        << user.last().toStdString();
    ASSERT_TRUE(client.flow->afterLogin());
    auto attachedAs = [&] {
        fb::Statement st(client.dm->connections().work().read(),
                         "SELECT MON$USER FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION");
        st.open();
        return st.fetch() ? QString::fromStdString(st.getText("MON$USER").value_or("")).trimmed().toStdString()
                          : std::string();
    };
    // The administrator works under the own account, not the server's SYSDBA.
    EXPECT_EQ(attachedAs(), install->inst->accountOf("ADMIN"));
    EXPECT_EQ(client.dm->login().userId, 0);

    // "Izmena korisnika": a new dialog on the same data module. The previous
    // login's listeners end before any attachment they watch is dropped.
    EXPECT_TRUE(client.dm->eventsRegistered());
    // A second LoginFlow on the same data module stands for the user-switch dialog; its server
    // site is set by hand.
    shell::LoginFlow again(*client.dm);
    again.setServerSite(install->inst->configConnection(), install->inst->accountPrefix());
    // beforeDialog unregisters the previous login's events before prepare and submit replace the
    // attachment; the check between them proves it.
    again.beforeDialog();
    EXPECT_FALSE(client.dm->eventsRegistered());
    again.prepare();
    ASSERT_EQ(again.submit("ana", "ana123", again.aliasIndex(QString::fromStdString(install->work.name))).outcome,
              Outcome::Accepted)
        << user.last().toStdString();
    ASSERT_TRUE(again.afterLogin());
    // attachedAs reads the work connection again on each call, so ana's account here shows that
    // the attachment itself was replaced.
    EXPECT_EQ(attachedAs(), account);
    EXPECT_EQ(client.dm->login().userId, kAnaId);
    EXPECT_EQ(client.dm->login().fullName, "Ana Anic");
    EXPECT_TRUE(client.dm->eventsRegistered());
}

TEST_F(ShellServer, AWorkstationFolderLogsInWithNothingSecret)
{
    // The first start on a new workstation: only where the server is.
    os::test::TempDir ws{"ostest-workstation"};
    // Only the workstation folder is written and named as the session's server; the flow has to
    // find the server from it alone.
    install->inst->writeWorkstation(ws.path() / "ws");
    platform::setSessionServerName(QString::fromStdString((ws.path() / "ws").string()));
    db::DataModule dm;
    shell::LoginFlow flow(dm);
    ASSERT_TRUE(flow.serverSite());
    ASSERT_TRUE(flow.beforeDialog());
    flow.prepare();
    // No alias names are known before a successful login, which is why the presses below pass
    // alias index -1.
    EXPECT_TRUE(flow.aliasNames().isEmpty()) << "nothing is read before the login";
    // OK is already enabled with a name and password while the alias list is still empty.
    EXPECT_TRUE(flow.okEnabledNow(QStringLiteral("ana"), QStringLiteral("x"), 0));
    // A wrong password is the server's refusal, counted as before.
    auto a = flow.submit("ana", "pogresna", -1);
    EXPECT_EQ(a.outcome, Outcome::Refused);
    EXPECT_EQ(user.last(), "Pogresna lozinka!");
    EXPECT_EQ(flow.attempts(), 1);
    // The right one fills and remembers the list; one database is no choice.
    a = flow.submit("ana", "ana123", -1);
    ASSERT_EQ(a.outcome, Outcome::Accepted) << user.last().toStdString();
    // The accepted login filled the alias list, and aliasesChanged reports it to the dialog.
    EXPECT_TRUE(a.aliasesChanged);
    ASSERT_TRUE(flow.afterLogin()) << user.last().toStdString();
    EXPECT_EQ(dm.login().userId, kAnaId);

    // A fresh data module and flow read the list remembered by the earlier login, holding just the
    // work database.
    db::DataModule later;
    shell::LoginFlow next(later);
    next.prepare();
    EXPECT_EQ(next.aliasNames(), QStringList{QString::fromStdString(install->work.name)});
}
