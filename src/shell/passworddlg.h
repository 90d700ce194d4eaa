#pragma once

#include <QDialog>

#include "shell/loginflow.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QToolButton;
class QTimer;
class QAction;

namespace os::shell {

// "Prijava korisnika": the alias, the user name and the password. The
// decisions are LoginFlow's; the dialog shows them and moves the focus.
class TPasswordDlg : public QDialog {
    Q_OBJECT

public:
    TPasswordDlg(LoginFlow& flow, bool automatic, QWidget* parent = nullptr);

    QLineEdit* userField() const { return edtUser_; }
    QLineEdit* passwordField() const { return edtPassword_; }
    QComboBox* aliasList() const { return cboAlias_; }
    QPushButton* okButton() const { return btnOK_; }

    // One press of OK (also Enter in either field and the automatic timer).
    void btnOKClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void fillAliases();
    void updateOk();
    void serverClick();
    void toggleHidden(LoginFlow::Hidden which);
    void applyShortcuts();

    LoginFlow& flow_;
    bool automatic_;
    bool shownOnce_ = false;
    QLineEdit* edtUser_;
    QLineEdit* edtPassword_;
    QComboBox* cboAlias_;
    QPushButton* btnOK_;
    QPushButton* btnCancel_;
    QToolButton* sbServer_;
    QAction* actTilda_;
    QAction* actOmega_;
    QTimer* timer_;
};

}  // namespace os::shell
