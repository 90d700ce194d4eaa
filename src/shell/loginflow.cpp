/*
 * Drives the login window. It picks the site: an embedded installation opened by its
 * administrator, or a server where each person connects under an own account. It fills the list of
 * working databases and carries one login attempt through the numbered steps of submit(). The
 * calls are meant to run as beforeDialog, then prepare, then submit for each attempt, then
 * afterLogin once an attempt is Accepted. names_, paths_ and preferred_ hold the list the dialog
 * shows, hidden_ chooses which of three disjoint alias groups that list holds, and attempts_
 * counts failed tries toward kMaxAttempts. The callbacks askNewPassword, backupCheck,
 * versionCheck, hideDialog and restartProgram are each skipped when empty.
 */
#include "shell/loginflow.h"

#include <QCoreApplication>
#include <QDebug>
#include <QSettings>

#include <set>

#include "db/datamodule.h"
#include "db/dbfunctions.h"
#include "platform/folderaccess.h"
#include "platform/secrets.h"
#include "db/serveraccount.h"
#include "login/passwordchange.h"
#include "platform/settings.h"
#include "platform/settingsworkstation.h"
#include "platform/sysutil.h"
#include "base/interaction.h"
#include "fb/error.h"
#include "fb/statement.h"

namespace os::shell {

using base::Interaction;
using base::MessageKind;

namespace {

const QString kAutoFailed = QStringLiteral("Autologon nije uspeo. Korisnik ne postoji.");
const QString kConfigCustCaption = QStringLiteral("CustID partnera za config");
const QString kFirmCustCaption = QStringLiteral("CustID partnera za bazu firme");
const QString kCustPrompt = QStringLiteral("CustID: ");

const QString kUserValue = QStringLiteral("KorisnikVUZ");
const QString kAliasValue = QStringLiteral("AliasNameVUZ");
const QString kAutoAliasValue = QStringLiteral("Al_AliasNameVUZ");
// The workstation value an administrator sets to allow the automatic login,
// and the secret holding its password (login passwords are only hashed in
// the database, so the workstation keeps this one itself).
const QString kAutoLogonValue = QStringLiteral("AutoLogon");
// Server workstations: the prefix of the persons' accounts, and the list of
// working databases seen at the last login (shown before anyone logged in).
const QString kAccountPrefixValue = QStringLiteral("account_prefix");
const QString kAliasListValue = QStringLiteral("AliasListVUZ");
const QString kChooseDatabase = QStringLiteral("Izaberite radnu bazu sa liste.");
const QString kMustChange = QStringLiteral("Pocetna lozinka mora biti promenjena pre prvog rada.");
// Name of the entry in the workstation's secret file that automaticLogin reads.
constexpr std::string_view kAutoLogonPassword = "autologon_password";

// Used when infoserver_addr is missing or empty, or names no valid port.
constexpr int kDefaultVersionPort = 35555;

// Never returns nullopt. A cancelled prompt or text that is not an integer gives 0, which callers
// treat as no answer; for example "12 " gives 12 and "12a" gives 0.
std::optional<int> askNumber(const QString& caption)
{
    const auto typed = Interaction::current().askText(caption, kCustPrompt, QStringLiteral("0"));
    if (!typed)
        return 0;
    bool ok = false;
    const int n = typed->trimmed().toInt(&ok);
    return ok ? std::optional<int>(n) : std::optional<int>(0);
}

}  // namespace

QString loginSettingsKey()
{
    // Every remembered login value (last user, last alias, alias list) is kept under this one key.
    return platform::kTarvoKey + QStringLiteral("\\TARVO registry\\") + QString::fromLatin1(db::kApplicationTitle);
}

namespace {

// The person's account on a working database, as the installation gives it.
login::Site siteOf(std::string database, db::Credentials admin)
{
    login::Site site;
    site.configDatabase = std::move(database);
    site.admin = admin;
    // The administrator password is copied into the closure. The secret file is loaded again at
    // each call, and a missing installation secret is passed as an empty string.
    site.personAccount = [sysPassword = admin.password](const std::string& account) {
        const platform::SecretStore secrets =
            platform::SecretStore::load(platform::secretsFileFor(platform::readServerName()));
        return db::personCredentials(account, sysPassword,
                                     secrets.get(platform::SecretStore::kInstallationSecret).value_or(std::string()));
    };
    return site;
}

login::Site serverSiteOf(std::string database, std::string prefix)
{
    login::Site site;
    // A server site carries no administrator credentials; persons connect with their own accounts,
    // built from the prefix.
    site.server = true;
    site.configDatabase = std::move(database);
    site.accountPrefix = std::move(prefix);
    return site;
}

// The stored server: an installation folder says itself whether it is
// embedded; a host name is a server, whose account prefix the workstation
// keeps. Only an embedded installation is opened by its administrator.
login::Site defaultSite()
{
    // Three cases. A folder whose installation.ini mode is anything other than "embedded" gives a
    // server site read from the ini. No folder but a non-empty server name gives a server site,
    // with the prefix taken from the machine settings. An embedded folder or an empty name falls
    // through to the administrator site.
    const QString name = platform::readServerName();
    if (const auto folder = platform::installationFolder(name)) {
        QSettings ini(QString::fromStdString((*folder / "installation.ini").string()), QSettings::IniFormat);
        ini.beginGroup(QStringLiteral("installation"));
        if (ini.value(QStringLiteral("mode")).toString() != QLatin1String("embedded"))
            return serverSiteOf(ini.value(QStringLiteral("config_database")).toString().toStdString(),
                              ini.value(QStringLiteral("account_prefix")).toString().toStdString());
    } else if (!name.isEmpty()) {
        return serverSiteOf(platform::configAlias(name).toStdString(),
                          platform::Settings::current()
                              .text(platform::SettingsScope::Machine, platform::kTarvoKey, kAccountPrefixValue)
                              .toStdString());
    }
    return siteOf(platform::configAlias().toStdString(),
                  db::Credentials{"SYSDBA", platform::getSysPassword().toStdString(), {}});
}

}  // namespace

LoginFlow::LoginFlow(db::DataModule& dm) : dm_(dm), core_(dm.connections(), dm.login())
{
    // A switch of user first connects with the account of the login before.
    firstLogin_ = !dm_.login().loggedIn;
    core_.setSite(defaultSite());
}

void LoginFlow::setConfigDatabase(std::string database, db::Credentials admin)
{
    core_.setSite(siteOf(std::move(database), std::move(admin)));
}

void LoginFlow::setServerSite(std::string database, std::string accountPrefix)
{
    core_.setSite(serverSiteOf(std::move(database), std::move(accountPrefix)));
}

bool LoginFlow::connectConfigIfNeeded()
{
    db::Connection& config = dm_.connections().config();
    // An open configuration connection is reused as it is, without comparing it to the current
    // site.
    if (config.connected())
        return true;
    try {
        dm_.connectConfig(core_.site().configDatabase, core_.site().admin);
        return true;
    } catch (const std::exception& e) {
        qWarning().noquote() << "Konfiguraciona baza nije dostupna:" << e.what();
        return false;
    }
}

bool LoginFlow::beforeDialog()
{
    // The previous login's listeners watch the attachments this flow
    // disconnects: they end first.
    dm_.stopEvents();
    // Unless the configuration was reached, no login can proceed and the dialog is not shown.
    if (dm_.configTag() != db::DataModule::kConfigReached)
        return false;
    // An installation folder the platform reports as exposed stops the login and shows that
    // report.
    if (const auto folder = platform::installationFolder(platform::readServerName()))
        if (const auto exposed = platform::exposedInstallationMessage(*folder)) {
            Interaction::current().message(MessageKind::Error, QString::fromStdString(*exposed));
            return false;
        }
    db::LoginState& login = dm_.login();
    login.installationCustomer = platform::installationCustomer();
    // On a server nothing is read before the person logged in.
    if (core_.site().server)
        return true;
    if (!connectConfigIfNeeded())
        return false;
    readConfigCustomer();
    // The embedded configuration connection is closed again after the customer is read; prepare()
    // reopens it through connectConfigIfNeeded.
    dm_.connections().config().disconnect();
    return true;
}

void LoginFlow::readConfigCustomer()
{
    db::LoginState& login = dm_.login();
    try {
        // -1 marks a missing custid row or one that is not a number.
        int custid = -1;
        {
            fb::Statement st(dm_.connections().config().read(),
                             "select vrednost from parametri where naziv = 'custid'");
            st.open();
            if (st.fetch()) {
                bool ok = false;
                const int v = QString::fromStdString(st.getText("VREDNOST").value_or("")).trimmed().toInt(&ok);
                if (ok)
                    custid = v;
            }
        }
        // Only a non-zero typed number is inserted and committed; answering 0 leaves
        // configCustomer at -1.
        if (custid == -1) {
            const int typed = askNumber(kConfigCustCaption).value_or(0);
            if (typed != 0) {
                custid = typed;
                db::WriteScope w(dm_.connections().config());
                fb::Statement(w.transaction(), "insert into parametri (naziv, vrednost) values('custid', :V)")
                    .set("V", std::to_string(typed))
                    .execute();
                w.commit();
            }
        }
        login.configCustomer = custid;
    } catch (const std::exception& e) {
        qWarning().noquote() << "custid nije procitan:" << e.what();
    }
}

void LoginFlow::prepare()
{
    // A server whose configuration is not yet open under a person's account can only show the list
    // remembered from the last login.
    if (core_.site().server && !dm_.connections().config().connected()) {
        // Before anyone logged in: the list seen last time on this workstation.
        readRememberedAliasList();
        return;
    }
    if (!connectConfigIfNeeded()) {
        // Nothing to list; the dialog offers only another server.
        names_.clear();
        paths_.clear();
        preferred_ = -1;
        return;
    }
    readConfigSettings();
    buildAliasList();
}

void LoginFlow::readConfigSettings()
{
    db::Connection& config = dm_.connections().config();
    try {
        fb::Statement st(config.read(), "select vrednost from parametri where naziv = 'infoserver_addr'");
        st.open();
        const QString addr = st.fetch() ? QString::fromStdString(st.getText("VREDNOST").value_or("")).trimmed()
                                        : QString();
        // The defaults are set only after the query ran, so a failing read keeps the host and port
        // held before.
        versionHost_ = QStringLiteral("localhost");
        versionPort_ = kDefaultVersionPort;
        // Example: "srv:4000" gives srv and 4000; "srv" or "srv:x" gives srv and 35555; an empty
        // value gives localhost and 35555.
        if (!addr.isEmpty()) {
            const int colon = addr.indexOf(QLatin1Char(':'));
            if (colon < 0) {
                versionHost_ = addr;
            } else {
                versionHost_ = addr.left(colon);
                bool ok = false;
                const int port = addr.mid(colon + 1).toInt(&ok);
                versionPort_ = ok && port > 0 && port < 65536 ? static_cast<quint16>(port) : kDefaultVersionPort;
            }
        }
    } catch (const std::exception&) {
        // A read: the default version server stands.
    }
    // The CONFIG rows T and O fill tildeShortcut_ and omegaShortcut_. A missing row, a null value
    // or an error leaves each one as it was.
    for (const auto& [id, target] : {std::pair{"T", &tildeShortcut_}, std::pair{"O", &omegaShortcut_}}) {
        try {
            fb::Statement st(config.read(), "SELECT VREDNOST FROM CONFIG WHERE ID = :ID");
            st.set("ID", std::string(id));
            st.open();
            if (st.fetch())
                if (const auto v = st.getText("VREDNOST"))
                    *target = QString::fromStdString(*v).trimmed();
        } catch (const std::exception&) {
            // A read: the setting keeps its default.
        }
    }
}

void LoginFlow::rememberAliasList() const
{
    // Only the normal list is remembered, so the hidden groups never reach the workstation's
    // settings.
    if (hidden_ != Hidden::None)
        return;
    QStringList lines;
    for (qsizetype i = 0; i < names_.size(); ++i)
        lines << names_.at(i) + QLatin1Char('\t') + paths_.at(i);
    platform::Settings::current().setValue(platform::SettingsScope::User, loginSettingsKey(), kAliasListValue,
                                           lines.join(QLatin1Char('\n')));
}

void LoginFlow::readRememberedAliasList()
{
    names_.clear();
    paths_.clear();
    preferred_ = -1;
    const QString stored =
        platform::Settings::current().text(platform::SettingsScope::User, loginSettingsKey(), kAliasListValue);
    for (const QString& line : stored.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        // A line with no tab, or with an empty name, is skipped.
        if (tab <= 0)
            continue;
        names_ << line.left(tab);
        paths_ << line.mid(tab + 1);
    }
    if (names_.isEmpty())
        return;
    const QString last = platform::Settings::current().text(platform::SettingsScope::User, loginSettingsKey(), kAliasValue);
    // indexOf gives -1 for an unknown last alias, and max turns that into the first entry.
    preferred_ = std::max(0, static_cast<int>(names_.indexOf(last)));
}

void LoginFlow::buildAliasList()
{
    names_.clear();
    paths_.clear();
    preferred_ = -1;
    const db::LoginState& login = dm_.login();
    std::optional<std::set<int>> customers;
    // With a known installation customer, only aliases whose CUST_ID is in the related list are
    // kept, and a null CUST_ID is dropped too. Otherwise customers stays empty and no row is
    // filtered.
    if (login.installationCustomer > 0) {
        const QString list =
            QString::fromStdString(db::relatedCustomers(dm_.context(), login.installationCustomer, db::RelatedKind::Alias));
        customers.emplace();
        for (const QString& part : list.split(QLatin1Char(','), Qt::SkipEmptyParts))
            customers->insert(part.trimmed().toInt());
    }
    try {
        fb::Statement st(dm_.connections().config().read(), "SELECT IME, STAZA, CUST_ID FROM ALIAS ORDER BY upper(IME)");
        st.open();
        while (st.fetch()) {
            if (customers) {
                const auto c = st.getInt("CUST_ID");
                if (!c || !customers->count(static_cast<int>(*c)))
                    continue;
            }
            const QString name = QString::fromStdString(st.getText("IME").value_or("")).trimmed();
            const bool tilde = name.contains(QLatin1Char('~'));
            const bool omega = name.contains(QLatin1Char('^'));
            // The groups are disjoint. None keeps names with neither "~" nor "^", Tilde those with
            // "~" only, and Omega those with "^" only. A name holding both marks is never listed.
            if (tilde != (hidden_ == Hidden::Tilde) || omega != (hidden_ == Hidden::Omega))
                continue;
            names_ << name;
            paths_ << QString::fromStdString(st.getText("STAZA").value_or("")).trimmed();
        }
    } catch (const std::exception& e) {
        qWarning().noquote() << "Lista baza nije procitana:" << e.what();
    }
    if (names_.isEmpty())
        return;
    // A hidden group always preselects its first entry; only the normal list follows the
    // remembered alias.
    if (hidden_ != Hidden::None) {
        preferred_ = 0;
        return;
    }
    const QString last = platform::Settings::current().text(platform::SettingsScope::User, loginSettingsKey(), kAliasValue);
    preferred_ = std::max(0, static_cast<int>(names_.indexOf(last)));
}

void LoginFlow::toggleHidden(Hidden which)
{
    // Choosing the active group again returns to the normal list.
    hidden_ = hidden_ == which ? Hidden::None : which;
    buildAliasList();
}

QString LoginFlow::serverHint() const
{
    return QStringLiteral("Izmena servera: ") + platform::readServerName() + QStringLiteral("\n\r") +
           QStringLiteral("cust_id: ") + QString::number(dm_.login().installationCustomer);
}

bool LoginFlow::okEnabled(const QString& user, const QString& password, int aliasCount)
{
    // Whitespace-only input does not count, and an empty alias list keeps OK disabled.
    return !user.trimmed().isEmpty() && !password.trimmed().isEmpty() && aliasCount > 0;
}

QString LoginFlow::lastUser() const
{
    return platform::Settings::current().text(platform::SettingsScope::User, loginSettingsKey(), kUserValue);
}

bool LoginFlow::automaticModeAllowed(const QString& commandLineTail)
{
    // The command-line tail must be exactly autologon, ignoring case and surrounding spaces, and
    // the machine setting must be 1; its default is 0.
    if (commandLineTail.trimmed().compare(QLatin1String("autologon"), Qt::CaseInsensitive) != 0)
        return false;
    return platform::Settings::current().integer(platform::SettingsScope::Machine, platform::kTarvoKey, kAutoLogonValue, 0) == 1;
}

std::optional<LoginFlow::AutoLogin> LoginFlow::automaticLogin()
{
    AutoLogin out;
    try {
        fb::Statement st(dm_.connections().config().read(),
                         "SELECT LOZINKA, USERNAME FROM ZAPMODUL WHERE ZAPID = 0 AND MODULID = 24");
        st.open();
        if (st.fetch())
            out.user = QString::fromStdString(st.getText("USERNAME").value_or("")).trimmed();
        // The password is read from the secret file at the settings location.
        const platform::SecretStore secrets = platform::SecretStore::load(platform::Settings::current().location().secretsFile.toStdString());
        out.password = QString::fromStdString(secrets.get(kAutoLogonPassword).value_or("")).trimmed();
    } catch (const std::exception& e) {
        qWarning().noquote() << "Autologon:" << e.what();
        // Any error clears the user, so the failure message below is shown.
        out.user.clear();
    }
    if (out.user.isEmpty()) {
        Interaction::current().message(MessageKind::Error, kAutoFailed);
        return std::nullopt;
    }
    const QString alias = platform::Settings::current().text(platform::SettingsScope::User, loginSettingsKey(), kAutoAliasValue);
    // Looks for the remembered alias in the normal list, then in the tilde and omega groups.
    // hidden_ stays on the group where it was found, so the dialog shows that list.
    for (Hidden h : {Hidden::None, Hidden::Tilde, Hidden::Omega}) {
        if (hidden_ != h) {
            hidden_ = h;
            buildAliasList();
        }
        out.aliasIndex = names_.indexOf(alias);
        if (out.aliasIndex >= 0)
            return out;
    }
    // Not in any list: the normal list with its usual choice.
    hidden_ = Hidden::None;
    buildAliasList();
    // Can be -1 when even the normal list is empty.
    out.aliasIndex = preferred_;
    return out;
}

void LoginFlow::dropWork()
{
    // A login that ends without success keeps no attachment behind.
    dm_.stopEvents();
    dm_.closeDatasets(db::Db::Work);
    dm_.connections().work().disconnect();
}

LoginFlow::Answer LoginFlow::refuse(const QString& text, Focus focus, bool counted)
{
    Interaction::current().message(MessageKind::Error, text);
    // An uncounted refusal undoes the increment submit made, so it costs no attempt.
    if (!counted)
        --attempts_;
    // The counted failure that brings attempts_ to kMaxAttempts ends the login: the working
    // attachment is dropped and the answer is Cancelled.
    if (counted && attempts_ >= kMaxAttempts) {
        dropWork();
        return Answer{Outcome::Cancelled, focus, text, aliasesChanged_};
    }
    return Answer{Outcome::Refused, focus, text, aliasesChanged_};
}

LoginFlow::Answer LoginFlow::refuse(login::Refusal r)
{
    // Indexed by the numeric value of login::focusOf, so this order must match that enum's order.
    static const Focus focus[] = {Focus::None, Focus::Alias, Focus::User, Focus::Password};
    return refuse(QString::fromStdString(login::message(r)), focus[static_cast<int>(login::focusOf(r))],
                  login::counted(r));
}

LoginFlow::Answer LoginFlow::cancel(const QString& text)
{
    dropWork();
    if (!text.isEmpty())
        Interaction::current().message(MessageKind::Error, text);
    // aliasesChanged_ is not passed, so a cancelled answer carries the member's default instead of
    // reporting a list change.
    return Answer{Outcome::Cancelled, Focus::None, text};
}

LoginFlow::Answer LoginFlow::submit(const QString& userTyped, const QString& passwordTyped, int aliasIndex)
{
    const std::string user = login::typedUser(userTyped.toStdString());
    const std::string password = login::typedPassword(passwordTyped.toStdString());
    db::LoginState& login = dm_.login();

    // 1. Never a login.
    if (const auto r = core_.checkName(user)) {
        const QString text = QString::fromStdString(login::message(*r));
        Interaction::current().message(MessageKind::Error, text);
        return Answer{Outcome::Refused, Focus::User, text};
    }
    // 2. The working database of the chosen alias. On a server the person
    // first opens the configuration database under the own account, which
    // also gives the list of the databases the person may choose from.
    ++attempts_;
    const bool server = core_.site().server;
    aliasesChanged_ = false;
    if (server) {
        // The chosen name is kept because rebuilding the list may move or remove it; an index out
        // of range gives an empty name.
        const QString chosen = aliasIndex >= 0 && aliasIndex < names_.size() ? names_.at(aliasIndex) : QString();
        dm_.stopEvents();
        dm_.closeDatasets(db::Db::Config);
        if (const auto r = core_.openConfigAs(user, password))
            return refuse(*r);
        readConfigCustomer();
        readConfigSettings();
        const QStringList before = names_;
        buildAliasList();
        rememberAliasList();
        // Tells the dialog that the list it shows is out of date.
        aliasesChanged_ = names_ != before;
        aliasIndex = static_cast<int>(names_.indexOf(chosen));
        // The first login on a workstation: one database is no choice.
        if (aliasIndex < 0 && chosen.isEmpty() && names_.size() == 1)
            aliasIndex = 0;
        // An empty list is a counted WrongDatabase refusal. A list without the chosen name only
        // asks for a choice and is not counted.
        if (aliasIndex < 0) {
            if (names_.isEmpty())
                return refuse(login::Refusal::WrongDatabase);
            return refuse(kChooseDatabase, Focus::Alias, false);
        }
    }
    // On the embedded path the index comes straight from the dialog, so it is checked here.
    if (aliasIndex < 0 || aliasIndex >= names_.size())
        return refuse(login::Refusal::WrongDatabase);
    const QString aliasName = names_.at(aliasIndex);
    const QString aliasPath = paths_.at(aliasIndex);
    dm_.stopEvents();
    dm_.selectAlias(aliasName.toStdString(), aliasPath.toStdString());

    // 3. The alias must be usable.
    int aliasId = -1;
    // checkAlias fills aliasId, which is later stored in the login state.
    if (const auto r = core_.checkAlias(aliasName.toStdString(), aliasId))
        return refuse(*r);

    if (!server) {
        // 4. Connect with what the working database has: the previous
        // login's account, or the administrator at the first login.
        if (firstLogin_)
            dm_.connections().work().setCredentials(core_.site().admin);
        try {
            dm_.connectWork();
        } catch (const std::exception& e) {
            qWarning().noquote() << "Radna baza:" << e.what();
            // An unreachable working database counts as a failed attempt.
            return refuse(login::Refusal::WrongDatabase);
        }
        // 5. The company.
        dm_.openLookup(db::Lookup::Firma);
    }

    // 6.-7. The user and the password.
    if (const auto r = core_.authenticate(user, password))
        return refuse(*r);

    if (server) {
        // The password the administrator gave is changed before any work.
        if (core_.person().mustChangePassword) {
            // A missing askNewPassword callback or a cancelled prompt ends the login, so no work
            // starts with the initial password.
            const auto fresh = askNewPassword ? askNewPassword() : std::nullopt;
            if (!fresh)
                return cancel(kMustChange);
            const std::string typed = login::typedPassword(fresh->toStdString());
            // The typed login password serves as the old one, and the fresh one as both the new
            // password and its confirmation.
            const auto outcome = login::changePassword(
                dm_.connections().config(), {core_.person().userId, login.moduleNumber, password, typed, typed});
            if (outcome != login::PasswordChangeOutcome::Changed)
                return cancel(QString::fromStdString(login::passwordChangeMessage(outcome)));
            core_.setOwnPassword(typed);
        }
        // The person's own server account on the working database; one
        // that cannot be reached is a counted attempt, as on an embedded one.
        if (const auto r = core_.openSession()) {
            // Only WrongDatabase is a counted refusal; any other failure cancels the whole login.
            if (*r == login::Refusal::WrongDatabase)
                return refuse(*r);
            return cancel(QString::fromStdString(login::message(*r)));
        }
        dm_.openLookup(db::Lookup::Firma);
    }

    // 8. The logged-in state.
    core_.loadLoginState();
    login.userDefaultValue = static_cast<int>(db::readUserDefault(dm_.context(), login.userId, 8, -1));

    // 9. Remembered for the next login.
    platform::Settings& settings = platform::Settings::current();
    settings.setValue(platform::SettingsScope::User, loginSettingsKey(), kUserValue, QString::fromStdString(user));
    // Only an alias from the normal list becomes the next login's preselection.
    if (hidden_ == Hidden::None)
        settings.setValue(platform::SettingsScope::User, loginSettingsKey(), kAliasValue, aliasName);

    // 10. The person's own server account.
    if (!server)
        if (const auto r = core_.openSession())
            return cancel(QString::fromStdString(login::message(*r)));
    // Kept here for the connection count in step 13.
    const std::string account = core_.person().account;
    // From now on, a switch of user connects with the account of this login instead of the
    // administrator's.
    firstLogin_ = false;
    login.aliasName = aliasName.toStdString();
    login.aliasId = aliasId;
    if (backupCheck) {
        bool goOn = false;
        // A backup check that throws cancels with the no-rights message; one that returns false
        // cancels without a message.
        try {
            goOn = backupCheck(aliasId);
        } catch (const std::exception& e) {
            qWarning().noquote() << "Provera backup-a:" << e.what();
            return cancel(QString::fromStdString(login::message(login::Refusal::NoDatabaseRights)));
        }
        if (!goOn)
            return cancel();
    }

    // 11. The program and the shared file must be current.
    if (versionCheck) {
        const VersionAnswer v = versionCheck(QString::fromStdString(user));
        if (!v.allowed) {
            // When the program was replaced, every running process of this executable is ended. A
            // restart hides the dialog first and then starts the program again. In every case a
            // refused version cancels the login.
            if (v.replaced)
                platform::killProcessesByName(QCoreApplication::applicationFilePath());
            if (v.restart) {
                if (hideDialog)
                    hideDialog();
                if (restartProgram)
                    restartProgram();
            }
            return cancel();
        }
    }

    // 12. The customer of the company database.
    try {
        db::SqlDataset& firma = dm_.lookup(db::Lookup::Firma);
        firma.close();
        dm_.openLookup(db::Lookup::Firma);
        fb::Statement st(dm_.connections().work().read(), "SELECT FIRST 1 CUST_ID, EKSPID FROM FIRMA");
        st.open();
        if (st.fetch()) {
            login.companyBranch = static_cast<int>(st.getInt("EKSPID").value_or(0));
            if (st.getInt("CUST_ID").value_or(0) == 0) {
                // The read statement is closed before the write transaction updates the row.
                st.close();
                const int typed = askNumber(kFirmCustCaption).value_or(0);
                // Answering 0 or cancelling the prompt ends the login.
                if (typed == 0)
                    return cancel();
                db::WriteScope w(dm_.connections().work());
                // The update has no condition, so every FIRMA row gets the number.
                fb::Statement(w.transaction(), "update firma set cust_id = :C").set("C", std::int64_t{typed}).execute();
                w.commit();
                firma.close();
                dm_.openLookup(db::Lookup::Firma);
            }
        }
    } catch (const std::exception& e) {
        // Errors in this step are only logged, and the login goes on.
        qWarning().noquote() << "FIRMA:" << e.what();
    }

    // 13. The connection limit, counted on the server account the person
    // is attached under (that is whose attachments the server knows).
    try {
        fb::Statement st(dm_.connections().work().read(),
                         "SELECT VREDNOST FROM ZAPDEF WHERE ZAPID = :Z AND MODULID = 1 AND OBJID = 1");
        st.set("Z", std::int64_t{login.userId});
        st.open();
        // No row or a null value gives 0, which means no limit.
        const std::int64_t limit = st.fetch() ? st.getInt("VREDNOST").value_or(0) : 0;
        st.close();
        if (limit > 0) {
            const int count = dm_.countUserConnections(dm_.connections().work().database(), account);
            // Example: a limit of 2 with 3 counted attachments is refused, while 2 attachments
            // pass.
            if (limit < count) {
                const QString text = QStringLiteral("Maksimalan broj konekcija na ovu bazu dozvoljen korisniku ") +
                                     QString::fromStdString(login.loginName) + QStringLiteral(" je ") +
                                     QString::number(limit) + QStringLiteral("!");
                Interaction::current().message(MessageKind::Warning, text);
                // cancel() drops the working attachment; its answer is replaced so that the
                // returned text carries the limit message already shown.
                cancel();
                return Answer{Outcome::Cancelled, Focus::None, text};
            }
        }
    } catch (const std::exception& e) {
        // A failed read skips the limit check instead of blocking the login.
        qWarning().noquote() << "ZAPDEF:" << e.what();
    }

    // 14. The database events.
    dm_.openLookup(db::Lookup::Zap);
    dm_.registerEvents();

    // 15.
    return Answer{Outcome::Accepted, Focus::None, {}, aliasesChanged_};
}

bool LoginFlow::afterLogin()
{
    db::LoginState& login = dm_.login();
    if (core_.site().server) {
        // The key of stored e-mail and parameter passwords, from the server.
        std::string key;
        try {
            fb::Statement st(dm_.connections().config().read(), "SELECT KLJUC FROM OS_KLJUC_SIFROVANJA");
            st.open();
            if (st.fetch())
                key = st.getText("KLJUC").value_or("");
        } catch (const std::exception& e) {
            qWarning().noquote() << "Kljuc sifrovanja:" << e.what();
        }
        platform::setSessionScrambleSecret(key);
    }
    // A true result from loadRights makes afterLogin return false; dm_.reloadRights is handed over
    // as the way to reload the rights.
    if (core_.loadRights(dm_.context(), [this] { return dm_.reloadRights(); }))
        return false;
    dm_.openLookupsAfterLogin();
    db::DbContext& cx = dm_.context();
    const std::int64_t logProcess = db::parameterInt(db::readParameter(cx, "log_prijava"), 0);
    // A non-zero log_prijava parameter starts a work log under that process number; otherwise
    // workLogId is -1.
    login.workLogId = logProcess != 0 ? db::startWorkLog(cx, login.userId, static_cast<int>(logProcess)) : -1;
    try {
        fb::Statement st(dm_.connections().work().read(),
                         "SELECT VREDNOST FROM ZAPDEF WHERE ZAPID = :Z AND MODULID = 1 AND OBJID = 3");
        st.set("Z", std::int64_t{login.userId});
        st.open();
        // No row, a null value or a read error all give 0.
        login.userLimitValue = st.fetch() ? static_cast<double>(st.getInt("VREDNOST").value_or(0)) : 0.0;
    } catch (const std::exception&) {
        login.userLimitValue = 0;
    }
    // 0 is the fallback handed to parameterInt for the business year.
    login.businessYear = static_cast<int>(db::parameterInt(db::readParameter(cx, "godina"), 0));
    login.branchShown = login.currentBranch();
    login.shift = 0;
    return true;
}

}  // namespace os::shell
