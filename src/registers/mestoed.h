/*
 * Declares the place edit window: three linked fields, plus the post check and the after-save
 * refresh it overrides from its base window.
 */
#pragma once

#include "forms/praedit.h"

class QComboBox;
class QLineEdit;

namespace os::assets {
class FieldLinks;
}

namespace os::registers {

// "Mesto": one place (MESTA), added from the partner window.
class TfrmMestoEd : public forms::TpraEdit {
    Q_OBJECT

public:
    explicit TfrmMestoEd(QWidget* owner = nullptr, forms::TCaller* caller = nullptr);

    QLineEdit* edtMestoId = nullptr;
    QLineEdit* edtNaziv = nullptr;
    QComboBox* cobOkrug = nullptr;

    bool CanPost(db::Dataset* source) override;
    void AfterSave() override;

private:
    // Owned by the window as its Qt parent.
    assets::FieldLinks* links_ = nullptr;
};

}  // namespace os::registers
