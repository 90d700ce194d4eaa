#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

#include "reports/export/exporttable.h"

namespace os::reports::exporting {

// How a table is laid out in a workbook. The export window's "Excel" mode
// merges and centres its header lines and totals the sum columns; its file
// mode writes the company name into A1 and leaves the second row empty.
struct XlsxLayout {
    QString sheetName;
    QStringList headerLines;  // rows above the column titles
    bool mergeHeader = true;  // header lines merged across the columns, centred, 12 pt
    bool titles = true;       // a row of column titles
    bool wrapTitles = false;
    bool groups = true;       // blank the repeated values of the group columns
    bool sums = true;         // a yellow row totalling the sum columns
};

// Writes the table as an .xlsx workbook (one sheet): real number, date and
// time cells in the columns' formats, frozen title row, fitted column widths.
// False with the reason in error when the file cannot be written.
bool writeXlsx(const ExportTable& table, const XlsxLayout& layout, const QString& path, QString* error);

// The same with the rows handed over one at a time, so that a long list is
// written without being copied first. next fills the row it is given (the
// same two rows come back in turn) and answers Row, End after the last, or
// Stop: then nothing is written and error stays empty.
enum class RowStep { Row, End, Stop };
using RowSource = std::function<RowStep(ExportRow& row)>;
bool writeXlsx(const std::vector<ExportColumn>& columns, const RowSource& next, const XlsxLayout& layout,
               const QString& path, QString* error);

// The sheet name Excel accepts: forbidden characters removed, 31 characters
// at most, "Tabela" when nothing is left.
QString sheetNameFor(const QString& caption);

}  // namespace os::reports::exporting
