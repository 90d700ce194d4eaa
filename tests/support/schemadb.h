#pragma once

#include <filesystem>
#include <string>

namespace os::db {
class Connections;
}

namespace os::test {

// A configuration and a working database made from the schema scripts in dir
// (built once per process, then copied for each caller).
void makeSchemaDatabases(const std::filesystem::path& dir, std::string* configPath, std::string* workPath);

// Makes them in dir and connects both, the working one as the alias "Test".
void connectSchemaDatabases(const std::filesystem::path& dir, db::Connections& conns);

// Ends every attachment to the database but its own, as the server does when
// a connection is lost: their next call fails with the connection shut down.
void cutOtherAttachments(const std::string& database);

}  // namespace os::test
