#pragma once

#include <QDialog>

class QAction;
class QLabel;
class QMenu;
class QTextEdit;

namespace os::reports {

// "Prikaz txt fajla": a plain text or RTF file, read-only unless the opener
// makes it editable; saved in the format it was read in.
class TfrmTxtView : public QDialog {
    Q_OBJECT

public:
    explicit TfrmTxtView(QWidget* parent = nullptr);

    int Editable = 0;
    QString fileName;

    // Opens the file modally, read-only (ShowFile and the text export).
    static void showFile(QWidget* parent, const QString& path);

    bool LoadTextFile(const QString& name);
    // Writes the editor to name: RTF for ".rtf", else plain text in the code
    // page the file was read in (Windows-1250 unless it was UTF-8).
    bool saveTo(const QString& name);
    void ApplyEditMode();
    // Searches forward from the caret, case ignored; false when not found.
    bool findNext(const QString& text);

    QTextEdit* editor = nullptr;
    QAction* btnNew = nullptr;
    QAction* btnSave = nullptr;
    QAction* btnSaveAs = nullptr;
    QAction* btnCancel = nullptr;
    QAction* mnuNadji = nullptr;
    QAction* mnuNadjiPonovo = nullptr;
    QAction* btnPrint = nullptr;
    QAction* mnuPrintDialog = nullptr;
    QAction* mnuWordWrap = nullptr;
    QAction* btnClose = nullptr;
    QMenu* mnusubMakro = nullptr;
    QLabel* lblMode = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void print(bool withDialog);
    void setChanged(bool changed);

    QString lastSearch_;
    bool utf8_ = false;
    bool changed_ = false;
    bool loading_ = false;
};

// Writes plain text as RTF (paragraphs, characters outside ASCII as \uN).
QByteArray plainTextToRtf(const QString& text);

}  // namespace os::reports
