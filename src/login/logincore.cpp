/*
 * Implements the login steps and their refusals; a refusal's text, focus field and counting follow
 * from its value alone. LoginCore's steps share state. openConfigAs fills own_ with the server
 * account. authenticate fills person_ from ZAPMODUL and, in server mode, compares it with own_, so
 * it needs openConfigAs first. loadLoginState copies person_ into login_. openSession connects the
 * work database. loadRights sets login_.loggedIn. Each step returns a refusal rather than
 * throwing, and database faults are written to stderr.
 */
#include "login/logincore.h"

#include <QString>

#include <iostream>

#include "db/rights.h"
#include "db/serveraccount.h"
#include "login/accounts.h"
#include "fb/error.h"
#include "fb/statement.h"
#include "platform/secrets.h"
#include "platform/sysutil.h"

namespace os::login {

namespace {

std::string trimmed(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())).trimmed().toStdString(); }

void logFault(const char* step, const std::exception& e)
{
    std::cerr << "Prijava (" << step << "): " << e.what() << std::endl;
}

}  // namespace

std::string message(Refusal r)
{
    switch (r) {
    case Refusal::NoTrigg: return "Korisniku: NO_TRIGG nije dozvoljeno prijavljivanje ni na jednu bazu!";
    case Refusal::WrongDatabase: return "Pogresna FIB baza podataka!";
    case Refusal::NoTriggers: return "U izabranoj bazi nisu aktivirani trigeri!";
    case Refusal::NotMultiUser: return "Izabrana baza nije u multiuser modu!";
    case Refusal::HasErrors: return "Izabrana baza ima gresaka ili je njena validacija u toku!";
    case Refusal::Upgrading: return "U toku je azuriranje baze na novu verziju!";
    case Refusal::NoUser: return "Korisnik ne postoji!";
    case Refusal::WrongPassword: return "Pogresna lozinka!";
    case Refusal::NoDatabaseRights: return "Nemate prava da koristite ovu bazu!";
    case Refusal::NoAccessToData: return "Nemate prava pristupa podacima izabrane baze!";
    case Refusal::MustChangePassword:
        return "Pocetna lozinka jos nije promenjena: promenite je pri prijavi u program ili komandom os-admin password.";
    }
    return {};
}

// Batch logins give one message for a wrong name and a wrong password alike.
std::string batchMessage(Refusal r)
{
    if (r == Refusal::NoUser || r == Refusal::WrongPassword)
        return "Pogresno korisnicko ime ili lozinka!";
    return message(r);
}

// The input field the form focuses after a refusal; rights refusals point at no field.
Field focusOf(Refusal r)
{
    switch (r) {
    case Refusal::NoTrigg:
    case Refusal::NoUser: return Field::User;
    case Refusal::WrongPassword: return Field::Password;
    case Refusal::WrongDatabase:
    case Refusal::NoTriggers:
    case Refusal::NotMultiUser:
    case Refusal::HasErrors:
    case Refusal::Upgrading: return Field::Alias;
    case Refusal::NoDatabaseRights:
    case Refusal::NoAccessToData:
    case Refusal::MustChangePassword: return Field::None;
    }
    return Field::None;
}

// Refusals caused by the database's state, or by the NO_TRIGG name, return false. All others,
// including wrong name, wrong password and missing rights, return true.
bool counted(Refusal r)
{
    switch (r) {
    case Refusal::NoTrigg:
    case Refusal::NoTriggers:
    case Refusal::NotMultiUser:
    case Refusal::HasErrors:
    case Refusal::Upgrading: return false;
    default: return true;
    }
}

// Names are trimmed, upper-cased and cut to 8 characters; passwords are trimmed, lower-cased and
// cut to 8. Example: " pera123456 " gives PERA1234.
std::string typedUser(std::string_view text)
{
    return QString::fromStdString(std::string(text)).trimmed().toUpper().left(8).toStdString();
}

std::string typedPassword(std::string_view text)
{
    return QString::fromStdString(std::string(text)).trimmed().toLower().left(8).toStdString();
}

std::optional<Refusal> LoginCore::checkName(const std::string& user) const
{
    if (user == "NO_TRIGG")
        return Refusal::NoTrigg;
    return std::nullopt;
}

// Connects with the site's admin credentials only when not yet connected, so repeated calls do
// nothing.
void LoginCore::openConfig()
{
    if (!db_.config().connected())
        db_.connectConfig(site_.configDatabase, site_.admin);
}

// A name that accountFor rejects is reported as a wrong password. The config database is
// reconnected as the person with the person role. If that account was granted the admin role
// (privilege M), it connects a third time with that role. Any failure leaves the config connection
// closed.
std::optional<Refusal> LoginCore::openConfigAs(const std::string& user, const std::string& password)
{
    own_ = db::Credentials{};
    try {
        own_.user = accountFor(site_.accountPrefix, user);
    } catch (const std::exception&) {
        return Refusal::WrongPassword;
    }
    own_.password = password;
    own_.role = db::kPersonRole;
    try {
        db_.config().disconnect();
        db_.connectConfig(site_.configDatabase, own_);
        bool administrator = false;
        {
            fb::Statement st(db_.config().read(),
                             "SELECT COUNT(*) AS N FROM RDB$USER_PRIVILEGES WHERE RDB$USER = CURRENT_USER "
                             "AND RDB$RELATION_NAME = :R AND RDB$PRIVILEGE = 'M'");
            st.set("R", std::string(db::kAdminRole));
            st.open();
            administrator = st.fetch() && st.getInt("N").value_or(0) > 0;
        }
        if (administrator) {
            own_.role = db::kAdminRole;
            db_.config().disconnect();
            db_.connectConfig(site_.configDatabase, own_);
        }
    } catch (const fb::Error& e) {
        db_.config().disconnect();
        logFault("konfiguraciona baza", e);
        // isc_login: the server does not know the name or the password.
        return e.has(335544472L) ? Refusal::WrongPassword : Refusal::WrongDatabase;
    } catch (const std::exception& e) {
        db_.config().disconnect();
        logFault("konfiguraciona baza", e);
        return Refusal::WrongDatabase;
    }
    return std::nullopt;
}

// Checks the alias row in a fixed order and returns the first failing condition. aliasId is set as
// soon as the row is found, so it is filled even when a later check refuses. A missing ERRORS
// value counts as errors. A VERSION that starts with '-' after trimming means an upgrade is
// running.
std::optional<Refusal> LoginCore::checkAlias(const std::string& aliasName, int& aliasId)
{
    try {
        fb::Statement st(db_.config().read(),
                         "SELECT ID, TRIG_ACTIV, MULTIUSER, ERRORS, VERSION FROM ALIAS WHERE IME = :IME");
        st.set("IME", aliasName);
        st.open();
        if (!st.fetch())
            return Refusal::WrongDatabase;
        aliasId = static_cast<int>(st.getInt("ID").value_or(-1));
        if (st.getInt("TRIG_ACTIV").value_or(0) != 1)
            return Refusal::NoTriggers;
        if (st.getInt("MULTIUSER").value_or(0) != 1)
            return Refusal::NotMultiUser;
        if (st.getInt("ERRORS").value_or(1) != 0)
            return Refusal::HasErrors;
        if (const auto v = st.getText("VERSION"); v && trimmed(*v).starts_with('-'))
            return Refusal::Upgrading;
    } catch (const std::exception& e) {
        logFault("alias", e);
        return Refusal::WrongDatabase;
    }
    return std::nullopt;
}

// A query failure is only logged; it leaves stored empty, which ends as NoUser. In server mode the
// server has already accepted the password. The row's KORISNIK must then equal own_.user, and
// mustChangePassword is set while the typed password still matches the stored initial one. Without
// a server, the stored value is the only check.
std::optional<Refusal> LoginCore::authenticate(const std::string& user, const std::string& password)
{
    person_ = Person{};
    std::string stored;
    try {
        fb::Statement st(db_.config().read(),
                         "SELECT M.LOZINKA, M.ZAPID, M.USERNAME, Z.NAZIV, Z.KORISNIK, Z.EKSPID "
                         "FROM ZAPMODUL M LEFT JOIN ZAPOSLENI Z ON Z.ZAPID = M.ZAPID "
                         "WHERE M.USERNAME = :U AND M.MODULID = :M");
        st.set("U", user).set("M", std::int64_t{login_.moduleNumber});
        st.open();
        if (st.fetch()) {
            stored = st.getText("LOZINKA").value_or("");
            person_.userId = static_cast<int>(st.getInt("ZAPID").value_or(-1));
            // Stored names are trimmed and cut to 8 and 40 characters. KORISNIK is upper-cased so
            // it can match the upper-case account from accountFor.
            person_.loginName = QString::fromStdString(trimmed(st.getText("USERNAME").value_or(""))).left(8).toStdString();
            person_.fullName = QString::fromStdString(trimmed(st.getText("NAZIV").value_or(""))).left(40).toStdString();
            person_.account = QString::fromStdString(trimmed(st.getText("KORISNIK").value_or(""))).toUpper().toStdString();
            person_.branch = static_cast<int>(st.getInt("EKSPID").value_or(0));
        }
    } catch (const std::exception& e) {
        logFault("ZAPMODUL", e);
    }
    // An empty stored password counts as no login row.
    if (trimmed(stored).empty())
        return Refusal::NoUser;
    if (site_.server) {
        // The server checked the password; the login row must belong to
        // the account that was let in.
        if (person_.account != own_.user)
            return Refusal::NoUser;
        person_.mustChangePassword = platform::verifyPassword(password, stored);
    } else if (!platform::verifyPassword(password, stored)) {
        return Refusal::WrongPassword;
    }
    if (person_.fullName.empty())
        person_.fullName = "Nepoznat korisnik";
    return std::nullopt;
}

// Copies person_ as it stands, so it belongs after a successful authenticate. The account prefix
// is kept only for server logins.
void LoginCore::loadLoginState()
{
    login_.userId = person_.userId;
    login_.loginName = person_.loginName;
    login_.fullName = person_.fullName;
    login_.userBranch = person_.branch;
    login_.ownServerAccount = site_.server;
    login_.accountPrefix = site_.server ? site_.accountPrefix : std::string();
    login_.computerName = platform::computerName().toStdString();
}

// Server logins reuse own_, the credentials the server already accepted. Otherwise personAccount
// maps the row's KORISNIK to credentials. An open work connection is reconnected rather than
// opened again.
std::optional<Refusal> LoginCore::openSession()
{
    if (person_.account.empty() || (!site_.server && !site_.personAccount))
        return Refusal::NoDatabaseRights;
    try {
        const db::Credentials c = site_.server ? own_ : site_.personAccount(person_.account);
        if (db_.work().connected()) {
            db_.reconnectWork(c);
        } else {
            db_.work().setCredentials(c);
            db_.connectWork();
        }
    } catch (const fb::Error& e) {
        logFault("radna baza", e);
        // The account refused (SQLSTATE class 28) is a matter of rights;
        // anything else means the database cannot be reached.
        return e.sqlState().rfind("28", 0) == 0 ? Refusal::NoDatabaseRights : Refusal::WrongDatabase;
    } catch (const std::exception& e) {
        logFault("radna baza", e);
        return Refusal::NoDatabaseRights;
    }
    return std::nullopt;
}

// loggedIn is true while load and checkRight run, and it is cleared again on refusal. A given load
// function replaces db::loadRights. Right -1 with 'V' must pass for access.
std::optional<Refusal> LoginCore::loadRights(db::DbContext& cx, const std::function<bool()>& load)
{
    login_.loggedIn = true;
    const bool loaded = load ? load() : db::loadRights(cx);
    if (!loaded || !db::checkRight(cx, -1, 'V', message(Refusal::NoAccessToData))) {
        login_.loggedIn = false;
        return Refusal::NoAccessToData;
    }
    return std::nullopt;
}

}  // namespace os::login
