/*
 * Lets the user replace a stored encrypted password. The old password typed must match the
 * descrambled stored one, and the new one must be typed twice. The new text is scrambled into
 * result_ for the caller to keep. changeStoredPassword runs the dialog modally and returns that
 * text only when the OK path completed.
 */
#include "shell/changepassword.h"

#include <QDebug>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/secrets.h"
#include "shell/passwordform.h"
#include "platform/settingsworkstation.h"
#include "base/interaction.h"

namespace os::shell {

using base::Interaction;
using base::MessageKind;

TfrmChangePassword::TfrmChangePassword(const QString& stored, QWidget* parent) : QDialog(parent), stored_(stored)
{
    setObjectName(QStringLiteral("frmChangePassword"));
    setWindowTitle(QStringLiteral("Izmena lozinke"));
    const PasswordForm f = buildPasswordForm(this, 15, false);
    edtOld_ = f.edtOld;
    edtNew_ = f.edtNew;
    edtConfirm_ = f.edtConfirm;
    btnOK_ = f.btnOK;
    connect(btnOK_, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(edtNew_, &QLineEdit::textChanged, this, &TfrmChangePassword::updateOk);
    connect(edtConfirm_, &QLineEdit::textChanged, this, &TfrmChangePassword::updateOk);
    updateOk();
}

// OK stays disabled until both the new and the confirmation fields have text; the old field may be
// empty.
void TfrmChangePassword::updateOk()
{
    btnOK_->setEnabled(!edtNew_->text().isEmpty() && !edtConfirm_->text().isEmpty());
}

bool TfrmChangePassword::btnOKClick()
{
    Interaction& ui = Interaction::current();
    if (edtNew_->text().isEmpty()) {
        ui.message(MessageKind::Error, QStringLiteral("Nova lozinka mora biti uneta!"));
        return false;
    }
    QString previous;
    // With nothing stored the previous password is empty, so only an empty old field passes the
    // next check.
    if (!stored_.trimmed().isEmpty()) {
        previous = platform::descramblePassword(stored_.trimmed());
        // A result equal to the kDescrambleError text means the stored value could not be decoded.
        if (previous == QLatin1String(platform::kDescrambleError.data())) {
            ui.message(MessageKind::Error, QStringLiteral("Greska prilikom dekodiranja prethodne lozinke!"));
            return false;
        }
    }
    if (edtOld_->text() != previous.trimmed()) {
        ui.message(MessageKind::Error, QStringLiteral("Prethodna lozinka nije OK!"));
        return false;
    }
    if (edtNew_->text() != edtConfirm_->text()) {
        ui.message(MessageKind::Error, QStringLiteral("Nova lozinka nije potvrdjena!"));
        return false;
    }
    // The technical reason goes only to the log; the user sees a general failure and the dialog
    // stays open.
    try {
        result_ = platform::scramblePassword(edtNew_->text());
    } catch (const std::exception& e) {
        qWarning().noquote() << "Lozinka nije sifrovana:" << e.what();
        ui.message(MessageKind::Error, QStringLiteral("Nije uspela izmena lozinke!"));
        return false;
    }
    // changed_ is set before accept() because changeStoredPassword checks it after exec() before
    // returning the new text.
    changed_ = true;
    ui.message(MessageKind::Information, QStringLiteral("Nova lozinka je uspesno promenjena!"));
    accept();
    return true;
}

std::optional<QString> TfrmChangePassword::changeStoredPassword(const QString& stored, QWidget* parent)
{
    TfrmChangePassword dlg(stored, parent);
    if (dlg.exec() != QDialog::Accepted || !dlg.changed())
        return std::nullopt;
    return dlg.result();
}

}  // namespace os::shell
