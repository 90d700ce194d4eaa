/*
 * Creates, opens and maintains an installation folder: its private Firebird client configuration,
 * secrets file, installation.ini, the configuration database and one working database per company.
 * create and open fill the same members and then call setDatabases, which needs the secrets and
 * the configuration connection already set. Database work goes through databases_, guarded by
 * requireAdministratorSite against workstation folders. Persons are written to ZAPOSLENI and
 * ZAPMODUL. On a server, a login also gets a server account named from the account prefix and the
 * persons' role on every database. upgrade brings schemas, reports, accounts and administrator
 * grants up to date.
 */
#include "admin/installation.h"

#include <QDate>
#include <QSettings>
#include <QString>

#include <cstdlib>
#include <fstream>

#include "admin/standardreports.h"
#include "db/serveraccount.h"
#include "login/accounts.h"
#include "login/personaccess.h"
#include "provision/schemaapplier.h"
#include "platform/folderaccess.h"
#include "platform/settingsworkstation.h"
#include "platform/sysutil.h"
#include "updates/versioncheck.h"
#include "fb/sqllex.h"
#include "fb/statement.h"

namespace fs = std::filesystem;

namespace os::admin {

namespace {

// The system Firebird library folder; each installation links to its plugins, intl, message file
// and plugins.conf.
const char* kFbLib = "/usr/lib/x86_64-linux-gnu/firebird/3.0";
const char* kSettingsFile = "installation.ini";
const char* kSecretsFile = "secrets.conf";
// MODULID under which this program's logins are kept in ZAPMODUL.
constexpr int kModule = 2;
// CUST_ID written into PARAMETRI, FIRMA and every ZAPOSLENI row.
constexpr int kCustomer = 1;


// Upper-cases byte by byte. The cast to unsigned char keeps bytes above 127 from reaching toupper
// as negative values, and in the C locale only ASCII letters change.
std::string upper(std::string s)
{
    for (auto& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

void writeFile(const fs::path& file, const std::string& text)
{
    // Truncates any earlier content. The stream check after writing catches both a file that could
    // not be opened and a failed write.
    std::ofstream out(file, std::ios::trunc);
    out << text;
    if (!out)
        throw AdminError("Ne mogu da upisem fajl " + file.string());
}

// The private Firebird configuration of an installation: SuperClassic so that
// the client, os-admin and a server can share the files; the configuration
// database published as DovedaDOZ.
void writeFirebirdFolder(const fs::path& dir, const fs::path& configDb)
{
    const fs::path fbDir = dir / "firebird";
    // The lock folder is made real; the other four entries become links into kFbLib.
    fs::create_directories(fbDir / "lock");
    for (const char* f : {"plugins", "intl", "firebird.msg", "plugins.conf"}) {
        std::error_code ec;
        fs::create_symlink(fs::path(kFbLib) / f, fbDir / f, ec);
        // A failed link is accepted when something already stands at that name, so writing into a
        // folder that has the links does not throw. exists follows the link, so a link whose
        // target is missing still throws.
        if (ec && !fs::exists(fbDir / f))
            throw AdminError("Ne mogu da napravim vezu " + (fbDir / f).string() + ": " + ec.message());
    }
    writeFile(fbDir / "firebird.conf", "ServerMode = SuperClassic\nUdfAccess = None\n");
    // A workstation passes an empty path and gets an empty databases.conf, so it publishes no
    // local database.
    writeFile(fbDir / "databases.conf", configDb.empty() ? std::string() : "DovedaDOZ = " + configDb.string() + "\n");
}

using login::validAccount;

// Persons' accounts of different installations on one server never meet.
std::string newAccountPrefix()
{
    // There are 32 characters, and 256 is a multiple of 32, so the modulo maps the byte values
    // evenly onto the characters.
    static const char kChars[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    const std::string random = platform::generateSecret();
    // With five or more bytes the result is seven characters: 'O', five drawn characters and '_'.
    // Fewer bytes from generateSecret give a shorter prefix.
    std::string out = "O";
    for (std::size_t i = 0; i < 5 && i < random.size(); ++i)
        out += kChars[static_cast<unsigned char>(random[i]) % (sizeof(kChars) - 1)];
    return out + "_";
}

}  // namespace


void Installation::requireAdministratorSite() const
{
    // open sets this for a folder whose mode is workstation. Such a folder has no secrets file, so
    // nothing needing the SYSDBA password may run from it.
    if (workstation_)
        throw AdminError("Ovo je folder radne stanice: administrativne komande se izvrsavaju na racunaru servera.");
}

std::string Installation::accountOf(const std::string& loginName) const
{
    // Any exception from accountFor, not only an invalid name, becomes this AdminError.
    try {
        return login::accountFor(accountPrefix_, loginName);
    } catch (const std::exception&) {
        throw AdminError("Neispravno korisnicko ime za prijavu: " + loginName);
    }
}

fb::ConnectParams Installation::adminParams(const std::string& database) const
{
    requireAdministratorSite();
    return databases_.adminParams(database);
}

void Installation::setDatabases()
{
    // Needs configConnection_ and the SYSDBA password in secrets_. create and open both set them
    // before calling this, and secret throws if the password is missing.
    databases_ = provision::AdminDatabases(configConnection_, "SYSDBA", secret(platform::SecretStore::kSysPass));
}

std::string Installation::secret(std::string_view key) const
{
    // A missing key throws instead of giving an empty value.
    auto v = secrets_.get(key);
    if (!v)
        throw AdminError("U fajlu tajni instalacije nema vrednosti " + std::string(key));
    return *v;
}

const provision::AdminDatabases& Installation::databases() const
{
    requireAdministratorSite();
    return databases_;
}

fb::Attachment Installation::attachConfig() const
{
    requireAdministratorSite();
    return databases_.attachConfig();
}

fb::Attachment Installation::attachWork(const AliasInfo& alias) const
{
    requireAdministratorSite();
    return databases_.attachWork(alias);
}

std::string Installation::databaseFileFor(const std::string& company, int year) const
{
    // Example: a company in year Y gets <dataDir_>/<fileNamePart(company)>_Y.fdb, a local path
    // that addCompany prefixes with the server on a server installation.
    return (fs::path(dataDir_) / (fileNamePart(company) + "_" + std::to_string(year) + ".fdb")).string();
}

Installation Installation::create(const InitOptions& options, const std::function<void(const std::string&)>& log)
{
    if (options.dir.empty())
        throw AdminError("Folder instalacije nije zadat.");
    // Year 0 means the current year. Anything outside 1990 to 2200 is refused before the folder is
    // touched.
    const int year = options.year ? options.year : QDate::currentDate().year();
    if (year < 1990 || year > 2200)
        throw AdminError("Neispravna godina: " + std::to_string(year));
    if (options.company.empty())
        throw AdminError("Naziv preduzeca nije zadat.");

    const fs::path dir = fs::absolute(options.dir).lexically_normal();
    provision::Undo undo;
    std::error_code ec;
    // An existing path is accepted only as an empty folder. If a check fails with an error code it
    // returns false, and the folder is refused. Only a folder made here is marked dirCreated for
    // undo.
    if (fs::exists(dir, ec)) {
        if (!fs::is_directory(dir, ec) || !fs::is_empty(dir, ec))
            throw AdminError("Folder " + dir.string() + " vec postoji i nije prazan.");
    } else {
        fs::create_directories(dir, ec);
        if (ec)
            throw AdminError("Ne mogu da napravim folder " + dir.string() + ": " + ec.message());
        undo.dirCreated = true;
    }
    undo.dir = dir;

    Installation inst;
    inst.dir_ = dir;
    // When no server is given, the server name is empty.
    inst.server_ = options.server.value_or("");
    try {
        fs::create_directories(dir / "data");
        fs::create_directories(dir / "backup");
        // Embedded: nobody but the owner may read the databases, the backups
        // or the secrets.
        if (inst.embedded())
            for (const fs::path& folder : {dir, dir / "data", dir / "backup"})
                platform::makeOwnerOnly(folder);
        // The dataDir option puts the databases elsewhere, as an absolute path; without it they go
        // in data inside the folder.
        inst.dataDir_ = options.dataDir ? fs::absolute(*options.dataDir).string() : (dir / "data").string();
        const fs::path configFile = fs::path(inst.dataDir_) / "config.fdb";
        writeFirebirdFolder(dir, configFile);
        // Embedded opens the file directly. On a server the connection is host:path, where the
        // path is as the server sees it.
        inst.configConnection_ =
            inst.embedded() ? configFile.string() : inst.server_ + ":" + configFile.string();

        if (!inst.embedded() && options.serverPassword.empty())
            throw AdminError("Lozinka administratora servera nije zadata (ISC_PASSWORD ili --password-file).");
        // Embedded needs no outside password, so SYSDBA's is generated. A server must be given its
        // administrator's password, checked just above.
        inst.secrets_.set(std::string(platform::SecretStore::kSysPass),
                          inst.embedded() ? platform::generateSecret() : options.serverPassword);
        inst.secrets_.set(std::string(platform::SecretStore::kInstallationSecret), platform::generateSecret());
        // The installation secret and the initial login password are generated once here. They are
        // saved to secrets.conf before installation.ini is written.
        inst.secrets_.set(std::string(platform::SecretStore::kInitialUserPassword), platform::generateLoginPassword());
        inst.secrets_.save(dir / kSecretsFile);
        // Only a server installation names persons' server accounts, so only it gets a prefix; an
        // embedded one keeps it empty.
        if (!inst.embedded())
            inst.accountPrefix_ = newAccountPrefix();
        inst.setDatabases();

        // open reads these keys back, so the names written here must match the ones read there.
        QSettings settings(QString::fromStdString((dir / kSettingsFile).string()), QSettings::IniFormat);
        settings.beginGroup("installation");
        settings.setValue("mode", inst.embedded() ? "embedded" : "server");
        settings.setValue("server", QString::fromStdString(inst.server_));
        settings.setValue("data_dir", QString::fromStdString(inst.dataDir_));
        settings.setValue("config_database", QString::fromStdString(inst.configConnection_));
        settings.setValue("account_prefix", QString::fromStdString(inst.accountPrefix_));
        settings.endGroup();
        settings.sync();
        // sync reports write failures only through status.
        if (settings.status() != QSettings::NoError)
            throw AdminError("Ne mogu da upisem podesavanja instalacije.");

        // Points the Firebird client at this folder's configuration before the first attachment
        // below.
        platform::useInstallationFirebird(dir);
        if (log)
            log("Konfiguraciona baza: " + inst.configConnection_);
        {
            // config is released at the end of this block, before addPerson and addCompany make
            // their own attachments.
            auto config =
                provision::createWithSchema(inst.adminParams(inst.configConnection_), provision::DatabaseKind::Config, log, undo);

            auto tr = config.start(fb::TxMode::Write);
            // custid is stored as text in PARAMETRI and as a number in FIRMA; both hold kCustomer.
            fb::Statement(tr, "INSERT INTO PARAMETRI (NAZIV, VREDNOST) VALUES ('custid', :V)")
                .set("V", std::to_string(kCustomer))
                .execute();
            fb::Statement(tr, "INSERT INTO FIRMA (CUST_ID, LINKED_CUST_ID, ALIAS_IL, REPORT_IL) VALUES (:C, :C, 0, 0)")
                .set("C", std::int64_t{kCustomer})
                .execute();
            tr.commit();
            // OS_KLJUC gets the installation secret only on a server. moveToOwnAccounts writes the
            // same row for server installations that lack a prefix.
            if (!inst.embedded()) {
                auto key = config.start(fb::TxMode::Write);
                fb::Statement(key, "INSERT INTO OS_KLJUC (ID, KLJUC) VALUES (1, :K)")
                    .set("K", inst.secret(platform::SecretStore::kInstallationSecret))
                    .execute();
                key.commit();
            }
            loadStandardReports(config, log);
            inst.publishOfficialLibrary(config);
        }
        // The administrator: ZAPID 0. Embedded: the engine's SYSDBA; on a
        // server the own account, an administrator of users and rights.
        inst.addPerson(Person{0, "Administrator", inst.embedded() ? "SYSDBA" : "", "ADMIN",
                              inst.secret(platform::SecretStore::kInitialUserPassword), "", "", 0});
        // Only on a server. Embedded, the administrator's account is SYSDBA, which
        // makeAdministrator skips anyway.
        if (!inst.embedded())
            inst.makeAdministrator(0);
        inst.addCompany(options.company, year, log);
        // Disarmed only once the first company exists. Any throw before this leaves undo armed
        // with the folder and what createWithSchema recorded.
        undo.armed = false;
        return inst;
    } catch (const AdminError&) {
        // AdminError passes unchanged. Database errors get a prefix, and any other standard
        // exception is rewrapped, so callers only ever catch AdminError.
        throw;
    } catch (const fb::Error& e) {
        throw AdminError(std::string("Greska baze podataka: ") + e.what());
    } catch (const std::exception& e) {
        throw AdminError(e.what());
    }
}

Installation Installation::open(const fs::path& dirArg)
{
    const fs::path dir = fs::absolute(dirArg).lexically_normal();
    // installation.ini marks an installation folder; secrets and databases are checked only after
    // it is found.
    if (!fs::exists(dir / kSettingsFile))
        throw AdminError("Folder " + dir.string() + " nije instalacija (nema " + kSettingsFile + ").");
    Installation inst;
    inst.dir_ = dir;
    QSettings settings(QString::fromStdString((dir / kSettingsFile).string()), QSettings::IniFormat);
    settings.beginGroup("installation");
    // A workstation folder has no secrets file, so loading is skipped. It still needs a server
    // name and the configuration connection, both checked below.
    inst.workstation_ = settings.value("mode").toString() == QLatin1String("workstation");
    if (!inst.workstation_) {
        try {
            inst.secrets_ = platform::SecretStore::load(dir / kSecretsFile);
        } catch (const std::exception& e) {
            throw AdminError(e.what());
        }
    }
    inst.accountPrefix_ = settings.value("account_prefix").toString().toStdString();
    inst.server_ = settings.value("server").toString().toStdString();
    inst.dataDir_ = settings.value("data_dir").toString().toStdString();
    inst.configConnection_ = settings.value("config_database").toString().toStdString();
    if (inst.configConnection_.empty())
        throw AdminError("Podesavanja instalacije ne navode konfiguracionu bazu.");
    if (inst.workstation_ && inst.server_.empty())
        throw AdminError("Podesavanja radne stanice ne navode server.");
    if (!inst.workstation_) {
        inst.setDatabases();
        // Only administrator sites are checked; any message returned stops the open.
        if (const auto exposed = platform::exposedInstallationMessage(dir))
            throw AdminError(*exposed);
    }
    // Runs for workstations too, so they use their own firebird folder.
    platform::useInstallationFirebird(dir);
    return inst;
}

std::vector<AliasInfo> Installation::aliases() const
{
    requireAdministratorSite();
    return databases_.aliases();
}

AliasInfo Installation::addCompany(const std::string& company, int year,
                                   const std::function<void(const std::string&)>& log,
                                   const std::function<void(fb::Attachment&)>& fill)
{
    if (company.empty())
        throw AdminError("Naziv preduzeca nije zadat.");
    const std::string file = databaseFileFor(company, year);
    // Uses the same connection form as the configuration database: a plain path when embedded,
    // host:path on a server. fill, if given, is passed on to addWorkingDatabase.
    return databases_.addWorkingDatabase(embedded() ? file : server_ + ":" + file, company, year, log, fill);
}

void Installation::addPerson(const Person& person)
{
    // An empty login makes a person without a program login. Otherwise the login is upper-cased
    // and must be at most 8 characters and a valid account name.
    const std::string login = upper(person.login);
    if (!login.empty() && (login.size() > 8 || !validAccount(login)))
        throw AdminError("Neispravno korisnicko ime za prijavu: " + person.login);
    // On a server a person logs in under the account of the login name.
    const bool ownAccount = !embedded() && person.group == 0 && !login.empty();
    // On a server, a group 0 person with a login ignores person.account: the account is derived
    // from the prefix and the login. Embedded, or without a login, the given account is used,
    // upper-cased.
    const std::string account = ownAccount ? accountOf(login) : upper(person.account);
    // Group 0 needs a valid account either way; other groups may have none.
    if (person.group == 0 && !validAccount(account))
        throw AdminError("Neispravno korisnicko ime na serveru: " + person.account);
    if (!login.empty() && (person.password.empty() || person.password.size() > 8))
        throw AdminError("Lozinka mora imati od 1 do 8 znakova.");

    auto config = attachConfig();
    {
        auto tr = config.start(fb::TxMode::Write);
        // Empty account, organisational unit and e-mail are stored as NULL. GRUPAID -1,
        // PRAVA_GRUPE 0 and AKTIVAN 1 are the same for every new person.
        fb::Statement(tr, "INSERT INTO ZAPOSLENI (ZAPID, NAZIV, KORISNIK, ORGJED, EMAIL, GRUPA, GRUPAID, "
                          "PRAVA_GRUPE, AKTIVAN, CUST_ID) VALUES (:ID, :NAZIV, :K, :OJ, :EMAIL, :G, -1, 0, 1, :C)")
            .set("ID", std::int64_t{person.zapid})
            .set("NAZIV", person.name)
            .set("K", account.empty() ? fb::Value{} : fb::Value{account})
            .set("OJ", person.orgUnit.empty() ? fb::Value{} : fb::Value{person.orgUnit})
            .set("EMAIL", person.email.empty() ? fb::Value{} : fb::Value{person.email})
            .set("G", std::int64_t{person.group})
            .set("C", std::int64_t{kCustomer})
            .execute();
        if (!login.empty()) {
            // On a server the server checks the password; the hash is kept
            // only of the installation's initial password, so that a login
            // with it asks for the person's own. A password chosen for the
            // person by a script is the person's already.
            const bool chosen =
                ownAccount && person.password != secret(platform::SecretStore::kInitialUserPassword);
            // chosen is true only for an own server account whose password differs from the
            // initial one; then the kChangedOnServer marker is stored instead of a hash. Example:
            // create gives the administrator the initial password, so the hash is stored and the
            // first login asks for a new password.
            fb::Statement(tr, "INSERT INTO ZAPMODUL (MODULID, ZAPID, USERNAME, LOZINKA) VALUES (:M, :ID, :U, :L)")
                .set("M", std::int64_t{kModule})
                .set("ID", std::int64_t{person.zapid})
                .set("U", login)
                .set("L", chosen ? std::string(login::kChangedOnServer) : platform::hashPassword(person.password))
                .execute();
        }
        tr.commit();
    }
    // Persons outside group 0, and the engine's SYSDBA, get no server account or role here;
    // syncAccounts still runs.
    if (person.group != 0 || account == "SYSDBA")
        return syncAccounts();
    if (ownAccount) {
        // An account already owned by another ZAPID is refused. One owned by this same ZAPID
        // passes, and createAccount is still called.
        if (const auto owner = login::accountPerson(config, account); owner && *owner != person.zapid)
            throw AdminError("Nalog " + account + " na serveru pripada drugoj osobi.");
        login::createAccount(config, account, person.password, person.zapid);
    }
    // Every group 0 account except SYSDBA, embedded ones included, gets the persons' role on the
    // configuration database and on every working database.
    grantRoleEverywhere(account);
    syncAccounts();
}

void Installation::makeAdministrator(int zapid)
{
    std::string account;
    {
        auto config = attachConfig();
        auto tr = config.start(fb::TxMode::Read);
        const auto v = fb::selectValue(tr, "SELECT KORISNIK FROM ZAPOSLENI WHERE ZAPID = :Z AND GRUPA = 0",
                                       {{"Z", std::int64_t{zapid}}});
        // Only a group 0 row counts. A missing row or NULL gives an empty name, which fails
        // validAccount below.
        account = upper(QString::fromStdString(v ? fb::toText(*v).value_or("") : std::string()).trimmed().toStdString());
    }
    if (!validAccount(account))
        throw AdminError("Osoba " + std::to_string(zapid) + " nema nalog na serveru.");
    // SYSDBA already holds every right, so no grants are made for it.
    if (account == "SYSDBA")
        return;
    attachConfig().executeImmediate(std::string("GRANT ") + provision::kAdminRoleName + " TO USER " +
                                        fb::quoteIdentifier(account),
                                    fb::TxMode::Write);
    // Grants cover the working databases that exist now; upgrade repeats them for every
    // administrator.
    for (const auto& alias : aliases()) {
        auto work = attachWork(alias);
        provision::grantAdministratorOn(work, account);
    }
    if (!embedded()) {
        // Managing persons' accounts needs both: the server's admin role and,
        // on the database the administrator attaches to for it (the
        // configuration database, with role RDB$ADMIN), that role there.
        auto config = attachConfig();
        // Names are quoted with quoteIdentifier, because they go into DDL text rather than
        // parameters.
        config.executeImmediate("ALTER USER " + fb::quoteIdentifier(account) + " GRANT ADMIN ROLE", fb::TxMode::Write);
        config.executeImmediate("GRANT RDB$ADMIN TO USER " + fb::quoteIdentifier(account), fb::TxMode::Write);
        // The next business year's database is made from the client too.
        config.executeImmediate("GRANT CREATE DATABASE TO USER " + fb::quoteIdentifier(account), fb::TxMode::Write);
    }
}

void Installation::syncAccounts() const
{
    databases_.syncAccounts();
}

void Installation::setLoginPassword(int zapid, const std::string& password)
{
    // Same 1 to 8 character rule as addPerson.
    if (password.empty() || password.size() > 8)
        throw AdminError("Lozinka mora imati od 1 do 8 znakova.");
    auto config = attachConfig();
    auto tr = config.start(fb::TxMode::Write);
    // Embedded, or when set back to the initial password, the hash is stored so the program checks
    // it. Otherwise the server checks the password and only the marker is kept.
    const auto changed = fb::Statement(tr, "UPDATE ZAPMODUL SET LOZINKA = :L WHERE ZAPID = :ID AND MODULID = :M")
                             .set("L", embedded() || password == secret(platform::SecretStore::kInitialUserPassword)
                                           ? platform::hashPassword(password)
                                           : std::string(login::kChangedOnServer))
                             .set("ID", std::int64_t{zapid})
                             .set("M", std::int64_t{kModule})
                             .execute();
    // changed is 0 when the person has no login row for this program; the throw comes before any
    // commit.
    if (changed == 0)
        throw AdminError("Korisnik " + std::to_string(zapid) + " nema prijavu za ovaj program.");
    if (!embedded()) {
        // Read in the same transaction as the update. The server password is changed before the
        // commit, so a failure there leaves the ZAPMODUL change uncommitted.
        const auto v = fb::selectValue(tr, "SELECT KORISNIK FROM ZAPOSLENI WHERE ZAPID = :Z", {{"Z", std::int64_t{zapid}}});
        const std::string account =
            upper(QString::fromStdString(v ? fb::toText(*v).value_or("") : std::string()).trimmed().toStdString());
        if (validAccount(account) && account != "SYSDBA")
            login::setAccountPassword(config, account, password);
    }
    tr.commit();
}

void Installation::grantRoleEverywhere(const std::string& account)
{
    // The configuration database first, then every working database that aliases lists.
    auto config = attachConfig();
    db::grantPersonRole(config, account);
    for (const auto& alias : aliases()) {
        auto work = attachWork(alias);
        db::grantPersonRole(work, account);
    }
}

namespace {

// The client program of this build: beside os-admin when installed, or in
// the build tree (src/app) next to the tool's or a test's folder.
std::filesystem::path findClientProgram()
{
    std::error_code ec;
    // Linux only: the running program's path comes from /proc. An unreadable link gives an empty
    // path, and the caller then skips publishing the client.
    const std::filesystem::path here = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path();
    if (ec)
        return {};
    // Tried in order: beside the tool, then two build-tree layouts. The first regular file found
    // wins and is returned as a canonical path.
    for (const auto& candidate : {here / "osnovna-sredstva", here / ".." / "app" / "osnovna-sredstva",
                                  here / ".." / "src" / "app" / "osnovna-sredstva"}) {
        if (std::filesystem::is_regular_file(candidate, ec))
            return std::filesystem::weakly_canonical(candidate, ec);
    }
    return {};
}

bool named(fb::Transaction& tr, int module)
{
    // True only when a MODUL row with this ID exists and has a non-empty FAJL; a missing row
    // counts as not named.
    fb::Statement st(tr, "SELECT FAJL FROM MODUL WHERE ID = :ID");
    st.set("ID", std::int64_t{module});
    st.open();
    const bool has = st.fetch() && !st.getText("FAJL").value_or("").empty();
    st.close();
    return has;
}

}  // namespace

void Installation::publishOfficialLibrary(fb::Attachment& config) const
{
    auto tr = config.start(fb::TxMode::Write);
    // One statement serves both updates, with new parameters each time. An UPDATE for an ID with
    // no MODUL row changes nothing.
    fb::Statement set(tr, "UPDATE MODUL SET FAJL = :F WHERE ID = :ID");
    // Only an unnamed library module is written, so a later upgrade leaves a published file and
    // its path as they are.
    if (!named(tr, updates::kLibraryModule)) {
        const std::filesystem::path folder = dir_ / "official";
        std::filesystem::create_directories(folder);
        const std::filesystem::path file = folder / updates::kLibraryFileName;
        // The published library file holds only the version stamp bytes.
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        const QByteArray stamp = platform::versionStampBytes();
        out.write(stamp.constData(), stamp.size());
        out.close();
        if (!out)
            throw AdminError("Ne mogu da upisem " + file.string());
        set.set("F", file.string()).set("ID", std::int64_t{updates::kLibraryModule}).execute();
    }
    // The program's official copy is the client this tool came with; without
    // one the login warns as it does for any missing official copy.
    const auto client = findClientProgram();
    // Module 2 is named once, and only when a client program was found.
    if (!client.empty() && !named(tr, 2))
        set.set("F", client.string()).set("ID", std::int64_t{2}).execute();
    tr.commit();
}

void Installation::writeWorkstation(const fs::path& folderArg, const std::string& server) const
{
    // Only a server installation can make a workstation, not an embedded one or another
    // workstation. The prefix must already exist, since a workstation carries it for persons'
    // logins.
    if (embedded() || workstation_)
        throw AdminError("Folder radne stanice pravi se iz instalacije na serveru.");
    if (accountPrefix_.empty())
        throw AdminError("Instalacija jos nema naloge osoba na serveru: prvo pokrenite os-admin upgrade.");
    const fs::path folder = fs::absolute(folderArg).lexically_normal();
    std::error_code ec;
    if (fs::exists(folder, ec) && (!fs::is_directory(folder, ec) || !fs::is_empty(folder, ec)))
        throw AdminError("Folder " + folder.string() + " vec postoji i nije prazan.");
    const std::string host = server.empty() ? server_ : server;
    // A colon or line break would corrupt the host:path connection or the ini value.
    if (host.empty() || host.find_first_of(":\n\r") != std::string::npos)
        throw AdminError("Neispravno ime servera: " + host);
    // The path of the configuration database as the server knows it.
    const std::string configPath = configConnection_.substr(configConnection_.find(':') + 1);
    // configPath above is everything after the first colon: "srv:/srv/os/config.fdb" gives
    // "/srv/os/config.fdb". Without a colon, find gives npos, npos + 1 wraps to 0, and the whole
    // string is kept.
    fs::create_directories(folder, ec);
    if (ec)
        throw AdminError("Ne mogu da napravim folder " + folder.string() + ": " + ec.message());
    // A client configuration of its own; the databases are on the server.
    writeFirebirdFolder(folder, fs::path());
    // No secrets file is written. The workstation gets only its Firebird client folder and this
    // ini, whose mode makes open skip the secrets.
    QSettings settings(QString::fromStdString((folder / kSettingsFile).string()), QSettings::IniFormat);
    settings.beginGroup("installation");
    settings.setValue("mode", "workstation");
    settings.setValue("server", QString::fromStdString(host));
    settings.setValue("config_database", QString::fromStdString(host + ":" + configPath));
    settings.setValue("account_prefix", QString::fromStdString(accountPrefix_));
    settings.endGroup();
    settings.sync();
    if (settings.status() != QSettings::NoError)
        throw AdminError("Ne mogu da upisem podesavanja radne stanice.");
}

void Installation::moveToOwnAccounts(const std::function<void(const std::string&)>& log)
{
    // The prefix is replaced first, because every accountOf call below builds the new account
    // names from it.
    accountPrefix_ = newAccountPrefix();
    const std::string initial = secret(platform::SecretStore::kInitialUserPassword);
    struct Login {
        int zapid = 0;
        std::string login;
        std::string account;
    };
    std::vector<Login> logins;
    {
        auto config = attachConfig();
        auto tr = config.start(fb::TxMode::Read);
        fb::Statement st(tr, "SELECT Z.ZAPID, M.USERNAME, Z.KORISNIK FROM ZAPOSLENI Z JOIN ZAPMODUL M "
                             "ON M.ZAPID = Z.ZAPID AND M.MODULID = :M WHERE Z.GRUPA = 0");
        st.set("M", std::int64_t{kModule});
        st.open();
        while (st.fetch())
            logins.push_back({static_cast<int>(st.getInt("ZAPID").value_or(0)),
                              upper(QString::fromStdString(st.getText("USERNAME").value_or("")).trimmed().toStdString()),
                              upper(QString::fromStdString(st.getText("KORISNIK").value_or("")).trimmed().toStdString())});
    }
    auto config = attachConfig();
    {
        auto tr = config.start(fb::TxMode::Write);
        // UPDATE OR INSERT writes the row whether or not one already exists.
        fb::Statement(tr, "UPDATE OR INSERT INTO OS_KLJUC (ID, KLJUC) VALUES (1, :K) MATCHING (ID)")
            .set("K", secret(platform::SecretStore::kInstallationSecret))
            .execute();
        tr.commit();
    }
    for (const Login& l : logins) {
        // Rows whose login is not a valid account name are skipped and keep their old account.
        if (!validAccount(l.login))
            continue;
        const std::string account = accountOf(l.login);
        // The account named from the installation secret is given up: the
        // secret stays on the server machine and nobody derives passwords.
        if (l.account != "SYSDBA" && validAccount(l.account) && l.account != account) {
            // An old account is dropped only when it differs from the new one and is not SYSDBA.
            try {
                config.executeImmediate("DROP USER " + fb::quoteIdentifier(l.account) + " USING PLUGIN Srp",
                                        fb::TxMode::Write);
            } catch (const fb::Error&) {
                // never made, or made by hand: left as it is
            }
        }
        // Every moved person starts on the installation's initial password, both on the server and
        // as the stored hash, so the first login asks for a new one.
        login::createAccount(config, account, initial, l.zapid);
        auto tr = config.start(fb::TxMode::Write);
        fb::Statement(tr, "UPDATE ZAPOSLENI SET KORISNIK = :K WHERE ZAPID = :Z")
            .set("K", account)
            .set("Z", std::int64_t{l.zapid})
            .execute();
        fb::Statement(tr, "UPDATE ZAPMODUL SET LOZINKA = :L WHERE ZAPID = :Z AND MODULID = :M")
            .set("L", platform::hashPassword(initial))
            .set("Z", std::int64_t{l.zapid})
            .set("M", std::int64_t{kModule})
            .execute();
        tr.commit();
        grantRoleEverywhere(account);
        // The former SYSDBA user, or ZAPID 0, becomes an administrator again under the new
        // account.
        if (l.account == "SYSDBA" || l.zapid == 0)
            makeAdministrator(l.zapid);
        if (log)
            log("Nalog na serveru: " + account + " (" + l.login + ")");
    }
    // The prefix reaches installation.ini only after every person has moved. If a step throws, the
    // ini keeps its empty prefix, and the next upgrade runs this again with a fresh prefix.
    QSettings settings(QString::fromStdString((dir_ / kSettingsFile).string()), QSettings::IniFormat);
    settings.beginGroup("installation");
    settings.setValue("account_prefix", QString::fromStdString(accountPrefix_));
    settings.endGroup();
    settings.sync();
    if (settings.status() != QSettings::NoError)
        throw AdminError("Ne mogu da upisem podesavanja instalacije.");
    if (log)
        log("Osobe se prijavljuju pocetnom lozinkom instalacije i menjaju je pri prvoj prijavi.");
}

void Installation::upgrade(const std::function<void(const std::string&)>& log)
{
    auto config = attachConfig();
    // The configuration database comes first, then reports and the official library, then each
    // working database.
    provision::applySchema(config, provision::DatabaseKind::Config, log);
    loadStandardReports(config, log);
    publishOfficialLibrary(config);
    for (const auto& alias : aliases()) {
        auto work = attachWork(alias);
        provision::applySchema(work, provision::DatabaseKind::Work, log);
        auto tr = config.start(fb::TxMode::Write);
        // ALIAS.VERSION records the schema version the working database reports after the schema
        // is applied.
        fb::Statement(tr, "UPDATE ALIAS SET VERSION = :V WHERE ID = :ID")
            .set("V", std::to_string(provision::schemaVersion(work)))
            .set("ID", std::int64_t{alias.id})
            .execute();
        tr.commit();
    }
    // A server installation without a prefix has no persons' own accounts yet, so they are made
    // here. Once the prefix is saved, this step is skipped.
    if (!embedded() && accountPrefix_.empty())
        moveToOwnAccounts(log);
    // Administrators made before they could give the persons' role.
    const auto admins = provision::administrators(config);
    for (const auto& alias : aliases()) {
        auto work = attachWork(alias);
        for (const auto& a : admins)
            provision::grantAdministratorOn(work, a);
    }
    // Runs last, after every account and grant change above.
    syncAccounts();
}

}  // namespace os::admin
