/*
 * Edits one record at a time in a main window whose record dataset, qryDetalj, is opened with
 * parameters parsed from a key spec and taken from the current row of the caller's list, or from
 * given key values when there is no list. Toolbar and menu commands move that list, and the form
 * follows each move or reset of it through signals, so the list drives which record is loaded.
 * State changes of qryDetalj and of each dataset registered with AddDetailSource pass through
 * rights checks and then RefreshButtons, which keeps the status panels and the enabled commands in
 * step. SaveChanges posts the record and its detail sources, then SyncCallerList brings the
 * caller's list up to date. Export and mail go through two hooks shared by every form. The action
 * toolbar is built on the first show, and a close goes through SaveChanges.
 */
#include "forms/praedit.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>

#include <exception>

#include "db/serverrefusal.h"
#include "db/datasetscrollpause.h"
#include "db/datasetsql.h"
#include "db/dbcontext.h"
#include "db/memdataset.h"
#include "db/rights.h"
#include "platform/settings.h"
#include "base/interaction.h"
#include "base/textutil.h"
#include "fb/error.h"
#include "forms/actiontoolbar.h"
#include "forms/dbgrid.h"
#include "forms/formkit.h"
#include "forms/listsearch.h"
#include "forms/pratabelaenv.h"
#include "forms/rasporedtabova.h"

namespace os::forms {

namespace {

// Function-local static, created on first use and shared by every TpraEdit in the process; it
// stays empty until setExportHook assigns it.
TpraEdit::ExportHook& exportHook()
{
    static TpraEdit::ExportHook hook;
    return hook;
}

// Same shape as the export hook: one mail hook for all forms, empty until setMailHook.
TpraEdit::MailHook& mailHook()
{
    static TpraEdit::MailHook hook;
    return hook;
}

// Refusal texts passed to checkRight, which shows them when the right is missing.
const QString kEditRefused = QStringLiteral("Izmena podataka nije dozvoljena. Nedovoljna prava!");
const QString kInsertRefused = QStringLiteral("Dodavanje podataka nije dozvoljeno. Nedovoljna prava!");
const QString kDeleteRefused = QStringLiteral("Brisanje podataka nije dozvoljeno. Nedovoljna prava!");
const QString kOthersRefused = QStringLiteral("Izmena podataka na tudjem objektu nije dozvoljen!");
const QString kActionRefused = QStringLiteral("Trazena akcija vam nije dozvoljena!");
// Characters that cleanFileName handles when the window title becomes a sheet name or a file name
// in exportShown and addToMail.
const QString kFileNameChars = QStringLiteral("/\\*:?\"<>|[]&");

}  // namespace

// Delegates with the work database, so qryDetalj comes from makeWorkDataset.
TpraEdit::TpraEdit(QWidget* owner, TCaller* caller) : TpraEdit(owner, caller, db::Db::Work) {}

// createComponents must run before connectCommands, because the commands connect to the actions it
// creates. The list is the caller's dataset, and followList is wired to both currentRowChanged and
// reset, so any move or reload of the list reloads the record. The rights ids start at kNoRights
// and the sync id at kNoSyncCheck; descendants assign their own after this constructor returns.
TpraEdit::TpraEdit(QWidget* owner, TCaller* caller, db::Db recordDatabase) : QMainWindow(owner), Caller(caller)
{
    setObjectName(QStringLiteral("praEdit"));
    actionToolbar_ = new ActionToolbar(this);
    createComponents(recordDatabase);
    connectCommands();
    if (Caller) {
        list_ = Caller->dataSet();
        if (list_) {
            listConnections_.push_back(
                connect(list_.data(), &db::Dataset::currentRowChanged, this, [this] { followList(); }));
            listConnections_.push_back(connect(list_.data(), &db::Dataset::reset, this, [this] { followList(); }));
        }
    }
    SyncObjectId = kNoSyncCheck;
    RightsObjectId = kNoRights;
    ExportRightsObjectId = kNoRights;
    MailRightsObjectId = kNoRights;
    OthersRightsObjectId = kNoRights;
}

// Drops the connections to the caller's list so its later signals no longer reach this form.
TpraEdit::~TpraEdit()
{
    for (auto& c : listConnections_)
        disconnect(c);
}

db::Dataset* TpraEdit::dsLista() const
{
    return list_.data();
}

// Sections the settings for the always-on-top flag, the mail folder, the tab order and the toolbar
// layout, so sectionName must be final before these are first read (showEvent).
QString TpraEdit::settingsKey() const
{
    return QStringLiteral("Software\\TARVO Computers\\VUZ\\") + sectionName;
}

// Only panels 0 and 1 exist; any other index gives an empty string instead of reading outside
// statusPanels.
QString TpraEdit::panelText(int panel) const
{
    return panel >= 0 && panel < 2 ? statusPanels[panel]->text() : QString();
}

// ---------------------------------------------------------------------------
// Components

void TpraEdit::createComponents(db::Db recordDatabase)
{
    // The dataset may be null, and the code checks for that; without it most commands and
    // loadRecord return early.
    qryDetalj = recordDatabase == db::Db::Config ? makeConfigDataset(this) : makeWorkDataset(this);
    if (qryDetalj) {
        qryDetalj->setObjectName(QStringLiteral("qryDetalj"));
        connect(qryDetalj, &db::Dataset::stateChanged, this, [this] { detailStateChanged(); });
        // After a delete the caller's list moves off the removed row and the form reloads from it
        // (SyncCallerList with SyncDeleted).
        qryDetalj->hooks.afterDelete += [this](db::Dataset&) {
            if (Caller)
                SyncCallerList(SyncDeleted);
        };
        // A clone's caption mark goes with its post or cancel.
        auto restoreCaption = [this](db::Dataset&) {
            if (!SavedCaption.isEmpty())
                setWindowTitle(SavedCaption);
        };
        qryDetalj->hooks.afterPost += restoreCaption;
        qryDetalj->hooks.afterCancel += restoreCaption;
    }

    // Page 0 is tsGeneral; new records, showEvent and ApplyTabOrder all return to it.
    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    PageControl->setFocusPolicy(Qt::StrongFocus);
    tsGeneral = new QWidget(PageControl);
    tsGeneral->setObjectName(QStringLiteral("tsGeneral"));
    PageControl->addTab(tsGeneral, QStringLiteral("Opsti podaci"));
    setCentralWidget(PageControl);

    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    setStatusBar(StatusBar);
    // Panel 0 shows the record state (Brw, Ins or Mod) and panel 1 the key hints; RefreshButtons
    // rewrites both.
    statusPanels[0] = new QLabel(QStringLiteral("Stanje"), StatusBar);
    statusPanels[0]->setMinimumWidth(50);
    statusPanels[0]->setAlignment(Qt::AlignCenter);
    statusPanels[1] = new QLabel(QStringLiteral("Aktivni tasteri"), StatusBar);
    statusPanels[1]->setMinimumWidth(50);
    StatusBar->addWidget(statusPanels[0]);
    StatusBar->addWidget(statusPanels[1], 1);

    // TBXToolbar1 carries sorting, search and list navigation; TBXToolbar2 carries the record
    // commands.
    TBXToolbar1 = new QToolBar(QStringLiteral("Sortiranje i pretrazivanje"), this);
    TBXToolbar1->setObjectName(QStringLiteral("TBXToolbar1"));
    TBXToolbar2 = new QToolBar(QStringLiteral("Osnovne akcije"), this);
    TBXToolbar2->setObjectName(QStringLiteral("TBXToolbar2"));
    addToolBar(TBXToolbar1);
    addToolBar(TBXToolbar2);

    cboSort = new QComboBox(this);
    cboSort->setObjectName(QStringLiteral("cboSort"));
    edtTrazi = new QLineEdit(this);
    edtTrazi->setObjectName(QStringLiteral("edtTrazi"));
    // The navigation actions act on the caller's list, not on qryDetalj; ShowSingleRecord disables
    // them.
    btnFirst = makeAction(this, "btnFirst", QStringLiteral("Prvi"));
    btnPrior = makeAction(this, "btnPrior", QStringLiteral("Prethodni"));
    btnNext = makeAction(this, "btnNext", QStringLiteral("Sledeci"));
    btnLast = makeAction(this, "btnLast", QStringLiteral("Poslednji"));
    btnRefresh = makeAction(this, "btnRefresh", QStringLiteral("Osvezi"));
    TBXToolbar1->addWidget(cboSort);
    TBXToolbar1->addAction(btnFirst);
    TBXToolbar1->addAction(btnPrior);
    TBXToolbar1->addWidget(edtTrazi);
    TBXToolbar1->addAction(btnNext);
    TBXToolbar1->addAction(btnLast);
    TBXToolbar1->addAction(btnRefresh);

    btnNew = makeAction(this, "btnNew", QStringLiteral("Novi"));
    btnDelete = makeAction(this, "btnDelete", QStringLiteral("Brisanje"));
    btnSave = makeAction(this, "btnSave", QStringLiteral("Snimi"));
    btnCancel = makeAction(this, "btnCancel", QStringLiteral("Odustani"));
    btnAkcije = makeAction(this, "btnAkcije", QStringLiteral("Akcije"));
    btnPrint = makeAction(this, "btnPrint", QStringLiteral("Stampa"));
    btnClose = makeAction(this, "btnClose", QStringLiteral("Zatvori"));

    // The "Akcije" menu is shared by btnAkcije and mnuAkcije; descendants add their items to it
    // before the first show, when actionToolbar_ builds from it.
    mnuAkcijeMenu = new QMenu(QStringLiteral("Akcije"), this);
    mnuAkcijeMenu->setObjectName(QStringLiteral("btnAkcijeMenu"));
    mnuEditReopen = mnuAkcijeMenu->addMenu(QStringLiteral("Ponovo otvori dokument..."));
    mnuEditReopen->setObjectName(QStringLiteral("mnuEditReopen"));
    auto* common = mnuAkcijeMenu->addMenu(QStringLiteral("Zajednicke akcije"));
    common->setObjectName(QStringLiteral("mnuZajednickeAkcijeMenu"));
    mnuZajednickeAkcije = common->menuAction();
    mnuZajednickeAkcije->setObjectName(QStringLiteral("mnuZajednickeAkcije"));
    mnuCloneObj = makeAction(this, "mnuCloneObj", QStringLiteral("Kloniraj objekat"));
    mnuMailTo = makeAction(this, "mnuMailTo", QStringLiteral("Posalji e-mail..."));
    mnuRedosledTabova = makeAction(this, "mnuRedosledTabova", QStringLiteral("Redosled tab-ova..."));
    mnuUvekGore = makeAction(this, "mnuUvekGore", QStringLiteral("Uvek gore"), {}, true);
    for (QAction* a : {mnuCloneObj, mnuMailTo, mnuRedosledTabova, mnuUvekGore})
        common->addAction(a);
    mnuPodesavanjeAkcija = mnuAkcijeMenu->addMenu(QStringLiteral("Akcije koje se vide na toolbar-u"));
    mnuPodesavanjeAkcija->setObjectName(QStringLiteral("mnuPodesavanjeAkcija"));
    btnAkcije->setMenu(mnuAkcijeMenu);
    // The print menu starts empty; if it is still empty at the first show, btnPrint is hidden.
    mnuPrintMenu = new QMenu(QStringLiteral("Stampa"), this);
    mnuPrintMenu->setObjectName(QStringLiteral("btnPrintMenu"));
    btnPrint->setMenu(mnuPrintMenu);
    for (QAction* a : {btnNew, btnDelete, btnSave, btnCancel, btnAkcije, btnPrint, btnClose})
        TBXToolbar2->addAction(a);

    // The mnu actions carry the keyboard shortcuts, while the buttons do not; they trigger the
    // same commands.
    mnuNew = makeAction(this, "mnuNew", QStringLiteral("Novi"), QKeySequence(Qt::Key_Insert));
    mnuSave = makeAction(this, "mnuSave", QStringLiteral("Snimi"), QKeySequence(Qt::Key_F10));
    mnuCancel = makeAction(this, "mnuCancel", QStringLiteral("Odustani"));
    mnuDelete = makeAction(this, "mnuDelete", QStringLiteral("Brisanje"), QKeySequence(Qt::CTRL | Qt::Key_Delete));
    mnuFirst = makeAction(this, "mnuFirst", QStringLiteral("Prvi"), QKeySequence(Qt::Key_F5));
    mnuPrior = makeAction(this, "mnuPrior", QStringLiteral("Prethodni"), QKeySequence(Qt::Key_F6));
    mnuNext = makeAction(this, "mnuNext", QStringLiteral("Sledeci"), QKeySequence(Qt::Key_F7));
    mnuLast = makeAction(this, "mnuLast", QStringLiteral("Poslednji"), QKeySequence(Qt::Key_F8));
    mnuRefresh = makeAction(this, "mnuRefresh", QStringLiteral("Osvezi"), QKeySequence(Qt::Key_F2));
    mnuAkcije = makeAction(this, "mnuAkcije", QStringLiteral("Akcije"));
    mnuAkcije->setMenu(mnuAkcijeMenu);
    mnuPrebaciExcel = makeAction(this, "mnuPrebaciExcel", QStringLiteral("Prebaci u Excel"));
    mnuAddToMail = makeAction(this, "mnuAddToMail", QStringLiteral("Prikaci uz e-mail"));
    mnuFind = makeAction(this, "mnuFind", QStringLiteral("Trazi"), QKeySequence(Qt::CTRL | Qt::Key_T));
    mnuSort = makeAction(this, "mnuSort", QStringLiteral("Sortiranje"), QKeySequence(Qt::CTRL | Qt::Key_S));
    mnuSubPrint = makeAction(this, "mnuSubPrint", QStringLiteral("Stampa"));
    mnuSubPrint->setMenu(mnuPrintMenu);

    // Popup menu holding the mnu actions, shown on right click through the custom context menu
    // policy.
    ppmDetalj = new QMenu(this);
    ppmDetalj->setObjectName(QStringLiteral("ppmDetalj"));
    for (QAction* a : {mnuNew, mnuSave, mnuCancel, mnuDelete})
        ppmDetalj->addAction(a);
    auto* moving = ppmDetalj->addMenu(QStringLiteral("Pomeranje..."));
    for (QAction* a : {mnuFirst, mnuPrior, mnuNext, mnuLast, mnuRefresh})
        moving->addAction(a);
    for (QAction* a : {mnuAkcije, mnuPrebaciExcel, mnuAddToMail, mnuFind, mnuSort, mnuSubPrint})
        ppmDetalj->addAction(a);
    // Only these actions are added to the window itself, so their shortcuts work anywhere in the
    // form without the popup being open.
    for (QAction* a : {mnuNew, mnuSave, mnuDelete, mnuFirst, mnuPrior, mnuNext, mnuLast, mnuRefresh, mnuFind,
                       mnuSort})
        addAction(a);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { ppmDetalj->popup(mapToGlobal(pos)); });
}

void TpraEdit::connectCommands()
{
    // Each tuple pairs a button, its menu twin and a Dataset member-function pointer, so both
    // actions call moveList with the same move.
    for (auto [button, menu, move] : {std::tuple{btnFirst, mnuFirst, &db::Dataset::first},
                                      std::tuple{btnPrior, mnuPrior, &db::Dataset::prior},
                                      std::tuple{btnNext, mnuNext, &db::Dataset::next},
                                      std::tuple{btnLast, mnuLast, &db::Dataset::last}}) {
        connect(button, &QAction::triggered, this, [this, move] { moveList(move); });
        connect(menu, &QAction::triggered, this, [this, move] { moveList(move); });
    }
    // Refresh first settles pending changes (asking the user); if the user cancels, or there is no
    // active record, nothing is read. Only the current row is reread, and only when one exists
    // (currentRow() >= 0).
    auto refresh = [this] {
        if (!SaveChanges(false) || !qryDetalj || !qryDetalj->isActive())
            return;
        try {
            if (qryDetalj->currentRow() >= 0)
                qryDetalj->refreshRecord();
        } catch (const std::exception& e) {
            showError(QString::fromStdString(db::errorText(e)));
        }
    };
    connect(btnRefresh, &QAction::triggered, this, refresh);
    connect(mnuRefresh, &QAction::triggered, this, refresh);
    // Enter in the search box searches the list by the selected sort field.
    connect(edtTrazi, &QLineEdit::returnPressed, this, [this] { searchInList(); });
    connect(btnNew, &QAction::triggered, this, [this] { newRecord(); });
    connect(mnuNew, &QAction::triggered, this, [this] { newRecord(); });
    // Ctrl+Del fires btnDelete itself, so both run whatever is connected to btnDelete.
    connect(mnuDelete, &QAction::triggered, btnDelete, &QAction::trigger);
    // Save posts without the yes/no/cancel question (silent = true).
    auto save = [this] {
        // The control being edited writes its value when it loses the focus.
        PageControl->setFocus();
        SaveChanges(true);
    };
    connect(btnSave, &QAction::triggered, this, save);
    connect(mnuSave, &QAction::triggered, this, save);
    connect(btnCancel, &QAction::triggered, this, [this] { CancelChanges(); });
    connect(mnuCancel, &QAction::triggered, this, [this] { CancelChanges(); });
    connect(btnClose, &QAction::triggered, this, &QWidget::close);
    connect(mnuFind, &QAction::triggered, this, [this] { edtTrazi->setFocus(); });
    connect(mnuSort, &QAction::triggered, this, [this] { cboSort->setFocus(); });
    // The clone is appended but not posted, and the title is marked; restoreCaption puts back
    // SavedCaption once the clone is posted or cancelled.
    connect(mnuCloneObj, &QAction::triggered, this, [this] {
        if (!qryDetalj ||
            !base::Interaction::current().confirm(QStringLiteral("Sigurno zelite kloniranje prikazanog objekta?")))
            return;
        if (CloneRecord(qryDetalj, false))
            setWindowTitle(SavedCaption + QStringLiteral(" (kloniran)"));
    });
    // The partner value comes from the record's PPID field only when that field exists and is
    // nonzero; otherwise the hook gets an empty value.
    connect(mnuMailTo, &QAction::triggered, this, [this] {
        fb::Value partner;
        if (qryDetalj && qryDetalj->isActive())
            if (db::Field* f = qryDetalj->findField(QStringLiteral("PPID")); f && f->asInteger() != 0)
                partner = f->value();
        if (mailHook())
            mailHook()(this, MailAddress, {}, partner);
    });
    // Export needs the right on ExportRightsObjectId; an empty file name is passed on to the hook.
    connect(mnuPrebaciExcel, &QAction::triggered, this, [this] {
        if (checkRight(ExportRightsObjectId, 'I', kActionRefused))
            exportShown({});
    });
    connect(mnuAddToMail, &QAction::triggered, this, [this] { addToMail(); });
    // A program without the export and mail windows shows no such commands.
    mnuPrebaciExcel->setVisible(static_cast<bool>(exportHook()));
    mnuAddToMail->setVisible(exportHook() && mailHook());
    mnuMailTo->setVisible(static_cast<bool>(mailHook()));
    connect(mnuRedosledTabova, &QAction::triggered, this, [this] { EditTabOrder(); });
    // setWindowFlag hides a visible window, so it is shown again; the choice is stored as 1 or 0
    // under settingsKey.
    connect(mnuUvekGore, &QAction::toggled, this, [this](bool on) {
        const bool shown = isVisible();
        setWindowFlag(Qt::WindowStaysOnTopHint, on);
        if (shown)
            show();
        platform::Settings::current().setValue(platform::SettingsScope::User, settingsKey(), QStringLiteral("mnuUvekGore"),
                                         on ? 1 : 0);
    });
}

// ---------------------------------------------------------------------------
// Rights

bool TpraEdit::hasRightSilently(int object, char letter) const
{
    // Checks without any message; RefreshButtons uses this to enable commands.
    return formHasRight(object, letter);
}

bool TpraEdit::checkRight(int object, char letter, const QString& message) const
{
    // Checks and shows message when the right is missing.
    return formCheckRight(object, letter, message);
}

bool TpraEdit::branchAllows(bool showMessage) const
{
    // The branch check runs on SyncObjectId, which starts as kNoSyncCheck.
    return formBranchAllows(SyncObjectId, showMessage);
}

bool TpraEdit::recordOfOtherUser() const
{
    // Returns false when there is no active record, no ZAPID field, no form context or a null
    // ZAPID; it returns true only when ZAPID differs from the logged-in user's id.
    if (!qryDetalj || !qryDetalj->isActive())
        return false;
    db::Field* owner = qryDetalj->findField(QStringLiteral("ZAPID"));
    auto* cx = formContext();
    if (!owner || !cx || owner->isNull())
        return false;
    return owner->asInteger() != cx->login.userId;
}

// ---------------------------------------------------------------------------
// Opening

void TpraEdit::ParseKeySpec(const QString& keySpec, QStringList& params, QStringList& listFields)
{
    // Splits "param&listField" pairs on ';' and skips empty pairs. For example, "ID&SIFRA;GOD"
    // gives params [ID, GOD] and listFields [SIFRA, GOD]. A pair without '&' uses the same name
    // for both, and both outputs always have the same length.
    params.clear();
    listFields.clear();
    for (const QString& pair : keySpec.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const int amp = pair.indexOf(QLatin1Char('&'));
        const QString param = (amp < 0 ? pair : pair.left(amp)).trimmed();
        const QString field = (amp < 0 ? pair : pair.mid(amp + 1)).trimmed();
        params << param;
        listFields << field;
    }
}

void TpraEdit::fillSort(const QStringList& sortFields, int sortIndex)
{
    // The combo box is refilled from sortFields. An index outside the range leaves the selection
    // Qt makes after addItems, which is the first item or none when the list is empty.
    SortFields = sortFields;
    cboSort->clear();
    cboSort->addItems(sortFields);
    cboSort->setEnabled(!sortFields.isEmpty());
    if (sortIndex >= 0 && sortIndex < cboSort->count())
        cboSort->setCurrentIndex(sortIndex);
}

void TpraEdit::ShowRecord(const QString& keySpec, const std::vector<fb::Value>& keyValues, int sortIndex,
                          const QStringList& sortFields)
{
    // The key spec must be parsed before loadRecord, which reads DetailParams and ListFields.
    KeySpec = keySpec;
    ParseKeySpec(keySpec, DetailParams, ListFields);
    KeyValues = keyValues;
    loadRecord();
    fillSort(sortFields, sortIndex);
    // raise brings an already open form to the front.
    show();
    raise();
}

void TpraEdit::ShowSingleRecord(const QString& keySpec, const std::vector<fb::Value>& keyValues, int modal)
{
    KeySpec = keySpec;
    ParseKeySpec(keySpec, DetailParams, ListFields);
    KeyValues = keyValues;
    // With navigation_ false, moveList does nothing even if a list exists.
    navigation_ = false;
    loadRecord();
    for (QAction* a : {btnFirst, btnPrior, btnNext, btnLast, btnRefresh})
        a->setEnabled(false);
    edtTrazi->setEnabled(false);
    fillSort({}, -1);
    cboSort->setEnabled(false);
    cboSort->setCurrentIndex(cboSort->count() > 0 ? 0 : -1);
    // Only 1 runs the form modally; any other value shows it without blocking.
    if (modal == 1)
        forms::runModal(*this);
    else
        show();
}

int TpraEdit::ShowNewRecord(const QString& keySpec, const QStringList& sortFields, int sortIndex)
{
    // KeyValues is left unchanged here, so without a list the record opens with whatever values it
    // holds.
    KeySpec = keySpec;
    ParseKeySpec(keySpec, DetailParams, ListFields);
    loadRecord();
    // The rights are checked after loadRecord; when they are refused the form closes and 99 is
    // returned, otherwise the result is 0 once the modal run ends.
    if (!branchAllows(true) || !checkRight(RightsObjectId, 'I', kInsertRefused)) {
        close();
        return 99;
    }
    // A failed open or append is shown, but the form still opens.
    if (qryDetalj) {
        try {
            if (!qryDetalj->isActive())
                qryDetalj->open();
            qryDetalj->append();
        } catch (const std::exception& e) {
            showError(QString::fromStdString(db::errorText(e)));
        }
    }
    fillSort(sortFields, sortIndex);
    BeforeShowNew();
    forms::runModal(*this);
    return 0;
}

void TpraEdit::followList()
{
    // entering_ is true while SyncCallerList moves the list itself; those moves must not reload
    // the record, because SyncCallerList reloads it at its end.
    if (!list_ || entering_)
        return;
    // The list moved while this form has unsaved changes: they stay with
    // the record they belong to (the list's own SaveChanges asked first).
    if (qryDetalj && qryDetalj->isEditing())
        return;
    loadRecord();
}

void TpraEdit::loadRecord()
{
    // Without parameters there is no way to select a record, so the dataset is left as it is.
    if (!qryDetalj || DetailParams.isEmpty())
        return;
    try {
        // Closing first makes the new parameter values take effect on the next open.
        qryDetalj->close();
        // For parameter i the value comes from list field ListFields[i] when the list is active
        // and on a row, or from KeyValues[i] when there is no list. A list with no current row
        // leaves the value null.
        for (int i = 0; i < DetailParams.size(); ++i) {
            fb::Value v;
            if (list_ && list_->isActive() && list_->currentRow() >= 0) {
                if (db::Field* f = list_->findField(ListFields.at(i)))
                    v = f->value();
            } else if (!list_ && i < static_cast<int>(KeyValues.size())) {
                // Opened without a list: the key values given are the record.
                v = KeyValues[static_cast<std::size_t>(i)];
            }
            // Null values are not passed to setParam.
            if (!fb::isNull(v))
                qryDetalj->setParam(DetailParams.at(i), v);
        }
        qryDetalj->open();
    } catch (const std::exception& e) {
        // On an error the dataset stays closed and the message is shown.
        showError(QString::fromStdString(db::errorText(e)));
    }
}

void TpraEdit::moveList(void (db::Dataset::*move)())
{
    // Navigation requires the caller's list, navigation_ and an active list.
    if (!list_ || !navigation_ || !list_->isActive())
        return;
    // Pending changes are settled first; if the user cancels, the list does not move. A successful
    // move then reloads the record through followList.
    if (!SaveChanges(false))
        return;
    try {
        (list_.data()->*move)();
    } catch (const std::exception& e) {
        showError(QString::fromStdString(db::errorText(e)));
    }
}

void TpraEdit::searchInList()
{
    const int i = cboSort->currentIndex();
    // The combo index selects the field in SortFields, and an out-of-range index or a cancelled
    // save stops the search.
    if (!list_ || SortFields.isEmpty() || i < 0 || i >= SortFields.size() || !SaveChanges(false))
        return;
    // Scroll handling on the list is paused while locateStartsWith searches and resumed by
    // finish(true).
    db::AfterScrollPause pause(*list_);
    if (!locateStartsWith(*list_, SortFields.at(i), edtTrazi->text()))
        searchBeep();
    pause.finish(true);
}

void TpraEdit::newRecord()
{
    if (!qryDetalj)
        return;
    // Branch, insert right and saving pending changes are checked in that order, and the first
    // failure stops the new record.
    if (!branchAllows(true) || !checkRight(RightsObjectId, 'I', kInsertRefused) || !SaveChanges(false))
        return;
    try {
        if (!qryDetalj->isActive())
            qryDetalj->open();
        qryDetalj->append();
        // The new row opens on the first page.
        PageControl->setCurrentIndex(0);
    } catch (const std::exception& e) {
        showError(QString::fromStdString(db::errorText(e)));
    }
}

// ---------------------------------------------------------------------------
// State changes

void TpraEdit::detailStateChanged()
{
    // Called on every state change of qryDetalj, including the one that cancel() below causes.
    const auto state = qryDetalj->state();
    // 1. Rights on entering edit.
    if (state == db::DatasetState::Edit) {
        // A record owned by another user also needs the right on OthersRightsObjectId.
        bool allowed = branchAllows(true) && checkRight(RightsObjectId, 'M', kEditRefused);
        if (allowed && recordOfOtherUser())
            allowed = checkRight(OthersRightsObjectId, 'M', kOthersRefused);
        if (!allowed) {
            // Cancelling here leaves edit mode and triggers this handler again, now in browse
            // state, which refreshes the buttons.
            try {
                qryDetalj->cancel();
            } catch (...) {
                // Cancel only drops the edit buffer the user was refused.
            }
            return;
        }
    }
    // 2. Detail grids wait for their new master row.
    const bool inserting = state == db::DatasetState::Insert;
    // Null pointers in DetailSources are skipped. The test grid->isEnabled() == inserting touches
    // only grids in the wrong state: while inserting, an enabled grid is disabled; otherwise a
    // disabled one is enabled again.
    for (const auto& source : DetailSources) {
        if (!source)
            continue;
        for (auto* grid : findChildren<DbGrid*>())
            if (grid->dataset() == source.data() && grid->isEnabled() == inserting)
                grid->setEnabled(!inserting);
    }
    // 3.
    RefreshButtons(nullptr);
}

void TpraEdit::sourceStateChanged(db::Dataset* source)
{
    // A detail grid entering edit or insert needs the same rights as the record.
    if (source->state() == db::DatasetState::Edit || source->state() == db::DatasetState::Insert) {
        // Insert needs the record's insert right and edit needs its modify right; a record owned
        // by another user also needs the modify right on OthersRightsObjectId.
        const bool inserting = source->state() == db::DatasetState::Insert;
        bool allowed = branchAllows(true) &&
                       checkRight(RightsObjectId, inserting ? 'I' : 'M', inserting ? kInsertRefused : kEditRefused);
        if (allowed && recordOfOtherUser())
            allowed = checkRight(OthersRightsObjectId, 'M', kOthersRefused);
        if (!allowed) {
            // The QPointer makes the deferred cancel a no-op if the dataset is destroyed before
            // the timer fires; the immediate cancel below covers the case where no deferred one is
            // needed.
            QPointer<db::Dataset> guard(source);
            // The state signal comes from inside edit()/insert(): cancel once they returned.
            QTimer::singleShot(0, this, [guard] {
                if (guard && guard->isEditing())
                    guard->cancel();
            });
            try {
                source->cancel();
            } catch (...) {
                // Cancel only drops the edit buffer the user was refused.
            }
            return;
        }
    }
    // RefreshButtons is called with the source, so only the save and cancel commands are turned
    // on.
    RefreshButtons(source);
}

void TpraEdit::RefreshButtons(db::Dataset* source)
{
    const QString editKeys = QStringLiteral("F10: snimanje izmena, Esc: izlaz bez snimanja");
    // With a source only save and cancel are enabled (panel text set only for Edit); nothing is
    // disabled, and the buttons driven by the record are left as they are.
    if (source) {
        if (source->isEditing()) {
            if (source->state() == db::DatasetState::Edit) {
                statusPanels[0]->setText(QStringLiteral("Mod"));
                statusPanels[1]->setText(editKeys);
            }
            btnSave->setEnabled(true);
            btnCancel->setEnabled(true);
            mnuSave->setEnabled(true);
        }
        return;
    }
    // A missing record dataset counts as inactive and falls through to the browse state.
    const auto state = qryDetalj ? qryDetalj->state() : db::DatasetState::Inactive;
    if (state == db::DatasetState::Edit || state == db::DatasetState::Insert) {
        const bool inserting = state == db::DatasetState::Insert;
        statusPanels[0]->setText(inserting ? QStringLiteral("Ins") : QStringLiteral("Mod"));
        statusPanels[1]->setText(editKeys);
        for (QAction* a : {btnNew, mnuNew})
            a->setEnabled(false);
        for (QAction* a : {btnSave, btnCancel, mnuSave, mnuCancel})
            a->setEnabled(true);
        // Delete stays available while editing an existing row but not while inserting one.
        for (QAction* a : {btnDelete, mnuDelete})
            a->setEnabled(!inserting);
        return;
    }
    statusPanels[0]->setText(QStringLiteral("Brw"));
    statusPanels[1]->setText(QStringLiteral("Ins: novi podaci, Esc: izlaz"));
    const bool branch = branchAllows(false);
    // All browse checks are silent (no messages); New needs the branch and the insert right.
    const bool canNew = branch && hasRightSilently(RightsObjectId, 'I');
    btnNew->setEnabled(canNew);
    mnuNew->setEnabled(canNew);
    for (QAction* a : {btnSave, btnCancel, mnuSave, mnuCancel})
        a->setEnabled(false);
    // Delete needs an active, nonempty record, the branch and the delete right, plus the right on
    // OthersRightsObjectId for another user's record.
    bool canDelete = qryDetalj && qryDetalj->isActive() && !qryDetalj->isEmpty();
    if (canDelete && (!branch || !hasRightSilently(RightsObjectId, 'D')))
        canDelete = false;
    if (canDelete && recordOfOtherUser() && !hasRightSilently(OthersRightsObjectId, 'D'))
        canDelete = false;
    btnDelete->setEnabled(canDelete);
    mnuDelete->setEnabled(canDelete);
}

// ---------------------------------------------------------------------------
// Saving

void TpraEdit::AddDetailSource(db::Dataset* source)
{
    // A registered dataset has its edits checked, saved and cancelled together with the record.
    // Null is ignored, and registering the same dataset twice connects its handler twice.
    if (!source)
        return;
    DetailSources.append(source);
    connect(source, &db::Dataset::stateChanged, this, [this, source] { sourceStateChanged(source); });
}

bool TpraEdit::CanPost(db::Dataset*)
{
    // Override to veto a post; SaveChanges counts a false result as a failed save.
    return true;
}

// Runs only after qryDetalj posts, before the caller's list is synced.
void TpraEdit::AfterSave() {}

// Runs after the new row is appended and before the modal run.
void TpraEdit::BeforeShowNew() {}

void TpraEdit::CancelChanges()
{
    // The record is cancelled first, then each detail source; cancel errors are swallowed so every
    // source is still cancelled.
    try {
        if (qryDetalj && qryDetalj->isEditing())
            qryDetalj->cancel();
    } catch (...) {
        // Cancel only drops an edit the user chose to drop.
    }
    for (const auto& source : DetailSources) {
        try {
            if (source && source->isEditing())
                source->cancel();
        } catch (...) {
            // Cancel only drops an edit the user chose to drop.
        }
    }
}

bool TpraEdit::SaveChanges(bool silent)
{
    // With nothing in edit or insert the result is true and no question is asked.
    const bool detailPending = qryDetalj && qryDetalj->isEditing();
    bool pending = detailPending;
    for (const auto& source : DetailSources)
        pending = pending || (source && source->isEditing());
    if (!pending)
        return true;
    if (!silent) {
        // Cancel gives false, so callers abort what they were doing; No drops all changes and
        // gives true; Yes goes on to post.
        const SaveAnswer answer = askYesNoCancel(this, QStringLiteral("Snimiti unete promene?"));
        if (answer == SaveAnswer::Cancel)
            return false;
        if (answer == SaveAnswer::No) {
            CancelChanges();
            return true;
        }
    }
    bool result = true;
    if (detailPending) {
        result = false;
        try {
            if (CanPost(qryDetalj)) {
                // The state is read before post, since post returns the dataset to browse; it
                // decides whether the list gets an insert or an edit sync.
                const int state =
                    qryDetalj->state() == db::DatasetState::Insert ? SyncInsert : static_cast<int>(SyncEdit);
                if (qryDetalj->post()) {
                    AfterSave();
                    result = true;
                    // The caller's list is synced only when its SyncAfterSave is nonzero.
                    if (Caller && Caller->SyncAfterSave != 0)
                        SyncCallerList(state);
                }
            }
        } catch (const std::exception& e) {
            showError(QString::fromStdString(db::errorText(e)));
            result = false;
        }
    }
    // Detail sources are posted even when the record failed; any failure, veto or error makes the
    // result false.
    for (const auto& source : DetailSources) {
        if (!source || !source->isEditing())
            continue;
        try {
            if (!CanPost(source) || !source->post())
                result = false;
        } catch (const std::exception& e) {
            showError(QString::fromStdString(db::errorText(e)));
            result = false;
        }
    }
    return result;
}

std::vector<fb::Value> TpraEdit::recordKeyValues() const
{
    std::vector<fb::Value> values;
    // With no current row, the result is a vector of nulls of size max(1, number of params), so
    // front() is always valid and null there means the record is gone.
    if (!qryDetalj || !qryDetalj->isActive() || qryDetalj->currentRow() < 0) {
        values.resize(static_cast<std::size_t>(std::max<qsizetype>(1, DetailParams.size())));
        return values;
    }
    // The caller's record key fields are read by name, and a missing field gives null.
    if (Caller && !Caller->RecordKeyFields.isEmpty()) {
        for (const QString& name : Caller->RecordKeyFields) {
            db::Field* f = qryDetalj->findField(name);
            values.push_back(f ? f->value() : fb::Value{});
        }
        return values;
    }
    // Otherwise the first N fields stand for the key, N being the number of params. For example,
    // with 2 params and fields ID, GOD and NAZIV, the result is the values of ID and GOD.
    for (int i = 0; i < DetailParams.size() && i < qryDetalj->fieldCount(); ++i)
        values.push_back(qryDetalj->field(i).value());
    if (values.empty())
        values.emplace_back();
    return values;
}

void TpraEdit::SyncCallerList(int state)
{
    db::Dataset* list = list_.data();
    if (!list || !list->isActive())
        return;
    // The list's key fields are the caller's ListKeyFields, or else the key spec's list fields
    // joined with ';'.
    const QString listKeys = Caller && !Caller->ListKeyFields.isEmpty() ? Caller->ListKeyFields
                                                                         : ListFields.join(QLatin1Char(';'));
    std::vector<fb::Value> keys = recordKeyValues();
    // A null first key means the record dataset has no current row left.
    const bool gone = fb::isNull(keys.front());
    // Blocks followList while the list is moved here, and is cleared after the try block,
    // including after an exception.
    entering_ = true;
    try {
        // 2. The record is gone: the list moves on, and the record shown follows.
        const db::Bookmark deletedRow = list->bookmark();
        if (gone) {
            const int row = list->currentRow();
            // The list moves to the next row if one exists or more can be fetched, and otherwise
            // back to the prior one. For example, with 3 rows on the last (index 2): 3 < 3 fails,
            // so it goes back to row 1. If the row did not change (a single row), keys stay empty.
            if (row + 1 < list->rowCount() || list->canFetchMore())
                list->next();
            else
                list->prior();
            keys.clear();
            if (list->currentRow() != row)
                for (db::Field* f : list->fieldList(listKeys))
                    keys.push_back(f->value());
        }
        auto* mem = qobject_cast<db::MemDataset*>(list);
        if (state == SyncInsert || state == SyncDeleted) {
            if (mem) {
                // A list kept in memory takes the change itself.
                list->disableControls();
                if (state == SyncDeleted) {
                    // The row to drop is the one the list showed before it moved on.
                    if (list->gotoBookmark(deletedRow))
                        list->remove();
                    if (!keys.empty() && !fb::isNull(keys.front()))
                        list->locate(listKeys, keys);
                } else {
                    list->append();
                    // The new list row gets each data field of the record with the same name;
                    // fields the record lacks stay empty.
                    for (db::Field* target : list->fields()) {
                        if (target->kind() != db::FieldKind::Data)
                            continue;
                        if (db::Field* source = qryDetalj->findField(target->name()))
                            target->setValue(source->value());
                    }
                    list->post();
                }
                list->enableControls();
            } else {
                // Any other list is read again and the row found by its key.
                db::AfterScrollPause pause(*list);
                list->close();
                list->open();
                if (!keys.empty() && !fb::isNull(keys.front())) {
                    db::LocateOptions exact;
                    exact.caseInsensitive = true;
                    list->locate(listKeys, keys, exact);
                }
                pause.finish(true);
            }
        } else {
            // After an edit a SQL list rereads just its current row; any other list is reopened.
            if (qobject_cast<db::SqlDataset*>(list)) {
                try {
                    list->refreshRecord();
                } catch (...) {
                    // A read: the list row shows its old values until the next refresh.
                }
            } else {
                list->close();
                list->open();
            }
        }
    } catch (const std::exception& e) {
        // Errors are logged, not shown, and any controls disabled above are enabled again.
        if (list->controlsDisabled())
            list->enableControls();
        qWarning("SyncCallerList: %s", e.what());
    }
    entering_ = false;
    // The record shown follows the list's row.
    if (gone || state == SyncDeleted)
        loadRecord();
}

// ---------------------------------------------------------------------------
// Deleting and cloning

void TpraEdit::DeleteRecord(const QString& question)
{
    // The checks run in order: an existing record, branch, delete right and the others' right; a
    // record still being edited is silently not deleted.
    if (!qryDetalj || !qryDetalj->isActive() || qryDetalj->isEmpty())
        return;
    if (!branchAllows(true) || !checkRight(RightsObjectId, 'D', kDeleteRefused))
        return;
    if (recordOfOtherUser() && !checkRight(OthersRightsObjectId, 'D', kOthersRefused))
        return;
    if (qryDetalj->isEditing())
        return;
    // An empty question falls back to a default text.
    if (!base::Interaction::current().confirm(question.isEmpty() ? QStringLiteral("Obrisati slog?") : question))
        return;
    try {
        // A successful remove fires the afterDelete hook, which syncs the caller's list.
        qryDetalj->remove();
    } catch (const fb::Error& e) {
        // A database error shows its text; any other exception gets a generic message.
        showError(QStringLiteral("Brisanje podataka nije dozvoljeno!\r\n") + QString::fromStdString(db::errorText(e)));
    } catch (const std::exception&) {
        showError(QStringLiteral("Brisanje podataka nije uspelo!"));
    }
}

bool TpraEdit::CloneRecord(db::Dataset* query, bool post)
{
    // Needs an active dataset with a current row; otherwise it returns false and appends nothing.
    if (!query || !query->isActive() || query->currentRow() < 0)
        return false;
    try {
        // Key fields and the owner are not copied: the new row takes its own
        // key and belongs to whoever makes it.
        QStringList skip;
        // Names are compared in upper case, so a key named "id" also skips the field ID.
        if (auto* sql = qobject_cast<db::SqlDataset*>(query))
            skip = sql->keyFields();
        if (query == qryDetalj) {
            // The record's key as the form knows it: the fields the caller
            // named, else the first field of each key pair.
            if (Caller && !Caller->RecordKeyFields.isEmpty())
                skip << Caller->RecordKeyFields;
            else
                for (int i = 0; i < DetailParams.size() && i < query->fieldCount(); ++i)
                    skip << query->field(i).name();
        }
        skip << QStringLiteral("ZAPID");
        for (QString& s : skip)
            s = s.toUpper();
        // The values are taken as text before append, since append moves to the new, empty row.
        std::vector<std::pair<db::Field*, QString>> copied;
        for (db::Field* f : query->fields())
            if (f->kind() == db::FieldKind::Data && !f->isReadOnly() && !skip.contains(f->name().toUpper()))
                copied.emplace_back(f, f->asString());
        query->append();
        // Values are written back as strings into the same fields, now on the appended row.
        for (auto& [f, text] : copied)
            f->setString(text);
        // The owner is set only when ZAPID exists and is still null, and only for a user id of 0
        // or more.
        if (auto* cx = formContext(); cx && cx->login.userId >= 0)
            if (db::Field* owner = query->findField(QStringLiteral("ZAPID")); owner && owner->isNull())
                owner->setInteger(cx->login.userId);
        // Without post the row stays in insert mode for the user to finish; the result is true
        // either way.
        if (post)
            query->post();
        return true;
    } catch (const std::exception& e) {
        showError(QStringLiteral("Greska pri kloniranju objekta!\r\n") + QString::fromStdString(db::errorText(e)));
        return false;
    }
}

// ---------------------------------------------------------------------------
// Export

void TpraEdit::setExportHook(ExportHook hook)
{
    // Replaces the hook for every form; forms built earlier keep the menu visibility they had.
    exportHook() = std::move(hook);
}

void TpraEdit::setMailHook(MailHook hook)
{
    mailHook() = std::move(hook);
}

void TpraEdit::exportShown(const QString& fileName)
{
    // The title, cleaned of kFileNameChars, becomes the sheet name.
    const QString sheet = base::cleanFileName(windowTitle(), kFileNameChars, true);
    // Panel 1's text is saved and put back after the export, also after an error.
    const QString before = statusPanels[1]->text();
    statusPanels[1]->setText(QStringLiteral("Prebacivanje u Excel je u toku..."));
    db::MemDataset rows;
    try {
        // The form's contents are copied into an in-memory dataset that the hook receives.
        FormToRows(this, rows, windowTitle());
        if (exportHook())
            exportHook()(this, rows, sheet, fileName);
    } catch (const std::exception& e) {
        showError(QString::fromStdString(db::errorText(e)));
    }
    rows.close();
    statusPanels[1]->setText(before);
}

void TpraEdit::addToMail()
{
    // The user needs the right on MailRightsObjectId.
    if (!checkRight(MailRightsObjectId, 'I', kActionRefused))
        return;
    QString user;
    if (auto* cx = formContext())
        user = QString::fromStdString(cx->login.loginName);
    // The last folder is remembered per login name; without a context the name is empty and the
    // key is just "MailFolder_".
    const QString remembered = platform::Settings::current().text(
        platform::SettingsScope::User, settingsKey(), QStringLiteral("MailFolder_") + user);
    const QString name = base::cleanFileName(windowTitle(), kFileNameChars, true) + QStringLiteral(".xlsx");
    QString file = QFileDialog::getSaveFileName(
        this, {}, remembered.isEmpty() ? name : remembered + QLatin1Char('/') + name,
        QStringLiteral("MS Excel dokumenti (*.xlsx);;Svi dokumenti (*.*)"));
    // An empty name means the dialog was cancelled.
    if (file.isEmpty())
        return;
    // A name without a suffix gets .xlsx, so "report" becomes "report.xlsx".
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".xlsx");
    platform::Settings::current().setValue(platform::SettingsScope::User, settingsKey(), QStringLiteral("MailFolder_") + user,
                                     QFileInfo(file).absolutePath());
    AttachmentFile = file;
    // Any old file is removed first, so the exists check below proves that this export wrote it.
    QFile::remove(file);
    exportShown(file);
    // Only a file that was written goes with the message.
    if (!QFileInfo::exists(file))
        return;
    fb::Value partner;
    // The partner is taken from PPID just as in the mail command.
    if (qryDetalj && qryDetalj->isActive())
        if (db::Field* f = qryDetalj->findField(QStringLiteral("PPID")); f && f->asInteger() != 0)
            partner = f->value();
    if (mailHook())
        mailHook()(this, MailAddress, AttachmentFile, partner);
}

// ---------------------------------------------------------------------------
// Tab order

void TpraEdit::EditTabOrder()
{
    // The order is stored whatever exec returns, and is then applied to the open form.
    TfrmRasporedTabova dialog(PageControl, this);
    dialog.exec();
    dialog.store(platform::Settings::current(), settingsKey());
    ApplyTabOrder();
}

void TpraEdit::ApplyTabOrder()
{
    // Applies the stored tab order and returns to the first page.
    TfrmRasporedTabova::apply(PageControl, platform::Settings::current(), settingsKey());
    PageControl->setCurrentIndex(0);
}

// ---------------------------------------------------------------------------
// Showing and closing

void TpraEdit::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Everything below runs only on the first show.
    if (shownOnce_)
        return;
    shownOnce_ = true;
    // Built now: the section name and the descendant's "Akcije" items are final.
    actionToolbar_->build(mnuAkcijeMenu, mnuPodesavanjeAkcija, TBXToolbar2, btnPrint, ActionKeyScheme::edit(),
                          [this] { return settingsKey(); });
    // An empty print menu hides its button.
    if (mnuPrintMenu->actions().isEmpty())
        btnPrint->setVisible(false);
    PageControl->setCurrentIndex(0);
    // The caption is taken at the first show, after the descendant has set it; restoreCaption
    // returns to it after a clone.
    SavedCaption = windowTitle();
    ApplyTabOrder();
    // Sets the first status panel texts and command states.
    RefreshButtons(nullptr);
}

void TpraEdit::closeEvent(QCloseEvent* event)
{
    // A cancelled save question keeps the form open.
    if (!SaveChanges(false)) {
        event->ignore();
        return;
    }
    // The caller is released before the close is accepted, and closed is emitted last.
    if (Caller)
        Caller->releaseComponent();
    event->accept();
    QMainWindow::closeEvent(event);
    emit closed();
}

}  // namespace os::forms
