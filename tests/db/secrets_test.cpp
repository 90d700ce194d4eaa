/*
 * Tests the secret helpers. These cover salted PBKDF2-SHA256 password hashes stored as
 * "scheme$iterations$salt$hash", an eight-letter server account password derived from an account
 * name and an installation secret, and authenticated reversible scrambling marked "v1:". They also
 * cover MD5 and base64 helpers, random generators, and SecretStore, a key=value file that may be
 * open to its owner only. Hash tests create a stored text at the fast count and then replace
 * single parts through hashParts and join, probing isPasswordHash and verifyPassword separately.
 * Each SecretStore test works in its own temporary folder and sets file modes directly with chmod.
 */
#include "platform/secrets.h"
#include "support/testenv.h"

#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

using namespace os::platform;

// 1000 is accepted while 999 is rejected as below the minimum, so this is the cheapest count that
// still gives a well-formed hash.
constexpr int kFast = 1000;  // the default count is slow on purpose

// Splits "scheme$iter$salt$hash" into its four parts.
std::vector<std::string> hashParts(const std::string& stored)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        // Every "$" splits, so a text with an extra part gives five pieces and one with no "$"
        // gives one; callers check the size before indexing. On the last piece pos is npos, pos -
        // start wraps to a huge count, and substr takes the rest of the string.
        auto pos = stored.find('$', start);
        parts.push_back(stored.substr(start, pos - start));
        if (pos == std::string::npos)
            return parts;
        start = pos + 1;
    }
}

// Uses exactly the first four parts; any further parts are dropped.
std::string join(const std::vector<std::string>& p)
{
    return p[0] + "$" + p[1] + "$" + p[2] + "$" + p[3];
}

// Same length, still valid base64, different bytes.
std::string flipFirst(std::string s)
{
    // Any first character other than 'A' becomes 'A', so the result always differs from the input.
    s[0] = s[0] == 'A' ? 'B' : 'A';
    return s;
}

// ---- password hashes ----

TEST(PasswordHash, RoundTripAndWrongPassword)
{
    struct Case {
        std::string plain;
        std::string wrong;
    };
    // Each wrong password differs by letter case, one dropped or added character, or an accent,
    // including an empty password against a single space.
    const std::vector<Case> cases = {
        {"lozinka", "Lozinka"},
        {"12345678", "1234567"},
        {"", " "},
        {"čćđšž", "cćđšž"},
        {"abc", "abc "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.plain);
        const std::string stored = hashPassword(c.plain, kFast);
        // The prefix shows the scheme name followed by the count in decimal, here kFast.
        EXPECT_TRUE(stored.starts_with("pbkdf2-sha256$1000$")) << stored;
        // The whole stored text must fit kPasswordHashMaxLength, the width of the column that
        // holds it.
        EXPECT_LE(stored.size(), kPasswordHashMaxLength);
        EXPECT_TRUE(isPasswordHash(stored));
        EXPECT_TRUE(verifyPassword(c.plain, stored));
        EXPECT_FALSE(verifyPassword(c.wrong, stored));
    }
}

TEST(PasswordHash, SaltMakesEachHashDifferent)
{
    const auto a = hashPassword("lozinka", kFast);
    const auto b = hashPassword("lozinka", kFast);
    // The random salt makes two hashes of one password differ; each still verifies because its
    // salt travels inside the stored text.
    EXPECT_NE(a, b);
    EXPECT_TRUE(verifyPassword("lozinka", a));
    EXPECT_TRUE(verifyPassword("lozinka", b));
}

TEST(PasswordHash, DefaultCountIsTheSlowOne)
{
    const auto stored = hashPassword("lozinka");
    // Part 1 is the iteration count; without an explicit count hashPassword writes 200000.
    EXPECT_EQ(hashParts(stored)[1], "200000");
    EXPECT_TRUE(verifyPassword("lozinka", stored));
}

TEST(PasswordHash, LongestCountStillFitsTheColumnWidth)
{
    auto p = hashParts(hashPassword("x", kFast));
    // Only the count is replaced, with the largest allowed value, giving the longest possible
    // count field while salt and hash keep their real lengths.
    p[1] = std::to_string(kPasswordHashMaxIterations);
    EXPECT_TRUE(isPasswordHash(join(p)));
    EXPECT_LE(join(p).size(), kPasswordHashMaxLength);
}

TEST(PasswordHash, CharPaddingOfTheColumnIsIgnored)
{
    const auto stored = hashPassword("lozinka", kFast);
    // Trailing blanks, as a fixed-width character column adds them, must not make verification
    // fail.
    EXPECT_TRUE(verifyPassword("lozinka", stored + "    "));
}

TEST(PasswordHash, MalformedOrTamperedStoredTextIsRejected)
{
    const std::string plain = "lozinka";
    const auto good = hashParts(hashPassword(plain, kFast));
    // ASSERT stops the test here, because with() and the cases below index good[0] to good[3].
    ASSERT_EQ(good.size(), 4u);
    // Copies good and replaces one part, so each case differs from a real hash in exactly one
    // field.
    auto with = [&](std::size_t i, std::string v) {
        auto p = good;
        p[i] = std::move(v);
        return join(p);
    };
    // Tampered texts keep their shape; only the recomputed hash tells them apart.
    struct Case {
        const char* what;
        std::string stored;
        bool wellFormed;
    };
    // Cases marked false must fail isPasswordHash; cases marked true keep a valid shape and can
    // fail only at verification. The count must be plain decimal within the range, with no sign,
    // leading zero or blank. "count changed" to 1001 is well-formed yet fails, because the stored
    // hash was computed with 1000 rounds.
    const std::vector<Case> cases = {
        {"empty", "", false},
        {"plain text as stored before hashing", plain, false},
        {"other scheme", with(0, "pbkdf2-sha1"), false},
        {"count zero", with(1, "0"), false},
        {"count below minimum", with(1, "999"), false},
        {"count above maximum", with(1, std::to_string(kPasswordHashMaxIterations + 1)), false},
        {"count huge", with(1, "99999999999999999999"), false},
        {"count negative", with(1, "-1000"), false},
        {"count with leading zero", with(1, "01000"), false},
        {"count not a number", with(1, "abc"), false},
        {"count with blank", with(1, " 1000"), false},
        {"salt not base64", with(2, "!!!!"), false},
        {"salt too short", with(2, base64Encode("12345678")), false},
        {"hash too short", with(3, base64Encode("0123456789abcdef")), false},
        {"hash missing", good[0] + "$" + good[1] + "$" + good[2], false},
        {"extra part", join(good) + "$x", false},
        {"leading blank", " " + join(good), false},
        {"only separators", "$$$", false},
        {"count changed", with(1, "1001"), true},
        {"salt tampered", with(2, flipFirst(good[2])), true},
        {"hash tampered", with(3, flipFirst(good[3])), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(isPasswordHash(c.stored), c.wellFormed);
        // Every case, well-formed or not, must reject the correct password.
        EXPECT_FALSE(verifyPassword(plain, c.stored));
    }
}

TEST(PasswordHash, IterationCountOutOfRangeIsRefused)
{
    // -1 and 0 reach the same range check as the near misses and throw invalid_argument instead of
    // producing a hash.
    for (int n : {-1, 0, kPasswordHashMinIterations - 1, kPasswordHashMaxIterations + 1}) {
        SCOPED_TRACE(n);
        EXPECT_THROW(hashPassword("x", n), std::invalid_argument);
    }
}

// ---- server account password ----

TEST(DeriveDbPassword, KnownValuesStayTheSame)
{
    // Changing these locks every person out of the server account already made.
    EXPECT_EQ(deriveDbPassword("ANA", "tajna-instalacije"), "wdtnjrum");
    // The second name contains a non-ASCII letter, so its result is fixed as well.
    EXPECT_EQ(deriveDbPassword("Željko", "tajna-instalacije"), "wjqadclq");
}

TEST(DeriveDbPassword, AccountNameCaseAndPaddingDoNotMatter)
{
    // All four spellings must give the same password as "PERA", so letter case and surrounding
    // blanks in the name have no effect.
    const auto expected = deriveDbPassword("PERA", "s");
    for (const char* name : {"pera", "Pera", "PERA   ", " pera"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(deriveDbPassword(name, "s"), expected);
    }
}

TEST(DeriveDbPassword, SecretAndNameBothMatter)
{
    EXPECT_NE(deriveDbPassword("PERA", "secret-1"), deriveDbPassword("PERA", "secret-2"));
    // Changing either input alone, even one letter of the name, must change the result.
    EXPECT_NE(deriveDbPassword("PERA", "secret-1"), deriveDbPassword("PERO", "secret-1"));
}

TEST(DeriveDbPassword, EightLowerCaseLetters)
{
    const std::string secret = generateSecret();
    // Names range from one letter to long, and include a non-ASCII letter and a digit; every
    // result is still exactly eight letters a to z.
    for (const char* name : {"A", "SYSDBA", "KORISNIK_SA_DUGIM_IMENOM", "ŽIKA", "X1"}) {
        SCOPED_TRACE(name);
        const auto p = deriveDbPassword(name, secret);
        // ASSERT keeps the per-character loop from running on a result of the wrong size.
        ASSERT_EQ(p.size(), 8u);
        for (char c : p)
            EXPECT_TRUE(c >= 'a' && c <= 'z') << p;
    }
}

TEST(DeriveDbPassword, EmptySecretOrNameIsRefused)
{
    // A name of only blanks is refused like an empty one, so trimming happens before the emptiness
    // check.
    EXPECT_THROW(deriveDbPassword("PERA", ""), std::invalid_argument);
    EXPECT_THROW(deriveDbPassword("", "s"), std::invalid_argument);
    EXPECT_THROW(deriveDbPassword("   ", "s"), std::invalid_argument);
}

// ---- reversible storage ----

TEST(ScrambleText, RoundTrip)
{
    const std::string secret = generateSecret();
    // The texts cover one byte, multi-byte UTF-8, the "=", "$" and newline characters, a long text
    // and an embedded NUL. The NUL case uses the length constructor so the string does not end at
    // it.
    const std::vector<std::string> texts = {
        "a",
        "lozinka",
        "123456789012345",
        "čćđšž ČĆĐŠŽ",
        "with=equals$and\nnewline",
        std::string(1000, 'x'),
        std::string("nul\0inside", 10),
    };
    for (const auto& t : texts) {
        SCOPED_TRACE(t);
        const auto stored = scrambleText(t, secret);
        // Every stored form starts with the "v1:" marker, which descrambleText requires, as the
        // marker cases below show.
        EXPECT_TRUE(stored.starts_with("v1:")) << stored;
        if (t.size() >= 6) {  // a shorter text may turn up in base64 by chance
            EXPECT_EQ(stored.find(t), std::string::npos);
        }
        EXPECT_EQ(descrambleText(stored, secret), t);
    }
}

TEST(ScrambleText, EmptyStaysEmpty)
{
    // Empty maps to empty both ways, with no marker, so an empty column stays empty.
    EXPECT_EQ(scrambleText("", "s"), "");
    EXPECT_EQ(descrambleText("", "s"), "");
}

TEST(ScrambleText, SameTextScramblesDifferentlyEachTime)
{
    // Scrambling one text twice gives different output, so each call mixes in fresh randomness.
    EXPECT_NE(scrambleText("lozinka", "s"), scrambleText("lozinka", "s"));
}

TEST(ScrambleText, CharPaddingOfTheColumnIsIgnored)
{
    // Trailing column padding is stripped before decoding.
    EXPECT_EQ(descrambleText(scrambleText("lozinka", "s") + "   ", "s"), "lozinka");
}

TEST(ScrambleText, AnythingThatDoesNotAuthenticateGivesError)
{
    const std::string secret = "tajna";
    const std::string good = scrambleText("lozinka", secret);
    // The stored text without its three-character "v1:" marker.
    const std::string body = good.substr(3);
    // Offsets include the three marker characters: 4 falls in the nonce, 3 + 16 in what the case
    // calls ciphertext, and size - 5 in the trailing tag.
    auto tamperedAt = [&](std::size_t i) {
        std::string s = good;
        s[i] = s[i] == 'A' ? 'B' : 'A';
        return s;
    };
    struct Case {
        const char* what;
        std::string stored;
        std::string secret;
    };
    // Every failure returns the literal text "Error" rather than throwing, from a wrong key to the
    // old shifted form. Input that is already "Error" gives the same result, so callers see one
    // sentinel value.
    const std::vector<Case> cases = {
        {"wrong key", good, "druga-tajna"},
        {"nonce tampered", tamperedAt(4), secret},
        {"ciphertext tampered", tamperedAt(3 + 16), secret},
        {"tag tampered", tamperedAt(good.size() - 5), secret},
        {"truncated", good.substr(0, good.size() - 4), secret},
        {"no marker", body, secret},
        {"other marker", "v2:" + body, secret},
        {"marker only", "v1:", secret},
        {"not base64", "v1:!!!!", secret},
        {"too short for nonce and tag", "v1:" + base64Encode(std::string(28, 'x')), secret},
        {"old shifted form", "lozinka00000006", secret},
        {"garbage", "Error", secret},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(descrambleText(c.stored, c.secret), "Error");
    }
}

TEST(ScrambleText, EmptySecretIsRefused)
{
    EXPECT_THROW(scrambleText("lozinka", ""), std::invalid_argument);
    // The empty secret is refused when descrambling too, even for a text that would otherwise
    // decode.
    EXPECT_THROW(descrambleText(scrambleText("lozinka", "s"), ""), std::invalid_argument);
}

// ---- digests, encodings, random texts ----

TEST(Md5Hex, KnownVectors)
{
    struct Case {
        std::string in;
        const char* hex;
    };
    // Empty input has its own fixed digest, and the output is lower-case hex.
    const std::vector<Case> cases = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(md5Hex(c.in), c.hex);
    }
}

TEST(Base64, KnownVectorsBothWays)
{
    struct Case {
        std::string plain;
        const char* b64;
    };
    // The vectors cover two "=", one "=" and no padding, and the last one uses the "+" and "/"
    // characters of the standard alphabet.
    const std::vector<Case> cases = {
        {"", ""},           {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"\xfb\xff", "+/8="},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.b64);
        EXPECT_EQ(base64Encode(c.plain), c.b64);
        EXPECT_EQ(base64Decode(c.b64), c.plain);
    }
}

TEST(Base64, EveryByteRoundTrips)
{
    // All 256 byte values, including NUL and high bytes, must survive the round trip.
    std::string all;
    for (int i = 0; i < 256; ++i)
        all.push_back(char(i));
    EXPECT_EQ(base64Decode(base64Encode(all)), all);
}

TEST(Base64, MalformedTextIsRejected)
{
    // Rejected forms include lengths that are not a multiple of four and padding in the middle or
    // longer than two. Also rejected are non-zero leftover bits before padding ("Zh==", "Zm9="),
    // blanks or newlines, and the URL-safe "-" and "_".
    for (const char* bad : {"Zg", "Zg=", "Z===", "====", "=Zm9", "Zm=v", "Zm9v====", "Zh==", "Zm9=",
                            "Zm 9v", "Zm9v\n", "Zm9-", "Zm9_"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(base64Decode(bad).has_value());
    }
}

TEST(GenerateSecret, Base64UrlOfTheAskedLength)
{
    struct Case {
        std::size_t bytes;
        std::size_t chars;
    };
    // Without padding, n bytes take ceil(4n/3) characters: 32 bytes give 43 characters, 16 give 22
    // and 1 gives 2.
    for (const auto& c : std::vector<Case>{{32, 43}, {1, 2}, {2, 3}, {3, 4}, {16, 22}}) {
        SCOPED_TRACE(c.bytes);
        const auto s = generateSecret(c.bytes);
        EXPECT_EQ(s.size(), c.chars);
        EXPECT_EQ(s.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
                  std::string::npos)
            << s;
    }
    // Two default-size secrets differ, and asking for zero bytes is refused.
    EXPECT_NE(generateSecret(), generateSecret());
    EXPECT_THROW(generateSecret(0), std::invalid_argument);
}

TEST(GenerateLoginPassword, FitsTheLoginField)
{
    const auto p = generateLoginPassword();
    // Eight lower-case ASCII letters, the same shape deriveDbPassword returns.
    ASSERT_EQ(p.size(), 8u);
    EXPECT_EQ(p.find_first_not_of("abcdefghijklmnopqrstuvwxyz"), std::string::npos) << p;
    EXPECT_NE(generateLoginPassword(), generateLoginPassword());
}

// ---- secrets file ----

class SecretStoreTest : public ::testing::Test {
protected:
    // dir is declared before file, and members initialize in declaration order, so dir.path()
    // already exists when file is built.
    os::test::TempDir dir{"secrets"};
    std::filesystem::path file = dir.path() / "secrets.conf";

    void writeRaw(const std::string& text, mode_t mode)
    {
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before chmod sets the mode.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
        ASSERT_EQ(::chmod(file.c_str(), mode), 0);
    }

    mode_t modeOf(const std::filesystem::path& p)
    {
        struct stat st {};
        EXPECT_EQ(::stat(p.c_str(), &st), 0);
        // Masking with 07777 drops the file type bits and keeps the permission, setuid, setgid and
        // sticky bits.
        return st.st_mode & 07777;
    }
};

TEST_F(SecretStoreTest, MissingFileIsAnEmptyStore)
{
    // A file that does not exist loads as an empty store rather than throwing.
    auto store = SecretStore::load(file);
    EXPECT_TRUE(store.empty());
    EXPECT_FALSE(store.get(SecretStore::kSysPass).has_value());
}

TEST_F(SecretStoreTest, SaveAndLoadRoundTripWithOwnerOnlyMode)
{
    SecretStore store;
    // The key constants are string_view, so they are converted explicitly to the std::string that
    // set takes.
    store.set(std::string(SecretStore::kSysPass), "masterkey");
    store.set(std::string(SecretStore::kInstallationSecret), generateSecret());
    store.set(std::string(SecretStore::kInitialUserPassword), "pocetna");
    // A value ending in "=" and an empty value must both come back unchanged after save and load.
    store.set("padded", "Zm8=");
    store.set("blank", "");
    store.set(std::string(SecretStore::kSysPass), "changed");  // last value wins
    store.save(file);

    // The saved file has mode 0600: read and write for the owner only.
    EXPECT_EQ(modeOf(file), 0600u);
    auto loaded = SecretStore::load(file);
    for (auto key : {SecretStore::kSysPass, SecretStore::kInstallationSecret,
                     SecretStore::kInitialUserPassword, std::string_view("padded"), std::string_view("blank")}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(loaded.get(key), store.get(key));
    }
    EXPECT_EQ(loaded.get(SecretStore::kSysPass), "changed");
    EXPECT_FALSE(loaded.get("missing").has_value());

    // Only the file itself remains: the temporary was renamed, not left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST_F(SecretStoreTest, SaveReplacesAnOpenFileWithAnOwnerOnlyOne)
{
    writeRaw("sys_pass=old\n", 0644);
    // With umask 0 nothing narrows the mode at creation, yet the old 0644 file must still end up
    // at 0600 with the new value.
    const mode_t old = ::umask(0);
    SecretStore store;
    store.set("sys_pass", "new");
    store.save(file);
    ::umask(old);
    EXPECT_EQ(modeOf(file), 0600u);
    EXPECT_EQ(SecretStore::load(file).get("sys_pass"), "new");
}

TEST_F(SecretStoreTest, FileOpenToGroupOrOthersIsRefused)
{
    struct Case {
        mode_t mode;
        bool accepted;
    };
    for (const auto& c : std::vector<Case>{
             {0600, true}, {0400, true}, {0644, false}, {0640, false}, {0604, false}, {0620, false}, {0602, false}}) {
        SCOPED_TRACE(c.mode);
        writeRaw("sys_pass=x\n", c.mode);
        if (c.accepted) {
            EXPECT_EQ(SecretStore::load(file).get("sys_pass"), "x");
            continue;
        }
        try {
            SecretStore::load(file);
            ADD_FAILURE() << "loaded";
        } catch (const std::runtime_error& e) {
            // The error names the file path.
            EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos) << e.what();
        }
    }
}

TEST_F(SecretStoreTest, ReadsCommentsBlankLinesAndCrLf)
{
    // Comment lines and blank lines are skipped and a trailing CR is dropped. Only the first "="
    // separates key from value, so "a=b" stays the whole value.
    writeRaw("# installation secrets\n\nsys_pass=a=b\r\ninstallation_secret=s\n", 0600);
    auto store = SecretStore::load(file);
    EXPECT_EQ(store.get("sys_pass"), "a=b");
    EXPECT_EQ(store.get("installation_secret"), "s");
    EXPECT_FALSE(store.get("# installation secrets").has_value());
}

TEST_F(SecretStoreTest, MalformedLineIsRefusedWithoutQuotingIt)
{
    // The second line has no "="; the message must give its line number but not its text, since
    // that text may be a secret.
    writeRaw("sys_pass=x\nmasterkey\n", 0600);
    try {
        SecretStore::load(file);
        FAIL() << "loaded";
    } catch (const std::runtime_error& e) {
        const std::string msg = e.what();
        EXPECT_NE(msg.find("line 2"), std::string::npos) << msg;
        EXPECT_EQ(msg.find("masterkey"), std::string::npos) << msg;
    }
}

TEST_F(SecretStoreTest, KeysAndValuesThatBreakTheFormatAreRefused)
{
    struct Case {
        std::string key;
        std::string value;
    };
    // Refused are an empty key, a key containing "=", a key starting with "#", CR or LF in a key
    // or value, and NUL in a value. Each of these would break the line format or read back
    // differently.
    const std::vector<Case> cases = {
        {"", "v"},       {"a=b", "v"},    {"#x", "v"},         {"a\nb", "v"},
        {"a\rb", "v"},   {"k", "x\ny"},   {"k", "x\r"},        {"k", std::string("x\0y", 3)},
    };
    SecretStore store;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key + "|" + c.value);
        EXPECT_THROW(store.set(c.key, c.value), std::invalid_argument);
    }
    // A refused set leaves no entry behind.
    EXPECT_TRUE(store.empty());
}

TEST_F(SecretStoreTest, SaveIntoMissingFolderFails)
{
    SecretStore store;
    store.set("k", "v");
    // save does not create folders; a missing parent gives runtime_error.
    EXPECT_THROW(store.save(dir.path() / "no-such-folder" / "secrets.conf"), std::runtime_error);
}

}  // namespace
