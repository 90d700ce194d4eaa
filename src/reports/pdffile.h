/*
 * Declares the modal PDF viewer: a toolbar with Open, Save-as (kept hidden), Print and Close above
 * a page view. Call showFile, or set fileName before showing the dialog.
 */
#pragma once

#include <QDialog>

class QAction;
class QPdfDocument;
class QPdfView;

namespace os::reports {

// "PDF fajl": shows a PDF file and prints it.
class TfrmPDFFile : public QDialog {
    Q_OBJECT

public:
    explicit TfrmPDFFile(QWidget* parent = nullptr);

    // This path is loaded when the dialog is shown. OpenPdfFile replaces it with the file it last
    // tried to load.
    QString fileName;

    static void showFile(QWidget* parent, const QString& path);
    bool OpenPdfFile(const QString& name);
    int pageCount() const;

    QAction* btnNew = nullptr;
    QAction* btnSaveAs = nullptr;
    QAction* btnPrint = nullptr;
    QAction* btnClose = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void print();

    QPdfDocument* doc_ = nullptr;
    QPdfView* view_ = nullptr;
};

}  // namespace os::reports
