// The persons' list on a server installation: giving access makes an
// account the person can log in with, taking it away ends that; the rights
// window follows the row; signatures come from the secure generator.

#include "assetwindows/clientfixture.h"

#include <QAction>
#include <QRandomGenerator>

#include "db/datasetsql.h"
#include "db/field.h"
#include "fb/error.h"
#include "login/accounts.h"
#include "people/zap.h"
#include "platform/settingsworkstation.h"

namespace {

using namespace os;
using people::TfrmZap;

class PersonsWindowTest : public test::ClientFixture {
protected:
    static void SetUpTestSuite()
    {
        test::ensureApplication<QApplication>();
        inst = new test::TestInstallation(true);
    }
    void prepareWork() override
    {
        ClientFixture::prepareWork();
        platform::setSessionServerName(QString::fromStdString(inst->inst->dir().string()));
        account = "OZ" + std::to_string(QRandomGenerator::global()->bounded(100000, 999999));
        id = QRandomGenerator::global()->bounded(1000, 30000);
        inst->inst->addPerson(admin::Person{id, "Jovan Jovic", account, "", "", "", "", 0});
    }
    void TearDown() override
    {
        ClientFixture::TearDown();
        platform::setSessionServerName({});
    }
    bool serverAccepts(const std::string& password) const { return inst->accountOpens(account, password); }
    std::string config(const std::string& sql)
    {
        auto a = inst->attachConfig();
        auto tr = a.start(fb::TxMode::Read);
        const auto v = fb::selectValue(tr, sql);
        return v ? fb::toText(*v).value_or("<null>") : "<none>";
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
    EXPECT_EQ(config("SELECT COUNT(*) FROM ZAPMODUL WHERE MODULID = 2 AND ZAPID = " + std::to_string(id)), "1");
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
    const std::string signature = config("SELECT EL_POTPIS FROM ZAPOSLENI WHERE ZAPID = " + std::to_string(id));
    EXPECT_EQ(signature.size(), 12u) << signature;
    EXPECT_EQ(signature.find_first_not_of("0123456789"), std::string::npos) << signature;
    w->generisiPotpis();
    EXPECT_NE(config("SELECT EL_POTPIS FROM ZAPOSLENI WHERE ZAPID = " + std::to_string(id)), signature);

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

}  // namespace
