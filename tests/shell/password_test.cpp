/*
 * Checks two password dialogs against expected results and messages. TIzmLoz changes a person's
 * login password, judged by the server or, in an embedded installation, stored as a hash.
 * TfrmChangePassword changes a password kept as a scrambled string and hands back the new
 * scramble. Each case fills the old, new and confirm fields, presses OK through btnOKClick, and
 * compares the answer with the last message shown.
 */
#include "shellfixture.h"

#include <QLineEdit>
#include <QPushButton>

#include "platform/secrets.h"
#include "shell/changepassword.h"
#include "shell/izmloz.h"

using namespace os;
using os::test::ShellServer;

namespace {

// Reads LOZINKA from the person's ZAPMODUL row for module 2 in the configuration database; with no
// row it gives an empty string.
std::string storedLogin(const os::test::TestInstallation& install, int zapid)
{
    auto att = install.attachConfig();
    auto tr = att.start(fb::TxMode::Read);
    fb::Statement st(tr, "SELECT LOZINKA FROM ZAPMODUL WHERE ZAPID = :Z AND MODULID = 2");
    st.set("Z", std::int64_t{zapid});
    st.open();
    return st.fetch() ? st.getText("LOZINKA").value_or("") : std::string();
}

}  // namespace

TEST_F(ShellServer, LoginPasswordChange)
{
    struct Case {
        const char* old;
        const char* typedNew;
        const char* confirm;
        QString message;
        bool changed;
    };
    const std::vector<Case> cases = {
        {"ana123", "", "x", "Nova lozinka mora biti uneta!", false},
        {"ana124", "nova1", "nova1", "Prethodna lozinka nije OK!", false},
        {"ana123", "nova1", "nova2", "Nova lozinka nije potvrdjena!", false},
        {"ana123", "nova1", "nova1", "Nova lozinka je uspesno promenjena!", true},
        // The server now holds the new password: the old one is refused.
        {"ana123", "nova2", "nova2", "Prethodna lozinka nije OK!", false},
    };
    Client& client = newClient();
    ASSERT_EQ(client.flow->submit("ana", "ana123", workAlias(client)).outcome, shell::LoginFlow::Outcome::Accepted)
        << user.last().toStdString();
    // Once one case succeeds, this stays true, since every later case runs against the password
    // that case set.
    bool changed = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        user.shown.clear();
        // A new dialog for each case, for ana's id and module 2; the password is not the initial
        // one, so the old field is open for typing.
        shell::TIzmLoz dlg(client.dm->context(), kAnaId, 2);
        EXPECT_FALSE(dlg.initialPassword());
        EXPECT_TRUE(dlg.oldField()->isEnabled());
        dlg.oldField()->setText(c.old);
        dlg.newField()->setText(c.typedNew);
        dlg.confirmField()->setText(c.confirm);
        EXPECT_EQ(dlg.btnOKClick(), c.changed);
        EXPECT_EQ(user.last(), c.message);
        changed = changed || c.changed;
        // The server judges the password.
        EXPECT_EQ(serverAccepts("nova1"), changed);
        EXPECT_EQ(serverAccepts("ana123"), !changed);
    }
}

// Embedded: the password is the stored hash, and the installation's initial
// password must be replaced before the window closes.
TEST(EmbeddedLogin, TheInitialPasswordMustBeReplaced)
{
    test::ensureApplication<QApplication>();
    test::TempDir settingsDir{"ostest-shell-settings"};
    platform::Settings::setCurrent(
        platform::SettingsLocation::inFolder(QString::fromStdString(settingsDir.path().string())));
    test::RecordingUser user;
    base::Interaction* previous = base::Interaction::install(&user);
    test::TestInstallation install(false);
    platform::setSessionServerName(QString::fromStdString(install.inst->dir().string()));
    const std::string initial = install.inst->secret(platform::SecretStore::kInitialUserPassword);
    install.inst->addPerson(admin::Person{5, "Ana Anic", "ANA", "ANA", "ana123", "", "", 0});
    // Ana's login password is set to the installation's initial one, which the dialog must
    // recognise.
    install.inst->setLoginPassword(5, initial);
    {
        db::DataModule dm;
        dm.connectConfig(install.inst->configConnection(),
                         db::Credentials{"SYSDBA", install.inst->secret(platform::SecretStore::kSysPass), {}});
        shell::TIzmLoz dlg(dm.context(), 5, 2);
        ASSERT_TRUE(dlg.initialPassword());
        EXPECT_FALSE(dlg.oldField()->isEnabled());
        // The old field is filled with the initial password and locked, so the person only types
        // the new one.
        EXPECT_EQ(dlg.oldField()->text().toStdString(), initial);
        dlg.show();
        // Rejecting is refused with a message and the dialog stays visible until a new password is
        // set.
        dlg.reject();
        EXPECT_EQ(user.last(), "Morate definisati svoju lozinku!");
        EXPECT_TRUE(dlg.isVisible());
        dlg.newField()->setText("moja1");
        dlg.confirmField()->setText("moja1");
        EXPECT_TRUE(dlg.btnOKClick());
        // What is stored is a hash, checked with verifyPassword, not the typed text.
        EXPECT_TRUE(platform::verifyPassword("moja1", storedLogin(install, 5)));
    }
    platform::setSessionServerName({});
    base::Interaction::install(previous);
}

TEST_F(ShellServer, StoredPasswordChange)
{
    // Every case but the last two starts from a scramble of a known password, made by the same
    // scrambler the dialog's result is descrambled with below.
    const QString stored = platform::scramblePassword("Staro-Lozinka1");
    struct Case {
        QString stored;
        const char* old;
        const char* typedNew;
        const char* confirm;
        QString message;
        bool changed;
    };
    const std::vector<Case> cases = {
        {stored, "Staro-Lozinka1", "Novo.Lozinka2", "Novo.Lozinka2", "Nova lozinka je uspesno promenjena!", true},
        {stored, "staro-lozinka1", "Novo", "Novo", "Prethodna lozinka nije OK!", false},
        {stored, "Staro-Lozinka1", "Novo", "novo", "Nova lozinka nije potvrdjena!", false},
        {"v1:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", "x", "Novo", "Novo",
         "Greska prilikom dekodiranja prethodne lozinke!", false},
        {"", "", "Prvo", "Prvo", "Nova lozinka je uspesno promenjena!", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        shell::TfrmChangePassword dlg(c.stored);
        dlg.oldField()->setText(c.old);
        dlg.newField()->setText(c.typedNew);
        dlg.confirmField()->setText(c.confirm);
        EXPECT_EQ(dlg.btnOKClick(), c.changed);
        EXPECT_EQ(user.last(), c.message);
        EXPECT_EQ(dlg.changed(), c.changed);
        if (c.changed) {
            EXPECT_EQ(platform::descramblePassword(dlg.result()), dlg.newField()->text());
        }
    }
    // Fifteen characters at most, kept as typed.
    shell::TfrmChangePassword dlg(stored);
    // Seventeen characters are typed, and the field keeps only the first fifteen.
    dlg.newField()->setText("ABCDEFGHIJKLMNOPQ");
    EXPECT_EQ(dlg.newField()->text(), "ABCDEFGHIJKLMNO");
}
