/*
 * Runs one report definition through ReportLayout and sends the pages to a painter, an image, a
 * printer, a PDF or a text file. Each run copies the datasets, handlers and system values held by
 * the engine into the layout's inputs. The pages either stay in the engine's document for
 * drawPage, renderPage, print and writePdf, or reach a callback one at a time, which prints or
 * writes each page as it is finished. A definition whose enabled expressions mention PAGECOUNT is
 * laid out once beforehand only to count its pages. Every run starts by checking for a
 * QGuiApplication.
 */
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
    // The paper is set from the start, so pageLayout() works before any run.
    document_->layout = ReportLayout::pageLayoutOf(definition.page);
}

ReportEngine::~ReportEngine() = default;

void ReportEngine::setDataset(const QString& name, db::Dataset* dataset)
{
    // Only the pointer is kept, and it is handed to each later layout run.
    datasets_.insert(name, dataset);
}

bool ReportEngine::needsGui()
{
    // Fonts and text layout need the GUI application object; without it Qt
    // aborts. Command-line tools start one on the offscreen platform.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
    // Returning true means failure; held pages, the count and old warnings are cleared, so nothing
    // from an earlier run survives.
    document_ = std::make_unique<ReportDocument>();
    pages_ = 0;
    warnings_ = {QStringLiteral("the report engine needs a QGuiApplication (QT_QPA_PLATFORM=offscreen "
                                "where there is no display)")};
    return true;
}

bool ReportEngine::layOut(int pageCount, bool countOnly, std::function<void(ReportDocument&, int)> pageDone)
{
    ReportLayout::Inputs in;
    in.definition = &def_;
    in.datasets = datasets_;
    in.handlers = handlers_;
    in.system = system_;
    in.system.pageCount = pageCount;
    in.beforeSubDetail = beforeSubDetail_;
    in.pictureFolder = pictureFolder_;
    const bool streamed = static_cast<bool>(pageDone);
    in.pageDone = std::move(pageDone);
    in.countOnly = countOnly;
    ReportLayout layout(std::move(in));
    // Streamed pages pass through a document of their own: pages prepared
    // for a preview stay as they are while it prints.
    ReportDocument passing;
    // Only a run without a page callback replaces the held document; streamed pages go to the
    // local document, which is dropped when this returns.
    if (!streamed)
        document_ = std::make_unique<ReportDocument>();
    const bool ok = layout.run(streamed ? passing : *document_);
    // A failed run reports zero pages.
    pages_ = ok ? layout.pagesLaidOut() : 0;
    warnings_ = layout.warnings();
    return ok;
}

bool ReportEngine::prepare()
{
    if (needsGui())
        return false;
    // An earlier count is forgotten, so prepare() counts again for this run.
    counted_ = -1;
    // The total is known only at the end: a definition that prints it is
    // counted first (the count does not change the layout).
    if (usesPageCount() && !countPages())
        return false;
    // Without PAGECOUNT the total handed to the layout is 0.
    return layOut(std::max(counted_, 0), false, {});
}

bool ReportEngine::countPages()
{
    if (needsGui())
        return false;
    // The empty callback makes the counting run a streamed one, so it leaves the held document
    // untouched.
    const bool ok = layOut(0, true, [](ReportDocument&, int) {});
    counted_ = pages_;
    return ok;
}

bool ReportEngine::streamPages(const std::function<void(const ReportDocument& doc, int page)>& step)
{
    if (needsGui())
        return false;
    // A count left by prepare() or countPages() is reused; otherwise the pages are counted here
    // once.
    if (counted_ < 0 && usesPageCount() && !countPages())
        return false;
    return layOut(std::max(counted_, 0), false, [&step](ReportDocument& doc, int page) { step(doc, page); });
}

bool ReportEngine::usesPageCount() const
{
    for (const ControlDef& c : def_.controls)
        if (c.enabled && c.cls == ControlClass::Expr && c.text.contains(QLatin1String("PAGECOUNT"), Qt::CaseInsensitive))
            return true;
    return false;
}

int ReportEngine::pageCount() const
{
    return pages_;
}

bool ReportEngine::holdsPages() const
{
    // Only prepare() fills the held document; streamed runs leave it as it was.
    return !document_->pages.empty();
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
    // Example: a page of about 793.7 × 1122.5 pixels at 150 dpi becomes an image of about 1240 ×
    // 1754.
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
    // Pages are numbered from 1 here and drawn zero-based, and a toPage of 0 or less means the
    // last page; with 10 pages, (3, 0) prints pages 3 to 10 and (12, 5) prints only page 10.
    const int from = std::clamp(fromPage, 1, last);
    const int to = toPage <= 0 ? last : std::clamp(toPage, from, last);
    device.setPageLayout(document_->layout);
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    bool first = true;
    for (int c = 0; c < std::max(copies, 1); ++c) {
        for (int p = from; p <= to; ++p) {
            // begin() opened the first sheet, so newPage is called before every page after it,
            // including between copies.
            if (!first && !device.newPage())
                return false;
            first = false;
            document_->drawPage(p - 1, painter);
        }
    }
    return painter.end();
}

void ReportEngine::setUpPdf(QPdfWriter& writer) const
{
    writer.setResolution(1200);
    writer.setCreator(QStringLiteral("Osnovna sredstva"));
    writer.setTitle(system_.title.isEmpty() ? def_.page.title : system_.title);
}

bool ReportEngine::writePdf(const QString& fileName) const
{
    QPdfWriter writer(fileName);
    setUpPdf(writer);
    if (pageCount() == 0) {
        // An empty report still makes a valid file of one blank page.
        writer.setPageLayout(document_->layout);
        QPainter p(&writer);
        return p.end();
    }
    return print(writer);
}

bool ReportEngine::streamPrint(QPagedPaintDevice& device, int fromPage, int toPage, int copies)
{
    // The definition's own paper is used, because streaming leaves the held document unchanged.
    device.setPageLayout(ReportLayout::pageLayoutOf(def_.page));
    QPainter painter;
    bool first = true;
    bool failed = false;
    // Page numbers start at 0 in the callback; the painter starts at the first page inside the
    // range, and after a failure the remaining pages are skipped.
    const auto step = [&](const ReportDocument& doc, int page) {
        const int number = page + 1;
        if (failed || number < fromPage || (toPage > 0 && number > toPage))
            return;
        if (first)
            failed = !painter.begin(&device);
        else
            failed = !device.newPage();
        first = false;
        if (!failed)
            doc.drawPage(static_cast<int>(doc.pages.size()) - 1, painter);
    };
    // Each copy is laid out again: the pages are not kept between copies.
    for (int c = 0; c < std::max(copies, 1); ++c) {
        if (!streamPages(step))
            return false;
    }
    if (first)
        return false;  // no page in the range
    return painter.end() && !failed;
}

bool ReportEngine::streamPdf(const QString& fileName)
{
    {
        QPdfWriter writer(fileName);
        setUpPdf(writer);
        // The first writer closes at the end of this block, before the blank-page fallback reopens
        // the same file.
        if (streamPrint(writer))
            return true;
    }
    // If the run failed or laid out pages, the result stays a failure; only a report with no pages
    // gets the blank page.
    if (pageCount() > 0)
        return false;
    // An empty report still makes a valid file of one blank page.
    QPdfWriter writer(fileName);
    setUpPdf(writer);
    writer.setPageLayout(ReportLayout::pageLayoutOf(def_.page));
    QPainter p(&writer);
    return p.end();
}

bool ReportEngine::streamText(const QString& fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    bool ok = true;
    const bool laidOut = streamPages([&](const ReportDocument& doc, int page) {
        QString text = doc.pageText(static_cast<int>(doc.pages.size()) - 1);
        // This uses the same page separator as plainText, and the final newline is written only
        // after a run that produced pages.
        if (page > 0)
            text.prepend(QStringLiteral("\n\f\n"));
        const QByteArray bytes = text.toUtf8();
        // Once a write falls short, ok stays false and later pages are no longer written.
        ok = ok && f.write(bytes) == bytes.size();
    });
    if (laidOut && pageCount() > 0)
        ok = ok && f.write("\n") == 1;
    return ok && f.flush();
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
    // A partial write counts as a failure.
    return f.write(bytes) == bytes.size() && f.flush();
}

}  // namespace os::reports
