/*
 * Drives the os-admin command-line binary end to end, running it as a shell command and checking
 * its exit status, merged output and what it leaves on disk and on the database server. The
 * `osAdmin` helper puts an optional prefix (environment assignments or a wrapper command) before
 * the binary, and `count` reads a table's row count in its own read transaction. Some tests use
 * only the binary on a fresh temporary folder. Others start from a `TestInstallation` fixture,
 * change it through its API or plain SQL, and then check the outcome by attaching with particular
 * accounts, roles and passwords.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "admin/installation.h"
#include "platform/secrets.h"
#include "fb/monitor.h"
#include "fb/services.h"
#include "fb/statement.h"
#include "support/command.h"
#include "support/fbenv.h"
#include "support/installfixture.h"

namespace fs = std::filesystem;
using namespace os;

using os::test::CmdResult;
using os::test::quote;
using os::test::run;

namespace {

CmdResult osAdmin(const std::string& args, const std::string& prefix = {})
{
    // The prefix comes before the quoted binary path, so it can set variables or wrap the call.
    // Standard error is merged into the captured output so that error messages can be searched.
    return run(prefix + quote((test::binaryDir() / "src/cli/os-admin").string()) + " " + args + " 2>&1");
}

std::int64_t count(fb::Attachment& att, const std::string& table)
{
    auto tr = att.start(fb::TxMode::Read);
    // A result that does not convert to an integer gives -1, which no real count matches.
    return fb::toInt(*fb::selectValue(tr, "SELECT COUNT(*) FROM " + table)).value_or(-1);
}

}  // namespace

TEST(OsAdmin, BadInputGivesOneMessageAndLeavesNothing)
{
    test::TempDir tmp{"ostest-cli"};
    const std::string dir = tmp.file("inst");
    struct Case {
        const char* what;
        std::string args;
        std::string env;
        int status;
        const char* message;
    };
    const auto& srv = test::privateServer();
    const std::string port = "127.0.0.1/" + std::to_string(1 + std::stoi(srv.host.substr(srv.host.find('/') + 1)));
    // Each case gives the arguments, an environment prefix, the expected exit status and a
    // fragment of the expected message. Status 2 is expected for command-line mistakes and 1 for
    // failures found while running.
    const Case cases[] = {
        {"unknown command", "frobnicate " + quote(dir), "", 2, "Nepoznata komanda"},
        {"unknown option", "init " + quote(dir) + " --colour red", "", 2, "Nepoznata opcija"},
        {"bad number", "demo " + quote(dir) + " --assets many", "", 2, "nije ceo broj"},
        {"unreachable server", "init " + quote(dir) + " --server " + port, "ISC_PASSWORD=x ", 1, "Greska baze"},
        {"wrong password", "init " + quote(dir) + " --server " + srv.host, "ISC_PASSWORD=wrong ", 1,
         "password are not defined"},
        {"no password", "init " + quote(dir) + " --server " + srv.host, "env -u ISC_PASSWORD ", 1, "Lozinka"},
        {"not an installation", "status " + quote(tmp.path().string()), "", 1, "nije instalacija"},
    };
    for (const auto& c : cases) {
        const CmdResult r = osAdmin(c.args, c.env);
        EXPECT_EQ(r.status, c.status) << c.what << ": " << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << c.what << ": " << r.output;
        // The target folder is the same for every case, so this also checks that no earlier case
        // created it.
        EXPECT_FALSE(fs::exists(dir)) << c.what << " left the folder behind";
    }
}

TEST(OsAdmin, ExistingTargetIsRefusedAndKept)
{
    test::TempDir tmp{"ostest-cli"};
    const std::string dir = tmp.file("inst");
    ASSERT_EQ(osAdmin("init " + quote(dir) + " --company Prva --year 2026").status, 0);
    // The modification time is recorded so that the refused second init can be shown not to have
    // rewritten the file.
    const auto before = fs::last_write_time(fs::path(dir) / "installation.ini");
    const CmdResult again = osAdmin("init " + quote(dir));
    EXPECT_EQ(again.status, 1);
    EXPECT_NE(again.output.find("vec postoji"), std::string::npos) << again.output;
    EXPECT_EQ(fs::last_write_time(fs::path(dir) / "installation.ini"), before);
    // The secrets are the owner's alone.
    struct stat st{};
    ASSERT_EQ(::stat((fs::path(dir) / "secrets.conf").c_str(), &st), 0);
    // Masking with 0777 keeps only the permission bits, so this requires exactly read and write
    // for the owner and nothing for group or others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // A company twice is refused, and its database is not left behind.
    ASSERT_EQ(osAdmin("add-company " + quote(dir) + " --company Druga --year 2027").status, 0);
    const CmdResult dup = osAdmin("add-company " + quote(dir) + " --company Druga --year 2027");
    EXPECT_EQ(dup.status, 1) << dup.output;
    // The status listing must show both companies after the refused duplicate, so the failed
    // attempt did not disturb the one already added.
    const CmdResult status = osAdmin("status " + quote(dir));
    EXPECT_EQ(status.status, 0) << status.output;
    EXPECT_NE(status.output.find("Prva 2026"), std::string::npos) << status.output;
    EXPECT_NE(status.output.find("Druga 2027"), std::string::npos) << status.output;
}

TEST(OsAdmin, FolderWithoutRightsIsRefused)
{
    // Changing to another user id through setpriv needs root, so the test is skipped for ordinary
    // users.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    test::TempDir tmp{"ostest-cli"};
    ::chmod(tmp.path().c_str(), 0755);
    const std::string dir = tmp.file("closed");
    fs::create_directory(dir);
    ::chmod(dir.c_str(), 0700);
    // The binary runs as uid and gid 65534 with no supplementary groups, so it cannot create a
    // folder under the root-owned, owner-only one.
    const CmdResult r = osAdmin("init " + quote(dir + "/inst"), "setpriv --reuid=65534 --regid=65534 --clear-groups ");
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("Ne mogu da napravim folder"), std::string::npos) << r.output;
}

TEST(OsAdmin, ServerInstallationGivesEachPersonAnAccountWithTheRole)
{
    test::TestInstallation t(true);
    // Person 7 gets login ANA and password ana12345, which the attach below uses.
    t.inst->addPerson({7, "Ana Anić", "", "ANA", "ana12345", "", "", 0});
    fb::ConnectParams p;
    p.database = t.work.connection;
    // The user is the server account the installation derives from the login, not the login
    // itself.
    p.user = t.inst->accountOf("ANA");
    p.password = "ana12345";
    p.role = "SVA_PRAVA";
    auto att = fb::Attachment::attach(p);
    EXPECT_EQ(count(att, "OSDOK"), 0);
    {
        auto tr = att.start(fb::TxMode::Write);
        fb::Statement(tr, "INSERT INTO PARTNER (PPID, NAZIV) VALUES (1, 'Beta')").execute();  // history trigger too
        tr.commit();
    }
    // Without the role the same account reads nothing.
    p.role.clear();
    auto bare = fb::Attachment::attach(p);
    // With the role cleared, the select on OSDOK must throw, so the rights come through the role
    // alone.
    EXPECT_THROW(count(bare, "OSDOK"), fb::Error);
    // The wrong password is refused.
    p.password = "abcdefgh";
    EXPECT_THROW(fb::Attachment::attach(p), fb::Error);
    // A database already at the new company's path is neither used nor removed.
    const std::string taken = (t.dir.path() / "inst" / "data" / "zauzeto_2027.fdb").string();
    fb::Attachment::create(t.inst->adminParams(t.inst->server() + ":" + taken)).detach();
    EXPECT_THROW(t.inst->addCompany("Zauzeto", 2027), admin::AdminError);
    EXPECT_TRUE(fs::exists(taken));
    // Only the alias from the fixture remains, so the refused company was not registered.
    EXPECT_EQ(t.inst->aliases().size(), 1u);
    // The server keeps a password chosen for the person: no hash of it is
    // stored where every person may read it.
    auto config = t.attachConfig();
    auto tr = config.start(fb::TxMode::Read);
    const auto stored = fb::toText(*fb::selectValue(tr, "SELECT LOZINKA FROM ZAPMODUL WHERE ZAPID = 7"));
    // The column holds the literal text "server" for person 7 instead of any form of the password.
    EXPECT_EQ(stored.value_or(""), "server");
}

TEST(OsAdmin, DemoInstallationIsReportedAndBacksUpWithTheSameRows)
{
    test::TempDir tmp{"ostest-cli"};
    const std::string dir = tmp.file("demo");
    // The seed is fixed, so the generated demo data is the same on every run.
    const CmdResult demo = osAdmin("demo " + quote(dir) + " --assets 300 --seed 7");
    ASSERT_EQ(demo.status, 0) << demo.output;
    const CmdResult status = osAdmin("status " + quote(dir));
    ASSERT_EQ(status.status, 0) << status.output;
    // The status output must report 300 assets, matching the --assets argument.
    EXPECT_NE(status.output.find("OS 300,"), std::string::npos) << status.output;
    EXPECT_NE(status.output.find("[prijava MARKO]"), std::string::npos) << status.output;

    auto inst = admin::Installation::open(dir);
    const auto alias = inst.aliases().front();
    std::vector<std::string> tables;
    std::map<std::string, std::int64_t> before;
    {
        auto work = inst.attachWork(alias);
        auto tr = work.start(fb::TxMode::Read);
        // Lists the user tables, with system relations and views left out (views have view BLR).
        // Every table found is counted before the backup so it can be compared after the restore.
        fb::Statement st(tr, "SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 "
                             "AND RDB$VIEW_BLR IS NULL");
        st.open();
        while (st.fetch())
            tables.push_back(*fb::toText(st.value(std::size_t{0})));
        for (const auto& tname : tables)
            before[tname] = count(work, tname);

        // The tax side shows on first start: one computed tax depreciation
        // document a year, each opening where the one before closed.
        const auto number = [&](const std::string& sql) { return fb::toInt(*fb::selectValue(tr, sql)).value_or(-1); };
        // Type 209 documents with a positive POTRAZUJE are expected exactly three times, one per
        // year.
        EXPECT_EQ(number("SELECT COUNT(*) FROM OSDOK WHERE VRDOK = 209 AND POTRAZUJE > 0"), 3);
        EXPECT_EQ(number("SELECT COUNT(DISTINCT BRDOK) FROM OS_AMORT_P WHERE VRDOK = 209"), 3);
        // Joins each type 209 row to the same AMGPID's row in the previous document number. It
        // counts the rows whose POCSTA differs from the previous row's POCSTA + NABAVKA - OTPIS -
        // AMORTIZACIJA, and none may differ.
        EXPECT_EQ(number("SELECT COUNT(*) FROM OS_AMORT_P N JOIN OS_AMORT_P P ON P.VRDOK = 209 AND P.AMGPID = N.AMGPID "
                         "AND P.BRDOK = N.BRDOK - 1 WHERE N.VRDOK = 209 "
                         "AND N.POCSTA <> P.POCSTA + P.NABAVKA - P.OTPIS - P.AMORTIZACIJA"),
                  0);
    }
    // There are more card rows than the 300 assets, so the comparison after restore covers real
    // data in OSKART.
    EXPECT_GT(before["OSKART"], 300);
    fb::ServiceManager svc("", "SYSDBA", "");
    const std::string backup = (fs::path(dir) / "backup" / "work.fbk").string();
    svc.backup(alias.connection, backup);
    const std::string restored = tmp.file("restored.fdb");
    svc.restore(backup, restored, false);
    auto att = fb::Attachment::attach(inst.adminParams(restored));
    // The restored copy is attached with the installation's admin parameters, and every table must
    // hold the same number of rows as before the backup.
    for (const auto& tname : tables)
        EXPECT_EQ(count(att, tname), before[tname]) << tname;
}

TEST(OsAdmin, AnEmbeddedInstallationOpenToOthersIsRefused)
{
    test::TestInstallation t;
    // The fixture's installation folder, whose data and backup subfolders are checked and opened
    // one at a time.
    const fs::path dir = t.inst->dir();
    // Made owner-only: the operating system is the only barrier here.
    for (const fs::path& folder : {dir, dir / "data", dir / "backup"})
        EXPECT_EQ(fs::status(folder).permissions() & (fs::perms::group_all | fs::perms::others_all), fs::perms::none)
            << folder;
    struct Case {
        const char* folder;
        fs::perms opened;
    };
    // Each case adds a single permission bit to one folder. The third case reuses data with the
    // execute bit to show that any bit for others is refused, not only read.
    for (const Case c : {Case{"data", fs::perms::others_read}, Case{"backup", fs::perms::group_read},
                         Case{"data", fs::perms::others_exec}}) {
        SCOPED_TRACE(std::string(c.folder));
        fs::permissions(dir / c.folder, c.opened, fs::perm_options::add);
        const CmdResult r = osAdmin("status " + quote(dir.string()));
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_NE(r.output.find("chmod 700"), std::string::npos) << r.output;
        EXPECT_NE(r.output.find((dir / c.folder).string()), std::string::npos) << r.output;
        // Replacing the mode with owner_all undoes the added bit, so each case starts from an
        // owner-only folder.
        fs::permissions(dir / c.folder, fs::perms::owner_all, fs::perm_options::replace);
    }
    // Once every folder is owner-only again, status succeeds, so the refusals came only from the
    // opened bits.
    EXPECT_EQ(osAdmin("status " + quote(dir.string())).status, 0);
}

TEST(OsAdmin, UpgradeGivesThePersonsOfAnOlderServerInstallationTheirOwnAccounts)
{
    test::TestInstallation t(true);
    t.inst->addPerson({7, "Ana Anić", "", "ANA", "ana12345", "", "", 0});
    // As such an installation was made before: the administrator worked as
    // SYSDBA and each person under an account whose password the
    // installation secret gave.
    const std::string old = "STARA" + std::to_string(::getpid());
    // The old password is derived from the account name and the installation secret, so anyone
    // holding the secret can compute it.
    const std::string derived =
        platform::deriveDbPassword(old, t.inst->secret(platform::SecretStore::kInstallationSecret));
    {
        auto config = t.attachConfig();
        // These statements rebuild the old layout: person 7 uses the derived account and person 0
        // works as SYSDBA.
        config.executeImmediate("CREATE USER " + old + " PASSWORD '" + derived + "'", fb::TxMode::Write);
        config.executeImmediate("UPDATE ZAPOSLENI SET KORISNIK = '" + old + "' WHERE ZAPID = 7", fb::TxMode::Write);
        config.executeImmediate("UPDATE ZAPOSLENI SET KORISNIK = 'SYSDBA' WHERE ZAPID = 0", fb::TxMode::Write);
    }
    const fs::path ini = t.inst->dir() / "installation.ini";
    {
        std::ifstream in(ini);
        // The whole file is read, and every line that starts with account_prefix is dropped (rfind
        // at 0 tests for a prefix). The rest is written back, so upgrade sees an installation
        // without a prefix.
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), kept;
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("account_prefix", 0) != 0)
                kept += line + "\n";
        std::ofstream(ini, std::ios::trunc) << kept;
    }
    const CmdResult r = osAdmin("upgrade " + quote(t.inst->dir().string()));
    ASSERT_EQ(r.status, 0) << r.output;

    const auto inst = admin::Installation::open(t.inst->dir());
    // Upgrade must have written an account prefix, which accountOf then uses to build the new
    // account names.
    ASSERT_FALSE(inst.accountPrefix().empty());
    const std::string initial = inst.secret(platform::SecretStore::kInitialUserPassword);
    fb::ConnectParams p;
    p.database = t.work.connection;
    p.role = "SVA_PRAVA";
    // Each person's own account opens with the initial password ...
    for (const char* login : {"ANA", "ADMIN"}) {
        SCOPED_TRACE(login);
        p.user = inst.accountOf(login);
        p.password = initial;
        EXPECT_NO_THROW(fb::Attachment::attach(p).detach());
    }
    // ... and the account whose password anyone with the secret could
    // derive is gone.
    p.user = old;
    p.password = derived;
    // The old account must no longer accept its derived password after the upgrade.
    EXPECT_THROW(fb::Attachment::attach(p), fb::Error);
}
