#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "db/dbcontext.h"
#include "base/money.h"
#include "fb/transaction.h"
#include "fb/value.h"

namespace os::assets {

// The user-visible texts of the document rules.
namespace documentText {
inline constexpr const char* kDateOutOfRange = "Datum objekta je van opsega dozvoljenog za izmenu!";
inline constexpr const char* kSaveFailed = "Snimanje dokumenta nije uspelo!";
inline constexpr const char* kOthersDocument = "Izmena tudjeg dokumenta nije dozvoljena!";
inline constexpr const char* kNoNumber = "Stavke se ne mogu dodavati u dokument bez broja!";
inline constexpr const char* kDuplicate = "Osnovno sredstvo je vec uneto u dokument!!!";
inline constexpr const char* kItemSaveFailed = "Greska pri snimanju stavke: ";
// Followed by the asset's IB and the card's fault.
inline constexpr const char* kLockInvalidCard = "Dokument se ne moze zakljucati: neispravna kartica - IB: ";
}  // namespace documentText

// One OSDOK row.
struct DocumentHeader {
    int vrdok = 0;
    std::int64_t brdok = 0;
    std::optional<fb::Date> datum;
    std::string opis;
    std::optional<int> zapid;
    base::Money duguje, potrazuje, pretdug, pretpot;
    int konacni = 0;
    int flag = 0;  // 1 = locked
};

enum class DocumentStatus {
    Ok,
    Refused,      // a right was missing (the refusal was shown)
    DateLocked,   // the document date is within the locked period
    Locked,       // the document is locked: it takes no new items
    Held,         // the asset has an item of a locked document on or after this date
    InvalidCard,  // a card of the document's assets cannot be recomputed (locking)
    NoDocument,   // no header with that kind and number
    Duplicate,    // the asset is already on the document
    NoAsset,      // no such inventory number
    Failed,       // the database refused; message holds its text
};

struct DocumentOutcome {
    DocumentStatus status = DocumentStatus::Ok;
    std::string message;  // what was shown, empty for Ok
    bool ok() const { return status == DocumentStatus::Ok; }
};

// A new header's defaults: the next number of the kind, the date ("danas"
// when "tkdanas" is 1, else the workstation's), the logged-in user as clerk,
// zero totals, open. The number is -1 when the numbering cannot be read.
DocumentHeader newDocumentHeader(db::DbContext& cx, int kind);

// Reads a header; nullopt when there is none (or it cannot be read).
std::optional<DocumentHeader> readDocumentHeader(db::DbContext& cx, int kind, std::int64_t number);

// Whether the header belongs to the logged-in user.
bool isOwnDocument(const db::DbContext& cx, const DocumentHeader& header);

// 7 when the locked-period date is on or after the header date, else 0.
int checkHeaderDate(db::DbContext& cx, const DocumentHeader& header);

// The rights to change a document: M on the kind and, for another user's
// document, M on 80200 + kind ("Izmena tudjeg dokumenta nije dozvoljena!").
DocumentOutcome checkCanChange(db::DbContext& cx, const DocumentHeader& header);

// Everything that must hold before items are added (through the picker or
// the mass add): a saved header, the change rights, an open document and a
// date outside the locked period.
DocumentOutcome checkItemsChangeable(db::DbContext& cx, const DocumentHeader& header);

// "Novi" and the first save: right I on the kind, the date check, then the
// insert (the server moves the kind's counter on). When another user took
// the number meanwhile, the next free number is taken and the header
// changed to it (up to a few times).
DocumentOutcome createDocument(db::DbContext& cx, DocumentHeader& header);

// The asset values the picker starts an item from.
struct PickedAsset {
    std::string ib;
    std::string amg;
    int kom = 0;
    base::Money nabvred, otpvred;
    fb::Decimal bookRate{0, 2};  // AMG.STOPA of the asset's group, 0 without one
};

// What the user typed into the picker's entry row; unset fields take the
// picker's prefill.
struct ItemEntry {
    std::optional<int> kol, rashkol;
    std::optional<fb::Decimal> koef;
    std::optional<base::Money> ulaganje, nabvred, otpvred, pOtpvred;
};

// The values of a new item by kind (the rest keep the new-item defaults).
struct ItemValues {
    int kol = 1;
    int rashkol = 0;
    fb::Decimal koef{0, 3};
    base::Money ulaganje, nabvred, otpvred, pOtpvred;
};
ItemValues pickerItemValues(int kind, const PickedAsset& asset, const ItemEntry& entry);

// Adds one asset through the picker: the checks of checkItemsChangeable,
// the duplicate refusal, then an insert keyed max(OSKARTID) + 1, retried up
// to 10 times with a fresh key, all in one transaction. The new key is
// returned through newKey.
DocumentOutcome addDocumentItem(db::DbContext& cx, int kind, std::int64_t number, const std::string& ib,
                                const ItemEntry& entry = {}, std::int64_t* newKey = nullptr);

// The key of a new card item: GEN_OSKARTID, moved past MAX(OSKARTID) when
// rows were written with keys of their own. Unlike MAX + 1 alone, two people
// adding items at once never read the same key.
std::int64_t nextItemKey(fb::Transaction& tr);

// A random pause before the next attempt at an item whose key another
// user took meanwhile, growing with the attempt, so that users who collided
// once do not keep colliding in step.
void retryPause(int attempt);

// "Presaberi dokument": PRESABERIDOKUMENT for the header, committed; a
// locked document keeps its totals (Locked).
DocumentOutcome sumDocument(db::DbContext& cx, int kind, std::int64_t number);

// Locking: the change rights, M on 80500 + kind, every card of the
// document's assets walking as it stands (else InvalidCard, naming the
// asset: a half-computed document is not locked), FLAG 1 and, when the
// kind's KLJUCMENJADATUM is 1, the workstation's date; saved under the date
// check.
DocumentOutcome lockDocument(db::DbContext& cx, int kind, std::int64_t number);

}  // namespace os::assets
