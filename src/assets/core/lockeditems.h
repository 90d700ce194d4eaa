#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fb/transaction.h"
#include "fb/value.h"

namespace os::assets {

// A locked document (FLAG 1) stays as it was locked: no item of an asset may
// be added, changed or deleted before (or on the date of) a locked
// document's item of the same asset, because the recomputation would then
// rewrite that item while the document's header keeps its old totals.
struct LockedDocumentRef {
    int vrdok = 0;
    std::int64_t brdok = 0;
    friend bool operator==(const LockedDocumentRef&, const LockedDocumentRef&) = default;
};

// "208/4"
QString documentRefText(const LockedDocumentRef& doc);

// The refusal: "Osnovno sredstvo IB ima stavku zakljucanog dokumenta 208/4:
// otkljucajte dokument 208/4 pre izmene."
QString lockedItemText(const QString& ib, const LockedDocumentRef& doc);

// The earliest locked document holding an item of `ib` dated on or after
// `date` (any date when there is none), or nullopt. Throws fb::Error.
std::optional<LockedDocumentRef> lockedItemOnOrAfter(fb::Transaction& tr, const std::string& ib,
                                                     std::optional<fb::Date> date);

// The same for every asset on document vrdok/brdok: the first asset (by
// inventory number) that is held, with its locked document.
struct HeldAsset {
    std::string ib;
    LockedDocumentRef doc;
};
std::optional<HeldAsset> heldAssetOfDocument(fb::Transaction& tr, int vrdok, std::int64_t brdok);

}  // namespace os::assets
