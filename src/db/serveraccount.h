#pragma once

#include <string>
#include <string_view>

#include "db/connections.h"
#include "fb/attachment.h"
#include "fb/transaction.h"

namespace os::db {

// The role every person's server account works under.
inline constexpr const char* kPersonRole = "SVA_PRAVA";
// The role of the persons who administer users and rights.
inline constexpr const char* kAdminRole = "OS_ADMIN";

// The account a person works under on a working database: the
// administrator's own for "SYSDBA", otherwise the person's server account
// with the role and the password derived from the name with the
// installation secret. The account name is trimmed and upper-cased.
// Throws std::invalid_argument for an empty account, or an empty secret
// when one is needed.
// A server account name: a letter, then letters, digits or "_", at most 31.
// User DDL takes no parameters, so only such names go into it.
bool validAccount(std::string_view account);

// Whose rights rows apply to a person's session: the group's when the person
// takes them (PRAVA_GRUPE 1 with a group), else the person's own.
constexpr int rightsSubject(int zapid, int groupId, int groupRights)
{
    return groupRights == 1 && groupId != -1 && groupId != 0 ? groupId : zapid;
}

// The server's rules learn whose rights rows apply to a session of the
// account (its row of NALOZI on a working database).
void writeAccountRow(fb::Transaction& work, const std::string& account, int zapid, int subject);
// The persons' role for an account on the database; giving it again is no error.
void grantPersonRole(fb::Attachment& db, const std::string& account);

Credentials personCredentials(const std::string& account, const std::string& sysPassword,
                              const std::string& installationSecret);

}  // namespace os::db
