#pragma once

#include <QList>
#include <QString>

#include <optional>

#include "db/dbcontext.h"
#include "base/money.h"
#include "fb/transaction.h"
#include "fb/value.h"

// The company's bank accounts (TEKUCIRACUN of the company's partner) with
// their balances (STANJE_RACUNA) and the bank statements that name them.

namespace os::registers {

// "Raspolozivo stanje": the balance plus the allowed overdraft until its end
// date; an empty end date counts as long past.
base::Money availableBalance(const base::Money& balance, const base::Money& overdraft, const std::optional<fb::Date>& until,
                           const fb::Date& today);

// One account as the grid edits it.
struct BankAccount {
    int ppid = 0;
    QString racun;
    int bankaId = 0;
    QString valuta;
    std::optional<int> magacinId;
    base::Money openingDebit, openingCredit, overdraft;
    std::optional<fb::Date> overdraftUntil;
    std::optional<int> kasaId;
};

// The account number and bank an edited account had.
struct AccountKey {
    QString racun;
    int bankaId = 0;
};

// What changing an account's number or bank means for its statements
// (DOKUMENT of kind 90 whose OPISUPL is the number and MAGID the bank).
enum class StatementCheck {
    None,             // no statements: nothing to ask
    Follow,           // statements will follow: ask first
    OtherBranches,    // statements lie in warehouses of other branches: refused
};
StatementCheck checkStatements(db::DbContext& cx, const AccountKey& old);
// Whether any statement names the account (deleting it is then refused).
bool hasStatements(db::DbContext& cx, const AccountKey& key);

// NisuMojMagacini: the warehouses outside the company's branch and its
// sub-branches.
QList<int> otherBranchWarehouses(db::DbContext& cx);

// What follows a stored account in the same transaction: its balance row
// and, with moveStatements, its statements. Throws std::runtime_error with
// the message to show.
void writeAccountFollowUps(fb::Transaction& tr, const BankAccount& account, const std::optional<AccountKey>& old,
                           bool moveStatements);

// Stores a new account (no old key) or an edited one, its balance row and,
// with moveStatements, the new number and bank in its statements, all in one
// transaction. Returns the error to show; empty on success.
QString saveAccount(db::DbContext& cx, const BankAccount& account, const std::optional<AccountKey>& old,
                    bool moveStatements);

}  // namespace os::registers
