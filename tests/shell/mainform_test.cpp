/*
 * Checks the main window and the rules beside it: version comparison, toolbar drop positions and
 * button names, the title, which menu items show, document items, file viewers, the per-database
 * layout, themes and the splash. The MainWindow fixture points settings at a temporary folder and
 * installs a Recorder, so message texts are captured and every question is refused. It also clears
 * the WindowRegistry before and after each test, so windows registered in one test never leak into
 * the next. Most tests build a TMainForm on a fresh DataModule and read back what a person would
 * see or what is saved and restored.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QMenuBar>
#include <QToolBar>

#include "db/datamodule.h"
#include "platform/settings.h"
#include "base/interaction.h"
#include "shell/customizemenu.h"
#include "shell/mainform.h"
#include "shell/mainformrules.h"
#include "shell/splash.h"
#include "shell/theme.h"
#include "shell/loginflow.h"
#include "shell/windowregistry.h"
#include "support/qtapp.h"
#include "support/testenv.h"

using namespace os;
using namespace os::shell;

namespace {

// Keeps each message text in order and refuses every question: confirm answers false and askText
// gives nothing, so a dialog that asks never goes on.
class Recorder : public base::Interaction {
public:
    QStringList texts;
    void message(base::MessageKind, const QString& text, const QString& = {}) override { texts << text; }
    bool confirm(const QString&, const QString& = {}) override { return false; }
    std::optional<QString> askText(const QString&, const QString&, const QString&) override { return std::nullopt; }
    void setBusy(bool) override {}
};

class MainWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        os::test::ensureApplication<QApplication>();
        platform::Settings::setCurrent(platform::SettingsLocation::inFolder(QString::fromStdString(settings.path().string())));
        // The Interaction installed before is kept so TearDown can put it back.
        previous = base::Interaction::install(&user);
        // Cleared so that only windows a test registers itself are present.
        WindowRegistry::clear();
    }
    void TearDown() override
    {
        WindowRegistry::clear();
        base::Interaction::install(previous);
    }

    // The items a person sees: shown, in menus that are shown.
    static QStringList shownItems(TMainForm& main)
    {
        // Each visible top-level menu that has a submenu is listed, followed by its visible,
        // non-separator items indented by two spaces, as in the expected lists below.
        QStringList out;
        for (QAction* top : main.menuBar()->actions()) {
            if (!top->isVisible() || !top->menu())
                continue;
            out << top->text();
            for (QAction* a : top->menu()->actions())
                if (!a->isSeparator() && a->isVisible())
                    out << "  " + a->text();
        }
        return out;
    }

    // Each fixture has its own temporary settings folder, so saved layouts and themes persist only
    // within one test.
    os::test::TempDir settings{"ostest-shell-main"};
    Recorder user;
    base::Interaction* previous = nullptr;
};

}  // namespace

TEST(MainFormRules, VersionComparison)
{
    struct Case {
        const char* program;
        const char* stored;
        bool newer;
    };
    const Case cases[] = {
        {"2.1.9.7", "2.1.10.5", false},  // numbers, not texts
        {"2.1.10.6", "2.1.10.5", true},
        {"2.1.10.5", "2.1.10.5", false},
        {"3", "2.9.9.9", true},
        {"2.1", "2.1.0.1", false},
        {"1.0.0.1", "", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(versionGreater(c.program, c.stored), c.newer) << c.program << " vs " << c.stored;
}

TEST(MainFormRules, ToolbarButtons)
{
    // Dropping: the far left goes first, the far right last, an empty bar appends.
    struct Drop {
        int x, width, count, index;
    };
    // Each drop is x, bar width, button count and expected index. With 3 buttons on 300 pixels, x
    // 40 still lands before the first and x 60 after it, x 299 appends at 3, and an empty bar
    // gives 0.
    const Drop drops[] = {{0, 300, 3, 0}, {40, 300, 3, 0}, {60, 300, 3, 1}, {299, 300, 3, 3}, {10, 0, 0, 0}};
    for (const Drop& d : drops)
        EXPECT_EQ(toolbarDropIndex(d.x, d.width, d.count), d.index) << d.x << " of " << d.width;

    // A button's name carries a 15-character number that comes off again.
    const QString name = toolbarButtonName("mnuKraj", 4711);
    EXPECT_EQ(name, "mnuKraj471100000000000");
    EXPECT_EQ(menuItemOfButton(name), "mnuKraj");
    EXPECT_EQ(menuItemOfButton(toolbarButtonName("mnuDoc208", 0)), "mnuDoc208");
    EXPECT_EQ(menuItemOfButton("mnuKraj"), "mnuKraj");
    EXPECT_EQ(menuItemOfButton("mnuPodesavanjeToolbara"), "mnuPodesavanjeToolbara");

    // The kind is the number after mnuDoc; a non-numeric or missing number gives nullopt.
    EXPECT_EQ(documentKindOfItem("mnuDoc209"), 209);
    EXPECT_EQ(documentKindOfItem("mnuDocABC"), std::nullopt);
    EXPECT_EQ(documentKindOfItem("mnuDoc"), std::nullopt);
}

TEST(MainFormRules, Title)
{
    db::LoginState login;
    login.businessYear = 2026;
    login.fullName = "Ana Anic";
    login.aliasName = "Demo 2026";
    // The company name is trimmed of spaces; once branchShown is set, here to 2, the branch name
    // appears in brackets after the company.
    EXPECT_EQ(mainWindowTitle(login, " Demo d.o.o. ", "Centrala"),
              "Demo d.o.o. - Osnovna sredstva - 2026 - Ana Anic (Demo 2026)");
    login.branchShown = 2;
    EXPECT_EQ(mainWindowTitle(login, "Demo d.o.o.", "Nis"),
              "Demo d.o.o. - [Nis] - Osnovna sredstva - 2026 - Ana Anic (Demo 2026)");
}

TEST_F(MainWindow, OnlyItemsWithWindowsAreShown)
{
    {
        db::DataModule dm;
        TMainForm main(dm);
        // With the registry empty, only these fixed menus and items are visible, and mnuLazyMod is
        // hidden.
        main.applyMenuVisibility();
        EXPECT_EQ(shownItems(main).join("\n").toStdString(),
                  QStringList({"Dokumenti", "  Kraj", "Osobe", "  Izmena korisnika", "  Promena lozinke", "Pomoć",
                               "  Podešavanje menija", "  Podešavanje toolbara", "  Dugmiće toolbar-a prikaži kao",
                               "  Tema", "  O programu"})
                      .join("\n")
                      .toStdString());
        EXPECT_FALSE(main.findItem("mnuLazyMod")->isVisible());
    }
    // A window that registers itself brings its item and menu.
    int opened = 0;
    // Registering these two brings their items and menu into view, while items with no registered
    // window stay hidden, as does the Izvestaji menu.
    WindowRegistry::registerWindow("mnuOsnovnaSredstva", [&](QWidget*) { ++opened; });
    WindowRegistry::registerDocumentWindow(208, [](QWidget*, int, int, std::optional<std::int64_t>) { return 7; });
    db::DataModule dm;
    TMainForm main(dm);
    main.applyMenuVisibility();
    const QStringList shown = shownItems(main);
    EXPECT_TRUE(shown.contains("Osnovna sredstva"));
    EXPECT_TRUE(shown.contains("  Osnovna sredstava"));
    EXPECT_TRUE(shown.contains("  Amortizacija osnovnih sredstava"));
    EXPECT_FALSE(shown.contains("  Nabavka osnovnog sredstva"));
    EXPECT_FALSE(shown.contains("Izvestaji"));
    // Triggering the item calls the registered opener exactly once.
    main.findItem("mnuOsnovnaSredstva")->trigger();
    EXPECT_EQ(opened, 1);
}

TEST_F(MainWindow, DocumentItemsTakeTheKindFromTheirName)
{
    db::DataModule dm;
    TMainForm main(dm);
    // X1Y is not a number, so the click reports the invalid name and opens nothing.
    main.documentItemClick("mnuDocX1Y");
    ASSERT_EQ(user.texts.size(), 1);
    EXPECT_EQ(user.texts[0], "Invalid component name: 'mnuDocX1Y'!");
    // Kinds without a window of their own open nothing.
    EXPECT_EQ(main.openDocumentKind(999), -1);
}

TEST_F(MainWindow, ShowFileOnlyKnowsItsViewers)
{
    QString shownPdf;
    // The viewer is registered for lower-case .pdf yet the .PDF file reaches it, so the extension
    // is matched without case; the path is passed on as given.
    WindowRegistry::registerViewer(".pdf", [&](QWidget*, const QString& p) { shownPdf = p; });
    TpraMainForm::showFile("/tmp/Izvestaj.PDF");
    EXPECT_EQ(shownPdf, "/tmp/Izvestaj.PDF");
    // No viewer is registered for .xlsx, so one message names the file instead.
    TpraMainForm::showFile("/tmp/tabela.xlsx");
    ASSERT_EQ(user.texts.size(), 1);
    EXPECT_EQ(user.texts[0], "Ne umem da prikazem fajl:\r\n/tmp/tabela.xlsx");
}

TEST_F(MainWindow, TheLayoutComesBackPerDatabase)
{
    {
        db::DataModule dm;
        // The layout is saved under the alias name: the same alias restores it below, while Firma
        // B starts from the design layout.
        dm.login().aliasName = "Firma A";
        TMainForm main(dm);
        // Hide "O programu" through the customisation window.
        TfrmCustomizeMenu dlg(main);
        QListWidget* lines = dlg.list();
        bool found = false;
        for (int i = 0; i < lines->count(); ++i) {
            // captionOfLine takes the caption out of a dialog line, whose text carries a dotted
            // prefix before the caption.
            if (TfrmCustomizeMenu::captionOfLine(lines->item(i)->text()) == "O programu") {
                EXPECT_EQ(lines->item(i)->text(), "... O programu");
                lines->item(i)->setCheckState(Qt::Unchecked);
                found = true;
            }
            // Items without a window cannot be switched on.
            if (lines->item(i)->text().endsWith("LazyMod")) {
                EXPECT_FALSE(lines->item(i)->flags() & Qt::ItemIsEnabled);
            }
        }
        ASSERT_TRUE(found);
        dlg.accept();
        main.applyMenuVisibility();
        EXPECT_FALSE(main.findItem("mnuOProgramu")->isVisible());

        // Toolbar: "Kraj" put in front of the default button.
        main.addToolbarButton(main.mainToolbar(), "mnuKraj", 0);
        main.applyButtonDisplay(1);
        main.saveToolbars();
    }
    {
        db::DataModule dm;
        dm.login().aliasName = "Firma A";
        TMainForm main(dm);
        main.restoreToolbars();
        main.applyMenuVisibility();
        EXPECT_FALSE(main.findItem("mnuOProgramu")->isVisible());
        QStringList items;
        for (QAction* a : main.mainToolbar()->actions())
            items << menuItemOfButton(a->objectName());
        EXPECT_EQ(items, QStringList({"mnuKraj", "mnuIzmenaKorisnika"}));
    }
    {
        // Another database keeps the design layout.
        db::DataModule dm;
        dm.login().aliasName = "Firma B";
        TMainForm main(dm);
        main.restoreToolbars();
        main.applyMenuVisibility();
        EXPECT_TRUE(main.findItem("mnuOProgramu")->isVisible());
        // One button only: the other database gets the design toolbar.
        ASSERT_EQ(main.mainToolbar()->actions().size(), 1);
    }
}

TEST_F(MainWindow, TheChosenThemeChangesTheLookAndComesBack)
{
    struct Case {
        const char* theme;
        const char* style;
        QColor highlight;  // empty: the style's own
    };
    const Case cases[] = {
        {"Stripes", "windows", QColor(0x0A, 0x24, 0x6A)},
        {"OfficeXP", "fusion", QColor(0x31, 0x6A, 0xC5)},
        {"Default", nullptr, QColor()},
    };
    // The platform's own style name is taken before any theme changes it, for the Default case.
    const QString platform = QApplication::style()->name();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.theme);
        const QString style = c.style ? QString(c.style) : platform;
        {
            db::DataModule dm;
            TMainForm main(dm);
            QAction* item = main.findItem(QString("mnuTema") + c.theme);
            ASSERT_NE(item, nullptr);
            item->trigger();
            EXPECT_TRUE(item->isChecked());
            EXPECT_EQ(QApplication::style()->name().toLower(), style.toLower());
            const QColor highlight = c.highlight.isValid()
                                         ? c.highlight
                                         : QApplication::style()->standardPalette().color(QPalette::Highlight);
            EXPECT_EQ(QApplication::palette().color(QPalette::Highlight), highlight);
            // Another theme meanwhile, so the restart has to bring it back.
            applyTheme(c.theme == QString("Stripes") ? "OfficeXP" : "Stripes");
        }
        db::DataModule dm;
        TMainForm main(dm);
        EXPECT_EQ(main.theme(), c.theme);
        EXPECT_TRUE(main.findItem(QString("mnuTema") + c.theme)->isChecked());
        EXPECT_EQ(QApplication::style()->name().toLower(), style.toLower());
        // The chosen theme is stored as 1 under TemaXP for OfficeXP, and under Tema plus the
        // theme's name otherwise.
        EXPECT_EQ(platform::Settings::current().integer(platform::SettingsScope::User, TpraMainForm::baseKey(),
                                                  c.theme == QString("OfficeXP") ? "TemaXP" : QString("Tema") + c.theme, 0),
                  1);
    }
}

TEST_F(MainWindow, TheSplashIsGoneBeforeTheLoginStarts)
{
    QPointer<TSplash> splash = new TSplash("Osnovna sredstva", "2.1.0.7");
    EXPECT_EQ(splash->title(), "Osnovna sredstva");
    EXPECT_EQ(splash->version(), "Verzija 2.1.0.7");
    EXPECT_EQ(splash->text(), "Učitavanje...");
    EXPECT_FALSE(splash->windowFlags() & Qt::WindowStaysOnTopHint);
    splash->display();
    EXPECT_TRUE(splash->isVisible());
    EXPECT_FALSE(splash->bar()->isVisible());
    // With two steps set, the third advance leaves the bar at 2; before steps were set, the bar
    // was hidden.
    splash->setSteps(2);
    for (int i = 0; i < 3; ++i)  // one step too many stays at the end
        splash->advance();
    EXPECT_TRUE(splash->bar()->isVisible());
    EXPECT_EQ(splash->bar()->value(), 2);

    db::DataModule dm;
    TMainForm main(dm);
    main.setLoginOnShow(false);
    // The configuration database path names a file that is not in the settings folder, so
    // switchUser finds no database and shows no dialog.
    main.setConfigDatabase((QString::fromStdString(settings.path().string()) + "/nema.fdb").toStdString(),
                           db::Credentials{"SYSDBA", "x", {}});
    main.setSplash(splash);
    main.show();
    bool splashShownAtLogin = true;
    // The flag starts true, so the check below passes only if prepareLogin runs and finds the
    // splash already hidden or gone.
    main.prepareLogin = [&](LoginFlow&) { splashShownAtLogin = splash && splash->isVisible(); };
    EXPECT_FALSE(main.switchUser());  // no configuration database: no dialog
    EXPECT_FALSE(splashShownAtLogin);
    // The splash was scheduled for deletion; sending the deferred deletes lets the QPointer turn
    // null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(splash.isNull());
}
