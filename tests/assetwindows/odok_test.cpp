// The document information window: what the general document tables hold
// about one document, as a tree.

#include <QTreeWidget>

#include <functional>

#include "assets/odok.h"
#include "assetwindows/clientfixture.h"

namespace {

namespace base = os::base;
using os::assets::TfrmODok;

// SetUp deletes partner 905, so the tests that insert it start without it.
class DocumentInfo : public os::test::ClientFixture {
protected:
    void SetUp() override
    {
        ClientFixture::SetUp();
        exec("DELETE FROM PARTNER WHERE PPID = 905");
    }

    // The tree as lines, two spaces of indent per level.
    static QStringList lines(const TfrmODok& w)
    {
        QStringList out;
        // A std::function, so the lambda can call itself; each parent is listed before its
        // children, and top-level items are at depth 0.
        std::function<void(QTreeWidgetItem*, int)> walk = [&](QTreeWidgetItem* item, int depth) {
            out << QString(depth * 2, QLatin1Char(' ')) + item->text(0);
            for (int i = 0; i < item->childCount(); ++i)
                walk(item->child(i), depth + 1);
        };
        for (int i = 0; i < w.tvInfo->topLevelItemCount(); ++i)
            walk(w.tvInfo->topLevelItem(i), 0);
        return out;
    }
};

TEST_F(DocumentInfo, TreeOfADocumentWithAPartnerPaymentsAndItems)
{
    exec("INSERT INTO PARTNER (PPID, NAZIV, ADRESA, TELEFON, KONTAKT) "
         "VALUES (905, 'Kupac d.o.o.', 'Glavna 1', '011/123', 'Petar')");
    // DATROKA falls 15 days after DATUM, hence "Dana za uplatu: 15"; KURS 117.1234 is shown with
    // three decimals; UPLACENO 1500 becomes "1,500.00".
    exec("INSERT INTO DOKUMENT (VRDOK, BRDOK, DATUM, SAT_START, DATROKA, PPID, VALUTA, KURS, UPLACENO) "
         "VALUES (200, 7, '2026-03-01', '10:15:00', '2026-03-16', 905, 'EUR', 117.1234, 1500)");
    exec("INSERT INTO ISTUPL (ISTUPLID, VRDOK, BRDOK, DATUM, IZNOS) VALUES (1, 200, 7, '2026-03-01', 1000)");
    // Payment 2 belongs to document 8, so only the 1,000.00 line of document 7 appears.
    exec("INSERT INTO ISTUPL (ISTUPLID, VRDOK, BRDOK, DATUM, IZNOS) VALUES (2, 200, 8, '2026-03-02', 99)");
    exec("INSERT INTO ROBA (ROBAID, NAZIV, ADR) VALUES (1, 'Ulje', 2.5)");
    exec("INSERT INTO ROBA (ROBAID, NAZIV) VALUES (2, 'Filter')");
    // Goods with an ADR amount, services, and a row of kind 3 whose article has none.
    exec("INSERT INTO STAVKA (STAVKAID, VRDOK, BRDOK, VRSTA, ROBAID, KOLICINA, PRODAJNACENA) "
         "VALUES (1, 200, 7, 1, 1, 4, 10)");
    exec("INSERT INTO STAVKA (STAVKAID, VRDOK, BRDOK, VRSTA, ROBAID, KOLICINA, PRODAJNACENA) "
         "VALUES (2, 200, 7, 2, NULL, 2, 150.5)");
    exec("INSERT INTO STAVKA (STAVKAID, VRDOK, BRDOK, VRSTA, ROBAID, KOLICINA, PRODAJNACENA) "
         "VALUES (3, 200, 7, 3, 2, 5, 1)");

    TfrmODok w;
    auto work = inst->attachWork();
    w.fill(work, 200, 7);
    // The service row gives 2 × 150.50 = 301.00, which is also the gross difference. The ADR sum
    // is 4 × 2.5 = 10.00 from the oil row, and the Filter row adds nothing to it.
    EXPECT_EQ(lines(w), (QStringList{
                            "Dokument",
                            "  Vrsta : Nabavka osnovnih sredstava",
                            "  Broj: 7",
                            "  Datum: 01.03.2026 10:15:00",
                            "  Datum valute: 16.03.2026",
                            "  Dana za uplatu: 15",
                            "  Partner: Kupac d.o.o.",
                            "    Adresa: Glavna 1",
                            "    Telefon: 011/123",
                            "    Kontakt: Petar",
                            "Vrednost",
                            "  Valuta dokumenta: EUR",
                            "  Kurs: 117.123",
                            "  Uplaceno: 1,500.00",
                            "  01.03.2026 : 1,000.00",
                            "  Razlika u ceni usluga: 301.00",
                            "  Ugradnja: 100.00%",
                            "  Bruto razlika u ceni: 301.00",
                            "  ADR suma: 10.00",
                        }));
    EXPECT_TRUE(user.texts(base::MessageKind::Error).isEmpty()) << user.texts(base::MessageKind::Error).join(" | ").toStdString();
}

TEST_F(DocumentInfo, AnAssetDocumentWithoutAGeneralDocumentRowShowsWhatExists)
{
    // There is only an OSDOK header and no DOKUMENT row, so just the kind and number appear, and
    // the goods difference is "nepoznata".
    exec("INSERT INTO OSDOK (VRDOK, BRDOK, DATUM) VALUES (208, 3, '2026-12-31')");
    TfrmODok w;
    auto work = inst->attachWork();
    w.fill(work, 208, 3);
    EXPECT_EQ(lines(w), (QStringList{
                            "Dokument",
                            "  Vrsta : Amortizacija",
                            "  Broj: 3",
                            "Vrednost",
                            "  Razlika u ceni robe : nepoznata",
                            "  Bruto razlika u ceni: 0.00",
                            "  ADR suma: 0.00",
                        }));
    EXPECT_TRUE(user.texts(base::MessageKind::Error).isEmpty()) << user.texts(base::MessageKind::Error).join(" | ").toStdString();
}

TEST_F(DocumentInfo, PopupFoldsAWholeBranchAndThePlacementIsKept)
{
    exec("INSERT INTO PARTNER (PPID, NAZIV) VALUES (905, 'Kupac d.o.o.')");
    exec("INSERT INTO DOKUMENT (VRDOK, BRDOK, DATUM, PPID) VALUES (200, 7, '2026-03-01', 905)");
    auto work = inst->attachWork();
    {
        TfrmODok w;
        w.fill(work, 200, 7);
        // The partner node is the child of nodeDokument whose text starts with "Partner: ".
        QTreeWidgetItem* partner = nullptr;
        for (int i = 0; i < w.nodeDokument->childCount(); ++i)
            if (w.nodeDokument->child(i)->text(0).startsWith(QStringLiteral("Partner: ")))
                partner = w.nodeDokument->child(i);
        ASSERT_NE(partner, nullptr);
        // After fill the partner branch starts out expanded.
        EXPECT_TRUE(partner->isExpanded());

        // Skupi folds the current item and every descendant, and the action's text switches to
        // Rasiri; triggering it again unfolds them all.
        w.tvInfo->setCurrentItem(w.nodeDokument);
        EXPECT_EQ(w.mnuSkupiRasiri->text(), QStringLiteral("Skupi"));
        w.mnuSkupiRasiri->trigger();
        EXPECT_FALSE(w.nodeDokument->isExpanded());
        EXPECT_FALSE(partner->isExpanded());
        EXPECT_EQ(w.mnuSkupiRasiri->text(), QStringLiteral("Rasiri"));
        w.mnuSkupiRasiri->trigger();
        EXPECT_TRUE(w.nodeDokument->isExpanded());
        EXPECT_TRUE(partner->isExpanded());

        // The window is shown, resized and closed inside the block, so it is destroyed before the
        // next window reads the stored size.
        w.show();
        w.resize(517, 333);
        w.btnZatvori->trigger();
    }
    TfrmODok again;
    // A new window opens at the size the closed one left.
    EXPECT_EQ(again.size(), QSize(517, 333));
}

}  // namespace
