// The document-kind window: warehouse rights and their rights objects, the
// running client of the user they concern, status privileges, the switch of
// "Vazi", and the controls an asset kind shows.

#include "assetwindows/clientfixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include "db/datasetsql.h"
#include "db/field.h"
#include "forms/dbgrid.h"
#include "forms/dbgridcolumn.h"
#include <QPlainTextEdit>

#include "assets/osdockinds.h"
#include "registers/komentaredit.h"
#include "registers/registerwindows.h"
#include "registers/statusdokedit.h"
#include "registers/vrdokedit.h"
#include "shell/windowregistry.h"

namespace {

using namespace os;
using registers::TfrmStatusDokEdit;
using registers::TfrmVrDokEdit;

// The ZAPID of the second user. prepareWork creates this employee, 'Vesna', in the config
// database.
constexpr int kOtherUser = 7;

class VrDokWindowTest : public test::ClientFixture {
protected:
    std::vector<std::string> emptiedTables() const override
    {
        // Entries may carry a WHERE clause that narrows them to the rows these tests write, e.g.
        // STATUSDOK rows of kind 200 or PRAVA objects from 400000 to 400999.
        auto t = ClientFixture::emptiedTables();
        for (const char* more : {"DOKSTATUS", "STATUSDOK WHERE VRDOK = 200", "PRAVAZAP WHERE I = 200",
                                 "PRAVA WHERE I = 200 OR OBJEKATID BETWEEN 400000 AND 400999", "MAGACIN", "VRDOK_PRINT",
                                 "VRDOK_SABLON_DOC", "VRSTADOK_MSGS", "VRDOK_VUZ", "DOKUMENT_NAMENA WHERE VRDOK = 165",
                                 "VRSTADOK WHERE VRDOK = 165", "PARTNER WHERE PPID = 9101", "CUST_REPORT", "NACUPL"})
            t.emplace_back(more);
        return t;
    }
    void prepareWork() override
    {
        ClientFixture::prepareWork();
        // Warehouse 1 and its name 'Magacin Nis' appear in the rights object name that the first
        // test expects.
        exec("INSERT INTO MAGACIN (MAGACINID, NAZIV, VRSTA) VALUES (1, 'Magacin Nis', 1)");
        // Kind 200 starts with VAZIODMAH 0, the state that the validity test changes.
        exec("UPDATE VRSTADOK SET VAZIODMAH = 0 WHERE VRDOK = 200");
        // Employees live in the config database, so this row goes through a separate attachment;
        // UPDATE OR INSERT ... MATCHING (ZAPID) keeps it repeatable across runs.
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
    // A second DataModule, logged in as user 7, plays that user's running client. It counts its
    // rightsReloaded signals and checks its connection every 50 ms.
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
    // A condition that is never true makes waitFor simply run the event loop for 300 ms before the
    // window opens.
    waitFor([] { return false; }, 300);

    auto w = openKind(200);
    w->PageControl->setCurrentWidget(w->tsPrava);
    ASSERT_TRUE(w->qryPrava->isActive());
    // A new row on the rights page, for user 7 with M set to 1, is posted through the page
    // commands rather than the dataset directly.
    w->pageNew();
    w->qryPrava->fieldByName(QStringLiteral("ZAPID")).setInteger(kOtherUser);
    w->qryPrava->fieldByName(QStringLiteral("M")).setInteger(1);
    w->pagePost();
    EXPECT_FALSE(w->qryPrava->isEditing()) << qPrintable(user.all());
    EXPECT_EQ(value("SELECT OBJEKATID FROM PRAVAZAP WHERE ZAPID = 7 AND I = 200"), "2160001");
    // The rights object name joins kind 200 with its NAZIVDOK, read back from the database, and
    // warehouse 1 with its name.
    EXPECT_EQ(value("SELECT NAZIV FROM PRAVA WHERE MODULID = 2 AND OBJEKATID = 2160001"),
              "dp| Dokument [200] - " + value("SELECT NAZIVDOK FROM VRSTADOK WHERE VRDOK = 200") +
                  ", rad as magacinom [1] - Magacin Nis /V/");
    // The insert must cause exactly one reload in the other client, and the delete below a second;
    // the 5 s timeout leaves room for the event to travel between connections.
    EXPECT_TRUE(waitFor([&] { return reloaded == 1; }, 5000));

    // Deleting the row tells the same client again.
    w->pageDelete();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PRAVAZAP WHERE ZAPID = 7 AND I = 200"), 0);
    EXPECT_TRUE(waitFor([&] { return reloaded == 2; }, 5000));
    w->close();
}

TEST_F(VrDokWindowTest, AStatusWithPrivilegesOwnsARightsObject)
{
    // A status of kind 200 that starts with PRIVILEGIJE 0 and so has no rights object yet.
    exec("INSERT INTO STATUSDOK (VRDOK, STATUSID, NAZIV, SYS, PRIVILEGIJE) VALUES (200, 3, 'Provereno', 0, 0)");
    auto kindWindow = openKind(200);
    kindWindow->PageControl->setCurrentWidget(kindWindow->tsStatusi);
    ASSERT_EQ(kindWindow->qryStatusi->rowCount(), 1);
    kindWindow->openStatus(false);
    TfrmStatusDokEdit* w = kindWindow->statusWindow();
    ASSERT_NE(w, nullptr);
    // Counts the rights object the status owns. It is read after each save to see it appear and
    // vanish.
    const std::string object = "SELECT COUNT(*) FROM PRAVA WHERE MODULID = 2 AND OBJEKATID = 400003";

    w->qryDetalj->edit();
    // Turning privileges on creates the object, and an information message containing ' je
    // kreirana!' tells the user so.
    w->qryDetalj->fieldByName(QStringLiteral("PRIVILEGIJE")).setInteger(1);
    ASSERT_TRUE(w->SaveChanges(true)) << qPrintable(user.all());
    EXPECT_EQ(scalar(object), 1);
    EXPECT_TRUE(user.texts(base::MessageKind::Information).join(QString()).contains(QStringLiteral(" je kreirana!")));

    // Clearing it and answering No keeps the status unsaved.
    w->qryDetalj->edit();
    w->qryDetalj->fieldByName(QStringLiteral("PRIVILEGIJE")).setInteger(0);
    // user.answers scripts the reply to the question that the save asks. false refuses, so neither
    // STATUSDOK nor PRAVA changes and the record stays in edit.
    user.answers = {false};
    EXPECT_FALSE(w->SaveChanges(true));
    EXPECT_TRUE(w->qryDetalj->isEditing());
    EXPECT_EQ(scalar(object), 1);
    EXPECT_EQ(scalar("SELECT PRIVILEGIJE FROM STATUSDOK WHERE VRDOK = 200 AND STATUSID = 3"), 1);
    // Answering yes saves the cleared privileges and removes the rights object.
    user.answers = {true};
    ASSERT_TRUE(w->SaveChanges(true));
    EXPECT_EQ(scalar(object), 0);
    kindWindow->close();
}

TEST_F(VrDokWindowTest, ValidityCannotBecomeImmediateWhileInvalidDocumentsExist)
{
    // This document row of kind 200 is what makes the switch of VAZIODMAH to 1 refused.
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
    // Kind 209 gets the asset-kind layout: the validity, VUZ date and all-warehouses choices are
    // disabled, the account and save-period controls hidden, while the date-change checks and item
    // duplication stay usable.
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
    // Document 208/1 has a public comment but no internal one, so only the comment button is
    // checked and carries the 'has a comment' tooltip.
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
    // The second call finds the kind window already among the document's children and shows it
    // instead of making another.
    document.ShowKindWindow();  // the same window again
    EXPECT_EQ(document.findChildren<TfrmVrDokEdit*>().size(), 1);

    // The internal-comment button opens the comment window on page 1, with the public text also
    // loaded.
    document.btnIntKomentar->trigger();
    auto* comment = document.findChild<registers::TfrmKomentarEdit*>();
    ASSERT_NE(comment, nullptr);
    EXPECT_EQ(comment->PageControl->currentIndex(), 1);
    EXPECT_EQ(comment->memKomentar->toPlainText(), QStringLiteral("Polugodisnja amortizacija"));
    comment->memIntKomentar->setPlainText(QStringLiteral("Proveriti grupu III"));
    // leaveAnswer answers the save question asked on close, so closing writes INTKOMENTAR.
    leaveAnswer = forms::SaveAnswer::Yes;
    comment->close();
    EXPECT_EQ(value("SELECT INTKOMENTAR FROM KOMENTARI WHERE VRDOK = 208 AND BRDOK = 1"), "Proveriti grupu III")
        << qPrintable(user.all());
    // Closing the comment window refreshed the document's buttons.
    EXPECT_TRUE(document.btnIntKomentar->isChecked());
    kind->close();
    document.close();
}

TEST_F(VrDokWindowTest, TheRowPagesWriteTheirRowsForTheKind)
{
    // Purpose 11 'Donacija' is referred to by the template and message rows below and named in the
    // special-printing pick list.
    exec("INSERT INTO DOKUMENT_NAMENA (VRDOK, NDID, NAZIV) VALUES (200, 11, 'Donacija')");
    auto w = openKind(200);
    // Each case names a page, its dataset, the field values typed into a new row, a query reading
    // the row back and the text it must return.
    struct Case {
        QWidget* page;
        db::SqlDataset* rows;
        std::vector<std::pair<const char*, fb::Value>> typed;
        std::string check;
        std::string expected;
    };
    // Fields the case doesn't type come from the window: ORDERNO 1 on the print and template rows,
    // OBAVEZAN 0, and the message defaults for AKCIJA, MSGTIP, PITANJE and PORUKA seen in the
    // expected text.
    const std::vector<Case> cases = {
        {w->tsSpecStampa, w->qrySpecStampa, {{"DEFID", std::int64_t{3}}, {"VREDNOST", std::int64_t{30011}},
                                             {"REPORTID", std::int64_t{269}}},
         "SELECT DEFID || '/' || VREDNOST || '/' || REPORTID || '/' || ORDERNO FROM VRDOK_PRINT WHERE VRDOK = 200",
         "3/30011/269/1"},
        {w->tsSablon, w->qrySablon, {{"NAZIV", std::string("Ugovor")}, {"NDID", std::int64_t{11}}},
         "SELECT NAZIV || '/' || NDID || '/' || OBAVEZAN || '/' || ORDERNO FROM VRDOK_SABLON_DOC WHERE VRDOK = 200",
         "Ugovor/11/0/1"},
        {w->tsPoruke, w->qryPoruke, {{"USLOV_NDID", std::int64_t{11}}},
         "SELECT AKCIJA || '/' || MSGTIP || '/' || PITANJE || '/' || PORUKA || '/' || USLOV_NDID FROM VRSTADOK_MSGS "
         "WHERE VRDOK = 200",
         "1/1/1/Postovani.../11"},
        {w->tsPopdv, w->qryPopdv, {{"POPDVBROJ", std::string("8a.1")}, {"REDOSLED", std::int64_t{5}}},
         "SELECT POPDVBROJ || '/' || REDOSLED FROM VRDOK_VUZ WHERE VRDOK = 200", "8a.1/5"},
    };
    for (const Case& c : cases) {
        w->PageControl->setCurrentWidget(c.page);
        // Showing the page must open its dataset; pageNew and pagePost then act on the current
        // page's dataset.
        ASSERT_TRUE(c.rows->isActive()) << c.check;
        w->pageNew();
        for (const auto& [field, v] : c.typed)
            c.rows->fieldByName(QLatin1String(field)).setValue(v);
        w->pagePost();
        EXPECT_FALSE(c.rows->isEditing()) << c.check << qPrintable(user.all());
        EXPECT_EQ(value(c.check), c.expected);
    }
    // The condition's choices of special printing name the kind's purposes.
    w->PageControl->setCurrentWidget(w->tsSpecStampa);
    // Column 2 of the special-printing grid offers the kind's purposes as '[n] - name' choices.
    const auto& column = w->dbgSpecStampa->column(2);
    EXPECT_TRUE(column.pickList().contains(QStringLiteral("[3] - Donacija")));
    w->close();
}

TEST_F(VrDokWindowTest, AFailingPageCommandIsShownAndTheRowKept)
{
    auto w = openKind(200);
    // A value of another condition.
    w->PageControl->setCurrentWidget(w->tsSpecStampa);
    w->pageNew();
    // DEFID 2 paired with a value of another condition is refused with an error, and the row stays
    // in edit until pageCancel drops it, so VRDOK_PRINT stays empty.
    w->qrySpecStampa->fieldByName(QStringLiteral("DEFID")).setInteger(2);
    w->qrySpecStampa->fieldByName(QStringLiteral("VREDNOST")).setInteger(10003);
    w->pagePost();
    EXPECT_TRUE(user.saw(base::MessageKind::Error, QStringLiteral("Pogresno izabrana vrednost!")));
    EXPECT_TRUE(w->qrySpecStampa->isEditing());
    w->pageCancel();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM VRDOK_PRINT"), 0);

    // The database refuses a second message for the same moment and channel.
    w->PageControl->setCurrentWidget(w->tsPoruke);
    w->pageNew();
    // The first message row with only default values posts; an identical second row is refused by
    // the database, which adds exactly one error and leaves the row in edit.
    w->pagePost();
    ASSERT_FALSE(w->qryPoruke->isEditing()) << qPrintable(user.all());
    const int errors = int(user.texts(base::MessageKind::Error).size());
    w->pageNew();
    w->pagePost();
    EXPECT_EQ(int(user.texts(base::MessageKind::Error).size()), errors + 1);
    EXPECT_TRUE(w->qryPoruke->isEditing());
    w->pageCancel();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM VRSTADOK_MSGS"), 1);
    w->close();
}

TEST_F(VrDokWindowTest, ThePrintPageKeepsItsValues)
{
    // Two payment methods and custom report 10269 for print 269 feed the choices checked on the
    // print page.
    exec("INSERT INTO NACUPL (NUID, NAZIV) VALUES (1, 'Gotovina')");
    exec("INSERT INTO NACUPL (NUID, NAZIV) VALUES (4, 'Virman')");
    exec("UPDATE VRSTADOK SET STAMPA = 269, TEKST = 'Br. ', KEPU_NUID = NULL WHERE VRDOK = 200");
    exec("INSERT INTO CUST_REPORT (REPORTID, CUST_REPID) VALUES (269, 10269)");
    auto w = openKind(200);
    w->PageControl->setCurrentWidget(w->tsStampa);
    EXPECT_EQ(w->cobStampa->currentData().toString(), QStringLiteral("269"));
    EXPECT_TRUE(w->edtCustStampa->text().startsWith(QStringLiteral("[10269] - "))) << qPrintable(w->edtCustStampa->text());
    EXPECT_EQ(w->edtCustIzvestajDok->text(), QStringLiteral("<nema izabrane stampe>"));
    // The payment-method menu lists the methods and clears.
    QStringList items;
    for (QAction* a : w->ppmKepu->actions())
        items << a->text();
    EXPECT_EQ(items, (QStringList{QStringLiteral("[1] - Gotovina"), QStringLiteral("[4] - Virman"),
                                   QStringLiteral("[x] - Obrisi sve")}));
    // Virman is triggered before Gotovina and the list keeps click order, which is why KEPU_NUID
    // reads '4, 1'.
    w->ppmKepu->actions().at(1)->trigger();
    w->ppmKepu->actions().at(0)->trigger();
    w->appendTextMacro(QStringLiteral("%BRDOK%"));
    w->setLogoFile(QStringLiteral("/srv/logo/firma.png"));
    w->chkLogoPrint->click();
    w->cobStampaStorno->setCurrentIndex(1);
    // setCurrentIndex doesn't emit activated, so the signal is emitted by hand for the window to
    // react as it would to a user's choice.
    emit w->cobStampaStorno->activated(1);
    ASSERT_TRUE(w->SaveChanges(true)) << qPrintable(user.all());
    // The macro is appended to the existing 'Br. '. The logo path, the logo print flag and the
    // storno print choice are stored with it.
    EXPECT_EQ(value("SELECT KEPU_NUID || '|' || TEKST || '|' || LOGO || '|' || LOGOPRINT || '|' || STAMPA_STORNO "
                    "FROM VRSTADOK WHERE VRDOK = 200"),
              "4, 1|Br. %BRDOK%|/srv/logo/firma.png|1|1");
    // The third action clears the method list, and the value helper then shows NULL as '<null>'.
    w->ppmKepu->actions().at(2)->trigger();
    ASSERT_TRUE(w->SaveChanges(true));
    EXPECT_EQ(value("SELECT KEPU_NUID FROM VRSTADOK WHERE VRDOK = 200"), "<null>");
    w->close();
}

TEST_F(VrDokWindowTest, PopdvRowsMoveByFive)
{
    exec("INSERT INTO VRDOK_VUZ (VRDOK, POPDVBROJ, REDOSLED) VALUES (200, '3.1', 5)");
    exec("INSERT INTO VRDOK_VUZ (VRDOK, POPDVBROJ, REDOSLED) VALUES (200, '8a.2', 10)");
    // With only this rights row the move button stays disabled; after the rights are cleared
    // below, it is enabled.
    setRights({{89500, db::RightRow{1, 1, 0, 1, 1}}});
    auto w = openKind(200);
    w->PageControl->setCurrentWidget(w->tsPopdv);
    EXPECT_FALSE(w->btnPomeriGore->isEnabled());
    w->close();

    setRights({});
    w = openKind(200);
    w->PageControl->setCurrentWidget(w->tsPopdv);
    ASSERT_TRUE(w->btnPomeriGore->isEnabled());
    // Row 1 is '8a.2' (REDOSLED 10). Moving it up puts it before '3.1', so the order by REDOSLED
    // reads '8a.2 3.1'.
    w->qryPopdv->moveTo(1);
    w->btnPomeriGore->click();
    EXPECT_EQ(value("SELECT LIST(POPDVBROJ, ' ') FROM (SELECT POPDVBROJ FROM VRDOK_VUZ WHERE VRDOK = 200 ORDER BY REDOSLED)"),
              "8a.2 3.1");
    // The moved row stays current.
    EXPECT_EQ(w->qryPopdv->fieldByName(QStringLiteral("POPDVBROJ")).asString(), QStringLiteral("8a.2"));
    w->close();
}

TEST_F(VrDokWindowTest, TheInvoicePartnerOfAPurposeIsChosenForWorkOrdersOnly)
{
    exec("INSERT INTO VRSTADOK (VRDOK, NAZIVDOK) VALUES (165, 'Radni nalog')");
    exec("INSERT INTO DOKUMENT_NAMENA (VRDOK, NDID, NAZIV, FAKTURA_PPID) VALUES (165, 12, 'Servis u garanciji', 0)");
    exec("INSERT INTO PARTNER (PPID, NPPID, NAZIV, POL, KATEGORIJA, AKTIVAN) VALUES (9101, 9101, 'Zeta Servis', 0, 1, 1)");
    // The picker is replaced by one that always returns 9101, so pickPartner opens no dialog;
    // registerRegisterWindows at the end of the test registers the window's own picker again.
    shell::WindowRegistry::registerPartnerPicker([](QWidget*) { return std::optional<std::int64_t>(9101); });

    auto asset = openKind(200);
    asset->PageControl->setCurrentWidget(asset->tsNamene);
    // Kind 200 has no partner panel on its purposes page; kind 165 shows it.
    EXPECT_TRUE(asset->pnlPartneri->isHidden());
    asset->close();

    auto w = openKind(165);
    w->PageControl->setCurrentWidget(w->tsNamene);
    ASSERT_FALSE(w->pnlPartneri->isHidden());
    // FAKTURA_PPID 0 is shown as '<vlasnik objekta>'.
    EXPECT_EQ(w->cobFakturaPP->currentText(), QStringLiteral("<vlasnik objekta>"));
    w->pickPartner(w->cobFakturaPP);
    EXPECT_EQ(w->cobFakturaPP->currentData().toString(), QStringLiteral("9101"));
    ASSERT_TRUE(w->SaveChanges(true)) << qPrintable(user.all());
    // COALESCE turns the untouched CENE_USLUGA_PPID into 0 when it is NULL, so only the invoice
    // partner changed.
    EXPECT_EQ(value("SELECT FAKTURA_PPID || '/' || COALESCE(CENE_USLUGA_PPID, 0) FROM DOKUMENT_NAMENA WHERE VRDOK = 165"),
              "9101/0");
    // The partner's own window needs the right to see partners.
    setRights({{20000, db::RightRow{0, 1, 1, 1, 1}}});
    w->showPartner(w->cobFakturaPP);
    EXPECT_TRUE(user.all().contains(QStringLiteral("Trazena akcija vam nije dozvoljena!"))) << qPrintable(user.all());
    w->close();
    registers::registerRegisterWindows();
}

TEST_F(VrDokWindowTest, TheStatusesItemOpensTheKindsOnTheirStatuses)
{
    registers::registerRegisterWindows();
    struct Case {
        const char* item;
        const char* page;
    };
    // Each menu item must open a kind window on its own page: statuses on tsStatusi, kinds on
    // tsGeneral.
    for (const Case c : {Case{"mnuStatusiDokumenata", "tsStatusi"}, Case{"mnuVrsteDokumenata", "tsGeneral"}}) {
        const auto* open = shell::WindowRegistry::window(QLatin1String(c.item));
        ASSERT_NE(open, nullptr) << c.item;
        QString page;
        QTimer poll;
        // The timer starts before (*open) is called, so it can record the page and close the
        // window even while opening runs its own event loop. Hidden windows and those with a
        // negative kind() are skipped.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                auto* w = qobject_cast<TfrmVrDokEdit*>(top);
                if (!w || !w->isVisible() || w->kind() < 0)
                    continue;
                page = w->PageControl->currentWidget()->objectName();
                w->close();
            }
        });
        poll.start(20);
        (*open)(nullptr);
        EXPECT_EQ(page, QLatin1String(c.page)) << c.item;
    }
}

}  // namespace
