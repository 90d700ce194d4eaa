#pragma once

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPageLayout>
#include <QPen>
#include <QRectF>
#include <QString>

#include <memory>
#include <vector>

#include "reports/engine/barcode.h"
#include "reports/engine/definition.h"

class QPainter;
class QTextDocument;

namespace os::reports {

// One thing drawn on a laid-out page. Coordinates are screen pixels at 96
// dpi from the paper's top left corner.
struct PageItem {
    enum class Kind { Text, Fill, Line, Shape, Image, Barcode, RichText };
    struct TextLine {
        QString text;
        double x = 0;  // offset from the item's left edge
    };

    Kind kind = Kind::Text;
    QRectF rect;
    // Text: lines already wrapped and aligned; the font is an index into the
    // document's fonts.
    std::vector<TextLine> lines;
    int font = -1;
    double ascent = 0;
    double lineHeight = 0;
    bool clip = false;
    Alignment align = Alignment::Left;  // for the text export's columns
    QColor color = Qt::black;
    // Fill, Line, Shape.
    QPen pen;
    QBrush brush;
    ShapeType shape = ShapeType::Rectangle;
    QLineF line;
    // Image: drawn into rect.
    std::shared_ptr<const QImage> image;
    // Barcode.
    std::shared_ptr<const BarcodeMatrix> barcode;
    BarcodeStyle barcodeStyle;
    // RichText: laid out at rect's width.
    std::shared_ptr<QTextDocument> richText;
};

struct ReportPageContent {
    std::vector<PageItem> items;
};

// The laid-out pages of one report run.
class ReportDocument {
public:
    QPageLayout layout;
    std::vector<QFont> fonts;
    std::vector<ReportPageContent> pages;

    int addFont(const QFont& font);
    // Page size in 96-dpi pixels.
    QSizeF pageSizePixels() const;

    void drawPage(int page, QPainter& painter) const;
    QString plainText() const;
    // The text of one page, lines top to bottom.
    QString pageText(int page) const;
};

}  // namespace os::reports
