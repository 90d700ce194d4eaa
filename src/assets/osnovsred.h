#pragma once

#include <QPointer>

#include "assets/osedit.h"

#include "forms/pratabela.h"

namespace os::db {
class SqlDataset;
}

namespace os::assets {

class TFrameOS;

// The asset list "Osnovna sredstva": every asset with its current values,
// filtered by the lookup boxes of its filter bar.
class TfrmOsnovSred : public forms::TpraTabela {
    Q_OBJECT

public:
    explicit TfrmOsnovSred(QWidget* owner = nullptr);
    ~TfrmOsnovSred() override;

    // The main menu's entry: the list, modally.
    static void open(QWidget* parent);

    db::SqlDataset* qryOS = nullptr;
    TFrameOS* FrameOS = nullptr;
    QAction* btnFilter = nullptr;        // "Filtriraj"
    QAction* mnuSrediSveKartice = nullptr;
    QAction* mnuKartica = nullptr;       // "Kartica osnovnog sredstva", checkable

    bool OpenData() override;

    // "Novi" and "Detalji".
    void btnNewClick();
    void btnDetailClick();
    // "Sredi sve kartice": asks, then recomputes every card.
    void mnuSrediSveKarticeClick();

    // The edit window "Detalji" keeps (nullptr before the first use).
    TfrmOsEdit* editWindow() const { return edit_.data(); }
    // The card window while "Kartica osnovnog sredstva" is ticked.
    QWidget* cardWindow() const { return card_.data(); }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QPointer<TfrmOsEdit> edit_;
    QPointer<QWidget> card_;
};

}  // namespace os::assets
