#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "db/serveraccount.h"
#include "fb/attachment.h"

namespace os::login {

// Persons' own accounts on the database server. User DDL takes no
// parameters: names are checked against validAccount() and passwords go in
// as quoted literals.

using db::validAccount;

// The account of a login name in an installation: its prefix + the name,
// upper case. Throws std::invalid_argument when the result is not valid.
std::string accountFor(std::string_view prefix, std::string_view loginName);

// Creates the account, or gives an existing one this password and enables
// it; the person's id goes into the account's tags. Needs the server's
// user-management rights (SYSDBA, or an administrator attached with the
// role RDB$ADMIN).
void createAccount(fb::Attachment& att, const std::string& account, const std::string& password, int zapid);
void setAccountActive(fb::Attachment& att, const std::string& account, bool active);
void setAccountPassword(fb::Attachment& att, const std::string& account, const std::string& password);
// The person's id in the account's tags; nothing for an unknown account.
std::optional<int> accountPerson(fb::Attachment& att, const std::string& account);
// A person's id changed: the account's tag follows.
void setAccountPerson(fb::Attachment& att, const std::string& account, int zapid);
bool accountExists(fb::Attachment& att, const std::string& account);

// The person attached to `own` (the configuration database under the
// person's account) sets a new password and records that the initial one
// is no longer in use.
void changeOwnPassword(fb::Attachment& own, const std::string& newPassword);

// The installation's marker in ZAPMODUL.LOZINKA of a server account whose
// initial password was changed (the server checks the password itself).
inline constexpr std::string_view kChangedOnServer = "server";

}  // namespace os::login
