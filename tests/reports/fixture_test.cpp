/*
 * Renders each fixture report definition end to end and checks the output, then fuzzes the parser
 * and the engine. records() decodes the definition file line by line, loadData() builds in-memory
 * datasets from the .data file, and render() wires these into a ReportEngine with a fixed clock, a
 * generated logo and a sub-detail filter before preparing it and writing the PDF. The
 * parameterised checks compare the plain-text export exactly, look for PDF texts in order, and
 * read back bar and QR codes from a rasterised first page. The fuzz test only requires that
 * mutated input neither crashes nor hangs within its time bound.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>

#include <map>
#include <memory>
#include <random>

#include "db/memdataset.h"
#include "fixtures/barcodereader.h"
#include "fixtures/pdftext.h"
#include "reports/engine/barcode.h"
#include "reports/engine/conversion.h"
#include "reports/engine/expression.h"
#include "reports/engine/parser.h"
#include "reports/engine/reportdocument.h"
#include "reports/engine/reportengine.h"
#include "support/qtapp.h"
#include "support/testenv.h"

// The fixture set: definitions in the stored record format (one record per
// line, UTF-8 or Windows-1250 bytes) under fixtures/, each with
//   NAME.data           its rows: "@dataset FIELD:TYPE ..." then "a|b|c" lines
//                       (types S text, I integer, N2 decimal with 2 places, D date)
//   NAME.expected.txt   the plain-text export, exactly
//   NAME.pdf.txt        texts that pdftotext must find in this order
// Set OS_WRITE_FIXTURES=1 to rewrite NAME.expected.txt from the engine, and
// OS_KEEP_FIXTURE_PDF=DIR to keep the PDFs.

using namespace os::reports;
namespace db = os::db;
namespace fb = os::fb;

namespace {

QString fixturePath(const QString& name)
{
    // Paths are resolved under the source tree, so the checks find the fixtures from any build
    // folder.
    return QString::fromStdString((os::test::sourceDir() / "tests/reports/fixtures").string()) + u'/' + name;
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    // An unreadable file yields empty bytes, which then fails the comparisons instead of throwing.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

QStringList records(const QString& name)
{
    QStringList out;
    for (const QByteArray& line : readFile(fixturePath(name + ".txt")).split('\n')) {
        // trimmed also drops a trailing carriage return from CRLF files before the bytes are
        // decoded.
        if (!line.trimmed().isEmpty())
            out << decodeRecordBytes(line.trimmed());
    }
    return out;
}

fb::Value valueOf(const QString& type, const QString& text)
{
    if (text.isEmpty())
        return {};
    if (type == "I")
        return fb::Value{text.toLongLong()};
    if (type == "N2")
        return fb::Value{*fb::Decimal::parse(text.toStdString())};
    if (type == "D")
        return fb::Value{db::Field::fromQDate(QDate::fromString(text, Qt::ISODate))};
    return fb::Value{text.toStdString()};
}

// An "@name FIELD:TYPE ..." line starts a new dataset and sets the column types for the lines
// after it. Each later line is split on '|' and appended to that dataset. Fields of unknown type
// become 200-character strings.
std::map<QString, std::unique_ptr<db::MemDataset>> loadData(const QString& name)
{
    std::map<QString, std::unique_ptr<db::MemDataset>> out;
    db::MemDataset* current = nullptr;
    QStringList types;
    for (const QString& line : QString::fromUtf8(readFile(fixturePath(name + ".data"))).split(u'\n')) {
        if (line.trimmed().isEmpty())
            continue;
        if (line.startsWith(u'@')) {
            const QStringList parts = line.mid(1).split(u' ', Qt::SkipEmptyParts);
            auto ds = std::make_unique<db::MemDataset>();
            types.clear();
            for (qsizetype i = 1; i < parts.size(); ++i) {
                const QString field = parts[i].section(u':', 0, 0), type = parts[i].section(u':', 1);
                types << type;
                if (type == "I")
                    ds->addField(field, db::FieldType::Integer);
                else if (type == "N2")
                    ds->addField(field, db::FieldType::Decimal, 0, 2);
                else if (type == "D")
                    ds->addField(field, db::FieldType::Date);
                else
                    ds->addField(field, db::FieldType::String, 200);
            }
            ds->open();
            current = ds.get();
            // Datasets are keyed by their name, so the map iterates in name order; a repeated name
            // replaces the earlier dataset.
            out[parts[0]] = std::move(ds);
            continue;
        }
        std::vector<fb::Value> values;
        const QStringList cells = line.split(u'|');
        // The loop follows the declared types, so extra cells are ignored and missing ones become
        // null through QStringList::value.
        for (qsizetype i = 0; i < types.size(); ++i)
            values.push_back(valueOf(types[i], cells.value(i)));
        current->appendRecord(values);
    }
    return out;
}

// Keeps the definition, the engine, the datasets it was given and the PDF path together, so the
// caller can query the engine and its document after render returns.
struct Rendered {
    ReportDefinition def;
    std::unique_ptr<ReportEngine> engine;
    std::map<QString, std::unique_ptr<db::MemDataset>> data;
    QString pdf;
};

// Parses, lays out and writes the fixture's PDF into dir.
std::unique_ptr<Rendered> render(const QString& name, const os::test::TempDir& dir)
{
    auto r = std::make_unique<Rendered>();
    ParseContext ctx;
    ReportParser parser(ctx);
    auto parsed = parser.parse(records(name));
    // EXPECT rather than ASSERT: a failed parse is reported, and the rest of the render still runs
    // on whatever definition came back.
    EXPECT_TRUE(parsed.ok) << name.toStdString();
    r->def = std::move(parsed.definition);
    r->data = loadData(name);
    r->engine = std::make_unique<ReportEngine>(r->def);
    for (auto& [n, ds] : r->data)
        r->engine->setDataset(n, ds.get());
    ReportSystemValues sys;
    // A fixed clock keeps any printed date and time identical between runs, so the expected texts
    // stay exact.
    sys.now = QDateTime(QDate(2026, 12, 14), QTime(9, 30, 0));
    r->engine->setSystemValues(sys);
    // The pictures the definitions name are made here.
    QImage logo(60, 40, QImage::Format_RGB32);
    logo.fill(QColor(0, 0, 200));
    logo.save(QString::fromStdString(dir.file("logo.png")));
    // The engine looks for named pictures in the temporary folder, where the 60x40 solid blue
    // logo.png has just been written.
    r->engine->setPictureFolder(QString::fromStdString(dir.path().string()));
    // Sub-details show the rows that belong to the master's current row
    // (the runner does this with statement parameters).
    r->engine->setBeforeSubDetail([&r](const BandDef&, db::Dataset& ds) {
        // The master is the dataset named by the definition, falling back to the first by name.
        // The sub-detail is then filtered to the rows whose IB equals the master's current IB;
        // filtering is switched off before the filter is replaced and on again to apply it.
        db::Dataset* master = r->data.begin()->second.get();
        for (auto& [n, d] : r->data) {
            if (n == r->def.masterDatasetName())
                master = d.get();
        }
        const QString key = master->fieldByName("IB").asString();
        ds.setFiltered(false);
        ds.setFilter([key](db::Dataset& d) { return d.fieldByName("IB").asString() == key; });
        ds.setFiltered(true);
    });
    EXPECT_TRUE(r->engine->prepare());
    r->pdf = QString::fromStdString(dir.file((name + ".pdf").toStdString()));
    EXPECT_TRUE(r->engine->writePdf(r->pdf));
    // OS_KEEP_FIXTURE_PDF=DIR keeps a copy to look at.
    if (const QString keep = qEnvironmentVariable("OS_KEEP_FIXTURE_PDF"); !keep.isEmpty()) {
        QFile::remove(keep + u'/' + name + ".pdf");
        QFile::copy(r->pdf, keep + u'/' + name + ".pdf");
    }
    return r;
}

class Fixture : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override { os::test::ensureApplication<QGuiApplication>(); }
};

}  // namespace

TEST_P(Fixture, RendersTheExpectedTextsToPdfAndTextExport)
{
    const QString name = QString::fromLatin1(GetParam());
    os::test::TempDir dir;
    auto r = render(name, dir);
    ASSERT_GT(r->engine->pageCount(), 0);

    const QString exported = r->engine->plainText();
    const QString expectedFile = fixturePath(name + ".expected.txt");
    // With OS_WRITE_FIXTURES set, the expected file is rewritten from this output first, so the
    // comparison below then passes by construction.
    if (qEnvironmentVariableIsSet("OS_WRITE_FIXTURES")) {
        QFile f(expectedFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(exported.toUtf8());
    }
    EXPECT_EQ(exported.toStdString(), QString::fromUtf8(readFile(expectedFile)).toStdString());

    const QString pdfText = os::test::pdfText(r->pdf);
    ASSERT_FALSE(pdfText.isEmpty());
    QStringList wanted;
    for (const QString& l : QString::fromUtf8(readFile(fixturePath(name + ".pdf.txt"))).split(u'\n')) {
        if (!l.trimmed().isEmpty())
            wanted << l.trimmed();
    }
    ASSERT_FALSE(wanted.isEmpty());
    // firstOutOfOrder gives the index of the first wanted line not found after the previous ones,
    // or -1 when all are found in order. value(-1) is then an empty string.
    const int missing = os::test::firstOutOfOrder(pdfText, wanted);
    EXPECT_EQ(missing, -1) << "missing or out of order: " << wanted.value(missing).toStdString() << "\n"
                           << pdfText.toStdString();
    // Any warning fails the check, so a fixture that names a missing field or picture is caught
    // here.
    EXPECT_EQ(r->engine->warnings().join(u'\n').toStdString(), std::string())
        << "the fixtures name only what exists";
}

// Every Code 128 bar code and every QR code on the first page of the PDF
// reads back as what the definition asked for.
TEST_P(Fixture, CodesInThePdfReadBack)
{
    const QString name = QString::fromLatin1(GetParam());
    os::test::TempDir dir;
    auto r = render(name, dir);
    const int dpi = 300;
    // The first page is rasterised at 300 dpi. k treats item rectangles as 96-per-inch units and
    // scales them to pixels (3.125).
    const QImage page = os::test::pdfPage(r->pdf, 1, dpi, QString::fromStdString(dir.file("page1")));
    ASSERT_FALSE(page.isNull());
    const double k = dpi / 96.0;
    int linear = 0, matrix = 0;
    for (const PageItem& item : r->engine->document().pages[0].items) {
        // Only bar code items with a valid matrix are checked.
        if (item.kind != PageItem::Kind::Barcode || !item.barcode->isValid())
            continue;
        const QRect area = QRectF(item.rect.topLeft() * k, item.rect.size() * k).toAlignedRect();
        const BarcodeMatrix& m = *item.barcode;
        // A square matrix counts as a QR code. The module size is the shorter side over the module
        // count, and the code is centred in its area; for a 300x300 px area and width 25, modules
        // are 12 px. Each module is sampled at its centre and counts as dark below gray 128; every
        // mismatch with the matrix is counted.
        if (m.rows == m.width) {
            ++matrix;
            const double module = std::min(area.width(), area.height()) / static_cast<double>(m.width);
            const double x0 = area.left() + (area.width() - module * m.width) / 2;
            const double y0 = area.top() + (area.height() - module * m.rows) / 2;
            int wrong = 0;
            for (int row = 0; row < m.rows; ++row) {
                for (int col = 0; col < m.width; ++col) {
                    const QPoint at(static_cast<int>(x0 + (col + 0.5) * module), static_cast<int>(y0 + (row + 0.5) * module));
                    wrong += (qGray(page.pixel(at)) < 128) != m.dark(row, col);
                }
            }
            EXPECT_EQ(wrong, 0) << "QR code at " << item.rect.x() << "," << item.rect.y();
        } else if (m.typeName.startsWith("Code 128")) {
            ++linear;
            // A row through the upper half of the bars, away from the text.
            const int y = area.top() + area.height() / 4;
            const auto runs = os::test::runsOfRow(page, y, area.left(), area.right());
            EXPECT_EQ(os::test::decodeCode128(runs).toStdString(), m.text.toStdString())
                << "bar code at " << item.rect.x() << "," << item.rect.y();
        }
    }
    // Each fixture's first page must contain at least one linear code and one QR code, or the loop
    // above would check nothing.
    EXPECT_GT(linear, 0);
    EXPECT_GT(matrix, 0);
}

// Every TEST_P runs once for each of the two fixture names.
INSTANTIATE_TEST_SUITE_P(Set, Fixture, testing::Values("inventar", "etikete"));

namespace {

// One mutation of a definition's records: characters dropped, doubled or
// replaced by markers, numbers made huge, records swapped or cut, and
// expressions nested deep.
QStringList mutated(QStringList recs, std::mt19937& rng)
{
    static const QString markers = QString::fromUtf8("=&@[]#$!{}^|<>\\?/%()«»âÇüÉé,x;'\"");
    // pick(n) gives 0 to n-1, and 0 when n is 0 or less, so empty records never cause a modulo by
    // zero.
    auto pick = [&rng](int n) { return n <= 0 ? 0 : static_cast<int>(rng() % static_cast<unsigned>(n)); };
    // Between 1 and 4 edits, each on a randomly chosen record.
    const int edits = 1 + pick(4);
    for (int e = 0; e < edits && !recs.isEmpty(); ++e) {
        const int at = pick(static_cast<int>(recs.size()));
        QString& r = recs[at];
        // pos may equal the record's length, so an insertion can land at the end.
        const int pos = pick(static_cast<int>(r.size()) + 1);
        switch (pick(8)) {
        case 0: r.remove(pos, 1 + pick(8)); break;
        case 1: r.insert(pos, markers.at(pick(static_cast<int>(markers.size())))); break;
        case 2: r.insert(pos, r.mid(pick(static_cast<int>(r.size())), 1 + pick(30))); break;
        case 3: r.insert(pos, QStringLiteral("99999999999999999999")); break;
        case 4: r.insert(pos, QString(2000, u'(') + u'1' + QString(2000, u')')); break;
        case 5: r.truncate(pos); break;
        // The other index is random too and may be the same record.
        case 6: recs.swapItemsAt(at, pick(static_cast<int>(recs.size()))); break;
        default: r.insert(pos, QStringLiteral("-0")); break;
        }
    }
    return recs;
}

}  // namespace

TEST(ReportFuzz, MutatedDefinitionsAndExpressionsNeitherCrashNorHang)
{
    os::test::ensureApplication<QGuiApplication>();
    // A fixed seed makes the mutation sequence repeatable, but the time bound means the number of
    // runs depends on the machine.
    std::mt19937 rng(20261214);
    const QStringList names{"inventar", "etikete"};
    std::map<QString, QStringList> originals;
    for (const QString& n : names)
        originals[n] = records(n);
    // A bounded run: a fixed time, whatever the machine's speed.
    QElapsedTimer clock;
    clock.start();
    int runs = 0;
    while (clock.elapsed() < 4000) {
        const QString name = names.at(static_cast<qsizetype>(rng() % 2));
        ReportParser parser;
        auto parsed = parser.parse(mutated(originals[name], rng));
        ++runs;
        // A definition the parser refuses is an accepted outcome; only crashes or hangs count as
        // failures.
        if (!parsed.ok)
            continue;
        // Data is loaded afresh for each run so no filter or cursor position carries over from an
        // earlier engine.
        auto data = loadData(name);
        ReportEngine engine(parsed.definition);
        for (auto& [n, ds] : data)
            engine.setDataset(n, ds.get());
        if (engine.prepare()) {
            EXPECT_GE(engine.pageCount(), 0);
        }
        // plainText is called even when prepare fails, to exercise output from an unprepared
        // engine.
        engine.plainText();
    }
    EXPECT_GT(runs, 0);
    // Expressions alone, mutated from the fixtures' own and nested deep.
    const QStringList seeds{"SUM(IZNOS)", "IF(IZNOS > 1000, 'skupo', 'jeftino')", "'Ukupno: ' + STR(COUNT)",
                            "UPPER(TRIM(NAZIV)) + qryDok.OPIS", "NOT (A = 1 OR B <> 2) AND -IZNOS < 3.5"};
    const QString alphabet = QStringLiteral("()+-*/=<>,.'\" 0123456789ANDORNOTSUMIF");
    // Every field is unknown here, so field references evaluate through the nullopt path.
    struct NoFields : ExpressionEnvironment {
        std::optional<ReportValue> fieldValue(const QString&, const QString&) const override { return std::nullopt; }
    } noFields;
    for (int i = 0; i < 20000; ++i) {
        QString text = seeds.at(static_cast<qsizetype>(rng() % static_cast<unsigned>(seeds.size())));
        // One to six characters from the alphabet are inserted at random places in a seed
        // expression.
        for (int k = 0; k < 1 + static_cast<int>(rng() % 6); ++k)
            text.insert(static_cast<qsizetype>(rng() % static_cast<unsigned>(text.size() + 1)),
                        alphabet.at(static_cast<qsizetype>(rng() % static_cast<unsigned>(alphabet.size()))));
        // Every hundredth expression gets up to 4999 unmatched opening parentheses in front,
        // probing the depth limit with unbalanced input.
        if (i % 100 == 0)
            text = QString(static_cast<qsizetype>(rng() % 5000), u'(') + text;
        Expression e = Expression::parse(text);
        // Only expressions that parse are accumulated and evaluated.
        if (e.isValid()) {
            e.accumulate(noFields);
            (void)e.evaluate(noFields);
        }
    }
}
