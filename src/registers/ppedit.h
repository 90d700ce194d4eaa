#pragma once

#include "registers/prappedit.h"

namespace os::registers {

// "Poslovni partner": the partner window as it is opened.
class TfrmPPEdit : public TPraPPEdit {
    Q_OBJECT

public:
    explicit TfrmPPEdit(QWidget* owner = nullptr, forms::TCaller* caller = nullptr);
};

}  // namespace os::registers
