/*
 * Tests TVGridLayout, which saves a DbGrid's column layout to a settings store, and
 * TdlgPodesTabele, the dialog that edits that layout. Settings go to a fresh folder per test. On
 * first show the keeper writes the designed columns under a default key. On the first accepted
 * close, or at destruction, it writes the user's columns under a columns key. On a later show it
 * places columns by a stored per-field ColIndex and reads their other values by position. With
 * UseRegistry off it uses two INI files instead, which also hold read-only flags. The dialog edits
 * one row per column and applies the rows only on OK.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

#include "db/memdataset.h"
#include "platform/settings.h"
#include "forms/columnsettingsdialog.h"
#include "forms/dbgrid.h"
#include "forms/vgridlayout.h"
#include "support/qtapp.h"
#include "support/testenv.h"

using namespace os;
using namespace os::forms;

namespace {

// Both keys end in the keeper's IniSection. The columns key holds the user's layout and the
// default key holds the designed one.
const QString kColumnsKey = "SOFTWARE\\TARVO Computers\\VUZ\\TVGridLayout\\columns\\frmTest";
const QString kDefaultKey = "SOFTWARE\\TARVO Computers\\VUZ\\TVGridLayout\\default\\frmTest";

// A window as a concrete list window makes it: the dataset, the designed
// columns, a keeper with the system's keys. It may refuse to close.
class TestWindow : public QWidget {
public:
    db::MemDataset rows;
    DbGrid* grid;
    TVGridLayout* keeper;
    bool allowClose = true;

    // active feeds keeper->Active; registry false switches the keeper to two INI files under
    // iniDir.
    explicit TestWindow(bool active = true, bool registry = true, const QString& iniDir = {})
    {
        rows.addField("IB", db::FieldType::String, 15);
        rows.addField("NAZIV", db::FieldType::String, 50);
        rows.addField("KOM", db::FieldType::Integer);
        rows.addField("NABVRED", db::FieldType::Decimal, 0, 2);
        rows.addField("AMORTIZOVAN", db::FieldType::Integer);
        rows.open();
        rows.appendRecord({std::string("0001"), std::string("Sto"), std::int64_t{2}, fb::Decimal{1000, 2},
                           std::int64_t{1}});
        grid = new DbGrid(this);
        grid->addColumn("IB", "Inv. broj", 80);
        grid->addColumn("NAZIV", "Naziv", 200);
        grid->addColumn("KOM", "Kolicina", 60);
        grid->addColumn("NABVRED", "Nabavna vred.", 90).setColor(QColor(255, 255, 200));
        auto& am = grid->addColumn("AMORTIZOVAN", "Amortizovan", 50);
        am.setButtonStyle(ButtonStyle::Check);
        am.setValueChecked("1");
        am.setValueUnchecked("0");
        // IB is read-only by design; the tests check that this flag comes from the design, not
        // from the registry store.
        grid->column(0).setReadOnly(true);
        grid->setDataset(&rows);
        (new QVBoxLayout(this))->addWidget(grid);
        // The keeper is a child of the window, so it is destroyed with the window, which is when a
        // window that was never closed stores its layout.
        keeper = new TVGridLayout(grid, this);
        keeper->useSystemKeys();
        keeper->IniSection = "frmTest";
        keeper->Active = active;
        if (!registry) {
            keeper->UseRegistry = false;
            keeper->DefIniFile = iniDir + "/default.ini";
            keeper->ColIniFile = iniDir + "/columns.ini";
        }
        resize(600, 300);
    }

protected:
    // Accepting or ignoring the close event lets a test refuse a close, and a refused close must
    // store nothing.
    void closeEvent(QCloseEvent* event) override { event->setAccepted(allowClose); }
};

struct Col {
    QString field;
    QString title;
    int width;
    bool visible;
};

// Snapshot of every column's field, title, width and visibility in grid order, for comparing whole
// layouts.
std::vector<Col> layoutOf(const DbGrid& g)
{
    std::vector<Col> out;
    for (int i = 0; i < g.columnCount(); ++i)
        out.push_back({g.column(i).fieldName(), g.column(i).title(), g.column(i).width(), g.column(i).isVisible()});
    return out;
}

bool operator==(const Col& a, const Col& b)
{
    return a.field == b.field && a.title == b.title && a.width == b.width && a.visible == b.visible;
}

// Lets gtest print a Col when a layout comparison fails.
std::ostream& operator<<(std::ostream& os, const Col& c)
{
    return os << c.field.toStdString() << "/" << c.title.toStdString() << "/" << c.width << "/" << c.visible;
}

const std::vector<Col> kDesigned = {
    {"IB", "Inv. broj", 80, true},           {"NAZIV", "Naziv", 200, true},
    {"KOM", "Kolicina", 60, true},           {"NABVRED", "Nabavna vred.", 90, true},
    {"AMORTIZOVAN", "Amortizovan", 50, true},
};

class GridLayoutTest : public testing::Test {
protected:
    // A fresh temporary folder per test, so no stored layout carries over between tests.
    test::TempDir dir{"ostest-layout"};

    static void SetUpTestSuite() { test::ensureApplication<QApplication>(); }
    void SetUp() override
    {
        // Points the current settings at that folder before any window or keeper exists.
        platform::Settings::setCurrent(platform::SettingsLocation::inFolder(QString::fromStdString(dir.path().string())));
    }

    // Missing names read as "<absent>", so tests can check that a value was never written.
    static QString stored(const QString& key, const QString& name)
    {
        return platform::Settings::current().text(platform::SettingsScope::User, key, name, "<absent>");
    }

    // The user's changes: NAZIV first, KOM hidden, a new width and a long title.
    static void rearrange(DbGrid& g)
    {
        g.moveColumn(1, 0);
        g.column(g.findColumn("KOM")).setVisible(false);
        g.column(g.findColumn("NABVRED")).setWidth(123);
        g.column(g.findColumn("IB")).setTitle("Inventarski broj osnovnog sredstva (dugi naslov)");
    }
    // Expected layout after rearrange. Titles and widths follow their fields, and KOM keeps its
    // width of 60 while hidden.
    static const std::vector<Col>& rearranged()
    {
        static const std::vector<Col> cols = {
            {"NAZIV", "Naziv", 200, true},
            {"IB", "Inventarski broj osnovnog sredstva (dugi naslov)", 80, true},
            {"KOM", "Kolicina", 60, false},
            {"NABVRED", "Nabavna vred.", 123, true},
            {"AMORTIZOVAN", "Amortizovan", 50, true},
        };
        return cols;
    }
};

}  // namespace

TEST_F(GridLayoutTest, FirstShowingRecordsTheDesignAndLeavesTheGridAsDesigned)
{
    TestWindow w;
    w.show();
    EXPECT_EQ(layoutOf(*w.grid), kDesigned);
    // Value names and texts of the default store.
    struct Case {
        const char* name;
        const char* text;
    } cases[] = {
        {"ColWidth[0]", "80"},          {"ColTitle[1]", "Naziv"},           {"ColFieldName[4]", "AMORTIZOVAN"},
        {"ColVisible[2]", "1"},         {"ColCellColor[3]", "13172735"},    {"ColCellColor[0]", "-2147483643"},
        {"ColTextColor[0]", "-2147483640"}, {"ColButtonStyle[4]", "cbsCheck"}, {"ColButtonStyle[0]", "cbsNone"},
        {"ColCanClick[0]", "1"},        {"ColValueChecked[4]", "1"},        {"ColValueUnchecked[4]", "0"},
        {"ColPickList[0]", ""},         {"ColReadOnly[0]", "<absent>"},     {"ColIndex[IB]", "<absent>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(stored(kDefaultKey, c.name), c.text) << c.name;
    EXPECT_TRUE(platform::Settings::current().valueNames(platform::SettingsScope::User, kColumnsKey).isEmpty())
        << "nothing stored before closing";
}

TEST_F(GridLayoutTest, LayoutSurvivesClosingAndReopening)
{
    {
        TestWindow w;
        w.show();
        rearrange(*w.grid);
        // The close is accepted by closeEvent, so the keeper stores here.
        w.close();
        EXPECT_TRUE(w.keeper->isStored());
    }
    // ColIndex gives each field's position. Other values follow the rearranged positions, so
    // ColWidth[3] is NABVRED's 123 and ColVisible[2] is the hidden KOM.
    EXPECT_EQ(stored(kColumnsKey, "ColIndex[NAZIV]"), "0");
    EXPECT_EQ(stored(kColumnsKey, "ColIndex[IB]"), "1");
    EXPECT_EQ(stored(kColumnsKey, "ColWidth[3]"), "123");
    EXPECT_EQ(stored(kColumnsKey, "ColVisible[2]"), "0");
    EXPECT_EQ(stored(kColumnsKey, "ColReadOnly[1]"), "<absent>") << "read-only flags stay out of the registry";

    // Stored extra attributes are not read back: the design gives them.
    platform::Settings::current().setValue(platform::SettingsScope::User, kColumnsKey, "ColButtonStyle[4]", "cbsNone");

    TestWindow again;
    EXPECT_EQ(layoutOf(*again.grid), kDesigned) << "not applied before showing";
    again.show();
    EXPECT_EQ(layoutOf(*again.grid), rearranged());
    EXPECT_EQ(again.grid->column(4).buttonStyle(), ButtonStyle::Check);
    // IB keeps the read-only flag its design gave it.
    EXPECT_TRUE(again.grid->column(again.grid->findColumn("IB")).isReadOnly()) << "the design's read-only flag";
    EXPECT_TRUE(again.grid->isColumnHidden(2));
    EXPECT_EQ(stored(kDefaultKey, "ColFieldName[0]"), "IB") << "the default store keeps the design";
}

TEST_F(GridLayoutTest, ColumnsWithoutAStoredPositionKeepTheirDesign)
{
    auto& s = platform::Settings::current();
    // KOM has no position; values for its position belong to nobody.
    s.setValue(platform::SettingsScope::User, kColumnsKey, "ColIndex[NAZIV]", "0");
    s.setValue(platform::SettingsScope::User, kColumnsKey, "ColWidth[0]", "150");
    s.setValue(platform::SettingsScope::User, kColumnsKey, "ColWidth[2]", "999");
    s.setValue(platform::SettingsScope::User, kColumnsKey, "ColVisible[2]", "0");
    s.setValue(platform::SettingsScope::User, kColumnsKey, "ColIndex[NABVRED]", "17");  // no such position
    s.setValue(platform::SettingsScope::User, kColumnsKey, "ColWidth[3]", "5");

    TestWindow w;
    w.show();
    const std::vector<Col> expected = {
        {"NAZIV", "Naziv", 150, true},      {"IB", "Inv. broj", 80, true},          {"KOM", "Kolicina", 60, true},
        {"NABVRED", "Nabavna vred.", 90, true}, {"AMORTIZOVAN", "Amortizovan", 50, true},
    };
    EXPECT_EQ(layoutOf(*w.grid), expected);
}

TEST_F(GridLayoutTest, TwoColumnsOnOneFieldShareOneStoredPosition)
{
    auto& s = platform::Settings::current();
    // The single stored position moves the first NAZIV column to index 3. The second NAZIV column
    // stays last with its own title.
    s.setValue(platform::SettingsScope::User, kColumnsKey, "ColIndex[NAZIV]", "3");
    TestWindow w;
    w.grid->addColumn("NAZIV", "Naziv 2", 70);
    w.show();
    EXPECT_EQ(w.grid->fieldNames(), (QStringList{"IB", "KOM", "NABVRED", "NAZIV", "AMORTIZOVAN", "NAZIV"}));
    EXPECT_EQ(w.grid->column(3).title(), "Naziv");
    EXPECT_EQ(w.grid->column(5).title(), "Naziv 2");
}

TEST_F(GridLayoutTest, StoresOnceAtTheFirstRealCloseOrAtDestruction)
{
    {
        TestWindow w;
        w.show();
        rearrange(*w.grid);
        // Only the first accepted close stores. The later width of 11 is lost, so ColWidth[0]
        // stays NAZIV's 200.
        w.allowClose = false;
        EXPECT_FALSE(w.close());
        EXPECT_FALSE(w.keeper->isStored()) << "a refused close stores nothing";
        EXPECT_TRUE(platform::Settings::current().valueNames(platform::SettingsScope::User, kColumnsKey).isEmpty());
        w.allowClose = true;
        EXPECT_TRUE(w.close());
        EXPECT_TRUE(w.keeper->isStored());
        // Later changes in the same life are not stored again.
        w.grid->column(0).setWidth(11);
        w.show();
        w.close();
    }
    EXPECT_EQ(stored(kColumnsKey, "ColWidth[0]"), "200");

    // A window destroyed without closing stores on its way out.
    platform::Settings::current().remove(platform::SettingsScope::User, kColumnsKey);
    {
        TestWindow w;
        w.show();
        w.grid->column(1).setWidth(321);
    }
    EXPECT_EQ(stored(kColumnsKey, "ColWidth[1]"), "321");
}

TEST_F(GridLayoutTest, InactiveKeeperOpensAsDesignedButRecordsTheDefaults)
{
    // With Active false, the stored NAZIV position is ignored and nothing is stored on close, yet
    // the design still goes to the default store.
    platform::Settings::current().setValue(platform::SettingsScope::User, kColumnsKey, "ColIndex[NAZIV]", "0");
    TestWindow w(false);
    w.show();
    EXPECT_EQ(layoutOf(*w.grid), kDesigned);
    EXPECT_EQ(stored(kDefaultKey, "ColTitle[0]"), "Inv. broj");
    rearrange(*w.grid);
    w.close();
    EXPECT_EQ(stored(kColumnsKey, "ColWidth[3]"), "<absent>");
}

TEST_F(GridLayoutTest, IniStoreKeepsPositionsAndReadOnlyFlags)
{
    const QString iniDir = QString::fromStdString(dir.path().string());
    {
        TestWindow w(true, false, iniDir);
        w.show();
        w.grid->column(2).setWidth(44);
        w.grid->column(1).setReadOnly(true);
        w.close();
    }
    QSettings ini(iniDir + "/columns.ini", QSettings::IniFormat);
    // INI keys take the form section/name. ColReadOnly is kept here, and no ColIndex entry is
    // written for IB.
    EXPECT_EQ(ini.value("frmTest/ColWidth[2]").toString(), "44");
    EXPECT_EQ(ini.value("frmTest/ColReadOnly[1]").toString(), "1");
    EXPECT_FALSE(ini.contains("frmTest/ColIndex[IB]"));

    TestWindow again(true, false, iniDir);
    again.show();
    EXPECT_EQ(again.grid->column(2).width(), 44);
    EXPECT_TRUE(again.grid->column(1).isReadOnly());
}

TEST_F(GridLayoutTest, DeletingTheStoredLayoutBringsTheDesignBack)
{
    {
        TestWindow w;
        w.show();
        rearrange(*w.grid);
        w.close();
        // deleteStored removes both the columns values and the default values, and returns false
        // when nothing is stored.
        EXPECT_TRUE(w.keeper->deleteStored());
    }
    auto& s = platform::Settings::current();
    EXPECT_TRUE(s.valueNames(platform::SettingsScope::User, kColumnsKey).isEmpty());
    EXPECT_TRUE(s.valueNames(platform::SettingsScope::User, kDefaultKey).isEmpty());
    TestWindow again;
    again.show();
    EXPECT_EQ(layoutOf(*again.grid), kDesigned);
    EXPECT_FALSE(again.keeper->deleteStored()) << "nothing stored to delete";
}

// ---- the column settings dialog ------------------------------------------------------

TEST_F(GridLayoutTest, DialogAppliesLongTitlesWidthsAndVisibility)
{
    TestWindow w;
    w.show();
    TdlgPodesTabele dlg(w.grid, w.keeper);
    // One dialog row per column. IME holds the field name and INDEX the position; NASLOV, SIRINA,
    // VIDLJIVA and READONLY feed the title, width, visibility and read-only flag.
    auto& r = dlg.rows();
    ASSERT_EQ(r.rowCount(), 5);
    r.moveTo(1);
    EXPECT_EQ(r.fieldByName("IME").asString(), "NAZIV");
    EXPECT_EQ(r.fieldByName("INDEX").asInteger(), 1);
    r.edit();
    const QString longTitle = "Naziv osnovnog sredstva kako ga vodi knjigovodstvo";
    r.fieldByName("NASLOV").setString(longTitle);
    r.fieldByName("SIRINA").setInteger(250);
    r.fieldByName("VIDLJIVA").setInteger(0);
    r.post();
    r.moveTo(0);
    EXPECT_EQ(r.fieldByName("READONLY").asInteger(), 1);
    // applyRows writes every row back into the grid's columns.
    dlg.applyRows();
    EXPECT_EQ(w.grid->column(1).title(), longTitle) << "titles are not cut to 30 characters";
    EXPECT_EQ(w.grid->column(1).width(), 250);
    EXPECT_FALSE(w.grid->column(1).isVisible());
    EXPECT_TRUE(w.grid->column(0).isReadOnly());
}

TEST_F(GridLayoutTest, DefaultRestoresByFieldNameInTheDesignedOrder)
{
    TestWindow w;
    w.show();
    rearrange(*w.grid);
    w.grid->column(w.grid->findColumn("IB")).setReadOnly(false);
    TdlgPodesTabele dlg(w.grid, w.keeper);
    // restoreDefaults refills the rows from the keeper's recorded design, matched by field name
    // and renumbered in designed order. It keeps the grid's present read-only flags.
    dlg.restoreDefaults();
    auto& r = dlg.rows();
    QStringList order;
    for (int i = 0; i < r.rowCount(); ++i) {
        r.moveTo(i);
        order << r.fieldByName("IME").asString();
        EXPECT_EQ(r.fieldByName("INDEX").asInteger(), i);
    }
    EXPECT_EQ(order, (QStringList{"IB", "NAZIV", "KOM", "NABVRED", "AMORTIZOVAN"}));
    r.moveTo(0);
    EXPECT_EQ(r.fieldByName("READONLY").asInteger(), 0) << "read-only flags keep their present values";
    dlg.applyRows();
    EXPECT_EQ(layoutOf(*w.grid), kDesigned);
    EXPECT_EQ(w.grid->column(3).color(), QColor(255, 255, 200));
    EXPECT_FALSE(w.grid->column(0).isReadOnly());
}

TEST_F(GridLayoutTest, DefaultWithoutKeeperReadsTheCurrentDefaultByPosition)
{
    TestWindow w;
    w.show();
    // makeCurrent makes this keeper's default store the one a keeperless dialog reads. Reading by
    // position resets the width and title changed on column 2.
    w.keeper->makeCurrent();
    w.grid->column(2).setWidth(10);
    w.grid->column(2).setTitle("Drugo");
    TdlgPodesTabele dlg(w.grid);
    dlg.restoreDefaults();
    dlg.applyRows();
    EXPECT_EQ(layoutOf(*w.grid), kDesigned);
}

TEST_F(GridLayoutTest, DialogClosedWithoutOkAppliesNothing)
{
    TestWindow w;
    w.show();
    rearrange(*w.grid);
    // editColumns runs the dialog modally, so a zero-delay timer acts inside it. Closing without
    // OK returns false and leaves the rearranged layout, even after Default was pressed.
    QTimer::singleShot(0, [] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* dlg = qobject_cast<TdlgPodesTabele*>(top); dlg && dlg->isVisible()) {
                dlg->btnDefault->click();
                dlg->reject();  // the close box
            }
        }
    });
    EXPECT_FALSE(TdlgPodesTabele::editColumns(w.grid, w.keeper, &w));
    EXPECT_EQ(layoutOf(*w.grid), rearranged());

    // Default followed by OK applies the designed layout, and editColumns returns true.
    QTimer::singleShot(0, [] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* dlg = qobject_cast<TdlgPodesTabele*>(top); dlg && dlg->isVisible()) {
                dlg->btnDefault->click();
                dlg->btnOK->click();
            }
    });
    EXPECT_TRUE(TdlgPodesTabele::editColumns(w.grid, w.keeper, &w));
    EXPECT_EQ(layoutOf(*w.grid), kDesigned);
}
