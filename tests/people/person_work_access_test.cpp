// Access given in the client on a server installation: the administrator,
// logged in under the own account as the client logs in, gives a new person
// access from the edit window; the person logs in under the own account and
// the server lets them do what their rights allow, and nothing else; a
// change of the person's rights group reaches the server; taking access
// away stops the next login.

#include "people/personsfixture.h"

#include <QRandomGenerator>

#include "db/field.h"
#include "db/serveraccount.h"
#include "fb/error.h"
#include "login/accounts.h"
#include "login/logincore.h"
#include "login/passwordchange.h"
#include "people/zap.h"
#include "people/zapedit.h"
#include "platform/settingsworkstation.h"

namespace {

using namespace os;
using people::TfrmZap;
using people::TfrmZapEdit;

using test::tryStatement;

std::string randomLogin(const char* first)
{
    return first + std::to_string(QRandomGenerator::global()->bounded(100000, 999999));
}

class PersonWorkAccessTest : public test::ServerPersonsFixture {
protected:
    void TearDown() override
    {
        list.reset();
        ServerPersonsFixture::TearDown();
    }
    login::Site site() const
    {
        login::Site s;
        s.configDatabase = inst->inst->configConnection();
        s.server = true;
        s.accountPrefix = inst->inst->accountPrefix();
        return s;
    }
    // The client's own login of an administrator: the configuration and the
    // working database under the own account and the administrators' role.
    void logInAsAdministrator(const std::string& name, const std::string& password)
    {
        login::LoginCore core(dm->connections(), dm->login());
        core.setSite(site());
        ASSERT_FALSE(core.openConfigAs(name, password).has_value());
        ASSERT_EQ(core.ownCredentials().role, std::string(db::kAdminRole));
        ASSERT_FALSE(core.authenticate(name, password).has_value());
        ASSERT_FALSE(core.openSession().has_value());
        dm->login().accountPrefix = inst->inst->accountPrefix();
    }

    std::unique_ptr<TfrmZap> list;
};

struct Case {
    const char* what;
    // An administrator made before administrators could give the persons'
    // role: the upgrade gives it.
    bool madeBeforeUpgrade;
};

TEST_F(PersonWorkAccessTest, APersonGivenAccessInTheClientWorksUnderTheOwnRights)
{
    const std::string initial = inst->inst->secret(platform::SecretStore::kInitialUserPassword);
    const int module = dm->login().moduleNumber;
    const Case cases[] = {
        {"an administrator made now", false},
        {"an administrator made before the upgrade", true},
    };
    int next = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        user.messages.clear();
        const int adminId = 21000 + next;
        const int groupId = 21100 + next;
        ++next;
        const std::string adminLogin = randomLogin("A");
        inst->inst->addPerson(admin::Person{adminId, "Sef Sefic", "", adminLogin, "sef123", "", "", 0});
        inst->inst->makeAdministrator(adminId);
        inst->inst->addPerson(admin::Person{groupId, "Unos", "", "", "", "", "", 1});
        const std::string adminAccount = inst->inst->accountOf(adminLogin);
        if (c.madeBeforeUpgrade) {
            auto work = inst->attachWork();
            work.executeImmediate("REVOKE SVA_PRAVA FROM USER " + adminAccount, fb::TxMode::Write);
            work.executeImmediate("GRANT SVA_PRAVA TO USER " + adminAccount, fb::TxMode::Write);
            inst->inst->upgrade();
        }
        logInAsAdministrator(adminLogin, "sef123");

        // A new person from the list's edit window, then "Omoguci".
        const std::string personLogin = randomLogin("N");
        const std::string account = inst->inst->accountOf(personLogin);
        list = std::make_unique<TfrmZap>();
        list->SetSortIndex(1);
        list->OpenData();
        list->detalji();
        TfrmZapEdit* w = list->editWindow();
        ASSERT_NE(w, nullptr);
        w->btnNew->trigger();
        w->qryDetalj->fieldByName(QStringLiteral("NAZIV")).setString(QStringLiteral("Nada Novak"));
        w->qryDetalj->fieldByName(QStringLiteral("KORISNIK")).setString(QString::fromStdString(personLogin));
        ASSERT_TRUE(w->SaveChanges(true)) << qPrintable(user.all());
        const int id = static_cast<int>(w->qryDetalj->fieldByName(QStringLiteral("ZAPID")).asInteger());
        w->omoguci();
        ASSERT_TRUE(user.texts(base::MessageKind::Error).isEmpty()) << qPrintable(user.all());
        EXPECT_EQ(value("SELECT SUBJEKAT FROM NALOZI WHERE KORISNIK = '" + account + "'"), std::to_string(id));

        // The person's rights: no new documents of kind 208; the group may.
        {
            auto work = inst->attachWork();
            for (const std::string& sql : {
                     "UPDATE OR INSERT INTO PRAVAZAP (MODULID, OBJEKATID, ZAPID, V, I, M, D, P) VALUES (2, 80208, " +
                         std::to_string(id) + ", 1, 0, 1, 1, 1) MATCHING (MODULID, OBJEKATID, ZAPID)",
                     "UPDATE OR INSERT INTO PRAVAZAP (MODULID, OBJEKATID, ZAPID, V, I, M, D, P) VALUES (2, 80200, " +
                         std::to_string(id) + ", 1, 1, 1, 1, 1) MATCHING (MODULID, OBJEKATID, ZAPID)",
                     "UPDATE OR INSERT INTO PRAVAZAP (MODULID, OBJEKATID, ZAPID, V, I, M, D, P) VALUES (2, 80208, " +
                         std::to_string(groupId) + ", 1, 1, 1, 1, 1) MATCHING (MODULID, OBJEKATID, ZAPID)",
                 })
                work.executeImmediate(sql, fb::TxMode::Write);
        }

        // The person's first login: the initial password, changed at once.
        db::Connections conns;
        db::LoginState state;
        state.moduleNumber = module;
        login::LoginCore person(conns, state);
        person.setSite(site());
        ASSERT_FALSE(person.openConfigAs(personLogin, initial).has_value());
        ASSERT_FALSE(person.authenticate(personLogin, initial).has_value());
        EXPECT_TRUE(person.person().mustChangePassword);
        ASSERT_EQ(login::changePassword(conns.config(), {id, module, initial, "nova12", "nova12"}),
                  login::PasswordChangeOutcome::Changed);
        ASSERT_FALSE(person.openConfigAs(personLogin, "nova12").has_value());
        ASSERT_FALSE(person.authenticate(personLogin, "nova12").has_value());
        int aliasId = -1;
        ASSERT_FALSE(person.checkAlias(inst->work.name, aliasId).has_value());
        conns.work().setDatabase(inst->work.connection);
        ASSERT_FALSE(person.openSession().has_value());
        fb::Attachment& work = conns.work().attachment();
        const std::string header = "INSERT INTO OSDOK (VRDOK, BRDOK, DATUM, ZAPID) VALUES (%1, %2, DATE '2026-06-01', " +
                                   std::to_string(id) + ")";
        auto insert = [&](int kind, int number) {
            return tryStatement(work, QString::fromStdString(header).arg(kind).arg(number).toStdString());
        };
        EXPECT_EQ(insert(200, 9101), std::nullopt);
        const auto refused = insert(208, 9102);
        ASSERT_TRUE(refused.has_value());
        EXPECT_NE(refused->find("[80208]"), std::string::npos) << *refused;

        // Working under the group's rights: the group's rows apply at once.
        w->qryDetalj->edit();
        w->qryDetalj->fieldByName(QStringLiteral("GRUPAID")).setInteger(groupId);
        w->qryDetalj->fieldByName(QStringLiteral("PRAVA_GRUPE")).setInteger(1);
        ASSERT_TRUE(w->SaveChanges(true)) << qPrintable(user.all());
        EXPECT_EQ(value("SELECT SUBJEKAT FROM NALOZI WHERE KORISNIK = '" + account + "'"), std::to_string(groupId));
        EXPECT_EQ(insert(208, 9103), std::nullopt);

        // An upgrade keeps what the client wrote.
        if (!c.madeBeforeUpgrade)
            inst->inst->upgrade();
        EXPECT_EQ(value("SELECT SUBJEKAT FROM NALOZI WHERE KORISNIK = '" + account + "'"), std::to_string(groupId));

        // Access taken away: the account's row goes and the next login is refused.
        conns.work().disconnect();
        conns.config().disconnect();
        w->onemoguci();
        EXPECT_TRUE(user.texts(base::MessageKind::Error).isEmpty()) << qPrintable(user.all());
        EXPECT_EQ(value("SELECT COUNT(*) FROM NALOZI WHERE ZAPID = " + std::to_string(id)), "0");
        EXPECT_EQ(person.openConfigAs(personLogin, "nova12"), login::Refusal::WrongPassword);
        list.reset();
    }
}

}  // namespace
