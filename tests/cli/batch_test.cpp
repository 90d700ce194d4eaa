/*
 * Runs the os-admin tool in batch mode against demo installations and checks exit statuses,
 * printed messages and the resulting rows in the working database. Each test builds its own Demo,
 * because the commands change it. command() strips OS_USER and OS_PASSWORD from the inherited
 * environment and adds only those a case supplies, so the login under test is the only one in
 * play. createdNumber pulls a new document number from a command's output so that later commands
 * and Demo::number queries can address that document.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>

#include "admin/installation.h"
#include "platform/secrets.h"
#include "fb/statement.h"
#include "support/command.h"
#include "support/installfixture.h"
#include "support/testenv.h"

namespace fs = std::filesystem;
using namespace os;

using os::test::CmdResult;
using os::test::finish;
using os::test::quote;
using os::test::run;

namespace {

// Environment prefixes for the two demo logins; the first is osAdmin's default.
const char* kMarko = "OS_USER=MARKO OS_PASSWORD=marko123 ";
const char* kAdmin = "OS_USER=ADMIN OS_PASSWORD=admin123 ";


// env -u removes any inherited OS_USER or OS_PASSWORD before env adds the given ones, and 2>&1
// makes error messages part of the checked output.
std::string command(const std::string& args, const std::string& env)
{
    return "env -u OS_USER -u OS_PASSWORD " + env + quote((test::binaryDir() / "src/cli/os-admin").string()) + " " +
           args + " 2>&1";
}

CmdResult osAdmin(const std::string& args, const std::string& env = kMarko)
{
    return run(command(args, env));
}

// A demo installation per test: the commands change it.
struct Demo {
    // tmp is declared first so it exists before dir is taken from it; members initialise in
    // declaration order.
    test::TempDir tmp{"ostest-batch"};
    std::string dir = tmp.file("demo");
    std::string q = quote(dir);

    explicit Demo(int assets = 60)
    {
        // Builds the demo with no login variables; a non-zero status throws, so the test fails
        // before any case runs.
        const CmdResult r = osAdmin("demo " + q + " --assets " + std::to_string(assets) + " --year 2026", "");
        if (r.status != 0)
            throw std::runtime_error("demo failed: " + r.output);
    }

    // Reopens the installation each time and attaches to its first alias, the demo's working
    // database.
    fb::Attachment work() const
    {
        auto inst = admin::Installation::open(dir);
        return inst.attachWork(inst.aliases().front());
    }

    // Runs a query in its own read transaction, binding each named parameter, and returns the
    // first column of the first row as an integer. It gives -1 when there is no row or when toInt
    // cannot turn the value into an integer.
    std::int64_t number(const std::string& sql, std::vector<std::pair<std::string, fb::Value>> params = {}) const
    {
        auto att = work();
        auto tr = att.start(fb::TxMode::Read);
        fb::Statement st(tr, sql);
        for (const auto& [k, v] : params)
            st.set(k, v);
        st.open();
        return st.fetch() ? fb::toInt(st.value(std::size_t{0})).value_or(-1) : -1;
    }
};

// The document number in "Napravljen dokument 208/N.".
std::int64_t createdNumber(const std::string& output)
{
    // Returns the digits after the slash, for example 17 from Napravljen dokument 208/17., or -1
    // when the output has no such line.
    std::smatch m;
    if (!std::regex_search(output, m, std::regex("Napravljen dokument \\d+/(\\d+)\\.")))
        return -1;
    return std::stoll(m[1]);
}

bool nothingWritten(const std::string& output)
{
    // True only when the recompute summary reports 0 changed items and 0 changed assets.
    return output.find("izmenjenih stavki: 0, izmenjenih sredstava: 0,") != std::string::npos;
}

}  // namespace

TEST(OsAdminBatch, LoginIsCheckedLikeTheClient)
{
    Demo d;
    // The file holds the correct password followed by a newline.
    const std::string passFile = d.tmp.file("pass.txt");
    std::ofstream(passFile) << "marko123\n";
    struct Case {
        const char* what;
        std::string args;
        std::string env;
        int status;
        const char* message;
    };
    // Exit 1 marks a rejected login or an unknown alias, and exit 2 a usage error such as a
    // password on the command line or a malformed --document. A wrong password, an unknown user
    // and an over-long name all get the same message. A lower-case user name from a password file
    // is accepted.
    const Case cases[] = {
        {"wrong password", "recompute " + d.q + " --ib 000001", "OS_USER=MARKO OS_PASSWORD=marko124 ", 1,
         "Pogresno korisnicko ime ili lozinka!"},
        {"unknown user", "recompute " + d.q + " --ib 000001", "OS_USER=NEKO OS_PASSWORD=marko123 ", 1,
         "Pogresno korisnicko ime ili lozinka!"},
        {"a password on the command line", "recompute " + d.q + " --ib 000001 --user MARKO --password marko123", "",
         2, "Lozinka se ne zadaje u komandnoj liniji"},
        {"no password", "recompute " + d.q + " --ib 000001 --user MARKO", "", 2, "Lozinka nije zadata"},
        {"password file, user in lower case", "recompute " + d.q + " --ib 000001 --user marko --password-file " +
         quote(passFile), "", 0, "Sredjena kartica 000001"},
        {"a password on the command line even beside OS_PASSWORD", "recompute " + d.q + " --ib 000001 --password x",
         kMarko, 2, "Lozinka se ne zadaje u komandnoj liniji"},
        {"the environment", "recompute " + d.q + " --ib 000001", kMarko, 0, "Sredjena kartica 000001"},
        {"a name longer than the login field", "recompute " + d.q + " --ib 000001", "OS_USER=MARKOMARKO OS_PASSWORD=marko123 ",
         1, "Pogresno korisnicko ime ili lozinka!"},
        {"no such alias", "recompute " + d.q + " --ib 000001 --alias 99", kMarko, 1, "Nema radne baze"},
        {"bad document", "document sum " + d.q + " --document 208", kMarko, 2, "VRSTA/BROJ"},
    };
    // Each case must match both the status and its message.
    for (const auto& c : cases) {
        const CmdResult r = osAdmin(c.args, c.env);
        EXPECT_EQ(r.status, c.status) << c.what << ": " << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << c.what << ": " << r.output;
    }
}

TEST(OsAdminBatch, DepreciationRunLocksASummedDocumentWithItsCardsRecomputed)
{
    Demo d;
    // Runs as ADMIN; the recompute and add-all below use the default login.
    const CmdResult run = osAdmin("depreciation-run " + d.q + " --date 31.12.2026", kAdmin);
    ASSERT_EQ(run.status, 0) << run.output;
    const std::int64_t n = createdNumber(run.output);
    ASSERT_GT(n, 0) << run.output;
    const std::vector<std::pair<std::string, fb::Value>> doc = {{"N", n}};
    // FLAG 1 marks the header as locked, which the refused add-all below relies on.
    EXPECT_EQ(d.number("SELECT FLAG FROM OSDOK WHERE VRDOK = 208 AND BRDOK = :N", doc), 1);
    // Every asset acquired by the date is on it, once.
    const auto items = d.number("SELECT COUNT(*) FROM OSKART WHERE VRDOK = 208 AND BRDOK = :N", doc);
    EXPECT_EQ(items, d.number("SELECT COUNT(*) FROM OS WHERE DATNAB <= DATE '2026-12-31'"));
    EXPECT_EQ(items, d.number("SELECT COUNT(DISTINCT IB) FROM OSKART WHERE VRDOK = 208 AND BRDOK = :N", doc));
    // Header total against its items, to the last unit (four decimals).
    EXPECT_EQ(d.number("SELECT CAST(DUGUJE * 10000 AS BIGINT) FROM OSDOK WHERE VRDOK = 208 AND BRDOK = :N", doc),
              d.number("SELECT CAST(COALESCE(SUM(SADOTPIS), 0) * 10000 AS BIGINT) FROM OSKART "
                       "WHERE VRDOK = 208 AND BRDOK = :N", doc));
    // At least one item carries depreciation, so the equal totals are not both trivially zero.
    EXPECT_GT(d.number("SELECT COUNT(*) FROM OSKART WHERE VRDOK = 208 AND BRDOK = :N AND SADOTPIS > 0", doc), 0);
    // The cards are already recomputed: a second pass writes nothing.
    const CmdResult again = osAdmin("recompute " + d.q + " --document 208/" + std::to_string(n));
    ASSERT_EQ(again.status, 0) << again.output;
    EXPECT_TRUE(nothingWritten(again.output)) << again.output;
    // A locked document takes no more items.
    const CmdResult add = osAdmin("document add-all " + d.q + " --document 208/" + std::to_string(n));
    EXPECT_EQ(add.status, 1) << add.output;

    // Run again on the same date: no second document; an open one of another
    // date (a run that stopped) is taken up and finished.
    const auto documents = [&] { return d.number("SELECT COUNT(*) FROM OSDOK WHERE VRDOK = 208"); };
    const auto before = documents();
    // The same date again exits 1, names the existing locked document, and adds no header.
    const CmdResult twice = osAdmin("depreciation-run " + d.q + " --date 31.12.2026", kAdmin);
    EXPECT_EQ(twice.status, 1) << twice.output;
    EXPECT_NE(twice.output.find("Dokument 208/" + std::to_string(n) + " tog datuma vec postoji i zakljucan je."),
              std::string::npos)
        << twice.output;
    EXPECT_EQ(documents(), before);

    // Creates an open 208 on a second date, standing for a run that stopped.
    const CmdResult open = osAdmin("document new " + d.q + " --kind 208 --date 30.06.2026");
    ASSERT_EQ(open.status, 0) << open.output;
    ASSERT_GT(createdNumber(open.output), 0) << open.output;
    // The demo may hold an open 208 of that date already: the first open one is taken up.
    const auto stopped =
        d.number("SELECT MIN(BRDOK) FROM OSDOK WHERE VRDOK = 208 AND DATUM = '2026-06-30' AND COALESCE(FLAG, 0) = 0");
    const CmdResult resumed = osAdmin("depreciation-run " + d.q + " --date 30.06.2026", kAdmin);
    EXPECT_NE(resumed.output.find("Nastavlja se nezakljucan dokument 208/" + std::to_string(stopped)),
              std::string::npos)
        << resumed.output;
    // The resumed run adds no header of its own; the only new one is the document created above.
    EXPECT_EQ(documents(), before + 1);
}

TEST(OsAdminBatch, RecomputingAllCardsTwiceChangesNothingTheSecondTime)
{
    Demo d;
    const CmdResult first = osAdmin("recompute " + d.q + " --all");
    ASSERT_EQ(first.status, 0) << first.output;
    const CmdResult second = osAdmin("recompute " + d.q + " --all");
    ASSERT_EQ(second.status, 0) << second.output;
    // All 60 demo cards are counted on the second pass, and it reports no changes.
    EXPECT_NE(second.output.find("Sredjeno kartica: 60 od 60"), std::string::npos) << second.output;
    EXPECT_TRUE(nothingWritten(second.output)) << second.output;
}

TEST(OsAdminBatch, TwoConcurrentMassAddsLoseNoAssetAndAddNoneTwice)
{
    // Enough assets that the two runs overlap.
    Demo d(300);
    const CmdResult created = osAdmin("document new " + d.q + " --kind 208 --date 30.06.2026");
    ASSERT_EQ(created.status, 0) << created.output;
    const std::int64_t n = createdNumber(created.output);
    ASSERT_GT(n, 0) << created.output;
    const std::string args = "document add-all " + d.q + " --document 208/" + std::to_string(n);
    // Both children are started with popen before either is waited on, so two add-all runs, under
    // different logins, work on the same document at once.
    FILE* a = ::popen(command(args, kMarko).c_str(), "r");
    FILE* b = ::popen(command(args, kAdmin).c_str(), "r");
    ASSERT_TRUE(a && b);
    const CmdResult ra = finish(a);
    const CmdResult rb = finish(b);
    EXPECT_EQ(ra.status, 0) << ra.output;
    EXPECT_EQ(rb.status, 0) << rb.output;
    const std::vector<std::pair<std::string, fb::Value>> doc = {{"N", n}};
    const auto qualifying = d.number("SELECT COUNT(*) FROM OS WHERE DATNAB <= DATE '2026-06-30'");
    ASSERT_GT(qualifying, 0);
    // Equal total and distinct counts mean every qualifying asset landed exactly once: none lost
    // to the race and none added by both runs.
    EXPECT_EQ(d.number("SELECT COUNT(*) FROM OSKART WHERE VRDOK = 208 AND BRDOK = :N", doc), qualifying);
    EXPECT_EQ(d.number("SELECT COUNT(DISTINCT IB) FROM OSKART WHERE VRDOK = 208 AND BRDOK = :N", doc), qualifying);
}

TEST(OsAdminBatch, CommandsObeyTheUsersRights)
{
    Demo d;
    const CmdResult created = osAdmin("document new " + d.q + " --kind 208 --date 30.06.2026", kAdmin);
    ASSERT_EQ(created.status, 0) << created.output;
    const std::string doc = "208/" + std::to_string(createdNumber(created.output));
    {
        auto inst = admin::Installation::open(d.dir);
        auto config = inst.attachConfig();
        std::int64_t marko = -1;
        {
            auto tr = config.start(fb::TxMode::Read);
            // ZAPID in module 2 of the login used by the default environment.
            marko = fb::toInt(*fb::selectValue(tr, "SELECT ZAPID FROM ZAPMODUL WHERE USERNAME = 'MARKO' AND MODULID = 2"))
                        .value_or(-1);
        }
        auto work = inst.attachWork(inst.aliases().front());
        auto tr = work.start(fb::TxMode::Write);
        // Upserts that user's rights row for object 80208 with M set to 0; the four commands below
        // are then expected to be refused.
        fb::Statement(tr, "UPDATE OR INSERT INTO PRAVAZAP (MODULID, OBJEKATID, ZAPID, V, I, M, D, P) "
                          "VALUES (2, 80208, :Z, 1, 1, 0, 1, 1) MATCHING (MODULID, ZAPID, OBJEKATID)")
            .set("Z", marko)
            .execute();
        // Committed before any command runs, so each one sees the new row.
        tr.commit();
    }
    // The header count before the refused commands, to show the refused depreciation run created
    // none.
    const auto documents = d.number("SELECT COUNT(*) FROM OSDOK WHERE VRDOK = 208");
    for (const std::string& args : {"document add-all " + d.q + " --document " + doc,
                                   "document sum " + d.q + " --document " + doc,
                                   "recompute " + d.q + " --document " + doc,
                                   "depreciation-run " + d.q + " --date 31.12.2026"}) {
        const CmdResult r = osAdmin(args);
        EXPECT_EQ(r.status, 1) << args << ": " << r.output;
        EXPECT_NE(r.output.find("Trazena akcija vam nije dozvoljena!"), std::string::npos) << args << ": " << r.output;
    }
    const std::vector<std::pair<std::string, fb::Value>> params = {{"N", createdNumber(created.output)}};
    // Nothing changed: the document has no items and there is no new header.
    EXPECT_EQ(d.number("SELECT COUNT(*) FROM OSKART WHERE VRDOK = 208 AND BRDOK = :N", params), 0);
    EXPECT_EQ(d.number("SELECT COUNT(*) FROM OSDOK WHERE VRDOK = 208"), documents);
    // The administrator, with no such row, may.
    EXPECT_EQ(osAdmin("document add-all " + d.q + " --document " + doc, kAdmin).status, 0);
}

TEST(OsAdminBatch, OnAServerEachPersonWorksUnderTheirOwnAccount)
{
    test::TestInstallation t(true);
    const std::string initial = t.inst->secret(platform::SecretStore::kInitialUserPassword);
    // A second person with id 7, given the installation's initial user password; id 7 is what the
    // clerk count at the end looks for.
    t.inst->addPerson({7, "Ana Anić", "", "ANA", initial, "", "", 0});
    // A workstation's folder says where the server is and holds no secret.
    const fs::path ws = t.dir.path() / "radna-stanica";
    const CmdResult made =
        osAdmin("workstation " + quote(ws.string()) + " --installation " + quote(t.inst->dir().string()), "");
    ASSERT_EQ(made.status, 0) << made.output;
    // Reads every regular, non-symlink file under the workstation folder; none may contain any of
    // the three installation secrets as text.
    for (const auto& entry : fs::recursive_directory_iterator(ws)) {
        if (!entry.is_regular_file() || entry.is_symlink())
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (const auto key : {platform::SecretStore::kSysPass, platform::SecretStore::kInstallationSecret,
                               platform::SecretStore::kInitialUserPassword}) {
            EXPECT_EQ(text.find(t.inst->secret(key)), std::string::npos) << entry.path() << " holds " << key;
        }
    }
    const std::string dir = quote(ws.string());
    struct Person {
        std::string login, given, chosen;
    };
    // The added person and ADMIN both start with the initial password and must replace it before
    // working.
    for (const Person& p : {Person{"ANA", initial, "anin1"}, Person{"ADMIN", initial, "admin9"}}) {
        SCOPED_TRACE(p.login);
        const std::string given = "OS_USER=" + p.login + " OS_PASSWORD=" + p.given + " ";
        const std::string chosen = "OS_USER=" + p.login + " OS_PASSWORD=" + p.chosen + " ";
        // The password the administrator gave is changed before any work.
        CmdResult r = osAdmin("document new " + dir + " --kind 208 --date 31.12.2026", given);
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_NE(r.output.find("Pocetna lozinka jos nije promenjena"), std::string::npos) << r.output;
        // The password command reads the new password from OS_NEW_PASSWORD, keeping it off the
        // command line.
        r = osAdmin("password " + dir, given + "OS_NEW_PASSWORD=" + p.chosen + " ");
        ASSERT_EQ(r.status, 0) << r.output;
        r = osAdmin("document new " + dir + " --kind 208 --date 31.12.2026", chosen);
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_GT(createdNumber(r.output), 0) << r.output;
        // The server no longer knows the old one.
        r = osAdmin("document new " + dir + " --kind 208 --date 31.12.2026", given);
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_NE(r.output.find("Pogresno korisnicko ime ili lozinka!"), std::string::npos) << r.output;
    }
    // Ana's documents carry her as the clerk: she was logged in as herself.
    auto work = t.attachWork();
    auto tr = work.start(fb::TxMode::Read);
    // Exactly one 208 header has clerk 7: the one the added person made after the change. ADMIN's
    // document carries another ZAPID.
    EXPECT_EQ(fb::toInt(*fb::selectValue(tr, "SELECT COUNT(*) FROM OSDOK WHERE VRDOK = 208 AND ZAPID = 7")), 1);
    // Administrative commands need the server machine's folder.
    const CmdResult refused = osAdmin("upgrade " + dir, "");
    EXPECT_EQ(refused.status, 1) << refused.output;
    EXPECT_NE(refused.output.find("folder radne stanice"), std::string::npos) << refused.output;
}
