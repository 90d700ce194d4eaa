// Items saved one by one by 1 and by 8 people at once on a Firebird server.
//
//   bench_load --server HOST[/PORT] [--items N] [--people K]
//
// The server's SYSDBA password comes from ISC_PASSWORD. bench/load.sh starts
// a private server and runs this against it.
//
// Each person logs in through the client's login, makes their own
// investment document (204) and adds N/K items to it one by one, each saved
// on its own, over assets no one else enters. Measured in one run: the
// items per second of all together and the 95th percentile of one save.
// Goal: K people reach at least the throughput of one, with a 95th
// percentile at most 4 x that of one person.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>

#include "admin/demodata.h"
#include "admin/installation.h"
#include "assets/core/assetdocument.h"
#include "cli/batchlogin.h"
#include "fb/statement.h"

namespace fs = std::filesystem;
using namespace os;
using Clock = std::chrono::steady_clock;

namespace {

struct Figures {
    double itemsPerSecond = 0;
    double p95Ms = 0;
    int failed = 0;
};

Figures run(const admin::Installation& inst, const std::vector<std::string>& ibs, int people, int items)
{
    const auto& logins = admin::demoLogins();
    std::vector<std::unique_ptr<cli::BatchSession>> sessions;
    std::vector<std::int64_t> documents;
    for (int i = 0; i < people; ++i) {
        const auto& l = logins[std::size_t(i) % logins.size()];
        sessions.push_back(std::make_unique<cli::BatchSession>(inst, cli::BatchLoginOptions{l.login, l.password, {}}));
        auto h = assets::newDocumentHeader(sessions.back()->context(), 204);
        h.datum = fb::Date(std::chrono::year(2026), std::chrono::month(6), std::chrono::day(30));
        if (!assets::createDocument(sessions.back()->context(), h).ok())
            throw std::runtime_error("no document");
        documents.push_back(h.brdok);
    }
    const int each = items / people;
    std::vector<std::vector<double>> saves(people);
    std::vector<int> failed(people);
    const auto t0 = Clock::now();
    std::vector<std::thread> threads;
    for (int i = 0; i < people; ++i)
        threads.emplace_back([&, i] {
            auto& cx = sessions[i]->context();
            for (int k = 0; k < each; ++k) {
                assets::ItemEntry e;
                e.ulaganje = base::Money::fromCents(10000 + k);
                const auto s0 = Clock::now();
                const bool ok =
                    assets::addDocumentItem(cx, 204, documents[i], ibs[std::size_t(i * each + k)], e).ok();
                saves[i].push_back(std::chrono::duration<double, std::milli>(Clock::now() - s0).count());
                failed[i] += ok ? 0 : 1;
            }
        });
    for (auto& t : threads)
        t.join();
    const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    std::vector<double> all;
    Figures f;
    for (int i = 0; i < people; ++i) {
        all.insert(all.end(), saves[i].begin(), saves[i].end());
        f.failed += failed[i];
    }
    std::sort(all.begin(), all.end());
    f.itemsPerSecond = double(all.size()) / wall;
    f.p95Ms = all.empty() ? 0 : all[std::min(all.size() - 1, all.size() * 95 / 100)];
    return f;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string server;
    int items = 400, people = 8;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--server")
            server = argv[i + 1];
        else if (a == "--items")
            items = std::atoi(argv[i + 1]);
        else if (a == "--people")
            people = std::atoi(argv[i + 1]);
    }
    const char* password = std::getenv("ISC_PASSWORD");
    if (server.empty() || !password) {
        std::fprintf(stderr, "bench_load --server HOST[/PORT] [--items N] [--people K], ISC_PASSWORD set\n");
        return 2;
    }
    const fs::path dir = fs::temp_directory_path() / ("os-bench-load-" + std::to_string(::getpid()));
    admin::InitOptions init;
    init.dir = dir;
    init.server = server;
    init.serverPassword = password;
    init.year = 2026;
    auto inst = admin::Installation::create(init);
    admin::DemoOptions demo;
    // Two runs over disjoint assets: the demo needs twice the items.
    demo.assets = 2 * items + 50;
    demo.year = 2026;
    admin::populateDemo(inst, inst.aliases().front(), demo, {});
    std::vector<std::string> ibs;
    {
        auto work = inst.attachWork(inst.aliases().front());
        auto tr = work.start(fb::TxMode::Read);
        fb::Statement st(tr, "SELECT IB FROM OS WHERE DATNAB <= DATE '2026-06-30' ORDER BY IB");
        st.open();
        while (st.fetch())
            ibs.push_back(st.getText("IB").value_or(""));
    }
    if (int(ibs.size()) < 2 * items) {
        std::fprintf(stderr, "the demo has only %zu assets acquired by 30.06.2026\n", ibs.size());
        return 1;
    }
    const std::vector<std::string> first(ibs.begin(), ibs.begin() + items);
    const std::vector<std::string> second(ibs.begin() + items, ibs.begin() + 2 * items);

    const Figures one = run(inst, first, 1, items);
    const Figures many = run(inst, second, people, items);
    std::printf("items saved one by one: %d, on a server at %s\n", items, server.c_str());
    std::printf("1 person:  %8.1f items/s, p95 of a save %7.2f ms, failed %d\n", one.itemsPerSecond, one.p95Ms,
                one.failed);
    std::printf("%d people: %8.1f items/s, p95 of a save %7.2f ms, failed %d\n", people, many.itemsPerSecond,
                many.p95Ms, many.failed);
    std::printf("throughput %d/1 = %.2f (goal >= 1.00), p95 %d/1 = %.2f (goal <= 4.00)\n", people,
                many.itemsPerSecond / one.itemsPerSecond, people, many.p95Ms / one.p95Ms);
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    std::printf("peak memory %ld MB\n", u.ru_maxrss / 1024);
    std::error_code ec;
    fs::remove_all(dir, ec);
    return one.failed + many.failed == 0 ? 0 : 1;
}
