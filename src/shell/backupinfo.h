#pragma once

#include <QDialog>

#include "db/dbcontext.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QAction;
class QToolBar;
class QWidget;

namespace os::shell {

// "Backup baze": the state of the copies of one working database, and the
// administrator's command for an extra backup.
class TfrmBackupInfo : public QDialog {
    Q_OBJECT

public:
    TfrmBackupInfo(db::DbContext& cx, int aliasId, QWidget* parent = nullptr);

    // ShowBackupWindow: the window, modal.
    static void showFor(db::DbContext& cx, int aliasId, QWidget* parent = nullptr);

    // Reads the row and the parameters again and shows them.
    void fill();
    // "Zadaj komandu za vanredni backup".
    void commandExtraBackup();

    QString messageText() const;
    bool commandVisible() const;

private:
    void setSettingsShown(bool shown);

    db::DbContext& cx_;
    int aliasId_;
    QToolBar* toolbar_ = nullptr;
    QAction* settingsAction_ = nullptr;
    QLabel* version_ = nullptr;
    QLabel* path_ = nullptr;
    QWidget* settingsPanel_ = nullptr;
    QLabel* window_ = nullptr;
    QLabel* times_ = nullptr;
    QLabel* automatic_ = nullptr;
    QLabel* alarmMinutes_ = nullptr;
    QLabel* lines_[5][2] = {};  // backup, restore, mirror, extra, next: text and relative
    QPushButton* command_ = nullptr;
    QPlainTextEdit* message_ = nullptr;
};

}  // namespace os::shell
