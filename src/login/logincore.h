#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "db/connections.h"
#include "db/dbcontext.h"
#include "db/loginstate.h"

namespace os::login {

// Why a login was refused. The client shows message(); os-admin prints
// batchMessage().
enum class Refusal {
    NoTrigg,           // the reserved name NO_TRIGG
    WrongDatabase,     // the alias or its database cannot be reached
    NoTriggers,        // alias flags: not the user's mistake
    NotMultiUser,
    HasErrors,
    Upgrading,
    NoUser,
    WrongPassword,
    NoDatabaseRights,  // the person's own account cannot open the database
    NoAccessToData,    // the right "V" of the database is refused
    MustChangePassword,  // the initial password is still in use (os-admin)
};

// Where the dialog puts the focus after a refusal.
enum class Field { None, Alias, User, Password };

std::string message(Refusal r);
// os-admin does not tell which names exist: one text for both.
std::string batchMessage(Refusal r);
Field focusOf(Refusal r);
// False for the refusals that are not the user's mistake (NO_TRIGG and the
// alias flags): they never use up one of the three attempts.
bool counted(Refusal r);

// The login fields: the name in upper case, the password in lower case,
// each trimmed and at most 8 characters.
std::string typedUser(std::string_view text);
std::string typedPassword(std::string_view text);

// Where the configuration database is and the accounts the login uses.
struct Site {
    std::string configDatabase;
    // Server installations: each person opens every database under the own
    // server account (prefix + login name) with the typed password, which
    // the server checks. Nothing on the workstation is secret.
    bool server = false;
    std::string accountPrefix;
    // Embedded installations: opens the configuration database.
    db::Credentials admin;
    // Embedded installations: the account a person works under on a working
    // database.
    std::function<db::Credentials(const std::string& account)> personAccount;
};

// The person found by authenticate().
struct Person {
    int userId = -1;
    std::string loginName;  // ZAPMODUL.USERNAME, trimmed, at most 8
    std::string fullName;   // at most 40, "Nepoznat korisnik" when empty
    std::string account;    // ZAPOSLENI.KORISNIK, upper case
    int branch = 0;         // ZAPOSLENI.EKSPID
    // Server installations: the password typed is still the one the
    // administrator gave; it must be changed before work.
    bool mustChangePassword = false;
};

// The steps of a login, without widgets. Each returns the refusal, or
// nothing when the step passed; faults of the database become the refusal
// the step stands for (the text is logged, never shown).
class LoginCore {
public:
    LoginCore(db::Connections& db, db::LoginState& login) : db_(db), login_(login) {}

    void setSite(Site site) { site_ = std::move(site); }
    const Site& site() const { return site_; }

    std::optional<Refusal> checkName(const std::string& user) const;

    // The configuration database, when it is not connected. Throws fb::Error.
    // Embedded installations only.
    void openConfig();

    // Server installations: the configuration database under the person's
    // own account (a connected one is replaced). The server checks the
    // password: a refused login is WrongPassword, an unreachable server
    // WrongDatabase. An administrator works under the administrators' role.
    std::optional<Refusal> openConfigAs(const std::string& user, const std::string& password);
    // The person's own credentials after openConfigAs.
    const db::Credentials& ownCredentials() const { return own_; }
    // After the person changed the password on the server.
    void setOwnPassword(const std::string& password) { own_.password = password; }

    // The flags of the alias named; its id on success.
    std::optional<Refusal> checkAlias(const std::string& aliasName, int& aliasId);

    // The login row of this program and the person behind it; the typed
    // password checked against the stored hash.
    std::optional<Refusal> authenticate(const std::string& user, const std::string& password);
    const Person& person() const { return person_; }

    // The person's part of the logged-in state.
    void loadLoginState();


    // The working database under the person's own account (a connected one
    // is replaced).
    std::optional<Refusal> openSession();

    // The person's rights; the right to see the database's data.
    // `load` replaces the plain loadRights (the client also reopens its
    // rights lookup).
    std::optional<Refusal> loadRights(db::DbContext& cx, const std::function<bool()>& load = {});

private:
    db::Connections& db_;
    db::LoginState& login_;
    Site site_;
    Person person_;
    db::Credentials own_;
};

}  // namespace os::login
