#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

#include "db/dbcontext.h"
#include "fb/transaction.h"

// The rules of the business partner register (PARTNER): person kinds, the
// category set, the checks before a partner is stored or deleted, and the
// ids of new places (MESTA).

namespace os::registers {

// Person kinds (POL) 1 and 2 are natural persons; their PIB holds the
// personal number (JMBG).
bool isNaturalPerson(int pol);
// "JMBG" or "PIB", as messages name the number.
QString partnerNumberWord(int pol);
// The label of the PIB field: "MB/PIB" or "PIB".
QString partnerNumberLabel(int pol);
// The hint of the person-kind picture.
QString personKindHint(int pol);
// A click on the picture: 0, 1, ... 5, then 0 again.
int nextPersonKind(int pol);

// KATEGORIJA is a 64-bit set: bit i is entry i of the category list.
std::int64_t categorySet(const std::vector<bool>& ticks);
std::vector<bool> categoryTicks(std::int64_t set, int count);

// "obavezan_pib" and "obavezan_mb": 1 or 2 require the number of a head
// legal person, 1 or 3 make it unique.
struct PartnerRules {
    int obavezanPib = 0;
    int obavezanMb = 0;
};
PartnerRules readPartnerRules(db::DbContext& cx);

// The partner as it is about to be stored.
struct PartnerRecord {
    bool inserting = false;
    std::int64_t ppid = 0;    // 0 while inserting
    std::int64_t nppid = 0;   // the partner it belongs to; itself (or 0) for a head partner
    int pol = 0;
    QString pib, mbroj, naziv;
    QString pibWhenEditBegan;
    std::int64_t kategorija = 0;

    bool isHead() const { return nppid == 0 || nppid == ppid; }
};

enum class PartnerIssueKind {
    Error,        // refused
    Warning,      // refused
    Information,  // refused
    Question,     // Yes goes on, No refuses
};
enum class PartnerField { None, Pib, Mbroj, Naziv, Kategorija };

struct PartnerIssue {
    PartnerIssueKind kind = PartnerIssueKind::Error;
    QString text;
    PartnerField field = PartnerField::None;  // where the window puts the focus
};

// The checks before a partner is stored, in the order they are made; the
// window shows them one by one and stops at the first refusal or No.
std::vector<PartnerIssue> partnerPostIssues(db::DbContext& cx, const PartnerRecord& p, const PartnerRules& rules);

// Whether walking up the parents from a partner whose parent becomes
// newParent comes back to a partner already passed.
bool partnerParentCycle(fb::Transaction& tr, std::int64_t ppid, std::int64_t newParent);

// Why a partner may not be deleted (the information to show), or nothing.
std::optional<QString> partnerDeleteRefusal(db::DbContext& cx, std::int64_t ppid, const QString& naziv);

// The id of a new place: the highest numeric MESTOID plus 1 ("1" for none).
QString nextPlaceId(fb::Transaction& tr);

}  // namespace os::registers
