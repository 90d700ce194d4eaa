#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "db/dbcontext.h"

namespace os::db {

// Bases of the object numbers derived from a document kind (base + kind).
namespace RightsBase {
inline constexpr int kDocuments = 80000;        // V, I, M, D, P on the kind's documents
inline constexpr int kOnShow = 80100;           // M, tested when the document window is shown
inline constexpr int kOthersDocuments = 80200;  // M, changing another user's document
inline constexpr int kOnShowView = 80400;       // V, tested when the document window is shown
inline constexpr int kLock = 80500;             // M, locking a document
inline constexpr int kUnlock = 80600;           // M, unlocking a document
inline constexpr int kOnRefresh = 80900;        // M, tested on show and refresh
inline constexpr int kPrintUnlocked = 81600;    // P, printing a document that is not locked
inline constexpr int kExport = 82500;           // I, export to Excel
inline constexpr int kMail = 82600;             // I, sending by e-mail
inline constexpr int kNavigate = 83000;         // V, moving between documents
inline constexpr int kSalePrice = 83400;        // M, an item's sale price
inline constexpr int kDiscount = 83500;         // M, an item's discount
}  // namespace RightsBase

// The refusal shown when the caller gives no text of its own.
inline constexpr std::string_view kRefusalMessage = "Trazena akcija vam nije dozvoljena!";

// One PRAVAZAP row: 1 in a flag grants the letter.
struct RightRow {
    int v = 0, i = 0, m = 0, d = 0, p = 0;
};

// The rights of the logged-in user (or of the group whose rights the user
// takes) for this program, loaded once after login. An object without a row
// is not restricted.
class Rights {
public:
    enum class State { NotLoaded, Loaded, Failed };

    State state() const { return state_; }
    // The ZAPID whose rows were loaded: the user's or the group's.
    int subject() const { return subject_; }
    const std::string& failure() const { return failure_; }

    void setLoaded(int subject, std::map<int, RightRow> rows);
    void setFailed(std::string why);
    void clear();

    // The row of an object, nullopt when there is none.
    std::optional<RightRow> find(int object) const;

    // Whether a row grants a letter ("V", "I", "M", "D", "P"; any other
    // letter is never granted).
    static bool grants(const RightRow& row, char letter);

private:
    State state_ = State::NotLoaded;
    int subject_ = -1;
    std::string failure_;
    std::map<int, RightRow> rows_;
};

// LoadRights: the user's own rows, or the group's when the person takes a
// group's rights (ZAPOSLENI.PRAVA_GRUPE = 1 and GRUPAID not -1 or 0). A
// failure is shown and leaves the rights failed: every check then denies.
bool loadRights(DbContext& cx);

// HasRight: true without a row for the object unless strict; with a row,
// exactly when the letter's flag is 1. Rights not loaded or failed to load
// deny, and so does a working database that is not connected.
bool hasRight(const DbContext& cx, int object, char letter, bool strict = false);

// CheckRight: hasRight, showing a refusal made of the message (or the
// standard one), "\n\r", "[", the object number and "]".
bool checkRight(DbContext& cx, int object, char letter, std::string_view message = {}, bool strict = false);

// The same for an object number derived from a document kind.
bool checkRightForKind(DbContext& cx, int kind, char letter, std::string_view message, int base);
bool checkRightSilentForKind(const DbContext& cx, int kind, char letter, int base);

// Whether the user may change a document of the kind entered by userId:
// always for the user's own documents, else right M of 80200 + kind.
bool canEditOthers(const DbContext& cx, int userId, int kind);

}  // namespace os::db
