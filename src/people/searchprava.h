#pragma once

#include <QString>

#include <utility>
#include <vector>

#include "db/rightsadmin.h"
#include "forms/prasearchform.h"

class QCheckBox;
class QLabel;
class QPushButton;

namespace os::db {
class SqlDataset;
}

namespace os::people {

// "Izbor ograničenja": the catalogue objects a person or group has no row
// for; the chosen one is added with the flags ticked below.
class TfrmSearchPrava : public forms::TpraSearchForm {
    Q_OBJECT

public:
    TfrmSearchPrava(QWidget* owner, int module, int holderId);

    // The catalogue objects of the program the holder has no row for.
    static std::vector<std::pair<int, QString>> missingObjects(db::DbContext& cx, int module, int holderId);

    // "Izaberi": the current object's default flags into the boxes below.
    void ChooseRow() override;
    // "Dodaj": adds the chosen object; true when it was added.
    bool addChosen();

    db::SqlDataset* qryTabela = nullptr;
    QCheckBox* chkLetter[5] = {};
    QPushButton* btnIzaberi = nullptr;
    QPushButton* btnDodaj = nullptr;
    QLabel* lblIzabrano = nullptr;

private:
    int module_;
    int holderId_;
    int chosen_ = -1;
};

}  // namespace os::people
