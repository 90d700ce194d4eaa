#include "assetwindows/documenthost_fixture.h"

#include "db/datasetsql.h"
#include "forms/dbgrid.h"

namespace os::test::docwin {

// Each entry is a field, its grid title and whether the user may type into it, and the list order
// is the grid's column order. For example, kind 203 leaves only RASHKOL writable. Any kind not
// listed gets just IB and NAZIV, both read-only.
std::vector<ItemColumn> itemColumnsOf(int kind)
{
    switch (kind) {
    case 200:
        return {{"IB", "IB", false},
                {"NAZIV", "Naziv osnovnog sredstva", false},
                {"KOL", "Kolicina", true},
                {"NABVRED", "Nabavna cena", true},
                {"OTPVRED", "Knjig. otpisana vrednost", true},
                {"P_OTPVRED", "Poreska otpisana vred.", true},
                {"UKUPNANABVRED", "Ukupna nab. vred.", false}};
    case 202:
        return {{"IB", "IB", false},
                {"NAZIV", "Naziv osnovnog sredstva", false},
                {"KOL", "Kolicina", false},
                {"PRNABVRED", "Prethodna nabavna vred,", false},
                {"PROTPVRED", "Prethodna otpisana vred.", false},
                {"KOEF", "Reval.koef.", true},
                {"BROJMES", "Broj meseci", true},
                {"NABVRED", "Sadasnja nabavna vred.", false},
                {"UKUPNANABVRED", "Ukupna nab. vred.", false},
                {"OTPVRED", "Sadasnja otpisana vred.", false}};
    case 203:
        return {{"IB", "IB", false},
                {"NAZIV", "Naziv osnovnog sredstva", false},
                {"KOL", "Na stanju", false},
                {"PRNABVRED", "Preth.nab.vred", false},
                {"PROTPVRED", "Prethodna otpisana vred.", false},
                {"RASHKOL", "Rash.kol.", true},
                {"RASHNAB", "Rash.nab.vred. knjigovods.", false},
                {"RASHOTP", "Rash.otp.vred. knjigovods.", false},
                {"NABVRED", "Sadasnja nabavna vrednost", false},
                {"KOEF", "Amort. stopa", false},
                {"BROJMES", "Broj meseci za amort.", false}};
    case 204:
        return {{"IB", "IB", false},
                {"NAZIV", "Naziv osnovnog sredstva", false},
                {"KOL", "Kolicina", false},
                {"PRNABVRED", "Prethodna nabavna vred.", false},
                {"ULAGANJE", "Dodatno ulaganje", true},
                {"NABVRED", "Sadasnja nabavna vred.", false},
                {"KOEF", "Knjig. a. s.", false},
                {"BROJMES", "Broj meseci", false}};
    case 208:
        return {{"IB", "IB", false},
                {"NAZIV", "Naziv osnovnog sredstva", false},
                {"KOL", "Kolicina za br.mes.", false},
                {"RASHKOL", "Rash.kol.", false},
                {"PRNABVRED", "Prethodna nabavna vrednost", false},
                {"BROJMES", "Broj meseci", false},
                {"SADOTPIS", "Knjig. otpisana vred.", false},
                {"OTPVRED", "Sadasnja knjig. otpisana vred.", false},
                {"KOEF", "Amort. stopa", true},
                {"P_SADOTPIS", "Poreska otpisana vred.", false},
                {"P_KOEF", "Poreska a.s.", true}};
    case 210:
        return {{"IB", "IB", false},
                {"NAZIV", "Naziv osnovnog sredstva", false},
                {"KOL", "Kolicina", false},
                {"PRNABVRED", "Prethodna nabavna vrednost", false},
                {"NABVRED", "Sadasnja nabavna vrednost", true},
                {"UKUPNANABVRED", "Ukupna nab. vred.", false},
                {"OTPVRED", "Sadasnja knjig. otpisana vrednost", true},
                {"SADOTPIS", "Knjig. otpis", false},
                {"KOEF", "Knjig. am.stopa", true},
                {"P_KOEF", "Poreska am.stopa", false},
                {"BROJMES", "Broj meseci", false}};
    default:
        return {{"IB", "IB", false}, {"NAZIV", "Naziv osnovnog sredstva", false}};
    }
}

TestDocumentHost::TestDocumentHost(int kind, std::int64_t number, std::optional<fb::Date> date,
                                   const std::vector<ItemColumn>& columns)
    : kind_(kind), number_(number), date_(date)
{
    setObjectName(QStringLiteral("testDocument"));
    // The dataset is created with this window passed in. Its rows are the OSKART rows matching
    // this window's kind and number, joined to OS only for NAZIV and sorted by IB, so grid row 0
    // holds the lowest IB.
    items = forms::makeWorkDataset(this);
    items->setSelectSql(QStringLiteral(
        "SELECT K.OSKARTID, K.VRDOK, K.BRDOK, K.IB, O.NAZIV, K.KOL, K.RASHKOL, K.ULAGANJE, K.KOEF, K.P_KOEF, "
        "K.PRNABVRED, K.PROTPVRED, K.NABVRED, K.OTPVRED, K.SADOTPIS, K.P_OTPVRED, K.P_SADOTPIS, K.RASHNAB, "
        "K.RASHOTP, K.BROJMES, K.UKSADOTPIS FROM OSKART K LEFT JOIN OS O ON O.IB = K.IB "
        "WHERE K.VRDOK = :VRDOK AND K.BRDOK = :BRDOK ORDER BY K.IB"));
    // Writes go to OSKART rows keyed by OSKARTID, which the SELECT list includes.
    items->setUpdateTable(QStringLiteral("OSKART"));
    items->setKeyFields(QStringLiteral("OSKARTID"));
    // The kind is widened to the same 64-bit type as the number before both fill :VRDOK and
    // :BRDOK.
    items->setParam(QStringLiteral("VRDOK"), std::int64_t{kind});
    items->setParam(QStringLiteral("BRDOK"), number);
    // Only the listed columns get a defined field and title. UKUPNANABVRED is skipped here because
    // it is added below as a calculated field and is not read from the query.
    for (const ItemColumn& c : columns)
        if (QLatin1String(c.field) != QLatin1String("UKUPNANABVRED"))
            items->defineField(QLatin1String(c.field)).setLabel(QLatin1String(c.title));
    // The percent format is set only when findField returns a KOEF field. Layouts where it doesn't
    // are left as they are.
    if (db::Field* koef = items->findField(QStringLiteral("KOEF")))
        koef->setDisplayFormat(QStringLiteral("##0.00%"));
    // The calculated field is added for every layout, including ones whose column list doesn't
    // name it.
    items->addCalculatedField(QStringLiteral("UKUPNANABVRED"), db::FieldType::Decimal, 0, 2);
    // This runs per row and sets UKUPNANABVRED = (KOL - RASHKOL) * NABVRED. For example, KOL 3,
    // RASHKOL 1 and NABVRED 1200 give 2 * 1200 = 2400. KOL and RASHKOL come from the SELECT, so
    // the formula works whether or not the layout lists them.
    items->hooks.onCalcFields += [](db::Dataset& ds) {
        const double kol = ds.fieldByName(QStringLiteral("KOL")).asDouble();
        const double rash = ds.fieldByName(QStringLiteral("RASHKOL")).asDouble();
        ds.fieldByName(QStringLiteral("UKUPNANABVRED"))
            .setDouble((kol - rash) * ds.fieldByName(QStringLiteral("NABVRED")).asDouble());
    };
    grid = new forms::DbGrid(this);
    grid->setObjectName(QStringLiteral("dbgStavke"));
    // Every column is 90 wide and read-only unless its entry is writable. UKUPNANABVRED is the
    // exception and keeps whatever the grid defaults to.
    for (const ItemColumn& c : columns) {
        forms::DbGridColumn& col = grid->addColumn(QLatin1String(c.field), QLatin1String(c.title), 90);
        // Computed columns keep the grid's default: their field is never typed into.
        if (QLatin1String(c.field) != QLatin1String("UKUPNANABVRED"))
            col.setReadOnly(!c.writable);
    }
    // The grid is bound to the dataset first, and the dataset is opened afterwards.
    grid->setDataset(items);
    items->open();
    refresh = new QAction(QStringLiteral("Osvezi aktivni slog"), this);
    // Each trigger increments refreshes, so a test can tell the window was asked to reload. It
    // then reopens the dataset so the rows are read from the database again.
    QObject::connect(refresh, &QAction::triggered, this, [this] {
        ++refreshes;
        items->close();
        items->open();
    });
}

// refresh is a QAction parented to this window, so Qt deletes it together with the window.
TestDocumentHost::~TestDocumentHost() = default;

db::Dataset* TestDocumentHost::itemsDataset()
{
    return items;
}

// The new OSKARTID is appended to added in call order. The dataset is then reopened so the row
// just written shows in the grid.
void TestDocumentHost::itemAdded(std::int64_t oskartid)
{
    added.push_back(oskartid);
    items->close();
    items->open();
}

// The OSDOK header gets ZAPID 1, zero in every amount and KONACNI, and the given FLAG. The date is
// placed between quotes exactly as passed, so it must be a literal the database reads, such as
// 2026-06-30.
void DocumentWindowTest::document(int kind, std::int64_t number, const std::string& date, int flag)
{
    exec("INSERT INTO OSDOK (VRDOK, BRDOK, DATUM, ZAPID, DUGUJE, POTRAZUJE, PRETDUG, PRETPOT, KONACNI, FLAG) "
         "VALUES (" + std::to_string(kind) + ", " + std::to_string(number) + ", '" + date + "', 1, 0, 0, 0, 0, 0, " +
         std::to_string(flag) + ")");
}

// std::stod reads the leading number, so "20" and "20.000" both give 20.0. Text that starts with
// no number throws std::invalid_argument.
double number(const std::string& text)
{
    return std::stod(text);
}

}  // namespace os::test::docwin
