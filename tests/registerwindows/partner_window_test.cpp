// The partner window and picker as a user meets them: categories and the
// person kind edit the record, refused saves keep the input, the delete
// guards speak, and the picker lists a partner once per account.

#include "assetwindows/clientfixture.h"

#include <QCheckBox>
#include <QListWidget>
#include <QToolButton>

#include "db/datasetsql.h"
#include "db/field.h"
#include "registers/ppedit.h"
#include "registers/registerwindows.h"
#include "registers/searchpp.h"
#include "shell/windowregistry.h"

namespace {

using namespace os;
using registers::TfrmPPEdit;
using registers::TfrmSearchPP;

class PartnerWindowTest : public test::ClientFixture {
protected:
    void prepareWork() override
    {
        ClientFixture::prepareWork();
        exec("DELETE FROM TEKUCIRACUN WHERE PPID >= 9000");
        exec("DELETE FROM PARTNER WHERE PPID >= 9000");
        exec("DELETE FROM PPKATEGORIJE");
        exec("INSERT INTO PPKATEGORIJE (KATID, KATNAZIV) VALUES (1, 'Kupac')");
        exec("INSERT INTO PPKATEGORIJE (KATID, KATNAZIV) VALUES (2, 'Dobavljac')");
        // The category with an empty name makes the window's list skip an entry, so 'Servis'
        // (KATID 4) sits at list index 2.
        exec("INSERT INTO PPKATEGORIJE (KATID, KATNAZIV) VALUES (3, '')");
        exec("INSERT INTO PPKATEGORIJE (KATID, KATNAZIV) VALUES (4, 'Servis')");
        exec("INSERT INTO PARTNER (PPID, NPPID, NAZIV, PIB, POL, KATEGORIJA, AKTIVAN) "
             "VALUES (9001, 9001, 'Zeta Trade', '100000001', 0, 1, 1)");
        // 9002 points to 9001 through NPPID, and the delete test relies on this; it is also
        // inactive (AKTIVAN 0), and the picker test relies on that.
        exec("INSERT INTO PARTNER (PPID, NPPID, NAZIV, POL, KATEGORIJA, AKTIVAN) "
             "VALUES (9002, 9001, 'Zeta Trade Nis', 0, 2, 0)");
        // The bank is inserted only when it is missing, because the deletes above never touch
        // BANKA; the single-row RDB$DATABASE supplies at most one row to insert.
        exec("INSERT INTO BANKA (BANKAID, NAZIV) SELECT 901, 'Test banka' FROM RDB$DATABASE "
             "WHERE NOT EXISTS (SELECT 1 FROM BANKA WHERE BANKAID = 901)");
        // Two current accounts for 9001 give it two picker rows while accounts are listed.
        exec("INSERT INTO TEKUCIRACUN (RACUN, PPID, BANKAID, STANJE) VALUES ('160-1-11', 9001, 901, 0)");
        exec("INSERT INTO TEKUCIRACUN (RACUN, PPID, BANKAID, STANJE) VALUES ('205-2-22', 9001, 901, 0)");
    }

    std::unique_ptr<TfrmPPEdit> openPartner(std::int64_t ppid)
    {
        auto w = std::make_unique<TfrmPPEdit>();
        w->ShowSingleRecord(QStringLiteral("PPID"), {fb::Value{ppid}}, 0);
        [&] { ASSERT_TRUE(waitFor([&] { return w->isVisible(); })); }();
        return w;
    }
};

TEST_F(PartnerWindowTest, TheMenuItemAndThePickerAreRegistered)
{
    shell::WindowRegistry::clear();
    registers::registerRegisterWindows();
    EXPECT_NE(shell::WindowRegistry::window(QStringLiteral("mnuPoslovniPartneri")), nullptr);
    EXPECT_NE(shell::WindowRegistry::partnerPicker(), nullptr);
}

TEST_F(PartnerWindowTest, CategoriesAndPersonKindAreStored)
{
    auto w = openPartner(9001);
    ASSERT_EQ(w->clbKategorija->count(), 3);  // the entry without a name is left out
    EXPECT_EQ(w->clbKategorija->item(0)->checkState(), Qt::Checked);
    w->clbKategorija->item(2)->setCheckState(Qt::Checked);  // "Servis", bit 2
    EXPECT_TRUE(w->qryDetalj->isEditing());
    w->imgPolClick();
    w->imgPolClick();
    EXPECT_EQ(w->imgPol->toolTip(), QStringLiteral("Fizicko lice ZENSKOG pola (kliknite da izmenite)"));
    ASSERT_TRUE(w->SaveChanges(true)) << qPrintable(user.all());
    // KATEGORIJA is a bit mask: Kupac gives 1 and Servis, at bit 2, gives 4, so 1 + 4 = 5; the two
    // clicks on the person kind take POL from 0 to 2.
    EXPECT_EQ(value("SELECT KATEGORIJA || '/' || POL FROM PARTNER WHERE PPID = 9001"), "5/2");
}

TEST_F(PartnerWindowTest, ARefusedSaveKeepsTheInput)
{
    auto w = openPartner(9002);
    // 9002's only category is Dobavljac (KATEGORIJA 2), so unchecking it leaves the mask at 0. The
    // save refuses that, keeps 0 in the open record and leaves 2 in the database.
    w->clbKategorija->item(1)->setCheckState(Qt::Unchecked);
    ASSERT_TRUE(w->qryDetalj->isEditing());
    EXPECT_FALSE(w->SaveChanges(true));
    EXPECT_TRUE(user.saw(base::MessageKind::Error, QStringLiteral("Partner mora biti neke kategorije!")))
        << qPrintable(user.all());
    EXPECT_TRUE(w->qryDetalj->isEditing());
    EXPECT_EQ(w->qryDetalj->fieldByName(QStringLiteral("KATEGORIJA")).asInteger(), 0);
    EXPECT_EQ(value("SELECT KATEGORIJA FROM PARTNER WHERE PPID = 9002"), "2");
}

TEST_F(PartnerWindowTest, APartnerWithUnitsIsNotDeleted)
{
    auto w = openPartner(9001);
    // Because 9002 hangs under 9001 through NPPID, the delete only shows an information message
    // and the row count stays at 1.
    w->DeleteRecord();
    EXPECT_TRUE(user.saw(base::MessageKind::Information,
                         QStringLiteral("Nije dozvoljeno brisanje! Partner ima podredjene partnere!")))
        << qPrintable(user.all());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PARTNER WHERE PPID = 9001"), 1);
}

TEST_F(PartnerWindowTest, ThePickerListsAPartnerOncePerAccount)
{
    TfrmSearchPP picker;
    picker.chkSamoAktivni->setChecked(false);
    picker.OpenData();
    // Counts the rows of the current result that belong to one partner by walking the dataset from
    // first to eof; each comparison adds 0 or 1.
    auto rowsOf = [&](std::int64_t ppid) {
        int n = 0;
        db::Dataset* ds = picker.qryTabela;
        for (ds->first(); !ds->eof(); ds->next())
            n += ds->fieldByName(QStringLiteral("PPID")).asInteger() == ppid;
        return n;
    };
    // With accounts and inactive partners listed, 9001 appears once per account (2) and 9002 once.
    // Without accounts, 9001 drops to one row. With only active partners, 9002 disappears.
    EXPECT_EQ(rowsOf(9001), 2);
    EXPECT_EQ(rowsOf(9002), 1);
    picker.chkTekuciRacuni->setChecked(false);
    picker.OpenData();
    EXPECT_EQ(rowsOf(9001), 1);
    picker.chkSamoAktivni->setChecked(true);
    picker.OpenData();
    EXPECT_EQ(rowsOf(9002), 0);  // inactive
}

}  // namespace
