/*
 * Turns one alias row and two parameters into the full content of the backup window, without
 * touching the database or any widget. The settings lines come first, then one line per kind of
 * copy, then the next scheduled time. The closing message comes from the first case that applies:
 * window expired, all copies fresh, no extra backup ordered, extra backup overdue, or extra backup
 * still pending. The last server error is appended in every case except the expired one, which
 * returns early.
 */
#include "shell/backupreport.h"

#include "base/backuptimes.h"
#include "base/relativetime.h"
#include "base/settingsformat.h"
#include "platform/sysutil.h"

namespace os::shell {

namespace {

// A missing time gives the unknown text in red with no relative part. A known time turns red once
// db::wholeDaysBetween reports at least one day up to now.
BackupReportLine copyLine(const std::optional<QDateTime>& at, const QDateTime& now, const QString& known,
                          const QString& unknown)
{
    BackupReportLine l;
    if (!at) {
        l.text = unknown;
        l.red = true;
        return l;
    }
    l.text = known + base::formatDateTime(*at);
    l.relative = base::relativeTimeText(*at, now);
    l.red = db::wholeDaysBetween(*at, now) >= 1;
    return l;
}

}  // namespace

BackupReport buildBackupReport(const BackupReportInput& in)
{
    BackupReport r;
    const db::BackupAliasRow& row = in.row;
    const QDateTime& now = row.serverNow;
    const base::BackupTimes times = base::BackupTimes::parse(row.backupTimes);

    if (times.windowSet()) {
        r.window.text = QStringLiteral("Datumski opseg kopiranja ove baze je od: ") + base::formatDate(times.from) +
                        QStringLiteral(" do: ") + base::formatDate(times.to);
        // Both bounds are compared at midnight, so a later time on the last day of the window
        // already counts as outside. With the window ending on the 10th, 08:00 on the 10th adds
        // the warning.
        if (now < QDateTime(times.from, QTime(0, 0)) || now > QDateTime(times.to, QTime(0, 0)))
            r.window.text += QStringLiteral(" Baza se NE KOPIRA.");
    } else {
        r.window = {QStringLiteral("Datumski opseg kopiranja ove baze nije definisan!"), {}, true};
    }
    if (times.times.trimmed().isEmpty())
        r.times = {QStringLiteral("Vremena kopiranja baze nisu definisana!"), {}, true};
    else
        r.times.text = QStringLiteral("Vremena kopiranja baze: ") + times.times;
    if (in.autoBackup == 1)
        r.automatic.text = QStringLiteral("Automatsko kopiranje ukljuceno.");
    else
        r.automatic = {QStringLiteral("Automatsko kopiranje NIJE ukljuceno."), {}, true};
    if (in.vanBkpMin != 0)
        r.alarmMinutes.text = QStringLiteral("Broj minuta posle vanrednog backup-a posle kojih dizem uzbunu: ") +
                              QString::number(in.vanBkpMin);
    else
        r.alarmMinutes = {
            QStringLiteral("Broj minuta posle vanrednog backup-a posle kojih dizem uzbunu nije definisan!"), {}, true};

    r.backup = copyLine(row.lastBackup, now, QStringLiteral("Vreme poslednjeg kopiranja baze (backup): "),
                        QStringLiteral("Vreme poslednjeg kopiranja baze (backup) nije poznato!"));
    r.restore = copyLine(row.lastRestore, now, QStringLiteral("Vreme poslednjeg testa kopirane baze (restore): "),
                         QStringLiteral("Vreme poslednjeg testa kopirane baze (restore) nije poznato!"));
    r.mirror = copyLine(row.lastMirror, now,
                        QStringLiteral("Vreme poslednjeg kopiranja baze na bezbednu lokaciju (mirror): "),
                        QStringLiteral("Vreme poslednjeg kopiranja baze na bezbednu lokaciju (mirror) nije poznato!"));
    // With no extra backup ordered the minutes stay 0, and the vBackup line keeps its empty
    // default text.
    const auto vMinutes = row.lastVBackup ? db::wholeMinutesBetween(*row.lastVBackup, now) : 0;
    if (row.lastVBackup) {
        r.vBackup.text = QStringLiteral("Vreme zadato za vanredni Backup : ") + base::formatDateTime(*row.lastVBackup);
        r.vBackup.relative = base::relativeTimeText(*row.lastVBackup, now);
        r.vBackup.red = vMinutes > in.vanBkpMin;
    }

    bool sameDay = false;
    // The relative time is shown only when the next backup falls on the same day as now.
    if (const auto next = times.nextBackup(now, &sameDay)) {
        r.next.text = QStringLiteral("Vreme sledeceg backup-a: ") + base::formatDateTime(*next);
        if (sameDay)
            r.next.relative = base::relativeTimeText(*next, now);
    } else {
        r.next = {QStringLiteral("Vreme sledeceg backup-a nije definisano!"), {}, true};
    }

    // An expired window hides the next-backup line and ends the report here, so the fresh-copy
    // checks and the server error text are skipped.
    if (times.windowSet() && !platform::dateInWindow(row.serverDate, times.to, times.from)) {
        r.next.visible = false;
        r.message << QString() << QStringLiteral("  VREME FORMIRANJA REZERVNIH KOPIJA OVE BAZE JE ISTEKLO")
                  << QStringLiteral("  OVA BAZA SE VISE NE KOPIRA!");
        r.tone = BackupReport::Tone::Expired;
        return r;
    }

    // Fresh means present and less than one whole day before now; a missing time is never fresh.
    const auto fresh = [&](const std::optional<QDateTime>& t) { return t && db::wholeDaysBetween(*t, now) < 1; };
    if (fresh(row.lastBackup) && fresh(row.lastRestore) && fresh(row.lastMirror)) {
        r.message << QString()
                  << QStringLiteral("  Rezervne kopije ove baze su ispravne i prave se redovno prema zadatom rasporedu!")
                  << QString() << QStringLiteral("  Najnovija kopija baze nije starija od 24h.");
    } else if (!row.lastVBackup) {
        // Some copy is stale and no extra backup has been ordered, so the command button is
        // offered and the tone is alarm.
        r.showCommand = true;
        r.message << QString()
                  << QStringLiteral("  Potrebno je zadati komandu za vanredni Backup ove baze (samo SYSDBA)!")
                  << QStringLiteral("  Ili pozovite Korvel.");
        r.tone = BackupReport::Tone::Alarm;
    } else if (vMinutes > in.vanBkpMin) {
        // The ordered extra backup has waited longer than the alarm minutes: beep, enlarge the
        // message and alarm. With van_bkp_min at 0, an order one minute old already qualifies.
        r.beep = true;
        r.enlargedMessage = true;
        r.message << QString() << QStringLiteral("  FORMIRANJE REZERVNIH KOPIJA BAZE") << QString()
                  << QStringLiteral("  VAZNO OBAVESTENJE") << QString()
                  << QStringLiteral("  Rezervne kopije ove baze se ne prave i/ili nisu ispravne. Svi Vasi podaci su "
                                    "trenutno UGROZENI!")
                  << QString() << QStringLiteral("  ODMAH pozovite Korvel!");
        r.tone = BackupReport::Tone::Alarm;
    } else {
        // Otherwise the extra backup is still within its allowance. It must start one minute after
        // the order and end vanBkpMin minutes after the order, so an order at 10:00 with 30
        // minutes gives 10:01 and 10:30.
        const QDateTime start = row.lastVBackup->addSecs(60);
        const QDateTime end = start.addSecs(qint64(in.vanBkpMin - 1) * 60);
        QString startText = base::relativeTimeText(start, now);
        if (startText.contains(QLatin1String("pre")))
            startText = QStringLiteral("isteklo ") + startText;
        r.message << QString()
                  << QStringLiteral("  Vanredni backup podataka mora poceti u: ") + base::formatDateTime(start) +
                         QStringLiteral(", ") + startText
                  << QString()
                  << QStringLiteral("  Krajnje vreme za zavrsetak vanrednog backup-a: ") + base::formatDateTime(end) +
                         QStringLiteral(", ") + base::relativeTimeText(end, now);
    }
    // Added after any of the three non-expired messages, and only when the text is not blank.
    if (!in.brmError.trimmed().isEmpty())
        r.message << QString() << QStringLiteral("  Poslednja poruka o gresci: ") + in.brmError;
    return r;
}

}  // namespace os::shell
