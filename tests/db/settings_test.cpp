/*
 * Tests the workstation settings layer. Settings keeps a machine scope and a user scope in INI
 * files chosen by a SettingsLocation, with key and value names that ignore letter case. On top of
 * it sit the server name functions, which store the name, the settings file and the configuration
 * alias. getSysPassword and the password helpers take their secrets from a file chosen by the
 * server name, and the format functions fix how numbers and dates are written and read.
 * SettingsTest points the current Settings at a fresh temporary folder and installs ScriptedUser
 * as the Interaction so messages are recorded and dialogs are answered from a script, then
 * restores both in TearDown.
 */
#include "platform/secrets.h"
#include "platform/settings.h"
#include "base/settingsformat.h"
#include "platform/settingsworkstation.h"
#include "base/interaction.h"
#include "support/testenv.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSettings>

#include <clocale>
#include <cstdlib>
#include <deque>
#include <fstream>

#include <sys/stat.h>

namespace {

using namespace os::base;
using namespace os::platform;
namespace fs = std::filesystem;

// Records what the functions tell the user and answers the input dialog
// from a script.
class ScriptedUser : public Interaction {
public:
    // One recorded message with its kind, kept in the order shown.
    struct Shown {
        MessageKind kind;
        QString text;
    };
    std::vector<Shown> shown;
    std::vector<QString> asked;
    // Queued answers for askText; a nullopt entry stands for a cancelled dialog.
    std::deque<std::optional<QString>> answers;

    void message(MessageKind kind, const QString& text, const QString& = {}) override { shown.push_back({kind, text}); }
    bool confirm(const QString& text, const QString& = {}) override
    {
        shown.push_back({MessageKind::Plain, text});
        // Records the question and always answers no.
        return false;
    }
    std::optional<QString> askText(const QString& caption, const QString& prompt, const QString&) override
    {
        // Caption and prompt are recorded joined with "|", so a test compares one string per
        // question.
        asked.push_back(caption + "|" + prompt);
        // An empty queue answers like a cancelled dialog.
        if (answers.empty())
            return std::nullopt;
        auto a = answers.front();
        answers.pop_front();
        return a;
    }
    void setBusy(bool) override {}

    QStringList texts() const
    {
        QStringList out;
        for (const auto& s : shown)
            out << s.text;
        return out;
    }
};

// Compared verbatim: a successful setServerName shows kStored, and a failed one shows kWriteFailed
// followed by kNotStored.
const QString kStored = QStringLiteral("SetServerName: Ime servera upisano u lokalne registre!");
const QString kNotStored = QStringLiteral("SetServerName: Greska: Ime servera nije upisano u lokalne registre!");
const QString kWriteFailed = QStringLiteral("Greška prilikom upisa imena servera u registre!");

QString q(const fs::path& p)
{
    return QString::fromStdString(p.string());
}

class SettingsTest : public ::testing::Test {
protected:
    os::test::TempDir tmp{"ossettings"};
    ScriptedUser user;
    Interaction* previous = nullptr;

    void SetUp() override
    {
        // Every settings file of the test lives under its own temporary folder.
        useLocation(SettingsLocation::inFolder(q(tmp.path())));
        // install returns the Interaction in use before, which TearDown puts back.
        previous = Interaction::install(&user);
        // Clears any session name left behind, since a session name overrides the stored one.
        setSessionServerName({});
    }
    void TearDown() override
    {
        Interaction::install(previous);
        setSessionServerName({});
        // Later tests of this process must not reach the real settings.
        Settings::setCurrent(SettingsLocation::inFolder("/proc/ostest-no-settings"));
    }
    void useLocation(const SettingsLocation& loc) { Settings::setCurrent(loc); }

    // A path no one can create a file under, not even root: its parent is a file.
    QString blockedFile(const std::string& name)
    {
        // Calling this twice reuses the same blocker file, so machine and user paths can both be
        // blocked.
        const fs::path blocker = tmp.path() / "blocker";
        std::ofstream(blocker) << "x";
        return q(blocker / name);
    }

    static QVariant rawValue(const QString& file, const QString& key)
    {
        // Reads the INI file directly, bypassing Settings, to see where a value was physically
        // written.
        QSettings s(file, QSettings::IniFormat);
        return s.value(key);
    }
};

TEST_F(SettingsTest, ServerNameMachineValueWinsOverUserCopy)
{
    auto& s = Settings::current();
    // The machine value is read first, so the user copy is ignored and nothing is reported.
    ASSERT_TRUE(s.setValue(SettingsScope::Machine, kTarvoKey, "server_name", "srv1"));
    ASSERT_TRUE(s.setValue(SettingsScope::User, kTarvoKey, "server_name", "old"));
    EXPECT_EQ(readServerName(), "srv1");
    EXPECT_TRUE(user.shown.empty());
}

TEST_F(SettingsTest, ServerNameOnlyUnderUserKeyIsReturnedAndCopiedToMachine)
{
    auto& s = Settings::current();
    ASSERT_TRUE(s.setValue(SettingsScope::User, kTarvoKey, "server_name", "stari-server"));
    EXPECT_EQ(readServerName(), "stari-server");
    // A name found only in the user scope is copied to the machine file, where the backslash key
    // is written with forward slashes.
    EXPECT_EQ(rawValue(s.location().machineFile, "Software/TARVO Computers/server_name").toString(), "stari-server");
    EXPECT_TRUE(user.shown.empty());
}

TEST_F(SettingsTest, UnwritableMachineScopeFallsBackToTheUserFile)
{
    SettingsLocation loc = SettingsLocation::inFolder(q(tmp.path()));
    // Only the machine file is blocked, so machine writes fail while the user file still works.
    loc.machineFile = blockedFile("machine.ini");
    useLocation(loc);
    auto& s = Settings::current();
    ASSERT_TRUE(s.setValue(SettingsScope::User, kTarvoKey, "server_name", "srv"));

    EXPECT_EQ(readServerName(), "srv");
    EXPECT_TRUE(user.shown.empty()) << user.texts().join("; ").toStdString();
    // Stored as a machine value for this user, apart from the user value.
    EXPECT_EQ(rawValue(loc.userFile, "VirtualStore/MACHINE/Software/TARVO Computers/server_name").toString(), "srv");
    // A later user value leaves the machine copy alone; reading the machine scope returns the copy
    // kept in the user file.
    ASSERT_TRUE(s.setValue(SettingsScope::User, kTarvoKey, "server_name", "other"));
    EXPECT_EQ(s.text(SettingsScope::Machine, kTarvoKey, "server_name"), "srv");

    ASSERT_TRUE(setServerName("novi"));
    EXPECT_EQ(readServerName(), "novi");
}

TEST_F(SettingsTest, SetServerNameReportsFailureWhenNothingCanBeWritten)
{
    SettingsLocation loc = SettingsLocation::inFolder(q(tmp.path()));
    loc.machineFile = blockedFile("machine.ini");
    loc.userFile = blockedFile("user.ini");
    useLocation(loc);

    EXPECT_FALSE(setServerName("srv"));
    // Both writes fail, so the user sees the write error and then the not-stored notice, in that
    // order, and nothing is stored.
    EXPECT_EQ(user.texts(), QStringList({kWriteFailed, kNotStored}));
    EXPECT_EQ(readServerName(), "");
}

TEST_F(SettingsTest, SetServerNameStoresNameSettingsFileAndConfigAlias)
{
    struct Case {
        QString name;
        QString sysFile;
        QString alias;
    };
    // "local" in any letter case gives a sys_file path with a drive letter and a localhost alias.
    // Other host names keep the root-relative path and prefix the alias with the name, and an
    // absolute folder path gives the alias with no host part.
    const std::vector<Case> cases = {
        {"local", "c:\\poslovanje\\sys.sys", "localhost:DovedaDOZ"},
        {"LoCaL", "c:\\poslovanje\\sys.sys", "localhost:DovedaDOZ"},
        {"srv.firma.rs", "\\poslovanje\\sys.sys", "srv.firma.rs:DovedaDOZ"},
        {"127.0.0.1/3051", "\\poslovanje\\sys.sys", "127.0.0.1/3051:DovedaDOZ"},
        {"/srv/osnovna/instalacija", "\\poslovanje\\sys.sys", "DovedaDOZ"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        user.shown.clear();
        ASSERT_TRUE(setServerName(c.name));
        EXPECT_EQ(user.texts(), QStringList{kStored});
        EXPECT_EQ(readServerName(), c.name);
        EXPECT_EQ(Settings::current().text(SettingsScope::User, kTarvoKey, "sys_file"), c.sysFile);
        EXPECT_EQ(configAlias(), c.alias);
        EXPECT_EQ(configAlias(c.name), c.alias);
    }
    EXPECT_EQ(configAlias("drugi"), "drugi:DovedaDOZ");  // an explicit name beats the stored one
}

TEST_F(SettingsTest, InstallationFolderIsAnAbsolutePath)
{
    // A trailing slash is removed; names that are not absolute paths, such as "local" or
    // "host/3050", give nullopt.
    EXPECT_EQ(installationFolder("/srv/os/demo/"), fs::path("/srv/os/demo"));
    EXPECT_EQ(installationFolder("local"), std::nullopt);
    EXPECT_EQ(installationFolder("host/3050"), std::nullopt);
    EXPECT_EQ(secretsFileFor("/srv/os/demo"), fs::path("/srv/os/demo/secrets.conf"));
    // For a name that is not a folder, the secrets file is secrets.conf in the settings folder,
    // here the temporary folder set in SetUp.
    EXPECT_EQ(secretsFileFor("srv"), tmp.path() / "secrets.conf");
}

TEST(InstallationFirebird, PointsTheClientAtTheFolderUnlessPreset)
{
    // Both variables are saved so the process environment is put back at the end.
    const std::string savedFb = std::getenv("FIREBIRD") ? std::getenv("FIREBIRD") : "";
    const std::string savedLock = std::getenv("FIREBIRD_LOCK") ? std::getenv("FIREBIRD_LOCK") : "";
    ::setenv("FIREBIRD", "", 1);  // empty counts as unset
    useInstallationFirebird("/srv/os/demo");
    // With FIREBIRD empty, both variables are pointed inside the installation folder.
    EXPECT_STREQ(std::getenv("FIREBIRD"), "/srv/os/demo/firebird");
    EXPECT_STREQ(std::getenv("FIREBIRD_LOCK"), "/srv/os/demo/firebird/lock");
    useInstallationFirebird("/srv/os/drugi");
    // Once FIREBIRD is set, a second call leaves it as it is, so the first folder stays in effect.
    EXPECT_STREQ(std::getenv("FIREBIRD"), "/srv/os/demo/firebird");
    ::setenv("FIREBIRD", savedFb.c_str(), 1);
    ::setenv("FIREBIRD_LOCK", savedLock.c_str(), 1);
}

TEST_F(SettingsTest, SessionServerNameWinsWithoutTouchingTheRegistry)
{
    ASSERT_TRUE(setServerName("srv"));
    // The session name overrides the stored one for reading and for the alias; clearing it brings
    // back the stored "srv".
    setSessionServerName("/opt/instalacija");
    EXPECT_EQ(readServerName(), "/opt/instalacija");
    EXPECT_EQ(configAlias(), "DovedaDOZ");
    setSessionServerName({});
    EXPECT_EQ(readServerName(), "srv");
}

TEST_F(SettingsTest, SysPasswordComesFromTheInstallationSecrets)
{
    const fs::path inst = tmp.path() / "inst";
    fs::create_directories(inst);
    // One secrets file sits inside the installation folder; storeWorkstationSecret writes the
    // other into the settings folder.
    SecretStore folderSecrets;
    folderSecrets.set(std::string(SecretStore::kSysPass), "iz-foldera");
    folderSecrets.save(inst / "secrets.conf");
    storeWorkstationSecret(SecretStore::kSysPass, "sa-stanice");

    struct stat st {};
    ASSERT_EQ(::stat((tmp.path() / "secrets.conf").c_str(), &st), 0);
    // storeWorkstationSecret creates its file with mode 0600.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    ASSERT_TRUE(setServerName(q(inst)));
    // A server name that is a folder path takes the password from that folder's secrets.conf; a
    // host name takes it from the workstation file.
    EXPECT_EQ(getSysPassword(), "iz-foldera");
    ASSERT_TRUE(setServerName("srv"));
    EXPECT_EQ(getSysPassword(), "sa-stanice");

    // A secrets file others may read is refused.
    ::chmod((tmp.path() / "secrets.conf").c_str(), 0644);
    EXPECT_EQ(getSysPassword(), "");
    EXPECT_TRUE(user.asked.empty());
}

TEST_F(SettingsTest, SysPasswordAsksForAServerNameUntilOneIsTyped)
{
    storeWorkstationSecret(SecretStore::kSysPass, "tajna");
    // The first answer is blank after trimming and gets an error message; the second is trimmed to
    // "srv2" and stored as the server name.
    user.answers = {QString("   "), QString(" srv2 ")};
    EXPECT_EQ(getSysPassword(), "tajna");
    EXPECT_EQ(user.asked, std::vector<QString>(2, "Baza se nalazi na serveru...|Ime servera : "));
    ASSERT_FALSE(user.shown.empty());
    EXPECT_EQ(user.shown.front().kind, MessageKind::Error);
    EXPECT_EQ(user.shown.front().text, "Ime servera mora biti uneto!");
    EXPECT_EQ(readServerName(), "srv2");
}

TEST_F(SettingsTest, SysPasswordIsEmptyWhenTheNameDialogIsCancelled)
{
    storeWorkstationSecret(SecretStore::kSysPass, "tajna");
    user.answers = {std::nullopt};
    // Cancelling gives an empty password and stores no name.
    EXPECT_EQ(getSysPassword(), "");
    EXPECT_EQ(readServerName(), "");
}

TEST_F(SettingsTest, PasswordFunctionsUseTheInstallationSecret)
{
    ASSERT_TRUE(setServerName("srv"));
    // Without an installation secret, deriving and scrambling throw runtime_error, while
    // descrambling returns "Error".
    EXPECT_THROW(dbPasswordFor("PETAR"), std::runtime_error);
    EXPECT_THROW(scramblePassword("x"), std::runtime_error);
    EXPECT_EQ(descramblePassword("v1:abc"), "Error");

    storeWorkstationSecret(SecretStore::kInstallationSecret, "tajna-instalacije");
    const QString full = dbPasswordFor("petar");
    // The result equals deriveDbPassword with the stored secret; a second argument keeps only that
    // many leading characters, 5 here.
    EXPECT_EQ(full.toStdString(), deriveDbPassword("petar", "tajna-instalacije"));
    EXPECT_EQ(dbPasswordFor("petar", 5), full.left(5));

    const QString stored = scramblePassword("lozinka čž");
    EXPECT_NE(stored, "lozinka čž");
    EXPECT_EQ(descramblePassword(stored), "lozinka čž");
    EXPECT_EQ(descramblePassword("nije-sifrovano"), "Error");

    EXPECT_EQ(md5HexText("abc"), "900150983cd24fb0d6963f7d28e17f72");
    // md5HexText hashes the UTF-8 bytes of the text.
    EXPECT_EQ(md5HexText("č"), QString::fromStdString(md5Hex("\xC4\x8D")));
}

TEST_F(SettingsTest, KeysAndValueNamesIgnoreLetterCase)
{
    auto& s = Settings::current();
    // The second write replaces the first despite different letter case, while subKeys and
    // valueNames keep the spelling of the first write; backslash and slash both separate keys.
    ASSERT_TRUE(s.setValue(SettingsScope::User, "Software\\TARVO Computers\\VUZ\\frmOsnovSred", "Sirina", 640));
    ASSERT_TRUE(s.setValue(SettingsScope::User, "SOFTWARE\\tarvo computers\\vuz\\FRMOSNOVSRED", "SIRINA", 800));
    EXPECT_EQ(s.integer(SettingsScope::User, "software/TARVO COMPUTERS/Vuz/frmosnovsred", "sirina"), 800);
    EXPECT_EQ(s.subKeys(SettingsScope::User, "Software\\TARVO Computers\\VUZ"), QStringList{"frmOsnovSred"});
    EXPECT_EQ(s.valueNames(SettingsScope::User, "Software\\TARVO Computers\\VUZ\\frmOsnovSred"), QStringList{"Sirina"});
}

TEST_F(SettingsTest, TextValuesLoseTheirTerminatingNul)
{
    auto& s = Settings::current();
    // A text ending in a NUL character reads back without it.
    ASSERT_TRUE(s.setValue(SettingsScope::User, kTarvoKey, "a", QString("srv") + QChar(0)));
    ASSERT_TRUE(s.setValue(SettingsScope::User, kTarvoKey, "b", "srv"));
    EXPECT_EQ(s.text(SettingsScope::User, kTarvoKey, "a"), "srv");
    EXPECT_EQ(s.text(SettingsScope::User, kTarvoKey, "b"), "srv");
    // A missing value gives the default passed as the last argument.
    EXPECT_EQ(s.text(SettingsScope::User, kTarvoKey, "c", "nema"), "nema");
}

TEST_F(SettingsTest, ReportFoldersPerReportAndValueName)
{
    // Folders are kept per file type and report name, both matched without letter case, and live
    // in the machine scope; the two report names give two subkeys.
    EXPECT_EQ(readReportFolder("xls", "Stanje OS 31/12"), "");
    ASSERT_TRUE(writeReportFolder("xls", "Stanje OS 31/12", "/home/ana/izvestaji"));
    ASSERT_TRUE(writeReportFolder("pdf", "Stanje OS 31/12", "/home/ana/pdf"));
    ASSERT_TRUE(writeReportFolder("xls", "Promet OS", "/tmp/promet"));
    EXPECT_EQ(readReportFolder("xls", "Stanje OS 31/12"), "/home/ana/izvestaji");
    EXPECT_EQ(readReportFolder("PDF", "stanje os 31/12"), "/home/ana/pdf");
    EXPECT_EQ(readReportFolder("xls", "Promet OS"), "/tmp/promet");
    EXPECT_EQ(Settings::current().subKeys(SettingsScope::Machine, "SOFTWARE\\Tarvo Registry\\FascikleIzvestaja").size(), 2);
}

TEST_F(SettingsTest, RemoveValuesAndKeys)
{
    auto& s = Settings::current();
    ASSERT_TRUE(s.setValue(SettingsScope::Machine, "Software\\TARVO Computers\\Dokumenti", "default", "1"));
    ASSERT_TRUE(s.setValue(SettingsScope::Machine, "Software\\TARVO Computers\\Dokumenti", "drugi", "2"));
    // Removing with a value name deletes only that value, matched without letter case; removing
    // without one deletes the key with its remaining values.
    EXPECT_TRUE(s.remove(SettingsScope::Machine, "Software\\TARVO Computers\\Dokumenti", "DEFAULT"));
    EXPECT_FALSE(s.value(SettingsScope::Machine, "Software\\TARVO Computers\\Dokumenti", "default"));
    EXPECT_TRUE(s.value(SettingsScope::Machine, "Software\\TARVO Computers\\Dokumenti", "drugi"));
    EXPECT_TRUE(s.remove(SettingsScope::Machine, "Software\\TARVO Computers\\Dokumenti"));
    EXPECT_FALSE(s.value(SettingsScope::Machine, "Software\\TARVO Computers\\Dokumenti", "drugi"));
}

TEST_F(SettingsTest, CustomerNumberDefaultsToZero)
{
    // A missing cust_id means 0; the stored text "17" reads as the number 17.
    EXPECT_EQ(installationCustomer(), 0);
    ASSERT_TRUE(Settings::current().setValue(SettingsScope::Machine, kTarvoKey, "cust_id", "17"));
    EXPECT_EQ(installationCustomer(), 17);
}

TEST(SettingsLocationTest, EnvironmentFolderOverridesTheStandardPlaces)
{
    const char* old = std::getenv("OS_SETTINGS_DIR");
    const std::string saved = old ? old : "";
    ::unsetenv("OS_SETTINGS_DIR");
    // With OS_SETTINGS_DIR unset, the machine and user files are different files that end in the
    // same relative path.
    const auto standard = SettingsLocation::standard();
    EXPECT_TRUE(standard.machineFile.endsWith("TARVO Computers/registry.ini")) << standard.machineFile.toStdString();
    EXPECT_TRUE(standard.userFile.endsWith("TARVO Computers/registry.ini"));
    EXPECT_NE(standard.machineFile, standard.userFile);

    ::setenv("OS_SETTINGS_DIR", "/tmp/ostest-env-settings", 1);
    const auto env = SettingsLocation::standard();
    // With OS_SETTINGS_DIR set, all three files have fixed names inside that folder.
    EXPECT_EQ(env.machineFile, "/tmp/ostest-env-settings/machine.ini");
    EXPECT_EQ(env.userFile, "/tmp/ostest-env-settings/user.ini");
    EXPECT_EQ(env.secretsFile, "/tmp/ostest-env-settings/secrets.conf");
    // The variable returns to its earlier state, including being unset.
    if (old)
        ::setenv("OS_SETTINGS_DIR", saved.c_str(), 1);
    else
        ::unsetenv("OS_SETTINGS_DIR");
}

// ---- formats ----

TEST(FormatSettingsTest, FixedFormatsWhateverTheEnvironment)
{
    // The environment's numeric locale is loaded deliberately; after applyFormatSettings, both
    // QLocale and strtod must still use "." as the decimal point.
    std::setlocale(LC_NUMERIC, "");
    applyFormatSettings();
    EXPECT_EQ(QLocale().decimalPoint(), ".");
    EXPECT_EQ(QLocale().toString(1234.5, 'f', 2), "1234.50");
    EXPECT_DOUBLE_EQ(std::strtod("1.5", nullptr), 1.5);

    // Dates are written as day.month.year with two-digit day and month; an invalid date formats as
    // an empty text.
    EXPECT_EQ(formatDate(QDate(2024, 3, 5)), "05.03.2024");
    EXPECT_EQ(formatTime(QTime(7, 5, 9)), "07:05:09");
    EXPECT_EQ(formatDateTime(QDateTime(QDate(2024, 12, 31), QTime(23, 59, 0))), "31.12.2024 23:59:00");
    EXPECT_EQ(formatDate(QDate()), "");

    // Grouping with "," is on by default and off with the third argument; -0.001 rounded to two
    // places prints without a minus sign.
    EXPECT_EQ(formatNumber(1234567.891, 2), "1,234,567.89");
    EXPECT_EQ(formatNumber(1234567.891, 2, false), "1234567.89");
    EXPECT_EQ(formatNumber(-0.001, 2), "0.00");
    EXPECT_EQ(parseNumber("1,234.50"), 1234.5);
    EXPECT_EQ(parseNumber("1234,5"), 12345);  // "," is never a decimal separator
    EXPECT_EQ(parseNumber("abc"), std::nullopt);
}

TEST(FormatSettingsTest, ParseDate)
{
    struct Case {
        QString text;
        QDate expected;
    };
    // Day and month may have one digit, and surrounding blanks are trimmed. An impossible date
    // such as 29.02.2023, other separators or orders, a two-digit year and empty text all give an
    // invalid QDate.
    const std::vector<Case> cases = {
        {"05.03.2024", QDate(2024, 3, 5)},
        {"5.3.2024", QDate(2024, 3, 5)},
        {" 29.02.2024 ", QDate(2024, 2, 29)},
        {"29.02.2023", QDate()},
        {"2024-03-05", QDate()},
        {"05/03/2024", QDate()},
        {"05.03.24", QDate()},
        {"", QDate()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseDate(c.text), c.expected) << c.text.toStdString();
}

}  // namespace
