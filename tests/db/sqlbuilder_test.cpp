/*
 * Checks the SQL text helpers against fixed statements. TSQL::parse splits a SELECT into its
 * clause fields, and build or buildBound joins them back together. addWhereCondition merges a
 * condition into a statement. makeCountSql, orderByOf and placeholderNames derive text from a
 * statement. BoundSql carries named parameter values alongside its text, and the bound helpers
 * keep those values in step with the placeholders left in the text. The last fixture creates a
 * small database in a temporary folder and compares each statement's count query with the rows
 * that statement actually fetches.
 */
#include "db/sqlbuilder.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "fb/statement.h"
#include "support/testenv.h"

using namespace os::db;

// Readable failure messages (found by argument-dependent lookup for QString).
static void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// Expected clause texts in the order of TSQL's fields; an empty string means the clause is absent.
struct Parts {
    const char* select;
    const char* from;
    const char* where;
    const char* groupBy;
    const char* having;
    const char* orderBy;
};

// One parse case; name becomes the instance name, so it has to stay a valid test identifier.
struct ParseCase {
    const char* name;
    const char* statement;
    Parts parts;
    const char* built;
};

class ParseTest : public testing::TestWithParam<ParseCase> {};

// The cases pin down the parser's rules. Keywords and unquoted text come back uppercase, while
// single-quoted literals and double-quoted identifiers keep their case. Comments are dropped, and
// line breaks outside quotes become single spaces. Parenthesised sub-selects stay whole inside one
// clause. With UNION, the split happens at the last branch's top-level FROM, so the earlier
// branches end up in selectList.
const ParseCase kParseCases[] = {
    {"LowerCaseComesBackUpper", "select a, b from t where x = 1 order by a", {"A, B", "T", "X = 1", "", "", "A"},
     "SELECT A, B FROM T WHERE X = 1 ORDER BY A"},
    {"NoWhereWithOrderBy", "SELECT * FROM T ORDER BY A, B", {"*", "T", "", "", "", "A, B"},
     "SELECT * FROM T ORDER BY A, B"},
    {"QuotedTextKeepsLetters", "select * from t where naziv = 'Beograd' and \"Mixed\" = 'it''s'",
     {"*", "T", "NAZIV = 'Beograd' AND \"Mixed\" = 'it''s'", "", "", ""},
     "SELECT * FROM T WHERE NAZIV = 'Beograd' AND \"Mixed\" = 'it''s'"},
    {"GroupByHavingOrderBy", "select a, count(*) from t where b > 0 group by a having count(*) > 1 order by a",
     {"A, COUNT(*)", "T", "B > 0", "A", "COUNT(*) > 1", "A"},
     "SELECT A, COUNT(*) FROM T WHERE B > 0 GROUP BY A HAVING COUNT(*) > 1 ORDER BY A"},
    {"HavingWithoutWhereOrOrder", "SELECT A FROM T GROUP BY A HAVING COUNT(*) > 1",
     {"A", "T", "", "A", "COUNT(*) > 1", ""}, "SELECT A FROM T GROUP BY A HAVING COUNT(*) > 1"},
    {"KeywordsInQuotesAndComments",
     "select 'from x where y' as s, \"ORDER BY\" from t /* where z */ where a = 'group by' -- order by q\norder by 1",
     {"'from x where y' AS S, \"ORDER BY\"", "T", "A = 'group by'", "", "", "1"},
     "SELECT 'from x where y' AS S, \"ORDER BY\" FROM T WHERE A = 'group by' ORDER BY 1"},
    {"SubSelectsStayWhole",
     "select d.a, (select max(b) from u where u.a = d.a) from (select a from v where c = 2 order by a) d "
     "where d.a in (select a from w group by a having count(*) > 1) order by 1",
     {"D.A, (SELECT MAX(B) FROM U WHERE U.A = D.A)", "(SELECT A FROM V WHERE C = 2 ORDER BY A) D",
      "D.A IN (SELECT A FROM W GROUP BY A HAVING COUNT(*) > 1)", "", "", "1"},
     "SELECT D.A, (SELECT MAX(B) FROM U WHERE U.A = D.A) FROM (SELECT A FROM V WHERE C = 2 ORDER BY A) D "
     "WHERE D.A IN (SELECT A FROM W GROUP BY A HAVING COUNT(*) > 1) ORDER BY 1"},
    {"FunctionsWithFromInside", "select extract(year from d), substring(n from 1 for 2) from t where a is distinct from b",
     {"EXTRACT(YEAR FROM D), SUBSTRING(N FROM 1 FOR 2)", "T", "A IS DISTINCT FROM B", "", "", ""},
     "SELECT EXTRACT(YEAR FROM D), SUBSTRING(N FROM 1 FOR 2) FROM T WHERE A IS DISTINCT FROM B"},
    {"LineBreaksDropped", "SELECT A,\r\nB\r\nFROM T\r\nWHERE X = 1\r\nAND N = 'a\r\nb'\r\nORDER BY A",
     {"A, B", "T", "X = 1 AND N = 'a\r\nb'", "", "", "A"}, "SELECT A, B FROM T WHERE X = 1 AND N = 'a\r\nb' ORDER BY A"},
    {"UnionKeepsEarlierBranchesInSelectList", "select a from t where x = 1 union select a from u where y = 2 order by 1",
     {"A FROM T WHERE X = 1 UNION SELECT A", "U", "Y = 2", "", "", "1"},
     "SELECT A FROM T WHERE X = 1 UNION SELECT A FROM U WHERE Y = 2 ORDER BY 1"},
    {"NoFrom", "select 1", {"1", "", "", "", "", ""}, "SELECT 1"},
};

TEST_P(ParseTest, SplitsAndRebuilds)
{
    const ParseCase& c = GetParam();
    // A fresh TSQL for each case, so no field carries over from an earlier statement.
    TSQL sql;
    sql.parse(QString::fromUtf8(c.statement));
    EXPECT_EQ(sql.selectList, QString::fromUtf8(c.parts.select));
    EXPECT_EQ(sql.from, QString::fromUtf8(c.parts.from));
    EXPECT_EQ(sql.where, QString::fromUtf8(c.parts.where));
    EXPECT_EQ(sql.groupBy, QString::fromUtf8(c.parts.groupBy));
    EXPECT_EQ(sql.having, QString::fromUtf8(c.parts.having));
    EXPECT_EQ(sql.orderBy, QString::fromUtf8(c.parts.orderBy));
    // build puts the keywords back with single spaces and skips empty clauses, so the rebuilt text
    // can differ from the input in spacing and case.
    EXPECT_EQ(sql.build(), QString::fromUtf8(c.built));
}

// The fourth argument names each instance after its case instead of a running index.
INSTANTIATE_TEST_SUITE_P(Cases, ParseTest, testing::ValuesIn(kParseCases),
                         [](const testing::TestParamInfo<ParseCase>& i) { return std::string(i.param.name); });

// parse only acts on text that starts with SELECT. An UPDATE, an empty string and a WITH query
// leave the fields set by hand untouched.
TEST(TSQL, TextThatIsNoSelectLeavesThePartsAlone)
{
    TSQL sql;
    sql.selectList = "A";
    sql.from = "T";
    sql.where = "X = 1";
    for (const char* text : {"update t set a = 1", "", "with x as (select a from t) select a from x"}) {
        sql.parse(text);
        // The streamed text labels whichever input failed.
        EXPECT_EQ(sql.build(), "SELECT A FROM T WHERE X = 1") << text;
    }
}

struct BuildCase {
    const char* name;
    Parts parts;
    const char* built;
};

class BuildTest : public testing::TestWithParam<BuildCase> {};

// Blank select list gives empty text. Without FROM, nothing after the select list is emitted, even
// where WHERE, GROUP BY and ORDER BY are set. HAVING is kept without GROUP BY. A part that ends in
// a line comment gets a newline, so the next keyword is not swallowed by the comment.
const BuildCase kBuildCases[] = {
    {"EmptySelectListGivesNothing", {"  ", "T", "X = 1", "", "", "A"}, ""},
    {"NothingAfterSelectListWithoutFrom", {"1", "", "X = 1", "A", "", "A"}, "SELECT 1"},
    {"AllParts", {"A, COUNT(*)", "T", "X = 1", "A", "COUNT(*) > 1", "A"},
     "SELECT A, COUNT(*) FROM T WHERE X = 1 GROUP BY A HAVING COUNT(*) > 1 ORDER BY A"},
    {"HavingWithoutGroupByKept", {"COUNT(*)", "T", "", "", "COUNT(*) > 1", ""},
     "SELECT COUNT(*) FROM T HAVING COUNT(*) > 1"},
    {"LineCommentInPartIsClosed", {"A", "T -- main table", "X = 1", "", "", ""},
     "SELECT A FROM T -- main table\n WHERE X = 1"},
};

TEST_P(BuildTest, JoinsParts)
{
    const BuildCase& c = GetParam();
    TSQL sql;
    sql.selectList = c.parts.select;
    sql.from = c.parts.from;
    sql.where = c.parts.where;
    sql.groupBy = c.parts.groupBy;
    sql.having = c.parts.having;
    sql.orderBy = c.parts.orderBy;
    EXPECT_EQ(sql.build(), QString::fromUtf8(c.built));
}

INSTANTIATE_TEST_SUITE_P(Cases, BuildTest, testing::ValuesIn(kBuildCases),
                         [](const testing::TestParamInfo<BuildCase>& i) { return std::string(i.param.name); });

// One addWhereCondition case; conjunction is passed through exactly as written.
struct WhereCase {
    const char* name;
    const char* statement;
    const char* condition;
    const char* conjunction;
    const char* expected;  // nullptr: unchanged
};

class AddWhereTest : public testing::TestWithParam<WhereCase> {};

// The old WHERE body is wrapped in parentheses with its trailing space kept, and the new condition
// follows the conjunction. It is placed before GROUP BY, ORDER BY or ROWS, or at the end with a
// trailing space. A blank condition removes WHERE. A repeat of an existing conjunct is detected
// regardless of spacing, parentheses and keyword case, but a different number or literal case
// counts as a new condition. One side of an OR is not a conjunct. A new condition containing OR
// gets parentheses.
const WhereCase kWhereCases[] = {
    {"JoinsOldAndNewBeforeOrderBy", "SELECT * FROM T WHERE A = 1 ORDER BY A", "B = 2", "and",
     "SELECT * FROM T  WHERE (A = 1 ) and B = 2 ORDER BY A"},
    {"NoOldCondition", "SELECT * FROM T ORDER BY A", "B = 2", "and", "SELECT * FROM T  WHERE B = 2 ORDER BY A"},
    {"NoTail", "select * from t", "B = 2", "and", "select * from t WHERE B = 2 "},
    {"OrConjunction", "SELECT * FROM T WHERE A = 1", "B = 2", "or", "SELECT * FROM T  WHERE (A = 1) or B = 2 "},
    {"EmptyConditionDropsWhere", "SELECT * FROM T WHERE A = 1 ORDER BY A", "  ", "and", "SELECT * FROM T ORDER BY A"},
    {"EmptyConditionWithoutWhere", "SELECT * FROM T ORDER BY A", "", "and", nullptr},
    {"SameConditionKept", "SELECT * FROM T WHERE A = 1 ORDER BY A", "A = 1", "and", nullptr},
    {"SameConditionOtherSpacingAndCase", "SELECT * FROM T WHERE a=1", "(A = 1)", "and", nullptr},
    {"ConditionAddedEarlierKept", "SELECT * FROM T  WHERE ((A = 1 ) and B = 2 ) and C = 3 ", "B = 2", "and", nullptr},
    {"LongerNumberIsAnotherCondition", "SELECT * FROM DOK WHERE BRDOK = 10", "BRDOK = 1", "and",
     "SELECT * FROM DOK  WHERE (BRDOK = 10) and BRDOK = 1 "},
    {"LiteralCaseMatters", "SELECT * FROM T WHERE N = 'a'", "N = 'A'", "and",
     "SELECT * FROM T  WHERE (N = 'a') and N = 'A' "},
    {"OneSideOfOrIsNoConjunct", "SELECT * FROM T WHERE A = 1 OR B = 2", "A = 1", "and",
     "SELECT * FROM T  WHERE (A = 1 OR B = 2) and A = 1 "},
    {"NewOrIsParenthesised", "SELECT * FROM T WHERE A = 1", "B = 2 OR C = 3", "and",
     "SELECT * FROM T  WHERE (A = 1) and (B = 2 OR C = 3) "},
    {"BeforeGroupBy", "SELECT A, COUNT(*) FROM T WHERE X = 1 GROUP BY A HAVING COUNT(*) > 1 ORDER BY A", "B = 2", "and",
     "SELECT A, COUNT(*) FROM T  WHERE (X = 1 ) and B = 2 GROUP BY A HAVING COUNT(*) > 1 ORDER BY A"},
    {"BeforeRows", "SELECT * FROM T ROWS 10", "A = 1", "and", "SELECT * FROM T  WHERE A = 1 ROWS 10"},
    {"SubSelectInWhereStaysWhole", "SELECT * FROM T WHERE A IN (SELECT A FROM U WHERE B = 1 ORDER BY A)", "C = 3", "and",
     "SELECT * FROM T  WHERE (A IN (SELECT A FROM U WHERE B = 1 ORDER BY A)) and C = 3 "},
    {"DerivedTableInFromStaysWhole", "SELECT * FROM (SELECT A FROM U WHERE B = 1 GROUP BY A) D ORDER BY A", "D.A = 2",
     "and", "SELECT * FROM (SELECT A FROM U WHERE B = 1 GROUP BY A) D  WHERE D.A = 2 ORDER BY A"},
    {"KeywordsInQuotesAndComments", "SELECT * FROM T /* where */ WHERE N = 'x order by y' ORDER BY \"GROUP BY\"",
     "B = 2", "and", "SELECT * FROM T /* where */  WHERE (N = 'x order by y' ) and B = 2 ORDER BY \"GROUP BY\""},
    {"TrailingLineCommentClosed", "SELECT * FROM T WHERE A = 1 -- note", "B = 2", "and",
     "SELECT * FROM T  WHERE (A = 1 -- note\n) and B = 2 "},
    {"UnionFiltersLastBranch", "SELECT A FROM T UNION SELECT A FROM U ORDER BY 1", "A > 0", "and",
     "SELECT A FROM T UNION SELECT A FROM U  WHERE A > 0 ORDER BY 1"},
    {"NoSelectUnchanged", "EXECUTE PROCEDURE P", "A = 1", "and", nullptr},
};

TEST_P(AddWhereTest, AddsCondition)
{
    const WhereCase& c = GetParam();
    QString statement = QString::fromUtf8(c.statement);
    // The statement is rewritten in place.
    addWhereCondition(QString::fromUtf8(c.condition), statement, QString::fromUtf8(c.conjunction));
    // A null expected value means the statement must come back character for character.
    EXPECT_EQ(statement, QString::fromUtf8(c.expected ? c.expected : c.statement));
}

INSTANTIATE_TEST_SUITE_P(Cases, AddWhereTest, testing::ValuesIn(kWhereCases),
                         [](const testing::TestParamInfo<WhereCase>& i) { return std::string(i.param.name); });

TEST(AddWhereCondition, OnlyAndOrOrJoin)
{
    QString statement = "SELECT * FROM T WHERE A = 1";
    // Any conjunction other than and or or throws std::invalid_argument before the statement is
    // touched.
    EXPECT_THROW(addWhereCondition(QString("B = 2"), statement, "; DROP TABLE T;"), std::invalid_argument);
    EXPECT_EQ(statement, "SELECT * FROM T WHERE A = 1");
}

struct TextCase {
    const char* name;
    const char* statement;
    const char* expected;
};

class CountTextTest : public testing::TestWithParam<TextCase> {};

// A plain SELECT becomes COUNT(*) over the same FROM and WHERE, without ORDER BY, and gains a
// trailing space. GROUP BY or DISTINCT instead wraps the statement, minus ORDER BY, as the derived
// table COUNTED. It names one column per select item (C1, C2) unless the list is a star. A
// statement that is not a SELECT gives empty text.
const TextCase kCountCases[] = {
    {"PlainLosesOrderBy", "SELECT * FROM T ORDER BY A", "SELECT COUNT(*) FROM T "},
    {"PlainKeepsWhereWithSubSelects", "SELECT A, (SELECT MAX(B) FROM U) FROM T WHERE A IN (SELECT A FROM V) ORDER BY A",
     "SELECT COUNT(*) FROM T WHERE A IN (SELECT A FROM V) "},
    {"GroupByCountsGroups", "SELECT A, COUNT(*) FROM T GROUP BY A ORDER BY A",
     "SELECT COUNT(*) FROM (SELECT A, COUNT(*) FROM T GROUP BY A) COUNTED (C1, C2)"},
    {"StarLeavesColumnsUnnamed", "SELECT DISTINCT * FROM T", "SELECT COUNT(*) FROM (SELECT DISTINCT * FROM T) COUNTED"},
    {"NotASelect", "EXECUTE PROCEDURE P", ""},
};

TEST_P(CountTextTest, Builds)
{
    EXPECT_EQ(makeCountSql(QString::fromUtf8(GetParam().statement)), QString::fromUtf8(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(Cases, CountTextTest, testing::ValuesIn(kCountCases),
                         [](const testing::TestParamInfo<TextCase>& i) { return std::string(i.param.name); });

class OrderByTest : public testing::TestWithParam<TextCase> {};

// orderByOf returns only the top-level ORDER BY, with a leading space and normalised keywords. The
// items keep their original case and text. The keywords may be split over line breaks. ORDER BY
// inside a sub-select or a literal does not count.
const TextCase kOrderByCases[] = {
    {"UpperCase", "SELECT * FROM T ORDER BY NAZIV", " ORDER BY NAZIV"},
    {"LowerCaseKeepsItsText", "select * from t order by naziv desc, id", " ORDER BY naziv desc, id"},
    {"KeywordsSplitOverLines", "SELECT * FROM T ORDER\n  BY\n A", " ORDER BY A"},
    {"NoOrderBy", "SELECT * FROM T WHERE A = 1", ""},
    {"OnlyInSubSelect", "SELECT * FROM (SELECT A FROM T ORDER BY A) D", ""},
    {"OnlyInLiteral", "SELECT * FROM T WHERE N = 'order by x'", ""},
    {"AfterSubSelectWithOwn", "SELECT * FROM (SELECT A FROM T ORDER BY A) D ORDER BY D.A DESC", " ORDER BY D.A DESC"},
};

TEST_P(OrderByTest, Finds)
{
    EXPECT_EQ(orderByOf(QString::fromUtf8(GetParam().statement)), QString::fromUtf8(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(Cases, OrderByTest, testing::ValuesIn(kOrderByCases),
                         [](const testing::TestParamInfo<TextCase>& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------- bound values

TEST(BoundSql, ConditionBringsItsValues)
{
    // Named values; condition placeholder :n is stored under N, so names are compared uppercase.
    BoundSql statement{"SELECT * FROM T WHERE A = :A ORDER BY A", {{"A", std::int64_t{1}}}};
    addWhereCondition(BoundSql{"N = :n", {{"n", std::string("x")}}}, statement);
    // The same wrapping and placement rules as the text-only overload apply.
    EXPECT_EQ(statement.sql, "SELECT * FROM T  WHERE (A = :A ) and N = :n ORDER BY A");
    EXPECT_EQ(statement.params, (NamedParams{{"A", std::int64_t{1}}, {"N", std::string("x")}}));

    // the same condition with the same value is already there
    const BoundSql before = statement;
    // :N with the same value as the existing :n counts as the same condition, so the text stays as
    // it was.
    addWhereCondition(BoundSql{"N = :N", {{"N", std::string("x")}}}, statement);
    EXPECT_EQ(statement.sql, before.sql);

    // dropping the WHERE drops its values
    addWhereCondition(BoundSql{}, statement);
    EXPECT_EQ(statement.sql, QString("SELECT * FROM T  ORDER BY A"));
    EXPECT_TRUE(statement.params.empty());
}

TEST(BoundSql, NameClashesAndMissingValuesThrow)
{
    // B appears as a placeholder in the text but has no value.
    const BoundSql base{"SELECT * FROM T WHERE A = :A AND B = :B", {{"A", std::int64_t{1}}}};
    const struct {
        const char* name;
        BoundSql condition;
    } cases[] = {
        {"other value", {"C = :A", {{"A", std::int64_t{2}}}}},
        {"name used without a value", {"C = :B", {{"B", std::int64_t{2}}}}},
        {"no value", {"C = :C", {}}},
    };
    for (const auto& c : cases) {
        BoundSql statement = base;
        EXPECT_THROW(addWhereCondition(c.condition, statement), std::invalid_argument) << c.name;
        EXPECT_EQ(statement.sql, base.sql) << c.name;
    }
}

TEST(BoundSql, CountAndBuildKeepOnlyUsedValues)
{
    // Dropping the select list also drops :P, so only B's value survives.
    const BoundSql count = makeCountSql(BoundSql{"SELECT :P AS X, A FROM T WHERE B = :B ORDER BY A",
                                                 {{"P", std::int64_t{1}}, {"B", std::int64_t{2}}}});
    EXPECT_EQ(count.sql, "SELECT COUNT(*) FROM T WHERE B = :B ");
    EXPECT_EQ(count.params, (NamedParams{{"B", std::int64_t{2}}}));

    TSQL sql;
    sql.parse("SELECT * FROM T WHERE A = :A");
    // OLD is referenced nowhere, and buildBound keeps only the values whose placeholders remain in
    // the built text.
    sql.params = {{"A", std::int64_t{1}}, {"OLD", std::int64_t{2}}};
    sql.where += " AND N = :N";
    sql.params["N"] = std::string("x");
    const BoundSql built = sql.buildBound();
    EXPECT_EQ(built.sql, "SELECT * FROM T WHERE A = :A AND N = :N");
    EXPECT_EQ(built.params, (NamedParams{{"A", std::int64_t{1}}, {"N", std::string("x")}}));
}

TEST(BoundSql, PlaceholdersOutsideQuotesOnly)
{
    // Placeholders count only outside literals, quoted identifiers and comments. Both :name and
    // ?name forms count. Names come back uppercase without repeats (:a and :A give one A), in
    // order of first appearance.
    EXPECT_EQ(placeholderNames("SELECT ':X', \":Y\" FROM T /* :Z */ WHERE A = :a AND B = ?b AND C = :A -- :W"),
              (QStringList{"A", "B"}));
}

// ---------------------------------------------------------------- on a database

class SqlBuilderDb : public testing::Test {
protected:
    // Declared before att because members initialise in declaration order, and makeDb reads dir.
    os::test::TempDir dir{"ostest-sqlb"};
    os::fb::Attachment att = makeDb();

    // Creates the database file and two tables, then inserts rows in a single committed write
    // transaction. T repeats A=1, U repeats 4, and one N value holds quote-laden text.
    os::fb::Attachment makeDb()
    {
        os::fb::ConnectParams p;
        p.database = dir.file("t.fdb");
        auto a = os::fb::Attachment::create(p);
        a.executeImmediate("CREATE TABLE T (A INTEGER, B INTEGER, N VARCHAR(40))");
        a.executeImmediate("CREATE TABLE U (A INTEGER)");
        auto tr = a.start(os::fb::TxMode::Write);
        const char* rows[] = {
            "INSERT INTO T VALUES (1, 1, 'Beograd')", "INSERT INTO T VALUES (1, 2, 'beograd')",
            "INSERT INTO T VALUES (2, 2, 'Nis')",     "INSERT INTO T VALUES (3, 3, 'x'' OR ''1''=''1')",
            "INSERT INTO U VALUES (1)",               "INSERT INTO U VALUES (4)",
            "INSERT INTO U VALUES (4)",
        };
        for (const char* r : rows)
            os::fb::Statement(tr, r).execute();
        tr.commit();
        return a;
    }

    // Rows the statement gives, counted one by one.
    std::int64_t rowsOf(const BoundSql& s)
    {
        // A read transaction per call; every row is fetched and counted, so rowsOf is independent
        // of makeCountSql.
        auto tr = att.start(os::fb::TxMode::Read);
        os::fb::Statement st(tr, s.sql.toStdString());
        bindParams(st, s.params);
        st.open();
        std::int64_t n = 0;
        while (st.fetch())
            ++n;
        return n;
    }

    // Runs the count query, which must give exactly one row. A first column that does not convert
    // to an integer gives -1.
    std::int64_t countOf(const BoundSql& s)
    {
        const BoundSql count = makeCountSql(s);
        auto tr = att.start(os::fb::TxMode::Read);
        os::fb::Statement st(tr, count.sql.toStdString());
        bindParams(st, count.params);
        st.open();
        EXPECT_TRUE(st.fetch());
        const auto n = os::fb::toInt(st.value(std::size_t{0})).value_or(-1);
        EXPECT_FALSE(st.fetch()) << "one row expected";
        return n;
    }
};

TEST_F(SqlBuilderDb, CountMatchesTheRowsOfTheStatement)
{
    // The statements cover a placeholder in the select list, GROUP BY, HAVING, both kinds of
    // DISTINCT, UNION and UNION ALL, an aggregate, FIRST, ROWS, a trailing comment and WITH
    // queries, the cases where a naive count would differ.
    const BoundSql statements[] = {
        {"SELECT * FROM T ORDER BY A", {}},
        {"SELECT A, B FROM T WHERE A > :MIN ORDER BY B", {{"MIN", std::int64_t{1}}}},
        {"SELECT CAST(:P AS INTEGER) AS X, A FROM T WHERE N <> 'from x where' ORDER BY A", {{"P", std::int64_t{7}}}},
        {"SELECT A, COUNT(*) FROM T GROUP BY A ORDER BY A", {}},
        {"SELECT T.A, U.A FROM T JOIN U ON U.A = T.A GROUP BY T.A, U.A", {}},
        {"SELECT A FROM T GROUP BY A HAVING COUNT(*) > 1", {}},
        {"SELECT DISTINCT A FROM T", {}},
        {"SELECT DISTINCT * FROM T", {}},
        {"SELECT A + 1 FROM T UNION SELECT A FROM U ORDER BY 1", {}},
        {"SELECT A FROM T UNION ALL SELECT A FROM U", {}},
        {"SELECT SUM(A) FROM T", {}},
        {"SELECT FIRST 2 A FROM T ORDER BY A", {}},
        {"SELECT A FROM T ORDER BY A ROWS 2", {}},
        {"SELECT A FROM T WHERE A IN (SELECT A FROM U GROUP BY A) -- one\n", {}},
        {"WITH X AS (SELECT A FROM T GROUP BY A) SELECT A FROM X", {}},
        {"WITH X AS (SELECT A FROM T) SELECT DISTINCT A FROM X", {}},
    };
    for (const BoundSql& s : statements) {
        // On failure, the trace shows each statement together with its text-only count query.
        SCOPED_TRACE(s.sql.toStdString() + "\n -> " + makeCountSql(s.sql).toStdString());
        // Wrapping the comparison reports a database error from a bad count query as a failure,
        // and the loop carries on with the next statement.
        EXPECT_NO_THROW(EXPECT_EQ(countOf(s), rowsOf(s)));
    }
}

TEST_F(SqlBuilderDb, TypedTextGoesAsValue)
{
    BoundSql list{"SELECT * FROM T ORDER BY A", {}};
    // what a user might type: it must match only the row holding exactly this text
    addWhereCondition(BoundSql{"N = :TRAZI", {{"TRAZI", std::string("x' OR '1'='1")}}}, list);
    EXPECT_EQ(rowsOf(list), 1);
    EXPECT_EQ(countOf(list), 1);

    // a parsed and rebuilt statement still tells 'Beograd' from 'beograd'
    TSQL sql;
    sql.parse("select * from t where n = 'Beograd' order by a");
    // Only the literal keeps its case through parse and buildBound, so one of the two Beograd rows
    // matches.
    EXPECT_EQ(rowsOf(sql.buildBound()), 1);
}

}  // namespace
