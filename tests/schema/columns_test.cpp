/*
 * Reads the type of every column of the non-system tables of the configuration and working
 * databases from the Firebird catalogue and compares it with a tab-separated yardstick file, one
 * line per column. columnsOf turns each catalogue row into a type name, a text length and a
 * decimal count, keyed by "TABLE.COLUMN". The test looks up each yardstick line in the map of its
 * database, lets kWidened replace the expected type and length, and checks the type always, the
 * length for VARCHAR and the scale for NUMERIC. A column named in the file but absent from the
 * database counts as a failure.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "fb/statement.h"
#include "support/installfixture.h"

using namespace os;

namespace {

struct Actual {
    std::string type;
    // Taken from RDB$CHARACTER_LENGTH, so a text column is measured in characters, not bytes.
    int length = 0;  // characters of text columns
    int scale = 0;   // decimals
};

// Column types as the catalogue stores them, in the names the yardstick uses.
std::map<std::string, Actual> columnsOf(fb::Attachment& att)
{
    // One read transaction for the whole catalogue query.
    auto tr = att.start(fb::TxMode::Read);
    fb::Statement st(tr,
                     "SELECT TRIM(RF.RDB$RELATION_NAME) AS T, TRIM(RF.RDB$FIELD_NAME) AS C, F.RDB$FIELD_TYPE AS TY, "
                     "F.RDB$FIELD_SUB_TYPE AS ST, F.RDB$CHARACTER_LENGTH AS CL, F.RDB$FIELD_SCALE AS SC "
                     "FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
                     "JOIN RDB$RELATIONS R ON R.RDB$RELATION_NAME = RF.RDB$RELATION_NAME "
                     "WHERE COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0");
    std::map<std::string, Actual> out;
    st.open();
    while (st.fetch()) {
        const int ty = static_cast<int>(st.getInt("TY").value_or(0));
        const int sub = static_cast<int>(st.getInt("ST").value_or(0));
        // The catalogue keeps the scale as a negative number, so -2 becomes 2 decimals.
        const int scale = static_cast<int>(-st.getInt("SC").value_or(0));
        Actual a;
        a.scale = scale;
        a.length = static_cast<int>(st.getInt("CL").value_or(0));
        // An integer-stored column with decimals or sub type 1 or 2 is reported as NUMERIC; with
        // scale 0 and sub type 0 it keeps its integer name.
        const bool numeric = scale > 0 || sub == 1 || sub == 2;
        switch (ty) {
        case 7: a.type = numeric ? "NUMERIC" : "SMALLINT"; break;
        case 8: a.type = numeric ? "NUMERIC" : "INTEGER"; break;
        case 16: a.type = numeric ? "NUMERIC" : "BIGINT"; break;
        case 27: a.type = "DOUBLE"; break;
        case 10: a.type = "FLOAT"; break;
        case 12: a.type = "DATE"; break;
        case 13: a.type = "TIME"; break;
        case 35: a.type = "TIMESTAMP"; break;
        case 37: a.type = "VARCHAR"; break;
        case 14: a.type = "CHAR"; break;
        // Sub type 1 of a blob is text.
        case 261: a.type = sub == 1 ? "TEXTBLOB" : "BLOB"; break;
        // A type code with no name becomes "TYPE" plus the code, so it never equals a yardstick
        // type and fails visibly.
        default: a.type = "TYPE" + std::to_string(ty);
        }
        out[*st.getText("T") + "." + *st.getText("C")] = a;
    }
    return out;
}

// Deliberate departures from the yardstick, each for a reason.
const std::map<std::string, std::pair<std::string, std::string>> kWidened = {
    // A supplier number is a partner number, which is an integer.
    {"work.OS.PPID", {"INTEGER", ""}},
    // The document-kind window accepts 2500 characters of comment text.
    {"work.VRDOK_KOMENTAR.TEXT", {"VARCHAR", "2500"}},
    // A server account is the installation's prefix + the login name.
    {"config.ZAPOSLENI.KORISNIK", {"VARCHAR", "31"}},
};

}  // namespace

TEST(Schema, EveryColumnHasItsSpecifiedTypeLengthAndScale)
{
    test::TestInstallation t;
    auto config = t.attachConfig();
    auto work = t.attachWork();
    // Keyed by the database names that the yardstick's first column uses.
    std::map<std::string, std::map<std::string, Actual>> actual{{"config", columnsOf(config)},
                                                                 {"work", columnsOf(work)}};

    std::ifstream in(test::sourceDir() / "tests/schema/expected_columns.tsv");
    ASSERT_TRUE(in) << "yardstick missing";
    std::string line;
    int checked = 0;
    // A line holds database, table, column, type, length and scale, separated by tabs; empty lines
    // and lines starting with '#' are skipped.
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        std::string db, table, column, type, length, scale;
        std::getline(fields, db, '\t');
        std::getline(fields, table, '\t');
        std::getline(fields, column, '\t');
        std::getline(fields, type, '\t');
        std::getline(fields, length, '\t');
        std::getline(fields, scale, '\t');
        const std::string where = db + "." + table + "." + column;
        // An unknown database name finds an empty map, so each of its columns is reported as
        // missing.
        const auto& cols = actual[db];
        auto it = cols.find(table + "." + column);
        // Counted before the lookup, so a missing column also counts as checked.
        ++checked;
        if (it == cols.end()) {
            ADD_FAILURE() << where << " is missing";
            continue;
        }
        const Actual& a = it->second;
        // A widened column takes its type from kWidened and its length too when one is given;
        // "work.OS.PPID" keeps the file's length.
        if (auto w = kWidened.find(where); w != kWidened.end()) {
            type = w->second.first;
            if (!w->second.second.empty())
                length = w->second.second;
        }
        if (type == "ANY")
            continue;
        EXPECT_EQ(a.type, type) << where;
        // "-" skips the length check and ">=N" sets a minimum: ">=31" accepts 40 but not 30; any
        // other value must match exactly.
        if (type == "VARCHAR" && length != "-") {
            if (length.rfind(">=", 0) == 0) {
                EXPECT_GE(a.length, std::stoi(length.substr(2))) << where;
            } else {
                EXPECT_EQ(a.length, std::stoi(length)) << where;
            }
        }
        // Decimals are compared only for NUMERIC columns.
        if (type == "NUMERIC") {
            EXPECT_EQ(a.scale, std::stoi(scale)) << where;
        }
    }
    // Fails when the file yielded no column at all.
    EXPECT_GT(checked, 0);
}
