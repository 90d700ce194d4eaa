// The tax depreciation document: its lines per tax group, their computed
// columns, the computation over the year's movements and the analytics of a
// line's group.

#include <QAction>
#include <QLabel>

#include "assets/assetwindows.h"
#include "assets/osdokporamort.h"
#include "assets/osdokporamortanalitika.h"
#include "assets/osdokporamortlines.h"
#include "assetwindows/clientfixture.h"
#include "db/datasetsql.h"
#include "forms/dbgrid.h"
#include "shell/windowregistry.h"
#include "support/assetvalues.h"

namespace {

namespace db = os::db;

namespace base = os::base;
namespace fb = os::fb;
namespace taxLines = os::assets::taxLines;
using os::assets::PeriodMode;
using os::assets::TfrmOsDokPorAmort;
using os::assets::TPorAmortAnalitika;

// Gives each test a rate 20 group P1 and a rate 10 group P2, with one P1 asset bought on
// acquisition document 200/1 and an empty tax document 209/1 dated at year end, so the computation
// finds 1200.00 of new acquisitions in P1 and nothing in P2.
class TaxDocument : public os::test::ClientFixture {
protected:
    void SetUp() override
    {
        ClientFixture::SetUp();
        // These rates come back as the STOPA column of the stored lines, 20.00 and 10.00.
        exec("INSERT INTO AMGP (AMGPID, NAZIV, STOPA) VALUES ('P1', 'Oprema', 20)");
        exec("INSERT INTO AMGP (AMGPID, NAZIV, STOPA) VALUES ('P2', 'Zgrade', 10)");
        // One asset of P1 acquired on 10 March for 1200.00.
        exec("INSERT INTO OS (IB, NAZIV, AMGPID, KOM, NABVRED, DATNAB) VALUES ('1', 'Strug', 'P1', 1, 1200, '2026-03-10')");
        // The acquisition document and its card line are the year's movement that becomes P1's
        // NABAVKA of 1200.00.
        exec("INSERT INTO OSDOK (VRDOK, BRDOK, DATUM) VALUES (200, 1, '2026-03-10')");
        exec("INSERT INTO OSKART (OSKARTID, VRDOK, BRDOK, IB, KOL, NABVRED) VALUES (1, 200, 1, '1', 1, 1200)");
        // The year end date of document 209/1 ends the acquisition's period: from 10 March it
        // gives 9 months or 297 days.
        exec("INSERT INTO OSDOK (VRDOK, BRDOK, DATUM) VALUES (209, 1, '2026-12-31')");
    }

    // The stored lines: "AMGPID POCSTA NABAVKA OTPIS STOPA AMORTIZACIJA".
    static std::vector<std::string> storedLines(int brdok)
    {
        // Joins each group's six columns into one string, ordered by group, so one comparison
        // checks a whole line with its two decimal figures.
        return column("SELECT AMGPID || ' ' || POCSTA || ' ' || NABAVKA || ' ' || OTPIS || ' ' || STOPA || ' ' || "
                      "AMORTIZACIJA FROM OS_AMORT_P WHERE VRDOK = 209 AND BRDOK = " +
                      std::to_string(brdok) + " ORDER BY AMGPID");
    }
    static std::vector<std::string> totals(int brdok)
    {
        // For the header, DUGUJE is opening plus acquisitions, POTRAZUJE is the depreciation and
        // PRETPOT is their difference, e.g. 1200.00 - 180.00 = 1020.00.
        return column("SELECT DUGUJE || ' ' || POTRAZUJE || ' ' || PRETPOT FROM OSDOK WHERE VRDOK = 209 AND BRDOK = " +
                      std::to_string(brdok));
    }
};

// Months: 1200 x 20 % x 9/12 = 180.00, leaving 1020.00; days: 1200 x 20 % x 297/365 = 195.29,
// leaving 1004.71.
TEST_F(TaxDocument, TheFirstDocumentDepreciatesTheYearsAcquisitionsByThePeriodMode)
{
    struct Case {
        PeriodMode mode;
        int dana;
        const char* amortizacija;
        const char* sadasnja;
    };
    // 10 March to 31 December: 9 month boundaries, or 297 days counting both ends.
    for (const Case& c : {Case{PeriodMode::Months, 9, "180.00", "1020.00"},
                          Case{PeriodMode::Days, 297, "195.29", "1004.71"}}) {
        // Labels any failure with the case's day count, so the two modes can be told apart.
        SCOPED_TRACE(c.dana);
        // The second case finds the first case's lines already stored, so its replacement question
        // needs a yes.
        user.answers = {true};
        ASSERT_TRUE(taxLines::compute(dm->context(), 1, c.mode));
        // No earlier document: every opening balance is 0; P2 had no movements.
        EXPECT_EQ(storedLines(1), (std::vector<std::string>{
                                      std::string("P1 0.00 1200.00 0.00 20.00 ") + c.amortizacija,
                                      "P2 0.00 0.00 0.00 10.00 0.00"}));
        EXPECT_EQ(totals(1), std::vector<std::string>{std::string("1200.00 ") + c.amortizacija + " " + c.sadasnja});

        // Loads the acquisitions of P1 at the 20.00 rate up to the document date, in the same mode
        // as the computation, so its total must match the stored line.
        TPorAmortAnalitika panel;
        panel.load(QStringLiteral("P1"), fb::Decimal{2000, 2}, os::test::dt(2026, 12, 31), c.mode);
        EXPECT_EQ(panel.assetCount(), 1);
        EXPECT_EQ(panel.lblStavki->text(), QStringLiteral("Stavki: 1"));
        EXPECT_EQ(panel.lblAmortizacija->text(), QStringLiteral("Amortizacija novih nabavki: ") + QString::fromLatin1(c.amortizacija));
        ASSERT_NE(panel.qryAnalitika, nullptr);
        // DANA holds the period counted in the mode: 9 in months mode and 297 in days mode.
        EXPECT_EQ(panel.qryAnalitika->fieldByName(QStringLiteral("DANA")).asInteger(), c.dana);
        // Clearing the panel resets the item count label to zero.
        panel.clear();
        EXPECT_EQ(panel.lblStavki->text(), QStringLiteral("Stavki: 0"));
    }
    EXPECT_TRUE(user.texts(base::MessageKind::Error).isEmpty()) << user.texts(base::MessageKind::Error).join(" | ").toStdString();
}

TEST_F(TaxDocument, RunningAgainReplacesTheLinesAfterTheQuestion)
{
    // The first run stores lines without asking, because there are none to replace.
    ASSERT_TRUE(taxLines::compute(dm->context(), 1, PeriodMode::Months));
    EXPECT_TRUE(user.questions.isEmpty());  // nothing to replace yet
    // A hand-typed opening balance on P2 is used to see whether a rerun keeps or overwrites it.
    exec("UPDATE OS_AMORT_P SET POCSTA = 500 WHERE BRDOK = 1 AND AMGPID = 'P2'");

    // A no leaves the stored lines untouched and makes the computation report false.
    user.answers = {false};
    EXPECT_FALSE(taxLines::compute(dm->context(), 1, PeriodMode::Months));
    EXPECT_EQ(user.questions.last(),
              QStringLiteral("Sigurno zelite da dodate i izracunate stavke poreske amortizacije?\r\n"
                             "Pocetni saldo grupe koji ne daje prethodni dokument ostaje onakav kakav je unet."));
    EXPECT_EQ(storedLines(1).at(1), "P2 500.00 0.00 0.00 10.00 0.00");

    // No earlier document gives P2's opening balance: the typed one stays and
    // depreciates for the whole year.
    user.answers = {true};
    // P2 keeps the typed 500.00 and depreciates it for the full year, 500 x 10 % = 50.00, so the
    // totals become 1200 + 500 = 1700.00, 180 + 50 = 230.00 and 1700 - 230 = 1470.00.
    EXPECT_TRUE(taxLines::compute(dm->context(), 1, PeriodMode::Months));
    EXPECT_EQ(storedLines(1), (std::vector<std::string>{"P1 0.00 1200.00 0.00 20.00 180.00",
                                                        "P2 500.00 0.00 0.00 10.00 50.00"}));
    EXPECT_EQ(totals(1), std::vector<std::string>{"1700.00 230.00 1470.00"});
}

TEST_F(TaxDocument, TheNextYearsDocumentOpensWithThePresentValueASameYearsOneWithTheOpeningBalance)
{
    struct Case {
        const char* datum;
        const char* p1;
    };
    // The same year's second document depreciates the year once, not on top.
    for (const Case& c : {Case{"2027-12-31", "P1 1020.00 0.00 0.00 20.00 204.00"},
                          Case{"2026-12-31", "P1 0.00 1200.00 0.00 20.00 180.00"}}) {
        SCOPED_TRACE(c.datum);
        // Each case starts from no lines and no second document, so both documents are computed
        // afresh.
        exec("DELETE FROM OS_AMORT_P");
        exec("DELETE FROM OSDOK WHERE VRDOK = 209 AND BRDOK = 2");
        // Document 1 is computed first because it is the earlier document that document 2 reads
        // its opening balance from.
        ASSERT_TRUE(taxLines::compute(dm->context(), 1, PeriodMode::Months));
        exec(std::string("INSERT INTO OSDOK (VRDOK, BRDOK, DATUM) VALUES (209, 2, '") + c.datum + "')");
        ASSERT_TRUE(taxLines::compute(dm->context(), 2, PeriodMode::Months));
        // In 2027 P1 opens at document 1's present value of 1020.00 and depreciates 1020 x 20 % =
        // 204.00; in 2026 it repeats document 1's 1200.00 acquisition and 180.00 instead of adding
        // to them.
        EXPECT_EQ(storedLines(2).at(0), c.p1);
    }
}

TEST_F(TaxDocument, TypedAmountsMoveTheComputedColumnsAtOnce)
{
    ASSERT_TRUE(taxLines::compute(dm->context(), 1, PeriodMode::Months));
    TfrmOsDokPorAmort w;
    w.Prepare(209, 1);
    db::SqlDataset* lines = w.qryStav;
    ASSERT_TRUE(lines->isActive());
    ASSERT_TRUE(lines->locate(QStringLiteral("AMGPID"), {fb::Value{std::string("P1")}}));
    const auto shown = [&](const char* name) { return lines->fieldByName(QString::fromLatin1(name)).displayText(); };
    // NEOTPISANAVRED is POCSTA + NABAVKA - OTPIS, here 0 + 1200 - 0, and SADASNJAVRED subtracts
    // AMORTIZACIJA, 1200 - 180 = 1020.00.
    EXPECT_EQ(shown("NEOTPISANAVRED"), QStringLiteral("1,200.00"));
    EXPECT_EQ(shown("SADASNJAVRED"), QStringLiteral("1,020.00"));
    EXPECT_EQ(shown("NAZIV"), QStringLiteral("Oprema"));
    EXPECT_EQ(shown("STOPA"), QStringLiteral("20.00%"));

    struct Case {
        const char* field;
        const char* typed;
        const char* neotpisana;
        const char* sadasnja;
    };
    const std::vector<Case> cases = {
        {"POCSTA", "100", "1,300.00", "1,120.00"},
        {"NABAVKA", "1000", "1,100.00", "920.00"},
        {"OTPIS", "50.5", "1,049.50", "869.50"},
    };
    // All three cases are typed within one edit, so each one builds on the amounts typed before it
    // while AMORTIZACIJA stays at 180.00.
    lines->edit();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        lines->fieldByName(QString::fromLatin1(c.field)).setString(QString::fromLatin1(c.typed));
        EXPECT_EQ(shown("NEOTPISANAVRED"), QString::fromLatin1(c.neotpisana));
        EXPECT_EQ(shown("SADASNJAVRED"), QString::fromLatin1(c.sadasnja));
    }
    // The posted depreciation follows the typed amounts by the computation's
    // formula: (100 - 50.50) x 20 % for the year plus 180.00 for the asset.
    lines->fieldByName(QStringLiteral("AMORTIZACIJA")).setNull();
    ASSERT_TRUE(lines->post());
    // The typed NABAVKA of 1000 is stored, yet the asset part of the depreciation stays 180.00
    // from the 1200.00 acquisition.
    EXPECT_EQ(storedLines(1).at(0), "P1 100.00 1000.00 50.50 20.00 189.90");

    // Only the amounts of the movements take typing.
    QStringList writable;
    // Collects the fields of the grid columns that accept typing.
    for (int c = 0; c < w.dbgStavke->columnCount(); ++c)
        if (!w.dbgStavke->column(c).isReadOnly())
            writable << w.dbgStavke->column(c).fieldName();
    EXPECT_EQ(writable, (QStringList{"POCSTA", "NABAVKA", "OTPIS"}));
    EXPECT_TRUE(user.texts(base::MessageKind::Error).isEmpty()) << user.texts(base::MessageKind::Error).join(" | ").toStdString();
}

TEST_F(TaxDocument, TheWindowComputesSumsAndShowsTheAnalyticsOfTheCurrentLine)
{
    // Registering the asset windows must map kind 209 to a document window; the registry is
    // cleared afterwards so that this test leaves nothing registered.
    os::shell::WindowRegistry::clear();
    os::assets::registerAssetWindows();
    EXPECT_NE(os::shell::WindowRegistry::documentWindow(209), nullptr);
    os::shell::WindowRegistry::clear();

    TfrmOsDokPorAmort w;
    w.Prepare(209, 1);
    // Lines come only from the computation and belong to no asset.
    for (QAction* a : {w.mnuDodajViseStavki, w.btnKartica})
        EXPECT_FALSE(a->isVisible()) << a->text().toStdString();
    for (QAction* a : {w.btnNovaStavka, w.btnBrisanje, w.btnDetaljno})
        EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();

    // With no lines stored yet, this runs the computation without a question and refreshes the
    // header to 1200.00 and 180.00.
    w.mnuDodajPoreskeGrupe->trigger();
    ASSERT_TRUE(w.qryStav->isActive());
    w.qryStav->fetchAll();
    ASSERT_EQ(w.qryStav->rowCount(), 2);
    const auto header = [&](const char* name) { return w.qryDokument->fieldByName(QString::fromLatin1(name)).asString(); };
    EXPECT_EQ(header("DUGUJE"), QStringLiteral("1200.00"));
    EXPECT_EQ(header("POTRAZUJE"), QStringLiteral("180.00"));

    // The analytics follow the current line while shown.
    w.qryStav->first();
    w.mnuPrikaziAnalitiku->trigger();
    EXPECT_FALSE(w.pnlAnalitika->isHidden());
    EXPECT_EQ(w.pnlAnalitika->lblAmortizacija->text(), QStringLiteral("Amortizacija novih nabavki: 180.00"));
    // Moving to P2 reloads the shown panel, and P2 has no acquired assets.
    ASSERT_TRUE(w.qryStav->locate(QStringLiteral("AMGPID"), {fb::Value{std::string("P2")}}));
    EXPECT_EQ(w.pnlAnalitika->lblStavki->text(), QStringLiteral("Stavki: 0"));
    // A second trigger hides the panel again.
    w.mnuPrikaziAnalitiku->trigger();
    EXPECT_TRUE(w.pnlAnalitika->isHidden());

    // A typed opening balance counts once the server sums the document.
    w.qryStav->edit();
    w.qryStav->fieldByName(QStringLiteral("POCSTA")).setString(QStringLiteral("100"));
    ASSERT_TRUE(w.qryStav->post());
    w.mnuPresaberi->trigger();
    EXPECT_EQ(header("DUGUJE"), QStringLiteral("1300.00"));
    // POTRAZUJE becomes 180 + 100 x 10 % = 190.00, and 1300 - 190 = 1110.00.
    EXPECT_EQ(totals(1), std::vector<std::string>{"1300.00 190.00 1110.00"});

    // Deleting all lines asks two questions, and both are answered yes.
    user.answers = {true, true};
    w.btnBrisanjeSvih->trigger();
    EXPECT_TRUE(storedLines(1).empty());
    EXPECT_TRUE(user.texts(base::MessageKind::Error).isEmpty()) << user.texts(base::MessageKind::Error).join(" | ").toStdString();
}

TEST_F(TaxDocument, InDayModeTheWindowCountsTheAnalyticsInDays)
{
    // The window reads this parameter when it is constructed, which is why it is set before the
    // window exists.
    setParameter("mesec_dan", "1");
    TfrmOsDokPorAmort w;
    ASSERT_EQ(w.periodMode(), PeriodMode::Days);
    w.Prepare(209, 1);
    w.mnuDodajPoreskeGrupe->trigger();
    ASSERT_TRUE(w.qryStav->isActive());
    ASSERT_TRUE(w.qryStav->locate(QStringLiteral("AMGPID"), {fb::Value{std::string("P1")}}));
    // 1200 x 20 % x 297/365 = 195.29, the same value the days case of the first test stores.
    EXPECT_EQ(w.qryStav->fieldByName(QStringLiteral("AMORTIZACIJA")).displayText(), QStringLiteral("195.29"));
    w.mnuPrikaziAnalitiku->trigger();
    EXPECT_EQ(w.pnlAnalitika->lblAmortizacija->text(), QStringLiteral("Amortizacija novih nabavki: 195.29"));
    EXPECT_TRUE(user.texts(base::MessageKind::Error).isEmpty()) << user.texts(base::MessageKind::Error).join(" | ").toStdString();
}

}  // namespace
