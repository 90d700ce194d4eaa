/*
 * Builds the two modal asset report dialogs, one for the state on a day and one for the turnover
 * of a period, on a shared base dialog. The base holds the filter frame, the title, line and
 * new-page options, the grouping and sorting combos and an in-memory table. A print, preview or
 * text button calls outputClick, which asks the subclass's prepareData to fill RxData from the
 * working database. It then hands that table to the report runner under the subclass's tableName,
 * with adjust as the definition fill hook. The Actions menu resets the options, or loads or saves
 * them as a settings file through the forms filter-value helpers. Both windows store their
 * placement under one settings key.
 */
#include "reports/windows/reportwindows.h"

#include <QApplication>

#include <algorithm>
#include <optional>

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QToolBar>
#include <QVBoxLayout>

#include "assets/frameos.h"
#include "db/datamodule.h"
#include "db/memdataset.h"
#include "platform/settings.h"
#include "base/interaction.h"
#include "forms/screenplace.h"
#include "forms/filtervalues.h"
#include "forms/framedatumi.h"
#include "reports/widgetreportoutput.h"
#include "shell/windowregistry.h"

namespace os::reports {

namespace {

// Both windows keep their place in the state report's section.
const QString kPlacementKey = QStringLiteral("Software\\TARVO Computers\\VUZ\\IzvestajStanjeOS");

const QString kSettingsFilter = QStringLiteral("TARVO Computers Reports (*.tcr);;Svi fajlovi (*)");

// Gives the current item's data as text, or nullopt when that item has no valid data, so the
// matching filter field stays unset.
std::optional<QString> textKey(const QComboBox* box)
{
    const QVariant v = box->currentData();
    if (!v.isValid())
        return std::nullopt;
    return v.toString();
}

// Like textKey but for integer keys: data that fails toInt also gives nullopt rather than 0, so a
// non-numeric key never becomes a filter on id 0.
std::optional<int> numberKey(const QComboBox* box)
{
    const QVariant v = box->currentData();
    if (!v.isValid())
        return std::nullopt;
    bool ok = false;
    const int n = v.toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}

}  // namespace

// Binds the main window's menu action names to the static open functions, which the shell calls
// with a parent.
void registerReportWindows()
{
    shell::WindowRegistry::registerWindow(QStringLiteral("mnuStanjeOS"), &TfrmIzvStanjeOS::open);
    shell::WindowRegistry::registerWindow(QStringLiteral("mnuPrometOS"), &TfrmIzvPrometOS::open);
}

// ---------------------------------------------------------------- shared

TfrmIzvestajOS::TfrmIzvestajOS(QWidget* parent, const QString& name, const QString& caption) : QDialog(parent)
{
    setObjectName(name);
    setWindowTitle(caption);
    auto* layout = new QVBoxLayout(this);

    auto* menus = new QMenuBar(this);
    layout->setMenuBar(menus);
    mnuAkcije = menus->addMenu(QStringLiteral("Akcije"));
    mnuAkcije->setObjectName(QStringLiteral("mnuAkcije"));
    mnuNew = mnuAkcije->addAction(QStringLiteral("Ponisti sva podesavanja"));
    mnuNew->setObjectName(QStringLiteral("mnuNew"));
    mnuNew->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete));
    mnuOpen = mnuAkcije->addAction(QStringLiteral("Ucitaj snimljena podesavanja..."));
    mnuOpen->setObjectName(QStringLiteral("mnuOpen"));
    mnuOpen->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    mnuSave = mnuAkcije->addAction(QStringLiteral("Snimi podesavanja izvestaja..."));
    mnuSave->setObjectName(QStringLiteral("mnuSave"));
    mnuSave->setShortcut(QKeySequence(Qt::Key_F10));
    // Adding the menu actions to the dialog itself keeps their shortcuts active anywhere in the
    // dialog, not only through the menu bar.
    for (QAction* a : {mnuNew, mnuOpen, mnuSave})
        addAction(a);
    connect(mnuNew, &QAction::triggered, this, [this] { resetOptions(); });
    connect(mnuOpen, &QAction::triggered, this, [this] { mnuOpenClick(); });
    connect(mnuSave, &QAction::triggered, this, [this] { mnuSaveClick(); });

    barDugmici = new QToolBar(QStringLiteral("Izvestaj..."), this);
    barDugmici->setObjectName(QStringLiteral("barDugmici"));
    barDugmici->setToolButtonStyle(Qt::ToolButtonTextOnly);
    layout->addWidget(barDugmici);
    btnPrint = barDugmici->addAction(QStringLiteral("Stampa"));
    btnPrint->setObjectName(QStringLiteral("btnPrint"));
    btnPrint->setToolTip(QStringLiteral("Stampanje izvestaja"));
    btnPrint->setShortcut(QKeySequence(Qt::Key_F4));
    // Only Print of the toolbar actions is added to the dialog, so F4 works from any focused
    // control.
    addAction(btnPrint);
    btnPreview = barDugmici->addAction(QStringLiteral("Pregled"));
    btnPreview->setObjectName(QStringLiteral("btnPreview"));
    btnPreview->setToolTip(QStringLiteral("Pregled izvestaja"));
    btnExportTXT = barDugmici->addAction(QStringLiteral("   TXT   "));
    btnExportTXT->setObjectName(QStringLiteral("btnExportTXT"));
    btnExportXLS = barDugmici->addAction(QStringLiteral("  Excel "));
    btnExportXLS->setObjectName(QStringLiteral("btnExportXLS"));
    // The Excel export goes through the export window, which this program
    // does not have yet: the button stays hidden until it does.
    btnExportXLS->setVisible(false);
    // All four outputs share outputClick, which tells them apart by comparing the action pointer
    // it receives.
    for (QAction* a : {btnPrint, btnPreview, btnExportTXT, btnExportXLS})
        connect(a, &QAction::triggered, this, [this, a] { outputClick(a); });

    dockLookupCombo = new QWidget(this);
    dockLookupCombo->setObjectName(QStringLiteral("dockLookupCombo"));
    auto* dockLayout = new QVBoxLayout(dockLookupCombo);
    dockLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(dockLookupCombo);
    FrameOS1 = new assets::TFrameOS(dockLookupCombo);
    FrameOS1->setObjectName(QStringLiteral("FrameOS1"));
    FrameOS1->setOrientation(Qt::Vertical);
    // Re-marks the frame after every choice change so its marking follows the current selections.
    connect(FrameOS1, &assets::TFrameOS::choiceChanged, this,
            [this] { forms::MarkFilterControls(FrameOS1); });

    gbxCheckBox = new QGroupBox(QStringLiteral(" Dodatni filteri "), this);
    gbxCheckBox->setObjectName(QStringLiteral("gbxCheckBox"));
    auto* options = new QFormLayout(gbxCheckBox);
    edtNaslov = new QLineEdit(gbxCheckBox);
    edtNaslov->setObjectName(QStringLiteral("edtNaslov"));
    options->addRow(QStringLiteral("Naslov "), edtNaslov);
    btnLinija = new QCheckBox(QStringLiteral("Stampati liniju izmedju stavki"), gbxCheckBox);
    btnLinija->setObjectName(QStringLiteral("btnLinija"));
    btnLinija->setChecked(true);
    options->addRow(btnLinija);
    clbNovaStrana = new QListWidget(gbxCheckBox);
    clbNovaStrana->setObjectName(QStringLiteral("clbNovaStrana"));
    clbNovaStrana->setProperty("radioStyle", true);
    for (const char* text : {"Bez prelaza na novu stranu", "Grupa 1 na novu stranu", "Obe grupe na novu stranu"}) {
        auto* item = new QListWidgetItem(QString::fromLatin1(text), clbNovaStrana);
        // Items are checkable but not selectable. Their order matches the NewPage values that
        // newPage() casts from, so reordering the texts changes the meaning of a saved choice.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    // The first entry, no new page, is the default.
    clbNovaStrana->item(0)->setCheckState(Qt::Checked);
    clbNovaStrana->setMaximumHeight(64);
    // One entry at a time.
    connect(clbNovaStrana, &QListWidget::itemChanged, this, [this](QListWidgetItem* changed) {
        if (changed->checkState() != Qt::Checked)
            return;
        const QSignalBlocker block(clbNovaStrana);
        for (int i = 0; i < clbNovaStrana->count(); ++i)
            if (clbNovaStrana->item(i) != changed)
                clbNovaStrana->item(i)->setCheckState(Qt::Unchecked);
    });
    options->addRow(clbNovaStrana);
    layout->addWidget(gbxCheckBox);

    gbxGroupSort = new QGroupBox(QStringLiteral(" Grupisanje / sortiranje podataka "), this);
    gbxGroupSort->setObjectName(QStringLiteral("gbxGroupSort"));
    auto* groupSort = new QFormLayout(gbxGroupSort);
    cobGrupisati1 = new QComboBox(gbxGroupSort);
    cobGrupisati1->setObjectName(QStringLiteral("cobGrupisati1"));
    groupSort->addRow(QStringLiteral("Grupisati po "), cobGrupisati1);
    cobSortirati1 = new QComboBox(gbxGroupSort);
    cobSortirati1->setObjectName(QStringLiteral("cobSortirati1"));
    // These three entries give indices 0 to 2, which the state window clamps and casts to
    // StateSorting.
    cobSortirati1->addItems({QStringLiteral("<ne sortirati>"), QStringLiteral("inventarskom broju"),
                             QStringLiteral("nazivu")});
    groupSort->addRow(QStringLiteral(" Sortirati po "), cobSortirati1);
    layout->addWidget(gbxGroupSort);
    layout->addStretch(1);

    // The dialog owns the memory table. Each subclass defines its columns and opens it in its own
    // constructor before the first run.
    RxData = new db::MemDataset(this);
    RxData->setObjectName(QStringLiteral("RxData"));

    // Both windows restore from and store to the same key, so the size last stored by either
    // window applies to the other.
    forms::restoreWindowPlacement(*this, kPlacementKey);
}

// Writes position and size in user scope. It is called from both done and closeEvent, so either
// way of leaving the dialog records the placement.
void TfrmIzvestajOS::storePlacement() const
{
    auto& s = platform::Settings::current();
    s.setValue(platform::SettingsScope::User, kPlacementKey, QStringLiteral("Left"), x());
    s.setValue(platform::SettingsScope::User, kPlacementKey, QStringLiteral("Top"), y());
    s.setValue(platform::SettingsScope::User, kPlacementKey, QStringLiteral("Width"), width());
    s.setValue(platform::SettingsScope::User, kPlacementKey, QStringLiteral("Height"), height());
}

// Accept and reject end in done without necessarily passing through closeEvent, so the placement
// is stored here as well.
void TfrmIzvestajOS::done(int result)
{
    storePlacement();
    QDialog::done(result);
}

TfrmIzvestajOS::~TfrmIzvestajOS() = default;

// Each frame combo gives a key through textKey or numberKey. Organisational unit, depreciation
// groups and group are text keys; sub-group, location and responsible person are numbers. The text
// each combo shows is copied alongside its key.
AssetReportFilter TfrmIzvestajOS::filter() const
{
    AssetReportFilter f;
    const assets::TFrameOS* fr = FrameOS1;
    f.ojid = textKey(fr->cobOrgJed);
    f.amg = textKey(fr->cobAMG);
    f.amgpid = textKey(fr->cobAMGP);
    f.grupaid = textKey(fr->cobGrupa);
    f.podgrupa = numberKey(fr->cobPodgrupa);
    f.lokacijaid = numberKey(fr->cobLokacija);
    f.zapid = numberKey(fr->cobOdgovLice);
    f.ojText = fr->cobOrgJed->currentText();
    f.amgText = fr->cobAMG->currentText();
    f.amgpText = fr->cobAMGP->currentText();
    f.grupaText = fr->cobGrupa->currentText();
    f.podgrupaText = fr->cobPodgrupa->currentText();
    f.lokacijaText = fr->cobLokacija->currentText();
    f.zapText = fr->cobOdgovLice->currentText();
    return f;
}

// Returns the index of the first checked entry as NewPage. For example, checking "Grupa 1 na novu
// stranu" gives value 1. When no entry is checked it returns Never.
NewPage TfrmIzvestajOS::newPage() const
{
    for (int i = 0; i < clbNovaStrana->count(); ++i)
        if (clbNovaStrana->item(i)->checkState() == Qt::Checked)
            return static_cast<NewPage>(i);
    return NewPage::Never;
}

// A failure to open the lists is shown rather than thrown. The marking still runs so the frame
// reflects whatever did load.
void TfrmIzvestajOS::RefreshFilterLists()
{
    try {
        FrameOS1->openLists();
    } catch (const std::exception& e) {
        showError(QStringLiteral("Greska pri citanju lista filtera:\r\n") + QString::fromUtf8(e.what()));
    }
    forms::MarkFilterControls(FrameOS1);
}

// Lines come from the options box, then the filter area, then the grouping box, in that order.
QStringList TfrmIzvestajOS::collectSettings() const
{
    QStringList lines;
    forms::CollectFilterValues(gbxCheckBox, lines);
    forms::CollectFilterValues(dockLookupCombo, lines);
    forms::CollectFilterValues(gbxGroupSort, lines);
    return lines;
}

// Returns the helper's result unchanged and re-marks the frame after the values are applied.
int TfrmIzvestajOS::loadSettings(const QString& fileName)
{
    const int rc = forms::LoadFilterValues(this, fileName);
    forms::MarkFilterControls(FrameOS1);
    return rc;
}

bool TfrmIzvestajOS::saveSettings(const QString& fileName) const
{
    return forms::SaveFilterValues(collectSettings(), fileName);
}

void TfrmIzvestajOS::mnuOpenClick()
{
    const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("Ucitaj podesavanja..."),
                                                      forms::reportSettingsFolder(), kSettingsFilter);
    // An empty name means the dialog was cancelled.
    if (!file.isEmpty())
        loadSettings(file);
}

void TfrmIzvestajOS::mnuSaveClick()
{
    QFileDialog dialog(this, QStringLiteral("Snimi podesavanja..."), forms::reportSettingsFolder(), kSettingsFilter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // A name typed without an extension gets ".tcr". The selected "*.tcr" prefills the name field
    // with the pattern.
    dialog.setDefaultSuffix(QStringLiteral("tcr"));
    dialog.selectFile(QStringLiteral("*.tcr"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString file = dialog.selectedFiles().first();
    if (!saveSettings(file))
        showError(QStringLiteral("Podesavanja nisu snimljena u fajl ") + file);
}

// Every frame combo is set back to its first entry, then the location and sub-group lists are
// reloaded for those entries. Subclasses call this first and then reset their own controls.
void TfrmIzvestajOS::resetOptions()
{
    for (QComboBox* box : FrameOS1->findChildren<QComboBox*>())
        box->setCurrentIndex(0);
    FrameOS1->loadLocations();
    FrameOS1->loadSubgroups();
    edtNaslov->clear();
    btnLinija->setChecked(true);
    for (int i = 0; i < clbNovaStrana->count(); ++i)
        clbNovaStrana->item(i)->setCheckState(i == 0 ? Qt::Checked : Qt::Unchecked);
    forms::MarkFilterControls(FrameOS1);
}

void TfrmIzvestajOS::showError(const QString& text)
{
    base::Interaction::current().message(base::MessageKind::Error, text);
}

// With a run context set, its work attachment is used as is, even when null. Otherwise it uses the
// data module's work connection if connected. Callers treat nullptr as "not connected".
fb::Attachment* TfrmIzvestajOS::work() const
{
    if (hasRunContext_)
        return runContext_.work;
    db::DataModule* dm = db::DataModule::instance();
    if (!dm || !dm->connections().work().connected())
        return nullptr;
    return &dm->connections().work().attachment();
}

// The toolbar is disabled and a wait cursor shown while the table fills. processEvents lets both
// repaint before the blocking fill. When prepareData fails, it has already shown why and nothing
// runs.
void TfrmIzvestajOS::outputClick(QAction* button)
{
    barDugmici->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QApplication::processEvents();
    const bool ready = prepareData();
    QApplication::restoreOverrideCursor();
    barDugmici->setEnabled(true);
    if (!ready)
        return;

    WidgetReportOutput output(this);
    // A context given by setRunContext is used whole, including its output. Otherwise the config
    // and work attachments and the message sink come from the data module, and output goes to a
    // stack object that lives only for this call.
    ReportRunContext cx = runContext_;
    if (!hasRunContext_) {
        db::DataModule* dm = db::DataModule::instance();
        if (dm) {
            if (dm->connections().config().connected())
                cx.config = &dm->connections().config().attachment();
            cx.work = work();
            cx.messages = &dm->context().messages;
        }
        cx.output = &output;
    }
    // The filled memory table is handed to the runner under the subclass's table name, with
    // openDatasets off, so the report reads this table instead of opening its own data.
    cx.externalDatasets[QString::fromLatin1(tableName())] = RxData;
    ReportRunOptions o;
    o.reportNumber = reportNumber();
    o.ask = true;
    o.openDatasets = false;
    // The fill hook calls the subclass's adjust, which reads the options again at the moment the
    // definition is filled.
    o.fill = [this](ReportDefinition& def) { adjust(def); };
    if (button == btnPrint)
        lastResult_ = PrintReport(cx, o);
    else if (button == btnPreview)
        lastResult_ = PreviewReport(cx, o);
    else if (button == btnExportTXT)
        lastResult_ = ExportReportText(cx, o);
}

void TfrmIzvestajOS::closeEvent(QCloseEvent* event)
{
    storePlacement();
    RxData->close();
    FrameOS1->closeLists();
    QDialog::closeEvent(event);
}

// ---------------------------------------------------------------- state

TfrmIzvStanjeOS::TfrmIzvStanjeOS(QWidget* parent)
    : TfrmIzvestajOS(parent, QStringLiteral("frmIzvStanjeOS"), QStringLiteral("Stanje osnovnih sredstava"))
{
    // Puts a "Na dan" date row, defaulting to today, at the top of the filter area above the
    // frame.
    auto* row = new QWidget(dockLookupCombo);
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->addWidget(new QLabel(QStringLiteral("Na dan "), row));
    DateNaDan = new QDateEdit(QDate::currentDate(), row);
    DateNaDan->setObjectName(QStringLiteral("DateNaDan"));
    DateNaDan->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    DateNaDan->setCalendarPopup(true);
    rowLayout->addWidget(DateNaDan);
    rowLayout->addStretch(1);
    static_cast<QVBoxLayout*>(dockLookupCombo->layout())->insertWidget(0, row);

    btnBezNule = new QCheckBox(QStringLiteral("Bez osn.sredstava sa stanjem 0"), gbxCheckBox);
    btnBezNule->setObjectName(QStringLiteral("btnBezNule"));
    // Row 2 places the zero-state option after the title (0) and line (1) rows and before the page
    // list.
    static_cast<QFormLayout*>(gbxCheckBox->layout())->insertRow(2, btnBezNule);

    // Six groupings, matching the 0 to 5 range that options() clamps to. Sorting defaults to
    // inventory number (index 1).
    cobGrupisati1->addItems({QStringLiteral("<ne grupisati>"), QStringLiteral("organizacionim jedinicama"),
                             QStringLiteral("amortizacionim grupama"), QStringLiteral("poreskim amort.grupama"),
                             QStringLiteral("grupama osn.sredstava"), QStringLiteral("grupama i podgrupama")});
    cobGrupisati1->setCurrentIndex(0);
    cobSortirati1->setCurrentIndex(1);

    // Columns are defined before the table opens, and the filter lists open last.
    defineStateTable(*RxData);
    RxData->open();
    RefreshFilterLists();
}

void TfrmIzvStanjeOS::open(QWidget* parent)
{
    // Modal on the stack: the window is destroyed when exec returns.
    TfrmIzvStanjeOS window(parent);
    window.exec();
}

StateOptions TfrmIzvStanjeOS::options() const
{
    StateOptions o;
    o.day = DateNaDan->date();
    o.filter = filter();
    // The clamps keep the casts inside the enums. An empty combo's index of -1 becomes 0.
    o.grouping = static_cast<StateGrouping>(std::clamp(cobGrupisati1->currentIndex(), 0, 5));
    o.sorting = static_cast<StateSorting>(std::clamp(cobSortirati1->currentIndex(), 0, 2));
    o.withoutZero = btnBezNule->isChecked();
    o.lineBetweenItems = btnLinija->isChecked();
    o.newPage = newPage();
    return o;
}

bool TfrmIzvStanjeOS::prepareData()
{
    const StateOptions o = options();
    // Computed before the connection check, so a run that then fails still updates the group
    // columns.
    groupColumns_ = stateGroupColumns(o.grouping);
    fb::Attachment* att = work();
    if (!att) {
        showError(QStringLiteral("Radna baza nije povezana."));
        return false;
    }
    try {
        fillStateTable(*att, o, *RxData);
    } catch (const std::exception& e) {
        // An error opening the data is the user's to see, not an empty report.
        showError(QStringLiteral("Greska pri citanju podataka za izvestaj:\r\n") + QString::fromUtf8(e.what()));
        return false;
    }
    return true;
}

void TfrmIzvStanjeOS::adjust(ReportDefinition& def)
{
    // Uses the options as they stand when the runner fills the definition.
    adjustStateReport(def, options());
}

void TfrmIzvStanjeOS::resetOptions()
{
    TfrmIzvestajOS::resetOptions();
    // Restores the state window's own defaults after the shared reset: today, zero-state items
    // included, no grouping, sorting by inventory number.
    DateNaDan->setDate(QDate::currentDate());
    btnBezNule->setChecked(false);
    cobGrupisati1->setCurrentIndex(0);
    cobSortirati1->setCurrentIndex(1);
}

// ---------------------------------------------------------------- turnover

TfrmIzvPrometOS::TfrmIzvPrometOS(QWidget* parent)
    : TfrmIzvestajOS(parent, QStringLiteral("frmIzvPrometOS"), QStringLiteral("Promet osnovnih sredstava"))
{
    FrameDatumi = new forms::TFrameDatumi(dockLookupCombo);
    FrameDatumi->setObjectName(QStringLiteral("FrameDatumi"));
    static_cast<QVBoxLayout*>(dockLookupCombo->layout())->insertWidget(0, FrameDatumi);
    // The period starts on 1 January of the login's business year when that is positive, otherwise
    // of the current year, and ends today. Business year Y gives 1 January of Y as the start.
    int year = QDate::currentDate().year();
    if (db::DataModule* dm = db::DataModule::instance(); dm && dm->login().businessYear > 0)
        year = dm->login().businessYear;
    FrameDatumi->setOdDana(QDate(year, 1, 1));
    FrameDatumi->setDoDana(QDate::currentDate());

    // Not used by this report: hidden, with the first four groupings.
    cobGrupisati1->addItems({QStringLiteral("<ne grupisati>"), QStringLiteral("organizacionim jedinicama"),
                             QStringLiteral("amortizacionim grupama"), QStringLiteral("poreskim amort.grupama")});
    // The hidden combos are still read by the settings file, so they are given fixed entries.
    cobSortirati1->setCurrentIndex(0);
    gbxGroupSort->hide();

    defineTurnoverTable(*RxData);
    RxData->open();
    RefreshFilterLists();
}

void TfrmIzvPrometOS::open(QWidget* parent)
{
    TfrmIzvPrometOS window(parent);
    window.exec();
}

TurnoverOptions TfrmIzvPrometOS::options() const
{
    TurnoverOptions o;
    o.from = FrameDatumi->odDana();
    o.to = FrameDatumi->doDana();
    o.filter = filter();
    o.lineBetweenItems = btnLinija->isChecked();
    o.newPage = newPage();
    return o;
}

bool TfrmIzvPrometOS::prepareData()
{
    const TurnoverOptions o = options();
    // An invalid or reversed period is refused before any database access. Equal from and to dates
    // pass.
    if (!o.from.isValid() || !o.to.isValid() || o.to < o.from) {
        showError(QStringLiteral("Zadajte ispravan period (od - do)."));
        return false;
    }
    fb::Attachment* att = work();
    if (!att) {
        showError(QStringLiteral("Radna baza nije povezana."));
        return false;
    }
    try {
        fillTurnoverTable(*att, o, *RxData);
    } catch (const std::exception& e) {
        showError(QStringLiteral("Greska pri citanju podataka za izvestaj:\r\n") + QString::fromUtf8(e.what()));
        return false;
    }
    return true;
}

void TfrmIzvPrometOS::adjust(ReportDefinition& def)
{
    adjustTurnoverReport(def, options());
}

void TfrmIzvPrometOS::resetOptions()
{
    TfrmIzvestajOS::resetOptions();
    // Same period defaults as the constructor, worked out again so a changed business year is
    // picked up.
    int year = QDate::currentDate().year();
    if (db::DataModule* dm = db::DataModule::instance(); dm && dm->login().businessYear > 0)
        year = dm->login().businessYear;
    FrameDatumi->setOdDana(QDate(year, 1, 1));
    FrameDatumi->setDoDana(QDate::currentDate());
}

}  // namespace os::reports
