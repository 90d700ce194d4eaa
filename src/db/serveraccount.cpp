/*
 * Sets up a person's server account on a working database and builds the credentials a session
 * connects with. validAccount is the check for names spliced into GRANT text, since that statement
 * takes no parameters. writeAccountRow records whose rights rows the server's rules apply to the
 * account.
 */
#include "db/serveraccount.h"

#include <QString>

#include <regex>
#include <stdexcept>

#include "fb/sqllex.h"
#include "fb/statement.h"
#include "platform/secrets.h"

namespace os::db {

bool validAccount(std::string_view account)
{
    // Upper case only, so a name must already be upper-cased, as personCredentials does, to pass.
    static const std::regex re("^[A-Z][A-Z0-9_]{0,30}$");
    return std::regex_match(account.begin(), account.end(), re);
}

void writeAccountRow(fb::Transaction& work, const std::string& account, int zapid, int subject)
{
    // MATCHING (KORISNIK) keeps one row per account: writing the same account again overwrites its
    // ZAPID and SUBJEKAT.
    fb::Statement(work, "UPDATE OR INSERT INTO NALOZI (KORISNIK, ZAPID, SUBJEKAT) VALUES (:K, :Z, :S) MATCHING (KORISNIK)")
        .set("K", account)
        .set("Z", std::int64_t{zapid})
        .set("S", std::int64_t{subject})
        .execute();
}

void grantPersonRole(fb::Attachment& db, const std::string& account)
{
    db.executeImmediate(std::string("GRANT ") + kPersonRole + " TO USER " + fb::quoteIdentifier(account),
                        fb::TxMode::Write);
}

Credentials personCredentials(const std::string& accountText, const std::string& sysPassword,
                              const std::string& installationSecret)
{
    // Normalised first, so " sysdba " counts as SYSDBA and gets the administrator's password and
    // no role.
    const std::string account = QString::fromStdString(accountText).trimmed().toUpper().toStdString();
    if (account.empty())
        throw std::invalid_argument("the person has no server account");
    Credentials c;
    c.user = account;
    if (account == "SYSDBA") {
        c.password = sysPassword;
        return c;
    }
    // Every other account gets the derived password and works under the persons' role.
    c.password = platform::deriveDbPassword(account, installationSecret);
    c.role = kPersonRole;
    return c;
}

}  // namespace os::db
