#pragma once

class QDialog;
class QLineEdit;
class QPushButton;

namespace os::shell {

// The three password fields and the two buttons both password windows show.
struct PasswordForm {
    QLineEdit* edtOld = nullptr;
    QLineEdit* edtNew = nullptr;
    QLineEdit* edtConfirm = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
};

// Lays the form out on the dialog; lowerCase turns typed capitals into small
// letters as they are typed.
PasswordForm buildPasswordForm(QDialog* dialog, int maxLength, bool lowerCase);

}  // namespace os::shell
