#pragma once

#include "forms/praedit.h"
#include "registers/core/documentkinds.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace os::assets {
class FieldLinks;
}
namespace os::forms {
class DbGrid;
}

namespace os::registers {

// "Status dokumenta": one status of a document kind (STATUSDOK) and what
// ticking it does (STATUSDOK_UTICE). A status with privileges owns a rights
// object, made or removed in the transaction that saves the status.
class TfrmStatusDokEdit : public forms::TpraEdit {
    Q_OBJECT

public:
    explicit TfrmStatusDokEdit(QWidget* owner = nullptr, forms::TCaller* caller = nullptr);

    // The kind, handed over before opening.
    int Vrdok = 0;
    QString NazivDok;

    QLineEdit* edtNaziv = nullptr;
    QComboBox* cobDefZapId = nullptr;
    QCheckBox* chkPrivilegije = nullptr;
    QCheckBox* chkDefValue = nullptr;
    QComboBox* cobNaStikl = nullptr;
    QComboBox* cobNaRazStikl = nullptr;
    QComboBox* cobNaDodavanje = nullptr;
    QCheckBox* chkAddOnNew = nullptr;
    QComboBox* cobNaIzmenuZapId = nullptr;
    QCheckBox* chkStiklStampa = nullptr;
    QLineEdit* edtRedosled = nullptr;
    QWidget* tsUtice = nullptr;
    db::SqlDataset* qryUtice = nullptr;
    forms::DbGrid* dbgUtice = nullptr;

    bool CanPost(db::Dataset* source) override;
    void DeleteRecord(const QString& question = {}) override;

private:
    void showStatus();

    assets::FieldLinks* links_ = nullptr;
    // Decided by CanPost, applied with the post.
    StatusPrivilege privilege_ = StatusPrivilege::Keep;
};

}  // namespace os::registers
