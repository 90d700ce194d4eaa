// The comment window over an asset document: what closing leaves behind,
// which text "Brisanje" clears, and a locked document shown read-only.

#include "assetwindows/clientfixture.h"

#include <QPlainTextEdit>
#include <QTabWidget>

#include "db/datasetsql.h"
#include "db/field.h"
#include "forms/caller.h"
#include "registers/komentaredit.h"

namespace {

using namespace os;
using registers::TfrmKomentarEdit;

class KomentarWindowTest : public test::ClientFixture {
protected:
    std::vector<std::string> emptiedTables() const override
    {
        auto t = ClientFixture::emptiedTables();
        t.emplace_back("KOMENTARI WHERE VRDOK = 200");
        return t;
    }
    void prepareWork() override
    {
        ClientFixture::prepareWork();
        exec("INSERT INTO OSDOK (VRDOK, BRDOK, DATUM, ZAPID, FLAG) VALUES (200, 1, '2026-01-10', 1, 0)");
        exec("INSERT INTO OSDOK (VRDOK, BRDOK, DATUM, ZAPID, FLAG) VALUES (200, 2, '2026-01-11', 1, 1)");
    }
    // The window over document (200, number), as the document window opens it.
    std::unique_ptr<TfrmKomentarEdit> openComment(std::int64_t number, int page = 0)
    {
        header_ = forms::makeWorkDataset(nullptr);
        header_->setSelectSql(QStringLiteral("SELECT VRDOK, BRDOK, ZAPID, FLAG FROM OSDOK WHERE VRDOK = 200 AND BRDOK = :B"));
        header_->setParam(QStringLiteral("B"), fb::Value{number});
        header_->open();
        auto* caller = new forms::TCaller(nullptr, nullptr, header_, nullptr, nullptr, 0);
        auto w = std::make_unique<TfrmKomentarEdit>(nullptr, caller);
        header_->setParent(w.get());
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
    w->ClearActivePage();
    ASSERT_EQ(user.questions.size(), 1);
    EXPECT_EQ(user.questions.front(), QStringLiteral("Zaista zelite da obrisete komentar za dokument [200] - 1 ?"));
    EXPECT_EQ(value("SELECT COALESCE(INTKOMENTAR, '<prazno>') || '/' || KOMENTAR FROM KOMENTARI WHERE BRDOK = 1"),
              "<prazno>/Za kupca");
    w->close();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM KOMENTARI WHERE VRDOK = 200"), 1);
}

TEST_F(KomentarWindowTest, ALockedDocumentsCommentIsOnlyShown)
{
    exec("INSERT INTO KOMENTARI (VRDOK, BRDOK, KOMENTAR) VALUES (200, 2, 'Zakljucan')");
    auto w = openComment(2);
    EXPECT_FALSE(w->MayWrite());
    EXPECT_TRUE(w->memKomentar->isReadOnly());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Komentar za dokument [samo za gledanje]"));
    w->ClearActivePage();
    EXPECT_EQ(value("SELECT KOMENTAR FROM KOMENTARI WHERE BRDOK = 2"), "Zakljucan");
    w->close();
}

}  // namespace
