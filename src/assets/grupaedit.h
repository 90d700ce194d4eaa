#pragma once

#include <QString>

#include "fb/value.h"
#include "forms/praedit.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace os::forms {
class DbGrid;
}

namespace os::assets {

class FieldLinks;

// "Podaci o grupi": one group with its subgroups, accounts, employees, tax
// depreciation group and the commands that act on the group's goods and
// assets.
class TfrmGrupaEdit : public forms::TpraEdit {
    Q_OBJECT

public:
    explicit TfrmGrupaEdit(QWidget* owner = nullptr, forms::TCaller* caller = nullptr);
    ~TfrmGrupaEdit() override;

    // Header.
    QLineEdit* edtGrupaId = nullptr;
    QLineEdit* edtNaziv = nullptr;
    QLineEdit* edtMarza = nullptr;
    QCheckBox* chkMozeProdaja = nullptr;
    QCheckBox* chkPrometZaBon = nullptr;
    QComboBox* cobNadredjena = nullptr;
    // Pages and their data.
    QButtonGroup* rgVrsta = nullptr;
    QPlainTextEdit* memUputstvo = nullptr;
    QWidget* tsPodgrupe = nullptr;
    QWidget* tsAnalitika = nullptr;
    QWidget* tsZaposleni = nullptr;
    QWidget* tsPorAmort = nullptr;
    QWidget* tsKasa = nullptr;
    QWidget* tsPrenos = nullptr;
    db::SqlDataset* qryPodgrupe = nullptr;
    db::SqlDataset* qryAnalitika = nullptr;
    db::SqlDataset* qryZaposleni = nullptr;
    forms::DbGrid* dbgPodgrupe = nullptr;
    forms::DbGrid* dbgAnalitika = nullptr;
    forms::DbGrid* dbgZaposleni = nullptr;
    QComboBox* cobPorAmort = nullptr;
    QCheckBox* chkKasa = nullptr;
    QComboBox* cobPrenos = nullptr;
    QPushButton* btnIzmeni = nullptr;
    QAction* mnuMarzaNula = nullptr;
    QAction* mnuMarzaSvi = nullptr;
    QAction* mnuKasa = nullptr;

    void DeleteRecord(const QString& question = {}) override;
    bool CanPost(db::Dataset* source) override;
    void AfterSave() override;
    void BeforeShowNew() override;

    // "Prenos na drugu grupu" to the group chosen in cobPrenos.
    void moveToChosenGroup();
    // "Upisi marzu u artikle...": onlyZero for "... samo artikli sa marzom 0".
    void writeMargin(bool onlyZero);
    // Reloads the parent-group and target lists for the group's kind.
    void loadGroupLists();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildHeader(QWidget* header);
    void buildPages();
    void detailEntered();
    void loadPage(int index);
    void gridCommand(int command);
    db::SqlDataset* pageDataset() const;
    QString groupId() const;
    QString groupName() const;
    int groupKind() const;

    FieldLinks* links_ = nullptr;
    fb::Value startTaxGroup_;
    QString startId_;
    bool reloadParentsAfterPost_ = false;
    int lastPage_ = 0;
    bool switchingPage_ = false;
};

}  // namespace os::assets
