#pragma once

#include <QPointer>

#include "forms/pradvetabele.h"

namespace os::assets {

class TfrmAmortGrupEdit;

// "Amortizacione grupe": the book depreciation groups above, the rates of
// the current group by year below (edited in the grid itself).
class TfrmAmortGrup : public forms::TpraDveTabele {
    Q_OBJECT

public:
    explicit TfrmAmortGrup(QWidget* owner = nullptr, forms::TCaller* caller = nullptr);
    ~TfrmAmortGrup() override;

    // From the main menu: modal, sorted by the name.
    static void open(QWidget* parent);

    db::SqlDataset* qryTabela = nullptr;

    void OpenDetail() override;

    // "Novi" and "Detalji".
    void newGroup();
    void showDetail();
    TfrmAmortGrupEdit* detailWindow() const { return detail_; }

private:
    forms::TCaller* editCaller();
    void rereadMaster();

    QPointer<TfrmAmortGrupEdit> detail_;
};

}  // namespace os::assets
