#pragma once

#include <filesystem>
#include <string>

namespace os::test {

// A configuration and a working database made from the schema scripts in dir
// (built once per process, then copied for each caller).
void makeSchemaDatabases(const std::filesystem::path& dir, std::string* configPath, std::string* workPath);

}  // namespace os::test
