// The goods-document tools of the comment window and the small rules of the
// document-kind pages: the texts they build and the POPDV order.

#include "registers/core/comments.h"
#include "registers/core/documentkinds.h"

#include <gtest/gtest.h>

#include "registers/registersfixture.h"

namespace {

using namespace os::registers;

TEST(SerialNumbers, ReplaceAnEarlierBlockAndGroupByArticle)
{
    // Two numbers belong to one article. The block lists each article once with its numbers joined
    // by commas, and the articles are numbered in name order; the document case below puts Laptop
    // first as well.
    const std::vector<SerialNumber> two = {{QStringLiteral("Laptop"), QStringLiteral("L1")},
                                           {QStringLiteral("Laptop"), QStringLiteral("L2")},
                                           {QStringLiteral("Mis"), QStringLiteral("M1")}};
    const QString block = QStringLiteral("Serijski brojevi:\n1. Laptop : L1, L2\n2. Mis : M1\n * kraj serijskih brojeva");
    struct Case {
        const char* name;
        QString text;
        QString expected;
    };
    // Empty or blank text becomes the block alone. Other text gets a line break before the block
    // unless it already ends with one. A complete earlier block, from its header to the end
    // marker, is cut out with the text around it kept, while a header with no end marker stays as
    // plain text.
    const Case cases[] = {
        {"empty", QString(), block},
        {"blank", QStringLiteral("  "), block},
        {"text", QStringLiteral("Isporuka"), QStringLiteral("Isporuka\n") + block},
        {"text ending in a line break", QStringLiteral("Isporuka\n"), QStringLiteral("Isporuka\n") + block},
        {"earlier block", QStringLiteral("Isporuka\nSerijski brojevi:\n1. Stari : S1\n * kraj serijskih brojeva\nPotpis"),
         QStringLiteral("Isporuka\nPotpis\n") + block},
        {"unfinished block stays", QStringLiteral("Serijski brojevi: ranije"),
         QStringLiteral("Serijski brojevi: ranije\n") + block},
    };
    for (const Case& c : cases)
        EXPECT_EQ(withSerialNumbers(c.text, two), c.expected) << c.name;
    // Twice leaves one block.
    EXPECT_EQ(withSerialNumbers(withSerialNumbers(QStringLiteral("Isporuka"), two), two),
              QStringLiteral("Isporuka\n") + block);
}

TEST(SpecialPrinting, TheValueStartsWithTheConditionsDigit)
{
    struct Case {
        int defId;
        std::optional<std::int64_t> value;
        bool ok;
    };
    // The value must start with the defId digit: 1 with 10003 passes but 2 with 10003 fails. No
    // value, zero, and defId 0 also fail.
    const Case cases[] = {{1, 10003, true}, {2, 20015, true}, {3, 30001, true}, {2, 10003, false},
                          {1, std::nullopt, false}, {1, 0, false}, {0, 3, false}};
    for (const Case& c : cases)
        EXPECT_EQ(specialPrintValueMatches(c.defId, c.value), c.ok) << c.defId << " " << c.value.value_or(-1);
    // specialPrintValue puts the digit in front of the number padded to four places: 3 and 12 give
    // 30012.
    EXPECT_EQ(specialPrintValue(3, 12), 30012);
}

TEST(PaymentMethods, AreAppendedWithACommaAfterTheFirst)
{
    // An empty or blank list becomes the method alone; otherwise ", " and the method are appended.
    EXPECT_EQ(withPaymentMethod(QString(), 3), QStringLiteral("3"));
    EXPECT_EQ(withPaymentMethod(QStringLiteral(" "), 3), QStringLiteral("3"));
    EXPECT_EQ(withPaymentMethod(QStringLiteral("1, 2"), 3), QStringLiteral("1, 2, 3"));
}

class GoodsToolsTest : public os::test::RegistersFixture {
protected:
    void SetUp() override
    {
        RegistersFixture::SetUp();
        exec("INSERT INTO ROBA (ROBAID, NAZIV) VALUES (1, 'Mis')");
        exec("INSERT INTO ROBA (ROBAID, NAZIV) VALUES (2, 'Laptop')");
        // Items 1 and 3 share one starred text, item 2 has none and item 5 is blank, so the
        // comment should list each distinct non-blank text once.
        for (const char* values : {"1, 'Garancija 2 god.'", "2, NULL", "3, 'Garancija 2 god.'", "4, 'Servis'", "5, ' '"})
            exec(std::string("INSERT INTO STAVKA (VRDOK, BRDOK, STAVKAID, ZVEZDICA) VALUES (30, 7, ") + values + ")");
        exec("INSERT INTO SERBROJ (SERBROJID, VRDOK, BRDOK, ROBAID, SERBROJ) VALUES (1, 30, 7, 1, 'M-9')");
        exec("INSERT INTO SERBROJ (SERBROJID, VRDOK, BRDOK, ROBAID, SERBROJ) VALUES (2, 30, 7, 2, 'L-1')");
        exec("INSERT INTO SERBROJ (SERBROJID, VRDOK, BRDOK, ROBAID, SERBROJ) VALUES (3, 30, 7, 2, 'L-2')");
    }
};

TEST_F(GoodsToolsTest, ReadTheDocumentsItemsAndSerialNumbers)
{
    auto tr = conns_.work().attachment().start(os::fb::TxMode::Read);
    EXPECT_EQ(starredItemsComment(tr, 30, 7), QStringLiteral("Garancija 2 god. - \nServis - \n"));
    // Document 30/8 has no items, which gives an empty comment; document 31/7 has no serial
    // numbers.
    EXPECT_TRUE(starredItemsComment(tr, 30, 8).isEmpty());
    EXPECT_TRUE(documentHasItems(tr, 30, 7));
    EXPECT_FALSE(documentHasItems(tr, 30, 8));
    EXPECT_TRUE(documentHasSerialNumbers(tr, 30, 7));
    EXPECT_FALSE(documentHasSerialNumbers(tr, 31, 7));
    EXPECT_EQ(withSerialNumbers(QString(), documentSerialNumbers(tr, 30, 7)),
              QStringLiteral("Serijski brojevi:\n1. Laptop : L-1, L-2\n2. Mis : M-9\n * kraj serijskih brojeva"));
}

TEST_F(GoodsToolsTest, APopdvRowMovesAndItsNeighbourTakesItsPlace)
{
    // Kind 30 gets places 5, 10 and 15 and one empty place; kind 31 has its own row A, which must
    // never move.
    for (const char* row : {"'A', 5", "'B', 10", "'C', 15", "'D', NULL"})
        exec(std::string("INSERT INTO VRDOK_VUZ (VRDOK, POPDVBROJ, REDOSLED) VALUES (30, ") + row + ")");
    exec("INSERT INTO VRDOK_VUZ (VRDOK, POPDVBROJ, REDOSLED) VALUES (31, 'A', 15)");
    struct Case {
        const char* row;
        int step;
        const char* order;  // the kind's rows by REDOSLED afterwards
    };
    // The moved row goes to its place plus step, and any row already there takes the old place: B
    // at 10 with -5 lands on A's 5, and A moves to 10.
    const Case cases[] = {
        {"B", -5, "D:0 B:5 A:10 C:15"},   // swaps with A
        {"C", 5, "D:0 B:5 A:10 C:20"},    // nothing below: moves alone
        {"D", -5, "D:-5 B:5 A:10 C:20"},  // an empty place counts as 0
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(movePopdvRow(cx_, 30, QString::fromLatin1(c.row), c.step)) << c.row;
        EXPECT_EQ(text("SELECT LIST(POPDVBROJ || ':' || R, ' ') FROM (SELECT POPDVBROJ, COALESCE(REDOSLED, 0) AS R "
                       "FROM VRDOK_VUZ WHERE VRDOK = 30 ORDER BY 2)"),
                  c.order)
            << c.row;
    }
    // Kind 31's A still holds 15, so only rows of the given kind move; an unknown row makes the
    // call return false.
    EXPECT_EQ(text("SELECT REDOSLED FROM VRDOK_VUZ WHERE VRDOK = 31"), "15");
    EXPECT_FALSE(movePopdvRow(cx_, 30, QStringLiteral("X"), 5));
}

}  // namespace
