// The asset state on a past day on a demo installation, against floors
// measured in the same run.
//
//   bench_state_report [--assets N] [--dir DIR] [--runs R]
//
// (a) floor: one set-based statement selecting the same values over the
//     same data (the latest kept card item on or before the day for every
//     asset), all rows fetched;
// (b) the state's memory table filled (before layout), as the window and
//     os-admin fill it. Goal: (b) <= 3 x (a).
// (c) floor: the texts of the laid-out pages drawn directly with QPainter
//     into a QPdfWriter (only the drawing timed);
// (d) report 266 over the table to PDF: layout and drawing, page by page as
//     printing does. Goal: (d) <= 2 x (c).
// Peak memory (VmHWM) at the end; goal under 500 MB.
//
// The demo (N assets, 100,000 unless told, three years of documents) is made
// in DIR once and reused.

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>

#include "benchdemo.h"
#include "db/memdataset.h"
#include "fb/statement.h"
#include "fb/transaction.h"
#include "reports/core/assetreports.h"
#include "reports/engine/parser.h"
#include "pdffloor.h"
#include "reports/engine/reportdocument.h"
#include "reports/engine/reportengine.h"
#include "reports/engine/reportsource.h"

using namespace os;
using namespace os::reports;
using bench::Clock;
using bench::seconds;
using bench::statusMb;

namespace {

// The same values in one statement: no joins to the registers, nothing kept.
long floorStatement(fb::Attachment& work, const QDate& day)
{
    auto tr = work.start(fb::TxMode::Read);
    fb::Statement st(tr,
                     "SELECT OS.IB, OS.NAZIV, COALESCE((COALESCE(C.KOL, 0) - COALESCE(C.RASHKOL, 0)) * C.NABVRED, 0),"
                     " COALESCE(C.OTPVRED, 0)"
                     " FROM OS LEFT JOIN OSKART C ON C.OSKARTID = (SELECT FIRST 1 K.OSKARTID"
                     "   FROM OSKART K JOIN OSDOK D ON D.VRDOK = K.VRDOK AND D.BRDOK = K.BRDOK"
                     "   WHERE K.IB = OS.IB AND D.DATUM <= :D AND K.VRDOK + 0 IN (200, 203, 204, 208, 210)"
                     "   ORDER BY D.DATUM DESC, K.VRDOK DESC, K.BRDOK DESC, K.OSKARTID DESC)");
    st.set("D", fb::Value{fb::Date{std::chrono::year{day.year()}, std::chrono::month{unsigned(day.month())},
                                   std::chrono::day{unsigned(day.day())}}});
    st.open();
    long rows = 0;
    while (st.fetch())
        ++rows;
    st.close();
    tr.commit();
    return rows;
}


// Everything measured; the connections are closed when it returns.
int measure(const bench::DemoArgs& args)
{
    const int runs = args.runs;
    QTemporaryDir tmp;
    std::optional<admin::Installation> inst;
    bench::openOrMakeDemo(inst, *args.dir, args.assets, true);
    bench::checkStop();
    auto work = inst->attachWork(inst->aliases().front());
    auto config = inst->attachConfig();
    const QDate day(QDate::currentDate().year() - 1, 6, 30);

    // (a) and (b).
    double floorBest = 1e100, fillBest = 1e100;
    long rows = 0;
    db::MemDataset table;
    defineStateTable(table);
    table.open();
    StateOptions o;
    o.day = day;
    for (int r = 0; r < runs; ++r) {
        bench::checkStop();
        const auto a0 = Clock::now();
        rows = floorStatement(work, day);
        floorBest = std::min(floorBest, seconds(Clock::now() - a0));
        const auto b0 = Clock::now();
        fillStateTable(work, o, table);
        fillBest = std::min(fillBest, seconds(Clock::now() - b0));
    }
    std::printf("assets %ld, state on %s, best of %d runs\n", rows, qPrintable(day.toString("dd.MM.yyyy")), runs);
    std::printf("(a) floor, one set-based statement:  %.3f s\n", floorBest);
    std::printf("(b) the state's memory table filled: %.3f s (%d rows)\n", fillBest, table.rowCount());
    std::printf("ratio (b)/(a): %.2f (goal <= 3.00)\n", fillBest / floorBest);
    std::fflush(stdout);

    // (c) and (d): report 266 as stored by the installation.
    const auto stored = readStoredReport(config, kStateReport, true);
    if (!stored) {
        std::fprintf(stderr, "report 266 is not in the installation\n");
        return 1;
    }
    ParseContext pc;
    pc.hasExternalDataset = [](const ComponentRef& ref) {
        return ref.text().compare(QLatin1String(kStateTable), Qt::CaseInsensitive) == 0;
    };
    auto parsed = ReportParser(pc).parse(stored->records());
    if (!parsed.ok) {
        std::fprintf(stderr, "report 266 does not parse\n");
        return 1;
    }
    ReportDefinition def = parsed.definition;
    adjustStateReport(def, o);
    // The company's header comes from its own small query.
    db::MemDataset firma;
    firma.addField("NAZIV", db::FieldType::String, 50);
    firma.addField("PIB", db::FieldType::String, 20);
    firma.open();
    firma.appendRecord({fb::Value{std::string("Demo d.o.o.")}, fb::Value{std::string("100000001")}});

    double pdfBest = 1e100, drawBest = 1e100;
    int pages = 0;
    for (int r = 0; r < runs; ++r) {
        bench::checkStop();
        const QString file = tmp.filePath(QStringLiteral("state%1.pdf").arg(r));
        ReportEngine engine(def);
        engine.setDataset(QString::fromLatin1(kStateTable), &table);
        engine.setDataset(QStringLiteral("qryFirma"), &firma);
        const auto d0 = Clock::now();
        if (!engine.streamPdf(file)) {
            std::fprintf(stderr, "the engine failed\n");
            return 1;
        }
        pdfBest = std::min(pdfBest, seconds(Clock::now() - d0));
        pages = engine.pageCount();
        QFile::remove(file);
        // The floor draws the same pages' texts as the engine hands them
        // over; only the drawing is timed.
        double drawing = 0;
        {
            const QString floorFile = tmp.filePath(QStringLiteral("floor%1.pdf").arg(r));
            bench::PdfFloor floor(floorFile);
            const bool streamed = engine.streamPages([&](const ReportDocument& doc, int) {
                const auto c0 = Clock::now();
                floor.page(doc, static_cast<int>(doc.pages.size()) - 1);
                drawing += seconds(Clock::now() - c0);
            });
            const auto e0 = Clock::now();
            if (!streamed || !floor.end()) {
                std::fprintf(stderr, "the floor failed\n");
                return 1;
            }
            drawing += seconds(Clock::now() - e0);
            QFile::remove(floorFile);
        }
        drawBest = std::min(drawBest, drawing);
    }
    std::printf("pages %d\n", pages);
    std::printf("(c) floor, QPainter into QPdfWriter: %.3f s\n", drawBest);
    std::printf("(d) report 266 to PDF:               %.3f s (laid out and written page by page)\n", pdfBest);
    std::printf("ratio (d)/(c): %.2f (goal <= 2.00)\n", pdfBest / drawBest);
    const double hwm = statusMb("VmHWM");
    std::printf("peak memory VmHWM %.1f MB (goal < 500) %s\n", hwm, hwm < 500 ? "ok" : "OVER");
    return 0;
}
}  // namespace

int main(int argc, char** argv)
{
    bench::stopSignals();
    bench::DemoArgs args;
    if (!bench::parseDemoArgs(argc, argv, "bench_state_report", true, args))
        return 2;
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    int rc = 0;
    try {
        rc = measure(args);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_state_report: %s\n", e.what());
        rc = 1;
    }
    if (args.temporary)
        std::filesystem::remove_all(*args.dir);
    return rc;
}
