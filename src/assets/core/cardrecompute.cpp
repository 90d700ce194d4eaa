#include "assets/core/cardrecompute.h"
#include "assets/core/assetdocument.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <stdexcept>

#include "assets/core/lockeditems.h"
#include "db/dbfunctions.h"
#include "base/progress.h"
#include "fb/error.h"
#include "fb/statement.h"

namespace os::assets {

namespace recomputeText {

QString stepText(const QString& ib)
{
    return QStringLiteral("Sredjena kartica: ") + ib;
}

QString invalidCardContinues(const QString& ib)
{
    return QStringLiteral("Neispravna kartica - IB: ") + ib + QStringLiteral(" !\r\nObracun se nastavlja.");
}

QString invalidCardStops(const QString& ib)
{
    return QStringLiteral("Neispravna kartica - IB: ") + ib + QStringLiteral(" !\r\nObracun se prekida.");
}

}  // namespace recomputeText

namespace {

// Another user changed the card between its reading and its writing: the
// walk is redone on the card as it now stands.
class CardChanged : public fb::Error {
public:
    using fb::Error::Error;
};

// The asset row and the card in one read; an asset without items gives one
// row with the item columns NULL. The walk puts the items in card order.
constexpr const char* kCardSql =
    "SELECT O.NABVRED, O.OTPVRED, O.P_OTPVRED, O.KOM, O.KOMRASHOD, O.AMORTIZOVAN, O.RASHODOVAN, "
    "O.VRDOK, O.BRDOK, O.DATPROM, O.DATNAB, "
    "K.OSKARTID, K.VRDOK, K.BRDOK, D.DATUM, K.KOL, K.RASHKOL, K.ULAGANJE, K.KOEF, "
    "K.PRNABVRED, K.PROTPVRED, K.NABVRED, K.OTPVRED, K.SADOTPIS, K.P_OTPVRED, K.P_SADOTPIS, "
    "K.RASHNAB, K.RASHOTP, K.BROJMES, D.FLAG "
    "FROM OS O "
    "LEFT JOIN OSKART K ON K.IB = O.IB "
    "LEFT JOIN OSDOK D ON D.VRDOK = K.VRDOK AND D.BRDOK = K.BRDOK "
    "WHERE O.IB = :IB";

// Column positions in kCardSql.
enum CardColumn : std::size_t {
    cOsNabvred, cOsOtpvred, cOsPOtpvred, cOsKom, cOsKomrashod, cOsAmortizovan, cOsRashodovan,
    cOsVrdok, cOsBrdok, cOsDatprom, cOsDatnab,
    cId, cVrdok, cBrdok, cDatum, cKol, cRashkol, cUlaganje, cKoef,
    cPrnabvred, cProtpvred, cNabvred, cOtpvred, cSadotpis, cPOtpvred, cPSadotpis,
    cRashnab, cRashotp, cBrojmes, cFlag,
};

constexpr const char* kItemSql =
    "UPDATE OSKART SET PRNABVRED = :PRNABVRED, PROTPVRED = :PROTPVRED, BROJMES = :BROJMES, "
    "NABVRED = :NABVRED, OTPVRED = :OTPVRED, SADOTPIS = :SADOTPIS, RASHNAB = :RASHNAB, RASHOTP = :RASHOTP, "
    "P_SADOTPIS = :P_SADOTPIS, P_OTPVRED = :P_OTPVRED, KOL = :KOL, RASHKOL = :RASHKOL, KOEF = :KOEF "
    "WHERE OSKARTID = :OSKARTID AND KOL IS NOT DISTINCT FROM :READ_KOL AND RASHKOL IS NOT DISTINCT FROM :READ_RASHKOL "
    "AND KOEF IS NOT DISTINCT FROM :READ_KOEF AND ULAGANJE IS NOT DISTINCT FROM :READ_ULAGANJE";

constexpr const char* kAssetSql =
    "UPDATE OS SET NABVRED = :NABVRED, OTPVRED = :OTPVRED, P_OTPVRED = :P_OTPVRED, KOM = :KOM, "
    "KOMRASHOD = :KOMRASHOD, AMORTIZOVAN = :AMORTIZOVAN, RASHODOVAN = :RASHODOVAN, VRDOK = :VRDOK, "
    "BRDOK = :BRDOK, DATPROM = :DATPROM, DATNAB = :DATNAB WHERE IB = :IB";

// A header without a date sorts first, as the zero date.
const fb::Date kNoDate{std::chrono::year{1899}, std::chrono::December, std::chrono::day{30}};

bool isMovement(int k)
{
    return k == kind::kDisposal || k == kind::kInvestment || k == kind::kDepreciation || k == kind::kAppraisal;
}

// NULL reads as 0; `nulls` notes that one was met.
Money money(const fb::Value& v, bool& nulls)
{
    if (fb::isNull(v)) {
        nulls = true;
        return Money();
    }
    return Money::fromDecimal(*fb::toDecimal(v, 2));
}

int integer(const fb::Value& v, bool& nulls)
{
    if (fb::isNull(v)) {
        nulls = true;
        return 0;
    }
    return static_cast<int>(*fb::toInt(v));
}

std::optional<int> optionalInt(const fb::Value& v)
{
    if (fb::isNull(v))
        return std::nullopt;
    return static_cast<int>(*fb::toInt(v));
}

std::optional<fb::Date> optionalDate(const fb::Value& v)
{
    if (fb::isNull(v))
        return std::nullopt;
    return fb::toDate(v);
}

fb::Value amount(Money m)
{
    return m.toDecimal(2);
}

fb::Value optional(const std::optional<int>& v)
{
    return v ? fb::Value{std::int64_t{*v}} : fb::Value{};
}

fb::Value optional(const std::optional<fb::Date>& v)
{
    return v ? fb::Value{*v} : fb::Value{};
}

struct Card {
    bool found = false;
    AssetRow asset;
    bool assetNulls = false;  // a NULL among the asset's walked columns
    std::vector<CardItem> items;
    std::vector<int> nullItems;  // OSKARTID of movements with a NULL among the written columns
    std::vector<int> lockedItems;  // OSKARTID of the items of locked documents
    // What the user typed on each item as read (KOL, RASHKOL, KOEF,
    // ULAGANJE): an item is written only while it still holds them.
    struct Typed {
        int id;
        std::array<fb::Value, 4> values;
    };
    std::vector<Typed> typed;
    bool acquired = false;
};

}  // namespace

const char* cardSelectSql()
{
    return kCardSql;
}

const char* itemUpdateSql()
{
    return kItemSql;
}

struct CardRecomputer::Statements {
    fb::Transaction read;
    fb::Statement card;
    fb::Statement item;
    fb::Statement asset;
    fb::Statement save;
    fb::Statement release;
    fb::Statement undo;

    Statements(fb::Attachment& work, fb::Transaction& write)
        : read(work, fb::TxMode::Read), card(read, kCardSql), item(write, kItemSql), asset(write, kAssetSql),
          save(write, "SAVEPOINT CARD"), release(write, "RELEASE SAVEPOINT CARD ONLY"),
          undo(write, "ROLLBACK TO SAVEPOINT CARD")
    {
    }

    Card readCard(const std::string& ib)
    {
        Card c;
        card.set("IB", ib);
        card.open();
        while (card.fetch()) {
            const auto& r = card.row();
            if (!c.found) {
                c.found = true;
                bool& n = c.assetNulls;
                c.asset.NABVRED = money(r[cOsNabvred], n);
                c.asset.OTPVRED = money(r[cOsOtpvred], n);
                c.asset.P_OTPVRED = money(r[cOsPOtpvred], n);
                c.asset.KOM = integer(r[cOsKom], n);
                c.asset.KOMRASHOD = integer(r[cOsKomrashod], n);
                c.asset.AMORTIZOVAN = integer(r[cOsAmortizovan], n);
                c.asset.RASHODOVAN = integer(r[cOsRashodovan], n);
                c.asset.VRDOK = optionalInt(r[cOsVrdok]);
                c.asset.BRDOK = optionalInt(r[cOsBrdok]);
                c.asset.DATPROM = optionalDate(r[cOsDatprom]);
                c.asset.DATNAB = optionalDate(r[cOsDatnab]);
            }
            if (fb::isNull(r[cId]))
                continue;  // no items
            CardItem it;
            bool keyNulls = false;
            it.OSKARTID = integer(r[cId], keyNulls);
            it.VRDOK = integer(r[cVrdok], keyNulls);
            it.BRDOK = integer(r[cBrdok], keyNulls);
            it.DATUM = optionalDate(r[cDatum]).value_or(kNoDate);
            bool notWritten = false;
            it.ULAGANJE = money(r[cUlaganje], notWritten);
            // A NULL in a column the update writes gets its 0 stored.
            bool written = fb::isNull(r[cKoef]);
            it.KOEF = written ? fb::Decimal{0, 3} : *fb::toDecimal(r[cKoef], 3);
            it.RASHKOL = integer(r[cRashkol], written);
            it.KOL = integer(r[cKol], written);
            it.PRNABVRED = money(r[cPrnabvred], written);
            it.PROTPVRED = money(r[cProtpvred], written);
            it.NABVRED = money(r[cNabvred], written);
            it.OTPVRED = money(r[cOtpvred], written);
            it.SADOTPIS = money(r[cSadotpis], written);
            it.P_OTPVRED = money(r[cPOtpvred], written);
            it.P_SADOTPIS = money(r[cPSadotpis], written);
            it.RASHNAB = money(r[cRashnab], written);
            it.RASHOTP = money(r[cRashotp], written);
            it.BROJMES = integer(r[cBrojmes], written);
            if (it.VRDOK == kind::kAcquisition)
                c.acquired = true;
            c.typed.push_back({it.OSKARTID, {r[cKol], r[cRashkol], r[cKoef], r[cUlaganje]}});
            if (!fb::isNull(r[cFlag]) && fb::toInt(r[cFlag]).value_or(0) == 1)
                c.lockedItems.push_back(it.OSKARTID);
            if (written && isMovement(it.VRDOK))
                c.nullItems.push_back(it.OSKARTID);
            c.items.push_back(std::move(it));
        }
        card.close();
        return c;
    }

    void writeItem(const CardItem& it, const std::array<fb::Value, 4>& typed)
    {
        item.set("READ_KOL", typed[0]).set("READ_RASHKOL", typed[1]).set("READ_KOEF", typed[2]).set("READ_ULAGANJE", typed[3]);
        item.set("PRNABVRED", amount(it.PRNABVRED))
            .set("PROTPVRED", amount(it.PROTPVRED))
            .set("BROJMES", std::int64_t{it.BROJMES})
            .set("NABVRED", amount(it.NABVRED))
            .set("OTPVRED", amount(it.OTPVRED))
            .set("SADOTPIS", amount(it.SADOTPIS))
            .set("RASHNAB", amount(it.RASHNAB))
            .set("RASHOTP", amount(it.RASHOTP))
            .set("P_SADOTPIS", amount(it.P_SADOTPIS))
            .set("P_OTPVRED", amount(it.P_OTPVRED))
            .set("KOL", std::int64_t{it.KOL})
            .set("RASHKOL", std::int64_t{it.RASHKOL})
            .set("KOEF", it.KOEF)
            .set("OSKARTID", std::int64_t{it.OSKARTID});
        // The item went away or was retyped since it was read: the card is no
        // longer the one walked, and what the user typed stays.
        if (item.execute() != 1)
            throw CardChanged("OSKART " + std::to_string(it.OSKARTID));
    }

    void writeAsset(const std::string& ib, const AssetRow& a)
    {
        asset.set("NABVRED", amount(a.NABVRED))
            .set("OTPVRED", amount(a.OTPVRED))
            .set("P_OTPVRED", amount(a.P_OTPVRED))
            .set("KOM", std::int64_t{a.KOM})
            .set("KOMRASHOD", std::int64_t{a.KOMRASHOD})
            .set("AMORTIZOVAN", std::int64_t{a.AMORTIZOVAN})
            .set("RASHODOVAN", std::int64_t{a.RASHODOVAN})
            .set("VRDOK", optional(a.VRDOK))
            .set("BRDOK", optional(a.BRDOK))
            .set("DATPROM", optional(a.DATPROM))
            .set("DATNAB", optional(a.DATNAB))
            .set("IB", ib);
        if (asset.execute() != 1)
            throw fb::Error("OS " + ib);
    }
};

CardRecomputer::CardRecomputer(fb::Attachment& work, PeriodMode mode)
    : work_(work), mode_(mode), tx_(work, fb::TxMode::Write)
{
    // The updates are prepared once and run in a new transaction per asset.
    st_ = std::make_unique<Statements>(work, tx_);
    tx_.commit();
}

CardRecomputer::~CardRecomputer() = default;

void CardRecomputer::flush()
{
    if (tx_.active())
        commit();
}

void CardRecomputer::commit()
{
    try {
        tx_.commit();
    } catch (const fb::Error&) {
        // Whether a commit whose answer never came took effect is unknown:
        // its cards are not counted as written.
        loseGroup();
        throw;
    }
    committed_.cards += pending_.cards;
    committed_.items += pending_.items;
    committed_.assets += pending_.assets;
    pending_ = {};
}

void CardRecomputer::loseGroup()
{
    cardsLost_ += pending_.cards;
    pending_ = {};
}

RecomputeResult CardRecomputer::recompute(const std::string& ib)
{
    // A row another user is writing this moment is no fault of this user:
    // the card is tried again after a pause once that user has committed.
    constexpr int kCardAttempts = 20;
    for (int attempt = 1;; ++attempt) {
        RecomputeResult r = recomputeOnce(ib);
        if (r.status != RecomputeStatus::WriteFailed || !r.conflict || attempt == kCardAttempts)
            return r;
        // The cards written before this one are whole; committing them lets
        // go of their rows, so two users each waiting for a row the other
        // holds cannot keep each other waiting.
        try {
            flush();
        } catch (const fb::Error&) {
            return r;
        }
        retryPause(attempt);
    }
}

RecomputeResult CardRecomputer::recomputeOnce(const std::string& ib)
{
    RecomputeResult result;
    const bool grouped = groupWindow_.count() > 0 && !commitEveryRow_;
    bool savepoint = false;
    try {
        // A group is not held open over a run of unchanged cards.
        if (grouped && tx_.active() && std::chrono::steady_clock::now() - groupStart_ >= groupWindow_)
            commit();
        // Reading needs no write transaction: an unchanged card (the usual
        // case) costs one read. A write transaction reads the same committed
        // rows as a read-committed read, so nothing is lost by reading first.
        Card card = st_->readCard(ib);
        if (!card.found) {
            result.status = RecomputeStatus::NoAsset;
            return result;
        }
        result.items = static_cast<int>(card.items.size());
        CardWalkResult walk = walkCard(std::move(card.items), card.asset, mode_);
        if (!walk.ok()) {
            result.status = RecomputeStatus::WalkStopped;
            result.walkError = walk.error;
            result.message = cardWalkErrorText(walk.error, QString::fromStdString(ib));
            return result;
        }

        std::vector<const CardItem*> changed;
        for (const WalkedItem& w : walk.items) {
            const bool hadNull = std::find(card.nullItems.begin(), card.nullItems.end(), w.item.OSKARTID) !=
                                 card.nullItems.end();
            if (!w.changed && !hadNull)
                continue;
            // A locked document keeps its items as they were locked: such a
            // card is reported and left whole.
            if (std::find(card.lockedItems.begin(), card.lockedItems.end(), w.item.OSKARTID) !=
                card.lockedItems.end()) {
                const LockedDocumentRef doc{w.item.VRDOK, w.item.BRDOK};
                result.status = RecomputeStatus::WalkStopped;
                result.walkError = CardWalkError::LockedDocument;
                result.lockedDocument = doc;
                result.message = lockedItemText(QString::fromStdString(ib), doc);
                return result;
            }
            changed.push_back(&w.item);
        }
        const bool writeAsset = walk.assetChanged || (card.acquired && card.assetNulls);
        if (dryRun_ || (changed.empty() && !writeAsset))
            return result;

        if (!tx_.active()) {
            tx_ = work_.start(fb::TxMode::Write);
            groupStart_ = std::chrono::steady_clock::now();
        }
        if (grouped) {
            st_->save.execute();
            savepoint = true;
        }
        for (const CardItem* it : changed) {
            const auto typed = std::find_if(card.typed.begin(), card.typed.end(),
                                            [&](const Card::Typed& t) { return t.id == it->OSKARTID; });
            st_->writeItem(*it, typed != card.typed.end() ? typed->values : std::array<fb::Value, 4>{});
            if (commitEveryRow_) {
                tx_.commit();
                tx_ = work_.start(fb::TxMode::Write);
            }
        }
        if (writeAsset)
            st_->writeAsset(ib, walk.asset);
        if (grouped) {
            st_->release.execute();
            savepoint = false;
        }
        result.itemsWritten = static_cast<int>(changed.size());
        result.assetWritten = writeAsset;
        pending_.cards += 1;
        pending_.items += result.itemsWritten;
        pending_.assets += writeAsset ? 1 : 0;
        if (!grouped || std::chrono::steady_clock::now() - groupStart_ >= groupWindow_)
            commit();
    } catch (const std::exception& ex) {
        // fb::Error from the database, std::overflow_error from an amount out
        // of range: the asset is left as it was, and so are the assets
        // written before it in the same group.
        const auto* dbError = dynamic_cast<const fb::Error*>(&ex);
        const bool conflict = (dbError && dbError->isLockConflict()) || dynamic_cast<const CardChanged*>(&ex);
        bool undone = false;
        if (savepoint && tx_.active()) {
            try {
                st_->undo.execute();
                st_->release.execute();
                undone = true;
            } catch (const fb::Error&) {
                // The connection is gone; the loop stops on it.
            }
        }
        if (!undone) {
            // The cards written before this one in the group go with it.
            loseGroup();
            if (tx_.active()) {
                try {
                    tx_.rollback();
                } catch (const fb::Error&) {
                    // The next start releases it.
                }
            }
        }
        result = RecomputeResult{};
        result.status = RecomputeStatus::WriteFailed;
        result.message = recomputeText::kWriteFailed;
        result.conflict = conflict && (undone || !grouped);
    }
    return result;
}

RecomputeResult recomputeAssetCard(fb::Attachment& work, const std::string& ib, PeriodMode mode)
{
    try {
        CardRecomputer r(work, mode);
        return r.recompute(ib);
    } catch (const fb::Error&) {
        RecomputeResult result;
        result.status = RecomputeStatus::WriteFailed;
        result.message = recomputeText::kWriteFailed;
        return result;
    }
}

PeriodMode readPeriodMode(db::DbContext& cx)
{
    return periodModeFromParameter(static_cast<int>(db::parameterInt(db::readParameter(cx, "mesec_dan"), 0)));
}

namespace {

std::vector<std::string> readIbs(fb::Attachment& work, const char* sql, const std::vector<std::pair<std::string, fb::Value>>& params)
{
    std::vector<std::string> ibs;
    auto tr = work.start(fb::TxMode::Read);
    fb::Statement st(tr, sql);
    for (const auto& [name, value] : params)
        st.set(name, value);
    st.open();
    while (st.fetch())
        ibs.push_back(st.getText("IB").value_or(std::string()));
    st.close();
    tr.commit();
    return ibs;
}

enum class OnInvalid { Continue, Stop };

RecomputeSummary runLoop(fb::Attachment& work, const std::vector<std::string>& ibs, PeriodMode mode,
                         const QString& title, OnInvalid onInvalid, RecomputeMessages& messages)
{
    RecomputeSummary sum;
    sum.assets = static_cast<int>(ibs.size());
    base::ProgressGuard hide;
    base::showProgress(title, recomputeText::kRunning, true, true, 0, sum.assets, 1);
    CardRecomputer recomputer(work, mode);
    // Short enough that other users rarely meet a held row, long enough that
    // the commits stop dominating.
    recomputer.setGroupCommit(std::chrono::milliseconds(250));
    // What the group holds is committed before anything waits on the user.
    const auto commitPending = [&]() {
        try {
            recomputer.flush();
            return true;
        } catch (const fb::Error&) {
            messages.error(recomputeText::kWriteFailed);
            sum.aborted = true;
            return false;
        }
    };
    // Only what was committed counts as written; cards undone with their
    // group count as failed.
    const auto finish = [&]() {
        sum.itemsWritten = recomputer.committed().items;
        sum.assetsWritten = recomputer.committed().assets;
        sum.failed += recomputer.cardsLost();
        return sum;
    };
    for (const std::string& ib : ibs) {
        if (base::progressStopped()) {
            sum.stopped = true;
            break;
        }
        const QString qib = QString::fromStdString(ib);
        const RecomputeResult r = recomputer.recompute(ib);
        ++sum.done;
        if (r.status != RecomputeStatus::Done && !commitPending()) {
            sum.failed += r.status == RecomputeStatus::WriteFailed ? 1 : 0;
            return finish();
        }
        if (r.status == RecomputeStatus::WriteFailed) {
            ++sum.failed;
            messages.error(r.message);
            // A lost connection would fail every asset that follows.
            if (!work.ping()) {
                sum.aborted = true;
                break;
            }
        } else if (r.status == RecomputeStatus::WalkStopped) {
            ++sum.invalid;
            sum.invalidIbs.push_back(ib);
            messages.error(r.message);
            if (onInvalid == OnInvalid::Stop) {
                messages.error(recomputeText::invalidCardStops(qib));
                sum.aborted = true;
                break;
            }
            messages.warning(recomputeText::invalidCardContinues(qib));
        }
        base::stepProgress(recomputeText::stepText(qib));
    }
    commitPending();
    return finish();
}

}  // namespace

std::optional<InvalidCard> firstInvalidCardOfDocument(fb::Attachment& work, int vrdok, int brdok, PeriodMode mode)
{
    const auto ibs = readIbs(work, "SELECT IB FROM OSKART WHERE VRDOK = :VRDOK AND BRDOK = :BRDOK ORDER BY IB",
                             {{"VRDOK", std::int64_t{vrdok}}, {"BRDOK", std::int64_t{brdok}}});
    if (ibs.empty())
        return std::nullopt;
    CardRecomputer checker(work, mode);
    checker.setDryRun(true);
    for (const std::string& ib : ibs) {
        const RecomputeResult r = checker.recompute(ib);
        if (r.status == RecomputeStatus::WalkStopped || r.status == RecomputeStatus::WriteFailed)
            return InvalidCard{ib, r.message};
    }
    return std::nullopt;
}

RecomputeSummary recomputeAllCards(fb::Attachment& work, PeriodMode mode, RecomputeMessages& messages)
{
    const auto ibs = readIbs(work, "SELECT IB FROM OS ORDER BY IB", {});
    return runLoop(work, ibs, mode, recomputeText::kTitleAll, OnInvalid::Continue, messages);
}

RecomputeSummary recomputeDocumentCards(fb::Attachment& work, int vrdok, int brdok, PeriodMode mode,
                                        RecomputeMessages& messages)
{
    const auto ibs = readIbs(work, "SELECT IB FROM OSKART WHERE VRDOK = :VRDOK AND BRDOK = :BRDOK ORDER BY IB",
                             {{"VRDOK", std::int64_t{vrdok}}, {"BRDOK", std::int64_t{brdok}}});
    return runLoop(work, ibs, mode, recomputeText::kTitleDocument, OnInvalid::Stop, messages);
}

}  // namespace os::assets
