#pragma once

#include <QPointer>

#include "forms/pratabela.h"
#include "people/pravaform.h"
#include "people/zapedit.h"

class QCheckBox;
class QComboBox;
class QPushButton;

namespace os::db {
class SqlDataset;
}

namespace os::people {


// "Korisnici programa": every person, rights group and customer login of
// the installation and whether each may use this program; from here an
// administrator gives and takes that use, opens the rights, changes
// passwords and generates electronic signatures.
class TfrmZap : public forms::TpraTabela {
    Q_OBJECT

public:
    explicit TfrmZap(QWidget* owner = nullptr, forms::TCaller* caller = nullptr);
    ~TfrmZap() override;

    // From the main menu.
    static void open(QWidget* parent);

    bool OpenData() override;

    db::SqlDataset* qryTabela = nullptr;
    QCheckBox* chkSamoAktivni = nullptr;
    QComboBox* cobTip = nullptr;
    QPushButton* btnExec = nullptr;
    QAction* btnOmoguci = nullptr;
    QAction* btnPrava = nullptr;
    QAction* btnLozinka = nullptr;
    QAction* mnuElPotpis = nullptr;
    QAction* mnuSistemskaPrava = nullptr;
    QAction* mnuOtvoriNaloge = nullptr;

    // The commands, for the current row.
    void omoguci();
    void onemoguci();
    void prava(bool pressed);
    void izmenaLozinke();
    void generisiPotpis();
    void azurirajSistemskaPrava();
    void otvoriNaloge();
    bool systemRightsUpdated() const { return systemRightsUpdated_; }
    // "Detalji": one edit window, kept while the list lives; "Novi": a window for one new row.
    void detalji();
    void novi();
    TfrmZapEdit* editWindow() const { return edit_; }
    TPravaForm* rightsWindow() const { return rights_; }

private:
    int currentId() const;
    QString currentName() const;
    void rereadRow();
    void rowChanged();
    // UpdateSystemRights; success sets the flag.
    bool updateSystemRights();

    int module_ = 2;
    bool systemRightsUpdated_ = false;
    QPointer<TPravaForm> rights_;
    QPointer<TfrmZapEdit> edit_;
};

}  // namespace os::people
