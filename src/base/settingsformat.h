#pragma once

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTime>

#include <optional>

namespace os::base {

// The fixed regional formats of the whole process, whatever the
// workstation's own locale says.
struct FormatSettings {
    QChar decimalSeparator = QLatin1Char('.');
    QChar thousandSeparator = QLatin1Char(',');
    QChar dateSeparator = QLatin1Char('.');
    QChar timeSeparator = QLatin1Char(':');
    QString shortDateFormat = QStringLiteral("dd.MM.yyyy");
    QString shortTimeFormat = QStringLiteral("HH:mm:ss");
    QString amMarker;
    QString pmMarker;
};

const FormatSettings& formatSettings();

// Makes the formats above the process default: Qt's default locale becomes
// the C locale ("." and ","; widgets, validators and QString::number follow
// it) and the C library's numeric locale is reset to "C" (QCoreApplication
// sets it from the environment). Called first thing at start-up.
void applyFormatSettings();

// The locale the windows use for numbers.
QLocale formatLocale();

QString formatDate(const QDate& date);
QString formatTime(const QTime& time);
QString formatDateTime(const QDateTime& dateTime);  // "dd.MM.yyyy HH:mm:ss"

// Day, month and year separated by "."; day and month may have one digit.
// An invalid QDate when the text is not such a date.
QDate parseDate(const QString& text);

// A number with the given decimals, with thousand separators when asked.
QString formatNumber(double value, int decimals, bool groupThousands = true);
// Decimal point "."; thousand separators are accepted and ignored.
std::optional<double> parseNumber(const QString& text);

}  // namespace os::base
