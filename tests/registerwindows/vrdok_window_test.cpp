// The document-kind window: warehouse rights and their rights objects, the
// running client of the user they concern, status privileges, the switch of
// "Vazi", and the controls an asset kind shows.

#include "assetwindows/clientfixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QTabWidget>

#include "db/datasetsql.h"
#include "db/field.h"
#include <QPlainTextEdit>

#include "assets/osdockinds.h"
#include "registers/komentaredit.h"
#include "registers/registerwindows.h"
#include "registers/statusdokedit.h"
#include "registers/vrdokedit.h"

namespace {

using namespace os;
using registers::TfrmStatusDokEdit;
using registers::TfrmVrDokEdit;

constexpr int kOtherUser = 7;

class VrDokWindowTest : public test::ClientFixture {
protected:
    std::vector<std::string> emptiedTables() const override
    {
        auto t = ClientFixture::emptiedTables();
        for (const char* more : {"DOKSTATUS", "STATUSDOK WHERE VRDOK = 200", "PRAVAZAP WHERE I = 200",
                                 "PRAVA WHERE I = 200 OR OBJEKATID BETWEEN 400000 AND 400999", "MAGACIN"})
            t.emplace_back(more);
        return t;
    }
    void prepareWork() override
    {
        ClientFixture::prepareWork();
        exec("INSERT INTO MAGACIN (MAGACINID, NAZIV, VRSTA) VALUES (1, 'Magacin Nis', 1)");
        exec("UPDATE VRSTADOK SET VAZIODMAH = 0 WHERE VRDOK = 200");
        auto config = inst->attachConfig();
        config.executeImmediate("UPDATE OR INSERT INTO ZAPOSLENI (ZAPID, NAZIV, GRUPA, GRUPAID) VALUES (7, 'Vesna', 0, -1) "
                                "MATCHING (ZAPID)",
                                fb::TxMode::Write);
    }
    std::unique_ptr<TfrmVrDokEdit> openKind(int kind)
    {
        auto w = std::make_unique<TfrmVrDokEdit>();
        w->ShowSingleRecord(QStringLiteral("VRDOK"), {fb::Value{std::int64_t{kind}}}, 0);
        [&] { ASSERT_TRUE(waitFor([&] { return w->isVisible(); })); }();
        return w;
    }
};

TEST_F(VrDokWindowTest, AWarehouseRightMakesItsRightsObjectAndTellsTheUsersClient)
{
    // The running client of the user the row is about.
    db::DataModule other;
    other.connectConfig(inst->inst->configConnection(),
                        db::Credentials{"SYSDBA", inst->inst->secret(platform::SecretStore::kSysPass), ""});
    other.selectAlias(inst->work.name, inst->work.connection);
    other.connectWork();
    other.login().userId = kOtherUser;
    other.login().loggedIn = true;
    int reloaded = 0;
    QObject::connect(&other, &db::DataModule::rightsReloaded, [&] { ++reloaded; });
    other.setConnectionCheckInterval(std::chrono::milliseconds(50));
    other.registerEvents();
    waitFor([] { return false; }, 300);

    auto w = openKind(200);
    w->PageControl->setCurrentWidget(w->tsPrava);
    ASSERT_TRUE(w->qryPrava->isActive());
    w->pageNew();
    w->qryPrava->fieldByName(QStringLiteral("ZAPID")).setInteger(kOtherUser);
    w->qryPrava->fieldByName(QStringLiteral("M")).setInteger(1);
    w->pagePost();
    EXPECT_FALSE(w->qryPrava->isEditing()) << qPrintable(user.all());
    EXPECT_EQ(value("SELECT OBJEKATID FROM PRAVAZAP WHERE ZAPID = 7 AND I = 200"), "2160001");
    EXPECT_EQ(value("SELECT NAZIV FROM PRAVA WHERE MODULID = 2 AND OBJEKATID = 2160001"),
              "dp| Dokument [200] - " + value("SELECT NAZIVDOK FROM VRSTADOK WHERE VRDOK = 200") +
                  ", rad as magacinom [1] - Magacin Nis /V/");
    EXPECT_TRUE(waitFor([&] { return reloaded == 1; }, 5000));

    // Deleting the row tells the same client again.
    w->pageDelete();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PRAVAZAP WHERE ZAPID = 7 AND I = 200"), 0);
    EXPECT_TRUE(waitFor([&] { return reloaded == 2; }, 5000));
    w->close();
}

TEST_F(VrDokWindowTest, AStatusWithPrivilegesOwnsARightsObject)
{
    exec("INSERT INTO STATUSDOK (VRDOK, STATUSID, NAZIV, SYS, PRIVILEGIJE) VALUES (200, 3, 'Provereno', 0, 0)");
    auto kindWindow = openKind(200);
    kindWindow->PageControl->setCurrentWidget(kindWindow->tsStatusi);
    ASSERT_EQ(kindWindow->qryStatusi->rowCount(), 1);
    kindWindow->openStatus(false);
    TfrmStatusDokEdit* w = kindWindow->statusWindow();
    ASSERT_NE(w, nullptr);
    const std::string object = "SELECT COUNT(*) FROM PRAVA WHERE MODULID = 2 AND OBJEKATID = 400003";

    w->qryDetalj->edit();
    w->qryDetalj->fieldByName(QStringLiteral("PRIVILEGIJE")).setInteger(1);
    ASSERT_TRUE(w->SaveChanges(true)) << qPrintable(user.all());
    EXPECT_EQ(scalar(object), 1);
    EXPECT_TRUE(user.texts(base::MessageKind::Information).join(QString()).contains(QStringLiteral(" je kreirana!")));

    // Clearing it and answering No keeps the status unsaved.
    w->qryDetalj->edit();
    w->qryDetalj->fieldByName(QStringLiteral("PRIVILEGIJE")).setInteger(0);
    user.answers = {false};
    EXPECT_FALSE(w->SaveChanges(true));
    EXPECT_TRUE(w->qryDetalj->isEditing());
    EXPECT_EQ(scalar(object), 1);
    EXPECT_EQ(scalar("SELECT PRIVILEGIJE FROM STATUSDOK WHERE VRDOK = 200 AND STATUSID = 3"), 1);
    user.answers = {true};
    ASSERT_TRUE(w->SaveChanges(true));
    EXPECT_EQ(scalar(object), 0);
    kindWindow->close();
}

TEST_F(VrDokWindowTest, ValidityCannotBecomeImmediateWhileInvalidDocumentsExist)
{
    exec("INSERT INTO DOKUMENT (VRDOK, BRDOK, LINKED) VALUES (200, 1, '9999999999')");
    auto w = openKind(200);
    w->qryDetalj->edit();
    w->qryDetalj->fieldByName(QStringLiteral("VAZIODMAH")).setInteger(1);
    EXPECT_FALSE(w->SaveChanges(true));
    EXPECT_TRUE(user.saw(base::MessageKind::Error,
                         QStringLiteral("Postoje nevezeci dokumenti ove vrste!\n\rIzmena vazi/ne vazi nije dozvoljena!")));
    // Other values are always taken.
    w->qryDetalj->fieldByName(QStringLiteral("VAZIODMAH")).setInteger(2);
    EXPECT_TRUE(w->SaveChanges(true)) << qPrintable(user.all());
    EXPECT_EQ(scalar("SELECT VAZIODMAH FROM VRSTADOK WHERE VRDOK = 200"), 2);
    w->close();
}

TEST_F(VrDokWindowTest, AnAssetKindShowsOnlyTheDateChecksAndDuplicateItems)
{
    auto w = openKind(209);
    w->PageControl->setCurrentWidget(w->tsUnos);
    EXPECT_FALSE(w->cobVaziOdmah->isEnabled());
    EXPECT_FALSE(w->cobDatumVuz->isEnabled());
    EXPECT_FALSE(w->cobSviMagacini->isEnabled());
    EXPECT_TRUE(w->chkObavezanKonto->isHidden());
    EXPECT_TRUE(w->cobPeriodSnimanja->isHidden());
    EXPECT_TRUE(w->chkKljucMenjaDatum->isEnabled());
    EXPECT_TRUE(w->chkIzmenaMenjaDatum->isEnabled());
    EXPECT_TRUE(w->cobDupliranjeStavki->isEnabled());
    w->close();
}

TEST_F(VrDokWindowTest, TheDocumentWindowOpensItsKindAndItsComment)
{
    registers::registerRegisterWindows();
    exec("INSERT INTO OSDOK (VRDOK, BRDOK, DATUM, ZAPID, FLAG) VALUES (208, 1, '2026-06-30', 1, 0)");
    exec("INSERT INTO KOMENTARI (VRDOK, BRDOK, KOMENTAR) VALUES (208, 1, 'Polugodisnja amortizacija')");
    assets::TfrmDocAmort document;
    document.Prepare(208, 1);
    EXPECT_TRUE(document.mnuPrikaziVrstu->isVisible());
    EXPECT_TRUE(document.btnKomentar->isVisible());
    EXPECT_TRUE(document.btnKomentar->isChecked());
    EXPECT_EQ(document.btnKomentar->toolTip(), QStringLiteral("Dokument ima komentar"));
    EXPECT_FALSE(document.btnIntKomentar->isChecked());

    document.ShowKindWindow();
    auto* kind = document.findChild<TfrmVrDokEdit*>();
    ASSERT_NE(kind, nullptr);
    EXPECT_EQ(kind->kind(), 208);
    document.ShowKindWindow();  // the same window again
    EXPECT_EQ(document.findChildren<TfrmVrDokEdit*>().size(), 1);

    document.btnIntKomentar->trigger();
    auto* comment = document.findChild<registers::TfrmKomentarEdit*>();
    ASSERT_NE(comment, nullptr);
    EXPECT_EQ(comment->PageControl->currentIndex(), 1);
    EXPECT_EQ(comment->memKomentar->toPlainText(), QStringLiteral("Polugodisnja amortizacija"));
    comment->memIntKomentar->setPlainText(QStringLiteral("Proveriti grupu III"));
    leaveAnswer = forms::SaveAnswer::Yes;
    comment->close();
    EXPECT_EQ(value("SELECT INTKOMENTAR FROM KOMENTARI WHERE VRDOK = 208 AND BRDOK = 1"), "Proveriti grupu III")
        << qPrintable(user.all());
    // Closing the comment window refreshed the document's buttons.
    EXPECT_TRUE(document.btnIntKomentar->isChecked());
    kind->close();
    document.close();
}

}  // namespace
