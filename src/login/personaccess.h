#pragma once

#include <stdexcept>
#include <string>

#include "db/serveraccount.h"
#include "fb/attachment.h"
#include "fb/transaction.h"

namespace os::login {

// A refusal of an access change; the text is shown to the user as it is.
class AccessRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The person's row of ZAPOSLENI as the access changes need it.
struct PersonRow {
    int zapid = -1;
    std::string name;     // NAZIV, trimmed
    std::string account;  // KORISNIK, trimmed, upper case
    int group = 0;        // GRUPA
    int groupRights = 0;  // PRAVA_GRUPE
    int groupId = -1;     // GRUPAID
};

// Throws AccessRefused when there is no such row.
PersonRow personRow(fb::Attachment& config, int zapid);

// On a server installation: the account of the row becomes the
// installation's `accountPrefix` + the login name (a KORISNIK typed without
// the prefix is the login name); returns the login name. Throws
// AccessRefused for a name that cannot be a login.
std::string serverLogin(PersonRow& p, const std::string& accountPrefix);

using db::rightsSubject;

// The attachments below must be allowed to manage the server's users on a
// server installation: SYSDBA, or an administrator attached with the role
// RDB$ADMIN. `server` says whether the installation keeps server accounts.

// Gives the person the use of a program: the login row with the hash of the
// initial password (a login with it forces a change) and, on a server, the
// person's account created or enabled with that password, the person's id in
// its tags. An account that belongs to another person is not taken over.
// On a server the account is the installation's `accountPrefix` + the login
// name: a KORISNIK typed without the prefix is the login name and becomes
// the account's full name.
void enableAccess(fb::Attachment& config, bool server, int zapid, int module, const std::string& initialPassword,
                  const std::string& accountPrefix = {});

// Takes the use of a program away: the login row goes; on a server the
// account is disabled when no other program's login row remains and its
// attachments to `config` end. Returns the account name ("" without one).
std::string disableAccess(fb::Attachment& config, bool server, int zapid, int module);

// A new password given by an administrator: stored as the login's hash (the
// person must change it at the next login) and, on a server, given to the
// account, which is enabled again.
void resetPassword(fb::Attachment& config, bool server, int zapid, int module, const std::string& password);

enum class AccountOpened { Created, Existing };

// A server installation's OpenServerAccount: the person's account is created
// with the installation's initial password and the person's id in its tags
// when the server has no account of that name; the person's own existing
// account is left as it is (its password is the person's). A name that
// belongs to another person, or to no person of this installation, throws
// AccessRefused, as does a row without a valid account name.
AccountOpened openServerAccount(fb::Attachment& config, int zapid, const std::string& initialPassword,
                                const std::string& accountPrefix = {});

// UpdateSystemRights: the server's rules learn the accounts of the persons
// who may use the program `module` and whose rights rows apply to them
// (NALOZI of `work`), and those accounts get the persons' role on `work`
// (OTVORINALOGENABAZI) and, on a server, on `config`. Returns how many
// accounts there are. Throws on a failed statement or grant.
int updateSystemRights(fb::Attachment& config, fb::Attachment& work, bool server, int module,
                       const std::string& accountPrefix = {});

// A new electronic signature: twelve digits from the system's secure random
// source that no person has yet; empty when each of `tries` met a used one.
std::string newSignature(fb::Transaction& config, int tries = 10);

// The administrator's own login, with which every working database of the
// installation (ALIAS) is opened under the administrators' role, which may
// give the persons' role (SYSDBA: no role).
struct AdminLogin {
    std::string user;
    std::string password;
};

// Lets the person with an account work in the installation: the persons'
// role for the account on the configuration database (granted over
// `config`) and on every working database, where the person's row of NALOZI
// says whose rights rows the server's checks read. Databases that cannot be reached are
// named in the AccessRefused thrown after all the others are done.
void openOnDatabases(fb::Attachment& config, int zapid, const AdminLogin& admin);

// After a change of the person's group or group rights: the person's rows of
// NALOZI follow; a person without one is left without.
void followOnWorkDatabases(fb::Attachment& config, int zapid, const AdminLogin& admin);

// When no login row of any program is left: the person's rows of NALOZI go,
// so the server's checks refuse the account everything.
void closeOnWorkDatabases(fb::Attachment& config, int zapid, const AdminLogin& admin);

// Ends every attachment of the account to the database `db` is attached to.
void endSessions(fb::Attachment& db, const std::string& account);

}  // namespace os::login
