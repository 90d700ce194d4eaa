#pragma once

#include <QPainter>
#include <QPdfWriter>
#include <QString>

#include <vector>

#include "reports/engine/reportdocument.h"

namespace os::bench {

// The floor of the PDF benchmarks: every text item of the laid-out pages
// drawn at its place with QPainter, nothing else. Pages are taken one at a
// time, as the engine streams them or from prepared pages.
class PdfFloor {
public:
    explicit PdfFloor(const QString& file) : writer_(file) { writer_.setResolution(1200); }

    void page(const reports::ReportDocument& doc, int index)
    {
        if (!started_) {
            writer_.setPageLayout(doc.layout);
            painter_.begin(&writer_);
            scale_ = writer_.logicalDpiY() / 96.0;
            painter_.scale(scale_, scale_);
            started_ = true;
        } else {
            writer_.newPage();
        }
        if (fonts_.size() != doc.fonts.size()) {
            fonts_.clear();
            for (QFont f : doc.fonts) {
                f.setPointSizeF(f.pointSizeF() / scale_);
                fonts_.push_back(f);
            }
        }
        for (const reports::PageItem& item : doc.pages[static_cast<std::size_t>(index)].items) {
            if (item.kind != reports::PageItem::Kind::Text)
                continue;
            painter_.setFont(fonts_[static_cast<std::size_t>(item.font)]);
            double y = item.rect.top() + item.ascent;
            for (const auto& l : item.lines) {
                painter_.drawText(QPointF(item.rect.left() + l.x, y), l.text);
                y += item.lineHeight;
            }
        }
    }

    bool end() { return started_ && painter_.end(); }

private:
    QPdfWriter writer_;
    QPainter painter_;
    double scale_ = 1;
    bool started_ = false;
    std::vector<QFont> fonts_;
};

inline bool drawFloor(const reports::ReportDocument& doc, const QString& file)
{
    PdfFloor floor(file);
    for (std::size_t page = 0; page < doc.pages.size(); ++page)
        floor.page(doc, static_cast<int>(page));
    return floor.end();
}

}  // namespace os::bench
