#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

#include <vector>

#include "reports/engine/definition.h"

class QPainter;

namespace os::reports {

// The modules of an encoded symbol: rows x width, a row's share of the
// height (linear codes have one row, POSTNET two of different heights, QR
// square rows), and the human-readable text.
struct BarcodeMatrix {
    int rows = 0;
    int width = 0;
    std::vector<unsigned char> modules;  // rows * width, 1 = dark
    std::vector<float> rowHeights;        // relative heights
    QString text;
    QString typeName;
    QString error;  // not empty when the data could not be encoded

    bool isValid() const { return error.isEmpty() && rows > 0 && width > 0; }
    bool dark(int row, int column) const { return modules[static_cast<std::size_t>(row * width + column)] != 0; }
};

// Encoding through libzint; data the symbology refuses gives a matrix with
// its error.
BarcodeMatrix encodeBarcode(BarType type, const QString& data);
BarcodeMatrix encodeQrCode(const QString& data);

struct BarcodeStyle {
    CodeOrientation orientation = CodeOrientation::LeftRight;
    BarcodeTextShow textShow = BarcodeTextShow::BarCode;
    QFont font;
    QColor color = Qt::black;
    // Square modules of this size in device units (QR); 0 fills the rectangle.
    double moduleSize = 0;
};

// Draws the symbol into rect in device units: linear codes stretch their
// modules over the width with the text below; matrix codes keep square
// modules. Nothing is drawn for an invalid matrix but its error text.
void drawBarcode(QPainter& painter, const QRectF& rect, const BarcodeMatrix& matrix, const BarcodeStyle& style);

}  // namespace os::reports
