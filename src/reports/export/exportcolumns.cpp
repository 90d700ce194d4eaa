/*
 * Builds and keeps the list of offered export columns, then turns the ticked ones into typed
 * export columns and rows. fill makes one row per source field and sort orders them. store and
 * load keep the rows as "~"-joined strings under numbered settings keys. reader or gather then
 * walk the dataset. Inside the Reader, columns_ and sources_ stay in step: entry i of each
 * describes the same output column, so cell i of each row comes from sources_[i]. A reader keeps
 * the dataset's controls disabled from its first next until it is destroyed.
 */
#include "reports/export/exportcolumns.h"

#include <QSet>

#include <algorithm>

#include "db/dataset.h"
#include "db/field.h"
#include "platform/settings.h"

namespace os::reports::exporting {


namespace {

const QString kPrefix = QStringLiteral("SetupExp_");

// Looks for the balance markers anywhere in the text, ignoring case; load applies it to the whole
// encoded row, not only the title.
bool isBalance(const QString& text)
{
    const QString up = text.toUpper();
    return up.contains(QLatin1String("STANJE")) || up.contains(QLatin1String("RASPOLOZIVO"));
}

// Integer and boolean fields export as integers, decimal and float fields as numbers; any other
// field type not listed becomes text.
CellType cellTypeOf(const db::Field& f)
{
    switch (f.type()) {
    case db::FieldType::Integer:
    case db::FieldType::Boolean:
        return CellType::Integer;
    case db::FieldType::Decimal:
    case db::FieldType::Float:
        return CellType::Number;
    case db::FieldType::Date:
        return CellType::Date;
    case db::FieldType::Timestamp:
        return CellType::DateTime;
    case db::FieldType::Time:
        return CellType::Time;
    default:
        return CellType::Text;
    }
}

QDate toQDate(const fb::Date& d)
{
    return QDate(static_cast<int>(d.year()), static_cast<int>(static_cast<unsigned>(d.month())),
                 static_cast<int>(static_cast<unsigned>(d.day())));
}

QTime toQTime(const fb::Time& t)
{
    // The fb::Time fractions are divided by ten and passed as QTime's millisecond argument.
    return QTime(t.hours, t.minutes, t.seconds, t.fractions / 10);
}

// Turns one field value into a cell. The column type matters only for integers: an integer in a
// Number column becomes a double. Booleans become 0 or 1, and blobs become NULL.
ExportCell cellOf(const fb::Value& v, CellType type)
{
    struct Visitor {
        CellType type;
        ExportCell operator()(std::monostate) const { return {}; }
        ExportCell operator()(bool b) const { return std::int64_t(b ? 1 : 0); }
        ExportCell operator()(std::int64_t i) const
        {
            return type == CellType::Number ? ExportCell(double(i)) : ExportCell(i);
        }
        ExportCell operator()(const fb::Decimal& d) const
        {
            // Scaled decimal to double: value 12345 with scale 2 is divided by 100 and gives
            // 123.45.
            double p = 1;
            for (int i = 0; i < d.scale; ++i)
                p *= 10;
            return static_cast<double>(d.value) / p;
        }
        ExportCell operator()(double d) const { return d; }
        ExportCell operator()(const std::string& s) const { return QString::fromStdString(s); }
        ExportCell operator()(const fb::Date& d) const { return toQDate(d); }
        ExportCell operator()(const fb::Time& t) const { return toQTime(t); }
        ExportCell operator()(const fb::Timestamp& t) const { return QDateTime(toQDate(t.date), toQTime(t.time)); }
        ExportCell operator()(const fb::Bytes&) const { return {}; }
    };
    return std::visit(Visitor{type}, v);
}

}  // namespace

// Default display formats per cell type; integers and text get an empty format.
QString sourceFieldFormat(CellType type)
{
    switch (type) {
    case CellType::Number: return QStringLiteral("###,###,##0.00#");
    case CellType::Date: return QStringLiteral("dd.MM.yyyy");
    case CellType::DateTime: return QStringLiteral("dd.MM.yyyy HH:mm:ss");
    case CellType::Time: return QStringLiteral("HH:mm:ss");
    default: return {};
    }
}

void ExportColumnList::fill(const db::Dataset& source, const QStringList& groupTitles, bool mayExportBalances)
{
    rows.clear();
    for (int i = 0; i < source.fieldCount(); ++i) {
        const db::Field& f = source.field(i);
        const QString label = f.label();
        // Skipped balance fields leave gaps in Redosled, and ColumnID still holds the real field
        // index.
        if (!mayExportBalances && isBalance(label))
            continue;
        ExportColumnRow r;
        // Field index as two digits, so field 3 gives "03" and list order follows field order when
        // sorted as text.
        r.Redosled = QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
        r.ExportujeSe = f.isVisible() ? 1 : 0;
        r.Naslov = label;
        r.ColumnID = i;
        // Group order is the label's position in groupTitles counted from 1, so the first title
        // gives "01"; a label not found gives "ne".
        const int p = static_cast<int>(groupTitles.indexOf(label));
        r.GroupID = p >= 0 ? QStringLiteral("%1").arg(p + 1, 2, 10, QLatin1Char('0')) : QStringLiteral("ne");
        r.Sumiraj = f.isNumeric();
        rows.push_back(r);
    }
    sort();
}

void ExportColumnList::sort()
{
    // The stable sort keeps rows with equal keys in their current order. Digit group orders
    // compare below "ne", so grouped columns come first. Among ungrouped ones, the record number's
    // "#" sorts before "00".
    std::stable_sort(rows.begin(), rows.end(), [](const ExportColumnRow& a, const ExportColumnRow& b) {
        if (const int c = QString::compare(a.GroupID, b.GroupID, Qt::CaseInsensitive); c != 0)
            return c < 0;
        return QString::compare(a.Redosled, b.Redosled, Qt::CaseInsensitive) < 0;
    });
}

// The record-number row has ColumnID -1, which the reader turns into the running row count; it is
// ticked and ungrouped.
void ExportColumnList::addRecordNumber()
{
    ExportColumnRow r;
    r.Redosled = QStringLiteral("#");
    r.ExportujeSe = 1;
    r.Naslov = QStringLiteral("R.b.");
    r.ColumnID = -1;
    rows.push_back(r);
    sort();
}

void ExportColumnList::setAllExported(bool on)
{
    for (ExportColumnRow& r : rows)
        r.ExportujeSe = on ? 1 : 0;
}

// Six fields joined by "~", e.g. "03~1~Title~3~ne~False". A title containing "~" splits into more
// than six parts, and decode then rejects the row.
QString ExportColumnList::encode(const ExportColumnRow& r)
{
    return QStringList{r.Redosled, r.ExportujeSe ? QStringLiteral("1") : QStringLiteral("0"), r.Naslov,
                       QString::number(r.ColumnID), r.GroupID,
                       r.Sumiraj ? QStringLiteral("True") : QStringLiteral("False")}
        .join(QLatin1Char('~'));
}

// Fields are written into row even when ColumnID is not a number; only the return value tells that
// the row is bad.
bool ExportColumnList::decode(const QString& text, ExportColumnRow* row)
{
    const QStringList p = text.split(QLatin1Char('~'));
    if (p.size() != 6)
        return false;
    bool ok = false;
    row->Redosled = p[0];
    row->ExportujeSe = p[1] == QLatin1String("1") ? 1 : 0;
    row->Naslov = p[2];
    row->ColumnID = p[3].toInt(&ok);
    row->GroupID = p[4];
    row->Sumiraj = p[5].compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
    return ok;
}

void ExportColumnList::store(platform::Settings& settings, const QString& key, const Options& o) const
{
    // Rows go under consecutive numbers from 0 in list order, so a sorted list is stored sorted.
    int n = 0;
    for (const ExportColumnRow& r : rows)
        settings.setValue(platform::SettingsScope::User, key, kPrefix + QString::number(n++), encode(r));
    // Rows of a longer earlier list would be read back as columns of this one.
    while (settings.value(platform::SettingsScope::User, key, kPrefix + QString::number(n)))
        settings.remove(platform::SettingsScope::User, key, kPrefix + QString::number(n++));
    // Options are written as numbers: the separator as its text, the flags as 1 or 0.
    settings.setValue(platform::SettingsScope::User, key, kPrefix + QStringLiteral("Separator"), QString::number(o.separator));
    settings.setValue(platform::SettingsScope::User, key, kPrefix + QStringLiteral("Naslovi"), o.titles ? 1 : 0);
    settings.setValue(platform::SettingsScope::User, key, kPrefix + QStringLiteral("EndCharacter"), o.endCharacter ? 1 : 0);
    settings.setValue(platform::SettingsScope::User, key, kPrefix + QStringLiteral("chkWrapTitles"), o.wrapTitles ? 1 : 0);
}

bool ExportColumnList::load(const platform::Settings& settings, const QString& key, bool mayExportBalances, Options* o)
{
    // Nothing stored under number 0 means no list was saved, and rows are then left untouched.
    if (settings.text(platform::SettingsScope::User, key, kPrefix + QStringLiteral("0")).isEmpty())
        return false;
    rows.clear();
    // Reading stops at the first missing number. Rows that fail decode or carry a balance marker
    // are dropped without ending the walk.
    for (int n = 0;; ++n) {
        const QString v = settings.text(platform::SettingsScope::User, key, kPrefix + QString::number(n));
        if (v.isEmpty())
            break;
        if (!mayExportBalances && isBalance(v))
            continue;
        ExportColumnRow r;
        if (decode(v, &r))
            rows.push_back(r);
    }
    sort();
    if (o) {
        // A separator out of range is clamped into 0 to 2. Flags missing from the settings read as
        // 1, so they come back on.
        o->separator = std::clamp(
            settings.text(platform::SettingsScope::User, key, kPrefix + QStringLiteral("Separator"), QStringLiteral("0"))
                .toInt(),
            0, 2);
        o->titles = settings.integer(platform::SettingsScope::User, key, kPrefix + QStringLiteral("Naslovi"), 1) == 1;
        o->endCharacter =
            settings.integer(platform::SettingsScope::User, key, kPrefix + QStringLiteral("EndCharacter"), 1) == 1;
        o->wrapTitles =
            settings.integer(platform::SettingsScope::User, key, kPrefix + QStringLiteral("chkWrapTitles"), 1) == 1;
    }
    return true;
}

std::unique_ptr<ExportColumnList::Reader> ExportColumnList::reader(db::Dataset& source,
                                                                   const std::function<void(const QString&)>& refused,
                                                                   const std::function<bool(int)>& stop)
{
    // The Reader constructor is private, so new is used here instead of make_unique.
    std::unique_ptr<Reader> r(new Reader(source, stop));
    QSet<QString> titles;
    for (ExportColumnRow& row : rows) {
        if (!row.ExportujeSe)
            continue;
        // The record-number row is always valid, while others need a field index inside the
        // source. Duplicate titles are found ignoring case, so of "Total" and "TOTAL" only the
        // first ticked one is kept.
        const bool valid = row.ColumnID == -1 || (row.ColumnID >= 0 && row.ColumnID < source.fieldCount());
        if (!valid || titles.contains(row.Naslov.toUpper())) {
            if (refused)
                refused(QStringLiteral("Polje: ") + row.Naslov + QStringLiteral(" ne moze da se eksportuje!") +
                        QStringLiteral("\n\r") +
                        (valid ? QStringLiteral("Kolona tog naziva vec postoji.") : QStringLiteral("Nema tog polja.")));
            // Refused rows are unticked in the list itself, so a later store keeps them off.
            row.ExportujeSe = 0;
            continue;
        }
        titles.insert(row.Naslov.toUpper());
        ExportColumn c;
        c.title = row.Naslov;
        c.type = row.ColumnID == -1 ? CellType::Integer : cellTypeOf(source.field(row.ColumnID));
        c.format = sourceFieldFormat(c.type);
        c.group = row.GroupID != QLatin1String("ne");
        // Sums are kept only for integer and number columns, whatever Sumiraj says for other
        // types.
        c.sum = row.Sumiraj && (c.type == CellType::Integer || c.type == CellType::Number);
        r->columns_.push_back(c);
        r->sources_.push_back({row.ColumnID, c.type});
    }
    return r;
}

ExportColumnList::Reader::Reader(db::Dataset& source, const std::function<bool(int)>& stop)
    : source_(source), stop_(stop)
{
}

ExportColumnList::Reader::~Reader()
{
    // Controls are turned back on only if next ever turned them off.
    if (started_)
        source_.enableControls();
}

RowStep ExportColumnList::Reader::next(ExportRow& row)
{
    // Once stop has answered true, every later call returns Stop without moving the dataset.
    if (stopped_)
        return RowStep::Stop;
    if (!source_.isActive())
        return RowStep::End;
    // The first call starts from the first record, wherever the dataset was positioned; later
    // calls step forward.
    if (!started_) {
        source_.disableControls();
        started_ = true;
        source_.first();
    } else {
        source_.next();
    }
    if (source_.eof())
        return RowStep::End;
    // n_ counts delivered rows from 1 and is what stop receives. When stop answers true, the
    // current record is not delivered.
    ++n_;
    if (stop_ && stop_(n_)) {
        stopped_ = true;
        return RowStep::Stop;
    }
    row.resize(sources_.size());
    for (std::size_t i = 0; i < sources_.size(); ++i) {
        const Source& s = sources_[i];
        // Record-number cells carry n_, so the first row gets 1.
        row[i] = s.field < 0 ? ExportCell(std::int64_t(n_)) : cellOf(source_.field(s.field).value(), s.type);
    }
    return RowStep::Row;
}

ExportColumnList::Gathered ExportColumnList::gather(db::Dataset& source,
                                                    const std::function<void(const QString&)>& refused,
                                                    const std::function<bool(int)>& stop)
{
    Gathered g;
    auto r = reader(source, refused, stop);
    // Columns are copied before any row is read. The reader goes out of scope at return, which
    // turns the dataset's controls back on.
    g.table.columns = r->columns();
    for (;;) {
        ExportRow row;
        const RowStep step = r->next(row);
        if (step != RowStep::Row)
            break;
        g.table.rows.push_back(std::move(row));
    }
    g.stopped = r->stopped();
    return g;
}

}  // namespace os::reports::exporting
