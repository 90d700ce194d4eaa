#pragma once

#include <QPointer>
#include <QString>

#include "assets/core/cardwalk.h"
#include "forms/pratabela.h"
#include "reports/engine/reportrunner.h"

class QTimer;

namespace os::db {
class SqlDataset;
}

namespace os::forms {
class TFrameDatumi;
}

namespace os::assets {

// "Kartica osnovnog sredstva": the card of the asset that is current in the
// owner's list (the asset list or a document's items), limited to a period,
// with the recomputation of that card. The owner's list is the caller's
// dataset; the window follows its current row until it is closed.
class TfrmOSKartica : public forms::TpraTabela {
    Q_OBJECT

public:
    // Delay between a move in the owner's list and the card following it:
    // scrolling through a long list reads one card, not one per row passed.
    static constexpr int kFollowDelayMs = 150;

    // The caller's dataset is the list followed; its component is the
    // command unticked when the window closes.
    explicit TfrmOSKartica(QWidget* owner, forms::TCaller* caller);
    ~TfrmOSKartica() override;

    db::SqlDataset* qryKart = nullptr;
    forms::TFrameDatumi* FrameDatumi = nullptr;
    QAction* btnFilter = nullptr;          // "Filtriraj"
    QAction* mnuSrediKarticu = nullptr;    // "Sredi karticu"
    QAction* mnuStampaKartice = nullptr;   // "Stampa kartice"
    QAction* mnuPregledKartice = nullptr;  // "Pregled kartice pre stampe"

    static constexpr int kCardReport = 271;
    // Report 271 of the shown card and period (Pdf/Text with a file: no
    // dialog); 0, or -1 when nothing came out.
    int printCard(reports::ReportMode mode, const QString& file = {});

    bool OpenData() override;

    // "Sredi karticu": asks, recomputes the shown card and keeps the row of
    // the same document selected.
    void mnuSrediKarticuClick();
    // Opens the current item's document on that item.
    void btnDetailClick();

    // The inventory number whose card is shown (empty when none).
    const QString& shownIb() const { return ib_; }
    PeriodMode periodMode() const { return mode_; }
    // A move of the owner's list not yet followed.
    bool followPending() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void followOwner();
    void applyDayTitle();

    PeriodMode mode_ = PeriodMode::Months;
    QString ib_;
    QTimer* follow_ = nullptr;
};

}  // namespace os::assets
