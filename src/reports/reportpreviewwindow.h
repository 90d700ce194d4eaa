#pragma once

// The preview of a prepared report: one page at a time, with page
// navigation, zoom and printing.

#include <QDialog>

#include <functional>

class QLabel;
class QScrollArea;
class QToolButton;

namespace os::reports {

class ReportEngine;

class ReportPreviewWindow : public QDialog {
    Q_OBJECT

public:
    // print: called by the print button; returns the printer used, empty
    // when nothing was printed.
    ReportPreviewWindow(const ReportEngine& engine, const QString& title, std::function<QString()> print = {},
                        QWidget* parent = nullptr);

    int page() const { return page_; }  // 0-based
    int pageCount() const;
    double zoom() const { return zoom_; }  // 1.0 = the page's real size on screen
    // The printer the print button printed on, if any.
    QString printedOn() const { return printedOn_; }

public slots:
    void showPage(int page);
    void firstPage() { showPage(0); }
    void previousPage() { showPage(page_ - 1); }
    void nextPage() { showPage(page_ + 1); }
    void lastPage() { showPage(pageCount() - 1); }
    void setZoom(double zoom);
    void zoomIn() { setZoom(zoom_ * 1.25); }
    void zoomOut() { setZoom(zoom_ / 1.25); }
    void fitWidth();

private:
    void render();

    const ReportEngine& engine_;
    std::function<QString()> print_;
    int page_ = 0;
    double zoom_ = 1.0;
    QString printedOn_;
    QScrollArea* scroll_ = nullptr;
    QLabel* image_ = nullptr;
    QLabel* pageLabel_ = nullptr;
    QLabel* zoomLabel_ = nullptr;
    QToolButton* first_ = nullptr;
    QToolButton* prev_ = nullptr;
    QToolButton* next_ = nullptr;
    QToolButton* last_ = nullptr;
};

}  // namespace os::reports
