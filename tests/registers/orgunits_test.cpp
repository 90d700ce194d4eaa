/*
 * Tests the org-unit register. Renaming a unit's id must carry its cost centres, locations and
 * assets along, and any failing step must leave every table as it was. It also tests allocating
 * location ids, checking locations for assets, and finding and moving the uses of a cost centre.
 * SetUp gives RAC one cost centre, one location and one asset, and gives PRO a location and an
 * asset but no cost centre.
 */
#include "registers/core/orgunits.h"

#include <gtest/gtest.h>

#include "registers/registersfixture.h"

namespace {

using namespace os::registers;
namespace fb = os::fb;

class OrgUnitTest : public os::test::RegistersFixture {
protected:
    void SetUp() override
    {
        RegistersFixture::SetUp();
        exec("INSERT INTO ORGJEDIN (ORGJED, OPIS) VALUES ('RAC', 'Racunovodstvo')");
        exec("INSERT INTO ORGJEDIN (ORGJED, OPIS) VALUES ('PRO', 'Prodaja')");
        exec("INSERT INTO MESTOTROSKA (ORGJED, MTID, NAZIV) VALUES ('RAC', 'MT1', 'Knjigovodstvo')");
        exec("INSERT INTO OJ_LOKACIJA (ORGJED, LOKACIJAID, NAZIV) VALUES ('RAC', 1, 'Sediste, Beograd')");
        exec("INSERT INTO OJ_LOKACIJA (ORGJED, LOKACIJAID, NAZIV) VALUES ('PRO', 2, 'Magacin Nis')");
        exec("INSERT INTO OS (IB, NAZIV, OJID, LOKACIJAID) VALUES ('100', 'Racunar', 'RAC', 1)");
        exec("INSERT INTO OS (IB, NAZIV, OJID, LOKACIJAID) VALUES ('101', 'Viljuskar', 'PRO', 2)");
    }
    // Where everything filed under a unit is.
    std::string under(const char* unit)
    {
        // The id is quoted straight into the SQL and is only ever given test constants.
        const std::string u = std::string("'") + unit + "'";
        // Joins the counts of units, cost centres, locations and assets filed under the id as
        // "a/b/c/d".
        return text("SELECT COUNT(*) FROM ORGJEDIN WHERE ORGJED = " + u) + "/" +
               text("SELECT COUNT(*) FROM MESTOTROSKA WHERE ORGJED = " + u) + "/" +
               text("SELECT COUNT(*) FROM OJ_LOKACIJA WHERE ORGJED = " + u) + "/" +
               text("SELECT COUNT(*) FROM OS WHERE OJID = " + u);
    }
};

TEST_F(OrgUnitTest, NewIdTakesItsCostCentresLocationsAndAssets)
{
    // An empty result means success.
    EXPECT_TRUE(renameOrgUnit(cx_, "RAC", "FIN", "Finansije").isEmpty());
    EXPECT_EQ(under("RAC"), "0/0/0/0");
    EXPECT_EQ(under("FIN"), "1/1/1/1");
    EXPECT_EQ(under("PRO"), "1/0/1/1");
    EXPECT_EQ(text("SELECT OPIS FROM ORGJEDIN WHERE ORGJED = 'FIN'"), "Finansije");
    // Only the unit changes on the asset; its location id stays 1.
    EXPECT_EQ(text("SELECT LOKACIJAID FROM OS WHERE IB = '100'"), "1");
}

TEST_F(OrgUnitTest, AFailingStepChangesNothing)
{
    struct Case {
        const char* what;
        const char* newId;
    };
    // The assets are moved last; a trigger refuses one id there.
    exec("CREATE EXCEPTION E_OJ_TEST 'assets locked'");
    // The trigger refuses any asset update to OJID 'LOCK', so that rename fails at its last step
    // after the earlier tables were already changed.
    exec("CREATE TRIGGER OS_BU_TEST FOR OS BEFORE UPDATE AS BEGIN "
         "IF (NEW.OJID = 'LOCK') THEN EXCEPTION E_OJ_TEST; END");
    const Case cases[] = {
        {"the id is taken", "PRO"},
        {"the assets cannot follow", "LOCK"},
        {"too long", "ABCDEFGHIJKL"},
    };
    // After each refused rename, RAC must still own all four kinds of record and the new id must
    // own nothing beyond what it had before.
    for (const auto& c : cases) {
        EXPECT_FALSE(renameOrgUnit(cx_, "RAC", c.newId, "Racunovodstvo").isEmpty()) << c.what;
        EXPECT_EQ(under("RAC"), "1/1/1/1") << c.what;
        EXPECT_EQ(under(c.newId), c.newId == std::string("PRO") ? "1/0/1/1" : "0/0/0/0") << c.what;
    }
}

TEST_F(OrgUnitTest, LocationsAndCostCentres)
{
    // Locations 1 and 2 exist, so the next id is 3.
    EXPECT_EQ(nextLocationId(cx_), 3);
    EXPECT_TRUE(locationHasAssets(cx_, 1));
    exec("INSERT INTO OJ_LOKACIJA (ORGJED, LOKACIJAID, NAZIV) VALUES ('RAC', 3, 'Pogon Novi Sad')");
    EXPECT_FALSE(locationHasAssets(cx_, 3));

    // An empty list means no register uses MT1 yet.
    EXPECT_TRUE(costCentreUses(cx_, "MT1").isEmpty());
    exec("INSERT INTO MAGACIN (MAGACINID, NAZIV, MTID) VALUES (1, 'Centralni', 'MT1')");
    // The list names the user-facing register that holds the use.
    EXPECT_EQ(costCentreUses(cx_, "MT1"), QStringList{QStringLiteral("Magacini")});
    EXPECT_TRUE(moveCostCentreUses(cx_, "MT1", "MT2").isEmpty());
    EXPECT_EQ(text("SELECT MTID FROM MAGACIN WHERE MAGACINID = 1"), "MT2");
}

}  // namespace
