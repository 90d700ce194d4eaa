/*
 * Runs the report engine end to end on definitions built in code. Definition adds bands and
 * controls at fixed pixel positions, and Assets fills an in-memory master dataset. Each test hands
 * both to a ReportEngine, calls prepare() or one of the stream functions, and checks the
 * plain-text export, page items, warnings, or PDF and image output. Text checks compare the export
 * line by line after trimming, and pages are split on form feeds. Every test first makes sure a
 * QGuiApplication exists, because layout measures fonts.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPdfWriter>

#include <functional>

#include "db/memdataset.h"
#include "fixtures/pdftext.h"
#include "reports/engine/reportdocument.h"
#include "reports/engine/reportengine.h"
#include "support/qtapp.h"
#include "support/testenv.h"

using namespace os::reports;
namespace db = os::db;
namespace fb = os::fb;

namespace {

// Definitions written in code: bands and controls with the defaults of a
// new record, placed by the test.
class Definition {
public:
    // The definition being built. Tests also read and change it directly before passing it to
    // ReportEngine.
    ReportDefinition d;

    // Every definition starts with a page named "rep", which a masterControl can name to mean the
    // whole report. Its title is "Popis", which a ReportTitle system field prints.
    Definition()
    {
        d.page.name = "rep";
        d.page.title = "Popis";
        d.page.font.name = "DejaVu Sans";
        d.page.font.size = 9;
    }
    // Appends a band of the given type and pixel height and returns the stored copy, so the
    // caller's changes land in the definition.
    BandDef& band(const QString& name, BandType type, int height, BandClass cls = BandClass::Band)
    {
        BandDef b;
        b.name = name;
        b.type = type;
        b.cls = cls;
        b.height = height;
        d.bands.push_back(b);
        return d.bands.back();
    }
    // Controls start with autoSize and wordWrap off, so the given width holds and text too wide
    // for it stays on one line. The default width is 120.
    ControlDef& control(const QString& band, ControlClass cls, const QString& name, int left, int top, int width = 120)
    {
        ControlDef c;
        c.name = name;
        c.cls = cls;
        c.parentBand = band;
        c.left = left;
        c.top = top;
        c.width = width;
        c.autoSize = false;
        c.wordWrap = false;
        d.controls.push_back(c);
        return d.controls.back();
    }
    ControlDef& label(const QString& band, const QString& text, int left, int top = 2)
    {
        // Names are built from the current control count, so the first control is "lbl0", the next
        // "db1", and each name in one definition differs.
        auto& c = control(band, ControlClass::Label, "lbl" + QString::number(d.controls.size()), left, top);
        c.text = text;
        return c;
    }
    ControlDef& field(const QString& band, const QString& field, int left, const QString& dataset = {})
    {
        auto& c = control(band, ControlClass::DBText, "db" + QString::number(d.controls.size()), left, 2);
        // An empty dataset name leaves the field reading the report's master dataset, as the
        // detail fields of listReport rely on.
        c.data.dataset.name = dataset;
        c.data.field = field;
        return c;
    }
    ControlDef& expr(const QString& band, const QString& text, int left, const QString& mask = {})
    {
        auto& c = control(band, ControlClass::Expr, "ex" + QString::number(d.controls.size()), left, 2);
        c.text = text;
        c.mask = mask;
        return c;
    }
    ControlDef& sys(const QString& band, SystemData what, const QString& leading, int left)
    {
        auto& c = control(band, ControlClass::SysData, "sys" + QString::number(d.controls.size()), left, 2);
        c.sysData = what;
        // The leading text prints before the system value; "Strana " before the page number gives
        // "Strana 1".
        c.text = leading;
        return c;
    }
};

// Assets: group, inventory number, name, amount.
struct Assets {
    // Four fields, in the order add() appends values. IZNOS is a decimal with two places.
    db::MemDataset ds;
    Assets()
    {
        ds.addField("GRUPA", db::FieldType::String, 20);
        ds.addField("IB", db::FieldType::String, 10);
        ds.addField("NAZIV", db::FieldType::String, 60);
        ds.addField("IZNOS", db::FieldType::Decimal, 0, 2);
        ds.open();
    }
    void add(const char* group, const char* ib, const char* name, std::int64_t cents)
    {
        // The amount is given in cents as a scale-2 decimal, so 10010 prints as 100.10, and
        // 123456789 prints as 1,234,567.89 under the list mask.
        ds.appendRecord({fb::Value{std::string(group)}, fb::Value{std::string(ib)}, fb::Value{std::string(name)},
                         fb::Value{fb::Decimal{cents, 2}}});
    }
};

// The text export with each line's outer blanks removed, one string.
std::string lines(const QString& text)
{
    QStringList out;
    // Trimming removes the padding at both ends of a line, but blanks between items stay, so
    // expected strings keep their inner spacing.
    for (const QString& l : text.split(u'\n'))
        out << l.trimmed();
    return out.join(u'\n').toStdString();
}

std::string joined(const QStringList& expected)
{
    // Expected lists end with "" because the export ends with a newline, which split turns into a
    // final empty line.
    return expected.join(u'\n').toStdString();
}

// The list report every test starts from: header, detail, footer, summary.
Definition listReport()
{
    // Detail columns sit at 0, 130 and 400 px, with the amount right-aligned under a grouping
    // mask. The summary sums IZNOS over all rows with the same mask. The band heights 24, 18, 20
    // and 20 feed the rows-per-page arithmetic of the paging tests.
    Definition r;
    r.d.page.masterDataset.name = "qryOS";
    r.band("bPH", BandType::PageHeader, 24);
    r.label("bPH", "POPIS SREDSTAVA", 0);
    r.band("bDet", BandType::Detail, 18);
    r.field("bDet", "IB", 0);
    r.field("bDet", "NAZIV", 130);
    auto& amount = r.field("bDet", "IZNOS", 400);
    amount.alignment = Alignment::Right;
    amount.mask = "###,###,##0.00";
    r.band("bPF", BandType::PageFooter, 20);
    r.sys("bPF", SystemData::PageNumber, "Strana ", 300);
    r.band("bSum", BandType::Summary, 20);
    r.label("bSum", "UKUPNO", 0);
    auto& total = r.expr("bSum", "SUM(IZNOS)", 400, "###,###,##0.00");
    total.alignment = Alignment::Right;
    return r;
}

class Engine : public testing::Test {
protected:
    void SetUp() override { os::test::ensureApplication<QGuiApplication>(); }
};

}  // namespace

// The group breaks on GRUPA. Its footer uses SUM and COUNT reset after each print, so group A
// shows 10010 + 20 = 10030 cents as "100.30 / 2". STR prints without the mask, hence "1234567.89"
// in the footer against "1,234,567.89" in the detail. The summary's 123466822 cents shows that
// group resets leave its own total alone.
TEST_F(Engine, GroupsPrintHeadersFootersAndExactSums)
{
    Definition r = listReport();
    auto& g = r.band("grp", BandType::GroupHeader, 20, BandClass::Group);
    g.expression = "GRUPA";
    g.footerBand = "bGF";
    r.expr("grp", "'Grupa ' + GRUPA", 0);
    r.band("bGF", BandType::GroupFooter, 20);
    auto& sum = r.expr("bGF", "'Svega ' + GRUPA + ': ' + STR(SUM(IZNOS)) + ' / ' + STR(COUNT)", 0);
    sum.width = 400;
    // Without the reset, group B's footer would carry on from A's sum and count.
    sum.resetAfterPrint = true;
    Assets a;
    a.add("A", "001", "Sto", 10010);
    a.add("A", "002", "Stolica", 20);
    a.add("B", "003", "Ormar", 123456789);
    a.add("C", "004", "Racunar", 1);
    a.add("C", "005", "Monitor", 2);

    ReportEngine e(r.d);
    e.setDataset("qryOS", &a.ds);
    ASSERT_TRUE(e.prepare());
    EXPECT_EQ(e.pageCount(), 1);
    EXPECT_EQ(lines(e.plainText()),
              joined({"POPIS SREDSTAVA", "Grupa A", "001          Sto                                100.10",
                           "002          Stolica                              0.20", "Svega A: 100.30 / 2",
                           "Grupa B", "003          Ormar                        1,234,567.89",
                           "Svega B: 1234567.89 / 1", "Grupa C", "004          Racunar                              0.01",
                           "005          Monitor                              0.02", "Svega C: 0.03 / 2",
                           "UKUPNO                                    1,234,668.22", "Strana 1", ""}))
        << e.plainText().toStdString();
    EXPECT_TRUE(e.warnings().isEmpty()) << e.warnings().join("; ").toStdString();
}

TEST_F(Engine, LongListsBreakIntoPagesWithHeadersFootersAndPageNumbers)
{
    Definition r = listReport();
    r.d.page.paperSize = paper::A5;
    Assets a;
    for (int i = 1; i <= 60; ++i)
        a.add("A", QByteArray::number(i).rightJustified(3, '0').constData(), "Sredstvo", 100 * i);
    ReportEngine e(r.d);
    e.setDataset("qryOS", &a.ds);
    ASSERT_TRUE(e.prepare());
    // A5 is 210 mm high: (794 - 2 * 37.8 - 24 - 20) / 18 rows fit on a page.
    const int perPage = static_cast<int>((210 / 25.4 * 96 - 2 * 100 / 254.0 * 96 - 24 - 20) / 18);
    const int pages = (60 + perPage - 1) / perPage;
    ASSERT_EQ(e.pageCount(), pages);
    const QString text = e.plainText();
    const QStringList pageTexts = text.split(u'\f');
    ASSERT_EQ(pageTexts.size(), pages);
    for (int p = 0; p < pages; ++p) {
        EXPECT_TRUE(pageTexts[p].contains("POPIS SREDSTAVA")) << p;
        EXPECT_TRUE(pageTexts[p].contains(QStringLiteral("Strana %1").arg(p + 1))) << p;
        // Every page but the last is full, and the last holds the remainder.
        EXPECT_EQ(pageTexts[p].count("Sredstvo"), p + 1 < pages ? perPage : 60 - perPage * (pages - 1))
            << p << text.toStdString();
    }
    EXPECT_TRUE(pageTexts.last().contains("UKUPNO")) << "the summary ends the last page";
    // 100 × (1 + … + 60) = 183000 cents, printed as 1,830.00.
    EXPECT_TRUE(text.contains("1,830.00"));
    // Nothing overlaps the page footer.
    const ReportDocument& doc = e.document();
    // The footer band's top is the page height less the bottom margin of 100/254 inch and the
    // footer's 20 px.
    const double footerTop = doc.pageSizePixels().height() - 100 / 254.0 * 96 - 20;
    for (const auto& item : doc.pages[0].items) {
        // Only detail names are checked, and the 0.01 tolerance absorbs rounding.
        if (item.kind == PageItem::Kind::Text && item.lines[0].text == "Sredstvo") {
            EXPECT_LE(item.rect.bottom(), footerTop + 0.01);
        }
    }
}

// Two columns on A5 under a column header give perColumn = (793.7 − 75.6 − 20) / 18 = 38.8, so 38
// rows per column. That is 76 rows per page, and 2 pages for 90 rows.
TEST_F(Engine, ColumnsFillTopToBottomThenLeftToRight)
{
    Definition r;
    r.d.page.masterDataset.name = "qryOS";
    r.d.page.columns = 2;
    r.d.page.paperSize = paper::A5;
    r.band("bCH", BandType::ColumnHeader, 20);
    r.label("bCH", "IB", 0);
    r.band("bDet", BandType::Detail, 18);
    r.field("bDet", "IB", 0);
    Assets a;
    for (int i = 1; i <= 90; ++i)
        a.add("A", QByteArray::number(i).rightJustified(3, '0').constData(), "x", 1);
    ReportEngine e(r.d);
    e.setDataset("qryOS", &a.ds);
    ASSERT_TRUE(e.prepare());
    const ReportDocument& doc = e.document();
    // A column is half the printable width between the side margins.
    const double columnWidth = (doc.pageSizePixels().width() - 2 * 100 / 254.0 * 96) / 2;
    const int perColumn = static_cast<int>((210 / 25.4 * 96 - 2 * 100 / 254.0 * 96 - 20) / 18);
    ASSERT_EQ(e.pageCount(), (90 + 2 * perColumn - 1) / (2 * perColumn));
    std::vector<std::pair<QString, QPointF>> seen;
    for (const auto& item : doc.pages[0].items) {
        if (item.kind == PageItem::Kind::Text)
            seen.push_back({item.lines[0].text, item.rect.topLeft()});
    }
    // Column header, the first column, the second header, the second column.
    ASSERT_EQ(seen.size(), static_cast<std::size_t>(2 + 2 * perColumn));
    EXPECT_EQ(seen[0].first, "IB");
    EXPECT_EQ(seen[1].first, "001");
    // The first column ends with row "038", so rows fill a column downward before the next column
    // starts.
    EXPECT_EQ(seen[static_cast<std::size_t>(perColumn)].first, QString::number(perColumn).rightJustified(3, u'0'));
    EXPECT_EQ(seen[static_cast<std::size_t>(perColumn + 1)].first, "IB");
    // The second header sits one column width right of the first, and its first row lines up with
    // the first column's first row.
    EXPECT_NEAR(seen[static_cast<std::size_t>(perColumn + 1)].second.x() - seen[0].second.x(), columnWidth, 0.01);
    EXPECT_DOUBLE_EQ(seen[static_cast<std::size_t>(perColumn + 2)].second.y(), seen[1].second.y());
}

// The Oznaci handler wraps each NAZIV in asterisks and suppresses printing when the result is
// "*Ormar*", so row 002 shows only its IB. The sub-detail's rows come from the callback, and its
// footer counts them through masterControl "sdKart". The disabled summary's label never appears.
TEST_F(Engine, ChildBandsSubDetailsAndHandlers)
{
    Definition r;
    r.d.page.masterDataset.name = "qryOS";
    r.band("bDet", BandType::Detail, 18).hasChild = true;
    r.field("bDet", "IB", 0);
    r.band("bChild", BandType::Child, 18, BandClass::ChildBand).parentBand = "bDet";
    r.expr("bChild", "'naziv: ' + NAZIV", 20).width = 300;
    auto& sd = r.band("sdKart", BandType::SubDetail, 16, BandClass::SubDetail);
    sd.dataset.name = "qryKart";
    sd.masterBand = "bDet";
    sd.headerBand = "bKH";
    sd.footerBand = "bKF";
    r.field("sdKart", "DOK", 40, "qryKart");
    r.band("bKH", BandType::GroupHeader, 16);
    r.label("bKH", "stavke:", 40);
    r.band("bKF", BandType::GroupFooter, 16);
    r.expr("bKF", "'stavki ' + STR(COUNT)", 40).masterControl = "sdKart";
    r.d.controls.back().resetAfterPrint = true;
    auto& hidden = r.band("bOff", BandType::Summary, 16);
    hidden.enabled = false;
    r.label("bOff", "NE SME", 0);
    auto& marked = r.field("bDet", "NAZIV", 200);
    marked.onPrint.method.name = "Oznaci";
    marked.onPrint.bound = true;

    Assets a;
    a.add("A", "001", "Sto", 1);
    a.add("A", "002", "Ormar", 1);
    db::MemDataset items;
    items.addField("DOK", db::FieldType::String, 10);
    items.open();
    // filled keeps counting across master rows, so the sub-detail rows are numbered 200/1 and
    // 200/2 for 001, and 200/3 for 002.
    int filled = 0;
    ReportHandlers handlers;
    handlers.add("Oznaci", [](ReportEvent& ev) {
        ev.value = "*" + ev.value + "*";
        ev.print = ev.value != "*Ormar*";
    });
    ReportEngine e(r.d);
    e.setDataset("qryOS", &a.ds);
    e.setDataset("qryKart", &items);
    e.setHandlers(&handlers);
    // The caller narrows the sub-detail to the master's row.
    e.setBeforeSubDetail([&](const BandDef&, db::Dataset& ds) {
        auto& mem = static_cast<db::MemDataset&>(ds);
        mem.emptyTable();
        // The callback reads the master's current row, so the master must be positioned on that
        // row when it runs. Row 001 gets two sub-detail rows, and any other row gets one.
        const int n = a.ds.fieldByName("IB").asString() == "001" ? 2 : 1;
        for (int i = 0; i < n; ++i)
            mem.appendRecord({fb::Value{"200/" + std::to_string(++filled)}});
    });
    ASSERT_TRUE(e.prepare());
    EXPECT_EQ(lines(e.plainText()),
              joined({"001                  *Sto*", "naziv: Sto", "stavke:", "200/1", "200/2", "stavki 2", "002",
                           "naziv: Ormar", "stavke:", "200/3", "stavki 1", ""}))
        << e.plainText().toStdString();
}

TEST_F(Engine, WordWrapStretchesTheBandAndPushesTheNextOne)
{
    Definition r;
    r.d.page.masterDataset.name = "qryOS";
    r.band("bDet", BandType::Detail, 18);
    auto& name = r.field("bDet", "NAZIV", 0);
    name.width = 80;
    name.wordWrap = true;
    name.autoStretch = true;
    auto& fixed = r.field("bDet", "IB", 100);
    fixed.width = 30;  // too narrow, not stretching: clipped
    Assets a;
    a.add("A", "0000000001", "Kancelarijski sto sa fiokama i policom", 1);
    a.add("A", "2", "Stolica", 1);
    ReportEngine e(r.d);
    e.setDataset("qryOS", &a.ds);
    ASSERT_TRUE(e.prepare());
    const auto& items = e.document().pages[0].items;
    // Two rows with two fields each give four items, in row order.
    ASSERT_EQ(items.size(), 4u);
    const PageItem& wrapped = items[0];
    EXPECT_GT(wrapped.lines.size(), 2u);
    EXPECT_FALSE(wrapped.clip);
    QStringList words;
    for (const auto& l : wrapped.lines)
        words << l.text;
    EXPECT_EQ(words.join(' ').toStdString(), "Kancelarijski sto sa fiokama i policom");
    EXPECT_TRUE(items[1].clip) << "text wider than a control that does not stretch is cut";
    // Fields sit 2 px below their band's top, so the second row's band starts exactly at the
    // wrapped item's bottom.
    EXPECT_DOUBLE_EQ(items[2].rect.top(), wrapped.rect.bottom() + 2) << "the next detail starts below the stretched one";
}

// With no rows, prepare() returns printIfEmpty and produces one page or none. The printed page
// shows the title "Popis" and the summary's SUM over no rows as 0.00.
TEST_F(Engine, EmptyDataPrintsOnlyWhenAsked)
{
    for (bool printIfEmpty : {false, true}) {
        Definition r = listReport();
        r.d.page.printIfEmpty = printIfEmpty;
        r.band("bTitle", BandType::Title, 20);
        r.sys("bTitle", SystemData::ReportTitle, "", 0);
        Assets a;
        ReportEngine e(r.d);
        e.setDataset("qryOS", &a.ds);
        EXPECT_EQ(e.prepare(), printIfEmpty);
        EXPECT_EQ(e.pageCount(), printIfEmpty ? 1 : 0);
        if (printIfEmpty) {
            EXPECT_EQ(lines(e.plainText()),
                      joined({"POPIS SREDSTAVA", "Popis", "UKUPNO                                            0.00",
                                   "Strana 1", ""}));
        }
    }
}

// Five broken pieces are added: an unbalanced expression, an unknown field, a missing picture
// file, a sub-detail whose dataset is never set, and a background naming no control. Each must be
// named in the warnings while prepare() still succeeds with one page.
TEST_F(Engine, MissingPiecesWarnAndDoNotStopTheReport)
{
    Definition r = listReport();
    r.expr("bSum", "SUM(IZNOS", 200);
    r.field("bDet", "NEMA", 300);
    auto& img = r.control("bSum", ControlClass::Image, "imgLogo", 0, 0);
    img.pictureFile = "nema.png";
    auto& sd = r.band("sd", BandType::SubDetail, 16, BandClass::SubDetail);
    sd.dataset.name = "qryNema";
    r.d.page.backgroundImage = "imgNema";
    Assets a;
    a.add("A", "001", "Sto", 100);
    ReportEngine e(r.d);
    e.setDataset("qryOS", &a.ds);
    ASSERT_TRUE(e.prepare());
    EXPECT_EQ(e.pageCount(), 1);
    const QString w = e.warnings().join('\n');
    for (const char* part : {"SUM(IZNOS", "NEMA", "nema.png", "qryNema", "imgNema"})
        EXPECT_TRUE(w.contains(part)) << part << " in " << w.toStdString();
}

TEST_F(Engine, PdfHoldsTheTextsInOrderAndTheDrawingsOfEveryKind)
{
    os::test::TempDir dir;
    Definition r = listReport();
    r.d.page.frame.top = r.d.page.frame.bottom = true;
    auto& shape = r.control("bSum", ControlClass::Shape, "shp", 0, 0, 500);
    shape.shape = ShapeType::TopAndBottom;
    shape.height = 20;
    // A picture made for the test, as background of every page.
    QImage pic(40, 20, QImage::Format_RGB32);
    pic.fill(Qt::red);
    const QString picFile = QString::fromStdString(dir.file("logo.png"));
    ASSERT_TRUE(pic.save(picFile));
    // An empty parent band keeps the image outside any band; the page uses it as background
    // through its name.
    auto& img = r.control("", ControlClass::Image, "imgBack", 300, 10, 40);
    img.height = 20;
    img.pictureFile = picFile;
    img.stretch = true;
    r.d.page.backgroundImage = "imgBack";
    auto& rich = r.control("bSum", ControlClass::RichText, "rt", 0, 22, 300);
    rich.lines = QStringList{R"({\rtf1 Napomena: {\b masno} i {\i koso}\par drugi red})"};
    rich.autoStretch = true;
    Assets a;
    a.add("A", "001", "Sto", 10010);
    a.add("A", "002", "Stolica", 20);
    ReportEngine e(r.d);
    e.setDataset("qryOS", &a.ds);
    ASSERT_TRUE(e.prepare());
    const QString pdf = QString::fromStdString(dir.file("list.pdf"));
    ASSERT_TRUE(e.writePdf(pdf));
    const QString text = os::test::pdfText(pdf);
    // firstOutOfOrder gives -1 when the words appear in the given order. The rich text's bold and
    // italic parts must come out as plain words on one line.
    EXPECT_EQ(os::test::firstOutOfOrder(text, {"POPIS SREDSTAVA", "001", "Sto", "100.10", "002", "Stolica", "0.20",
                                               "UKUPNO", "100.30", "Napomena: masno i koso", "drugi red",
                                               "Strana 1"}),
              -1)
        << text.toStdString();
    // The background picture is drawn where it was placed: red at (300 + 20, 10 + 10) px.
    const QImage page = os::test::pdfPage(pdf, 1, 96, QString::fromStdString(dir.file("page")));
    ASSERT_FALSE(page.isNull());
    // (320, 20) is the centre of the 40 × 20 picture placed at (300, 10). The page is rendered at
    // 96 dpi, so pixels match layout units.
    const QColor c = page.pixelColor(320, 20);
    EXPECT_GT(c.red(), 200);
    EXPECT_LT(c.green(), 60);
}

// Landscape A5 is 559.4 px high, and (559.4 − 75.6 − 44) / 18 = 24.4, so 24 rows fit per page and
// 60 rows give 3 pages. The cases print pages 2 to 3 twice, collated; from 3 with to 0, meaning
// through the last page; and from 0 to 1, meaning page 1 only.
TEST_F(Engine, PrintsPageRangesAndCopiesAndRendersPreviewImages)
{
    os::test::TempDir dir;
    Definition r = listReport();
    r.d.page.paperSize = paper::A5;
    r.d.page.orientation = PageOrientation::Landscape;
    Assets a;
    for (int i = 1; i <= 60; ++i)
        a.add("A", QByteArray::number(i).rightJustified(3, '0').constData(), "Sredstvo", 100);
    ReportEngine e(r.d);
    e.setDataset("qryOS", &a.ds);
    ASSERT_TRUE(e.prepare());
    ASSERT_GE(e.pageCount(), 3);
    struct Case {
        int from, to, copies;
        QStringList firstLines;  // "Strana N" of the printed pages in order
    };
    const Case cases[] = {
        {2, 3, 2, {"Strana 2", "Strana 3", "Strana 2", "Strana 3"}},
        {3, 0, 1, {}},
        {0, 1, 1, {"Strana 1"}},
    };
    for (const Case& c : cases) {
        // Each case overwrites the same file through a new writer.
        const QString pdf = QString::fromStdString(dir.file("range.pdf"));
        QPdfWriter writer(pdf);
        ASSERT_TRUE(e.print(writer, c.from, c.to, c.copies));
        const QString text = os::test::pdfText(pdf);
        const QStringList pages = text.split(u'\f', Qt::SkipEmptyParts);
        QStringList expected = c.firstLines;
        if (expected.isEmpty()) {
            for (int p = 3; p <= e.pageCount(); ++p)
                expected << QStringLiteral("Strana %1").arg(p);
        }
        ASSERT_EQ(pages.size(), expected.size()) << c.from << "-" << c.to;
        for (qsizetype i = 0; i < pages.size(); ++i)
            EXPECT_TRUE(pages[i].contains(expected[i])) << i;
    }
    // A preview image has the page's size in landscape at the asked resolution.
    const QImage img = e.renderPage(0, 48);
    // 210 × 148 mm at 48 dpi is 396.9 × 279.7, rounded to 397 × 280.
    EXPECT_EQ(img.size(), QSize(qRound(210 / 25.4 * 48), qRound(148 / 25.4 * 48)));
    // The page header's text lies inside the margins, nothing above them.
    auto inkIn = [&img](QRect area) {
        int n = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                n += qGray(img.pixel(x, y)) < 128;
        return n;
    };
    // 10 mm at 48 dpi is 18.9, rounded to 19 px. inkIn counts pixels darker than mid-grey.
    const int margin = qRound(10 / 25.4 * 48);
    EXPECT_GT(inkIn(QRect(margin, margin, 100, 12)), 0);
    // The strip above the top margin must hold no dark pixel at all.
    EXPECT_EQ(inkIn(QRect(0, 0, img.width(), margin - 1)), 0);
}

namespace {

// The barcodes laid out, by their text.
QStringList barcodeTexts(const ReportEngine& e)
{
    // Walks every page and keeps only barcode items that carry barcode data.
    QStringList out;
    for (const auto& page : e.document().pages)
        for (const auto& item : page.items)
            if (item.kind == PageItem::Kind::Barcode && item.barcode)
                out << item.barcode->text;
    return out;
}

}  // namespace

TEST_F(Engine, EdgesOfMastersNeedDataAndBarcodes)
{
    struct Case {
        const char* name;
        std::function<void(Definition&)> build;
        const char* expectedText;   // the text export's lines, "|"-joined
        const char* expectedCodes;  // barcode texts, "|"-joined
    };
    const Case cases[] = {
        {"an expression whose master is the report sums its detail rows",
         [](Definition& r) {
             r.d.page.masterDataset.name = "qryOS";
             r.band("bDet", BandType::Detail, 18);
             r.field("bDet", "IB", 0);
             r.band("bSum", BandType::Summary, 18);
             // The summary sums IZNOS over both rows, 100 + 250 = 350 cents, shown as 3.50 under
             // mask "0.00".
             r.expr("bSum", "SUM(IZNOS)", 0, "0.00").masterControl = "rep";
         },
         "001|002|3.50", ""},
        {"a sub-detail's need-data handler supplies its rows",
         [](Definition& r) {
             r.d.page.masterDataset.name = "qryOS";
             r.band("bDet", BandType::Detail, 18);
             r.field("bDet", "IB", 0);
             auto& sd = r.band("sdRows", BandType::SubDetail, 16, BandClass::SubDetail);
             sd.masterBand = "bDet";
             sd.onNeedData.method.name = "Redovi";
             sd.onNeedData.bound = true;
             r.label("sdRows", "red", 40);
         },
         "001|red|red|002|red|red", ""},
        {"a data-bound barcode without a data source prints its stored text",
         [](Definition& r) {
             r.d.page.masterDataset.name = "qryOS";
             r.band("bDet", BandType::Detail, 40);
             auto& code = r.control("bDet", ControlClass::DBBarCode, "bcIB", 0, 0, 200);
             code.barcode.type = BarType::Code39;
             code.text = "STALNO";
             code.data.field = "IB";
             // noSource makes this barcode print its stored text "STALNO" on each row even though
             // a field is named. The second barcode has only a field, so it prints each row's IB.
             // Both are expected framed by asterisks.
             code.data.noSource = true;
             auto& bound = r.control("bDet", ControlClass::DBBarCode, "bcVezan", 220, 0, 200);
             bound.barcode.type = BarType::Code39;
             bound.data.field = "IB";
         },
         "", "*STALNO*|*001*|*STALNO*|*002*"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Definition r;
        c.build(r);
        Assets a;
        a.add("A", "001", "Sto", 100);
        a.add("A", "002", "Ormar", 250);
        int rows = 0;
        ReportHandlers handlers;
        handlers.add("Redovi", [&rows](ReportEvent& ev) {
            // Two rows under every master row.
            ev.moreData = rows++ % 3 < 2;
        });
        ReportEngine e(r.d);
        e.setDataset("qryOS", &a.ds);
        e.setHandlers(&handlers);
        ASSERT_TRUE(e.prepare());
        QStringList text;
        // Blank lines are dropped and runs of blanks collapsed, so expected texts ignore column
        // spacing.
        for (const QString& l : e.plainText().split(u'\n'))
            if (!l.trimmed().isEmpty())
                text << l.simplified();
        EXPECT_EQ(text.join(u'|').toStdString(), c.expectedText) << e.warnings().join('\n').toStdString();
        EXPECT_EQ(barcodeTexts(e).join(u'|').toStdString(), c.expectedCodes);
    }
}

// Streaming lays out and hands over one page at a time. The result is compared page for page with
// an engine that prepared the same definition and data.
TEST_F(Engine, StreamedPagesGoOutOneAtATimeAsThePreparedOnes)
{
    os::test::TempDir dir;
    Definition r = listReport();
    r.d.page.paperSize = paper::A5;
    // Names that wrap make some rows taller: the count must see the same breaks.
    auto& name = r.d.controls[1];
    name.width = 90;
    name.wordWrap = true;
    name.autoStretch = true;
    auto& group = r.band("bGrp", BandType::GroupHeader, 18, BandClass::Group);
    group.expression = "GRUPA";
    group.footerBand = "bGrpF";
    r.field("bGrp", "GRUPA", 0);
    r.band("bGrpF", BandType::GroupFooter, 18);
    r.expr("bGrpF", "SUM(IZNOS)", 400, "###,###,##0.00").resetAfterPrint = true;
    // The footer shows "od " + PAGECOUNT, so each streamed page must already know the total. The
    // callback below checks that it does.
    r.expr("bPF", "'od ' + PAGECOUNT", 380);
    Assets a;
    for (int i = 1; i <= 90; ++i)
        a.add(i <= 40 ? "A" : "B", QByteArray::number(i).rightJustified(3, '0').constData(),
              i % 7 == 0 ? "Ormar za dokumentaciju sa bravom i staklenim vratima" : "Sto", 100 * i);
    ReportEngine prepared(r.d);
    prepared.setDataset("qryOS", &a.ds);
    ASSERT_TRUE(prepared.prepare());
    ASSERT_GE(prepared.pageCount(), 3);
    const QString pages = QString::number(prepared.pageCount());

    ReportEngine streamed(r.d);
    streamed.setDataset("qryOS", &a.ds);
    int handed = 0;
    ASSERT_TRUE(streamed.streamPages([&](const ReportDocument& doc, int page) {
        // Each callback sees a document holding only the page being handed over, numbered from 0.
        EXPECT_EQ(doc.pages.size(), 1u) << "page " << page;
        EXPECT_EQ(page, handed++);
        EXPECT_TRUE(doc.pageText(0).contains("od " + pages)) << page;
    }));
    EXPECT_EQ(handed, prepared.pageCount());
    EXPECT_EQ(streamed.pageCount(), prepared.pageCount());
    // After streaming, the engine keeps no pages, yet pageCount() still reports the total.
    EXPECT_FALSE(streamed.holdsPages());

    // Files: the same text and the same PDF texts, page for page.
    const QString text1 = QString::fromStdString(dir.file("prepared.txt"));
    const QString text2 = QString::fromStdString(dir.file("streamed.txt"));
    ASSERT_TRUE(prepared.writeText(text1));
    ASSERT_TRUE(streamed.streamText(text2));
    QFile f1(text1), f2(text2);
    ASSERT_TRUE(f1.open(QIODevice::ReadOnly) && f2.open(QIODevice::ReadOnly));
    // The two text files must match byte for byte.
    EXPECT_EQ(f1.readAll(), f2.readAll());
    const QString pdf1 = QString::fromStdString(dir.file("prepared.pdf"));
    const QString pdf2 = QString::fromStdString(dir.file("streamed.pdf"));
    ASSERT_TRUE(prepared.writePdf(pdf1));
    ASSERT_TRUE(streamed.streamPdf(pdf2));
    EXPECT_EQ(os::test::pdfText(pdf1), os::test::pdfText(pdf2));
    // Ranges and copies as print() gives them.
    struct Case {
        int from, to, copies;
    };
    // Ranges follow print(): a to of 0 runs to the last page.
    for (const Case c : {Case{2, 3, 2}, Case{3, 0, 1}, Case{1, 1, 1}}) {
        SCOPED_TRACE(std::to_string(c.from) + "-" + std::to_string(c.to) + " x" + std::to_string(c.copies));
        {
            QPdfWriter w1(pdf1), w2(pdf2);
            ASSERT_TRUE(prepared.print(w1, c.from, c.to, c.copies));
            ASSERT_TRUE(streamed.streamPrint(w2, c.from, c.to, c.copies));
        }
        EXPECT_EQ(os::test::pdfText(pdf1), os::test::pdfText(pdf2));
    }
    // A page range past the end prints nothing and says so.
    QPdfWriter none(QString::fromStdString(dir.file("none.pdf")));
    // A starting page past the last one prints nothing, and streamPrint returns false.
    EXPECT_FALSE(streamed.streamPrint(none, prepared.pageCount() + 1, 0, 1));
}

// Streaming an empty report with printIfEmpty off still writes a PDF file with no text, and
// pageCount stays 0. prepare() returns false for the same case.
TEST_F(Engine, AnEmptyReportStreamsAsOneBlankPage)
{
    os::test::TempDir dir;
    Definition r = listReport();
    r.d.page.printIfEmpty = false;
    Assets a;
    ReportEngine e(r.d);
    e.setDataset("qryOS", &a.ds);
    const QString pdf = QString::fromStdString(dir.file("empty.pdf"));
    ASSERT_TRUE(e.streamPdf(pdf));
    EXPECT_EQ(e.pageCount(), 0);
    EXPECT_TRUE(QFile::exists(pdf));
    EXPECT_EQ(os::test::pdfText(pdf).trimmed(), QString());
}
