#pragma once

#include <QDialog>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

#include "reports/export/exportcolumns.h"

class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QTableWidget;
class QToolBar;

namespace os::forms {
class TCaller;
}

namespace os::reports {

// "Setup exporta u ...": the rows of the caller's dataset to a workbook shown
// by the desktop's spreadsheet program, to a workbook file, or to a delimited
// text file shown in the text window. Workbooks are .xlsx.
class TfrmSetupExpUXls : public QDialog {
    Q_OBJECT

public:
    enum Mode { Excel = 0, Text = 1, XlsFile = 2 };

    // Takes ownership of caller; its dataset is the source.
    TfrmSetupExpUXls(QWidget* parent, forms::TCaller* caller);
    ~TfrmSetupExpUXls() override;

    // The per-user settings section ("<caller's section>_XLSExport").
    void setSectionName(const QString& name) { sectionName_ = name; }
    QString settingsKey() const;
    void SetSortIndex(int) {}

    // Fills the column list and shows the window modally; returns the file
    // written by the last export (empty when none).
    QString StartExport(bool excelVisible, const QStringList& groups, const QString& title, const QString& fileName,
                        bool save);
    // Fills the column list without showing the window.
    void prepare(bool excelVisible, const QStringList& groups, const QString& title, const QString& fileName,
                 bool save);

    // The export buttons: the question, then the export. Returns the file written.
    QString exportAsked(Mode mode);
    // The export itself, without the question.
    QString runExport(Mode mode);

    exporting::ExportColumnList& columns() { return list_; }
    void refreshGrid();
    bool mayExportBalances() const { return mayExportBalances_; }
    void setMayExportBalances(bool on) { mayExportBalances_ = on; }

    QAction* mnuExportUXls = nullptr;
    QAction* mnuExportUXlsFajl = nullptr;
    QAction* mnuExpotUTXT = nullptr;
    QAction* btnStop = nullptr;
    QAction* mnuSnimi = nullptr;
    QAction* mnuUcitaj = nullptr;
    QAction* chkWrapTitles = nullptr;
    QAction* chkTab = nullptr;
    QAction* chkTackaZarez = nullptr;
    QAction* chkZarez = nullptr;
    QAction* mnuEndCharacter = nullptr;
    QAction* mnuNasloviKolona = nullptr;
    QAction* mnuAddRecNo = nullptr;
    QAction* mnuUkljuciSve = nullptr;
    QAction* mnuIskljuciSve = nullptr;
    QTableWidget* grid = nullptr;

    void storeSettings();
    void loadSettings();

    // Where the delimited text goes when no file was given; empty with a
    // message shown when the temporary folder is not set.
    QString textFilePath() const;
    // The text viewer the text export opens (tests replace it).
    static void setTextViewer(std::function<void(QWidget*, const QString&)> viewer);
    // What opens a workbook (the desktop's handler; tests replace it).
    static void setFileOpener(std::function<void(const QString&)> opener);

private:
    void readGrid();
    QChar separator() const;
    QString separatorName() const;
    std::function<bool(int)> stopAsker();
    exporting::ExportTable gatherRows(bool* stopped);
    std::unique_ptr<exporting::ExportColumnList::Reader> rowReader();
    bool writeRows(exporting::ExportColumnList::Reader* reader, const exporting::XlsxLayout& layout,
                   const QString& path);
    QString writeExcel(exporting::ExportColumnList::Reader* reader);
    QString writeText(const exporting::ExportTable& table, bool stopped);
    QString writeFile(exporting::ExportColumnList::Reader* reader);
    QString companyName() const;

    std::unique_ptr<forms::TCaller> caller_;
    exporting::ExportColumnList list_;
    QString sectionName_ = QStringLiteral("frmSetupExpUXls");
    bool excelVisible_ = true;
    bool save_ = false;
    QStringList groups_;
    QString title_;
    QString fileName_;
    QString written_;
    bool stopFlag_ = false;
    bool mayExportBalances_ = true;
    bool filling_ = false;
    QLabel* status_[4] = {};
};

}  // namespace os::reports
