// The ID card written to PDF: the person's name and id read back as text,
// and the code on the page read back by a barcode scanner.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QProcess>

#include "db/dbcontext.h"
#include "fb/statement.h"
#include "reports/core/idcard.h"
#include "reports/fixtures/pdftext.h"
#include "support/installfixture.h"
#include "support/qtapp.h"

namespace {

using namespace os;

// Gathers every error, warning and information text of the report run into one list, printed when
// writing the PDF fails.
struct Messages : db::MessageSink {
    QStringList lines;
    void error(const std::string& t) override { lines << QString::fromStdString(t); }
    void warning(const std::string& t) override { lines << QString::fromStdString(t); }
    void information(const std::string& t) override { lines << QString::fromStdString(t); }
};

// What zbarimg reads on the page image; empty when it finds no code.
QString scanned(const QString& png)
{
    // --raw prints only the decoded data, and -q leaves out zbarimg's status lines. Trimmed output
    // is therefore empty when no code is found. A scanner that hangs gives a marker text that
    // cannot equal any expected signature.
    QProcess p;
    p.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), png});
    if (!p.waitForFinished(60000))
        return QStringLiteral("<zbarimg did not finish>");
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

class IdCardTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        test::ensureApplication<QApplication>();
        // One installation shared by all cases, since addPerson overwrites rows by id rather than
        // starting from a clean database.
        t = new test::TestInstallation();
    }
    static void TearDownTestSuite()
    {
        delete t;
        t = nullptr;
    }

    void addPerson(int id, const char* name, const char* unit, const char* signature)
    {
        auto config = t->attachConfig();
        auto tr = config.start(fb::TxMode::Write);
        // MATCHING (ZAPID) overwrites an existing row with the same id, so running the cases again
        // gives no duplicates.
        fb::Statement(tr, "UPDATE OR INSERT INTO ZAPOSLENI (ZAPID, NAZIV, ORGJED, EL_POTPIS, GRUPA, AKTIVAN) "
                          "VALUES (:Z, :N, :O, :S, 0, 1) MATCHING (ZAPID)")
            .set("Z", std::int64_t{id})
            .set("N", std::string(name))
            .set("O", std::string(unit))
            .set("S", signature ? fb::Value{std::string(signature)} : fb::Value{})
            .execute();
        tr.commit();
    }

    struct Card {
        QString text;
        QString code;      // what the scanner reads
        bool codeArea = false;  // anything drawn where the code goes
    };

    // Writes the card and reads it back.
    Card card(int id, const std::string& stem)
    {
        auto config = t->attachConfig();
        auto work = t->attachWork();
        Messages messages;
        reports::ReportRunContext cx;
        cx.config = &config;
        cx.work = &work;
        cx.messages = &messages;
        const QString pdf = QString::fromStdString(files.file(stem + ".pdf"));
        reports::ReportRunInfo info;
        // A non-zero return fails the case and prints every message the run collected.
        EXPECT_EQ(reports::writeIdCardPdf(cx, id, pdf, &info), 0) << messages.lines.join(u'\n').toStdString();
        EXPECT_EQ(info.pages, 1) << info.warnings.join(u'\n').toStdString();
        const QString prefix = QString::fromStdString(files.file(stem));
        // Page 1 is rendered at 300 dpi. The scanner then reads the PNG written at prefix +
        // ".png".
        const QImage page = test::pdfPage(pdf, 1, 300, prefix);
        EXPECT_FALSE(page.isNull());
        // The area searched covers rows 55% to 93% of the page height and columns 8% to 92% of its
        // width. For a 1000-pixel-high page that is rows 550 to 929. The break ends only the
        // column loop; the !out.codeArea test stops the row loop.
        Card out{test::pdfText(pdf), scanned(prefix + QStringLiteral(".png"))};
        // The lower part of the card inside its frame.
        for (int y = page.height() * 55 / 100; y < page.height() * 93 / 100 && !out.codeArea; ++y)
            for (int x = page.width() * 8 / 100; x < page.width() * 92 / 100; ++x)
                if (qGray(page.pixel(x, y)) < 128) {
                    out.codeArea = true;
                    break;
                }
        return out;
    }

    static test::TestInstallation* t;
    test::TempDir files{"ostest-idcard"};
};

test::TestInstallation* IdCardTest::t = nullptr;

TEST_F(IdCardTest, TheCodeIsThePersonsSignature)
{
    struct Case {
        const char* what;
        int id;
        const char* name;
        const char* signature;  // nullptr: none
        bool fixedCodeControl;  // the code control of a customised layout carries a fixed text
    };
    // A null and an empty signature both expect an empty scan and nothing dark in the code area.
    const std::vector<Case> cases = {
        {"a generated signature", 301, "Milica Peric", "804215563019", false},
        {"a signature typed with letters", 302, "Zoran Zoric", "AB-7781x", false},
        {"no signature: no code at all", 303, "Petar Petrovic", nullptr, false},
        {"an empty signature", 304, "Vesna Vesic", "", false},
        {"a fixed code text is replaced by the signature", 305, "Dragan Dragic", "551200447781", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        addPerson(c.id, c.name, "OJ7", c.signature);
        if (c.fixedCodeControl) {
            auto config = t->attachConfig();
            auto tr = config.start(fb::TxMode::Write);
            // Rewrites the stored code control of report 624 so that it carries a fixed code text.
            // The card has to show the person's signature in its place.
            fb::Statement(tr, "UPDATE COMPONENT SET DATA = :D WHERE REPORTID = 624 AND DATA STARTING WITH 'QRBarCode('")
                .set("D", std::string("QRBarCode(TQRBarCode)=bndKartica@26,104[250x72]DejaVu Sans\u00bb0@7[]238#taCenter"
                                      "$bcCode128B{0001}000000000000\u00e2\u00c7toLeftRight\u00fctsBarCode\u00c9\u00e9^\u00ab"))
                .execute();
            tr.commit();
        }
        const auto [text, code, codeArea] = card(c.id, "card" + std::to_string(c.id));
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.name))) << text.toStdString();
        EXPECT_TRUE(text.contains(QString::number(c.id))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("OJ7"))) << text.toStdString();
        const QString expected = c.signature ? QString::fromUtf8(c.signature) : QString();
        EXPECT_EQ(code.toStdString(), expected.toStdString());
        // An empty expected text means no code, so the area has to stay blank; a signature means
        // something has to be drawn there.
        EXPECT_EQ(codeArea, !expected.isEmpty()) << "a card without a code has nothing drawn in its place";
    }
}

}  // namespace
