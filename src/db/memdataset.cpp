/*
 * An in-memory table: fields are declared by code through addField while the dataset is closed,
 * and rows live only in the base Dataset's row store. doOpen only requires at least one field.
 * emptyTable and appendRecord work through the base class's clear, append and post. sort reorders
 * the stored rows with a stable multi-key comparison built from compareValues.
 */
#include "db/memdataset.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>

namespace os::db {

namespace {

// <0, 0, >0 like strcmp; NULL sorts first.
int compareValues(const Field& f, const fb::Value& a, const fb::Value& b, const QCollator& collator)
{
    // NULLs are handled first, so the typed conversions below never see one; two NULLs compare
    // equal and a NULL sorts before any value.
    const bool na = fb::isNull(a), nb = fb::isNull(b);
    if (na || nb)
        return na == nb ? 0 : (na ? -1 : 1);
    if (f.isText())
        return collator.compare(f.plainText(a), f.plainText(b));
    switch (f.type()) {
    case FieldType::Integer:
    case FieldType::Boolean: {
        const auto x = *fb::toInt(a), y = *fb::toInt(b);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    case FieldType::Float: {
        const auto x = *fb::toDouble(a), y = *fb::toDouble(b);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    case FieldType::Decimal: {
        // Both sides are converted at the field's own scale, so the scaled integers compare
        // directly.
        const auto x = fb::toDecimal(a, f.scale())->value, y = fb::toDecimal(b, f.scale())->value;
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    case FieldType::Date: {
        const auto x = *fb::toDate(a), y = *fb::toDate(b);
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    case FieldType::Timestamp: {
        const auto x = *fb::toTimestamp(a), y = *fb::toTimestamp(b);
        // Timestamps compare by date first, then by time parts in order through std::tie; for the
        // same day, 10:05 sorts before 10:30 because the minutes differ.
        if (x.date != y.date)
            return x.date < y.date ? -1 : 1;
        const auto tx = std::tie(x.time.hours, x.time.minutes, x.time.seconds, x.time.fractions);
        const auto ty = std::tie(y.time.hours, y.time.minutes, y.time.seconds, y.time.fractions);
        return tx < ty ? -1 : (ty < tx ? 1 : 0);
    }
    case FieldType::Time: {
        const auto& x = std::get<fb::Time>(a);
        const auto& y = std::get<fb::Time>(b);
        const auto tx = std::tie(x.hours, x.minutes, x.seconds, x.fractions);
        const auto ty = std::tie(y.hours, y.minutes, y.seconds, y.fractions);
        return tx < ty ? -1 : (ty < tx ? 1 : 0);
    }
    // Any other field type falls back to comparing its plain text with the collator.
    default:
        return collator.compare(f.plainText(a), f.plainText(b));
    }
}

}  // namespace

MemDataset::MemDataset(QObject* parent) : Dataset(parent) {}

Field& MemDataset::addField(const QString& name, FieldType type, int size, int scale)
{
    ensureClosed("dodavanje polja");
    if (findField(name))
        throw DatasetError(DatasetError::Kind::UnknownName, QStringLiteral("Polje '%1' vec postoji").arg(name));
    // A scale is kept only for Decimal fields; for every other type the given scale is dropped and
    // 0 is stored.
    Field& f = createDataField(name, type, size, type == FieldType::Decimal ? scale : 0);
    f.persistent_ = true;
    // The column equals the field's position, which sort uses through index() to find the field's
    // value in each row.
    f.column_ = f.index();
    return f;
}

void MemDataset::clearFields()
{
    ensureClosed("brisanje polja");
    fieldStore().clear();
}

void MemDataset::doOpen()
{
    // Opening with no fields fails with a Statement error naming this dataset's objectName.
    if (fieldCount() == 0)
        throw DatasetError(DatasetError::Kind::Statement,
                           QStringLiteral("Tabela u memoriji '%1' nema polja").arg(objectName()));
}

void MemDataset::emptyTable()
{
    // On a closed dataset this does nothing.
    if (isActive())
        clearRows();
}

void MemDataset::appendRecord(const std::vector<fb::Value>& values)
{
    append();
    // k counts only data fields, so values[k] belongs to the k-th data field and other field kinds
    // are skipped; values beyond the last data field are ignored.
    int k = 0;
    for (Field* f : fields()) {
        if (f->kind() != FieldKind::Data)
            continue;
        if (k >= static_cast<int>(values.size()))
            break;
        f->setValue(values[static_cast<std::size_t>(k++)]);
    }
    post();
}

void MemDataset::sort(const QString& fieldNames, bool descending)
{
    checkActive();
    const QList<Field*> keys = fieldList(fieldNames);
    QCollator collator(QLocale(QLocale::Serbian, QLocale::LatinScript, QLocale::Serbia));
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    reorderRows([&](std::vector<std::unique_ptr<Row>>& rows) {
        // A stable sort leaves rows that tie on every key in their previous order. Keys "A;B"
        // compare on A first and reach B only when A ties. descending flips each nonzero result
        // but never reorders tied rows.
        std::stable_sort(rows.begin(), rows.end(), [&](const auto& a, const auto& b) {
            for (Field* f : keys) {
                const auto i = static_cast<std::size_t>(f->index());
                const int c = compareValues(*f, a->values[i], b->values[i], collator);
                if (c != 0)
                    return descending ? c > 0 : c < 0;
            }
            return false;
        });
    });
}

}  // namespace os::db
