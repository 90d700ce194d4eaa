#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/secrets.h"
#include "fb/attachment.h"
#include "provision/databases.h"

namespace os::admin {

// Thrown for every refusal of the tool; the text is shown to the user as is.
// One type with the refusals of making databases, which the client shares.
using AdminError = provision::SetupError;
using provision::AliasInfo;
using provision::fileNamePart;

struct InitOptions {
    std::filesystem::path dir;
    std::optional<std::string> server;  // "host[/port]"; embedded when empty
    std::string serverPassword;         // SYSDBA of that server
    std::optional<std::filesystem::path> dataDir;  // server-side folder of the database files
    std::string company = "Moje preduzece";
    int year = 0;                       // 0: this year
};

struct Person {
    int zapid = 0;
    std::string name;         // ZAPOSLENI.NAZIV
    std::string account;      // KORISNIK: server account, upper case
    std::string login;        // ZAPMODUL.USERNAME, upper case
    std::string password;     // typed login password (lower case, <= 8)
    std::string orgUnit;      // ORGJED
    std::string email;
    int group = 0;            // GRUPA: 0 person, 1 rights group
};

// One installation: a folder with the private Firebird configuration, the
// settings, the secrets (owner-only), the configuration database and the
// working databases (one per company and year).
class Installation {
public:
    // Creates a new installation in an empty or missing folder. On failure
    // nothing of it is left behind.
    static Installation create(const InitOptions& options, const std::function<void(const std::string&)>& log = {});
    // Opens an existing one; the Firebird configuration of the folder is put
    // in effect for the process.
    static Installation open(const std::filesystem::path& dir);

    const std::filesystem::path& dir() const { return dir_; }
    bool embedded() const { return server_.empty(); }
    // A workstation's folder of a server installation: where the server and
    // the configuration database are, nothing secret. Persons log in under
    // their own accounts; no administrator connection is possible.
    bool workstation() const { return workstation_; }
    // Server installations: a person's account is this prefix + the login name.
    const std::string& accountPrefix() const { return accountPrefix_; }
    std::string accountOf(const std::string& loginName) const;
    const std::string& server() const { return server_; }
    std::filesystem::path backupDir() const { return dir_ / "backup"; }
    std::string configConnection() const { return configConnection_; }

    // Administrator connections.
    const provision::AdminDatabases& databases() const;
    fb::Attachment attachConfig() const;
    // The official copies the file-share version check compares with: the
    // shared data file written to official/ and the client program of this
    // build (an administrator's choice in MODUL.FAJL is kept).
    void publishOfficialLibrary(fb::Attachment& config) const;
    fb::Attachment attachWork(const AliasInfo& alias) const;
    fb::ConnectParams adminParams(const std::string& database) const;

    // A new working database registered in ALIAS; returns it. `fill` runs on
    // the new database before it is registered; when it throws, the database
    // is dropped and nothing is registered.
    AliasInfo addCompany(const std::string& company, int year,
                         const std::function<void(const std::string&)>& log = {},
                         const std::function<void(fb::Attachment&)>& fill = {});
    std::vector<AliasInfo> aliases() const;

    // Adds a person or rights group with its login for this program and, for a
    // person, the server account with the role on every database.
    void addPerson(const Person& person);

    // Sets the login password of a person for this program (stored hashed).
    void setLoginPassword(int zapid, const std::string& password);

    // Makes a person one of the administrators of users and rights: the
    // administrators' role on every database and, on a server, the server's
    // user-management role (never the database administrator's password).
    void makeAdministrator(int zapid);

    // Writes the persons' server accounts and whose rights rows apply to
    // each (NALOZI) into every working database: the server's rules read them.
    void syncAccounts() const;

    // Applies pending schema upgrades to every database and renews the grants.
    // A server installation made before persons had their own accounts gets
    // them: each person's account (prefix + login name) with the initial
    // password, changed at the next login; the administrator's login too.
    void upgrade(const std::function<void(const std::string&)>& log = {});

    // Writes a workstation's folder for this server installation: where the
    // server (as the workstations reach it: `server`, else the installation's)
    // and the configuration database are, and the account prefix.
    void writeWorkstation(const std::filesystem::path& folder, const std::string& server = {}) const;

    const platform::SecretStore& secrets() const { return secrets_; }
    std::string secret(std::string_view key) const;

private:
    Installation() = default;
    void grantRoleEverywhere(const std::string& account);
    void requireAdministratorSite() const;
    void moveToOwnAccounts(const std::function<void(const std::string&)>& log);
    std::string databaseFileFor(const std::string& company, int year) const;
    void setDatabases();

    std::filesystem::path dir_;
    std::string server_;
    std::string dataDir_;
    std::string configConnection_;
    std::string accountPrefix_;
    bool workstation_ = false;
    platform::SecretStore secrets_;
    provision::AdminDatabases databases_;
};

}  // namespace os::admin
