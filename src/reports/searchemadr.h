#pragma once

#include <QDialog>
#include <QString>

#include <vector>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace os::db {
struct DbContext;
}

namespace os::reports {

class TfrmSMTP;

// One address the picker offers.
struct EmailAddressRow {
    int Tip = 0;  // 0 employee, 1 partner, 2 a partner's contact
    bool Checked = false;
    QString Naziv;
    QString Email;
    int PPID = -1;  // -1 for employees
};

// Employees (configuration database), partners and their contacts (working
// database) that have an address, by name.
std::vector<EmailAddressRow> loadEmailAddresses(db::DbContext& cx);

// The address picker of the mail window: addresses ticked from the lists of
// employees, partners and contacts are put into To, CC or BCC.
class TfrmSearchEMAdr : public QDialog {
    Q_OBJECT

public:
    enum class Target { To, CC, BCC };
    enum Column { ColChecked = 0, ColNaziv = 1, ColEmail = 2 };

    // Opened by the mail window's To, CC or BCC button; that target's button
    // is shown bold and takes a double-clicked row.
    TfrmSearchEMAdr(TfrmSMTP* mail, Target target);
    ~TfrmSearchEMAdr() override;

    QComboBox* cboKategorije = nullptr;
    QLineEdit* edtTrazi = nullptr;
    QTableWidget* dbgAdrese = nullptr;
    QLineEdit* edtIzabrane = nullptr;
    QPushButton* sbAddTo = nullptr;
    QPushButton* sbAddCC = nullptr;
    QPushButton* sbAddBCC = nullptr;

    const std::vector<EmailAddressRow>& rows() const { return rows_; }
    // Ticks or unticks a row (grid rows follow rows()).
    void setChecked(int row, bool on);
    // Replaces the mail window's line with the picked addresses and ties the
    // message to the current row's partner.
    void apply(Target target);
    // The first shown row whose name, else whose address, starts with text
    // (any case); -1 when none.
    int locate(const QString& text) const;

protected:
    // The placement is kept however the window goes.
    void hideEvent(QHideEvent* event) override;

private:
    void fillGrid();
    void showCategory();
    void checkChanged(int row);

    TfrmSMTP* mail_;
    Target target_;
    std::vector<EmailAddressRow> rows_;
    bool filling_ = false;
};

}  // namespace os::reports
