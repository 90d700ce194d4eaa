/*
 * Tests the rights administration commands on PRAVAZAP rows of one program, MODULID 9. PRAVA is
 * that program's catalogue: each object has default V, I, M, D, P flags and a name whose /X/
 * markers list the letters it offers. The commands add defaults, delete, deny, allow view, copy,
 * give or delete single objects, and readdress pending SINHRO rows. rows() prints every row as
 * zapid/object:VIMDP@branch, so each case compares the whole table. seedRows restores the starting
 * rows before each case.
 */
#include <gtest/gtest.h>

#include <functional>

#include "db/numbering.h"
#include "db/rights.h"
#include "db/rightsadmin.h"
#include "fb/statement.h"
#include "support/schemadb.h"
#include "support/testenv.h"

using namespace os::db;
namespace fb = os::fb;

namespace {

// Discards every message, as these tests check only the rows.
struct QuietMessages : MessageSink {
    void error(const std::string&) override {}
    void warning(const std::string&) override {}
    void information(const std::string&) override {}
};

// A program's catalogue of three objects; person 5 (shown, branch 1 works
// here), person 6, group 50 and a customer's login 70.
class RightsAdminDb : public testing::Test {
protected:
    os::test::TempDir dir{"ostest-rightsadmin"};
    Connections conns;
    LoginState login;
    Rights rights;
    NumberRanges ranges;
    QuietMessages sink;
    DbContext cx{conns, login, rights, ranges, sink};
    // Program 9, person 5, branch 1: rows the commands write carry MODULID 9 and EKSPID 1.
    const RightsSubject ana{9, 5, 1};

    void SetUp() override
    {
        os::test::connectSchemaDatabases(dir.path(), conns);
        exec(Db::Config, "INSERT INTO ZAPOSLENI (ZAPID, NAZIV, GRUPA, GRUPAID, PRAVA_GRUPE) VALUES (5, 'Ana', 0, -1, 0)");
        exec(Db::Config, "INSERT INTO ZAPOSLENI (ZAPID, NAZIV, GRUPA, GRUPAID, PRAVA_GRUPE) VALUES (6, 'Bora', 0, 50, 1)");
        exec(Db::Config, "INSERT INTO ZAPOSLENI (ZAPID, NAZIV, GRUPA, GRUPAID, PRAVA_GRUPE) VALUES (50, 'Knjigovodje', 1, -1, 0)");
        exec(Db::Config, "INSERT INTO ZAPOSLENI (ZAPID, NAZIV, GRUPA, GRUPAID, PRAVA_GRUPE) VALUES (70, 'Kupac', 2, -1, 0)");
        // PRAVA columns are program, object, name and the default flags. Object 20's P default is
        // NULL, which addDefaultRights stores as 0.
        exec(Db::Work, "INSERT INTO PRAVA VALUES (9, 10, 'Dokumenti /V/ /I/ /M/ /D/ /P/', 1, 1, 1, 0, 1)");
        exec(Db::Work, "INSERT INTO PRAVA VALUES (9, 20, 'Izvestaji /V/ /P/', 1, 0, 0, 0, NULL)");
        exec(Db::Work, "INSERT INTO PRAVA VALUES (9, 30, 'Parametri /V/ /M/', 0, 0, 0, 0, 0)");
        exec(Db::Work, "INSERT INTO PRAVA VALUES (9, 40, 'Uvoz /I/', 0, 0, 0, 0, 0)");
        seedRows();
    }

    void seedRows()
    {
        exec(Db::Work, "DELETE FROM PRAVAZAP");
        row(5, 10, "0,1,1,0,0", 0);
        // Person 5's row for object 30 belongs to branch 3; the delete, deny and view commands
        // leave it as it is.
        row(5, 30, "0,1,0,0,0", 3);  // another branch's row
        row(5, 40, "0,0,0,0,0", 1);
        row(6, 10, "1,1,1,1,1", 0);
        row(6, 20, "1,0,0,0,1", 0);
    }

    void exec(Db db, const std::string& sql) { conns.get(db).attachment().executeImmediate(sql, fb::TxMode::Write); }
    void row(int zapid, int object, const std::string& flags, int branch)
    {
        exec(Db::Work, "INSERT INTO PRAVAZAP (MODULID, OBJEKATID, ZAPID, V, I, M, D, P, EKSPID) VALUES (9, " +
                           std::to_string(object) + ", " + std::to_string(zapid) + ", " + flags + ", " +
                           std::to_string(branch) + ")");
    }

    // "zapid/object:VIMDP@branch" of every row of the program.
    std::string rows()
    {
        auto tr = conns.work().attachment().start(fb::TxMode::Read);
        fb::Statement st(tr, "SELECT ZAPID, OBJEKATID, V, I, M, D, P, EKSPID FROM PRAVAZAP WHERE MODULID = 9 "
                             "ORDER BY ZAPID, OBJEKATID");
        st.open();
        std::string out;
        while (st.fetch()) {
            out += (out.empty() ? "" : " ") + std::to_string(*st.getInt("ZAPID")) + "/" +
                   std::to_string(*st.getInt("OBJEKATID")) + ":";
            for (const char* l : {"V", "I", "M", "D", "P"})
                out += st.getInt(l) ? std::to_string(*st.getInt(l)) : std::string("n");
            out += "@" + std::to_string(*st.getInt("EKSPID"));
        }
        return out;
    }
};

TEST_F(RightsAdminDb, Commands)
{
    struct Case {
        const char* name;
        std::function<void(DbContext&, const RightsSubject&)> command;
        const char* after;
    };
    // Traces: defaults add only object 20, which was missing, as 10000@1. Delete removes 5/10 on
    // branch 0 and 5/40 on branch 1 but keeps the branch 3 row. Allow view sets V on 10, whose
    // name has /V/, but not on 40 ("Uvoz /I/"). Copy adds only 20, taking person 6's flags. Giving
    // object 10 to person 6 replaces 6's row with 5's flags on branch 1. Giving 30 to all adds
    // person 6 and group 50 but skips customer 70 (GRUPA 2).
    const std::vector<Case> cases = {
        {"defaults fill only the missing objects, a null default stored as 0",
         [](auto& c, auto& s) { addDefaultRights(c, s); },
         "5/10:01100@0 5/20:10000@1 5/30:01000@3 5/40:00000@1 6/10:11111@0 6/20:10001@0"},
        {"delete keeps another branch's row", [](auto& c, auto& s) { deleteOwnRights(c, s); },
         "5/30:01000@3 6/10:11111@0 6/20:10001@0"},
        {"nothing allowed, another branch's row untouched", [](auto& c, auto& s) { denyAll(c, s); },
         "5/10:00000@0 5/30:01000@3 5/40:00000@1 6/10:11111@0 6/20:10001@0"},
        {"view everything only where the object has it", [](auto& c, auto& s) { allowViewAll(c, s); },
         "5/10:11100@0 5/30:01000@3 5/40:00000@1 6/10:11111@0 6/20:10001@0"},
        {"copy from another adds only what is missing", [](auto& c, auto& s) { copyRightsFrom(c, s, 6); },
         "5/10:01100@0 5/20:10001@1 5/30:01000@3 5/40:00000@1 6/10:11111@0 6/20:10001@0"},
        {"one catalogue object", [](auto& c, auto& s) { addCatalogueObject(c, s, 20); },
         "5/10:01100@0 5/20:10000@1 5/30:01000@3 5/40:00000@1 6/10:11111@0 6/20:10001@0"},
        {"one object to one other", [](auto& c, auto& s) { giveObjectTo(c, s, 10, 6); },
         "5/10:01100@0 5/30:01000@3 5/40:00000@1 6/10:01100@1 6/20:10001@0"},
        {"one object to all persons and groups, not to customers",
         [](auto& c, auto& s) { EXPECT_TRUE(giveObjectToAll(c, s, 30, RightFlags{true, false, true, false, false}).empty()); },
         "5/10:01100@0 5/30:01000@3 5/40:00000@1 6/10:11111@0 6/20:10001@0 6/30:10100@1 50/30:10100@1"},
        {"one object deleted for everyone", [](auto& c, auto& s) { deleteObjectEverywhere(c, s, 10); },
         "5/30:01000@3 5/40:00000@1 6/20:10001@0"},
    };
    // Each case starts from seedRows, so commands do not pile up; SCOPED_TRACE names the failing
    // case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        seedRows();
        c.command(cx, ana);
        EXPECT_EQ(rows(), c.after);
    }
}

TEST_F(RightsAdminDb, AnObjectIsAddedOnce)
{
    EXPECT_TRUE(hasObject(cx, ana, 10));
    // Person 5 already has object 10, so addObject refuses and leaves its flags; object 20 is
    // added with the given flags on branch 1.
    EXPECT_FALSE(addObject(cx, ana, 10, RightFlags{true, true, true, true, true}));
    EXPECT_TRUE(addObject(cx, ana, 20, RightFlags{true, false, false, false, true}));
    EXPECT_EQ(rows(), "5/10:01100@0 5/20:10001@1 5/30:01000@3 5/40:00000@1 6/10:11111@0 6/20:10001@0");
}

TEST_F(RightsAdminDb, WhoseProgramsReload)
{
    // For a person only that person reloads; for group 50, person 6 takes its rights and is
    // returned.
    EXPECT_EQ(affectedUsers(cx, 5, false), std::vector<int>{5});
    EXPECT_EQ(affectedUsers(cx, 50, true), std::vector<int>{6});
}

TEST_F(RightsAdminDb, MarkersOfTheLetters)
{
    struct Case {
        const char* name;
        char letter;
        bool allowed;
    };
    // Only letters inside /…/ markers count; bare letters in a name do not.
    const std::vector<Case> cases = {
        {"Izvestaji /V/ /P/", 'V', true}, {"Izvestaji /V/ /P/", 'D', false},
        {"Izvestaji /V/ /P/", 'P', true}, {"Bez oznaka V I M", 'V', false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(letterAllowed(c.name, c.letter), c.allowed) << c.name << " " << c.letter;
}

// Pending rows are addressed by the ZAPID of their keys, not by a text
// that merely contains the person's number.
TEST_F(RightsAdminDb, SyncRowsReaddressedByTheirKey)
{
    // Branch 4 has two warehouses, and the test expects branchWarehouse to give 7; branches 0 and
    // 9 have none and give -1.
    exec(Db::Work, "INSERT INTO MAGACIN (MAGACINID, NAZIV, EKSPID) VALUES (7, 'Magacin Nis', 4)");
    exec(Db::Work, "INSERT INTO MAGACIN (MAGACINID, NAZIV, EKSPID) VALUES (3, 'Stari', 4)");
    // Each SINHRO row is for PRAVAZAP with key fields MODULID;ZAPID;OBJEKATID, with old and new
    // keys as semicolon text or NULL.
    const auto sync = [this](int id, int from, const char* oldKeys, const char* newKeys, int warehouse) {
        const auto text = [](const char* t) { return t ? "'" + std::string(t) + "'" : std::string("NULL"); };
        exec(Db::Work, "INSERT INTO SINHRO (SINHROID, IZ_EXPID, TABLE_NAME, KEY_FIELDS, OLD_KEY_VALUES, "
                       "NEW_KEY_VALUES, VRDOK, TRANSID, MAGACINID) VALUES (" +
                           std::to_string(id) + ", " + std::to_string(from) + ", 'PRAVAZAP', 'MODULID;ZAPID;OBJEKATID', " +
                           text(oldKeys) + ", " + text(newKeys) + ", -590, 0, " + std::to_string(warehouse) + ")");
    };
    sync(1, 1, nullptr, "2;5;10", -1);    // the person's new row
    sync(2, 1, nullptr, "2;15;5", -1);    // another person's
    sync(3, 1, "2;5;30", nullptr, -1);    // the person's deleted row
    sync(4, 1, nullptr, "2;5;40", -1);    // twin of 5, which is addressed
    sync(5, 1, nullptr, "2;5;40", 7);
    sync(6, 3, nullptr, "2;5;10", -1);    // written by another branch
    ASSERT_EQ(branchWarehouse(cx, 4), 7);
    EXPECT_EQ(branchWarehouse(cx, 0), -1);
    EXPECT_EQ(branchWarehouse(cx, 9), -1);
    // Rows written by branch 1 whose key has ZAPID 5 get warehouse 7. This includes row 3, which
    // has only an old key. Row 2 is skipped because its ZAPID is 15, although its text contains
    // "5". Row 6 is skipped because branch 3 wrote it.
    readdressSyncRows(cx, 1, 5, branchWarehouse(cx, 4));

    auto tr = conns.work().attachment().start(fb::TxMode::Read);
    fb::Statement st(tr, "SELECT SINHROID, MAGACINID FROM SINHRO ORDER BY SINHROID");
    st.open();
    std::string out;
    while (st.fetch())
        out += std::to_string(*st.getInt("SINHROID")) + ":" + std::to_string(*st.getInt("MAGACINID")) + " ";
    // Row 4, which had the same new key as row 5, no longer exists after readdressing.
    EXPECT_EQ(out, "1:7 2:-1 3:7 5:7 6:-1 ");
}

}  // namespace
