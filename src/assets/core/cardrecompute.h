#pragma once

#include <QString>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "assets/core/cardwalk.h"
#include "assets/core/lockeditems.h"
#include "db/dbcontext.h"
#include "fb/attachment.h"
#include "fb/transaction.h"

namespace os::assets {

// The user-visible texts of the recomputation.
namespace recomputeText {
inline const QString kAskAll = QStringLiteral("Srediti sve kartice osnovnih sredstava?");
inline const QString kAskDocument = QStringLiteral("Srediti sve kartice prikazanog dokumenta?");
inline const QString kTitleAll = QStringLiteral("Sredjivanje kartica osnovnih sredstava");
inline const QString kTitleDocument = QStringLiteral("Sredjivanje kartica osnovnih sredstava prikazanog dokumenta");
inline const QString kRunning = QStringLiteral(" Sredjivanje kartica je u toku ...");
inline const QString kWriteFailed = QStringLiteral("Greska pri azuriranju podataka");
QString stepText(const QString& ib);            // "Sredjena kartica: IB"
QString invalidCardContinues(const QString& ib);  // warning of the all-assets loop
QString invalidCardStops(const QString& ib);      // error of the document loop
}  // namespace recomputeText

enum class RecomputeStatus {
    Done,         // the card was walked to its end and written
    WalkStopped,  // the card is wrong (walkError); nothing was written
    WriteFailed,  // the database refused a write; nothing was written
    NoAsset,      // no such inventory number
};

struct RecomputeResult {
    RecomputeStatus status = RecomputeStatus::Done;
    CardWalkError walkError = CardWalkError::None;
    QString message;  // the text to show for WalkStopped and WriteFailed
    bool conflict = false;  // WriteFailed because another user held a row
    // The locked document whose item the walk would have rewritten.
    std::optional<LockedDocumentRef> lockedDocument;
    int items = 0;         // items on the card
    int itemsWritten = 0;  // items whose stored values changed
    bool assetWritten = false;

    // The card reached its end (also when the write failed), as the loops
    // read it: false only for a card that cannot be walked.
    bool walked() const { return status != RecomputeStatus::WalkStopped; }
};

// Recomputes cards one asset at a time: each asset's writes are undone whole
// when one of them fails. Alone, every asset is its own write transaction;
// grouped (the loops), several assets share a transaction, each behind a
// savepoint, because a commit costs more than a card's writes. The
// statements are prepared once and serve every asset.
class CardRecomputer {
public:
    CardRecomputer(fb::Attachment& work, PeriodMode mode);
    ~CardRecomputer();
    CardRecomputer(const CardRecomputer&) = delete;
    CardRecomputer& operator=(const CardRecomputer&) = delete;

    RecomputeResult recompute(const std::string& ib);

    // Commit after every changed row instead of once per asset (a failure
    // then leaves the rows written before it). Only for measurements.
    void setCommitEveryRow(bool on) { commitEveryRow_ = on; }

    // Walk and judge the cards without writing anything.
    void setDryRun(bool on) { dryRun_ = on; }

    // Let written assets share a transaction until `window` has passed since
    // its first write; flush() commits what is pending.
    void setGroupCommit(std::chrono::milliseconds window) { groupWindow_ = window; }
    void flush();

    // What the committed transactions wrote, and the cards whose writes were
    // undone with their group (a failed write that took the group with it, a
    // failed commit, a lost connection).
    struct Written {
        int cards = 0;
        int items = 0;
        int assets = 0;
    };
    const Written& committed() const { return committed_; }
    int cardsLost() const { return cardsLost_; }

private:
    RecomputeResult recomputeOnce(const std::string& ib);
    void commit();
    void loseGroup();

    struct Statements;
    fb::Attachment& work_;
    PeriodMode mode_;
    fb::Transaction tx_;
    std::unique_ptr<Statements> st_;
    bool commitEveryRow_ = false;
    bool dryRun_ = false;
    std::chrono::milliseconds groupWindow_{0};
    std::chrono::steady_clock::time_point groupStart_;
    Written pending_;  // written in the open transaction
    Written committed_;
    int cardsLost_ = 0;
};

// The statements of the recomputation: the asset row with its card for :IB
// (asset columns first, then the item columns, an asset without items giving
// one row with NULL items), and the update of one item's walked columns by
// :OSKARTID.
const char* cardSelectSql();
const char* itemUpdateSql();

// One asset's card.
RecomputeResult recomputeAssetCard(fb::Attachment& work, const std::string& ib, PeriodMode mode);

// The first card among the assets of document vrdok/brdok (by inventory
// number) that cannot be recomputed as it stands, walked without writing:
// its IB and the text of the fault; nullopt when every card walks. Throws
// fb::Error.
struct InvalidCard {
    std::string ib;
    QString message;
};
std::optional<InvalidCard> firstInvalidCardOfDocument(fb::Attachment& work, int vrdok, int brdok, PeriodMode mode);

// The period mode from the parameter "mesec_dan" (0 or unreadable: months).
PeriodMode readPeriodMode(db::DbContext& cx);

// How the loops reach the user: the window shows boxes, the batch tool prints.
class RecomputeMessages {
public:
    virtual ~RecomputeMessages() = default;
    virtual void error(const QString& text) = 0;
    virtual void warning(const QString& text) = 0;
};

struct RecomputeSummary {
    int assets = 0;      // assets to do
    int done = 0;        // assets recomputed (any outcome)
    int invalid = 0;     // cards that could not be walked
    int failed = 0;      // assets whose write failed or was undone
    int itemsWritten = 0;   // committed
    int assetsWritten = 0;  // committed
    bool stopped = false;   // the user confirmed Stop
    bool aborted = false;   // the document loop left at an invalid card
    std::vector<std::string> invalidIbs;
};

// "Sredi sve kartice": every asset by inventory number. An invalid card is
// reported and the loop goes on. The caller asks the question first.
RecomputeSummary recomputeAllCards(fb::Attachment& work, PeriodMode mode, RecomputeMessages& messages);

// Every asset on the items of one document, by inventory number. An invalid
// card is reported and ends the loop.
RecomputeSummary recomputeDocumentCards(fb::Attachment& work, int vrdok, int brdok, PeriodMode mode,
                                        RecomputeMessages& messages);

}  // namespace os::assets
