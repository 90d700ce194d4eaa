/*
 * Parses and runs the command-line forms of the backup service and the version server, once main
 * has split argv into a command, positional arguments and an options map. Each runner checks the
 * options against the names it accepts and checks the count of positional arguments. It reports a
 * refusal by throwing admin::AdminError with a message for the user, and sends progress text
 * through the say callback. The long-running forms create admin::StopSignals before any thread
 * starts and pass its flag to serve, which returns when a stop is signalled; the one-shot forms
 * return an exit status directly.
 */
#include "cli/servicecommands.h"

#include <algorithm>
#include <filesystem>
#include <memory>

#include "admin/backupservice.h"
#include "admin/installation.h"
#include "admin/stopsignals.h"
#include "admin/versionserver.h"
#include "cli/optionnames.h"
#include "updates/infoclient.h"

namespace fs = std::filesystem;

namespace os::cli {

const char* kBackupServiceUsage =
    "  os-admin backup DIR [--alias ID] [--mirror FOLDER]\n"
    "  os-admin backup-service DIR [--alias ID] [--mirror FOLDER]\n";

bool isBackupServiceCommand(const std::string& command)
{
    return command == "backup" || command == "backup-service";
}

namespace {


}  // namespace

// Runs one backup pass ("backup") or the service loop ("backup-service") for the installation
// folder given as the single positional argument. --alias limits the work to one alias id, and
// --mirror overrides the mirror folder.
int runBackupServiceCommand(const std::string& command, const std::vector<std::string>& positional,
                            const std::map<std::string, std::string>& options,
                            const std::function<void(const std::string&)>& say)
{
    // Before anything starts a thread.
    std::unique_ptr<admin::StopSignals> stopSignals;
    if (command == "backup-service")
        stopSignals = std::make_unique<admin::StopSignals>();
    // The option check comes before the folder is opened, so a misspelled option fails without
    // touching the installation.
    if (auto refusal = unknownOptionMessage(options, {"alias", "mirror"}))
        throw admin::AdminError(*refusal);
    if (positional.size() != 1)
        throw admin::AdminError("Zadajte tacno jedan folder instalacije.");
    auto inst = admin::Installation::open(positional.front());
    std::optional<int> only;
    // Any std::stoi failure (no leading digits, or a value out of int range) becomes an AdminError
    // that quotes the raw value.
    if (auto it = options.find("alias"); it != options.end()) {
        try {
            only = std::stoi(it->second);
        } catch (...) {
            throw admin::AdminError("Vrednost opcije --alias nije ceo broj: " + it->second);
        }
    }
    // Without --mirror, the mirror folder is the subfolder "mirror" of the installation's backup
    // directory.
    const fs::path mirror = options.count("mirror") ? fs::path(options.at("mirror")) : inst.backupDir() / "mirror";
    admin::BackupService service(inst, mirror, say);

    // One-shot pass: each alias that matches the filter is backed up in turn, and a failure does
    // not stop the rest. Example: three aliases with one failure give done 3, failed 1 and exit
    // status 1.
    if (command == "backup") {
        int failed = 0, done = 0;
        for (const auto& alias : inst.aliases()) {
            if (only && alias.id != *only)
                continue;
            ++done;
            failed += service.backupNow(alias).ok ? 0 : 1;
        }
        // No match means the installation lists no aliases or --alias named an id that none has,
        // and either case is an error.
        if (done == 0)
            throw admin::AdminError("Nema baze za backup.");
        return failed ? 1 : 0;
    }

    // Only "backup-service" reaches this line, so stopSignals was created above.
    service.serve(stopSignals->flag(), only);
    return 0;
}

const char* kVersionServerUsage =
    "  os-admin version-server DIR [--port N] [--listen ADRESA] [--max-clients N] [--idle SEKUNDI]\n"
    "  os-admin version-keygen KLJUC\n"
    "  os-admin version-sign DIR --module N --key KLJUC FAJL [--version A.B.C.D]\n";

bool isVersionServerCommand(const std::string& command)
{
    return command == "version-server" || command == "version-sign" || command == "version-keygen";
}

namespace {


// Returns the fallback when the option is absent. The whole value must parse, since pos is
// compared with the string length: "80" gives 80 and "80x" is refused. Text that std::stoi
// rejects, or that overflows int, also ends in the same refusal.
int intOf(const std::map<std::string, std::string>& options, const std::string& name, int fallback)
{
    auto it = options.find(name);
    if (it == options.end())
        return fallback;
    try {
        std::size_t pos = 0;
        const int v = std::stoi(it->second, &pos);
        if (pos == it->second.size())
            return v;
    } catch (...) {
        // Not a number: refused just below.
    }
    throw admin::AdminError("Vrednost opcije --" + name + " nije ceo broj: " + it->second);
}

// Refuses the first option whose name is not in names; an empty list refuses every option.
void allow(const std::map<std::string, std::string>& options, std::initializer_list<std::string> names)
{
    for (const auto& [k, v] : options)
        if (std::find(names.begin(), names.end(), k) == names.end())
            throw admin::AdminError("Nepoznata opcija --" + k + ".");
}

}  // namespace

int runVersionServerCommand(const std::string& command, const std::vector<std::string>& positional,
                            const std::map<std::string, std::string>& options,
                            const std::function<void(const std::string&)>& say)
{
    // Takes no options and exactly one positional argument, the private key file; the returned
    // public key is printed for the update_public_key setting.
    if (command == "version-keygen") {
        allow(options, {});
        if (positional.size() != 1)
            throw admin::AdminError("Zadajte fajl za privatni kljuc.");
        const std::string pub = admin::generateSigningKey(positional.front());
        say("Privatni kljuc: " + positional.front());
        say("Javni kljuc (update_public_key): " + pub);
        return 0;
    }
    // Needs the folder and the file as positionals plus --module and --key. An absent --version is
    // passed on as an empty string.
    if (command == "version-sign") {
        allow(options, {"module", "key", "version"});
        if (positional.size() != 2 || !options.count("module") || !options.count("key"))
            throw admin::AdminError("version-sign trazi DIR, FAJL, --module i --key.");
        const int module = intOf(options, "module", -1);
        admin::publishOfficialFile(positional[0], module, options.count("version") ? options.at("version") : std::string(),
                            options.at("key"), positional[1]);
        say("Zvanicni fajl modula " + std::to_string(module) + ": " + fs::path(positional[1]).filename().string());
        return 0;
    }
    const auto stopSignals = std::make_unique<admin::StopSignals>();  // before any thread starts
    allow(options, {"port", "listen", "max-clients", "idle"});
    if (positional.size() != 1)
        throw admin::AdminError("Zadajte folder sa zvanicnim fajlovima.");
    admin::VersionServer::Limits limits;
    limits.maxClients = intOf(options, "max-clients", limits.maxClients);
    // The default is the Limits idle count divided by 1000, so the option is always given in whole
    // seconds, and the result is stored back as std::chrono::seconds.
    const int idleSeconds = intOf(options, "idle", int(limits.idle.count() / 1000));
    // Checked after parsing, so a zero or negative value is refused before the server is built,
    // whether it came from an option or from a default.
    if (limits.maxClients < 1 || idleSeconds < 1)
        throw admin::AdminError("--max-clients i --idle moraju biti veci od nule.");
    limits.idle = std::chrono::seconds(idleSeconds);
    admin::VersionServer server(positional.front(), say, limits);
    const std::string address = options.count("listen") ? options.at("listen") : std::string();
    int port = 0;
    // listen returns the port it bound, and that port is the one reported. A runtime_error from
    // listening becomes an AdminError so that the caller reports it like any other refusal.
    // Without --listen an empty address is passed.
    try {
        port = server.listen(address, intOf(options, "port", updates::TInfoClient::kDefaultPort));
    } catch (const std::runtime_error& e) {
        throw admin::AdminError(e.what());
    }
    say("Server verzija slusa na portu " + std::to_string(port) + ".");
    server.serve(stopSignals->flag());
    say("Server verzija je zaustavljen.");
    return 0;
}

}  // namespace os::cli
