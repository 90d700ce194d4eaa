/*
 * Declares the AMG edit form, with its editors public and AfterSave overridden to refresh the
 * shared lookup.
 */
#pragma once

#include "forms/praedit.h"

class QCheckBox;
class QLineEdit;

namespace os::assets {

class FieldLinks;

// "Amortizaciona grupa": one book depreciation group.
class TfrmAmortGrupEdit : public forms::TpraEdit {
    Q_OBJECT

public:
    explicit TfrmAmortGrupEdit(QWidget* owner = nullptr, forms::TCaller* caller = nullptr);

    QLineEdit* edtAmgId = nullptr;
    QLineEdit* edtNaziv = nullptr;
    QLineEdit* edtStopa = nullptr;
    QLineEdit* edtKonto = nullptr;
    QCheckBox* chkFiksna = nullptr;

    void AfterSave() override;

private:
    // Stays null when the form has no detail dataset.
    FieldLinks* links_ = nullptr;
};

}  // namespace os::assets
