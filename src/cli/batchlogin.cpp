/*
 * Logs a person in for command-line work the way the client does, and keeps the resulting
 * connections, login state and rights. authenticatePerson builds a login::Site from the
 * installation and hands it to LoginCore. For an embedded installation the Site holds the
 * administrator's credentials and a per-person credential function; for a server it holds the
 * account prefix. It then checks the name, opens the configuration and checks the password, in
 * that order, turning each refusal into AdminError. BatchSession's constructor goes on to pick the
 * working database, open the session there and load ranges and rights; its destructor disconnects
 * everything. changeBatchPassword reuses the same authentication with its own short-lived
 * connections.
 */
#include "cli/batchlogin.h"

#include <algorithm>
#include <cctype>
#include <iostream>

#include <QString>

#include "login/logincore.h"
#include "login/passwordchange.h"
#include "platform/secrets.h"
#include "db/serveraccount.h"
#include "fb/statement.h"

namespace os::cli {

// Every message goes to stderr. Errors and warnings get a prefix and information gets none, so
// none of it mixes with a command's own output on stdout.
void StderrMessages::error(const std::string& text)
{
    std::cerr << "Greska: " << text << std::endl;
}

void StderrMessages::warning(const std::string& text)
{
    std::cerr << "Upozorenje: " << text << std::endl;
}

void StderrMessages::information(const std::string& text)
{
    std::cerr << text << std::endl;
}

namespace {

// Gives a login refusal the batch wording, as the AdminError that the batch commands report with
// exit status 1.
admin::AdminError refused(login::Refusal r)
{
    return admin::AdminError(login::batchMessage(r));
}

// The person behind a name and password: the configuration database open,
// the login row found and the password checked (by the server, or against
// the stored hash).
void authenticatePerson(login::LoginCore& core, const admin::Installation& inst, const BatchLoginOptions& o)
{
    // The login fields take at most 8 characters: longer text is refused,
    // not cut, so that a wrong name never meets a shorter right one.
    const std::string user = login::typedUser(o.user);
    // tooLong trims the text as given, not typedUser's or typedPassword's result, and counts
    // QString characters, not UTF-8 bytes. Nine letters refuse, while eight letters with spaces
    // around them pass. Each of these failures is reported as a wrong password, not as which field
    // failed.
    const std::string password = login::typedPassword(o.password);
    const auto tooLong = [](const std::string& s) { return QString::fromStdString(s).trimmed().size() > 8; };
    if (user.empty() || password.empty() || tooLong(o.user) || tooLong(o.password))
        throw refused(login::Refusal::WrongPassword);

    // Embedded: the configuration is opened under SYSDBA with the stored password, and
    // personAccount derives each person's credentials from that password and the installation
    // secret. The lambda holds inst by reference, so the Site must not outlive inst.
    login::Site site;
    site.configDatabase = inst.configConnection();
    if (inst.embedded()) {
        site.admin = db::Credentials{"SYSDBA", inst.secret(platform::SecretStore::kSysPass), ""};
        site.personAccount = [&inst](const std::string& account) {
            return db::personCredentials(account, inst.secret(platform::SecretStore::kSysPass),
                                         inst.secret(platform::SecretStore::kInstallationSecret));
        };
    } else {
        // Server: the person opens the configuration under their own account, named with the
        // installation's prefix.
        site.server = true;
        site.accountPrefix = inst.accountPrefix();
    }
    core.setSite(site);
    if (const auto r = core.checkName(user))
        throw refused(*r);
    // On a server a wrong password can already refuse while opening the configuration. Embedded
    // opens it without the person's password, and only authenticate checks that password.
    if (site.server) {
        if (const auto r = core.openConfigAs(user, password))
            throw refused(*r);
    } else {
        core.openConfig();
    }
    if (const auto r = core.authenticate(user, password))
        throw refused(*r);
}

}  // namespace

// The new password is checked before any login: 1 to 8 trimmed characters, and different from the
// old one once both have gone through typedPassword.
void changeBatchPassword(const admin::Installation& inst, const BatchLoginOptions& o, const std::string& newTyped)
{
    const std::string fresh = login::typedPassword(newTyped);
    if (fresh.empty() || QString::fromStdString(newTyped).trimmed().size() > 8)
        throw admin::AdminError("Nova lozinka mora imati od 1 do 8 znakova.");
    if (fresh == login::typedPassword(o.password))
        throw admin::AdminError("Nova lozinka mora biti razlicita od stare.");
    // Own connections and state rather than a BatchSession, because BatchSession refuses a person
    // who must change the password, which is a case this function has to serve.
    db::Connections connections;
    db::LoginState state;
    login::LoginCore core(connections, state);
    authenticatePerson(core, inst, o);
    // fresh fills both of the last two places, so the new password and its repetition always
    // agree.
    const auto outcome = login::changePassword(
        connections.config(),
        {core.person().userId, state.moduleNumber, login::typedPassword(o.password), fresh, fresh});
    // Disconnects before a failed outcome is thrown, so a refused change leaves no connection
    // open.
    connections.disconnectAll();
    if (outcome != login::PasswordChangeOutcome::Changed)
        throw admin::AdminError(login::passwordChangeMessage(outcome));
}

// cx_ refers to the other members and is declared after all of them, so they are constructed
// before it.
BatchSession::BatchSession(const admin::Installation& inst, const BatchLoginOptions& o)
    : cx_{connections_, login_, rights_, ranges_, messages_}
{
    login::LoginCore core(connections_, login_);
    authenticatePerson(core, inst, o);
    // A pending password change refuses the batch login; changeBatchPassword is the way past it.
    if (core.person().mustChangePassword)
        throw refused(login::Refusal::MustChangePassword);
    core.loadLoginState();

    // The working databases, as the person reads them.
    std::vector<admin::AliasInfo> aliases;
    {
        // Ordered by ID, so without --alias the lowest ID is used. Null columns become 0 or empty
        // text.
        fb::Statement st(connections_.config().read(), "SELECT ID, IME, STAZA FROM ALIAS ORDER BY ID");
        st.open();
        while (st.fetch())
            aliases.push_back({static_cast<int>(st.getInt("ID").value_or(0)), st.getText("IME").value_or(""),
                               st.getText("STAZA").value_or("")});
    }
    if (aliases.empty())
        throw admin::AdminError("Instalacija nema nijednu radnu bazu.");
    auto alias = aliases.front();
    // --alias must match an ID exactly: --alias 3 with IDs 1 and 2 refuses.
    if (o.aliasId) {
        auto it = std::find_if(aliases.begin(), aliases.end(), [&](const admin::AliasInfo& a) { return a.id == *o.aliasId; });
        if (it == aliases.end())
            throw admin::AdminError("Nema radne baze sa brojem " + std::to_string(*o.aliasId) + ".");
        alias = *it;
    }
    int aliasId = -1;
    if (const auto r = core.checkAlias(alias.name, aliasId))
        throw refused(*r);

    // The working database under the person's own server account.
    connections_.selectAlias(alias.name, alias.connection);
    // The session is opened only after selectAlias has pointed the connections at the chosen
    // database.
    if (const auto r = core.openSession())
        throw refused(*r);

    login_.aliasName = alias.name;
    login_.aliasId = alias.id;
    // A failing read of FIRMA only prints the error on stderr and leaves companyBranch as it was;
    // the login goes on.
    try {
        fb::Statement st(connections_.work().read(), "SELECT FIRST 1 EKSPID FROM FIRMA");
        st.open();
        if (st.fetch())
            login_.companyBranch = static_cast<int>(st.getInt("EKSPID").value_or(0));
    } catch (const fb::Error& e) {
        std::cerr << "FIRMA: " << e.what() << std::endl;
    }
    login_.branchShown = login_.currentBranch();
    // Numbering ranges and rights come last, read from the working database that is now open.
    ranges_.fill(connections_.work());
    if (const auto r = core.loadRights(cx_))
        throw refused(*r);
}

BatchSession::~BatchSession()
{
    // Every connection the session opened is closed when it goes out of scope, including after a
    // command throws.
    connections_.disconnectAll();
}

}  // namespace os::cli
