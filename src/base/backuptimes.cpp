/*
 * Splits the BACKUP_TIMES text into its "HH:mm" items and an optional date window, then finds the
 * next backup from those items. nextBackup walks the items in written order, so with "18:00;09:00"
 * at 08:00 it answers 18:00.
 */
#include "base/backuptimes.h"

#include <QTime>

#include "base/settingsformat.h"

namespace os::base {

BackupTimes BackupTimes::parse(const QString& text)
{
    BackupTimes b;
    // Without "od" the whole text is the times part: a schedule with no
    // date window must not lose its times.
    const qsizetype od = text.indexOf(QLatin1String("od"));
    b.times = od < 0 ? text : text.left(od);
    for (const QString& item : b.times.split(QLatin1Char(';'))) {
        const QString t = item.trimmed();
        if (!t.isEmpty())
            b.items << t;
    }
    if (od >= 0) {
        // The +2 skips "od" here and "do" below; without "do" the whole rest is read as the first
        // date.
        const QString window = text.mid(od + 2);
        const qsizetype dd = window.indexOf(QLatin1String("do"));
        const QString first = dd < 0 ? window : window.left(dd);
        const QString second = dd < 0 ? QString() : window.mid(dd + 2);
        b.from = parseDate(first.trimmed());
        b.to = parseDate(second.trimmed());
        // A window that lacks a valid date or does not rise is cleared whole, leaving from and to
        // both null.
        if (!b.windowSet())
            b.from = b.to = QDate();
    }
    return b;
}

std::optional<QDateTime> BackupTimes::nextBackup(const QDateTime& now, bool* sameDay) const
{
    std::optional<QTime> first;
    for (const QString& item : items) {
        // Adding seconds lets "9:30" parse as 09:30:00; items that fail to parse are skipped here
        // and in the next-day fallback.
        const QTime t = QTime::fromString(item + QStringLiteral(":00"), QStringLiteral("H:m:s"));
        if (!t.isValid())
            continue;
        if (!first)
            first = t;
        const QDateTime moment(now.date(), t);
        if (moment > now) {
            if (sameDay)
                *sameDay = true;
            return moment;
        }
    }
    if (!first)
        return std::nullopt;
    if (sameDay)
        *sameDay = false;
    return QDateTime(now.date().addDays(1), *first);
}

}  // namespace os::base
