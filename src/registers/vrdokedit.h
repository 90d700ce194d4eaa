#pragma once

#include <QPointer>

#include "forms/praedit.h"
#include "registers/statusdokedit.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;

namespace os::assets {
class FieldLinks;
}
namespace os::forms {
class DbGrid;
}

namespace os::registers {


// "Podaci o vrsti dokumenta": one document kind (VRSTADOK) with the pages of
// its dependent tables.
class TfrmVrDokEdit : public forms::TpraEdit {
    Q_OBJECT

public:
    explicit TfrmVrDokEdit(QWidget* owner = nullptr, forms::TCaller* caller = nullptr);
    ~TfrmVrDokEdit() override;

    // ---- "Opsti podaci" ----
    QLineEdit* edtVrDok = nullptr;
    QLineEdit* edtNazivDok = nullptr;
    QLineEdit* edtPoslednji = nullptr;
    QComboBox* cobModul = nullptr;
    QComboBox* cobVrsta = nullptr;
    QComboBox* cobIO = nullptr;
    QCheckBox* chkImaKarticu = nullptr;
    QComboBox* cobMagacin = nullptr;
    QComboBox* cobRefMag = nullptr;
    QComboBox* cobVrstaKnjiz = nullptr;
    QCheckBox* chkAutoKnjiz = nullptr;
    QCheckBox* chkDefiniseCenu = nullptr;
    QCheckBox* chkUvekSrediKart = nullptr;
    QCheckBox* chkExpImp = nullptr;
    QLineEdit* edtOpsegOd = nullptr;
    QLineEdit* edtOpsegDo = nullptr;
    QComboBox* cobVaziOdmah = nullptr;
    QComboBox* cobImaPPKarticu = nullptr;

    // ---- "Unos i prikaz" ----
    QWidget* tsUnos = nullptr;
    QComboBox* cobSviMagacini = nullptr;
    QCheckBox* chkSamoDanas = nullptr;
    QCheckBox* chkKljucMenjaDatum = nullptr;
    QCheckBox* chkFlagable = nullptr;
    QCheckBox* chkIzmenaMenjaDatum = nullptr;
    QCheckBox* chkBezNule = nullptr;
    QCheckBox* chkDupliranjeIntBr = nullptr;
    QComboBox* cobDatumVuz = nullptr;
    QComboBox* cobDupliranjeStavki = nullptr;
    QComboBox* cobDokRefId = nullptr;
    QLabel* lblPeriodSnimanja = nullptr;
    QComboBox* cobPeriodSnimanja = nullptr;
    QCheckBox* chkObavezanKonto = nullptr;
    QCheckBox* chkRbStavke = nullptr;
    QCheckBox* chkLockOnlyTo92 = nullptr;

    // ---- Pages over the kind's rows ----
    QWidget* tsIntBroj = nullptr;
    QWidget* tsMagParam = nullptr;
    QWidget* tsStatusi = nullptr;
    QWidget* tsPrava = nullptr;
    QWidget* tsNamene = nullptr;
    QWidget* tsKomentari = nullptr;
    db::SqlDataset* qryIntBroj = nullptr;
    db::SqlDataset* qryMagParam = nullptr;
    db::SqlDataset* qryStatusi = nullptr;
    db::SqlDataset* qryPrava = nullptr;
    db::SqlDataset* qryNamene = nullptr;
    db::SqlDataset* qryKomentari = nullptr;
    forms::DbGrid* dbgIntBroj = nullptr;
    forms::DbGrid* dbgMagParam = nullptr;
    forms::DbGrid* dbgStatusi = nullptr;
    forms::DbGrid* dbgPrava = nullptr;
    forms::DbGrid* dbgNamene = nullptr;
    forms::DbGrid* dbgKomentari = nullptr;
    QLabel* lblDuzinaIntBroja = nullptr;

    // ---- "Stampa" (columns of the kind itself) ----
    QWidget* tsStampa = nullptr;
    QComboBox* cobStampa = nullptr;  // stored reports, read-only
    QComboBox* cobIzvestajDok = nullptr;
    QComboBox* cobIzvestajStav = nullptr;
    QLineEdit* edtCustStampa = nullptr;  // the customer's own report chosen for each
    QLineEdit* edtCustIzvestajDok = nullptr;
    QLineEdit* edtCustIzvestajStav = nullptr;
    QPushButton* btnIzborDrugog = nullptr;
    QLineEdit* edtOrderZaStampu = nullptr;
    QLineEdit* edtTekst = nullptr;
    QMenu* ppmTekst = nullptr;
    QCheckBox* chkStampaSpecPro = nullptr;
    QComboBox* cobStampaStorno = nullptr;
    QLineEdit* edtLogo = nullptr;
    QPushButton* btnLogo = nullptr;
    QCheckBox* chkLogoPrint = nullptr;
    QCheckBox* chkLogoStretch = nullptr;
    QLineEdit* edtKepuNuid = nullptr;
    QMenu* ppmKepu = nullptr;

    // ---- "Specijalna stampa", "Sablon dokumenti", "Poruke klijentima", "POPDV" ----
    QWidget* tsSpecStampa = nullptr;
    QWidget* tsSablon = nullptr;
    QWidget* tsPoruke = nullptr;
    QWidget* tsPopdv = nullptr;
    db::SqlDataset* qrySpecStampa = nullptr;
    db::SqlDataset* qrySablon = nullptr;
    db::SqlDataset* qryPoruke = nullptr;
    db::SqlDataset* qryPopdv = nullptr;
    forms::DbGrid* dbgSpecStampa = nullptr;
    forms::DbGrid* dbgSablon = nullptr;
    forms::DbGrid* dbgPoruke = nullptr;
    forms::DbGrid* dbgPopdv = nullptr;
    QPushButton* btnPomeriGore = nullptr;
    QPushButton* btnPomeriDole = nullptr;

    // ---- Partner panel of "Namene" (kind 165) ----
    QWidget* pnlPartneri = nullptr;
    QComboBox* cobFakturaPP = nullptr;
    QComboBox* cobCeneUslugaPP = nullptr;
    QComboBox* cobCeneDelovaPP = nullptr;
    QPushButton* btnNoviFakturaPP = nullptr;

    // Pop-up menu of the pages.
    QMenu* ppmStrane = nullptr;
    QAction* mnuNoviRed = nullptr;
    QAction* mnuDetaljiRed = nullptr;
    QAction* mnuSnimiRed = nullptr;
    QAction* mnuOdustaniRed = nullptr;
    QAction* mnuBrisiRed = nullptr;
    QAction* mnuDodajSvaPrava = nullptr;
    QAction* mnuObrisiSvaPrava = nullptr;
    // "Akcije" while "Statusi" is active.
    QAction* mnuDodajStatusSvima = nullptr;
    QAction* mnuObrisiStatusSvima = nullptr;
    QAction* mnuIzmene = nullptr;

    bool CanPost(db::Dataset* source) override;

    // The page step: shows the active page's data and controls.
    void PageStep();
    // The commands of the pop-up menu, on the active page.
    void pageNew();
    void pageDetails();
    void pagePost();
    void pageCancel();
    void pageDelete();
    void addAllWarehouseRights();
    void deleteAllWarehouseRights();
    void addStatusToAll();
    void deleteStatusFromAll();
    // The status window on the current status, or on a new one.
    void openStatus(bool newStatus);
    TfrmStatusDokEdit* statusWindow() const { return status_.data(); }

    // "Stampa": the logo file, the text macros, the payment methods of KEPU_NUID.
    void setLogoFile(const QString& path);
    void appendTextMacro(const QString& macro);
    void addPaymentMethod(int nuid);
    void clearPaymentMethods();
    // "Izbor drugog izvestaja...": the custom-report administration for this kind.
    void chooseOtherReport();
    // "Sablon dokumenti": the template file of the current row; "Poruke
    // klijentima": the message text of the current row. Both post the row.
    void setTemplateFile(const QString& path);
    void setClientMessage(const QString& text);
    // "POPDV": "Pomeri na gore" (-5) and "Pomeri na dole" (+5).
    void movePopdv(int step);
    // "Namene": the partner of one look-up chosen by the partner search, the
    // partner window on it, and a new partner to invoice.
    void pickPartner(QComboBox* lookup);
    void showPartner(QComboBox* lookup);
    void newInvoicePartner();

    // The kind shown (VRDOK), -1 before a record is read.
    int kind() const;

    // Registers the menu items and lets the document windows show their kind.
    static void install();
    // The window over every kind, modal; on the "Statusi" page when statuses.
    static void openAllKinds(QWidget* parent, bool statuses);

private:
    void buildGeneralPage();
    void buildEntryPage();
    void buildRowPages();
    void buildPrintPage();
    void buildMorePages();
    void buildPartnerPanel();
    void reloadReportLists();
    void reloadCustomReports();
    void reloadPurposeChoices();
    void reloadPartners();
    void editClientMessage();
    void chooseTemplateFile();
    void applyKindControls();
    void applyUserLimits();
    void checkInternalNumberLength();
    db::SqlDataset* activePageDataset() const;
    void reopenPage(db::SqlDataset* ds);
    std::vector<std::pair<int, QString>> employees() const;

    assets::FieldLinks* links_ = nullptr;
    assets::FieldLinks* purposeLinks_ = nullptr;
    QPointer<TfrmStatusDokEdit> status_;
    bool vaziChanged_ = false;
    bool loadingKind_ = false;
    int deletedRightUser_ = -1;
};

}  // namespace os::registers
