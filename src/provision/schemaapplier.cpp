/*
 * Brings a database's schema up to the scripts compiled into the program, then renews the role
 * grants. Scripts come from Qt resources, one folder per database kind, and are numbered by their
 * file-name prefix. applySchema runs those above the highest version recorded in SCHEMA_VERSION
 * and records each one after its statements. It finishes with grantRoles, which revokes both
 * roles' table rights and grants them again by table class. It then adds execute or usage on user
 * procedures, functions, sequences and exceptions, plus the listed rights for specific procedures.
 */
#include "provision/schemaapplier.h"

#include <set>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>

#include "fb/script.h"
#include "fb/sqllex.h"
#include "fb/statement.h"

// Resource initialisation must happen outside any namespace.
static void initSchemaResources()
{
    Q_INIT_RESOURCE(schema);
}

namespace os::provision {

namespace {

const char* folderOf(DatabaseKind kind)
{
    // Every kind other than Config reads the work folder.
    return kind == DatabaseKind::Config ? ":/schema/config" : ":/schema/work";
}


void ensureVersionTable(fb::Attachment& att)
{
    auto tr = att.start(fb::TxMode::Read);
    const auto exists = fb::selectValue(
        tr, "SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'SCHEMA_VERSION'");
    tr.commit();
    // The existence check runs in a read transaction that is committed before the table is
    // created.
    if (fb::toInt(*exists).value_or(0) == 0)
        att.executeImmediate("CREATE TABLE SCHEMA_VERSION (VERZIJA INTEGER NOT NULL PRIMARY KEY, "
                             "NAZIV VARCHAR(100), PRIMENJENO TIMESTAMP DEFAULT CURRENT_TIMESTAMP)");
}

}  // namespace

std::vector<SchemaScript> schemaScripts(DatabaseKind kind)
{
    initSchemaResources();
    std::vector<SchemaScript> scripts;
    // Only names made of digits, an underscore and a ".sql" ending count; "012_tables.sql" gives
    // version 12. Other files, and files that cannot be opened, are skipped without notice.
    static const QRegularExpression numbered("^(\\d+)_.*\\.sql$");
    const QDir dir(folderOf(kind));
    for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) {
        const auto m = numbered.match(name);
        if (!m.hasMatch())
            continue;
        QFile f(dir.filePath(name));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        scripts.push_back({m.captured(1).toInt(), name.toStdString(), f.readAll().toStdString()});
    }
    // Sorting is by the numeric prefix, because name order would put "10_" before "2_".
    std::sort(scripts.begin(), scripts.end(), [](const auto& a, const auto& b) { return a.version < b.version; });
    return scripts;
}

int latestSchemaVersion(DatabaseKind kind)
{
    const auto scripts = schemaScripts(kind);
    // Returns 0 when no script exists.
    return scripts.empty() ? 0 : scripts.back().version;
}

int schemaVersion(fb::Attachment& att)
{
    auto tr = att.start(fb::TxMode::Read);
    const auto exists = fb::selectValue(
        tr, "SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'SCHEMA_VERSION'");
    // A database without the table reads as version 0, and so does an empty table, since MAX gives
    // NULL there.
    if (fb::toInt(*exists).value_or(0) == 0)
        return 0;
    const auto v = fb::selectValue(tr, "SELECT MAX(VERZIJA) FROM SCHEMA_VERSION");
    return static_cast<int>(fb::toInt(v.value_or(fb::Value{})).value_or(0));
}

void applySchema(fb::Attachment& att, DatabaseKind kind, const std::function<void(const std::string&)>& log)
{
    ensureVersionTable(att);
    // The version is read once, so every script at or below it is skipped for the whole run.
    const int current = schemaVersion(att);
    for (const auto& script : schemaScripts(kind)) {
        if (script.version <= current)
            continue;
        if (log)
            log("Primena " + script.name);
        // Schema changes take effect at commit; each statement commits on its own,
        // as isql does, so later statements see the objects of earlier ones.
        for (const auto& statement : fb::splitScript(script.text)) {
            // A failing statement is rethrown with the script name and its first 200 characters,
            // keeping the gds code and SQLSTATE. The script is not recorded, so the next run
            // starts it again from its first statement.
            try {
                att.executeImmediate(statement);
            } catch (const fb::Error& e) {
                throw fb::Error(script.name + ": " + e.what() + "\n" + statement.substr(0, 200), e.gdsCode(),
                                e.sqlState());
            }
        }
        // The version row is written in its own write transaction, only after all of the script's
        // statements have succeeded.
        auto tr = att.start(fb::TxMode::Write);
        fb::Statement st(tr, "INSERT INTO SCHEMA_VERSION (VERZIJA, NAZIV) VALUES (:V, :N)");
        st.set("V", std::int64_t{script.version}).set("N", script.name);
        st.execute();
        tr.commit();
    }
    // Grants are renewed on every call, even when no script ran.
    grantRoles(att, kind);
}

namespace {

// Written only by the administrators' role: who logs in and with which
// rights, where the databases are, the official program files, the report
// definitions and their SQL texts.
const std::set<std::string> kAdminOnlyConfig = {"ALIAS", "MODUL", "ZAPOSLENI", "ZAPMODUL", "REPORT", "COMPONENT",
                                                "SQLTEXT", "EKSP_LIC", "CONFIG"};
// The work-database counterpart of the set above; grantRoles chooses between them by kind.
const std::set<std::string> kAdminOnlyWork = {"PRAVA", "PRAVAZAP", "ZAPDEF", "NALOZI", "CUST_REPORT",
                                              "ISTORIJA_PROMENA", "ISTORIJA_PROMENA_OBJ", "ISTORIJA_VREDNOST",
                                              "ISTORIJA_VREDNOST_OBJ"};
// Written by the history procedure alone; nobody changes or deletes a row.
const std::set<std::string> kHistory = {"ISTORIJA"};
// Read by its procedure alone.
const std::set<std::string> kNoRole = {"OS_KLJUC"};
// What a procedure writes or reads for persons who may not do it themselves.
const std::vector<std::pair<std::string, std::string>> kProcedureGrants = {
    {"INSERT ON ISTORIJA", "ISTORIJA_UPISI"},
    {"SELECT ON OS_KLJUC", "OS_KLJUC_SIFROVANJA"},
    {"UPDATE ON ZAPMODUL", "OS_LOZINKA_PROMENJENA"},
    {"INSERT, UPDATE ON MODUL", "OS_VERZIJA_MODULA"},
    {"UPDATE ON ALIAS", "OS_VANREDNI_BACKUP"},
};

// The role is created only when RDB$ROLES lacks it, so repeated calls create nothing new.
void ensureRole(fb::Attachment& att, const char* role)
{
    auto tr = att.start(fb::TxMode::Read);
    const auto has = fb::selectValue(tr, "SELECT COUNT(*) FROM RDB$ROLES WHERE RDB$ROLE_NAME = :R", {{"R", std::string(role)}});
    tr.commit();
    if (fb::toInt(*has).value_or(0) == 0)
        att.executeImmediate(std::string("CREATE ROLE ") + role);
}

// Returns the first column of each row as text, leaving out NULL and empty values. It reads in its
// own transaction, committed after the last fetch.
std::vector<std::string> names(fb::Attachment& att, const char* sql)
{
    std::vector<std::string> out;
    auto tr = att.start(fb::TxMode::Read);
    fb::Statement st(tr, sql);
    st.open();
    while (st.fetch()) {
        const auto name = fb::toText(st.value(std::size_t{0})).value_or("");
        if (!name.empty())
            out.push_back(name);
    }
    st.close();
    tr.commit();
    return out;
}

}  // namespace

void grantRoles(fb::Attachment& att, DatabaseKind kind)
{
    // Both roles must exist before any grant names them.
    ensureRole(att, kPersonRoleName);
    ensureRole(att, kAdminRoleName);
    const auto& adminOnly = kind == DatabaseKind::Config ? kAdminOnlyConfig : kAdminOnlyWork;
    const std::string person = std::string(" TO ROLE ") + kPersonRoleName;
    const std::string admin = std::string(" TO ROLE ") + kAdminRoleName;
    // All non-system relations, tables and views alike.
    const auto tables =
        names(att, "SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0");
    // What was granted before is taken back first: the grants follow need.
    for (const auto& t : tables) {
        for (const char* role : {kPersonRoleName, kAdminRoleName}) {
            try {
                // Each revoke runs in its own write transaction. A failure is ignored for that
                // table and role alone.
                att.executeImmediate("REVOKE ALL ON " + fb::quoteIdentifier(t) + " FROM ROLE " + role, fb::TxMode::Write);
            } catch (const fb::Error&) {
                // nothing was granted yet
            }
        }
    }
    std::vector<std::string> grants;
    for (const auto& t : tables) {
        const std::string q = fb::quoteIdentifier(t);
        // No role gets any right on this table; only the procedure listed in kProcedureGrants
        // reads it.
        if (kNoRole.count(t))
            continue;
        // History tables can only be read by both roles. Admin-only tables are read by persons and
        // fully held by administrators. Every other table is fully held by both roles.
        if (kHistory.count(t)) {
            grants.push_back("GRANT SELECT ON " + q + person);
            grants.push_back("GRANT SELECT ON " + q + admin);
        } else if (adminOnly.count(t)) {
            grants.push_back("GRANT SELECT ON " + q + person);
            grants.push_back("GRANT ALL ON " + q + admin);
        } else {
            grants.push_back("GRANT ALL ON " + q + person);
            grants.push_back("GRANT ALL ON " + q + admin);
        }
    }
    // Packaged procedures and functions are left out.
    for (const auto& p : names(att, "SELECT TRIM(RDB$PROCEDURE_NAME) FROM RDB$PROCEDURES WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 "
                                    "AND RDB$PACKAGE_NAME IS NULL")) {
        grants.push_back("GRANT EXECUTE ON PROCEDURE " + fb::quoteIdentifier(p) + person);
        grants.push_back("GRANT EXECUTE ON PROCEDURE " + fb::quoteIdentifier(p) + admin);
    }
    for (const auto& f : names(att, "SELECT TRIM(RDB$FUNCTION_NAME) FROM RDB$FUNCTIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 "
                                    "AND RDB$PACKAGE_NAME IS NULL")) {
        grants.push_back("GRANT EXECUTE ON FUNCTION " + fb::quoteIdentifier(f) + person);
        grants.push_back("GRANT EXECUTE ON FUNCTION " + fb::quoteIdentifier(f) + admin);
    }
    for (const auto& g : names(att, "SELECT TRIM(RDB$GENERATOR_NAME) FROM RDB$GENERATORS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0")) {
        grants.push_back("GRANT USAGE ON SEQUENCE " + fb::quoteIdentifier(g) + person);
        grants.push_back("GRANT USAGE ON SEQUENCE " + fb::quoteIdentifier(g) + admin);
    }
    for (const auto& x : names(att, "SELECT TRIM(RDB$EXCEPTION_NAME) FROM RDB$EXCEPTIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0")) {
        grants.push_back("GRANT USAGE ON EXCEPTION " + fb::quoteIdentifier(x) + person);
        grants.push_back("GRANT USAGE ON EXCEPTION " + fb::quoteIdentifier(x) + admin);
    }
    // A procedure receives its listed right only if it exists in this database. For example, where
    // OS_VANREDNI_BACKUP is absent, no UPDATE ON ALIAS is granted.
    const auto procedures = names(att, "SELECT TRIM(RDB$PROCEDURE_NAME) FROM RDB$PROCEDURES");
    for (const auto& [what, procedure] : kProcedureGrants)
        if (std::find(procedures.begin(), procedures.end(), procedure) != procedures.end())
            grants.push_back("GRANT " + what + " TO PROCEDURE " + procedure);
    // Grants run only after all the name lists are read, each one in its own write transaction.
    for (const auto& g : grants)
        att.executeImmediate(g, fb::TxMode::Write);
}

}  // namespace os::provision
