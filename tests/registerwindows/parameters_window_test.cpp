// The parameters window as a user meets it: opened from the menu's registry,
// values changed in the grid and saved, refused values and missing rights,
// and a unit renamed on its tab.

#include "assetwindows/clientfixture.h"

#include <QListWidget>
#include <QTabWidget>
#include <QTableWidget>

#include "db/datasetsql.h"
#include "registers/parametri.h"
#include "registers/registerwindows.h"
#include "shell/windowregistry.h"

namespace {

using namespace os;
using registers::TParametri;

class ParametersWindowTest : public test::ClientFixture {
protected:
    std::vector<std::string> emptiedTables() const override { return {"OS_AMORT_P", "OSKART", "OSDOK", "OS", "OJ_LOKACIJA", "MESTOTROSKA", "ORGJEDIN"}; }
    void prepareWork() override
    {
        ClientFixture::prepareWork();
        // MODUL_2 and GRUPAID below place the parameters: 'zabranapodatumu' and
        // 'maxdatumuilibrojdana' go to group 14, which the group test selects, while 'mesec_dan'
        // goes to group 1.
        setParameter("zabranapodatumu", "0");
        setParameter("maxdatumuilibrojdana", "", "T");
        setParameter("putanja_do_temp", "C:\\Temp", "T");
        exec("UPDATE PARAMETRI SET MODUL_2 = 1, GRUPAID = 14 WHERE NAZIV IN ('zabranapodatumu', 'maxdatumuilibrojdana')");
        exec("UPDATE PARAMETRI SET MODUL_2 = 2, GRUPAID = 1 WHERE NAZIV = 'mesec_dan'");
        exec("UPDATE PARAMETRI SET MODUL_2 = 3, GRUPAID = 6 WHERE NAZIV = 'putanja_do_temp'");
    }

    std::unique_ptr<TParametri> openWindow()
    {
        auto w = std::make_unique<TParametri>();
        w->show();
        // The assertion sits in a void lambda because ASSERT_TRUE can only return from a void
        // function; on a failed wait the window is still returned.
        [&] { ASSERT_TRUE(waitFor([&] { return w->isVisible(); })); }();
        return w;
    }
    static std::string stored(const std::string& name)
    {
        // Returns VREDNOST as text, so the tests can compare the raw stored code, e.g. '1' for the
        // shown choice '[1] Danu'.
        return value("SELECT VREDNOST FROM PARAMETRI WHERE NAZIV = '" + name + "'");
    }
};

TEST_F(ParametersWindowTest, TheMenuItemHasItsWindow)
{
    // Clearing the registry first proves that registerRegisterWindows itself adds the entry for
    // mnuParametri.
    shell::WindowRegistry::clear();
    registers::registerRegisterWindows();
    EXPECT_NE(shell::WindowRegistry::window(QStringLiteral("mnuParametri")), nullptr);
}

TEST_F(ParametersWindowTest, ChangedValuesAreSavedInTheirStoredForm)
{
    auto w = openWindow();
    const int row = w->rowOf(QStringLiteral("mesec_dan"));
    ASSERT_GE(row, 0);
    // A choice parameter is shown as '[code] label'; the stored '0' of mesec_dan appears as '[0]
    // Mesecu'.
    EXPECT_EQ(w->parameterGrid()->item(row, TParametri::ColVrednost)->text(), QStringLiteral("[0] Mesecu"));
    w->setShownValue(row, QStringLiteral("[1] Danu"));
    // A changed cell marks the window modified, and a successful save clears the mark and writes
    // only the code '1', not the shown label.
    EXPECT_TRUE(w->paramsModified());
    w->btnSaveClick();
    EXPECT_FALSE(w->paramsModified()) << qPrintable(user.all());
    EXPECT_EQ(stored("mesec_dan"), "1");
}

TEST_F(ParametersWindowTest, AWrongValueIsRefusedWithItsMessage)
{
    auto w = openWindow();
    w->setShownValue(w->rowOf(QStringLiteral("zabranapodatumu")),
                     QStringLiteral("[1] Zabrana izmene objekata posle ... datuma"));
    // The date restriction is switched on together with a day that does not exist, so the whole
    // save is refused: neither zabranapodatumu nor the unrelated mesec_dan reaches the database,
    // and the edits stay pending.
    w->setShownValue(w->rowOf(QStringLiteral("maxdatumuilibrojdana")), QStringLiteral("30.02.2024"));
    w->setShownValue(w->rowOf(QStringLiteral("mesec_dan")), QStringLiteral("[1] Danu"));
    w->btnSaveClick();
    EXPECT_TRUE(user.saw(base::MessageKind::Error, QStringLiteral("Pogresno unet datum do kog su izmene dozvoljene!")))
        << qPrintable(user.all());
    EXPECT_TRUE(w->paramsModified());
    EXPECT_EQ(stored("zabranapodatumu"), "0");
    EXPECT_EQ(stored("mesec_dan"), "0");
    // Cancel brings back what was read, without asking the server.
    w->btnCancelClick();
    EXPECT_EQ(w->parameterGrid()->item(w->rowOf(QStringLiteral("mesec_dan")), TParametri::ColVrednost)->text(),
              QStringLiteral("[0] Mesecu"));
    EXPECT_FALSE(w->paramsModified());
}

TEST_F(ParametersWindowTest, EditsOutliveAVisitToAnotherTab)
{
    auto w = openWindow();
    const int row = w->rowOf(QStringLiteral("mesec_dan"));
    w->setShownValue(row, QStringLiteral("[1] Danu"));
    // Leaving the page and coming back keeps the pending edit in the grid, and it can still be
    // saved afterwards.
    w->pages()->setCurrentIndex(1);
    w->pages()->setCurrentIndex(0);
    EXPECT_TRUE(w->paramsModified());
    EXPECT_EQ(w->parameterGrid()->item(w->rowOf(QStringLiteral("mesec_dan")), TParametri::ColVrednost)->text(),
              QStringLiteral("[1] Danu"));
    w->btnSaveClick();
    EXPECT_EQ(stored("mesec_dan"), "1");
}

TEST_F(ParametersWindowTest, SavingNeedsTheRightToModify)
{
    // Only this rights row is in force; with it the save writes nothing, the edit stays pending
    // and at least one message reaches the user.
    setRights({{100000, db::RightRow{1, 1, 0, 1, 1}}});
    auto w = openWindow();
    w->setShownValue(w->rowOf(QStringLiteral("mesec_dan")), QStringLiteral("[1] Danu"));
    w->btnSaveClick();
    EXPECT_TRUE(w->paramsModified());
    EXPECT_EQ(stored("mesec_dan"), "0");
    EXPECT_FALSE(user.messages.empty());
}

TEST_F(ParametersWindowTest, AGroupShowsOnlyItsParameters)
{
    auto w = openWindow();
    // Row 14 of the group list is chosen and the grid is reloaded; the test expects
    // zabranapodatumu (GRUPAID 14) to be listed and mesec_dan (GRUPAID 1) to be absent.
    w->groupList()->setCurrentRow(14);
    w->LoadParameters(true);
    EXPECT_GE(w->rowOf(QStringLiteral("zabranapodatumu")), 0);
    EXPECT_EQ(w->rowOf(QStringLiteral("mesec_dan")), -1);
}

TEST_F(ParametersWindowTest, ARenamedUnitTakesItsLocationsAndAssets)
{
    exec("INSERT INTO ORGJEDIN (ORGJED, OPIS) VALUES ('RAC', 'Racunovodstvo')");
    exec("INSERT INTO OJ_LOKACIJA (ORGJED, LOKACIJAID, NAZIV) VALUES ('RAC', 1, 'Sediste, Beograd')");
    exec("INSERT INTO OS (IB, NAZIV, OJID, LOKACIJAID) VALUES ('100', 'Racunar', 'RAC', 1)");
    auto w = openWindow();
    w->pages()->setCurrentWidget(w->unitsTab());
    db::SqlDataset* units = w->units();
    ASSERT_NE(units, nullptr);
    ASSERT_TRUE(units->locate(QStringLiteral("ORGJED"), {fb::Value{std::string("RAC")}}));
    units->edit();
    // Changing the unit's key from RAC to FIN and posting must carry FIN into OJ_LOKACIJA.ORGJED
    // and OS.OJID; the locations view then still holds its one row.
    units->fieldByName(QStringLiteral("ORGJED")).setValue(std::string("FIN"));
    ASSERT_TRUE(units->post());
    EXPECT_EQ(value("SELECT ORGJED FROM OJ_LOKACIJA WHERE LOKACIJAID = 1"), "FIN");
    EXPECT_EQ(value("SELECT OJID FROM OS WHERE IB = '100'"), "FIN");
    EXPECT_EQ(w->locations()->rowCount(), 1);
}

}  // namespace
