/*
 * Turns the gap between two moments into one Serbian phrase. It uses the absolute whole seconds,
 * picks the largest unit that fits, and uses the sign for "za" or "pre".
 */
#include "base/relativetime.h"

#include <cstdlib>

namespace os::base {

QString relativeTimeText(const QDateTime& moment, const QDateTime& now)
{
    // Positive when the moment lies after now.
    const qint64 ms = now.msecsTo(moment);
    const qint64 seconds = std::llabs(ms) / 1000;
    if (seconds < 1)
        return {};
    const QString lead = ms >= 0 ? QStringLiteral("za ") : QStringLiteral("pre ");
    struct Unit {
        qint64 seconds;
        const char* ending;
    };
    static constexpr Unit kUnits[] = {
        {86400, " dana."}, {3600, " sati."}, {60, " minuta."}, {1, " sekundi."}};
    // The units run from largest down, with whole quotients: 7199 s gives "za 1 sati.", 7200 s "za
    // 2 sati.".
    for (const Unit& u : kUnits) {
        if (seconds >= u.seconds)
            return lead + QString::number(seconds / u.seconds) + QLatin1String(u.ending);
    }
    return {};
}

}  // namespace os::base
