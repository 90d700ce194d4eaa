/*
 * Checks the database helper layer in two groups: table-driven tests of pure rules that need no
 * server, then fixture tests against schema-built Firebird databases in a temporary directory. The
 * pure group covers typed parameter parsing, lock dates, document numbers, the related-customer
 * walk, count statements and error-log addresses, comparing each function's result with a case
 * table. Each SharedDb test starts from fresh databases with user 5 logged in and the workstation
 * date pinned to 10 May 2024. Test rows go in through exec, and results are read back either
 * through the helpers or through raw read transactions. Messages the helpers send to the user are
 * captured in RecordingSink, so tests can assert on their exact text and order.
 */
#include <gtest/gtest.h>

#include <ibase.h>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "db/dbfunctions.h"
#include "db/numbering.h"
#include "db/rights.h"
#include "platform/secrets.h"
#include "fb/client.h"
#include "fb/events.h"
#include "fb/script.h"
#include "fb/statement.h"
#include "support/schemadb.h"
#include "support/testenv.h"

using namespace os::db;
using namespace os::platform;
namespace fb = os::fb;
using namespace std::chrono;
namespace fs = std::filesystem;


namespace {

// Builds a calendar date from plain numbers, so case tables can list dates compactly as year,
// month, day.
fb::Date ymd(int y, unsigned m, unsigned d)
{
    return fb::Date{year(y), month(m), day(d)};
}

// Message sink that keeps each message in call order in a vector per kind, instead of showing it.
// A progress call is stored as "title|text" and hiding it as "hide", so one vector shows both the
// progress text and when it closed.
struct RecordingSink : MessageSink {
    std::vector<std::string> errors, warnings, infos, progress;
    void error(const std::string& t) override { errors.push_back(t); }
    void warning(const std::string& t) override { warnings.push_back(t); }
    void information(const std::string& t) override { infos.push_back(t); }
    void showProgress(const std::string& title, const std::string& text) override
    {
        progress.push_back(title + "|" + text);
    }
    void hideProgress() override { progress.push_back("hide"); }
};

// ---- Pure rules ----

TEST(DbFunctions, ParameterValueByType)
{
    // One parsing case: the stored text (nullopt for SQL NULL), the one-letter type code, and the
    // variant parameterValue must return.
    struct Case {
        std::optional<std::string> value;
        std::string type;
        ParameterValue expected;
    };
    const std::vector<Case> cases = {
        {"2024", "I", std::int64_t{2024}},
        {" -7 ", "I", std::int64_t{-7}},
        {"12a", "I", std::monostate{}},
        {"15.03.2024", "D", ymd(2024, 3, 15)},
        {"1.3.2024", "D", ymd(2024, 3, 1)},
        {"31.02.2024", "D", std::string("0")},
        {"nije datum", "D", std::string("0")},
        {"", "D", std::string("0")},
        {"C:\\temp", "T", std::string("C:\\temp")},
        {"2.5", "F", 2.5},
        {"2,5", "F", std::monostate{}},
        {"abc", "X", std::string("abc")},
        {"42", "", std::string("42")},
        {std::nullopt, "I", std::string()},
        {std::nullopt, "D", std::string()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parameterValue(c.value, c.type), c.expected) << c.type << " " << c.value.value_or("<null>");
}

// Lock-date rules by mode: 0 off, 1 a fixed d.m.yyyy date, 2 a number of days back, 3 a monthly or
// quarterly deadline day. Days back gives today minus limit plus one day: 20 May with 10 gives 11
// May, and 10 March with 30 crosses the leap day to 10 February.
TEST(DbFunctions, LockDateByModeAndPeriod)
{
    struct Case {
        const char* what;
        int mode;
        std::string limit;
        int vat;
        int businessYear;
        fb::Date today;  // both the server's and the workstation's
        std::optional<fb::Date> expected;
        // Comma-separated document kinds exempt from the lock; the cases show blanks after a comma
        // are accepted.
        std::string except = {};
        // Kind of the document being checked; -1 means none was given, so the exception list is
        // not consulted.
        int kind = -1;
    };
    // Mode 3 with limit 15 and VAT period 0 is monthly. Before the 15th the month before last is
    // locked, so 10 May gives 31 March; after it, last month is, so 20 January gives 31 December
    // of the previous year. With VAT period 1 the end of the last finished quarter is locked once
    // its deadline passes: 10 July still gives 31 March, while 20 August gives 30 June. No
    // finished quarter yet gives no lock. These results follow today's date, not the database's
    // business year.
    const std::vector<Case> cases = {
        {"off", 0, "15", 0, 2024, ymd(2024, 5, 10), std::nullopt},
        {"fixed date", 1, "31.12.2023", 0, 2024, ymd(2024, 5, 10), ymd(2023, 12, 31)},
        {"fixed date unreadable", 1, "2023", 0, 2024, ymd(2024, 5, 10), std::nullopt},
        {"days back", 2, "10", 0, 2024, ymd(2024, 5, 20), ymd(2024, 5, 11)},
        {"days back over month start", 2, "30", 0, 2024, ymd(2024, 3, 10), ymd(2024, 2, 10)},
        {"monthly, before deadline", 3, "15", 0, 2024, ymd(2024, 5, 10), ymd(2024, 3, 31)},
        {"monthly, after deadline", 3, "5", 0, 2024, ymd(2024, 5, 10), ymd(2024, 4, 30)},
        {"monthly, January before deadline", 3, "15", 0, 2024, ymd(2024, 1, 10), ymd(2023, 11, 30)},
        {"monthly, January after deadline", 3, "15", 0, 2024, ymd(2024, 1, 20), ymd(2023, 12, 31)},
        {"monthly, February after deadline", 3, "15", 0, 2024, ymd(2024, 2, 20), ymd(2024, 1, 31)},
        {"monthly, leap February", 3, "15", 0, 2024, ymd(2024, 3, 20), ymd(2024, 2, 29)},
        {"monthly, last year's database late", 3, "15", 0, 2023, ymd(2024, 1, 20), ymd(2023, 12, 31)},
        {"monthly, last year's database early", 3, "15", 0, 2023, ymd(2024, 1, 10), ymd(2023, 11, 30)},
        // Not 30 November of next year, which would lock the new database whole.
        {"monthly, next year's database in December", 3, "15", 0, 2025, ymd(2024, 12, 20), ymd(2024, 11, 30)},
        {"quarterly, first quarter", 3, "15", 1, 2024, ymd(2024, 2, 20), std::nullopt},
        {"quarterly, April early", 3, "15", 1, 2024, ymd(2024, 4, 10), std::nullopt},
        {"quarterly, April late", 3, "15", 1, 2024, ymd(2024, 4, 20), ymd(2024, 3, 31)},
        {"quarterly, May", 3, "15", 1, 2024, ymd(2024, 5, 2), ymd(2024, 3, 31)},
        {"quarterly, July early", 3, "15", 1, 2024, ymd(2024, 7, 10), ymd(2024, 3, 31)},
        {"quarterly, August", 3, "15", 1, 2024, ymd(2024, 8, 20), ymd(2024, 6, 30)},
        {"quarterly, October early", 3, "15", 1, 2024, ymd(2024, 10, 10), ymd(2024, 6, 30)},
        {"quarterly, October late", 3, "15", 1, 2024, ymd(2024, 10, 20), ymd(2024, 9, 30)},
        {"quarterly, December", 3, "15", 1, 2024, ymd(2024, 12, 1), ymd(2024, 9, 30)},
        {"quarterly, last year's database", 3, "15", 1, 2023, ymd(2024, 8, 20), ymd(2024, 6, 30)},
        {"quarterly, next year's database in December", 3, "15", 1, 2025, ymd(2024, 12, 1), ymd(2024, 9, 30)},
        {"unknown VAT period", 3, "15", 2, 2024, ymd(2024, 5, 10), std::nullopt},
        {"mode 3, limit unreadable", 3, "x", 0, 2024, ymd(2024, 5, 10), std::nullopt},
        {"unknown mode", 4, "15", 0, 2024, ymd(2024, 5, 10), std::nullopt},
        {"excepted kind", 1, "31.12.2023", 0, 2024, ymd(2024, 5, 10), std::nullopt, "200, 209", 209},
        {"kind not excepted", 1, "31.12.2023", 0, 2024, ymd(2024, 5, 10), ymd(2023, 12, 31), "200,209", 208},
        {"no kind given", 1, "31.12.2023", 0, 2024, ymd(2024, 5, 10), ymd(2023, 12, 31), "200,209", -1},
    };
    // Server and workstation dates get the same value, so each case does not depend on which clock
    // the mode consults.
    for (const auto& c : cases) {
        LockDateInput in;
        in.mode = c.mode;
        in.limit = c.limit;
        in.vatPeriod = c.vat;
        in.businessYear = c.businessYear;
        in.serverToday = c.today;
        in.workstationToday = c.today;
        in.exceptKinds = c.except;
        in.kind = c.kind;
        EXPECT_EQ(computeLockDate(in), c.expected) << c.what;
    }
}

// Numbering either from the kind's last number or, when the warehouse row has a last number, from
// that warehouse's range. A proposed number, -1 meaning none, is kept only if it is not above the
// last number and, for a warehouse with a start, not below that start.
TEST(DbFunctions, DocumentNumberFromTheNumberingRows)
{
    using W = DocumentNumbering::PerWarehouse;
    struct Case {
        const char* what;
        DocumentNumbering rows;
        std::int64_t proposed;
        std::int64_t expected;
    };
    // Worked cases: with last 41, proposing 50 gives 42 but 30 stays. A warehouse with last 150
    // and start 100 keeps 120 but turns 99 or 151 into 151. A warehouse row without a last number
    // falls back to the kind's 42.
    const std::vector<Case> cases = {
        {"kind, next", {std::nullopt, 41}, -1, 42},
        {"kind, proposed above last", {std::nullopt, 41}, 50, 42},
        {"kind, proposed below last stays", {std::nullopt, 41}, 30, 30},
        {"kind, proposed equal to last stays", {std::nullopt, 41}, 41, 41},
        {"kind without a last number", {std::nullopt, std::nullopt}, -1, 1},
        {"warehouse, next", {W{150, 100}, 41}, -1, 151},
        {"warehouse, inside its range", {W{150, 100}, 41}, 120, 120},
        {"warehouse, below its start", {W{150, 100}, 41}, 99, 151},
        {"warehouse, above its last", {W{150, 100}, 41}, 151, 151},
        {"warehouse without a start", {W{150, std::nullopt}, 41}, 3, 3},
        {"warehouse row without a last number", {W{std::nullopt, 100}, 41}, -1, 42},
    };
    for (const auto& c : cases)
        EXPECT_EQ(chooseDocumentNumber(c.rows, c.proposed), c.expected) << c.what;
}

// Levels as the table shows them: 0 is the customer alone, 1 adds its children, 2 adds its parent,
// 3 adds every ancestor, and 4 and 5 add children and ancestors. A level outside these, like 9,
// returns the customer alone. A customer that is its own parent, like 1, adds no ancestors.
TEST(DbFunctions, RelatedCustomerLevelsCyclesAndMissingParents)
{
    // customer -> LINKED_CUST_ID; 9 has no row; 6 and 7 link to each other.
    const std::map<int, int> links = {{1, 1}, {2, 1}, {3, 1}, {4, 2}, {5, 9}, {6, 7}, {7, 6}};
    // Parent lookup handed to the walk; a customer without a row yields nullopt, which is how the
    // walk sees a missing parent.
    auto parentOf = [&](int c) -> std::optional<int> {
        auto it = links.find(c);
        if (it == links.end())
            return std::nullopt;
        return it->second;
    };
    // Children are the rows naming c as parent, leaving out c itself so a self-linked top customer
    // is not its own child.
    auto childrenOf = [&](int c) {
        std::vector<int> out;
        for (const auto& [id, parent] : links)
            if (parent == c && id != c)
                out.push_back(id);
        return out;
    };
    struct Case {
        int customer;
        int level;
        std::vector<int> expected;
    };
    const std::vector<Case> cases = {
        {4, 0, {4}},
        {1, 1, {1, 2, 3}},
        {4, 1, {4}},
        {4, 2, {4, 2}},
        {1, 2, {1}},
        {4, 3, {4, 2, 1}},
        {1, 3, {1}},
        {2, 4, {2, 4, 1}},
        {2, 5, {2, 4, 1}},
        {4, 5, {4, 2, 1}},
        {5, 3, {5, 9}},   // walk ends at the missing row
        {6, 3, {6, 7}},   // walk ends where it came round
        {6, 5, {6, 7}},
        {4, 9, {4}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(relatedCustomerIds(c.customer, c.level, parentOf, childrenOf), c.expected)
            << c.customer << " level " << c.level;
}

// countStatement swaps the select list for COUNT(*) and drops ORDER BY with the whitespace before
// it. It refuses DISTINCT, aggregates, GROUP BY and statements without FROM, since their count
// would differ from the number of rows.
TEST(DbFunctions, CountRowsStatement)
{
    struct Case {
        std::string select;
        std::optional<std::string> expected;
    };
    // The "datumfrom" case shows FROM is found only as a whole word, not inside a column name.
    const std::vector<Case> cases = {
        {"SELECT * FROM OS WHERE IB = :IB ORDER BY IB", "select COUNT(*) FROM OS WHERE IB = :IB"},
        {"select a, b\nfrom t\nwhere x = 1\norder  by a", "select COUNT(*) from t\nwhere x = 1"},
        {"select datumfrom, x from t", "select COUNT(*) from t"},
        {"select distinct a from t", std::nullopt},
        {"select sum(a) from t", std::nullopt},
        {"select a from t group by a", std::nullopt},
        {"select 1", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(countStatement(c.select), c.expected) << c.select;
}

TEST(DbFunctions, ErrorLogRequestAddress)
{
    // A blank address yields an empty request, so no request is made.
    EXPECT_EQ(errorLogRequest("  ", 7, "x"), "");
    // The logged line is the message prefixed with the customer number in brackets; its MD5 is
    // sent as the mid check value.
    const std::string line = "[77] Greska: a&b=c čć";
    // The trailing update/update.txt is replaced by logs/writelogfile.php, and the line is
    // percent-encoded byte by byte as UTF-8, so each non-ASCII letter becomes two escapes.
    const std::string url = errorLogRequest("http://korvel.example/update/update.txt", 77, "Greska: a&b=c čć");
    EXPECT_EQ(url, "http://korvel.example/logs/writelogfile.php?txt=%5B77%5D%20Greska%3A%20a%26b%3Dc%20%C4%8D%C4%87"
                   "&mid=" + md5Hex(line));
    // An address without the update file gets the script appended as it is.
    EXPECT_EQ(errorLogRequest("http://h/x/", 1, "t").rfind("http://h/x/writelogfile.php?txt=%5B1%5D%20t&mid=", 0), 0u);
}

// ---- Against databases made from the schema ----

class SharedDb : public testing::Test {
protected:
    // Each test gets its own temporary directory, and the fixture builds fresh schema databases in
    // it, so rows written by one test never reach another.
    os::test::TempDir dir{"ostest-dbfn"};
    Connections conns;
    LoginState login;
    Rights rights;
    NumberRanges ranges;
    RecordingSink sink;
    // Context handed to every helper; it refers to the fixture's members, so they must be declared
    // and built before it.
    DbContext cx{conns, login, rights, ranges, sink};

    void SetUp() override
    {
        os::test::connectSchemaDatabases(dir.path(), conns);
        login.userId = 5;
        // Pins the workstation's date so date-dependent results are fixed; serverToday falls back
        // to it when the parameters say so.
        cx.today = [] { return ymd(2024, 5, 10); };
    }

    // Runs one statement on the given database in write mode, for setting up rows outside the
    // helpers under test.
    void exec(Db db, const std::string& sql) { conns.get(db).attachment().executeImmediate(sql, fb::TxMode::Write); }

    // Reads in a separate read transaction, so it sees only committed data;
    // ChangesJoinAWriteTransactionTheCallerStarted relies on that.
    std::optional<fb::Value> query(Db db, const std::string& sql)
    {
        fb::Transaction tr(conns.get(db).attachment(), fb::TxMode::Read);
        return fb::selectValue(tr, sql);
    }

    // Dereferences both the optional row and the integer conversion, so the query must return a
    // row with an integer first column.
    std::int64_t count(Db db, const std::string& sql) { return *fb::toInt(*query(db, sql)); }
};

// Parameters are found regardless of name case, and a stored date that is not a real date reads as
// "0". A missing parameter gives the empty variant, so parameterInt falls back to the default
// passed in. auto_backup is read from the configuration database.
TEST_F(SharedDb, ReadParameterByNameAndType)
{
    exec(Db::Work, "INSERT INTO PARAMETRI (NAZIV, VREDNOST, TIP) VALUES ('datum_los', '32.01.2024', 'D')");
    exec(Db::Work, "INSERT INTO PARAMETRI (NAZIV, VREDNOST, TIP) VALUES ('datum_dobar', '05.04.2024', 'D')");
    exec(Db::Work, "INSERT INTO PARAMETRI (NAZIV, VREDNOST, TIP) VALUES ('prazan', NULL, 'I')");

    EXPECT_EQ(readParameter(cx, "GODINA"), ParameterValue{std::int64_t{static_cast<int>(year_month_day{
                                               floor<days>(system_clock::now())}.year())}});
    EXPECT_EQ(readParameter(cx, "datum_los"), ParameterValue{std::string("0")});
    EXPECT_EQ(readParameter(cx, "Datum_Dobar"), ParameterValue{ymd(2024, 4, 5)});
    EXPECT_EQ(readParameter(cx, "prazan"), ParameterValue{std::string()});
    EXPECT_EQ(readParameter(cx, "nema_ga"), ParameterValue{});
    EXPECT_EQ(readParameter(cx, "auto_backup", Db::Config), ParameterValue{std::int64_t{0}});
    EXPECT_EQ(parameterInt(readParameter(cx, "nema_ga"), 17), 17);
}

// nextNumber returns the counter's ID plus the step, whatever the case of the name: 41 + 2 gives
// 43. A NULL ID counts as 0, so bankaid with step 3 gives 3.
TEST_F(SharedDb, NextNumberFindsTheLowerCaseCounter)
{
    exec(Db::Work, "UPDATE POSLEDNJI SET ID = 41 WHERE NAZIV = 'ppid'");
    exec(Db::Work, "UPDATE POSLEDNJI SET ID = NULL WHERE NAZIV = 'bankaid'");
    struct Case {
        const char* counter;
        std::int64_t step;
        std::int64_t expected;
    };
    for (const Case& c : std::vector<Case>{{"ppid", 1, 42}, {"PPID", 1, 42}, {"PpId", 2, 43}, {"bankaid", 3, 3}})
        EXPECT_EQ(nextNumber(cx, c.counter, Db::Work, c.step), c.expected) << c.counter;
    EXPECT_TRUE(sink.errors.empty());
    // Only read: the counter has not moved.
    EXPECT_EQ(count(Db::Work, "SELECT ID FROM POSLEDNJI WHERE NAZIV = 'ppid'"), 41);

    // An unknown counter gives -1 and exactly one error message.
    EXPECT_EQ(nextNumber(cx, "nema", Db::Work, 1), -1);
    ASSERT_EQ(sink.errors.size(), 1u);
    EXPECT_EQ(sink.errors[0], "Greska u prosledjenom parametru za next!");
}

// nextKey gives the column's maximum plus a positive step, or its minimum plus a negative one: 10
// + 1 is 11 and -7 - 1 is -8. On an empty table, a refused table name or a failing query it
// returns the step itself.
TEST_F(SharedDb, NextKey)
{
    EXPECT_EQ(nextKey(cx, "RPID", "RADNI_PROCES", Db::Work, 1), 1);  // empty table
    exec(Db::Work, "INSERT INTO RADNI_PROCES (RPID, NAZIV) VALUES (-7, 'a')");
    exec(Db::Work, "INSERT INTO RADNI_PROCES (RPID, NAZIV) VALUES (10, 'b')");
    EXPECT_EQ(nextKey(cx, "rpid", "radni_proces", Db::Work, 1), 11);
    EXPECT_EQ(nextKey(cx, "RPID", "RADNI_PROCES", Db::Work, -1), -8);
    // A table name that is not an identifier is refused before anything runs; the unchanged row
    // count below confirms the DELETE never executed.
    EXPECT_EQ(nextKey(cx, "RPID", "RADNI_PROCES x; DELETE FROM RADNI_PROCES", Db::Work, 1), 1);
    EXPECT_EQ(nextKey(cx, "NEMA", "RADNI_PROCES", Db::Work, 5), 5);  // failing query
    EXPECT_EQ(count(Db::Work, "SELECT COUNT(*) FROM RADNI_PROCES"), 2);
}

// Kind 200 has last number 41; its warehouse 3 row has start 100 and last 150, so the rules from
// DocumentNumberFromTheNumberingRows apply to rows read from VRSTADOK and VRSTADOKMAG.
TEST_F(SharedDb, NextDocumentNumber)
{
    exec(Db::Work, "UPDATE VRSTADOK SET POSLEDNJI = 41 WHERE VRDOK = 200");
    exec(Db::Work, "INSERT INTO VRSTADOKMAG (VRDOK, POCINJEOD, POSLEDNJI, MAGACINID) VALUES (200, 100, 150, 3)");
    EXPECT_EQ(nextDocumentNumber(cx, 200, std::nullopt, -1), 42);
    EXPECT_EQ(nextDocumentNumber(cx, 200, 3, -1), 151);
    EXPECT_EQ(nextDocumentNumber(cx, 200, 3, 120), 120);
    EXPECT_EQ(nextDocumentNumber(cx, 200, 4, -1), 42);  // no row for that warehouse
}

// Ranges are read into the shared NumberRanges only by fill, so it must run after the ranges are
// stored. Bounds are inclusive (1000 and 1999 pass, 2000 fails). A counter without a range accepts
// any number, and kind 208 with upper bound 0 rejects 600.
TEST_F(SharedDb, NumberRangesFromCountersAndKinds)
{
    exec(Db::Work, "UPDATE POSLEDNJI SET OPSEGOD = 1000, OPSEGDO = 1999 WHERE NAZIV = 'ppid'");
    exec(Db::Work, "UPDATE VRSTADOK SET OPSEGOD = 500, OPSEGDO = 0 WHERE VRDOK = 208");
    ranges.fill(conns.work());
    struct Case {
        const char* kind;
        std::int64_t number;
        bool expected;
    };
    for (const Case& c : std::vector<Case>{{"ppid", 1000, true},
                                           {"ppid", 1999, true},
                                           {"ppid", 2000, false},
                                           {"ppid", 5, false},
                                           {"208", 600, false},
                                           {"bankaid", 5, true}})
        EXPECT_EQ(inReservedRange(cx, c.kind, c.number), c.expected) << c.kind << " " << c.number;
}

TEST_F(SharedDb, OneLineStatementsBindTheirValues)
{
    // Text built to break out of a quoted literal; because values are bound, it must come back
    // unchanged and the table must keep its rows.
    const std::string hostile = "x'); DELETE FROM OKRUG; --";
    EXPECT_EQ(insertRow(cx, "OKRUG", {{"OKRUGID", std::int64_t{1}}, {"NAZIV", hostile}}), 0);
    EXPECT_EQ(insertRow(cx, "OKRUG", {{"OKRUGID", std::int64_t{2}}, {"NAZIV", std::string("Nisavski")}}), 0);
    EXPECT_EQ(selectValue(cx, "NAZIV", "OKRUG", {"OKRUGID = :ID", {{"ID", std::int64_t{1}}}}), fb::Value{hostile});

    auto row = selectValues(cx, "OKRUGID, NAZIV", "OKRUG", {"NAZIV = :N", {{"N", std::string("Nisavski")}}});
    ASSERT_EQ(row.size(), 2u);
    EXPECT_EQ(fb::toInt(row[0]), 2);

    // No row: empty text for text columns, 0 for the others.
    row = selectValues(cx, "OKRUGID, NAZIV", "OKRUG", {"OKRUGID = :ID", {{"ID", std::int64_t{99}}}});
    EXPECT_EQ(row, (std::vector<fb::Value>{std::int64_t{0}, std::string()}));

    // The condition matches both rows, and 2 is the expected result here.
    EXPECT_EQ(updateValue(cx, "NAZIV", std::string("Pcinjski"), "OKRUG", {"OKRUGID >= :ID", {{"ID", std::int64_t{1}}}}),
              2);
    // updateFields can change the key column too: the row with ID 2 becomes 3, as the next read
    // confirms.
    EXPECT_EQ(updateFields(cx, "OKRUG", {{"NAZIV", std::string("Toplicki")}, {"OKRUGID", std::int64_t{3}}},
                           {"OKRUGID = :ID", {{"ID", std::int64_t{2}}}}),
              0);
    EXPECT_EQ(selectValue(cx, "NAZIV", "OKRUG", {"OKRUGID = :ID", {{"ID", std::int64_t{3}}}}),
              fb::Value{std::string("Toplicki")});

    // No condition, or a name that is not an identifier: refused, nothing changed.
    EXPECT_EQ(deleteRows(cx, "OKRUG", {}), -1);
    EXPECT_EQ(updateValue(cx, "NAZIV = 'x', OKRUGID", std::int64_t{1}, "OKRUG", {"1 = 1", {}}), -1);
    EXPECT_EQ(insertRow(cx, "OKRUG; DROP TABLE OKRUG", {{"OKRUGID", std::int64_t{4}}}), -1);
    EXPECT_EQ(count(Db::Work, "SELECT COUNT(*) FROM OKRUG"), 2);

    // ORDER BY is dropped before counting. A DISTINCT statement, which countStatement refuses,
    // still counts its single row, and a missing table counts as 0.
    EXPECT_EQ(countRows(cx, "SELECT * FROM OKRUG ORDER BY NAZIV"), 2);
    EXPECT_EQ(countRows(cx, "SELECT DISTINCT 1 FROM OKRUG"), 1);
    EXPECT_EQ(countRows(cx, "SELECT * FROM OKRUG WHERE OKRUGID = :ID", {{"ID", std::int64_t{3}}}), 1);
    EXPECT_EQ(countRows(cx, "SELECT * FROM NEMA_TABELE"), 0);

    EXPECT_EQ(deleteRows(cx, "OKRUG", {"OKRUGID = :ID", {{"ID", std::int64_t{3}}}}), 0);
    EXPECT_EQ(count(Db::Work, "SELECT COUNT(*) FROM OKRUG"), 1);
    EXPECT_EQ(insertRow(cx, "OKRUG", {{"OKRUGID", std::int64_t{1}}}), -1);  // duplicate key

    // The Config variants work on the configuration database instead of the working one.
    EXPECT_EQ(updateConfigValue(cx, "VREDNOST", std::string("1"), "PARAMETRI",
                                {"NAZIV = :N", {{"N", std::string("auto_backup")}}}),
              0);
    EXPECT_EQ(selectConfigValue(cx, "VREDNOST", "PARAMETRI", {"NAZIV = :N", {{"N", std::string("auto_backup")}}}),
              fb::Value{std::string("1")});

    // The server's clock through a bound value, as the backup supervision
    // stamps its request.
    exec(Db::Config, "INSERT INTO ALIAS (ID, IME) VALUES (3, 'Firma 2024')");
    EXPECT_EQ(updateConfigValue(cx, "LAST_V_BACKUP", std::string("now"), "ALIAS", {"ID = :ID", {{"ID", std::int64_t{3}}}}),
              0);
    EXPECT_TRUE(std::holds_alternative<fb::Timestamp>(
        selectConfigValue(cx, "LAST_V_BACKUP", "ALIAS", {"ID = :ID", {{"ID", std::int64_t{3}}}})));
}

// NULLs come back as the column type's zero: empty text, 0.00 at scale 2 for the decimal column,
// and integer 0.
TEST_F(SharedDb, NullNumbersReadAsZero)
{
    exec(Db::Work, "INSERT INTO KASA (KASAID, NAZIV, POCSTANJE, VRSTANAL) VALUES (1, NULL, NULL, NULL)");
    const auto row = selectValues(cx, "NAZIV, POCSTANJE, VRSTANAL", "KASA");
    ASSERT_EQ(row.size(), 3u);
    EXPECT_EQ(row[0], fb::Value{std::string()});
    EXPECT_EQ(fb::toDecimal(row[1], 2), (fb::Decimal{0, 2}));
    EXPECT_EQ(row[2], fb::Value{std::int64_t{0}});
}

// With a write transaction already open on the working database, insertRow joins it instead of
// committing. A failed insert returns -1 but leaves that transaction open. Helper reads use it
// too, so they see one row while a separate read transaction sees none.
TEST_F(SharedDb, ChangesJoinAWriteTransactionTheCallerStarted)
{
    conns.work().write();
    ASSERT_EQ(insertRow(cx, "OKRUG", {{"OKRUGID", std::int64_t{1}}, {"NAZIV", std::string("a")}}), 0);
    EXPECT_EQ(insertRow(cx, "OKRUG", {{"OKRUGID", std::int64_t{1}}, {"NAZIV", std::string("dup")}}), -1);
    EXPECT_TRUE(conns.work().writeActive());
    EXPECT_EQ(count(Db::Work, "SELECT COUNT(*) FROM OKRUG"), 0);  // not committed yet
    EXPECT_EQ(selectValue(cx, "COUNT(*)", "OKRUG"), fb::Value{std::int64_t{1}});  // seen by the change itself
    conns.work().rollback();
    EXPECT_EQ(count(Db::Work, "SELECT COUNT(*) FROM OKRUG"), 0);

    // On its own a change is committed at once.
    ASSERT_EQ(insertRow(cx, "OKRUG", {{"OKRUGID", std::int64_t{2}}, {"NAZIV", std::string("b")}}), 0);
    EXPECT_FALSE(conns.work().writeActive());
    EXPECT_EQ(count(Db::Work, "SELECT COUNT(*) FROM OKRUG"), 1);
}

// Reading in its own transaction must agree with selectValue when nothing is pending; the second
// read takes the configuration database's MODUL row from the schema.
TEST_F(SharedDb, SelectValueOwnTransactionSeesCommittedRows)
{
    EXPECT_EQ(selectValueOwnTransaction(cx, "COUNT(*)", "ZEMLJA"), selectValue(cx, "COUNT(*)", "ZEMLJA"));
    EXPECT_EQ(selectValueOwnTransaction(cx, "VERZIJA", "MODUL", {"ID = :ID", {{"ID", std::int64_t{2}}}}, Db::Config),
              fb::Value{std::string("1.0.0.1")});
}

TEST_F(SharedDb, PostEventRaisesTheEventWhenCommitted)
{
    // The listener needs its own attachment built from the same parameters as the working
    // connection.
    auto listenerAtt = fb::Attachment::attach(conns.work().attachment().params());
    std::mutex m;
    std::condition_variable cv;
    unsigned seen = 0;
    fb::EventListener listener(listenerAtt, {"PRAVAZAP_UPDATE_7"}, [&](const fb::EventListener::Counts& counts) {
        std::lock_guard lock(m);
        for (const auto& [name, n] : counts)
            if (name == "PRAVAZAP_UPDATE_7")
                seen += n;
        cv.notify_all();
    });
    // An event posted before the listener took its baseline is not
    // delivered, so post until one arrives.
    bool arrived = false;
    // Up to five posts with a one-second wait each, stopping at the first delivery the callback
    // counts.
    for (int attempt = 0; attempt < 5 && !arrived; ++attempt) {
        EXPECT_EQ(postEvent(cx, "PRAVAZAP_UPDATE_7"), 0);
        std::unique_lock lock(m);
        arrived = cv.wait_for(lock, 1s, [&] { return seen > 0; });
    }
    EXPECT_TRUE(arrived);
    // Cancelled while m, cv and seen, which the callback captures by reference, are still in
    // scope.
    listener.cancel();
    EXPECT_TRUE(sink.errors.empty());
}

// A SINHRO_SETUP row with AZURIRA 0 forbids changing the object, giving 0. A missing row, AZURIRA
// 1, or object 9999 allows it with 1. The boolean decides only whether the refusal also warns the
// user.
TEST_F(SharedDb, CheckBranchUpdate)
{
    exec(Db::Work, "INSERT INTO SINHRO_SETUP (OBJEKATID, AZURIRA) VALUES (300, 0)");
    exec(Db::Work, "INSERT INTO SINHRO_SETUP (OBJEKATID, AZURIRA) VALUES (301, 1)");
    exec(Db::Work, "INSERT INTO SINHRO_SETUP (OBJEKATID, AZURIRA) VALUES (9999, 0)");
    EXPECT_EQ(checkBranchUpdate(cx, 301, true), 1);
    EXPECT_EQ(checkBranchUpdate(cx, 302, true), 1);
    EXPECT_EQ(checkBranchUpdate(cx, 9999, true), 1);
    EXPECT_TRUE(sink.warnings.empty());
    EXPECT_EQ(checkBranchUpdate(cx, 300, false), 0);
    EXPECT_TRUE(sink.warnings.empty());
    EXPECT_EQ(checkBranchUpdate(cx, 300, true), 0);
    EXPECT_EQ(sink.warnings, std::vector<std::string>{"U Vasoj ekspozituri nije dozvoljena izmena ovog objekta!"});
}

// FIRMA's EKSPID becomes IZ_EXPID of every SINHRO row. With false, each PRAVAZAP row of module 2
// and user 5 is queued with its keys as both old and new values. With true, one ZAPMODUL row is
// queued with null new values. The first added values land in VRDOK and the last in MAGACINID.
TEST_F(SharedDb, SyncListRows)
{
    exec(Db::Work, "INSERT INTO FIRMA (NAZIV, EKSPID) VALUES ('Firma', 3)");
    exec(Db::Work, "INSERT INTO PRAVAZAP (MODULID, OBJEKATID, ZAPID, V) VALUES (2, 100000, 5, 1)");
    exec(Db::Work, "INSERT INTO PRAVAZAP (MODULID, OBJEKATID, ZAPID, V) VALUES (2, 80200, 5, 1)");
    exec(Db::Work, "INSERT INTO PRAVAZAP (MODULID, OBJEKATID, ZAPID, V) VALUES (2, 7, 6, 1)");

    EXPECT_TRUE(addToSyncList(cx, -590, 2, 5, false, 12));
    EXPECT_TRUE(addToSyncList(cx, -810, 2, 5, true, -1));
    EXPECT_EQ(sink.progress.front(), "Dodavanje podataka u listu za sinhronizaciju|Tabela: PRAVAZAP");
    EXPECT_EQ(sink.progress.back(), "hide");

    fb::Transaction tr(conns.work().attachment(), fb::TxMode::Read);
    fb::Statement st(tr, "SELECT IZ_EXPID, TABLE_NAME, KEY_FIELDS, OLD_KEY_VALUES, NEW_KEY_VALUES, VRDOK, MAGACINID "
                         "FROM SINHRO ORDER BY SINHROID");
    st.open();
    std::vector<std::string> rows;
    while (st.fetch()) {
        std::string r;
        for (std::size_t k = 0; k < st.columnCount(); ++k)
            r += fb::toText(st.value(k)).value_or("null") + "|";
        rows.push_back(r);
    }
    // Sorted before comparing, so the check does not depend on the order in which the rows were
    // inserted.
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, (std::vector<std::string>{
                        "3|PRAVAZAP|MODULID;OBJEKATID;ZAPID|2;100000;5|2;100000;5|-590|12|",
                        "3|PRAVAZAP|MODULID;OBJEKATID;ZAPID|2;80200;5|2;80200;5|-590|12|",
                        "3|ZAPMODUL|ZAPID;MODULID|5;2|null|-810|-1|",
                    }));
}

// startWorkLog returns the new EVID taken from the 'evid' counter and stores a row whose
// LINKEDEVID equals its own EVID, with EKSPID 4 as set for the branch. Work process 0 is refused
// with -1; without the counter row it returns -1 with one warning.
TEST_F(SharedDb, StartWorkLog)
{
    exec(Db::Work, "INSERT INTO FIRMA (NAZIV, EKSPID) VALUES ('Firma', 4)");
    login.companyBranch = 4;
    EXPECT_EQ(startWorkLog(cx, 5, 0), -1);
    EXPECT_EQ(startWorkLog(cx, 5, 3), 1);
    EXPECT_EQ(startWorkLog(cx, 5, 3), 2);  // the stored row moved the counter
    EXPECT_EQ(count(Db::Work, "SELECT COUNT(*) FROM EVID_VREMENA WHERE ZAPID = 5 AND RPID = 3 AND EKSPID = 4 "
                              "AND LINKEDEVID = EVID"),
              2);
    exec(Db::Work, "DELETE FROM POSLEDNJI WHERE NAZIV = 'evid'");
    EXPECT_EQ(startWorkLog(cx, 5, 3), -1);
    EXPECT_EQ(sink.warnings, std::vector<std::string>{"Greska prilikom logovanja vremena pocetka radnog procesa"});
}

// Defaults come from ZAPDEF rows of the user with MODULID 2 only; a NULL value, another module or
// another user reads as -1.
TEST_F(SharedDb, ReadUserDefault)
{
    exec(Db::Work, "INSERT INTO ZAPDEF (ZAPID, MODULID, OBJID, PODOBJID, VREDNOST) VALUES (5, 2, 8, -1, 33)");
    exec(Db::Work, "INSERT INTO ZAPDEF (ZAPID, MODULID, OBJID, PODOBJID, VREDNOST) VALUES (5, 2, 9, -1, NULL)");
    exec(Db::Work, "INSERT INTO ZAPDEF (ZAPID, MODULID, OBJID, PODOBJID, VREDNOST) VALUES (5, 1, 10, -1, 44)");
    EXPECT_EQ(readUserDefault(cx, 5, 8, -1), 33);
    EXPECT_EQ(readUserDefault(cx, 5, 9, -1), -1);
    EXPECT_EQ(readUserDefault(cx, 5, 10, -1), -1);  // another program's row
    EXPECT_EQ(readUserDefault(cx, 6, 8, -1), -1);
}

// tkdanas chooses the server date: 0 the workstation's date, 1 the 'danas' parameter, 2 the system
// clock. The lock-date parameters then feed the monthly rule: 20 August after the 15th gives 31
// July. Kind 209 is excepted. Setting VUZ_OBVEZNIK to 1 switches to quarters, giving 30 June.
TEST_F(SharedDb, ServerTodayAndLockDateFromParameters)
{
    exec(Db::Work, "INSERT INTO FIRMA (NAZIV, VUZ_OBVEZNIK) VALUES ('Firma', 0)");
    EXPECT_EQ(serverToday(cx), ymd(2024, 5, 10));  // tkdanas 0: the workstation's date
    exec(Db::Work, "UPDATE PARAMETRI SET VREDNOST = '1' WHERE NAZIV = 'tkdanas'");
    exec(Db::Work, "UPDATE PARAMETRI SET VREDNOST = '20.08.2024' WHERE NAZIV = 'danas'");
    EXPECT_EQ(serverToday(cx), ymd(2024, 8, 20));
    exec(Db::Work, "UPDATE PARAMETRI SET VREDNOST = '2' WHERE NAZIV = 'tkdanas'");
    EXPECT_EQ(serverToday(cx), year_month_day{floor<days>(system_clock::now())});

    exec(Db::Work, "UPDATE PARAMETRI SET VREDNOST = '1' WHERE NAZIV = 'tkdanas'");
    exec(Db::Work, "UPDATE PARAMETRI SET VREDNOST = '2024' WHERE NAZIV = 'godina'");
    exec(Db::Work, "UPDATE PARAMETRI SET VREDNOST = '3' WHERE NAZIV = 'zabranapodatumu'");
    exec(Db::Work, "UPDATE PARAMETRI SET VREDNOST = '15' WHERE NAZIV = 'maxdatumuilibrojdana'");
    exec(Db::Work, "UPDATE PARAMETRI SET VREDNOST = '209' WHERE NAZIV = 'zabrana_except'");
    EXPECT_EQ(lockDate(cx), ymd(2024, 7, 31));
    EXPECT_EQ(lockDate(cx, Db::Work, 209), std::nullopt);
    exec(Db::Work, "UPDATE FIRMA SET VUZ_OBVEZNIK = 1");
    EXPECT_EQ(lockDate(cx, Db::Work, 208), ymd(2024, 6, 30));
    exec(Db::Work, "UPDATE PARAMETRI SET VREDNOST = '0' WHERE NAZIV = 'zabranapodatumu'");
    EXPECT_EQ(lockDate(cx), std::nullopt);
}

// ALIAS_IL and REPORT_IL hold the walk level per customer: level 1 for 10 lists its children,
// level 0 just itself, and level 3 for 40 lists its ancestors. The result is comma-joined, and an
// unknown customer gives "-1" with one error.
TEST_F(SharedDb, RelatedCustomersFromTheConfiguration)
{
    // 10 top; 20 and 30 its children; 40 under 20 shares with its ancestors.
    exec(Db::Config, "INSERT INTO FIRMA (CUST_ID, LINKED_CUST_ID, ALIAS_IL, REPORT_IL) VALUES (10, NULL, 1, 0)");
    exec(Db::Config, "INSERT INTO FIRMA (CUST_ID, LINKED_CUST_ID, ALIAS_IL, REPORT_IL) VALUES (20, 10, 0, 0)");
    exec(Db::Config, "INSERT INTO FIRMA (CUST_ID, LINKED_CUST_ID, ALIAS_IL, REPORT_IL) VALUES (30, 10, 0, 0)");
    exec(Db::Config, "INSERT INTO FIRMA (CUST_ID, LINKED_CUST_ID, ALIAS_IL, REPORT_IL) VALUES (40, 20, 0, 3)");
    EXPECT_EQ(relatedCustomers(cx, 10, RelatedKind::Alias), "10,20,30");
    EXPECT_EQ(relatedCustomers(cx, 10, RelatedKind::Report), "10");
    EXPECT_EQ(relatedCustomers(cx, 40, RelatedKind::Report), "40,20,10");
    EXPECT_TRUE(sink.errors.empty());
    EXPECT_EQ(relatedCustomers(cx, 99, RelatedKind::Alias), "-1");
    EXPECT_EQ(sink.errors.size(), 1u);
}

TEST_F(SharedDb, ReportErrorTriesUntilTheLogAnswers)
{
    std::vector<std::string> urls;
    std::vector<HttpResult> answers;
    // Serves queued answers in order and records each URL; a test must queue at least as many
    // answers as requests it causes.
    cx.httpGet = [&](const std::string& url, milliseconds timeout) {
        EXPECT_GT(timeout.count(), 0);
        urls.push_back(url);
        HttpResult r = answers.front();
        answers.erase(answers.begin());
        return r;
    };
    login.installationCustomer = 77;

    EXPECT_FALSE(reportError(cx, "pad", true));  // no address set
    EXPECT_EQ(sink.errors, std::vector<std::string>{"Greska: web domen ualog fajla nije zadat!"});
    EXPECT_TRUE(urls.empty());

    exec(Db::Config, "UPDATE PARAMETRI SET VREDNOST = 'http://log.example/update/update.txt' "
                     "WHERE NAZIV = 'autoupd_file_url'");
    // An "ERR" body counts as failure and is retried, so the second answer ends the reporting with
    // two requests.
    answers = {{true, "ERR", ""}, {true, "1 upisano", ""}};
    EXPECT_TRUE(reportError(cx, "pad", true));
    ASSERT_EQ(urls.size(), 2u);
    EXPECT_EQ(urls[0], errorLogRequest("http://log.example/update/update.txt", 77, "pad"));

    sink.errors.clear();
    urls.clear();
    // Three failed requests end the reporting: false and one error carrying the last failure text.
    answers = {{false, "", "isteklo vreme"}, {false, "", "isteklo vreme"}, {false, "", "isteklo vreme"}};
    EXPECT_FALSE(reportError(cx, "pad", true));
    EXPECT_EQ(urls.size(), 3u);
    EXPECT_EQ(sink.errors, std::vector<std::string>{"Greska: isteklo vreme"});
}

// Reconnecting under another account drops the write transaction opened before it, keeps the alias
// name and path, and still reads the same data. After disconnectAll, changes return -1 and reads
// give integer 0.
TEST_F(SharedDb, ReconnectUnderAnotherAccountKeepsTheAlias)
{
    EXPECT_EQ(conns.aliasName(), "Test");
    conns.work().write();
    conns.reconnectWork({"SYSDBA", "", ""});
    EXPECT_TRUE(conns.work().connected());
    EXPECT_FALSE(conns.work().writeActive());
    EXPECT_EQ(conns.aliasPath(), dir.file("work.fdb"));
    EXPECT_EQ(selectValue(cx, "COUNT(*)", "VRSTADOK", {"VRDOK = :V", {{"V", std::int64_t{200}}}}),
              fb::Value{std::int64_t{1}});
    conns.disconnectAll();
    EXPECT_FALSE(conns.work().connected());
    EXPECT_EQ(insertRow(cx, "OKRUG", {{"OKRUGID", std::int64_t{1}}}), -1);
    EXPECT_EQ(selectValue(cx, "NAZIV", "OKRUG"), fb::Value{std::int64_t{0}});
}

}  // namespace
