/*
 * Tests ActionToolbar, which turns the items of a form's "Akcije" menu into toolbar actions. It
 * shows those the user ticked in a settings menu and keeps each copy tied to its item. Window
 * builds such a menu, and each test points Settings at a fresh temporary folder. The test then
 * calls build with a key scheme and checks stored names, visibility, placement, and how a copy
 * follows its item's state and triggers.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QToolBar>

#include "forms/actiontoolbar.h"
#include "forms/formkit.h"
#include "platform/settings.h"
#include "support/qtapp.h"
#include "support/testenv.h"

namespace {

using os::forms::ActionKeyScheme;
using os::forms::ActionToolbar;
namespace platform = os::platform;

// The settings key that build is given and that the tests read and write directly.
const QString kKey = QStringLiteral("Software\\TARVO Computers\\VUZ\\ToolbarTest");

// An "Akcije" menu as the forms have them: plain items, a submenu, the
// settings menu (never copied) and an item after it.
struct Window {
    QMainWindow window;
    QToolBar* bar = new QToolBar(&window);
    QMenu* akcije = new QMenu(&window);
    QMenu* entries = nullptr;
    QAction* last = nullptr;

    // The menu holds mnuA, mnuB, a separator, a submenu of mnuC and mnuD, the settings submenu,
    // and mnuE. The bar holds "Akcije" then "Zatvori", and before is set to the action right after
    // "Akcije".
    Window()
    {
        QAction* first = bar->addAction(QStringLiteral("Akcije"));
        bar->addAction(QStringLiteral("Zatvori"));
        for (const char* name : {"mnuA", "mnuB"})
            akcije->addAction(os::forms::makeAction(&window, name, QString::fromLatin1(name)));
        akcije->addSeparator();
        QMenu* sub = akcije->addMenu(QStringLiteral("Zajednicke akcije"));
        for (const char* name : {"mnuC", "mnuD"})
            sub->addAction(os::forms::makeAction(&window, name, QString::fromLatin1(name)));
        entries = akcije->addMenu(QStringLiteral("Akcije koje se vide na toolbar-u"));
        last = os::forms::makeAction(&window, "mnuE", QStringLiteral("mnuE"));
        akcije->addAction(last);
        before = bar->actions().at(bar->actions().indexOf(first) + 1);
    }
    QAction* before = nullptr;

    // Copies are found by object name among the window's children, so build must parent them to
    // the window.
    QAction* copy(const QString& name) const { return window.findChild<QAction*>(name); }
};

class ActionToolbarTest : public testing::Test {
protected:
    static void SetUpTestSuite() { os::test::ensureApplication<QApplication>(); }
    // Each test stores its settings in its own temporary folder, so choices never leak between
    // tests.
    void SetUp() override
    {
        platform::Settings::setCurrent(
            platform::SettingsLocation::inFolder(QString::fromStdString(dir.path().string())));
    }
    int stored(const QString& name) const
    {
        // Returns -1 when the name is not stored at all, which is told apart from a stored 0.
        return platform::Settings::current().integer(platform::SettingsScope::User, kKey, name, -1);
    }

    os::test::TempDir dir{"ostest-toolbar"};
};

// What users have stored stays theirs: each window kind's old setting names
// show the same copy as before.
TEST_F(ActionToolbarTest, StoredChoicesAreReadUnderTheirOldNames)
{
    struct Case {
        const char* what;
        ActionKeyScheme scheme;
        const char* stored;  // the setting users have
        const char* copy;    // the toolbar copy it shows
    };
    // As the cases show, list names carry the index (mnuB 1, mnuD in the submenu 3, mnuE 5) and
    // the copy doubles the underscore. The edit scheme stores mnuPodesavanjeAkcija with the index
    // and names the copy btn…. The document scheme prefixes D and the kind, which is padded to
    // three digits only in the copy's name (9 gives D009).
    const Case cases[] = {
        {"list, plain item", ActionKeyScheme::list(), "mnuB_1.Checked", "mnuB__1"},
        {"list, in a submenu", ActionKeyScheme::list(), "mnuD_3.Checked", "mnuD__3"},
        {"list, after a submenu", ActionKeyScheme::list(), "mnuE_5.Checked", "mnuE__5"},
        {"edit, plain item", ActionKeyScheme::edit(), "mnuPodesavanjeAkcija_0.Checked", "btnPodesavanjeAkcija_0"},
        {"edit, after a submenu", ActionKeyScheme::edit(), "mnuPodesavanjeAkcija_5.Checked", "btnPodesavanjeAkcija_5"},
        {"document, first item", ActionKeyScheme::document(208), "D208mnuA_1.Checked", "D208mnuA__1"},
        {"document, straight through submenus", ActionKeyScheme::document(208), "D208mnuE_5.Checked",
         "D208mnuE__5"},
        {"document, short kind", ActionKeyScheme::document(9), "D9mnuC_3.Checked", "D009mnuC__3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The key is cleared first so that exactly one choice is stored for the case.
        platform::Settings::current().remove(platform::SettingsScope::User, kKey);
        platform::Settings::current().setValue(platform::SettingsScope::User, kKey, QString::fromLatin1(c.stored), 1);
        Window w;
        ActionToolbar toolbar(&w.window);
        toolbar.build(w.akcije, w.entries, w.bar, w.before, c.scheme, [] { return kKey; });
        // Five copies, mnuA to mnuE; the settings submenu gets none.
        ASSERT_EQ(toolbar.copies().size(), 5u) << "the settings menu is no item";
        int shown = 0;
        for (const auto& copy : toolbar.copies())
            shown += copy.copy->isVisible() ? 1 : 0;
        EXPECT_EQ(shown, 1);
        QAction* copy = w.copy(QString::fromLatin1(c.copy));
        ASSERT_NE(copy, nullptr);
        EXPECT_TRUE(copy->isVisible());
        // The copies stand between "Akcije" and the next button.
        const auto actions = w.bar->actions();
        EXPECT_LT(actions.indexOf(copy), actions.indexOf(w.before));

        // Unticking writes the same name back.
        for (const auto& entry : toolbar.copies())
            if (entry.copy == copy)
                entry.entry->setChecked(false);
        EXPECT_FALSE(copy->isVisible());
        EXPECT_EQ(stored(QString::fromLatin1(c.stored)), 0);
    }
}

// The copy must pass its trigger to the item and follow the item's enabled, visible, checkable and
// checked state in both directions.
TEST_F(ActionToolbarTest, ACopyFollowsItsItem)
{
    platform::Settings::current().setValue(platform::SettingsScope::User, kKey, QStringLiteral("mnuE_5.Checked"), 1);
    Window w;
    ActionToolbar toolbar(&w.window);
    toolbar.build(w.akcije, w.entries, w.bar, w.before, ActionKeyScheme::list(), [] { return kKey; });
    QAction* copy = w.copy(QStringLiteral("mnuE__5"));
    ASSERT_NE(copy, nullptr);
    int triggered = 0;
    QObject::connect(w.last, &QAction::triggered, [&] { ++triggered; });
    copy->trigger();
    EXPECT_EQ(triggered, 1);

    w.last->setEnabled(false);
    EXPECT_FALSE(copy->isEnabled());
    // A hidden command is neither on the toolbar nor offered for it.
    w.last->setVisible(false);
    EXPECT_FALSE(copy->isVisible());
    // copies().back() belongs to mnuE, the last item, and its settings entry hides along with the
    // item.
    EXPECT_FALSE(toolbar.copies().back().entry->isVisible());
    w.last->setVisible(true);
    w.last->setEnabled(true);
    EXPECT_TRUE(copy->isVisible());
    EXPECT_TRUE(copy->isEnabled());

    // A checkable command: the copy sets the item and shows its state.
    w.last->setCheckable(true);
    EXPECT_TRUE(copy->isCheckable());
    copy->trigger();
    EXPECT_TRUE(w.last->isChecked());
    w.last->setChecked(false);
    EXPECT_FALSE(copy->isChecked());
}

}  // namespace
