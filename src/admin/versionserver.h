#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "updates/infoclient.h"

namespace os::admin {

struct VersionServerLimits {
    int maxClients = 100;
    std::chrono::milliseconds idle{30000};
};

// The version server of an installation. It answers "CHECK", "VERSN",
// "GETF" and "GETS" (the file's signed manifest) from a folder that holds,
// for each module, a subfolder named by its number with the official file,
// its manifest (file + ".manifest"), the manifest's detached Ed25519
// signature (file + ".manifest.sig") and the text file "official"
// ("version=a.b.c.d" and "file=NAME" lines).
//
// One thread serves every connection. At most maxClients are kept: a new one
// beyond that closes the connection idle the longest; a connection with no
// complete request for idle is closed.
class VersionServer {
public:
    using Log = std::function<void(const std::string&)>;
    using Limits = VersionServerLimits;

    VersionServer(std::filesystem::path dir, Log log, Limits limits = {});
    ~VersionServer();
    VersionServer(const VersionServer&) = delete;
    VersionServer& operator=(const VersionServer&) = delete;

    // Opens the listening socket; port 0 lets the system choose. Returns the
    // port. Throws std::runtime_error.
    int listen(const std::string& address, int port);
    // Serves connections until stop becomes true.
    void serve(const std::atomic<bool>& stop);

    // The reply to one request and what follows it on the connection: the
    // manifest after "GETS", the file's bytes after "GETF".
    struct Reply {
        updates::InfoRecord record;
        std::string trailing;
        std::optional<std::filesystem::path> file;
    };
    Reply answer(const updates::InfoRecord& request) const;

private:
    std::filesystem::path dir_;
    Log log_;
    Limits limits_;
    int listenFd_ = -1;
};

// One module's official file as the folder describes it.
struct OfficialFile {
    std::string version;
    std::filesystem::path file;
    std::filesystem::path manifest;
    std::filesystem::path manifestSignature;
};
std::optional<OfficialFile> readOfficialFile(const std::filesystem::path& dir, int module);

// A new Ed25519 key pair: the private key written as PEM (owner-only) into
// keyFile; returns the public key as base64 of its 32 raw bytes.
std::string generateSigningKey(const std::filesystem::path& keyFile);

// Makes file the official file of a module in the server's folder with its
// manifest signed by the private key; version empty takes the file's own
// version stamp.
void publishOfficialFile(const std::filesystem::path& dir, int module, const std::string& version,
                         const std::filesystem::path& keyFile, const std::filesystem::path& file);

// The detached signature (64 raw bytes) of bytes, or of a file's bytes (the
// official copies on a file share), under a PEM private key.
std::string signBytes(const std::filesystem::path& keyFile, const std::string& bytes);
std::string signFile(const std::filesystem::path& keyFile, const std::filesystem::path& file);

}  // namespace os::admin
