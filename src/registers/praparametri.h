#pragma once

#include <QDialog>
#include <QPointer>
#include <QStringList>

#include <memory>
#include <vector>

#include "registers/core/parameterrules.h"

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QTabWidget;
class QTableWidget;
class QTableWidgetItem;
class QToolBar;
class QWidget;

namespace os::db {
class Dataset;
class SqlDataset;
}

namespace os::forms {
class DbGrid;
}

namespace os::registers {

// "Podešavanje parametara...": the parameters of the working database in one
// grid, the company with its bank accounts and the currencies with their
// rates, all under one toolbar that acts on the active data source.
class TpraParametri : public QDialog {
    Q_OBJECT

public:
    explicit TpraParametri(QWidget* parent = nullptr);
    ~TpraParametri() override;

    // Grid columns.
    enum Column { ColOpis = 0, ColVrednost = 1, ColRedosled = 2, ColNaziv = 3, ColGrupa = 4 };

    QTabWidget* pages() const { return pagParametri; }
    QTableWidget* parameterGrid() const { return asgParametri; }
    QListWidget* groupList() const { return lbGrupeParametara; }
    QLineEdit* filterEdit() const { return edtFiltriraj; }
    bool paramsModified() const { return ParamsModified; }
    int syncObjectId() const { return SyncObjectId; }
    db::Dataset* activeDataset() const { return ActiveSource; }
    QWidget* companyTab() const { return TabFirma; }
    QTabWidget* companyPages() const { return pagFirma; }
    QWidget* accountsTab() const { return tabRacuni; }
    db::SqlDataset* company() const { return qryFirma; }
    db::SqlDataset* accounts() const { return qryRacuni; }
    forms::DbGrid* accountsGrid() const { return dbgRacuni; }
    QWidget* ratesTab() const { return tabKursnaLista; }
    db::SqlDataset* currencies() const { return qryValute; }
    db::SqlDataset* rates() const { return qryKursevi; }

    // The grid row of a parameter, -1 when it is not shown.
    int rowOf(const QString& name) const;
    // The stored form of a shown value (the real value of a password).
    QString storedValue(int row) const;
    // Puts a value into a cell as the user would (marks the change).
    void setShownValue(int row, const QString& shown);

    // Commands.
    void LoadParameters(bool newQuery);
    bool SaveParameters();
    void btnSaveClick();
    void btnCancelClick();
    void btnNewClick();
    void btnDeleteClick();
    void btnRefreshClick();
    // Field choice of "qr_dekl_2" on a row: toggles one field.
    void ChooseField(int row, const QString& field);
    // The password dialog for a row's value.
    void ChangePassword(int row);
    // The rate download of a list type (1, 2 or 3).
    void DownloadRates(int listType);

    // Frame operations a descendant may change.
    virtual bool SaveChanges(bool silent);
    virtual bool CanPost(db::Dataset* source);
    virtual void AfterSave() {}
    virtual void CancelChanges();
    virtual void AfterRequery() {}
    virtual void RefreshButtons();
    virtual bool OpenData() { return true; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

    // Makes a source and its grid the ones the toolbar acts on.
    void activate(db::Dataset* source, forms::DbGrid* grid, int syncObject);
    virtual void tabChanged();
    // Entering a grid by a click saves the active source first, then makes
    // the grid's source the active one under its branch object.
    void enterOnClick(forms::DbGrid* grid, db::Dataset* source, int syncObject);
    // The text a running error is shown with.
    static void showError(const QString& text);

    QTabWidget* pagParametri = nullptr;
    QToolBar* TBXToolbar2 = nullptr;
    QLabel* panels_[3] = {};

    db::Dataset* ActiveSource = nullptr;
    forms::DbGrid* ActiveGrid = nullptr;
    int SyncObjectId = 9999;
    int RightsObjectId = 100000;
    bool ParamsModified = false;
    const QStringList ParamToolbarItems{"btnRefresh", "btnSave", "btnCancel", "btnAkcije", "btnClose"};
    QStringList SortOrigins, SortFields;

private:
    void buildToolbar();
    void buildParameterTab();
    void buildCompanyTab();
    void buildRatesTab();
    void setModified(bool on);
    void fillGrid();
    void addGridRow(const ParameterRow& r);
    void cellChanged(QTableWidgetItem* item);
    void hideToolbarItemsExcept(const QStringList& names);
    void showToolbarItemsExcept(const QString& name);
    void fillSortList();
    void applySort();
    void quickSearch();
    void showCount();
    void openAccounts();
    void openRates();
    void companyFieldEdited();
    void loadCompanyFields();
    // A company choice over a register, bound to its column.
    QComboBox* makeCompanyLookup(QWidget* parent, const char* column, const char* sql, const char* emptyText,
                                 const char* emptyValue);
    static int lookupIndex(QComboBox* box, const QString& key);
    bool postActive();
    bool deleteActive();

    // The parameter tab.
    QWidget* tabParametri = nullptr;
    QTableWidget* asgParametri = nullptr;
    QListWidget* lbGrupeParametara = nullptr;
    QLineEdit* edtFiltriraj = nullptr;
    std::vector<ParameterRow> rows_;
    bool filling_ = false;
    int module_ = 2;
    QString companyName_;
    int customer_ = 0;

    // The company tab.
    QWidget* TabFirma = nullptr;
    QTabWidget* pagFirma = nullptr;
    QWidget* tabOpsti = nullptr;
    QWidget* tabRacuni = nullptr;
    db::SqlDataset* qryFirma = nullptr;
    db::SqlDataset* qryRacuni = nullptr;
    forms::DbGrid* dbgRacuni = nullptr;
    QList<QWidget*> companyEdits_;
    bool loadingCompany_ = false;
    struct AccountEdit;
    std::unique_ptr<AccountEdit> accountEdit_;

    // The currencies tab.
    QWidget* tabKursnaLista = nullptr;
    db::SqlDataset* qryValute = nullptr;
    db::SqlDataset* qryKursevi = nullptr;
    forms::DbGrid* dbgValute = nullptr;
    forms::DbGrid* dbgKursevi = nullptr;
    QString currentCurrency_;

    QComboBox* cboSort = nullptr;
    QLineEdit* edtTrazi = nullptr;
    QMenu* ppmTabela = nullptr;

    friend class TParametri;
};

}  // namespace os::registers
