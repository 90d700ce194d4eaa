/*
 * Text and spreadsheet forms of export cells and columns, plus a helper for text used in file and
 * sheet names.
 */
#include "reports/export/exporttable.h"

#include <cmath>

namespace os::reports::exporting {

namespace {

QString numberText(double v)
{
    // Whole finite values below 1e15 in magnitude print as integers: 42.0 gives "42".
    if (std::isfinite(v) && v == std::trunc(v) && std::fabs(v) < 1e15)
        return QString::number(static_cast<std::int64_t>(v));
    // Other values print with ten decimals, then lose trailing zeros and a bare point: 1.5 gives
    // "1.5000000000", then "1.5".
    QString s = QString::number(v, 'f', 10);
    while (s.endsWith(QLatin1Char('0')))
        s.chop(1);
    if (s.endsWith(QLatin1Char('.')))
        s.chop(1);
    return s;
}

}  // namespace

QString plainText(const ExportCell& cell)
{
    struct Visitor {
        QString operator()(std::monostate) const { return {}; }
        QString operator()(std::int64_t v) const { return QString::number(v); }
        QString operator()(double v) const { return numberText(v); }
        QString operator()(const QDate& d) const { return d.toString(QStringLiteral("dd.MM.yyyy")); }
        QString operator()(const QDateTime& d) const { return d.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")); }
        QString operator()(const QTime& t) const { return t.toString(QStringLiteral("HH:mm:ss")); }
        QString operator()(const QString& s) const { return s; }
    };
    return std::visit(Visitor{}, cell);
}

// Only integer and number cells count; NULL, dates and text give 0.
double numberOf(const ExportCell& cell)
{
    if (const auto* i = std::get_if<std::int64_t>(&cell))
        return static_cast<double>(*i);
    if (const auto* d = std::get_if<double>(&cell))
        return *d;
    return 0;
}

QString spreadsheetFormat(const ExportColumn& column)
{
    QString f = column.format;
    switch (column.type) {
    case CellType::Integer:
        // Integer formats shorten the grouping the same way, so "###,###,##0" becomes "#,##0"; no
        // format gives "0".
        return f.isEmpty() ? QStringLiteral("0") : QString(f).replace(QStringLiteral("###,###,"), QStringLiteral("#,"));
    case CellType::Number:
        if (f.isEmpty())
            f = QStringLiteral("###,###,##0.00#");
        // "###,###,##0.00" and "#,##0.00" group alike; the shorter is Excel's own spelling.
        return f.replace(QStringLiteral("###,###,##0"), QStringLiteral("#,##0"));
    case CellType::Date:
        f = f.isEmpty() ? QStringLiteral("dd.MM.yyyy") : f;
        // Every M becomes m, so "dd.MM.yyyy" gives "dd.mm.yyyy".
        return f.replace(QLatin1Char('M'), QLatin1Char('m'));
    case CellType::DateTime:
        f = f.isEmpty() ? QStringLiteral("dd.MM.yyyy HH:mm:ss") : f;
        // Months are "mm" next to a day or year; minutes follow hours.
        f.replace(QStringLiteral("MM"), QStringLiteral("mm")).replace(QStringLiteral("HH"), QStringLiteral("hh"));
        return f;
    case CellType::Time:
        // Time columns ignore their format.
        return QStringLiteral("hh:mm:ss");
    case CellType::Text:
        // "@" is the spreadsheet text format.
        return QStringLiteral("@");
    }
    return {};
}

// For example, "Sales report?" with forbidden "?" and spaces turned on gives "Sales_report".
QString cleanName(const QString& text, const QString& forbidden, bool spacesToUnderscore)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (forbidden.contains(c))
            continue;
        out += (spacesToUnderscore && c == QLatin1Char(' ')) ? QLatin1Char('_') : c;
    }
    return out;
}

}  // namespace os::reports::exporting
