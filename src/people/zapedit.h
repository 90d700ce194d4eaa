#pragma once

#include <QPointer>
#include <QString>

#include <string>

#include "fb/attachment.h"
#include "forms/praedit.h"
#include "people/pravaform.h"
#include "people/zapdef.h"

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace os::db {
struct DbContext;
class SqlDataset;
}  // namespace os::db
namespace os::assets {
class FieldLinks;
}
namespace os::forms {
class DbGrid;
}

namespace os::people {


// ---- What the persons' list and the edit window both do for one person ----
// Each shows its own messages and answers whether it was done.

// The configuration database under an account that may manage the server's
// users: the administrator's own, with the administrators' server role.
fb::Attachment userManager(db::DbContext& cx);
// The installation's initial password of new users.
std::string initialPassword();
// Whether the installation keeps the persons' server accounts.
bool serverInstallation(db::DbContext& cx);
// "Omoguci": the login row with the initial password and, on a server, the
// account; a person with own rights starts from the program's defaults.
bool giveAccess(db::DbContext& cx, int id, int module, bool groupRights);
// Takes the use of this program away after the question: the login row, the
// rights, the server account (when nothing else is left) and the person's
// running programs.
bool takeAccess(db::DbContext& cx, int id, int module, const QString& account, const QString& name);
// OpenServerAccount on a server installation: the person's account (made
// when missing) and its work in every database of the installation.
// Returns the account name; throws on failure.
std::string openServerAccount(db::DbContext& cx, int id);
// A new electronic signature from the secure generator, after the question.
bool generateSignature(db::DbContext& cx, int id, const QString& name);

// The tables of the working database that name a person, by column, in the
// order an id change moves them.
struct PersonColumn {
    const char* table;
    const char* column;
};
extern const PersonColumn kPersonColumns[];
extern const int kPersonColumnCount;

// "Podaci o korisniku programa": one person, rights group or customer login
// of the configuration database, the person's use of this program, rights,
// defaults, passwords, server account, id, electronic signature and work
// processes.
class TfrmZapEdit : public forms::TpraEdit {
    Q_OBJECT

public:
    explicit TfrmZapEdit(QWidget* owner = nullptr, forms::TCaller* caller = nullptr);
    ~TfrmZapEdit() override;

    // How a caller names the person to show: the parameter ZID from ZAPID.
    static constexpr const char* kKeySpec = "ZID&ZAPID";

    // ---- State ----
    int Module = 2;
    bool SystemRightsUpdated = false;
    bool GroupRightsChanged = false;
    bool SubjectChanged = false;  // PRAVA_GRUPE or GRUPAID: the server's rights subject follows
    bool IdPending = false;
    bool NewPerson = false;
    int OldBranch = -1;
    int OldId = -1;
    bool MayChangeOwnPassword = false;

    // ---- Page "Opsti podaci" ----
    QLineEdit* edtZapId = nullptr;
    QLabel* lblNaziv = nullptr;
    QLineEdit* edtNaziv = nullptr;
    QLineEdit* edtKorisnik = nullptr;
    QComboBox* cobOrgJed = nullptr;
    QComboBox* cobTipKorisnika = nullptr;
    QComboBox* cobGrupa = nullptr;
    QCheckBox* chkPravaGrupe = nullptr;
    QComboBox* cobNadredjeni = nullptr;
    QComboBox* cobEkspozitura = nullptr;
    QComboBox* cobPartner = nullptr;
    QCheckBox* chkAktivan = nullptr;
    QPushButton* btnLozinka = nullptr;
    QPushButton* btnPrava = nullptr;
    QPushButton* btnOmoguci = nullptr;
    QPushButton* btnDefault = nullptr;
    // ---- "Licni podaci" ----
    QWidget* tsLicniPodaci = nullptr;
    QLineEdit* edtAdresa = nullptr;
    QLineEdit* edtTelefon = nullptr;
    QLineEdit* edtNaziv2 = nullptr;
    QLineEdit* edtMBroj = nullptr;
    QLineEdit* edtBrLK = nullptr;
    QLineEdit* edtElPotpis = nullptr;
    // ---- "Email" ----
    QWidget* tsEmail = nullptr;
    QLineEdit* edtEmail = nullptr;
    QLineEdit* edtEmailPass = nullptr;
    QLineEdit* edtEmailReply = nullptr;
    QPushButton* sbPassword = nullptr;
    // ---- "ID-ovi" ----
    QWidget* tsIdovi = nullptr;
    QLineEdit* edtWebUserId = nullptr;
    QLineEdit* edtPPID = nullptr;
    QLineEdit* edtPCID = nullptr;
    // ---- "Radni procesi" ----
    QWidget* tsRadniProcesi = nullptr;
    db::SqlDataset* qryZapRP = nullptr;
    forms::DbGrid* dbgZapRP = nullptr;
    QAction* mnuBrisanjeRP = nullptr;
    // ---- Commands of "Akcije" and "Stampa" ----
    QAction* mnuIzmenaId = nullptr;
    QAction* mnuOtvoriNalog = nullptr;
    QAction* mnuAzuriranjeSistemskih = nullptr;
    QAction* mnuBrisiKorisnika = nullptr;
    QAction* mnuElPotpis = nullptr;
    QAction* btnStampaIDKartice = nullptr;

    bool CanPost(db::Dataset* source) override;
    void AfterSave() override;
    void CancelChanges() override;
    void RefreshButtons(db::Dataset* source = nullptr) override;
    void BeforeShowNew() override;

    // The commands, for the record shown.
    void omoguci();
    void onemoguci();
    void brisiKorisnika();
    void izmenaId();
    void otvoriNalog();
    void azurirajSistemskaPrava();
    void prava(bool pressed);
    void podrazumevano(bool pressed);
    void izmenaLozinke();
    void izmeniEmailLozinku();
    void generisiPotpis();
    void stampaIdKartice();
    void reloadWorkProcesses();

    TPravaForm* rightsWindow() const { return rights_; }
    TfrmZapDef* defaultsWindow() const { return defaults_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    int currentId() const;
    int currentGroup() const;
    QString currentName() const;
    bool hasAccess() const;
    void recordChanged();
    void layoutByType(int grupa);
    void setIdWritable(bool on);
    void fillChoices();
    void rereadListRow();
    // The person's references move to the new id with the row's post.
    void moveReferences(fb::Transaction& config, int from, int to);
    bool updateSystemRights();
    // OpenServerAccount for the person shown, with the success message;
    // nothing on an embedded installation.
    bool openAccount(int id);

    QFormLayout* general_ = nullptr;
    assets::FieldLinks* links_ = nullptr;
    QPointer<TPravaForm> rights_;
    QPointer<TfrmZapDef> defaults_;
    bool inRecordChange_ = false;
};

}  // namespace os::people
