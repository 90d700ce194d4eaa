#pragma once

#include <functional>

#include "forms/prasearchform.h"

namespace os::db {
class SqlDataset;
}

namespace os::forms {

// "Izbor konta": picks an account of the chart of accounts (KONTNIPLAN).
// The chosen value is the account number.
class TfrmSearchKonto : public TpraSearchForm {
    Q_OBJECT

public:
    explicit TfrmSearchKonto(QWidget* owner = nullptr, TCaller* caller = nullptr);

    db::SqlDataset* qryTabela = nullptr;
    QString chosenKonto;

    void ChooseRow() override;

    // The account edit window, once it exists, is opened through this hook:
    // newRecord true for "Novi", else "Detalji" on the current account.
    using AccountEditor = std::function<void(TfrmSearchKonto* picker, bool newRecord, const QString& konto)>;
    static void setAccountEditor(AccountEditor editor);

private:
    void newAccount();
    void accountDetail();
};

}  // namespace os::forms
