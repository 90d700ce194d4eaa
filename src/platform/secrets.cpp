/*
 * Password and secret primitives built on OpenSSL. PBKDF2-SHA256 hashes are stored as
 * scheme$iterations$salt$hash text, database passwords are eight letters derived from an HMAC of
 * the account name, and text is scrambled with AES-256-GCM under a key that HKDF derives from the
 * installation secret. The same base64 code serves the hash format, scrambled text and
 * generateSecret. SecretStore keeps key=value pairs: load refuses a file that group or others can
 * reach, and save writes a temporary file that it renames over the target.
 */
#include "platform/secrets.h"

#include <QString>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/kdf.h>
#include <openssl/core_names.h>
#include <openssl/params.h>
#include <openssl/rand.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace os::platform {

namespace {

// parseHash demands exactly these salt and hash sizes, so changing them makes every stored hash
// unparseable.
constexpr std::string_view kHashScheme = "pbkdf2-sha256";
constexpr std::size_t kSaltBytes = 16;
constexpr std::size_t kHashBytes = 32;

// Prefix of every scrambled text; it is also fed to GCM as authenticated data, so it must not
// change for existing texts.
constexpr std::string_view kScrambleMarker = "v1:";
// HKDF info input: a different value derives a different key, and existing scrambled texts would
// no longer decrypt.
constexpr std::string_view kScrambleInfo = "os-scramble-v1";
// The nonce is stored in front of the ciphertext and the tag right after it, in one blob.
constexpr std::size_t kNonceBytes = 12;
constexpr std::size_t kTagBytes = 16;
constexpr std::size_t kKeyBytes = 32;

constexpr char kB64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

const unsigned char* bytes(std::string_view s)
{
    return reinterpret_cast<const unsigned char*>(s.data());
}

// Clears key material when it goes out of scope.
template <std::size_t N>
struct SecureBytes {
    std::array<unsigned char, N> data{};
    ~SecureBytes() { OPENSSL_cleanse(data.data(), data.size()); }
};

// RAND_bytes takes an int count, so n must fit in int; a request for zero bytes does nothing and
// cannot fail.
void randomBytes(unsigned char* out, std::size_t n)
{
    if (n > 0 && RAND_bytes(out, static_cast<int>(n)) != 1)
        throw std::runtime_error("random number generator failed");
}

// Lets a stored value padded with trailing spaces parse the same as the unpadded one.
std::string_view trimTrailingBlanks(std::string_view s)
{
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}

// Base64 of data; with url set, '+' and '/' become '-' and '_' and no '=' padding is written.
// Every 3 bytes give 4 characters: for example, a 16-byte salt gives five full groups (20
// characters) plus one leftover byte (2 characters and "=="), 24 in all.
std::string encode(std::string_view data, bool url)
{
    std::string out;
    out.reserve((data.size() + 2) / 3 * 4);
    auto put = [&](unsigned v) {
        char c = kB64[v & 0x3F];
        if (url && c == '+')
            c = '-';
        else if (url && c == '/')
            c = '_';
        out.push_back(c);
    };
    std::size_t i = 0;
    for (; i + 3 <= data.size(); i += 3) {
        unsigned v = (unsigned(uint8_t(data[i])) << 16) | (unsigned(uint8_t(data[i + 1])) << 8)
                     | unsigned(uint8_t(data[i + 2]));
        put(v >> 18);
        put(v >> 12);
        put(v >> 6);
        put(v);
    }
    // One or two leftover bytes are shifted in with zero low bits, so they give 2 or 3 characters.
    std::size_t rest = data.size() - i;
    if (rest == 1) {
        unsigned v = unsigned(uint8_t(data[i])) << 16;
        put(v >> 18);
        put(v >> 12);
        if (!url)
            out += "==";
    } else if (rest == 2) {
        unsigned v = (unsigned(uint8_t(data[i])) << 16) | (unsigned(uint8_t(data[i + 1])) << 8);
        put(v >> 18);
        put(v >> 12);
        put(v >> 6);
        if (!url)
            out += '=';
    }
    return out;
}

// Decodes only the plain alphabet: the URL characters '-' and '_' give -1, so base64Decode rejects
// generateSecret's output.
int b64Value(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

// Strict PBKDF2 hash parser; nullopt for anything hashPassword would not write.
struct ParsedHash {
    int iterations = 0;
    std::string salt;
    std::string hash;
};

std::optional<ParsedHash> parseHash(std::string_view stored)
{
    stored = trimTrailingBlanks(stored);
    // The length cap is checked before splitting, so oversized input does no further work.
    if (stored.size() > kPasswordHashMaxLength)
        return std::nullopt;
    std::array<std::string_view, 4> parts;
    std::size_t n = 0;
    // Splits on '$' into at most four parts. The loop stops when no '$' is left, and a '$' after
    // the fourth part means a fifth, which is refused. For example, "a$b$c" leaves n at 3 and
    // fails the check below.
    while (n < parts.size()) {
        auto pos = stored.find('$');
        parts[n++] = stored.substr(0, pos);
        if (pos == std::string_view::npos) {
            stored = {};
            break;
        }
        stored.remove_prefix(pos + 1);
        if (n == parts.size())
            return std::nullopt;  // a fifth part
    }
    if (n != parts.size() || parts[0] != kHashScheme)
        return std::nullopt;

    const auto& it = parts[1];
    // Nine digits at most keeps the value inside int for from_chars. A leading zero is refused so
    // each count has one spelling, the one to_string writes in hashPassword.
    if (it.empty() || it.size() > 9 || it.front() == '0')
        return std::nullopt;
    ParsedHash h;
    // The end check refuses trailing characters; a negative count parses but falls below the
    // minimum.
    auto [end, ec] = std::from_chars(it.data(), it.data() + it.size(), h.iterations);
    if (ec != std::errc{} || end != it.data() + it.size() || h.iterations < kPasswordHashMinIterations
        || h.iterations > kPasswordHashMaxIterations)
        return std::nullopt;

    auto salt = base64Decode(parts[2]);
    auto hash = base64Decode(parts[3]);
    // Both fields must decode strictly and have exactly the sizes hashPassword writes: 16 salt
    // bytes and 32 hash bytes.
    if (!salt || salt->size() != kSaltBytes || !hash || hash->size() != kHashBytes)
        return std::nullopt;
    h.salt = std::move(*salt);
    h.hash = std::move(*hash);
    return h;
}

// Writes exactly kHashBytes to out, or throws, so a caller never compares an unfilled buffer.
void pbkdf2(std::string_view plain, std::string_view salt, int iterations, unsigned char* out)
{
    if (PKCS5_PBKDF2_HMAC(plain.data(), static_cast<int>(plain.size()), bytes(salt),
                          static_cast<int>(salt.size()), iterations, EVP_sha256(),
                          static_cast<int>(kHashBytes), out)
        != 1)
        throw std::runtime_error("password hashing failed");
}

void requireSecret(std::string_view secret)
{
    if (secret.empty())
        throw std::invalid_argument("the installation secret is not set");
}

// HKDF-SHA256 takes the installation secret as key material and kScrambleInfo as info, with no
// salt. The same secret always gives the same key, which is what lets descrambleText undo
// scrambleText.
void deriveScrambleKey(std::string_view secret, unsigned char* key)
{
    std::unique_ptr<EVP_KDF, decltype(&EVP_KDF_free)> kdf(EVP_KDF_fetch(nullptr, "HKDF", nullptr),
                                                          &EVP_KDF_free);
    if (!kdf)
        throw std::runtime_error("HKDF is not available");
    std::unique_ptr<EVP_KDF_CTX, decltype(&EVP_KDF_CTX_free)> ctx(EVP_KDF_CTX_new(kdf.get()),
                                                                  &EVP_KDF_CTX_free);
    if (!ctx)
        throw std::runtime_error("HKDF context failed");
    // A mutable array, because OSSL_PARAM_construct_utf8_string takes a non-const pointer; the
    // size 0 makes OpenSSL measure the string itself.
    char digest[] = "SHA256";
    OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, const_cast<char*>(secret.data()),
                                          secret.size()),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, const_cast<char*>(kScrambleInfo.data()),
                                          kScrambleInfo.size()),
        OSSL_PARAM_construct_end(),
    };
    if (EVP_KDF_derive(ctx.get(), key, kKeyBytes, params) != 1)
        throw std::runtime_error("key derivation failed");
}

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

CipherCtx newCipherCtx()
{
    CipherCtx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!ctx)
        throw std::runtime_error("cipher context failed");
    return ctx;
}

// The version marker is authenticated too, so a text cannot be moved to another format.
bool addMarkerAad(EVP_CIPHER_CTX* ctx, bool encrypt)
{
    int len = 0;
    auto fn = encrypt ? EVP_EncryptUpdate : EVP_DecryptUpdate;
    return fn(ctx, nullptr, &len, bytes(kScrambleMarker), static_cast<int>(kScrambleMarker.size())) == 1;
}

// A line break would split the entry when load reads it back; the view's explicit length of 3
// makes the NUL part of the search.
void checkKeyOrValue(const std::string& s, const char* what)
{
    if (s.find_first_of(std::string_view("\n\r\0", 3)) != std::string::npos)
        throw std::invalid_argument(std::string("secrets file ") + what
                                    + " must not contain a line break or NUL");
}

// Owns one descriptor and closes it when it goes out of scope. release hands ownership back, so a
// caller can close the descriptor itself and check the result.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    int release()
    {
        int f = fd_;
        fd_ = -1;
        return f;
    }

private:
    int fd_;
};

// Takes err explicitly because errno may be overwritten between the failing call and this message.
[[noreturn]] void throwFileError(const std::string& what, const std::filesystem::path& file, int err)
{
    throw std::runtime_error(what + " " + file.string() + ": " + std::generic_category().message(err));
}

}  // namespace

std::string base64Encode(std::string_view data)
{
    return encode(data, false);
}

// Strict decoding: the length must be a multiple of four, '=' may appear only as one or two final
// characters, and unused bits must be zero. For example, "QQ==" decodes to the single byte 'A',
// but "QR==" leaves 0x1000 in the low bits and is refused. Empty text decodes to an empty string.
std::optional<std::string> base64Decode(std::string_view text)
{
    if (text.size() % 4 != 0)
        return std::nullopt;
    std::size_t pad = 0;
    if (!text.empty() && text.back() == '=')
        pad = (text.size() >= 2 && text[text.size() - 2] == '=') ? 2 : 1;
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        bool last = i + 4 == text.size();
        std::size_t usable = last ? 4 - pad : 4;
        unsigned v = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            int d = 0;
            if (k < usable) {
                d = b64Value(text[i + k]);
                if (d < 0)
                    return std::nullopt;
            }
            v = (v << 6) | unsigned(d);
        }
        out.push_back(char((v >> 16) & 0xFF));
        if (usable > 2)
            out.push_back(char((v >> 8) & 0xFF));
        if (usable > 3)
            out.push_back(char(v & 0xFF));
        // Bits past the last byte must be zero, so each text has one decoding.
        if ((usable == 2 && (v & 0xFFFF) != 0) || (usable == 3 && (v & 0xFF) != 0))
            return std::nullopt;
    }
    return out;
}

// Draws a fresh random salt on every call, so one password hashes differently each time;
// verifyPassword reads the salt and count back from the text. The 32-byte hash encodes to 44
// characters ending in one '='.
std::string hashPassword(std::string_view plain, int iterations)
{
    if (iterations < kPasswordHashMinIterations || iterations > kPasswordHashMaxIterations)
        throw std::invalid_argument("password hash iteration count out of range");
    std::string salt(kSaltBytes, '\0');
    randomBytes(reinterpret_cast<unsigned char*>(salt.data()), salt.size());
    SecureBytes<kHashBytes> hash;
    pbkdf2(plain, salt, iterations, hash.data.data());
    std::string out(kHashScheme);
    out += '$';
    out += std::to_string(iterations);
    out += '$';
    out += base64Encode(salt);
    out += '$';
    out += base64Encode(std::string_view(reinterpret_cast<const char*>(hash.data.data()), kHashBytes));
    return out;
}

// Malformed stored text and any hashing failure yield false rather than an exception.
// CRYPTO_memcmp takes the same time wherever the bytes differ.
bool verifyPassword(std::string_view plain, std::string_view stored)
{
    auto parsed = parseHash(stored);
    if (!parsed)
        return false;
    try {
        SecureBytes<kHashBytes> hash;
        pbkdf2(plain, parsed->salt, parsed->iterations, hash.data.data());
        return CRYPTO_memcmp(hash.data.data(), parsed->hash.data(), kHashBytes) == 0;
    } catch (const std::exception&) {
        return false;
    }
}

bool isPasswordHash(std::string_view stored)
{
    return parseHash(stored).has_value();
}

// The name is trimmed and upper-cased first, so " alice" and "ALICE" get the same password. The
// same secret and name always give the same eight lowercase letters.
std::string deriveDbPassword(std::string_view accountName, std::string_view installationSecret)
{
    requireSecret(installationSecret);
    const QByteArray name = QString::fromUtf8(accountName.data(), qsizetype(accountName.size()))
                                .trimmed()
                                .toUpper()
                                .toUtf8();
    if (name.isEmpty())
        throw std::invalid_argument("the account name is empty");

    SecureBytes<EVP_MAX_MD_SIZE> mac;
    unsigned int macLen = 0;
    if (!HMAC(EVP_sha256(), installationSecret.data(), static_cast<int>(installationSecret.size()),
              reinterpret_cast<const unsigned char*>(name.constData()), std::size_t(name.size()),
              mac.data.data(), &macLen)
        || macLen != 32)
        throw std::runtime_error("password derivation failed");

    // Four MAC bytes per letter: the bias of 2^32 mod 26 is negligible.
    std::string out(8, 'a');
    // Letter i comes from MAC bytes 4i to 4i+3, read big-endian, so the eight letters use all 32
    // bytes. For example, bytes 00 00 00 1B give v = 27, and 27 % 26 = 1 gives 'b'.
    for (std::size_t i = 0; i < out.size(); ++i) {
        const unsigned char* p = mac.data.data() + 4 * i;
        uint32_t v = (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
        out[i] = char('a' + v % 26);
    }
    return out;
}

// Empty input returns empty text with no marker. Otherwise the result is the marker followed by
// base64 of nonce, ciphertext and tag.
std::string scrambleText(std::string_view plain, std::string_view installationSecret)
{
    requireSecret(installationSecret);
    if (plain.empty())
        return {};

    SecureBytes<kKeyBytes> key;
    deriveScrambleKey(installationSecret, key.data.data());

    // For example, 5 plaintext bytes need 12 + 5 + 16 = 33 blob bytes, which encode to 44
    // characters.
    std::string blob(kNonceBytes + plain.size() + kTagBytes, '\0');
    auto* nonce = reinterpret_cast<unsigned char*>(blob.data());
    auto* cipher = nonce + kNonceBytes;
    randomBytes(nonce, kNonceBytes);

    auto ctx = newCipherCtx();
    int len = 0;
    int total = 0;
    // The order is required: choose the cipher, set the 12-byte IV length, then supply the key and
    // nonce, then the authenticated marker, then the data.
    if (EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1
        || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, int(kNonceBytes), nullptr) != 1
        || EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, key.data.data(), nonce) != 1
        || !addMarkerAad(ctx.get(), true)
        || EVP_EncryptUpdate(ctx.get(), cipher, &len, bytes(plain), int(plain.size())) != 1)
        throw std::runtime_error("encryption failed");
    total = len;
    if (EVP_EncryptFinal_ex(ctx.get(), cipher + total, &len) != 1)
        throw std::runtime_error("encryption failed");
    total += len;
    // GCM produces as many ciphertext bytes as it is given plaintext bytes. The tag is written
    // right after the ciphertext, into the last 16 bytes of the blob.
    if (std::size_t(total) != plain.size()
        || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, int(kTagBytes), cipher + total) != 1)
        throw std::runtime_error("encryption failed");

    return std::string(kScrambleMarker) + base64Encode(blob);
}

// An empty secret throws, as in scrambleText. Every other failure returns the kDescrambleError
// text instead of throwing, so callers must compare against that value.
std::string descrambleText(std::string_view stored, std::string_view installationSecret)
{
    requireSecret(installationSecret);
    stored = trimTrailingBlanks(stored);
    if (stored.empty())
        return {};
    const std::string error(kDescrambleError);
    if (!stored.starts_with(kScrambleMarker))
        return error;
    auto blob = base64Decode(stored.substr(kScrambleMarker.size()));
    // A blob must hold more than nonce plus tag; scrambleText never writes an empty ciphertext, so
    // a blob that short is refused.
    if (!blob || blob->size() <= kNonceBytes + kTagBytes)
        return error;

    const auto* nonce = reinterpret_cast<const unsigned char*>(blob->data());
    const auto* cipher = nonce + kNonceBytes;
    const std::size_t cipherLen = blob->size() - kNonceBytes - kTagBytes;
    std::string plain(cipherLen, '\0');

    try {
        SecureBytes<kKeyBytes> key;
        deriveScrambleKey(installationSecret, key.data.data());
        auto ctx = newCipherCtx();
        int len = 0;
        auto* out = reinterpret_cast<unsigned char*>(plain.data());
        // The tag is set before DecryptFinal, which fails if the marker, nonce, ciphertext or tag
        // was altered. Plaintext already written is wiped before the error is returned.
        if (EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1
            || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, int(kNonceBytes), nullptr) != 1
            || EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, key.data.data(), nonce) != 1
            || !addMarkerAad(ctx.get(), false)
            || EVP_DecryptUpdate(ctx.get(), out, &len, cipher, int(cipherLen)) != 1
            || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, int(kTagBytes),
                                   const_cast<unsigned char*>(cipher + cipherLen))
                   != 1
            || EVP_DecryptFinal_ex(ctx.get(), out + len, &len) != 1) {
            OPENSSL_cleanse(plain.data(), plain.size());
            return error;
        }
    } catch (const std::exception&) {
        OPENSSL_cleanse(plain.data(), plain.size());
        return error;
    }
    return plain;
}

// URL-safe and unpadded; for example, 32 bytes give ten full groups (40 characters) plus 3
// characters for the last two bytes, 43 in all.
std::string generateSecret(std::size_t bytes)
{
    if (bytes == 0)
        throw std::invalid_argument("a secret needs at least one byte");
    std::string raw(bytes, '\0');
    randomBytes(reinterpret_cast<unsigned char*>(raw.data()), raw.size());
    std::string out = encode(raw, true);
    OPENSSL_cleanse(raw.data(), raw.size());
    return out;
}

// Rejection sampling: only bytes below 234 are used, so b % 26 is uniform; more random blocks are
// drawn until eight letters exist.
std::string generateLoginPassword()
{
    std::string out;
    while (out.size() < 8) {
        std::array<unsigned char, 16> buf{};
        randomBytes(buf.data(), buf.size());
        for (unsigned char b : buf) {
            // 234 = 9 * 26: rejecting the rest keeps every letter equally likely.
            if (b < 234 && out.size() < 8)
                out.push_back(char('a' + b % 26));
        }
        OPENSSL_cleanse(buf.data(), buf.size());
    }
    return out;
}

// Returns the 16-byte MD5 digest as 32 lowercase hex characters.
std::string md5Hex(std::string_view data)
{
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int len = 0;
    if (EVP_Digest(data.data(), data.size(), digest.data(), &len, EVP_md5(), nullptr) != 1 || len != 16)
        throw std::runtime_error("MD5 digest failed");
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(2 * len);
    for (unsigned int i = 0; i < len; ++i) {
        out.push_back(hex[digest[i] >> 4]);
        out.push_back(hex[digest[i] & 0x0F]);
    }
    return out;
}

// A missing file yields an empty store; any other open failure throws.
SecretStore SecretStore::load(const std::filesystem::path& file)
{
    SecretStore store;
    Fd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        if (errno == ENOENT)
            return store;
        throwFileError("cannot open secrets file", file, errno);
    }
    // Checked on the opened file itself, so a swap after the check changes nothing.
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        throwFileError("cannot inspect secrets file", file, errno);
    if (!S_ISREG(st.st_mode))
        throw std::runtime_error("secrets file " + file.string() + " is not a regular file");
    // Any group or other permission bit refuses the file outright; only the owner may have access.
    if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        throw std::runtime_error("secrets file " + file.string()
                                 + " is accessible by group or others; allow its owner only (chmod 600)");

    std::string text;
    std::array<char, 4096> buf{};
    // Reads until end of file, retrying a read interrupted by a signal.
    for (;;) {
        ssize_t n = ::read(fd.get(), buf.data(), buf.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throwFileError("cannot read secrets file", file, errno);
        }
        if (n == 0)
            break;
        text.append(buf.data(), std::size_t(n));
    }
    OPENSSL_cleanse(buf.data(), buf.size());

    std::size_t lineNo = 0;
    std::string_view rest = text;
    // Lines may end in LF or CRLF. Blank lines and lines starting with '#' are skipped. The first
    // '=' splits each line, so values may contain '='. A repeated key keeps its last value.
    while (!rest.empty()) {
        ++lineNo;
        auto eol = rest.find('\n');
        std::string_view line = rest.substr(0, eol);
        rest = eol == std::string_view::npos ? std::string_view{} : rest.substr(eol + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty() || line.front() == '#')
            continue;
        auto eq = line.find('=');
        // The line itself is never quoted: it may hold a secret.
        if (eq == std::string_view::npos || eq == 0)
            throw std::runtime_error("secrets file " + file.string() + ": line " + std::to_string(lineNo)
                                     + " is not key=value");
        store.values_.insert_or_assign(std::string(line.substr(0, eq)), std::string(line.substr(eq + 1)));
    }
    OPENSSL_cleanse(text.data(), text.size());
    return store;
}

std::optional<std::string> SecretStore::get(std::string_view key) const
{
    auto it = values_.find(key);
    if (it == values_.end())
        return std::nullopt;
    return it->second;
}

// These rules keep every key readable by load: no '=' (load splits at the first one), no leading
// '#' (load skips that line as a comment) and no line break.
void SecretStore::set(std::string key, std::string value)
{
    if (key.empty())
        throw std::invalid_argument("secrets file key is empty");
    if (key.find('=') != std::string::npos || key.front() == '#')
        throw std::invalid_argument("secrets file key must not contain '=' or start with '#'");
    checkKeyOrValue(key, "key");
    checkKeyOrValue(value, "value");
    values_.insert_or_assign(std::move(key), std::move(value));
}

// Writes one key=value line per entry to a temporary file in the target's folder, syncs it and
// renames it over the target. Readers therefore see either the old file or the whole new one.
void SecretStore::save(const std::filesystem::path& file) const
{
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec))
        throw std::runtime_error("folder of secrets file " + file.string() + " does not exist");

    std::string text;
    for (const auto& [k, v] : values_) {
        text += k;
        text += '=';
        text += v;
        text += '\n';
    }

    // Created in the same folder, so the rename stays on one filesystem and replaces the file in
    // one step.
    std::string tmpName = (folder / (file.filename().string() + ".tmpXXXXXX")).string();
    // mkstemp creates the file with mode 0600 and a name no one else holds.
    Fd fd(::mkstemp(tmpName.data()));
    if (fd.get() < 0)
        throwFileError("cannot create a temporary file for secrets file", file, errno);
    // errno is saved first because cleanse, close and unlink may change it. The temporary file is
    // removed so that no partial copy is left behind.
    auto fail = [&](const char* what) {
        int err = errno;
        OPENSSL_cleanse(text.data(), text.size());
        ::close(fd.release());
        ::unlink(tmpName.c_str());
        throwFileError(what, file, err);
    };
    if (::fchmod(fd.get(), S_IRUSR | S_IWUSR) != 0)
        fail("cannot set the mode of secrets file");
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd.get(), text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail("cannot write secrets file");
        }
        done += std::size_t(n);
    }
    OPENSSL_cleanse(text.data(), text.size());
    if (::fsync(fd.get()) != 0)
        fail("cannot write secrets file");
    // The result of close is checked, since a delayed write error can show up there. release keeps
    // Fd from closing the descriptor a second time.
    if (::close(fd.release()) != 0) {
        int err = errno;
        ::unlink(tmpName.c_str());
        throwFileError("cannot write secrets file", file, err);
    }
    if (::rename(tmpName.c_str(), file.c_str()) != 0) {
        int err = errno;
        ::unlink(tmpName.c_str());
        throwFileError("cannot replace secrets file", file, err);
    }
    // Make the rename itself durable; a failure here leaves a valid file either way.
    Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0)
        ::fsync(dir.get());
}

}  // namespace os::platform
