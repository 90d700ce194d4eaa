// The asset card window: the card of the asset current in the asset list,
// limited by the date range, following the list, recomputed on request.

#include <QDate>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include "assets/documentwindows.h"
#include "assets/oskartica.h"
#include "assets/osnovsred.h"
#include "db/datasetsql.h"
#include "forms/columnsettingsdialog.h"
#include "forms/dbgrid.h"
#include "forms/framedatumi.h"
#include "shell/windowregistry.h"
#include "assetwindows/clientfixture.h"

namespace {

namespace base = os::base;
namespace fb = os::fb;
using os::assets::TfrmOSKartica;
using os::assets::TfrmOsnovSred;

// Every test starts from the client fixture's database with one group 'A1' at a rate of 25 and two
// assets. Asset '1' has an acquisition item (200/1, 1 January) and two depreciation items (208/1
// on 30 June, 208/2 on 31 December). Asset '2' has only an acquisition item on 200/1.
class AssetCard : public os::test::ClientFixture {
protected:
    void SetUp() override
    {
        // The base SetUp runs before the inserts, so the rows go into the database the fixture has
        // just prepared.
        ClientFixture::SetUp();
        exec("INSERT INTO AMG (AMGID, NAZIV, STOPA) VALUES ('A1', 'Racunari', 25)");
        exec("INSERT INTO OS (IB, NAZIV, AMG) VALUES ('1', 'Racunar', 'A1')");
        exec("INSERT INTO OS (IB, NAZIV, AMG) VALUES ('2', 'Sto', 'A1')");
        // These three headers carry the only dates on the card; the date-range cases filter on
        // them, and the items below point at them through VRDOK and BRDOK.
        exec("INSERT INTO OSDOK (VRDOK, BRDOK, DATUM) VALUES (200, 1, '2026-01-01')");
        exec("INSERT INTO OSDOK (VRDOK, BRDOK, DATUM) VALUES (208, 1, '2026-06-30')");
        exec("INSERT INTO OSDOK (VRDOK, BRDOK, DATUM) VALUES (208, 2, '2026-12-31')");
        // Asset 1: acquired for 1000.00, then two depreciations not yet computed.
        exec("INSERT INTO OSKART (OSKARTID, VRDOK, BRDOK, IB, AMG, KOL, NABVRED) VALUES (1, 200, 1, '1', 'A1', 1, 1000)");
        // KOEF 25 equals group A1's STOPA; NABVRED is left unset on both depreciation items.
        exec("INSERT INTO OSKART (OSKARTID, VRDOK, BRDOK, IB, AMG, KOL, KOEF) VALUES (2, 208, 1, '1', 'A1', 1, 25)");
        exec("INSERT INTO OSKART (OSKARTID, VRDOK, BRDOK, IB, AMG, KOL, KOEF) VALUES (3, 208, 2, '1', 'A1', 1, 25)");
        // Asset '2' has this single item, so once the card follows the list to it, it shows
        // exactly "200/1".
        exec("INSERT INTO OSKART (OSKARTID, VRDOK, BRDOK, IB, AMG, KOL, NABVRED) VALUES (4, 200, 1, '2', 'A1', 1, 300)");
    }

    // The card window of the list, opened by its command.
    static TfrmOSKartica* openCard(TfrmOsnovSred& list)
    {
        // Triggering the list's command opens the card, and cardWindow() hands it back; the cast
        // gives nullptr when there is no window or it is of another type, which every caller
        // checks with ASSERT_NE.
        list.mnuKartica->trigger();
        return qobject_cast<TfrmOSKartica*>(list.cardWindow());
    }

    // Lists each row of the card query as "VRDOK/BRDOK" in the query's own order. fetchAll comes
    // first so the loop over rowCount sees every row of the query.
    static QStringList documents(TfrmOSKartica& card)
    {
        QStringList out;
        card.qryKart->fetchAll();
        // Both column indices are looked up once by field name, and the loop then reads the text
        // by row and column.
        const int vrdok = card.qryKart->fieldByName(QStringLiteral("VRDOK")).index();
        const int brdok = card.qryKart->fieldByName(QStringLiteral("BRDOK")).index();
        for (int r = 0; r < card.qryKart->rowCount(); ++r)
            out << card.qryKart->text(r, vrdok) + QLatin1Char('/') + card.qryKart->text(r, brdok);
        return out;
    }

    // Gives the display text of a field on the query's current row, so numbers come out as the
    // grid formats them, e.g. "125.00".
    static QString current(TfrmOSKartica& card, const char* field)
    {
        return card.qryKart->fieldByName(QString::fromLatin1(field)).displayText();
    }
};

TEST_F(AssetCard, TheDateRangeLimitsTheCard)
{
    TfrmOsnovSred list;
    // The card opens on the asset current in the list, so the list is placed on asset '1' before
    // the command is triggered.
    ASSERT_TRUE(list.qryOS->locate(QStringLiteral("IB"), {fb::Value{std::string("1")}}));
    TfrmOSKartica* card = openCard(list);
    ASSERT_NE(card, nullptr);
    // While its window is open the command stays checked; the title holds the IB in brackets
    // followed by the asset's name.
    EXPECT_TRUE(list.mnuKartica->isChecked());
    EXPECT_EQ(card->windowTitle(), QStringLiteral("Kartica: [1] Racunar"));

    struct Case {
        const char* name;
        QDate from;
        QDate to;
        QStringList expected;
    };
    // An empty QDate leaves that end of the range open.
    const QDate june30(2026, 6, 30);
    // Both ends are inclusive. With 30 June as the start, 208/1 (30 June) and 208/2 (31 December)
    // remain; as the end, 200/1 and 208/1 remain; as both, only 208/1 is left. The last case shows
    // that clearing both dates brings all three rows back.
    const std::vector<Case> cases = {
        {"no limit", {}, {}, {"200/1", "208/1", "208/2"}},
        {"from a date: items on or after it", june30, {}, {"208/1", "208/2"}},
        {"to a date: items on or before it", {}, june30, {"200/1", "208/1"}},
        {"one day", june30, june30, {"208/1"}},
        {"no limit again", {}, {}, {"200/1", "208/1", "208/2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        card->FrameDatumi->setOdDana(QDate(2026, 3, 1));  // a change in between, so that each case changes a date
        card->FrameDatumi->setOdDana(c.from);
        card->FrameDatumi->setDoDana(c.to);
        // The filter button is enabled after a date change and disabled once the filter has been
        // applied.
        EXPECT_TRUE(card->btnFilter->isEnabled());
        card->btnFilter->trigger();
        EXPECT_FALSE(card->btnFilter->isEnabled());
        EXPECT_EQ(documents(*card), c.expected);
    }
    // No case may leave an error with the scripted user; on failure all error texts are printed,
    // joined by " | ".
    EXPECT_TRUE(user.texts(base::MessageKind::Error).isEmpty()) << user.texts(base::MessageKind::Error).join(" | ").toStdString();
}

TEST_F(AssetCard, TheCardFollowsTheListAndClosesWithItsCommand)
{
    TfrmOsnovSred list;
    ASSERT_TRUE(list.qryOS->locate(QStringLiteral("IB"), {fb::Value{std::string("1")}}));
    TfrmOSKartica* card = openCard(list);
    ASSERT_NE(card, nullptr);
    // Asset '1' has three items, so the card starts with three rows.
    ASSERT_EQ(documents(*card).size(), 3);

    // Several moves in a row read the card once, after the last.
    ASSERT_TRUE(list.qryOS->locate(QStringLiteral("IB"), {fb::Value{std::string("2")}}));
    ASSERT_TRUE(list.qryOS->locate(QStringLiteral("IB"), {fb::Value{std::string("1")}}));
    ASSERT_TRUE(list.qryOS->locate(QStringLiteral("IB"), {fb::Value{std::string("2")}}));
    // Right after the moves the read is still pending, and the card still shows asset '1'. waitFor
    // returns true once nothing is pending any more.
    EXPECT_TRUE(card->followPending());
    EXPECT_EQ(card->shownIb(), QStringLiteral("1"));
    EXPECT_TRUE(waitFor([&] { return !card->followPending(); }));
    // After the single read the card shows the last asset located, '2', with its only item.
    EXPECT_EQ(card->windowTitle(), QStringLiteral("Kartica: [2] Sto"));
    EXPECT_EQ(documents(*card), QStringList{"200/1"});

    // Unticking the command closes the window; closing the window unticks it.
    QPointer<TfrmOSKartica> watched(card);
    list.mnuKartica->trigger();
    EXPECT_TRUE(waitFor([&] { return watched.isNull(); }));
    card = openCard(list);
    ASSERT_NE(card, nullptr);
    // Closing the window unchecks the command at once, but the list gives up its window only
    // later, hence the wait on cardWindow().
    card->close();
    EXPECT_FALSE(list.mnuKartica->isChecked());
    EXPECT_TRUE(waitFor([&] { return list.cardWindow() == nullptr; }));
}

TEST_F(AssetCard, SrediKarticuRecomputesAndKeepsTheDocumentsRow)
{
    TfrmOsnovSred list;
    ASSERT_TRUE(list.qryOS->locate(QStringLiteral("IB"), {fb::Value{std::string("1")}}));
    TfrmOSKartica* card = openCard(list);
    ASSERT_NE(card, nullptr);

    // answer is the reply to the confirmation question; sadotpis and otpvred are the expected
    // display texts on 208/1 after the command.
    struct Case {
        bool answer;
        const char* sadotpis;  // of the half-year depreciation afterwards
        const char* otpvred;
    };
    // Acquired on 1 January, depreciated on 30 June: 6 months of 25 % of 1000.00.
    for (const Case& c : {Case{false, "0.00", "0.00"}, Case{true, "125.00", "125.00"}}) {
        // The No case runs first and leaves 208/1 at 0.00. The Yes case gives 1000.00 × 25 % ÷ 12
        // × 6 = 125.00.
        SCOPED_TRACE(c.answer);
        // The row is located by the pair VRDOK;BRDOK, so the check after the command shows it
        // returns to the same row.
        ASSERT_TRUE(card->qryKart->locate(QStringLiteral("VRDOK;BRDOK"), {fb::Value{std::int64_t{208}},
                                                                          fb::Value{std::int64_t{1}}}));
        // The scripted user gives this single reply to the next question.
        user.answers = {c.answer};
        card->mnuSrediKarticu->trigger();
        EXPECT_EQ(user.questions.last(), QStringLiteral("Srediti karticu osnovnog sredstva?"));
        EXPECT_EQ(current(*card, "VRDOK") + QLatin1Char('/') + current(*card, "BRDOK"), QStringLiteral("208/1"));
        EXPECT_EQ(current(*card, "SADOTPIS"), QString::fromLatin1(c.sadotpis));
        EXPECT_EQ(current(*card, "OTPVRED"), QString::fromLatin1(c.otpvred));
    }
    // 250.00 is two half-years of 125.00, so the Yes run also covers 208/2 and writes the total to
    // asset '1' in OS.
    EXPECT_EQ(column("SELECT OTPVRED FROM OS WHERE IB = '1'"), std::vector<std::string>{"250.00"});
    EXPECT_TRUE(user.texts(base::MessageKind::Error).isEmpty()) << user.texts(base::MessageKind::Error).join(" | ").toStdString();
}

TEST_F(AssetCard, RowValuesBeforeAndAfterTheItem)
{
    exec("INSERT INTO OSDOK (VRDOK, BRDOK, DATUM) VALUES (203, 1, '2026-07-01')");
    // Item 5 is of kind 203 on asset '2': KOL 3 with RASHKOL 1, per-piece values before the item
    // (PRNABVRED, PROTPVRED) and after it (NABVRED, OTPVRED).
    exec("INSERT INTO OSKART (OSKARTID, VRDOK, BRDOK, IB, KOL, RASHKOL, PRNABVRED, PROTPVRED, NABVRED, OTPVRED) "
         "VALUES (5, 203, 1, '2', 3, 1, 40.25, 10.10, 100, 50)");
    TfrmOsnovSred list;
    ASSERT_TRUE(list.qryOS->locate(QStringLiteral("IB"), {fb::Value{std::string("2")}}));
    TfrmOSKartica* card = openCard(list);
    ASSERT_NE(card, nullptr);
    ASSERT_TRUE(card->qryKart->locate(QStringLiteral("VRDOK"), {fb::Value{std::int64_t{203}}}));
    EXPECT_EQ(current(*card, "UKUPNAPRNABVRED"), QStringLiteral("120.75"));  // 3 x 40.25
    // 120.75 less PROTPVRED 10.10 gives 110.65.
    EXPECT_EQ(current(*card, "PREVRED"), QStringLiteral("110.65"));
    EXPECT_EQ(current(*card, "UKUPNANABVRED"), QStringLiteral("200.00"));    // (3 - 1) x 100.00
    // 200.00 less OTPVRED 50 gives 150.00.
    EXPECT_EQ(current(*card, "SADVRED"), QStringLiteral("150.00"));
    // NAZIVDOK is the name of the item's document kind, 203.
    EXPECT_EQ(current(*card, "NAZIVDOK"), QStringLiteral("Rashod osnovnih sredstava"));
}

TEST_F(AssetCard, DayModeTitlesThePeriodColumnAlsoAfterTheColumnSettings)
{
    // mesecDan is the value stored under the parameter "mesec_dan"; title is the header the
    // BROJMES column must show.
    struct Case {
        const char* mesecDan;
        const char* title;
    };
    // Days first: the layout the day window stores must not title the
    // column in days once the periods are counted in months again.
    for (const Case& c : {Case{"1", "Broj dana"}, Case{"0", "Broj meseci"}}) {
        SCOPED_TRACE(c.mesecDan);
        // The parameter is set before the list and card are built, so the new card reads it when
        // it opens.
        setParameter("mesec_dan", c.mesecDan);
        TfrmOsnovSred list;
        TfrmOSKartica* card = openCard(list);
        ASSERT_NE(card, nullptr);
        // The column is found by field name on every call, so it is found wherever the settings
        // have placed it.
        const auto title = [&] {
            return card->dbgTabela->column(card->dbgTabela->findColumn(QStringLiteral("BROJMES"))).title();
        };
        EXPECT_EQ(title(), QString::fromLatin1(c.title));
        // The dialog's "Default" brings back the designed columns.
        QTimer::singleShot(0, [] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* dlg = qobject_cast<os::forms::TdlgPodesTabele*>(top); dlg && dlg->isVisible()) {
                    dlg->btnDefault->click();
                    dlg->btnOK->click();
                }
        });
        card->mnuPodesavanjeKolona->trigger();
        EXPECT_EQ(title(), QString::fromLatin1(c.title));
        card->close();
    }
}

TEST_F(AssetCard, DetailOpensTheItemsDocumentOnTheItem)
{
    struct Opened {
        int kind = 0;
        int number = 0;
        std::optional<std::int64_t> item;
    } opened;
    // Clearing the registry leaves only the handler registered here for kind 208. The second clear
    // keeps that handler, and the local 'opened' it captures, from outliving the test.
    os::shell::WindowRegistry::clear();
    os::shell::WindowRegistry::registerDocumentWindow(
        208, [&](QWidget*, int kind, int number, std::optional<std::int64_t> item) {
            opened = {kind, number, item};
            return number;
        });
    TfrmOsnovSred list;
    ASSERT_TRUE(list.qryOS->locate(QStringLiteral("IB"), {fb::Value{std::string("1")}}));
    TfrmOSKartica* card = openCard(list);
    ASSERT_NE(card, nullptr);
    // Item 3 is the depreciation on 208/2, so Detail must ask for kind 208, number 2 and item id
    // 3.
    ASSERT_TRUE(card->qryKart->locate(QStringLiteral("OSKARTID"), {fb::Value{std::int64_t{3}}}));
    card->btnDetail->trigger();
    os::shell::WindowRegistry::clear();
    EXPECT_EQ(opened.kind, 208);
    EXPECT_EQ(opened.number, 2);
    EXPECT_EQ(opened.item, std::optional<std::int64_t>{3});
}

}  // namespace
