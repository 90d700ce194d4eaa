/*
 * Checks that the server itself enforces the rules, not only the client. Both a person's own
 * session and an administrator's session are opened as direct Firebird attachments with account,
 * password and role, the way any SQL tool could open them. SetUp builds a server-mode installation
 * with one ordinary person and one administrator, then seeds a rights row, an asset, a locked
 * document, a partner, a lock date and a stored report query. The tests then run forbidden
 * statements, allowed ones, and role checks in a company database added after the persons.
 */
#include <gtest/gtest.h>

#include "admin/installation.h"
#include "provision/schemaapplier.h"
#include "db/serverrefusal.h"
#include "fb/error.h"
#include "fb/statement.h"
#include "platform/secrets.h"
#include "support/fbenv.h"
#include "support/installfixture.h"

using namespace os;

namespace {

// Selects the database a case runs on: the working database or the configuration database.
enum class On { Work, Config };

// A person's own session through the Firebird client, as anyone with isql
// could open it: the account, its password and the role.
struct Session {
    std::string account;
    std::string password;
    std::string role;
};

using test::tryStatement;

// The fixture gives each test its own installation and two sessions, so no changes are shared
// between tests.
class ServerRules : public ::testing::Test {
protected:
    static constexpr int kAna = 5;
    static constexpr int kAdmin = 6;

    void SetUp() override
    {
        // true selects the server mode, which allows several separate client attachments with
        // their own accounts.
        t = std::make_unique<test::TestInstallation>(true);
        t->inst->addPerson(admin::Person{kAna, "Ana Anic", "", "ANA", "ana123", "", "", 0});
        t->inst->addPerson(admin::Person{kAdmin, "Branko Sef", "", "SEF", "sef123", "", "", 0});
        // The person's account name is looked up through the installation. The person gets the
        // person role and the administrator gets the admin role.
        ana = {t->inst->accountOf("ANA"), "ana123", provision::kPersonRoleName};
        boss = {t->inst->accountOf("SEF"), "sef123", provision::kAdminRoleName};
        t->inst->makeAdministrator(kAdmin);

        auto work = t->attachWork();
        for (const char* sql : {
                 "INSERT INTO PRAVAZAP (MODULID, OBJEKATID, ZAPID, V, I, M, D, P) VALUES (2, 80208, 5, 1, 0, 1, 1, 1)",
                 "INSERT INTO OS (IB) VALUES ('T1')",
                 "INSERT INTO OSDOK (VRDOK, BRDOK, DATUM, ZAPID, FLAG) VALUES (200, 900, DATE '2026-06-01', 5, 1)",
                 "INSERT INTO PARTNER (PPID, NAZIV) VALUES (9001, 'Stari')",
                 "UPDATE OR INSERT INTO PARAMETRI (NAZIV, VREDNOST) VALUES ('zabranapodatumu', '1') MATCHING (NAZIV)",
                 "UPDATE OR INSERT INTO PARAMETRI (NAZIV, VREDNOST) VALUES ('maxdatumuilibrojdana', '31.12.2025') "
                 "MATCHING (NAZIV)",
             })
            work.executeImmediate(sql, fb::TxMode::Write);
        // Stored report row 9001 is the target of the case that tries to rewrite report SQL.
        t->attachConfig().executeImmediate("INSERT INTO SQLTEXT (SQLID, TEXT) VALUES (9001, 'select 1 from rdb$database')",
                                           fb::TxMode::Write);
    }

    // Opens a direct client attachment with the session's credentials and role on the chosen
    // database.
    fb::Attachment attach(const Session& s, On on) const
    {
        fb::ConnectParams p;
        p.database = on == On::Work ? t->work.connection : t->inst->configConnection();
        p.user = s.account;
        p.password = s.password;
        p.role = s.role;
        return fb::Attachment::attach(p);
    }

    std::unique_ptr<test::TestInstallation> t;
    Session ana;
    Session boss;
};

}  // namespace

TEST_F(ServerRules, TheServerRefusesWhatThePersonMayNotDo)
{
    struct Case {
        const char* what;
        On on;
        std::string sql;
        bool adminMay;
        const char* message;  // the client's message the refusal carries, if any
    };
    // In each case the person must be refused. adminMay states whether the administrator's attempt
    // must go through. message, when set, is the text the refusal must carry after the client
    // prefix is stripped.
    const std::vector<Case> cases = {
        {"change a rights row", On::Work, "UPDATE PRAVAZAP SET I = 1 WHERE ZAPID = 5 AND OBJEKATID = 80208", true, nullptr},
        {"give oneself a rights row", On::Work,
         "INSERT INTO PRAVAZAP (MODULID, OBJEKATID, ZAPID, V, I, M, D, P) VALUES (2, 80200, 5, 1, 1, 1, 1, 1)", true,
         nullptr},
        {"change a login", On::Config, "UPDATE ZAPMODUL SET LOZINKA = 'x' WHERE ZAPID = 5", true, nullptr},
        {"change an alias", On::Config, "UPDATE ALIAS SET STAZA = 'drugde:/x.fdb'", true, nullptr},
        {"change a stored report SQL", On::Config, "UPDATE SQLTEXT SET TEXT = 'delete from os' WHERE SQLID = 9001",
         true, nullptr},
        {"change an account's rights subject", On::Work, "UPDATE NALOZI SET SUBJEKAT = 0", true, nullptr},
        {"update a history row", On::Work, "UPDATE ISTORIJA SET NEW_VREDNOST = 'x'", false, nullptr},
        {"delete a history row", On::Work, "DELETE FROM ISTORIJA", false, nullptr},
        {"write a history row", On::Work,
         "INSERT INTO ISTORIJA (ISTORIJAID, VRDOK, BRDOK, PROMENAID) VALUES (99999, -1, 1, 100)", false, nullptr},
        {"add an item to a locked document", On::Work,
         "INSERT INTO OSKART (OSKARTID, VRDOK, BRDOK, IB) VALUES (9001, 200, 900, 'T1')", false,
         "Izmena zakljucanog dokumenta nije dozvoljena!"},
        {"unlock a locked document", On::Work, "UPDATE OSDOK SET FLAG = 0 WHERE VRDOK = 200 AND BRDOK = 900", false,
         "Izmena zakljucanog dokumenta nije dozvoljena!"},
        {"delete a locked document", On::Work, "DELETE FROM OSDOK WHERE VRDOK = 200 AND BRDOK = 900", false,
         "Izmena zakljucanog dokumenta nije dozvoljena!"},
        {"insert a 208 header without I on 80208", On::Work,
         "INSERT INTO OSDOK (VRDOK, BRDOK, DATUM, ZAPID) VALUES (208, 901, DATE '2026-06-01', 5)", true,
         "Trazena akcija vam nije dozvoljena!\n\r[80208]"},
        {"a header dated on the lock date", On::Work,
         "INSERT INTO OSDOK (VRDOK, BRDOK, DATUM, ZAPID) VALUES (200, 902, DATE '2025-12-31', 5)", false,
         "Datum objekta je van opsega dozvoljenog za izmenu!"},
        {"post a shutdown event", On::Work, "EXECUTE PROCEDURE POST_NEW_EVENT('SHUTDOWN_ALL')", true,
         "Trazena akcija vam nije dozvoljena!"},
        {"post a shutdown event on the configuration database", On::Config,
         "EXECUTE PROCEDURE POST_NEW_EVENT('SHUTDOWN_ALL')", true, "Trazena akcija vam nije dozvoljena!"},
        {"read the key of stored passwords directly", On::Config, "SELECT KLJUC FROM OS_KLJUC", false, nullptr},
        {"mark another person's password as changed", On::Config, "UPDATE ZAPMODUL SET LOZINKA = 'server'", true,
         nullptr},
        {"post an event the system does not use", On::Work, "EXECUTE PROCEDURE POST_NEW_EVENT('SHUTDOWNX1')", false,
         "Nepoznat dogadjaj!"},
    };
    // All four attachments are opened once and reused for every case, so the administrator's
    // accepted changes stay in place for the cases that follow.
    auto anaWork = attach(ana, On::Work);
    auto anaConfig = attach(ana, On::Config);
    auto bossWork = attach(boss, On::Work);
    auto bossConfig = attach(boss, On::Config);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // tryStatement gives the error text when the statement fails and nothing when it succeeds.
        const auto refused = tryStatement(c.on == On::Work ? anaWork : anaConfig, c.sql);
        ASSERT_TRUE(refused.has_value()) << "the person's own account got through";
        if (c.message) {
            // serverRefusal extracts the client's message from the error. When it finds none, the
            // raw text is compared, so the mismatch shows the whole error.
            EXPECT_EQ(db::serverRefusal(std::runtime_error(*refused)).value_or(*refused), c.message);
        }
        const auto byAdmin = tryStatement(c.on == On::Work ? bossWork : bossConfig, c.sql);
        // No error means the administrator got through, and that must agree with adminMay.
        EXPECT_EQ(!byAdmin.has_value(), c.adminMay) << byAdmin.value_or("went through");
    }
}

TEST_F(ServerRules, ThePersonStillDoesTheOwnWorkAndTheHistoryIsWritten)
{
    struct Case {
        const char* what;
        std::string sql;
    };
    // The order matters: the item case uses header 200/903, which the case before it creates.
    const std::vector<Case> cases = {
        {"a partner", "INSERT INTO PARTNER (PPID, NAZIV) VALUES (9002, 'Novi')"},
        {"a partner changed", "UPDATE PARTNER SET NAZIV = 'Noviji' WHERE PPID = 9001"},
        {"a header the day after the lock date", "INSERT INTO OSDOK (VRDOK, BRDOK, DATUM, ZAPID) VALUES (200, 903, DATE '2026-01-01', 5)"},
        {"an item of an open document", "INSERT INTO OSKART (OSKARTID, VRDOK, BRDOK, IB) VALUES (9003, 200, 903, 'T1')"},
    };
    auto work = attach(ana, On::Work);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            auto tr = work.start(fb::TxMode::Write);
            // Each statement commits on its own transaction. Any failure is recorded but the loop
            // goes on to the remaining cases.
            fb::Statement(tr, c.sql).execute();
            tr.commit();
        } catch (const fb::Error& e) {
            ADD_FAILURE() << e.what();
        }
    }
    auto tr = work.start(fb::TxMode::Read);
    // Partner history uses the PPID as BRDOK. At least the new partner 9002 and the changed 9001
    // must be logged under the person's account.
    const auto n = fb::selectValue(tr, "SELECT COUNT(*) FROM ISTORIJA WHERE ZAP_USER = :U AND BRDOK IN (9001, 9002)",
                                   {{"U", ana.account}});
    EXPECT_GE(fb::toInt(*n).value_or(0), 2);
}

TEST_F(ServerRules, AdministratorsAndPersonsKeepTheirRolesInADatabaseAddedLater)
{
    // The company database is created after both persons exist, so the grants and the roles must
    // be carried into it.
    const admin::AliasInfo next = t->inst->addCompany("Sledeca godina", 2027);
    for (const Session* s : {&ana, &boss}) {
        SCOPED_TRACE(s->account);
        fb::ConnectParams p;
        p.database = next.connection;
        p.user = s->account;
        p.password = s->password;
        p.role = s->role;
        auto att = fb::Attachment::attach(p);
        auto tr = att.start(fb::TxMode::Read);
        // TRIM removes padding from CURRENT_ROLE, so the value can be compared with the role name
        // that was requested.
        const auto role = fb::selectValue(tr, "SELECT TRIM(CURRENT_ROLE) FROM RDB$DATABASE");
        EXPECT_EQ(fb::toText(*role).value_or(""), s->role);
    }
}
