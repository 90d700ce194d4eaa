/*
 * Small string helpers: padding, a digit check, reshaping account numbers and ISO dates, removing
 * characters, case-insensitive and list matching, splitting address lists, and counting checked
 * rows of a model. Each is a free function that works only on its arguments and keeps no state
 * between calls.
 */
#include "base/textutil.h"

#include <QAbstractItemModel>

namespace os::base {

QString padLeft(const QString& text, const QString& fill, int length)
{
    if (fill.isEmpty())
        return text;
    QString out = text;
    // The whole fill is prepended on each turn, so a fill of several characters can overshoot the
    // length: "7" padded with "00" to length 4 becomes "00007".
    while (out.size() < length)
        out.prepend(fill);
    return out;
}

QString padRight(const QString& text, const QString& fill, int length)
{
    if (fill.isEmpty())
        return text;
    QString out = text;
    while (out.size() < length)
        out.append(fill);
    return out;
}

bool isAllDigits(const QString& text)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text) {
        // Only the ASCII characters 0 to 9 pass; digits from other scripts fail.
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

QString normalizeAccountNumber(const QString& text)
{
    const qsizetype first = text.indexOf(QLatin1Char('-'));
    if (first < 0)
        return text;
    // Any further "-" after the second one stays inside the third part, because mid takes the rest
    // of the text.
    const qsizetype second = text.indexOf(QLatin1Char('-'), first + 1);
    QStringList parts;
    parts << text.left(first);
    if (second < 0) {
        parts << text.mid(first + 1);
    } else {
        parts << text.mid(first + 1, second - first - 1) << text.mid(second + 1);
    }
    for (int i = 0; i < 2 && i < parts.size(); ++i) {
        qsizetype zeros = 0;
        // A part made only of zeros becomes empty here and is then dropped by removeAll. For
        // example, "000-5" splits into "000" and "5", becomes "" and "5", and ends as "5".
        while (zeros < parts[i].size() && parts[i][zeros] == QLatin1Char('0'))
            ++zeros;
        parts[i].remove(0, zeros);
    }
    parts.removeAll(QString());
    return parts.join(QLatin1Char('-'));
}

QString isoDateToLocal(const QString& text)
{
    if (text.size() < 10)
        return text;
    // Characters 0 to 3 are taken as the year, 5 to 6 as the month and 8 to 9 as the day. Anything
    // past the tenth character, such as a time, is dropped.
    return text.mid(8, 2) + QLatin1Char('.') + text.mid(5, 2) + QLatin1Char('.') + text.left(4);
}

QString removeChars(const QString& text, const QString& characters)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (!characters.contains(c))
            out += c;
    }
    return out;
}

QString cleanFileName(const QString& text, const QString& characters, bool spacesToUnderscore)
{
    QString out = removeChars(text, characters);
    if (spacesToUnderscore)
        out.replace(QLatin1Char(' '), QLatin1Char('_'));
    return out;
}

bool textContains(const QString& needle, const QString& text)
{
    // Both sides are upper-cased before the search, so an empty needle matches any text.
    return text.toUpper().contains(needle.toUpper());
}

int listIndexOf(const QString& text, const QStringList& list, bool exact)
{
    for (int i = 0; i < list.size(); ++i) {
        const QString& item = list[i];
        // In the loose mode the item is searched for inside text, not the other way round: "ABC"
        // matches the item "B". Empty items are skipped because they would match every text.
        if (exact ? item == text : (!item.isEmpty() && text.contains(item)))
            return i;
    }
    return -1;
}

bool listContains(const QString& text, const QStringList& list, bool exact)
{
    return listIndexOf(text, list, exact) >= 0;
}

QStringList splitAddressList(const QString& text)
{
    QStringList out;
    for (const QString& part : text.split(QLatin1Char(';'))) {
        for (const QString& item : part.split(QLatin1Char(','))) {
            const QString trimmed = item.trimmed();
            if (!trimmed.isEmpty())
                out << trimmed;
        }
    }
    return out;
}

int countMarkedItems(const QAbstractItemModel& model, int column)
{
    int count = 0;
    // Only top-level rows are counted, since rowCount is asked with no parent. A partially checked
    // row is not Checked and is not counted.
    for (int row = 0; row < model.rowCount(); ++row) {
        if (model.index(row, column).data(Qt::CheckStateRole).toInt() == Qt::Checked)
            ++count;
    }
    return count;
}

}  // namespace os::base
