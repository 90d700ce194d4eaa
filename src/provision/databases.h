#pragma once

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "fb/attachment.h"
#include "provision/schemaapplier.h"

namespace os::provision {

// A refusal while making or registering databases; the text is shown to the
// user as is.
class SetupError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct AliasInfo {
    int id = 0;
    std::string name;
    std::string connection;
};

// Undoes what a failed command made, in reverse order: the steps and, when
// the command made the folder itself, the folder (else its contents, when a
// folder is named).
struct Undo {
    std::filesystem::path dir;
    bool dirCreated = false;
    std::vector<std::function<void()>> steps;
    bool armed = true;

    Undo() = default;
    Undo(const Undo&) = delete;
    Undo& operator=(const Undo&) = delete;
    ~Undo();
};

// Creates a database and applies its schema; a database made here is dropped
// by `undo`. Returns it attached with forced writes on.
fb::Attachment createWithSchema(fb::ConnectParams params, DatabaseKind kind,
                                const std::function<void(const std::string&)>& log, Undo& undo);

// The accounts given the administrators' role on the configuration database.
std::vector<std::string> administrators(fb::Attachment& config);
// An administrator on a working database: the administrators' role and the
// persons' role with the right to give it, so that a person given access in
// the client works there at once. SYSDBA and names that are no account are
// passed over.
void grantAdministratorOn(fb::Attachment& work, const std::string& account);

// "host[/port]:" of a connection string, empty for a local file or alias.
std::string hostPart(const std::string& connection);
// The connection string of a database file in the same folder (and on the
// same server) as `connection`.
std::string siblingDatabase(const std::string& connection, const std::string& fileName);
// Turns a name into a plain file-name part: ASCII letters and digits, "_".
std::string fileNamePart(const std::string& name);

// The installation's databases as their administrator reaches them: the
// configuration database, the working databases it registers (ALIAS) and
// the persons' server accounts in each.
class AdminDatabases {
public:
    AdminDatabases() = default;
    // `role`: the one the account works under in every database (an
    // administrator's own account needs its role; SYSDBA none).
    AdminDatabases(std::string configConnection, std::string user, std::string password, std::string role = {});

    const std::string& configConnection() const { return configConnection_; }
    bool embedded() const { return hostPart(configConnection_).empty(); }
    fb::ConnectParams adminParams(const std::string& database) const;
    fb::Attachment attachConfig() const;
    fb::Attachment attachWork(const AliasInfo& alias) const;
    std::vector<AliasInfo> aliases() const;

    // A new working database at `connection` with the company and year,
    // registered in ALIAS; `fill` runs on it before it is registered. When
    // anything fails the database is dropped and nothing is registered. An
    // existing file or registered name refuses.
    AliasInfo addWorkingDatabase(const std::string& connection, const std::string& company, int year,
                                 const std::function<void(const std::string&)>& log = {},
                                 const std::function<void(fb::Attachment&)>& fill = {}) const;

    // Writes the persons' server accounts and whose rights rows apply to
    // each (NALOZI) into every working database.
    void syncAccounts() const;

private:
    std::string configConnection_;
    std::string user_ = "SYSDBA";
    std::string password_;
    std::string role_;
};

}  // namespace os::provision
