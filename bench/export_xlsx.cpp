// The asset list exported to .xlsx through the export window's code path
// against writing the same cells with libxlsxwriter directly, in one run.
//
//   bench_export_xlsx [--assets N] [--dir DIR]
//
// Without --dir a demo installation of N assets (100,000) is made in a temp
// folder and removed at the end; with --dir the installation there is used,
// or made there when the folder is empty or missing (and kept).
//
// Baseline: the Firebird layer fetches the list and every value goes straight
// into libxlsxwriter (constant-memory mode). Export: the list's dataset is
// opened, the export window's column list reads its rows one at a time into
// the workbook writer, which lays them out (titles, formats, sum row, fitted
// widths). Goal: export at most 1.5 x the baseline; peak memory (VmHWM)
// printed, goal < 300 MB.

#include <xlsxwriter.h>

#include <QApplication>
#include <QString>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <unistd.h>

#include "benchdemo.h"
#include "admin/installation.h"
#include "db/datasetsql.h"
#include "db/field.h"
#include "fb/statement.h"
#include "fb/transaction.h"
#include "reports/export/xlsxexport.h"
#include "reports/export/exportcolumns.h"

namespace fs = std::filesystem;
using namespace os;
using bench::Clock;
using bench::seconds;
using bench::statusMb;

namespace {

// The register window's asset list.
const char* kAssetList =
    "SELECT O.IB, O.NAZIV, O.KOM, O.NABVRED, O.OTPVRED, O.P_OTPVRED, "
    "(O.KOM - O.KOMRASHOD) * O.NABVRED AS UKUPNABVRED, "
    "(O.KOM - O.KOMRASHOD) * O.NABVRED - O.OTPVRED AS SADVRED, "
    "(O.KOM - O.KOMRASHOD) * O.NABVRED - O.P_OTPVRED AS P_SADVRED, "
    "A.NAZIV AS AMGNAZIV, O.DATNAB, O.AMG, O.AMGPID "
    "FROM OS O LEFT JOIN AMG A ON O.AMG = A.AMGID ORDER BY O.IB";

long direct(fb::Attachment& att, const std::string& path)
{
    lxw_workbook_options o{};
    o.constant_memory = LXW_TRUE;
    lxw_workbook* wb = workbook_new_opt(path.c_str(), &o);
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Tabela");
    lxw_format* money = workbook_add_format(wb);
    format_set_num_format(money, "#,##0.00#");
    lxw_format* date = workbook_add_format(wb);
    format_set_num_format(date, "dd.mm.yyyy");
    fb::Transaction tr(att, fb::TxMode::Read);
    fb::Statement st(tr, kAssetList);
    st.open();
    for (std::size_t c = 0; c < st.columnCount(); ++c)
        worksheet_write_string(ws, 0, static_cast<lxw_col_t>(c), st.columns()[c].name.c_str(), nullptr);
    lxw_row_t row = 1;
    while (st.fetch()) {
        for (std::size_t c = 0; c < st.columnCount(); ++c) {
            const fb::Value& v = st.value(c);
            const auto col = static_cast<lxw_col_t>(c);
            if (const auto* s = std::get_if<std::string>(&v)) {
                worksheet_write_string(ws, row, col, s->c_str(), nullptr);
            } else if (const auto* d = std::get_if<fb::Date>(&v)) {
                lxw_datetime dt{static_cast<int>(d->year()), static_cast<int>(static_cast<unsigned>(d->month())),
                                static_cast<int>(static_cast<unsigned>(d->day())), 0, 0, 0};
                worksheet_write_datetime(ws, row, col, &dt, date);
            } else if (const auto* n = std::get_if<fb::Decimal>(&v)) {
                double p = 1;
                for (int i = 0; i < n->scale; ++i)
                    p *= 10;
                worksheet_write_number(ws, row, col, static_cast<double>(n->value) / p, money);
            } else if (const auto* i = std::get_if<std::int64_t>(&v)) {
                worksheet_write_number(ws, row, col, static_cast<double>(*i), nullptr);
            }
        }
        ++row;
    }
    st.close();
    tr.commit();
    workbook_close(wb);
    return static_cast<long>(row) - 1;
}

long throughWindow(fb::Attachment& att, const QString& path)
{
    db::SqlDataset ds(att);
    ds.setSelectSql(kAssetList);
    for (const char* money : {"NABVRED", "OTPVRED", "P_OTPVRED", "UKUPNABVRED", "SADVRED", "P_SADVRED"})
        ds.defineField(money).setDisplayFormat("###,###,##0.00");
    ds.defineField("DATNAB").setDisplayFormat("dd.MM.yyyy");
    ds.open();
    reports::exporting::ExportColumnList list;
    list.fill(ds, {}, true);
    auto reader = list.reader(ds);
    long rows = 0;
    reports::exporting::XlsxLayout layout;
    layout.sheetName = QStringLiteral("Setup exporta u ... Osnovna sredstva");
    layout.headerLines = {QStringLiteral("Demo preduzece"), QString()};
    QString error;
    const auto next = [&](reports::exporting::ExportRow& row) {
        const auto step = reader->next(row);
        rows += step == reports::exporting::RowStep::Row;
        return step;
    };
    if (!reports::exporting::writeXlsx(reader->columns(), next, layout, path, &error))
        throw std::runtime_error(error.toStdString());
    return rows;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    bench::stopSignals();
    QApplication app(argc, argv);
    bench::DemoArgs args;
    if (!bench::parseDemoArgs(argc, argv, "bench_export_xlsx", false, args))
        return 2;
    int rc = 0;
    try {
        std::optional<admin::Installation> inst;
        bench::openOrMakeDemo(inst, *args.dir, args.assets, true);
        bench::checkStop();
        auto att = inst->attachWork(inst->aliases().front());
        const fs::path out = fs::temp_directory_path() / ("bench-export-" + std::to_string(::getpid()));
        fs::create_directories(out);
        direct(att, (out / "warm.xlsx").string());  // warms the page cache
        const double before = statusMb("VmHWM");

        auto t0 = Clock::now();
        const long n0 = direct(att, (out / "direct.xlsx").string());
        const double base = seconds(Clock::now() - t0);
        bench::checkStop();
        t0 = Clock::now();
        const long n1 = throughWindow(att, QString::fromStdString((out / "export.xlsx").string()));
        const double exp = seconds(Clock::now() - t0);

        std::printf("Rows: %ld (direct), %ld (export)\n", n0, n1);
        std::printf("libxlsxwriter directly: %.2f s (%.1f MB)\n", base,
                    fs::file_size(out / "direct.xlsx") / 1048576.0);
        std::printf("export window's path:   %.2f s (%.1f MB)\n", exp,
                    fs::file_size(out / "export.xlsx") / 1048576.0);
        std::printf("ratio export/direct %.2f (goal <= 1.50) %s\n", exp / base, exp / base <= 1.5 ? "ok" : "MISSED");
        const double peak = statusMb("VmHWM");
        std::printf("peak memory %.0f MB (before the measured runs %.0f MB; goal < 300) %s\n", peak, before,
                    peak < 300 ? "ok" : "MISSED");
        fs::remove_all(out);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_export_xlsx: %s\n", e.what());
        rc = 1;
    }
    if (args.temporary)
        fs::remove_all(*args.dir);
    return rc;
}
