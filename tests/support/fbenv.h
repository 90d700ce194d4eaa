#pragma once

#include <string>

namespace os::test {

// Every test process gets a private embedded configuration (SuperClassic, own
// lock folder) before its first Firebird call, so that several processes can
// share database files.
const std::string& embeddedConfigDir();

// The private server of the test run: the one scripts/test.sh started
// (OS_TEST_FB_HOST, OS_TEST_FB_PASSWORD), or one started for this process.
struct ServerInfo {
    std::string host;      // "127.0.0.1/PORT"
    std::string password;  // SYSDBA
};
const ServerInfo& privateServer();

}  // namespace os::test
