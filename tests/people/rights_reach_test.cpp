// A change of a person's rights made in the rights administration reaches
// the person's running program at once, and the server judges the person's
// next statement by the new rights.

#include "people/personsfixture.h"

#include <QRandomGenerator>

#include "db/datamodule.h"
#include "db/rights.h"
#include "db/rightsadmin.h"
#include "db/serverrefusal.h"
#include "fb/statement.h"
#include "platform/settingsworkstation.h"

namespace {

using namespace os;

class RightsReachTest : public test::ServerPersonsFixture {
protected:

    // The person's own program: both databases under the person's account.
    std::unique_ptr<db::DataModule> personsProgram(int zapid, const std::string& account, const std::string& password)
    {
        const db::Credentials own{account, password, "SVA_PRAVA"};
        auto m = std::make_unique<db::DataModule>();
        m->connectConfig(inst->inst->configConnection(), own);
        m->selectAlias(inst->work.name, inst->work.connection);
        m->connections().work().setCredentials(own);
        m->connectWork();
        m->login().userId = zapid;
        m->login().loggedIn = true;
        return m;
    }

    // A depreciation header written in the person's session; the server's
    // refusal as the client shows it, empty when it went through.
    static std::string writeHeader(db::DataModule& m, int zapid)
    {
        try {
            auto tr = m.connections().work().attachment().start(fb::TxMode::Write);
            fb::Statement(tr, "INSERT INTO OSDOK (VRDOK, BRDOK, DATUM, ZAPID) VALUES (208, 9901, DATE '2026-06-01', :Z)")
                .set("Z", std::int64_t{zapid})
                .execute();
            tr.rollback();
            return {};
        } catch (const std::exception& e) {
            return db::serverRefusal(e).value_or(e.what());
        }
    }
};

TEST_F(RightsReachTest, TheRunningProgramReloadsAndTheServerRefuses)
{
    const int ana = QRandomGenerator::global()->bounded(1000, 30000);
    const std::string loginName = "R" + std::to_string(ana);
    inst->inst->addPerson(admin::Person{ana, "Ana Anic", "", loginName, "ana123", "", "", 0});
    exec("DELETE FROM PRAVAZAP WHERE ZAPID = " + std::to_string(ana));
    exec("INSERT INTO PRAVAZAP (MODULID, OBJEKATID, ZAPID, V, I, M, D, P, EKSPID) VALUES (2, 80208, " +
         std::to_string(ana) + ", 1, 1, 1, 1, 1, 0)");

    auto program = personsProgram(ana, inst->inst->accountOf(loginName), "ana123");
    ASSERT_TRUE(program->reloadRights());
    int reloaded = 0;
    QObject::connect(program.get(), &db::DataModule::rightsReloaded, [&] { ++reloaded; });
    program->setConnectionCheckInterval(std::chrono::milliseconds(50));
    program->registerEvents();
    QTest::qWait(200);
    EXPECT_TRUE(db::hasRight(program->context(), 80208, 'I'));
    EXPECT_EQ(writeHeader(*program, ana), "");

    // "Ova grupa/korisnik ne moze nista", then "Azuriraj prava grupi/korisniku".
    const db::RightsSubject subject{2, ana, 0};
    db::denyAll(dm->context(), subject);
    ASSERT_TRUE(db::notifyRightsChanged(dm->context(), ana, false));

    ASSERT_TRUE(waitFor([&] { return reloaded > 0; }, 10000)) << qPrintable(user.all());
    EXPECT_TRUE(user.saw(base::MessageKind::Information, QStringLiteral("Vasa prava i ogranicenja su izmenjena!")));
    EXPECT_FALSE(db::hasRight(program->context(), 80208, 'I'));
    EXPECT_EQ(writeHeader(*program, ana), "Trazena akcija vam nije dozvoljena!\n\r[80208]");
    program->stopEvents();
}

}  // namespace
