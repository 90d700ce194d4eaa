/*
 * Holds the laid-out pages of one report run and turns them into paint calls or plain text. Text
 * items store an index into the shared font list that addFont fills. drawPage scales the painter
 * from 96-dpi page pixels to the device and replays each item in order, remembering the last font
 * and pen colour so that runs of text items do not reset them. pageText places every text line in
 * columns of ten characters per inch and groups the lines into output rows by their tops;
 * plainText joins the pages with form feeds.
 */
#include "reports/engine/reportdocument.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QPainterPath>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

namespace os::reports {

namespace {

// Every item's coordinates use this unit, and drawPage scales from it to the device's logical dpi.
constexpr double kPixelsPerInch = 96.0;
// Plain text export: ten characters per inch.
constexpr double kCharWidth = kPixelsPerInch / 10.0;

}  // namespace

// A linear scan returns the index of an equal font if one is stored, so the list holds no
// duplicates and earlier indexes stay valid.
int ReportDocument::addFont(const QFont& font)
{
    for (std::size_t i = 0; i < fonts.size(); ++i) {
        if (fonts[i] == font)
            return static_cast<int>(i);
    }
    fonts.push_back(font);
    return static_cast<int>(fonts.size() - 1);
}

QSizeF ReportDocument::pageSizePixels() const
{
    const QSizeF mm = layout.fullRect(QPageLayout::Millimeter).size();
    // Example: a 210 mm wide sheet gives 210 / 25.4 * 96 ≈ 793.7 pixels.
    return {mm.width() / 25.4 * kPixelsPerInch, mm.height() / 25.4 * kPixelsPerInch};
}

void ReportDocument::drawPage(int page, QPainter& painter) const
{
    // A page number outside the document draws nothing.
    if (page < 0 || page >= static_cast<int>(pages.size()))
        return;
    const double dpiX = painter.device()->logicalDpiX();
    const double dpiY = painter.device()->logicalDpiY();
    painter.save();
    // Example: on a 300-dpi device the factor is 3.125, so 96 page pixels cover 300 dots, one
    // inch.
    painter.scale(dpiX / kPixelsPerInch, dpiY / kPixelsPerInch);
    // Fonts are resolved against the device, then the scale applies again:
    // shrink them by the same factor so that points stay points.
    std::vector<QFont> deviceFonts;
    deviceFonts.reserve(fonts.size());
    for (QFont f : fonts) {
        // Example: a 10 pt font on a 300-dpi device becomes 3.2 pt, and the 3.125 scale brings it
        // back to 10 pt; the vertical dpi is used for both directions.
        f.setPointSizeF(f.pointSizeF() * kPixelsPerInch / dpiY);
        deviceFonts.push_back(f);
    }
    // The values -1 and an invalid colour mean nothing is known yet, so the first text item sets
    // both.
    int currentFont = -1;
    QColor currentColor;
    painter.setPen(Qt::black);
    for (const PageItem& item : pages[static_cast<std::size_t>(page)].items) {
        switch (item.kind) {
        case PageItem::Kind::Text: {
            if (item.font != currentFont) {
                // item.font must be an index returned by addFont, because it is used here without
                // a check.
                painter.setFont(deviceFonts[static_cast<std::size_t>(item.font)]);
                currentFont = item.font;
            }
            if (item.color != currentColor) {
                painter.setPen(item.color);
                currentColor = item.color;
            }
            // The clip is pushed after the font and pen are set, so restoring it leaves the cached
            // font and colour valid.
            if (item.clip) {
                painter.save();
                painter.setClipRect(item.rect, Qt::IntersectClip);
            }
            // The first baseline lies one ascent below the top, and each further line moves down
            // by one lineHeight.
            double y = item.rect.top() + item.ascent;
            for (const auto& l : item.lines) {
                painter.drawText(QPointF(item.rect.left() + l.x, y), l.text);
                y += item.lineHeight;
            }
            if (item.clip)
                painter.restore();
            break;
        }
        case PageItem::Kind::Fill:
            painter.fillRect(item.rect, item.brush);
            break;
        case PageItem::Kind::Line:
            painter.setPen(item.pen);
            painter.drawLine(item.line);
            // The line's pen replaced the text colour, so the cache is cleared and the next text
            // item sets its pen again.
            currentColor = QColor();
            break;
        case PageItem::Kind::Shape: {
            painter.setPen(item.pen);
            painter.setBrush(item.brush);
            const QRectF r = item.rect;
            switch (item.shape) {
            case ShapeType::Rectangle: painter.drawRect(r); break;
            case ShapeType::Circle: painter.drawEllipse(r); break;
            case ShapeType::VertLine: painter.drawLine(QLineF(r.center().x(), r.top(), r.center().x(), r.bottom())); break;
            case ShapeType::HorLine: painter.drawLine(QLineF(r.left(), r.center().y(), r.right(), r.center().y())); break;
            case ShapeType::TopAndBottom:
                painter.drawLine(QLineF(r.topLeft(), r.topRight()));
                painter.drawLine(QLineF(r.bottomLeft(), r.bottomRight()));
                break;
            case ShapeType::RightAndLeft:
                painter.drawLine(QLineF(r.topLeft(), r.bottomLeft()));
                painter.drawLine(QLineF(r.topRight(), r.bottomRight()));
                break;
            }
            painter.setBrush(Qt::NoBrush);
            currentColor = QColor();
            break;
        }
        case PageItem::Kind::Image:
            if (item.image && !item.image->isNull())
                painter.drawImage(item.rect, *item.image);
            break;
        case PageItem::Kind::Barcode: {
            BarcodeStyle style = item.barcodeStyle;
            // The barcode's font is shrunk by the same factor as the document fonts.
            style.font.setPointSizeF(style.font.pointSizeF() * kPixelsPerInch / dpiY);
            drawBarcode(painter, item.rect, *item.barcode, style);
            currentColor = QColor();
            // Pen and font are not tracked through drawBarcode, so both caches are cleared.
            currentFont = -1;
            break;
        }
        case PageItem::Kind::RichText: {
            painter.save();
            // The document paints from its own origin, so the painter moves to the item, and the
            // clip keeps the text inside rect.
            painter.translate(item.rect.topLeft());
            painter.setClipRect(QRectF(QPointF(0, 0), item.rect.size()));
            // The document was laid out in 96-dpi pixels by its own device.
            QAbstractTextDocumentLayout::PaintContext ctx;
            ctx.palette.setColor(QPalette::Text, item.color);
            item.richText->documentLayout()->draw(&painter, ctx);
            painter.restore();
            currentFont = -1;
            currentColor = QColor();
            break;
        }
        }
    }
    // This undoes the scale applied at the start, so the caller's painter state is unchanged
    // afterwards.
    painter.restore();
}

QString ReportDocument::pageText(int page) const
{
    struct Piece {
        double y;
        double height;
        int column;
        QString text;
    };
    std::vector<Piece> pieces;
    // Unlike drawPage, the page number is not checked here, so it must be in range.
    for (const PageItem& item : pages[static_cast<std::size_t>(page)].items) {
        if (item.kind == PageItem::Kind::Text) {
            double y = item.rect.top();
            for (const auto& l : item.lines) {
                // Columns of characters: right-aligned texts keep their right edge.
                const int len = static_cast<int>(l.text.size());
                // Example: a left-aligned line starting at x = 96 pixels starts in column 96 / 9.6
                // = 10.
                int column = static_cast<int>(std::lround((item.rect.left() + l.x) / kCharWidth));
                // Example: a right edge at 192 pixels is column 20, so a five-character text
                // starts in column 15.
                if (item.align == Alignment::Right)
                    column = static_cast<int>(std::lround(item.rect.right() / kCharWidth)) - len;
                else if (item.align == Alignment::Center)
                    column = static_cast<int>(std::lround(item.rect.center().x() / kCharWidth)) - len / 2;
                // Blank lines still move y down but add no piece.
                if (!l.text.trimmed().isEmpty())
                    pieces.push_back({y, item.lineHeight, column, l.text});
                y += item.lineHeight;
            }
        } else if (item.kind == PageItem::Kind::RichText) {
            const QStringList lines = item.richText->toPlainText().split(u'\n');
            // Rich-text lines are spread evenly over the item's height, with each step capped at
            // 16 pixels; for example, a height of 100 with 4 lines gives tops at 0, 16, 32 and 48.
            const double h = lines.isEmpty() ? 0 : item.rect.height() / std::max<qsizetype>(lines.size(), 1);
            for (qsizetype i = 0; i < lines.size(); ++i) {
                if (!lines[i].trimmed().isEmpty())
                    pieces.push_back({item.rect.top() + static_cast<double>(i) * std::min(h, 16.0), 16.0,
                                      static_cast<int>(std::lround(item.rect.left() / kCharWidth)), lines[i]});
            }
        }
    }
    // A stable sort keeps pieces with equal tops in page order.
    std::stable_sort(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) {
        return a.y < b.y;
    });
    // Pieces whose tops lie within half a line of the line's first piece share it.
    QStringList out;
    for (std::size_t i = 0; i < pieces.size();) {
        std::size_t j = i + 1;
        // Example: a first piece at y = 100 with height 16 gathers every following piece whose top
        // is above 108.
        while (j < pieces.size() && pieces[j].y < pieces[i].y + pieces[i].height / 2)
            ++j;
        std::vector<Piece> line(pieces.begin() + static_cast<std::ptrdiff_t>(i),
                                pieces.begin() + static_cast<std::ptrdiff_t>(j));
        std::stable_sort(line.begin(), line.end(), [](const Piece& a, const Piece& b) { return a.column < b.column; });
        QString text;
        for (const Piece& p : line) {
            // Negative columns become 0, and a piece that would overlap earlier text moves right
            // to leave one space; "Total" ending at column 5 pushes a piece meant for column 3 to
            // column 6.
            int col = std::max(p.column, 0);
            if (!text.isEmpty())
                col = std::max<int>(col, static_cast<int>(text.size()) + 1);
            text += QString(col - text.size(), u' ');
            text += p.text;
        }
        out << text;
        i = j;
    }
    return out.join(u'\n');
}

QString ReportDocument::plainText() const
{
    QStringList pagesText;
    for (int i = 0; i < static_cast<int>(pages.size()); ++i)
        pagesText << pageText(i);
    // An empty document gives an empty string; otherwise the pages are joined by newline, form
    // feed, newline and end with one newline.
    return pagesText.join(QStringLiteral("\n\f\n")) + (pages.empty() ? QString() : QStringLiteral("\n"));
}

}  // namespace os::reports
