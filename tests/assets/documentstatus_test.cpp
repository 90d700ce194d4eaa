/*
 * Checks addMissingStatuses and deleteStatuses against a new schema database. SetUp writes the
 * status definitions. Each test changes a document's status rows inside one write transaction and
 * commits it, and rows then reads them back in a new read transaction.
 */
#include "assets/core/documentstatus.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/connections.h"
#include "fb/statement.h"
#include "support/schemadb.h"
#include "support/testenv.h"

namespace {

namespace fb = os::fb;
namespace db = os::db;

class DocumentStatusTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        os::test::connectSchemaDatabases(dir_.path(), conns_);
        // Kind 208: status 1 is a system status set by user 3, status 2 takes
        // the user who adds it (-1), status 3 has no default user.
        exec("INSERT INTO STATUSDOK (VRDOK, STATUSID, NAZIV, SYS, DEFZAPID, DEFVALUE) VALUES (208, 1, 'Proknjizen', 1, 3, 1)");
        exec("INSERT INTO STATUSDOK (VRDOK, STATUSID, NAZIV, SYS, DEFZAPID, DEFVALUE) VALUES (208, 2, 'Pregledan', 0, -1, 0)");
        exec("INSERT INTO STATUSDOK (VRDOK, STATUSID, NAZIV, SYS, DEFZAPID, DEFVALUE) VALUES (208, 3, 'Arhiviran', 0, NULL, 0)");
        // Kind 200 has a status of its own, which must never be added to documents of kind 208.
        exec("INSERT INTO STATUSDOK (VRDOK, STATUSID, NAZIV, SYS) VALUES (200, 1, 'Drugi', 0)");
    }
    // Runs one statement in its own write transaction on the work connection.
    void exec(const std::string& sql) { conns_.work().attachment().executeImmediate(sql, fb::TxMode::Write); }
    // "STATUSID:ZAPID:STATUS" of the document's statuses, by STATUSID.
    std::vector<std::string> rows(int brdok)
    {
        auto tr = conns_.work().attachment().start(fb::TxMode::Read);
        // COALESCE turns a NULL user or status into 0, so "3:0:0" means status 3 with neither set.
        fb::Statement st(tr, "SELECT STATUSID, COALESCE(ZAPID, 0), COALESCE(STATUS, 0) FROM DOKSTATUS "
                             "WHERE VRDOK = 208 AND BRDOK = :BD ORDER BY STATUSID");
        st.set("BD", std::int64_t{brdok});
        st.open();
        std::vector<std::string> out;
        while (st.fetch())
            out.push_back(std::to_string(*fb::toInt(st.value(std::size_t{0}))) + ":" +
                          std::to_string(*fb::toInt(st.value(std::size_t{1}))) + ":" +
                          std::to_string(*fb::toInt(st.value(std::size_t{2}))));
        return out;
    }

    // dir_ is declared before conns_, so the connections are destroyed first, since members are
    // destroyed in reverse order of declaration.
    os::test::TempDir dir_{"ostest-docstatus"};
    db::Connections conns_;
};

TEST_F(DocumentStatusTest, MissingStatusesAreAddedOnceWithTheirDefaults)
{
    exec("INSERT INTO DOKSTATUS (VRDOK, BRDOK, STATUSID, ZAPID, STATUS) VALUES (208, 7, 3, 4, 1)");
    {
        auto tr = conns_.work().attachment().start(fb::TxMode::Write);
        // Document 7 already has status 3, so only statuses 1 and 2 are added and counted; 5 is
        // the user adding them.
        EXPECT_EQ(os::assets::addMissingStatuses(tr, 208, 7, 5), 2);
        EXPECT_EQ(os::assets::addMissingStatuses(tr, 208, 7, 5), 0) << "nothing twice";
        tr.commit();
    }
    // Status 1 takes its default user 3 and value 1, and status 2 takes the adding user 5.
    EXPECT_EQ(rows(7), (std::vector<std::string>{"1:3:1", "2:5:0", "3:4:1"})) << "the existing one untouched";
    EXPECT_TRUE(rows(8).empty()) << "another document";
}

TEST_F(DocumentStatusTest, DeletingLeavesSystemStatuses)
{
    {
        auto tr = conns_.work().attachment().start(fb::TxMode::Write);
        os::assets::addMissingStatuses(tr, 208, 7, 5);
        os::assets::addMissingStatuses(tr, 208, 8, 5);
        // Status 1 stays though named for deletion, being a system status; status 3 stays because
        // it was not named.
        os::assets::deleteStatuses(tr, 208, 7, {1, 2});
        tr.commit();
    }
    EXPECT_EQ(rows(7), (std::vector<std::string>{"1:3:1", "3:0:0"}));
    EXPECT_EQ(rows(8).size(), 3u);
    EXPECT_EQ(os::assets::statusRightsObject(208, 2), 408002);
}

}  // namespace
