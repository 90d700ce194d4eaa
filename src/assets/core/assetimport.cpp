/*
 * Turns a spreadsheet of assets into register rows. Column headers are matched to the import
 * fields, or a saved mapping text is restored, and every data row is checked against the
 * register's code lists and the value rules. checkImport reads the register once and collects each
 * fault with its row and column. When options.createMissing is set, it gathers unknown code ids
 * instead of refusing them, and it passes rows on only when the whole file is free of errors.
 * writeImport then works in one write transaction: it creates the gathered ids, inserts each asset
 * from the state an OpeningCardWriter computes as of the opening date, writes the card items and
 * locks the documents the writer made.
 */
#include "assets/core/assetimport.h"

#include <QDate>
#include <QRegularExpression>
#include <QStringList>

#include <map>

#include "assets/core/newyear.h"
#include "fb/statement.h"
#include "fb/transaction.h"

namespace os::assets {

namespace {

// A header cell matches a field when, once normalized, it equals any of the three texts, so a file
// exported from either window maps without manual work.
struct FieldInfo {
    const char* name;
    const char* caption;      // of the asset edit window
    const char* listCaption;  // of the asset list, when it differs
};

// Indexed by the ImportField value through info(), so the rows must stay in the enum's order.
const FieldInfo kFields[kImportFields] = {
    {"IB", "Inventarski broj", "IB"},
    {"NAZIV", "Naziv", "Naziv"},
    {"GRUPAID", "Grupa", "Grupa"},
    {"PODGRUPA", "Podgrupa", "Podgrupa"},
    {"AMG", "Amortizaciona grupa", "Amg ID"},
    {"AMGPID", "Poreska amortizaciona grupa", "Por.a.g"},
    {"OJID", "Org.jedinica", "Org.jedinica"},
    {"LOKACIJAID", "Lokacija", "Lokacija"},
    {"KOL", "Kolicina", "KOM"},
    {"DATNAB", "Datum nabavke", "Dat.nabavke"},
    {"NABVRED", "Nabavna vred. - Jedinicno", "Nabavna vred."},
    {"OTPVRED", "Otpisana vred. - Ukupno - knjogovod.", "Knjig. otpisana vred."},
    {"KOEF", "Stopa", "KOEF"},
};

// Drops the '&' accelerator marks, collapses runs of whitespace and upper-cases, so "Datum
// &nabavke " and "DATUM NABAVKE" compare equal.
QString normalized(const QString& header)
{
    return QString(header).remove(u'&').simplified().toUpper();
}

const FieldInfo& info(ImportField f)
{
    return kFields[static_cast<int>(f)];
}

ImportField fieldAt(int i)
{
    return static_cast<ImportField>(i);
}

}  // namespace

QString importFieldName(ImportField f)
{
    return QString::fromLatin1(info(f).name);
}

QString importFieldCaption(ImportField f)
{
    return QString::fromLatin1(info(f).caption);
}

// Each field takes the first column whose header matches, and fields without a match stay -1.
// Nothing stops two fields from taking the same column.
ImportMapping mappingFromHeader(const std::vector<QString>& header)
{
    ImportMapping m;
    m.fill(-1);
    for (int f = 0; f < kImportFields; ++f) {
        for (std::size_t c = 0; c < header.size(); ++c) {
            const QString h = normalized(header[c]);
            if (h == normalized(QString::fromLatin1(kFields[f].name)) ||
                h == normalized(QString::fromLatin1(kFields[f].caption)) ||
                h == normalized(QString::fromLatin1(kFields[f].listCaption))) {
                m[static_cast<std::size_t>(f)] = static_cast<int>(c);
                break;
            }
        }
    }
    return m;
}

// One entry per column, holding the field name mapped to it or nothing. Example: header [Naziv, X,
// IB] with NAZIV on 0 and IB on 2 gives "NAZIV,,IB". When two fields share a column, the later
// field's name is written.
QString mappingToText(const ImportMapping& mapping, const std::vector<QString>& header)
{
    QStringList parts;
    for (std::size_t c = 0; c < header.size(); ++c) {
        QString name;
        for (int f = 0; f < kImportFields; ++f)
            if (mapping[static_cast<std::size_t>(f)] == static_cast<int>(c))
                name = importFieldName(fieldAt(f));
        parts << name;
    }
    return parts.join(u',');
}

// Inverse of mappingToText for the same header. The text is refused when its column count differs,
// a name is unknown or a field is named twice, so a stale saved mapping falls back to nullopt
// instead of a partial one.
std::optional<ImportMapping> mappingFromText(const QString& text, const std::vector<QString>& header)
{
    const QStringList parts = text.split(u',');
    if (static_cast<std::size_t>(parts.size()) != header.size())
        return std::nullopt;
    ImportMapping m;
    m.fill(-1);
    for (qsizetype c = 0; c < parts.size(); ++c) {
        if (parts[c].isEmpty())
            continue;
        bool known = false;
        for (int f = 0; f < kImportFields; ++f) {
            if (parts[c] == importFieldName(fieldAt(f))) {
                if (m[static_cast<std::size_t>(f)] >= 0)
                    return std::nullopt;
                m[static_cast<std::size_t>(f)] = static_cast<int>(c);
                known = true;
            }
        }
        if (!known)
            return std::nullopt;
    }
    return m;
}

// Accepts grouped and Serbian-style numbers. Plain, no-break and narrow no-break spaces are
// removed first, so "1 234,50" reads as 1234.50.
std::optional<fb::Decimal> parseImportNumber(const QString& input)
{
    QString t = input.trimmed();
    t.remove(u' ');
    t.remove(QChar(0x00A0));
    t.remove(QChar(0x202F));
    if (t.isEmpty())
        return std::nullopt;
    // The later of the two separators is taken as the decimal one: "1.234,56" has the comma last,
    // so the comma is decimal and the dot groups thousands.
    const qsizetype dot = t.lastIndexOf(u'.');
    const qsizetype comma = t.lastIndexOf(u',');
    QChar decimal;
    QChar thousands;
    if (dot >= 0 && comma >= 0) {
        decimal = dot > comma ? u'.' : u',';
        thousands = dot > comma ? u',' : u'.';
    } else if (comma >= 0) {
        // One comma is the Serbian decimal comma; several group thousands.
        if (t.count(u',') > 1)
            thousands = u',';
        else
            decimal = u',';
    } else if (dot >= 0) {
        // A single dot is always read as decimal, so "1.234" is 1.234 and not one thousand.
        if (t.count(u'.') > 1)
            thousands = u'.';
        else
            decimal = u'.';
    }
    // Grouping must be regular, with one to three leading digits and then exact groups of three.
    // "12.34.567" is refused rather than silently becoming 1234567.
    if (!thousands.isNull()) {
        // Groups of three digits after the first.
        const QString pattern = QStringLiteral("^[-+]?\\d{1,3}(\\%1\\d{3})*(%2\\d+)?$")
                                    .arg(QString(thousands), decimal.isNull() ? QStringLiteral("\\.")
                                                                              : QStringLiteral("\\") + decimal);
        if (!QRegularExpression(pattern).match(t).hasMatch())
            return std::nullopt;
        t.remove(thousands);
    }
    // After this step the text uses only '.' as its decimal mark, which is the form Decimal::parse
    // is given. Example: "1.234.567,89" becomes "1234567.89".
    if (!decimal.isNull() && decimal != u'.')
        t.replace(decimal, u'.');
    static const QRegularExpression plain(QStringLiteral("^[-+]?\\d+(\\.\\d+)?$"));
    if (!plain.match(t).hasMatch())
        return std::nullopt;
    return fb::Decimal::parse(t.toStdString());
}

// Tries ISO (time part ignored) and then D.M.YYYY with an optional trailing dot. Spreadsheet day
// serials are tried last and only when serialAllowed, because in a text file a bare number is more
// likely a typo than a date.
std::optional<fb::Date> parseImportDate(const QString& input, bool serialAllowed)
{
    QString t = input.trimmed();
    QDate d;
    static const QRegularExpression iso(QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})([T ].*)?$"));
    static const QRegularExpression serbian(QStringLiteral("^(\\d{1,2})\\.\\s*(\\d{1,2})\\.\\s*(\\d{4})\\.?$"));
    // Up to six digits with an optional fraction; the fraction (time of day) is cut off when the
    // days are added.
    static const QRegularExpression serial(QStringLiteral("^\\d{1,6}(\\.\\d+)?$"));
    if (const auto m = iso.match(t); m.hasMatch())
        d = QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    else if (const auto s = serbian.match(t); s.hasMatch())
        d = QDate(s.captured(3).toInt(), s.captured(2).toInt(), s.captured(1).toInt());
    else if (serialAllowed && serial.match(t).hasMatch())
        // The spreadsheet's day count from 30 December 1899.
        d = QDate(1899, 12, 30).addDays(static_cast<qint64>(t.toDouble()));
    // Catches impossible dates such as 31.02 (QDate is invalid) and serials too large for the year
    // range.
    if (!d.isValid() || d.year() < 1900 || d.year() > 2200)
        return std::nullopt;
    return fb::Date{std::chrono::year{d.year()}, std::chrono::month{static_cast<unsigned>(d.month())},
                    std::chrono::day{static_cast<unsigned>(d.day())}};
}

// Builds the user-facing line in the form "red <row>, kolona <column>: <message>".
QString ImportError::text() const
{
    return QStringLiteral("red %1, kolona %2: %3").arg(row).arg(column, message);
}

namespace {

// The register's ids, read once.
struct Register {
    // Id lists used for membership tests only. Subgroups are keyed by their group, because a
    // subgroup number is only unique within a group.
    std::set<std::string> groups, amg, amgp, units, assets;
    std::set<std::pair<std::string, int>> subgroups;
    std::set<int> locations;
    std::map<std::string, fb::Decimal> rates;
};

// A null id is stored as an empty string.
std::set<std::string> textSet(fb::Transaction& tr, const char* sql)
{
    std::set<std::string> out;
    fb::Statement st(tr, sql);
    st.open();
    while (st.fetch())
        out.insert(fb::toText(st.row()[0]).value_or(""));
    return out;
}

// All lists come from one read transaction, so they agree with each other, and the transaction is
// committed before any row is checked.
Register readRegister(fb::Attachment& work)
{
    Register r;
    auto tr = work.start(fb::TxMode::Read);
    r.groups = textSet(tr, "SELECT GRUPAID FROM GRUPA");
    r.amg = textSet(tr, "SELECT AMGID FROM AMG");
    r.amgp = textSet(tr, "SELECT AMGPID FROM AMGP");
    r.units = textSet(tr, "SELECT ORGJED FROM ORGJEDIN");
    r.assets = textSet(tr, "SELECT IB FROM OS");
    {
        fb::Statement st(tr, "SELECT GRUPAID, PODGRUPAID FROM PODGRUPA");
        st.open();
        while (st.fetch())
            r.subgroups.insert({fb::toText(st.row()[0]).value_or(""), static_cast<int>(fb::toInt(st.row()[1]).value_or(0))});
    }
    {
        fb::Statement st(tr, "SELECT LOKACIJAID FROM OJ_LOKACIJA");
        st.open();
        while (st.fetch())
            r.locations.insert(static_cast<int>(fb::toInt(st.row()[0]).value_or(0)));
    }
    {
        // Only groups with a STOPA get an entry, so a group without one leaves KOEF unset instead
        // of zero.
        fb::Statement st(tr, "SELECT AMGID, STOPA FROM AMG");
        st.open();
        while (st.fetch())
            if (!fb::isNull(st.row()[1]))
                r.rates[fb::toText(st.row()[0]).value_or("")] = *fb::toDecimal(st.row()[1], 2);
    }
    tr.commit();
    return r;
}

Money toMoney(const fb::Decimal& d)
{
    return Money::fromDecimal(d);
}

}  // namespace

// Row 0 of the sheet is the header and data starts at row 1. Every rule adds an error and goes on,
// so one pass reports all faults in the file.
ImportCheck checkImport(fb::Attachment& work, const Sheet& sheet, const ImportMapping& mapping,
                        const ImportOptions& options)
{
    ImportCheck check;
    const std::vector<QString> header = sheet.rows.empty() ? std::vector<QString>{} : sheet.rows.front().cells;
    // Names a column in an error by the user's own header text, falling back to the field name
    // when the column is unmapped or its header is blank.
    const auto columnName = [&](ImportField f) {
        const int c = mapping[static_cast<std::size_t>(f)];
        return c >= 0 && static_cast<std::size_t>(c) < header.size() && !header[static_cast<std::size_t>(c)].trimmed().isEmpty()
                   ? header[static_cast<std::size_t>(c)].trimmed()
                   : importFieldName(f);
    };
    // Without these four columns no row could pass, so the check stops here and reports them
    // against row 1 without reading the register.
    for (const ImportField f : {ImportField::IB, ImportField::NAZIV, ImportField::DATNAB, ImportField::NABVRED}) {
        if (mapping[static_cast<std::size_t>(f)] < 0)
            check.errors.push_back({1, importFieldName(f), QStringLiteral("kolona nije dodeljena.")});
    }
    if (!check.errors.empty())
        return check;

    const Register reg = readRegister(work);
    // Holds the first row of each IB in the file. emplace never overwrites, so every later repeat
    // names that first row.
    std::map<std::string, int> seen;  // IB -> row
    const fb::Date opening = options.openingDate;

    for (std::size_t r = 1; r < sheet.rows.size(); ++r) {
        const SheetRow& row = sheet.rows[r];
        const auto cell = [&](ImportField f) {
            const int c = mapping[static_cast<std::size_t>(f)];
            return c >= 0 && static_cast<std::size_t>(c) < row.cells.size() ? row.cells[static_cast<std::size_t>(c)].trimmed()
                                                                             : QString();
        };
        const auto fail = [&](ImportField f, const QString& message) {
            check.errors.push_back({row.number, columnName(f), message});
        };
        // Both faults return an empty string, so the reference check that follows skips the id
        // instead of also reporting it as unknown. The width counts QString characters.
        const auto text = [&](ImportField f, int width, bool required) -> std::string {
            const QString v = cell(f);
            if (v.isEmpty()) {
                if (required)
                    fail(f, QStringLiteral("vrednost je obavezna."));
                return {};
            }
            if (v.size() > width) {
                fail(f, QStringLiteral("najvise %1 znakova.").arg(width));
                return {};
            }
            return v.toStdString();
        };
        // An empty cell gives nullopt with no error. "3,0" is accepted as 3 and "2,5" is refused.
        // The range is that of a 16-bit integer.
        const auto whole = [&](ImportField f) -> std::optional<int> {
            const QString v = cell(f);
            if (v.isEmpty())
                return std::nullopt;
            const auto d = parseImportNumber(v);
            if (!d || !(d->rescaled(0) == *d)) {
                fail(f, QStringLiteral("\"%1\" nije ceo broj.").arg(v));
                return std::nullopt;
            }
            const std::int64_t n = d->rescaled(0).value;
            if (n < -32768 || n > 32767) {
                fail(f, QStringLiteral("\"%1\" je van opsega.").arg(v));
                return std::nullopt;
            }
            return static_cast<int>(n);
        };
        // An empty amount is zero. The value must be non-negative, have at most two decimals and
        // have a whole part of at most nine thousand billion.
        const auto amountOf = [&](ImportField f) -> std::optional<Money> {
            const QString v = cell(f);
            if (v.isEmpty())
                return Money();
            const auto d = parseImportNumber(v);
            if (!d) {
                fail(f, QStringLiteral("\"%1\" nije iznos.").arg(v));
                return std::nullopt;
            }
            if (!(d->rescaled(2) == *d)) {
                fail(f, QStringLiteral("\"%1\" ima vise od dve decimale.").arg(v));
                return std::nullopt;
            }
            if (d->value < 0) {
                fail(f, QStringLiteral("iznos ne sme biti negativan."));
                return std::nullopt;
            }
            if (d->rescaled(0).value > 9'000'000'000'000LL) {
                fail(f, QStringLiteral("\"%1\" je van opsega.").arg(v));
                return std::nullopt;
            }
            return toMoney(d->rescaled(2));
        };
        // Unknown ids are either queued for creation, carrying the group or unit they belong to,
        // or refused, depending on options.createMissing. Empty ids are never checked.
        const auto reference = [&](ImportField f, const std::set<std::string>& known, const std::string& id,
                                   const QString& group = {}) {
            if (id.empty() || known.count(id))
                return;
            if (options.createMissing)
                check.missing.insert({f, QString::fromStdString(id), group});
            else
                fail(f, QStringLiteral("\"%1\" ne postoji u sifarniku.").arg(QString::fromStdString(id)));
        };

        // Errors added after this count belong to the current row and decide whether it is kept.
        const std::size_t before = check.errors.size();
        ImportRow out;
        out.row = row.number;
        out.IB = text(ImportField::IB, 15, true);
        // A repeat within the file is reported in preference to an IB that already exists in the
        // register, so each row gets only one IB error.
        if (!out.IB.empty()) {
            if (const auto it = seen.find(out.IB); it != seen.end())
                fail(ImportField::IB, QStringLiteral("inventarski broj %1 se ponavlja (red %2).")
                                          .arg(QString::fromStdString(out.IB))
                                          .arg(it->second));
            else if (reg.assets.count(out.IB))
                fail(ImportField::IB, QStringLiteral("inventarski broj %1 vec postoji u registru.")
                                          .arg(QString::fromStdString(out.IB)));
            seen.emplace(out.IB, row.number);
        }
        out.NAZIV = text(ImportField::NAZIV, 50, true);
        out.GRUPAID = text(ImportField::GRUPAID, 6, false);
        reference(ImportField::GRUPAID, reg.groups, out.GRUPAID);
        out.AMG = text(ImportField::AMG, 6, false);
        reference(ImportField::AMG, reg.amg, out.AMG);
        out.AMGPID = text(ImportField::AMGPID, 6, false);
        reference(ImportField::AMGPID, reg.amgp, out.AMGPID);
        out.OJID = text(ImportField::OJID, 10, false);
        reference(ImportField::OJID, reg.units, out.OJID);
        // A subgroup is looked up together with its group. When both are new, both are queued, and
        // writeImport creates the group first.
        out.PODGRUPA = whole(ImportField::PODGRUPA);
        if (out.PODGRUPA) {
            if (out.GRUPAID.empty())
                fail(ImportField::PODGRUPA, QStringLiteral("podgrupa bez grupe."));
            else if (!reg.subgroups.count({out.GRUPAID, *out.PODGRUPA})) {
                if (options.createMissing)
                    check.missing.insert({ImportField::PODGRUPA, QString::number(*out.PODGRUPA),
                                          QString::fromStdString(out.GRUPAID)});
                else
                    fail(ImportField::PODGRUPA, QStringLiteral("podgrupa %1 grupe %2 ne postoji u sifarniku.")
                                                    .arg(*out.PODGRUPA)
                                                    .arg(QString::fromStdString(out.GRUPAID)));
            }
        }
        // Locations are checked by number alone. A queued location carries the row's OJID, which
        // may be empty.
        out.LOKACIJAID = whole(ImportField::LOKACIJAID);
        if (out.LOKACIJAID && !reg.locations.count(*out.LOKACIJAID)) {
            if (options.createMissing)
                check.missing.insert({ImportField::LOKACIJAID, QString::number(*out.LOKACIJAID),
                                      QString::fromStdString(out.OJID)});
            else
                fail(ImportField::LOKACIJAID,
                     QStringLiteral("lokacija %1 ne postoji u sifarniku.").arg(*out.LOKACIJAID));
        }
        // whole() returns nullopt both for an empty cell and for a bad one. Only the error count
        // tells them apart, so the default of one piece applies only to an empty cell.
        const std::size_t beforeKol = check.errors.size();
        const auto kol = whole(ImportField::KOL);
        if (kol) {
            out.KOL = *kol;
            if (out.KOL <= 0)
                fail(ImportField::KOL, QStringLiteral("kolicina mora biti veca od nule."));
        } else if (check.errors.size() == beforeKol) {
            out.KOL = 1;  // no column or an empty cell: one piece
        }
        // A missing date is an error of its own, while an unparsable one quotes the text the user
        // typed.
        const QString datnab = cell(ImportField::DATNAB);
        if (datnab.isEmpty()) {
            fail(ImportField::DATNAB, QStringLiteral("vrednost je obavezna."));
        } else if (const auto d = parseImportDate(datnab, sheet.xlsx)) {
            out.DATNAB = *d;
            // An acquisition after the opening date could not appear in an opening state. The
            // check is skipped when no opening date is set.
            if (opening.ok() && out.DATNAB > opening)
                fail(ImportField::DATNAB, QStringLiteral("datum nabavke je posle datuma pocetnog stanja."));
        } else {
            fail(ImportField::DATNAB, QStringLiteral("\"%1\" nije datum (DD.MM.GGGG ili GGGG-MM-DD).").arg(datnab));
        }
        const auto nabvred = amountOf(ImportField::NABVRED);
        if (nabvred)
            out.NABVRED = *nabvred;
        if (const auto v = amountOf(ImportField::OTPVRED)) {
            out.OTPVRED = *v;
            // Only against a value that was read: one bad cell, one error.
            if (nabvred && out.KOL > 0 && out.OTPVRED > out.NABVRED * out.KOL)
                fail(ImportField::OTPVRED, QStringLiteral("otpisana vrednost je veca od nabavne vrednosti svih komada."));
        }
        // A typed rate must lie between 0 and 100 and is kept with three decimals. An empty cell
        // takes the rate of the row's depreciation group from the register, when it has one.
        const QString koef = cell(ImportField::KOEF);
        if (!koef.isEmpty()) {
            const auto d = parseImportNumber(koef);
            if (!d || d->value < 0 || d->rescaled(0).value > 100)
                fail(ImportField::KOEF, QStringLiteral("\"%1\" nije stopa od 0 do 100.").arg(koef));
            else
                out.KOEF = d->rescaled(3);
        } else if (const auto it = reg.rates.find(out.AMG); it != reg.rates.end()) {
            out.KOEF = it->second.rescaled(3);
        }
        if (check.errors.size() == before)
            check.rows.push_back(std::move(out));
    }
    // A sheet holding only a header, or nothing at all, is an error, so an empty file never
    // reaches writeImport.
    if (sheet.rows.size() <= 1)
        check.errors.push_back({1, QStringLiteral("-"), QStringLiteral("fajl nema nijedan red sa podacima.")});
    // All or nothing: a single error anywhere drops every row, so writeImport either gets the
    // whole file or nothing.
    if (!check.errors.empty())
        check.rows.clear();
    return check;
}

// Every insert runs in one transaction that is committed only after the last asset, so a failure
// part way through commits nothing.
ImportResult writeImport(fb::Attachment& work, const ImportCheck& check, const ImportOptions& options)
{
    // Refuses a check that reports errors.
    if (!check.ok())
        throw std::logic_error("writeImport of a file with errors");
    ImportResult result;
    auto tr = work.start(fb::TxMode::Write);
    // Months is used when the 'mesec_dan' parameter is absent, and the mode is passed to each card
    // computation.
    PeriodMode mode = PeriodMode::Months;
    if (const auto v = fb::selectValue(tr, "SELECT VREDNOST FROM PARAMETRI WHERE NAZIV = 'mesec_dan'"))
        mode = periodModeFromParameter(std::atoi(fb::toText(*v).value_or("0").c_str()));

    // New ids get their own id as name and, for depreciation groups, a zero rate. The count
    // includes the subgroups and locations inserted by the next loop.
    for (const MissingId& m : check.missing) {
        const std::string id = m.id.toStdString();
        switch (m.field) {
        case ImportField::GRUPAID:
            fb::Statement(tr, "INSERT INTO GRUPA (GRUPAID, NAZIV, VRSTA) VALUES (:ID, :ID, 7)").set("ID", id).execute();
            break;
        case ImportField::AMG:
            fb::Statement(tr, "INSERT INTO AMG (AMGID, NAZIV, STOPA) VALUES (:ID, :ID, 0)").set("ID", id).execute();
            break;
        case ImportField::AMGPID:
            fb::Statement(tr, "INSERT INTO AMGP (AMGPID, NAZIV, STOPA) VALUES (:ID, :ID, 0)").set("ID", id).execute();
            break;
        case ImportField::OJID:
            fb::Statement(tr, "INSERT INTO ORGJEDIN (ORGJED, OPIS) VALUES (:ID, :ID)").set("ID", id).execute();
            break;
        default:
            break;
        }
        ++result.created;
    }
    // Subgroups and locations after the groups and units they belong to.
    for (const MissingId& m : check.missing) {
        if (m.field == ImportField::PODGRUPA)
            fb::Statement(tr, "INSERT INTO PODGRUPA (GRUPAID, PODGRUPAID, NAZIV) VALUES (:G, :ID, :N)")
                .set("G", m.groupId.toStdString())
                .set("ID", std::int64_t{m.id.toInt()})
                .set("N", m.id.toStdString())
                .execute();
        else if (m.field == ImportField::LOKACIJAID)
            fb::Statement(tr, "INSERT INTO OJ_LOKACIJA (ORGJED, LOKACIJAID, NAZIV) VALUES (:OJ, :ID, :N)")
                .set("OJ", m.groupId.isEmpty() ? fb::Value{} : fb::Value{m.groupId.toStdString()})
                .set("ID", std::int64_t{m.id.toInt()})
                .set("N", m.id.toStdString())
                .execute();
    }

    // Prepared once and re-bound for each row. P_OTPVRED and RASHODOVAN always start at zero.
    fb::Statement asset(tr, "INSERT INTO OS (IB, NAZIV, AMG, AMGPID, GRUPAID, PODGRUPA, OJID, LOKACIJAID, DATNAB, "
                            "NABVRED, OTPVRED, P_OTPVRED, KOM, KOMRASHOD, AMORTIZOVAN, RASHODOVAN, VRDOK, BRDOK, "
                            "DATPROM) VALUES (:IB, :NAZIV, :AMG, :AMGPID, :GRUPAID, :PODGRUPA, :OJID, :LOKACIJAID, "
                            ":DATNAB, :NABVRED, :OTPVRED, 0, :KOM, :KOMRASHOD, :AMORTIZOVAN, 0, :VRDOK, :BRDOK, "
                            ":DATPROM)");
    OpeningCardWriter writer(tr);
    // An empty text or an unset number is written as NULL, not as an empty string or zero.
    const auto opt = [](const std::string& s) { return s.empty() ? fb::Value{} : fb::Value{s}; };
    const auto optInt = [](const std::optional<int>& v) { return v ? fb::Value{std::int64_t{*v}} : fb::Value{}; };
    // Each row becomes an on-hand state whose last depreciation is on the opening date, so the
    // next depreciation run counts from that date and not from DATNAB.
    for (const ImportRow& r : check.rows) {
        YearEndState s;
        s.onHand = true;
        s.quantity = r.KOL;
        s.NABVRED = r.NABVRED;
        s.OTPVRED = r.OTPVRED;
        s.DATNAB = r.DATNAB;
        // Written off up to the opening date: the next depreciation counts
        // from there, as after a depreciation on that day.
        s.lastDate = options.openingDate;
        s.lastKind = kind::kDepreciation;
        const fb::Decimal rate = r.KOEF.value_or(fb::Decimal{0, 3});
        s.acquisitionRate = rate;
        // The OS row takes its values from the computed card (walked.asset), not straight from the
        // sheet, so the register and the card items agree.
        const CardWalkResult walked = writer.card(s, rate, mode);
        const AssetRow& a = walked.asset;
        asset.set("IB", r.IB)
            .set("NAZIV", r.NAZIV)
            .set("AMG", opt(r.AMG))
            .set("AMGPID", opt(r.AMGPID))
            .set("GRUPAID", opt(r.GRUPAID))
            .set("PODGRUPA", optInt(r.PODGRUPA))
            .set("OJID", opt(r.OJID))
            .set("LOKACIJAID", optInt(r.LOKACIJAID))
            .set("DATNAB", *a.DATNAB)
            .set("NABVRED", a.NABVRED.toDecimal(2))
            .set("OTPVRED", a.OTPVRED.toDecimal(2))
            .set("KOM", std::int64_t{a.KOM})
            .set("KOMRASHOD", std::int64_t{a.KOMRASHOD})
            .set("AMORTIZOVAN", std::int64_t{a.AMORTIZOVAN})
            .set("VRDOK", optInt(a.VRDOK))
            .set("BRDOK", optInt(a.BRDOK))
            .set("DATPROM", a.DATPROM ? fb::Value{*a.DATPROM} : fb::Value{})
            .execute();
        // The card items need the asset row inserted just above, so this call must follow the
        // execute.
        writer.writeItems(r.IB, r.AMG, walked);
        ++result.assets;
    }
    // Called once, after all assets, so each document the writer made is locked only when
    // complete; documents() then reports them.
    writer.lockDocuments();
    result.documents = writer.documents();
    tr.commit();
    return result;
}

}  // namespace os::assets
