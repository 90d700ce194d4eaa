/*
 * Checks the barcode engine end to end. Every bar type must encode sample data into a valid matrix
 * with the expected row count and text, and refused data must give an error matrix that can still
 * be drawn. Drawn Code 128 and QR images are then read back against their input or matrix. The
 * local draw helper paints a matrix over a white RGB image through drawBarcode, and tests that
 * draw first ensure a QGuiApplication exists.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "fixtures/barcodereader.h"
#include "reports/engine/barcode.h"
#include "support/qtapp.h"

using namespace os::reports;

namespace {

// The white fill means that any pixel drawBarcode leaves untouched reads as light when the tests
// sample gray levels.
QImage draw(const BarcodeMatrix& m, QSize size, const BarcodeStyle& style)
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    drawBarcode(p, QRectF(QPointF(0, 0), QSizeF(size)), m, style);
    return img;
}

}  // namespace

TEST(Barcode, EveryBarTypeEncodesItsKindOfData)
{
    struct Case {
        BarType type;
        const char* data;
        int rows;
    };
    // PostNet is the only type here expected to give two rows; all others give one.
    const Case cases[] = {
        {BarType::Code25Interleaved, "12345678", 1},
        {BarType::Code25Industrial, "12345", 1},
        {BarType::Code25Matrix, "12345", 1},
        {BarType::Code39, "OS-0001", 1},
        {BarType::Code39Extended, "os-0001", 1},
        {BarType::Code128A, "OS0001", 1},
        {BarType::Code128B, "os-0001", 1},
        {BarType::Code128C, "12345678", 1},
        {BarType::Code93, "OS0001", 1},
        {BarType::Code93Extended, "os0001", 1},
        {BarType::CodeMSI, "123456", 1},
        {BarType::CodePostNet, "12345", 2},
        {BarType::CodeCodabar, "A123456B", 1},
        {BarType::CodeEAN8, "1234567", 1},
        {BarType::CodeEAN13, "590123412345", 1},
        {BarType::CodeUPC_A, "72527273070", 1},
        {BarType::CodeUPC_E0, "123456", 1},
        {BarType::CodeUPC_E1, "123456", 1},
        {BarType::CodeUPC_Supp2, "12", 1},
        {BarType::CodeUPC_Supp5, "12345", 1},
        {BarType::CodeEAN128A, "[01]09501101530003", 1},
        {BarType::CodeEAN128B, "(10)ABC123", 1},
        {BarType::CodeEAN128C, "OS0001", 1},
    };
    for (const Case& c : cases) {
        const BarcodeMatrix m = encodeBarcode(c.type, QString::fromLatin1(c.data));
        EXPECT_TRUE(m.isValid()) << c.data << ": " << m.error.toStdString();
        EXPECT_EQ(m.rows, c.rows) << c.data;
        EXPECT_FALSE(m.text.isEmpty()) << c.data;
    }
}

TEST(Barcode, RefusedDataGivesAnErrorNotACrash)
{
    struct Case {
        BarType type;
        const char* data;
    };
    const Case cases[] = {
        {BarType::CodeEAN13, "ABC"},
        {BarType::Code25Interleaved, "12A4"},
        {BarType::CodeEAN128A, "[99"},
        {BarType::Code128B, ""},
    };
    for (const Case& c : cases) {
        const BarcodeMatrix m = encodeBarcode(c.type, QString::fromLatin1(c.data));
        EXPECT_FALSE(m.isValid()) << c.data;
        EXPECT_FALSE(m.error.isEmpty()) << c.data;
        // Drawing needs a QGuiApplication, since painting the error text uses fonts.
        os::test::ensureApplication<QGuiApplication>();
        const QImage img = draw(m, QSize(200, 60), {});  // draws the error, nothing else
        EXPECT_FALSE(img.isNull());
    }
}

TEST(Barcode, DrawnCode128ReadsBackInEveryOrientation)
{
    os::test::ensureApplication<QGuiApplication>();
    struct Case {
        CodeOrientation orientation;
        const char* data;
    };
    const Case cases[] = {
        {CodeOrientation::LeftRight, "OS-0001/26"},
        {CodeOrientation::RightLeft, "Inv 42"},
        {CodeOrientation::TopBottom, "12345678"},
        {CodeOrientation::BottomTop, "a1b2c3"},
    };
    for (const Case& c : cases) {
        const BarcodeMatrix m = encodeBarcode(BarType::Code128B, QString::fromLatin1(c.data));
        ASSERT_TRUE(m.isValid());
        BarcodeStyle style;
        style.orientation = c.orientation;
        style.textShow = BarcodeTextShow::None;
        const bool vertical = c.orientation == CodeOrientation::TopBottom || c.orientation == CodeOrientation::BottomTop;
        // Three pixels per unit of m.width along the bars, with 40 pixels across, so each bar
        // width covers whole pixels that the reader can count.
        const int along = m.width * 3;
        QImage img = draw(m, vertical ? QSize(40, along) : QSize(along, 40), style);
        // Bring the drawing back to left-to-right before reading.
        QTransform back;
        // RightLeft needs a half turn, TopBottom a quarter turn back and BottomTop a quarter turn
        // forward, so one reader on the middle row covers all four orientations.
        if (c.orientation == CodeOrientation::RightLeft)
            back.rotate(180);
        else if (c.orientation == CodeOrientation::TopBottom)
            back.rotate(-90);
        else if (c.orientation == CodeOrientation::BottomTop)
            back.rotate(90);
        img = img.transformed(back);
        // runsOfRow gives the run lengths of the middle row, and decodeCode128 turns them back
        // into text that must equal the input.
        EXPECT_EQ(os::test::decodeCode128(os::test::runsOfRow(img, img.height() / 2)).toStdString(), c.data);
    }
}

TEST(Barcode, DrawnQrCodeMatchesTheEncodedMatrix)
{
    os::test::ensureApplication<QGuiApplication>();
    // The text mixes ASCII with č, ć and ž, so the encoding is tested beyond ASCII.
    const BarcodeMatrix m = encodeQrCode(QStringLiteral("OS-0001 Sto kancelarijski čćž"));
    ASSERT_TRUE(m.isValid());
    ASSERT_EQ(m.rows, m.width);
    const int module = 4;
    BarcodeStyle style;
    style.moduleSize = module;
    // With moduleSize 4 on an image of exactly width × 4 pixels, module (r, c) covers pixels c·4
    // to c·4+3; sampling at c·4+2 reads its centre, clear of the edges.
    const QImage img = draw(m, QSize(m.width * module, m.width * module), style);
    int wrong = 0;
    for (int r = 0; r < m.rows; ++r) {
        for (int c = 0; c < m.width; ++c) {
            // Gray below 128 counts as dark, and each module of the drawing must match the matrix.
            const bool dark = qGray(img.pixel(c * module + module / 2, r * module + module / 2)) < 128;
            wrong += dark != m.dark(r, c);
        }
    }
    EXPECT_EQ(wrong, 0);
    // The top left finder pattern: a dark ring of seven modules around a light one.
    for (int c = 0; c < 7; ++c)
        EXPECT_TRUE(m.dark(0, c) && m.dark(6, c) && m.dark(c, 0) && m.dark(c, 6));
    // Rows 1 and 5 between columns 1 and 5 form the light ring inside the dark border.
    for (int c = 1; c < 6; ++c)
        EXPECT_FALSE(m.dark(1, c) || m.dark(5, c));
}
