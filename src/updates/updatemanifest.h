#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

namespace os::updates {

// What the maker signs for one official file: the module it belongs to, its
// version, its size and SHA-256. Signing this rather than the bare bytes
// keeps a signed file from being offered again as another module's file or
// as an "update" to an older version.
struct UpdateManifest {
    int module = -1;
    QString version;     // "a.b.c.d"
    std::int64_t size = 0;
    QByteArray sha256;   // 32 raw bytes

    // "module=N\nversion=A.B.C.D\nsize=N\nsha256=HEX\n": the signed bytes.
    QByteArray text() const;
    // Every line present and well formed, nothing else; else nullopt.
    static std::optional<UpdateManifest> parse(const QByteArray& text);
};

// Manifests longer than this are not ours.
inline constexpr int kMaxManifestSize = 1024;

// True when signature (64 raw bytes) is a valid Ed25519 signature of data
// under the public key (base64 of its 32 raw bytes).
bool verifyEd25519(const char* data, std::size_t size, const QByteArray& signature,
                   const QByteArray& publicKeyBase64);

// The manifest when its signature verifies under the public key.
std::optional<UpdateManifest> verifiedManifest(const QByteArray& text, const QByteArray& signature,
                                               const QByteArray& publicKeyBase64);

// A running SHA-256, fed as the bytes arrive.
class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;
    void add(const char* data, std::size_t size);
    QByteArray result();  // 32 raw bytes; the object is spent afterwards

private:
    void* ctx_;
};

// The SHA-256 of a file, read in pieces; empty when it cannot be read.
QByteArray sha256OfFile(const QString& path);

}  // namespace os::updates
