// Printing from the windows: the document form's print commands, the
// document print window to PDF with its choices, the card's printout, and
// the change history viewer with its printout.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QTableWidget>

#include "assetwindows/documentfixture.h"
#include "assets/frameos.h"
#include "assets/osdockinds.h"
#include "assets/osnovsred.h"
#include "assets/oskartica.h"
#include "audit/istizm.h"
#include "db/memdataset.h"
#include "forms/framedatumi.h"
#include "reports/windows/stampadok.h"
#include "shell/windowregistry.h"
#include "support/command.h"

using namespace doctest;
using os::assets::TfrmDocAmort;
using os::assets::TpraDokument;
using os::shell::WindowRegistry;

namespace {

std::string pdfText(const QString& pdf)
{
    // The "-" sends pdftotext's text to standard output, and 2>&1 adds any error text. The
    // returned text therefore also carries the failure when conversion goes wrong.
    return os::test::run("pdftotext -layout " + os::test::quote(pdf.toStdString()) + " - 2>&1").output;
}

class Printing : public DocumentWindowTest {
protected:
    void TearDown() override
    {
        // The first test registers a printer lambda that holds a reference to its local vector.
        // Clearing the registration here keeps later tests from calling into that dead local.
        WindowRegistry::registerDocumentPrinter({});
        DocumentWindowTest::TearDown();
    }
    std::vector<std::string> emptiedTables() const override
    {
        return {"OSKART", "OSDOK", "OS", "AMG", "PARTNER", "ISTORIJA"};
    }
    // PDFs are written into the fixture's settings directory under the given name.
    QString file(const char* name) const { return QString::fromStdString((settingsDir.path() / name).string()); }

    // Two assets of two book groups on depreciation document 208/3.
    void twoGroups(int flag = 0)
    {
        // Asset 100 comes from the fixture's asset helper. The grouped printout below shows it
        // under A20 "Oprema".
        asset("100");
        exec("INSERT INTO AMG (AMGID, NAZIV, STOPA) VALUES ('B10', 'Zgrade', 10)");
        exec("INSERT INTO OS (IB, NAZIV, AMG, KOM, NABVRED, OTPVRED, DATNAB) "
             "VALUES ('200', 'Magacin', 'B10', 1, 50000, 0, '2026-01-05')");
        header(208, 3, "2026-06-30", kUser, 0);
        item(208, 3, "100");
        item(208, 3, "200");
        // SADOTPIS 120 on asset 100 and 0 on asset 200 decide the "only depreciated" case. OTPVRED
        // 120 + 2500 gives the 2,620.00 expected for the whole document.
        exec("UPDATE OSKART SET SADOTPIS = 120, OTPVRED = 120 WHERE IB = '100'");
        exec("UPDATE OSKART SET SADOTPIS = 0, OTPVRED = 2500 WHERE IB = '200'");
        // Locked once its items are in: a locked document takes none.
        exec("UPDATE OSDOK SET FLAG = " + std::to_string(flag) + " WHERE VRDOK = 208 AND BRDOK = 3");
    }
};

}  // namespace

TEST_F(Printing, DocumentPrintCommandsNeedAPrintWindowAndTheRights)
{
    twoGroups();
    {
        // No print window in the program: no print commands.
        TfrmDocAmort w;
        // The inner block ends this first form before a printer is registered, so its buttons
        // reflect a program with no print window.
        w.Prepare(208, 3);
        EXPECT_FALSE(w.btnStampa->isVisible());
        EXPECT_FALSE(w.btnStampa->isEnabled());
    }
    std::vector<std::pair<int, std::int64_t>> printed;
    // The lambda only records the kind and number asked for, so each case can count whether
    // printing was reached.
    WindowRegistry::registerDocumentPrinter(
        [&printed](QWidget*, int kind, std::int64_t number) { printed.emplace_back(kind, number); });
    TfrmDocAmort w;
    w.Prepare(208, 3);
    EXPECT_TRUE(w.btnStampa->isEnabled());
    EXPECT_EQ(w.btnStampa->shortcut(), QKeySequence(Qt::Key_F4));
    EXPECT_EQ(w.mnuStampaMeni->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P));

    struct Case {
        const char* name;
        std::map<int, os::db::RightRow> rights;
        int flag;
        bool prints;
        const char* message;
    };
    // Without the right of the kind, even a locked document is refused. Without the other right
    // row, only an unlocked document is refused, and the locked one still prints.
    const Case cases[] = {
        {"every right", {}, 0, true, nullptr},
        {"no printing of the kind", {{80208, without('P')}}, 1, false, "Trazena akcija vam nije dozvoljena!"},
        {"open document without the right", {{81808, without('P')}}, 0, false,
         "Nije dozvoljeno stampanje nezakljucanog dokumenta!"},
        {"locked document without that right", {{81808, without('P')}}, 1, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec("UPDATE OSDOK SET FLAG = " + std::to_string(c.flag) + " WHERE VRDOK = 208 AND BRDOK = 3");
        // Refreshing after changing FLAG lets the form read the new lock before the print command
        // checks it.
        w.btnOsvezi->trigger();
        setRights(c.rights);
        printed.clear();
        user.messages.clear();
        w.btnStampa->trigger();
        EXPECT_EQ(printed.size(), c.prints ? 1u : 0u);
        if (c.prints && !printed.empty()) {
            EXPECT_EQ(printed.front(), std::make_pair(208, std::int64_t{3}));
        }
        if (c.message) {
            // user.all() is searched because the refusal's kind is not checked here.
            EXPECT_TRUE(user.all().contains(QString::fromLatin1(c.message))) << user.all().toStdString();
        }
    }
}

TEST_F(Printing, ThePrintWindowPrintsTheDocumentAsChosen)
{
    twoGroups(1);
    os::reports::TfrmStampaDok w;
    // VrDok and BrDok are set before show, which is when the window reads its document.
    w.VrDok = 208;
    w.BrDok = 3;
    w.show();
    EXPECT_EQ(w.reportNumber(), 267);
    EXPECT_TRUE(w.btnBezNule->isEnabled());

    struct Case {
        const char* name;
        QString amg;
        bool onlyDepreciated;
        int grouping;
        std::vector<std::string> shown, hidden;
    };
    // The B10 case shows only the 2,500.00 of the building. The grouping index 2 case shows both
    // group codes with their names and the group total label.
    const Case cases[] = {
        {"whole document", {}, false, 0, {"Sredstvo 100", "Magacin", "2,620.00"}, {}},
        {"one book group", QStringLiteral("B10"), false, 0, {"Magacin", "2,500.00"}, {"Sredstvo 100"}},
        {"only depreciated", {}, true, 0, {"Sredstvo 100"}, {"Magacin"}},
        {"grouped by book group", {}, false, 2, {"A20", "Oprema", "B10", "Zgrade", "Ukupno grupa:"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty QVariant chooses no book group, so the whole document prints.
        ASSERT_TRUE(os::assets::TFrameOS::choose(w.FrameOS1->cobAMG, c.amg.isEmpty() ? QVariant() : QVariant(c.amg)));
        w.btnBezNule->setChecked(c.onlyDepreciated);
        w.cobGrupisati1->setCurrentIndex(c.grouping);
        const QString pdf = file("doc.pdf");
        // The old file is removed so a PDF left by the previous case cannot satisfy this case's
        // checks.
        QFile::remove(pdf);
        // run returns 0 when the PDF was produced. A nonzero value stops the case before pdfText
        // reads a missing file.
        ASSERT_EQ(w.run(os::reports::ReportMode::Pdf, pdf), 0);
        const std::string text = pdfText(pdf);
        SCOPED_TRACE(text.substr(0, 1200));
        EXPECT_NE(text.find("OBRACUN AMORTIZACIJE"), std::string::npos);
        EXPECT_NE(text.find("Broj dokumenta: 3"), std::string::npos);
        for (const std::string& s : c.shown)
            EXPECT_NE(text.find(s), std::string::npos) << s;
        for (const std::string& s : c.hidden)
            EXPECT_EQ(text.find(s), std::string::npos) << s;
    }
    EXPECT_TRUE(user.texts(os::base::MessageKind::Error).isEmpty())
        << user.texts(os::base::MessageKind::Error).join(QLatin1Char('|')).toStdString();
}

TEST_F(Printing, TheCardPrintsInTheWalksOrder)
{
    asset("100");
    header(200, 1, "2026-01-05");
    header(208, 2, "2026-06-30");
    header(208, 1, "2026-06-30");
    exec("INSERT INTO OSKART (OSKARTID, VRDOK, BRDOK, IB, AMG, KOL, NABVRED) VALUES (1, 200, 1, '100', 'A20', 1, 1200)");
    // Keys against the numbers: only the order by number chains these.
    exec("INSERT INTO OSKART (OSKARTID, VRDOK, BRDOK, IB, AMG, KOL, KOEF) VALUES (2, 208, 2, '100', 'A20', 1, 20)");
    exec("INSERT INTO OSKART (OSKARTID, VRDOK, BRDOK, IB, AMG, KOL, KOEF) VALUES (3, 208, 1, '100', 'A20', 1, 20)");
    os::assets::TfrmOsnovSred list;
    ASSERT_TRUE(list.qryOS->locate(QStringLiteral("IB"), {fb::Value{std::string("100")}}));
    list.mnuKartica->trigger();
    // cardWindow gives a plain widget, and qobject_cast yields null if it is not a card, which the
    // ASSERT catches.
    auto* card = qobject_cast<os::assets::TfrmOSKartica*>(list.cardWindow());
    ASSERT_NE(card, nullptr);
    // All rows are fetched first so that rowCount covers the whole card, not only a first batch.
    card->qryKart->fetchAll();
    QStringList order;
    for (int r = 0; r < card->qryKart->rowCount(); ++r)
        order << card->qryKart->text(r, card->qryKart->fieldByName(QStringLiteral("BRDOK")).index());
    EXPECT_EQ(order, QStringList({"1", "1", "2"}));
    EXPECT_TRUE(card->mnuStampaKartice->isVisible());

    // The period start is set after the acquisition header, so the printout keeps the depreciation
    // items and leaves out the acquisition.
    card->FrameDatumi->setOdDana(QDate(2026, 2, 1));
    const QString pdf = file("card.pdf");
    ASSERT_EQ(card->printCard(os::reports::ReportMode::Pdf, pdf), 0);
    const std::string text = pdfText(pdf);
    SCOPED_TRACE(text.substr(0, 1200));
    EXPECT_NE(text.find("Kartica osnovnog sredstva: [100] - Sredstvo 100 od 01.02.2026"), std::string::npos);
    EXPECT_NE(text.find("Amortizacija"), std::string::npos);
    // The acquisition is before the period.
    EXPECT_EQ(text.find("Nabavka"), std::string::npos);
}

TEST_F(Printing, TheHistoryShowsAPartnersChangesInWords)
{
    // UPDATE OR INSERT makes sure EUR exists with the name Evro, which the currency change shows
    // as "[EUR] - Evro".
    exec("UPDATE OR INSERT INTO KURSNALISTA (VALUTA, NAZIV) VALUES ('EUR', 'Evro') MATCHING (VALUTA)");
    exec("INSERT INTO PARTNER (PPID, NAZIV) VALUES (77, 'Alfa')");
    exec("UPDATE PARTNER SET NAZIV = 'Beta', VALUTA = 'EUR' WHERE PPID = 77");
    exec("DELETE FROM PARTNER WHERE PPID = 77");

    os::audit::TfrmIstIzm w;
    w.ObjectKind = os::audit::kPartner;
    w.ObjectNumber = 77;
    w.show();
    auto rows = [&w] {
        std::vector<std::vector<std::string>> out;
        auto* t = w.rxIstorija;
        for (int r = 0; r < t->rowCount(); ++r) {
            std::vector<std::string> row;
            for (const char* f : {"PromenaNaziv", "OldValue", "NewValue", "ObjekatNaziv"})
                row.push_back(t->text(r, t->fieldByName(QString::fromLatin1(f)).index()).toStdString());
            out.push_back(row);
        }
        return out;
    };
    const std::vector<std::vector<std::string>> expected = {
        {"Novi partner", "", "Alfa", "Partner"},
        {"Izmena naziva", "Alfa", "Beta", "Partner"},
        {"Izmena valute", "", "[EUR] - Evro", "Partner"},
        {"Obrisan partner", "Beta", "", "Partner"},
    };
    auto got = rows();
    // Sorting by the change name makes the comparison independent of the order in which the
    // history dataset returns its rows. Any unknown name sorts last.
    std::sort(got.begin(), got.end(), [](const auto& a, const auto& b) {
        auto rank = [](const std::string& s) {
            return s == "Novi partner" ? 0 : s == "Izmena naziva" ? 1 : s == "Izmena valute" ? 2 : 3;
        };
        return rank(a[0]) < rank(b[0]);
    });
    EXPECT_EQ(got, expected);

    // The deleted partner's name is its old one.
    for (int r = 0; r < w.rxIstorija->rowCount(); ++r) {
        w.rxIstorija->moveTo(r);
        if (w.rxIstorija->fieldByName(QStringLiteral("PromenaID")).asInteger() == 101) {
            ASSERT_EQ(w.dbgPodaci->rowCount(), 2);
            EXPECT_EQ(w.dbgPodaci->item(1, 1)->text(), QStringLiteral("Beta"));
            EXPECT_EQ(w.dbgStaroNovo->item(0, 0)->text(), QStringLiteral("Stara vrednost: Beta"));
        }
    }

    const QString pdf = file("history.pdf");
    // The report mode enum is passed as an int.
    ASSERT_EQ(w.printReport(int(os::reports::ReportMode::Pdf), pdf), 0);
    const std::string text = pdfText(pdf);
    EXPECT_NE(text.find("Istorija izmena u periodu od"), std::string::npos) << text.substr(0, 800);
    EXPECT_NE(text.find("Izmena naziva"), std::string::npos) << text.substr(0, 800);

    // Leaving out the kinds, then every object.
    w.clbSta->item(0)->setCheckState(Qt::Unchecked);
    w.clbSta->item(1)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(w.OpenData(), 3);
    w.dbgObjekat->item(0, 0)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(w.OpenData(), 0);
}
