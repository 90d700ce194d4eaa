/*
 * The program's main window: menus built from fixed items and registered windows, a main toolbar
 * whose buttons mirror menu items, status panels, and per-user settings for toolbar layout, theme
 * and button style keyed by the login alias. Menu items carry the dynamic properties "unavailable"
 * and "deniedToPerson", which override the stored visibility. personChecks_ re-evaluates the
 * per-person rules in applyMenuVisibility. On the first show, and only if loginOnShow_ is set,
 * switchUser runs LoginFlow with TPasswordDlg, and a failed or cancelled login closes the window.
 * The first form constructed is kept for instance().
 */
#include "shell/pramainform.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDate>
#include <QDebug>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPrinterInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include "db/datamodule.h"
#include "db/dbfunctions.h"
#include "base/progress.h"
#include "db/rights.h"
#include "shell/izmloz.h"
#include "platform/settings.h"
#include "base/settingsformat.h"
#include "platform/sysutil.h"
#include "base/interaction.h"
#include "fb/statement.h"
#include "shell/aboutbox.h"
#include "shell/customizemenu.h"
#include "shell/customizetoolbar.h"
#include "shell/loginflow.h"
#include "shell/mainformrules.h"
#include "shell/passworddlg.h"
#include "shell/splash.h"
#include "shell/theme.h"
#include "shell/windowregistry.h"

namespace os::shell {

using base::Interaction;
using base::MessageKind;
using platform::Settings;
using platform::SettingsScope;

namespace {

// Holds the first form constructed and is cleared only when that same form is destroyed, so
// instance() returns null before construction and after destruction.
TpraMainForm* g_instance = nullptr;

const QString kNotAllowed = QStringLiteral("Trazena akcija vam nije dozvoljena!");
const QString kMainToolbar = QStringLiteral("Glavni toolbar");
// Dynamic property names on QActions. isUnavailable reads the first two; each toolbar button
// stores the object name of its menu item under the third.
const char* kUnavailable = "unavailable";
const char* kDenied = "deniedToPerson";
const char* kItemName = "menuItem";

// Skips empty parts so an empty alias adds no double separator: {"A", "", "B"} gives A\B.
QString joinKey(std::initializer_list<QString> parts)
{
    QStringList out;
    for (const QString& p : parts)
        if (!p.isEmpty())
            out << p;
    return out.join(QLatin1Char('\\'));
}

}  // namespace

TpraMainForm::TpraMainForm(db::DataModule& dm, QWidget* parent) : QMainWindow(parent), dm_(dm)
{
    // A second form does not replace the registered one.
    if (!g_instance)
        g_instance = this;
    setObjectName(QStringLiteral("MainForm"));
    base::applyFormatSettings();
    QApplication::setStartDragDistance(8);
    setWindowTitle(QString::fromStdString(dm_.login().applicationTitle));
    resize(1000, 640);

    // Menus come first: buildToolbar finds mnuIzmenaKorisnika by name, and setTheme and
    // applyButtonDisplay below use the action groups that buildMenus creates.
    buildMenus();
    buildToolbar();

    panelHint_ = new QLabel(this);
    panelHint_->setObjectName(QStringLiteral("panelHint"));
    panelUser_ = new QLabel(this);
    panelUser_->setObjectName(QStringLiteral("panelUser"));
    // The date is set once, at construction.
    panelDate_ = new QLabel(QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")), this);
    panelDate_->setObjectName(QStringLiteral("panelDate"));
    statusBar()->addWidget(panelHint_, 1);
    statusBar()->addPermanentWidget(panelUser_);
    statusBar()->addPermanentWidget(panelDate_);

    Settings& s = Settings::current();
    // Falls back to "OfficeXP" when no theme is stored for the user.
    theme_ = s.text(SettingsScope::User, baseKey(), QStringLiteral("Tema"), QStringLiteral("OfficeXP"));
    setTheme(theme_);
    applyButtonDisplay(s.integer(SettingsScope::User, baseKey(), QStringLiteral("PodesavanjeDugmica"), 0));
    restoreToolbars();

    connect(&dm_, &db::DataModule::quitRequested, this, &TpraMainForm::handleQuit);
}

TpraMainForm::~TpraMainForm()
{
    if (g_instance == this)
        g_instance = nullptr;
}

TpraMainForm* TpraMainForm::instance()
{
    return g_instance;
}

db::LoginState& TpraMainForm::login()
{
    return dm_.login();
}

void TpraMainForm::setSplash(TSplash* splash)
{
    splash_ = splash;
}

void TpraMainForm::setConfigDatabase(std::string database, db::Credentials admin)
{
    configDatabase_ = std::move(database);
    admin_ = std::move(admin);
    configSet_ = true;
}

// ---- Menus ----------------------------------------------------------------------

QAction* TpraMainForm::addItem(QMenu* menu, const QString& objectName, const QString& caption,
                               std::function<void()> action)
{
    auto* item = new QAction(caption, this);
    item->setObjectName(objectName);
    item->setStatusTip(caption);
    if (action)
        connect(item, &QAction::triggered, this, [action = std::move(action)] { action(); });
    // Items added to Dokumenti go above the separator so "Kraj" stays last. Before the separator
    // exists, the item is appended.
    if (menu == mnuDokumenti_ && mnuKrajSeparator_)
        menu->insertAction(mnuKrajSeparator_, item);
    else
        menu->addAction(item);
    return item;
}

QAction* TpraMainForm::addWindowItem(QMenu* menu, const QString& objectName, const QString& caption, int rightObject,
                                     char letter, const QString& refusal)
{
    // A rightObject of -1000000 skips the rights check; any other value lets checkRight decide,
    // passing the refusal text. The window is looked up again on each trigger.
    QAction* item = addItem(menu, objectName, caption, [this, objectName, rightObject, letter, refusal] {
        if (rightObject != -1000000 &&
            !db::checkRight(dm_.context(), rightObject, letter, refusal.toStdString()))
            return;
        if (const auto* open = WindowRegistry::window(objectName))
            (*open)(this);
    });
    // An item with no registered window is hidden and flagged. A person check is evaluated once
    // here and again in every applyMenuVisibility.
    if (!WindowRegistry::window(objectName))
        markUnavailable(item);
    else if (const auto* allowed = WindowRegistry::personCheck(objectName))
        setPersonCheck(item, *allowed);
    return item;
}

QMenu* TpraMainForm::addProgramMenu(const QString& objectName, const QString& caption)
{
    auto* menu = new QMenu(caption, this);
    menu->setObjectName(objectName);
    // The menu action gets the same object name so findItem can find the menu by name.
    menu->menuAction()->setObjectName(objectName);
    // New program menus are placed before Osobe, so mnuOsobe_ must already exist, that is,
    // buildMenus must have run.
    menuBar()->insertMenu(mnuOsobe_->menuAction(), menu);
    return menu;
}

void TpraMainForm::markUnavailable(QAction* item)
{
    item->setProperty(kUnavailable, true);
    // The property keeps the item hidden even when applyMenuVisibility later reads a stored
    // Checked value of 1.
    item->setVisible(false);
}

bool TpraMainForm::isUnavailable(const QAction* item)
{
    return item->property(kUnavailable).toBool() || item->property(kDenied).toBool();
}

void TpraMainForm::setPersonCheck(QAction* item, std::function<bool()> allowed)
{
    // Stored with its item so applyMenuVisibility can re-run the check for whoever is logged in.
    // The first flag comes from one call made now.
    personChecks_.emplace_back(item, std::move(allowed));
    item->setProperty(kDenied, !personChecks_.back().second());
}

void TpraMainForm::buildMenus()
{
    QMenuBar* bar = menuBar();
    mnuDokumenti_ = bar->addMenu(QStringLiteral("Dokumenti"));
    mnuDokumenti_->menuAction()->setObjectName(QStringLiteral("mnuDokumenti"));
    // Marks the insertion point that addItem uses for Dokumenti.
    mnuKrajSeparator_ = mnuDokumenti_->addSeparator();
    QAction* kraj = addItem(mnuDokumenti_, QStringLiteral("mnuKraj"), QStringLiteral("Kraj"), [this] { close(); });
    kraj->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));

    mnuOsobe_ = bar->addMenu(QStringLiteral("Osobe"));
    mnuOsobe_->menuAction()->setObjectName(QStringLiteral("mnuOsobe"));
    addWindowItem(mnuOsobe_, QStringLiteral("mnuKorisnici"), QStringLiteral("Korisnici programa"), 0, 'V');
    QAction* izmena = addItem(mnuOsobe_, QStringLiteral("mnuIzmenaKorisnika"), QStringLiteral("Izmena korisnika"),
                              [this] { switchUser(); });
    izmena->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    addItem(mnuOsobe_, QStringLiteral("mnuPromenaLozinke"), QStringLiteral("Promena lozinke"),
            [this] { changeOwnPassword(); });

    mnuSifarnici_ = bar->addMenu(QStringLiteral("Šifarnici"));
    mnuSifarnici_->menuAction()->setObjectName(QStringLiteral("mnuSifarnici"));
    // Nothing stands behind "Ostali šifarnici" in this program.
    markUnavailable(addItem(mnuSifarnici_, QStringLiteral("mnuOstaliSifarnici"), QStringLiteral("Ostali šifarnici")));
    addWindowItem(mnuSifarnici_, QStringLiteral("mnuParametri"), QStringLiteral("Parametri programa"), 100000, 'V');
    addWindowItem(mnuSifarnici_, QStringLiteral("mnuPoslovniPartneri"), QStringLiteral("Poslovni partneri"), 20000, 'V');
    addWindowItem(mnuSifarnici_, QStringLiteral("mnuVrsteDokumenata"), QStringLiteral("Vrste dokumenata"), 150000, 'V');
    addWindowItem(mnuSifarnici_, QStringLiteral("mnuStatusiDokumenata"), QStringLiteral("Statusi dokumenata"), 150000,
                  'V');

    mnuPomoc_ = bar->addMenu(QStringLiteral("Pomoć"));
    mnuPomoc_->menuAction()->setObjectName(QStringLiteral("mnuPomocMeni"));
    addWindowItem(mnuPomoc_, QStringLiteral("mnuPomoc"), QStringLiteral("Pomoc"));
    addItem(mnuPomoc_, QStringLiteral("mnuPodesavanjeMenija"), QStringLiteral("Podešavanje menija"),
            [this] { customizeMenu(); });
    addItem(mnuPomoc_, QStringLiteral("mnuPodesavanjeToolbara"), QStringLiteral("Podešavanje toolbara"),
            [this] { customizeToolbar(); });

    QMenu* display = mnuPomoc_->addMenu(QStringLiteral("Dugmiće toolbar-a prikaži kao"));
    display->menuAction()->setObjectName(QStringLiteral("mnuDugmici"));
    displayGroup_ = new QActionGroup(this);
    const QStringList displayCaptions{QStringLiteral("i tekst i slika"), QStringLiteral("samo tekst"),
                                      QStringLiteral("samo slika (ako je ima)")};
    // The mode is the caption's index, which is also its action's index in displayGroup_, as
    // applyButtonDisplay expects.
    for (int mode = 0; mode < displayCaptions.size(); ++mode) {
        QAction* a = addItem(display, QStringLiteral("mnuDugmici%1").arg(mode), displayCaptions.at(mode), [this, mode] {
            applyButtonDisplay(mode);
            Settings::current().setValue(SettingsScope::User, baseKey(), QStringLiteral("PodesavanjeDugmica"), mode);
        });
        a->setCheckable(true);
        displayGroup_->addAction(a);
    }

    QMenu* theme = mnuPomoc_->addMenu(QStringLiteral("Tema"));
    theme->menuAction()->setObjectName(QStringLiteral("mnuTema"));
    themeGroup_ = new QActionGroup(this);
    for (const QString& name : themeNames()) {
        // The action's text is the theme name; setTheme checks the action whose text matches.
        QAction* a = addItem(theme, QStringLiteral("mnuTema") + name, name, [this, name] {
            setTheme(name);
            storeTheme();
        });
        a->setCheckable(true);
        themeGroup_->addAction(a);
    }
    addItem(mnuPomoc_, QStringLiteral("mnuOProgramu"), QStringLiteral("O programu"), [this] { showAbout(); })
        ->setIcon(style()->standardIcon(QStyle::SP_MessageBoxInformation));
    QAction* lazy = addItem(mnuPomoc_, QStringLiteral("mnuLazyMod"), QStringLiteral("LazyMod"));
    markUnavailable(lazy);

    // Hints go to the first status panel.
    for (QAction* a : allItems())
        connect(a, &QAction::hovered, this, [this, a] {
            // Only items that exist when buildMenus ends get this hint; items added later through
            // addItem are not connected here.
            if (panelHint_)
                panelHint_->setText(a->statusTip());
        });
}

void TpraMainForm::buildToolbar()
{
    tbMain_ = new QToolBar(kMainToolbar, this);
    tbMain_->setObjectName(QStringLiteral("tbMain"));
    // Drops are handled in eventFilter, which is installed on the toolbar on the next line.
    tbMain_->setAcceptDrops(true);
    tbMain_->installEventFilter(this);
    addToolBar(Qt::TopToolBarArea, tbMain_);
    // At design time the main toolbar holds one button; restoreToolbars may replace it.
    addToolbarButton(tbMain_, QStringLiteral("mnuIzmenaKorisnika"));

    // The toolbar area's pop-up menu.
    tbMain_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tbMain_, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // The popup lives on the stack; exec blocks until it closes.
        QMenu popup(this);
        popup.addAction(QStringLiteral("Podesavanje opcija menija"), this, [this] { customizeMenu(); });
        popup.addAction(QStringLiteral("Podesavanje ToolBar-a"), this, [this] { customizeToolbar(); });
        popup.addAction(QStringLiteral("Brisanje dugmica za: '") + kMainToolbar + QStringLiteral("'"), this,
                        [this] { clearToolbar(tbMain_); });
        popup.exec(tbMain_->mapToGlobal(pos));
    });
}

QAction* TpraMainForm::findItem(const QString& name) const
{
    for (QAction* a : allItems())
        if (a->objectName() == name)
            return a;
    return nullptr;
}

QList<QAction*> TpraMainForm::allItems() const
{
    QList<QAction*> out;
    // Depth-first and recursive through the captured std::function: a menu's own action comes
    // before its children, and separators are skipped.
    std::function<void(const QList<QAction*>&)> walk = [&](const QList<QAction*>& actions) {
        for (QAction* a : actions) {
            if (a->isSeparator())
                continue;
            out << a;
            if (QMenu* sub = a->menu())
                walk(sub->actions());
        }
    };
    walk(menuBar()->actions());
    return out;
}

void TpraMainForm::hideEmptyMenus()
{
    // A submenu counts as shown only if some non-separator entry below it is visible and the
    // submenu itself is available. Visibility is only ever lowered here: an item already hidden
    // stays hidden.
    std::function<bool(QMenu*)> anyShown = [&](QMenu* menu) {
        bool shown = false;
        for (QAction* a : menu->actions()) {
            if (a->isSeparator())
                continue;
            if (QMenu* sub = a->menu()) {
                const bool subShown = anyShown(sub) && !isUnavailable(a);
                a->setVisible(subShown && a->isVisible());
                shown = shown || a->isVisible();
            } else if (a->isVisible()) {
                shown = true;
            }
        }
        return shown;
    };
    for (QAction* top : menuBar()->actions())
        if (QMenu* m = top->menu())
            top->setVisible(anyShown(m) && !isUnavailable(top) && top->isVisible());
}

// ---- Layout persistence ------------------------------------------------------------

QString TpraMainForm::baseKey()
{
    return QStringLiteral("Software\\TARVO Computers\\VUZ\\OS\\MainForm");
}

QString TpraMainForm::menuKey() const
{
    // With alias "X" this gives baseKey\X\GlavniMeni; with an empty alias it gives
    // baseKey\GlavniMeni.
    return joinKey({baseKey(), QString::fromStdString(dm_.login().aliasName), QStringLiteral("GlavniMeni")});
}

QString TpraMainForm::toolbarKey(const QString& toolbarName) const
{
    return joinKey({baseKey(), QStringLiteral("ToolBars"), QString::fromStdString(dm_.login().aliasName), toolbarName});
}

void TpraMainForm::applyMenuVisibility()
{
    const Settings& s = Settings::current();
    const QString key = menuKey();
    // Person checks are re-run first so the denied flags match the current user before visibility
    // is decided.
    for (const auto& [item, allowed] : personChecks_)
        if (item)
            item->setProperty(kDenied, !allowed());
    for (QAction* a : allItems()) {
        if (isUnavailable(a)) {
            a->setVisible(false);
            continue;
        }
        // The key uses the visible caption, so for "Kraj" it is ...\GlavniMeni\Menu_Kraj. A stored
        // Checked other than 1 hides the item; with nothing stored the item is shown.
        a->setVisible(s.integer(SettingsScope::User, key + QStringLiteral("\\Menu_") + a->text(),
                                QStringLiteral("Checked"), 1) == 1);
    }
    // Runs after the leaf items so empty submenus and menus are judged on the final visibility.
    hideEmptyMenus();
    // Buttons follow the visibility of their items.
    for (QToolBar* tb : findChildren<QToolBar*>())
        for (QAction* b : tb->actions())
            if (QAction* item = findItem(b->property(kItemName).toString()))
                b->setVisible(item->isVisible() && !isUnavailable(item));
}

QAction* TpraMainForm::addToolbarButton(QToolBar* toolbar, const QString& menuItem, int index)
{
    QAction* item = findItem(menuItem);
    // There is no button for an unknown name or for a submenu.
    if (!item || item->menu())
        return nullptr;
    auto* button = new QAction(item->icon(), item->text(), toolbar);
    // The random suffix keeps names distinct when the same item appears more than once;
    // saveToolbars reads the item name back through menuItemOfButton.
    button->setObjectName(toolbarButtonName(menuItem, QRandomGenerator::global()->bounded(1000000)));
    button->setToolTip(item->text());
    button->setStatusTip(item->text());
    button->setProperty(kItemName, menuItem);
    button->setVisible(item->isVisible() && !isUnavailable(item));
    // Pressing the button triggers the menu item, so the item's own rights check still applies.
    connect(button, &QAction::triggered, item, &QAction::trigger);
    const QList<QAction*> existing = toolbar->actions();
    // A negative or out-of-range index appends the button.
    if (index >= 0 && index < existing.size())
        toolbar->insertAction(existing.at(index), button);
    else
        toolbar->addAction(button);
    // Re-applied so the new button's QToolButton gets the current style.
    applyButtonDisplay(buttonDisplay_);
    return button;
}

void TpraMainForm::clearToolbar(QToolBar* toolbar)
{
    for (QAction* a : toolbar->actions()) {
        toolbar->removeAction(a);
        // deleteLater defers the deletion until control returns to the event loop.
        a->deleteLater();
    }
}

void TpraMainForm::applyButtonDisplay(int mode)
{
    // The mode is clamped to the three display actions: 5 becomes 2, and -1 becomes 0.
    buttonDisplay_ = std::clamp(mode, 0, 2);
    const QList<QAction*> modes = displayGroup_->actions();
    if (buttonDisplay_ < modes.size())
        modes.at(buttonDisplay_)->setChecked(true);
    for (QToolBar* tb : findChildren<QToolBar*>()) {
        for (QAction* a : tb->actions()) {
            auto* button = qobject_cast<QToolButton*>(tb->widgetForAction(a));
            if (!button)
                continue;
            Qt::ToolButtonStyle style = Qt::ToolButtonTextBesideIcon;
            // A button without an icon is shown as text only in every mode, so it never appears
            // blank.
            if (buttonDisplay_ == 1 || a->icon().isNull())
                style = Qt::ToolButtonTextOnly;
            else if (buttonDisplay_ == 2)
                style = Qt::ToolButtonIconOnly;
            button->setToolButtonStyle(style);
        }
    }
}

void TpraMainForm::saveToolbars()
{
    Settings& s = Settings::current();
    for (QToolBar* tb : findChildren<QToolBar*>()) {
        const QString key = toolbarKey(tb->windowTitle());
        // The whole section is cleared first so leftover TBXItem_n entries beyond the new count
        // cannot survive; restoreToolbars stops at the first missing index.
        s.remove(SettingsScope::User, key);
        s.setValue(SettingsScope::User, key, QStringLiteral("Top"), tb->y());
        s.setValue(SettingsScope::User, key, QStringLiteral("Left"), tb->x());
        s.setValue(SettingsScope::User, key, QStringLiteral("DockPos"), static_cast<int>(toolBarArea(tb)));
        s.setValue(SettingsScope::User, key, QStringLiteral("DockRow"), 0);
        int i = 0;
        for (QAction* a : tb->actions())
            s.setValue(SettingsScope::User, key, QStringLiteral("TBXItem_%1").arg(i++), menuItemOfButton(a->objectName()));
    }
    storeTheme();
}

void TpraMainForm::storeTheme()
{
    Settings& s = Settings::current();
    s.setValue(SettingsScope::User, baseKey(), QStringLiteral("Tema"), theme_);
    // Writes one flag per theme, with XP compared against "OfficeXP": for theme "Stripes" TemaXP
    // and TemaDefault are 0 and TemaStripes is 1.
    for (const QString& name : {QStringLiteral("XP"), QStringLiteral("Default"), QStringLiteral("Stripes")}) {
        const QString full = name == QLatin1String("XP") ? QStringLiteral("OfficeXP") : name;
        s.setValue(SettingsScope::User, baseKey(), QStringLiteral("Tema") + name, theme_ == full ? 1 : 0);
    }
}

void TpraMainForm::restoreToolbars()
{
    const Settings& s = Settings::current();
    for (QToolBar* tb : findChildren<QToolBar*>()) {
        const QString key = toolbarKey(tb->windowTitle());
        // A toolbar counts as stored if it has either a first button entry or a dock position.
        if (!s.value(SettingsScope::User, key, QStringLiteral("TBXItem_0")) &&
            !s.value(SettingsScope::User, key, QStringLiteral("DockPos")))
            continue;  // never stored: the design layout stays
        // Only the four Qt dock areas move the toolbar; any other stored number leaves it where it
        // is.
        const int area = s.integer(SettingsScope::User, key, QStringLiteral("DockPos"), Qt::TopToolBarArea);
        if (area == Qt::TopToolBarArea || area == Qt::BottomToolBarArea || area == Qt::LeftToolBarArea ||
            area == Qt::RightToolBarArea)
            addToolBar(static_cast<Qt::ToolBarArea>(area), tb);
        clearToolbar(tb);
        // Reads TBXItem_0, TBXItem_1 and so on until the first gap. Names that no longer match an
        // item make addToolbarButton return null and are skipped.
        for (int i = 0;; ++i) {
            const auto item = s.value(SettingsScope::User, key, QStringLiteral("TBXItem_%1").arg(i));
            if (!item)
                break;
            addToolbarButton(tb, item->toString());
        }
    }
    applyButtonDisplay(buttonDisplay_);
}

void TpraMainForm::setTheme(const QString& theme)
{
    // applyTheme's result, not the request, becomes theme_ and decides which theme action is
    // checked.
    theme_ = applyTheme(theme);
    for (QAction* a : themeGroup_->actions())
        if (a->text() == theme_)
            a->setChecked(true);
}

// ---- Customisation ---------------------------------------------------------------

void TpraMainForm::customizeMenu()
{
    if (!db::checkRight(dm_.context(), 140001, 'M', kNotAllowed.toStdString()))
        return;
    // Modal. Afterwards, applyMenuVisibility re-reads the settings the dialog may have changed.
    TfrmCustomizeMenu dlg(*this, this);
    dlg.exec();
    applyMenuVisibility();
}

void TpraMainForm::customizeToolbar()
{
    if (!db::checkRight(dm_.context(), 140000, 'M', kNotAllowed.toStdString()))
        return;
    // One modeless window is created on first use and reused; closeEvent schedules its deletion.
    if (!toolbarWindow_)
        toolbarWindow_ = new TfrmCustomizeToolBar(*this, this);
    toolbarWindow_->show();
    toolbarWindow_->raise();
}

bool TpraMainForm::eventFilter(QObject* watched, QEvent* event)
{
    auto* tb = qobject_cast<QToolBar*>(watched);
    if (!tb)
        return QMainWindow::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // QDragEnterEvent and QDragMoveEvent both derive from QDropEvent, so the cast serves both.
        auto* e = static_cast<QDropEvent*>(event);
        // Only the customize window's own payload type is accepted; anything else goes to the base
        // filter.
        if (e->mimeData()->hasFormat(QString::fromLatin1(TfrmCustomizeToolBar::kMimeType))) {
            e->acceptProposedAction();
            return true;
        }
        break;
    }
    case QEvent::Drop: {
        auto* e = static_cast<QDropEvent*>(event);
        const QString item =
            QString::fromUtf8(e->mimeData()->data(QString::fromLatin1(TfrmCustomizeToolBar::kMimeType)));
        if (item.isEmpty())
            break;
        const int count = static_cast<int>(tb->actions().size());
        const int x = static_cast<int>(e->position().x());
        // An empty toolbar gets -1, which appends; otherwise the x position picks the insertion
        // index.
        addToolbarButton(tb, item, count > 0 ? toolbarDropIndex(x, tb->width(), count) : -1);
        e->acceptProposedAction();
        return true;
    }
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---- Login -------------------------------------------------------------------------

void TpraMainForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Runs once: later shows after a hide do not repeat the login.
    if (shownOnce_)
        return;
    shownOnce_ = true;
    applyMenuVisibility();
    if (loginOnShow_)
        QTimer::singleShot(0, this, [this] {
            if (switchUser())
                checkDefaultPrinter();
        });
}

bool TpraMainForm::switchUser()
{
    if (splash_)
        splash_->finish();  // never over the login dialog or its messages
    LoginFlow flow(dm_);
    if (configSet_)
        flow.setConfigDatabase(configDatabase_, admin_);
    flow.programVersion = platform::fileVersionText(platform::programVersion());
    flow.programFileName = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    // Relaunches the program with the same arguments, minus the program name.
    flow.restartProgram = [] {
        QProcess::startDetached(QCoreApplication::applicationFilePath(), QCoreApplication::arguments().mid(1));
    };
    // Optional hook that lets the caller adjust the flow before it starts.
    if (prepareLogin)
        prepareLogin(flow);
    // If the flow stops before the dialog, the user is marked logged out and the window closes.
    if (!flow.beforeDialog()) {
        dm_.login().loggedIn = false;
        close();
        return false;
    }
    // Disabled so the main window takes no input while the dialog runs.
    setEnabled(false);
    TPasswordDlg dlg(flow, LoginFlow::automaticModeAllowed(QString::fromStdString(dm_.login().commandLineTail)), this);
    // Captures the local dialog by reference. It is valid only while exec runs, since flow and dlg
    // end together at the end of this method.
    flow.hideDialog = [&dlg] { dlg.hide(); };
    const int result = dlg.exec();
    setEnabled(true);
    // A cancelled dialog or a failed afterLogin also logs out and closes the window.
    if (result != QDialog::Accepted || !finishLogin(flow)) {
        dm_.login().loggedIn = false;
        close();
        return false;
    }
    return true;
}

bool TpraMainForm::finishLogin(LoginFlow& flow)
{
    if (!flow.afterLogin())
        return false;
    // Title and version come first; toolbars are restored before applyMenuVisibility so the
    // buttons it adjusts already exist.
    updateTitle();
    recordVersion();
    // The person's layout for this database.
    restoreToolbars();
    applyMenuVisibility();
    panelUser_->setText(QString::fromStdString(dm_.login().fullName));
    return true;
}

void TpraMainForm::updateTitle()
{
    const db::LoginState& login = dm_.login();
    QString company;
    QString branch;
    try {
        // Errors are only logged; the title is then built with an empty company or branch.
        fb::Statement st(dm_.connections().work().read(), "SELECT FIRST 1 NAZIV FROM FIRMA");
        st.open();
        if (st.fetch())
            company = QString::fromStdString(st.getText("NAZIV").value_or(""));
        st.close();
        // The branch name is read only for a positive branch number.
        if (login.branchShown > 0) {
            fb::Statement b(dm_.connections().work().read(), "SELECT NAZIV FROM EKSPOZITURA WHERE EKSPID = :E");
            b.set("E", std::int64_t{login.branchShown});
            b.open();
            if (b.fetch())
                branch = QString::fromStdString(b.getText("NAZIV").value_or(""));
        }
    } catch (const std::exception& e) {
        qWarning().noquote() << "Naslov:" << e.what();
    }
    setWindowTitle(mainWindowTitle(login, company, branch));
}

void TpraMainForm::recordVersion()
{
    try {
        recordProgramVersion(dm_.connections().config(), dm_.login().moduleNumber, platform::fileVersionText(platform::programVersion()),
                             QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    } catch (const std::exception& e) {
        qWarning().noquote() << "Verzija programa nije upisana:" << e.what();
    }
}

void TpraMainForm::checkDefaultPrinter()
{
    // The check runs only when the parameter is exactly 1; a missing parameter reads as 0.
    if (db::parameterInt(db::readParameter(dm_.context(), "def_printer_postoji"), 0) != 1)
        return;
    // The progress window is shown only around the default-printer lookup.
    base::showProgress(QStringLiteral("Trazim default stampac..."), QString(), false, false);
    const QPrinterInfo printer = QPrinterInfo::defaultPrinter();
    base::hideProgress();
    if (printer.isNull())
        Interaction::current().message(MessageKind::Error,
                                       QStringLiteral("Default stampac nije dostupan (instaliran)! Stampe ili "
                                                      "pregledi pre stampe nece biti moguci."));
}

void TpraMainForm::handleQuit()
{
    dm_.login().loggedIn = false;
    close();
    // Ends the event loop with code 0 after the window has closed.
    QCoreApplication::exit(0);
}

void TpraMainForm::closeEvent(QCloseEvent* event)
{
    // The layout is saved only once, even if closeEvent arrives more than once.
    if (!closing_) {
        closing_ = true;
        saveToolbars();
        if (toolbarWindow_)
            toolbarWindow_->deleteLater();
    }
    QMainWindow::closeEvent(event);
}

// ---- Files, printer program, about -------------------------------------------------

void TpraMainForm::showFile(const QString& path, QWidget* parent)
{
    // "A.PDF" gives ".pdf". Only .pdf, .txt and .rtf with a registered viewer are opened;
    // everything else gets the warning.
    const QString ext = QLatin1Char('.') + QFileInfo(path).suffix().toLower();
    if (const auto* view = WindowRegistry::viewer(ext); view && (ext == QLatin1String(".pdf") || ext == QLatin1String(".txt") || ext == QLatin1String(".rtf"))) {
        (*view)(parent, path);
        return;
    }
    Interaction::current().message(MessageKind::Warning, QStringLiteral("Ne umem da prikazem fajl:\r\n") + path);
}

void TpraMainForm::runReportPrinter(int reportNumber)
{
    Settings& s = Settings::current();
    QString stored = s.text(SettingsScope::User, baseKey(), QStringLiteral("Ferano.exe"),
                            QStringLiteral("..\\Ferano\\Ferano.exe"));
    // Backslashes become slashes and a relative path is resolved against the program's folder: the
    // default becomes <program folder>/../Ferano/Ferano.exe.
    QString path = QDir::fromNativeSeparators(QString(stored).replace(QLatin1Char('\\'), QLatin1Char('/')));
    if (QFileInfo(path).isRelative())
        path = QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(path);
    // If no such file exists the user picks one. Cancelling returns without starting anything; a
    // choice is stored for next time.
    if (!QFileInfo(path).isFile()) {
        path = QFileDialog::getOpenFileName(this, QStringLiteral("Ferano"), QString(),
                                            QStringLiteral("Ferano (Ferano.exe Ferano)"));
        if (path.isEmpty())
            return;
        s.setValue(SettingsScope::User, baseKey(), QStringLiteral("Ferano.exe"), path);
    }
    // An argument list, never a shell command line.
    QProcess::startDetached(path, {QStringLiteral("r:") + QString::number(reportNumber)});
}

void TpraMainForm::showAbout()
{
    QString stored;
    try {
        // The config version is read only on a live connection; any failure leaves it empty.
        if (dm_.connections().config().connected()) {
            fb::Statement st(dm_.connections().config().read(), "select Verzija from Modul where ID = 99");
            st.open();
            if (st.fetch())
                stored = QString::fromStdString(st.getText("VERZIJA").value_or(""));
        }
    } catch (const std::exception&) {
        // A read: an unknown stored version asks for nothing.
    }
    int customer = 0;
    int branch = dm_.login().companyBranch;
    try {
        if (dm_.connections().work().connected()) {
            // The branch starts as the login's companyBranch, but a fetched row replaces it, and a
            // NULL EKSPID makes it 0.
            fb::Statement st(dm_.connections().work().read(), "SELECT FIRST 1 EKSPID, CUST_ID FROM FIRMA");
            st.open();
            if (st.fetch()) {
                branch = static_cast<int>(st.getInt("EKSPID").value_or(0));
                customer = static_cast<int>(st.getInt("CUST_ID").value_or(0));
            }
        }
    } catch (const std::exception&) {
        // A read: branch and customer 0 stand.
    }
    TAboutBox box(QString::fromStdString(dm_.login().applicationTitle),
                  platform::fileVersionText(platform::programVersion()) + QLatin1Char('#') + stored, dm_.login().moduleNumber, branch,
                  customer, this);
    box.exec();
}

}  // namespace os::shell

namespace os::shell {

void TpraMainForm::changeOwnPassword()
{
    db::DbContext& cx = dm_.context();
    // Does nothing while nobody is logged in.
    if (!cx.login.loggedIn)
        return;
    // One's own password: "M" on the persons, or on the own password alone.
    if (!db::hasRight(cx, 0, 'M') && !db::checkRight(cx, 1, 'M'))
        return;
    // Edits the logged-in user's own password for the current module.
    TIzmLoz dlg(cx, cx.login.userId, cx.login.moduleNumber, this);
    dlg.exec();
}

}  // namespace os::shell
