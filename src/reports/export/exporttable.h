#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTime>

#include <cstdint>
#include <variant>
#include <vector>

namespace os::reports::exporting {

// What a column holds; decides the cell kind in a workbook and the text form
// in a delimited file.
enum class CellType { Integer, Number, Date, DateTime, Time, Text };

struct ExportColumn {
    QString title;
    CellType type = CellType::Text;
    // Display format as the program writes it ("###,###,##0.00#", "dd.MM.yyyy");
    // empty: the type's default.
    QString format;
    bool group = false;  // repeated values are left blank (leading group columns)
    bool sum = false;    // totalled in the sum row
};

// NULL, integer, number, date, date and time, time or text.
using ExportCell = std::variant<std::monostate, std::int64_t, double, QDate, QDateTime, QTime, QString>;
using ExportRow = std::vector<ExportCell>;

// A table to export: columns with names, types, groups and sums, and the rows.
struct ExportTable {
    std::vector<ExportColumn> columns;
    std::vector<ExportRow> rows;
};

// The text form of a cell in a delimited file: numbers with "." and no
// grouping, dates "dd.MM.yyyy", times "HH:mm:ss"; empty for NULL.
QString plainText(const ExportCell& cell);
double numberOf(const ExportCell& cell);

// A display format of the program turned into a spreadsheet number format.
QString spreadsheetFormat(const ExportColumn& column);

// Text that may stand in a file name or sheet name: every character of
// forbidden removed, spaces turned into "_" when asked.
QString cleanName(const QString& text, const QString& forbidden, bool spacesToUnderscore);

}  // namespace os::reports::exporting
