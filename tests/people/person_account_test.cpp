// The person's edit window on a server installation: a new person gets the
// account of the installation's prefix and the login name with the initial
// password, keeps it through an id change, and never takes over another
// person's account.

#include "people/personsfixture.h"

#include <QAction>
#include <QLineEdit>
#include <QRandomGenerator>

#include "db/datasetsql.h"
#include "db/field.h"
#include "login/accounts.h"
#include "people/zap.h"
#include "people/zapedit.h"
#include "platform/settingsworkstation.h"

namespace {

using namespace os;
using people::TfrmZap;
using people::TfrmZapEdit;

class PersonAccountTest : public test::ServerPersonsFixture {
protected:
    void prepareWork() override
    {
        ServerPersonsFixture::prepareWork();
        // A random login from N100000 to N999998 (bounded excludes the upper end), so repeated
        // runs against the same server do not collide. account is the server-side name the
        // installation derives from it.
        login = "N" + std::to_string(QRandomGenerator::global()->bounded(100000, 999999));
        account = inst->inst->accountOf(login);
    }
    void SetUp() override
    {
        ServerPersonsFixture::SetUp();
        // The session uses the installation's prefix, so the account the window opens has the same
        // name as accountOf(login).
        dm->login().accountPrefix = inst->inst->accountPrefix();
    }
    void TearDown() override
    {
        // The list window that newPerson made is destroyed before the base fixture tears down.
        list.reset();
        ServerPersonsFixture::TearDown();
    }
    std::optional<int> owner()
    {
        // Read through a new config connection, so only committed data counts.
        auto a = inst->attachConfig();
        return login::accountPerson(a, account);
    }
    // A new person typed into the edit window opened from the list.
    TfrmZapEdit* newPerson(const std::string& typed)
    {
        // Assigning the list destroys any list from an earlier call. A window pointer taken from
        // that earlier list should not be used afterwards.
        list = std::make_unique<TfrmZap>();
        list->SetSortIndex(1);
        list->OpenData();
        list->detalji();
        TfrmZapEdit* w = list->editWindow();
        if (!w)
            return nullptr;
        w->btnNew->trigger();
        w->qryDetalj->fieldByName(QStringLiteral("NAZIV")).setString(QStringLiteral("Nada Novak"));
        // The typed login goes straight into the dataset field, skipping the editor widget, so no
        // input filtering happens on the way.
        w->qryDetalj->fieldByName(QStringLiteral("KORISNIK")).setString(QString::fromUtf8(typed.c_str()));
        return w;
    }

    std::string login;
    std::string account;
    std::unique_ptr<TfrmZap> list;
};

TEST_F(PersonAccountTest, NewPersonsAccountFollowsAnIdChange)
{
    // The initial user password comes from the installation's secret store; it is what a new
    // account should open with.
    const std::string initial = inst->inst->secret(platform::SecretStore::kInitialUserPassword);
    TfrmZapEdit* w = newPerson(login);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->SaveChanges(true)) << qPrintable(user.all());
    const int id = static_cast<int>(w->qryDetalj->fieldByName(QStringLiteral("ZAPID")).asInteger());
    EXPECT_EQ(w->qryDetalj->fieldByName(QStringLiteral("NAZIV")).asString(), QStringLiteral("Nada Novak"));
    EXPECT_TRUE(inst->accountOpens(account, initial)) << qPrintable(user.all());
    EXPECT_EQ(owner(), id);
    // The KORISNIK column holds the derived account name, not the login as typed.
    EXPECT_EQ(configValue("SELECT KORISNIK FROM ZAPOSLENI WHERE ZAPID = " + std::to_string(id)), account);
    EXPECT_TRUE(user.saw(base::MessageKind::Information,
                         QStringLiteral("Otvoren je nalog u bazi za korisnika : [") + QString::number(id) +
                             QStringLiteral("] - Nada Novak\n\rsa korisnickim imenom: ") + QString::fromStdString(account)))
        << qPrintable(user.all());

    // The new id is 1000 higher, for example 57 becomes 1057. It is entered through the menu
    // action and the textEdited signal, the same path a user's typing takes.
    const int moved = id + 1000;
    w->mnuIzmenaId->trigger();
    w->edtZapId->setText(QString::number(moved));
    emit w->edtZapId->textEdited(w->edtZapId->text());
    ASSERT_TRUE(w->SaveChanges(true)) << qPrintable(user.all());
    EXPECT_EQ(owner(), moved);
    // The account keeps its password.
    EXPECT_TRUE(inst->accountOpens(account, initial));
}

TEST_F(PersonAccountTest, AccountNamesTheServerRefuses)
{
    struct Case {
        const char* typed;
        const char* refusal;
    };
    // A hyphen and a name starting with a non-ASCII letter given as UTF-8 bytes are both refused.
    // The message repeats the name exactly as it was typed.
    const Case cases[] = {
        {"A-B", "Korisnicko ime : A-B nije ispravno za nalog na serveru!"},
        {"\xC4\x8C""EDA", "Korisnicko ime : \xC4\x8C""EDA nije ispravno za nalog na serveru!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        user.messages.clear();
        TfrmZapEdit* w = newPerson(c.typed);
        ASSERT_NE(w, nullptr);
        EXPECT_FALSE(w->SaveChanges(true));
        EXPECT_TRUE(user.saw(base::MessageKind::Error, QString::fromUtf8(c.refusal))) << qPrintable(user.all());
        // Cancelling drops the refused insert before the next case builds a new list.
        w->CancelChanges();
    }
}

TEST_F(PersonAccountTest, AnotherPersonsAccountIsNotTakenOver)
{
    const std::string initial = inst->inst->secret(platform::SecretStore::kInitialUserPassword);
    {
        auto a = inst->attachConfig();
        // The account exists first, owned by person 31000 with its own password. Saving the new
        // person still succeeds but reports the account error, and the account keeps its owner and
        // password.
        login::createAccount(a, account, "drugi1", 31000);
    }
    TfrmZapEdit* w = newPerson(login);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->SaveChanges(true)) << qPrintable(user.all());
    EXPECT_FALSE(user.texts(base::MessageKind::Error).filter(QStringLiteral("Nije uspelo otvaranje naloga")).isEmpty())
        << qPrintable(user.all());
    EXPECT_EQ(owner(), 31000);
    EXPECT_TRUE(inst->accountOpens(account, "drugi1"));
    EXPECT_FALSE(inst->accountOpens(account, initial));
}

}  // namespace
