#pragma once

#include "forms/pratabela.h"

namespace os::assets {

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
