#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <string>

#include "db/connections.h"
#include "login/logincore.h"

namespace os::db {
class DataModule;
}

namespace os::shell {

// What the version check of the login answered.
struct VersionAnswer {
    bool allowed = true;   // false ends the dialog with Cancel
    bool restart = false;  // a new program file is in place: start it again
    // A new program or shared file is in place, so the other running copies,
    // still on the old one, are ended; after a refused or failed update they
    // run on untouched.
    bool replaced = false;
};

// The login without widgets: the checks before the dialog, the alias list,
// the steps of one OK press and the steps after a successful dialog. The
// dialog (TPasswordDlg) shows what it decides; a test drives it directly.
//
// Messages and questions go through base::Interaction::current().
class LoginFlow {
public:
    enum class Focus { None, Alias, User, Password };
    enum class Outcome {
        Refused,    // the message was shown; the dialog stays open
        Accepted,   // end the dialog with OK
        Cancelled,  // end the dialog with Cancel
    };
    struct Answer {
        Outcome outcome = Outcome::Refused;
        Focus focus = Focus::None;
        QString message;  // the refusal shown, for the record
        // The alias list was read anew (server installations fill it once
        // the configuration database opened): the dialog shows it again.
        bool aliasesChanged = false;
    };

    // Presses of OK that end the dialog.
    static constexpr int kMaxAttempts = 3;

    explicit LoginFlow(db::DataModule& dm);

    // Where the configuration database is and who may open it; by default
    // the stored server's configuration database under its administrator.
    void setConfigDatabase(std::string database, db::Credentials admin);
    // A server installation: every person opens the configuration database
    // under the own account (prefix + login name); nothing is secret here.
    void setServerSite(std::string database, std::string accountPrefix);
    const std::string& configDatabase() const { return core_.site().configDatabase; }
    bool serverSite() const { return core_.site().server; }

    // ---- Before the dialog (SwitchUser) ----

    // The start-up check passed and the configuration customer is known;
    // false: the program ends.
    bool beforeDialog();

    // ---- The dialog ----

    // Connects the configuration database when needed, reads the version
    // server's address and the hidden lists' shortcuts, builds the alias
    // list. Failures are ignored.
    void prepare();
    void buildAliasList();
    const QStringList& aliasNames() const { return names_; }
    const QStringList& aliasPaths() const { return paths_; }
    // The entry to select after building the list, -1 when empty.
    int preferredAlias() const { return preferred_; }
    int aliasIndex(const QString& name) const { return names_.indexOf(name); }

    // The hidden lists ("~" and "^"); switching one on switches the other off.
    enum class Hidden { None, Tilde, Omega };
    void toggleHidden(Hidden which);
    Hidden hidden() const { return hidden_; }

    // The shortcuts of "Tilda" and "Omega" (CONFIG rows "T" and "O").
    QString tildeShortcut() const { return tildeShortcut_; }
    QString omegaShortcut() const { return omegaShortcut_; }
    // "host:port" of the version server.
    QString versionServerHost() const { return versionHost_; }
    quint16 versionServerPort() const { return versionPort_; }

    QString serverHint() const;
    static bool okEnabled(const QString& user, const QString& password, int aliasCount);
    // On a server the list comes after the first OK: OK needs no alias yet.
    bool okEnabledNow(const QString& user, const QString& password, int aliasCount) const
    {
        return okEnabled(user, password, serverSite() ? 1 : aliasCount);
    }

    // The last user and alias, from the settings store.
    QString lastUser() const;

    // Automatic mode: only when the command line asks for it and the
    // workstation allows it. The user comes from the configuration row of
    // user 0 and module 24, the password from the workstation's secrets.
    static bool automaticModeAllowed(const QString& commandLineTail);
    struct AutoLogin {
        QString user;
        QString password;
        int aliasIndex = -1;
    };
    // nullopt: "Autologon nije uspeo. Korisnik ne postoji." was shown.
    std::optional<AutoLogin> automaticLogin();

    // One press of OK, steps 1 to 15.
    Answer submit(const QString& user, const QString& password, int aliasIndex);
    int attempts() const { return attempts_; }
    void resetAttempts() { attempts_ = 0; }

    // ---- After the dialog ----

    // OK: rights, the data module's after-login step, work log, the rest
    // of the logged-in state and the program's version record. False: the
    // user may not see the database (the message was shown).
    bool afterLogin();

    // ---- Hooks ----

    // The backup supervision of an alias id; false ends the login.
    std::function<bool(int aliasId)> backupCheck;
    // The version check for the typed user; unset: always allowed.
    std::function<VersionAnswer(const QString& typedUser)> versionCheck;
    // Called when the version check asked to start the program again.
    std::function<void()> restartProgram;
    // Hides the dialog before a restart.
    std::function<void()> hideDialog;
    // The forced change of the initial password at the first login on a
    // server: the new password typed twice and confirmed, or nothing when
    // the person gave up (the login ends).
    std::function<std::optional<QString>()> askNewPassword;
    // The running program's four-part version and file name (MODUL record).
    QString programVersion = QStringLiteral("1.0.0.0");
    QString programFileName = QStringLiteral("osnovna-sredstva");

private:
    Answer refuse(const QString& text, Focus focus, bool counted = true);
    Answer refuse(login::Refusal r);
    Answer cancel(const QString& text = {});
    void dropWork();
    bool connectConfigIfNeeded();
    void readConfigCustomer();
    void readConfigSettings();
    void rememberAliasList() const;
    void readRememberedAliasList();

    db::DataModule& dm_;
    login::LoginCore core_;
    QStringList names_;
    QStringList paths_;
    int preferred_ = -1;
    Hidden hidden_ = Hidden::None;
    QString tildeShortcut_ = QStringLiteral("Ctrl+Alt+T");
    QString omegaShortcut_ = QStringLiteral("Ctrl+Alt+O");
    QString versionHost_ = QStringLiteral("localhost");
    quint16 versionPort_ = 35555;
    int attempts_ = 0;
    bool firstLogin_ = true;
    bool aliasesChanged_ = false;
};

// The registry key of the login's settings store.
QString loginSettingsKey();

}  // namespace os::shell
