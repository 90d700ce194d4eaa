/*
 * Shows a PDF file in a modal dialog and prints its pages. The dialog owns a QPdfDocument that a
 * QPdfView displays as fitted, continuous pages. A file reaches the document through OpenPdfFile,
 * from the Open action, from showFile, or from showEvent when fileName is set before the window
 * appears. The Print action is enabled only while a file is loaded, and print renders each chosen
 * page to an image at printer resolution.
 */
#include "reports/pdffile.h"

#include <algorithm>

#include <QFileDialog>
#include <QFileInfo>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfView>
#include <QPrintDialog>
#include <QPrinter>
#include <QToolBar>
#include <QVBoxLayout>

#include "base/progress.h"
#include "base/interaction.h"

namespace os::reports {

namespace {

// Maps a QPdfDocument load error to the text shown under the file name in the error message. Any
// error not listed gets the general unreadable-file text.
QString pdfError(QPdfDocument::Error e)
{
    switch (e) {
    case QPdfDocument::Error::FileNotFound: return QStringLiteral("Fajl ne postoji.");
    case QPdfDocument::Error::InvalidFileFormat: return QStringLiteral("Fajl nije PDF.");
    case QPdfDocument::Error::IncorrectPassword: return QStringLiteral("Fajl je zasticen lozinkom.");
    case QPdfDocument::Error::UnsupportedSecurityScheme: return QStringLiteral("Nepodrzana zastita fajla.");
    default: return QStringLiteral("Fajl ne moze da se procita.");
    }
}

}  // namespace

// Builds the toolbar and the view. The actions stay public members so callers can find or trigger
// them. No file is loaded here; that happens in showEvent or through OpenPdfFile.
TfrmPDFFile::TfrmPDFFile(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("PDFView"));
    setWindowTitle(QStringLiteral("PDF fajl"));
    auto* tb = new QToolBar(this);
    btnNew = tb->addAction(QStringLiteral("Otvori"));
    btnNew->setObjectName(QStringLiteral("btnNew"));
    btnSaveAs = tb->addAction(QStringLiteral("Snimi kao ..."));
    btnSaveAs->setObjectName(QStringLiteral("btnSaveAs"));
    btnSaveAs->setVisible(false);  // never enabled: nothing to offer
    btnPrint = tb->addAction(QStringLiteral("Stampa"));
    btnPrint->setObjectName(QStringLiteral("btnPrint"));
    // Printing is enabled only after OpenPdfFile loads a file successfully.
    btnPrint->setEnabled(false);
    btnClose = tb->addAction(QStringLiteral("Zatvori"));
    btnClose->setObjectName(QStringLiteral("btnClose"));
    doc_ = new QPdfDocument(this);
    view_ = new QPdfView(this);
    view_->setDocument(doc_);
    view_->setZoomMode(QPdfView::ZoomMode::FitInView);
    view_->setPageMode(QPdfView::PageMode::MultiPage);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(tb);
    lay->addWidget(view_, 1);
    resize(800, 900);
    // A cancelled file dialog returns an empty name, which leaves the current document as it was.
    connect(btnNew, &QAction::triggered, this, [this] {
        const QString f = QFileDialog::getOpenFileName(this, QStringLiteral("Snimiti fajl kao"), {},
                                                       QStringLiteral("PDF fajlovi (*.pdf)"));
        if (!f.isEmpty())
            OpenPdfFile(f);
    });
    connect(btnPrint, &QAction::triggered, this, [this] { print(); });
    connect(btnClose, &QAction::triggered, this, &QDialog::close);
}

// Runs the viewer modally on a stack object. fileName must be set before exec, because showEvent
// loads the file only when the window is shown.
void TfrmPDFFile::showFile(QWidget* parent, const QString& path)
{
    TfrmPDFFile w(parent);
    w.fileName = path;
    w.exec();
}

// Loads fileName on the first show. Because of the status check, a document that is already Ready
// is not loaded a second time if the window is shown again.
void TfrmPDFFile::showEvent(QShowEvent* event)
{
    if (!fileName.isEmpty() && doc_->status() != QPdfDocument::Status::Ready)
        OpenPdfFile(fileName);
    QDialog::showEvent(event);
}

int TfrmPDFFile::pageCount() const { return doc_->pageCount(); }

// The progress indicator covers only the blocking load. It is hidden before any message appears,
// on success and on failure alike. fileName is updated even when the load fails.
bool TfrmPDFFile::OpenPdfFile(const QString& name)
{
    base::showProgress(QStringLiteral("Prikaz PDF fajla"), QStringLiteral("Pristup PDF fajlu je u toku..."), false, false);
    fileName = name;
    const QPdfDocument::Error e = doc_->load(name);
    base::hideProgress();
    if (e != QPdfDocument::Error::None) {
        btnPrint->setEnabled(false);
        base::Interaction::current().message(base::MessageKind::Error,
                                           QStringLiteral("Greska prilikom pristupa aktivnom fajlu: ..\\") +
                                               QFileInfo(name).fileName() + QStringLiteral("\n\r") + pdfError(e));
        return false;
    }
    // On success, the window title shows the file's bare name.
    btnPrint->setEnabled(true);
    setWindowTitle(QStringLiteral("PDF fajl: ..\\") + QFileInfo(name).fileName());
    return true;
}

// Prints the chosen range one page per sheet. Each page is rendered to an image at the printer's
// pixel size and drawn at the top-left of the printable area.
void TfrmPDFFile::print()
{
    QPrinter printer(QPrinter::HighResolution);
    // This gives the print dialog the range 1 to pageCount to offer.
    printer.setFromTo(1, doc_->pageCount());
    QPrintDialog d(&printer, this);
    if (d.exec() != QDialog::Accepted)
        return;
    QPainter p;
    if (!p.begin(&printer))
        return;
    // A fromPage or toPage of 0 means no range was chosen, so every page prints. For a chosen
    // range of 2 to 3, the loop covers the zero-based pages 1 and 2.
    const int from = printer.fromPage() > 0 ? printer.fromPage() - 1 : 0;
    const int to = printer.toPage() > 0 ? printer.toPage() - 1 : doc_->pageCount() - 1;
    for (int i = from; i <= to; ++i) {
        if (i > from)
            printer.newPage();
        const QRect area = printer.pageLayout().paintRectPixels(printer.resolution());
        const QSizeF pt = doc_->pagePointSize(i);
        // Shrunk to the margins, the page's proportions kept.
        const double scale = std::min(area.width() / pt.width(), area.height() / pt.height());
        // Example: an A4 page of 595x842 points in a paint area of 4800x6800 pixels gives a scale
        // of min(8.07, 8.08) = 8.07, so the page renders at 4800 by about 6792 pixels.
        const QSize px(static_cast<int>(pt.width() * scale), static_cast<int>(pt.height() * scale));
        p.drawImage(QRect(QPoint(0, 0), px), doc_->render(i, px));
    }
    p.end();
}

}  // namespace os::reports
