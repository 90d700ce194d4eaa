/*
 * Fixes one format for numbers, dates and times across the process: the C locale without group
 * separators for numbers, "dd.MM.yyyy" for dates and "HH:mm:ss" for times. The parse functions
 * accept what the format functions write.
 */
#include "base/settingsformat.h"

#include <QRegularExpression>

#include <clocale>

namespace os::base {

const FormatSettings& formatSettings()
{
    // Built once on the first call and shared by every caller. It holds only the default member
    // values.
    static const FormatSettings settings;
    return settings;
}

QLocale formatLocale()
{
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::OmitGroupSeparator);
    return c;
}

void applyFormatSettings()
{
    QLocale::setDefault(formatLocale());
    std::setlocale(LC_NUMERIC, "C");
}

QString formatDate(const QDate& date)
{
    return date.isValid() ? date.toString(formatSettings().shortDateFormat) : QString();
}

QString formatTime(const QTime& time)
{
    return time.isValid() ? time.toString(formatSettings().shortTimeFormat) : QString();
}

QString formatDateTime(const QDateTime& dateTime)
{
    if (!dateTime.isValid())
        return {};
    return formatDate(dateTime.date()) + QLatin1Char(' ') + formatTime(dateTime.time());
}

QDate parseDate(const QString& text)
{
    // The year needs exactly four digits. Numbers that match the pattern but name no calendar day,
    // such as "31.02.2024", make the QDate constructor below return an invalid date.
    static const QRegularExpression re(QStringLiteral("^\\s*(\\d{1,2})\\.(\\d{1,2})\\.(\\d{4})\\s*$"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return {};
    return QDate(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
}

QString formatNumber(double value, int decimals, bool groupThousands)
{
    QLocale loc = QLocale::c();
    loc.setNumberOptions(groupThousands ? QLocale::DefaultNumberOptions : QLocale::OmitGroupSeparator);
    QString s = loc.toString(value, 'f', decimals);
    // No "-0.00".
    bool nonZero = false;
    // With two decimals, -0.001 prints as "-0.00". That text has no digit from 1 to 9, so the
    // leading sign is dropped and the result is "0.00".
    for (QChar c : s)
        nonZero = nonZero || (c.isDigit() && c != QLatin1Char('0'));
    if (!nonZero && s.startsWith(QLatin1Char('-')))
        s.remove(0, 1);
    return s;
}

std::optional<double> parseNumber(const QString& text)
{
    QString t = text.trimmed();
    // Every comma goes, wherever it stands, so "1,234.5" reads as 1234.5. A text made only of
    // commas ends up empty and is refused.
    t.remove(QLatin1Char(','));
    if (t.isEmpty())
        return std::nullopt;
    bool ok = false;
    const double v = QLocale::c().toDouble(t, &ok);
    if (!ok)
        return std::nullopt;
    return v;
}

}  // namespace os::base
