/*
 * Declares the partner editor, a TpraEdit window that exposes its widgets, account dataset, grid
 * and actions as public pointers, all starting as nullptr. It overrides posting and deleting and
 * offers the commands as public methods. Privately it keeps the comment window, the field links
 * and a few flags of edit state.
 */
#pragma once

#include <QPointer>

#include "forms/praedit.h"

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QToolButton;

namespace os::assets {
class FieldLinks;
}
namespace os::forms {
class DbGrid;
}

namespace os::registers {

// "Podaci o poslovnom partneru": one business partner (PARTNER) with its
// bank accounts, the checks before it is stored or deleted, and the firm's
// data from the central bank's company register.
class TPraPPEdit : public forms::TpraEdit {
    Q_OBJECT

public:
    // The partner search window uses this same value as its RightsObjectId, so both windows are
    // governed by one rights object.
    static constexpr int kRights = 20000;

    explicit TPraPPEdit(QWidget* owner = nullptr, forms::TCaller* caller = nullptr);
    ~TPraPPEdit() override;

    QLineEdit* edtPPID = nullptr;
    QLineEdit* edtNaziv = nullptr;
    QToolButton* imgPol = nullptr;
    QLineEdit* edtAdresa = nullptr;
    QLineEdit* edtPosta = nullptr;
    QComboBox* cobMesto = nullptr;
    QToolButton* sbNovoMesto = nullptr;
    QComboBox* cobOpstina = nullptr;
    QComboBox* cobDrzava = nullptr;
    QLineEdit* edtTelefon = nullptr;
    QLineEdit* edtMobilni = nullptr;
    QLineEdit* edtFax = nullptr;
    QLineEdit* edtEmail = nullptr;
    QLineEdit* edtKontakt = nullptr;
    QLabel* lblPIB = nullptr;
    QLineEdit* edtPIB = nullptr;
    QLineEdit* edtMBroj = nullptr;
    QLineEdit* edtRBroj = nullptr;
    QLineEdit* edtSDel = nullptr;
    QComboBox* cobDrzavljanstvo = nullptr;
    QCheckBox* chkPDVO = nullptr;
    QCheckBox* chkPoljoprivrednik = nullptr;
    QCheckBox* chkAktivan = nullptr;
    QLineEdit* edtNazivZaStampu = nullptr;
    QListWidget* clbKategorija = nullptr;
    QLabel* lblPripada = nullptr;
    QComboBox* cobPripada = nullptr;
    QComboBox* cobReferent = nullptr;
    QComboBox* cobPristupniNivo = nullptr;
    QWidget* tsRacun = nullptr;
    db::SqlDataset* qryRacun = nullptr;
    forms::DbGrid* dbgRacun = nullptr;
    QAction* mnuIzmenaPIBa = nullptr;
    QAction* mnuProveriPIB = nullptr;
    QAction* mnuNBS = nullptr;
    QAction* mnuBrisiRacun = nullptr;
    QAction* mnuIzmene = nullptr;
    // "Prikazi komentar" (ticked while the comment window is open) and
    // "Komentar" (pressed when the partner has a comment).
    QAction* mnuKomentar = nullptr;
    QAction* btnKomentar = nullptr;
    // Returns the raw pointer held by comment_, which is nullptr while no comment window exists or
    // after it has been destroyed.
    QWidget* commentWindow() const { return comment_.data(); }

    // Overrides the base check that runs before a dataset is posted; returning false stops the
    // post.
    bool CanPost(db::Dataset* source) override;
    // An empty question is the default, so callers may omit it.
    void DeleteRecord(const QString& question = {}) override;

    // The commands, callable from tests.
    void imgPolClick();
    void categoryTicked();
    void izmenaPIBa();
    void proveriPIB();
    void podaciIzNBS();
    void dodajMesto();
    void brisiRacun();

private:
    void showComment(bool on);
    void showCommentState();
    // A QPointer, so it resets itself to null when the comment window is deleted and a stale
    // window is never reused.
    QPointer<QWidget> comment_;

    void buildGeneralPage();
    void buildAccountsPage();
    void loadLists();
    void loadPlaces();
    void loadParents();
    void recordChanged();
    void stateChanged();
    void showPersonKind();
    void showHeadControls();
    void showCategories();
    void openAccounts();
    int pol() const;
    bool isHead() const;

    assets::FieldLinks* links_ = nullptr;
    QFormLayout* headForm_ = nullptr;
    // Holds the PIB value as it was when editing started.
    QString pibWhenEditBegan_;
    // Starts false on every new editor.
    bool pibUnlocked_ = false;
    bool showingCategories_ = false;
};

}  // namespace os::registers
