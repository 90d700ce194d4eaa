#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "db/dbcontext.h"

namespace os::db {

// The administration of granted rights (PRAVAZAP) for one person or group of
// one program. Every operation is one committed transaction of the working
// database; on failure it rolls back and throws, leaving the rows as they were.

// The letters in the order of their columns.
inline constexpr std::string_view kRightLetters = "VIMDP";

// Whether a catalogue name (PRAVA.NAZIV) lets the letter be set: it carries
// the marker "/V/", "/I/", ... of the letter.
bool letterAllowed(std::string_view objectName, char letter);

struct RightsSubject {
    int module = 0;
    int id = 0;      // ZAPID of the person or group
    int branch = 0;  // the branch working here (CurrentBranch)
};

struct RightFlags {
    bool v = false, i = false, m = false, d = false, p = false;
    bool get(char letter) const;
};

// The rows of the subject this branch may touch (its own or the head
// office's) are deleted.
void deleteOwnRights(DbContext& cx, const RightsSubject& s);
// Every catalogue object the subject has no row for, with its default flags.
void addDefaultRights(DbContext& cx, const RightsSubject& s);
// Every flag 0 on the rows this branch may touch.
void denyAll(DbContext& cx, const RightsSubject& s);
// "V" set on the rows whose object allows it and this branch may touch.
void allowViewAll(DbContext& cx, const RightsSubject& s);
// The rows of another person or group that the subject has no row for.
void copyRightsFrom(DbContext& cx, const RightsSubject& s, int from);
// One catalogue object with its default flags.
void addCatalogueObject(DbContext& cx, const RightsSubject& s, int object);
// One object with the flags given; false when the subject already has it.
bool addObject(DbContext& cx, const RightsSubject& s, int object, const RightFlags& flags);
bool hasObject(DbContext& cx, const RightsSubject& s, int object);
// The subject's row of the object replaces that of every other person and
// group of the configuration (customers' logins aside), whatever branch made
// it. Returns the texts of the inserts that failed (the others stand).
std::vector<std::string> giveObjectToAll(DbContext& cx, const RightsSubject& s, int object,
                                         const RightFlags& flags);
// The subject's row of the object replaces that of one other.
void giveObjectTo(DbContext& cx, const RightsSubject& s, int object, int target);
// The object's rows of everyone (this branch's and the head office's).
void deleteObjectEverywhere(DbContext& cx, const RightsSubject& s, int object);

// Whose running programs must reload their rights after a change of the
// subject's: the person, or every person taking a group's rights.
std::vector<int> affectedUsers(DbContext& cx, int id, bool group);
// Posts PRAVAZAP_UPDATE_<id> for each; false when one could not be posted.
bool notifyRightsChanged(DbContext& cx, int id, bool group);

// The highest warehouse of a branch, -1 for none (or branch 0).
int branchWarehouse(DbContext& cx, int branch);

// Pending synchronisation rows of PRAVAZAP written here for the person are
// addressed to the person's warehouse; a row whose twin (same keys and
// transfer) is addressed already is dropped. The person is found in the
// rows' key values by the position of ZAPID among their key fields.
void readdressSyncRows(DbContext& cx, int branch, int person, int warehouse);

}  // namespace os::db
