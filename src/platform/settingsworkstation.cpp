/*
 * Resolves the workstation's server name and the secrets that depend on it, using the process-wide
 * Settings and SecretStore. The server name comes from a session override set with
 * setSessionServerName, otherwise from the machine scope, otherwise from the user scope. That name
 * decides whether the installation is a local folder (a name starting with '/'), the local server
 * or a remote one, and so where the secrets file and database alias are. Password derivation and
 * scrambling use the installation secret, taken from setSessionScrambleSecret or else from that
 * secrets file. setServerName, getSysPassword and descramblePassword turn failures into false,
 * empty or error text, while storeWorkstationSecret, dbPasswordFor and scramblePassword let
 * exceptions through.
 */
#include "platform/settingsworkstation.h"

#include <QDir>
#include <QFileInfo>

#include <cstdlib>
#include <stdexcept>

#include "platform/secrets.h"
#include "platform/settings.h"
#include "base/interaction.h"

namespace fs = std::filesystem;

namespace os::platform {

namespace {

const QString kWriteServerFailed = QStringLiteral("Greška prilikom upisa imena servera u registre!");
const QString kWriteSysFileFailed = QStringLiteral("Greška prilikom upisa putanje do sys.sys fajla u registre!");
const QString kServerNameStored = QStringLiteral("SetServerName: Ime servera upisano u lokalne registre!");
const QString kServerNameNotStored =
    QStringLiteral("SetServerName: Greska: Ime servera nije upisano u lokalne registre!");
const QString kAskServerCaption = QStringLiteral("Baza se nalazi na serveru...");
const QString kAskServerPrompt = QStringLiteral("Ime servera : ");
const QString kServerNameRequired = QStringLiteral("Ime servera mora biti uneto!");

const QString kLocalSysFile = QStringLiteral("c:\\poslovanje\\sys.sys");
const QString kServerSysFile = QStringLiteral("\\poslovanje\\sys.sys");

// Empty means no session override; setSessionServerName fills it for the rest of the process.
QString& sessionServerName()
{
    static QString name;
    return name;
}

bool isLocal(const QString& name)
{
    return name.trimmed().compare(QLatin1String("local"), Qt::CaseInsensitive) == 0;
}

// A report name is one registry key; "/" would start a sub-key here.
QString reportKey(const QString& reportName)
{
    QString escaped = reportName;
    // '%' is escaped before '/', so report "A/B" becomes the single segment "A%2FB" under
    // kReportFoldersKey.
    escaped.replace(QLatin1Char('%'), QLatin1String("%25")).replace(QLatin1Char('/'), QLatin1String("%2F"));
    return kReportFoldersKey + escaped;
}

std::string& sessionSecret()
{
    static std::string secret;
    return secret;
}

std::string installationSecret()
{
    // A session secret set with setSessionScrambleSecret means the secrets file is not read.
    if (!sessionSecret().empty())
        return sessionSecret();
    // The file depends on the server name: a folder installation uses its own secrets.conf, and
    // any other name uses the workstation's file. load throws for an unsafe or malformed file, and
    // the next lines throw for a missing or empty secret; both reach the callers.
    const SecretStore store = SecretStore::load(secretsFileFor(readServerName()));
    const auto secret = store.get(SecretStore::kInstallationSecret);
    if (!secret || secret->empty())
        throw std::runtime_error("the installation secret is not set");
    return *secret;
}

}  // namespace

QString readServerName()
{
    if (!sessionServerName().isEmpty())
        return sessionServerName();
    Settings& s = Settings::current();
    const QString machine = s.text(SettingsScope::Machine, kTarvoKey, kServerNameValue);
    if (!machine.isEmpty())
        return machine;
    const QString user = s.text(SettingsScope::User, kTarvoKey, kServerNameValue);
    if (user.isEmpty())
        return {};
    // A name found only in the user scope is copied to the machine scope so later reads find it
    // there. A failed copy only warns, and the user value is still returned.
    if (!s.setValue(SettingsScope::Machine, kTarvoKey, kServerNameValue, user))
        base::Interaction::current().message(base::MessageKind::Warning, kWriteServerFailed);
    return user;
}

bool writeSysFilePath(const QString& path)
{
    if (Settings::current().setValue(SettingsScope::User, kTarvoKey, kSysFileValue, path))
        return true;
    base::Interaction::current().message(base::MessageKind::Warning, kWriteSysFileFailed);
    return false;
}

bool setServerName(const QString& typed)
{
    base::Interaction& ui = base::Interaction::current();
    try {
        const QString name = typed.trimmed();
        // A name that did not reach the registry is not reported as stored.
        if (!Settings::current().setValue(SettingsScope::Machine, kTarvoKey, kServerNameValue, name)) {
            ui.message(base::MessageKind::Warning, kWriteServerFailed);
            ui.message(base::MessageKind::Plain, kServerNameNotStored);
            return false;
        }
        // "local" gets the fixed local path to sys.sys and any other name a path relative to the
        // server. A failed write of that path only warns and does not change the result.
        writeSysFilePath(isLocal(name) ? kLocalSysFile : kServerSysFile);
        // The session override is updated only when one is already set, so setting a name never
        // creates an override by itself.
        if (!sessionServerName().isEmpty())
            sessionServerName() = name;
        ui.message(base::MessageKind::Plain, kServerNameStored);
        return true;
    } catch (...) {
        ui.message(base::MessageKind::Plain, kServerNameNotStored);
        return false;
    }
}

void setSessionServerName(const QString& name)
{
    sessionServerName() = name.trimmed();
}

void setSessionScrambleSecret(std::string secret)
{
    sessionSecret() = std::move(secret);
}

std::optional<fs::path> installationFolder(const QString& serverName)
{
    const QString name = serverName.trimmed();
    // Only an absolute path counts as a folder installation. cleanPath folds repeated and trailing
    // separators, so "/opt/app//data/" becomes "/opt/app/data".
    if (!name.startsWith(QLatin1Char('/')))
        return std::nullopt;
    return fs::path(QDir::cleanPath(name).toStdString());
}

void useInstallationFirebird(const fs::path& folder)
{
    // A non-empty FIREBIRD already in the environment is kept, together with whatever
    // FIREBIRD_LOCK is set.
    if (const char* preset = std::getenv("FIREBIRD"); preset && *preset)
        return;
    // Otherwise both variables are overwritten: FIREBIRD points at <folder>/firebird and
    // FIREBIRD_LOCK at its lock sub-folder.
    const fs::path fbDir = folder / "firebird";
    ::setenv("FIREBIRD", fbDir.c_str(), 1);
    ::setenv("FIREBIRD_LOCK", (fbDir / "lock").c_str(), 1);
}

QString configAlias(const QString& server)
{
    // An empty argument means the stored server name. A folder installation uses the bare alias,
    // "local" becomes "localhost:" plus the alias, and any other name becomes "name:" plus the
    // alias.
    const QString name = server.isEmpty() ? readServerName() : server;
    if (installationFolder(name))
        return kConfigAliasName;
    if (isLocal(name))
        return QStringLiteral("localhost:") + kConfigAliasName;
    return name + QLatin1Char(':') + kConfigAliasName;
}

fs::path secretsFileFor(const QString& serverName)
{
    if (const auto folder = installationFolder(serverName))
        return *folder / "secrets.conf";
    return fs::path(Settings::current().location().secretsFile.toStdString());
}

QString getSysPassword()
{
    try {
        QString name = readServerName();
        if (name.isEmpty()) {
            base::Interaction& ui = base::Interaction::current();
            QString shown = name;
            // Asks until a non-blank name is given or the prompt is cancelled. After a blank
            // answer the error is shown and the typed text is offered again.
            for (;;) {
                const auto typed = ui.askText(kAskServerCaption, kAskServerPrompt, shown);
                if (!typed)
                    return {};  // cancelled: no server, no password
                if (!typed->trimmed().isEmpty()) {
                    name = typed->trimmed();
                    break;
                }
                ui.message(base::MessageKind::Error, kServerNameRequired);
                shown = *typed;
            }
            // The result is not checked, so the password is looked up under the typed name even
            // when storing it failed.
            setServerName(name);
        }
        const SecretStore store = SecretStore::load(secretsFileFor(name));
        return QString::fromStdString(store.get(SecretStore::kSysPass).value_or(std::string()));
    } catch (...) {
        return {};
    }
}

void storeWorkstationSecret(std::string_view key, const QString& value)
{
    const fs::path file(Settings::current().location().secretsFile.toStdString());
    std::error_code ec;
    // The folder is created only when it does not exist yet, and it is then limited to owner
    // access; an existing folder keeps its permissions.
    if (!file.parent_path().empty() && !fs::exists(file.parent_path(), ec)) {
        fs::create_directories(file.parent_path(), ec);
        if (ec)
            throw std::runtime_error("cannot create " + file.parent_path().string() + ": " + ec.message());
        fs::permissions(file.parent_path(), fs::perms::owner_all, ec);
    }
    // Loading, setting and saving keeps every other key in the file. Each step throws, for an
    // unsafe file, a bad key or a failed write.
    SecretStore store = SecretStore::load(file);
    store.set(std::string(key), value.toStdString());
    store.save(file);
}

int installationCustomer()
{
    // Gives 0 when the value is missing or is not a whole number.
    return Settings::current().integer(SettingsScope::Machine, kTarvoKey, kCustomerValue, 0);
}

QString readReportFolder(const QString& valueName, const QString& reportName)
{
    return Settings::current().text(SettingsScope::Machine, reportKey(reportName), valueName);
}

bool writeReportFolder(const QString& valueName, const QString& reportName, const QString& folder)
{
    return Settings::current().setValue(SettingsScope::Machine, reportKey(reportName), valueName, folder);
}

QString dbPasswordFor(const QString& accountName, int length)
{
    const std::string derived = deriveDbPassword(accountName.toStdString(), installationSecret());
    // length is clamped at 0 and substr stops at the end. So 6 gives the first 6 of the 8 derived
    // letters, a negative length gives empty text, and 20 gives all 8.
    return QString::fromStdString(derived.substr(0, static_cast<std::size_t>(std::max(length, 0))));
}

QString scramblePassword(const QString& plain)
{
    return QString::fromStdString(scrambleText(plain.toStdString(), installationSecret()));
}

QString descramblePassword(const QString& stored)
{
    try {
        return QString::fromStdString(descrambleText(stored.toStdString(), installationSecret()));
    } catch (...) {
        // Any failure, including a missing installation secret, gives the same text descrambleText
        // returns for data that does not authenticate.
        return QString::fromUtf8(kDescrambleError.data(), qsizetype(kDescrambleError.size()));
    }
}

QString md5HexText(const QString& text)
{
    return QString::fromStdString(md5Hex(text.toStdString()));
}

}  // namespace os::platform
