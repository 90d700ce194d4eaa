#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "updates/infoclient.h"

namespace os::admin {

// The version server of an installation. It answers "CHECK", "VERSN",
// "GETF" and "GETS" (the file's signature) from a folder that holds, for
// each module, a subfolder named by its number with the official file, its
// detached Ed25519 signature (file + ".sig") and the text file "official"
// ("version=a.b.c.d" and "file=NAME" lines).
class VersionServer {
public:
    using Log = std::function<void(const std::string&)>;

    VersionServer(std::filesystem::path dir, Log log);
    ~VersionServer();
    VersionServer(const VersionServer&) = delete;
    VersionServer& operator=(const VersionServer&) = delete;

    // Opens the listening socket; port 0 lets the system choose. Returns the
    // port. Throws std::runtime_error.
    int listen(const std::string& address, int port);
    // Serves connections until stop becomes true.
    void serve(const std::atomic<bool>& stop);

    // The reply to one request; for "GETF" also the file whose bytes follow.
    updates::InfoRecord answer(const updates::InfoRecord& request, std::optional<std::filesystem::path>* fileToSend) const;

private:
    void handle(int fd, const std::atomic<bool>& stop) const;

    std::filesystem::path dir_;
    Log log_;
    int listenFd_ = -1;
};

// One module's official file as the folder describes it.
struct OfficialFile {
    std::string version;
    std::filesystem::path file;
    std::filesystem::path signature;
};
std::optional<OfficialFile> readOfficialFile(const std::filesystem::path& dir, int module);

// A new Ed25519 key pair: the private key written as PEM (owner-only) into
// keyFile; returns the public key as base64 of its 32 raw bytes.
std::string generateSigningKey(const std::filesystem::path& keyFile);

// Makes file the official file of a module in the server's folder, signed
// with the private key; version empty takes the file's own version stamp.
void publishOfficialFile(const std::filesystem::path& dir, int module, const std::string& version,
                         const std::filesystem::path& keyFile, const std::filesystem::path& file);

// The detached signature of a file (64 raw bytes) under a PEM private key.
std::string signFile(const std::filesystem::path& keyFile, const std::filesystem::path& file);

}  // namespace os::admin
