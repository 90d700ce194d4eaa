// os-admin person add|disable|reset-password on a server installation: the
// account a person gets, what taking access away does to a running session,
// and the refusals.

#include <gtest/gtest.h>

#include <QRandomGenerator>

#include "fb/error.h"
#include "fb/statement.h"
#include "login/accounts.h"
#include "login/logincore.h"
#include "platform/secrets.h"
#include "support/command.h"
#include "support/installfixture.h"
#include "support/testenv.h"

using namespace os;
using test::CmdResult;
using test::quote;

namespace {

class PersonCommand : public testing::Test {
protected:
    void SetUp() override
    {
        install.inst->setLoginPassword(0, "admin123");
        login = "OP" + std::to_string(QRandomGenerator::global()->bounded(100000, 999999));
        account = install.inst->accountOf(login);
    }

    CmdResult osAdmin(const std::string& args, const std::string& env = "OS_USER=ADMIN OS_PASSWORD=admin123 ")
    {
        return test::run("env -u OS_USER -u OS_PASSWORD -u OS_NEW_PASSWORD " + env +
                         quote((test::binaryDir() / "src/cli/os-admin").string()) + " person " + args + " 2>&1");
    }
    std::string dir() const { return quote(install.inst->dir().string()); }

    fb::Attachment attachAs(const std::string& password) const
    {
        fb::ConnectParams p;
        p.database = install.inst->configConnection();
        p.user = account;
        p.password = password;
        p.role = "SVA_PRAVA";
        return fb::Attachment::attach(p);
    }
    bool serverAccepts(const std::string& password) const { return install.accountOpens(account, password); }
    // The rows of NALOZI that name the account on the working database.
    std::int64_t naloziRows() const
    {
        auto work = install.attachWork();
        auto tr = work.start(fb::TxMode::Read);
        const auto n = fb::selectValue(tr, "SELECT COUNT(*) FROM NALOZI WHERE KORISNIK = :K", {{"K", account}});
        return n ? fb::toInt(*n).value_or(-1) : -1;
    }
    std::string initial() const { return install.inst->secret(platform::SecretStore::kInitialUserPassword); }

    test::TestInstallation install{true};
    std::string login;    // typed at the login
    std::string account;  // the server's: the installation's prefix + the login
};

TEST_F(PersonCommand, AddDisableAndResetOnTheServer)
{
    CmdResult r = osAdmin("add " + dir() + " --id 21 --name 'Jovan Jovic' --account " + login);
    ASSERT_EQ(r.status, 0) << r.output;
    // The account takes the installation's initial password and the person's id.
    EXPECT_TRUE(serverAccepts(initial()));
    auto config = install.attachConfig();
    EXPECT_EQ(login::accountPerson(config, account), 21);
    EXPECT_EQ(naloziRows(), 1);
    {
        // The login row holds the initial password: the login core lets the
        // person in, and the forced change follows.
        db::Connections conns;
        db::LoginState state;
        login::LoginCore core(conns, state);
        login::Site site;
        site.configDatabase = install.inst->configConnection();
        site.admin = db::Credentials{"SYSDBA", install.inst->secret(platform::SecretStore::kSysPass), ""};
        core.setSite(site);
        core.openConfig();
        EXPECT_FALSE(core.authenticate(login, login::typedPassword(initial())).has_value());
        EXPECT_EQ(core.person().userId, 21);
    }

    // A password given by the administrator replaces the initial one.
    r = osAdmin("reset-password " + dir() + " --id 21", "OS_USER=ADMIN OS_PASSWORD=admin123 OS_NEW_PASSWORD=nova123 ");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(serverAccepts("nova123"));
    EXPECT_FALSE(serverAccepts(initial()));

    // A running session ends and the next login is refused.
    auto running = attachAs("nova123");
    r = osAdmin("disable " + dir() + " --id 21");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_FALSE(serverAccepts("nova123"));
    // The server's checks no longer know the account.
    EXPECT_EQ(naloziRows(), 0);
    EXPECT_THROW(
        {
            auto tr = running.start(fb::TxMode::Read);
            fb::selectValue(tr, "SELECT COUNT(*) FROM ZAPOSLENI");
        },
        fb::Error);
}

TEST_F(PersonCommand, Refusals)
{
    // Another person's account, made elsewhere.
    {
        auto config = install.attachConfig();
        login::createAccount(config, account, "tudja12", 77);
    }
    install.inst->addPerson(admin::Person{30, "Bez prava", "B" + account.substr(2), "BEZ", "bez123", "", "", 0});
    {
        auto work = install.attachWork();
        work.executeImmediate("INSERT INTO PRAVAZAP (MODULID, OBJEKATID, ZAPID, V, I, M, D, P) VALUES (2, 0, 30, 1, 0, 0, 0, 0)",
                              fb::TxMode::Write);
    }
    struct Case {
        std::string args;
        std::string env;
        std::string said;
    };
    const std::vector<Case> cases = {
        {"add " + dir() + " --id 22 --name 'Pera Peric' --account " + login, "OS_USER=ADMIN OS_PASSWORD=admin123 ",
         "vec pripada drugom korisniku"},
        {"add " + dir() + " --id 23 --name 'Mika' --account M" + login.substr(2), "OS_USER=BEZ OS_PASSWORD=bez123 ",
         "Nemate prava da menjate korisnike programa!"},
        {"reset-password " + dir() + " --id 30", "OS_USER=ADMIN OS_PASSWORD=admin123 ", "Nova lozinka nije zadata"},
        {"rename " + dir(), "OS_USER=ADMIN OS_PASSWORD=admin123 ", "person trazi add, disable ili reset-password."},
    };
    for (const Case& c : cases) {
        const CmdResult r = osAdmin(c.args, c.env);
        EXPECT_NE(r.status, 0) << c.args;
        EXPECT_NE(r.output.find(c.said), std::string::npos) << c.args << "\n" << r.output;
    }
    // The other person's account kept its password.
    EXPECT_TRUE(serverAccepts("tudja12"));
    auto config = install.attachConfig();
    EXPECT_EQ(login::accountPerson(config, account), 77);
}

}  // namespace
