#pragma once

#include <QPointer>

#include "forms/prasearchform.h"

class QCheckBox;
class QPushButton;

namespace os::db {
class SqlDataset;
}

namespace os::registers {

class TfrmPPEdit;

// "Izbor poslovnog partnera": picks a business partner, once per bank
// account while the accounts are shown.
class TfrmSearchPP : public forms::TpraSearchForm {
    Q_OBJECT

public:
    explicit TfrmSearchPP(QWidget* owner = nullptr, forms::TCaller* caller = nullptr);
    ~TfrmSearchPP() override;

    db::SqlDataset* qryTabela = nullptr;
    QCheckBox* chkSamoAktivni = nullptr;
    QCheckBox* chkTekuciRacuni = nullptr;
    QPushButton* btnFiltriraj = nullptr;
    QAction* mnuDodajSve = nullptr;

    // What the caller reads after OK.
    std::int64_t chosenPPID = 0;
    QString chosenNaziv;
    QString chosenTekuciRacun;
    bool addAll = false;

    bool OpenData() override;
    void ChooseRow() override;

    // Picks a partner modally; nothing when cancelled.
    static std::optional<std::int64_t> pick(QWidget* parent);

private:
    void newPartner();
    void partnerDetail();
    void deletePartner();
    void addAllPartners();

    QPointer<TfrmPPEdit> detail_;
};

}  // namespace os::registers
