/*
 * Checks that fillRichText turns a small subset of RTF, and plain text, into a QTextDocument whose
 * plain text and character formats match what each case expects. Each case is filled over a
 * 10-point base font. The test compares the document's plain text, then finds one word with
 * formatAt and checks its bold, italic, underline and point size. A second test checks that
 * paragraph marks become separate text blocks, with no empty block after the last one.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "reports/engine/richtext.h"
#include "support/qtapp.h"

using namespace os::reports;

namespace {

// The character format at the first occurrence of `word`.
QTextCharFormat formatAt(QTextDocument& doc, const QString& word)
{
    QTextCursor c = doc.find(word);
    EXPECT_FALSE(c.isNull()) << word.toStdString();
    QTextCursor at(&doc);
    // The cursor is placed one character past the match start because charFormat gives the format
    // of the character before the cursor. At selectionStart itself it would report the character
    // before the word, such as the space in front of it.
    at.setPosition(c.selectionStart() + 1);
    return at.charFormat();
}

}  // namespace

TEST(RichText, ReadsTheCommonRtfSubset)
{
    os::test::ensureApplication<QGuiApplication>();
    QFont base(QStringLiteral("Arial"));
    base.setPointSize(10);
    struct Case {
        const char* source;
        const char* plain;
        const char* word;
        bool bold, italic, underline;
        // Expected point size; in the fs36 case the expected 18 is half the RTF number, while
        // every other case keeps the 10-point base.
        double points;
    };
    const Case cases[] = {
        {R"({\rtf1\ansi{\fonttbl{\f0 Arial;}}{\colortbl;\red255\green0\blue0;}\f0 Obicno \b Masno\b0  kraj\par})",
         "Obicno Masno kraj\n", "Masno", true, false, false, 10},
        {R"({\rtf1 a {\i Koso} b})", "a Koso b", "Koso", false, true, false, 10},
        {R"({\rtf1 a \ul Podvuceno\ulnone  b})", "a Podvuceno b", "Podvuceno", false, false, true, 10},
        {R"({\rtf1 a {\b\i\ul Sve} b})", "a Sve b", "Sve", true, true, true, 10},
        {R"({\rtf1 \fs36 Veliko\fs20  malo})", "Veliko malo", "Veliko", false, false, false, 18},
        {R"({\rtf1 Prvi\par Drugi\line Treci})", "Prvi\nDrugi\nTreci", "Drugi", false, false, false, 10},
        {R"({\rtf1\ansicpg1250 \'e8a\'9aa \u268?ep})", "\u010da\u0161a \u010cep", "a", false, false, false, 10},
        {R"({\rtf1{\*\generator Riched20;}{\info{\title X}}Tekst \{zagrade\}})", "Tekst {zagrade}", "Tekst", false,
         false, false, 10},
        {R"({\rtf1 {\b masno} posle})", "masno posle", "posle", false, false, false, 10},
        {"Obican tekst\r\nDrugi red", "Obican tekst\nDrugi red", "Drugi", false, false, false, 10},
    };
    for (const Case& c : cases) {
        QTextDocument doc;
        // Every case starts from a fresh document, so formats cannot carry over from the previous
        // source.
        fillRichText(doc, QString::fromUtf8(c.source), base);
        EXPECT_EQ(doc.toPlainText().toStdString(), c.plain)
            << c.source;
        const QTextCharFormat f = formatAt(doc, QString::fromUtf8(c.word));
        EXPECT_EQ(f.font().bold(), c.bold) << c.source;
        EXPECT_EQ(f.font().italic(), c.italic) << c.source;
        EXPECT_EQ(f.font().underline(), c.underline) << c.source;
        EXPECT_DOUBLE_EQ(f.font().pointSizeF(), c.points) << c.source;
    }
}

TEST(RichText, ParagraphsBecomeBlocks)
{
    os::test::ensureApplication<QGuiApplication>();
    QTextDocument doc;
    fillRichText(doc, QStringLiteral(R"({\rtf1 Jedan\par Dva\par Tri})"), QFont());
    // Two paragraph marks separate three blocks; the last word has no mark after it, so no fourth,
    // empty block appears.
    EXPECT_EQ(doc.blockCount(), 3);
    EXPECT_EQ(doc.lastBlock().text().toStdString(), "Tri");
}
