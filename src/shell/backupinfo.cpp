/*
 * Shows the backup state of one database alias in a dialog and lets the administrator order an
 * extra backup. The constructor only builds empty widgets. fill() reads the ALIAS row and two
 * configuration parameters, hands them to buildBackupReport, and draws the lines, message, colour
 * and button state it returns, so every figure shown comes from that function. commandExtraBackup
 * writes the order, posts a database event and calls fill() again, as the F4 refresh action does.
 * messageText and commandVisible expose what fill drew.
 */
#include "shell/backupinfo.h"

#include <QAction>
#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QToolBar>
#include <QVBoxLayout>

#include "shell/backupreport.h"
#include "db/connections.h"
#include "db/dbfunctions.h"
#include "base/interaction.h"
#include "fb/error.h"
#include "fb/statement.h"

namespace os::shell {

namespace {

// Dialog heights without and with the settings panel; both resizing paths keep the width at 640 or
// more.
constexpr int kHeight = 390;
constexpr int kHeightWithSettings = 500;

// Copies one computed line onto a label. Red text is set through a style sheet, and an empty sheet
// restores the default colour; the label is hidden when the report marks the line invisible.
void showLine(QLabel* label, const shell::BackupReportLine& line)
{
    label->setText(line.text);
    label->setStyleSheet(line.red ? QStringLiteral("color: red;") : QString());
    label->setVisible(line.visible);
}

// Asks the server for its engine version in a read transaction on the configuration attachment. A
// null result or any database error gives an empty text, so the row then shows only its caption.
QString serverVersion(db::DbContext& cx)
{
    try {
        fb::Transaction tr(cx.db.config().attachment(), fb::TxMode::Read);
        const auto v = fb::selectValue(tr, "SELECT RDB$GET_CONTEXT('SYSTEM', 'ENGINE_VERSION') FROM RDB$DATABASE");
        return v ? QString::fromStdString(fb::toText(*v).value_or("")) : QString();
    } catch (const fb::Error&) {
        return {};
    }
}

}  // namespace

TfrmBackupInfo::TfrmBackupInfo(db::DbContext& cx, int aliasId, QWidget* parent)
    : QDialog(parent), cx_(cx), aliasId_(aliasId)
{
    setWindowTitle(QStringLiteral("Backup baze"));
    auto* layout = new QVBoxLayout(this);
    toolbar_ = new QToolBar(this);
    toolbar_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto* refresh = toolbar_->addAction(QStringLiteral("Osvezi "));
    refresh->setShortcut(Qt::Key_F4);
    connect(refresh, &QAction::triggered, this, &TfrmBackupInfo::fill);
    auto* close = toolbar_->addAction(QStringLiteral("Zatvori"));
    connect(close, &QAction::triggered, this, &QDialog::accept);
    settingsAction_ = toolbar_->addAction(QStringLiteral("Podes."));
    settingsAction_->setCheckable(true);
    connect(settingsAction_, &QAction::toggled, this, &TfrmBackupInfo::setSettingsShown);
    layout->addWidget(toolbar_);

    version_ = new QLabel(this);
    path_ = new QLabel(this);
    layout->addWidget(version_);
    layout->addWidget(path_);

    settingsPanel_ = new QWidget(this);
    auto* settings = new QVBoxLayout(settingsPanel_);
    settings->setContentsMargins(0, 0, 0, 0);
    // The four settings lines live inside the panel, so hiding the panel hides all of them at
    // once.
    for (QLabel** l : {&window_, &times_, &automatic_, &alarmMinutes_}) {
        *l = new QLabel(settingsPanel_);
        settings->addWidget(*l);
    }
    layout->addWidget(settingsPanel_);

    // Five rows of two labels: the line text on the left and its relative time on the right.
    // fill() relies on the row order backup, restore, mirror, extra, next.
    auto* grid = new QGridLayout;
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 2; ++j) {
            lines_[i][j] = new QLabel(this);
            grid->addWidget(lines_[i][j], i, j);
        }
    layout->addLayout(grid);

    command_ = new QPushButton(QStringLiteral("Zadaj komandu za vanredni backup"), this);
    connect(command_, &QPushButton::clicked, this, &TfrmBackupInfo::commandExtraBackup);
    layout->addWidget(command_);

    message_ = new QPlainTextEdit(this);
    message_->setReadOnly(true);
    message_->setFixedHeight(80);
    layout->addWidget(message_);

    setSettingsShown(false);
}

void TfrmBackupInfo::showFor(db::DbContext& cx, int aliasId, QWidget* parent)
{
    TfrmBackupInfo w(cx, aliasId, parent);
    w.fill();
    // fill() runs first so the dialog has its final size before it is centred on its screen's
    // available area.
    if (const QScreen* screen = w.screen())
        w.move(screen->availableGeometry().center() - w.rect().center());
    w.exec();
}

void TfrmBackupInfo::setSettingsShown(bool shown)
{
    settingsPanel_->setVisible(shown);
    // Keeps any wider width the user set, never narrower than 640, and switches between the two
    // fixed heights.
    resize(width() > 0 ? std::max(width(), 640) : 640, shown ? kHeightWithSettings : kHeight);
}

void TfrmBackupInfo::fill()
{
    resize(std::max(width(), 640), settingsAction_->isChecked() ? kHeightWithSettings : kHeight);
    version_->setText(QStringLiteral("FB verzija: ") + serverVersion(cx_));

    shell::BackupReportInput in;
    // On a database error the message is shown and the method returns before any label changes, so
    // the window keeps what it showed before. When no row matches, the input keeps its defaults
    // and the report is built from empty times.
    try {
        fb::Statement st(cx_.db.config().current(),
                         "SELECT LAST_BACKUP, LAST_RESTORE, LAST_MIRROR, LAST_V_BACKUP, BACKUP_TIMES, "
                         "cast('NOW' as timestamp) AS SERVER_NOW, cast('NOW' as date) AS SERVER_DATE, "
                         "brm_error, staza FROM ALIAS WHERE ID = :ID");
        st.set("ID", std::int64_t{aliasId_});
        st.open();
        if (st.fetch()) {
            in.row.aliasId = aliasId_;
            in.row.lastBackup = db::qDateTimeOf(st.value("LAST_BACKUP"));
            in.row.lastRestore = db::qDateTimeOf(st.value("LAST_RESTORE"));
            in.row.lastMirror = db::qDateTimeOf(st.value("LAST_MIRROR"));
            in.row.lastVBackup = db::qDateTimeOf(st.value("LAST_V_BACKUP"));
            in.row.backupTimes = QString::fromStdString(st.getText("BACKUP_TIMES").value_or(""));
            in.row.serverNow = db::qDateTimeOf(st.value("SERVER_NOW")).value_or(QDateTime::currentDateTime());
            in.row.serverDate = db::qDateTimeOf(st.value("SERVER_DATE")).value_or(in.row.serverNow).date();
            in.brmError = QString::fromStdString(st.getText("BRM_ERROR").value_or(""));
            path_->setText(QString::fromStdString(st.getText("STAZA").value_or("")));
        }
    } catch (const fb::Error& e) {
        base::Interaction::current().message(base::MessageKind::Error, QString::fromStdString(e.what()));
        return;
    }
    // Falls back to the workstation clock when the server gave no timestamp, so relative times are
    // never computed against an invalid moment.
    if (!in.row.serverNow.isValid())
        in.row.serverNow = QDateTime::currentDateTime();
    if (!in.row.serverDate.isValid())
        in.row.serverDate = in.row.serverNow.date();
    // A missing parameter reads as 0. The report then shows automatic copying as off and the alarm
    // minutes as undefined.
    in.autoBackup = int(db::parameterInt(db::readParameter(cx_, "auto_backup", db::Db::Config), 0));
    in.vanBkpMin = int(db::parameterInt(db::readParameter(cx_, "van_bkp_min", db::Db::Config), 0));

    const shell::BackupReport r = shell::buildBackupReport(in);
    showLine(window_, r.window);
    showLine(times_, r.times);
    showLine(automatic_, r.automatic);
    showLine(alarmMinutes_, r.alarmMinutes);
    const shell::BackupReportLine* lines[] = {&r.backup, &r.restore, &r.mirror, &r.vBackup, &r.next};
    for (int i = 0; i < 5; ++i) {
        showLine(lines_[i][0], *lines[i]);
        lines_[i][1]->setText(lines[i]->relative);
        lines_[i][1]->setVisible(lines[i]->visible);
    }
    command_->setVisible(r.showCommand);
    message_->setPlainText(r.message.join(QLatin1Char('\n')));
    // The normal tone keeps the tooltip background; the alarm tone uses the fixed pink and the
    // expired tone the button colour.
    QColor colour = QApplication::palette().color(QPalette::ToolTipBase);
    if (r.tone == shell::BackupReport::Tone::Alarm)
        colour = QColor(255, 179, 179);
    else if (r.tone == shell::BackupReport::Tone::Expired)
        colour = QApplication::palette().color(QPalette::Button);
    QPalette p = message_->palette();
    p.setColor(QPalette::Base, colour);
    message_->setPalette(p);
    message_->setFixedHeight(r.enlargedMessage ? 128 : 80);
    if (r.beep)
        QApplication::beep();
    toolbar_->setFocus();
}

void TfrmBackupInfo::commandExtraBackup()
{
    // Only the login with user id 0 may order an extra backup; anyone else gets the message and
    // nothing is written.
    if (cx_.login.userId != 0) {
        base::Interaction::current().message(base::MessageKind::Information,
                                           QStringLiteral("Samo SYSDBA moze zadati ovu komandu!"));
        return;
    }
    // The command is written first, so that the service, woken by the
    // event, finds it; a command that was not written is said so.
    try {
        db::WriteScope scope(cx_.db.config());
        fb::Statement st(scope.transaction(), "update alias set last_v_backup = 'now' where id = :ID");
        st.set("ID", std::int64_t{aliasId_});
        st.execute();
        scope.commit();
    } catch (const std::exception& e) {
        base::Interaction::current().message(base::MessageKind::Error,
                                             QStringLiteral("Komanda za vanredni backup nije zapisana:\n") +
                                                 QString::fromUtf8(e.what()));
        fill();
        return;
    }
    // The event name carries the alias id, e.g. VB_7 for alias 7, so it names this database only.
    db::postEvent(cx_, "VB_" + std::to_string(aliasId_), db::Db::Config);
    cx_.db.config().read().commit();  // see the command just written
    fill();
}

QString TfrmBackupInfo::messageText() const
{
    return message_->toPlainText();
}

bool TfrmBackupInfo::commandVisible() const
{
    // isHidden reflects the explicit setVisible call from fill() even before the dialog is shown,
    // where isVisible would still report false.
    return !command_->isHidden();
}

}  // namespace os::shell
