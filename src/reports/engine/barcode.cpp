/*
 * Encodes text into a grid of modules with libzint and paints such a grid with QPainter.
 * encodeBarcode maps the report's bar type to a libzint symbology and input mode, and encodeQrCode
 * does the same for QR. Both go through encodeWith, which copies the symbol's bit rows into a
 * BarcodeMatrix and frees the libzint symbol on return. drawBarcode only reads that matrix, so
 * encoding and painting can happen at different times.
 */
#include "reports/engine/barcode.h"

#include <QPainter>

#include <zint.h>

#include <memory>

namespace os::reports {

namespace {

// Ties the libzint symbol's lifetime to a unique_ptr, so every return path of encodeWith frees it.
struct SymbolDeleter {
    void operator()(zint_symbol* s) const { ZBarcode_Delete(s); }
};
using Symbol = std::unique_ptr<zint_symbol, SymbolDeleter>;

// option2 is passed on as libzint's option_2; only MSI sets it to anything but 0.
struct TypeInfo {
    int symbology;
    const char* name;
    int option2;
};

// Several types share one symbology and differ only in the name used for the caption. A value not
// in the switch falls back to EAN 13.
TypeInfo typeInfo(BarType type)
{
    switch (type) {
    case BarType::Code25Interleaved: return {BARCODE_C25INTER, "2 of 5 interleaved", 0};
    case BarType::Code25Industrial: return {BARCODE_C25IND, "2 of 5 industrial", 0};
    case BarType::Code25Matrix: return {BARCODE_C25STANDARD, "2 of 5 matrix", 0};
    case BarType::Code39: return {BARCODE_CODE39, "Code 39", 0};
    case BarType::Code39Extended: return {BARCODE_EXCODE39, "Code 39 extended", 0};
    case BarType::Code128A: return {BARCODE_CODE128, "Code 128 A", 0};
    case BarType::Code128B: return {BARCODE_CODE128B, "Code 128 B", 0};
    case BarType::Code128C: return {BARCODE_CODE128, "Code 128 C", 0};
    case BarType::Code93: return {BARCODE_CODE93, "Code 93", 0};
    case BarType::Code93Extended: return {BARCODE_CODE93, "Code 93 extended", 0};
    // The check sum is always modulo 10.
    case BarType::CodeMSI: return {BARCODE_MSI_PLESSEY, "MSI", 1};
    case BarType::CodePostNet: return {BARCODE_POSTNET, "PostNet", 0};
    case BarType::CodeCodabar: return {BARCODE_CODABAR, "Codabar", 0};
    case BarType::CodeEAN8: return {BARCODE_EANX, "EAN 8", 0};
    case BarType::CodeEAN13: return {BARCODE_EANX, "EAN 13", 0};
    case BarType::CodeUPC_A: return {BARCODE_UPCA, "UPC A", 0};
    case BarType::CodeUPC_E0: return {BARCODE_UPCE, "UPC E0", 0};
    case BarType::CodeUPC_E1: return {BARCODE_UPCE, "UPC E1", 0};
    case BarType::CodeUPC_Supp2: return {BARCODE_EANX, "UPC Supp2", 0};
    case BarType::CodeUPC_Supp5: return {BARCODE_EANX, "UPC Supp5", 0};
    case BarType::CodeEAN128A: return {BARCODE_GS1_128, "EAN 128 A", 0};
    case BarType::CodeEAN128B: return {BARCODE_GS1_128, "EAN 128 B", 0};
    case BarType::CodeEAN128C: return {BARCODE_GS1_128, "EAN 128 C", 0};
    }
    return {BARCODE_EANX, "EAN 13", 0};
}

// encoded_data packs eight modules per byte, lowest bit first; for example column 11 is bit 3 of
// byte 1.
bool moduleSet(const zint_symbol& s, int row, int column)
{
    return (s.encoded_data[row][column >> 3] >> (column & 7)) & 1;
}

BarcodeMatrix encodeWith(int symbology, int inputMode, int option1, int option2, const QByteArray& data,
                         const QString& typeName)
{
    BarcodeMatrix m;
    m.typeName = typeName;
    Symbol s(ZBarcode_Create());
    if (!s) {
        m.error = QStringLiteral("out of memory");
        return m;
    }
    s->symbology = symbology;
    s->input_mode = inputMode;
    s->option_1 = option1;
    s->option_2 = option2;
    const int rc = ZBarcode_Encode(s.get(), reinterpret_cast<const unsigned char*>(data.constData()),
                                   static_cast<int>(data.size()));
    // Warnings below ZINT_ERROR still give a matrix. Empty data is refused even when libzint
    // accepts it, and the error text becomes what drawBarcode prints.
    if (rc >= ZINT_ERROR || data.isEmpty()) {
        m.error = data.isEmpty() ? QStringLiteral("no data") : QString::fromLatin1(s->errtxt);
        return m;
    }
    m.rows = s->rows;
    m.width = s->width;
    m.modules.resize(static_cast<std::size_t>(m.rows * m.width));
    for (int r = 0; r < m.rows; ++r) {
        for (int c = 0; c < m.width; ++c)
            m.modules[static_cast<std::size_t>(r * m.width + c)] = moduleSet(*s, r, c) ? 1 : 0;
        // A height of zero or less is stored as 0, which marks the row as one that takes its size
        // from the rest.
        m.rowHeights.push_back(s->row_height[r] > 0 ? s->row_height[r] : 0);
    }
    // Rows without a height of their own share what the others leave.
    float fixed = 0;
    for (float h : m.rowHeights)
        fixed += h;
    // For example heights {0, 0} become 1 each, and {10, 0} gives the second row 10 / 2 = 5. Only
    // relative values matter, because drawBarcode divides by their sum.
    for (float& h : m.rowHeights) {
        if (h <= 0)
            h = fixed > 0 ? fixed / static_cast<float>(m.rows) : 1.0f;
    }
    // libzint's human-readable text is used first; when it is empty the input bytes are shown
    // instead.
    m.text = QString::fromUtf8(reinterpret_cast<const char*>(s->text));
    if (m.text.isEmpty())
        m.text = QString::fromUtf8(data);
    return m;
}

}  // namespace

BarcodeMatrix encodeBarcode(BarType type, const QString& data)
{
    const TypeInfo info = typeInfo(type);
    // Characters outside Latin-1 are lost in toLatin1, so linear codes carry only Latin-1 data.
    QByteArray bytes = data.toLatin1();
    int mode = DATA_MODE;
    if (info.symbology == BARCODE_GS1_128) {
        // GS1 data with "(AI)" or "[AI]"; anything else is plain Code 128.
        if (data.startsWith(u'('))
            mode = GS1_MODE | GS1PARENS_MODE;
        else if (data.startsWith(u'['))
            mode = GS1_MODE;
        else
            return encodeWith(BARCODE_CODE128, DATA_MODE, 0, 0, bytes, QString::fromLatin1(info.name));
    }
    return encodeWith(info.symbology, mode, 0, info.option2, bytes, QString::fromLatin1(info.name));
}

BarcodeMatrix encodeQrCode(const QString& data)
{
    // QR takes UTF-8 in Unicode mode, so unlike the linear types it can encode any character.
    return encodeWith(BARCODE_QRCODE, UNICODE_MODE, 0, 0, data.toUtf8(), QStringLiteral("QR Code"));
}

void drawBarcode(QPainter& painter, const QRectF& rect, const BarcodeMatrix& m, const BarcodeStyle& style)
{
    painter.save();
    painter.setPen(style.color);
    painter.setFont(style.font);
    if (!m.isValid()) {
        painter.drawText(rect, Qt::AlignCenter | Qt::TextWordWrap, m.error);
        painter.restore();
        return;
    }
    // Work in a frame where the code reads left to right.
    const bool vertical = style.orientation == CodeOrientation::TopBottom
                          || style.orientation == CodeOrientation::BottomTop;
    // For vertical orientations width and height are swapped, so after the 90 degree rotation the
    // code still fills rect.
    const QSizeF size = vertical ? QSizeF(rect.height(), rect.width()) : rect.size();
    painter.translate(rect.center());
    switch (style.orientation) {
    case CodeOrientation::RightLeft: painter.rotate(180); break;
    case CodeOrientation::TopBottom: painter.rotate(90); break;
    case CodeOrientation::BottomTop: painter.rotate(-90); break;
    case CodeOrientation::LeftRight: break;
    }
    // Moves the origin to the top-left corner of the rotated frame, so the drawing below works as
    // if the code were horizontal at (0,0).
    painter.translate(-size.width() / 2, -size.height() / 2);

    // A square grid with more than one row is treated as a matrix symbol: it gets no caption, and
    // its square modules are centred in the frame.
    const bool matrix = m.rows > 1 && m.rows == m.width;
    QString caption;
    if (!matrix) {
        if (style.textShow == BarcodeTextShow::BarCode || style.textShow == BarcodeTextShow::Both)
            caption = m.text;
        if (style.textShow == BarcodeTextShow::BarType)
            caption = m.typeName;
        if (style.textShow == BarcodeTextShow::Both)
            caption = m.typeName + QStringLiteral(" ") + caption;
    }
    const double textHeight = caption.isEmpty() ? 0 : QFontMetricsF(style.font, painter.device()).height();
    double moduleW = size.width() / m.width;
    double barsH = std::max(0.0, size.height() - textHeight);
    double x0 = 0, y0 = 0;
    if (matrix) {
        // Without a module size, the shorter side divided by the width makes the whole square fit;
        // for example a 21x21 QR in 105 by 210 units gets modules of 5 units.
        moduleW = style.moduleSize > 0 ? style.moduleSize : std::min(size.width(), size.height()) / m.width;
        barsH = moduleW * m.rows;
        x0 = (size.width() - moduleW * m.width) / 2;
        y0 = (size.height() - barsH) / 2;
    }
    float totalRows = 0;
    for (float h : m.rowHeights)
        totalRows += h;
    painter.setPen(Qt::NoPen);
    painter.setBrush(style.color);
    double y = y0;
    for (int r = 0; r < m.rows; ++r) {
        // Linear rows share barsH by their relative heights, so a one-row code takes all of barsH.
        const double rowH = matrix ? moduleW : barsH * m.rowHeights[static_cast<std::size_t>(r)] / totalRows;
        for (int c = 0; c < m.width;) {
            if (!m.dark(r, c)) {
                ++c;
                continue;
            }
            // Each run of adjacent dark modules is drawn as one rectangle rather than one per
            // module.
            int run = 1;
            while (c + run < m.width && m.dark(r, c + run))
                ++run;
            painter.drawRect(QRectF(x0 + c * moduleW, y, run * moduleW, rowH));
            c += run;
        }
        y += rowH;
    }
    if (!caption.isEmpty()) {
        painter.setPen(style.color);
        // The caption fills the strip below the bars, which is one line of the font high.
        painter.drawText(QRectF(0, barsH, size.width(), textHeight), Qt::AlignHCenter | Qt::AlignTop, caption);
    }
    painter.restore();
}

}  // namespace os::reports
