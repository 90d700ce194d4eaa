/*
 * Builds, parses and checks the signed manifest of an update file, and hashes files with SHA-256,
 * all through OpenSSL's EVP interface. verifiedManifest verifies the Ed25519 signature over the
 * exact text bytes first, and only then does parse turn the four lines into fields. Sha256 wraps
 * one digest context that is fed in order with add and finished once with result. sha256OfFile
 * feeds it a file in 1 MiB reads.
 */
#include "updates/updatemanifest.h"

#include <QFile>
#include <QList>

#include <openssl/evp.h>

#include <cstring>
#include <memory>
#include <stdexcept>

#include "platform/sysutil.h"

namespace os::updates {

QByteArray UpdateManifest::text() const
{
    // Fields come in fixed order, one per line, each line ending in a newline, with the hash as
    // lowercase hex, so parse reads this layout back unchanged.
    return "module=" + QByteArray::number(module) + "\nversion=" + version.toLatin1() +
           "\nsize=" + QByteArray::number(qlonglong(size)) + "\nsha256=" + sha256.toHex() + '\n';
}

std::optional<UpdateManifest> UpdateManifest::parse(const QByteArray& text)
{
    // The final newline is required and then chopped, so four lines split into exactly four parts;
    // a missing newline fails here, and an extra one leaves an empty fifth part that fails the
    // count.
    if (text.size() > kMaxManifestSize || !text.endsWith('\n'))
        return std::nullopt;
    const QList<QByteArray> lines = text.chopped(1).split('\n');
    const char* keys[] = {"module=", "version=", "size=", "sha256="};
    if (lines.size() != 4)
        return std::nullopt;
    QByteArray values[4];
    for (int i = 0; i < 4; ++i) {
        // Keys must appear in exactly this order; the value is whatever follows the key,
        // untrimmed.
        if (!lines[i].startsWith(keys[i]))
            return std::nullopt;
        values[i] = lines[i].mid(qsizetype(std::strlen(keys[i])));
    }
    UpdateManifest m;
    bool okModule = false, okSize = false;
    m.module = values[0].toInt(&okModule);
    m.version = QString::fromLatin1(values[1]);
    m.size = values[2].toLongLong(&okSize);
    m.sha256 = QByteArray::fromHex(values[3]);
    // The hash must be exactly 64 hex digits that re-encode to the same digits ignoring case,
    // which rejects any character fromHex would skip. Size must be positive and the version must
    // parse as a file version.
    if (!okModule || !okSize || m.size <= 0 || values[3].size() != 64 || m.sha256.size() != 32 ||
        m.sha256.toHex() != values[3].toLower() || !platform::FileVersion::parse(m.version))
        return std::nullopt;
    return m;
}

bool verifyEd25519(const char* data, std::size_t size, const QByteArray& signature, const QByteArray& publicKeyBase64)
{
    // A wrong-length signature, or a key that is not strict base64 of 32 bytes, fails without
    // calling OpenSSL.
    if (signature.size() != 64)
        return false;
    const auto key = QByteArray::fromBase64Encoding(publicKeyBase64.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    if (!key || key.decoded.size() != 32)
        return false;
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                    reinterpret_cast<const unsigned char*>(key.decoded.constData()), 32),
        &EVP_PKEY_free);
    if (!pkey)
        return false;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // Ed25519 takes no separate digest, so the digest type is null and the one-shot
    // EVP_DigestVerify checks the whole message at once.
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1)
        return false;
    return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.constData()),
                            std::size_t(signature.size()), reinterpret_cast<const unsigned char*>(data), size) == 1;
}

std::optional<UpdateManifest> verifiedManifest(const QByteArray& text, const QByteArray& signature,
                                               const QByteArray& publicKeyBase64)
{
    // The size cap is checked before the signature, so an oversized text is never verified, and
    // parsing runs only on verified bytes.
    if (text.size() > kMaxManifestSize ||
        !verifyEd25519(text.constData(), std::size_t(text.size()), signature, publicKeyBase64))
        return std::nullopt;
    return UpdateManifest::parse(text);
}

// Throws when the context cannot be created or initialised; copying is deleted, so only one object
// frees the context.
Sha256::Sha256() : ctx_(EVP_MD_CTX_new())
{
    if (!ctx_ || EVP_DigestInit_ex(static_cast<EVP_MD_CTX*>(ctx_), EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 nije dostupan");
}

Sha256::~Sha256()
{
    EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(ctx_));
}

void Sha256::add(const char* data, std::size_t size)
{
    EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(ctx_), data, size);
}

QByteArray Sha256::result()
{
    unsigned char out[32];
    unsigned int len = 0;
    EVP_DigestFinal_ex(static_cast<EVP_MD_CTX*>(ctx_), out, &len);
    return QByteArray(reinterpret_cast<const char*>(out), int(len));
}

QByteArray sha256OfFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    Sha256 h;
    QByteArray chunk;
    // An empty read ends the loop both at end of file and on error, so the error check after it
    // tells the two apart.
    while (!(chunk = f.read(1 << 20)).isEmpty())
        h.add(chunk.constData(), std::size_t(chunk.size()));
    if (f.error() != QFileDevice::NoError)
        return {};
    return h.result();
}

}  // namespace os::updates
