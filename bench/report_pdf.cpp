// A 10,000-row list report to PDF through the report engine, against a floor
// measured in the same run.
//
//   bench_report_pdf [--rows N] [--runs R]
//
// (a) floor: the same texts at the same positions, drawn directly with
//     QPainter into a QPdfWriter (the positions are taken from the engine's
//     laid-out pages, so the floor does no layout of its own);
// (b) the engine: reading the dataset, laying out bands and pages, and
//     writing the PDF.
// Each is run R times (3); the best time counts. Goal: (b) <= 2 x (a).

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "db/memdataset.h"
#include "pdffloor.h"
#include "reports/engine/reportdocument.h"
#include "reports/engine/reportengine.h"

using namespace os;
using namespace os::reports;
using os::bench::drawFloor;
using Clock = std::chrono::steady_clock;

namespace {

// Turns a steady-clock interval into fractional seconds, so the timings below can be compared with
// std::min.
double seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// Builds a control for the given band with its top fixed at 2 and auto-sizing off, appends it to
// d.controls, and returns a reference to the stored element. Callers set their extra fields, such
// as text, field or mask, right away, before the next add can grow the vector and move the
// element.
ControlDef& add(ReportDefinition& d, const QString& band, ControlClass cls, const QString& name, int left, int width)
{
    ControlDef c;
    c.name = name;
    c.cls = cls;
    c.parentBand = band;
    c.left = left;
    c.top = 2;
    c.width = width;
    c.autoSize = false;
    d.controls.push_back(c);
    return d.controls.back();
}

// Appends a band in the same way as add. The returned reference is unused here, because each
// band's controls are linked to it by name through parentBand.
BandDef& band(ReportDefinition& d, const QString& name, BandType type, int height)
{
    BandDef b;
    b.name = name;
    b.type = type;
    b.height = height;
    d.bands.push_back(b);
    return d.bands.back();
}

// The list of assets: header with captions, one detail line per asset with
// number, name, date and amount, page numbers, the total at the end.
ReportDefinition listDefinition()
{
    // Page header captions and detail fields share the same left and width pairs (0/80, 90/300,
    // 400/80, 520/110), so each value sits under its caption.
    ReportDefinition d;
    d.page.name = "rptLista";
    d.page.title = "Lista osnovnih sredstava";
    d.page.masterDataset.name = "qryOS";
    d.page.font.name = "DejaVu Sans";
    d.page.font.size = 8;
    band(d, "bPH", BandType::PageHeader, 22);
    add(d, "bPH", ControlClass::Label, "l1", 0, 80).text = "Inv. broj";
    add(d, "bPH", ControlClass::Label, "l2", 90, 300).text = "Naziv";
    add(d, "bPH", ControlClass::Label, "l3", 400, 80).text = "Datum";
    add(d, "bPH", ControlClass::Label, "l4", 520, 110).text = "Iznos";
    band(d, "bDet", BandType::Detail, 16);
    add(d, "bDet", ControlClass::DBText, "d1", 0, 80).data.field = "IB";
    add(d, "bDet", ControlClass::DBText, "d2", 90, 300).data.field = "NAZIV";
    add(d, "bDet", ControlClass::DBText, "d3", 400, 80).data.field = "DATUM";
    auto& amount = add(d, "bDet", ControlClass::DBText, "d4", 520, 110);
    amount.data.field = "IZNOS";
    amount.mask = "###,###,##0.00";
    amount.alignment = Alignment::Right;
    band(d, "bPF", BandType::PageFooter, 20);
    add(d, "bPF", ControlClass::SysData, "s1", 300, 100).text = "Strana ";
    band(d, "bSum", BandType::Summary, 20);
    add(d, "bSum", ControlClass::Label, "t1", 0, 80).text = "Ukupno";
    auto& total = add(d, "bSum", ControlClass::Expr, "t2", 520, 110);
    total.text = "SUM(IZNOS)";
    total.mask = "###,###,##0.00";
    total.alignment = Alignment::Right;
    return d;
}

// Declares the four fields before open() and then appends each record with its values in the same
// order as the fields.
void fill(db::MemDataset& ds, int rows)
{
    ds.addField("IB", db::FieldType::String, 10);
    ds.addField("NAZIV", db::FieldType::String, 60);
    ds.addField("DATUM", db::FieldType::Date);
    ds.addField("IZNOS", db::FieldType::Decimal, 0, 2);
    ds.open();
    const char* names[] = {"Kancelarijski sto", "Stolica okretna", "Racunar", "Monitor 24\"", "Ormar za dokumenta",
                           "Klima uredjaj", "Automobil", "Server", "Stampac laserski", "Telefon"};
    for (int i = 0; i < rows; ++i) {
        // The day is kept at 28 or below, so every month gives a valid date. For example, i = 13
        // gives year 2020 + 1, month 1 + 1 and day 1 + 13, which is 2021-02-14.
        const fb::Date date{std::chrono::year(2020 + i % 6), std::chrono::month(1 + i % 12),
                            std::chrono::day(1 + i % 28)};
        // For i = 13, the record is IB "100013", the name "Racunar 13" and the amount 13 × 12345 =
        // 160485 at scale 2, which is 1604.85. The 64-bit product cannot overflow for large row
        // counts, and the modulo keeps amounts below 100,000.00.
        ds.appendRecord({fb::Value{std::to_string(100000 + i)},
                         fb::Value{std::string(names[i % 10]) + " " + std::to_string(i)}, fb::Value{date},
                         fb::Value{fb::Decimal{static_cast<std::int64_t>(i) * 12345 % 10000000, 2}}});
    }
}


}  // namespace

int main(int argc, char** argv)
{
    int rows = 10000;
    int runs = 3;
    // Arguments are read as flag and value pairs. An unknown flag is skipped together with the
    // word after it, and a trailing argument with no value is ignored.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--rows"))
            rows = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--runs"))
            runs = std::atoi(argv[i + 1]);
    }
    // Falls back to the offscreen platform so that QGuiApplication can start without a display,
    // while a platform already set in the environment is kept.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    db::MemDataset data;
    fill(data, rows);
    const ReportDefinition def = listDefinition();

    // The large starting values make the first run's time the minimum.
    double best = 1e100, floorBest = 1e100, layoutBest = 1e100;
    int pages = 0;
    qint64 engineBytes = 0, floorBytes = 0;
    for (int r = 0; r < runs; ++r) {
        const QString file = dir.filePath(QStringLiteral("engine%1.pdf").arg(r));
        // The clock starts before the engine is constructed, so (b) covers setup, prepare and
        // writing. t1 separates the prepare step, reported as laying out.
        const auto t0 = Clock::now();
        ReportEngine engine(def);
        engine.setDataset(QStringLiteral("qryOS"), &data);
        const bool prepared = engine.prepare();
        const auto t1 = Clock::now();
        // writePdf is called only when prepare succeeded.
        if (!prepared || !engine.writePdf(file)) {
            std::fprintf(stderr, "the engine failed\n");
            return 1;
        }
        best = std::min(best, seconds(Clock::now() - t0));
        layoutBest = std::min(layoutBest, seconds(t1 - t0));
        // The page count and file sizes come from the last run, not the best one.
        pages = engine.pageCount();
        engineBytes = QFileInfo(file).size();

        const QString floorFile = dir.filePath(QStringLiteral("floor%1.pdf").arg(r));
        const auto f0 = Clock::now();
        // The floor draws the engine's already laid-out document, so its time includes no layout.
        // Both PDF files stay in the temporary directory until it is removed on exit.
        if (!drawFloor(engine.document(), floorFile)) {
            std::fprintf(stderr, "the floor failed\n");
            return 1;
        }
        floorBest = std::min(floorBest, seconds(Clock::now() - f0));
        floorBytes = QFileInfo(floorFile).size();
    }
    std::printf("rows %d, pages %d, best of %d runs\n", rows, pages, runs);
    std::printf("(a) floor, QPainter into QPdfWriter: %.3f s (%lld bytes)\n", floorBest,
                static_cast<long long>(floorBytes));
    std::printf("(b) report engine to PDF:           %.3f s (%lld bytes)\n", best, static_cast<long long>(engineBytes));
    std::printf("    of which laying out (best run):  %.3f s\n", layoutBest);
    std::printf("ratio (b)/(a): %.2f (goal <= 2.00)\n", best / floorBest);
    return 0;
}
