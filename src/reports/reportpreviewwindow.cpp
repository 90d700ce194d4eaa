/*
 * Shows a report prepared by a ReportEngine one page at a time. Each render asks the engine for
 * the current page at 96 dpi times the zoom and puts the image in a label inside a scroll area.
 * Page and zoom changes both go through showPage and setZoom, which clamp their values and
 * re-render. The print button appears only when a print callback is given, and it records which
 * printer that callback reports.
 */
#include "reports/reportpreviewwindow.h"

#include <QHBoxLayout>
#include <QImage>
#include <QKeySequence>
#include <QLabel>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "reports/engine/reportengine.h"

namespace os::reports {

namespace {

// Makes a flat, auto-raised tool button with a text and a tooltip. The caller adds the button to a
// layout.
QToolButton* button(QWidget* parent, const QString& text, const QString& tip)
{
    auto* b = new QToolButton(parent);
    b->setText(text);
    b->setToolTip(tip);
    b->setAutoRaise(true);
    return b;
}

}  // namespace

// The engine is held by reference, so it must outlive the window. The first page is rendered at
// zoom 1.0 before the constructor returns.
ReportPreviewWindow::ReportPreviewWindow(const ReportEngine& engine, const QString& title,
                                         std::function<QString()> print, QWidget* parent)
    : QDialog(parent), engine_(engine), print_(std::move(print))
{
    setWindowTitle(title.isEmpty() ? QStringLiteral("Pregled izvestaja") : title);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    resize(900, 1000);

    auto* bar = new QHBoxLayout;
    first_ = button(this, QStringLiteral("|<"), QStringLiteral("Prva strana"));
    prev_ = button(this, QStringLiteral("<"), QStringLiteral("Prethodna strana"));
    next_ = button(this, QStringLiteral(">"), QStringLiteral("Sledeca strana"));
    last_ = button(this, QStringLiteral(">|"), QStringLiteral("Poslednja strana"));
    auto* zoomOutB = button(this, QStringLiteral("-"), QStringLiteral("Umanji"));
    auto* zoomInB = button(this, QStringLiteral("+"), QStringLiteral("Uvecaj"));
    auto* fit = button(this, QStringLiteral("<->"), QStringLiteral("Cela sirina"));
    auto* printB = button(this, QStringLiteral("Stampaj"), QStringLiteral("Stampaj izvestaj"));
    auto* close = button(this, QStringLiteral("Zatvori"), QStringLiteral("Zatvori pregled"));
    pageLabel_ = new QLabel(this);
    zoomLabel_ = new QLabel(this);
    for (QWidget* w : std::initializer_list<QWidget*>{first_, prev_, pageLabel_, next_, last_, zoomOutB, zoomLabel_,
                                                      zoomInB, fit})
        bar->addWidget(w);
    bar->addStretch();
    // Without a print callback, the print button is hidden rather than added to the bar, so
    // printedOn stays empty.
    if (print_)
        bar->addWidget(printB);
    else
        printB->hide();
    bar->addWidget(close);

    image_ = new QLabel;
    image_->setAlignment(Qt::AlignCenter);
    scroll_ = new QScrollArea(this);
    scroll_->setAlignment(Qt::AlignHCenter);
    scroll_->setBackgroundRole(QPalette::Dark);
    scroll_->setWidget(image_);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(scroll_, 1);

    connect(first_, &QToolButton::clicked, this, &ReportPreviewWindow::firstPage);
    connect(prev_, &QToolButton::clicked, this, &ReportPreviewWindow::previousPage);
    connect(next_, &QToolButton::clicked, this, &ReportPreviewWindow::nextPage);
    connect(last_, &QToolButton::clicked, this, &ReportPreviewWindow::lastPage);
    connect(zoomInB, &QToolButton::clicked, this, &ReportPreviewWindow::zoomIn);
    connect(zoomOutB, &QToolButton::clicked, this, &ReportPreviewWindow::zoomOut);
    connect(fit, &QToolButton::clicked, this, &ReportPreviewWindow::fitWidth);
    connect(close, &QToolButton::clicked, this, &QDialog::accept);
    // An empty string from print_ means nothing was printed, and it overwrites any earlier printer
    // name.
    connect(printB, &QToolButton::clicked, this, [this] {
        if (print_)
            printedOn_ = print_();
    });
    // These keyboard shortcuts call the same slots as the buttons, so they follow the same
    // clamping.
    new QShortcut(QKeySequence(Qt::Key_PageDown), this, [this] { nextPage(); });
    new QShortcut(QKeySequence(Qt::Key_PageUp), this, [this] { previousPage(); });
    new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Home), this, [this] { firstPage(); });
    new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_End), this, [this] { lastPage(); });
    new QShortcut(QKeySequence::ZoomIn, this, [this] { zoomIn(); });
    new QShortcut(QKeySequence::ZoomOut, this, [this] { zoomOut(); });

    render();
}

int ReportPreviewWindow::pageCount() const
{
    return engine_.pageCount();
}

// Clamps the requested page into range. With 5 pages, showPage(7) goes to page 4 and showPage(-1)
// goes to page 0. With no pages, page_ stays 0.
void ReportPreviewWindow::showPage(int page)
{
    const int count = pageCount();
    page_ = count == 0 ? 0 : std::clamp(page, 0, count - 1);
    render();
}

// Limits zoom to 25%..400%. Repeated zoomIn from 1.0 goes 1.25, 1.5625 and so on, until a step
// past 4.0 is clamped to 4.0.
void ReportPreviewWindow::setZoom(double zoom)
{
    zoom_ = std::clamp(zoom, 0.25, 4.0);
    render();
}

// Sets the zoom so the page width fills the viewport, minus 20 pixels. Example: a 595-point A4
// width is 793.3 pixels at 96 dpi, so a 900-pixel viewport (880 spare) gives a zoom of about
// 1.109.
void ReportPreviewWindow::fitWidth()
{
    const QSizeF points = engine_.pageLayout().fullRectPoints().size();
    // Points are 1/72 inch, and zoom 1.0 renders at 96 pixels per inch.
    const double pageWidth = points.width() / 72.0 * 96.0;
    const int room = scroll_->viewport()->width() - 20;
    if (pageWidth > 0 && room > 0)
        setZoom(room / pageWidth);
}

// Brings the labels and navigation buttons up to date before drawing. Example: page_ 0 of 5 reads
// "Strana 1 od 5", First and Previous are disabled, and Next and Last are enabled.
void ReportPreviewWindow::render()
{
    const int count = pageCount();
    pageLabel_->setText(count == 0 ? QStringLiteral("Nema strana")
                                   : QStringLiteral("Strana %1 od %2").arg(page_ + 1).arg(count));
    zoomLabel_->setText(QStringLiteral("%1%").arg(qRound(zoom_ * 100)));
    first_->setEnabled(page_ > 0);
    prev_->setEnabled(page_ > 0);
    next_->setEnabled(page_ + 1 < count);
    last_->setEnabled(page_ + 1 < count);
    // With no pages, the image label is emptied and shrunk to 1x1 so no stale page stays visible.
    if (count == 0) {
        image_->clear();
        image_->resize(1, 1);
        return;
    }
    // The image size follows the zoom, so the label is resized to it and the scroll area can
    // scroll across the whole page.
    const QImage img = engine_.renderPage(page_, 96.0 * zoom_);
    image_->setPixmap(QPixmap::fromImage(img));
    image_->resize(img.size());
}

}  // namespace os::reports
