#pragma once

#include <QDialog>
#include <QString>

#include <optional>
#include <vector>

#include "assets/core/assetimport.h"
#include "assets/core/sheetfile.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableWidget;

namespace os::db {
class DataModule;
}

namespace os::assets {

// "Uvoz registra osnovnih sredstava": an existing register from a .csv or
// .xlsx file. The first rows are shown with a choice above every column of
// the field it holds (or none); the choice is remembered per person for
// files with the same header, else the columns are matched by their header.
// "Proveri" lists every error with its row and column; "Uvezi" writes all
// rows in one transaction only when there is none. Ids the register lacks
// are errors, or, when chosen, made after the person confirms their list.
class TfrmUvozOS : public QDialog {
    Q_OBJECT

public:
    static constexpr int kPreviewRows = 20;
    static inline const QString kSettingsKey = QStringLiteral("Software\\TARVO Computers\\VUZ\\UvozOS");

    explicit TfrmUvozOS(db::DataModule& dm, QWidget* parent = nullptr);

    static void open(QWidget* parent);
    // Whether the logged-in person may enter acquisitions.
    static bool allowed(db::DataModule& dm);

    QLineEdit* edtFajl = nullptr;
    QPushButton* btnFajl = nullptr;     // "..." : choose the file
    QDateEdit* deDatum = nullptr;       // the date of the state the file gives
    QCheckBox* chkNoveSifre = nullptr;  // ids the register lacks are made (confirmed first), else refused
    QTableWidget* tblPregled = nullptr; // row 0: the field of each column; then the file's first rows
    QListWidget* lstGreske = nullptr;   // the check report
    QLabel* lblStanje = nullptr;
    QPushButton* btnProveri = nullptr;
    QPushButton* btnUvezi = nullptr;
    QPushButton* btnZatvori = nullptr;

    // Reads the file named in edtFajl and shows its first rows; false (and a
    // message) when it cannot be read.
    bool loadFile();
    // The field combo above a column of the file.
    QComboBox* fieldChoice(int column) const;
    ImportMapping mapping() const;
    // Checks every row; true without errors.
    bool checkRows();
    // Checks and, without errors, writes every row.
    bool importRows();

private:
    void showMapping(const ImportMapping& mapping);
    void fieldChosen(int column);
    void storeMapping() const;
    std::optional<ImportMapping> storedMapping() const;
    QString personKey() const;
    std::vector<QString> header() const;
    ImportOptions options() const;
    std::optional<ImportCheck> runCheck();

    db::DataModule& dm_;
    Sheet sheet_;
    bool loaded_ = false;
    bool filling_ = false;
};

}  // namespace os::assets
