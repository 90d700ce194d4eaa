// A batch command whose connection to the server is lost mid-run (a relay
// between it and the server pulls the cable after a random number of bytes)
// must report the failure, leave every card and document whole, and a rerun
// with the cable back must give what a run that was never cut gives.
#include <gtest/gtest.h>

#include <QSettings>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "admin/demodata.h"
#include "fb/statement.h"
#include "support/command.h"
#include "support/dbsnapshot.h"
#include "support/fbenv.h"
#include "support/installfixture.h"
#include "support/tcprelay.h"

using namespace os;

namespace {

// "127.0.0.1/3050" -> {"127.0.0.1", 3050}
std::pair<std::string, int> hostAndPort(const std::string& server)
{
    const auto slash = server.find('/');
    if (slash == std::string::npos)
        return {server, 3050};
    return {server.substr(0, slash), std::atoi(server.c_str() + slash + 1)};
}

// A demo company on the private server whose settings and alias reach the
// server only through a relay; the test itself reads the database directly.
struct RelayedInstallation {
    test::TestInstallation t{true};
    test::TcpRelay relay{hostAndPort(test::privateServer().host).first,
                         hostAndPort(test::privateServer().host).second};
    const admin::DemoLogin& person = admin::demoLogins().front();

    explicit RelayedInstallation(int assets)
    {
        admin::DemoOptions demo;
        demo.assets = assets;
        demo.year = 2026;
        demo.seed = 11;
        admin::populateDemo(*t.inst, t.work, demo);

        const std::string direct = test::privateServer().host;
        const std::string relayed = hostAndPort(direct).first + "/" + std::to_string(relay.port());
        const auto viaRelay = [&](std::string connection) {
            if (connection.rfind(direct + ":", 0) != 0)
                throw std::runtime_error("not on the private server: " + connection);
            return relayed + connection.substr(direct.size());
        };
        QSettings settings(QString::fromStdString((t.inst->dir() / "installation.ini").string()),
                           QSettings::IniFormat);
        settings.beginGroup("installation");
        settings.setValue("server", QString::fromStdString(relayed));
        settings.setValue("config_database", QString::fromStdString(viaRelay(t.inst->configConnection())));
        settings.endGroup();
        settings.sync();
        auto config = t.attachConfig();
        auto tr = config.start(fb::TxMode::Write);
        fb::Statement(tr, "UPDATE ALIAS SET STAZA = :STAZA WHERE ID = :ID")
            .set("STAZA", viaRelay(t.work.connection))
            .set("ID", std::int64_t{t.work.id})
            .execute();
        tr.commit();
    }

    test::CmdResult osAdmin(const std::vector<std::string>& args) const
    {
        std::string cmd = "env OS_USER=" + std::string(person.login) + " OS_PASSWORD=" + person.password + " " +
                          test::quote((test::binaryDir() / "src/cli/os-admin").string());
        for (const auto& a : args)
            cmd += " " + test::quote(a);
        return test::run(cmd + " 2>&1");
    }

    std::string dir() const { return t.inst->dir().string(); }

    test::AssetSnapshot snapshot() const
    {
        auto work = t.attachWork();
        return test::snapshotAssets(work);
    }

    void execute(const std::string& sql) const { t.attachWork().executeImmediate(sql, fb::TxMode::Write); }
};

std::int64_t openDepreciationDocument(const RelayedInstallation& in)
{
    auto att = in.t.attachWork();
    auto tr = att.start(fb::TxMode::Read);
    return fb::toInt(*fb::selectValue(tr, "SELECT MAX(BRDOK) FROM OSDOK WHERE VRDOK = 208 AND COALESCE(FLAG, 0) = 0"))
        .value_or(-1);
}

// A scenario: what is done once before the runs, what brings the database
// back to where the runs start, and the command.
struct Scenario {
    const char* name;
    int assets;  // enough that the command commits more than once
    std::function<void(RelayedInstallation&)> prepare;
    std::function<void(RelayedInstallation&)> reset;
    std::function<std::vector<std::string>(const RelayedInstallation&)> command;
};

// Written-off values wiped on the assets and on the depreciation items of
// documents still open, so the recomputation rewrites items and assets.
void wipeWrittenOff(RelayedInstallation& in)
{
    in.execute("UPDATE OS SET OTPVRED = 0, P_OTPVRED = 0");
    in.execute("UPDATE OSKART K SET SADOTPIS = 0, OTPVRED = 0, PROTPVRED = 0 WHERE K.VRDOK = 208 AND EXISTS "
               "(SELECT 1 FROM OSDOK D WHERE D.VRDOK = K.VRDOK AND D.BRDOK = K.BRDOK AND COALESCE(D.FLAG, 0) = 0)");
}

const Scenario kScenarios[] = {
    {"Sredi sve kartice", 120, wipeWrittenOff, wipeWrittenOff,
     [](const RelayedInstallation& in) { return std::vector<std::string>{"recompute", in.dir(), "--all"}; }},
    {"mass add", 40,
     [](RelayedInstallation& in) {
         const auto r = in.osAdmin({"document", "new", in.dir(), "--kind", "208", "--date", "31.12.2026"});
         if (r.status != 0)
             throw std::runtime_error(r.output);
     },
     [](RelayedInstallation& in) {
         in.execute("DELETE FROM OSKART WHERE VRDOK = 208 AND BRDOK = " +
                    std::to_string(openDepreciationDocument(in)));
     },
     [](const RelayedInstallation& in) {
         return std::vector<std::string>{"document", "add-all", in.dir(), "--document",
                                         "208/" + std::to_string(openDepreciationDocument(in))};
     }},
};

// The seeds tried; OS_DISCONNECT_SEED replays one.
std::vector<unsigned> seeds()
{
    if (const char* s = std::getenv("OS_DISCONNECT_SEED"))
        return {static_cast<unsigned>(std::atoi(s))};
    return {1, 2, 3};
}

}  // namespace

TEST(Disconnect, LostConnectionIsReportedLeavesWholeCardsAndARerunFinishes)
{
    for (const auto& sc : kScenarios) {
        SCOPED_TRACE(sc.name);
        // The run that is never cut, and what logging in alone costs: the cut
        // falls between the two.
        RelayedInstallation in(sc.assets);
        sc.prepare(in);
        const auto before = in.snapshot();
        in.relay.passAll();
        auto r = in.osAdmin({"recompute", in.dir(), "--ib", "-"});
        ASSERT_NE(r.status, 0) << r.output;
        const std::uint64_t loginBytes = in.relay.bytes();
        in.relay.passAll();
        const auto t0 = std::chrono::steady_clock::now();
        r = in.osAdmin(sc.command(in));
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0);
        ASSERT_EQ(r.status, 0) << r.output;
        const std::uint64_t runBytes = in.relay.bytes();
        const auto after = in.snapshot();
        ASSERT_GT(runBytes, loginBytes);
        ASSERT_NE(before.cards, after.cards) << "the command has nothing to do";
        std::printf("[%s] uninterrupted run: %lld ms, %llu bytes through the relay, logging in %llu, %zu of "
                    "%zu cards changed\n",
                    sc.name, static_cast<long long>(took.count()), static_cast<unsigned long long>(runBytes), static_cast<unsigned long long>(loginBytes),
                    before.cards.size() - static_cast<std::size_t>(test::compareCards(before, after, before).after),
                    before.cards.size());

        for (const unsigned seed : seeds()) {
            SCOPED_TRACE("seed " + std::to_string(seed));
            sc.reset(in);
            ASSERT_TRUE(in.snapshot() == before) << "the database is not back where the runs start";
            std::mt19937_64 rng(seed);
            const std::uint64_t cutAt = std::uniform_int_distribution<std::uint64_t>(loginBytes, runBytes - 1)(rng);
            in.relay.dropAfter(cutAt);
            r = in.osAdmin(sc.command(in));
            const auto mid = in.snapshot();
            const auto states = test::compareCards(before, after, mid);
            std::printf("[%s] seed %u: cable pulled after %llu bytes (%s), exit %d, %d of %zu cards done\n", sc.name,
                        seed, static_cast<unsigned long long>(cutAt), in.relay.dropped() ? "mid-run" : "not reached",
                        r.status, states.after, mid.cards.size());
            EXPECT_TRUE(in.relay.dropped());
            std::printf("%s\n", r.output.c_str());
            // Success only when everything was already done at the cut.
            if (r.status == 0) {
                EXPECT_TRUE(mid == after) << "reported success, but the work is not done:\n" << r.output;
            }
            for (const auto& torn : states.torn)
                ADD_FAILURE() << "card half written: " << torn;
            EXPECT_TRUE(states.unknown.empty());
            EXPECT_EQ(mid.documents, before.documents) << "a document header changed";

            in.relay.passAll();
            const auto rerun = in.osAdmin(sc.command(in));
            EXPECT_EQ(rerun.status, 0) << "rerun: " << rerun.output;
            EXPECT_TRUE(in.snapshot() == after) << "the rerun differs from the uninterrupted run";
        }
    }
}
