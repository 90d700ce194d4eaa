#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "db/dbfunctions.h"
#include "base/progress.h"
#include "fb/attachment.h"
#include "fb/value.h"

namespace os::assets {

// The user-visible texts of the mass add.
namespace massAddText {
inline const QString kTitle = QStringLiteral("Dodavanje stavki");
inline const QString kPreparing = QStringLiteral("Priprema podataka ...");
inline const QString kItem = QStringLiteral("Stavka...");
QString question(std::int64_t count);     // "Dodati ukupno N stavki. Nastavak?"
QString stepText(const std::string& ib);  // "Stavka IB"
// Reported once per asset whose item could not be written.
QString failed(const std::string& ib, const std::string& why);
// The connection to the database was lost: the assets not reached yet.
QString connectionLost(int notReached);
// A depreciation item needs the asset's acquisition item on or before the
// document date, else its recomputation stops the whole document.
QString noAcquisition(const std::string& ib);
}  // namespace massAddText

// The filter frame's chosen keys; an empty entry sets no condition.
struct MassAddFilter {
    std::optional<std::string> ojid;      // organisational unit
    std::optional<std::string> amg;       // book group
    std::optional<std::string> amgpid;    // tax group
    std::optional<std::string> grupaid;   // group
    std::optional<int> podgrupa;          // subgroup
    std::optional<int> lokacijaid;        // location
    std::optional<int> zapid;             // responsible employee
};

// The condition on OS (columns unqualified) for the assets acquired on or
// before the document date that pass the filter. Disposed and fully
// written-off assets are not excluded.
db::SqlWhere massAddCondition(const MassAddFilter& filter, fb::Date documentDate);

// The inventory numbers of the qualifying assets, as the server returns them.
std::vector<std::string> selectMassAddAssets(fb::Attachment& work, const MassAddFilter& filter,
                                             fb::Date documentDate);

// How many assets qualify (the number the question names).
std::int64_t countMassAddAssets(fb::Attachment& work, const MassAddFilter& filter, fb::Date documentDate);

// The statement that writes one mass-add item: the listed columns only,
// values taken from the asset row, its book group and its tax group.
// Parameters :OSKARTID, :VRDOK, :BRDOK, :IB and :GODINA, the document's
// year: a book group whose rate is not fixed (FIKSNA 0) gives its AMGGOD
// rate of that year when there is one.
const char* massAddInsertSql();

struct MassAddResult {
    int selected = 0;          // assets handed in
    int added = 0;             // items written
    int alreadyOnDocument = 0; // assets the document already had (also those another user added meanwhile)
    int failed = 0;            // assets whose item could not be written
    std::vector<std::string> failedIbs;
    std::vector<QString> messages;  // one per failed asset
    // Assets left out and why: without an acquisition item (depreciation
    // documents), or held by a locked document's later item.
    std::vector<std::string> skippedIbs;
    std::vector<QString> skipped;
    bool stopped = false;           // the user confirmed Stop
    bool documentMissing = false;   // no header with this kind and number
    bool documentLocked = false;    // the header is locked: nothing was added
    // The connection was lost: the loop ended there, and the assets not
    // reached count as failed.
    bool connectionLost = false;
};

// Adds one item per asset to the document, each committed on its own. The key
// is the highest OSKARTID plus 1, read just before the insert; an insert that
// fails (a key or the asset taken by another user meanwhile, a lock
// conflict) is rolled back, the asset is looked up again and, when still
// missing, retried with a key read afresh, up to `attempts` times. A final
// failure is reported in the result, never skipped silently; a lost
// connection ends the loop and fails the asset and every one not reached. A document
// number of 0 or less (a header not yet saved) steps through the assets and
// adds nothing. An asset with an item of a locked document dated on or
// after the document, and on a depreciation document an asset without an
// acquisition item by its date, gets no item and is listed. Progress: a bar over the assets with Stop, tested before
// each asset.
MassAddResult massAddItems(fb::Attachment& work, int vrdok, std::int64_t brdok, const std::vector<std::string>& ibs,
                           base::Progress& progress, int attempts = 20);

}  // namespace os::assets
