/*
 * Shows a database list in a grid inside a main window, with a sort-and-search toolbar, an
 * edit-command toolbar, a filter dock, a popup menu and four status-bar panels. The constructor
 * builds widgets, actions, menus and signal connections in that order, then reads per-user
 * settings. setDataset attaches the data. The first showEvent restores the filter dock and
 * remembered filter values and opens the data through ApplySort. closeEvent saves pending edits
 * and settings. Sorting relies on SortOrigins, SortFields and the cboSort items staying
 * index-aligned, and a text filter keeps the unfiltered statement in BaseSelectSql so a new sort
 * can be applied beneath it.
 */
#include "forms/pratabela.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QTabWidget>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTextStream>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

#include <algorithm>
#include <exception>

#include "db/serverrefusal.h"
#include "db/datasetsql.h"
#include "db/listfilter.h"
#include "db/dbcontext.h"
#include "db/memdataset.h"
#include "db/rights.h"
#include "platform/settings.h"
#include "base/failure.h"
#include "base/interaction.h"
#include "base/textutil.h"
#include "fb/statement.h"
#include "forms/actiontoolbar.h"
#include "forms/advancedsearchdock.h"
#include "forms/columnsettingsdialog.h"
#include "forms/dbgrid.h"
#include "forms/filtervalues.h"
#include "forms/findreplacedock.h"
#include "forms/formkit.h"
#include "forms/listsearch.h"
#include "forms/framedatumi.h"
#include "forms/pratabelaenv.h"
#include "forms/screenplace.h"
#include "forms/vgridlayout.h"

namespace os::forms {

namespace {

// One hook shared by every list window, empty until setExportHook stores one. connectCommands
// reads it at construction to show or hide the export commands, so a hook set later does not
// reveal them in windows that already exist.
TpraTabela::ExportHook& exportHook()
{
    static TpraTabela::ExportHook hook;
    return hook;
}

// Shared mail hook, used like the export hook. Its presence decides at construction whether the
// mail commands are visible, and addToMail calls it only after an export has written a file.
TpraTabela::MailHook& mailHook()
{
    static TpraTabela::MailHook hook;
    return hook;
}

// A refusal of the server's rules shows as the client's own message.
QString errorText(const std::exception& e)
{
    return QString::fromStdString(db::errorText(e));
}

}  // namespace

// The build order matters: createActions fills the spin box and actions that buildMenus places,
// and connectCommands needs every widget, action and menu to exist already.
TpraTabela::TpraTabela(QWidget* owner, TCaller* caller) : QMainWindow(owner), Caller(caller)
{
    setObjectName(QStringLiteral("praTabela"));
    // Closing only hides the window; the object stays alive so its owner can read results such as
    // a picker's chosen key after exec returns.
    setAttribute(Qt::WA_DeleteOnClose, false);
    actionToolbar_ = new ActionToolbar(this);
    createComponents();
    createActions();
    buildMenus();
    connectCommands();

    // Creation.
    if (const QString year = formParameterText("godina"); !year.isEmpty())
        setWindowTitle(windowTitle() + QStringLiteral(" /") + year);
    // Set to true only by the reset-columns command; closeEvent then deletes the stored column
    // layouts.
    ResetLayoutOnClose = false;
    ActiveGrid = dbgTabela;
    // The grid has no dataset yet, so this pass normally leaves the sort list empty; setDataset
    // and fillSortListWhenOpened fill it again later.
    FillSortList();
    // loadSettings has not run yet, so mnuPamtiSort still has its unchecked default. This call
    // therefore always records -1 and ascending; a later SetSortIndex call reads any remembered
    // sort.
    SetSortIndex(-1);
    loadSettings();
    // These ids start at sentinel values, and branchAllows, checkRight and hasRightSilently pass
    // them unchanged to the form-level checks until they are replaced.
    SyncObjectId = kNoSyncCheck;
    RightsObjectId = kNoRights;
    ExportRightsObjectId = kNoRights;
    MailRightsObjectId = kNoRights;
}

// Unticks an active text filter and clears the dataset's own filtering before leaving, so a
// dataset that outlives the window is left unfiltered. The explicit disconnects stop its signals
// from reaching lambdas of a window that is being destroyed.
TpraTabela::~TpraTabela()
{
    if (chkFilterTxt && chkFilterTxt->isChecked()) {
        chkFilterTxt->setChecked(false);
        // dataset_ is null when setDataset was never called or was given null.
        if (dataset_)
            dataset_->setFiltered(false);
    }
    for (auto& c : datasetConnections_)
        disconnect(c);
}

// ---------------------------------------------------------------------------
// Components

void TpraTabela::createComponents()
{
    dbgTabela = new DbGrid(this);
    dbgTabela->setObjectName(QStringLiteral("dbgTabela"));
    setCentralWidget(dbgTabela);

    // The layout keeper is bound to the grid now, but its IniSection is only set in loadSettings,
    // from sectionName.
    glTabela = new TVGridLayout(dbgTabela, this);
    glTabela->setObjectName(QStringLiteral("glTabela"));
    glTabela->useSystemKeys();
    // Concrete windows switch it on.
    glTabela->Active = false;

    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    setStatusBar(StatusBar);
    // Panel 0 shows the record count, panel 1 the Ins/Mod/Brw state, panel 2 the SS or MS marked
    // count. Only the last panel has stretch factor 1, so it takes whatever width is left.
    const int widths[4] = {150, 50, 150, 350};
    for (int i = 0; i < 4; ++i) {
        statusPanels[i] = new QLabel(StatusBar);
        statusPanels[i]->setMinimumWidth(widths[i]);
        StatusBar->addWidget(statusPanels[i], i == 3 ? 1 : 0);
    }
    statusPanels[1]->setAlignment(Qt::AlignCenter);
    // "SS" is also the text restored when multi-select is switched off.
    statusPanels[2]->setText(QStringLiteral("SS"));

    TBXToolbar1 = new QToolBar(QStringLiteral("Sortiranje i pretrazivanje"), this);
    TBXToolbar1->setObjectName(QStringLiteral("TBXToolbar1"));
    TBXToolbar2 = new QToolBar(QStringLiteral("Osnovne akcije"), this);
    TBXToolbar2->setObjectName(QStringLiteral("TBXToolbar2"));
    addToolBar(Qt::TopToolBarArea, TBXToolbar1);
    addToolBar(Qt::TopToolBarArea, TBXToolbar2);

    cboSort = new QComboBox(this);
    cboSort->setObjectName(QStringLiteral("cboSort"));
    // Keeps the combo at least 16 characters wide even when the sort list is empty.
    cboSort->setMinimumContentsLength(16);
    // White while focused, button-face coloured otherwise.
    cboSort->setStyleSheet(QStringLiteral("QComboBox { background: palette(button); } "
                                          "QComboBox:focus { background: white; }"));
    edtTrazi = new QLineEdit(this);
    edtTrazi->setObjectName(QStringLiteral("edtTrazi"));
    edtTrazi->setToolTip(QStringLiteral("Unesite trazeni text"));
    edtTrazi->setStyleSheet(QStringLiteral("QLineEdit { background: palette(button); } "
                                           "QLineEdit:focus { background: white; }"));

    // The filter panel starts with no controls. showEvent hides the dock and its menu items when
    // nothing has been placed in the panel by the first show.
    tbxFilter = new QDockWidget(QStringLiteral("Filteri"), this);
    tbxFilter->setObjectName(QStringLiteral("tbxFilter"));
    filterPanel_ = new QWidget(tbxFilter);
    filterPanel_->setObjectName(QStringLiteral("filterPanel"));
    filterLayout_ = new QVBoxLayout(filterPanel_);
    tbxFilter->setWidget(filterPanel_);
    addDockWidget(Qt::TopDockWidgetArea, tbxFilter);

    // Shown on the grid's customContextMenuRequested; buildMenus fills it.
    ppmTabela = new QMenu(this);
    ppmTabela->setObjectName(QStringLiteral("ppmTabela"));
}

void TpraTabela::createActions()
{
    // Actions named btn* sit on the toolbars, while mnu* actions go into the popup menu and, for
    // those with shortcuts, onto the window itself.
    btnAscDesc = makeAction(this, "btnAscDesc", QStringLiteral("Rastuce"));
    btnFirst = makeAction(this, "btnFirst", QStringLiteral("Prvi"));
    btnPrior = makeAction(this, "btnPrior", QStringLiteral("Prethodni"));
    btnNext = makeAction(this, "btnNext", QStringLiteral("Sledeci"));
    btnLast = makeAction(this, "btnLast", QStringLiteral("Poslednji"));
    btnRefresh = makeAction(this, "btnRefresh", QStringLiteral("Osvezi aktivni slog"));
    btnRefreshAll = makeAction(this, "btnRefreshAll", QStringLiteral("Osvezi sve podatke"));
    // Checkable, like chkFilterTxt; connectSearch wires these toggles, and dropTextFilter unticks
    // chkFilterTxt together with mnuFilterTxt.
    chkAllTxt = makeAction(this, "chkAllTxt", QStringLiteral("U svim tekst poljima"), {}, true);
    chkFilterTxt = makeAction(this, "chkFilterTxt", QStringLiteral("Filtriraj po zadatom tekstu"), {}, true);

    btnNew = makeAction(this, "btnNew", QStringLiteral("Novi"));
    btnDelete = makeAction(this, "btnDelete", QStringLiteral("Brisanje"));
    btnSave = makeAction(this, "btnSave", QStringLiteral("Snimi"));
    btnCancel = makeAction(this, "btnCancel", QStringLiteral("Odustani"));
    btnDetail = makeAction(this, "btnDetail", QStringLiteral("Detalji"));
    btnAkcije = makeAction(this, "btnAkcije", QStringLiteral("Akcije"));
    btnPrint = makeAction(this, "btnPrint", QStringLiteral("Štampa"));
    btnClose = makeAction(this, "btnClose", QStringLiteral("Zatvori"));

    mnuNew = makeAction(this, "mnuNew", QStringLiteral("Novi"), QKeySequence(Qt::Key_Insert));
    mnuDelete = makeAction(this, "mnuDelete", QStringLiteral("Brisanje"), QKeySequence(Qt::CTRL | Qt::Key_Delete));
    mnuSave = makeAction(this, "mnuSave", QStringLiteral("Snimanje podataka"), QKeySequence(Qt::Key_F10));
    mnuCancel = makeAction(this, "mnuCancel", QStringLiteral("Odustajanje od izmena"));
    mnuDetail = makeAction(this, "mnuDetail", QStringLiteral("Detaljan pregled"), QKeySequence(Qt::Key_F3));
    mnuFind = makeAction(this, "mnuFind", QStringLiteral("Trazi"), QKeySequence(Qt::CTRL | Qt::Key_T));
    mnuSort = makeAction(this, "mnuSort", QStringLiteral("Sortiranje"), QKeySequence(Qt::CTRL | Qt::Key_S));
    mnuStampa = makeAction(this, "mnuStampa", QStringLiteral("Stampa..."), QKeySequence(Qt::CTRL | Qt::Key_P));
    mnuPrebaci = makeAction(this, "mnuPrebaci", QStringLiteral("Prikazane podatke ..."));
    mnuToExcel = makeAction(this, "mnuToExcel", QStringLiteral("Prebaci u Microsoft Excel ili Txt fajl..."));
    mnuAddToMail = makeAction(this, "mnuAddToMail", QStringLiteral("Prikaci uz e-mail..."));
    mnuObrisiObelezene = makeAction(this, "mnuObrisiObelezene", QStringLiteral("Obrisi"));
    mnuFirst = makeAction(this, "mnuFirst", QStringLiteral("Prvi"), QKeySequence(Qt::Key_F5));
    mnuPrior = makeAction(this, "mnuPrior", QStringLiteral("Prethodni"), QKeySequence(Qt::Key_F6));
    mnuNext = makeAction(this, "mnuNext", QStringLiteral("Sledeci"), QKeySequence(Qt::Key_F7));
    mnuLast = makeAction(this, "mnuLast", QStringLiteral("Poslednji"), QKeySequence(Qt::Key_F8));
    mnuRefresh = makeAction(this, "mnuRefresh", QStringLiteral("Osvezi"), QKeySequence(Qt::Key_F2));
    mnuRehreshAll = makeAction(this, "mnuRehreshAll", QStringLiteral("Osvezi sve"), QKeySequence(Qt::SHIFT | Qt::Key_F2));
    mnuAllTxt = makeAction(this, "mnuAllTxt", QStringLiteral("Trazi u svim text poljima"),
                           QKeySequence(Qt::CTRL | Qt::Key_D), true);
    mnuFilterTxt = makeAction(this, "mnuFilterTxt", QStringLiteral("Filtriraj po zadatom tekstu"),
                              QKeySequence(Qt::CTRL | Qt::Key_A), true);
    mnuPodesavanjeKolona = makeAction(this, "mnuPodesavanjeKolona", QStringLiteral("Podesavanje kolona..."));

    // Ticked by default so a window with filter controls shows the dock until a stored setting
    // says otherwise.
    mnuPrikaziFilter = makeAction(this, "mnuPrikaziFilter", QStringLiteral("Prikaži filter"), {}, true);
    mnuPrikaziFilter->setChecked(true);
    mnuPamtiFilter = makeAction(this, "mnuPamtiFilter", QStringLiteral("Pamti filter"), {}, true);
    mnuPamtiSort = makeAction(this, "mnuPamtiSort", QStringLiteral("Pamti sort"), {}, true);
    mnuPrikaziRecNo = makeAction(this, "mnuPrikaziRecNo", QStringLiteral("Prikaži broj slogova"), {}, true);
    mnuUBoji = makeAction(this, "mnuUBoji", QStringLiteral("Prikaži podatke u boji"), {}, true);
    mnuShowHor = makeAction(this, "mnuShowHor", QStringLiteral("Prikazuj horizontalne linije tabela"), {}, true);
    mnuShowHor->setChecked(true);
    mnuShowVer = makeAction(this, "mnuShowVer", QStringLiteral("Prikazuj vertikalne linije tabele"), {}, true);
    mnuShowVer->setChecked(true);
    mnuMailTo = makeAction(this, "mnuMailTo", QStringLiteral("Pošalji e-mail..."));
    mnuAdvSearch = makeAction(this, "mnuAdvSearch", QStringLiteral("Napredno pretraživanje..."),
                              QKeySequence(Qt::CTRL | Qt::Key_N), true);
    mnuFindReplace = makeAction(this, "mnuFindReplace", QStringLiteral("(Pronađi i) Zameni"), {}, true);
    mnuOdmahTrazi = makeAction(this, "mnuOdmahTrazi", QStringLiteral("Pretrazuj kako kucam"), {}, true);
    mnuUvekGore = makeAction(this, "mnuUvekGore", QStringLiteral("Uvek gore"), {}, true);
    mnuFullScreen = makeAction(this, "mnuFullScreen", QStringLiteral("Preko celog prozora"),
                               QKeySequence(Qt::Key_F9), true);
    mnuMultiSelect = makeAction(this, "mnuMultiSelect", QStringLiteral("Obeležavanje više redova"),
                                QKeySequence(Qt::Key_F11), true);
    mnuDelReg = makeAction(this, "mnuDelReg", QStringLiteral("Vrati podešavanje kolona na podrazumevano"));

    // QSpinBox clamps values into this range, so a stored height of 80 is shown as 64 and a stored
    // 10 as 16.
    seVisinaReda = new QSpinBox(this);
    seVisinaReda->setObjectName(QStringLiteral("seVisinaReda"));
    seVisinaReda->setRange(16, 64);
    seVisinaReda->setValue(16);
    seVisinaReda->setPrefix(QStringLiteral("Visina reda tabele: "));

    // Window-wide shortcuts work only for actions the window holds.
    for (QAction* a : {mnuNew, mnuDelete, mnuSave, mnuDetail, mnuFind, mnuSort, mnuStampa, mnuFirst, mnuPrior,
                       mnuNext, mnuLast, mnuRefresh, mnuRehreshAll, mnuAllTxt, mnuFilterTxt, mnuAdvSearch,
                       mnuFullScreen, mnuMultiSelect})
        addAction(a);
}

void TpraTabela::buildMenus()
{
    // The QAction returned by addWidget is kept because a widget on a toolbar is shown or hidden
    // through that action, as showEvent does with cboSortAction.
    cboSortAction = TBXToolbar1->addWidget(cboSort);
    TBXToolbar1->addAction(btnAscDesc);
    TBXToolbar1->addAction(btnFirst);
    TBXToolbar1->addAction(btnPrior);
    edtTraziAction = TBXToolbar1->addWidget(edtTrazi);
    TBXToolbar1->addAction(btnNext);
    TBXToolbar1->addAction(btnLast);
    TBXToolbar1->addAction(btnRefresh);
    TBXToolbar1->addAction(btnRefreshAll);
    TBXToolbar1->addAction(chkAllTxt);
    TBXToolbar1->addAction(chkFilterTxt);

    mnuAkcijeMenu = new QMenu(QStringLiteral("Akcije"), this);
    mnuAkcijeMenu->setObjectName(QStringLiteral("btnAkcijeMenu"));
    // Built as a child of mnuAkcijeMenu, so its menu action carries the submenu into the Akcije
    // menu.
    auto* common = new QMenu(QStringLiteral("Zajednièke akcije"), mnuAkcijeMenu);
    common->setTitle(QStringLiteral("Zajedničke akcije"));
    common->setObjectName(QStringLiteral("mnuZajednickeAkcijeMenu"));
    mnuZajednickeAkcije = common->menuAction();
    mnuZajednickeAkcije->setObjectName(QStringLiteral("mnuZajednickeAkcije"));
    for (QAction* a : {mnuPrikaziFilter, mnuPamtiFilter, mnuPamtiSort, mnuPrikaziRecNo, mnuUBoji})
        common->addAction(a);
    // A QWidgetAction embeds the row-height spin box directly inside the menu instead of as a
    // separate dialog.
    auto* rowHeight = new QWidgetAction(common);
    rowHeight->setObjectName(QStringLiteral("seVisinaRedaAction"));
    rowHeight->setDefaultWidget(seVisinaReda);
    common->addAction(rowHeight);
    for (QAction* a : {mnuShowHor, mnuShowVer, mnuMailTo, mnuAdvSearch, mnuFindReplace, mnuOdmahTrazi, mnuUvekGore,
                       mnuFullScreen, mnuMultiSelect, mnuDelReg})
        common->addAction(a);
    mnuAkcijeMenu->addMenu(common);
    // Left empty here; actionToolbar_->build fills it in BuildActionToolbar with the choice of
    // actions copied onto the toolbar.
    mnuPodesavanjeAkcija = new QMenu(QStringLiteral("Akcije koje se vide na toolbar-u"), mnuAkcijeMenu);
    mnuPodesavanjeAkcija->setObjectName(QStringLiteral("mnuPodesavanjeAkcija"));
    mnuPodesavanjeAkcija->menuAction()->setObjectName(QStringLiteral("mnuPodesavanjeAkcija"));
    mnuAkcijeMenu->addMenu(mnuPodesavanjeAkcija);
    mnuTabelaReopen = new QMenu(QStringLiteral("Ponovo otvori dokument ..."), mnuAkcijeMenu);
    mnuTabelaReopen->setObjectName(QStringLiteral("mnuTabelaReopen"));
    mnuTabelaReopen->menuAction()->setObjectName(QStringLiteral("mnuTabelaReopen"));
    mnuAkcijeMenu->addMenu(mnuTabelaReopen);
    // The same menu object serves the Akcije toolbar button and, through mnuAkcije, the grid's
    // popup menu.
    btnAkcije->setMenu(mnuAkcijeMenu);

    mnuPrintMenu = new QMenu(QStringLiteral("Štampa"), this);
    mnuPrintMenu->setObjectName(QStringLiteral("btnPrintMenu"));
    btnPrint->setMenu(mnuPrintMenu);

    for (QAction* a : {btnNew, btnDelete, btnSave, btnCancel, btnDetail, btnAkcije, btnPrint, btnClose})
        TBXToolbar2->addAction(a);
    // InstantPopup makes a click open the attached menu at once instead of triggering the action
    // itself.
    for (QAction* a : {btnAkcije, btnPrint})
        if (auto* tb = qobject_cast<QToolButton*>(TBXToolbar2->widgetForAction(a)))
            tb->setPopupMode(QToolButton::InstantPopup);

    // The popup menu mirrors the buttons and holds the data commands.
    mnuAkcije = makeAction(this, "mnuAkcije", QStringLiteral("Akcije"));
    mnuAkcije->setMenu(mnuAkcijeMenu);
    for (QAction* a : {mnuNew, mnuDelete, mnuSave, mnuCancel, mnuDetail, mnuAkcije})
        ppmTabela->addAction(a);
    ppmTabela->addSeparator();
    ppmTabela->addAction(mnuFind);
    ppmTabela->addAction(mnuSort);
    ppmTabela->addAction(mnuStampa);
    // This submenu's title switches between marked and shown rows each time the popup opens, and
    // its delete item appears only when rows are marked.
    auto* shown = new QMenu(ppmTabela);
    shown->addAction(mnuToExcel);
    shown->addAction(mnuAddToMail);
    shown->addAction(mnuObrisiObelezene);
    mnuPrebaci->setMenu(shown);
    ppmTabela->addAction(mnuPrebaci);
    auto* moving = ppmTabela->addMenu(QStringLiteral("Pomeranje..."));
    for (QAction* a : {mnuFirst, mnuPrior, mnuNext, mnuLast})
        moving->addAction(a);
    for (QAction* a : {mnuRefresh, mnuRehreshAll, mnuAllTxt, mnuFilterTxt, mnuPodesavanjeKolona})
        ppmTabela->addAction(a);

    // Without CustomContextMenu the grid would not emit customContextMenuRequested and ppmTabela
    // would never appear.
    dbgTabela->setContextMenuPolicy(Qt::CustomContextMenu);
}

void TpraTabela::connectCommands()
{
    // Turns a Dataset member pointer into a slot that calls moveTo, which first offers to save a
    // pending edit and then moves.
    auto confirmThen = [this](void (db::Dataset::*move)()) { return [this, move] { moveTo(move); }; };
    // Each tuple pairs a toolbar button and a menu item with the same Dataset move, so both fire
    // identical slots.
    for (auto [button, menu, move] : {std::tuple{btnFirst, mnuFirst, &db::Dataset::first},
                                      std::tuple{btnPrior, mnuPrior, &db::Dataset::prior},
                                      std::tuple{btnNext, mnuNext, &db::Dataset::next},
                                      std::tuple{btnLast, mnuLast, &db::Dataset::last}}) {
        connect(button, &QAction::triggered, this, confirmThen(move));
        connect(menu, &QAction::triggered, this, confirmThen(move));
    }
    // Reloads only the current row, and only when the source is open and positioned, meaning
    // currentRow is 0 or more.
    auto refresh = [this] {
        SaveChanges(false);
        if (ActiveSource && ActiveSource->isActive() && ActiveSource->currentRow() >= 0) {
            try {
                ActiveSource->refreshRecord();
            } catch (const std::exception& e) {
                showError(errorText(e));
            }
        }
    };
    connect(btnRefresh, &QAction::triggered, this, refresh);
    connect(mnuRefresh, &QAction::triggered, this, refresh);
    // An in-memory dataset is re-sorted in place with the chosen field and direction instead of
    // being reopened. For example, combo index 2 with three entries in SortFields sorts by
    // SortFields[2]. Any other dataset is closed and reopened, which runs its statement again.
    auto refreshAll = [this] {
        if (!ActiveSource)
            return;
        try {
            if (auto* mem = qobject_cast<db::MemDataset*>(ActiveSource)) {
                const int i = cboSort->currentIndex();
                if (i >= 0 && i < SortFields.size())
                    mem->sort(SortFields.at(i), sortTag_ == kDescending);
            } else {
                ActiveSource->close();
                ActiveSource->open();
            }
        } catch (const std::exception& e) {
            showError(errorText(e));
        }
        // The count is refreshed even after a failure, so panel 0 reflects whatever state the
        // source ended in.
        UpdateRecordCount();
        if (edtTrazi->isVisible())
            edtTrazi->setFocus();
    };
    connect(btnRefreshAll, &QAction::triggered, this, refreshAll);
    connect(mnuRehreshAll, &QAction::triggered, this, refreshAll);
    auto save = [this] { SaveChanges(true); };
    connect(btnSave, &QAction::triggered, this, save);
    connect(mnuSave, &QAction::triggered, this, save);
    connect(btnCancel, &QAction::triggered, this, [this] { CancelChanges(); });
    connect(mnuCancel, &QAction::triggered, this, [this] { CancelChanges(); });
    // The menu items forward to the buttons, so a handler connected to btnNew or btnDelete serves
    // both the toolbar and the popup menu.
    connect(mnuNew, &QAction::triggered, btnNew, &QAction::trigger);
    connect(mnuDelete, &QAction::triggered, btnDelete, &QAction::trigger);
    auto detail = [this] {
        if (detailHandler_)
            detailHandler_();
    };
    connect(btnDetail, &QAction::triggered, this, detail);
    connect(mnuDetail, &QAction::triggered, this, detail);
    // A double click on any row runs the same detail handler as the Detalji commands.
    connect(dbgTabela, &DbGrid::rowDoubleClicked, this, [this](int) {
        if (detailHandler_)
            detailHandler_();
    });
    connect(btnClose, &QAction::triggered, this, &QWidget::close);

    // activated fires only on a user choice, not on the setCurrentIndex calls made elsewhere, so
    // programmatic selection never re-sorts.
    connect(cboSort, qOverload<int>(&QComboBox::activated), this, [this](int) { ApplySort(); });
    // Flips the direction stored by setSortTag and immediately re-sorts with the current column.
    connect(btnAscDesc, &QAction::triggered, this, [this] {
        setSortTag(sortTag_ == kAscending ? kDescending : kAscending);
        ApplySort();
    });
    connect(mnuSort, &QAction::triggered, this, [this] {
        cboSort->setFocus();
        cboSort->showPopup();
    });
    // The print menu opens just below the print button; when the button is not on the toolbar,
    // widgetForAction returns null and nothing opens.
    connect(mnuStampa, &QAction::triggered, this, [this] {
        if (auto* w = TBXToolbar2->widgetForAction(btnPrint))
            mnuPrintMenu->popup(w->mapToGlobal(QPoint(0, w->height())));
    });
    // Export needs the 'I' right on ExportRightsObjectId; a refusal shows the message and stops.
    connect(mnuToExcel, &QAction::triggered, this, [this] {
        if (!checkRight(ExportRightsObjectId, 'I', QStringLiteral("Trazena akcija vam nije dozvoljena!")))
            return;
        ExportData(true, {}, false);
    });
    connect(mnuAddToMail, &QAction::triggered, this, [this] { addToMail(); });
    // Opens a message with no attachment; addToMail is the variant that attaches an exported file.
    connect(mnuMailTo, &QAction::triggered, this, [this] {
        if (mailHook())
            mailHook()(this, MailAddress, {});
    });
    // A program without the export and mail windows shows no such commands.
    mnuToExcel->setVisible(static_cast<bool>(exportHook()));
    mnuAddToMail->setVisible(exportHook() && mailHook());
    mnuMailTo->setVisible(static_cast<bool>(mailHook()));
    connect(mnuObrisiObelezene, &QAction::triggered, this, [this] { DeleteMarked(); });
    // Switches the grid between single and multi-row marking; turning it off restores the "SS"
    // panel text, and turning it on shows the current marked count.
    connect(mnuMultiSelect, &QAction::toggled, this, [this](bool on) {
        if (ActiveGrid)
            ActiveGrid->setMultiSelect(on);
        if (!on)
            statusPanels[2]->setText(QStringLiteral("SS"));
        else
            updateMarkedPanel();
    });
    connect(mnuPrikaziFilter, &QAction::toggled, this, [this](bool on) { tbxFilter->setVisible(on); });
    // visibilityChanged also fires when the whole form hides, so the checks on the form's
    // visibility and the dock's own visibility leave the tick alone in that case.
    connect(tbxFilter, &QDockWidget::visibilityChanged, this, [this](bool visible) {
        // Closing the tool window unticks the item (hiding the whole form does not).
        if (!visible && isVisible() && !tbxFilter->isVisible())
            mnuPrikaziFilter->setChecked(false);
    });
    connect(mnuPrikaziRecNo, &QAction::toggled, this, [this] { UpdateRecordCount(); });
    connect(mnuUBoji, &QAction::toggled, this, [this] { applyGridOptions(); });
    connect(seVisinaReda, qOverload<int>(&QSpinBox::valueChanged), this, [this] { applyGridOptions(); });
    connect(mnuShowHor, &QAction::toggled, this, [this] { applyGridOptions(); });
    connect(mnuShowVer, &QAction::toggled, this, [this] { applyGridOptions(); });
    // Changing window flags hides a visible top-level widget, so the window is shown again if it
    // was visible before.
    connect(mnuUvekGore, &QAction::toggled, this, [this](bool on) {
        const bool shown = isVisible();
        setWindowFlag(Qt::WindowStaysOnTopHint, on);
        if (shown)
            show();
    });
    connect(mnuFullScreen, &QAction::toggled, this, [this](bool on) { toggleFullScreen(on); });
    // The layout is not deleted here: the flag makes closeEvent delete it after settings are
    // stored. If the close is refused, the flag stays set and a later close does the deletion.
    connect(mnuDelReg, &QAction::triggered, this, [this] {
        if (!base::Interaction::current().confirm(
                QStringLiteral("Sigurno zelite vracanje rasporeda kolona stavki na podrazumevano podesavanje?")))
            return;
        ResetLayoutOnClose = true;
        close();
    });
    connect(mnuPodesavanjeKolona, &QAction::triggered, this, [this] {
        if (ActiveGrid)
            showColumnSettings(ActiveGrid);
    });
    // popupPos_ is recorded only after a grid cell has been clicked at least once. The marked
    // count, read when the popup opens, sets the submenu title and shows or hides the
    // delete-marked item.
    connect(dbgTabela, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        if (cellClicked_)
            popupPos_ = QCursor::pos();
        const bool marked = ActiveSource && ActiveSource->markCount() > 0;
        mnuPrebaci->setText(marked ? QStringLiteral("Obelezene podatke ...") : QStringLiteral("Prikazane podatke ..."));
        mnuObrisiObelezene->setVisible(marked);
        ppmTabela->popup(dbgTabela->viewport()->mapToGlobal(pos));
    });
    connect(dbgTabela, &DbGrid::cellClicked, this, [this] {
        cellClicked_ = true;
        updateMarkedPanel();
    });
    connect(dbgTabela, &DbGrid::keyReleased, this, [this] { updateMarkedPanel(); });
    // The search and filter commands (mnuFind, edtTrazi, chkAllTxt, chkFilterTxt,
    // mnuAdvSearch, mnuFindReplace) are connected by connectSearch().
    connectSearch();
}

// ---------------------------------------------------------------------------
// Data

void TpraTabela::setDataset(db::Dataset* dataset)
{
    for (auto& c : datasetConnections_)
        disconnect(c);
    datasetConnections_.clear();
    dataset_ = dataset;
    ActiveSource = dataset;
    // ActiveSource and dataset_ both point at the new dataset here; ActiveSource is the one the
    // commands use.
    dbgTabela->setDataset(dataset);
    if (dataset) {
        datasetConnections_.push_back(
            connect(dataset, &db::Dataset::stateChanged, this, [this] { datasetStateChanged(); }));
        datasetConnections_.push_back(connect(dataset, &db::Dataset::marksChanged, this, [this] { updateMarkedPanel(); }));
        // A reset, such as a reopen, lets fillSortListWhenOpened fill the sort list once the
        // dataset's columns exist.
        datasetConnections_.push_back(connect(dataset, &db::Dataset::reset, this, [this] { fillSortListWhenOpened(); }));
    }
    // The sort list is rebuilt from the grid's columns for the new data. SetSortIndex(-1) then
    // selects nothing unless a remembered sort is enabled, in which case the stored index replaces
    // -1.
    FillSortList();
    SetSortIndex(-1);
}

// Runs only while the combo is still empty and the dataset is open, since fields without columns
// give no sort entries. The pending index applies when it is in range: pending 2 with 5 entries
// selects 2, while pending 7 selects nothing.
void TpraTabela::fillSortListWhenOpened()
{
    if (cboSort->count() > 0 || !dataset_ || !dataset_->isActive())
        return;
    FillSortList();
    const QSignalBlocker block(cboSort);
    cboSort->setCurrentIndex(pendingSortIndex_ >= 0 && pendingSortIndex_ < cboSort->count() ? pendingSortIndex_ : -1);
}

// Null when the active source is not an SQL dataset, for example an in-memory one; callers take
// that as "no statement to edit".
db::SqlDataset* TpraTabela::activeSql() const
{
    return qobject_cast<db::SqlDataset*>(ActiveSource);
}

void TpraTabela::datasetStateChanged()
{
    RefreshButtons();
}

// A pending edit is offered for saving before the move, and a move on a missing or closed source
// does nothing.
void TpraTabela::moveTo(void (db::Dataset::*move)())
{
    SaveChanges(false);
    if (!ActiveSource || !ActiveSource->isActive())
        return;
    try {
        (ActiveSource->*move)();
    } catch (const std::exception& e) {
        showError(errorText(e));
    }
}

// ---------------------------------------------------------------------------
// Settings

QString TpraTabela::settingsKey() const
{
    // Every setting of every window with the same sectionName lands under this one user-scope key,
    // so such windows share their stored options.
    return QStringLiteral("Software\\TARVO Computers\\VUZ\\") + sectionName;
}

// The fallback is returned when the value has never been stored.
int TpraTabela::readSetting(const QString& name, int fallback) const
{
    return platform::Settings::current().integer(platform::SettingsScope::User, settingsKey(), name, fallback);
}

void TpraTabela::writeSetting(const QString& name, int value) const
{
    platform::Settings::current().setValue(platform::SettingsScope::User, settingsKey(), name, value);
}

void TpraTabela::writeTextSetting(const QString& name, const QString& value) const
{
    platform::Settings::current().setValue(platform::SettingsScope::User, settingsKey(), name, value);
}

void TpraTabela::loadSettings()
{
    // The keeper needs its section before makeCurrent, so that it reads the column layout stored
    // for this window.
    glTabela->IniSection = sectionName;
    glTabela->makeCurrent();
    // The blockers keep each restored tick from firing its toggled handler and reapplying grid
    // options one by one; applyGridOptions runs once below instead.
    const QSignalBlocker b1(mnuPrikaziRecNo), b2(mnuUBoji), b3(mnuShowHor), b4(mnuShowVer), b5(seVisinaReda);
    mnuPrikaziRecNo->setChecked(readSetting(QStringLiteral("mnuPrikaziRecNo"), 0) == 1);
    mnuUBoji->setChecked(readSetting(QStringLiteral("mnuUBoji"), 0) == 1);
    mnuPamtiSort->setChecked(readSetting(QStringLiteral("mnuPamtiSort"), 0) == 1);
    seVisinaReda->setValue(readSetting(QStringLiteral("seVisinaReda"), 16));
    mnuShowHor->setChecked(readSetting(QStringLiteral("mnuShowHor"), 1) == 1);
    mnuShowVer->setChecked(readSetting(QStringLiteral("mnuShowVer"), 1) == 1);
    applyGridOptions();
    if (dataset_ && dataset_->isActive())
        UpdateRecordCount();
    // The filter-values file is specific to the login name and the window's object name, so users
    // and windows keep separate filters.
    FilterFile = listFilterFile(filterUser(), objectName());
    const bool onTop = readSetting(QStringLiteral("mnuUvekGore"), 0) == 1;
    // Blocked so the toggled handler does not hide and re-show a window that has not been shown
    // yet; the flag is set directly instead.
    const QSignalBlocker b6(mnuUvekGore);
    mnuUvekGore->setChecked(onTop);
    setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
}

QString TpraTabela::filterUser() const
{
    // Gives an empty name when there is no form context.
    auto* cx = formContext();
    return cx ? QString::fromStdString(cx->login.loginName) : QString();
}

// A floating dock stores an empty area text. The DockPos and DockRow entries are always written as
// 0.
void TpraTabela::storeDockPlacement(QDockWidget* dock, const QString& prefix) const
{
    writeSetting(prefix + QStringLiteral("Floating"), dock->isFloating() ? 1 : 0);
    QString area;
    switch (dockWidgetArea(dock)) {
    case Qt::LeftDockWidgetArea: area = QStringLiteral("DockLevo"); break;
    case Qt::RightDockWidgetArea: area = QStringLiteral("DockDesno"); break;
    case Qt::BottomDockWidgetArea: area = QStringLiteral("DockDole"); break;
    // The top area also covers a dock that has no area, such as one that was never added.
    default: area = QStringLiteral("DockGore"); break;
    }
    writeTextSetting(prefix + QStringLiteral("Dock"), dock->isFloating() ? QString() : area);
    writeSetting(prefix + QStringLiteral("PosX"), dock->x());
    writeSetting(prefix + QStringLiteral("PosY"), dock->y());
    writeSetting(prefix + QStringLiteral("Height"), dock->height());
    writeSetting(prefix + QStringLiteral("Width"), dock->width());
    writeSetting(prefix + QStringLiteral("DockPos"), 0);
    writeSetting(prefix + QStringLiteral("DockRow"), 0);
}

// An unknown or missing area text docks at the top. Only a floating dock uses the stored position
// and size, each read with the dock's current value as fallback and then kept on screen; a docked
// one gets just its area.
void TpraTabela::restoreDockPlacement(QDockWidget* dock, const QString& prefix)
{
    const bool floating = readSetting(prefix + QStringLiteral("Floating"), 0) == 1;
    const QString area = platform::Settings::current().text(platform::SettingsScope::User, settingsKey(),
                                                      prefix + QStringLiteral("Dock"), QStringLiteral("DockGore"));
    Qt::DockWidgetArea where = Qt::TopDockWidgetArea;
    if (area == QLatin1String("DockLevo"))
        where = Qt::LeftDockWidgetArea;
    else if (area == QLatin1String("DockDesno"))
        where = Qt::RightDockWidgetArea;
    else if (area == QLatin1String("DockDole"))
        where = Qt::BottomDockWidgetArea;
    if (floating) {
        dock->setFloating(true);
        const int w = readSetting(prefix + QStringLiteral("Width"), dock->width());
        const int h = readSetting(prefix + QStringLiteral("Height"), dock->height());
        // Stored as x()/y() (the frame's corner) and the inner size.
        const QRect place = clampedToScreen(QRect(readSetting(prefix + QStringLiteral("PosX"), dock->x()),
                                                  readSetting(prefix + QStringLiteral("PosY"), dock->y()), w, h));
        dock->resize(place.size());
        dock->move(place.topLeft());
    } else {
        addDockWidget(where, dock);
        dock->setFloating(false);
    }
}

// The filter entries are written only when showEvent found filter controls, because that is what
// made these menu items visible.
void TpraTabela::storeSettings()
{
    // 1. The filter window.
    if (mnuPrikaziFilter->isVisible()) {
        writeSetting(QStringLiteral("mnuPrikaziFilter"), mnuPrikaziFilter->isChecked() ? 1 : 0);
        storeDockPlacement(tbxFilter, QStringLiteral("Filter"));
    }
    // 2. The remembered filter values.
    if (mnuPamtiFilter->isVisible()) {
        writeSetting(QStringLiteral("mnuPamtiFilter"), mnuPamtiFilter->isChecked() ? 1 : 0);
        if (mnuPamtiFilter->isChecked()) {
            // PrepareFilterValues lets the collected lines be changed before saving; here it
            // returns them unchanged. A write failure only warns and does not stop closing.
            const QStringList lines = PrepareFilterValues(CollectFilterValues());
            if (!SaveFilterValues(lines, FilterFile))
                base::Interaction::current().message(base::MessageKind::Warning,
                                                     QStringLiteral("Vrednosti filtera nisu zapamcene:\n") + FilterFile);
        }
    }
    // 3. Sort memory.
    if (mnuPamtiSort->isChecked()) {
        writeSetting(QStringLiteral("mnuPamtiSort"), 1);
        writeSetting(QStringLiteral("SortIndex"), cboSort->currentIndex());
        writeSetting(QStringLiteral("btnAscDesc"), sortTag_);
    } else {
        // Without remembered sort, -1 and ascending are stored, so nothing old is left to restore
        // if the option is switched on again.
        writeSetting(QStringLiteral("mnuPamtiSort"), 0);
        writeSetting(QStringLiteral("SortIndex"), -1);
        writeSetting(QStringLiteral("btnAscDesc"), kAscending);
    }
    // 4. The view options.
    writeSetting(QStringLiteral("mnuPrikaziRecNo"), mnuPrikaziRecNo->isChecked() ? 1 : 0);
    writeSetting(QStringLiteral("mnuUBoji"), mnuUBoji->isChecked() ? 1 : 0);
    writeSetting(QStringLiteral("mnuUvekGore"), mnuUvekGore->isChecked() ? 1 : 0);
    writeSetting(QStringLiteral("seVisinaReda"), seVisinaReda->value());
    writeSetting(QStringLiteral("mnuShowHor"), mnuShowHor->isChecked() ? 1 : 0);
    writeSetting(QStringLiteral("mnuShowVer"), mnuShowVer->isChecked() ? 1 : 0);
    writeSetting(QStringLiteral("mnuOdmahTrazi"), mnuOdmahTrazi->isChecked() ? 1 : 0);
}

// ---------------------------------------------------------------------------
// Showing and closing

int TpraTabela::exec()
{
    // Always returns 0; results such as a picker's accepted() are read from the object afterwards.
    runModal(*this);
    return 0;
}

void TpraTabela::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Everything below runs once, on the first show only; later shows, such as after the
    // stay-on-top toggle, skip it.
    if (firstShowDone_)
        return;
    firstShowDone_ = true;
    // The action toolbar is built here, after construction, so that any Akcije entries added
    // before the first show are included.
    BuildActionToolbar();

    // 1. The filter window.
    const bool hasFilterControls = !filterPanel_->findChildren<QWidget*>().isEmpty();
    mnuPrikaziFilter->setVisible(hasFilterControls);
    mnuPamtiFilter->setVisible(hasFilterControls);
    if (!hasFilterControls) {
        tbxFilter->hide();
    } else {
        restoreDockPlacement(tbxFilter, QStringLiteral("Filter"));
        mnuPrikaziFilter->setChecked(readSetting(QStringLiteral("mnuPrikaziFilter"), 1) == 1);
        mnuPamtiFilter->setChecked(readSetting(QStringLiteral("mnuPamtiFilter"), 0) == 1);
        tbxFilter->setVisible(mnuPrikaziFilter->isChecked());
    }
    // 2. Incremental search.
    mnuOdmahTrazi->setChecked(readSetting(QStringLiteral("mnuOdmahTrazi"), 0) == 1);
    // 3. Remembered filter values.
    if (mnuPamtiFilter->isChecked()) {
        // The current filter file wins. Only when it cannot be read is the older file in the
        // program folder tried, and that file's lookup values are matched by entry index.
        if (const auto lines = ReadFilterLines(FilterFile)) {
            LoadFilterValues(*lines);
            MarkFilterControls();
        } else if (const auto old = ReadFilterLines(legacyListFilterFile(programFolder(), filterUser(), objectName()))) {
            // Kept in the program's folder before, lookup boxes by their entry's index.
            ApplyFilterValues(filterPanel_, *old, LookupValue::Index);
            MarkFilterControls();
        }
    }
    // 4. The first sort opens the data. A list whose columns are known only
    // once its statement ran is opened first and sorted then.
    if (dataset_ && !dataset_->isActive()) {
        // This covers a list whose sort columns appear only once its statement has run: the data
        // are opened, the list is filled, and the pending index is applied before sorting.
        if (cboSort->currentIndex() < 0 && cboSort->count() == 0 && pendingSortIndex_ >= 0) {
            OpenData();
            FillSortList();
            SetSortIndex(pendingSortIndex_);
        }
        // ApplySort opens the data as part of sorting. With no sort selected it returns at once,
        // so in that case the data stay closed here.
        if (!dataset_->isActive() || cboSort->currentIndex() >= 0)
            ApplySort();
    } else if (dataset_) {
        // Opened before showing: the chosen sort still has to reach the statement.
        fillSortListWhenOpened();
        // The statement is rebuilt only when its ORDER BY differs from the chosen column and
        // direction; see sortedAsChosen.
        if (cboSort->currentIndex() >= 0 && !sortedAsChosen())
            ApplySort();
    }
    // Tool windows whose items were ticked before showing (a restored
    // state sets the tick without the toggle that normally opens them).
    if (mnuAdvSearch->isChecked())
        if (auto* adv = qobject_cast<TAdvancedSearchDock*>(twTrazi))
            adv->open();
    if (mnuFindReplace->isChecked())
        if (auto* replace = qobject_cast<TFindReplaceDock*>(twFindReplace))
            replace->showCentred();
    // 5. No sort offered.
    const bool sortable = cboSort->currentIndex() >= 0;
    // A widget on a toolbar is shown and hidden through its action.
    cboSortAction->setVisible(sortable);
    TBXToolbar1->widgetForAction(btnAscDesc) ? (void)btnAscDesc->setVisible(sortable) : (void)0;
    // 6. Printing.
    if (mnuPrintMenu->actions().isEmpty()) {
        btnPrint->setVisible(false);
        mnuStampa->setEnabled(false);
        mnuStampa->setVisible(false);
    }
    // 7.
    RefreshButtons();
    // actionToolbar_->sync runs after RefreshButtons, so the copied actions reflect the button
    // states just set.
    actionToolbar_->sync();
}

void TpraTabela::closeEvent(QCloseEvent* event)
{
    // Close query.
    storeDockPlacement(twTrazi, QStringLiteral("twTrazi"));
    // A Cancel answer or a failed post keeps the window open, with the row still in edit.
    if (!SaveChanges(false)) {
        event->ignore();
        return;
    }
    try {
        // A failure to store settings is reported but does not stop the close.
        storeSettings();
    } catch (const std::exception& e) {
        base::reportFailure("list settings", e);
    }
    // The caller is released only once the close is certain.
    if (Caller)
        Caller->releaseComponent();
    if (ResetLayoutOnClose) {
        if (DeleteStoredLayout())
            base::Interaction::current().message(
                base::MessageKind::Information,
                QStringLiteral("Vracanje rasporeda kolona stavki na podrazumevano podesavanje je zavrseno!\n\r"
                               "Prikazani prozor ce biti zatvoren. Otvorite ga ponovo, ako zelite!"));
        else
            showError(QStringLiteral("Vracanje rasporeda kolona stavki na podrazumevano podesavanje NIJE uspelo!"));
    }
    event->accept();
    QMainWindow::closeEvent(event);
    // closed is emitted last, after settings are stored and any layout reset has run.
    emit closed();
}

void TpraTabela::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
}

bool TpraTabela::DeleteStoredLayout()
{
    // The outcome is the last deletion made: a keeper with nothing stored
    // (a grid whose layout is not kept) has nothing to delete.
    bool ok = false;
    // Keepers kept in the registry but having no stored section are skipped. For example, with two
    // qualifying keepers where the first deletes and the second fails, the result is false; with
    // none qualifying it is false as well.
    for (auto* keeper : findChildren<TVGridLayout*>()) {
        if (keeper->UseRegistry &&
            !platform::Settings::current()
                 .subKeys(platform::SettingsScope::User, keeper->ColIniFile)
                 .contains(keeper->IniSection, Qt::CaseInsensitive))
            continue;
        ok = keeper->deleteStored();
    }
    return ok;
}

// ---------------------------------------------------------------------------
// Rights

bool TpraTabela::hasRightSilently(int object, char letter) const
{
    // The letter names the kind of right: this file passes 'I' for inserting, export and mail, 'M'
    // for editing and 'D' for deleting. This variant shows no message.
    return formHasRight(object, letter);
}

bool TpraTabela::checkRight(int object, char letter, const QString& message) const
{
    return formCheckRight(object, letter, message);
}

bool TpraTabela::branchAllows(bool showMessage) const
{
    // Checks the branch against SyncObjectId; closeEvent is not involved, but editing, inserting
    // and deleting are.
    return formBranchAllows(SyncObjectId, showMessage);
}

// ---------------------------------------------------------------------------
// Virtual operations

void TpraTabela::RefreshButtons()
{
    // Only dataset_ decides the state shown here, even when ActiveSource points elsewhere.
    db::Dataset* ds = dataset_;
    const auto state = ds ? ds->state() : db::DatasetState::Inactive;
    if (state == db::DatasetState::Edit || state == db::DatasetState::Insert) {
        const bool inserting = state == db::DatasetState::Insert;
        statusPanels[1]->setText(inserting ? QStringLiteral("Ins") : QStringLiteral("Mod"));
        btnNew->setEnabled(false);
        // Delete stays enabled while editing an existing row but not while inserting a new one.
        btnDelete->setEnabled(!inserting);
        btnSave->setEnabled(true);
        btnCancel->setEnabled(true);
        mnuNew->setEnabled(!inserting);
        mnuSave->setEnabled(true);
        mnuCancel->setEnabled(true);
        // Both checks show their message when they refuse, so the user learns why the edit just
        // started is being dropped.
        const bool allowed =
            branchAllows(true) &&
            checkRight(RightsObjectId, inserting ? 'I' : 'M',
                       inserting ? QStringLiteral("Dodavanje podataka nije dozvoljeno. Nedovoljna prava!")
                                 : QStringLiteral("Izmena podataka nije dozvoljena. Nedovoljna prava!"));
        if (!allowed) {
            // The state signal arrives inside edit()/insert(); cancel once it has returned.
            QPointer<db::Dataset> guard(ds);
            // The deferred cancel runs after edit() or insert() returns. QPointer makes it skip a
            // dataset deleted in the meantime, and the isEditing check skips one already cancelled
            // by the immediate attempt below.
            QTimer::singleShot(0, this, [guard] {
                if (guard && guard->isEditing())
                    guard->cancel();
            });
            if (ds->isEditing()) {
                try {
                    ds->cancel();
                } catch (...) {
                    // Cancel only drops the edit buffer the user was refused.
                }
            }
        }
    } else {
        statusPanels[1]->setText(state == db::DatasetState::Inactive ? QString() : QStringLiteral("Brw"));
        // New is enabled only with the branch allowed and the 'I' right, checked without messages
        // since no action was attempted.
        btnNew->setEnabled(branchAllows(false) && hasRightSilently(RightsObjectId, 'I'));
        btnDelete->setEnabled(true);
        btnSave->setEnabled(false);
        btnCancel->setEnabled(false);
        // mnuNew is enabled here, but the twin copy below overwrites it with btnNew's state.
        mnuNew->setEnabled(true);
        mnuSave->setEnabled(false);
        mnuCancel->setEnabled(false);
    }
    try {
        const bool readOnly = dbgTabela->isReadOnly();
        // Visibility follows the grid: a read-only grid hides Save and Cancel, and a grid that
        // forbids deleting hides Delete.
        btnSave->setVisible(!readOnly);
        btnCancel->setVisible(!readOnly);
        btnDelete->setVisible(dbgTabela->allowDelete());
        btnDetail->setVisible(hasDetailHandler());
        // A hidden button is also disabled so its shortcut or menu twin cannot run it.
        for (QAction* b : {btnSave, btnCancel, btnDelete, btnDetail, btnNew})
            if (!b->isVisible())
                b->setEnabled(false);
        const std::pair<QAction*, QAction*> twins[] = {
            {btnNew, mnuNew}, {btnDelete, mnuDelete}, {btnSave, mnuSave}, {btnCancel, mnuCancel}, {btnDetail, mnuDetail}};
        // Each menu twin copies its button, so a read-only grid also hides and disables mnuSave
        // and mnuCancel.
        for (auto [b, m] : twins) {
            m->setEnabled(b->isEnabled());
            m->setVisible(b->isVisible());
        }
    } catch (...) {
        // Button states only; the next refresh sets them again.
    }
}

bool TpraTabela::FindNext(const QString& text, bool allTextFields)
{
    // Delegates to the shared list search; the search box and its toggles are connected in
    // connectSearch.
    return searchFindNext(text, allTextFields);
}

void TpraTabela::CancelChanges()
{
    if (!ActiveSource)
        return;
    // Only a source in edit or insert state is cancelled; a browsing source is left untouched.
    try {
        if (ActiveSource->isEditing())
            ActiveSource->cancel();
    } catch (...) {
        // Cancel only drops an edit the user chose to drop.
    }
}

bool TpraTabela::CanPost(db::Dataset*)
{
    // Always permits here; when it returns false, SaveChanges skips the post, the row stays in
    // edit, and the result is still true.
    return true;
}

// Returns true when nothing is being edited, after No, or after a successful post. Returns false
// on Cancel, when post returns false, or on an error. With silent set the answer is taken as Yes
// without asking.
bool TpraTabela::SaveChanges(bool silent)
{
    db::Dataset* ds = ActiveSource;
    if (!ds || !ds->isEditing())
        return true;
    const bool wasInserting = ds->state() == db::DatasetState::Insert;
    SaveAnswer answer = silent ? SaveAnswer::Yes : askYesNoCancel(this, QStringLiteral("Snimiti unete promene?"));
    bool result = true;
    if (answer == SaveAnswer::Cancel)
        return false;
    if (answer == SaveAnswer::No) {
        CancelChanges();
    } else {
        try {
            if (CanPost(ds)) {
                if (!ds->post())
                    result = false;
                else
                    AfterSave(0);
            }
        } catch (const std::exception& e) {
            // The row stays in edit with what the user typed; say why.
            base::Interaction::current().message(base::MessageKind::Error, QString::fromStdString(db::errorText(e)));
            result = false;
        }
    }
    // An insert, whether posted or dropped, can change the row count, so the count panel is
    // refreshed.
    if (wasInserting)
        UpdateRecordCount();
    return result;
}

// Called after every successful post with 0; it does nothing here.
void TpraTabela::AfterSave(int) {}

// defs.names is matched against upper-cased field names, and titles and origins are parallel to
// it. For example, with names ["ID","NAZIV"], a column on field "naziv" matches index 1 and stays
// visible. A column not in the list is hidden, and a missing or empty title or origin keeps the
// current one.
void TpraTabela::ApplyColumnDefs(DbGrid* grid, const ColumnDefs& defs)
{
    if (!grid)
        return;
    for (int i = 0; i < grid->columnCount(); ++i) {
        DbGridColumn& column = grid->column(i);
        const int at = defs.names.indexOf(column.fieldName().toUpper());
        column.setVisible(at >= 0);
        if (at < 0)
            continue;
        if (at < defs.titles.size() && !defs.titles.at(at).isEmpty())
            column.setTitle(defs.titles.at(at));
        if (at < defs.origins.size() && !defs.origins.at(at).isEmpty())
            if (db::Field* f = column.field())
                f->setOrigin(defs.origins.at(at));
    }
}

QStringList TpraTabela::PrepareFilterValues(const QStringList& lines)
{
    // Returns the lines unchanged here; storeSettings calls it before saving.
    return lines;
}

// Any text filter is dropped and BaseSelectSql cleared before reopening, so the reopened statement
// is the one currently set. Always returns true.
bool TpraTabela::OpenData()
{
    dropTextFilter();
    BaseSelectSql.clear();
    if (dataset_) {
        dataset_->close();
        dataset_->open();
    }
    MarkFilterControls();
    return true;
}

// Does nothing unless an SQL source has an active text filter.
void TpraTabela::dropTextFilter()
{
    auto* sql = activeSql();
    if (!sql || !textFilter.active)
        return;
    // The unfiltered statement is the one to reopen.
    if (sql->selectSql() == textFilter.filteredSql && !BaseSelectSql.isEmpty()) {
        sql->close();
        sql->setSelectSql(BaseSelectSql);
    }
    textFilter = {};
    setWindowTitle(withoutFilterMark(windowTitle()));
    // Blocked so unticking does not fire the filter toggles' handlers and re-enter the filter
    // code.
    const QSignalBlocker b1(chkFilterTxt), b2(mnuFilterTxt);
    chkFilterTxt->setChecked(false);
    mnuFilterTxt->setChecked(false);
}

bool TpraTabela::FillSortList()
{
    return fillSortListFrom(dbgTabela);
}

// Only visible columns with a data field and a non-empty origin become entries, and SortOrigins,
// SortFields and cboSort gain one item each, keeping them index-aligned. For example, with columns
// A (visible, origin "t.a"), B (hidden) and C (a calculated field), only A is listed, at index 0.
bool TpraTabela::fillSortListFrom(DbGrid* grid)
{
    SortOrigins.clear();
    SortFields.clear();
    const QSignalBlocker block(cboSort);
    cboSort->clear();
    try {
        for (int c = 0; c < grid->columnCount(); ++c) {
            const DbGridColumn& column = grid->column(c);
            if (!column.isVisible())
                continue;
            db::Field* f = column.field();
            if (!f || f->kind() != db::FieldKind::Data || f->origin().trimmed().isEmpty())
                continue;
            SortOrigins << f->origin().trimmed();
            SortFields << f->name().trimmed();
            cboSort->addItem(f->label().trimmed());
        }
    } catch (...) {
        SortOrigins.clear();
        SortFields.clear();
        cboSort->clear();
        cboSort->setEnabled(false);
        btnAscDesc->setEnabled(false);
        return false;
    }
    cboSort->setEnabled(true);
    btnAscDesc->setEnabled(true);
    return true;
}

// ---------------------------------------------------------------------------
// Sorting

void TpraTabela::setSortTag(int tag)
{
    // Any value other than kDescending becomes ascending; the tag is also stored in the button's
    // data.
    sortTag_ = tag == kDescending ? kDescending : kAscending;
    btnAscDesc->setData(sortTag_);
    btnAscDesc->setToolTip(sortTag_ == kAscending ? QStringLiteral("Sortirano u rastucem redosledu")
                                                  : QStringLiteral("Sortirano u opadajucem redosledu"));
    btnAscDesc->setText(sortTag_ == kAscending ? QStringLiteral("Rastuce") : QStringLiteral("Opadajuce"));
}

// With remembered sort enabled, the argument is ignored and the stored index is used, defaulting
// to 0. The index is kept in pendingSortIndex_ for when the list is filled later: index 3 with an
// empty combo selects nothing now and keeps 3 pending.
void TpraTabela::SetSortIndex(int index)
{
    if (mnuPamtiSort->isChecked()) {
        index = readSetting(QStringLiteral("SortIndex"), 0);
        setSortTag(readSetting(QStringLiteral("btnAscDesc"), sortTag_));
    } else {
        setSortTag(kAscending);
    }
    pendingSortIndex_ = index;
    const QSignalBlocker block(cboSort);
    cboSort->setCurrentIndex(index >= 0 && index < cboSort->count() ? index : -1);
}

// Returns true when there is nothing to compare, such as no SQL source or no valid selection.
// Otherwise the statement's ORDER BY is compared without regard to spacing or case: " order  by
// t.a desc" matches "ORDER BY t.a DESC".
bool TpraTabela::sortedAsChosen() const
{
    auto* sql = activeSql();
    const int i = cboSort->currentIndex();
    if (!sql || i < 0 || i >= SortOrigins.size())
        return true;
    const QString wanted = QStringLiteral(" ORDER BY ") + SortOrigins.at(i) +
                           (sortTag_ == kDescending ? QStringLiteral(" DESC") : QString());
    return db::orderByOf(sql->selectSql()).simplified().compare(wanted.simplified(), Qt::CaseInsensitive) == 0;
}

int TpraTabela::sortIndex() const
{
    // -1 when nothing is selected.
    return cboSort->currentIndex();
}

// Does nothing without a valid selection or a source. An in-memory source is sorted in place, or
// opened when closed. An SQL source gets a rebuilt statement.
void TpraTabela::ApplySort()
{
    const int i = cboSort->currentIndex();
    if (i < 0 || i >= SortOrigins.size() || !ActiveSource)
        return;
    const QString origin = SortOrigins.at(i);
    // Holds the text filter that is put back once the sorted statement has been opened.
    TextFilterState refilter;
    if (auto* mem = qobject_cast<db::MemDataset*>(ActiveSource)) {
        try {
            if (mem->isActive())
                mem->sort(SortFields.at(i), sortTag_ == kDescending);
            if (!mem->isActive()) {
                OpenData();
                UpdateRecordCount();
            }
        } catch (const std::exception& e) {
            showError(errorText(e));
        }
    } else if (auto* sql = activeSql()) {
        // A text filter in force: the unfiltered statement is sorted and the
        // filter put back on it afterwards.
        if (textFilter.active && (sql->selectSql() != textFilter.filteredSql || BaseSelectSql.isEmpty()))
            textFilter.active = false;  // the list was rebuilt without it
        refilter = textFilter;
        textFilter = {};
        // The new ORDER BY replaces the old one; the direction is the
        // button's. Only the statement's own last ORDER BY is cut, so a
        // "DESC" inside a column name or a sub-select is left alone.
        QString statement = refilter.active ? BaseSelectSql : sql->selectSql();
        const int at = statement.toUpper().lastIndexOf(QStringLiteral("ORDER BY"));
        if (at >= 0)
            statement = statement.left(at).trimmed();
        // For example, "SELECT ... ORDER BY x" with origin "t.naziv" and descending direction
        // becomes "SELECT ... ORDER BY t.naziv DESC".
        statement += QStringLiteral(" ORDER BY ") + origin;
        if (sortTag_ == kDescending)
            statement += QStringLiteral(" DESC");
        try {
            // Marks are cleared because the reopened rows no longer match the old bookmarks.
            ActiveSource->clearMarks();
            // Parameters are read before close and set again on the new statement. The search
            // parameters are skipped when the filter is re-applied, because applyTextFilter sets
            // them anew.
            const auto params = sql->params();
            sql->close();
            sql->setSelectSql(statement);
            for (const auto& [name, value] : params)
                if (!refilter.active || !name.startsWith(QLatin1String(db::kSearchParamPrefix), Qt::CaseInsensitive))
                    sql->setParam(name, value);
            OpenData();
            UpdateRecordCount();
        } catch (const std::exception& e) {
            showError(errorText(e));
        }
    }
    if (twTrazi->isVisible())
        searchSortChanged();
    else if (edtTrazi->isVisible())
        edtTrazi->setFocus();
    // Cuts the title at the filter mark, including anything after it; the mark returns only if the
    // filter is re-applied below.
    const int mark = windowTitle().indexOf(QStringLiteral(" [Filter]"));
    if (mark >= 0)
        setWindowTitle(windowTitle().left(mark));
    textFilter = {};
    if (refilter.active) {
        if (auto* sql = activeSql()) {
            // The sorted, unfiltered statement becomes the new base, so the re-applied filter
            // wraps the new order.
            BaseSelectSql = sql->selectSql();
            applyTextFilter(*this, refilter.text, refilter.fieldList, refilter.caseSensitive, false);
        }
    }
}

// ---------------------------------------------------------------------------
// Record count

void TpraTabela::UpdateRecordCount()
{
    // Panel 0 shows dashes when counting is off, 0 for a missing or closed source, and a count
    // otherwise.
    if (!mnuPrikaziRecNo->isChecked()) {
        statusPanels[0]->setText(QStringLiteral("Slogova: ---"));
        return;
    }
    db::Dataset* ds = ActiveSource;
    if (!ds || !ds->isActive()) {
        statusPanels[0]->setText(QStringLiteral("Slogova: 0"));
        return;
    }
    auto* sql = activeSql();
    // A filtered list is counted on the server too: the rows fetched so far
    // are not the rows that match.
    if (!sql) {
        // A non-SQL source is counted by the rows it holds.
        statusPanels[0]->setText(QStringLiteral("Slogova: ") + QString::number(ds->rowCount()));
        return;
    }
    try {
        // SQL sources are counted by countStatementRows; if that throws, the rows are fetched
        // instead.
        const std::int64_t n = countStatementRows(*sql);
        statusPanels[0]->setText(QStringLiteral("Slogova: ") + QString::number(n));
    } catch (const std::exception&) {
        readRecordCountFallback();
    }
}

// Fetches the remaining rows with controls disabled and returns to the same row by bookmark, so
// the grid neither flickers nor moves. The count shown is the rows held afterwards, even when
// fetching failed part way.
void TpraTabela::readRecordCountFallback()
{
    db::Dataset* ds = ActiveSource;
    try {
        if (ds->canFetchMore()) {
            ds->disableControls();
            const auto mark = ds->bookmark();
            ds->fetchAll();
            ds->gotoBookmark(mark);
            ds->enableControls();
        }
    } catch (...) {
        if (ds->controlsDisabled())
            ds->enableControls();
    }
    statusPanels[0]->setText(QStringLiteral("Slogova: ") + QString::number(ds->rowCount()));
}

QString TpraTabela::panelText(int panel) const
{
    // Panels are numbered 0 to 3; any other number gives an empty text.
    return panel >= 0 && panel < 4 ? statusPanels[panel]->text() : QString();
}

// ---------------------------------------------------------------------------
// Deleting

void TpraTabela::DeleteCurrent(const QString& question)
{
    db::Dataset* ds = ActiveSource;
    if (!ds || !ds->isActive() || ds->isEmpty()) {
        showError(QStringLiteral("Nema podataka za brisanje!"));
        return;
    }
    if (!branchAllows(true) ||
        !checkRight(RightsObjectId, 'D', QStringLiteral("Brisanje podataka nije dozvoljeno. Nedovoljna prava!")))
        return;
    if (ds->isEditing())
        return;
    try {
        if (base::Interaction::current().confirm(question.isEmpty() ? QStringLiteral("Sigurno zelite da obrisete slog?")
                                                                  : question))
            ds->remove();
        // The count is refreshed even when the user declined to delete.
        UpdateRecordCount();
    } catch (const std::exception& e) {
        showError(QStringLiteral("Brisanje podataka nije uspelo!\n\r (") + errorText(e) + QLatin1Char(')'));
    }
}

// Needs marked rows, the branch, the 'D' right and one confirmation for the whole batch.
void TpraTabela::DeleteMarked()
{
    db::Dataset* ds = ActiveSource;
    if (!ds || !ds->isActive() || ds->markCount() == 0)
        return;
    // Deleting many rows needs the same right as deleting one.
    if (!branchAllows(true) ||
        !checkRight(RightsObjectId, 'D', QStringLiteral("Brisanje podataka nije dozvoljeno. Nedovoljna prava!")))
        return;
    if (!base::Interaction::current().confirm(QStringLiteral("Sigurno zelite brisanje svih obelezenih slogova?")))
        return;
    // The bookmarks are copied before deleting, because each remove changes the dataset's marks. A
    // bookmark that can no longer be reached is skipped.
    const auto marks = ds->markedBookmarks();
    for (const auto mark : marks) {
        if (!ds->gotoBookmark(mark))
            continue;
        try {
            ds->remove();
        } catch (const std::exception&) {
            // The failed row is described by the text of at most its first four grid columns, and
            // the user chooses whether to continue with the rest.
            QString values;
            if (ActiveGrid)
                for (int c = 0; c < std::min(4, ActiveGrid->columnCount()); ++c)
                    values += QLatin1Char(' ') + ActiveGrid->datasetModel()->cellText(ds->currentRow(), c);
            if (ds->isEditing())
                CancelChanges();
            if (!base::Interaction::current().confirm(QStringLiteral("Greska u brisanju sloga: ") + values +
                                                    QStringLiteral(". Dalje?")))
                break;
        }
    }
    UpdateRecordCount();
    updateMarkedPanel();
}

void TpraTabela::updateMarkedPanel()
{
    // The panel keeps "SS" while multi-select is off, so marks are counted only in multi-select
    // mode.
    if (!mnuMultiSelect->isChecked())
        return;
    const int n = ActiveSource ? ActiveSource->markCount() : 0;
    statusPanels[2]->setText(QStringLiteral("MS - obelezenih: ") + QString::number(n));
}

// ---------------------------------------------------------------------------
// Export and e-mail

void TpraTabela::setExportHook(ExportHook hook)
{
    // Replaces the hook for all windows; see exportHook.
    exportHook() = std::move(hook);
}

void TpraTabela::setMailHook(MailHook hook)
{
    mailHook() = std::move(hook);
}

// Returns the hook's result, which addToMail treats as the written file name; without a hook it
// returns empty.
QString TpraTabela::ExportData(bool toScreen, const QString& fileName, bool straightToFile)
{
    if (exportHook())
        return exportHook()(ExportRequest{this, toScreen, fileName, straightToFile});
    return {};
}

void TpraTabela::addToMail()
{
    // Attaching needs the 'I' right on MailRightsObjectId.
    if (!checkRight(MailRightsObjectId, 'I', QStringLiteral("Trazena akcija vam nije dozvoljena!")))
        return;
    QString folder;
    // A parameter of "..." means no folder, so the dialog proposes just the name.
    if (const QString p = formParameterText("putanja_do_temp"); p != QLatin1String("..."))
        folder = p;
    // The window title is turned into a file name with the listed characters removed.
    const QString name = base::cleanFileName(windowTitle(), QStringLiteral("/\\*:?\"<>|[]&"), true);
    const QString file = QFileDialog::getSaveFileName(
        this, {}, folder.isEmpty() ? name : folder + QLatin1Char('/') + name,
        QStringLiteral("MS Excel dokumenti (*.xlsx);;Svi dokumenti (*.*)"));
    if (file.isEmpty())
        return;
    // A name without an extension gets ".xlsx": "Lista" becomes "Lista.xlsx", while "Lista.txt" is
    // kept as it is.
    const QString withSuffix = QFileInfo(file).suffix().isEmpty() ? file + QStringLiteral(".xlsx") : file;
    // Only a file that was written goes with the message.
    const QString written = ExportData(false, withSuffix, true);
    if (!written.isEmpty() && mailHook())
        mailHook()(this, MailAddress, written);
}

// Refreshes the buttons so the Detalji command appears once a handler exists.
void TpraTabela::setDetailHandler(std::function<void()> handler)
{
    detailHandler_ = std::move(handler);
    RefreshButtons();
}

// ---------------------------------------------------------------------------
// View options

void TpraTabela::applyGridOptions()
{
    // Applies the row height, grid lines and colouring from the current controls; loadSettings
    // calls it once after restoring them.
    dbgTabela->setRowHeight(seVisinaReda->value());
    dbgTabela->setHorizontalLines(mnuShowHor->isChecked());
    dbgTabela->setVerticalLines(mnuShowVer->isChecked());
    dbgTabela->setColouredRows(mnuUBoji->isChecked());
}

// Hides both toolbars and the status bar, and disables the find and sort shortcuts, whose targets
// sit on the hidden toolbar.
void TpraTabela::toggleFullScreen(bool on)
{
    TBXToolbar1->setVisible(!on);
    TBXToolbar2->setVisible(!on);
    StatusBar->setVisible(!on);
    mnuFind->setEnabled(!on);
    mnuSort->setEnabled(!on);
}

// ---------------------------------------------------------------------------
// Action toolbar

void TpraTabela::BuildActionToolbar()
{
    // The copies stand right after "Akcije".
    const auto actions = TBXToolbar2->actions();
    // For example, with btnAkcije at index 5 of eight actions, the copies go before index 6. When
    // btnAkcije is last or missing, before is null and the copies are appended.
    const int at = actions.indexOf(btnAkcije);
    QAction* before = at >= 0 && at + 1 < actions.size() ? actions.at(at + 1) : nullptr;
    // The settings key is passed as a function, so it is read when needed and reflects the current
    // sectionName.
    actionToolbar_->build(mnuAkcijeMenu, mnuPodesavanjeAkcija, TBXToolbar2, before, ActionKeyScheme::list(),
                          [this] { return settingsKey(); });
}

// ---------------------------------------------------------------------------
// Filter controls

QStringList TpraTabela::CollectFilterValues() const
{
    // Collects the current values of the panel's filter controls as text lines, the same form
    // storeSettings writes to FilterFile.
    QStringList lines;
    forms::CollectFilterValues(filterPanel_, lines);
    return lines;
}

void TpraTabela::LoadFilterValues(const QStringList& lines)
{
    // Restores values saved by storeSettings into the panel's controls.
    ApplyFilterValues(filterPanel_, lines);
}

// A line edit with text, or a combo with a selected non-empty entry, gets the tooltip background
// colour. Other line edits and combos get the normal base colour back, and other widgets are left
// alone.
void TpraTabela::MarkFilterControls()
{
    const QColor marked = QApplication::palette().color(QPalette::ToolTipBase);
    for (QWidget* w : filterPanel_->findChildren<QWidget*>()) {
        bool active = false;
        if (auto* e = qobject_cast<QLineEdit*>(w))
            active = !e->text().isEmpty();
        else if (auto* c = qobject_cast<QComboBox*>(w))
            active = c->currentIndex() >= 0 && !c->currentText().isEmpty();
        else
            continue;
        QPalette p = w->palette();
        p.setColor(QPalette::Base, active ? marked : QApplication::palette().color(QPalette::Base));
        w->setPalette(p);
    }
}

}  // namespace os::forms

namespace os::forms {

void TpraTabela::showColumnSettings(DbGrid* grid)
{
    // The dialog gets the keeper of the grid it edits, so that "Default"
    // finds that grid's designed columns.
    TVGridLayout* keeper = nullptr;
    // When several keepers share the grid the last one found is used; with none found the dialog
    // gets null.
    for (auto* k : findChildren<TVGridLayout*>())
        if (k->grid() == grid)
            keeper = k;
    TdlgPodesTabele::editColumns(grid, keeper, this);
}

}  // namespace os::forms
