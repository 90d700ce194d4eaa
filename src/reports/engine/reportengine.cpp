#include "reports/engine/reportengine.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>

#include "reports/engine/reportdocument.h"
#include "reports/engine/reportlayout.h"

namespace os::reports {

ReportEngine::ReportEngine(const ReportDefinition& definition)
    : def_(definition), document_(std::make_unique<ReportDocument>())
{
    document_->layout = ReportLayout::pageLayoutOf(definition.page);
}

ReportEngine::~ReportEngine() = default;

void ReportEngine::setDataset(const QString& name, db::Dataset* dataset)
{
    datasets_.insert(name, dataset);
}

bool ReportEngine::prepare()
{
    // Fonts and text layout need the GUI application object; without it Qt
    // aborts. Command-line tools start one on the offscreen platform.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        document_ = std::make_unique<ReportDocument>();
        warnings_ = {QStringLiteral("the report engine needs a QGuiApplication (QT_QPA_PLATFORM=offscreen "
                                    "where there is no display)")};
        return false;
    }
    ReportLayout::Inputs in;
    in.definition = &def_;
    in.datasets = datasets_;
    in.handlers = handlers_;
    in.system = system_;
    in.beforeSubDetail = beforeSubDetail_;
    in.pictureFolder = pictureFolder_;
    ReportLayout layout(std::move(in));
    document_ = std::make_unique<ReportDocument>();
    const bool ok = layout.run(*document_);
    warnings_ = layout.warnings();
    const QString mark = QString::fromLatin1(kPageCountMark);
    const QString count = QString::number(document_->pages.size());
    for (ReportPageContent& page : document_->pages)
        for (PageItem& item : page.items)
            for (PageItem::TextLine& line : item.lines)
                line.text.replace(mark, count);
    return ok;
}

int ReportEngine::pageCount() const
{
    return static_cast<int>(document_->pages.size());
}

QPageLayout ReportEngine::pageLayout() const
{
    return document_->layout;
}

void ReportEngine::drawPage(int page, QPainter& painter) const
{
    document_->drawPage(page, painter);
}

QImage ReportEngine::renderPage(int page, double dotsPerInch) const
{
    const QSizeF px = document_->pageSizePixels() * (dotsPerInch / 96.0);
    QImage img(px.toSize(), QImage::Format_RGB32);
    const int dpm = qRound(dotsPerInch / 0.0254);
    img.setDotsPerMeterX(dpm);
    img.setDotsPerMeterY(dpm);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    document_->drawPage(page, p);
    return img;
}

bool ReportEngine::print(QPagedPaintDevice& device, int fromPage, int toPage, int copies) const
{
    const int last = pageCount();
    if (last == 0)
        return false;
    const int from = std::clamp(fromPage, 1, last);
    const int to = toPage <= 0 ? last : std::clamp(toPage, from, last);
    device.setPageLayout(document_->layout);
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    bool first = true;
    for (int c = 0; c < std::max(copies, 1); ++c) {
        for (int p = from; p <= to; ++p) {
            if (!first && !device.newPage())
                return false;
            first = false;
            document_->drawPage(p - 1, painter);
        }
    }
    return painter.end();
}

bool ReportEngine::writePdf(const QString& fileName) const
{
    QPdfWriter writer(fileName);
    writer.setResolution(1200);
    writer.setCreator(QStringLiteral("Osnovna sredstva"));
    writer.setTitle(system_.title.isEmpty() ? def_.page.title : system_.title);
    if (pageCount() == 0) {
        // An empty report still makes a valid file of one blank page.
        writer.setPageLayout(document_->layout);
        QPainter p(&writer);
        return p.end();
    }
    return print(writer);
}

QString ReportEngine::plainText() const
{
    return document_->plainText();
}

bool ReportEngine::writeText(const QString& fileName) const
{
    QFile f(fileName);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray bytes = plainText().toUtf8();
    return f.write(bytes) == bytes.size() && f.flush();
}

}  // namespace os::reports
