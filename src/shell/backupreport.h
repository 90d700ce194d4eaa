#pragma once

#include <QString>
#include <QStringList>

#include "db/backupcheck.h"

namespace os::shell {

// One line of the backup window: its text, the relative time beside it,
// whether it is shown in red and whether it is shown at all.
struct BackupReportLine {
    QString text;
    QString relative;
    bool red = false;
    bool visible = true;
};

// What the window "Backup baze" shows for one database, computed from its
// ALIAS row and the two parameters; the window only draws it.
struct BackupReport {
    // The colour of the message box.
    enum class Tone {
        Normal,   // the info-tip background
        Alarm,    // RGB(255, 179, 179)
        Expired,  // the button face
    };

    BackupReportLine window, times, automatic, alarmMinutes;
    BackupReportLine backup, restore, mirror, vBackup;
    BackupReportLine next;
    QStringList message;
    Tone tone = Tone::Normal;
    bool showCommand = false;  // "Zadaj komandu za vanredni backup"
    bool beep = false;
    bool enlargedMessage = false;  // moved up to the button, 128 high
};

struct BackupReportInput {
    db::BackupAliasRow row;
    QString brmError;
    int autoBackup = 0;  // "auto_backup"
    int vanBkpMin = 0;   // "van_bkp_min"
};

BackupReport buildBackupReport(const BackupReportInput& in);

}  // namespace os::shell
