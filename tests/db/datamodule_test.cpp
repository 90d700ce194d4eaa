/*
 * Tests DataModule from end to end: opening, writing and narrowing lookups, database events for
 * rights and shutdown, search matching, delete and key guards, attached users, a lost server, and
 * choosing a server at start-up. Recorders swap the global Interaction, Progress and countdown
 * factory for recording versions, so tests read what a user would have seen or been asked.
 * ModuleDb builds schema databases in a temporary folder and keeps its own attachments to act as
 * another client. OwnServer starts a private server through scripts/fbserver.sh for the tests that
 * need a real network connection.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QThread>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "support/qtapp.h"
#include "db/datamodule.h"
#include "db/field.h"
#include "db/memdataset.h"
#include "base/progress.h"
#include "base/progresscountdown.h"
#include "platform/secrets.h"
#include "platform/settings.h"
#include "platform/settingsworkstation.h"
#include "base/interaction.h"
#include "fb/statement.h"
#include "support/schemadb.h"
#include "support/testenv.h"

using namespace os::db;
using namespace os::base;
using namespace os::platform;
namespace fb = os::fb;
using namespace std::chrono_literals;

namespace {


// Runs the event loop until the condition holds or the time is up.
bool waitFor(const std::function<bool()>& done, int ms = 15000)
{
    QElapsedTimer t;
    t.start();
    // The condition is tried before each slice of at most 20 ms of event processing, followed by a
    // 5 ms sleep. With the default of 15000 ms, false comes back once about 15 seconds have
    // passed.
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

void runEventsFor(int ms)
{
    // The condition never holds, so this only keeps the event loop running for ms milliseconds.
    waitFor([] { return false; }, ms);
}

// Records what the module tells the user; answers questions from a script.
class User : public Interaction {
public:
    // One call to message(), kept in the order the calls came.
    struct Shown {
        MessageKind kind;
        QString text;
        QString title;
    };
    std::vector<Shown> shown;
    // questions holds confirm's texts; asked holds "caption|prompt" for each askText call, the
    // form Outcomes compares with ask.
    QStringList questions;
    std::vector<QString> asked;
    // Scripted answers, taken from the front. Once a queue is empty, confirm returns false and
    // askText returns nullopt.
    std::deque<bool> confirmAnswers;
    std::deque<std::optional<QString>> textAnswers;

    void message(MessageKind kind, const QString& text, const QString& title = {}) override
    {
        shown.push_back({kind, text, title});
    }
    bool confirm(const QString& text, const QString& = {}) override
    {
        questions.push_back(text);
        if (confirmAnswers.empty())
            return false;
        const bool a = confirmAnswers.front();
        confirmAnswers.pop_front();
        return a;
    }
    std::optional<QString> askText(const QString& caption, const QString& prompt, const QString&) override
    {
        asked.push_back(caption + "|" + prompt);
        if (textAnswers.empty())
            return std::nullopt;
        auto a = textAnswers.front();
        textAnswers.pop_front();
        return a;
    }
    void setBusy(bool) override {}

    // Texts of one kind, in the order they were shown.
    QStringList texts(MessageKind kind) const
    {
        QStringList out;
        for (const auto& s : shown)
            if (s.kind == kind)
                out << s.text;
        return out;
    }
    bool saw(MessageKind kind, const QString& text) const { return texts(kind).contains(text); }
};

// What the countdown window was asked to do.
struct CountdownLog {
    // Shared by every RecordingCountdown the factory makes. created counts them. first and second
    // start as the default lines, so a test sees whether they were replaced. shownWith stays -1
    // until showCountdown runs, and left is what tick counts down.
    int created = 0;
    QString first = kCountdownFirstLine;
    QString second = kCountdownSecondLine;
    int shownWith = -1;
    bool modal = false;
    int left = 0;
};

class RecordingCountdown : public Countdown {
public:
    // Each construction is counted, so a second countdown made by the module would show as created
    // 2.
    explicit RecordingCountdown(CountdownLog& log) : log_(log) { ++log_.created; }
    void setFirstLine(const QString& text) override { log_.first = text; }
    void setSecondLine(const QString& text) override { log_.second = text; }
    void showCountdown(int seconds, bool modal) override
    {
        log_.shownWith = seconds;
        log_.modal = modal;
        log_.left = seconds;
    }
    // Counts one down but not below zero: 2 gives 1, 1 gives 0, and 0 stays 0. The result is what
    // the module sees as seconds left.
    int tick() override { return log_.left = std::max(log_.left - 1, 0); }
    int secondsLeft() const override { return log_.left; }

private:
    // A reference to the test's log, so what the countdown was told stays readable after the
    // module destroys it.
    CountdownLog& log_;
};

// Logs each progress run as lines. stopped() is always false, so no run is cancelled.
class RecordingProgress : public Progress {
public:
    QStringList log;
    void show(const QString& title, const QString& text, bool, bool showBar, int, int maximum, int) override
    {
        // Logs title, text and maximum, or "-" without a bar; for example, title T, empty text and
        // a bar up to 2 log "show T||2".
        log << QStringLiteral("show %1|%2|%3").arg(title, text, showBar ? QString::number(maximum) : "-");
    }
    void step(const QString&, bool advance) override
    {
        if (advance)
            log << QStringLiteral("step");
    }
    void hide() override { log << QStringLiteral("hide"); }
    bool stopped() const override { return false; }
};

// Installs the recording user, countdown and progress for one test.
class Recorders {
public:
    User user;
    CountdownLog countdown;
    RecordingProgress progress;

    // Installs the recorders globally and keeps what was there; the factory's lambda hands every
    // countdown this object's log.
    Recorders()
    {
        previousUser_ = Interaction::install(&user);
        previousProgress_ = installProgress(&progress);
        setCountdownFactory([this] { return std::make_unique<RecordingCountdown>(countdown); });
    }
    // Restores the previous Interaction and Progress and clears the factory, so later code does
    // not write into a destroyed Recorders.
    ~Recorders()
    {
        Interaction::install(previousUser_);
        installProgress(previousProgress_);
        setCountdownFactory({});
    }

private:
    Interaction* previousUser_ = nullptr;
    Progress* previousProgress_ = nullptr;
};

int freePort()
{
    // Listening on port 0 lets the system choose a free local port. The probe closes when the
    // function returns, leaving the number for the server to use.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// A private Firebird server of one test: own folder, port and password.
class OwnServer {
public:
    // aliases: lines for its databases.conf (read when it starts).
    explicit OwnServer(const std::string& aliases = {})
    {
        port_ = freePort();
        // Built from the port, so port 40123 gives "dm40123" and the servers of different tests
        // differ.
        password_ = "dm" + std::to_string(port_);
        std::ofstream(dir_.file("databases.conf")) << aliases;
        // The script gets the folder, port and password; a failing start throws from run, so a
        // test cannot go on without its server.
        run("start '" + dir_.path().string() + "' " + std::to_string(port_) + " " + password_);
        running_ = true;
    }
    ~OwnServer() { stop(); }

    // The stop script runs only while the server is running, so the destructor after an explicit
    // stop does nothing more.
    void stop()
    {
        if (running_)
            run("stop '" + dir_.path().string() + "'");
        running_ = false;
    }
    // Host part of a connection string; tests prepend it to a database path as "host:path".
    std::string host() const { return "127.0.0.1/" + std::to_string(port_); }
    const std::string& password() const { return password_; }

private:
    static void run(const std::string& args)
    {
        // The script is taken from the source tree; any non-zero exit status becomes a
        // runtime_error naming the arguments.
        const std::string cmd = (os::test::sourceDir() / "scripts/fbserver.sh").string() + " " + args;
        if (std::system(cmd.c_str()) != 0)
            throw std::runtime_error("fbserver.sh failed: " + args);
    }

    os::test::TempDir dir_{"ostest-dmsrv"};
    int port_ = 0;
    std::string password_;
    bool running_ = false;
};

// ---- Against schema-made databases (embedded) ----

class ModuleDb : public testing::Test {
protected:
    // Temporary folder of one test, holding its configuration and work databases.
    os::test::TempDir dir{"ostest-dm"};
    std::string configPath, workPath;
    // Constructed with the fixture, before any module a test makes, and destroyed after them.
    Recorders rec;
    // Attachments apart from the module's, so data written or read through them is what another
    // client sees. They are optional because they open in SetUp, after the databases exist.
    std::optional<fb::Attachment> otherConfig, otherWork;

    void SetUp() override
    {
        // Makes sure a Qt application object exists before any module is built.
        os::test::ensureApplication();
        os::test::makeSchemaDatabases(dir.path(), &configPath, &workPath);
        otherConfig.emplace(fb::Attachment::attach({configPath}));
        otherWork.emplace(fb::Attachment::attach({workPath}));
    }

    // Connects in the order the module needs: the configuration database with empty credentials,
    // alias "Test" at the work path, the work connection, and finally the logged-in person's id.
    std::unique_ptr<DataModule> makeModule(int userId)
    {
        auto dm = std::make_unique<DataModule>();
        dm->connectConfig(configPath, {});
        dm->selectAlias("Test", workPath);
        dm->connectWork();
        dm->login().userId = userId;
        return dm;
    }

    // Changes made by another attachment, as another client would.
    void exec(Db db, const std::string& sql)
    {
        (db == Db::Config ? *otherConfig : *otherWork).executeImmediate(sql, fb::TxMode::Write);
    }
    // Reads one integer through the other client's attachment; anything that is not an integer
    // gives -1.
    std::int64_t count(Db db, const std::string& sql)
    {
        fb::Transaction tr(db == Db::Config ? *otherConfig : *otherWork, fb::TxMode::Read);
        return fb::toInt(*fb::selectValue(tr, sql)).value_or(-1);
    }
    // Events posted inside a transaction reach listeners when it commits, hence the explicit
    // commit.
    void postEvent(const std::string& name)
    {
        fb::Transaction tr(*otherWork, fb::TxMode::Write);
        fb::Statement st(tr, "EXECUTE PROCEDURE POST_NEW_EVENT(:NAME)");
        st.set("NAME", name);
        st.execute();
        tr.commit();
    }

    // Registers the module's events, checking often so that the test does
    // not wait long, and lets the listener take its baseline.
    void listen(DataModule& dm)
    {
        // A short check interval keeps the event tests fast; runEventsFor(200) gives the listener
        // time to start before events are posted.
        dm.setConnectionCheckInterval(50ms);
        dm.registerEvents();
        runEventsFor(200);
    }

    // Fetches all rows first, so that rowCount covers the whole result, then returns the named
    // column's trimmed texts in row order.
    static std::vector<std::string> column(SqlDataset& ds, const char* name)
    {
        std::vector<std::string> out;
        ds.fetchAll();
        const int f = ds.fieldByName(name).index();
        for (int r = 0; r < ds.rowCount(); ++r)
            out.push_back(ds.text(r, f).trimmed().toStdString());
        return out;
    }
};

// Only the parameter with MODUL_2 = 3 is read, while the one with 0 is left out. The range of
// 'ppid' (100–199) and of document kind 200 (1000–1999) come back sorted by kind, "200" before
// "ppid". The progress log shows a run of 2 steps, then one of 9.
TEST_F(ModuleDb, LookupsOpenAfterLogin)
{
    exec(Db::Work, "INSERT INTO PARAMETRI (NAZIV, VREDNOST, TIP, OPIS, MODUL_2) VALUES ('dm_nasa', '1', 'I', 'a', 3)");
    exec(Db::Work, "INSERT INTO PARAMETRI (NAZIV, VREDNOST, TIP, OPIS, MODUL_2) VALUES ('dm_tudja', '1', 'I', 'b', 0)");
    exec(Db::Work, "UPDATE POSLEDNJI SET OPSEGOD = 100, OPSEGDO = 199 WHERE NAZIV = 'ppid'");
    exec(Db::Work, "UPDATE VRSTADOK SET OPSEGOD = 1000, OPSEGDO = 1999 WHERE VRDOK = 200");
    exec(Db::Work, "INSERT INTO FIRMA (NAZIV, EKSPID) VALUES ('Preduzece', 0)");
    auto dm = makeModule(5);

    dm->openLookupsAfterLogin();

    EXPECT_TRUE(rec.user.shown.empty()) << rec.user.shown.front().text.toStdString();
    // Every lookup opened at login must exist and be active.
    for (Lookup l : {Lookup::Poslednji, Lookup::Parametri, Lookup::Smena, Lookup::PP, Lookup::Drzave, Lookup::Firma,
                     Lookup::AMG, Lookup::qryPAM, Lookup::VrstaDok, Lookup::PPKat, Lookup::OJ, Lookup::Zap}) {
        ASSERT_NE(dm->findLookup(l), nullptr) << lookupDefinition(l).name;
        EXPECT_TRUE(dm->findLookup(l)->isActive()) << lookupDefinition(l).name;
    }
    // The on-demand ones are not opened yet.
    EXPECT_EQ(dm->findLookup(Lookup::Kasa), nullptr);

    // The program's own parameters only.
    const auto names = column(dm->lookup(Lookup::Parametri), "NAZIV");
    EXPECT_NE(std::find(names.begin(), names.end(), "dm_nasa"), names.end());
    EXPECT_EQ(std::find(names.begin(), names.end(), "dm_tudja"), names.end());
    EXPECT_NE(dm->lookup(Lookup::Parametri).findField("MODUL_2"), nullptr);

    // Ranges of counters and of document kinds, sorted by name.
    ASSERT_EQ(dm->ranges().ranges().size(), 2u);
    EXPECT_EQ(dm->ranges().ranges()[0].kind, "200");
    EXPECT_EQ(dm->ranges().ranges()[0].from, 1000);
    EXPECT_EQ(dm->ranges().ranges()[1].kind, "ppid");
    EXPECT_EQ(dm->ranges().ranges()[1].to, 199);

    // Two progress runs with the application title: 2 steps, then one per lookup.
    QStringList expected{"show Osnovna sredstva||2", "step", "step", "hide", "show Osnovna sredstva||9"};
    for (int i = 0; i < 9; ++i)
        expected << "step";
    expected << "hide";
    EXPECT_EQ(rec.progress.log, expected);

    // Every on-demand lookup opens with its statement.
    for (int i = 0; i < kLookupCount; ++i)
        EXPECT_TRUE(dm->openLookup(static_cast<Lookup>(i))) << lookupDefinition(static_cast<Lookup>(i)).name;
    // Neither the lookups opened at login nor the on-demand ones may have shown any message.
    EXPECT_TRUE(rec.user.shown.empty());
}

// Each post reaches the database at once: the other client's attachment reads the new value right
// after it.
TEST_F(ModuleDb, LookupsWriteThroughTheirKeys)
{
    exec(Db::Work, "INSERT INTO PARAMETRI (NAZIV, VREDNOST, TIP, OPIS, MODUL_2) VALUES ('dm_nasa', '1', 'I', 'a', 3)");
    exec(Db::Work, "INSERT INTO FIRMA (NAZIV, EKSPID) VALUES ('Preduzece', 0)");
    auto dm = makeModule(5);
    dm->openLookupsAfterLogin();

    // Parametri: changed by its UPDATE, never added to or deleted from.
    SqlDataset& par = dm->lookup(Lookup::Parametri);
    // locate positions the row by key; edit, set and post then turn into the lookup's UPDATE.
    ASSERT_TRUE(par.locate("NAZIV", {std::string("dm_nasa")}));
    par.edit();
    par.fieldByName("VREDNOST").setString("7");
    ASSERT_TRUE(par.post());
    EXPECT_EQ(count(Db::Work, "SELECT CAST(VREDNOST AS INTEGER) FROM PARAMETRI WHERE NAZIV = 'dm_nasa'"), 7);
    EXPECT_FALSE(par.canInsert());
    EXPECT_FALSE(par.canDelete());

    // Firma: update only, the joined branch name stays out of the UPDATE.
    SqlDataset& firma = dm->lookup(Lookup::Firma);
    EXPECT_TRUE(firma.canUpdate());
    EXPECT_FALSE(firma.canInsert());
    EXPECT_FALSE(firma.canDelete());
    firma.edit();
    firma.fieldByName("ADRESA").setString("Knez Mihailova 1");
    ASSERT_TRUE(firma.post());
    EXPECT_EQ(count(Db::Work, "SELECT COUNT(*) FROM FIRMA WHERE ADRESA = 'Knez Mihailova 1'"), 1);

    // Read-only lookups refuse changes.
    EXPECT_FALSE(dm->lookup(Lookup::PP).canModify());
    EXPECT_FALSE(dm->lookup(Lookup::Zap).canModify());

    // Configuration lookups write to the configuration database.
    ASSERT_TRUE(dm->openLookup(Lookup::ZapModul));
    SqlDataset& zm = dm->lookup(Lookup::ZapModul);
    EXPECT_FALSE(zm.fieldByName("LOZINKA").isVisible());
    zm.append();
    zm.fieldByName("ZAPID").setInteger(5);
    zm.fieldByName("MODULID").setInteger(2);
    zm.fieldByName("USERNAME").setString("ana");
    ASSERT_TRUE(zm.post());
    EXPECT_EQ(count(Db::Config, "SELECT COUNT(*) FROM ZAPMODUL WHERE ZAPID = 5 AND MODULID = 2"), 1);
}

// Customer 7 links to itself, 8 links to 7 and 9 stands alone; person 3 has GRUPA 1 and is listed
// in neither case. Customer 0 lists persons 1 and 2 and every report. Customer 7 lists only person
// 1, plus reports without a customer, its own and those of linked customer 8, but not those of 9.
TEST_F(ModuleDb, OpenLookupNarrowsToTheCustomerAndTheWarehouses)
{
    // Customer 7 sees its own reports and those of the customers linked to it (level 1).
    exec(Db::Config, "INSERT INTO FIRMA (CUST_ID, LINKED_CUST_ID, ALIAS_IL, REPORT_IL) VALUES (7, 7, 0, 1)");
    exec(Db::Config, "INSERT INTO FIRMA (CUST_ID, LINKED_CUST_ID, ALIAS_IL, REPORT_IL) VALUES (8, 7, 0, 0)");
    exec(Db::Config, "INSERT INTO FIRMA (CUST_ID, LINKED_CUST_ID, ALIAS_IL, REPORT_IL) VALUES (9, 9, 0, 0)");
    exec(Db::Config, "INSERT INTO REPORT (REPORTID, TITLE) VALUES (5, 'Opsti')");
    exec(Db::Config, "INSERT INTO REPORT (REPORTID, TITLE, CUST_ID) VALUES (10001, 'Kupca 8', 8)");
    exec(Db::Config, "INSERT INTO REPORT (REPORTID, TITLE, CUST_ID) VALUES (10002, 'Kupca 9', 9)");
    exec(Db::Config, "INSERT INTO REPORT (REPORTID, TITLE, CUST_ID) VALUES (10003, 'Nas', 7)");
    exec(Db::Config, "INSERT INTO ZAPOSLENI (ZAPID, NAZIV, GRUPA, CUST_ID) VALUES (1, 'Ana', 0, 7)");
    exec(Db::Config, "INSERT INTO ZAPOSLENI (ZAPID, NAZIV, GRUPA, CUST_ID) VALUES (2, 'Bora', 0, 9)");
    exec(Db::Config, "INSERT INTO ZAPOSLENI (ZAPID, NAZIV, GRUPA, CUST_ID) VALUES (3, 'Grupa', 1, 7)");
    for (int id : {1, 2, 3})
        exec(Db::Work, "INSERT INTO MAGACIN (MAGACINID, NAZIV) VALUES (" + std::to_string(id) + ", 'M" +
                           std::to_string(id) + "')");

    struct Case {
        int customer;
        std::vector<std::string> persons;
        std::vector<std::string> reports;
    };
    for (const Case& c : std::vector<Case>{
             {0, {"Ana", "Bora"}, {"5", "10001", "10002", "10003"}},
             {7, {"Ana"}, {"5", "10001", "10003"}},
         }) {
        // A new module for each case; installationCustomer is set before the two lookups open.
        auto dm = makeModule(5);
        dm->login().installationCustomer = c.customer;
        ASSERT_TRUE(dm->openLookup(Lookup::Zap));
        ASSERT_TRUE(dm->openLookup(Lookup::qryReport));
        EXPECT_EQ(column(dm->lookup(Lookup::Zap), "NAZIV"), c.persons) << c.customer;
        EXPECT_EQ(column(dm->lookup(Lookup::qryReport), "REPORTID"), c.reports) << c.customer;
    }

    // A window's warehouse list follows the allowed warehouses.
    auto dm = makeModule(5);
    // A dataset of the test's own on the work attachment: openLookup narrows datasets that are not
    // module lookups as well.
    SqlDataset magacin(dm->connections().work().attachment());
    magacin.setObjectName("Magacin");
    magacin.setSelectSql("SELECT * FROM MAGACIN");
    ASSERT_TRUE(dm->openLookup(magacin));
    EXPECT_EQ(column(magacin, "MAGACINID").size(), 3u);
    // Closed first, so that the next openLookup runs the statement again, now limited to the
    // allowed warehouses.
    magacin.close();
    // Given as {3, 1}, the warehouses come back ordered 1 then 3, with a SMAGACINID column holding
    // the same ids.
    dm->setAllowedWarehouses({3, 1});
    ASSERT_TRUE(dm->openLookup(magacin));
    EXPECT_EQ(column(magacin, "NAZIV"), (std::vector<std::string>{"M1", "M3"}));
    EXPECT_EQ(column(magacin, "SMAGACINID"), (std::vector<std::string>{"1", "3"}));

    // A dataset that cannot be opened is named in the error.
    SqlDataset broken(dm->connections().work().attachment());
    // A failing statement is reported by the dataset's object name, not by its SQL.
    broken.setObjectName("Nema");
    broken.setSelectSql("SELECT * FROM NEMA_TABELE");
    EXPECT_FALSE(dm->openLookup(broken));
    EXPECT_EQ(rec.user.texts(MessageKind::Error), QStringList{"Greska pri otvaranju table: Nema"});

    // So is a lookup of a database that is not connected.
    DataModule offline;
    // A module that never connected fails in the same way and names the lookup.
    EXPECT_FALSE(offline.openLookup(Lookup::Okrug));
    EXPECT_TRUE(rec.user.saw(MessageKind::Error, "Greska pri otvaranju table: Okrug"));
}

// ---- Database events ----

TEST_F(ModuleDb, RightsEventReloadsTheGroupsRights)
{
    // Person 6 takes the rights of group 50.
    const std::string person = "INSERT INTO ZAPOSLENI (ZAPID, NAZIV, GRUPA, GRUPAID, PRAVA_GRUPE) VALUES ";
    // Person 6 has PRAVA_GRUPE 1 and GRUPAID 50, so rights come from group 50's rows and the
    // person's own deny-all row is unused. The update is committed before the events, so the
    // reload reads V = 0. The event for person 7 is ignored: the signal fires once and the right
    // is gone. The subject becomes 50, and qryPravaZap holds group 50's rows only.
    exec(Db::Config, person + "(6, 'Bora', 0, 50, 1)");
    exec(Db::Config, person + "(50, 'Knjigovodje', 1, -1, 0)");
    const std::string right = "INSERT INTO PRAVAZAP (MODULID, OBJEKATID, ZAPID, V, I, M, D, P) VALUES ";
    exec(Db::Work, right + "(2, 100000, 50, 1, 1, 1, 1, 1)");
    exec(Db::Work, right + "(2, 100000, 6, 0, 0, 0, 0, 0)");  // the person's own row is not used
    auto dm = makeModule(6);
    ASSERT_TRUE(dm->reloadRights());
    EXPECT_TRUE(hasRight(dm->context(), 100000, 'V'));
    int reloaded = 0;
    // Counts rightsReloaded signals to show that only one of the two events caused a reload.
    QObject::connect(dm.get(), &DataModule::rightsReloaded, [&] { ++reloaded; });
    listen(*dm);

    exec(Db::Work, "UPDATE PRAVAZAP SET V = 0 WHERE ZAPID = 50");
    postEvent("PRAVAZAP_UPDATE_7");  // somebody else's
    postEvent("PRAVAZAP_UPDATE_6");

    // Waits for the message instead of a fixed time; it appears once person 6's own event has been
    // handled.
    ASSERT_TRUE(
        waitFor([&] { return rec.user.saw(MessageKind::Information, "Vasa prava i ogranicenja su izmenjena!"); }));
    EXPECT_EQ(reloaded, 1);
    EXPECT_FALSE(hasRight(dm->context(), 100000, 'V'));
    EXPECT_EQ(dm->rights().subject(), 50);
    SqlDataset* q = dm->findLookup(Lookup::qryPravaZap);
    ASSERT_NE(q, nullptr);
    EXPECT_TRUE(q->isActive());
    EXPECT_EQ(column(*q, "ZAPID"), std::vector<std::string>{"50"});
}

TEST_F(ModuleDb, ShutdownEvents)
{
    // Events for person 99 change nothing. SHUTDOWN_ALL and SHUTDOWN_6 start a 60-second countdown
    // that is not modal, with a first line that depends on whom it is for. The NOMESSAGE variants
    // for all or for person 6 quit at once and show nothing.
    struct Case {
        std::string event;
        enum { Nothing, Countdown, QuitAtOnce } effect;
        QString firstLine;
    };
    const std::vector<Case> cases = {
        {"SHUTDOWN_99", Case::Nothing, {}},
        {"SHUTDOWN_NOMESSAGE_99", Case::Nothing, {}},
        {"SHUTDOWN_ALL", Case::Countdown, "Svi korisnici moraju da napuste bazu. "},
        {"SHUTDOWN_6", Case::Countdown, "Morate napustiti program!"},
        {"SHUTDOWN_NOMESSAGE_ALL", Case::QuitAtOnce, {}},
        {"SHUTDOWN_NOMESSAGE_6", Case::QuitAtOnce, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event);
        rec.user.shown.clear();
        // The recorders are shared by all cases while each case builds a new module, so the
        // message list and countdown log are reset first.
        rec.countdown = CountdownLog{};
        auto dm = makeModule(6);
        ASSERT_TRUE(dm->openLookup(Lookup::Okrug));
        ASSERT_TRUE(dm->openLookup(Lookup::Zap));
        int quits = 0;
        QObject::connect(dm.get(), &DataModule::quitRequested, [&] { ++quits; });
        listen(*dm);

        postEvent(c.event);
        // A rights event after it shows when the first one has been handled.
        postEvent("PRAVAZAP_UPDATE_6");
        // Ends when the module quits or shows anything. In the Nothing cases that is the later
        // rights message, which proves the shutdown event was already handled.
        ASSERT_TRUE(waitFor([&] { return quits > 0 || !rec.user.shown.empty(); }));
        // A further 50 ms lets any remaining effects of the events happen before the checks.
        runEventsFor(50);

        switch (c.effect) {
        case Case::Nothing:
            EXPECT_EQ(rec.countdown.created, 0);
            EXPECT_EQ(quits, 0);
            EXPECT_TRUE(dm->findLookup(Lookup::Okrug)->isActive());
            break;
        case Case::Countdown:
            EXPECT_EQ(quits, 0);
            EXPECT_EQ(rec.countdown.created, 1);
            EXPECT_EQ(rec.countdown.first, c.firstLine);
            EXPECT_EQ(rec.countdown.second, "Program ce biti ugasen u roku od");
            EXPECT_EQ(rec.countdown.shownWith, 60);
            EXPECT_FALSE(rec.countdown.modal);
            EXPECT_TRUE(dm->countdownRunning());
            // Counted down to zero, the datasets close and the program ends.
            dm->setCountdownInterval(1ms);
            // With 1 ms ticks the 60 seconds pass quickly; at zero the lookups close and
            // quitRequested fires exactly once.
            ASSERT_TRUE(waitFor([&] { return quits > 0; }));
            EXPECT_EQ(quits, 1);
            EXPECT_EQ(rec.countdown.left, 0);
            EXPECT_FALSE(dm->findLookup(Lookup::Okrug)->isActive());
            EXPECT_FALSE(dm->findLookup(Lookup::Zap)->isActive());
            break;
        case Case::QuitAtOnce:
            EXPECT_EQ(quits, 1);
            EXPECT_EQ(rec.countdown.created, 0);
            // No message, not even the later rights event's.
            EXPECT_TRUE(rec.user.shown.empty()) << rec.user.shown[0].text.toStdString();
            EXPECT_FALSE(dm->findLookup(Lookup::Okrug)->isActive());
            EXPECT_FALSE(dm->findLookup(Lookup::Zap)->isActive());
            break;
        }
    }
}

TEST_F(ModuleDb, ASecondShutdownKeepsTheRunningCountdown)
{
    // Events are handed to the module directly, with no listener. left is set to 12 between the
    // two events. The second shutdown makes no new countdown, keeps 12 seconds left and keeps the
    // first event's first line.
    auto dm = makeModule(6);
    dm->handleDatabaseEvent("SHUTDOWN_ALL");
    rec.countdown.left = 12;
    dm->handleDatabaseEvent("SHUTDOWN_6");
    EXPECT_EQ(rec.countdown.created, 1);
    EXPECT_EQ(rec.countdown.left, 12);
    EXPECT_EQ(rec.countdown.first, "Svi korisnici moraju da napuste bazu. ");
}

// ---- Search ----

TEST(DataModuleSearch, Rules)
{
    // One row: a 50-character name, a 30-character place and the integer partner id 42.
    MemDataset row;
    row.addField("NAZIV", FieldType::String, 50);
    row.addField("MESTO", FieldType::String, 30);
    row.addField("PPID", FieldType::Integer);
    row.open();
    row.appendRecord({std::string("Ana Petrović"), std::string("Beograd"), std::int64_t{42}});

    // Comments of partner 42: one row with two text columns.
    const CommentReader comments = [](int kind, const fb::Value& key) -> std::vector<QStringList> {
        // Answers only key kind -1: key 42 has one row of two columns, key 13 throws a database
        // error, and every other key has no comments.
        if (kind == -1 && key == fb::Value{std::int64_t{42}})
            return {{"Stalni kupac", "placa avansno"}};
        if (kind == -1 && key == fb::Value{std::int64_t{13}})
            throw fb::Error("baza nije dostupna");
        return {};
    };

    struct Case {
        const char* search;
        const char* field;
        int kind;
        std::int64_t key;
        bool expected;
    };
    // Matching ignores case, even beyond ASCII, and surrounding spaces. Pieces joined by "+" must
    // all occur in one field or one comment column. A trailing "+" is dropped, but a leading or
    // doubled one finds nothing. Words separated by spaces are alternatives, and any of them may
    // match in any field. Only text fields are searched, and a named field limits the search; an
    // unknown one finds nothing. Here comments count only with kind -1, and a reader that throws
    // gives no match.
    const std::vector<Case> cases = {
        {"ana", "", 0, 0, true},
        {"ANA", "", 0, 0, true},
        {"petroVIĆ", "", 0, 0, true},         // upper case beyond ASCII
        {"  ana  ", "", 0, 0, true},          // trimmed
        {"ana+petr", "", 0, 0, true},         // both pieces in one field
        {"ana+beograd", "", 0, 0, false},     // pieces in two fields
        {"ana+", "", 0, 0, true},             // a trailing "+" is ignored
        {"ana+petr+", "", 0, 0, true},
        {"ana++petr", "", 0, 0, false},       // an empty piece in the middle
        {"+ana", "", 0, 0, false},
        {"+", "", 0, 0, false},
        {"zoran beograd", "", 0, 0, true},    // any piece in any field
        {"zoran  milan", "", 0, 0, false},
        {"", "", 0, 0, false},                // an empty text finds nothing
        {"   ", "", 0, 0, false},
        {"42", "", 0, 0, false},              // only character fields
        {"beograd", "NAZIV", 0, 0, false},    // only the named field
        {"beograd", "MESTO", 0, 0, true},
        {"beograd", "NEMA", 0, 0, false},
        {"kupac", "", -1, 42, true},          // in the comments
        {"kupac", "", 0, 42, false},          // no key kind: no comments
        {"kupac", "", -1, 43, false},
        {"stalni+kupac", "", -1, 42, true},   // all pieces in one comment column
        {"stalni+avansno", "", -1, 42, false},
        {"kupac", "", -1, 13, false},         // unreadable comments
    };
    for (const Case& c : cases)
        EXPECT_EQ(recordMatchesSearch(row, c.search, c.field, c.kind, fb::Value{c.key}, comments), c.expected)
            << "'" << c.search << "' field '" << c.field << "' kind " << c.kind << " key " << c.key;
}

// Comment text with a quote and a semicolon comes back unchanged, and the string key "42 or 1=1"
// matches no row, so keys are bound as values.
TEST_F(ModuleDb, SearchReadsCommentsWithBoundKeysAndFiltersLookups)
{
    exec(Db::Work, "INSERT INTO KOMENTARI (VRDOK, BRDOK, KOMENTAR, INTKOMENTAR) VALUES "
                   "(-1, 42, 'O''Brien; drop table partner', 'interno')");
    exec(Db::Work, "INSERT INTO KOMENTARI (VRDOK, BRDOK, KOMENTAR) VALUES (200, 42, 'dokument')");
    exec(Db::Work, "INSERT INTO PPKATEGORIJE (KATID, KATNAZIV) VALUES (1, 'Veleprodaja')");
    exec(Db::Work, "INSERT INTO PPKATEGORIJE (KATID, KATNAZIV) VALUES (2, 'Maloprodaja')");
    exec(Db::Work, "INSERT INTO PPKATEGORIJE (KATID, KATNAZIV) VALUES (3, 'Veliki kupci')");
    auto dm = makeModule(5);

    // readComments(-1, 42) gives one row whose texts include both the comment and the internal
    // comment.
    const auto rows = dm->readComments(-1, std::int64_t{42});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_TRUE(rows[0].contains("O'Brien; drop table partner"));
    EXPECT_TRUE(rows[0].contains("interno"));
    EXPECT_TRUE(dm->readComments(-1, std::string("42 or 1=1")).empty());

    // A partner row and a document row find their own comments.
    MemDataset partner;
    partner.addField("PPID", FieldType::Integer);
    partner.addField("NAZIV", FieldType::String, 50);
    partner.open();
    partner.appendRecord({std::int64_t{42}, std::string("Kupac")});
    // For a row with PPID, commentKey gives kind -1 and that id. For a row with VRDOK and BRDOK,
    // given kind 0, it returns kind 200, and the key finds the document's comment. The partner's
    // search does not see the document's comment, even though both use 42.
    const auto pk = commentKey(partner, -1);
    ASSERT_TRUE(pk);
    EXPECT_TRUE(dm->recordMatchesSearch(partner, "o'brien", {}, pk->first, pk->second));
    EXPECT_FALSE(dm->recordMatchesSearch(partner, "dokument", {}, pk->first, pk->second));
    MemDataset doc;
    doc.addField("VRDOK", FieldType::Integer);
    doc.addField("BRDOK", FieldType::Integer);
    doc.open();
    doc.appendRecord({std::int64_t{200}, std::int64_t{42}});
    const auto dk = commentKey(doc, 0);
    ASSERT_TRUE(dk);
    EXPECT_EQ(dk->first, 200);
    EXPECT_TRUE(dm->recordMatchesSearch(doc, "dokument", {}, dk->first, dk->second));

    // The module's filter on PPKat takes the search of the active list window.
    std::optional<SearchSettings> active = SearchSettings{"vel", {}, false, 0};
    // The filter asks the source for the active search whenever filtering is switched on, so
    // turning it off and on applies a changed search. "vel" keeps categories 1 and 3, "vel+kup"
    // keeps only 3, and no active list window keeps none.
    dm->setSearchSource([&] { return active; });
    ASSERT_TRUE(dm->openLookup(Lookup::PPKat));
    SqlDataset& kat = dm->lookup(Lookup::PPKat);
    kat.setFiltered(true);
    EXPECT_EQ(column(kat, "KATID"), (std::vector<std::string>{"1", "3"}));
    active = SearchSettings{"vel+kup", {}, false, 0};
    kat.setFiltered(false);
    kat.setFiltered(true);
    EXPECT_EQ(column(kat, "KATID"), std::vector<std::string>{"3"});
    active.reset();  // not a list window: nothing is found
    kat.setFiltered(false);
    kat.setFiltered(true);
    EXPECT_TRUE(column(kat, "KATID").empty());
}

// ---- Rules on the lookups of places, municipalities and cash registers ----

TEST_F(ModuleDb, DeleteGuards)
{
    // Place 11000 is used by a partner, 21000 by a warehouse, 34000 by both and 18000 by nothing.
    // Municipality 1 is used by a partner, and cash register 1 by a payment in ISTUPL.
    exec(Db::Work, "INSERT INTO MESTA (MESTOID, NAZIV) VALUES ('11000', 'Beograd')");
    exec(Db::Work, "INSERT INTO MESTA (MESTOID, NAZIV) VALUES ('21000', 'Novi Sad')");
    exec(Db::Work, "INSERT INTO MESTA (MESTOID, NAZIV) VALUES ('18000', 'Nis')");
    exec(Db::Work, "INSERT INTO MESTA (MESTOID, NAZIV) VALUES ('34000', 'Kragujevac')");
    exec(Db::Work, "INSERT INTO PL_OPSTINA (OPSTINAID, NAZIV) VALUES (1, 'Vracar')");
    exec(Db::Work, "INSERT INTO PL_OPSTINA (OPSTINAID, NAZIV) VALUES (2, 'Zvezdara')");
    exec(Db::Work, "INSERT INTO PARTNER (PPID, NAZIV, MESTOID, OPSTINAID) VALUES (1, 'Kupac', '11000', 1)");
    exec(Db::Work, "INSERT INTO MAGACIN (MAGACINID, NAZIV, MESTOID) VALUES (1, 'Centralni', '21000')");
    exec(Db::Work, "INSERT INTO MAGACIN (MAGACINID, NAZIV, MESTOID) VALUES (2, 'Drugi', '34000')");
    exec(Db::Work, "INSERT INTO PARTNER (PPID, NAZIV, MESTOID) VALUES (2, 'Dobavljac', '34000')");
    exec(Db::Work, "INSERT INTO KASA (KASAID, NAZIV) VALUES (1, 'Glavna')");
    exec(Db::Work, "INSERT INTO KASA (KASAID, NAZIV) VALUES (2, 'Pomocna')");
    exec(Db::Work, "INSERT INTO ISTUPL (ISTUPLID, IZNOS, KASAID) VALUES (1, 10, 1)");
    auto dm = makeModule(5);

    struct Case {
        Lookup lookup;
        const char* key;
        fb::Value value;
        const char* table;
        QString refusal;  // empty: deleted
    };
    // A refused delete returns false, shows exactly the refusal as an error and leaves the row in
    // place. An allowed delete removes the row without any message. For a place used by both
    // tables, PARTNER is named, so partners are checked before MAGACIN.
    const std::vector<Case> cases = {
        {Lookup::Mesta, "MESTOID", std::string("11000"), "MESTA",
         "Brisanje ovog mesta nije dozvoljeno!\r\nKoristi se u tabeli PARTNER"},
        {Lookup::Mesta, "MESTOID", std::string("21000"), "MESTA",
         "Brisanje ovog mesta nije dozvoljeno!\r\nKoristi se u tabeli MAGACIN"},
        // Used by both: the partners are asked first.
        {Lookup::Mesta, "MESTOID", std::string("34000"), "MESTA",
         "Brisanje ovog mesta nije dozvoljeno!\r\nKoristi se u tabeli PARTNER"},
        {Lookup::Mesta, "MESTOID", std::string("18000"), "MESTA", {}},
        {Lookup::Opstina, "OPSTINAID", std::int64_t{1}, "PL_OPSTINA",
         "Brisanje ove opstine nije dozvoljeno!\r\nKoristi se u tabeli PARTNER"},
        {Lookup::Opstina, "OPSTINAID", std::int64_t{2}, "PL_OPSTINA", {}},
        {Lookup::Kasa, "KASAID", std::int64_t{1}, "KASA", "Brisanje ove kase nije dozvoljeno!"},
        {Lookup::Kasa, "KASAID", std::int64_t{2}, "KASA", {}},
    };
    for (const Case& c : cases) {
        // The key as text, used for the trace and for a WHERE clause that quotes it for both text
        // and integer keys.
        const std::string id = std::holds_alternative<std::string>(c.value)
                                   ? std::get<std::string>(c.value)
                                   : std::to_string(std::get<std::int64_t>(c.value));
        SCOPED_TRACE(std::string(c.table) + " " + id);
        rec.user.shown.clear();
        ASSERT_TRUE(dm->openLookup(c.lookup));
        SqlDataset& ds = dm->lookup(c.lookup);
        ASSERT_TRUE(ds.locate(c.key, {c.value}));
        const bool removed = ds.remove();
        const std::string where = std::string(" WHERE ") + c.key + " = '" + id + "'";
        if (c.refusal.isEmpty()) {
            EXPECT_TRUE(removed);
            EXPECT_TRUE(rec.user.shown.empty());
            EXPECT_EQ(count(Db::Work, std::string("SELECT COUNT(*) FROM ") + c.table + where), 0);
        } else {
            EXPECT_FALSE(removed);
            EXPECT_EQ(rec.user.texts(MessageKind::Error), QStringList{c.refusal});
            EXPECT_EQ(count(Db::Work, std::string("SELECT COUNT(*) FROM ") + c.table + where), 1);
        }
    }
}

TEST_F(ModuleDb, IdsOfPlacesAndCashRegistersAreSetOnlyWhenInserting)
{
    exec(Db::Work, "INSERT INTO MESTA (MESTOID, NAZIV) VALUES ('11000', 'Beograd')");
    exec(Db::Work, "INSERT INTO KASA (KASAID, NAZIV) VALUES (1, 'Glavna')");
    auto dm = makeModule(5);
    struct Case {
        Lookup lookup;
        const char* key;
        fb::Value before, after;
        const char* table;
        const char* message;
    };
    for (const Case& c : std::vector<Case>{
             {Lookup::Mesta, "MESTOID", std::string("11000"), std::string("11080"), "MESTA",
              "Izmena ID-a mesta nije dozvoljena!"},
             {Lookup::Kasa, "KASAID", std::int64_t{1}, std::int64_t{9}, "KASA", "Izmena ID-a kase nije dozvoljena!"},
         }) {
        SCOPED_TRACE(c.table);
        rec.user.shown.clear();
        ASSERT_TRUE(dm->openLookup(c.lookup));
        SqlDataset& ds = dm->lookup(c.lookup);
        ASSERT_TRUE(ds.locate(c.key, {c.before}));
        ds.edit();
        ds.fieldByName("NAZIV").setString("Promenjeno");
        ds.fieldByName(c.key).setValue(c.after);
        EXPECT_FALSE(ds.post());
        EXPECT_EQ(rec.user.texts(MessageKind::Error), QStringList{c.message});
        EXPECT_EQ(ds.state(), DatasetState::Browse);  // the edit is cancelled
        EXPECT_EQ(ds.fieldByName(c.key).value(), c.before);
        EXPECT_EQ(count(Db::Work, std::string("SELECT COUNT(*) FROM ") + c.table + " WHERE NAZIV = 'Promenjeno'"), 0);

        // Other columns change as usual.
        ds.edit();
        ds.fieldByName("NAZIV").setString("Promenjeno");
        EXPECT_TRUE(ds.post());
        EXPECT_EQ(count(Db::Work, std::string("SELECT COUNT(*) FROM ") + c.table + " WHERE NAZIV = 'Promenjeno'"), 1);
    }
}

TEST_F(ModuleDb, CashRegisterStartsAtZeroAndItsAccountsFollowIt)
{
    // Appending a cash register fills the opening balance POCSTANJE with 0 at scale 2 before
    // anything is typed.
    auto dm = makeModule(5);
    ASSERT_TRUE(dm->openLookup(Lookup::Kasa));
    SqlDataset& kasa = dm->lookup(Lookup::Kasa);
    kasa.append();
    EXPECT_EQ(kasa.fieldByName("POCSTANJE").value(), (fb::Value{fb::Decimal{0, 2}}));
    kasa.fieldByName("KASAID").setInteger(5);
    kasa.fieldByName("NAZIV").setString("Blagajna");
    ASSERT_TRUE(kasa.post());
    EXPECT_EQ(count(Db::Work, "SELECT COUNT(*) FROM KASA WHERE KASAID = 5 AND POCSTANJE = 0"), 1);

    // An account kept by register 5 with one payment of 30.
    exec(Db::Work, "INSERT INTO TEKUCIRACUN (PPID, RACUN, STANJE) VALUES (1, '160-12345-67', 0)");
    exec(Db::Work, "UPDATE STANJE_RACUNA SET KASAID = 5 WHERE PPID = 1");
    exec(Db::Work, "INSERT INTO ISTUPL (ISTUPLID, IZNOS, KASAID) VALUES (1, 30, 5)");

    // Register 5's opening balance is set to 100.00 (10000 at scale 2), with a payment of 30 on
    // its account. The account's STANJE becomes 130 = 100 + 30, and no message is shown.
    kasa.edit();
    kasa.fieldByName("POCSTANJE").setValue(fb::Decimal{10000, 2});
    ASSERT_TRUE(kasa.post());
    EXPECT_TRUE(rec.user.shown.empty());
    EXPECT_EQ(count(Db::Work, "SELECT CAST(STANJE AS INTEGER) FROM TEKUCIRACUN WHERE PPID = 1"), 130);
}

// ---- Several clients ----

TEST_F(ModuleDb, TwoModulesSeeEachOthersCommittedPosts)
{
    // Two modules with different users act as two clients of the same work database.
    auto a = makeModule(5);
    auto b = makeModule(6);
    ASSERT_TRUE(a->openLookup(Lookup::Okrug));
    ASSERT_TRUE(b->openLookup(Lookup::Okrug));
    SqlDataset& okrugA = a->lookup(Lookup::Okrug);
    SqlDataset& okrugB = b->lookup(Lookup::Okrug);

    okrugA.append();
    okrugA.fieldByName("OKRUGID").setInteger(7);
    okrugA.fieldByName("NAZIV").setString("Nisavski");
    ASSERT_TRUE(okrugA.post());
    // B's open dataset still shows no rows after A's committed post; only reopening runs its query
    // again and finds the new row.
    EXPECT_TRUE(column(okrugB, "NAZIV").empty());
    okrugB.reopen();
    EXPECT_EQ(column(okrugB, "NAZIV"), std::vector<std::string>{"Nisavski"});

    ASSERT_TRUE(okrugB.locate("OKRUGID", {std::int64_t{7}}));
    okrugB.edit();
    okrugB.fieldByName("NAZIV").setString("Nisavski okrug");
    ASSERT_TRUE(okrugB.post());
    ASSERT_TRUE(okrugA.locate("OKRUGID", {std::int64_t{7}}));
    // refreshRecord reads the current row again, so A sees B's change without reopening.
    ASSERT_TRUE(okrugA.refreshRecord());
    EXPECT_EQ(okrugA.fieldByName("NAZIV").asString(), "Nisavski okrug");
}

TEST_F(ModuleDb, AttachedUsers)
{
    // Counts attachments by user name without regard to case: "sysdba" and "SYSDBA" give the same
    // count, and one more attachment raises it by exactly one.
    auto dm = makeModule(5);
    const int before = dm->countUserConnections(workPath, "sysdba");
    EXPECT_GE(before, 2);  // the module's and the test's own attachment
    auto third = fb::Attachment::attach({workPath});
    EXPECT_EQ(dm->countUserConnections(workPath, "SYSDBA"), before + 1);
    EXPECT_EQ(dm->countUserConnections(workPath, "ANA"), 0);
    // A database the module is not connected to is asked on an attachment of its own.
    os::test::TempDir other{"ostest-dm2"};
    std::string c2, w2;
    os::test::makeSchemaDatabases(other.path(), &c2, &w2);
    {
        auto a = fb::Attachment::attach({w2});
        // On a database the module is not attached to, only the attachment opened just before is
        // counted.
        EXPECT_EQ(dm->countUserConnections(w2, "SYSDBA"), 1);
    }

    // An empty path returns -1 and shows one error with its own title.
    EXPECT_EQ(dm->countUserConnections("", "SYSDBA"), -1);
    ASSERT_EQ(rec.user.shown.size(), 1u);
    EXPECT_EQ(rec.user.shown[0].text, "Nije navedena putanja do baze.");
    EXPECT_EQ(rec.user.shown[0].title, "Greška");

    // SYSDBA appears at least before + 1 times, once per attachment. An empty password gives an
    // empty list. A missing database throws fb::Error whose text starts with the
    // connection-failure line.
    const QStringList users = DataModule::listAttachedUsers(workPath, "SYSDBA", "x");
    EXPECT_GE(users.count("SYSDBA"), before + 1);
    EXPECT_TRUE(DataModule::listAttachedUsers(workPath, "SYSDBA", "").isEmpty());
    try {
        DataModule::listAttachedUsers(dir.file("nema.fdb"), "SYSDBA", "x");
        FAIL() << "listed the users of a missing database";
    } catch (const fb::Error& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Konekcija na bazu nije uspela\r\n", 0), 0u) << e.what();
    }
}

// ---- Through a server of the test's own ----

TEST(DataModuleServer, AStoppedServerIsALostConnection)
{
    // Both databases are reached through a private server with its own admin password; checks
    // every 100 ms find nothing lost while it runs.
    os::test::ensureApplication();
    Recorders rec;
    os::test::TempDir data{"ostest-dmdata"};
    std::string config, work;
    os::test::makeSchemaDatabases(data.path(), &config, &work);
    OwnServer server;
    const Credentials admin{"SYSDBA", server.password(), {}};

    DataModule dm;
    dm.connectConfig(server.host() + ":" + config, admin);
    dm.selectAlias("Test", server.host() + ":" + work);
    dm.connections().work().setCredentials(admin);
    dm.connectWork();
    dm.login().userId = 6;
    ASSERT_TRUE(dm.openLookup(Lookup::Okrug));
    ASSERT_TRUE(dm.openLookup(Lookup::Zap));
    std::vector<Db> lost;
    int quits = 0;
    // connectionLost says which database noticed the loss; quitRequested counts the quits.
    QObject::connect(&dm, &DataModule::connectionLost, [&](Db which) { lost.push_back(which); });
    QObject::connect(&dm, &DataModule::quitRequested, [&] { ++quits; });
    dm.setConnectionCheckInterval(100ms);
    dm.registerEvents();
    runEventsFor(300);
    EXPECT_TRUE(lost.empty());

    // After the stop, the module must quit once and report one lost connection. It shows one error
    // made of the lost database's connection string, the database's own text and the closing line.
    // Both connections, the event registration and the lookups then end closed.
    server.stop();

    ASSERT_TRUE(waitFor([&] { return quits > 0; }));
    runEventsFor(300);  // the other connection's report, if any, changes nothing
    EXPECT_EQ(quits, 1);
    ASSERT_EQ(lost.size(), 1u);
    // Connection string of whichever database was reported, as the message shows it.
    const std::string lostDb = server.host() + ":" + (lost[0] == Db::Work ? work : config);
    const QStringList errors = rec.user.texts(MessageKind::Error);
    ASSERT_EQ(errors.size(), 1);
    const QString prefix = QString::fromStdString("Izgubljena konekcija sa bazom: \r\n" + lostDb + "\r\n\r\n");
    EXPECT_TRUE(errors[0].startsWith(prefix)) << errors[0].toStdString();
    EXPECT_TRUE(errors[0].endsWith("\r\nProgram ce biti zatvoren!")) << errors[0].toStdString();
    EXPECT_GT(errors[0].size(), prefix.size() + 26) << "the database's own text is missing";
    EXPECT_FALSE(dm.connections().work().connected());
    EXPECT_FALSE(dm.connections().config().connected());
    EXPECT_FALSE(dm.eventsRegistered());
    EXPECT_FALSE(dm.findLookup(Lookup::Okrug)->isActive());
    EXPECT_FALSE(dm.findLookup(Lookup::Zap)->isActive());
}

// The start-up check against a server publishing the configuration database
// as DovedaDOZ, with the workstation's settings in a folder of the test.
class StartUp : public testing::Test {
protected:
    // Shared by the whole suite: made once in SetUpTestSuite, published as DovedaDOZ, and released
    // in TearDownTestSuite with the server first.
    static inline std::unique_ptr<os::test::TempDir> data;
    static inline std::unique_ptr<OwnServer> server;

    // Settings folder of one test, so each test starts with nothing stored.
    os::test::TempDir settings{"ostest-dmset"};
    Recorders rec;

    static void SetUpTestSuite()
    {
        os::test::ensureApplication();
        data = std::make_unique<os::test::TempDir>("ostest-dmcfg");
        std::string config, work;
        os::test::makeSchemaDatabases(data->path(), &config, &work);
        server = std::make_unique<OwnServer>("DovedaDOZ = " + config + "\n");
    }
    static void TearDownTestSuite()
    {
        server.reset();
        data.reset();
    }

    void SetUp() override
    {
        // Settings go to the test's folder, the session's server name is cleared, and the server's
        // password is stored as the workstation's SysPass secret.
        Settings::setCurrent(SettingsLocation::inFolder(QString::fromStdString(settings.path().string())));
        setSessionServerName({});
        storeWorkstationSecret(SecretStore::kSysPass, QString::fromStdString(server->password()));
    }
    void TearDown() override
    {
        setSessionServerName({});
        // Afterwards settings point away from the test's folder, which is removed with the
        // fixture.
        Settings::setCurrent(SettingsLocation::inFolder("/proc/ostest-no-settings"));
    }
    static void storeServerName(const QString& name)
    {
        // Writes the server name at machine scope, where readServerName finds it.
        Settings::current().setValue(SettingsScope::Machine, kTarvoKey, kServerNameValue, name);
    }
};

TEST_F(StartUp, Outcomes)
{
    // good is the suite server's host; dead uses a port the system just reported free.
    const QString good = QString::fromStdString(server->host());
    const QString dead = "127.0.0.1/" + QString::number(freePort());
    // The question confirm must receive for an unreachable server; it names the server that
    // failed.
    const QString question =
        "Pristup bazi podataka nije moguc!\r\n\r\nPre nego sto pozovete Korvel OBAVEZNO:\r\n"
        "1) Proverite da li ste dobro uneli ime servera gde se nalazi baza: " +
        dead +
        "\r\n2) Proverite ispravnost rada Vase mreze!\r\n"
        "3) Proverite ispravnost rada racunara na kom se nalazi baza podataka (server)\r\n"
        "   i njegovu vidljivost na Vasoj mrezi!\r\n"
        "4) Proverite ispravnost rada Vaseg racunara i njegovu vidljivost na Vasoj mrezi!\r\n\r\n"
        "Zelite li da izaberete drugi server?";
    const QString ask = "Baza se nalazi na serveru...|Ime servera : ";

    // Tag 0 means reached, 1 means an unreachable server the user did not replace, and -1 means no
    // name stored and none typed. asked counts name prompts; serverAfter is the name stored
    // afterwards. A blank name shows an error and is asked again, so that case has two prompts.
    struct Case {
        const char* what;
        QString stored;
        std::deque<std::optional<QString>> typed;
        std::deque<bool> answers;
        int tag;
        QStringList questions;
        int asked;
        QString serverAfter;
    };
    const std::vector<Case> cases = {
        {"reached", good, {}, {}, 0, {}, 0, good},
        {"no name stored: asked first", {}, {good}, {}, 0, {}, 1, good},
        {"no name stored and none given", {}, {std::nullopt}, {}, -1, {}, 1, {}},
        {"unreachable, the user gives up", dead, {}, {false}, 1, {question}, 0, dead},
        {"unreachable, another server chosen", dead, {QString("  "), good}, {true}, 0, {question}, 2, good},
        {"unreachable, the choice cancelled", dead, {std::nullopt}, {true}, 1, {question}, 1, dead},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The stored name is removed first, so no case sees the previous case's choice.
        Settings::current().remove(SettingsScope::Machine, kTarvoKey, kServerNameValue);
        if (!c.stored.isEmpty())
            storeServerName(c.stored);
        // A new User clears messages, questions and any unused answers left from the previous
        // case.
        rec.user = User{};
        rec.user.textAnswers = c.typed;
        rec.user.confirmAnswers = c.answers;
        rec.progress.log.clear();

        DataModule dm;
        EXPECT_EQ(dm.startUp(), c.tag);
        EXPECT_EQ(dm.configTag(), c.tag);
        EXPECT_EQ(rec.user.questions, c.questions);
        EXPECT_EQ(rec.user.asked.size(), static_cast<std::size_t>(c.asked));
        for (const QString& a : rec.user.asked)
            EXPECT_EQ(a, ask);
        EXPECT_EQ(readServerName(), c.serverAfter);
        // The login connects anew.
        EXPECT_FALSE(dm.connections().config().connected());
        // Each connection attempt shows one progress run without a bar, titled for server access
        // and ending in hide. Only when no name was stored and none was given is nothing tried and
        // nothing logged.
        if (c.tag != -1 || !c.stored.isEmpty()) {
            ASSERT_FALSE(rec.progress.log.isEmpty());
            EXPECT_EQ(rec.progress.log.front(),
                      "show Pristup serveru baza podataka|Pristup serveru baza podataka je u toku...|-");
            EXPECT_EQ(rec.progress.log.back(), "hide");
        } else {
            EXPECT_TRUE(rec.progress.log.isEmpty());
        }
        if (c.typed.size() == 2) {
            EXPECT_TRUE(rec.user.saw(MessageKind::Error, "Ime servera mora biti uneto!"));
        }
    }
}

}  // namespace
