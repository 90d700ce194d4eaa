#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace os::base {

// The text BACKUP_TIMES: the times of the regular backups ("HH:mm;" each),
// then optionally the date window "od" date "do" date.
struct BackupTimes {
    QString times;      // the times part as written
    QStringList items;  // its non-empty items, "HH:mm"
    QDate from;         // the date window; both valid and from < to when set
    QDate to;

    bool windowSet() const { return from.isValid() && to.isValid() && from < to; }

    // A text without "od" is all times part (it keeps its times).
    static BackupTimes parse(const QString& text);

    // The first item's moment on the date after now's date when none lies
    // later today; nullopt with no items. sameDay tells which it was.
    std::optional<QDateTime> nextBackup(const QDateTime& now, bool* sameDay = nullptr) const;
};

}  // namespace os::base
