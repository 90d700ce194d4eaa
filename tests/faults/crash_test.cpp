// A batch command killed (SIGKILL) at a random moment must leave a database
// that validates, whose cards are each wholly before or wholly after their
// recomputation, and that a rerun brings to the same state as a run that
// was never interrupted.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "admin/backupservice.h"
#include "admin/installation.h"
#include "fb/services.h"
#include "fb/statement.h"
#include "platform/secrets.h"
#include "support/childprocess.h"
#include "support/command.h"
#include "support/dbsnapshot.h"
#include "support/testenv.h"

namespace fs = std::filesystem;
using namespace os;
using namespace std::chrono;

namespace {

std::string osAdmin()
{
    return (test::binaryDir() / "src/cli/os-admin").string();
}

test::CmdResult osAdminRun(const std::vector<std::string>& args)
{
    std::string cmd = "env OS_USER=ADMIN OS_PASSWORD=admin123 " + test::quote(osAdmin());
    for (const auto& a : args)
        cmd += " " + test::quote(a);
    return test::run(cmd + " 2>&1");
}

// How many seeds each scenario tries; OS_CRASH_SEEDS raises it for a soak.
int seedCount()
{
    const char* s = std::getenv("OS_CRASH_SEEDS");
    return s ? std::max(1, std::atoi(s)) : 2;
}

using Snapshot = test::AssetSnapshot;

struct Install {
    test::TempDir tmp{"ostest-crash"};
    std::string dir = tmp.file("demo");

    Install()
    {
        const auto r = osAdminRun({"demo", dir, "--assets", "60", "--year", "2026", "--seed", "11"});
        if (r.status != 0)
            throw std::runtime_error("demo failed: " + r.output);
    }

    fb::Attachment work() const
    {
        auto inst = admin::Installation::open(dir);
        return inst.attachWork(inst.aliases().front());
    }

    std::string workFile() const
    {
        auto inst = admin::Installation::open(dir);
        return inst.aliases().front().connection;
    }

    void execute(const std::string& sql) const { work().executeImmediate(sql, fb::TxMode::Write); }

    Snapshot snapshot() const
    {
        auto att = work();
        return test::snapshotAssets(att);
    }

    // gfix's full validation: the lines it prints are its findings. A page
    // allocated by a process killed before it used the page is left an
    // orphan, which gfix counts as a warning, not an error: the data are
    // whole, and the next sweep or "gfix -mend" gives the page back.
    std::string validate() const
    {
        const auto r = test::run("gfix -v -full -user SYSDBA " + test::quote(workFile()) + " 2>&1");
        if (r.status != 0)
            return "status " + std::to_string(r.status) + ": " + r.output;
        static const std::regex harmless(R"(^\s*(Summary of validation errors|Number of database page warnings\s*:\s*\d+)?\s*$)");
        std::istringstream lines(r.output);
        for (std::string line; std::getline(lines, line);)
            if (!std::regex_match(line, harmless))
                return r.output;
        return {};
    }
};

// A scenario: what is done before the command, the command, and whether
// its effect on a card is one recomputation (so each card is wholly before
// or wholly after it).
struct Scenario {
    const char* name;
    std::function<void(Install&)> prepare;
    std::function<std::vector<std::string>(const Install&)> command;
    bool cardsAtomic;
};

std::int64_t openDocument(const Install& in)
{
    auto att = in.work();
    auto tr = att.start(fb::TxMode::Read);
    return fb::toInt(*fb::selectValue(tr, "SELECT MAX(BRDOK) FROM OSDOK WHERE VRDOK = 208 AND COALESCE(FLAG, 0) = 0"))
        .value_or(-1);
}

const Scenario kScenarios[] = {
    {"Sredi sve kartice",
     [](Install& in) {
         // Written-off values wiped, so the recomputation has work on every card.
         in.execute("UPDATE OS SET OTPVRED = 0, P_OTPVRED = 0");
     },
     [](const Install& in) { return std::vector<std::string>{"recompute", in.dir, "--all"}; }, true},
    {"depreciation-run", [](Install&) {},
     [](const Install& in) { return std::vector<std::string>{"depreciation-run", in.dir, "--date", "31.12.2026"}; },
     false},
    {"mass add",
     [](Install& in) {
         const auto r = osAdminRun({"document", "new", in.dir, "--kind", "208", "--date", "31.12.2026"});
         if (r.status != 0)
             throw std::runtime_error(r.output);
     },
     [](const Install& in) {
         return std::vector<std::string>{"document", "add-all", in.dir, "--document",
                                         "208/" + std::to_string(openDocument(in))};
     },
     false},
};

}  // namespace

TEST(Crash, KilledBatchCommandLeavesWholeCardsAndARerunFinishes)
{
    for (const auto& sc : kScenarios) {
        SCOPED_TRACE(sc.name);
        // The uninterrupted run: what every rerun must arrive at.
        Install ref;
        sc.prepare(ref);
        const Snapshot before = ref.snapshot();
        const auto t0 = steady_clock::now();
        auto r = osAdminRun(sc.command(ref));
        ASSERT_EQ(r.status, 0) << r.output;
        const auto took = duration_cast<milliseconds>(steady_clock::now() - t0);
        const Snapshot after = ref.snapshot();
        if (sc.cardsAtomic) {
            ASSERT_NE(before.cards, after.cards) << "the command has nothing to do";
        }
        std::printf("[%s] uninterrupted run %lld ms, %zu assets\n", sc.name, static_cast<long long>(took.count()),
                    after.cards.size());

        for (int seed = 1; seed <= seedCount(); ++seed) {
            SCOPED_TRACE("seed " + std::to_string(seed));
            Install in;
            sc.prepare(in);
            std::mt19937 rng(static_cast<unsigned>(seed * 7919));
            const auto delay = milliseconds(std::uniform_int_distribution<long long>(0, took.count())(rng));
            std::vector<std::string> argv = {"/usr/bin/env", "OS_USER=ADMIN", "OS_PASSWORD=admin123", osAdmin()};
            for (const auto& a : sc.command(in))
                argv.push_back(a);
            {
                test::ChildProcess p(argv, in.tmp.path() / "run.log");
                ASSERT_TRUE(p.started());
                std::this_thread::sleep_for(delay);
                const auto status = p.stop(SIGKILL, seconds(30));
                std::printf("[%s] seed %d: killed after %lld ms (%s)\n", sc.name, seed,
                            static_cast<long long>(delay.count()), status ? "it had ended" : "mid-run");
            }
            EXPECT_EQ(in.validate(), "") << "validation after the kill";

            const Snapshot mid = in.snapshot();
            ASSERT_EQ(mid.cards.size(), after.cards.size());
            if (sc.cardsAtomic) {
                const auto states = test::compareCards(before, after, mid);
                for (const auto& torn : states.torn)
                    ADD_FAILURE() << "card half recomputed: " << torn;
                EXPECT_TRUE(states.unknown.empty());
                std::printf("[%s] seed %d: %d of %zu cards recomputed at the kill\n", sc.name, seed, states.after,
                            mid.cards.size());
            }

            r = osAdminRun(sc.command(in));
            ASSERT_EQ(r.status, 0) << "rerun: " << r.output;
            EXPECT_TRUE(in.snapshot() == after) << "the rerun differs from the uninterrupted run";
            EXPECT_EQ(in.validate(), "") << "validation after the rerun";
        }
    }
}

TEST(Crash, KilledBackupLeavesNoCopyThatIsNotWhole)
{
    Install in;
    const fs::path backupDir = fs::path(in.dir) / "backup";
    const auto t0 = steady_clock::now();
    auto r = osAdminRun({"backup", in.dir});
    ASSERT_EQ(r.status, 0) << r.output;
    const auto took = duration_cast<milliseconds>(steady_clock::now() - t0);
    auto inst = admin::Installation::open(in.dir);
    const int alias = inst.aliases().front().id;

    for (int seed = 1; seed <= seedCount() * 2; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(static_cast<unsigned>(seed * 104729));
        const auto delay = milliseconds(std::uniform_int_distribution<long long>(0, took.count())(rng));
        {
            test::ChildProcess p({osAdmin(), "backup", in.dir}, in.tmp.path() / "backup.log");
            std::this_thread::sleep_for(delay);
            p.stop(SIGKILL, seconds(30));
        }
        // Every file that counts as a copy restores.
        fb::ServiceManager svc("", "SYSDBA", inst.secret(platform::SecretStore::kSysPass));
        int copies = 0;
        for (const fs::path& folder : {backupDir, backupDir / "mirror"})
            for (const auto& e : fs::directory_iterator(folder)) {
                if (!admin::isBackupOf(e.path().filename().string(), alias))
                    continue;
                ++copies;
                const std::string restored = in.tmp.file("check.fdb");
                EXPECT_NO_THROW(svc.restore(e.path().string(), restored, true)) << e.path();
                fs::remove(restored);
            }
        std::printf("[backup] seed %d: killed after %lld ms, %d copies count\n", seed,
                    static_cast<long long>(delay.count()), copies);
    }
    // The next run cleans up what the kills left and makes a copy.
    r = osAdminRun({"backup", in.dir});
    ASSERT_EQ(r.status, 0) << r.output;
    for (const fs::path& folder : {backupDir, backupDir / "mirror"})
        for (const auto& e : fs::directory_iterator(folder))
            EXPECT_NE(e.path().extension(), ".part") << e.path();
    EXPECT_FALSE(fs::exists(backupDir / (".restore-test-" + std::to_string(alias) + ".fdb")));
}
