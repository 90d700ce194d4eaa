#pragma once

#include <QPainter>
#include <QPdfWriter>
#include <QString>

#include <vector>

#include "reports/engine/reportdocument.h"

namespace os::bench {

// The floor of the PDF benchmarks: every text item of the laid-out pages
// drawn at its place with QPainter, nothing else.
inline bool drawFloor(const reports::ReportDocument& doc, const QString& file)
{
    QPdfWriter writer(file);
    writer.setResolution(1200);
    writer.setPageLayout(doc.layout);
    QPainter p(&writer);
    const double scale = writer.logicalDpiY() / 96.0;
    p.scale(scale, scale);
    std::vector<QFont> fonts;
    for (QFont f : doc.fonts) {
        f.setPointSizeF(f.pointSizeF() / scale);
        fonts.push_back(f);
    }
    for (std::size_t page = 0; page < doc.pages.size(); ++page) {
        if (page > 0)
            writer.newPage();
        for (const reports::PageItem& item : doc.pages[page].items) {
            if (item.kind != reports::PageItem::Kind::Text)
                continue;
            p.setFont(fonts[static_cast<std::size_t>(item.font)]);
            double y = item.rect.top() + item.ascent;
            for (const auto& l : item.lines) {
                p.drawText(QPointF(item.rect.left() + l.x, y), l.text);
                y += item.lineHeight;
            }
        }
    }
    return p.end();
}

}  // namespace os::bench
