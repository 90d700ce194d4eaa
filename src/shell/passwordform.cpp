/*
 * Builds the three-field password form that both password windows share, on a dialog the caller
 * supplies. passwordEdit makes each masked field, optionally forcing small letters.
 * buildPasswordForm stacks the labelled rows above a right-aligned OK and Cancel row and connects
 * Cancel to reject. The dialog parents every widget, so the returned struct only points at them.
 * OK is left unconnected for the caller to wire.
 */
#include "shell/passwordform.h"

#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace os::shell {

namespace {

QLineEdit* passwordEdit(QWidget* parent, const char* name, int maxLength, bool lowerCase)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setMaxLength(maxLength);
    e->setEchoMode(QLineEdit::Password);
    if (lowerCase) {
        // textEdited fires only on user edits, not on setText, so the lowercasing does not trigger
        // itself again. The cursor is restored because setText moves it to the end: typing "A" at
        // position 1 of "bc" gives "bAc", which becomes "bac" with the cursor still at 2.
        QObject::connect(e, &QLineEdit::textEdited, e, [e](const QString& t) {
            if (t != t.toLower()) {
                const int pos = e->cursorPosition();
                e->setText(t.toLower());
                e->setCursorPosition(pos);
            }
        });
    }
    return e;
}

}  // namespace

PasswordForm buildPasswordForm(QDialog* dialog, int maxLength, bool lowerCase)
{
    PasswordForm f;
    f.edtOld = passwordEdit(dialog, "edtOld", maxLength, lowerCase);
    f.edtNew = passwordEdit(dialog, "edtNew", maxLength, lowerCase);
    f.edtConfirm = passwordEdit(dialog, "edtConfirm", maxLength, lowerCase);
    f.btnOK = new QPushButton(QStringLiteral("OK"), dialog);
    f.btnOK->setObjectName(QStringLiteral("btnOK"));
    f.btnCancel = new QPushButton(QStringLiteral("Odustajem"), dialog);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Prethodna lozinka:"), f.edtOld);
    form->addRow(QStringLiteral("&Nova lozinka:"), f.edtNew);
    form->addRow(QStringLiteral("Potvrda nove &lozinke:"), f.edtConfirm);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(f.btnOK);
    buttons->addWidget(f.btnCancel);
    auto* layout = new QVBoxLayout(dialog);
    layout->addLayout(form);
    layout->addLayout(buttons);
    QObject::connect(f.btnCancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return f;
}

}  // namespace os::shell
