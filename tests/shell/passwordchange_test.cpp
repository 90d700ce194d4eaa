/*
 * Tests login::changePassword on an embedded installation and login::onServer on connection
 * strings. The first test sends one person through a table of attempts in order. Each case starts
 * from the password the previous case left. After each case it reads the stored ZAPMODUL value and
 * checks which password it verifies. The second test checks which connection strings count as a
 * server.
 */
#include <gtest/gtest.h>

#include "login/passwordchange.h"
#include "platform/secrets.h"
#include "fb/statement.h"
#include "support/installfixture.h"

using namespace os;
using login::PasswordChangeOutcome;

// Embedded installations keep the login password as a hash of ZAPMODUL.
TEST(PasswordChange, EmbeddedKeepsTheHash)
{
    // TestInstallation defaults to an embedded installation (onServer = false).
    test::TestInstallation install;
    install.inst->addPerson(admin::Person{7, "Ivan Ivic", "IVAN", "IVAN", "ivan12", "", "", 0});
    db::Connection config;
    config.setDatabase(install.inst->configConnection());
    // Attaches to the configuration database as SYSDBA, using the password the installation keeps
    // among its secrets.
    config.setCredentials(db::Credentials{"SYSDBA", install.inst->secret(platform::SecretStore::kSysPass), ""});
    config.connect();

    struct Case {
        const char* old;
        const char* typedNew;
        const char* confirm;
        PasswordChangeOutcome outcome;
        const char* holds;  // the password the stored hash verifies after the case
    };
    // Cases share state, so their order matters. The fourth case is expected to succeed even with
    // spaces around the old password and after the confirmation, and it sets the password to
    // "nova1". The fifth case then types "ivan12" and gets OldWrong, while the value still
    // verifies "nova1". In the first case a blank new password yields NewRequired even though the
    // confirmation also differs.
    const std::vector<Case> cases = {
        {"ivan12", "  ", "x", PasswordChangeOutcome::NewRequired, "ivan12"},
        {"ivan13", "nova1", "nova1", PasswordChangeOutcome::OldWrong, "ivan12"},
        {"ivan12", "nova1", "nova2", PasswordChangeOutcome::NotConfirmed, "ivan12"},
        {" ivan12 ", "nova1", "nova1 ", PasswordChangeOutcome::Changed, "nova1"},
        {"ivan12", "nova2", "nova2", PasswordChangeOutcome::OldWrong, "nova1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.old) + " -> " + c.typedNew);
        // Person 7 and module 2 match the ZAPID and MODULID the query below reads back.
        login::PasswordChangeRequest r{7, 2, c.old, c.typedNew, c.confirm};
        EXPECT_EQ(login::changePassword(config, r), c.outcome);
        fb::Statement st(config.read(), "SELECT LOZINKA FROM ZAPMODUL WHERE ZAPID = 7 AND MODULID = 2");
        st.open();
        // ASSERT ends the test if the login row is gone, so getText is never reached without a
        // row.
        ASSERT_TRUE(st.fetch());
        // value_or("") lets a NULL column reach verifyPassword as empty text.
        EXPECT_TRUE(platform::verifyPassword(c.holds, st.getText("LOZINKA").value_or("")));
    }
    // Someone without a login row of the module has no previous password.
    EXPECT_EQ(login::changePassword(config, {99, 2, "x", "y", "y"}), PasswordChangeOutcome::OldWrong);
}

TEST(PasswordChange, ServerConnectionStrings)
{
    // Expected split: a plain path, a bare alias and a drive-letter path are not on a server, even
    // with the colon in "C:\". "localhost:config" and "host/port:path" are.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"/srv/os/config.fdb", false}, {"config", false}, {"C:\\os\\config.fdb", false},
        {"localhost:config", true},    {"db.firma.rs/3051:/srv/os/config.fdb", true},
    };
    for (const auto& [connection, server] : cases)
        EXPECT_EQ(login::onServer(connection), server) << connection;
}
