#pragma once

#include <QMainWindow>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

#include "db/dataset.h"
#include "db/sqlbuilder.h"
#include "forms/caller.h"

class QAction;
class QComboBox;
class QDockWidget;
class QLabel;
class QLineEdit;
class QMenu;
class QSpinBox;
class QStatusBar;
class QToolBar;
class QToolButton;
class QVBoxLayout;

namespace os::db {
class SqlDataset;
struct DbContext;
}  // namespace os::db

namespace os::forms {

class ActionToolbar;
class DbGrid;
class TVGridLayout;

// Column definitions handed to ApplyColumnDefs: three parallel lists.
struct ColumnDefs {
    QStringList names;    // upper-case field names
    QStringList titles;
    QStringList origins;
};

// The named components of the list form, in one place. Their names are the
// historic ones: stored grid layouts and settings are keyed by them.
struct TpraTabelaComponents {
    DbGrid* dbgTabela = nullptr;
    TVGridLayout* glTabela = nullptr;
    QStatusBar* StatusBar = nullptr;
    QLabel* statusPanels[4] = {};
    QToolBar* TBXToolbar1 = nullptr;
    QToolBar* TBXToolbar2 = nullptr;
    QComboBox* cboSort = nullptr;
    QAction* cboSortAction = nullptr;  // the sort box's place on the toolbar
    QAction* btnAscDesc = nullptr;
    QAction* btnFirst = nullptr;
    QAction* btnPrior = nullptr;
    QLineEdit* edtTrazi = nullptr;
    QAction* edtTraziAction = nullptr;  // the search box's place on the toolbar
    QAction* btnNext = nullptr;
    QAction* btnLast = nullptr;
    QAction* btnRefresh = nullptr;
    QAction* btnRefreshAll = nullptr;
    QAction* chkAllTxt = nullptr;
    QAction* chkFilterTxt = nullptr;
    QAction* btnNew = nullptr;
    QAction* btnDelete = nullptr;
    QAction* btnSave = nullptr;
    QAction* btnCancel = nullptr;
    QAction* btnDetail = nullptr;
    QAction* btnAkcije = nullptr;
    QMenu* mnuAkcijeMenu = nullptr;  // the "Akcije" submenu
    QAction* btnPrint = nullptr;
    QMenu* mnuPrintMenu = nullptr;   // the "Štampa" submenu; descendants fill it
    QAction* btnClose = nullptr;
    QDockWidget* tbxFilter = nullptr;
    QDockWidget* twTrazi = nullptr;
    QDockWidget* twFindReplace = nullptr;
    QMenu* ppmTabela = nullptr;

    // Popup twins and data commands.
    QAction* mnuNew = nullptr;
    QAction* mnuDelete = nullptr;
    QAction* mnuSave = nullptr;
    QAction* mnuCancel = nullptr;
    QAction* mnuDetail = nullptr;
    QAction* mnuAkcije = nullptr;
    QAction* mnuFind = nullptr;
    QAction* mnuSort = nullptr;
    QAction* mnuStampa = nullptr;
    QAction* mnuPrebaci = nullptr;
    QAction* mnuToExcel = nullptr;
    QAction* mnuAddToMail = nullptr;
    QAction* mnuObrisiObelezene = nullptr;
    QAction* mnuFirst = nullptr;
    QAction* mnuPrior = nullptr;
    QAction* mnuNext = nullptr;
    QAction* mnuLast = nullptr;
    QAction* mnuRefresh = nullptr;
    QAction* mnuRehreshAll = nullptr;
    QAction* mnuAllTxt = nullptr;
    QAction* mnuFilterTxt = nullptr;
    QAction* mnuPodesavanjeKolona = nullptr;
    // Under "Akcije".
    QAction* mnuZajednickeAkcije = nullptr;
    QAction* mnuPrikaziFilter = nullptr;
    QAction* mnuPamtiFilter = nullptr;
    QAction* mnuPamtiSort = nullptr;
    QAction* mnuPrikaziRecNo = nullptr;
    QAction* mnuUBoji = nullptr;
    QSpinBox* seVisinaReda = nullptr;
    QAction* mnuShowHor = nullptr;
    QAction* mnuShowVer = nullptr;
    QAction* mnuMailTo = nullptr;
    QAction* mnuAdvSearch = nullptr;
    QAction* mnuFindReplace = nullptr;
    QAction* mnuOdmahTrazi = nullptr;
    QAction* mnuUvekGore = nullptr;
    QAction* mnuFullScreen = nullptr;
    QAction* mnuMultiSelect = nullptr;
    QAction* mnuDelReg = nullptr;
    QMenu* mnuPodesavanjeAkcija = nullptr;
    QMenu* mnuTabelaReopen = nullptr;
};

// The list form every browse window derives from: one dataset in a grid,
// the toolbars and popup menu every list offers (sort, search, filter,
// navigation, save and cancel of grid edits, delete, record count, export,
// e-mail, printing, colours, row height, grid lines, stay on top, full-grid
// mode) and the per-user memory of those choices.
//
// Descendants attach their dataset with setDataset(), add their filter
// controls to filterPanel(), connect btnNew / btnDelete and the print menu,
// give btnDetail a handler (setDetailHandler), set their section name and
// rights numbers, and override the virtual operations below.
class TpraTabela : public QMainWindow, public TpraTabelaComponents {
    Q_OBJECT

public:
    using Components = TpraTabelaComponents;
    // Sort direction tags (the images of btnAscDesc).
    static constexpr int kAscending = 82;
    static constexpr int kDescending = 81;
    static constexpr int kNoRights = -999999;
    static constexpr int kNoSyncCheck = 9999;

    // The form takes ownership of caller.
    explicit TpraTabela(QWidget* owner = nullptr, TCaller* caller = nullptr);
    ~TpraTabela() override;

    // Shows the form modally and returns when it has closed.
    int exec();

    // Section of the per-user settings ("Tabela" in the base form); set it
    // before the settings are read, i.e. in the descendant's constructor
    // before calling loadSettings().
    QString sectionName = QStringLiteral("Tabela");
    // The per-user settings key of this form.
    QString settingsKey() const;
    // Reads the settings read at creation (creation steps 6 to 8); the base
    // constructor runs it with "Tabela", descendants that change the section
    // run it again.
    void loadSettings();

    // ---- Data ----
    db::Dataset* dsTabela() const { return dataset_; }
    void setDataset(db::Dataset* dataset);
    // What list operations act on (a two-grid descendant switches them).
    db::Dataset* ActiveSource = nullptr;
    DbGrid* ActiveGrid = nullptr;
    // The SQL dataset behind ActiveSource, nullptr for memory datasets.
    db::SqlDataset* activeSql() const;

    // Where descendants put their filter controls (inside tbxFilter).
    QWidget* filterPanel() const { return filterPanel_; }
    QVBoxLayout* filterLayout() const { return filterLayout_; }

    // ---- State ----
    std::unique_ptr<TCaller> Caller;
    QStringList SortOrigins;
    QStringList SortFields;
    int SyncObjectId = kNoSyncCheck;
    int RightsObjectId = kNoRights;
    int ExportRightsObjectId = kNoRights;
    int MailRightsObjectId = kNoRights;
    QString BaseSelectSql;
    QString AdvSearchBaseSql;
    QString StripChars;
    QString MailAddress;
    QString FilterFile;
    bool LastSearchFound = false;
    bool ResetLayoutOnClose = false;
    // The text filter in force, kept apart from the caption's mark so that a
    // sort change neither loses it nor leaves it impossible to remove.
    struct TextFilterState {
        bool active = false;
        QString text;
        QString fieldList;
        bool caseSensitive = false;
        // The statement the filter set; another statement means the list
        // was rebuilt since and no longer carries the condition.
        QString filteredSql;
    };
    TextFilterState textFilter;
    // Fresh data (OpenData) drop a text filter in force: its statement is
    // put back unfiltered, the mark and the tick go.
    void dropTextFilter();
    db::TUslov Condition;

    // ---- Virtual operations ----
    virtual void RefreshButtons();
    virtual bool FindNext(const QString& text, bool allTextFields);
    virtual void CancelChanges();
    virtual bool CanPost(db::Dataset* source);
    virtual bool SaveChanges(bool silent);
    virtual void AfterSave(int how);
    virtual void ApplyColumnDefs(DbGrid* grid, const ColumnDefs& defs);
    virtual QStringList PrepareFilterValues(const QStringList& lines);
    virtual bool OpenData();
    virtual bool FillSortList();
    // The sort list from the visible data columns of a grid.
    bool fillSortListFrom(DbGrid* grid);

    // ---- Operations for descendants ----
    void SetSortIndex(int index);
    int sortIndex() const;
    int sortTag() const { return sortTag_; }
    void DeleteCurrent(const QString& question = {});
    // Deletes every marked row of the active grid, asking first.
    void DeleteMarked();
    void ApplyTextFilter(const QString& text, const QStringList& fields = {});
    void UpdateRecordCount();
    void ApplySort();
    // Export and e-mail go through the windows that own them; without the
    // hooks (a program without those windows) their commands are hidden.
    struct ExportRequest {
        TpraTabela* form = nullptr;
        bool toScreen = true;
        QString fileName;
        bool straightToFile = false;
    };
    // Returns the file written, empty when nothing was.
    using ExportHook = std::function<QString(const ExportRequest&)>;
    using MailHook = std::function<void(TpraTabela* form, const QString& address, const QString& attachment)>;
    static void setExportHook(ExportHook hook);
    static void setMailHook(MailHook hook);
    QString ExportData(bool toScreen, const QString& fileName, bool straightToFile);
    // The btnDetail handler; btnDetail and mnuDetail show only when there is one.
    void setDetailHandler(std::function<void()> handler);
    bool hasDetailHandler() const { return static_cast<bool>(detailHandler_); }
    // Lines of the filter controls ("name@visible@value", see the filter
    // file) and applying them back.
    virtual QStringList CollectFilterValues() const;
    virtual void LoadFilterValues(const QStringList& lines);
    // Gives filter controls holding a value the tooltip colour.
    void MarkFilterControls();
    // Deletes the stored column layout of this form's grids; true when done.
    bool DeleteStoredLayout();

    // Rights and branch checks (nothing to check without a data module).
    bool hasRightSilently(int object, char letter) const;
    bool checkRight(int object, char letter, const QString& message) const;
    bool branchAllows(bool showMessage) const;

    // Placement of a tool window under the settings prefix ("Filter",
    // "twTrazi"): floating state, dock, position and size.
    void storeDockPlacement(QDockWidget* dock, const QString& prefix) const;
    void restoreDockPlacement(QDockWidget* dock, const QString& prefix);

    // Texts of the status panels (tests and descendants read them).
    QString panelText(int panel) const;

    // The first sort on showing.
    void showEvent(QShowEvent* event) override;

signals:
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // Stores the settings written at closing (close steps 1 to 6).
    void storeSettings();
    // Runs before the first showing's steps; descendants may open their data.
    bool firstShowDone_ = false;

private:
    void createComponents();
    void createActions();
    void buildMenus();
    void connectCommands();
    void BuildActionToolbar();
    void moveTo(void (db::Dataset::*move)());
    void updateMarkedPanel();
    void setSortTag(int tag);
    void readRecordCountFallback();
    int readSetting(const QString& name, int fallback) const;
    void writeSetting(const QString& name, int value) const;
    void writeTextSetting(const QString& name, const QString& value) const;
    void applyGridOptions();
    QString filterUser() const;
    void datasetStateChanged();
    void addToMail();
    void toggleFullScreen(bool on);
    void showColumnSettings(DbGrid* grid);
    // Search, filter and replace (pratabelasearch.cpp).
    void connectSearch();
    bool searchFindNext(const QString& text, bool allTextFields);
    void searchSortChanged();
    // Builds the sort list once the dataset has opened and its fields know
    // their origins (a list that opens its data early).
    void fillSortListWhenOpened();
    bool sortedAsChosen() const;

    db::Dataset* dataset_ = nullptr;
    QWidget* filterPanel_ = nullptr;
    QVBoxLayout* filterLayout_ = nullptr;
    std::function<void()> detailHandler_;
    int sortTag_ = kAscending;
    int pendingSortIndex_ = -1;
    QPoint popupPos_{-1, -1};
    bool cellClicked_ = false;
    ActionToolbar* actionToolbar_ = nullptr;
    std::vector<QMetaObject::Connection> datasetConnections_;
};

}  // namespace os::forms
