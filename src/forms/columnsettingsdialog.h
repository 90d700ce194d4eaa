#pragma once

#include <QDialog>
#include <QPointer>

#include <vector>

#include "db/memdataset.h"

class QPushButton;

namespace os::forms {

class DbGrid;
class DbGridColumn;
class TVGridLayout;

// "Podesavanje kolona u tabeli": titles, visibility and widths of one grid's
// columns, one in-memory row per column. "Default" brings back the designed
// values: given the grid's keeper, it finds each column's designed values by
// its field name and puts the rows back into the designed order; without a
// keeper it reads the current default layout by position.
//
// editColumns() is the whole round: fill the rows, show the dialog, apply on
// OK; the stores learn the changes from the keeper when the window closes.
class TdlgPodesTabele : public QDialog {
    Q_OBJECT

public:
    TdlgPodesTabele(DbGrid* grid, TVGridLayout* keeper = nullptr, QWidget* parent = nullptr);
    ~TdlgPodesTabele() override;

    // Fills the rows from the grid (done by the constructor).
    void fillRows();
    // The "Default" button.
    void restoreDefaults();
    // Applies the rows to the grid (done on OK by editColumns).
    void applyRows();

    db::MemDataset& rows() { return rows_; }
    DbGrid* rowsGrid() const { return dbgKolone_; }
    QPushButton* btnOK = nullptr;
    QPushButton* btnDefault = nullptr;

    // Shows the dialog modally for the grid; true when OK applied the rows.
    static bool editColumns(DbGrid* grid, TVGridLayout* keeper, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QPointer<DbGrid> grid_;
    QPointer<TVGridLayout> keeper_;
    db::MemDataset rows_;
    DbGrid* dbgKolone_ = nullptr;
    // The grid's columns when the rows were filled; a row's KOLONA indexes it.
    std::vector<DbGridColumn*> columns_;
};

}  // namespace os::forms
