#pragma once

#include <QString>

#include <stdexcept>

namespace os::db {

// What a dataset raises for its own refusals (wrong state, read-only field,
// missing required value, a value that does not fit the field, a row changed
// by someone else). Database errors pass through as fb::Error.
class DatasetError : public std::runtime_error {
public:
    enum class Kind {
        State,          // operation not allowed in the dataset's state
        ReadOnly,       // read-only dataset or field
        Required,       // a required field is empty
        Conversion,     // a value that the field cannot hold
        UnknownName,    // field or parameter name not known
        RowChanged,     // the row was changed or deleted meanwhile
        Statement,      // a statement is missing or cannot be generated
    };

    DatasetError(Kind kind, const QString& message) : std::runtime_error(message.toStdString()), kind_(kind) {}

    Kind kind() const { return kind_; }
    QString text() const { return QString::fromUtf8(what()); }

private:
    Kind kind_;
};

}  // namespace os::db
