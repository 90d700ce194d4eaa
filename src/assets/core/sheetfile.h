#pragma once

#include <QString>

#include <stdexcept>
#include <vector>

namespace os::assets {

// A file that cannot be read as a table; the text is for the user.
class SheetError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct SheetRow {
    int number = 0;              // as the spreadsheet numbers it (header = 1)
    std::vector<QString> cells;  // by column, from the first
};

struct Sheet {
    std::vector<SheetRow> rows;  // the header row first; empty rows left out
    bool xlsx = false;           // numbers and dates may be stored values
};

// CSV per RFC 4180 (comma, or semicolon when the header has more of them),
// UTF-8 with or without a byte order mark, else Windows-1250.
Sheet parseCsv(const QByteArray& data);

// The first worksheet of an .xlsx file: shared and inline strings, numbers
// as stored (dates as serial numbers).
Sheet readXlsx(const QString& path);

// By the file's extension (.xlsx or .csv).
Sheet readSheet(const QString& path);

}  // namespace os::assets
