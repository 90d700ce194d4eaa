/*
 * Builds two in-memory report tables from the database: each asset's state on one day, and the
 * document turnover of a date range. define() lays out a table from a static column list.
 * conditionsOf() turns the chosen filter keys into AND clauses with named parameters, and both
 * fill functions use them. Each fill runs one read transaction, copies fetched values into the
 * table by column name, then sorts the table and moves to its first row. The fill functions expect
 * the table to be defined with the matching columns first. Title and adjust functions fit a loaded
 * report definition to the options, and writeTableCsv exports any dataset as semicolon-separated
 * text.
 */
#include "reports/core/assetreports.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "db/field.h"
#include "db/memdataset.h"
#include "base/progress.h"
#include "fb/attachment.h"
#include "fb/statement.h"
#include "fb/transaction.h"
#include "reports/engine/definition.h"

namespace os::reports {

namespace {

using db::FieldType;

// Used as the date display format, in titles, in CSV output and as the first format tried by
// parseReportDate.
const QString kDateFormat = QStringLiteral("dd.MM.yyyy");
const QString kMoneyFormat = QStringLiteral("###,###,##0.00");

// One column description; size is the string length for String and the scale for Decimal, and
// define passes 0 for every other type; money and date pick the display format.
struct Column {
    const char* name;
    FieldType type;
    int size;
    bool money = false;
    bool date = false;
};

// Built once as a function-local static. The order here is the table's field order and so the CSV
// column order. fillStateTable matches columns by name, so a name must equal a SELECT column or
// alias, or the field stays null.
const std::vector<Column>& stateColumns()
{
    static const std::vector<Column> c = {
        {"IB", FieldType::String, 15},
        {"NAZIV", FieldType::String, 50},
        {"NAP", FieldType::String, 30},
        {"AMG", FieldType::String, 6},
        {"PPID", FieldType::Integer, 0},
        {"DATNAB", FieldType::Date, 0, false, true},
        {"NABVRED", FieldType::Decimal, 2, true},
        {"OTPVRED", FieldType::Decimal, 2, true},
        {"KOM", FieldType::Integer, 0},
        {"AMORTIZOVAN", FieldType::Integer, 0},
        {"RASHODOVAN", FieldType::Integer, 0},
        {"KOMRASHOD", FieldType::Integer, 0},
        {"TK", FieldType::String, 100},
        {"OJID", FieldType::String, 10},
        {"POZICIJAID", FieldType::Integer, 0},
        {"VRDOK", FieldType::Integer, 0},
        {"BRDOK", FieldType::Integer, 0},
        {"DATPROM", FieldType::Date, 0, false, true},
        {"AMGPID", FieldType::String, 6},
        {"P_OTPVRED", FieldType::Decimal, 2},
        {"AMG_NAZIV", FieldType::String, 35},
        {"AMG_STOPA", FieldType::Decimal, 2},
        {"AMGP_NAZIV", FieldType::String, 35},
        {"AMGP_STOPA", FieldType::Decimal, 2},
        {"OJ_NAZIV", FieldType::String, 50},
        {"NABAVNAVREDNOST", FieldType::Decimal, 2, true},
        {"OTPISANAVREDNOST", FieldType::Decimal, 2, true},
        {"RAZLIKA", FieldType::Decimal, 2, true},
        {"KOL", FieldType::Integer, 0},
        {"GRUPAID", FieldType::String, 6},
        {"PODGRUPA", FieldType::Integer, 0},
        {"GRUPA_NAZIV", FieldType::String, 50},
        {"PODGRUPA_NAZIV", FieldType::String, 50},
    };
    return c;
}

// Only the header columns come from every row; the amount columns are set per document kind by
// amountsOf in fillTurnoverTable and otherwise stay null.
const std::vector<Column>& turnoverColumns()
{
    static const std::vector<Column> c = {
        {"VRDOK", FieldType::Integer, 0},
        {"NAZIVDOK", FieldType::String, 30},
        {"BRDOK", FieldType::Integer, 0},
        {"DATUM", FieldType::Date, 0, false, true},
        {"NAB_VREDNOST", FieldType::Decimal, 2, true},
        {"ISPRAVKA", FieldType::Decimal, 2, true},
        {"RASH_NAB_VRED", FieldType::Decimal, 2, true},
        {"AMORT_RASHODA", FieldType::Decimal, 2, true},
        {"OPIS", FieldType::String, 30},
    };
    return c;
}

// An active table is closed before its fields are cleared and re-added, so it is left closed; the
// fill functions open it again.
void define(db::MemDataset& table, const std::vector<Column>& columns)
{
    if (table.isActive())
        table.close();
    table.clearFields();
    for (const Column& c : columns) {
        // For {"NABVRED", Decimal, 2, true} this adds a Decimal field with length 0 and scale 2,
        // then gives it the money format.
        db::Field& f = table.addField(QString::fromLatin1(c.name), c.type, c.type == FieldType::String ? c.size : 0,
                                      c.type == FieldType::Decimal ? c.size : 0);
        if (c.money)
            f.setDisplayFormat(kMoneyFormat);
        if (c.date)
            f.setDisplayFormat(kDateFormat);
    }
}

fb::Date toFbDate(const QDate& d)
{
    return db::Field::fromQDate(d);
}

// Title text for a text filter: the frame's text when non-empty, otherwise the key itself; empty
// text with amg "A1" gives "A1".
QString shown(const QString& text, const std::optional<QString>& key)
{
    return text.isEmpty() ? key.value_or(QString()) : text;
}

// With empty text and podgrupa 7 this gives "7"; with empty text and no key it gives an empty
// string.
QString shown(const QString& text, const std::optional<int>& key)
{
    return text.isEmpty() && key ? QString::number(*key) : text;
}

// The filter conditions on OS with bound values, each starting with " AND ".
struct Conditions {
    // Appended after a WHERE clause that already exists, which is why each piece starts with " AND
    // ".
    std::string sql;
    // Parameter names without the colon, in the same order as their placeholders in sql.
    std::vector<std::pair<std::string, fb::Value>> params;

    // An absent value adds nothing; text("OS.OJID", "F_OJID", "01") appends " AND OS.OJID =
    // :F_OJID" and binds "01" as a string.
    void text(const char* column, const char* param, const std::optional<QString>& v)
    {
        if (!v)
            return;
        sql += std::string(" AND ") + column + " = :" + param;
        params.emplace_back(param, fb::Value{v->toStdString()});
    }
    // Same as text, but binds the value as a 64-bit integer.
    void number(const char* column, const char* param, const std::optional<int>& v)
    {
        if (!v)
            return;
        sql += std::string(" AND ") + column + " = :" + param;
        params.emplace_back(param, fb::Value{std::int64_t{*v}});
    }
};

// Every condition names the alias OS, so any statement using them must expose the asset table as
// OS, as both fill queries do. zapid only filters here; describeFilter looks up no name for it.
Conditions conditionsOf(const AssetReportFilter& f)
{
    Conditions c;
    c.text("OS.OJID", "F_OJID", f.ojid);
    c.text("OS.AMG", "F_AMG", f.amg);
    c.text("OS.AMGPID", "F_AMGPID", f.amgpid);
    c.text("OS.GRUPAID", "F_GRUPAID", f.grupaid);
    c.number("OS.PODGRUPA", "F_PODGRUPA", f.podgrupa);
    c.number("OS.LOKACIJAID", "F_LOKACIJAID", f.lokacijaid);
    c.number("OS.ZAPID", "F_ZAPID", f.zapid);
    return c;
}

// The latest item on or before the day, in the order the card walk reads
// the card (date, kind, number, item), among the kinds that carry running
// values; the others (202, 209, ...) leave the values as they were.
constexpr const char* kStateSelect =
    "SELECT OS.IB, OS.NAZIV, OS.NAP, OS.AMG, OS.PPID, OS.DATNAB, OS.NABVRED, OS.OTPVRED, OS.KOM,"
    " OS.AMORTIZOVAN, OS.RASHODOVAN, OS.KOMRASHOD, OS.TK, OS.OJID, OS.POZICIJAID, OS.VRDOK, OS.BRDOK,"
    " OS.DATPROM, OS.AMGPID, OS.P_OTPVRED,"
    " AMG.NAZIV AS AMG_NAZIV, AMG.STOPA AS AMG_STOPA, AMGP.NAZIV AS AMGP_NAZIV, AMGP.STOPA AS AMGP_STOPA,"
    " OJ.OPIS AS OJ_NAZIV,"
    " COALESCE((COALESCE(C.KOL, 0) - COALESCE(C.RASHKOL, 0)) * C.NABVRED, 0) AS NABAVNAVREDNOST,"
    " COALESCE(C.OTPVRED, 0) AS OTPISANAVREDNOST,"
    " COALESCE((COALESCE(C.KOL, 0) - COALESCE(C.RASHKOL, 0)) * C.NABVRED, 0) - COALESCE(C.OTPVRED, 0) AS RAZLIKA,"
    " COALESCE(COALESCE(C.KOL, 0) - COALESCE(C.RASHKOL, 0), 0) AS KOL,"
    " OS.GRUPAID, OS.PODGRUPA, G.NAZIV AS GRUPA_NAZIV, PG.NAZIV AS PODGRUPA_NAZIV"
    " FROM OS"
    // The asset's latest kept item, found through its own items (FK_OSKART_1).
    // A windowed derived table here is evaluated again for every asset by
    // Firebird 3's outer join (all items per asset: quadratic), and "+ 0"
    // keeps the optimizer off the document-kind index, which would scan every
    // item of the kinds for each asset as well.
    " LEFT JOIN OSKART C ON C.OSKARTID = (SELECT FIRST 1 K.OSKARTID"
    "   FROM OSKART K JOIN OSDOK D ON D.VRDOK = K.VRDOK AND D.BRDOK = K.BRDOK"
    "   WHERE K.IB = OS.IB AND D.DATUM <= :NA_DAN AND K.VRDOK + 0 IN (200, 203, 204, 208, 210)"
    "   ORDER BY D.DATUM DESC, K.VRDOK DESC, K.BRDOK DESC, K.OSKARTID DESC)"
    " LEFT JOIN AMG ON OS.AMG = AMG.AMGID"
    " LEFT JOIN AMGP ON OS.AMGPID = AMGP.AMGPID"
    " LEFT JOIN ORGJEDIN OJ ON OS.OJID = OJ.ORGJED"
    " LEFT JOIN GRUPA G ON OS.GRUPAID = G.GRUPAID"
    " LEFT JOIN PODGRUPA PG ON OS.GRUPAID = PG.GRUPAID AND OS.PODGRUPA = PG.PODGRUPAID"
    " WHERE 1 = 1";

// For each field of the table, the statement column of the same name.
std::vector<int> columnMap(const fb::Statement& st, const db::Dataset& table)
{
    // map[i] is the statement column for table field i; fillStateTable stores null for a negative
    // entry.
    std::vector<int> map;
    for (int i = 0; i < table.fieldCount(); ++i)
        map.push_back(st.indexOf(table.field(i).name().toStdString()));
    return map;
}

// Null counts as blank, and so does a string that is empty or holds only spaces; any other
// non-null value does not.
bool isBlank(const fb::Value& v)
{
    if (fb::isNull(v))
        return true;
    auto s = std::get_if<std::string>(&v);
    return s && s->find_first_not_of(' ') == std::string::npos;
}

// Only Decimal and integer values can pass; null or any other type counts as not positive, so
// withoutZero drops such rows.
bool positive(const fb::Value& v)
{
    if (auto d = std::get_if<fb::Decimal>(&v))
        return d->value > 0;
    if (auto i = std::get_if<std::int64_t>(&v))
        return *i > 0;
    return false;
}

// Does nothing when the definition has no control of that name; the same holds for setLines and
// its band.
void setTitle(ReportDefinition& def, const QString& title)
{
    if (ControlDef* c = def.findControl(QStringLiteral("lblNaslov")))
        c->text = title;
}

void setLines(ReportDefinition& def, bool on)
{
    if (BandDef* b = def.findBand(QStringLiteral("QRDetail")))
        b->frame.bottom = on;
}

}  // namespace

// Uses one read transaction. A register lookup runs only for a chosen key whose text is still
// empty, so text the frame already set is kept. When no row is found the text stays empty, and the
// titles then fall back to the key through shown().
void describeFilter(fb::Attachment& work, AssetReportFilter& f)
{
    auto tr = work.start(fb::TxMode::Read);
    auto name = [&tr](const char* sql, std::vector<std::pair<const char*, fb::Value>> params, QString& text) {
        if (!text.isEmpty())
            return;
        fb::Statement st(tr, sql);
        for (const auto& [k, v] : params)
            st.set(k, v);
        st.open();
        if (st.fetch())
            text = QString::fromStdString(fb::toText(st.value(std::size_t{0})).value_or(std::string())).trimmed();
        st.close();
    };
    // Dereferences the optional; each call below comes after a check that the key is set.
    auto text = [](const std::optional<QString>& v) { return fb::Value{v->toStdString()}; };
    if (f.ojid)
        name("SELECT OPIS FROM ORGJEDIN WHERE ORGJED = :K", {{"K", text(f.ojid)}}, f.ojText);
    if (f.amg)
        name("SELECT NAZIV FROM AMG WHERE AMGID = :K", {{"K", text(f.amg)}}, f.amgText);
    if (f.amgpid)
        name("SELECT NAZIV FROM AMGP WHERE AMGPID = :K", {{"K", text(f.amgpid)}}, f.amgpText);
    if (f.grupaid)
        name("SELECT NAZIV FROM GRUPA WHERE GRUPAID = :K", {{"K", text(f.grupaid)}}, f.grupaText);
    // A subgroup number is looked up together with its group, so with no group chosen the subgroup
    // text stays empty and the title shows the number.
    if (f.podgrupa) {
        if (f.grupaid)
            name("SELECT NAZIV FROM PODGRUPA WHERE GRUPAID = :G AND PODGRUPAID = :K",
                 {{"G", text(f.grupaid)}, {"K", fb::Value{std::int64_t{*f.podgrupa}}}}, f.podgrupaText);
    }
    if (f.lokacijaid)
        name("SELECT NAZIV FROM OJ_LOKACIJA WHERE LOKACIJAID = :K", {{"K", fb::Value{std::int64_t{*f.lokacijaid}}}},
             f.lokacijaText);
    tr.commit();
}

void defineStateTable(db::MemDataset& table)
{
    define(table, stateColumns());
}

void defineTurnoverTable(db::MemDataset& table)
{
    define(table, turnoverColumns());
}

// The first line carries the day. The unit and the two amortisation groups follow on a single
// second line, each in angle brackets with no separator. Group, subgroup, location and person each
// start a new line. Amg "A1" with no text adds "<amort.grupa: A1>".
QString stateTitle(const StateOptions& o)
{
    const AssetReportFilter& f = o.filter;
    QString t = QStringLiteral("Knjigovodstveno stanje osnovnih sredstava na dan ") + o.day.toString(kDateFormat) +
                QStringLiteral("\r\n");
    if (f.amg)
        t += QStringLiteral("<amort.grupa: ") + shown(f.amgText, f.amg) + u'>';
    if (f.amgpid)
        t += QStringLiteral("<poreska amort.grupa: ") + shown(f.amgpText, f.amgpid) + u'>';
    if (f.ojid)
        t += QStringLiteral("<org.jedinica: ") + shown(f.ojText, f.ojid) + u'>';
    if (f.grupaid)
        t += QStringLiteral("\r\n<grupa: ") + shown(f.grupaText, f.grupaid) + u'>';
    if (f.podgrupa)
        t += QStringLiteral("\r\n<podgrupa: ") + shown(f.podgrupaText, f.podgrupa) + u'>';
    if (f.lokacijaid)
        t += QStringLiteral("\r\n<lokacija: ") + shown(f.lokacijaText, f.lokacijaid) + u'>';
    if (f.zapid)
        t += QStringLiteral("\r\n<odgovorno lice: ") + shown(f.zapText, f.zapid) + u'>';
    return t;
}

// Unlike stateTitle, every chosen filter goes on its own line, and the unit comes first.
QString turnoverTitle(const TurnoverOptions& o)
{
    const AssetReportFilter& f = o.filter;
    QString t = QStringLiteral("Pregled dokumenata u periodu od ") + o.from.toString(kDateFormat) +
                QStringLiteral(" do ") + o.to.toString(kDateFormat);
    auto add = [&t](const char* prefix, const QString& text) {
        t += QStringLiteral("\r\n") + QString::fromLatin1(prefix) + text + u'>';
    };
    if (f.ojid)
        add("<org.jedinica: ", shown(f.ojText, f.ojid));
    if (f.amg)
        add("<amort.grupa: ", shown(f.amgText, f.amg));
    if (f.amgpid)
        add("<por.amort.grupa: ", shown(f.amgpText, f.amgpid));
    if (f.grupaid)
        add("<grupa: ", shown(f.grupaText, f.grupaid));
    if (f.podgrupa)
        add("<podgrupa: ", shown(f.podgrupaText, f.podgrupa));
    if (f.lokacijaid)
        add("<lokacija: ", shown(f.lokacijaText, f.lokacijaid));
    if (f.zapid)
        add("<odgovorno lice: ", shown(f.zapText, f.zapid));
    return t;
}

// These columns also lead the sort text, so rows of one group sit together as the group bands
// need.
QStringList stateGroupColumns(StateGrouping g)
{
    switch (g) {
    case StateGrouping::None: return {};
    case StateGrouping::OrgUnit: return {QStringLiteral("OJID")};
    case StateGrouping::Amg: return {QStringLiteral("AMG")};
    case StateGrouping::Amgp: return {QStringLiteral("AMGPID")};
    case StateGrouping::Group: return {QStringLiteral("GRUPAID")};
    case StateGrouping::GroupSubgroup: return {QStringLiteral("GRUPAID"), QStringLiteral("PODGRUPA")};
    }
    // Reached only for an enum value outside the listed cases.
    return {};
}

// GroupSubgroup with Name sorting gives "GRUPAID;PODGRUPA;NAZIV"; None with StateSorting::None
// gives an empty text, and the table is then left unsorted.
QString stateSortText(const StateOptions& o)
{
    QStringList cols = stateGroupColumns(o.grouping);
    if (o.sorting == StateSorting::Ib)
        cols << QStringLiteral("IB");
    else if (o.sorting == StateSorting::Name)
        cols << QStringLiteral("NAZIV");
    return cols.join(u';');
}

// Checks the day before touching the table. It then opens the table if needed, since define leaves
// it closed, and drops earlier rows. The statement is kStateSelect plus the filter clauses, with
// NA_DAN bound to the day.
int fillStateTable(fb::Attachment& work, const StateOptions& o, db::MemDataset& table)
{
    if (!o.day.isValid())
        throw AssetReportError("Neispravan datum.");
    if (!table.isActive())
        table.open();
    table.emptyTable();
    const Conditions c = conditionsOf(o.filter);
    const std::string sql = std::string(kStateSelect) + c.sql;

    auto tr = work.start(fb::TxMode::Read);
    fb::Statement st(tr, sql);
    st.set("NA_DAN", fb::Value{toFbDate(o.day)});
    for (const auto& [name, value] : c.params)
        st.set(name, value);
    st.open();
    // Statement columns are resolved by name once, not per row.
    const std::vector<int> map = columnMap(st, table);
    // purchase is a statement index and feeds the withoutZero test; groupName and subgroupName are
    // table indices and feed the placeholder step.
    const int purchase = st.indexOf("NABAVNAVREDNOST");
    const int groupName = table.findField(QStringLiteral("GRUPA_NAZIV"))->index();
    const int subgroupName = table.findField(QStringLiteral("PODGRUPA_NAZIV"))->index();

    base::showProgress(QStringLiteral("Formiranje izvestaja: Stanje osnovnih sredstava"),
                     QStringLiteral(" Formiranje izvestaja: Stanje osnovnih sredstava je u toku ..."), true, true);
    base::ProgressGuard hide;
    table.disableControls();
    // Reused for every row; the copy loop overwrites each slot, so nothing carries over between
    // rows.
    std::vector<fb::Value> values(map.size());
    int rows = 0;
    while (st.fetch()) {
        // Column 0 is OS.IB, the first column of kStateSelect, shown as the progress text.
        const fb::Value& ib = st.value(std::size_t{0});
        base::stepProgress(QStringLiteral("Osnovno sredstvo: ") +
                             QString::fromStdString(fb::toText(ib).value_or(std::string())),
                         false);
        // On Stop the loop ends, but the rows so far are still committed, sorted and counted.
        if (base::progressStopped())
            break;
        // NABAVNAVREDNOST is (KOL - RASHKOL) * NABVRED of the latest kept item, or 0 when there is
        // none. With KOL 3 and RASHKOL 3 it is 0, so under withoutZero that asset is skipped and
        // not counted.
        if (o.withoutZero && !positive(st.value(static_cast<std::size_t>(purchase))))
            continue;
        for (std::size_t i = 0; i < map.size(); ++i)
            values[i] = map[i] < 0 ? fb::Value{} : st.value(static_cast<std::size_t>(map[i]));
        // A missing group (null from the LEFT JOIN) or a blank name gets a placeholder text, so
        // group headers always show a label.
        if (isBlank(values[static_cast<std::size_t>(groupName)]))
            values[static_cast<std::size_t>(groupName)] = std::string("<nema grupu>");
        if (isBlank(values[static_cast<std::size_t>(subgroupName)]))
            values[static_cast<std::size_t>(subgroupName)] = std::string("<nema podgrupu>");
        table.appendRecord(values);
        ++rows;
    }
    st.close();
    tr.commit();
    // kStateSelect has no ORDER BY, so any order comes only from this in-memory sort.
    const QString sort = stateSortText(o);
    if (!sort.isEmpty())
        table.sort(sort);
    table.enableControls();
    table.first();
    return rows;
}

// Without filters, rows come from document headers and their stored totals. With filters, rows
// come from the items of the matching assets, summed per document; every kind's sums are computed
// for every row, and amountsOf picks the ones for the row's kind.
int fillTurnoverTable(fb::Attachment& work, const TurnoverOptions& o, db::MemDataset& table)
{
    if (!o.from.isValid() || !o.to.isValid())
        throw AssetReportError("Neispravan datum.");
    if (!table.isActive())
        table.open();
    table.emptyTable();
    const bool filtered = o.filter.any();
    std::string sql;
    Conditions c;
    if (!filtered) {
        sql = "SELECT D.VRDOK, D.BRDOK, D.OPIS, D.DATUM, V.NAZIVDOK, D.DUGUJE, D.POTRAZUJE, D.PRETDUG"
              " FROM OSDOK D LEFT JOIN VRSTADOK V ON D.VRDOK = V.VRDOK"
              " WHERE D.DATUM >= :OD AND D.DATUM <= :DO"
              " ORDER BY D.VRDOK, D.DATUM";
    } else {
        c = conditionsOf(o.filter);
        sql = "SELECT S.VRDOK, S.BRDOK, D.OPIS, D.DATUM, V.NAZIVDOK,"
              " SUM(ROUND2(S.NABVRED * S.KOL)) AS DUG_200, SUM(ROUND2(S.OTPVRED)) AS POT_200,"
              " SUM(ROUND2(S.PRNABVRED * S.KOEF)) AS DUG_202,"
              " SUM(ROUND2(S.RASHNAB)) AS DUG_203, SUM(ROUND2(S.RASHOTP)) AS POT_203,"
              " SUM(ROUND2(S.SADOTPIS)) AS OTPIS_203,"
              " SUM(ROUND2(S.ULAGANJE * S.KOL)) AS DUG_204, SUM(ROUND2(S.SADOTPIS)) AS POT_204,"
              " SUM(ROUND2(S.SADOTPIS)) AS DUG_208,"
              " SUM(ROUND2((S.NABVRED - S.OTPVRED) * S.KOL)) AS DUG_210,"
              " SUM(ROUND2(S.OTPVRED - S.PROTPVRED)) AS POT_210"
              " FROM OSKART S LEFT JOIN OSDOK D ON S.VRDOK = D.VRDOK AND S.BRDOK = D.BRDOK"
              " LEFT JOIN OS OS ON S.IB = OS.IB"
              " LEFT JOIN VRSTADOK V ON D.VRDOK = V.VRDOK"
              " WHERE D.DATUM >= :OD AND D.DATUM <= :DO" +
              c.sql +
              " GROUP BY S.VRDOK, S.BRDOK, D.OPIS, D.DATUM, V.NAZIVDOK"
              " ORDER BY S.VRDOK, D.DATUM";
    }
    auto tr = work.start(fb::TxMode::Read);
    fb::Statement st(tr, sql);
    st.set("OD", fb::Value{toFbDate(o.from)});
    st.set("DO", fb::Value{toFbDate(o.to)});
    // In the unfiltered case c stays empty, so only OD and DO are bound.
    for (const auto& [name, value] : c.params)
        st.set(name, value);
    st.open();

    // Which amounts a kind moves: (table column, statement column) pairs.
    using Pairs = std::vector<std::pair<const char*, const char*>>;
    // Maps a kind to (table column, statement column) pairs. For kind 203 with filters,
    // RASH_NAB_VRED takes DUG_203, AMORT_RASHODA takes POT_203 and ISPRAVKA takes OTPIS_203. Any
    // other kind, 0 included, yields no pairs, so its row carries only the header columns.
    auto amountsOf = [filtered](std::int64_t kind) -> Pairs {
        switch (kind) {
        case 200:
            return filtered ? Pairs{{"NAB_VREDNOST", "DUG_200"}, {"ISPRAVKA", "POT_200"}}
                            : Pairs{{"NAB_VREDNOST", "DUGUJE"}, {"ISPRAVKA", "POTRAZUJE"}};
        case 203:
            return filtered ? Pairs{{"RASH_NAB_VRED", "DUG_203"}, {"AMORT_RASHODA", "POT_203"},
                                    {"ISPRAVKA", "OTPIS_203"}}
                            : Pairs{{"RASH_NAB_VRED", "DUGUJE"}, {"AMORT_RASHODA", "POTRAZUJE"},
                                    {"ISPRAVKA", "PRETDUG"}};
        case 204:
            return filtered ? Pairs{{"NAB_VREDNOST", "DUG_204"}, {"ISPRAVKA", "POT_204"}}
                            : Pairs{{"NAB_VREDNOST", "DUGUJE"}, {"ISPRAVKA", "POTRAZUJE"}};
        case 208: return filtered ? Pairs{{"ISPRAVKA", "DUG_208"}} : Pairs{{"ISPRAVKA", "DUGUJE"}};
        case 210:
            return filtered ? Pairs{{"NAB_VREDNOST", "DUG_210"}, {"ISPRAVKA", "POT_210"}}
                            : Pairs{{"NAB_VREDNOST", "DUGUJE"}, {"ISPRAVKA", "POTRAZUJE"}};
        default: return {};
        }
    };

    table.disableControls();
    int rows = 0;
    std::vector<fb::Value> values(static_cast<std::size_t>(table.fieldCount()));
    // Looks a table field up by name on each call.
    auto slot = [&table](const char* name) {
        return static_cast<std::size_t>(table.fieldByName(QString::fromLatin1(name)).index());
    };
    while (st.fetch()) {
        // Resets every slot to null so one row never keeps the amounts of the previous row's kind.
        std::fill(values.begin(), values.end(), fb::Value{});
        for (const char* name : {"VRDOK", "NAZIVDOK", "BRDOK", "OPIS", "DATUM"})
            values[slot(name)] = st.value(std::string_view(name));
        // A null or non-integer kind becomes 0 and so fills no amounts.
        const std::int64_t kind = fb::toInt(st.value(std::string_view("VRDOK"))).value_or(0);
        for (const auto& [to, from] : amountsOf(kind))
            values[slot(to)] = st.value(std::string_view(from));
        table.appendRecord(values);
        ++rows;
    }
    st.close();
    tr.commit();
    // The table is sorted by VRDOK, then DATUM.
    table.sort(QStringLiteral("VRDOK;DATUM"));
    table.enableControls();
    table.first();
    return rows;
}

// Any band or control the definition lacks is skipped. The first group band and its footer are on
// for any grouping, and the first band breaks the page unless newPage is Never. The second group
// band and its footer are on only for GroupSubgroup, and the second band breaks the page only with
// BothGroups.
void adjustStateReport(ReportDefinition& def, const StateOptions& o)
{
    setTitle(def, stateTitle(o));
    setLines(def, o.lineBetweenItems);
    BandDef* g1 = def.findBand(QStringLiteral("QRGroup"));
    BandDef* g2 = def.findBand(QStringLiteral("QRGroup2"));
    BandDef* f1 = def.findBand(QStringLiteral("QRFooter"));
    BandDef* f2 = def.findBand(QStringLiteral("QRFooter2"));
    auto bind = [&def](const char* control, const QString& field) {
        if (ControlDef* c = def.findControl(QString::fromLatin1(control)))
            c->data.field = field;
    };
    const bool grouped = o.grouping != StateGrouping::None;
    const bool second = o.grouping == StateGrouping::GroupSubgroup;
    if (g1) {
        g1->enabled = grouped;
        g1->forceNewPage = grouped && o.newPage != NewPage::Never;
    }
    if (f1)
        f1->enabled = grouped;
    if (g2) {
        g2->enabled = second;
        // The second band's expression is cleared when there is no second level.
        g2->expression = second ? QStringLiteral("PODGRUPA") : QString();
        g2->forceNewPage = second && o.newPage == NewPage::BothGroups;
    }
    if (f2)
        f2->enabled = second;
    // Group and GroupSubgroup share GRUPAID as the first level; with None both stay empty, so the
    // first band's expression is cleared.
    QString key, name;
    switch (o.grouping) {
    case StateGrouping::None: break;
    case StateGrouping::OrgUnit: key = QStringLiteral("OJID"), name = QStringLiteral("OJ_NAZIV"); break;
    case StateGrouping::Amg: key = QStringLiteral("AMG"), name = QStringLiteral("AMG_NAZIV"); break;
    case StateGrouping::Amgp: key = QStringLiteral("AMGPID"), name = QStringLiteral("AMGP_NAZIV"); break;
    case StateGrouping::Group:
    case StateGrouping::GroupSubgroup: key = QStringLiteral("GRUPAID"), name = QStringLiteral("GRUPA_NAZIV"); break;
    }
    if (g1)
        g1->expression = key;
    if (grouped) {
        bind("dbtGrupaID", key);
        bind("dbtGrupaNaziv", name);
        // The footer's ID control is bound to the group's name column, not its key.
        bind("dbtFooterID", name);
    }
    if (second) {
        bind("dbtGrupa2ID", QStringLiteral("PODGRUPA"));
        bind("dbtGrupa2Naziv", QStringLiteral("PODGRUPA_NAZIV"));
    }
}

void adjustTurnoverReport(ReportDefinition& def, const TurnoverOptions& o)
{
    setTitle(def, turnoverTitle(o));
    setLines(def, o.lineBetweenItems);
    // Only the first group band is touched; any newPage other than Never breaks the page.
    if (BandDef* g = def.findBand(QStringLiteral("QRGroup")))
        g->forceNewPage = o.newPage != NewPage::Never;
}

void writeTableCsv(db::Dataset& table, const QString& fileName)
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failure
    // leaves an existing file as it was.
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw AssetReportError("Ne mogu da upisem fajl " + fileName.toStdString());
    // Used only for values written as table text; the header names are not cleaned.
    auto clean = [](QString s) {
        // A field never breaks the line or the columns.
        s.replace(u';', u',');
        s.replace(u'\r', u' ');
        s.replace(u'\n', u' ');
        return s;
    };
    QStringList header;
    for (int i = 0; i < table.fieldCount(); ++i)
        header << table.field(i).name();
    // Every line is UTF-8 and ends with a single line feed.
    QByteArray out = header.join(u';').toUtf8() + '\n';
    for (int r = 0; r < table.rowCount(); ++r) {
        QStringList line;
        for (int i = 0; i < table.fieldCount(); ++i) {
            const fb::Value v = table.value(r, i);
            if (fb::isNull(v)) {
                line << QString();
            } else if (auto d = std::get_if<fb::Decimal>(&v)) {
                // Decimals are written from the value at two decimals, not through table.text, so
                // no display format is applied.
                line << QString::fromStdString(d->rescaled(2).toString());
            } else if (auto dt = std::get_if<fb::Date>(&v)) {
                line << db::Field::toQDate(*dt).toString(kDateFormat);
            } else {
                line << clean(table.text(r, i));
            }
        }
        out += line.join(u';').toUtf8() + '\n';
    }
    // A short write or a failed commit both throw; without a commit QSaveFile leaves the target
    // untouched.
    if (f.write(out) != out.size() || !f.commit())
        throw AssetReportError("Ne mogu da upisem fajl " + fileName.toStdString());
}

// The strict format is tried first, then a form that also accepts a day or month without a leading
// zero; blank or other text yields an invalid date.
QDate parseReportDate(const QString& text)
{
    QDate d = QDate::fromString(text.trimmed(), kDateFormat);
    if (!d.isValid())
        d = QDate::fromString(text.trimmed(), QStringLiteral("d.M.yyyy"));
    return d;
}

}  // namespace os::reports
