#pragma once
#include <filesystem>
#include <string>

namespace os::test {

// A fresh folder under the system temp folder, removed when the object dies.
class TempDir {
public:
    explicit TempDir(const std::string& prefix = "ostest");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// Source tree root (set by CMake for every test).
std::filesystem::path sourceDir();
std::filesystem::path binaryDir();

}  // namespace os::test
