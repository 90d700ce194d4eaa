// The persons' list on a server installation: giving access makes an
// account the person can log in with, taking it away ends that; the rights
// window follows the row; signatures come from the secure generator.

#include "people/personsfixture.h"

#include <QAction>
#include <QRandomGenerator>

#include "db/datasetsql.h"
#include "db/field.h"
#include "fb/error.h"
#include "fb/statement.h"
#include "login/accounts.h"
#include "people/zap.h"
#include "platform/settingsworkstation.h"

namespace {

using namespace os;
using people::TfrmZap;

class PersonsWindowTest : public test::ServerPersonsFixture {
protected:
    void prepareWork() override
    {
        ServerPersonsFixture::prepareWork();
        account = "OZ" + std::to_string(QRandomGenerator::global()->bounded(100000, 999999));
        id = QRandomGenerator::global()->bounded(1000, 30000);
        inst->inst->addPerson(admin::Person{id, "Jovan Jovic", account, "", "", "", "", 0});
    }
    bool serverAccepts(const std::string& password) const { return inst->accountOpens(account, password); }
    static bool serverAcceptsAs(const std::string& name, const std::string& password)
    {
        return inst->accountOpens(name, password);
    }
    std::unique_ptr<TfrmZap> openOnPerson()
    {
        auto w = std::make_unique<TfrmZap>();
        w->SetSortIndex(1);
        w->OpenData();
        [&] { ASSERT_TRUE(w->qryTabela->locate(QStringLiteral("ZAPID"), {fb::Value{std::int64_t{id}}})); }();
        return w;
    }
    QString status(TfrmZap& w) { return w.qryTabela->fieldByName(QStringLiteral("STATUS")).asString(); }
    // The role a session of the account really works under ("NONE" when
    // the role asked for is not granted).
    std::string roleOf(const std::string& account, const std::string& password, bool work) const
    {
        fb::ConnectParams p;
        p.database = work ? inst->work.connection : inst->inst->configConnection();
        p.user = account;
        p.password = password;
        p.role = "SVA_PRAVA";
        auto a = fb::Attachment::attach(p);
        auto tr = a.start(fb::TxMode::Read);
        const auto v = fb::selectValue(tr, "SELECT TRIM(CURRENT_ROLE) FROM RDB$DATABASE");
        return v ? fb::toText(*v).value_or("") : "";
    }

    std::string account;
    int id = 0;
};

TEST_F(PersonsWindowTest, AccessGivenAndTakenAway)
{
    const std::string initial = inst->inst->secret(platform::SecretStore::kInitialUserPassword);
    auto w = openOnPerson();
    EXPECT_EQ(status(*w), QStringLiteral("      - Nije korisnik ovog modula"));
    EXPECT_FALSE(serverAccepts(initial));

    w->omoguci();
    EXPECT_EQ(configValue("SELECT COUNT(*) FROM ZAPMODUL WHERE MODULID = 2 AND ZAPID = " + std::to_string(id)), "1");
    EXPECT_EQ(status(*w).toStdString(), "+ Korisnik ovog modula") << qPrintable(user.all());
    EXPECT_TRUE(serverAccepts(initial));
    {
        auto a = inst->attachConfig();
        EXPECT_EQ(login::accountPerson(a, account), id);
    }
    EXPECT_GT(scalar("SELECT COUNT(*) FROM PRAVAZAP WHERE MODULID = 2 AND ZAPID = " + std::to_string(id)), 0);

    w->prava(true);
    ASSERT_NE(w->rightsWindow(), nullptr);
    EXPECT_GT(w->rightsWindow()->qryTabela->rowCount(), 0);
    w->prava(false);
    EXPECT_EQ(w->rightsWindow(), nullptr);

    w->onemoguci();
    EXPECT_EQ(status(*w), QStringLiteral("      - Nije korisnik ovog modula")) << qPrintable(user.all());
    EXPECT_FALSE(serverAccepts(initial));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PRAVAZAP WHERE MODULID = 2 AND ZAPID = " + std::to_string(id)), 0);
}

TEST_F(PersonsWindowTest, SignaturesAndGroupRights)
{
    auto w = openOnPerson();
    w->generisiPotpis();
    const std::string signature = configValue("SELECT EL_POTPIS FROM ZAPOSLENI WHERE ZAPID = " + std::to_string(id));
    EXPECT_EQ(signature.size(), 12u) << signature;
    EXPECT_EQ(signature.find_first_not_of("0123456789"), std::string::npos) << signature;
    w->generisiPotpis();
    EXPECT_NE(configValue("SELECT EL_POTPIS FROM ZAPOSLENI WHERE ZAPID = " + std::to_string(id)), signature);

    // A person taking a group's rights has none of their own to show.
    {
        auto a = inst->attachConfig();
        a.executeImmediate("UPDATE ZAPOSLENI SET PRAVA_GRUPE = 1 WHERE ZAPID = " + std::to_string(id), fb::TxMode::Write);
    }
    w->OpenData();
    ASSERT_TRUE(w->qryTabela->locate(QStringLiteral("ZAPID"), {fb::Value{std::int64_t{id}}}));
    w->prava(true);
    EXPECT_EQ(w->rightsWindow(), nullptr);
    EXPECT_TRUE(user.saw(base::MessageKind::Warning, QStringLiteral("Prava ovog korisnika definisu prava grupe kojoj pripada!")));
}

TEST_F(PersonsWindowTest, SystemRightsAndTheAccountsOfTheList)
{
    dm->login().accountPrefix = inst->inst->accountPrefix();
    const std::string initial = inst->inst->secret(platform::SecretStore::kInitialUserPassword);
    // Rows as the edit window leaves them: a login name, the use of this
    // program, no server account yet; a second row naming the same login;
    // a rights group.
    const int ana = id + 1, copy = id + 2, group = id + 3;
    const std::string loginName = "A" + std::to_string(id);
    const std::string account = inst->inst->accountPrefix() + loginName;
    const std::string person = "INSERT INTO ZAPOSLENI (ZAPID, NAZIV, KORISNIK, GRUPA, GRUPAID, PRAVA_GRUPE, AKTIVAN) VALUES (";
    configExec(person + std::to_string(ana) + ", 'Ana Anic', '" + loginName + "', 0, -1, 0, 1)");
    configExec("INSERT INTO ZAPMODUL (MODULID, ZAPID, USERNAME, LOZINKA) VALUES (2, " + std::to_string(ana) + ", '" +
               loginName + "', 'x')");
    configExec(person + std::to_string(copy) + ", 'Lazna Ana', '" + loginName + "', 0, -1, 0, 1)");
    configExec(person + std::to_string(group) + ", 'Grupa " + loginName + "', 'G" + loginName + "', 1, -1, 0, 1)");
    // An account of the server that is no person of this installation.
    const std::string foreign = "FOREIGN" + std::to_string(id);
    {
        auto a = inst->attachConfig();
        login::createAccount(a, foreign, "tudja1", 9);
    }
    auto exists = [&](const std::string& name) {
        auto a = inst->attachConfig();
        return login::accountExists(a, name);
    };

    TfrmZap w;
    w.SetSortIndex(1);
    ASSERT_TRUE(w.OpenData());
    EXPECT_TRUE(w.mnuSistemskaPrava->isVisible());
    EXPECT_TRUE(w.mnuOtvoriNaloge->isVisible());

    // Not updating the system rights first opens nothing.
    user.answers = {false};
    w.otvoriNaloge();
    EXPECT_FALSE(w.systemRightsUpdated());
    EXPECT_FALSE(exists(account));

    w.otvoriNaloge();
    ASSERT_TRUE(w.systemRightsUpdated()) << qPrintable(user.all());
    EXPECT_TRUE(serverAcceptsAs(account, initial));
    {
        auto a = inst->attachConfig();
        EXPECT_EQ(login::accountPerson(a, account), ana);
    }
    EXPECT_EQ(configValue("SELECT KORISNIK FROM ZAPOSLENI WHERE ZAPID = " + std::to_string(ana)), account);
    EXPECT_FALSE(exists(inst->inst->accountPrefix() + "G" + loginName)) << "a group has no account";
    // The server's rules know Ana, and her role holds on both databases.
    EXPECT_EQ(value("SELECT ZAPID || '/' || SUBJEKAT FROM NALOZI WHERE KORISNIK = '" + account + "'"),
              std::to_string(ana) + "/" + std::to_string(ana));
    EXPECT_EQ(roleOf(account, initial, true), "SVA_PRAVA");
    EXPECT_EQ(roleOf(account, initial, false), "SVA_PRAVA");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM RDB$USER_PRIVILEGES WHERE RDB$USER = '" + foreign +
                     "' AND RDB$RELATION_NAME = 'SVA_PRAVA'"),
              0)
        << "another installation's account gets nothing here";
    // The second row naming Ana's loginName does not get her account.
    const QStringList errors = user.texts(base::MessageKind::Error);
    ASSERT_EQ(errors.size(), 1) << qPrintable(user.all());
    EXPECT_TRUE(errors.front().contains(QStringLiteral("[%1] - Lazna Ana").arg(copy))) << qPrintable(errors.front());
    EXPECT_FALSE(errors.front().contains(QStringLiteral("[%1]").arg(ana))) << qPrintable(errors.front());

    // Once more: Ana's own account keeps the password she chose.
    {
        auto a = inst->attachConfig();
        login::setAccountPassword(a, account, "ana777");
    }
    user.questions.clear();
    w.otvoriNaloge();
    EXPECT_TRUE(user.questions.isEmpty()) << "the system rights were updated in this window already";
    EXPECT_TRUE(serverAcceptsAs(account, "ana777"));
    EXPECT_FALSE(serverAcceptsAs(account, initial));
}

// An embedded installation has no server accounts to open; without right 7
// neither command is offered.
class PersonsListEmbeddedTest : public test::ClientFixture {};

TEST_F(PersonsListEmbeddedTest, TheCommandsShownAreTheOnesThatWork)
{
    struct Case {
        const char* what;
        bool right7;
        bool systemRights;
    };
    const Case cases[] = {
        {"with right 7", true, true},
        {"without right 7", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setRights({{7, db::RightRow{c.right7 ? 1 : 0, 0, 0, 0, 0}}});
        TfrmZap w;
        EXPECT_EQ(w.mnuSistemskaPrava->isVisible(), c.systemRights);
        EXPECT_FALSE(w.mnuOtvoriNaloge->isVisible());
    }
    // What the command does here: the persons with access are known to the
    // server's rules of the working database.
    setRights({});
    TfrmZap w;
    w.azurirajSistemskaPrava();
    EXPECT_TRUE(w.systemRightsUpdated()) << qPrintable(user.all());
}

}  // namespace
