#pragma once

#include <QDateTime>
#include <QDialog>
#include <QStringList>

#include <cstdint>

#include "reports/export/smtpsend.h"
#include "reports/searchemadr.h"

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace os::db {
struct DbContext;
}

namespace os::reports {

// Addresses of a To, CC or BCC line split at ";" or ",": those that pass
// the address check and those that do not.
struct AddressCheck {
    QStringList valid;
    QStringList invalid;
};
AddressCheck checkAddresses(const QString& text);

// One message for the EMAIL and EMAIL_ATTACH tables.
struct MailRecord {
    int status = 1;  // 1 sent, 0 waiting list
    int customer = 0;
    int partner = -1;
    int user = -1;
    QDateTime sent;  // invalid: NULL
    QStringList lines;  // To, CC, BCC, subject, then the body lines
    QString recEmail;
    QStringList attachments;
};
// SaveMailRecord: the new EMID, or -1 (with the message shown) on failure.
std::int64_t SaveMailRecord(db::DbContext& cx, const MailRecord& record);

// "Slanje poste": writes and sends one message, or puts it into the waiting
// list; every message is recorded in the configuration database.
class TfrmSMTP : public QDialog {
    Q_OBJECT

public:
    explicit TfrmSMTP(QWidget* parent = nullptr);
    ~TfrmSMTP() override;

    // Subject, the partner's addresses added to To when asked, an attachment
    // ("CF" opens the file dialog); shows the window modally.
    void OpenMailWindow(const QString& to, const QString& subject, bool usePartner, const QString& attachment);
    void SetMailPartner(int ppid);
    int mailPartner() const { return partner_; }
    // The address picker for the To, CC or BCC line, modal.
    void openPicker(TfrmSearchEMAdr::Target target);
    void addAttachment(const QString& path);

    // sbSend and sbUListu; true when the message went (or was listed).
    bool send();
    bool putInList();
    void FillAutoText();

    // Certificates to trust besides the system's (a company's own CA).
    static void setTrustedCaFile(const QString& file);

    QLineEdit* edtTo = nullptr;
    QLineEdit* edtCC = nullptr;
    QLineEdit* edtBCC = nullptr;
    QComboBox* cobSalje = nullptr;
    // The partner the message is tied to (stored with it); -1: none.
    QComboBox* cobPartner = nullptr;
    QLineEdit* edtTema = nullptr;
    QPlainTextEdit* memText = nullptr;
    QPlainTextEdit* memAutoText = nullptr;
    QListWidget* lbAttachments = nullptr;
    QPushButton* sbAdd = nullptr;
    QPushButton* sbRemove = nullptr;
    QPushButton* sbTo = nullptr;
    QPushButton* sbCC = nullptr;
    QPushButton* sbBCC = nullptr;
    QPushButton* sbSend = nullptr;
    QPushButton* sbUListu = nullptr;
    QAction* mnuUgasi = nullptr;
    QAction* mnuFaliTema = nullptr;
    QAction* mnuFaliTekst = nullptr;
    QAction* mnuTxtAutoPoruka = nullptr;
    QAction* mnuTxtAutoPorukaEng = nullptr;
    QAction* mnuAutorizacija = nullptr;
    QAction* mnuDodajPotpis = nullptr;
    QLabel* lblStatus = nullptr;

    bool alreadySent() const { return sent_; }
    std::int64_t lastEmid() const { return emid_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void readOptions();
    void writeOptions();
    void fillSenders();
    void fillPartners();
    void showPartner();
    void toChanged();
    QStringList recordLines() const;
    QString companyValue(const char* column) const;

    int partner_ = -1;
    bool sent_ = false;
    std::int64_t emid_ = -1;
};

}  // namespace os::reports
