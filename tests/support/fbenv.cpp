/*
 * Prepares Firebird for test processes. An embedded configuration folder per process is set up
 * before main and passed to child processes through the environment. A private server is taken
 * from environment variables, or started through scripts/fbserver.sh and stopped at exit.
 * Function-local statics hold both results, so each is built at most once per process.
 */
#include "support/fbenv.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "support/testenv.h"

namespace fs = std::filesystem;

namespace os::test {

namespace {

const char* kFbLib = "/usr/lib/x86_64-linux-gnu/firebird/3.0";

std::string makeEmbeddedConfig()
{
    // A child that inherits the folder returns here without registering the cleanup, so only the
    // process that created the folder removes it.
    if (const char* preset = std::getenv("OS_TEST_FB_CONFIG"))
        return preset;
    const fs::path dir = fs::temp_directory_path() / ("ostest-fbconf-" + std::to_string(::getpid()));
    fs::create_directories(dir / "lock");
    for (const char* f : {"plugins", "intl", "firebird.msg", "plugins.conf"}) {
        std::error_code ec;
        // Link errors, such as a link that already exists, are ignored.
        fs::create_symlink(fs::path(kFbLib) / f, dir / f, ec);
    }
    std::ofstream(dir / "firebird.conf") << "ServerMode = SuperClassic\nUdfAccess = None\n";
    std::ofstream(dir / "databases.conf") << "";
    ::setenv("FIREBIRD", dir.c_str(), 1);
    ::setenv("FIREBIRD_LOCK", (dir / "lock").c_str(), 1);
    // Children (helper processes) inherit it through the environment.
    ::setenv("OS_TEST_FB_CONFIG", dir.c_str(), 1);
    // The exit handler reads the folder from the environment rather than capturing it.
    std::atexit([] {
        if (const char* d = std::getenv("OS_TEST_FB_CONFIG_OWNED")) {
            std::error_code ec;
            fs::remove_all(d, ec);
        }
    });
    ::setenv("OS_TEST_FB_CONFIG_OWNED", dir.c_str(), 1);
    return dir.string();
}

// Runs before main: the library reads FIREBIRD once.
const std::string& configAtStart = embeddedConfigDir();

// Empty unless this process started its own server, in which case stopOwnServer does nothing.
std::string ownServerDir;

void stopOwnServer()
{
    if (ownServerDir.empty())
        return;
    const std::string cmd = (sourceDir() / "scripts/fbserver.sh").string() + " stop '" + ownServerDir + "'";
    // The script's result is ignored, and the folder is removed either way.
    [[maybe_unused]] int rc = std::system(cmd.c_str());
    std::error_code ec;
    fs::remove_all(ownServerDir, ec);
}

}  // namespace

const std::string& embeddedConfigDir()
{
    static const std::string dir = makeEmbeddedConfig();
    return dir;
}

const ServerInfo& privateServer()
{
    static const ServerInfo info = [] {
        const char* host = std::getenv("OS_TEST_FB_HOST");
        const char* pass = std::getenv("OS_TEST_FB_PASSWORD");
        // Both variables are needed. If either is missing, this process starts its own server.
        if (host && pass)
            return ServerInfo{host, pass};
        // The port follows the pid and lies in 20000–39999: pid 123456 gives 20000 + 123456 %
        // 20000 = 23456.
        const int port = 20000 + ::getpid() % 20000;
        ownServerDir = (fs::temp_directory_path() / ("ostest-fbsrv-" + std::to_string(::getpid()))).string();
        const std::string password = "t" + std::to_string(::getpid());
        const std::string cmd = (sourceDir() / "scripts/fbserver.sh").string() + " start '" + ownServerDir + "' " +
                                std::to_string(port) + " " + password;
        // A throw from the static's initializer leaves it uninitialized, so the next call tries to
        // start the server again.
        if (std::system(cmd.c_str()) != 0)
            throw std::runtime_error("cannot start the private Firebird server");
        // The stop is registered only after the start succeeded.
        std::atexit(stopOwnServer);
        return ServerInfo{"127.0.0.1/" + std::to_string(port), password};
    }();
    return info;
}

}  // namespace os::test
