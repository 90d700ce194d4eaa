/*
 * Lets a person change the login password stored for one user and module, with the check and the
 * storing done by login::changePassword on the configuration database. On opening, the stored hash
 * is compared with the workstation's initial password. When they match, the old-password field is
 * filled and locked, and reject() refuses to close until a new password is chosen. A successful
 * change may also write a synchronisation row for ZAPMODUL before the dialog accepts.
 */
#include "shell/izmloz.h"

#include <QDebug>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "db/dbcontext.h"
#include "db/dbfunctions.h"
#include "platform/secrets.h"
#include "shell/passwordform.h"
#include "platform/settingsworkstation.h"
#include "base/interaction.h"
#include "fb/statement.h"
#include "login/passwordchange.h"

namespace os::shell {

using base::Interaction;
using base::MessageKind;

namespace {

const QString kMustDefine = QStringLiteral("Morate definisati svoju lozinku!");

}  // namespace

TIzmLoz::TIzmLoz(db::DbContext& cx, int userId, int module, QWidget* parent)
    : QDialog(parent), cx_(cx), userId_(userId), module_(module)
{
    setObjectName(QStringLiteral("IzmLoz"));
    setWindowTitle(QStringLiteral("Promena lozinke"));
    const PasswordForm f = buildPasswordForm(this, 8, true);
    edtOld_ = f.edtOld;
    edtNew_ = f.edtNew;
    edtConfirm_ = f.edtConfirm;
    btnOK_ = f.btnOK;
    connect(btnOK_, &QPushButton::clicked, this, [this] { btnOKClick(); });
    for (QLineEdit* e : {edtOld_, edtNew_, edtConfirm_})
        connect(e, &QLineEdit::textChanged, this, &TIzmLoz::updateOk);

    // Activation: the stored row, and whether it still holds the initial
    // password the installation gave the person.
    try {
        fb::Statement st(cx_.db.config().read(),
                         "SELECT USERNAME, LOZINKA FROM ZAPMODUL WHERE ZAPID = :Z AND MODULID = :M");
        st.set("Z", std::int64_t{userId_}).set("M", std::int64_t{module_});
        st.open();
        if (st.fetch())
            stored_ = st.getText("LOZINKA").value_or("");
        // On a server the first login already asked for the change, and
        // the workstation knows no initial password.
        std::optional<std::string> initial;
        // Only a workstation without its own server account reads the initial password, from the
        // secret file of the current server name.
        if (!cx_.login.ownServerAccount)
            initial = platform::SecretStore::load(platform::secretsFileFor(platform::readServerName()))
                          .get(platform::SecretStore::kInitialUserPassword);
        // An absent or empty initial password leaves initial_ false, so the dialog works as an
        // ordinary change.
        if (initial && !initial->empty())
            initial_ = platform::verifyPassword(*initial, stored_);
        if (initial_) {
            edtOld_->setText(QString::fromStdString(*initial));
            edtOld_->setEnabled(false);
            edtNew_->setFocus();
        }
    } catch (const std::exception& e) {
        // A failed read leaves initial_ false and every field editable.
        qWarning().noquote() << "Lozinka nije procitana:" << e.what();
    }
    // Sets the button once for the prefilled old field, since setText ran before any typing.
    updateOk();
}

void TIzmLoz::updateOk()
{
    // OK only needs all three fields non-empty; whether they match is left to changePassword.
    btnOK_->setEnabled(!edtOld_->text().isEmpty() && !edtNew_->text().isEmpty() && !edtConfirm_->text().isEmpty());
}

void TIzmLoz::reject()
{
    // Closing is refused only while the initial password is still stored, no change has succeeded,
    // and either new field is empty.
    if (initial_ && !changed_ && (edtNew_->text().isEmpty() || edtConfirm_->text().isEmpty())) {
        Interaction::current().message(MessageKind::Warning, kMustDefine);
        return;
    }
    QDialog::reject();
}

bool TIzmLoz::btnOKClick()
{
    Interaction& ui = Interaction::current();
    login::PasswordChangeRequest request;
    request.userId = userId_;
    request.module = module_;
    request.oldPassword = edtOld_->text().toStdString();
    request.newPassword = edtNew_->text().toStdString();
    request.confirmation = edtConfirm_->text().toStdString();
    const auto outcome = login::changePassword(cx_.db.config(), request);
    // Any other outcome shows its message and keeps the dialog open for another try.
    if (outcome != login::PasswordChangeOutcome::Changed) {
        ui.message(MessageKind::Error, QString::fromStdString(login::passwordChangeMessage(outcome)));
        return false;
    }
    changed_ = true;
    // When the parameter baza_exp_imp is 1, the change is recorded for synchronisation. The row is
    // tagged with the highest warehouse of the user's branch, or -1 when there is none or the read
    // fails. Its key joins the two ids with ";", so user 5 and module 3 give "5;3".
    if (db::parameterInt(db::readParameter(cx_, "baza_exp_imp"), 0) == 1) {
        int warehouse = -1;
        try {
            fb::Statement st(cx_.db.work().read(), "SELECT MAX(MAGACINID) AS M FROM MAGACIN WHERE EKSPID = :E");
            st.set("E", std::int64_t{cx_.login.userBranch});
            st.open();
            if (st.fetch())
                warehouse = static_cast<int>(st.getInt("M").value_or(-1));
        } catch (const std::exception&) {
            // A read: no warehouse (-1) stands.
        }
        db::writeSyncRow(cx_, "ZAPMODUL", "ZAPID;MODULID",
                         std::to_string(userId_) + ";" + std::to_string(module_), false, warehouse, -810);
    }
    ui.message(MessageKind::Information,
               QString::fromStdString(login::passwordChangeMessage(login::PasswordChangeOutcome::Changed)));
    accept();
    return true;
}

}  // namespace os::shell
