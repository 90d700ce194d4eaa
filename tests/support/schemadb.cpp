/*
 * Builds test databases from the schema scripts. Templates for config and work are built once per
 * process from schema/config and schema/work, then copied file by file into each caller's folder.
 * connectSchemaDatabases wires such copies into db::Connections under the alias "Test".
 * cutOtherAttachments drops every other attachment to a database through the monitoring tables.
 */
#include "support/schemadb.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <vector>

#include "db/connections.h"
#include "fb/attachment.h"
#include "fb/script.h"
#include "support/testenv.h"

namespace fs = std::filesystem;

namespace os::test {

namespace {

// Without forced writes: the scripts commit after every statement, and the
// copies of these files are throwaway.
void applyScripts(const std::string& database, const fs::path& folder)
{
    // Only .sql files are used, sorted by path so they run in name order.
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().extension() == ".sql")
            files.push_back(e.path());
    std::sort(files.begin(), files.end());
    fb::ConnectParams p;
    p.database = database;
    p.forcedWrites = false;
    auto att = fb::Attachment::create(p);
    for (const auto& f : files) {
        std::ifstream in(f);
        std::stringstream text;
        text << in.rdbuf();
        // splitScript cuts each file into statements, and each runs on its own through
        // executeImmediate.
        for (const auto& statement : fb::splitScript(text.str()))
            att.executeImmediate(statement);
    }
    att.detach();
}

}  // namespace

void makeSchemaDatabases(const fs::path& dir, std::string* configPath, std::string* workPath)
{
    // The templates folder and the build flag are statics, so the scripts run once per process. A
    // throw during the build leaves the flag uninitialized, so the next call tries again.
    static TempDir templates("ostest-schema");
    static const bool built = [] {
        applyScripts(templates.file("config.fdb"), sourceDir() / "schema" / "config");
        applyScripts(templates.file("work.fdb"), sourceDir() / "schema" / "work");
        return true;
    }();
    (void)built;
    *configPath = (dir / "config.fdb").string();
    *workPath = (dir / "work.fdb").string();
    // copy_file with default options fails if the target exists, so dir must not already hold
    // config.fdb or work.fdb.
    fs::copy_file(templates.file("config.fdb"), *configPath);
    fs::copy_file(templates.file("work.fdb"), *workPath);
}

void connectSchemaDatabases(const fs::path& dir, db::Connections& conns)
{
    std::string config, work;
    makeSchemaDatabases(dir, &config, &work);
    conns.connectConfig(config, {});
    conns.selectAlias("Test", work);
    conns.connectWork();
}

void cutOtherAttachments(const std::string& database)
{
    fb::ConnectParams p;
    p.database = database;
    auto killer = fb::Attachment::attach(p);
    // Deleting rows of MON$ATTACHMENTS ends those attachments. Every one but this connection is
    // cut.
    killer.executeImmediate("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION",
                            fb::TxMode::Write);
}

}  // namespace os::test
