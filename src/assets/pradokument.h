#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "assets/documenthost.h"
#include "assets/osedit.h"
#include "fb/value.h"

class QAction;
class QComboBox;
class QDateEdit;
class QDockWidget;
class QLabel;
class QLineEdit;
class QMenu;
class QToolBar;

namespace os::db {
struct DbContext;
class Dataset;
class SqlDataset;
}  // namespace os::db

namespace os::forms {
class ActionToolbar;
class DbGrid;
}

namespace os::assets {


// One column of the item grid of a document kind.
struct ItemColumnSpec {
    const char* field;          // OSKART column, "NAZIV", or a computed field
    const char* title = nullptr;  // nullptr: the field's label
    bool writable = false;
    const char* format = nullptr;  // display format, nullptr: the field's own
};

// What distinguishes the window of one document kind: caption, settings
// section, the labels of the header totals (nullptr: hidden) and the item
// grid. The document window is built from one of these.
struct DocumentLayout {
    int kind = 0;
    const char* caption = "";
    const char* section = "";
    const char* duguje = nullptr;
    const char* potrazuje = nullptr;
    const char* pretpot = nullptr;
    const char* pretdug = nullptr;
    std::vector<ItemColumnSpec> columns;
    bool massAdd = true;          // "Dodaj vise stavki" offered
    bool joinBookGroup = false;   // the items carry AMG.STOPA as "Stopa amort."
    bool markZeroRate = false;    // IB and KOEF drawn red where KOEF is 0
    bool captionAfterAdd = false; // "Pocetno stanje br. ..." after a picked item
};

// The named components of the document window, in one place. Their names
// are the historic ones: stored grid layouts and settings are keyed by them.
struct TpraDokumentComponents {
    // ---- Datasets ----
    db::SqlDataset* qryVrstaDok = nullptr;
    db::SqlDataset* qryListaDok = nullptr;
    db::SqlDataset* qryDokument = nullptr;
    db::SqlDataset* qryStav = nullptr;
    db::SqlDataset* qryDokStatus = nullptr;

    // ---- Header ----
    QWidget* pnlZaglavlje = nullptr;
    QLineEdit* edtBrDok = nullptr;
    QDateEdit* edtDatum = nullptr;
    QLineEdit* edtOpis = nullptr;
    QComboBox* cobZapId = nullptr;
    QLabel* lblDuguje = nullptr;
    QLabel* lblPotrazuje = nullptr;
    QLabel* lblPretDug = nullptr;
    QLabel* lblPretPot = nullptr;
    QLineEdit* edtDuguje = nullptr;
    QLineEdit* edtPotrazuje = nullptr;
    QLineEdit* edtPretDug = nullptr;
    QLineEdit* edtPretPot = nullptr;
    QLineEdit* edtTraziDok = nullptr;   // document search box
    QLineEdit* edtTraziStavku = nullptr;  // item search box
    QLabel* lblTraziStavku = nullptr;

    // ---- Items ----
    forms::DbGrid* dbgStavke = nullptr;

    // ---- Tool windows ----
    QDockWidget* dockStatusi = nullptr;
    forms::DbGrid* dbgStatusi = nullptr;
    QDockWidget* dockInOut = nullptr;

    // ---- Toolbars and menus ----
    QToolBar* tbDokument = nullptr;
    QToolBar* tbStavke = nullptr;
    QMenu* popDokument = nullptr;
    QMenu* popStavke = nullptr;
    // "Akcije"; a descendant adds its commands in its constructor: they are
    // copied to the action toolbar when a document is first prepared.
    QMenu* mnuAkcije = nullptr;
    QMenu* mnuAkcijeNaToolbaru = nullptr;    // "Akcije koje se vide na toolbar-u"
    QMenu* mnuStampa = nullptr;

    // Document commands.
    QAction* btnNovi = nullptr;
    QAction* btnSnimi = nullptr;
    QAction* btnOdustani = nullptr;
    QAction* btnPrvi = nullptr;
    QAction* btnPrethodni = nullptr;
    QAction* btnSledeci = nullptr;
    QAction* btnPoslednji = nullptr;
    QAction* btnOsvezi = nullptr;
    QAction* btnInfo = nullptr;
    QAction* btnZakljucaj = nullptr;
    QAction* btnKomentar = nullptr;
    QAction* btnIntKomentar = nullptr;
    QAction* btnStampa = nullptr;
    QAction* mnuStampaMeni = nullptr;        // "Stampa...": drops down mnuStampa
    QAction* mnuPregledPreStampe = nullptr;  // "Pregled pre stampe"
    QAction* mnuStampajDokument = nullptr;   // "Stampaj dokument"
    QAction* btnStorno = nullptr;
    QAction* btnZatvori = nullptr;
    QAction* mnuDodajViseStavki = nullptr;
    QAction* mnuSrediSveKartice = nullptr;
    QAction* mnuPresaberi = nullptr;
    QAction* mnuPrikaziBrojSlogova = nullptr;
    QAction* mnuPrikaziKomentar = nullptr;
    QAction* mnuPrikaziStatuse = nullptr;
    QAction* mnuPrikaziInOut = nullptr;
    QAction* mnuPrikaziVrstu = nullptr;
    QAction* mnuPosaljiEmail = nullptr;
    QAction* mnuSkloniZaglavlje = nullptr;
    QAction* mnuPredjiNaStavke = nullptr;
    QAction* mnuTraziDokument = nullptr;
    QAction* mnuTraziStavku = nullptr;
    QAction* mnuExcel = nullptr;
    QAction* mnuPrikaci = nullptr;

    // Item commands.
    QAction* btnNovaStavka = nullptr;
    QAction* btnSnimiStavku = nullptr;
    QAction* btnOdustaniStavka = nullptr;
    QAction* btnBrisanje = nullptr;
    QAction* btnBrisanjeSvih = nullptr;
    QAction* btnDetaljno = nullptr;
    QAction* btnKartica = nullptr;
    QAction* btnPrvaStavka = nullptr;
    QAction* btnPrethodnaStavka = nullptr;
    QAction* btnSledecaStavka = nullptr;
    QAction* btnPoslednjaStavka = nullptr;
    QAction* btnOsveziStavku = nullptr;
    QAction* btnOsveziSveStavke = nullptr;
    QAction* mnuObelezavanje = nullptr;
    QAction* mnuObrisiObelezene = nullptr;
    QAction* mnuPodesavanjeKolona = nullptr;

    // The statuses of the shown document.
    QAction* mnuDodajStatuse = nullptr;   // "Dodaj sve nepostojece statuse za ovu vrstu dokumenta"
    QAction* mnuBrisiStatuse = nullptr;   // "Brisi sve statuse ovog dokumenta"
    QAction* btnBrisiStatus = nullptr;    // "Brisanje" of one status row
};

// The window of one asset document: its header (an OSDOK row), its items
// (OSKART rows) and the commands on both. Opened modally for one kind.
//
// A window whose lines are not OSKART items (the tax depreciation document)
// derives from it and replaces the item part through the protected hooks
// below; everything about the header, navigation, rights and locking stays.
class TpraDokument : public QMainWindow, public AssetDocumentHost, public TpraDokumentComponents {
    Q_OBJECT

public:
    using Components = TpraDokumentComponents;
    // The number that means "the kind's newest document".
    // The window of the document kind ("Prikazi o vrsti dokumenta"): made
    // by the registers, over the window's kind dataset; not shown when unset.
    using KindWindowOpener = std::function<QWidget*(TpraDokument* document, db::Dataset* kinds, int kind)>;
    static void setKindWindowOpener(KindWindowOpener opener);
    // The comment window of the shown document: made when existing is
    // nullptr, otherwise turned to the page (0 comment, 1 internal) and
    // brought to the front; not shown when unset.
    using CommentWindowOpener = std::function<QWidget*(TpraDokument* document, QWidget* existing, int page)>;
    static void setCommentWindowOpener(CommentWindowOpener opener);
    // "Prikazi komentar", "Komentar" (page 0) and "Interni komentar" (page 1).
    void ShowComment(int page);
    // Reads whether the shown document has a comment and an internal one.
    void ShowCommentState();
    // "Prikazi o vrsti dokumenta": the kind window, made once and brought to the front later.
    void ShowKindWindow();

    static constexpr int kNewest = -909;
    // ReloadItems positions.
    static constexpr int kKeepItem = 0;
    static constexpr int kLastItem = -909;
    static constexpr int kNoItem = -1;

    // Header modes of ApplyDocumentMode.
    enum DocumentMode { ModeEditable = 0, ModeReadOnly = 1, ModeReversed = 2, ModeLocked = 3 };

    explicit TpraDokument(DocumentLayout layout, QWidget* parent = nullptr);
    ~TpraDokument() override;

    // ---- The operations of the document window ----
    virtual void ItemColumnExit() {}
    virtual int RefreshDocument(bool reloadItems);
    // True when nothing was found.
    virtual bool LoadDocument(std::int64_t number, bool closeItems, std::int64_t itemToSelect);
    // 0 saved (or nothing to save), 7 date in the locked period, 99 failed.
    virtual int SaveHeader();
    virtual int CheckHeaderDate();
    virtual int ReloadItemsSorted();
    virtual int ReloadItems(int position);
    virtual void ShowItemCount(int count);
    virtual void ApplyDocumentMode(int mode, bool recolour);
    virtual void AfterLoad() {}
    virtual void BeforeNavigate() {}
    // Shows the window modally on a document (kNewest: the newest) and
    // selects an item; returns the number shown when it closed, or -1.
    virtual int OpenDocument(int kind, std::int64_t number, std::optional<std::int64_t> itemToSelect = {});
    virtual int OpenNewDocument(int kind);

    // ---- AssetDocumentHost ----
    QWidget* documentWindow() override { return this; }
    int documentKind() const override { return layout_.kind; }
    std::int64_t documentNumber() const override;
    std::optional<fb::Date> documentDate() const override;
    db::Dataset* itemsDataset() override;
    forms::DbGrid* itemsGrid() override { return dbgStavke; }
    QAction* refreshAction() override { return btnOsvezi; }
    int VetoNewItem() override { return 0; }
    void itemAdded(std::int64_t oskartid) override;
    void setDocumentCaption(const QString& caption) override;

    // Prepares the datasets for the kind and loads a document without
    // showing the window (OpenDocument does this, then shows it).
    void Prepare(int kind, std::int64_t number, std::optional<std::int64_t> itemToSelect = {});
    const DocumentLayout& layout() const { return layout_; }
    QString settingsKey() const;

    // The leave check: true when the window may move on (nothing pending,
    // or the pending changes were saved or dropped as the user chose).
    bool CanLeave();
    // "Stampa dokumenta": the rights to print this document, then the
    // document print window. False when refused or nothing to print.
    bool PrintDocument();
    // Whether the shown header is locked (FLAG 1).
    bool isLocked() const;
    // The texts of the status panels (0 item count, 1 edit state, 2 marking).
    QString panelText(int panel) const;

    // ---- Command handlers (the commands run them; tests call them too) ----
    void NoviClick();
    void OdustaniClick();
    void Navigate(QAction* which);
    void SearchDocument();
    void LockClick();
    void NovaStavkaClick();
    void BrisanjeClick();
    void BrisanjeObelezenihClick();
    void BrisanjeSvihClick();
    void SrediSveKarticeClick();
    void PresaberiClick();
    void DetaljnoClick();
    void SearchItem();
    // A press on an item column's title (grid position): sort by it.
    void SortByColumn(int position);
    // Back to the unsorted order (the grid's top-left corner).
    void ResetItemSort();
    // The item sort field and ORDER BY origin in use.
    const QString& itemSortField() const { return sortField_; }
    const QString& itemSortOrigin() const { return sortOrigin_; }
    int sortColumn() const { return sortColumn_; }

    // The statuses of the shown document.
    void AddMissingStatuses();
    void DeleteAllStatuses();
    void DeleteStatus();

    // The asset edit window "Detaljan pregled" keeps (nullptr before).
    TfrmOsEdit* detailWindow() const { return detail_.data(); }

protected:
    // ---- The item part (overridden by windows whose lines are not OSKART items) ----
    // Which item commands the window offers.
    enum class ItemCommand { Add, MassAdd, Save, Cancel, Delete, DeleteAll, DeleteMarked, Detail, Card, RecomputeCards,
                             Sum, Marking };
    virtual bool HasItemCommand(ItemCommand command) const;
    // Whether an offered command is enabled now; enabled is the window's own
    // answer (document shown, not locked, items present as the command needs).
    // "Nova stavka", "Brisanje" and "Detaljan pregled" also do nothing when
    // this answers false for enabled = true (shown but inert commands).
    virtual bool ItemCommandEnabled(ItemCommand command, bool enabled) const;
    // The items' SELECT ordered by orderBy, with :VRDOK and :BRDOK.
    virtual QString ItemsSelectSql(const QString& orderBy) const;
    // The table the items are written to and its key ("OSKART", "OSKARTID").
    virtual QString ItemsTable() const;
    virtual QString ItemsKeyFields() const;
    // The default ORDER BY origin and sort field.
    virtual QString DefaultItemOrigin() const;
    virtual QString DefaultItemSortField() const;
    // Field labels, formats, computed fields and the grid columns; called once
    // before the items are first opened.
    virtual void SetUpItems(db::SqlDataset& items, forms::DbGrid& grid);
    // The item count of the shown document (:VRDOK, :BRDOK).
    virtual QString ItemCountSql() const;
    // Whether the item sort is read from and stored in the settings.
    virtual bool KeepsItemSort() const { return true; }
    // Before an item is posted: fills empties, refuses duplicates. False stops the post.
    virtual bool CheckItemBeforePost(db::Dataset& items);
    // After one item was deleted (its IB, empty when unknown): the base
    // recomputes that asset's card.
    virtual void ItemDeleted(const QString& ib);
    // Deletes every item of the shown document and brings what depends on
    // them up to date; false when the delete failed (already reported).
    virtual bool DeleteAllItems();
    // "Nova stavka" once the checks passed (the base opens the picker).
    virtual void AddItems(int sortIndex);
    // "Sredi sve kartice" and "Presaberi dokument".
    virtual void RecomputeCards();
    virtual void SumDocument();

    // Helpers for the hooks.
    db::DbContext* context() const;
    // The shown header's kind and number as parameters.
    void bindDocument(db::SqlDataset& ds) const;
    // The rights to change the shown document (with messages); false refused.
    bool checkChangeRights();
    // Rights and state allow changing the items now (silent).
    bool itemsChangeable() const;
    void updateCommands();
    // BRDOK of the shown row (also of a new header being inserted), -1 when none.
    std::int64_t currentNumber() const;
    // The status panels: 0 item count, 1 edit state, 2 marking.
    void setPanel(int panel, const QString& text);
    // The kind's name (NAZIVDOK), the window's caption.
    const QString& kindName() const { return naziv_; }

    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Shows the window modally until it closes; the number of the document shown then, or -1.
    int runModal();
    void createDatasets();
    void createHeader();
    void createItems();
    void createCommands();
    void createToolWindows();
    void buildActionToolbar();
    void readSettings();
    void storeSettings();
    void ensureItemsSetUp();
    // Reopens the items and selects the one with the key values given (the
    // item key fields), else the OSKARTID select when positive.
    void openItems(std::int64_t select, const std::vector<fb::Value>& keep = {});
    std::vector<fb::Value> currentItemKey() const;
    void resetSortState();
    void showHeader();
    void headerEdited();
    bool beginHeaderEdit();
    void writeHeaderField(const QString& field, const fb::Value& value);
    void updateNavigation();
    void reloadList();
    void loadStatuses();
    void setUpStatuses();
    int statusObject(const db::Dataset& statuses) const;
    void itemsStateChanged();
    void updateMarkPanel();
    bool removeCurrentItem(bool ask);
    // False (after the refusal naming the locked document) when an item of
    // asset `ib` dated on or after this document belongs to a locked one.
    bool itemNotHeld(const QString& ib);

    DocumentLayout layout_;
    QString sortField_;
    QString sortOrigin_;
    int sortColumn_ = 0;
    std::int64_t itemToSelect_ = -1;
    QString deletedIb_;
    bool dayMode_ = false;
    bool refreshing_ = false;
    bool showingHeader_ = false;
    bool itemsSetUp_ = false;
    bool itemEditRefused_ = false;
    bool savingOnEnter_ = false;
    QString naziv_;
    // "Prebaci u Microsoft Excel..." and "Prikaci uz e-mail...": the window's
    // contents as rows of a workbook (until documents print to files).
    void exportDocument(const QString& fileName);
    void attachDocumentToMail();
    QLabel* panels_[3] = {};
    QPointer<TfrmOsEdit> detail_;
    QPointer<QWidget> card_;
    QPointer<QWidget> kindWindow_;
    QPointer<QWidget> commentWindow_;
    forms::ActionToolbar* actionToolbar_ = nullptr;
};

}  // namespace os::assets
