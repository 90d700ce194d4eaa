/*
 * Creates and registers the working databases listed in a configuration database, and keeps their
 * NALOZI account tables matched to the configuration's persons. AdminDatabases attaches to every
 * database with one set of administrator credentials and reads the registered databases from
 * ALIAS. addWorkingDatabase creates a database with its schema, then writes company, year and
 * accounts, registers it, grants roles, and finally calls syncAccounts to rewrite NALOZI
 * everywhere. Each step that leaves something behind pushes an undo action, and Undo's destructor
 * runs those actions in reverse while it is still armed.
 */
#include "provision/databases.h"

#include <QString>


#include "fb/sqllex.h"
#include "fb/statement.h"

namespace fs = std::filesystem;

namespace os::provision {

namespace {

// The customer number written into the FIRMA and ALIAS rows of every new database.
constexpr int kCustomer = 1;

// Upper-cases byte by byte. The cast to unsigned char keeps bytes above 127 valid arguments for
// toupper.
std::string upper(std::string s)
{
    for (auto& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

using db::validAccount;

// One above the column's maximum, read inside the caller's transaction. An empty table gives
// COALESCE(NULL, 0) + 1 = 1.
std::int64_t nextId(fb::Transaction& tr, const std::string& table, const std::string& column)
{
    const auto v = fb::selectValue(tr, "SELECT COALESCE(MAX(" + column + "), 0) + 1 FROM " + table);
    return fb::toInt(*v).value_or(1);
}

struct Account {
    std::string name;
    int zapid = 0;
    int subject = 0;
};

// Replaces the whole NALOZI table in one write transaction, so afterwards its rows are exactly the
// given accounts.
void writeAccounts(fb::Attachment& work, const std::vector<Account>& accounts)
{
    auto tr = work.start(fb::TxMode::Write);
    fb::Statement(tr, "DELETE FROM NALOZI").execute();
    for (const auto& a : accounts)
        db::writeAccountRow(tr, a.name, a.zapid, a.subject);
    tr.commit();
}

// Takes rows with GRUPA = 0, a user name and at least one ZAPMODUL row. Names are trimmed and
// upper-cased, and rows whose name ends up empty are dropped.
std::vector<Account> readAccounts(fb::Attachment& config)
{
    std::vector<Account> accounts;
    auto tr = config.start(fb::TxMode::Read);
    // A person whose access was taken away keeps the account, disabled, and
    // no row: the server's checks refuse it everything.
    fb::Statement st(tr, "SELECT ZAPID, KORISNIK, GRUPAID, PRAVA_GRUPE FROM ZAPOSLENI Z "
                         "WHERE GRUPA = 0 AND KORISNIK IS NOT NULL "
                         "AND EXISTS (SELECT 1 FROM ZAPMODUL M WHERE M.ZAPID = Z.ZAPID)");
    st.open();
    while (st.fetch()) {
        Account a;
        a.name = upper(QString::fromStdString(st.getText("KORISNIK").value_or("")).trimmed().toStdString());
        a.zapid = static_cast<int>(st.getInt("ZAPID").value_or(0));
        a.subject = db::rightsSubject(a.zapid, static_cast<int>(st.getInt("GRUPAID").value_or(-1)),
                                      static_cast<int>(st.getInt("PRAVA_GRUPE").value_or(0)));
        if (!a.name.empty())
            accounts.push_back(a);
    }
    return accounts;
}

}  // namespace

// Steps run newest first, so later work is undone before the work it depended on. An exception in
// one step is swallowed so the remaining steps still run.
Undo::~Undo()
{
    if (!armed)
        return;
    for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
        try {
            (*it)();
        } catch (...) {
            // Undoing a failed step: the first failure is what is reported.
        }
    }
    // A folder this run created is removed entirely; a folder that already existed is kept but
    // emptied. Errors are ignored through ec.
    std::error_code ec;
    if (dirCreated) {
        fs::remove_all(dir, ec);
    } else if (!dir.empty() && fs::is_directory(dir, ec)) {
        for (const auto& entry : fs::directory_iterator(dir, ec))
            fs::remove_all(entry.path(), ec);
    }
}

// Forced writes stay off while the schema goes in (hundreds of small
// commits) and are on for the database's life in use.
fb::Attachment createWithSchema(fb::ConnectParams params, DatabaseKind kind,
                                const std::function<void(const std::string&)>& log, Undo& undo)
{
    params.forcedWrites = false;
    {
        auto att = fb::Attachment::create(params);
        // The drop is recorded right after creation, so a failure inside applySchema still removes
        // the database. It reattaches because the creating attachment is closed by then.
        undo.steps.push_back([params] { fb::Attachment::attach(params).drop(); });
        applySchema(att, kind, log);
    }
    // The creating attachment closed at the end of the block above; the returned attachment has
    // forced writes on.
    params.forcedWrites = true;
    return fb::Attachment::attach(params);
}

// Users (RDB$USER_TYPE 8) who hold membership (privilege 'M') in the administrator role, trimmed
// and upper-cased so they compare equal to account names.
std::vector<std::string> administrators(fb::Attachment& config)
{
    std::vector<std::string> out;
    auto tr = config.start(fb::TxMode::Read);
    fb::Statement st(tr, "SELECT DISTINCT TRIM(RDB$USER) AS U FROM RDB$USER_PRIVILEGES WHERE RDB$RELATION_NAME = :R "
                         "AND RDB$PRIVILEGE = 'M' AND RDB$USER_TYPE = 8");
    st.set("R", std::string(kAdminRoleName));
    st.open();
    while (st.fetch())
        out.push_back(upper(st.getText("U").value_or("")));
    return out;
}

void grantAdministratorOn(fb::Attachment& work, const std::string& account)
{
    // SYSDBA and names that validAccount rejects get no grants.
    if (account == "SYSDBA" || !validAccount(account))
        return;
    const std::string user = " TO USER " + fb::quoteIdentifier(account);
    work.executeImmediate(std::string("GRANT ") + kAdminRoleName + user, fb::TxMode::Write);
    // WITH ADMIN OPTION lets the administrator grant the person role to others.
    work.executeImmediate(std::string("GRANT ") + kPersonRoleName + user + " WITH ADMIN OPTION", fb::TxMode::Write);
}

// Returns the host with its colon: "srv:/data/a.fdb" gives "srv:", while "C:\data\a.fdb" (colon at
// index 1) and "a.fdb" give "".
std::string hostPart(const std::string& connection)
{
    const auto colon = connection.find(':');
    // "C:\..." is a drive letter, not a host.
    return colon != std::string::npos && colon > 1 ? connection.substr(0, colon + 1) : std::string();
}

// Swaps the last '/'-separated part: "srv:/data/a.fdb" with "b.fdb" gives "srv:/data/b.fdb", and a
// path without '/' gives "srv:b.fdb".
std::string siblingDatabase(const std::string& connection, const std::string& fileName)
{
    const std::string host = hostPart(connection);
    const std::string path = connection.substr(host.size());
    const auto slash = path.find_last_of('/');
    return host + (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + fileName;
}

std::string fileNamePart(const std::string& name)
{
    // đ and Đ are replaced first because NFKD does not decompose them. NFKD then splits other
    // accented letters into an ASCII base and a mark, and the mark is dropped. "Građevina Čačak
    // d.o.o." gives "gradjevina_cacak_d_o_o".
    const QString folded = QString::fromStdString(name)
                               .replace(QStringLiteral("đ"), QStringLiteral("dj"))
                               .replace(QStringLiteral("Đ"), QStringLiteral("Dj"))
                               .normalized(QString::NormalizationForm_KD);
    std::string out;
    for (QChar c : folded) {
        // Remaining non-ASCII characters are dropped. A run of spaces, '_', '-' or '.' becomes one
        // '_', never at the start.
        if (c.unicode() < 128 && c.isLetterOrNumber())
            out += static_cast<char>(std::tolower(c.toLatin1()));
        else if ((c.isSpace() || c == '_' || c == '-' || c == '.') && !out.empty() && out.back() != '_')
            out += '_';
    }
    while (!out.empty() && out.back() == '_')
        out.pop_back();
    if (out.size() > 40)
        out.resize(40);
    return out.empty() ? "firma" : out;
}

AdminDatabases::AdminDatabases(std::string configConnection, std::string user, std::string password,
                               std::string role)
    : configConnection_(std::move(configConnection)),
      user_(std::move(user)),
      password_(std::move(password)),
      role_(std::move(role))
{
}

fb::ConnectParams AdminDatabases::adminParams(const std::string& database) const
{
    fb::ConnectParams p;
    p.database = database;
    p.user = user_;
    p.password = password_;
    p.role = role_;
    return p;
}

fb::Attachment AdminDatabases::attachConfig() const
{
    return fb::Attachment::attach(adminParams(configConnection_));
}

fb::Attachment AdminDatabases::attachWork(const AliasInfo& alias) const
{
    return fb::Attachment::attach(adminParams(alias.connection));
}

std::vector<AliasInfo> AdminDatabases::aliases() const
{
    auto config = attachConfig();
    auto tr = config.start(fb::TxMode::Read);
    fb::Statement st(tr, "SELECT ID, IME, STAZA FROM ALIAS ORDER BY ID");
    std::vector<AliasInfo> out;
    st.open();
    while (st.fetch())
        out.push_back({static_cast<int>(st.getInt("ID").value_or(0)), st.getText("IME").value_or(""),
                       st.getText("STAZA").value_or("")});
    return out;
}

AliasInfo AdminDatabases::addWorkingDatabase(const std::string& connection, const std::string& company, int year,
                                             const std::function<void(const std::string&)>& log,
                                             const std::function<void(fb::Attachment&)>& fill) const
{
    if (company.empty())
        throw SetupError("Naziv preduzeca nije zadat.");
    if (year < 1990 || year > 2200)
        throw SetupError("Neispravna godina: " + std::to_string(year));
    // Only a local path (no host part) is checked for an existing file, and that check comes
    // before anything is created.
    const std::string file = connection.substr(hostPart(connection).size());
    if (hostPart(connection).empty() && fs::exists(file))
        throw SetupError("Radna baza " + file + " vec postoji.");
    // The company's first 50 characters, a space and the year, such as "Gradjevina 2024". The same
    // 50-character cut goes into FIRMA.NAZIV.
    const std::string aliasName = company.substr(0, 50) + " " + std::to_string(year);

    // Declared outside the try, so it is destroyed on every exit. armed is cleared only on
    // success, so an error runs the steps recorded so far.
    Undo undo;
    try {
        auto config = attachConfig();
        {
            auto tr = config.start(fb::TxMode::Read);
            const auto n = fb::selectValue(tr, "SELECT COUNT(*) FROM ALIAS WHERE IME = :IME", {{"IME", aliasName}});
            if (fb::toInt(*n).value_or(0) > 0)
                throw SetupError("Baza \"" + aliasName + "\" je vec registrovana.");
        }
        if (log)
            log("Radna baza: " + connection);
        auto work = createWithSchema(adminParams(connection), DatabaseKind::Work, log, undo);
        {
            auto tr = work.start(fb::TxMode::Write);
            fb::Statement(tr, "INSERT INTO FIRMA (NAZIV, EKSPID, CUST_ID, DRZAVAID) VALUES (:N, 0, :C, 0)")
                .set("N", company.substr(0, 50))
                .set("C", std::int64_t{kCustomer})
                .execute();
            fb::Statement(tr, "UPDATE PARAMETRI SET VREDNOST = :V WHERE NAZIV = 'godina'")
                .set("V", std::to_string(year))
                .execute();
            tr.commit();
        }
        // The server's rules know the persons before anything is written
        // under an administrator's own account.
        const std::vector<Account> accounts = readAccounts(config);
        writeAccounts(work, accounts);
        // fill sees the new database with its schema, company, year and NALOZI already written.
        if (fill)
            fill(work);
        AliasInfo alias;
        alias.name = aliasName;
        alias.connection = connection;
        {
            auto tr = config.start(fb::TxMode::Write);
            // The ID is taken in the same write transaction as the insert, and VERSION stores the
            // new database's schemaVersion as text.
            alias.id = static_cast<int>(nextId(tr, "ALIAS", "ID"));
            fb::Statement(tr, "INSERT INTO ALIAS (ID, IME, STAZA, CUST_ID, TRIG_ACTIV, MULTIUSER, ERRORS, VERSION) "
                              "VALUES (:ID, :IME, :STAZA, :C, 1, 1, 0, :V)")
                .set("ID", std::int64_t{alias.id})
                .set("IME", aliasName)
                .set("STAZA", connection)
                .set("C", std::int64_t{kCustomer})
                .set("V", std::to_string(schemaVersion(work)))
                .execute();
            tr.commit();
        }
        // Recorded after the ALIAS commit, so on failure the row is deleted before the database is
        // dropped.
        undo.steps.push_back([this, id = alias.id] {
            auto c = attachConfig();
            auto tr = c.start(fb::TxMode::Write);
            fb::Statement(tr, "DELETE FROM ALIAS WHERE ID = :ID").set("ID", std::int64_t{id}).execute();
            tr.commit();
        });
        // Everyone who already works here may open the new database too.
        for (const auto& a : accounts)
            if (a.name != "SYSDBA" && validAccount(a.name))
                db::grantPersonRole(work, a.name);
        // The administrators of users and rights stay administrators here.
        for (const auto& a : administrators(config))
            grantAdministratorOn(work, a);
        // Also rewrites the new database, because its ALIAS row is now committed.
        syncAccounts();
        undo.armed = false;
        return alias;
    } catch (const SetupError&) {
        throw;
    } catch (const fb::Error& e) {
        throw SetupError(std::string("Greska baze podataka: ") + e.what());
    }
}

void AdminDatabases::syncAccounts() const
{
    // Accounts are read once. The configuration attachment closes before the working databases are
    // opened one at a time.
    std::vector<Account> accounts;
    {
        auto config = attachConfig();
        accounts = readAccounts(config);
    }
    for (const auto& alias : aliases()) {
        auto work = attachWork(alias);
        writeAccounts(work, accounts);
    }
}

}  // namespace os::provision
