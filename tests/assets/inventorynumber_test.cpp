/*
 * Checks how the next inventory number is offered: the mode read from a parameter, zero padding,
 * and nextInventoryNumber over the IB of existing assets in the whole table, in a group, or in a
 * group and subgroup. The fixture attaches straight to the work database of a new schema set and
 * adds two groups. Each test then inserts assets and asks for the next number in a read
 * transaction.
 */
#include "assets/core/inventorynumber.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "fb/attachment.h"
#include "support/schemadb.h"
#include "support/testenv.h"

namespace {

using namespace os::assets;
namespace fb = os::fb;

class InventoryNumberTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string config;
        // makeSchemaDatabases reports the work database path, which the fixture attaches to
        // directly.
        os::test::makeSchemaDatabases(dir_.path(), &config, &workPath_);
        fb::ConnectParams p;
        p.database = workPath_;
        db_.emplace(fb::Attachment::attach(p));
        exec("INSERT INTO GRUPA (GRUPAID, NAZIV) VALUES ('G1', 'Racunari')");
        exec("INSERT INTO GRUPA (GRUPAID, NAZIV) VALUES ('G2', 'Vozila')");
    }
    void exec(const std::string& sql) { db_->executeImmediate(sql, fb::TxMode::Write); }
    void asset(const std::string& ib, const char* group = "NULL", const char* subgroup = "NULL")
    {
        // group and subgroup are pasted into the SQL as they stand, so callers pass a quoted text
        // such as 'G1', or NULL.
        exec("INSERT INTO OS (IB, GRUPAID, PODGRUPA) VALUES ('" + ib + "', " + group + ", " + subgroup + ")");
    }
    std::optional<std::string> next(NewIbMode mode, int padding, std::optional<std::string> group = {},
                                    std::optional<int> subgroup = {})
    {
        auto tr = db_->start(fb::TxMode::Read);
        return nextInventoryNumber(tr, mode, padding, group, subgroup);
    }

    os::test::TempDir dir_{"ostest-newib"};
    std::string workPath_;
    // Held in an optional so it can be attached in SetUp rather than at construction.
    std::optional<fb::Attachment> db_;
};

TEST(InventoryNumber, ParameterAndPadding)
{
    EXPECT_EQ(newIbModeFromParameter(0), NewIbMode::Never);
    EXPECT_EQ(newIbModeFromParameter(3), NewIbMode::BySubgroup);
    // A parameter outside the known modes gives Never.
    EXPECT_EQ(newIbModeFromParameter(7), NewIbMode::Never);
    EXPECT_EQ(padInventoryNumber(1, 6), "000001");
    EXPECT_EQ(padInventoryNumber(1234567, 6), "1234567");  // never cut
    EXPECT_EQ(padInventoryNumber(13, 0), "13");
}

TEST_F(InventoryNumberTest, NextNumberByMode)
{
    struct Case {
        const char* name;
        NewIbMode mode;
        int padding;
        std::optional<std::string> group;
        std::optional<int> subgroup;
        std::optional<std::string> expected;
    };
    // Before any asset exists.
    EXPECT_EQ(next(NewIbMode::Any, 6), "000001");

    asset("7", "'G1'", "1");
    asset("12", "'G1'", "2");
    asset("0099", "'G2'", "1");
    // Numbers compare as numbers, not text. The highest of 7, 12 and 0099 is 99, giving 100; in G1
    // it is 12, giving 13; in G1 subgroup 1 it is 7, giving 8. A scope with no asset starts at 1,
    // padded to the width given, and a mode missing its group or subgroup offers nothing.
    const Case cases[] = {
        {"never offers", NewIbMode::Never, 0, {}, {}, std::nullopt},
        {"all assets, numeric order", NewIbMode::Any, 0, {}, {}, "100"},
        {"padded", NewIbMode::Any, 6, {}, {}, "000100"},
        {"by group", NewIbMode::ByGroup, 0, "G1", {}, "13"},
        {"empty group starts at one", NewIbMode::ByGroup, 3, "G3", {}, "001"},
        {"group unknown", NewIbMode::ByGroup, 0, {}, {}, std::nullopt},
        {"by subgroup", NewIbMode::BySubgroup, 0, "G1", 1, "8"},
        {"same number in another subgroup", NewIbMode::BySubgroup, 0, "G2", 1, "100"},
        {"subgroup unknown", NewIbMode::BySubgroup, 0, "G1", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(next(c.mode, c.padding, c.group, c.subgroup), c.expected);
    }
}

TEST_F(InventoryNumberTest, ANumberThatIsNotOneFailsTheScopeItIsIn)
{
    asset("7", "'G1'", "1");
    // A-15 is not a number, so it fails every scope that holds it, the whole table and G2, while
    // G1 still gets 8.
    asset("A-15", "'G2'", "1");
    EXPECT_THROW(next(NewIbMode::Any, 0), InventoryNumberError);
    EXPECT_THROW(next(NewIbMode::ByGroup, 0, "G2"), InventoryNumberError);
    EXPECT_EQ(next(NewIbMode::ByGroup, 0, "G1"), "8");
    // The error carries a fixed message, which is checked here.
    try {
        next(NewIbMode::Any, 0);
    } catch (const InventoryNumberError& e) {
        EXPECT_STREQ(e.what(), "Greska prilikom odredjivanja sledeceg inventarskog broja!");
    }
}

}  // namespace
