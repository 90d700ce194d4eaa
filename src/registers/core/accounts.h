#pragma once

#include <QString>

#include <cstdint>
#include <optional>

#include "db/dbcontext.h"
#include "fb/transaction.h"

// The chart of accounts (KONTNIPLAN): analytic accounts under an account and
// what follows from an account's number before it is stored.

namespace os::registers {

// The number after the last analytic account one character longer than
// `parent`: parent + "0" when there is none, else its last character plus
// one ("9" is followed by "A"). Nothing past "Z".
std::optional<QString> nextAnalyticNumber(const QString& parent, const QString& lastChild);

struct AnalyticOutcome {
    QString konto;  // the new account, on success
    QString error;  // the message to show
};
// Inserts the next analytic account under `parent` with the parent's name,
// analytic flags and default kind. An account longer than 9 characters
// cannot have analytic accounts.
AnalyticOutcome addAnalyticAccount(db::DbContext& cx, const QString& parent);

// Whether an account has postings (PROMENE rows).
bool accountHasPostings(fb::Transaction& tr, const QString& konto);

// What an account's number decides before it is stored.
struct AccountDerived {
    QString konto;                 // trimmed
    QString klasa, grupa;          // its first character and first three
    bool synthetic = false;        // three characters or fewer: nothing is posted to it
    std::optional<int> knjizi;     // the value KNJIZI must take, if any
    std::optional<QString> parentWithPostings;  // warn: "Konto "..." ima knjizenja!"
};
AccountDerived deriveAccount(fb::Transaction& tr, const QString& konto);

}  // namespace os::registers
