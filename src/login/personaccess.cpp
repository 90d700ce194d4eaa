/*
 * Manages persons' access to the installation's programs and, on server installations, their
 * server accounts. Each entry point reads the person's ZAPOSLENI row through personRow and, where
 * a prefix applies, normalises the account name with serverLogin. It refuses the reserved names,
 * then writes ZAPMODUL on the configuration database, or NALOZI rows and role grants on working
 * databases. Refusals meant for the user are AccessRefused carrying the text to show.
 * eachWorkDatabase repeats one change over every ALIAS entry and reports the unreachable ones
 * together at the end.
 */
#include "login/personaccess.h"

#include <QRandomGenerator>
#include <QString>

#include <functional>
#include <utility>
#include <vector>

#include "db/serveraccount.h"
#include "fb/error.h"
#include "fb/sqllex.h"
#include "fb/statement.h"
#include "login/accounts.h"
#include "platform/secrets.h"

namespace os::login {

namespace {

std::string trimmed(const std::optional<std::string>& s)
{
    return QString::fromStdString(s.value_or("")).trimmed().toStdString();
}

// Shared by the server paths, so a KORISNIK that cannot name a server account is refused with that
// name in the text.
void requireAccount(const PersonRow& p)
{
    if (!validAccount(p.account))
        throw AccessRefused("Korisnicko ime : " + p.account + " nije ispravno za nalog na serveru!");
}

}  // namespace

// With prefix "OS_", KORISNIK "PERA" becomes account "OS_PERA" with login "PERA", and KORISNIK
// "OS_PERA" keeps its account and gives login "PERA". An empty prefix, an empty name or SYSDBA
// returns the name unchanged and skips the length check.
std::string serverLogin(PersonRow& p, const std::string& accountPrefix)
{
    // The login name the person types; the account is the installation's
    // prefix + that name.
    std::string loginName = p.account;
    if (accountPrefix.empty() || p.account.empty() || p.account == "SYSDBA")
        return loginName;
    // rfind from position 0 matches only when the account starts with the prefix.
    if (p.account.rfind(accountPrefix, 0) == 0) {
        loginName = p.account.substr(accountPrefix.size());
    } else {
        // Any failure of accountFor, whatever its type, becomes a refusal naming the typed login.
        try {
            p.account = accountFor(accountPrefix, loginName);
        } catch (const std::exception&) {
            throw AccessRefused("Neispravno korisnicko ime: " + loginName);
        }
    }
    // The limit of 8 counts bytes of the std::string after the prefix is removed.
    if (loginName.empty() || loginName.size() > 8)
        throw AccessRefused("Korisnicko ime za prijavu ima od 1 do 8 znakova: " + loginName);
    return loginName;
}

// Reads in its own read transaction, apart from any write the caller starts afterwards. A NULL
// GRUPAID becomes -1, and a NULL GRUPA or PRAVA_GRUPE becomes 0.
PersonRow personRow(fb::Attachment& config, int zapid)
{
    auto tr = config.start(fb::TxMode::Read);
    fb::Statement st(tr, "SELECT ZAPID, NAZIV, KORISNIK, GRUPA, GRUPAID, PRAVA_GRUPE FROM ZAPOSLENI WHERE ZAPID = :Z");
    st.set("Z", std::int64_t{zapid});
    st.open();
    if (!st.fetch())
        throw AccessRefused("Korisnik " + std::to_string(zapid) + " ne postoji!");
    PersonRow p;
    p.zapid = zapid;
    p.name = trimmed(st.getText("NAZIV"));
    p.account = QString::fromStdString(trimmed(st.getText("KORISNIK"))).toUpper().toStdString();
    p.group = static_cast<int>(st.getInt("GRUPA").value_or(0));
    p.groupRights = static_cast<int>(st.getInt("PRAVA_GRUPE").value_or(0));
    p.groupId = static_cast<int>(st.getInt("GRUPAID").value_or(-1));
    return p;
}

namespace {

void requireOwnAccount(fb::Attachment& config, const PersonRow& p)
{
    requireAccount(p);
    // An account tagged with no person, or with this zapid, passes. Only an account tagged with
    // another person is refused.
    if (const auto owner = accountPerson(config, p.account); owner && *owner != p.zapid)
        throw AccessRefused("Korisnicko ime : " + p.account + " vec pripada drugom korisniku!");
}

void storeAccountName(fb::Transaction& tr, const PersonRow& p)
{
    fb::Statement(tr, "UPDATE ZAPOSLENI SET KORISNIK = :K WHERE ZAPID = :Z")
        .set("K", p.account)
        .set("Z", std::int64_t{p.zapid})
        .execute();
}

}  // namespace

void enableAccess(fb::Attachment& config, bool server, int zapid, int module, const std::string& initialPassword,
                  const std::string& accountPrefix)
{
    PersonRow p = personRow(config, zapid);
    // serverLogin runs before the reserved-name checks, so on a server those checks and
    // storeAccountName see the prefixed account it may have written into p.
    const std::string loginName = server ? serverLogin(p, accountPrefix) : p.account;
    if (p.account == "NO_TRIGG" || p.account == "WEBCOMM")
        throw AccessRefused("Grupi/Korisniku: " + p.name + " nije dozvoljeno koriscenje ni jednog modula!");
    if (p.account.empty())
        throw AccessRefused("Korisnicko ime mora biti uneto!");
    if (initialPassword.empty())
        throw AccessRefused("Instalacija nema pocetnu lozinku novih korisnika.");
    if (server) {
        // Someone else's account is never given to this person.
        requireOwnAccount(config, p);
        createAccount(config, p.account, initialPassword, zapid);
    }
    // KORISNIK and the login row are written in one transaction and committed together.
    auto tr = config.start(fb::TxMode::Write);
    storeAccountName(tr, p);
    // MATCHING (MODULID, ZAPID) makes a repeated enable overwrite that row's USERNAME and hash
    // instead of adding a second row.
    fb::Statement(tr, "UPDATE OR INSERT INTO ZAPMODUL (MODULID, ZAPID, USERNAME, LOZINKA) "
                      "VALUES (:M, :Z, :U, :L) MATCHING (MODULID, ZAPID)")
        .set("M", std::int64_t{module})
        .set("Z", std::int64_t{zapid})
        .set("U", loginName)
        .set("L", platform::hashPassword(initialPassword))
        .execute();
    tr.commit();
}

std::string disableAccess(fb::Attachment& config, bool server, int zapid, int module)
{
    const PersonRow p = personRow(config, zapid);
    if (p.account == "SYSDBA" || p.account == "NO_TRIGG" || p.account == "WEBCOMM")
        throw AccessRefused("Brisanje ovog korisnika nije dozvoljeno!");
    std::int64_t others = 0;
    {
        auto tr = config.start(fb::TxMode::Write);
        fb::Statement(tr, "DELETE FROM ZAPMODUL WHERE MODULID = :M AND ZAPID = :Z")
            .set("M", std::int64_t{module})
            .set("Z", std::int64_t{zapid})
            .execute();
        // The count runs in the same transaction as the delete, so it already leaves out the
        // removed row and counts only other programs' logins.
        const auto n = fb::selectValue(tr, "SELECT COUNT(*) FROM ZAPMODUL WHERE ZAPID = :Z", {{"Z", std::int64_t{zapid}}});
        others = n ? fb::toInt(*n).value_or(0) : 0;
        tr.commit();
    }
    // Without server accounts, or with no valid or existing account, only the login row is
    // removed.
    if (!server || !validAccount(p.account) || !accountExists(config, p.account))
        return p.account;
    // Only this person's own account is touched.
    if (const auto owner = accountPerson(config, p.account); owner && *owner != zapid)
        return p.account;
    // The account is disabled and its other attachments to config are ended only when no program's
    // login row is left.
    if (others == 0) {
        setAccountActive(config, p.account, false);
        endSessions(config, p.account);
    }
    return p.account;
}

void resetPassword(fb::Attachment& config, bool server, int zapid, int module, const std::string& password)
{
    // The limit counts QString characters (UTF-16 units), not bytes of the std::string.
    if (password.empty() || QString::fromStdString(password).size() > 8)
        throw AccessRefused("Lozinka mora imati od 1 do 8 znakova.");
    const PersonRow p = personRow(config, zapid);
    auto tr = config.start(fb::TxMode::Write);
    const auto changed = fb::Statement(tr, "UPDATE ZAPMODUL SET LOZINKA = :L WHERE ZAPID = :Z AND MODULID = :M")
                             .set("L", platform::hashPassword(password))
                             .set("Z", std::int64_t{zapid})
                             .set("M", std::int64_t{module})
                             .execute();
    // No updated row means no login for this module. The throw comes before commit is reached.
    if (changed == 0)
        throw AccessRefused("Korisnik " + std::to_string(zapid) + " nema prijavu za ovaj program.");
    // The account checks and createAccount run after the hash update but before its commit, so a
    // refusal here throws before commit.
    if (server) {
        requireAccount(p);
        if (const auto owner = accountPerson(config, p.account); owner && *owner != zapid)
            throw AccessRefused("Korisnicko ime : " + p.account + " vec pripada drugom korisniku!");
        createAccount(config, p.account, password, zapid);
    }
    tr.commit();
}

AccountOpened openServerAccount(fb::Attachment& config, int zapid, const std::string& initialPassword,
                                const std::string& accountPrefix)
{
    PersonRow p = personRow(config, zapid);
    if (p.account.empty())
        throw AccessRefused("Korisnicko ime mora biti uneto!");
    // The returned login name is not used; only the rewrite of p.account to the prefixed name and
    // the refusals matter here.
    serverLogin(p, accountPrefix);
    requireAccount(p);
    if (p.account == "SYSDBA" || p.account == "NO_TRIGG" || p.account == "WEBCOMM")
        throw AccessRefused("Nalog " + p.account + " nije nalog osobe!");
    // Comparing accountPerson's result with zapid also refuses an existing account tagged with no
    // person, since an empty result never equals zapid.
    const bool existed = accountExists(config, p.account);
    if (existed) {
        // Whatever holds the name is left as it is: the person's own account
        // keeps the person's password, anybody else's is never taken over.
        if (accountPerson(config, p.account) != zapid)
            throw AccessRefused("Korisnicko ime : " + p.account + " vec pripada drugom korisniku!");
    } else {
        if (initialPassword.empty())
            throw AccessRefused("Instalacija nema pocetnu lozinku novih korisnika.");
        createAccount(config, p.account, initialPassword, zapid);
    }
    // KORISNIK typed without the prefix becomes the account's full name.
    auto tr = config.start(fb::TxMode::Write);
    // KORISNIK is written back even for an existing account, so a name typed without the prefix is
    // stored in its full form.
    storeAccountName(tr, p);
    tr.commit();
    return existed ? AccountOpened::Existing : AccountOpened::Created;
}

int updateSystemRights(fb::Attachment& config, fb::Attachment& work, bool server, int module,
                       const std::string& accountPrefix)
{
    struct Account {
        std::string name;
        int zapid = 0;
        int subject = 0;
    };
    std::vector<Account> accounts;
    {
        auto tr = config.start(fb::TxMode::Read);
        // Only individual persons (GRUPA = 0) who have this module's login row and a KORISNIK are
        // read.
        fb::Statement st(tr, "SELECT Z.ZAPID, Z.KORISNIK, Z.GRUPAID, Z.PRAVA_GRUPE FROM ZAPOSLENI Z "
                             "JOIN ZAPMODUL M ON M.ZAPID = Z.ZAPID AND M.MODULID = :M "
                             "WHERE Z.GRUPA = 0 AND Z.KORISNIK IS NOT NULL");
        st.set("M", std::int64_t{module});
        st.open();
        while (st.fetch()) {
            PersonRow p;
            p.zapid = static_cast<int>(st.getInt("ZAPID").value_or(0));
            p.account = QString::fromStdString(trimmed(st.getText("KORISNIK"))).toUpper().toStdString();
            // On a server each name is first put into its prefixed form; a name serverLogin
            // refuses is skipped, not fatal.
            try {
                if (server)
                    serverLogin(p, accountPrefix);
            } catch (const AccessRefused&) {
                continue;  // a name that is no account has nothing to grant
            }
            if (p.account == "SYSDBA" || !validAccount(p.account))
                continue;
            // The rights subject comes from ZAPID, GRUPAID (-1 when NULL) and PRAVA_GRUPE (0 when
            // NULL) while the row is still current.
            accounts.push_back({p.account, p.zapid,
                                rightsSubject(p.zapid, static_cast<int>(st.getInt("GRUPAID").value_or(-1)),
                                              static_cast<int>(st.getInt("PRAVA_GRUPE").value_or(0)))});
        }
    }
    {
        // All NALOZI rows and the procedure run in one transaction on `work`, so the procedure
        // sees every row just written.
        auto tr = work.start(fb::TxMode::Write);
        for (const auto& a : accounts)
            db::writeAccountRow(tr, a.name, a.zapid, a.subject);
        fb::Statement(tr, "EXECUTE PROCEDURE OTVORINALOGENABAZI").execute();
        tr.commit();
    }
    if (server) {
        // The configuration database is where a person's login starts.
        for (const auto& a : accounts)
            db::grantPersonRole(config, a.name);
    }
    // The count is of the accounts written, after the skipped names.
    return static_cast<int>(accounts.size());
}

std::string newSignature(fb::Transaction& config, int tries)
{
    QRandomGenerator* random = QRandomGenerator::system();
    for (int t = 0; t < tries; ++t) {
        std::string text;
        // bounded(10) yields 0 to 9, so each of the twelve characters is a decimal digit.
        for (int k = 0; k < 12; ++k)
            text += static_cast<char>('0' + random->bounded(10));
        // A NULL count is taken as unused. The check runs in the caller's transaction.
        const auto used = fb::selectValue(config, "SELECT COUNT(*) FROM ZAPOSLENI WHERE EL_POTPIS = :S", {{"S", text}});
        if (!used || fb::toInt(*used).value_or(0) == 0)
            return text;
    }
    // Empty when every try produced a signature already present in ZAPOSLENI.
    return {};
}

namespace {

// Runs `work` on every working database of the installation; the names of
// those that failed are refused together once all were tried.
void eachWorkDatabase(fb::Attachment& config, const AdminLogin& admin,
                      const std::function<void(fb::Attachment&)>& work)
{
    // The alias list is read in full, and its read transaction ends, before any working database
    // is attached.
    std::vector<std::pair<std::string, std::string>> aliases;
    {
        auto tr = config.start(fb::TxMode::Read);
        fb::Statement st(tr, "SELECT IME, STAZA FROM ALIAS ORDER BY ID");
        st.open();
        while (st.fetch())
            aliases.emplace_back(trimmed(st.getText("IME")), trimmed(st.getText("STAZA")));
    }
    std::string failed;
    for (const auto& [name, connection] : aliases) {
        try {
            fb::ConnectParams p;
            p.database = connection;
            p.user = admin.user;
            p.password = admin.password;
            // SYSDBA attaches without a role; every other administrator attaches under the
            // administrators' role.
            p.role = admin.user == "SYSDBA" ? std::string() : std::string(db::kAdminRole);
            auto att = fb::Attachment::attach(p);
            work(att);
        } catch (const fb::Error&) {
            failed += (failed.empty() ? "" : ", ") + name;
        }
    }
    if (!failed.empty())
        throw AccessRefused("Nalog nije otvoren na bazama: " + failed);
}

}  // namespace

void openOnDatabases(fb::Attachment& config, int zapid, const AdminLogin& admin)
{
    const PersonRow p = personRow(config, zapid);
    // Group rows, SYSDBA and names that cannot be accounts are left alone without an error.
    if (!validAccount(p.account) || p.account == "SYSDBA" || p.group != 0)
        return;
    // The grant on config comes first; if it throws, no working database is touched.
    db::grantPersonRole(config, p.account);
    eachWorkDatabase(config, admin, [&](fb::Attachment& work) {
        db::grantPersonRole(work, p.account);
        auto tr = work.start(fb::TxMode::Write);
        // The person's row under an earlier account name goes.
        fb::Statement(tr, "DELETE FROM NALOZI WHERE ZAPID = :Z AND KORISNIK <> :K")
            .set("Z", std::int64_t{zapid})
            .set("K", p.account)
            .execute();
        // The row for the current account is then written, its subject taken from the person's
        // group fields.
        db::writeAccountRow(tr, p.account, zapid, rightsSubject(zapid, p.groupId, p.groupRights));
        tr.commit();
    });
}

void followOnWorkDatabases(fb::Attachment& config, int zapid, const AdminLogin& admin)
{
    const PersonRow p = personRow(config, zapid);
    // The subject comes from the one PersonRow read before the loop, so each database gets the
    // same value.
    eachWorkDatabase(config, admin, [&](fb::Attachment& work) {
        auto tr = work.start(fb::TxMode::Write);
        fb::Statement(tr, "UPDATE NALOZI SET SUBJEKAT = :S WHERE ZAPID = :Z")
            .set("S", std::int64_t{rightsSubject(zapid, p.groupId, p.groupRights)})
            .set("Z", std::int64_t{zapid})
            .execute();
        tr.commit();
    });
}

void closeOnWorkDatabases(fb::Attachment& config, int zapid, const AdminLogin& admin)
{
    {
        // Any remaining login row of any program returns here, before any working database is
        // attached.
        auto tr = config.start(fb::TxMode::Read);
        const auto n = fb::selectValue(tr, "SELECT COUNT(*) FROM ZAPMODUL WHERE ZAPID = :Z", {{"Z", std::int64_t{zapid}}});
        if (n && fb::toInt(*n).value_or(0) > 0)
            return;
    }
    eachWorkDatabase(config, admin, [&](fb::Attachment& work) {
        auto tr = work.start(fb::TxMode::Write);
        fb::Statement(tr, "DELETE FROM NALOZI WHERE ZAPID = :Z").set("Z", std::int64_t{zapid}).execute();
        tr.commit();
    });
}

void endSessions(fb::Attachment& db, const std::string& account)
{
    auto tr = db.start(fb::TxMode::Write);
    // Deleting rows of MON$ATTACHMENTS asks the server to end those attachments.
    // CURRENT_CONNECTION keeps the caller's own attachment.
    fb::Statement(tr, "DELETE FROM MON$ATTACHMENTS WHERE MON$USER = :U AND MON$ATTACHMENT_ID <> CURRENT_CONNECTION")
        .set("U", account)
        .execute();
    tr.commit();
}

}  // namespace os::login
