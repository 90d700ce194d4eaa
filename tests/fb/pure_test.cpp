/*
 * Tests the fb helpers that need no database: rewriting named parameters, splitting SQL scripts,
 * and Decimal arithmetic and text. Each part is table driven, with every case carrying its input
 * and the expected result.
 */
#include <gtest/gtest.h>

#include "fb/script.h"
#include "fb/statement.h"
#include "fb/value.h"

using namespace os::fb;

TEST(NamedParameters, RewriteTable)
{
    struct Case {
        const char* sql;
        const char* rewritten;
        std::vector<std::string> names;
    };
    // The cases fix these rules. :name and ?name both become ? and the name is upper-cased (?a
    // gives "A"). A repeated name is listed once per use. Quoted text, double-quoted names and
    // comments are left untouched. A bare ? records an empty name.
    const Case cases[] = {
        {"SELECT * FROM OS WHERE IB = :IB", "SELECT * FROM OS WHERE IB = ?", {"IB"}},
        {"UPDATE T SET A = ?a WHERE K = :k AND L = :K", "UPDATE T SET A = ? WHERE K = ? AND L = ?", {"A", "K", "K"}},
        {"SELECT ':X', \"a:b\" FROM T WHERE C = ?", "SELECT ':X', \"a:b\" FROM T WHERE C = ?", {""}},
        {"SELECT 'it''s :no' FROM T WHERE D = :D1", "SELECT 'it''s :no' FROM T WHERE D = ?", {"D1"}},
        {"SELECT 1 -- :NOT\nFROM T /* ?NO */ WHERE X=:Y_2", "SELECT 1 -- :NOT\nFROM T /* ?NO */ WHERE X=?", {"Y_2"}},
        {"SELECT CAST(:A AS INTEGER) FROM RDB$DATABASE", "SELECT CAST(? AS INTEGER) FROM RDB$DATABASE", {"A"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> names;
        EXPECT_EQ(rewriteNamedParameters(c.sql, names), c.rewritten) << c.sql;
        EXPECT_EQ(names, c.names) << c.sql;
    }
}

TEST(Script, SplitTable)
{
    struct Case {
        const char* script;
        std::vector<std::string> statements;
    };
    // Splitting happens on the terminator outside quotes and comments. A leading comment stays
    // with the statement after it, and the terminator is dropped. SET TERM changes the terminator
    // and is not itself returned. An empty statement yields nothing, and a last statement with no
    // terminator is still returned.
    const Case cases[] = {
        {"CREATE TABLE A (X INTEGER);\nCREATE TABLE B (Y INTEGER);\n",
         {"CREATE TABLE A (X INTEGER)", "CREATE TABLE B (Y INTEGER)"}},
        {"-- note; with semicolon\nINSERT INTO A VALUES ('a;b');", {"-- note; with semicolon\nINSERT INTO A VALUES ('a;b')"}},
        {"SET TERM ^ ;\nCREATE PROCEDURE P AS BEGIN X = 1; END^\nSET TERM ; ^\nSELECT 1 FROM RDB$DATABASE;",
         {"CREATE PROCEDURE P AS BEGIN X = 1; END", "SELECT 1 FROM RDB$DATABASE"}},
        {"/* only a comment; */\n  ;\n", {}},
        {"SELECT 1 FROM RDB$DATABASE", {"SELECT 1 FROM RDB$DATABASE"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(splitScript(c.script), c.statements) << c.script;
}

TEST(DecimalValue, RescaleParseAndText)
{
    struct Case {
        Decimal in;
        int scale;
        std::int64_t out;
    };
    // Lowering the scale rounds half away from zero: 2.675 gives 268, -2.675 gives -268 and 2.674
    // gives 267. Raising it multiplies, so 5 at scale 0 becomes 500 at scale 2, while 1.2345 to
    // scale 0 gives 1.
    const Case rescale[] = {
        {{2675, 3}, 2, 268}, {{-2675, 3}, 2, -268}, {{2674, 3}, 2, 267}, {{5, 0}, 2, 500}, {{12345, 4}, 0, 1},
    };
    for (const auto& c : rescale)
        EXPECT_EQ(c.in.rescaled(c.scale).value, c.out) << c.in.toString();

    EXPECT_EQ((Decimal{-5, 2}).toString(), "-0.05");
    EXPECT_EQ((Decimal{123456789012345678, 2}).toString(), "1234567890123456.78");
    EXPECT_EQ((Decimal{7, 0}).toString(), "7");
    EXPECT_EQ(Decimal::parse("12.50")->value, 1250);
    EXPECT_EQ(Decimal::parse("-0.5")->scale, 1);
    // A comma is not taken as a decimal separator, and empty text does not parse. Equality
    // compares amounts across scales, so 1.50 equals 1.5.
    EXPECT_FALSE(Decimal::parse("1,5").has_value());
    EXPECT_FALSE(Decimal::parse("").has_value());
    EXPECT_TRUE((Decimal{150, 2}) == (Decimal{15, 1}));
}
