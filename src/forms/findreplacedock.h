#pragma once

#include <QDockWidget>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QToolButton;
class QWidget;

namespace os::forms {

class TpraTabela;

// The "(Pronadji i) Zameni" tool window of a list form (twFindReplace). It
// acts on the form's active source. The window ticks and unticks the form's
// mnuFindReplace with its visibility and follows that item: the form only
// creates it ("twFindReplace = new TFindReplaceDock(this)").
class TFindReplaceDock : public QDockWidget {
    Q_OBJECT

public:
    explicit TFindReplaceDock(TpraTabela* form);

    QComboBox* cboTxtPolja = nullptr;
    QComboBox* cobStaRadim = nullptr;
    QLineEdit* edtPronadji = nullptr;
    QLineEdit* edtZameni = nullptr;
    QToolButton* btnCaseSensitive = nullptr;
    QToolButton* btnWordOnly = nullptr;
    QPushButton* btnFindReplace = nullptr;

    // Fills the field list from the active source (on becoming visible).
    void fillFields();
    // "OK": checks, asks, runs and reports. Returns the number of changes
    // (-1 when refused or not confirmed).
    int execute();
    // Shows the window floating, centred on the screen.
    void showCentred();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void operationChanged();

    TpraTabela* form_;
    QWidget* findRow_ = nullptr;
    QWidget* replaceRow_ = nullptr;
};

}  // namespace os::forms
