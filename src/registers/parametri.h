#pragma once

#include "registers/praparametri.h"

namespace os::registers {

// "Parametri": the parameters window of this program, with the
// organisational units, their cost centres and the locations of assets.
class TParametri : public TpraParametri {
    Q_OBJECT

public:
    explicit TParametri(QWidget* parent = nullptr);

    // The menu's opener: after the right to view, modal.
    static void open(QWidget* parent);

    QWidget* unitsTab() const { return tabOJ; }
    db::SqlDataset* units() const { return qryOJ; }
    db::SqlDataset* costCentres() const { return qryMT; }
    db::SqlDataset* locations() const { return qryLokacije; }

protected:
    void tabChanged() override;

private:
    void openMembers();

    QWidget* tabOJ = nullptr;
    db::SqlDataset* qryOJ = nullptr;
    db::SqlDataset* qryMT = nullptr;
    db::SqlDataset* qryLokacije = nullptr;
    forms::DbGrid* dbgOJ = nullptr;
    forms::DbGrid* dbgMT = nullptr;
    forms::DbGrid* dbgLokacije = nullptr;
    QString currentUnit_;
    QString oldUnit_;        // the unit's id before its edit
    QString oldCostCentre_;  // the cost centre's id before its edit
    bool renameCostCentre_ = false;
};

}  // namespace os::registers
