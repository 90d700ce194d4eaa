#pragma once

#include "forms/praedit.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;

namespace os::assets {
class FieldLinks;
}

namespace os::registers {

// "Podaci o kontu": one account of the chart of accounts (KONTNIPLAN),
// opened from the account picker.
class TfrmKontoEdit : public forms::TpraEdit {
    Q_OBJECT

public:
    explicit TfrmKontoEdit(QWidget* owner = nullptr, forms::TCaller* caller = nullptr);

    QLineEdit* edtKonto = nullptr;
    QPlainTextEdit* memNaziv = nullptr;
    QCheckBox* chkPartner = nullptr;
    QCheckBox* chkOrgJedinica = nullptr;
    QCheckBox* chkKnjizi = nullptr;
    QCheckBox* chkDok = nullptr;
    QComboBox* cobAnalitika = nullptr;
    QComboBox* cobPS = nullptr;
    QComboBox* cobVrDok = nullptr;
    QAction* mnuNoviAnalitickiKonto = nullptr;

    bool CanPost(db::Dataset* source) override;
    void DeleteRecord(const QString& question = {}) override;
    void noviAnalitickiKonto();

    // Makes the account picker's "Novi" and "Detalji" open this window.
    static void install();

private:
    void showRules();
    bool ownBranch(const QString& refusal);

    assets::FieldLinks* links_ = nullptr;
};

}  // namespace os::registers
