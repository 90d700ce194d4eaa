/*
 * Tests loading and checking user rights against the schema databases. loadRights reads the user's
 * ZAPOSLENI row in the config database to choose whose rights apply, then that subject's PRAVAZAP
 * rows from the work database. hasRight, checkRight and their per-kind variants answer per object
 * and letter. The checking variants report refusals to the MessageSink. Messages keeps the errors
 * so tests can compare refusal texts. The fixture's DbContext bundles connections, login, rights,
 * number ranges and sink.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "db/numbering.h"
#include "db/rights.h"
#include "support/schemadb.h"
#include "support/testenv.h"

using namespace os::db;
namespace fb = os::fb;

namespace {

struct Messages : MessageSink {
    std::vector<std::string> errors;
    void error(const std::string& t) override { errors.push_back(t); }
    void warning(const std::string&) override {}
    void information(const std::string&) override {}
};

class RightsDb : public testing::Test {
protected:
    os::test::TempDir dir{"ostest-rights"};
    Connections conns;
    LoginState login;
    Rights rights;
    NumberRanges ranges;
    Messages sink;
    // cx is declared after the members it is built from, so they exist before it is constructed.
    DbContext cx{conns, login, rights, ranges, sink};

    void SetUp() override
    {
        os::test::connectSchemaDatabases(dir.path(), conns);

        // 5 a person with own rights; 6 a person taking group 50's rights;
        // 7 names a group but does not take its rights; 8 takes "no group".
        exec(Db::Config, "INSERT INTO ZAPOSLENI (ZAPID, NAZIV, GRUPA, GRUPAID, PRAVA_GRUPE) VALUES (5, 'Ana', 0, -1, 0)");
        exec(Db::Config, "INSERT INTO ZAPOSLENI (ZAPID, NAZIV, GRUPA, GRUPAID, PRAVA_GRUPE) VALUES (6, 'Bora', 0, 50, 1)");
        exec(Db::Config, "INSERT INTO ZAPOSLENI (ZAPID, NAZIV, GRUPA, GRUPAID, PRAVA_GRUPE) VALUES (7, 'Ceca', 0, 50, 0)");
        exec(Db::Config, "INSERT INTO ZAPOSLENI (ZAPID, NAZIV, GRUPA, GRUPAID, PRAVA_GRUPE) VALUES (8, 'Dule', 0, -1, 1)");
        exec(Db::Config, "INSERT INTO ZAPOSLENI (ZAPID, NAZIV, GRUPA, GRUPAID, PRAVA_GRUPE) VALUES (50, 'Knjigovodje', 1, -1, 0)");

        // Flags are in V, I, M, D, P order. Object 100000 refuses only V, 80400 allows everything,
        // 80408 refuses only M, and 80208 allows only V.
        grant(5, 100000, "0, 1, 1, 1, 1");
        grant(5, 80200 + 200, "1, 1, 1, 1, 1");
        grant(5, 80200 + 208, "1, 1, 0, 1, 1");
        grant(5, 80000 + 208, "1, 0, 0, 0, 0");
        grant(7, 100000, "0, 0, 0, 0, 0");
        grant(8, 100000, "0, 0, 0, 0, 0");
        grant(50, 100000, "1, 0, 0, 0, 0");
        // Another program's row for the same person and object.
        exec(Db::Work, "INSERT INTO PRAVAZAP (MODULID, OBJEKATID, ZAPID, V, I, M, D, P) VALUES (1, 12345, 5, 0, 0, 0, 0, 0)");
    }

    void exec(Db db, const std::string& sql) { conns.get(db).attachment().executeImmediate(sql, fb::TxMode::Write); }

    void grant(int zapid, int object, const std::string& flags)
    {
        exec(Db::Work, "INSERT INTO PRAVAZAP (MODULID, OBJEKATID, ZAPID, V, I, M, D, P) VALUES (2, " +
                           std::to_string(object) + ", " + std::to_string(zapid) + ", " + flags + ")");
    }

    void logIn(int zapid)
    {
        login.userId = zapid;
        ASSERT_TRUE(loadRights(cx));
    }
};

TEST_F(RightsDb, PersonsOwnRights)
{
    logIn(5);
    EXPECT_EQ(rights.subject(), 5);
    struct Case {
        int object;
        char letter;
        bool strict;
        bool expected;
    };
    const std::vector<Case> cases = {
        {100000, 'V', false, false},
        {100000, 'I', false, true},
        {100000, 'X', false, false},  // a letter that is no right, on an existing row
        {100000, 'v', false, false},
        {70000, 'V', false, true},    // no row: not restricted
        {70000, 'V', true, false},    // unless strict
        {12345, 'V', false, true},    // only another program restricts it
        {80208, 'V', true, true},
        {80208, 'P', false, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(hasRight(cx, c.object, c.letter, c.strict), c.expected) << c.object << " " << c.letter;
    EXPECT_TRUE(sink.errors.empty());
}

TEST_F(RightsDb, CheckRightShowsTheRefusalWithTheObject)
{
    logIn(5);
    EXPECT_TRUE(checkRight(cx, 100000, 'M'));
    EXPECT_TRUE(sink.errors.empty());
    EXPECT_FALSE(checkRight(cx, 100000, 'V'));
    EXPECT_FALSE(checkRightForKind(cx, 208, 'I', "Nemate pravo unosa dokumenta!", RightsBase::kDocuments));
    // A refusal shows the message, then "\n\r", then the object number in brackets. The kind check
    // adds 208 to the documents base, giving object 80208.
    EXPECT_EQ(sink.errors, (std::vector<std::string>{"Trazena akcija vam nije dozvoljena!\n\r[100000]",
                                                     "Nemate pravo unosa dokumenta!\n\r[80208]"}));
    EXPECT_TRUE(checkRightSilentForKind(cx, 208, 'V', RightsBase::kDocuments));
}

TEST_F(RightsDb, OthersDocumentsPerKind)
{
    logIn(5);
    // The only refused letter on 80408 is M, and it refuses kind 208 for another's document. Kind
    // 200 maps to 80400, which is all allowed. Kind 209 has no row and is allowed.
    EXPECT_TRUE(canEditOthers(cx, 5, 208));    // own document
    EXPECT_TRUE(canEditOthers(cx, 9, 200));
    EXPECT_FALSE(canEditOthers(cx, 9, 208));
    EXPECT_TRUE(canEditOthers(cx, 9, 209));    // no row for that kind
}

TEST_F(RightsDb, GroupRightsReplaceOwnOnlyWhenTaken)
{
    struct Case {
        int zapid;
        int subject;
        bool view;
    };
    // Person 6 takes group 50's rights, and that row allows V. Person 7 names the group but keeps
    // its own row, which refuses V. Person 8 takes "no group" and keeps its own. Person 9 has no
    // rows at all and is not restricted.
    const std::vector<Case> cases = {
        {6, 50, true},   // takes the group's rights
        {7, 7, false},   // names the group but keeps its own
        {8, 8, false},   // takes rights of "no group": its own
        {9, 9, true},    // no ZAPOSLENI row and no rights rows
    };
    for (const auto& c : cases) {
        logIn(c.zapid);
        EXPECT_EQ(rights.subject(), c.subject) << c.zapid;
        EXPECT_EQ(hasRight(cx, 100000, 'V'), c.view) << c.zapid;
    }
}

TEST_F(RightsDb, ReloadFollowsAChangedGroup)
{
    logIn(7);
    EXPECT_FALSE(hasRight(cx, 100000, 'V'));
    // loadRights reads ZAPOSLENI again, so the changed flag switches the subject to group 50.
    exec(Db::Config, "UPDATE ZAPOSLENI SET PRAVA_GRUPE = 1 WHERE ZAPID = 7");
    ASSERT_TRUE(loadRights(cx));
    EXPECT_TRUE(hasRight(cx, 100000, 'V'));
}

TEST_F(RightsDb, AFailedLookupDenies)
{
    login.userId = 5;
    // Before any load every check denies.
    EXPECT_FALSE(hasRight(cx, 555, 'V'));  // not loaded yet
    conns.config().disconnect();
    // With the config connection gone, loading fails, leaves the Failed state and reports exactly
    // one error. Afterwards even a non-strict check on an object without a row denies.
    EXPECT_FALSE(loadRights(cx));
    EXPECT_EQ(rights.state(), Rights::State::Failed);
    ASSERT_EQ(sink.errors.size(), 1u);
    EXPECT_EQ(sink.errors[0].rfind("Greska pri ucitavanju prava korisnika!", 0), 0u);
    EXPECT_FALSE(hasRight(cx, 555, 'V'));
    EXPECT_FALSE(checkRight(cx, 555, 'V'));
    EXPECT_EQ(sink.errors.back(), "Trazena akcija vam nije dozvoljena!\n\r[555]");

    // Without a working database every check denies.
    conns.work().disconnect();
    EXPECT_FALSE(hasRight(cx, 555, 'V'));
}

}  // namespace
