#include "cli/batchlogin.h"

#include <algorithm>
#include <cctype>
#include <iostream>

#include "platform/secrets.h"
#include "db/serveraccount.h"
#include "fb/statement.h"

namespace os::cli {

namespace {

// One text for an unknown user and a wrong password: the tool does not tell
// which names exist.
const char* kWrongLogin = "Pogresno korisnicko ime ili lozinka!";

std::string trimmed(std::string s)
{
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.pop_back();
    std::size_t b = 0;
    while (b < s.size() && std::isspace(static_cast<unsigned char>(s[b])))
        ++b;
    return s.substr(b);
}

std::string upper(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

std::string lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

}  // namespace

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

BatchSession::BatchSession(const admin::Installation& inst, const BatchLoginOptions& o)
    : cx_{connections_, login_, rights_, ranges_, messages_}
{
    // The login fields take at most 8 characters, the name in upper case and
    // the password in lower case, as the client's dialog does.
    const std::string user = upper(trimmed(o.user));
    const std::string password = lower(trimmed(o.password));
    if (user.empty() || password.empty() || user.size() > 8 || password.size() > 8)
        throw admin::AdminError(kWrongLogin);
    if (user == "NO_TRIGG")
        throw admin::AdminError("Korisniku: NO_TRIGG nije dozvoljeno prijavljivanje ni na jednu bazu!");

    connections_.connectConfig(inst.configConnection(),
                               db::Credentials{"SYSDBA", inst.secret(platform::SecretStore::kSysPass), ""});
    std::string account;
    {
        fb::Statement st(connections_.config().read(),
                         "SELECT M.LOZINKA, M.ZAPID, M.USERNAME, Z.NAZIV, Z.KORISNIK, Z.EKSPID "
                         "FROM ZAPMODUL M JOIN ZAPOSLENI Z ON Z.ZAPID = M.ZAPID "
                         "WHERE M.USERNAME = :U AND M.MODULID = :M");
        st.set("U", user).set("M", std::int64_t{db::kModuleNumber});
        st.open();
        if (!st.fetch())
            throw admin::AdminError(kWrongLogin);
        const std::string stored = st.getText("LOZINKA").value_or("");
        if (trimmed(stored).empty() || !platform::verifyPassword(password, stored))
            throw admin::AdminError(kWrongLogin);
        login_.userId = static_cast<int>(st.getInt("ZAPID").value_or(-1));
        login_.loginName = trimmed(st.getText("USERNAME").value_or("")).substr(0, 8);
        login_.fullName = trimmed(st.getText("NAZIV").value_or(""));
        if (login_.fullName.empty())
            login_.fullName = "Nepoznat korisnik";
        login_.fullName = login_.fullName.substr(0, 40);
        login_.userBranch = static_cast<int>(st.getInt("EKSPID").value_or(0));
        account = upper(trimmed(st.getText("KORISNIK").value_or("")));
    }
    if (account.empty())
        throw admin::AdminError("Nemate prava da koristite ovu bazu!");

    const auto aliases = inst.aliases();
    if (aliases.empty())
        throw admin::AdminError("Instalacija nema nijednu radnu bazu.");
    auto alias = aliases.front();
    if (o.aliasId) {
        auto it = std::find_if(aliases.begin(), aliases.end(), [&](const admin::AliasInfo& a) { return a.id == *o.aliasId; });
        if (it == aliases.end())
            throw admin::AdminError("Nema radne baze sa brojem " + std::to_string(*o.aliasId) + ".");
        alias = *it;
    }

    // The working database under the person's own server account.
    const db::Credentials c = db::personCredentials(account, inst.secret(platform::SecretStore::kSysPass),
                                                    inst.secret(platform::SecretStore::kInstallationSecret));
    connections_.selectAlias(alias.name, alias.connection);
    connections_.work().setCredentials(c);
    try {
        connections_.connectWork();
    } catch (const fb::Error&) {
        throw admin::AdminError("Nemate prava da koristite ovu bazu!");
    }

    login_.aliasName = alias.name;
    login_.aliasId = alias.id;
    try {
        fb::Statement st(connections_.work().read(), "SELECT FIRST 1 EKSPID FROM FIRMA");
        st.open();
        if (st.fetch())
            login_.companyBranch = static_cast<int>(st.getInt("EKSPID").value_or(0));
    } catch (const fb::Error&) {
        // A read: branch 0 (no branch) stands.
    }
    login_.branchShown = login_.currentBranch();
    ranges_.fill(connections_.work());
    login_.loggedIn = true;

    if (!db::loadRights(cx_))
        throw admin::AdminError("Prava korisnika nisu ucitana.");
    if (!db::checkRight(cx_, -1, 'V', "Nemate prava pristupa podacima izabrane baze!"))
        throw admin::AdminError("Prijava je odbijena.");
}

BatchSession::~BatchSession()
{
    connections_.disconnectAll();
}

}  // namespace os::cli
