/*
 * Changes a person's own login password for one module and turns each outcome into the text the
 * windows show. changePassword reads the stored value and the account name from the configuration
 * database, then checks the new password, the old one and the confirmation in that order. On a
 * server it attaches under the person's account with the old password and sets the new one there.
 * Otherwise it writes a fresh hash into ZAPMODUL.LOZINKA in one committed write.
 */
#include "login/passwordchange.h"

#include <iostream>

#include <QString>

#include "db/serveraccount.h"
#include "fb/error.h"
#include "fb/statement.h"
#include "login/accounts.h"
#include "platform/secrets.h"

namespace os::login {

namespace {

// Trims through QString, so the whitespace removed is whatever QString::trimmed treats as
// whitespace, not only spaces.
std::string trimmed(const std::string& s) { return QString::fromStdString(s).trimmed().toStdString(); }

struct LoginRow {
    bool found = false;
    std::string stored;   // ZAPMODUL.LOZINKA
    std::string account;  // ZAPOSLENI.KORISNIK, upper case
};

// Reads the stored value and the upper-cased account name for one person and module. found stays
// false when no ZAPMODUL row matches, and the LEFT JOIN gives an empty account when ZAPOSLENI has
// no matching row.
LoginRow loginRow(db::Connection& config, int userId, int module)
{
    LoginRow row;
    fb::Statement st(config.read(), "SELECT M.LOZINKA, Z.KORISNIK FROM ZAPMODUL M "
                                    "LEFT JOIN ZAPOSLENI Z ON Z.ZAPID = M.ZAPID "
                                    "WHERE M.ZAPID = :Z AND M.MODULID = :M");
    st.set("Z", std::int64_t{userId}).set("M", std::int64_t{module});
    st.open();
    if (st.fetch()) {
        row.found = true;
        row.stored = trimmed(st.getText("LOZINKA").value_or(""));
        row.account = QString::fromStdString(trimmed(st.getText("KORISNIK").value_or(""))).toUpper().toStdString();
    }
    return row;
}

// Separates a login the server refused from other faults, so a wrong previous password on the
// server ends as OldWrong rather than Failed.
bool refusedLogin(const fb::Error& e)
{
    constexpr long kLogin = 335544472;  // isc_login
    return e.has(kLogin);
}

}  // namespace

bool onServer(const std::string& connection)
{
    // A colon after the second character marks a server. In "host:path" the colon is at index 4;
    // in a drive path such as "C:\data.fdb" it is at index 1, so that path stays local.
    const auto colon = connection.find(':');
    return colon != std::string::npos && colon > 1;
}

PasswordChangeOutcome changePassword(db::Connection& config, const PasswordChangeRequest& r)
{
    const std::string typedNew = trimmed(r.newPassword);
    // The empty new password is reported before the database is read at all.
    if (typedNew.empty())
        return PasswordChangeOutcome::NewRequired;
    LoginRow row;
    try {
        row = loginRow(config, r.userId, r.module);
    } catch (const std::exception& e) {
        std::cerr << "Lozinka nije procitana: " << e.what() << std::endl;
        return PasswordChangeOutcome::Failed;
    }
    // A person without a login row for this module is told the old password is wrong rather than
    // that the change failed.
    if (!row.found)
        return PasswordChangeOutcome::OldWrong;
    const std::string typedOld = trimmed(r.oldPassword);
    const bool server = onServer(config.database());
    // Embedded: the hash is the judge. On a server a row still holding the
    // initial password's hash must match it too: the account was made with it.
    if (!server || row.stored != kChangedOnServer) {
        if (!platform::verifyPassword(typedOld, row.stored))
            return PasswordChangeOutcome::OldWrong;
    }
    // The confirmation is compared only after the old password passed, so a wrong old password
    // hides a mismatched confirmation.
    if (typedNew != trimmed(r.confirmation))
        return PasswordChangeOutcome::NotConfirmed;

    if (server) {
        // A name that validAccount rejects is never used to attach, and the result is Failed, not
        // OldWrong.
        if (!validAccount(row.account))
            return PasswordChangeOutcome::Failed;
        try {
            fb::ConnectParams p;
            p.database = config.database();
            p.user = row.account;
            // The typed previous password is the attachment's credential, so the server judges it.
            // On a row marked kChangedOnServer this is the only check of it.
            p.password = typedOld;
            p.role = db::kPersonRole;
            auto own = fb::Attachment::attach(p);
            changeOwnPassword(own, typedNew);
        } catch (const fb::Error& e) {
            if (refusedLogin(e))
                return PasswordChangeOutcome::OldWrong;
            std::cerr << "Lozinka nije promenjena na serveru: " << e.what() << std::endl;
            return PasswordChangeOutcome::Failed;
        } catch (const std::exception& e) {
            std::cerr << "Lozinka nije promenjena na serveru: " << e.what() << std::endl;
            return PasswordChangeOutcome::Failed;
        }
        // The server path writes nothing to ZAPMODUL. The stored value stays as it was.
        return PasswordChangeOutcome::Changed;
    }

    try {
        // The hash is made before the write scope opens, and any exception from the hash, the
        // update or the commit ends as Failed.
        const std::string hash = platform::hashPassword(typedNew);
        db::WriteScope w(config);
        fb::Statement(w.transaction(), "UPDATE ZAPMODUL SET LOZINKA = :L WHERE ZAPID = :Z AND MODULID = :M")
            .set("L", hash)
            .set("Z", std::int64_t{r.userId})
            .set("M", std::int64_t{r.module})
            .execute();
        w.commit();
    } catch (const std::exception& e) {
        std::cerr << "Lozinka nije upisana: " << e.what() << std::endl;
        return PasswordChangeOutcome::Failed;
    }
    return PasswordChangeOutcome::Changed;
}

std::string passwordChangeMessage(PasswordChangeOutcome outcome)
{
    switch (outcome) {
    case PasswordChangeOutcome::Changed: return "Nova lozinka je uspesno promenjena!";
    case PasswordChangeOutcome::NewRequired: return "Nova lozinka mora biti uneta!";
    case PasswordChangeOutcome::OldWrong: return "Prethodna lozinka nije OK!";
    case PasswordChangeOutcome::NotConfirmed: return "Nova lozinka nije potvrdjena!";
    case PasswordChangeOutcome::Failed: return "Nije uspela izmena lozinke!";
    }
    // Reached only for a value outside the listed cases; the caller then gets an empty text.
    return {};
}

}  // namespace os::login
