#include "support/testenv.h"

#include <cstdlib>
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
