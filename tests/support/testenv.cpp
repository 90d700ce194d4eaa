#include "support/testenv.h"

#include <cstdlib>
#include <memory>
#include <random>
#include <stdexcept>

namespace os::test {

TempDir::TempDir(const std::string& prefix)
{
    std::random_device rd;
    auto base = std::filesystem::temp_directory_path();
    for (int i = 0; i < 100; ++i) {
        auto p = base / (prefix + "-" + std::to_string(rd()));
        if (std::filesystem::create_directory(p)) {
            path_ = p;
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir()
{
    std::error_code ec;
    if (!std::getenv("OS_KEEP_TEMP"))
        std::filesystem::remove_all(path_, ec);
}

namespace {

// Every test process gets settings of its own (ctest runs each test in its
// own process), so no test reads what another one stored. The folder goes
// when the process ends.
struct OwnSettingsFolder {
    std::unique_ptr<TempDir> dir;
    OwnSettingsFolder()
    {
        if (std::getenv("OS_SETTINGS_DIR"))
            return;
        dir = std::make_unique<TempDir>("os-test-settings");
        const std::string path = dir->path().string();
        ::setenv("OS_SETTINGS_DIR", path.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (path + "/config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (path + "/data").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (path + "/cache").c_str(), 1);
    }
};
const OwnSettingsFolder ownSettingsFolder;

}  // namespace

std::filesystem::path sourceDir()
{
    const char* s = std::getenv("OS_SOURCE_DIR");
    return s && *s ? s : OS_TEST_SOURCE_DIR;
}

std::filesystem::path binaryDir()
{
    const char* s = std::getenv("OS_BINARY_DIR");
    return s && *s ? s : OS_TEST_BINARY_DIR;
}

}  // namespace os::test
