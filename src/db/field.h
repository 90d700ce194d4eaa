#pragma once

#include <QDate>
#include <QString>

#include <cstdint>
#include <optional>

#include "fb/value.h"

namespace os::db {

class Dataset;

enum class FieldKind {
    Data,        // a column of the dataset's rows
    Calculated,  // filled by the dataset's calculation hook
    Lookup,      // looked up in another dataset by key fields
};

enum class FieldType {
    Unknown,
    Boolean,
    Integer,    // SMALLINT, INTEGER, BIGINT
    Decimal,    // NUMERIC / DECIMAL: exact, scale() decimals
    Float,      // FLOAT, DOUBLE PRECISION
    String,     // CHAR, VARCHAR
    Memo,       // text BLOB
    Blob,       // binary BLOB
    Date,
    Time,
    Timestamp,
};

// One field of a dataset. Reading and writing act on the dataset's active
// row: the edit buffer while editing or inserting, the row being calculated
// or filtered inside those hooks, otherwise the current row. Fields belong to
// their dataset and keep their settings (label, format, flags) when the
// dataset is closed and opened again.
class Field {
public:
    Field(const Field&) = delete;
    Field& operator=(const Field&) = delete;

    Dataset& dataset() const { return *dataset_; }
    int index() const { return index_; }
    const QString& name() const { return name_; }
    FieldKind kind() const { return kind_; }
    FieldType type() const { return type_; }
    // Characters for text fields; 0 when unknown.
    int size() const { return size_; }
    // Decimals of a Decimal field.
    int scale() const { return scale_; }
    bool isText() const { return type_ == FieldType::String || type_ == FieldType::Memo; }
    bool isNumeric() const
    {
        return type_ == FieldType::Integer || type_ == FieldType::Decimal || type_ == FieldType::Float;
    }

    // Table (or its alias) and column the field comes from, as used in ORDER
    // BY and WHERE ("F.NAZIV"); empty for expressions and non-data fields.
    const QString& origin() const { return origin_; }
    // An origin given by code is kept when the statement changes.
    void setOrigin(const QString& origin)
    {
        origin_ = origin;
        originGiven_ = true;
    }
    // Underlying table and column as the database describes them.
    const QString& relation() const { return relation_; }
    const QString& columnName() const { return columnName_; }
    // False for NOT NULL columns.
    bool isNullable() const { return nullable_; }

    // Caption for grids and messages; the name when none was given.
    QString label() const { return label_.isEmpty() ? name_ : label_; }
    void setLabel(const QString& label) { label_ = label; }
    // Numbers: "###,###,##0.00" style (0 digit, # optional digit, "," groups
    // of three, "." decimals, ';' separates positive;negative;zero sections,
    // anything else literal). Dates and times: Qt format ("dd.MM.yyyy").
    const QString& displayFormat() const { return displayFormat_; }
    void setDisplayFormat(const QString& format) { displayFormat_ = format; }
    bool isReadOnly() const { return readOnly_; }
    void setReadOnly(bool on) { readOnly_ = on; }
    bool isRequired() const { return required_; }
    void setRequired(bool on) { required_ = on; }
    bool isVisible() const { return visible_; }
    void setVisible(bool on) { visible_ = on; }
    // Free for the windows (the list form marks replaceable fields with 1).
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

    // Lookup fields: the fields of this dataset ("A;B"), the dataset looked
    // in, its key fields and the field whose value is shown.
    Dataset* lookupDataset() const { return lookupDataset_; }
    const QString& keyFields() const { return keyFields_; }
    const QString& lookupKeyFields() const { return lookupKeyFields_; }
    const QString& lookupResultField() const { return lookupResultField_; }

    // Reading the active row.
    fb::Value value() const;
    bool isNull() const;
    // Plain text: numbers with "." and no grouping, dates "dd.MM.yyyy",
    // times "HH:mm:ss"; empty for NULL.
    QString asString() const;
    std::string asUtf8() const { return asString().toStdString(); }
    std::int64_t asInteger() const;      // 0 for NULL
    fb::Decimal asDecimal() const;       // 0 for NULL; at the field's scale for Decimal fields
    double asDouble() const;             // 0 for NULL
    bool asBoolean() const;              // false for NULL
    std::optional<fb::Date> asDate() const;
    std::optional<fb::Time> asTime() const;
    std::optional<fb::Timestamp> asTimestamp() const;
    QDate asQDate() const;               // invalid for NULL
    // Text with the display format applied.
    QString displayText() const;

    // Value before the current edit: the row as it was read while editing,
    // NULL while inserting, the current value otherwise.
    fb::Value oldValue() const;
    // True while editing or inserting when the buffer differs from the old value.
    bool isChanged() const;

    // Writing the active row (only while editing or inserting; calculated
    // fields only inside the calculation hook). Values are converted to the
    // field's type; empty texts become NULL.
    void setValue(const fb::Value& value);
    void setNull() { setValue(fb::Value{}); }
    void setString(const QString& text);
    void setInteger(std::int64_t v) { setValue(v); }
    void setDecimal(const fb::Decimal& v) { setValue(v); }
    void setDouble(double v) { setValue(v); }
    void setBoolean(bool v) { setValue(v); }
    void setDate(const fb::Date& v) { setValue(v); }
    void setTime(const fb::Time& v) { setValue(v); }
    void setTimestamp(const fb::Timestamp& v) { setValue(v); }
    void setQDate(const QDate& d);

    // Conversions of a value of this field (used by the dataset for any row).
    fb::Value convert(const fb::Value& value) const;  // throws DatasetError
    fb::Value parse(const QString& text) const;       // throws DatasetError
    QString plainText(const fb::Value& value) const;
    QString formatted(const fb::Value& value) const;

    static fb::Value fromQString(const QString& s);
    static QDate toQDate(const fb::Date& d);
    static fb::Date fromQDate(const QDate& d);

private:
    friend class Dataset;
    friend class SqlDataset;
    friend class MemDataset;

    Field(Dataset* dataset, const QString& name, FieldKind kind, FieldType type, int size, int scale);

    Dataset* dataset_;
    int index_ = -1;
    QString name_;
    FieldKind kind_;
    FieldType type_;
    int size_ = 0;
    int scale_ = 0;
    QString origin_;
    bool originGiven_ = false;
    QString relation_;
    QString columnName_;
    QString label_;
    QString displayFormat_;
    bool readOnly_ = false;
    bool required_ = false;
    bool visible_ = true;
    int tag_ = 0;
    bool nullable_ = true;
    // Defined by code before opening: the statement must deliver it.
    bool persistent_ = false;
    // Position in the source's columns (SQL datasets); -1 when unbound.
    int column_ = -1;
    Dataset* lookupDataset_ = nullptr;
    QString keyFields_;
    QString lookupKeyFields_;
    QString lookupResultField_;
};

// Formats a number with a "###,###,##0.00" style pattern (see Field).
QString formatNumber(const fb::Decimal& value, const QString& pattern);
QString formatNumber(double value, const QString& pattern);

}  // namespace os::db
