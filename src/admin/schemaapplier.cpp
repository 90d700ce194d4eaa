/*
 * Brings a database up to the newest schema by running numbered SQL scripts bundled as Qt
 * resources, one folder per database kind. schemaScripts lists the scripts and sorts them by
 * number. schemaVersion reads the highest number already applied from SCHEMA_VERSION. applySchema
 * runs each newer script one statement at a time and records its number only after all of them
 * succeed. It then grants the SVA_PRAVA role on every user object.
 */
#include "admin/schemaapplier.h"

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
    // Registers the resource bundle named schema so that the :/schema/... paths resolve.
    Q_INIT_RESOURCE(schema);
}

namespace os::admin {

namespace {

const char* folderOf(DatabaseKind kind)
{
    // Every kind other than Config uses the work folder.
    return kind == DatabaseKind::Config ? ":/schema/config" : ":/schema/work";
}


void ensureVersionTable(fb::Attachment& att)
{
    auto tr = att.start(fb::TxMode::Read);
    const auto exists = fb::selectValue(
        tr, "SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'SCHEMA_VERSION'");
    tr.commit();
    // The read transaction is committed before the CREATE, which executeImmediate runs on its own.
    if (fb::toInt(*exists).value_or(0) == 0)
        att.executeImmediate("CREATE TABLE SCHEMA_VERSION (VERZIJA INTEGER NOT NULL PRIMARY KEY, "
                             "NAZIV VARCHAR(100), PRIMENJENO TIMESTAMP DEFAULT CURRENT_TIMESTAMP)");
}

}  // namespace

std::vector<SchemaScript> schemaScripts(DatabaseKind kind)
{
    initSchemaResources();
    std::vector<SchemaScript> scripts;
    // The leading digits give the version: "012_tables.sql" is version 12. Names without such a
    // prefix, and files that cannot be opened, are skipped without notice.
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
    // Sorting by number rather than by name, so that 9_ runs before 10_.
    std::sort(scripts.begin(), scripts.end(), [](const auto& a, const auto& b) { return a.version < b.version; });
    return scripts;
}

int latestSchemaVersion(DatabaseKind kind)
{
    const auto scripts = schemaScripts(kind);
    // 0 when the folder has no numbered scripts.
    return scripts.empty() ? 0 : scripts.back().version;
}

int schemaVersion(fb::Attachment& att)
{
    auto tr = att.start(fb::TxMode::Read);
    const auto exists = fb::selectValue(
        tr, "SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'SCHEMA_VERSION'");
    // No table means version 0. An empty table gives MAX = NULL, which also reads as 0.
    if (fb::toInt(*exists).value_or(0) == 0)
        return 0;
    const auto v = fb::selectValue(tr, "SELECT MAX(VERZIJA) FROM SCHEMA_VERSION");
    return static_cast<int>(fb::toInt(v.value_or(fb::Value{})).value_or(0));
}

void applySchema(fb::Attachment& att, DatabaseKind kind, const std::function<void(const std::string&)>& log)
{
    ensureVersionTable(att);
    const int current = schemaVersion(att);
    for (const auto& script : schemaScripts(kind)) {
        // Only the number decides: a script added later with a number at or below the current
        // version never runs.
        if (script.version <= current)
            continue;
        if (log)
            log("Primena " + script.name);
        // Schema changes take effect at commit; each statement commits on its own,
        // as isql does, so later statements see the objects of earlier ones.
        for (const auto& statement : fb::splitScript(script.text)) {
            try {
                att.executeImmediate(statement);
            } catch (const fb::Error& e) {
                // Rethrown with the script name and the first 200 characters of the failing
                // statement; the gds code and SQLSTATE are kept.
                throw fb::Error(script.name + ": " + e.what() + "\n" + statement.substr(0, 200), e.gdsCode(),
                                e.sqlState());
            }
        }
        // Recorded in its own transaction after all statements have run, so a script that fails
        // partway is not marked applied.
        auto tr = att.start(fb::TxMode::Write);
        fb::Statement st(tr, "INSERT INTO SCHEMA_VERSION (VERZIJA, NAZIV) VALUES (:V, :N)");
        st.set("V", std::int64_t{script.version}).set("N", script.name);
        st.execute();
        tr.commit();
    }
    // The grants are renewed on every call, even when no script ran, so objects made by any script
    // get the role.
    grantRoleOnEverything(att);
}

void grantRoleOnEverything(fb::Attachment& att)
{
    {
        auto tr = att.start(fb::TxMode::Read);
        const auto hasRole = fb::selectValue(tr, "SELECT COUNT(*) FROM RDB$ROLES WHERE RDB$ROLE_NAME = 'SVA_PRAVA'");
        tr.commit();
        // The role is created only if it is missing, so repeated calls do not fail here.
        if (fb::toInt(*hasRole).value_or(0) == 0)
            att.executeImmediate("CREATE ROLE SVA_PRAVA");
    }
    std::vector<std::string> grants;
    // All names are collected under one read transaction and committed first. Each GRANT then runs
    // in its own write transaction.
    auto tr = att.start(fb::TxMode::Read);
    auto collect = [&](const char* sql, const std::string& prefix, const std::string& suffix) {
        fb::Statement st(tr, sql);
        st.open();
        while (st.fetch()) {
            const auto name = fb::toText(st.value(std::size_t{0})).value_or("");
            if (!name.empty())
                grants.push_back(prefix + fb::quoteIdentifier(name) + suffix);
        }
    };
    // TRIM removes the padding of the system tables' CHAR names before they are quoted. Only
    // non-system objects are granted; packaged procedures and functions are excluded.
    collect("SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0",
            "GRANT ALL ON ", " TO ROLE SVA_PRAVA");
    collect("SELECT TRIM(RDB$PROCEDURE_NAME) FROM RDB$PROCEDURES WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 "
            "AND RDB$PACKAGE_NAME IS NULL",
            "GRANT EXECUTE ON PROCEDURE ", " TO ROLE SVA_PRAVA");
    collect("SELECT TRIM(RDB$FUNCTION_NAME) FROM RDB$FUNCTIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 "
            "AND RDB$PACKAGE_NAME IS NULL",
            "GRANT EXECUTE ON FUNCTION ", " TO ROLE SVA_PRAVA");
    collect("SELECT TRIM(RDB$GENERATOR_NAME) FROM RDB$GENERATORS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0",
            "GRANT USAGE ON SEQUENCE ", " TO ROLE SVA_PRAVA");
    tr.commit();
    for (const auto& g : grants)
        att.executeImmediate(g, fb::TxMode::Write);
}

}  // namespace os::admin
