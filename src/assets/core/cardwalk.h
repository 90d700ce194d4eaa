#pragma once

#include <QString>

#include <optional>
#include <vector>

#include "base/money.h"
#include "fb/value.h"

namespace os::assets {

using base::Money;

// Document kinds of the asset side (OSDOK.VRDOK).
namespace kind {
inline constexpr int kAcquisition = 200;
inline constexpr int kRevaluation = 202;
inline constexpr int kDisposal = 203;
inline constexpr int kInvestment = 204;
inline constexpr int kDepreciation = 208;
inline constexpr int kTaxDepreciation = 209;
inline constexpr int kAppraisal = 210;
}  // namespace kind

// How depreciation periods are counted: parameter "mesec_dan", 0 = months.
enum class PeriodMode { Months, Days };
inline PeriodMode periodModeFromParameter(int mesecDan)
{
    return mesecDan == 0 ? PeriodMode::Months : PeriodMode::Days;
}

// One item of an asset's card: the header's kind, number and date and the
// OSKART columns the walk reads or may rewrite. Members carry the column
// names; NULL columns are read as 0.
struct CardItem {
    int VRDOK = 0;
    int BRDOK = 0;
    fb::Date DATUM{};
    int OSKARTID = 0;

    // Entered by the user.
    int KOL = 0;
    int RASHKOL = 0;
    Money ULAGANJE;
    fb::Decimal KOEF{0, 3};  // yearly rate in percent

    // Running values (entered on an acquisition and an appraisal).
    Money PRNABVRED;
    Money PROTPVRED;
    Money NABVRED;
    Money OTPVRED;
    Money SADOTPIS;
    Money P_OTPVRED;
    Money P_SADOTPIS;
    Money RASHNAB;
    Money RASHOTP;
    int BROJMES = 0;

    friend bool operator==(const CardItem&, const CardItem&) = default;
};

// The OS columns the walk keeps current.
struct AssetRow {
    Money NABVRED;    // one unit
    Money OTPVRED;    // all units on hand
    Money P_OTPVRED;
    int KOM = 0;
    int KOMRASHOD = 0;
    int AMORTIZOVAN = 0;
    int RASHODOVAN = 0;
    std::optional<int> VRDOK;
    std::optional<int> BRDOK;
    std::optional<fb::Date> DATPROM;
    std::optional<fb::Date> DATNAB;

    friend bool operator==(const AssetRow&, const AssetRow&) = default;
};

struct WalkedItem {
    CardItem item;         // the values after the walk
    bool changed = false;  // differs from what was stored
};

enum class CardWalkError {
    None,
    NoOpeningState,  // a movement before any acquisition
    NothingOnHand,   // a disposal of more units than are on hand
    LockedDocument,  // the walk would rewrite an item of a locked document
};

struct CardWalkResult {
    CardWalkError error = CardWalkError::None;
    int errorItem = 0;  // OSKARTID of the item that stopped the walk

    // In card order; empty when the walk stopped: nothing is to be written.
    std::vector<WalkedItem> items;
    AssetRow asset;             // the stored row when nothing is to change
    bool assetChanged = false;

    bool ok() const { return error == CardWalkError::None; }
};

// Recomputes the running values of one asset's card. The items may come in
// any order: they are walked by date, kind, document number and OSKARTID.
// `stored` is the asset row as it is now; it is returned unchanged when the
// card has no acquisition and no movement.
//
// Throws std::overflow_error when an amount leaves the fixed-point range.
CardWalkResult walkCard(std::vector<CardItem> items, const AssetRow& stored, PeriodMode mode);

// Card order: DATUM, VRDOK, BRDOK, OSKARTID.
bool cardOrderLess(const CardItem& a, const CardItem& b);

// Length of the period that ends with an item of `itemKind` dated `date`,
// after the item of `lastKind` dated `last`: months (at most 12, plus 12 for
// a later year) or days (at most 365; a disposal under 30 days counts 0).
int periodLength(int itemKind, fb::Date last, int lastKind, fb::Date date, PeriodMode mode);

// The user's message for a walk that stopped.
QString cardWalkErrorText(CardWalkError error, const QString& ib);

}  // namespace os::assets
