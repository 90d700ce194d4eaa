#pragma once

// The banded report engine: lays a parsed definition out over its opened
// datasets into pages, draws them on any paint device (PDF, printer,
// preview images) and exports them as plain text.

#include <QDateTime>
#include <QMap>
#include <QPageLayout>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

#include "reports/engine/definition.h"
#include "reports/engine/definitionhandlers.h"

class QImage;
class QPainter;
class QPagedPaintDevice;
class QPdfWriter;

namespace os::db {
class Dataset;
}

namespace os::reports {

class ReportDocument;

// Values the system data controls print.
struct ReportSystemValues {
    QString title;            // empty: the definition's report title
    QDateTime now = QDateTime::currentDateTime();
    // The number of pages, for "Strana N od M" (the field PAGECOUNT of an
    // expression); prepare() fills it in.
    int pageCount = 0;
};

class ReportEngine {
public:
    explicit ReportEngine(const ReportDefinition& definition);
    ~ReportEngine();
    ReportEngine(const ReportEngine&) = delete;
    ReportEngine& operator=(const ReportEngine&) = delete;

    // Opened datasets by the names the definition uses (ComponentRef::text():
    // "qryX" for the report's own, "Owner.qryX" for others). The engine
    // moves their cursors while laying out and reads all their rows.
    void setDataset(const QString& name, db::Dataset* dataset);
    // Handlers for the events a definition names (bound ones only).
    void setHandlers(const ReportHandlers* handlers) { handlers_ = handlers; }
    void setSystemValues(const ReportSystemValues& values) { system_ = values; }
    // Called before a sub-detail runs through its dataset for the current
    // row of its master, so that the caller can narrow or reopen it.
    void setBeforeSubDetail(std::function<void(const BandDef& subDetail, db::Dataset& dataset)> step)
    {
        beforeSubDetail_ = std::move(step);
    }
    // Where relative picture file names are looked for (the report folder).
    void setPictureFolder(const QString& folder) { pictureFolder_ = folder; }

    // Lays out the pages (again, when called again). False when nothing was
    // laid out: no data and the report does not print when empty, or no
    // QGuiApplication exists (fonts need one; use the offscreen platform
    // where there is no display).
    bool prepare();
    int pageCount() const;
    // Paper size, orientation and margins of every page.
    QPageLayout pageLayout() const;

    // Draws one laid-out page (0-based) on a painter whose device has the
    // page's size (a PDF writer, a printer, an image of the page).
    void drawPage(int page, QPainter& painter) const;
    // The page as an image at the given resolution.
    QImage renderPage(int page, double dotsPerInch) const;
    // Prints the pages from..to (1-based, 0 = up to the last) copies times on
    // a device the caller has set up; the page layout is set first.
    bool print(QPagedPaintDevice& device, int fromPage = 1, int toPage = 0, int copies = 1) const;
    bool writePdf(const QString& fileName) const;

    // Printing and files without holding the pages: the report is laid out
    // (again) one page at a time and each page goes out as soon as it is
    // complete. False as prepare().
    //
    // Page breaks only, no texts kept: pageCount() for a print dialog, and
    // the page count the streamed pages then print without counting again.
    bool countPages();
    // Hands every finished page to step (doc.pages.back(), numbered from 0)
    // and drops it afterwards.
    bool streamPages(const std::function<void(const ReportDocument& doc, int page)>& step);
    // As print(), writePdf() and writeText() on prepared pages, and with the
    // same output.
    bool streamPrint(QPagedPaintDevice& device, int fromPage = 1, int toPage = 0, int copies = 1);
    bool streamPdf(const QString& fileName);
    bool streamText(const QString& fileName);

    // The pages as plain text: one line per row of text, columns by
    // position at ten characters per inch, pages separated by a form feed.
    QString plainText() const;
    bool writeText(const QString& fileName) const;

    // What went wrong while laying out (expressions that do not parse, fields
    // that do not exist, pictures that are missing), one line each.
    QStringList warnings() const { return warnings_; }

    // The prepared pages (none after streaming alone).
    const ReportDocument& document() const { return *document_; }
    bool holdsPages() const;

private:
    bool usesPageCount() const;
    bool needsGui();
    bool layOut(int pageCount, bool countOnly, std::function<void(ReportDocument&, int)> pageDone);
    void setUpPdf(QPdfWriter& writer) const;

    class Layout;
    friend class Layout;

    const ReportDefinition& def_;
    QMap<QString, db::Dataset*> datasets_;
    const ReportHandlers* handlers_ = nullptr;
    ReportSystemValues system_;
    std::function<void(const BandDef&, db::Dataset&)> beforeSubDetail_;
    QString pictureFolder_;
    std::unique_ptr<ReportDocument> document_;
    int pages_ = 0;
    // Pages of a countPages() run; -1 when not counted.
    int counted_ = -1;
    QStringList warnings_;
};

}  // namespace os::reports
