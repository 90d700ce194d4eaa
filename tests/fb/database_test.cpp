/*
 * Tests the fb database layer once embedded and once through the private server, since the
 * parameterised suite runs every Db test for each Target. Each test gets its own temporary
 * directory and a fresh database from makeDb with a table T that has one column of each tested
 * type. The tests then drive Attachment, Transaction, Statement, events, the service manager and
 * monitoring through real files. The two Server tests run only against the server, for login
 * refusal and a dropped connection.
 */
#include <gtest/gtest.h>

#include <ibase.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <thread>

#include "fb/events.h"
#include "fb/monitor.h"
#include "fb/services.h"
#include "fb/statement.h"
#include "support/fbenv.h"
#include "support/testenv.h"

using namespace os::fb;
using namespace std::chrono_literals;

namespace {

// The same behaviour must hold embedded and through the server.
enum class Target { Embedded, Server };

// Gives each instantiated test its readable suffix, so a run shows names such as
// Fb/Db.RoundTripsEveryTypeExactly/Server.
std::string targetName(const testing::TestParamInfo<Target>& info)
{
    return info.param == Target::Embedded ? "Embedded" : "Server";
}

class Db : public testing::TestWithParam<Target> {
protected:
    os::test::TempDir dir{"ostest-fb"};

    // Empty for embedded. Both the connection string and the ServiceManager rely on this, and an
    // empty host means a local, serverless target.
    std::string host() const { return GetParam() == Target::Server ? os::test::privateServer().host : std::string(); }

    // A server target gets "host:path" plus the server password, so host "srv" and file
    // "/tmp/d/t.fdb" give "srv:/tmp/d/t.fdb". Embedded gets the bare path, and the password is
    // left at its default.
    ConnectParams params(const std::string& file) const
    {
        ConnectParams p;
        const std::string path = dir.file(file);
        if (GetParam() == Target::Server) {
            p.database = host() + ":" + path;
            p.password = os::test::privateServer().password;
        } else {
            p.database = path;
        }
        return p;
    }

    // Creates the file and its table T in one step. Tests that need a second attachment then
    // attach to the same file name through params.
    Attachment makeDb(const std::string& file = "t.fdb")
    {
        auto att = Attachment::create(params(file));
        att.executeImmediate(
            "CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, AMOUNT NUMERIC(18,2), RATE NUMERIC(18,3), "
            "NAME VARCHAR(50), D DATE, TM TIME, TS TIMESTAMP, NOTE BLOB SUB_TYPE TEXT, F DOUBLE PRECISION, "
            "S SMALLINT)");
        return att;
    }
};

}  // namespace

TEST_P(Db, RoundTripsEveryTypeExactly)
{
    auto att = makeDb();
    const Date day{std::chrono::year(2026), std::chrono::month(12), std::chrono::day(31)};
    const Time t{23, 59, 58, 1234};
    // The note is over 64 KiB, so the BLOB round trip is checked on more than a short text.
    const std::string longNote(70000, 'x');
    {
        auto tr = att.start(TxMode::Write);
        // RATE is bound with the ?name form and the rest with :name, so both spellings must
        // resolve by name on one statement.
        Statement ins(tr, "INSERT INTO T (ID, AMOUNT, RATE, NAME, D, TM, TS, NOTE, F, S) "
                          "VALUES (:ID, :AMOUNT, ?RATE, :NAME, :D, :TM, :TS, :NOTE, :F, :S)");
        ins.set("ID", std::int64_t{1})
            .set("AMOUNT", Decimal{92233720368547758, 2})  // beyond what a double holds exactly
            .set("RATE", Decimal{15500, 3})
            .set("NAME", std::string("Računar čćžšđ"))
            .set("D", day)
            .set("TM", t)
            .set("TS", Timestamp{day, t})
            .set("NOTE", longNote)
            .set("F", 0.25)
            .set("S", std::int64_t{-7});
        EXPECT_EQ(ins.execute(), 1u);
        // Row 2 reuses the prepared statement with every column but ID set to an empty Value,
        // which is why the second fetch expects NULL everywhere.
        ins.set("ID", std::int64_t{2});
        for (const char* n : {"AMOUNT", "RATE", "NAME", "D", "TM", "TS", "NOTE", "F", "S"})
            ins.set(n, Value{});
        ins.execute();
        tr.commit();
    }
    auto tr = att.start(TxMode::Read);
    Statement sel(tr, "SELECT * FROM T ORDER BY ID");
    sel.open();
    ASSERT_TRUE(sel.fetch());
    // The exact integer is compared, so any trip through floating point that drops low digits
    // would show here.
    EXPECT_EQ(std::get<Decimal>(sel.value("AMOUNT")).value, 92233720368547758);
    EXPECT_EQ(sel.getDecimal("RATE", 3)->value, 15500);
    EXPECT_EQ(sel.getText("NAME"), "Računar čćžšđ");
    EXPECT_EQ(sel.getDate("D"), day);
    EXPECT_EQ(std::get<Time>(sel.value("TM")), t);
    EXPECT_EQ(std::get<Timestamp>(sel.value("TS")), (Timestamp{day, t}));
    EXPECT_EQ(sel.getText("NOTE")->size(), longNote.size());
    EXPECT_DOUBLE_EQ(*toDouble(sel.value("F")), 0.25);
    EXPECT_EQ(sel.getInt("S"), -7);
    // Row 2 must be all NULL, and no third row may follow.
    ASSERT_TRUE(sel.fetch());
    for (const char* n : {"AMOUNT", "RATE", "NAME", "D", "TM", "TS", "NOTE", "F", "S"})
        EXPECT_TRUE(isNull(sel.value(n))) << n;
    EXPECT_FALSE(sel.fetch());
}

// The reader starts before the insert and is never restarted. Seeing 0 and then 1 in the same
// transaction shows it reads committed data.
TEST_P(Db, ReadTransactionSeesOnlyCommittedRows)
{
    auto att = makeDb();
    auto reader = att.start(TxMode::Read);
    auto writer = att.start(TxMode::Write);
    Statement(writer, "INSERT INTO T (ID) VALUES (1)").execute();
    auto count = [&] { return toInt(*selectValue(reader, "SELECT COUNT(*) FROM T")).value(); };
    EXPECT_EQ(count(), 0);
    writer.commit();
    EXPECT_EQ(count(), 1);  // read committed: no restart needed
}

// The write transaction goes out of scope without commit, and afterwards its row must not be
// visible.
TEST_P(Db, UncommittedTransactionRollsBackWhenDropped)
{
    auto att = makeDb();
    {
        auto tr = att.start(TxMode::Write);
        Statement(tr, "INSERT INTO T (ID) VALUES (1)").execute();
    }
    auto tr = att.start(TxMode::Read);
    EXPECT_EQ(toInt(*selectValue(tr, "SELECT COUNT(*) FROM T")), 0);
}

// Three kinds of failure are checked on one database: a duplicate primary key, two attachments
// writing one row, and a statement that does not parse.
TEST_P(Db, ErrorsCarryCodeStateAndKind)
{
    auto att = makeDb();
    {
        auto tr = att.start(TxMode::Write);
        Statement(tr, "INSERT INTO T (ID) VALUES (1)").execute();
        tr.commit();
    }
    // Duplicate key
    try {
        auto tr = att.start(TxMode::Write);
        Statement(tr, "INSERT INTO T (ID) VALUES (1)").execute();
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_TRUE(e.isUniqueViolation()) << e.what();
        EXPECT_EQ(e.sqlState(), "23000");
        EXPECT_NE(std::string(e.what()).find("PRIMARY"), std::string::npos) << e.what();
    }
    // Two writers on one row, no wait
    auto other = Attachment::attach(params("t.fdb"));
    auto t1 = att.start(TxMode::Write);
    auto t2 = other.start(TxMode::Write);
    Statement(t1, "UPDATE T SET NAME = 'a' WHERE ID = 1").execute();
    // t1 has updated row 1 and not committed. t2's update must throw a lock conflict at once
    // rather than block the test.
    try {
        Statement(t2, "UPDATE T SET NAME = 'b' WHERE ID = 1").execute();
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_TRUE(e.isLockConflict()) << e.what();
    }
    // Syntax
    try {
        // Only the constructor runs here, so the syntax error must be raised when the statement is
        // prepared, before any execute.
        Statement(t1, "SELEC 1");
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(e.sqlState(), "42000");
        EXPECT_NE(e.gdsCode(), 0);
    }
}

// The outputs are read from the call statement itself after execute: 1.05 + 2 = 3.05, which is 305
// at scale 2.
TEST_P(Db, CallsProcedureWithOutputs)
{
    auto att = makeDb();
    att.executeImmediate(
        "CREATE PROCEDURE ADDUP (A NUMERIC(18,2), B NUMERIC(18,2)) RETURNS (S NUMERIC(18,2), TXT VARCHAR(20)) AS "
        "BEGIN S = A + B; TXT = 'ok'; END");
    auto tr = att.start(TxMode::Write);
    Statement call(tr, "EXECUTE PROCEDURE ADDUP(:A, :B)");
    call.set("A", Decimal{105, 2}).set("B", Decimal{2, 0});
    call.execute();
    EXPECT_EQ(call.getDecimal("S", 2)->value, 305);
    EXPECT_EQ(call.getText("TXT"), "ok");
}

// The listener has its own attachment and registers two names. The event is posted twice in one
// committed transaction, but only at least 1 is required. SHUTDOWN_ALL is never posted and must
// stay at 0.
TEST_P(Db, EventsReachAListenerOfAnotherAttachment)
{
    auto att = makeDb();
    auto listenerAtt = Attachment::attach(params("t.fdb"));
    std::mutex m;
    std::condition_variable cv;
    std::map<std::string, unsigned> got;
    EventListener listener(listenerAtt, {"PRAVAZAP_UPDATE_5", "SHUTDOWN_ALL"}, [&](const EventListener::Counts& c) {
        std::lock_guard lock(m);
        for (auto& [name, n] : c)
            got[name] += n;
        cv.notify_all();
    });
    std::this_thread::sleep_for(300ms);  // let the baseline arrive
    {
        auto tr = att.start(TxMode::Write);
        Statement st(tr, "EXECUTE BLOCK AS BEGIN POST_EVENT 'PRAVAZAP_UPDATE_5'; POST_EVENT 'PRAVAZAP_UPDATE_5'; END");
        st.execute();
        tr.commit();
    }
    std::unique_lock lock(m);
    ASSERT_TRUE(cv.wait_for(lock, 10s, [&] { return got["PRAVAZAP_UPDATE_5"] >= 1; }));
    EXPECT_EQ(got["SHUTDOWN_ALL"], 0u);
}

// The helper is started as a child process that listens for SHUTDOWN_7. Its "ready" line is
// awaited before the event is posted, then all its output is read until it exits. Exit status 0
// and exactly "got 1" are expected.
TEST_P(Db, EventsReachAListenerInAnotherProcess)
{
    auto att = makeDb();
    const std::string helper = (os::test::binaryDir() / "tests/fb_helper").string();
    const auto p = params("t.fdb");
    const std::string args = " '" + p.database + "' SYSDBA '" + p.password + "' SHUTDOWN_7";
    FILE* child = ::popen((helper + " listen" + args + " 20").c_str(), "r");
    ASSERT_NE(child, nullptr);
    char line[64] = {0};
    ASSERT_NE(std::fgets(line, sizeof line, child), nullptr);
    EXPECT_STREQ(line, "ready\n");
    std::this_thread::sleep_for(500ms);
    auto tr = att.start(TxMode::Write);
    Statement(tr, "EXECUTE BLOCK AS BEGIN POST_EVENT 'SHUTDOWN_7'; END").execute();
    tr.commit();
    std::string out;
    while (std::fgets(line, sizeof line, child))
        out += line;
    const int rc = ::pclose(child);
    EXPECT_EQ(rc, 0) << out;
    EXPECT_EQ(out, "got 1\n");
}

// 250 rows are written and the attachment is detached. The database is then backed up and restored
// through the service manager, and the restored file must hold the same count.
TEST_P(Db, BackupRestoresWithTheSameRows)
{
    auto att = makeDb();
    {
        auto tr = att.start(TxMode::Write);
        Statement ins(tr, "INSERT INTO T (ID, NAME) VALUES (:ID, 'red')");
        for (int i = 1; i <= 250; ++i) {
            ins.set("ID", std::int64_t{i});
            ins.execute();
        }
        tr.commit();
    }
    att.detach();
    // Embedded uses an empty host and an empty password, and the server uses its own password.
    ServiceManager svc(host(), "SYSDBA", GetParam() == Target::Server ? os::test::privateServer().password : "");
    std::vector<std::string> lines;
    svc.backup(dir.file("t.fdb"), dir.file("t.fbk"), [&](const std::string& l) { lines.push_back(l); });
    EXPECT_FALSE(lines.empty());
    EXPECT_TRUE(std::filesystem::exists(dir.file("t.fbk")));
    // The last argument is false for both restores, and the second one, onto r.fdb that now
    // exists, must throw.
    svc.restore(dir.file("t.fbk"), dir.file("r.fdb"), false);
    auto restored = Attachment::attach(params("r.fdb"));
    auto tr = restored.start(TxMode::Read);
    EXPECT_EQ(toInt(*selectValue(tr, "SELECT COUNT(*) FROM T")), 250);
    // A second restore onto an existing file without replace is refused.
    EXPECT_THROW(svc.restore(dir.file("t.fbk"), dir.file("r.fdb"), false), Error);
}

// Two attachments to one file must both be listed. params sets no user, and every listed user is
// expected to be SYSDBA.
TEST_P(Db, ListsAttachedUsers)
{
    auto att = makeDb();
    auto second = Attachment::attach(params("t.fdb"));
    auto tr = att.start(TxMode::Read);
    const auto users = attachedUsers(tr);
    EXPECT_GE(users.size(), 2u);
    for (const auto& u : users)
        EXPECT_EQ(u.user, "SYSDBA");
}

// After drop, both the file and any later attach to it must be gone.
TEST_P(Db, DropRemovesTheFile)
{
    auto att = makeDb("gone.fdb");
    att.drop();
    EXPECT_FALSE(std::filesystem::exists(dir.file("gone.fdb")));
    EXPECT_THROW(Attachment::attach(params("gone.fdb")), Error);
}

// Each TEST_P above runs twice, once per Target, with targetName supplying the suffix.
INSTANTIATE_TEST_SUITE_P(Fb, Db, testing::Values(Target::Embedded, Target::Server), targetName);

// The file is created and detached with the right password first, so the failing attach can only
// be refused for the password, with isc_login and SQLSTATE 28000.
TEST(Server, WrongPasswordIsRefusedWithLoginError)
{
    os::test::TempDir dir{"ostest-fb"};
    const auto& srv = os::test::privateServer();
    ConnectParams p;
    p.database = srv.host + ":" + dir.file("x.fdb");
    p.password = srv.password;
    Attachment::create(p).detach();
    p.password = "wrong";
    try {
        Attachment::attach(p);
        FAIL() << "attached with a wrong password";
    } catch (const Error& e) {
        EXPECT_EQ(e.gdsCode(), isc_login);
        EXPECT_EQ(e.sqlState(), "28000");
    }
}

// The admin attachment deletes every other attachment from MON$ATTACHMENTS, which cuts off the
// victim. The watcher must notice within 100 polls of 50 ms, that is 5 s, and ping must then fail.
TEST(Server, LostConnectionIsReported)
{
    os::test::TempDir dir{"ostest-fb"};
    const auto& srv = os::test::privateServer();
    ConnectParams p;
    p.database = srv.host + ":" + dir.file("x.fdb");
    p.password = srv.password;
    Attachment::create(p).detach();
    auto victim = Attachment::attach(p);
    auto admin = Attachment::attach(p);
    std::atomic<bool> lost{false};
    // The listener waits for an event that is never posted. It is there so watchConnection has
    // something to check the victim's connection every 100 ms.
    EventListener l(victim, {"NOTHING"}, [](const EventListener::Counts&) {});
    l.watchConnection(100ms, [&] { lost = true; });
    EXPECT_TRUE(victim.ping());
    {
        auto tr = admin.start(TxMode::Write);
        Statement(tr, "DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION").execute();
        tr.commit();
    }
    for (int i = 0; i < 100 && !lost; ++i)
        std::this_thread::sleep_for(50ms);
    EXPECT_TRUE(lost);
    EXPECT_FALSE(victim.ping());
}
