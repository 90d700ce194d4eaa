/*
 * The login dialog: the fields for database, user and password, the server button and the hidden
 * lists' shortcuts, with every decision left to LoginFlow. The constructor builds the widgets,
 * then lets the flow prepare, which reads the shortcuts and builds the alias list, so
 * applyShortcuts and fillAliases must follow it. Each OK, typed or fired by the automatic-mode
 * timer, goes through btnOKClick to the flow's submit, whose answer accepts, rejects or refocuses
 * the dialog. The first show decides between the automatic and the ordinary start.
 */
#include "shell/passworddlg.h"

#include <QAction>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "db/loginstate.h"
#include "platform/settingsworkstation.h"
#include "base/interaction.h"

namespace os::shell {

namespace {

const QString kCaption = QStringLiteral("Prijava korisnika");
const QString kServerChanged = QStringLiteral("Zbog promene servera morate ponovo pokrenuti program!");
const QString kServerRequired = QStringLiteral("Ime servera mora biti uneto!");

// Upper-case user names and lower-case passwords as they are typed.
class CaseValidator : public QValidator {
public:
    // Rewrites the text as it is typed and never refuses it, so user names reach the flow in upper
    // case and passwords in lower case.
    CaseValidator(bool upper, QObject* parent) : QValidator(parent), upper_(upper) {}
    State validate(QString& input, int&) const override
    {
        input = upper_ ? input.toUpper() : input.toLower();
        return Acceptable;
    }

private:
    bool upper_;
};

}  // namespace

TPasswordDlg::TPasswordDlg(LoginFlow& flow, bool automatic, QWidget* parent)
    : QDialog(parent), flow_(flow), automatic_(automatic)
{
    setObjectName(QStringLiteral("PasswordDlg"));
    setWindowTitle(kCaption);
    setModal(true);

    edtUser_ = new QLineEdit(this);
    edtUser_->setObjectName(QStringLiteral("edtUser"));
    // Both fields take at most eight characters.
    edtUser_->setMaxLength(8);
    edtUser_->setValidator(new CaseValidator(true, edtUser_));
    edtPassword_ = new QLineEdit(this);
    edtPassword_->setObjectName(QStringLiteral("edtPassword"));
    edtPassword_->setMaxLength(8);
    edtPassword_->setEchoMode(QLineEdit::Password);
    edtPassword_->setValidator(new CaseValidator(false, edtPassword_));
    cboAlias_ = new QComboBox(this);
    cboAlias_->setObjectName(QStringLiteral("cboAlias"));
    cboAlias_->setEditable(false);
    cboAlias_->setMinimumWidth(260);
    sbServer_ = new QToolButton(this);
    sbServer_->setObjectName(QStringLiteral("sbServer"));
    sbServer_->setIcon(style()->standardIcon(QStyle::SP_DriveNetIcon));

    btnOK_ = new QPushButton(QStringLiteral("OK"), this);
    btnOK_->setObjectName(QStringLiteral("btnOK"));
    btnOK_->setDefault(true);
    btnCancel_ = new QPushButton(QStringLiteral("Odustajem"), this);
    btnCancel_->setObjectName(QStringLiteral("btnCancel"));

    auto* aliasRow = new QHBoxLayout;
    aliasRow->addWidget(cboAlias_, 1);
    aliasRow->addWidget(sbServer_);
    auto* form = new QFormLayout;
    auto* aliasLabel = new QLabel(QStringLiteral("&Baza:"), this);
    aliasLabel->setBuddy(cboAlias_);
    form->addRow(aliasLabel, aliasRow);
    form->addRow(QStringLiteral("&Korisnik:"), edtUser_);
    form->addRow(QStringLiteral("&Lozinka:"), edtPassword_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOK_);
    buttons->addWidget(btnCancel_);
    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(QString::fromLatin1(db::kApplicationTitle), this);
    QFont f = heading->font();
    f.setPointSize(f.pointSize() + 4);
    f.setBold(true);
    heading->setFont(f);
    layout->addWidget(heading);
    layout->addLayout(form);
    layout->addLayout(buttons);

    // The hidden lists, reachable only by their shortcuts.
    actTilda_ = new QAction(QStringLiteral("Tilda"), this);
    actOmega_ = new QAction(QStringLiteral("Omega"), this);
    auto* actCancel = new QAction(QStringLiteral("Odustajem"), this);
    // Escape rejects the dialog, just as Odustajem does.
    actCancel->setShortcut(QKeySequence(Qt::Key_Escape));
    addAction(actTilda_);
    addAction(actOmega_);
    addAction(actCancel);
    // Each action toggles its hidden list in the flow and refills the combo box from the new list.
    connect(actTilda_, &QAction::triggered, this, [this] { toggleHidden(LoginFlow::Hidden::Tilde); });
    connect(actOmega_, &QAction::triggered, this, [this] { toggleHidden(LoginFlow::Hidden::Omega); });
    connect(actCancel, &QAction::triggered, this, &QDialog::reject);

    timer_ = new QTimer(this);
    // The timer repeats every 300 ms until btnOKClick stops it; only the automatic login starts
    // it, so OK is pressed once the dialog has shown.
    timer_->setInterval(300);
    connect(timer_, &QTimer::timeout, this, &TPasswordDlg::btnOKClick);

    connect(btnOK_, &QPushButton::clicked, this, &TPasswordDlg::btnOKClick);
    connect(btnCancel_, &QPushButton::clicked, this, &QDialog::reject);
    // Enter in either field reaches OK as the default button (connecting
    // returnPressed as well would press it twice).
    connect(edtUser_, &QLineEdit::textChanged, this, &TPasswordDlg::updateOk);
    connect(edtPassword_, &QLineEdit::textChanged, this, &TPasswordDlg::updateOk);
    connect(sbServer_, &QToolButton::clicked, this, &TPasswordDlg::serverClick);

    // prepare must run before the shortcuts are applied and the list is filled, since it reads
    // both; until then the actions carry no shortcut.
    flow_.prepare();
    applyShortcuts();
    fillAliases();
}

void TPasswordDlg::applyShortcuts()
{
    actTilda_->setShortcut(QKeySequence(flow_.tildeShortcut()));
    actOmega_->setShortcut(QKeySequence(flow_.omegaShortcut()));
}

void TPasswordDlg::fillAliases()
{
    cboAlias_->clear();
    cboAlias_->addItems(flow_.aliasNames());
    // preferredAlias is -1 on an empty list, which leaves nothing selected.
    cboAlias_->setCurrentIndex(flow_.preferredAlias());
    sbServer_->setToolTip(flow_.serverHint());
    // The alias count takes part in whether OK is enabled, so it is evaluated again after each
    // fill.
    updateOk();
}

void TPasswordDlg::updateOk()
{
    btnOK_->setEnabled(flow_.okEnabledNow(edtUser_->text(), edtPassword_->text(), cboAlias_->count()));
}

void TPasswordDlg::toggleHidden(LoginFlow::Hidden which)
{
    flow_.toggleHidden(which);
    fillAliases();
}

void TPasswordDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Only the first show starts the login; later shows leave the fields as they are.
    if (shownOnce_)
        return;
    shownOnce_ = true;
    // Each dialog starts with a fresh count of the kMaxAttempts presses.
    flow_.resetAttempts();
    if (automatic_) {
        // Automatic mode fills the user, password and alias and lets the timer press OK; a failed
        // automatic login, whose message was already shown, falls back to the ordinary start
        // below.
        if (const auto a = flow_.automaticLogin()) {
            fillAliases();
            edtUser_->setText(a->user);
            edtPassword_->setText(a->password);
            if (a->aliasIndex >= 0)
                cboAlias_->setCurrentIndex(a->aliasIndex);
            timer_->start();
            return;
        }
        fillAliases();
    }
    // The ordinary start: an empty password, the last user from the settings store and the focus
    // on the user.
    edtPassword_->clear();
    edtUser_->setText(flow_.lastUser());
    setWindowTitle(QString::fromLatin1(db::kApplicationTitle) + QStringLiteral(" - prijava korisnika"));
    edtUser_->setFocus();
}

void TPasswordDlg::btnOKClick()
{
    // With OK not yet allowed the press does nothing and the timer stops, so an automatic login
    // with missing values does not repeat every 300 ms.
    if (!flow_.okEnabledNow(edtUser_->text(), edtPassword_->text(), cboAlias_->count())) {
        timer_->stop();
        return;
    }
    // Stopped before submit, so the automatic press happens only once per start of the timer.
    timer_->stop();
    const LoginFlow::Answer a = flow_.submit(edtUser_->text(), edtPassword_->text(), cboAlias_->currentIndex());
    switch (a.outcome) {
    case LoginFlow::Outcome::Accepted:
        accept();
        return;
    case LoginFlow::Outcome::Cancelled:
        reject();
        return;
    case LoginFlow::Outcome::Refused:
        break;
    }
    // When the flow read the alias list anew, the combo box is rebuilt and the entry chosen before
    // is selected again if it is still there; otherwise the preferred entry stays selected.
    if (a.aliasesChanged) {
        const QString chosen = cboAlias_->currentText();
        fillAliases();
        if (const int i = cboAlias_->findText(chosen); i >= 0)
            cboAlias_->setCurrentIndex(i);
    }
    // The field the refusal points at gets the focus, with its text selected so that typing
    // replaces it.
    switch (a.focus) {
    case LoginFlow::Focus::Alias:
        cboAlias_->setFocus();
        break;
    case LoginFlow::Focus::User:
        edtUser_->setFocus();
        edtUser_->selectAll();
        break;
    case LoginFlow::Focus::Password:
        edtPassword_->setFocus();
        edtPassword_->selectAll();
        break;
    case LoginFlow::Focus::None:
        break;
    }
}

void TPasswordDlg::serverClick()
{
    base::Interaction& ui = base::Interaction::current();
    QString shown = platform::readServerName();
    // Asks until a non-blank name is given; cancel leaves the stored server unchanged and the
    // dialog open, while a blank answer shows the error and asks again with what was typed.
    for (;;) {
        const auto typed = ui.askText(QStringLiteral("Baza se nalazi na serveru..."), QStringLiteral("Ime servera : "),
                                      shown);
        if (!typed)
            return;
        if (!typed->trimmed().isEmpty()) {
            // The trimmed name is stored as the workstation's server.
            platform::setServerName(typed->trimmed());
            break;
        }
        ui.message(base::MessageKind::Error, kServerRequired);
        shown = *typed;
    }
    sbServer_->setToolTip(flow_.serverHint());
    ui.message(base::MessageKind::Information, kServerChanged);
    // The new server takes effect only after a restart, so the dialog is rejected once the message
    // was shown.
    reject();
}

}  // namespace os::shell
