#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace os::db {
struct DbContext;
}

namespace os::shell {

// "Promena lozinke": a person changes the login password of a module.
// The password is kept hashed; a person still holding the installation's
// initial password must choose an own one before the window closes.
class TIzmLoz : public QDialog {
    Q_OBJECT

public:
    TIzmLoz(db::DbContext& cx, int userId, int module, QWidget* parent = nullptr);

    QLineEdit* oldField() const { return edtOld_; }
    QLineEdit* newField() const { return edtNew_; }
    QLineEdit* confirmField() const { return edtConfirm_; }
    QPushButton* okButton() const { return btnOK_; }
    bool initialPassword() const { return initial_; }

    // OK; true when the new password was stored.
    bool btnOKClick();

    void reject() override;

private:
    void updateOk();

    db::DbContext& cx_;
    int userId_;
    int module_;
    std::string stored_;
    bool initial_ = false;
    bool changed_ = false;
    QLineEdit* edtOld_;
    QLineEdit* edtNew_;
    QLineEdit* edtConfirm_;
    QPushButton* btnOK_;
};

}  // namespace os::shell
