#pragma once

#include "forms/pratabela.h"

namespace os::db {
class Connection;
class SqlDataset;
}  // namespace os::db

namespace os::assets {

// The tax groups' rules on a dataset of AMGP: a changed id moves the assets,
// groups and tax lines along in the same transaction; a group in use is not
// deleted (a warning says where it is used).
void installTaxGroupRules(db::SqlDataset& groups, db::Connection& work);

// "Poreske amortizacione grupe": the shared tax-group lookup, edited in the
// grid itself.
class TfrmPoreskeAG : public forms::TpraTabela {
    Q_OBJECT

public:
    explicit TfrmPoreskeAG(QWidget* owner = nullptr, forms::TCaller* caller = nullptr);

    // From the main menu: modal, sorted by the id.
    static void open(QWidget* parent);

    bool OpenData() override;
};

}  // namespace os::assets
