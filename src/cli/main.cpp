// os-admin: installations and batch work from the command line.
#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "cli/servicecommands.h"
#include "cli/batchcommands.h"
#include "cli/personcommands.h"
#include "admin/demodata.h"
#include "admin/installation.h"
#include "cli/optionnames.h"
#include "cli/reportcommands.h"
#include "provision/schemaapplier.h"
#include "fb/statement.h"

using namespace os;
using namespace os::admin;
using namespace os::cli;

namespace {

// Printed together with kBatchUsage on every usage error, and together with every command's usage
// text for help.
const char* kUsage =
    "Upotreba:\n"
    "  os-admin init DIR [--server HOST[/PORT]] [--password-file FAJL] [--data-dir PUTANJA]\n"
    "                    [--company NAZIV] [--year GGGG]\n"
    "  os-admin add-company DIR --company NAZIV --year GGGG\n"
    "  os-admin status DIR\n"
    "  os-admin upgrade DIR\n"
    "  os-admin workstation FOLDER --installation DIR [--server HOST[/PORT]]\n"
    "  os-admin administrator DIR --person ZAPID\n"
    "  os-admin demo DIR [--assets N] [--seed S] [--year GGGG]\n"
    "Lozinka SYSDBA naloga servera se cita iz promenljive ISC_PASSWORD ili iz fajla --password-file.\n";

// Used only by the demo command, as the login password of person 0.
const char* kDemoAdminPassword = "admin123";

// command is argv[1]. Options are keyed without their leading dashes; a repeated option keeps its
// last value because it is assigned through operator[].
struct Args {
    std::string command;
    std::vector<std::string> positional;
    std::map<std::string, std::string> options;
};

class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

Args parse(int argc, char** argv)
{
    Args a;
    if (argc < 2)
        throw UsageError("Komanda nije zadata.");
    a.command = argv[1];
    for (int i = 2; i < argc; ++i) {
        std::string s = argv[i];
        // Only these three are flags, stored as "1". Any other word starting with -- takes the
        // next argument as its value even if it starts with --, so `--year --all` stores year =
        // "--all". A trailing option with nothing after it refuses.
        if (s == "--all" || s == "--dry-run" || s == "--create-missing") {
            // The options without a value.
            a.options[s.substr(2)] = "1";
        } else if (s.rfind("--", 0) == 0) {
            if (i + 1 >= argc)
                throw UsageError("Opcija " + s + " trazi vrednost.");
            a.options[s.substr(2)] = argv[++i];
        } else {
            a.positional.push_back(s);
        }
    }
    return a;
}

// Each command calls it first, so a misspelled or foreign option refuses with usage status 2
// instead of being ignored.
void allowOnly(const Args& a, std::initializer_list<const char*> names)
{
    if (auto refusal = unknownOptionMessage(a.options, names))
        throw UsageError(*refusal);
}

std::string dirArg(const Args& a)
{
    if (a.positional.size() != 1)
        throw UsageError("Zadajte tacno jedan folder instalacije.");
    return a.positional.front();
}

// The whole text must parse. For "12x", pos stops at 2 and the value is refused. std::stoi skips
// leading spaces and takes a sign, so " -5" gives -5. Out-of-range values throw too, and
// catch(...) turns every failure into a UsageError.
int intOption(const Args& a, const std::string& name, int fallback)
{
    auto it = a.options.find(name);
    if (it == a.options.end())
        return fallback;
    try {
        std::size_t pos = 0;
        const int v = std::stoi(it->second, &pos);
        if (pos != it->second.size())
            throw std::invalid_argument("");
        return v;
    } catch (...) {
        throw UsageError("Vrednost opcije --" + name + " nije ceo broj: " + it->second);
    }
}

// --password-file wins over ISC_PASSWORD, and only the file's first line is used, with trailing
// CR/LF removed. An empty file refuses, a file holding just a newline gives an empty password, and
// an unset variable also gives an empty password.
std::string serverPassword(const Args& a)
{
    auto it = a.options.find("password-file");
    if (it != a.options.end()) {
        std::ifstream in(it->second);
        std::string line;
        if (!in || !std::getline(in, line))
            throw AdminError("Ne mogu da procitam fajl sa lozinkom " + it->second);
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
            line.pop_back();
        return line;
    }
    const char* env = std::getenv("ISC_PASSWORD");
    return env ? env : "";
}

void say(const std::string& line)
{
    std::cout << line << std::endl;
}

int cmdInit(const Args& a)
{
    allowOnly(a, {"server", "password-file", "data-dir", "company", "year"});
    InitOptions o;
    o.dir = dirArg(a);
    // The server password is read only together with --server; without --server, --password-file
    // has no effect here.
    if (auto it = a.options.find("server"); it != a.options.end()) {
        o.server = it->second;
        o.serverPassword = serverPassword(a);
    }
    if (auto it = a.options.find("data-dir"); it != a.options.end())
        o.dataDir = it->second;
    if (auto it = a.options.find("company"); it != a.options.end())
        o.company = it->second;
    // Without --year, 0 is passed on to Installation::create.
    o.year = intOption(a, "year", 0);
    auto inst = Installation::create(o, say);
    say("Instalacija je napravljena u " + inst.dir().string() + ".");
    say("Administrator: ADMIN; pocetna lozinka je u " + (inst.dir() / "secrets.conf").string() +
        " (initial_user_password).");
    return 0;
}

int cmdAddCompany(const Args& a)
{
    allowOnly(a, {"company", "year"});
    auto inst = Installation::open(dirArg(a));
    // The installation is opened before the required options are checked, so a bad folder is
    // reported first. The fallback 0 given to intOption below is never reached because --year is
    // known to be present.
    if (!a.options.count("company") || !a.options.count("year"))
        throw UsageError("add-company trazi --company i --year.");
    const auto alias = inst.addCompany(a.options.at("company"), intOption(a, "year", 0), say);
    say("Dodata baza [" + std::to_string(alias.id) + "] " + alias.name + ".");
    return 0;
}

// The table name is pasted into the SQL; in the shown code only the fixed names from cmdStatus
// reach it. A null count becomes 0.
std::int64_t countRows(fb::Transaction& tr, const std::string& table)
{
    return fb::toInt(*fb::selectValue(tr, "SELECT COUNT(*) FROM " + table)).value_or(0);
}

int cmdStatus(const Args& a)
{
    allowOnly(a, {});
    auto inst = Installation::open(dirArg(a));
    say("Instalacija: " + inst.dir().string() +
        (inst.embedded() ? " (ugradjeni Firebird)" : " (server " + inst.server() + ")"));
    auto config = inst.attachConfig();
    say("Konfiguraciona baza: " + inst.configConnection() + ", verzija seme " +
        std::to_string(provision::schemaVersion(config)));
    {
        auto tr = config.start(fb::TxMode::Read);
        // The LEFT JOIN keeps persons with no login row for module 2; their USERNAME is null and
        // the bracket is left out.
        fb::Statement st(tr, "SELECT Z.ZAPID, Z.NAZIV, Z.GRUPA, M.USERNAME FROM ZAPOSLENI Z "
                             "LEFT JOIN ZAPMODUL M ON M.ZAPID = Z.ZAPID AND M.MODULID = 2 ORDER BY Z.ZAPID");
        st.open();
        say("Korisnici:");
        while (st.fetch()) {
            const bool group = st.getInt("GRUPA").value_or(0) == 1;
            say("  " + std::to_string(st.getInt("ZAPID").value_or(0)) + " " + st.getText("NAZIV").value_or("") +
                (group ? " (grupa)" : "") +
                (st.getText("USERNAME") ? " [prijava " + *st.getText("USERNAME") + "]" : ""));
        }
    }
    say("Radne baze:");
    // Each working database is tried on its own. A failing attach or query prints that database as
    // unavailable and the loop goes on with the next one.
    for (const auto& alias : inst.aliases()) {
        try {
            auto work = inst.attachWork(alias);
            auto tr = work.start(fb::TxMode::Read);
            say("  [" + std::to_string(alias.id) + "] " + alias.name + ": " + alias.connection + ", verzija seme " +
                std::to_string(provision::schemaVersion(work)));
            std::string counts = "     ";
            for (const char* t : {"OS", "OSDOK", "OSKART", "OS_AMORT_P", "AMG", "AMGP", "GRUPA", "PODGRUPA",
                                  "PARTNER", "ORGJEDIN", "OJ_LOKACIJA", "ISTORIJA"})
                counts += std::string(t) + " " + std::to_string(countRows(tr, t)) + ", ";
            // Drops the ", " after the last count.
            counts.resize(counts.size() - 2);
            say(counts);
        } catch (const fb::Error& e) {
            say("  [" + std::to_string(alias.id) + "] " + alias.name + ": nedostupna (" + e.what() + ")");
        }
    }
    return 0;
}

int cmdUpgrade(const Args& a)
{
    allowOnly(a, {});
    auto inst = Installation::open(dirArg(a));
    inst.upgrade(say);
    say("Sema je azurna.");
    return 0;
}

// A workstation's folder of a server installation: where the server is,
// nothing secret (persons log in under their own accounts).
int cmdWorkstation(const Args& a)
{
    allowOnly(a, {"installation", "server"});
    auto it = a.options.find("installation");
    if (it == a.options.end())
        throw UsageError("Instalacija nije zadata (--installation DIR).");
    auto inst = Installation::open(it->second);
    auto server = a.options.find("server");
    // An empty server string is passed when --server is not given.
    inst.writeWorkstation(dirArg(a), server == a.options.end() ? std::string() : server->second);
    say("Folder radne stanice je napravljen u " + dirArg(a) + ".");
    return 0;
}

int cmdAdministrator(const Args& a)
{
    allowOnly(a, {"person"});
    auto inst = Installation::open(dirArg(a));
    // The fallback -1 makes a missing --person refuse, and so does any negative number given.
    const int zapid = intOption(a, "person", -1);
    if (zapid < 0)
        throw UsageError("Osoba nije zadata (--person ZAPID).");
    inst.makeAdministrator(zapid);
    say("Osoba " + std::to_string(zapid) + " administrira korisnike i prava.");
    return 0;
}

int cmdDemo(const Args& a)
{
    allowOnly(a, {"assets", "seed", "year"});
    InitOptions o;
    o.dir = dirArg(a);
    o.company = "Demo Preduzeće d.o.o.";
    o.year = intOption(a, "year", 0);
    DemoOptions d;
    d.assets = intOption(a, "assets", 300);
    // A negative seed wraps around in the cast: -1 becomes 4294967295.
    d.seed = static_cast<std::uint32_t>(intOption(a, "seed", 1));
    // All options are checked before Installation::create, so bad input leaves no folder behind.
    if (d.assets < 1 || d.assets > 1000000)
        throw UsageError("--assets mora biti izmedju 1 i 1000000.");
    auto inst = Installation::create(o, say);
    d.year = o.year;
    try {
        // Demo data only: the administrator gets a fixed, documented password.
        inst.setLoginPassword(0, kDemoAdminPassword);
        populateDemo(inst, inst.aliases().front(), d, say);
    } catch (...) {
        // A half-filled demo is of no use: remove the installation.
        std::error_code ec;
        std::filesystem::remove_all(inst.dir(), ec);
        throw;
    }
    say("Demo instalacija je napravljena u " + inst.dir().string() + ".");
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    // report is dispatched before QCoreApplication exists because runReportCommand builds its own
    // QGuiApplication to draw pages, and Qt allows only one application object.
    if (argc >= 2 && std::string(argv[1]) == "report")
        return runReportCommand(argc, argv);
    QCoreApplication app(argc, argv);
    try {
        const Args a = parse(argc, argv);
        if (a.command == "init")
            return cmdInit(a);
        if (a.command == "add-company")
            return cmdAddCompany(a);
        if (a.command == "status")
            return cmdStatus(a);
        if (a.command == "upgrade")
            return cmdUpgrade(a);
        if (a.command == "demo")
            return cmdDemo(a);
        if (a.command == "workstation")
            return cmdWorkstation(a);
        if (a.command == "administrator")
            return cmdAdministrator(a);
        // The batch and person commands get the same parsed words. For person, positional[0] is
        // the subcommand and positional[1] the folder.
        if (isBatchCommand(a.command))
            return runBatchCommand(BatchArgs{a.command, a.positional, a.options}, say);
        if (a.command == "person")
            return runPersonCommand(BatchArgs{a.command, a.positional, a.options}, say);
        if (isBackupServiceCommand(a.command))
            return runBackupServiceCommand(a.command, a.positional, a.options, say);
        if (isVersionServerCommand(a.command))
            return runVersionServerCommand(a.command, a.positional, a.options, say);
        if (a.command == "--help" || a.command == "help") {
            std::cout << kUsage << kBatchUsage << kPersonUsage << kReportUsage << kBackupServiceUsage << kVersionServerUsage;
            return 0;
        }
        throw UsageError("Nepoznata komanda: " + a.command);
    } catch (const UsageError& e) {
        std::cerr << "os-admin: " << e.what() << "\n" << kUsage << kBatchUsage;
        return 2;
    } catch (const BatchUsageError& e) {
        std::cerr << "os-admin: " << e.what() << "\n" << kUsage << kBatchUsage;
        return 2;
    } catch (const AdminError& e) {
        std::cerr << "os-admin: " << e.what() << "\n";
        return 1;
    } catch (const fb::Error& e) {
        std::cerr << "os-admin: Greska baze podataka: " << e.what() << "\n";
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "os-admin: " << e.what() << "\n";
        return 1;
    }
}
