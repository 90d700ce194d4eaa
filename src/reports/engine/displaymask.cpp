/*
 * Turns a report value into text under a stored display mask. Number masks go to the database
 * layer's formatter. Date masks are first rewritten into Qt's date-format notation and then
 * applied to the value's date-time.
 */
#include "reports/engine/displaymask.h"

#include "db/field.h"

namespace os::reports {

QString dateMaskToQt(const QString& mask)
{
    QString out;
    bool afterHour = false;
    // The mask is read in runs of one letter regardless of case, so "DD" and "dd" are both one run
    // of two.
    for (qsizetype i = 0; i < mask.size();) {
        const QChar c = mask[i];
        qsizetype run = 1;
        while (i + run < mask.size() && mask[i + run].toLower() == c.toLower())
            ++run;
        const QChar l = c.toLower();
        // A quote's own end decides where the literal stops; an unterminated quote takes the rest
        // of the mask. Single quotes inside are doubled for Qt.
        if (c == u'"' || c == u'\'') {
            // Quoted literal text.
            const qsizetype end = mask.indexOf(c, i + 1);
            const QString lit = mask.mid(i + 1, end < 0 ? -1 : end - i - 1);
            out += u'\'' + QString(lit).replace(u'\'', QStringLiteral("''")) + u'\'';
            i = end < 0 ? mask.size() : end + 1;
            continue;
        }
        if (l == u'd') {
            out += QString(run, u'd');
        } else if (l == u'y') {
            // A run of one or two y gives a two-digit year; three or more give four digits.
            out += run <= 2 ? QStringLiteral("yy") : QStringLiteral("yyyy");
        } else if (l == u'm') {
            // "hh:mm" gives "HH:mm" because the hour set afterHour, while "dd.mm" gives "dd.MM".
            // Any m-run clears the flag, so only the first m after an hour means minutes.
            out += QString(run, afterHour ? u'm' : u'M');
            afterHour = false;
        } else if (l == u'n') {
            out += QString(qMin<qsizetype>(run, 2), u'm');
        } else if (l == u'h') {
            out += QString(qMin<qsizetype>(run, 2), u'H');
            afterHour = true;
        } else if (l == u's') {
            out += QString(qMin<qsizetype>(run, 2), u's');
        } else if (l == u'z') {
            out += QStringLiteral("zzz");
        } else if (c.isLetter()) {
            out += u'\'' + mask.mid(i, run) + u'\'';
        } else {
            out += mask.mid(i, run);
        }
        i += run;
    }
    return out;
}

QString applyDisplayMask(const ReportValue& value, const QString& mask)
{
    // A null value gives its plain text even when a mask is set.
    if (mask.isEmpty() || value.isNull())
        return value.toString();
    switch (value.kind()) {
    case ReportValue::Kind::Number: return db::formatNumber(value.toDecimal(), mask);
    case ReportValue::Kind::DateTime: return value.toDateTime().toString(dateMaskToQt(mask));
    default: return value.toString();
    }
}

}  // namespace os::reports
