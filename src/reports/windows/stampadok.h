#pragma once

#include <QDialog>

#include <cstdint>

#include "reports/documentprint.h"

class QAction;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QMenu;
class QRadioButton;
class QToolBar;

namespace os::assets {
class TFrameOS;
}

namespace os::reports {

// "Stampa dokumenta": the print window of one asset document. The items may
// be narrowed by asset attributes, grouped and ordered before the kind's
// report prints or shows.
class TfrmStampaDok : public QDialog {
    Q_OBJECT

public:
    explicit TfrmStampaDok(QWidget* parent = nullptr);
    ~TfrmStampaDok() override;

    // Set before showing: the document and the report (-1: the kind's own).
    int VrDok = 0;
    std::int64_t BrDok = 0;
    int ReportNumber = -1;

    QToolBar* barDugmici = nullptr;
    QAction* btnPrint = nullptr;    // "Stampa", F4
    QAction* btnPreview = nullptr;  // "Pregled"
    // Which definition prints for the kind's reports and how many copies.
    QAction* btnIzborIzvestaja = nullptr;  // "Izbor drugog izvestaja..."
    assets::TFrameOS* FrameOS1 = nullptr;
    QLineEdit* edtNaslov = nullptr;
    QCheckBox* btnLinija = nullptr;
    QCheckBox* btnBezNule = nullptr;
    QButtonGroup* clbNovaStrana = nullptr;
    QComboBox* cobGrupisati1 = nullptr;
    QComboBox* cobSortirati1 = nullptr;

    // The report that prints: the chosen one, else the kind's column
    // STAMPA, else the kind's default; -1 when there is none.
    int reportNumber() const;
    // What the window's controls ask for.
    DocumentPrintOptions options() const;
    // Prints, previews or writes a file (Pdf/Text with a file name: no
    // dialog). 0, or -1 when nothing came out.
    int run(ReportMode mode, const QString& file = {});

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void restorePlacement();
    void storePlacement() const;
    QString clerkName() const;

    bool shown_ = false;
    bool dayMode_ = false;
};

// Opens the print window modally for a document (registered for the
// document windows' print commands).
void printAssetDocument(QWidget* parent, int kind, std::int64_t number);

// Makes the report windows known to the main window and the document forms;
// called once at start-up.
void registerDocumentPrintWindows();

}  // namespace os::reports
