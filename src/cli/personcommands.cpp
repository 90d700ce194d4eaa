/*
 * Person subcommands that add a person, take away a person's access, or set a person's password.
 * runPersonCommand dispatches on positional[0]. Each command checks its options, opens the
 * installation from positional[1] and reads its own inputs. It then logs the caller in through
 * BatchSession and requires a right letter on object 0 before changing anything. Access and
 * database failures inside the change are turned into AdminError by refused. add and disable
 * finish with syncAccounts after their configuration and database changes.
 */
#include "cli/personcommands.h"

#include <cstdlib>
#include <fstream>

#include <QString>

#include "admin/installation.h"
#include "cli/batchlogin.h"
#include "cli/optionnames.h"
#include "db/rights.h"
#include "fb/statement.h"
#include "login/accounts.h"
#include "login/personaccess.h"
#include "platform/secrets.h"

namespace os::cli {

const char* kPersonUsage =
    "  os-admin person add DIR --id ZAPID --name \"IME PREZIME\" --account KORISNIK\n"
    "  os-admin person disable DIR --id ZAPID\n"
    "  os-admin person reset-password DIR --id ZAPID  (nova lozinka iz OS_NEW_PASSWORD ili --new-password-file)\n"
    "Osoba dobija pocetnu lozinku instalacije i menja je pri prvoj prijavi.\n";

namespace {

// Module number passed to the access functions and used in the PRAVAZAP delete.
constexpr int kModule = 2;

// positional[0] is the subcommand, so there must be exactly two words: `person add DIR` gives
// ["add", DIR].
std::string dirOf(const BatchArgs& a)
{
    if (a.positional.size() != 2)
        throw BatchUsageError("Zadajte tacno jedan folder instalacije.");
    return a.positional[1];
}

void allowOnly(const BatchArgs& a, std::initializer_list<const char*> names)
{
    // The login options are always accepted alongside each command's own options.
    if (auto refusal = unknownOptionMessage(a.options, names, {"user", "password", "password-file", "alias"}))
        throw BatchUsageError(*refusal);
}

// The administrator logs in; the letter on the persons' object is needed.
void requireRight(const admin::Installation& inst, const BatchArgs& a, char letter)
{
    BatchSession session(inst, loginOptionsFrom(a.options));
    if (!db::hasRight(session.context(), 0, letter))
        throw admin::AdminError("Nemate prava da menjate korisnike programa!");
}

// The file is tried first, then OS_NEW_PASSWORD. Only the file's first line is used, without
// trailing CR/LF. An empty result from either source refuses as a usage error.
std::string newPassword(const BatchArgs& a)
{
    std::string pass;
    if (auto it = a.options.find("new-password-file"); it != a.options.end()) {
        std::ifstream in(it->second);
        if (!in || !std::getline(in, pass))
            throw admin::AdminError("Ne mogu da procitam fajl sa lozinkom " + it->second);
        while (!pass.empty() && (pass.back() == '\r' || pass.back() == '\n'))
            pass.pop_back();
    } else if (const char* env = std::getenv("OS_NEW_PASSWORD")) {
        pass = env;
    }
    if (pass.empty())
        throw BatchUsageError("Nova lozinka nije zadata (OS_NEW_PASSWORD ili --new-password-file).");
    return pass;
}

// A missing --id refuses through required, and a value that is not a whole number refuses through
// wholeNumber.
int personId(const BatchArgs& a) { return static_cast<int>(wholeNumber(required(a, "id"), "opcije --id")); }

// Passes on body's result, so disable gets back the account name. Access refusals and database
// errors become AdminError and reach main's exit-1 handler with their own text.
template <typename F>
auto refused(F&& body)
{
    try {
        return body();
    } catch (const login::AccessRefused& e) {
        throw admin::AdminError(e.what());
    } catch (const fb::Error& e) {
        throw admin::AdminError(std::string("Greska baze podataka: ") + e.what());
    }
}

int cmdAdd(const BatchArgs& a, const std::function<void(const std::string&)>& say)
{
    allowOnly(a, {"id", "name", "account"});
    auto inst = admin::Installation::open(dirOf(a));
    const int id = personId(a);
    requireRight(inst, a, 'I');
    admin::Person p;
    p.zapid = id;
    p.name = required(a, "name");
    p.account = required(a, "account");
    // Server only: the prefixed account is looked up first. If it belongs to a different id the
    // add stops before addPerson; re-adding the same id passes.
    if (!inst.embedded()) {
        // Checked before the person is written: another's account is not touched.
        auto config = inst.attachConfig();
        const std::string account = inst.accountOf(p.account);
        if (const auto owner = login::accountPerson(config, account); owner && *owner != id)
            throw admin::AdminError("Korisnicko ime : " + account + " vec pripada drugom korisniku!");
    }
    // The order is: person written, access enabled with the installation's initial password and
    // prefix, then the server accounts synced.
    inst.addPerson(p);
    refused([&] {
        auto config = inst.attachConfig();
        login::enableAccess(config, !inst.embedded(), id, kModule,
                            inst.secret(platform::SecretStore::kInitialUserPassword), inst.accountPrefix());
    });
    inst.syncAccounts();
    say("Korisnik " + std::to_string(id) + " moze da koristi program; pocetnu lozinku menja pri prvoj prijavi.");
    return 0;
}

int cmdDisable(const BatchArgs& a, const std::function<void(const std::string&)>& say)
{
    allowOnly(a, {"id"});
    auto inst = admin::Installation::open(dirOf(a));
    const int id = personId(a);
    requireRight(inst, a, 'D');
    // The account returned here is later used to end the person's sessions on the server.
    const std::string account = refused([&] {
        auto config = inst.attachConfig();
        return login::disableAccess(config, !inst.embedded(), id, kModule);
    });
    // The person's rights go with the access; running programs are told to end.
    for (const auto& alias : inst.aliases()) {
        refused([&] {
            auto work = inst.attachWork(alias);
            auto tr = work.start(fb::TxMode::Write);
            fb::Statement(tr, "DELETE FROM PRAVAZAP WHERE MODULID = :M AND ZAPID = :Z")
                .set("M", std::int64_t{kModule})
                .set("Z", std::int64_t{id})
                .execute();
            fb::Statement(tr, "EXECUTE PROCEDURE POST_NEW_EVENT(:E)").set("E", "SHUTDOWN_" + std::to_string(id)).execute();
            tr.commit();
            if (!inst.embedded() && !account.empty())
                login::endSessions(work, account);
        });
    }
    inst.syncAccounts();
    say("Korisnik " + std::to_string(id) + " vise ne moze da koristi program.");
    return 0;
}

int cmdResetPassword(const BatchArgs& a, const std::function<void(const std::string&)>& say)
{
    allowOnly(a, {"id", "new-password-file"});
    auto inst = admin::Installation::open(dirOf(a));
    const int id = personId(a);
    // The new password is read before the login, so a missing one refuses as a usage error without
    // connecting anywhere.
    const std::string pass = newPassword(a);
    requireRight(inst, a, 'M');
    refused([&] {
        auto config = inst.attachConfig();
        login::resetPassword(config, !inst.embedded(), id, kModule, pass);
    });
    say("Lozinka korisnika " + std::to_string(id) + " je postavljena; menja je pri prvoj prijavi.");
    return 0;
}

}  // namespace

int runPersonCommand(const BatchArgs& a, const std::function<void(const std::string&)>& say)
{
    // An empty word list gives an empty subcommand, which falls through to the usage error.
    const std::string sub = a.positional.empty() ? "" : a.positional.front();
    if (sub == "add")
        return cmdAdd(a, say);
    if (sub == "disable")
        return cmdDisable(a, say);
    if (sub == "reset-password")
        return cmdResetPassword(a, say);
    throw BatchUsageError("person trazi add, disable ili reset-password.");
}

}  // namespace os::cli
