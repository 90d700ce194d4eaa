// Opening the asset list in the grid's model against the Firebird layer on
// the same statement, measured in the same run.
//
//   bench_list_open [--assets N] [--dir DIR] [--runs R]
//
// Without --dir a demo installation of N assets (100,000) is made in a temp
// folder and removed at the end; with --dir the installation there is used,
// or made there when the folder is empty or missing (and kept).
//
// (a) first screen: the model holds the first 100 rows (dataset opened, grid
//     shown) vs the layer preparing the statement and fetching 100 rows;
//     goal <= 2x;
// (b) all rows: the model reads the whole list as the view asks for it vs
//     the layer's fetch of every row; goal <= 1.5x;
// (c) peak memory of the process (VmHWM) with every row in the model;
//     goal < 300 MB.
// Each time is the median of R runs (5), after one warm-up run of each.

#include <QApplication>
#include <QString>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "benchdemo.h"
#include "admin/demodata.h"
#include "admin/installation.h"
#include "db/datasetsql.h"
#include "db/field.h"
#include "fb/statement.h"
#include "fb/transaction.h"
#include "forms/dbgrid.h"

namespace fs = std::filesystem;
using namespace os;
using Clock = std::chrono::steady_clock;

namespace {

// The asset list of the register window: OS with its book group's name and
// the computed values, ordered by inventory number.
const char* kAssetList =
    "SELECT O.IB, O.NAZIV, O.KOM, O.NABVRED, O.OTPVRED, O.P_OTPVRED, "
    "(O.KOM - O.KOMRASHOD) * O.NABVRED AS UKUPNABVRED, "
    "(O.KOM - O.KOMRASHOD) * O.NABVRED - O.OTPVRED AS SADVRED, "
    "(O.KOM - O.KOMRASHOD) * O.NABVRED - O.P_OTPVRED AS P_SADVRED, "
    "A.NAZIV AS AMGNAZIV, O.DATNAB, O.AMG, O.AMGPID "
    "FROM OS O LEFT JOIN AMG A ON O.AMG = A.AMGID ORDER BY O.IB";

constexpr int kFirstScreen = 100;

double ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// A value of /proc/self/status in MB ("VmHWM", "VmRSS").
double statusMb(const char* name)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string key = std::string(name) + ":";
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0)
            return std::atof(line.c_str() + key.size()) / 1024.0;
    return 0;
}

// The layer alone: prepare, open and fetch rows (all when limit is 0),
// reading every value as the dataset does.
long layerFetch(fb::Attachment& att, int limit)
{
    fb::Transaction tr(att, fb::TxMode::Read);
    fb::Statement st(tr, kAssetList);
    st.open();
    long n = 0;
    std::size_t touched = 0;
    while ((limit == 0 || n < limit) && st.fetch()) {
        const auto& row = st.row();
        touched += row.size();
        ++n;
    }
    st.close();
    tr.commit();
    return touched > 0 ? n : 0;
}

// The list window's grid over a dataset of the asset list.
struct AssetGrid {
    db::SqlDataset ds;
    forms::DbGrid grid;

    explicit AssetGrid(fb::Attachment& att) : ds(att)
    {
        ds.setSelectSql(kAssetList);
        ds.setPacketSize(kFirstScreen);
        for (const char* money : {"NABVRED", "OTPVRED", "P_OTPVRED", "UKUPNABVRED", "SADVRED", "P_SADVRED"})
            ds.defineField(money).setDisplayFormat("###,###,##0.00");
        ds.defineField("DATNAB").setDisplayFormat("dd.MM.yyyy");
        const std::pair<const char*, const char*> columns[] = {
            {"IB", nullptr},
            {"NAZIV", "Naziv"},
            {"KOM", "Kolicina"},
            {"NABVRED", "Nabavna vred."},
            {"UKUPNABVRED", "Ukupna nabavna vred."},
            {"OTPVRED", "Knjig. otpisana vred."},
            {"SADVRED", "Sadasnja knjig. vred."},
            {"AMG", "Amg ID"},
            {"AMGNAZIV", "Amortizaciona grupa"},
            {"AMGPID", "Por.a.g"},
            {"DATNAB", "Dat.nabavke"},
        };
        for (const auto& [field, title] : columns)
            grid.addColumn(field, title ? QString::fromUtf8(title) : QString(), 90);
        grid.setReadOnly(true);
        grid.setDataset(&ds);
        grid.resize(1000, 700);
        grid.show();
        QApplication::processEvents();
    }
};

double timeFirstScreen(fb::Attachment& att, double* paintMs)
{
    AssetGrid g(att);
    const auto t0 = Clock::now();
    g.ds.open();
    const auto t1 = Clock::now();
    if (g.grid.datasetModel()->rowCount() < kFirstScreen)
        std::fprintf(stderr, "first screen has only %d rows\n", g.grid.datasetModel()->rowCount());
    g.grid.viewport()->repaint();
    if (paintMs)
        *paintMs = ms(Clock::now() - t1);
    return ms(t1 - t0);
}

double timeAllRows(fb::Attachment& att, std::unique_ptr<AssetGrid>* keep)
{
    auto g = std::make_unique<AssetGrid>(att);
    forms::DatasetModel* m = g->grid.datasetModel();
    const auto t0 = Clock::now();
    g->ds.open();
    // As the view asks: one packet at a time.
    while (m->canFetchMore({}))
        m->fetchMore({});
    const double t = ms(Clock::now() - t0);
    if (keep)
        *keep = std::move(g);
    return t;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    int assetCount = 100000;
    int runs = 5;
    std::optional<fs::path> dir;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--assets" && i + 1 < argc)
            assetCount = std::atoi(argv[++i]);
        else if (a == "--dir" && i + 1 < argc)
            dir = fs::path(argv[++i]);
        else if (a == "--runs" && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else {
            std::fprintf(stderr, "usage: bench_list_open [--assets N] [--dir DIR] [--runs R]\n");
            return 2;
        }
    }
    const bool temporary = !dir;
    if (temporary)
        dir = fs::temp_directory_path() / ("bench-list-open-" + std::to_string(::getpid()));

    int rc = 0;
    try {
        std::optional<admin::Installation> inst;
        bench::openOrMakeDemo(inst, *dir, assetCount, true);
        auto att = inst->attachWork(inst->aliases().front());
        const long total = layerFetch(att, 0);  // also warms the page cache
        std::printf("Asset list: %ld rows, %d runs each\n", total, runs);
        if (total < kFirstScreen)
            throw std::runtime_error("the asset list has fewer rows than one screen");
        timeFirstScreen(att, nullptr);  // warm-up of the model's side

        // (a) first screen.
        std::vector<double> layerFirst, modelFirst, paint;
        // Which side goes first alternates from run to run.
        for (int r = 0; r < runs; ++r) {
            const auto layer = [&] {
                auto t0 = Clock::now();
                layerFetch(att, kFirstScreen);
                layerFirst.push_back(ms(Clock::now() - t0));
            };
            const auto model = [&] {
                double p = 0;
                modelFirst.push_back(timeFirstScreen(att, &p));
                paint.push_back(p);
            };
            if (r % 2 == 0) {
                layer();
                model();
            } else {
                model();
                layer();
            }
        }
        const double lf = median(layerFirst), mf = median(modelFirst);
        std::printf("(a) first %d rows: layer %.2f ms, model %.2f ms (then painting the screen %.2f ms)\n",
                    kFirstScreen, lf, mf, median(paint));
        std::printf("    ratio model/layer %.2f (goal <= 2.00) %s\n", mf / lf, mf / lf <= 2.0 ? "ok" : "MISSED");

        // (b) all rows.
        std::vector<double> layerAll, modelAll;
        for (int r = 0; r < runs; ++r) {
            const auto layer = [&] {
                auto t0 = Clock::now();
                layerFetch(att, 0);
                layerAll.push_back(ms(Clock::now() - t0));
            };
            if (r % 2 == 0)
                layer();
            modelAll.push_back(timeAllRows(att, nullptr));
            if (r % 2 == 1)
                layer();
        }
        const double la = median(layerAll), ma = median(modelAll);
        std::printf("(b) all %ld rows: layer %.1f ms, model %.1f ms\n", total, la, ma);
        std::printf("    ratio model/layer %.2f (goal <= 1.50) %s\n", ma / la, ma / la <= 1.5 ? "ok" : "MISSED");

        // (c) memory with every row loaded.
        std::unique_ptr<AssetGrid> loaded;
        timeAllRows(att, &loaded);
        const double hwm = statusMb("VmHWM");
        std::printf("(c) all %d rows in the model: VmRSS %.1f MB, VmHWM %.1f MB (goal < 300) %s\n",
                    loaded->grid.datasetModel()->rowCount(), statusMb("VmRSS"), hwm, hwm < 300 ? "ok" : "MISSED");
        loaded.reset();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_list_open: %s\n", e.what());
        rc = 1;
    }
    if (temporary) {
        std::error_code ec;
        fs::remove_all(*dir, ec);
    }
    return rc;
}
