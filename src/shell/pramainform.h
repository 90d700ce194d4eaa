#pragma once

#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "db/connections.h"

class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QToolBar;

namespace os::db {
class DataModule;
struct LoginState;
}

namespace os::shell {

class LoginFlow;
class TSplash;
class TfrmCustomizeToolBar;

// The maker's shared main window: the menus every program has ("Dokumenti"
// with "Kraj", "Osobe", "Šifarnici", "Pomoć"), the main toolbar, the status
// bar, the title, user switching, and the user's menu and toolbar layout
// with its persistence. A program's window adds its own menus.
//
// A menu item whose window is not there is hidden for good (property
// "unavailable"); the layout never shows it.
class TpraMainForm : public QMainWindow {
    Q_OBJECT

public:
    explicit TpraMainForm(db::DataModule& dm, QWidget* parent = nullptr);
    ~TpraMainForm() override;

    // The main window of the running program, or nullptr.
    static TpraMainForm* instance();

    db::DataModule& dataModule() { return dm_; }
    // "Promena lozinke": the logged-in person's own login password.
    void changeOwnPassword();
    db::LoginState& login();

    // Where the login finds the configuration database; by default the
    // stored server's.
    void setConfigDatabase(std::string database, db::Credentials admin);
    // Called on every login flow before the dialog (the version and backup
    // checks hook in here).
    std::function<void(LoginFlow&)> prepareLogin;
    // The start-up splash, closed before the login dialog opens.
    void setSplash(TSplash* splash);
    // Run the login when the window is first shown (off in tests).
    void setLoginOnShow(bool on) { loginOnShow_ = on; }

    // SwitchUser: the login dialog and, on success, the logged-in window.
    // False when the login failed or was cancelled: the window closes.
    bool switchUser();
    // The steps after a successful dialog (also used by tests that log in
    // through the flow): rights, lookups, title, version record, layout.
    bool finishLogin(LoginFlow& flow);

    // The title after a login.
    void updateTitle();

    // ---- Menus and toolbars ----

    QAction* findItem(const QString& name) const;
    // Every item of the menu bar and its sub-menus, in menu order.
    QList<QAction*> allItems() const;
    // Hides the item for good: its window does not exist.
    static void markUnavailable(QAction* item);
    // Hidden for good, or for the logged-in person (see setPersonCheck).
    static bool isUnavailable(const QAction* item);
    // Shows the item only to persons `allowed` answers true for, asked at
    // every login (the layout cannot show it to anyone else).
    void setPersonCheck(QAction* item, std::function<bool()> allowed);

    // The registry keys of the layout; the alias is the logged-in one.
    static QString baseKey();  // ...\VUZ\OS\MainForm
    QString menuKey() const;
    QString toolbarKey(const QString& toolbarName) const;

    // Shows the items the stored layout ticks.
    void applyMenuVisibility();
    // A button copied from a menu item at an index (-1 appends).
    QAction* addToolbarButton(QToolBar* toolbar, const QString& menuItem, int index = -1);
    void clearToolbar(QToolBar* toolbar);
    QToolBar* mainToolbar() const { return tbMain_; }
    void saveToolbars();
    void restoreToolbars();
    // 0 text and picture, 1 text only, 2 picture only.
    void applyButtonDisplay(int mode);
    int buttonDisplay() const { return buttonDisplay_; }
    // The visual theme in use ("OfficeXP", "Default", "Stripes").
    const QString& theme() const { return theme_; }

    // RunReportPrinter: the maker's report printer with "r:" + number.
    void runReportPrinter(int reportNumber);
    // ShowFile: the viewer registered for the extension, else a warning.
    static void showFile(const QString& path, QWidget* parent = nullptr);
    // The about box.
    void showAbout();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // Menus of the program's layer, put in before "Osobe".
    QMenu* addProgramMenu(const QString& objectName, const QString& caption);
    QAction* addItem(QMenu* menu, const QString& objectName, const QString& caption,
                     std::function<void()> action = {});
    // An item that opens a registered window (hidden when none is).
    QAction* addWindowItem(QMenu* menu, const QString& objectName, const QString& caption, int rightObject = -1000000,
                           char letter = 'V', const QString& refusal = {});
    // Hides the menus whose items are all hidden.
    void hideEmptyMenus();

    QMenu* mnuDokumenti_ = nullptr;
    QAction* mnuKrajSeparator_ = nullptr;

private:
    void buildMenus();
    void buildToolbar();
    void customizeMenu();
    void customizeToolbar();
    void setTheme(const QString& theme);
    void storeTheme();
    void checkDefaultPrinter();
    void recordVersion();
    void handleQuit();

    db::DataModule& dm_;
    std::string configDatabase_;
    db::Credentials admin_;
    bool configSet_ = false;
    bool loginOnShow_ = true;
    bool shownOnce_ = false;
    bool closing_ = false;
    int buttonDisplay_ = 0;
    QString theme_;

    QMenu* mnuOsobe_ = nullptr;
    QMenu* mnuSifarnici_ = nullptr;
    QMenu* mnuPomoc_ = nullptr;
    QActionGroup* displayGroup_ = nullptr;
    QActionGroup* themeGroup_ = nullptr;
    QToolBar* tbMain_ = nullptr;
    QLabel* panelHint_ = nullptr;
    QLabel* panelUser_ = nullptr;
    QLabel* panelDate_ = nullptr;
    QPointer<TfrmCustomizeToolBar> toolbarWindow_;
    std::vector<std::pair<QPointer<QAction>, std::function<bool()>>> personChecks_;
    QPointer<TSplash> splash_;
};

}  // namespace os::shell
