#pragma once

#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

#include "db/connections.h"
#include "db/dataset.h"
#include "fb/value.h"
#include "forms/caller.h"

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QStatusBar;
class QTabWidget;
class QToolBar;

namespace os::db {
class MemDataset;
class SqlDataset;
}  // namespace os::db

namespace os::forms {

class ActionToolbar;

// The named components of the edit form, in one place. Their names are the
// historic ones: stored settings are keyed by them.
struct TpraEditComponents {
    db::SqlDataset* qryDetalj = nullptr;
    QTabWidget* PageControl = nullptr;
    QWidget* tsGeneral = nullptr;
    QStatusBar* StatusBar = nullptr;
    QLabel* statusPanels[2] = {};
    QToolBar* TBXToolbar1 = nullptr;
    QToolBar* TBXToolbar2 = nullptr;
    QComboBox* cboSort = nullptr;
    QAction* btnFirst = nullptr;
    QAction* btnPrior = nullptr;
    QLineEdit* edtTrazi = nullptr;
    QAction* btnNext = nullptr;
    QAction* btnLast = nullptr;
    QAction* btnRefresh = nullptr;
    QAction* btnNew = nullptr;
    QAction* btnDelete = nullptr;
    QAction* btnSave = nullptr;
    QAction* btnCancel = nullptr;
    QAction* btnAkcije = nullptr;
    QMenu* mnuAkcijeMenu = nullptr;
    QAction* btnPrint = nullptr;
    QMenu* mnuPrintMenu = nullptr;
    QAction* btnClose = nullptr;
    QMenu* ppmDetalj = nullptr;
    QAction* mnuNew = nullptr;
    QAction* mnuSave = nullptr;
    QAction* mnuCancel = nullptr;
    QAction* mnuDelete = nullptr;
    QAction* mnuFirst = nullptr;
    QAction* mnuPrior = nullptr;
    QAction* mnuNext = nullptr;
    QAction* mnuLast = nullptr;
    QAction* mnuRefresh = nullptr;
    QAction* mnuAkcije = nullptr;
    QAction* mnuPrebaciExcel = nullptr;
    QAction* mnuAddToMail = nullptr;
    QAction* mnuFind = nullptr;
    QAction* mnuSort = nullptr;
    QAction* mnuSubPrint = nullptr;
    QMenu* mnuEditReopen = nullptr;
    QAction* mnuZajednickeAkcije = nullptr;
    QAction* mnuCloneObj = nullptr;
    QAction* mnuMailTo = nullptr;
    QAction* mnuRedosledTabova = nullptr;
    QAction* mnuUvekGore = nullptr;
    QMenu* mnuPodesavanjeAkcija = nullptr;
};

// The edit form every record window derives from. It shows the record that
// is current in its caller's list and follows that list; its navigation
// moves the list. It offers new record, delete, save and cancel with the
// rights checks, a question before unsaved changes are lost, cloning, export
// of the shown data, a user-defined order of the tab pages and the action
// toolbar.
//
// Descendants give qryDetalj its statements, put their controls on the
// pages of PageControl (tsGeneral first), connect btnDelete to
// DeleteRecord, set their section name and rights numbers, and override the
// virtual operations below.
class TpraEdit : public QMainWindow, public TpraEditComponents {
    Q_OBJECT

public:
    using Components = TpraEditComponents;
    static constexpr int kNoRights = -999999;
    static constexpr int kNoSyncCheck = 9999;
    // What SyncCallerList is told about the save.
    enum SyncState { SyncEdit = 2, SyncInsert = 3, SyncDeleted = 8 };

    // The form takes ownership of caller.
    explicit TpraEdit(QWidget* owner = nullptr, TCaller* caller = nullptr);
    // The record query on the given database (the persons' rows live in the
    // configuration database).
    TpraEdit(QWidget* owner, TCaller* caller, db::Db recordDatabase);
    ~TpraEdit() override;

    // Section of the per-user settings ("praEdit" in the base form).
    QString sectionName = QStringLiteral("praEdit");
    QString settingsKey() const;

    // ---- Opening ----
    // Loads the record current in the caller's list and shows the form
    // without waiting.
    void ShowRecord(const QString& keySpec, const std::vector<fb::Value>& keyValues, int sortIndex,
                    const QStringList& sortFields);
    // The same without navigation; modal when modal is 1.
    void ShowSingleRecord(const QString& keySpec, const std::vector<fb::Value>& keyValues, int modal);
    // A new record, shown modally: 0 when the window closed, 99 when the
    // user may not insert (the window is closed at once, nothing inserted).
    int ShowNewRecord(const QString& keySpec, const QStringList& sortFields, int sortIndex);

    // The caller's dataset (dsLista), nullptr without a caller.
    db::Dataset* dsLista() const;

    // ---- State ----
    std::unique_ptr<TCaller> Caller;
    QString KeySpec;
    QStringList DetailParams;
    QStringList ListFields;
    std::vector<fb::Value> KeyValues;
    QStringList SortFields;
    int SyncObjectId = kNoSyncCheck;
    int RightsObjectId = kNoRights;
    int ExportRightsObjectId = kNoRights;
    int MailRightsObjectId = kNoRights;
    int OthersRightsObjectId = kNoRights;
    QList<QPointer<db::Dataset>> DetailSources;
    QString SavedCaption;
    QString MailAddress;
    QString AttachmentFile;

    // ---- Virtual operations ----
    virtual void DeleteRecord(const QString& question = {});
    virtual void RefreshButtons(db::Dataset* source = nullptr);
    virtual bool SaveChanges(bool silent);
    virtual void CancelChanges();
    virtual bool CanPost(db::Dataset* source);
    virtual void AfterSave();
    virtual void BeforeShowNew();

    // ---- Operations ----
    void AddDetailSource(db::Dataset* source);
    bool CloneRecord(db::Dataset* query, bool post);
    void SyncCallerList(int state);
    void ApplyTabOrder();
    // Opens the tab-order dialog, then applies the order.
    void EditTabOrder();
    // Splits a KeySpec text into parameter names and list field names.
    static void ParseKeySpec(const QString& keySpec, QStringList& params, QStringList& listFields);
    // Lays a window's visible contents out as rows of text in table (its
    // fields are replaced by "Kolona0", "Kolona1", ...).
    static void FormToRows(QWidget* window, db::MemDataset& table, const QString& title);

    // Export and e-mail go through the windows that own them.
    using ExportHook = std::function<void(TpraEdit* form, db::MemDataset& rows, const QString& sheetName,
                                          const QString& fileName)>;
    using MailHook = std::function<void(TpraEdit* form, const QString& address, const QString& attachment,
                                        const fb::Value& partner)>;
    static void setExportHook(ExportHook hook);
    static void setMailHook(MailHook hook);

    // Whether the shown record belongs to another user (its ZAPID differs
    // from the logged-in user's).
    bool recordOfOtherUser() const;
    QString panelText(int panel) const;

signals:
    void closed();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

    bool hasRightSilently(int object, char letter) const;
    bool checkRight(int object, char letter, const QString& message) const;
    bool branchAllows(bool showMessage) const;

private:
    void createComponents(db::Db recordDatabase);
    void connectCommands();
    void followList();
    void loadRecord();
    void detailStateChanged();
    void sourceStateChanged(db::Dataset* source);
    void moveList(void (db::Dataset::*move)());
    void searchInList();
    void newRecord();
    void fillSort(const QStringList& sortFields, int sortIndex);
    void exportShown(const QString& fileName);
    void addToMail();
    std::vector<fb::Value> recordKeyValues() const;

    QPointer<db::Dataset> list_;
    std::vector<QMetaObject::Connection> listConnections_;
    bool entering_ = false;
    bool shownOnce_ = false;
    bool navigation_ = true;
    ActionToolbar* actionToolbar_ = nullptr;
};

}  // namespace os::forms
