// Card recomputation of every asset against a floor measured in the same run.
//
//   bench_recompute [--assets N] [--dir DIR]
//
// Without --dir a demo installation of N assets (20,000) is made in a temp
// folder and removed at the end. With --dir an installation there is used,
// or made there when the folder is empty or missing (and kept). Run (b)
// changes every walked item only on a fresh demo.
//
// (a) floor: per asset one transaction, the card SELECT and the item UPDATE
//     of every item with its values written back, no computation;
// (b) "Sredi sve kartice" on the fresh demo (every walked item changes);
// (c) the same again (nothing changes);
// (d) (b) committing after every item update.
// (a), (b) and (d) each start from their own copy of the fresh demo.

#include <QString>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <iostream>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include "assets/core/cardrecompute.h"
#include "benchdemo.h"
#include "admin/demodata.h"
#include "admin/installation.h"
#include "fb/statement.h"
#include "fb/transaction.h"

namespace fs = std::filesystem;
using namespace os;
using Clock = std::chrono::steady_clock;

namespace {

struct CountingMessages : assets::RecomputeMessages {
    int errors = 0;
    int warnings = 0;
    void error(const QString&) override { ++errors; }
    void warning(const QString&) override { ++warnings; }
};

double seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// Processor time of the process so far (user, system).
std::pair<double, double> cpu()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    const auto s = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    return {s(u.ru_utime), s(u.ru_stime)};
}

std::vector<std::string> allIbs(fb::Attachment& att)
{
    std::vector<std::string> ibs;
    auto tr = att.start(fb::TxMode::Read);
    fb::Statement st(tr, "SELECT IB FROM OS ORDER BY IB");
    st.open();
    while (st.fetch())
        ibs.push_back(*st.getText("IB"));
    st.close();
    tr.commit();
    return ibs;
}

assets::PeriodMode periodMode(fb::Attachment& att)
{
    auto tr = att.start(fb::TxMode::Read);
    const auto v = fb::selectValue(tr, "SELECT VREDNOST FROM PARAMETRI WHERE NAZIV = 'mesec_dan'");
    tr.commit();
    const std::string text = v ? fb::toText(*v).value_or("0") : "0";
    return assets::periodModeFromParameter(std::atoi(text.c_str()));
}

// The card columns the item UPDATE writes, in the order of its parameters
// (PRNABVRED, PROTPVRED, BROJMES, NABVRED, OTPVRED, SADOTPIS, RASHNAB,
// RASHOTP, P_SADOTPIS, P_OTPVRED, KOL, RASHKOL, KOEF, OSKARTID, then the typed
// KOL, RASHKOL, KOEF and ULAGANJE as read), as positions in the card SELECT.
const std::size_t kWritten[] = {19, 20, 28, 21, 22, 23, 26, 27, 25, 24, 15, 16, 18, 11, 15, 16, 18, 17};

// Per asset one write transaction: the card SELECT, then every item written
// back with the values it has.
class Floor {
public:
    explicit Floor(fb::Attachment& att)
        : att_(att), tx_(att.start(fb::TxMode::Write)), card_(tx_, assets::cardSelectSql()),
          update_(tx_, assets::itemUpdateSql())
    {
        tx_.commit();
    }

    long run(const std::vector<std::string>& ibs)
    {
        long items = 0;
        for (const std::string& ib : ibs) {
            tx_ = att_.start(fb::TxMode::Write);
            rows_.clear();
            card_.set("IB", ib);
            card_.open();
            while (card_.fetch())
                if (!fb::isNull(card_.value(std::size_t{11})))
                    rows_.push_back(card_.row());
            card_.close();
            for (const auto& row : rows_) {
                for (std::size_t k = 0; k < std::size(kWritten); ++k)
                    update_.setAt(k, row[kWritten[k]]);
                update_.execute();
                ++items;
            }
            tx_.commit();
        }
        return items;
    }

private:
    fb::Attachment& att_;
    fb::Transaction tx_;
    fb::Statement card_;
    fb::Statement update_;
    std::vector<std::vector<fb::Value>> rows_;
};

struct RunResult {
    double seconds = 0;
    double user = 0, system = 0;
    int itemsWritten = 0;
    int assetsWritten = 0;
    int invalid = 0;
    int failed = 0;
};

// Adds up the time and processor time of the runs of one kind.
class Meter {
public:
    template <typename F>
    void measure(F&& f)
    {
        const auto c0 = cpu();
        const auto t0 = Clock::now();
        f();
        r.seconds += seconds(Clock::now() - t0);
        r.user += cpu().first - c0.first;
        r.system += cpu().second - c0.second;
    }
    void add(const assets::RecomputeResult& one)
    {
        r.itemsWritten += one.itemsWritten;
        r.assetsWritten += one.assetWritten ? 1 : 0;
        r.invalid += one.status == assets::RecomputeStatus::WalkStopped ? 1 : 0;
        r.failed += one.status == assets::RecomputeStatus::WriteFailed ? 1 : 0;
    }
    RunResult r;
};

void print(const char* label, const RunResult& r, double floor)
{
    std::printf("%-44s %9.2f s  %6.2f x floor  (cpu %.2f user %.2f sys; items written %d, assets written %d, "
                "invalid %d, failed %d)\n",
                label, r.seconds, r.seconds / floor, r.user, r.system, r.itemsWritten, r.assetsWritten, r.invalid,
                r.failed);
}

}  // namespace

int main(int argc, char** argv)
{
    int assetCount = 20000;
    std::optional<fs::path> dir;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--assets" && i + 1 < argc)
            assetCount = std::atoi(argv[++i]);
        else if (a == "--dir" && i + 1 < argc)
            dir = argv[++i];
        else {
            std::cerr << "usage: bench_recompute [--assets N] [--dir DIR]\n";
            return 2;
        }
    }
    const bool temporary = !dir;
    if (temporary)
        dir = fs::temp_directory_path() / ("bench-recompute-" + std::to_string(::getpid()));

    try {
        std::optional<admin::Installation> inst;
        // The first timed recompute run is the one that changes every card.
        bench::openOrMakeDemo(inst, *dir, assetCount, false);
        const admin::AliasInfo alias = inst->aliases().front();

        // Every run starts from the untouched demo: the floor and (d) on copies
        // of it, so that no run pays for the old record versions another left.
        const fs::path floorCopy = *dir / "bench-floor.fdb";
        const fs::path everyRowCopy = *dir / "bench-every-row.fdb";
        for (const auto& p : {floorCopy, everyRowCopy}) {
            fs::remove(p);
            fs::copy_file(alias.connection, p);
        }

        // One after another, each on its own database.
        const auto mode = [&] {
            auto att = inst->attachWork(alias);
            return periodMode(att);
        }();
        auto floorAtt = fb::Attachment::attach(inst->adminParams(floorCopy.string()));
        const auto ibs = allIbs(floorAtt);
        {
            auto tr = floorAtt.start(fb::TxMode::Read);
            const long items = static_cast<long>(*fb::toInt(*fb::selectValue(tr, "SELECT COUNT(*) FROM OSKART")));
            std::printf("%zu assets, %ld items, periods in %s\n", ibs.size(), items,
                        mode == assets::PeriodMode::Months ? "months" : "days");
        }
        Meter a;
        long floorItems = 0;
        {
            Floor floorLoop(floorAtt);
            a.measure([&] { floorItems = floorLoop.run(ibs); });
        }
        floorAtt.drop();
        const double floor = a.r.seconds;
        std::printf("%-44s %9.2f s                 (cpu %.2f user %.2f sys; items written %ld)\n",
                    "(a) floor: SELECT + UPDATE every item", floor, a.r.user, a.r.system, floorItems);
        std::fflush(stdout);

        // The whole loop as the window runs it.
        const auto allCards = [&](fb::Attachment& att) {
            Meter m;
            m.measure([&] {
                CountingMessages messages;
                const auto sum = assets::recomputeAllCards(att, mode, messages);
                m.r.itemsWritten = sum.itemsWritten;
                m.r.assetsWritten = sum.assetsWritten;
                m.r.invalid = sum.invalid;
                m.r.failed = sum.failed;
            });
            return m.r;
        };
        RunResult b, c;
        {
            auto mainAtt = inst->attachWork(alias);
            b = allCards(mainAtt);
            print("(b) Sredi sve kartice, first run", b, floor);
            std::fflush(stdout);
            c = allCards(mainAtt);
            print("(c) Sredi sve kartice, nothing changed", c, floor);
            std::fflush(stdout);
        }
        Meter d;
        {
            auto everyRowAtt = fb::Attachment::attach(inst->adminParams(everyRowCopy.string()));
            {
                assets::CardRecomputer everyRow(everyRowAtt, mode);
                everyRow.setCommitEveryRow(true);
                d.measure([&] {
                    for (const auto& ib : allIbs(everyRowAtt))
                        d.add(everyRow.recompute(ib));
                });
            }
            print("(d) first run, commit after every item", d.r, floor);
            everyRowAtt.drop();
        }
        const double bs = b.seconds, cs = c.seconds, ds = d.r.seconds;
        std::printf("ratios: b/a %.2f (goal <= 1.0), c/a %.2f (goal <= 0.3), d/a %.2f\n", bs / floor, cs / floor,
                    ds / floor);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_recompute: %s\n", e.what());
        if (temporary)
            fs::remove_all(*dir);
        return 1;
    }
    if (temporary)
        fs::remove_all(*dir);
    return 0;
}
