#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace os::shell {

// "Izmena lozinke": changes a password the program keeps encrypted (an
// employee's or the company's e-mail password). The caller stores result().
class TfrmChangePassword : public QDialog {
    Q_OBJECT

public:
    explicit TfrmChangePassword(const QString& stored, QWidget* parent = nullptr);

    // ChangeStoredPassword: the window, modal; the new stored text, or
    // nullopt when nothing changed.
    static std::optional<QString> changeStoredPassword(const QString& stored, QWidget* parent = nullptr);

    QLineEdit* oldField() const { return edtOld_; }
    QLineEdit* newField() const { return edtNew_; }
    QLineEdit* confirmField() const { return edtConfirm_; }
    QPushButton* okButton() const { return btnOK_; }

    bool changed() const { return changed_; }
    const QString& result() const { return result_; }

    bool btnOKClick();

private:
    void updateOk();

    QString stored_;
    QString result_;
    bool changed_ = false;
    QLineEdit* edtOld_;
    QLineEdit* edtNew_;
    QLineEdit* edtConfirm_;
    QPushButton* btnOK_;
};

}  // namespace os::shell
