// The comment window over an asset document: what closing leaves behind,
// which text "Brisanje" clears, a locked document shown read-only, the
// printed comment and the tools built from a document's goods.

#include "assetwindows/clientfixture.h"

#include <QPlainTextEdit>
#include <QTabWidget>

#include "db/datasetsql.h"
#include "db/field.h"
#include "forms/caller.h"
#include "registers/komentaredit.h"
#include "reports/engine/reportrunner.h"
#include "reports/fixtures/pdftext.h"

namespace {

using namespace os;
using registers::TfrmKomentarEdit;

class KomentarWindowTest : public test::ClientFixture {
protected:
    std::vector<std::string> emptiedTables() const override
    {
        // Extends the base list with the comment rows of kind 200, the items, the serial numbers
        // and goods from 9000 up, which are what these tests write.
        auto t = ClientFixture::emptiedTables();
        for (const char* more : {"KOMENTARI WHERE VRDOK = 200", "STAVKA", "SERBROJ", "ROBA WHERE ROBAID >= 9000"})
            t.emplace_back(more);
        return t;
    }
    void prepareWork() override
    {
        ClientFixture::prepareWork();
        exec("INSERT INTO OSDOK (VRDOK, BRDOK, DATUM, ZAPID, FLAG) VALUES (200, 1, '2026-01-10', 1, 0)");
        // Document 2, with FLAG 1, is the one the locked-document test expects to be read-only;
        // document 1 has FLAG 0.
        exec("INSERT INTO OSDOK (VRDOK, BRDOK, DATUM, ZAPID, FLAG) VALUES (200, 2, '2026-01-11', 1, 1)");
    }
    // The window over document (200, number), as the document window opens it.
    std::unique_ptr<TfrmKomentarEdit> openComment(std::int64_t number, int page = 0)
    {
        // The header dataset selects the one document whose number is bound to :B, and TCaller
        // passes it to the window.
        header_ = forms::makeWorkDataset(nullptr);
        header_->setSelectSql(QStringLiteral("SELECT VRDOK, BRDOK, ZAPID, FLAG FROM OSDOK WHERE VRDOK = 200 AND BRDOK = :B"));
        header_->setParam(QStringLiteral("B"), fb::Value{number});
        header_->open();
        auto* caller = new forms::TCaller(nullptr, nullptr, header_, nullptr, nullptr, 0);
        auto w = std::make_unique<TfrmKomentarEdit>(nullptr, caller);
        // Parenting to the window ties the header's lifetime to it, so header_ is valid only while
        // this window exists.
        header_->setParent(w.get());
        // page picks the tab shown first: 0 is the comment and 1 the internal comment, as the
        // later tests check.
        w->Open(200, number, page);
        [&] { ASSERT_TRUE(waitFor([&] { return w->isVisible(); })); }();
        return w;
    }
    db::SqlDataset* header_ = nullptr;
};

TEST_F(KomentarWindowTest, ACommentIsWrittenAndAnEmptiedOneLeavesNoRow)
{
    auto w = openComment(1);
    EXPECT_TRUE(w->MayWrite());
    w->memKomentar->setPlainText(QStringLiteral("Isporuka u dva dela"));
    ASSERT_TRUE(w->SaveChanges(true)) << qPrintable(user.all());
    EXPECT_EQ(value("SELECT KOMENTAR FROM KOMENTARI WHERE VRDOK = 200 AND BRDOK = 1"), "Isporuka u dva dela");

    // After the text is emptied, closing deletes the row instead of keeping an empty comment.
    w->memKomentar->setPlainText(QString());
    w->close();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM KOMENTARI WHERE VRDOK = 200"), 0) << qPrintable(user.all());
}

TEST_F(KomentarWindowTest, ClearingTheInternalPageKeepsTheComment)
{
    exec("INSERT INTO KOMENTARI (VRDOK, BRDOK, KOMENTAR, INTKOMENTAR) VALUES (200, 1, 'Za kupca', 'Samo za nas')");
    auto w = openComment(1, 1);
    EXPECT_EQ(w->PageControl->currentIndex(), 1);
    EXPECT_EQ(w->memIntKomentar->toPlainText(), QStringLiteral("Samo za nas"));
    // Only the page being shown, the internal one, is cleared, after a single question naming the
    // document kind and number.
    w->ClearActivePage();
    ASSERT_EQ(user.questions.size(), 1);
    EXPECT_EQ(user.questions.front(), QStringLiteral("Zaista zelite da obrisete komentar za dokument [200] - 1 ?"));
    // COALESCE shows that INTKOMENTAR became NULL while KOMENTAR kept its text.
    EXPECT_EQ(value("SELECT COALESCE(INTKOMENTAR, '<prazno>') || '/' || KOMENTAR FROM KOMENTARI WHERE BRDOK = 1"),
              "<prazno>/Za kupca");
    w->close();
    // The row survives closing because its other comment is still there.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM KOMENTARI WHERE VRDOK = 200"), 1);
}

TEST_F(KomentarWindowTest, ALockedDocumentsCommentIsOnlyShown)
{
    exec("INSERT INTO KOMENTARI (VRDOK, BRDOK, KOMENTAR) VALUES (200, 2, 'Zakljucan')");
    auto w = openComment(2);
    EXPECT_FALSE(w->MayWrite());
    EXPECT_TRUE(w->memKomentar->isReadOnly());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Komentar za dokument [samo za gledanje]"));
    // On a read-only document, clearing changes nothing in the database.
    w->ClearActivePage();
    EXPECT_EQ(value("SELECT KOMENTAR FROM KOMENTARI WHERE BRDOK = 2"), "Zakljucan");
    w->close();
}

TEST_F(KomentarWindowTest, ThePrintedCommentIsTheShownPagesText)
{
    exec("INSERT INTO KOMENTARI (VRDOK, BRDOK, KOMENTAR, INTKOMENTAR) VALUES (200, 1, 'Isporuka u dva dela', "
         "'Proveriti fakturu')");
    // The expected heading ends with the kind name stored for kind 200, so the name itself is not
    // written into the test.
    const QString kindName = QString::fromStdString(value("SELECT NAZIVDOK FROM VRSTADOK WHERE VRDOK = 200"));
    struct Case {
        int page;
        QString heading;
        QString shown;
        QString hidden;
    };
    // Page 0 prints the comment under its heading and page 1 prints the internal comment under a
    // heading that begins "Interni". Each PDF must lack the other page's text.
    const Case cases[] = {
        {0, QStringLiteral("Komentar vezan za dokument broj 1 od 10.01.2026 [200] - ") + kindName,
         QStringLiteral("Isporuka u dva dela"), QStringLiteral("Proveriti fakturu")},
        {1, QStringLiteral("Interni komentar vezan za dokument broj 1 od 10.01.2026 [200] - ") + kindName,
         QStringLiteral("Proveriti fakturu"), QStringLiteral("Isporuka u dva dela")},
    };
    test::TempDir out("ostest-comment-print");
    for (const Case& c : cases) {
        auto w = openComment(1, c.page);
        EXPECT_EQ(w->ReportHeading(), c.heading);
        const QString pdf = QString::fromStdString(out.file("komentar" + std::to_string(c.page) + ".pdf"));
        // A return of 0 means the PDF was written. simplified() then folds line breaks and runs of
        // spaces, so headings split across lines still match.
        ASSERT_EQ(w->PrintComment(int(reports::ReportMode::Pdf), pdf), 0) << qPrintable(user.all());
        const QString text = test::pdfText(pdf).simplified();
        EXPECT_TRUE(text.contains(c.heading)) << qPrintable(text);
        EXPECT_TRUE(text.contains(c.shown)) << qPrintable(text);
        EXPECT_FALSE(text.contains(c.hidden)) << qPrintable(text);
        w->close();
    }
}

TEST_F(KomentarWindowTest, GoodsToolsWriteTheItemsIntoTheComment)
{
    exec("INSERT INTO ROBA (ROBAID, NAZIV) VALUES (9001, 'Laptop')");
    // Two items share one text, and the expected comment lists it only once, each text followed by
    // " - \n".
    for (const char* values : {"1, 'Garancija 2 god.'", "2, 'Garancija 2 god.'", "3, 'Servis'"})
        exec(std::string("INSERT INTO STAVKA (VRDOK, BRDOK, STAVKAID, ZVEZDICA) VALUES (200, 1, ") + values + ")");
    // One serial number for the goods row 9001, which the serial-number block lists by goods name.
    exec("INSERT INTO SERBROJ (SERBROJID, VRDOK, BRDOK, ROBAID, SERBROJ) VALUES (1, 200, 1, 9001, 'L-1')");

    // A document without goods is not offered the tools.
    auto plain = openComment(2);
    // Document 2 has no items, so neither tool is visible.
    EXPECT_FALSE(plain->mnuFormiranjeKomentara->isVisible());
    EXPECT_FALSE(plain->mnuSerijskiBrojevi->isVisible());
    plain->close();

    auto w = openComment(1);
    ASSERT_TRUE(w->mnuFormiranjeKomentara->isVisible());
    ASSERT_TRUE(w->mnuSerijskiBrojevi->isVisible());
    w->mnuFormiranjeKomentara->trigger();
    EXPECT_EQ(value("SELECT KOMENTAR FROM KOMENTARI WHERE VRDOK = 200 AND BRDOK = 1"), "Garancija 2 god. - \nServis - \n")
        << qPrintable(user.all());
    // Only for a document that has no comment yet.
    w->mnuFormiranjeKomentara->trigger();
    // A second trigger leaves the text unchanged, because the document now has a comment.
    EXPECT_EQ(value("SELECT KOMENTAR FROM KOMENTARI WHERE VRDOK = 200 AND BRDOK = 1"), "Garancija 2 god. - \nServis - \n");

    // Twice leaves one block of serial numbers.
    w->mnuSerijskiBrojevi->trigger();
    // The second trigger replaces the block ending " * kraj serijskih brojeva" instead of adding
    // another one after it.
    w->mnuSerijskiBrojevi->trigger();
    EXPECT_EQ(value("SELECT KOMENTAR FROM KOMENTARI WHERE VRDOK = 200 AND BRDOK = 1"),
              "Garancija 2 god. - \nServis - \nSerijski brojevi:\n1. Laptop : L-1\n * kraj serijskih brojeva")
        << qPrintable(user.all());
    w->close();
}

}  // namespace
