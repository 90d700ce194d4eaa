#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace os::platform {

// Login passwords are kept only as a salted PBKDF2-HMAC-SHA256 hash, one
// self-describing text: "pbkdf2-sha256$<iterations>$<salt b64>$<hash b64>".
// The text is at most kPasswordHashMaxLength characters long.
inline constexpr int kPasswordHashIterations = 200000;
inline constexpr int kPasswordHashMinIterations = 1000;
inline constexpr int kPasswordHashMaxIterations = 10000000;
inline constexpr std::size_t kPasswordHashMaxLength = 96;

// Throws std::invalid_argument when iterations is outside the accepted range.
std::string hashPassword(std::string_view plain, int iterations = kPasswordHashIterations);

// False for a wrong password and for any stored text that is not a hash made by
// hashPassword; never throws for bad input. Trailing blanks of the stored text
// (CHAR padding) are ignored.
bool verifyPassword(std::string_view plain, std::string_view stored);

// True when the text has the shape of a hash made by hashPassword.
bool isPasswordHash(std::string_view stored);

// The password of a person's server account: HMAC-SHA256 keyed with the
// installation secret over the trimmed, upper-cased account name, mapped to 8
// lower-case letters. Throws std::invalid_argument for an empty secret or name.
std::string deriveDbPassword(std::string_view accountName, std::string_view installationSecret);

// What descrambleText gives for anything that does not authenticate.
inline constexpr std::string_view kDescrambleError = "Error";

// Reversible storage of passwords the program must send on (e-mail, password
// parameters): "v1:" + base64(nonce | AES-256-GCM ciphertext | tag), the key
// derived from the installation secret. Empty text stays empty. Both throw
// std::invalid_argument for an empty secret.
std::string scrambleText(std::string_view plain, std::string_view installationSecret);
std::string descrambleText(std::string_view stored, std::string_view installationSecret);

// Random bytes as unpadded base64url text (43 characters for 32 bytes).
std::string generateSecret(std::size_t bytes = 32);

// A random password that fits the login field: 8 lower-case letters.
std::string generateLoginPassword();

std::string md5Hex(std::string_view data);

// Standard base64 with padding; decoding is strict (no blanks, no missing padding).
std::string base64Encode(std::string_view data);
std::optional<std::string> base64Decode(std::string_view text);

// The secrets of one installation, kept in a file only its owner may read:
// one "key=value" line each; blank lines and lines starting with '#' are skipped.
class SecretStore {
public:
    static constexpr std::string_view kSysPass = "sys_pass";
    static constexpr std::string_view kInstallationSecret = "installation_secret";
    static constexpr std::string_view kInitialUserPassword = "initial_user_password";

    // A missing file gives an empty store. Throws std::runtime_error when the
    // file is open to group or others, is not a regular file, cannot be read or
    // holds a line without '='.
    static SecretStore load(const std::filesystem::path& file);

    std::optional<std::string> get(std::string_view key) const;

    // Throws std::invalid_argument for an empty key, a key with '=' or starting
    // with '#', or a line break or NUL in key or value.
    void set(std::string key, std::string value);

    // Writes a temporary file (mode 0600) beside the target and renames it over
    // the target. The folder must exist. Throws std::runtime_error on failure.
    void save(const std::filesystem::path& file) const;

    bool empty() const { return values_.empty(); }

private:
    std::map<std::string, std::string, std::less<>> values_;
};

}  // namespace os::platform
