// The document printouts as stored: every kind's definition parses, and the
// print step narrows, orders and groups its items as the user chose.
#include <gtest/gtest.h>

#include <QFile>
#include <QGuiApplication>

#include "db/memdataset.h"
#include "reports/engine/reportdocument.h"
#include "reports/engine/reportengine.h"
#include "support/qtapp.h"

#include "reports/documentprint.h"
#include "reports/engine/parser.h"
#include "reports/engine/reportsource.h"
#include "support/testenv.h"

using namespace os::reports;

namespace {

// A definition file of the repository, parsed, with its statements in place.
ReportDefinition stored(const char* file)
{
    // Paths are resolved under schema/reports of the source tree. A file that fails to open is
    // reported by name, and parsing then goes on with empty text.
    QFile f(QString::fromStdString((os::test::sourceDir() / "schema/reports" / file).string()));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << file;
    // The stored source gives the parser its records, and separately a map of SQL texts keyed by
    // number. The parser sees only the records.
    const StoredReport src = parseReportSource(QString::fromUtf8(f.readAll()));
    ReportParser parser(ParseContext{});
    auto parsed = parser.parse(src.records());
    // A failed parse is recorded as a test failure, but the definition is still moved out and
    // returned, so the caller's own checks run as well.
    EXPECT_TRUE(parsed.ok) << file;
    ReportDefinition def = std::move(parsed.definition);
    // Parsed datasets refer to their statement only by sqlId. Each dataset with a non-negative id
    // found in the map gets that SQL text copied in, and the rest keep what the parser gave them.
    // Without this step itemsSql would see no statement.
    for (DatasetDef& d : def.datasets)
        if (d.sqlId >= 0 && src.sql.count(d.sqlId))
            d.sql = src.sql.at(d.sqlId);
    return def;
}

// Returns the qryStav statement with runs of whitespace collapsed to single spaces, so substring
// checks do not depend on the file's line breaks. Returns an empty string when the dataset is
// absent.
QString itemsSql(const ReportDefinition& def)
{
    const DatasetDef* d = def.findDataset(QStringLiteral("qryStav"));
    return d ? d->sql.simplified() : QString();
}

}  // namespace

// For each kind, the default report number must equal the four-digit prefix of its file; for
// example, kind 200 expects 269 from "0269-nabavka.rep". The file must also parse without
// warnings, its items statement must use :VRDOK, and qryFirma and the listed controls must exist.
TEST(DocumentPrint, EveryKindHasAReportWithItemsCompanyAndPageCount)
{
    struct Case {
        int kind;
        const char* file;
    };
    const Case cases[] = {{200, "0269-nabavka.rep"},     {202, "0272-revalorizacija.rep"},
                          {203, "0268-rashod.rep"},      {204, "0273-ulaganje.rep"},
                          {208, "0267-amortizacija.rep"}, {209, "0274-poreska-amortizacija.rep"},
                          {210, "0613-procena.rep"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // left(4).toInt() drops the leading zero, so "0613" becomes 613.
        EXPECT_EQ(defaultDocumentReport(c.kind), QString::fromLatin1(c.file).left(4).toInt());
        const ReportDefinition def = stored(c.file);
        EXPECT_TRUE(def.warnings.empty()) << def.warningTexts().join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(itemsSql(def).contains(QStringLiteral(":VRDOK")));
        EXPECT_TRUE(def.findDataset(QStringLiteral("qryFirma")));
        for (const char* name : {"lblNaslov", "lblNaslov1", "dbtFirma", "exStrana", "lblUkupno"})
            EXPECT_TRUE(def.findControl(QString::fromLatin1(name))) << name;
        // Kind 209's file is not checked for the two group and footer band pairs; every other kind
        // must carry all four.
        if (c.kind != 209) {
            for (const char* name : {"QRGroup", "QRFooter", "QRGroup2", "QRFooter2"})
                EXPECT_TRUE(def.findBand(QString::fromLatin1(name))) << name;
        }
    }
    // A kind outside the table has no default report and yields -1.
    EXPECT_EQ(defaultDocumentReport(300), -1);
}

// documentOrderText puts the grouping's columns first and the sort's after, joined by ", ".
// Grouping 0 with sort 0 gives an empty text, and either one alone gives only its own columns. For
// example, grouping 3 with sort 1 gives "os.amgpid, os.ib".
TEST(DocumentPrint, OrderFollowsGroupingThenSort)
{
    struct Case {
        int grouping, sort;
        const char* order;
    };
    const Case cases[] = {{0, 0, ""},
                          {0, 1, "os.ib"},
                          {1, 0, "os.ojid"},
                          {3, 1, "os.amgpid, os.ib"},
                          {5, 2, "os.grupaid, os.podgrupa, os.naziv"}};
    for (const Case& c : cases)
        EXPECT_EQ(documentOrderText(c.grouping, c.sort), QString::fromLatin1(c.order)) << c.grouping << c.sort;
}

// Each case prepares a stored definition for one kind and filter. It then checks the WHERE part of
// the items statement, and the parameter names documentReportParameters returns for the same
// options.
TEST(DocumentPrint, FiltersNarrowTheItemsWithBoundValues)
{
    struct Case {
        const char* name;
        int kind;
        DocumentPrintFilter filter;
        bool onlyDepreciated;
        QStringList whereHas;
        QStringList params;
    };
    DocumentPrintFilter unit;
    // The unit code carries a quote and a comment marker, so "1=1" would show up in the statement
    // if the value were written into the text. The check further down relies on that.
    unit.orgJed = QStringLiteral("01' OR 1=1 --");
    unit.orgJedText = QStringLiteral("Uprava");
    DocumentPrintFilter person;
    person.zapid = 7;
    person.zapText = QStringLiteral("Marko");
    // The SADOTPIS condition is expected only for kind 208 with onlyDepreciated set. Kind 200 with
    // the same flag gets no extra condition and no extra parameter.
    const Case cases[] = {
        {"unit", 200, unit, false, {"OS.OJID = :F_OJID"}, {"VRDOK", "BRDOK", "F_OJID"}},
        {"only a person", 203, person, false, {"OS.ZAPID = :F_ZAPID"}, {"VRDOK", "BRDOK", "F_ZAPID"}},
        {"depreciated only", 208, {}, true, {"OK.SADOTPIS > 0.00"}, {"VRDOK", "BRDOK"}},
        {"depreciated only, other kind", 200, {}, true, {}, {"VRDOK", "BRDOK"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Kind 208 is prepared from its own file, and every other case from the kind 200 file.
        ReportDefinition def = stored(c.kind == 208 ? "0267-amortizacija.rep" : "0269-nabavka.rep");
        DocumentPrintOptions o;
        o.kind = c.kind;
        o.number = 4;
        o.filter = c.filter;
        o.onlyDepreciated = c.onlyDepreciated;
        o.sort = 0;
        // prepareDocumentReport rewrites the definition in place, so the statement read next is
        // the narrowed one.
        ASSERT_TRUE(prepareDocumentReport(def, o));
        const QString sql = itemsSql(def);
        // Taking the text from the first " WHERE " on keeps the select list and joins out of the
        // checks. A SADOTPIS column elsewhere therefore cannot satisfy or fail them.
        const QString where = sql.mid(sql.indexOf(QStringLiteral(" WHERE ")));
        // The document's own key must come first in the condition, with both values bound as
        // parameters.
        EXPECT_TRUE(where.contains(QStringLiteral("OK.VRDOK = :VRDOK AND OK.BRDOK = :BRDOK"), Qt::CaseInsensitive))
            << sql.toStdString();
        for (const QString& part : c.whereHas)
            EXPECT_TRUE(where.contains(part, Qt::CaseInsensitive)) << sql.toStdString();
        if (c.kind != 208) {
            EXPECT_FALSE(where.contains(QStringLiteral("SADOTPIS"))) << sql.toStdString();
        }
        // Nothing typed ever reaches the text.
        EXPECT_FALSE(sql.contains(QStringLiteral("1=1")));
        QStringList names;
        // Names come in order: the two document keys, then one per active filter. The order is
        // part of the expectation.
        for (const ReportParameter& p : documentReportParameters(o))
            names << p.name;
        EXPECT_EQ(names, c.params);
        // The joins stay.
        EXPECT_TRUE(sql.contains(QStringLiteral("LEFT JOIN PODGRUPA"), Qt::CaseInsensitive));
    }
}

// Three definitions are prepared with one options object: kind 200 with grouping 5 and sort 2,
// then the kind 208 file with grouping 1, then a fresh kind 200 file with grouping 0. The later
// runs keep the clerk, sort, dayMode and filters set for the first.
TEST(DocumentPrint, GroupingSetsBandsTextsAndOrder)
{
    ReportDefinition def = stored("0269-nabavka.rep");
    DocumentPrintOptions o;
    o.kind = 200;
    o.grouping = 5;
    o.sort = 2;
    o.dayMode = true;
    o.clerk = QStringLiteral("Marko Petrovic");
    o.filter.grupa = QStringLiteral("RAC");
    o.filter.grupaText = QStringLiteral("Racunari");
    o.filter.amg = QStringLiteral("IV");
    o.filter.amgText = QStringLiteral("IV grupa");
    ASSERT_TRUE(prepareDocumentReport(def, o));
    EXPECT_TRUE(itemsSql(def).endsWith(QStringLiteral("ORDER BY os.grupaid, os.podgrupa, os.naziv"), Qt::CaseInsensitive))
        << itemsSql(def).toStdString();
    EXPECT_TRUE(def.findBand(QStringLiteral("QRGroup"))->enabled);
    // With grouping 5 the first group band breaks on GRUPAID, and the second group band and its
    // footer are switched on. Their name controls are bound to GRUPA_NAZIV and PODGRUPA_NAZIV.
    EXPECT_EQ(def.findBand(QStringLiteral("QRGroup"))->expression, QStringLiteral("GRUPAID"));
    EXPECT_TRUE(def.findBand(QStringLiteral("QRGroup2"))->enabled);
    EXPECT_TRUE(def.findBand(QStringLiteral("QRFooter2"))->enabled);
    EXPECT_EQ(def.findControl(QStringLiteral("dbtGrupaNaziv"))->data.field, QStringLiteral("GRUPA_NAZIV"));
    EXPECT_EQ(def.findControl(QStringLiteral("dbtGrupa2Naziv"))->data.field, QStringLiteral("PODGRUPA_NAZIV"));
    // This label lists each chosen filter as "<label: text>", with amg before grupa, separated by
    // CR LF.
    EXPECT_EQ(def.findControl(QStringLiteral("lblNaslov1"))->text,
              QStringLiteral("<amort.grupa: IV grupa>\r\n<grupa: Racunari>"));
    EXPECT_EQ(def.findControl(QStringLiteral("lblReferent"))->text, o.clerk);

    ReportDefinition card = stored("0267-amortizacija.rep");
    o.kind = 208;
    o.grouping = 1;
    ASSERT_TRUE(prepareDocumentReport(card, o));
    // In the kind 208 file the group expression is qualified with the dataset name, and grouping 1
    // leaves the second group band off.
    EXPECT_EQ(card.findBand(QStringLiteral("QRGroup"))->expression, QStringLiteral("qryStav.OJID"));
    EXPECT_FALSE(card.findBand(QStringLiteral("QRGroup2"))->enabled);
    // dayMode changes this label's text to "Broj dana".
    EXPECT_EQ(card.findControl(QStringLiteral("lblBrojMes"))->text, QStringLiteral("Broj dana"));

    // No grouping: the group bands stay out.
    ReportDefinition plain = stored("0269-nabavka.rep");
    o.grouping = 0;
    ASSERT_TRUE(prepareDocumentReport(plain, o));
    EXPECT_FALSE(plain.findBand(QStringLiteral("QRGroup"))->enabled);
    EXPECT_FALSE(plain.findBand(QStringLiteral("QRFooter"))->enabled);
}

TEST(DocumentPrint, ADefinitionWithoutItemsIsRefused)
{
    // This definition has no items dataset for the print step to narrow. Preparing it must return
    // false and fill the reason passed by pointer.
    ReportDefinition def = stored("0900-spisak-os.rep");
    QString why;
    EXPECT_FALSE(prepareDocumentReport(def, DocumentPrintOptions{}, &why));
    EXPECT_FALSE(why.isEmpty());
}

namespace {

// The first text item of a laid-out page whose first line starts with text.
const PageItem* textItem(const ReportDocument& doc, const QString& text)
{
    // Searches only the first page and returns the first match, or null when none matches. Items
    // without lines are skipped, so front() is never called on an empty list.
    for (const PageItem& item : doc.pages.at(0).items)
        if (item.kind == PageItem::Kind::Text && !item.lines.empty() && item.lines.front().text.startsWith(text))
            return &item;
    return nullptr;
}

}  // namespace

// Each stored definition is laid out by the engine itself, with one item row and one company row.
// The date text must start at or after its label's right edge. A long name must wrap into lines
// that, joined with single spaces, give the name back unchanged and unclipped.
TEST(DocumentPrint, TheDateStandsClearOfItsLabelAndLongNamesWrapWhole)
{
    // Layout measures text with fonts, which needs a GUI application object.
    os::test::ensureApplication<QGuiApplication>();
    namespace db = os::db;
    namespace fb = os::fb;
    const QString longName = QStringLiteral("Ormar za dokumentaciju sa bravom i staklenim vratima, hrast");
    for (const char* file : {"0267-amortizacija.rep", "0268-rashod.rep", "0269-nabavka.rep", "0272-revalorizacija.rep",
                             "0273-ulaganje.rep", "0274-poreska-amortizacija.rep", "0613-procena.rep"}) {
        SCOPED_TRACE(file);
        const ReportDefinition def = stored(file);
        db::MemDataset items;
        items.addField("VRDOK", db::FieldType::Integer);
        items.addField("BRDOK", db::FieldType::Integer);
        items.addField("DATUM", db::FieldType::Date);
        items.addField("IB", db::FieldType::String, 20);
        items.addField("NAZIV", db::FieldType::String, 100);
        items.open();
        // Every file gets this same record, and only the five fields added here exist. The date
        // field is expected to print below as "30.06.2026".
        items.appendRecord({fb::Value{std::int64_t{208}}, fb::Value{std::int64_t{3}},
                            fb::Value{fb::Date{std::chrono::year{2026}, std::chrono::month{6}, std::chrono::day{30}}},
                            fb::Value{std::string("000005")}, fb::Value{longName.toStdString()}});
        db::MemDataset firma;
        firma.addField("NAZIV", db::FieldType::String, 50);
        firma.open();
        firma.appendRecord({fb::Value{std::string("Demo d.o.o.")}});
        ReportEngine engine(def);
        engine.setDataset(QStringLiteral("qryStav"), &items);
        engine.setDataset(QStringLiteral("qryFirma"), &firma);
        ASSERT_TRUE(engine.prepare());
        const ReportDocument& doc = engine.document();
        const PageItem* label = textItem(doc, QStringLiteral("Datum dokumenta:"));
        const PageItem* date = textItem(doc, QStringLiteral("30.06.2026"));
        ASSERT_TRUE(label && date);
        // The label must end at or before the point where the date begins, so the two never
        // overlap.
        EXPECT_LE(label->rect.right(), date->rect.left());
        const PageItem* name = textItem(doc, QStringLiteral("Ormar"));
        ASSERT_TRUE(name);
        // A clipped item would cut the text; wrapping must keep every word of the name.
        EXPECT_FALSE(name->clip);
        QStringList lines;
        for (const auto& l : name->lines)
            lines << l.text;
        EXPECT_EQ(lines.join(u' '), longName);
    }
}
