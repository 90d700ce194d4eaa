/*
 * Turns the print options of one asset document into report parameters and into edits of a loaded
 * report definition. documentReportParameters binds VRDOK and BRDOK, then one named parameter for
 * each set filter. prepareDocumentReport rewrites the qryStav statement with conditions that use
 * exactly those parameter names, so the two functions must stay in step. It then sets captions and
 * group bands through setReportGroups. The tax depreciation kind (209) skips filtering, ordering
 * and grouping in both functions.
 */
#include "reports/documentprint.h"

#include <QStringList>

#include "db/sqlbuilder.h"

namespace os::reports {

namespace {

constexpr int kTaxDepreciation = 209;
constexpr int kDepreciation = 208;

// Does nothing when the definition has no control of that name, so reports without that caption
// still print.
void setCaption(ReportDefinition& def, const char* name, const QString& caption)
{
    if (ControlDef* c = def.findControl(QString::fromLatin1(name)))
        c->text = caption;
}

}  // namespace

// True when at least one condition is set; an empty text key or an unset optional counts as no
// condition.
bool DocumentPrintFilter::any() const
{
    return !orgJed.isEmpty() || !amg.isEmpty() || !amgp.isEmpty() || !grupa.isEmpty() || podgrupa || lokacija ||
           zapid;
}

// Fixed map from document kind to its stored report number; for example kind 208 gives report 267,
// and any kind not listed gives -1.
int defaultDocumentReport(int kind)
{
    switch (kind) {
    case 200: return 269;
    case 202: return 272;
    case 203: return 268;
    case 204: return 273;
    case 208: return 267;
    case 209: return 274;
    case 210: return 613;
    default: return -1;
    }
}

// Group columns come first so the rows of one group stay together, then the sort column. For
// example grouping 5 with sort 2 gives "os.grupaid, os.podgrupa, os.naziv", and grouping 0 with
// sort 0 gives an empty string. Any sort above 1 means the name.
QString documentOrderText(int grouping, int sort)
{
    QString order;
    switch (grouping) {
    case 1: order = QStringLiteral("os.ojid"); break;
    case 2: order = QStringLiteral("os.amg"); break;
    case 3: order = QStringLiteral("os.amgpid"); break;
    case 4: order = QStringLiteral("os.grupaid"); break;
    case 5: order = QStringLiteral("os.grupaid, os.podgrupa"); break;
    default: break;
    }
    if (sort > 0) {
        if (!order.isEmpty())
            order += QStringLiteral(", ");
        order += sort == 1 ? QStringLiteral("os.ib") : QStringLiteral("os.naziv");
    }
    return order;
}

QString documentFilterTitle(const DocumentPrintFilter& f)
{
    QString t;
    // Appends "prefix text>" only for set filters. The last four start with CR LF even when
    // nothing comes before them; for example unit and group give "<org.jedinica: X>\r\n<grupa:
    // Y>".
    auto add = [&t](bool set, const char* prefix, const QString& text, bool newLine) {
        if (!set)
            return;
        if (newLine)
            t += QStringLiteral("\r\n");
        t += QString::fromLatin1(prefix) + text + QLatin1Char('>');
    };
    add(!f.orgJed.isEmpty(), "<org.jedinica: ", f.orgJedText, false);
    add(!f.amg.isEmpty(), "<amort.grupa: ", f.amgText, false);
    add(!f.amgp.isEmpty(), "<por.amort.grupa: ", f.amgpText, false);
    add(!f.grupa.isEmpty(), "<grupa: ", f.grupaText, true);
    add(f.podgrupa.has_value(), "<podgrupa: ", f.podgrupaText, true);
    add(f.lokacija.has_value(), "<lokacija: ", f.lokacijaText, true);
    add(f.zapid.has_value(), "<odgovorno lice: ", f.zapText, true);
    return t;
}

ReportParameters documentReportParameters(const DocumentPrintOptions& o)
{
    ReportParameters list;
    const QString ds = QStringLiteral("qryStav");
    AddReportParameter(list, ds, QStringLiteral("VRDOK"), QStringLiteral("I"), o.kind);
    AddReportParameter(list, ds, QStringLiteral("BRDOK"), QStringLiteral("I"), qlonglong(o.number));
    // Only the document key is bound here, which matches prepareDocumentReport, since it never
    // adds filter conditions for this kind.
    if (o.kind == kTaxDepreciation)
        return list;
    const DocumentPrintFilter& f = o.filter;
    // A parameter is added only for a set value, in the same cases in which prepareDocumentReport
    // adds the matching :F_ condition.
    auto text = [&](const char* name, const QString& v) {
        if (!v.isEmpty())
            AddReportParameter(list, ds, QString::fromLatin1(name), QStringLiteral("S"), v);
    };
    auto number = [&](const char* name, const std::optional<std::int64_t>& v) {
        if (v)
            AddReportParameter(list, ds, QString::fromLatin1(name), QStringLiteral("I"), qlonglong(*v));
    };
    text("F_OJID", f.orgJed);
    text("F_AMG", f.amg);
    text("F_AMGPID", f.amgp);
    text("F_GRUPAID", f.grupa);
    number("F_PODGRUPA", f.podgrupa);
    number("F_LOKACIJAID", f.lokacija);
    number("F_ZAPID", f.zapid);
    return list;
}

void setReportGroups(ReportDefinition& def, int grouping, const QString& fieldPrefix)
{
    BandDef* g1 = def.findBand(QStringLiteral("QRGroup"));
    BandDef* f1 = def.findBand(QStringLiteral("QRFooter"));
    BandDef* g2 = def.findBand(QStringLiteral("QRGroup2"));
    BandDef* f2 = def.findBand(QStringLiteral("QRFooter2"));
    auto enable = [](BandDef* b, bool on) {
        if (b)
            b->enabled = on;
    };
    auto link = [&def](const char* control, const QString& field) {
        if (ControlDef* c = def.findControl(QString::fromLatin1(control)))
            c->data.field = field;
    };
    // Any value outside 1 to 5, including 0 for none, turns off both group headers and footers and
    // clears their expressions.
    if (grouping < 1 || grouping > 5) {
        for (BandDef* g : {g1, g2})
            if (g) {
                g->enabled = false;
                g->expression.clear();
            }
        enable(f1, false);
        enable(f2, false);
        return;
    }
    struct Group {
        const char* column;
        const char* name;
    };
    // Indexed by grouping - 1. Entries 4 and 5 both group first by GRUPAID; grouping 5 adds
    // PODGRUPA below it as a second level.
    static const Group groups[] = {{"OJID", "OJ_NAZIV"},   {"AMG", "AMG_NAZIV"},       {"AMGPID", "AMGP_NAZIV"},
                                   {"GRUPAID", "GRUPA_NAZIV"}, {"GRUPAID", "GRUPA_NAZIV"}};
    const Group& g = groups[grouping - 1];
    const QString column = QString::fromLatin1(g.column);
    enable(g1, true);
    enable(f1, true);
    // Groupings 1 to 3 put the prefix before the column; 4 and 5 use the bare column name.
    if (g1)
        g1->expression = grouping >= 4 ? column : fieldPrefix + column;
    link("dbtGrupaID", column);
    link("dbtGrupaNaziv", QString::fromLatin1(g.name));
    const bool second = grouping == 5;
    enable(g2, second);
    enable(f2, second);
    // The second band's expression is cleared for groupings 1 to 4, so no earlier subgroup
    // expression stays.
    if (g2)
        g2->expression = second ? QStringLiteral("PODGRUPA") : QString();
    if (second) {
        link("dbtGrupa2ID", QStringLiteral("PODGRUPA"));
        link("dbtGrupa2Naziv", QStringLiteral("PODGRUPA_NAZIV"));
    }
}

// Captions are set first and do not depend on qryStav. The dataset check then returns the error
// before any statement or band is changed.
bool prepareDocumentReport(ReportDefinition& def, const DocumentPrintOptions& o, QString* error)
{
    const QString title = documentFilterTitle(o.filter);
    if (def.findControl(QStringLiteral("lblNaslov1")))
        setCaption(def, "lblNaslov1", title);
    if (o.dayMode)
        setCaption(def, "lblBrojMes", QStringLiteral("Broj dana"));
    if (!o.clerk.isEmpty())
        setCaption(def, "lblReferent", o.clerk);

    DatasetDef* items = def.findDataset(QStringLiteral("qryStav"));
    if (!items || items->sql.trimmed().isEmpty()) {
        if (error)
            *error = QStringLiteral("Izvestaj nema skup podataka qryStav sa stavkama dokumenta.");
        return false;
    }
    const bool tax = o.kind == kTaxDepreciation;
    const QString order = tax ? QString() : documentOrderText(o.grouping, o.sort);
    // Narrowing applies when a filter is set or only depreciated items are wanted, and never for
    // kind 209.
    const bool narrow = !tax && (o.filter.any() || o.onlyDepreciated);
    if (narrow || !order.isEmpty()) {
        // The statement is taken apart so that only its own WHERE and ORDER BY
        // change (a sub-select's WHERE stays), and every value stays a bound
        // parameter.
        db::TSQL sql;
        sql.parse(items->sql);
        if (narrow) {
            // The WHERE is replaced as a whole, so the document key condition is written back
            // first to keep the items limited to this one document.
            QStringList where{QStringLiteral("OK.VRDOK = :VRDOK and OK.BRDOK = :BRDOK")};
            const DocumentPrintFilter& f = o.filter;
            if (!f.orgJed.isEmpty())
                where << QStringLiteral("OS.OJID = :F_OJID");
            if (!f.amg.isEmpty())
                where << QStringLiteral("OS.AMG = :F_AMG");
            if (!f.amgp.isEmpty())
                where << QStringLiteral("OS.AMGPID = :F_AMGPID");
            if (!f.grupa.isEmpty())
                where << QStringLiteral("OS.GRUPAID = :F_GRUPAID");
            if (f.podgrupa)
                where << QStringLiteral("OS.PODGRUPA = :F_PODGRUPA");
            if (f.lokacija)
                where << QStringLiteral("OS.LOKACIJAID = :F_LOKACIJAID");
            if (f.zapid)
                where << QStringLiteral("OS.ZAPID = :F_ZAPID");
            // Adds a condition only for kind 208; for other kinds the flag still causes the
            // rewrite but adds nothing.
            if (o.kind == kDepreciation && o.onlyDepreciated)
                where << QStringLiteral("OK.SADOTPIS > 0.00");
            // The stored order stays unless another is chosen: items in no
            // order would not match the document.
            sql.where = where.join(QStringLiteral(" and "));
        }
        if (!order.isEmpty())
            sql.orderBy = order;
        items->sql = sql.build();
    }
    // Kind 209 passes 0, which turns grouping off whatever grouping was chosen.
    setReportGroups(def, tax ? 0 : o.grouping, QStringLiteral("qryStav."));
    return true;
}

}  // namespace os::reports
