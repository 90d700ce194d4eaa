#pragma once

#include <QPointer>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

#include "assets/core/inventorynumber.h"
#include "forms/praedit.h"
#include "forms/pratabela.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QToolButton;

namespace os::assets {

// The asset edit window "Osnovno sredstvo". Current values (quantity,
// values, flags, the last document) are only shown: the card walk writes
// them. A new asset gets its inventory number as the parameter "newib" says.
class TfrmOsEdit : public forms::TpraEdit {
    Q_OBJECT

public:
    // The form takes ownership of caller.
    explicit TfrmOsEdit(QWidget* owner = nullptr, forms::TCaller* caller = nullptr);
    ~TfrmOsEdit() override;

    // "Novi" of a list of assets (the asset list, the picker): a new asset,
    // the list brought up to date after the save.
    static void NewFromList(forms::TpraTabela& list, db::Dataset* assets);
    // "Detalji" of a list of assets: the window kept in `kept`, made once for
    // the list's current asset.
    static void DetailFromList(forms::TpraTabela& list, db::Dataset* assets, QPointer<TfrmOsEdit>& kept);

    // ---- Controls ----
    QLineEdit* edtIB = nullptr;
    QLineEdit* edtNaziv = nullptr;
    QComboBox* cobAMG = nullptr;
    QComboBox* cobAMGP = nullptr;
    QComboBox* cobGrupa = nullptr;
    QComboBox* cobPodgrupa = nullptr;
    QComboBox* cobOrgJed = nullptr;
    QComboBox* cobLokacija = nullptr;
    QComboBox* cobOdgovLice = nullptr;
    QComboBox* cobDobavljac = nullptr;
    QToolButton* sbDobavljac = nullptr;
    QLineEdit* edtNap = nullptr;
    QLineEdit* edtTK = nullptr;
    QLineEdit* edtDatNab = nullptr;
    QCheckBox* chkAmortizovan = nullptr;
    QCheckBox* chkRashodovan = nullptr;
    QAction* mnuIzmenaIB = nullptr;  // "Izmena Inv. broja"

    NewIbMode newIbMode() const { return mode_; }

    // The group and subgroup boxes closing up on a choice.
    void cobGrupaCloseUp();
    void cobPodgrupaCloseUp();
    void cobOrgJedCloseUp();

    bool SaveChanges(bool silent) override;
    void AfterSave() override;
    void BeforeShowNew() override;
    void DeleteRecord(const QString& question = {}) override;

private:
    void bindControls();
    void showValues();
    void setField(const QString& name, const fb::Value& value);
    bool beginEdit();
    void chooseSupplier();
    void updateIbState();
    void loadDependentLists();
    // Gives the next number of the mode's scope; at least `atLeast` when
    // given (a save that failed on the key). False when none was given.
    bool assignNumber(std::optional<std::int64_t> atLeast = std::nullopt);
    void takeGroupTaxGroup(bool tell);

    NewIbMode mode_ = NewIbMode::Never;
    bool autoNumbered_ = false;  // IB holds a number the window gave
    bool numberFailed_ = false;  // the user types the number
    bool showing_ = false;
    std::vector<std::pair<QString, QWidget*>> bindings_;
};

}  // namespace os::assets
