/*
 * Writes a table as a one-sheet .xlsx workbook through libxlsxwriter. Rows come one at a time from
 * a RowSource, either the caller's or one that walks an ExportTable. Each cell is written by its
 * variant alternative, and column widths and numeric totals are gathered as the rows go by. The
 * workbook is built in constant-memory mode in a ".part" file beside the target, so rows go out
 * strictly in order, and only a cleanly closed workbook replaces the target. Header lines and the
 * title row come first, then the data, an optional sum row of formulas, and last the column
 * widths.
 */
#include "reports/export/xlsxexport.h"

#include <xlsxwriter.h>

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <map>

namespace os::reports::exporting {

namespace {

// Upper bound on a column's width in characters, applied after the two characters of padding are
// added.
constexpr double kMaxWidth = 60;
// Stands in for cells that a short row does not have; being default-constructed, it is alternative
// 0 and is written blank.
const ExportCell kNoCell;

QByteArray utf8(const QString& s) { return s.toUtf8(); }

// The time defaults to midnight for plain dates; milliseconds become a fraction of the seconds
// field.
lxw_datetime toLxw(const QDate& d, const QTime& t = QTime(0, 0))
{
    lxw_datetime v{};
    v.year = d.year();
    v.month = d.month();
    v.day = d.day();
    v.hour = t.hour();
    v.min = t.minute();
    v.sec = t.second() + t.msec() / 1000.0;
    return v;
}

// Characters the decimal point and the decimals of a column's format take.
int fractionWidth(const ExportColumn& c)
{
    if (c.type != CellType::Number)
        return 0;
    // Counts from the decimal point to the end of the format string: for "#,##0.00" that is 3, the
    // point and two decimals. A format without a point, or a non-number column, takes 0.
    const QString f = spreadsheetFormat(c);
    const int dot = static_cast<int>(f.indexOf(QLatin1Char('.')));
    return dot >= 0 ? static_cast<int>(f.size()) - dot : 0;
}

// Characters a number takes on screen with grouping and its decimals.
int numberWidth(double v, int fraction)
{
    const double a = std::fabs(v);
    // Integer digits come from log10, plus one grouping separator per full three digits after the
    // first, one for a minus sign, and the decimals. For -12345.6 with fraction 3 that is 5 + 1 +
    // 1 + 3 = 10; values below 1 in magnitude count as one digit.
    int digits = a < 1 ? 1 : static_cast<int>(std::floor(std::log10(a))) + 1;
    return digits + (digits - 1) / 3 + (v < 0 ? 1 : 0) + fraction;
}

int cellWidth(const ExportCell& cell, int fraction)
{
    // Alternatives 1 and 2 are numbers. Alternatives 3 to 5 are a date, a date-time and a time
    // with fixed widths, and any other alternative is text measured by its length.
    switch (cell.index()) {
    case 0: return 0;
    case 1:
    case 2: return numberWidth(numberOf(cell), fraction);
    case 3: return 10;
    case 4: return 19;
    case 5: return 8;
    default: return static_cast<int>(std::get<QString>(cell).size());
    }
}

// With wrapping, the title can break at spaces, so only its longest word has to fit.
int titleWidth(const QString& title, bool wrap)
{
    if (!wrap)
        return static_cast<int>(title.size());
    int longest = 0;
    for (const QString& word : title.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        longest = std::max<int>(longest, static_cast<int>(word.size()));
    return longest;
}

// Bijective base 26: column 0 is "A", 25 is "Z", 26 is "AA" and 27 is "AB", because c=28 gives 'B'
// and then c=1 gives 'A'.
QString columnLetters(int col)
{
    QString s;
    for (int c = col + 1; c > 0; c = (c - 1) / 26)
        s.prepend(QChar('A' + (c - 1) % 26));
    return s;
}

}  // namespace

QString sheetNameFor(const QString& caption)
{
    // The cleaned name is cut to 31 characters; an empty result falls back to a fixed name.
    QString s = cleanName(caption, QStringLiteral("/\\*:?\"<>|[]&'"), true).left(31);
    return s.isEmpty() ? QStringLiteral("Tabela") : s;
}

bool writeXlsx(const ExportTable& table, const XlsxLayout& layout, const QString& path, QString* error)
{
    // The iterator is captured by reference and advanced on each call. Each row is copied into the
    // buffer writeXlsx hands over, and this source never answers Stop.
    auto it = table.rows.begin();
    return writeXlsx(
        table.columns,
        [&](ExportRow& row) {
            if (it == table.rows.end())
                return RowStep::End;
            row = *it++;
            return RowStep::Row;
        },
        layout, path, error);
}

bool writeXlsx(const std::vector<ExportColumn>& columns, const RowSource& next, const XlsxLayout& layout,
               const QString& path, QString* error)
{
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    const int ncols = static_cast<int>(columns.size());
    if (ncols == 0)
        return fail(QStringLiteral("Nema kolona za export."));

    // Written next to the target and renamed over it only when complete.
    const QString part = path + QStringLiteral(".part");
    // A leftover .part from an earlier run is removed so the new workbook starts from nothing.
    QFile::remove(part);
    lxw_workbook_options options{};
    // In constant-memory mode libxlsxwriter writes each row out once the next one begins, so cells
    // must be written in row order. Its temporary files go into the target's folder.
    options.constant_memory = LXW_TRUE;
    const QByteArray tmpdir = QFileInfo(path).absolutePath().toUtf8();
    // The options field takes a non-const pointer; the QByteArray behind it lives for the whole
    // function.
    options.tmpdir = const_cast<char*>(tmpdir.constData());
    const QByteArray partName = part.toUtf8();
    lxw_workbook* wb = workbook_new_opt(partName.constData(), &options);
    if (!wb)
        return fail(QStringLiteral("Ne mogu da napravim fajl: ") + path);
    const QByteArray sheet = utf8(sheetNameFor(layout.sheetName));
    lxw_worksheet* ws = workbook_add_worksheet(wb, sheet.constData());

    lxw_format* header = workbook_add_format(wb);
    format_set_font_name(header, "MS Sans Serif");
    format_set_font_size(header, 12);
    // Centring applies only when header lines are merged across the columns.
    if (layout.mergeHeader) {
        format_set_align(header, LXW_ALIGN_CENTER);
        format_set_align(header, LXW_ALIGN_VERTICAL_CENTER);
    }
    lxw_format* title = workbook_add_format(wb);
    format_set_font_name(title, "Arial");
    format_set_font_size(title, 10);
    format_set_bold(title);
    format_set_italic(title);
    format_set_border(title, LXW_BORDER_THIN);
    format_set_align(title, LXW_ALIGN_VERTICAL_TOP);
    if (layout.wrapTitles)
        format_set_text_wrap(title);

    // One format per number format: libxlsxwriter looks a format that
    // duplicates another up by hashing it again for every cell written.
    std::vector<lxw_format*> data(ncols), sum(ncols);
    std::vector<int> fractions(ncols);
    std::map<QByteArray, std::pair<lxw_format*, lxw_format*>> byNumFormat;
    for (int c = 0; c < ncols; ++c) {
        const QByteArray numFormat = utf8(spreadsheetFormat(columns[c]));
        fractions[c] = fractionWidth(columns[c]);
        // Columns with the same number format string share one pair of formats; the second of each
        // pair is the sum-row variant, in yellow and bold.
        auto [it, added] = byNumFormat.try_emplace(numFormat);
        if (added) {
            for (lxw_format** f : {&it->second.first, &it->second.second}) {
                *f = workbook_add_format(wb);
                format_set_font_name(*f, "Arial");
                format_set_font_size(*f, 8);
                format_set_border(*f, LXW_BORDER_THIN);
                format_set_num_format(*f, it->first.constData());
            }
            format_set_bg_color(it->second.second, 0xFFFF00);
            format_set_bold(it->second.second);
        }
        data[c] = it->second.first;
        sum[c] = it->second.second;
    }

    lxw_row_t row = 0;
    for (const QString& line : layout.headerLines) {
        const QByteArray text = utf8(line);
        // Empty header lines still take a row. Without merging, only non-empty lines are written,
        // into column A.
        if (layout.mergeHeader && ncols > 1)
            worksheet_merge_range(ws, row, 0, row, ncols - 1, text.constData(), header);
        else if (!line.isEmpty())
            worksheet_write_string(ws, row, 0, text.constData(), header);
        ++row;
    }

    std::vector<int> widths(ncols, 0);
    if (layout.titles) {
        for (int c = 0; c < ncols; ++c) {
            const QByteArray t = utf8(columns[c].title);
            worksheet_write_string(ws, row, static_cast<lxw_col_t>(c), t.constData(), title);
            widths[c] = titleWidth(columns[c].title, layout.wrapTitles);
        }
        // Freezes everything above and including the title row.
        worksheet_freeze_panes(ws, row + 1, 0);
        ++row;
    }

    const lxw_row_t firstData = row;
    std::vector<double> totals(ncols, 0);
    // Two row buffers alternate, so the previous row stays intact for the group comparison while
    // the source fills the other one.
    ExportRow rows[2];
    const ExportRow* previous = nullptr;
    QByteArray buf;
    RowStep step = RowStep::Row;
    for (int turn = 0;; turn ^= 1) {
        ExportRow& r = rows[turn];
        step = next(r);
        if (step != RowStep::Row)
            break;
        // A group value stays blank while it and the groups before it repeat.
        bool sameGroups = previous != nullptr;
        for (int c = 0; c < ncols; ++c) {
            const ExportColumn& col = columns[c];
            const ExportCell& cell = c < static_cast<int>(r.size()) ? r[c] : kNoCell;
            // sameGroups stays true only while every group column so far equals the previous row.
            // With groups A and B, (X,2) after (X,1) blanks A and writes 2, while (Y,1) after
            // (X,1) writes both, since a changed earlier group ends the run. Blanked cells add
            // nothing to widths or totals.
            if (layout.groups && col.group) {
                sameGroups = sameGroups && c < static_cast<int>(previous->size()) && (*previous)[c] == cell;
                if (sameGroups) {
                    worksheet_write_blank(ws, row, c, data[c]);
                    continue;
                }
            }
            widths[c] = std::max(widths[c], cellWidth(cell, fractions[c]));
            switch (cell.index()) {
            case 0:
                worksheet_write_blank(ws, row, c, data[c]);
                break;
            case 1:
            case 2: {
                const double v = numberOf(cell);
                // Every written number cell adds to its column's total; only the totals of sum
                // columns are used later.
                totals[c] += v;
                worksheet_write_number(ws, row, c, v, data[c]);
                break;
            }
            case 3: {
                lxw_datetime dt = toLxw(std::get<QDate>(cell));
                worksheet_write_datetime(ws, row, c, &dt, data[c]);
                break;
            }
            case 4: {
                const QDateTime& d = std::get<QDateTime>(cell);
                lxw_datetime dt = toLxw(d.date(), d.time());
                worksheet_write_datetime(ws, row, c, &dt, data[c]);
                break;
            }
            case 5: {
                const QTime& t = std::get<QTime>(cell);
                // The date fields stay zero so that only a time is written; milliseconds are
                // dropped here, unlike in the date-time case.
                lxw_datetime dt{};
                dt.hour = t.hour();
                dt.min = t.minute();
                dt.sec = t.second();
                worksheet_write_datetime(ws, row, c, &dt, data[c]);
                break;
            }
            default:
                buf = std::get<QString>(cell).toUtf8();
                worksheet_write_string(ws, row, c, buf.constData(), data[c]);
                break;
            }
        }
        previous = &r;
        ++row;
    }

    // On Stop, the unfinished workbook is closed and thrown away, and error is left untouched.
    if (step == RowStep::Stop) {
        workbook_close(wb);
        QFile::remove(part);
        return false;
    }

    const bool anySum = layout.sums && std::any_of(columns.begin(), columns.end(),
                                                    [](const ExportColumn& c) { return c.sum; });
    if (anySum) {
        for (int c = 0; c < ncols; ++c) {
            if (!columns[c].sum) {
                // Columns without a sum get a blank cell in the sum format, so the yellow band
                // covers the whole row.
                worksheet_write_blank(ws, row, c, sum[c]);
                continue;
            }
            // The shown total, free of the binary fractions the additions leave.
            totals[c] = std::round(totals[c] * 1e6) / 1e6;
            const QString letters = columnLetters(c);
            // Formula rows are 1-based. With two header lines and a title row, firstData is 3;
            // data in rows 3 to 9 leaves row at 10, which gives "=SUM(C4:C10)" for column 2. With
            // no data rows the formula is "=0".
            const QByteArray formula = row > firstData
                ? QStringLiteral("=SUM(%1%2:%1%3)").arg(letters).arg(firstData + 1).arg(row).toUtf8()
                : QByteArray("=0");
            // The rounded total is stored as the formula's cached result, for readers that show it
            // without recalculating.
            worksheet_write_formula_num(ws, row, c, formula.constData(), sum[c], totals[c]);
            widths[c] = std::max(widths[c], numberWidth(totals[c], fractions[c]));
        }
    }

    for (int c = 0; c < ncols; ++c)
        worksheet_set_column(ws, c, c, std::min(kMaxWidth, widths[c] + 2.0), nullptr);

    const lxw_error rc = workbook_close(wb);
    if (rc != LXW_NO_ERROR) {
        QFile::remove(part);
        return fail(QStringLiteral("Greska prilikom snimanja fajla ") + path + QStringLiteral(": ") +
                    QString::fromUtf8(lxw_strerror(rc)));
    }
    // QFile::rename does not overwrite an existing file, so the old target is removed first; after
    // a failed rename the .part is removed too.
    QFile::remove(path);
    if (!QFile::rename(part, path)) {
        QFile::remove(part);
        return fail(QStringLiteral("Ne mogu da snimim fajl: ") + path);
    }
    return true;
}

}  // namespace os::reports::exporting
