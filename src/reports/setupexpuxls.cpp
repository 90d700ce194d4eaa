/*
 * Export setup for a caller's dataset. prepare fills an export column list from that dataset, and
 * a grid lets the user mark each column as exported, retitle it, group it and sum it. readGrid
 * copies the grid's edits back into the list before any list operation or export, and refreshGrid
 * rebuilds the grid from the list afterwards. An export starts with a confirmation in exportAsked.
 * runExport then either gathers the whole table for a delimited text file, or streams rows through
 * a reader into a workbook: a user temp file the desktop opens, or a file the user chooses. A Stop
 * button sets a flag that the row callback polls, asking for confirmation before it ends the
 * export.
 */
#include "reports/setupexpuxls.h"

#include <QActionGroup>
#include <QApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "db/datamodule.h"
#include "db/dataset.h"
#include "db/field.h"
#include "platform/settings.h"
#include "base/interaction.h"
#include "forms/caller.h"
#include "forms/pratabelaenv.h"
#include "reports/export/textexport.h"
#include "reports/export/xlsxexport.h"

namespace os::reports {

namespace {

// Grid column indexes. cCount is the column count, not a column.
enum Col { cRedosled, cExport, cNaslov, cGroup, cSum, cCount };

// Process-wide hook that writeText calls on a finished text file. It is empty until setTextViewer
// installs one, and while it is empty no viewer opens.
std::function<void(QWidget*, const QString&)>& textViewer()
{
    static std::function<void(QWidget*, const QString&)> v;
    return v;
}

// Process-wide hook for opening a finished workbook. By default it hands the file's URL to the
// desktop's default application.
std::function<void(const QString&)>& fileOpener()
{
    static std::function<void(const QString&)> o = [](const QString& path) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    };
    return o;
}

// Shorthand for the current message and confirmation provider.
base::Interaction& ui() { return base::Interaction::current(); }

// Creates an action owned by owner, with an object name so other code can find it. The tooltip is
// set only when a hint is given.
QAction* action(QObject* owner, const char* name, const QString& text, const QString& hint = {})
{
    auto* a = new QAction(text, owner);
    a->setObjectName(QLatin1String(name));
    if (!hint.isEmpty())
        a->setToolTip(hint);
    return a;
}

}  // namespace

// These setters replace the shared hooks, so every export dialog uses the same ones, including
// dialogs that already exist.
void TfrmSetupExpUXls::setTextViewer(std::function<void(QWidget*, const QString&)> viewer)
{
    textViewer() = std::move(viewer);
}

void TfrmSetupExpUXls::setFileOpener(std::function<void(const QString&)> opener)
{
    fileOpener() = std::move(opener);
}

TfrmSetupExpUXls::TfrmSetupExpUXls(QWidget* parent, forms::TCaller* caller) : QDialog(parent), caller_(caller)
{
    setObjectName(QStringLiteral("frmSetupExpUXls"));
    setWindowTitle(QStringLiteral("Setup exporta u ..."));
    // Read once per dialog. The same flag is passed to every fill and load of the column list.
    mayExportBalances_ = forms::formHasRight(10017, 'V');

    auto* tb = new QToolBar(QStringLiteral("Izvestaj..."), this);
    mnuExportUXls = action(this, "mnuExportUXls", QStringLiteral("Export u Excel"),
                           QStringLiteral("Exportuj podatke u xls format"));
    mnuExportUXlsFajl = action(this, "mnuExportUXlsFajl", QStringLiteral(" Exp. u xls fajl"));
    mnuExpotUTXT = action(this, "mnuExpotUTXT", QStringLiteral(" Export u TXT "),
                          QStringLiteral("Exportuj podatake u txt fajl"));
    btnStop = action(this, "btnStop", QStringLiteral("       Stop        "), QStringLiteral("Prekini export"));
    // Stop stays disabled except while rows are being read, as set by stopAsker and writeRows.
    btnStop->setEnabled(false);
    mnuSnimi = action(this, "mnuSnimi", QStringLiteral("       Snimi       "), QStringLiteral("Snimi podesavanja"));
    mnuUcitaj = action(this, "mnuUcitaj", QStringLiteral("      Ucitaj       "),
                       QStringLiteral("Ucitaj snimljna podesavanja"));

    auto* akcije = new QMenu(this);
    QMenu* zaExcel = akcije->addMenu(QStringLiteral("Za excel"));
    chkWrapTitles = action(this, "chkWrapTitles", QStringLiteral("Prelomiti naslove kolona"));
    chkWrapTitles->setCheckable(true);
    zaExcel->addAction(chkWrapTitles);
    QMenu* zaTxt = akcije->addMenu(QStringLiteral("Za txt"));
    QMenu* sepMenu = zaTxt->addMenu(QStringLiteral("Separator za export u TXT fajl"));
    auto* seps = new QActionGroup(this);
    // ExclusiveOptional allows at most one separator and also lets the user untick all of them.
    // separator() then returns a null QChar, and exportAsked refuses the text export.
    seps->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    chkTab = action(this, "chkTab", QStringLiteral("Tab"));
    chkTackaZarez = action(this, "chkTackaZarez", QStringLiteral("; (tacka zarez)"));
    chkZarez = action(this, "chkZarez", QStringLiteral(", (zarez)"));
    for (QAction* a : {chkTab, chkTackaZarez, chkZarez}) {
        a->setCheckable(true);
        seps->addAction(a);
        sepMenu->addAction(a);
    }
    // Tab is preselected, as are the line-end character and the column titles.
    chkTab->setChecked(true);
    mnuEndCharacter = action(this, "mnuEndCharacter", QStringLiteral("Na kraju txt linije dodati izabrani znak"));
    mnuEndCharacter->setCheckable(true);
    mnuEndCharacter->setChecked(true);
    zaTxt->addAction(mnuEndCharacter);
    mnuNasloviKolona = action(this, "mnuNasloviKolona", QStringLiteral("Expotovati naslove kolona"));
    mnuNasloviKolona->setCheckable(true);
    mnuNasloviKolona->setChecked(true);
    akcije->addAction(mnuNasloviKolona);
    mnuAddRecNo = action(this, "mnuAddRecNo", QStringLiteral("Dodaj kolonu sa rednim brojem stavke"));
    akcije->addAction(mnuAddRecNo);
    auto* btnAkcije = new QToolButton(this);
    btnAkcije->setObjectName(QStringLiteral("btnAkcije"));
    btnAkcije->setText(QStringLiteral("Akcije"));
    btnAkcije->setMenu(akcije);
    btnAkcije->setPopupMode(QToolButton::InstantPopup);

    for (QAction* a : {mnuExportUXls, mnuExportUXlsFajl, mnuExpotUTXT, btnStop, mnuSnimi, mnuUcitaj})
        tb->addAction(a);
    tb->addWidget(btnAkcije);

    grid = new QTableWidget(this);
    grid->setObjectName(QStringLiteral("dbgTabela"));
    grid->setColumnCount(cCount);
    grid->setHorizontalHeaderLabels({QStringLiteral("Red."), QStringLiteral("E"), QStringLiteral("Naslov"),
                                     QStringLiteral("Grupa"), QStringLiteral("Sum")});
    grid->setColumnWidth(cRedosled, 30);
    grid->setColumnWidth(cExport, 20);
    grid->setColumnWidth(cNaslov, 414);
    grid->setColumnWidth(cSum, 25);
    grid->verticalHeader()->setDefaultSectionSize(18);
    // The include-all and exclude-all actions are reached through the grid's right-click menu.
    grid->setContextMenuPolicy(Qt::ActionsContextMenu);
    mnuUkljuciSve = action(this, "mnuUkljuciSve", QStringLiteral("Ukljuci sve stavke"));
    mnuIskljuciSve = action(this, "mnuIskljuciSve", QStringLiteral("Iskljuci sve stavke"));
    grid->addAction(mnuUkljuciSve);
    grid->addAction(mnuIskljuciSve);

    auto* sb = new QStatusBar(this);
    // The status bar has several equal labels. Label 2 shows the rows read so far, and label 3
    // shows the current phase.
    for (QLabel*& l : status_) {
        l = new QLabel(this);
        sb->addWidget(l, 1);
    }

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(tb);
    lay->addWidget(grid, 1);
    lay->addWidget(sb);
    resize(620, 480);

    connect(mnuExportUXls, &QAction::triggered, this, [this] { exportAsked(Excel); });
    connect(mnuExportUXlsFajl, &QAction::triggered, this, [this] { exportAsked(XlsFile); });
    connect(mnuExpotUTXT, &QAction::triggered, this, [this] { exportAsked(Text); });
    // This only sets the flag. The row callback from stopAsker notices it on its next row.
    connect(btnStop, &QAction::triggered, this, [this] { stopFlag_ = true; });
    connect(mnuSnimi, &QAction::triggered, this, [this] { storeSettings(); });
    connect(mnuUcitaj, &QAction::triggered, this, [this] { loadSettings(); });
    // Each list operation reads the grid first so unsaved edits are kept. The grid is then rebuilt
    // to show the list's new state.
    connect(mnuAddRecNo, &QAction::triggered, this, [this] {
        readGrid();
        list_.addRecordNumber();
        refreshGrid();
    });
    connect(mnuUkljuciSve, &QAction::triggered, this, [this] {
        readGrid();
        list_.setAllExported(true);
        refreshGrid();
    });
    connect(mnuIskljuciSve, &QAction::triggered, this, [this] {
        readGrid();
        list_.setAllExported(false);
        refreshGrid();
    });
    // A posted change re-sorts the list (a group number moves its row).
    connect(grid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        // Edits made while refreshGrid fills the grid are ignored. Title edits are not read here;
        // they are read by readGrid before an export or a store.
        if (filling_ || (item->column() != cGroup && item->column() != cExport && item->column() != cSum))
            return;
        readGrid();
        if (item->column() == cGroup) {
            list_.sort();
            // The rebuild is queued so the grid's items are not replaced while the signal for the
            // changed item is still being delivered.
            QMetaObject::invokeMethod(this, [this] { refreshGrid(); }, Qt::QueuedConnection);
        }
    });
}

TfrmSetupExpUXls::~TfrmSetupExpUXls() = default;

// Settings key for the stored column setup. It depends on sectionName_, so each section keeps its
// own setup.
QString TfrmSetupExpUXls::settingsKey() const
{
    return QStringLiteral("Software\\TARVO Computers\\VUZ\\") + sectionName_;
}

// Keeps the export options for the later export and rebuilds the list from the caller's current
// dataset. Without a caller or a dataset, the list and grid stay empty.
void TfrmSetupExpUXls::prepare(bool excelVisible, const QStringList& groups, const QString& title,
                               const QString& fileName, bool save)
{
    excelVisible_ = excelVisible;
    groups_ = groups;
    title_ = title;
    fileName_ = fileName;
    save_ = save;
    list_.rows.clear();
    if (db::Dataset* ds = caller_ ? caller_->dataSet() : nullptr)
        list_.fill(*ds, groups, mayExportBalances_);
    refreshGrid();
}

// Modal. Returns written_, the file written by the last export run in this dialog, or empty when
// that run wrote nothing.
QString TfrmSetupExpUXls::StartExport(bool excelVisible, const QStringList& groups, const QString& title,
                                      const QString& fileName, bool save)
{
    prepare(excelVisible, groups, title, fileName, save);
    exec();
    return written_;
}

// The order cell is read-only. The export cell also carries the column's ColumnID in Qt::UserRole.
// After rebuilding, the first row's export cell becomes current.
void TfrmSetupExpUXls::refreshGrid()
{
    filling_ = true;
    grid->setRowCount(static_cast<int>(list_.rows.size()));
    int i = 0;
    for (const exporting::ExportColumnRow& r : list_.rows) {
        auto* red = new QTableWidgetItem(r.Redosled);
        red->setFlags(red->flags() & ~Qt::ItemIsEditable);
        auto* e = new QTableWidgetItem;
        e->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        e->setCheckState(r.ExportujeSe ? Qt::Checked : Qt::Unchecked);
        e->setData(Qt::UserRole, r.ColumnID);
        auto* s = new QTableWidgetItem;
        s->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        s->setCheckState(r.Sumiraj ? Qt::Checked : Qt::Unchecked);
        grid->setItem(i, cRedosled, red);
        grid->setItem(i, cExport, e);
        grid->setItem(i, cNaslov, new QTableWidgetItem(r.Naslov));
        grid->setItem(i, cGroup, new QTableWidgetItem(r.GroupID));
        grid->setItem(i, cSum, s);
        ++i;
    }
    filling_ = false;
    if (grid->rowCount() > 0)
        grid->setCurrentCell(0, cExport);
}

void TfrmSetupExpUXls::readGrid()
{
    // Reads only rows present in both the grid and the list, so a grid and list of different
    // lengths are never over-indexed.
    const int n = std::min<int>(grid->rowCount(), static_cast<int>(list_.rows.size()));
    for (int i = 0; i < n; ++i) {
        exporting::ExportColumnRow& r = list_.rows[i];
        r.ExportujeSe = grid->item(i, cExport)->checkState() == Qt::Checked ? 1 : 0;
        r.Naslov = grid->item(i, cNaslov)->text();
        QString g = grid->item(i, cGroup)->text().trimmed();
        // A blank group is stored as "ne". Any other group is trimmed and cut to two characters,
        // so " 123 " becomes "12".
        r.GroupID = g.isEmpty() ? QStringLiteral("ne") : g.left(2);
        r.Sumiraj = grid->item(i, cSum)->checkState() == Qt::Checked;
    }
}

// Returns the checked separator, in the order tab, semicolon, comma, or a null QChar when none is
// checked.
QChar TfrmSetupExpUXls::separator() const
{
    if (chkTab->isChecked())
        return QLatin1Char('\t');
    if (chkTackaZarez->isChecked())
        return QLatin1Char(';');
    if (chkZarez->isChecked())
        return QLatin1Char(',');
    return {};
}

QString TfrmSetupExpUXls::separatorName() const
{
    for (QAction* a : {chkTab, chkTackaZarez, chkZarez})
        if (a->isChecked())
            return a->text();
    return {};
}

// Builds a question from the chosen mode and options, for example "Exportovati podatke u xls fajl
// bez naslova kolona?". The separator check comes before the question is asked, and a refusal or
// failed check returns an empty path.
QString TfrmSetupExpUXls::exportAsked(Mode mode)
{
    readGrid();
    QString q;
    if (mode == Excel)
        q = QStringLiteral("Exportovati podatke u Excel format");
    else if (mode == Text)
        q = QStringLiteral("Exportovati podatke u TXT format sa separatorom: ") + separatorName();
    else
        q = QStringLiteral("Exportovati podatke u xls fajl");
    if (!mnuNasloviKolona->isChecked())
        q += QStringLiteral(" bez naslova kolona");
    if (mode == Text)
        q += mnuEndCharacter->isChecked() ? QStringLiteral(" sa znakom na kraju reda")
                                          : QStringLiteral(" bez znaka na kraju reda");
    q += QLatin1Char('?');
    if (mode == Text && separator().isNull()) {
        ui().message(base::MessageKind::Error, QStringLiteral("Morate izabrati separator!"));
        return {};
    }
    if (!ui().confirm(q))
        return {};
    return runExport(mode);
}

// Resets the stop flag, enables Stop, and returns the per-row callback. Every 256 rows (0, 256,
// 512, and so on) it shows the count and processes events, which is when a Stop click can be
// delivered. A declined confirmation clears the flag so the export continues.
std::function<bool(int)> TfrmSetupExpUXls::stopAsker()
{
    stopFlag_ = false;
    btnStop->setEnabled(true);
    return [this](int n) {
        if (n % 256 == 0) {
            status_[2]->setText(QString::number(n));
            QApplication::processEvents();
        }
        if (!stopFlag_)
            return false;
        if (ui().confirm(QStringLiteral("Prekinuti export podataka?")))
            return true;
        stopFlag_ = false;
        return false;
    };
}

// Reads the whole table up front for the text export. stopped is set only when there is a dataset,
// so the caller must initialise it. Stop is disabled and the grid rebuilt afterwards.
exporting::ExportTable TfrmSetupExpUXls::gatherRows(bool* stopped)
{
    db::Dataset* source = caller_ ? caller_->dataSet() : nullptr;
    auto refused = [](const QString& m) { ui().message(base::MessageKind::Error, m); };
    const auto stop = stopAsker();
    exporting::ExportTable table;
    if (source) {
        auto g = list_.gather(*source, refused, stop);
        table = std::move(g.table);
        *stopped = g.stopped;
    }
    btnStop->setEnabled(false);
    refreshGrid();
    return table;
}

// Returns a lazy reader, or null without a dataset. Stop is disabled here and enabled again by
// writeRows while the reader is actually being drained.
std::unique_ptr<exporting::ExportColumnList::Reader> TfrmSetupExpUXls::rowReader()
{
    db::Dataset* source = caller_ ? caller_->dataSet() : nullptr;
    if (!source)
        return nullptr;
    auto refused = [](const QString& m) { ui().message(base::MessageKind::Error, m); };
    auto reader = list_.reader(*source, refused, stopAsker());
    btnStop->setEnabled(false);
    refreshGrid();
    return reader;
}

// The rows go from the list's dataset straight into the workbook; a stop
// asked for on the way leaves no file.
bool TfrmSetupExpUXls::writeRows(exporting::ExportColumnList::Reader* reader, const exporting::XlsxLayout& layout,
                                 const QString& path)
{
    QString error;
    bool ok = false;
    if (reader) {
        btnStop->setEnabled(true);
        ok = exporting::writeXlsx(
            reader->columns(), [reader](exporting::ExportRow& row) { return reader->next(row); }, layout, path, &error);
        btnStop->setEnabled(false);
    } else {
        // Without a reader, a workbook with no columns and no rows is still written.
        ok = exporting::writeXlsx({}, [](exporting::ExportRow&) { return exporting::RowStep::End; }, layout, path,
                                  &error);
    }
    // A failure with no error text is returned without a message.
    if (!ok && !error.isEmpty())
        ui().message(base::MessageKind::Error, error);
    return ok;
}

// Text needs the whole table before it can build lines, while the workbook modes stream rows. An
// exception from any mode is shown, and the export then counts as having written no file. The
// phase label is cleared in every case.
QString TfrmSetupExpUXls::runExport(Mode mode)
{
    written_.clear();
    QString file;
    try {
        if (mode == Text) {
            bool stopped = false;
            const exporting::ExportTable table = gatherRows(&stopped);
            file = writeText(table, stopped);
        } else {
            const auto reader = rowReader();
            file = mode == Excel ? writeExcel(reader.get()) : writeFile(reader.get());
        }
    } catch (const std::exception& e) {
        ui().message(base::MessageKind::Error, QString::fromUtf8(e.what()));
    }
    status_[3]->clear();
    written_ = file;
    return file;
}

// Returns the company name used as the first header line. It is empty when there is no data
// module, the lookup is inactive or it has no NAZIV field.
QString TfrmSetupExpUXls::companyName() const
{
    db::DataModule* dm = db::DataModule::instance();
    if (!dm)
        return {};
    db::SqlDataset& firma = dm->lookup(db::Lookup::Firma);
    if (!firma.isActive())
        return {};
    db::Field* f = firma.findField(QStringLiteral("NAZIV"));
    return f ? f->asString() : QString();
}

// The workbook takes the window title as its sheet name, and the company and the report title as
// its header lines. Rows stream from the reader. The file opens afterwards only when excelVisible_
// was requested.
QString TfrmSetupExpUXls::writeExcel(exporting::ExportColumnList::Reader* reader)
{
    status_[3]->setText(QStringLiteral("Prebacivanje u Excel je u toku..."));
    exporting::XlsxLayout layout;
    layout.sheetName = windowTitle();
    layout.headerLines = {companyName(), title_};
    layout.titles = mnuNasloviKolona->isChecked();
    layout.wrapTitles = chkWrapTitles->isChecked();
    const QString base = exporting::sheetNameFor(windowTitle());
    QString path;
    // There are three paths: save_ with a given name writes there directly; save_ without a name
    // asks the user; and no save_ writes a stamped file in a per-user temp folder.
    if (save_ && !fileName_.isEmpty()) {
        path = fileName_;
    } else if (save_) {
        path = QFileDialog::getSaveFileName(this, {}, base + QStringLiteral(".xlsx"),
                                            QStringLiteral("MS Excel dokumenti (*.xlsx);;Svi dokumenti (*.*)"));
        if (path.isEmpty())
            return {};
        // A name typed without an extension gets ".xlsx", so "popis" becomes "popis.xlsx".
        if (QFileInfo(path).suffix().isEmpty())
            path += QStringLiteral(".xlsx");
    } else {
        // A file of the user's own for the spreadsheet program to open.
        const QString dir = QDir::tempPath() + QStringLiteral("/osnovna-sredstva-") +
                            QString::fromLocal8Bit(qgetenv("USER")).remove(QLatin1Char('/'));
        QDir().mkpath(dir);
        // The folder is limited to its owner, because the temp directory is shared between users.
        QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // The date and time down to the second are added to the name, so later exports do not
        // overwrite earlier ones.
        path = dir + QLatin1Char('/') + base + QDateTime::currentDateTime().toString(QStringLiteral("_yyyyMMdd_HHmmss")) +
               QStringLiteral(".xlsx");
    }
    if (!writeRows(reader, layout, path))
        return {};
    if (excelVisible_)
        fileOpener()(path);
    return path;
}

// A given fileName_ wins. Otherwise the file goes into the folder from the "putanja_do_temp"
// parameter, which must exist as a directory; an empty value or "..." counts as not set.
QString TfrmSetupExpUXls::textFilePath() const
{
    if (!fileName_.isEmpty())
        return fileName_;
    const QString folder = forms::formParameterText("putanja_do_temp").trimmed();
    if (folder.isEmpty() || folder == QLatin1String("...") || !QFileInfo(folder).isDir()) {
        ui().message(base::MessageKind::Error, QStringLiteral("Nije postavljena putanja do TEMP direktorijuma!"));
        return {};
    }
    // One file per user: the folder may be shared by the whole installation.
    QString user;
    if (db::DbContext* cx = forms::formContext())
        user = QString::fromStdString(cx->login.loginName);
    // Characters not allowed in file names are removed from the login name. An empty result falls
    // back to the shared name temp.txt.
    user = exporting::cleanName(user, QStringLiteral("/\\*:?\"<>|[]&."), true);
    return QDir(folder).filePath(user.isEmpty() ? QStringLiteral("temp.txt")
                                                : QStringLiteral("temp_") + user + QStringLiteral(".txt"));
}

// A stopped gather writes nothing. Line building, the path and the write each show their own error
// and return empty.
QString TfrmSetupExpUXls::writeText(const exporting::ExportTable& table, bool stopped)
{
    if (stopped)
        return {};
    status_[3]->setText(QStringLiteral("Prebacivanje u txt je u toku..."));
    exporting::TextOptions o;
    o.separator = separator();
    o.titles = mnuNasloviKolona->isChecked();
    o.endCharacter = mnuEndCharacter->isChecked();
    QStringList lines;
    QString error;
    if (!exporting::buildDelimitedLines(table, o, &lines, &error)) {
        ui().message(base::MessageKind::Error, error);
        return {};
    }
    const QString path = textFilePath();
    if (path.isEmpty())
        return {};
    if (!exporting::writeDelimitedFile(lines, path, &error)) {
        ui().message(base::MessageKind::Error, error);
        return {};
    }
    if (textViewer())
        textViewer()(this, path);
    return path;
}

// Writes a plain workbook: no report title, groups or sums, and the header lines are not merged.
// Unlike writeExcel, it opens the file afterwards only when save_ is off.
QString TfrmSetupExpUXls::writeFile(exporting::ExportColumnList::Reader* reader)
{
    status_[3]->setText(QStringLiteral("Formiranje xls fajla je u toku..."));
    exporting::XlsxLayout layout;
    layout.sheetName = windowTitle();
    layout.headerLines = {companyName(), QString()};
    layout.mergeHeader = false;
    layout.titles = mnuNasloviKolona->isChecked();
    layout.groups = false;
    layout.sums = false;
    QString path = fileName_;
    // The user is asked for a path unless save_ is on and a name was given. Overwriting is
    // confirmed here, not by the file dialog.
    if (path.isEmpty() || !save_) {
        path = QFileDialog::getSaveFileName(this, {}, exporting::sheetNameFor(windowTitle()) + QStringLiteral(".xlsx"),
                                            QStringLiteral("MS Excel dokumenti (*.xlsx);;Svi dokumenti (*.*)"), nullptr,
                                            QFileDialog::DontConfirmOverwrite);
        if (path.isEmpty())
            return {};
        if (QFileInfo(path).suffix().isEmpty())
            path += QStringLiteral(".xlsx");
        if (QFileInfo::exists(path) &&
            !ui().confirm(QStringLiteral("Fajl: ") + path + QStringLiteral(" postoji. Prepisati ga?"))) {
            // Declining to overwrite offers a new name, kept in the same folder. Slashes and
            // backslashes are removed from it, so the name cannot move the file elsewhere.
            if (!ui().confirm(QStringLiteral("Zelite li da fajl snimite pod drugim imenom?")))
                return {};
            const auto name =
                ui().askText(QStringLiteral("Novo ime fajla..."), QStringLiteral("Novo ime : "), QFileInfo(path).fileName());
            const QString clean = name ? exporting::cleanName(name->trimmed(), QStringLiteral("/\\"), false) : QString();
            if (clean.isEmpty())
                return {};
            path = QFileInfo(path).dir().filePath(clean);
        }
    }
    if (!writeRows(reader, layout, path))
        return {};
    if (!save_)
        fileOpener()(path);
    return path;
}

void TfrmSetupExpUXls::storeSettings()
{
    readGrid();
    exporting::ExportColumnList::Options o;
    // The separator is stored as 0 for tab, 1 for semicolon and 2 for comma. With none ticked, 0
    // is stored.
    o.separator = chkTackaZarez->isChecked() ? 1 : chkZarez->isChecked() ? 2 : 0;
    o.titles = mnuNasloviKolona->isChecked();
    o.endCharacter = mnuEndCharacter->isChecked();
    o.wrapTitles = chkWrapTitles->isChecked();
    list_.store(platform::Settings::current(), settingsKey(), o);
    if (grid->rowCount() > 0)
        grid->setCurrentCell(0, cExport);
}

// When nothing is stored, the current grid and options are left unchanged. Otherwise the grid is
// rebuilt from the loaded list, and the stored separator number ticks only its own action.
void TfrmSetupExpUXls::loadSettings()
{
    exporting::ExportColumnList::Options o;
    if (!list_.load(platform::Settings::current(), settingsKey(), mayExportBalances_, &o))
        return;
    refreshGrid();
    chkTab->setChecked(o.separator == 0);
    chkTackaZarez->setChecked(o.separator == 1);
    chkZarez->setChecked(o.separator == 2);
    mnuNasloviKolona->setChecked(o.titles);
    mnuEndCharacter->setChecked(o.endCharacter);
    chkWrapTitles->setChecked(o.wrapTitles);
}

}  // namespace os::reports
