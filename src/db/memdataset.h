#pragma once

#include "db/dataset.h"

namespace os::db {

// Rows kept in memory with the interface of every dataset: fields defined by
// code, then open, append and post as usual; nothing is written anywhere.
// Closing drops the rows, not the fields.
class MemDataset : public Dataset {
    Q_OBJECT

public:
    explicit MemDataset(QObject* parent = nullptr);

    // Field definitions, only while closed.
    Field& addField(const QString& name, FieldType type, int size = 0, int scale = 0);
    void clearFields();

    // Drops all rows, staying open.
    void emptyTable();
    // Appends a row with the data fields in order (missing ones stay NULL) and posts it.
    void appendRecord(const std::vector<fb::Value>& values);

    // Sorts the rows by the fields ("A;B"): texts without regard to letter
    // case in Serbian (Latin) order, numbers and dates by value, NULL first.
    // The current row stays current.
    void sort(const QString& fieldNames, bool descending = false);

protected:
    void doOpen() override;
    void doClose() override {}
};

}  // namespace os::db
