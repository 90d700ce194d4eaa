#pragma once

#include <functional>
#include <optional>

#include "forms/prasearchform.h"

namespace os::db {
class SqlDataset;
}

namespace os::forms {

// "Izbor vrste naloga": picks a posting kind (VRSTANALOGA) and edits the
// kinds in its grid. The chosen value is the posting kind.
class TfrmSearchVN : public TpraSearchForm {
    Q_OBJECT

public:
    explicit TfrmSearchVN(QWidget* owner = nullptr, TCaller* caller = nullptr);

    db::SqlDataset* qryTabela = nullptr;
    int chosenVrstaNal = 0;

    void ChooseRow() override;

    // The account chosen for "Na konto": the account and its KNJIZI flag.
    struct ChosenAccount {
        QString konto;
        int knjizi = 0;
    };
    // Opens the account picker; by default TfrmSearchKonto, modal, sort entry 0.
    std::function<std::optional<ChosenAccount>()> pickAccount;
    // Puts a chosen account into KONTO of the current row; refused with a
    // warning when posting to it is not allowed. Returns whether it was put.
    bool applyAccount(const ChosenAccount& account);

    // "Brisanje" with this window's question.
    void deleteKind();

private:
    std::optional<ChosenAccount> pickWithPicker();
    void reloadLookup();
};

}  // namespace os::forms
