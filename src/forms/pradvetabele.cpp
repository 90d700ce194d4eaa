/*
 * Extends the list form TpraTabela with a detail grid beside or below the master grid in a
 * splitter. Both datasets filter their rows through the search-box text. Entering a grid makes it
 * and its dataset the active pair, switches the column layout and sort list, and remembers each
 * grid's sort entry. Moves in the master show or hide the detail panel, and posts or deletes in
 * the detail reread the master row and update the "master/detail" count in the first status panel.
 * The detail pane's size is saved on close and restored on construction.
 */
#include "forms/pradvetabele.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QSignalBlocker>
#include <QLineEdit>
#include <QSplitter>
#include <QVBoxLayout>

#include "base/failure.h"
#include "db/datamodule.h"
#include "db/datamodulesearch.h"
#include "db/datasetsql.h"
#include "db/memdataset.h"
#include "platform/settings.h"
#include "db/sqlbuilder.h"
#include "fb/statement.h"
#include "forms/dbgrid.h"
#include "forms/dbgridcolumn.h"
#include "forms/pratabelaenv.h"
#include "forms/vgridlayout.h"

namespace os::forms {

TpraDveTabele::TpraDveTabele(QWidget* owner, TCaller* caller, bool detailBelow)
    : TpraTabela(owner, caller), detailBelow_(detailBelow)
{
    setObjectName(QStringLiteral("praDveTabele"));
    sectionName = QStringLiteral("DveTabele");
    loadSettings();

    // The base form's central widget becomes the splitter's first pane.
    QWidget* master = takeCentralWidget();
    splGoreDole = new QSplitter(detailBelow_ ? Qt::Vertical : Qt::Horizontal, this);
    splGoreDole->setObjectName(QStringLiteral("splGoreDole"));
    if (master)
        splGoreDole->addWidget(master);
    pnlTabela2 = new QWidget(splGoreDole);
    pnlTabela2->setObjectName(QStringLiteral("pnlTabela2"));
    auto* layout = new QVBoxLayout(pnlTabela2);
    layout->setContentsMargins(0, 0, 0, 0);
    dbgTabela2 = new DbGrid(pnlTabela2);
    dbgTabela2->setObjectName(QStringLiteral("dbgTabela2"));
    layout->addWidget(dbgTabela2);
    glTabela2 = new TVGridLayout(dbgTabela2, this);
    glTabela2->setObjectName(QStringLiteral("glTabela2"));
    glTabela2->useSystemKeys();
    glTabela2->IniSection = sectionName + QLatin1Char('2');
    glTabela2->Active = false;
    splGoreDole->addWidget(pnlTabela2);
    setCentralWidget(splGoreDole);

    // The stored size of the detail pane; 0 means none was saved.
    panelSize_ = platform::Settings::current().integer(platform::SettingsScope::User, settingsKey(), sizeSettingName(), 0);
    if (panelSize_ > 0) {
        // The stored size is set against a nominal total, e.g. 200 below gives {400, 200}, and the
        // master never gets less than 50.
        const int total = detailBelow_ ? 600 : 800;
        splGoreDole->setSizes({std::max(total - panelSize_, 50), panelSize_});
    }

    qryTabela2 = makeWorkDataset(this);
    if (qryTabela2)
        qryTabela2->setObjectName(QStringLiteral("qryTabela2"));
    // qryTabela2 may be null; setDetailDataset then just clears the grid.
    setDetailDataset(qryTabela2);

    // The detail grid shares the master grid's double-click handling.
    connect(dbgTabela2, &DbGrid::rowDoubleClicked, dbgTabela, &DbGrid::rowDoubleClicked);
    // Both grids are watched for focus changes in eventFilter.
    dbgTabela->installEventFilter(this);
    dbgTabela2->installEventFilter(this);
    connect(mnuPrikaziRecNo, &QAction::toggled, this, [this] { UpdateDetailCount(); });
    connect(mnuUBoji, &QAction::toggled, this, [this](bool on) { dbgTabela2->setColouredRows(on); });
    // Hidden until the master opens with rows.
    pnlTabela2->hide();
    masterSort_ = 0;
    detailSort_ = 0;
}

TpraDveTabele::~TpraDveTabele()
{
    // The connections are dropped explicitly so the datasets do not call into a destroyed form.
    disconnect(masterConnection_);
    for (auto& c : detailConnections_)
        disconnect(c);
}

QString TpraDveTabele::sizeSettingName() const
{
    return detailBelow_ ? QStringLiteral("pnlTabela2_Height") : QStringLiteral("pnlTabela2_Width");
}

void TpraDveTabele::setDetailDataset(db::Dataset* dataset)
{
    // Old connections are dropped first, so a replaced dataset no longer drives this form.
    for (auto& c : detailConnections_)
        disconnect(c);
    detailConnections_.clear();
    detail_ = dataset;
    dbgTabela2->setDataset(dataset);
    if (!dataset)
        return;
    dataset->setFilter([this](db::Dataset& row) { return gridRecordFilter(row); });
    detailConnections_.push_back(
        connect(dataset, &db::Dataset::stateChanged, this, [this](db::DatasetState) { RefreshButtons(); }));
    // A post or a delete in the detail may change the master row's totals.
    auto reread = [this](db::Dataset&) {
        db::Dataset* m = dsTabela();
        // The master row is reread only when it is active, on a row and not editing, so values
        // being typed are not overwritten.
        if (m && m->isActive() && m->currentRow() >= 0 && !m->isEditing()) {
            try {
                m->refreshRecord();
            } catch (const std::exception&) {
                // The master row shows its old values until the next refresh.
            }
        }
        UpdateDetailCount();
    };
    dataset->hooks.afterPost += reread;
    dataset->hooks.afterDelete += reread;
}

bool TpraDveTabele::IsMasterActive()
{
    return ActiveSource == dsTabela();
}

// Empty here; it is called each time the detail is shown.
void TpraDveTabele::OpenDetail() {}

void TpraDveTabele::reopenDetailBy(const db::Dataset* master, const QString& masterField, const QString& parameter)
{
    if (!qryTabela2 || !master)
        return;
    // A detail that cannot be opened stays closed; the master is still usable.
    try {
        qryTabela2->close();
        fb::Value id;
        // Without a master row, id keeps its default-constructed value.
        if (master->isActive() && master->currentRow() >= 0)
            id = master->fieldByName(masterField).value();
        qryTabela2->setParam(parameter, id);
        qryTabela2->open();
    } catch (...) {
        // A read: the detail grid stays empty until the next move.
    }
}

bool TpraDveTabele::gridRecordFilter(db::Dataset& row)
{
    const QString text = edtTrazi ? edtTrazi->text().trimmed() : QString();
    if (auto* dm = db::DataModule::instance())
        return dm->recordMatchesSearch(row, text, {}, 0, {});
    // Without a data module, the free function is used.
    return db::recordMatchesSearch(row, text, {}, 0, {}, {});
}

void TpraDveTabele::watchMaster()
{
    db::Dataset* m = dsTabela();
    // The same master is not reconnected, which avoids duplicate slots.
    if (watchedMaster_ == m)
        return;
    disconnect(masterConnection_);
    watchedMaster_ = m;
    if (m)
        m->setFilter([this](db::Dataset& row) { return gridRecordFilter(row); });
    if (m)
        masterConnection_ = connect(m, &db::Dataset::currentRowChanged, this, [this](int) {
            // Master moves count only while the master grid is the active one.
            if (IsMasterActive())
                masterRowChanged();
        });
}

void TpraDveTabele::showDetail(bool show)
{
    pnlTabela2->setVisible(show);
    // Handle 1 lies between the panes; disabling it stops dragging while the detail is hidden.
    splGoreDole->handle(1)->setEnabled(show);
    if (!show)
        return;
    OpenDetail();
    UpdateDetailCount();
}

bool TpraDveTabele::OpenData()
{
    const bool ok = TpraTabela::OpenData();
    watchMaster();
    db::Dataset* m = dsTabela();
    showDetail(m && m->isActive() && !m->isEmpty());
    return ok;
}

void TpraDveTabele::masterRowChanged()
{
    db::Dataset* m = dsTabela();
    showDetail(m && m->isActive() && !m->isEmpty());
}

void TpraDveTabele::showEvent(QShowEvent* event)
{
    watchMaster();
    TpraTabela::showEvent(event);
}

bool TpraDveTabele::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == dbgTabela || watched == dbgTabela2) {
        auto* grid = static_cast<DbGrid*>(watched);
        // Focus in switches grids, and focus out of the active grid stores its sort entry, with -1
        // stored as 0.
        if (event->type() == QEvent::FocusIn)
            enterGrid(grid);
        else if (event->type() == QEvent::FocusOut && grid == ActiveGrid)
            (grid == dbgTabela ? masterSort_ : detailSort_) = std::max(0, sortIndex());
    }
    return TpraTabela::eventFilter(watched, event);
}

void TpraDveTabele::enterGrid(DbGrid* grid)
{
    // Pending edits are saved silently before any switch.
    SaveChanges(true);
    db::Dataset* source = grid == dbgTabela ? dsTabela() : detail_;
    // Refocusing the grid that is already active changes nothing else.
    if (source == ActiveSource)
        return;
    // Leaving the other grid remembers its entry.
    if (ActiveGrid == dbgTabela)
        masterSort_ = std::max(0, sortIndex());
    else if (ActiveGrid == dbgTabela2)
        detailSort_ = std::max(0, sortIndex());
    ActiveSource = source;
    ActiveGrid = grid;
    // The column settings dialog works on the entered grid's layout.
    (grid == dbgTabela ? glTabela : glTabela2)->makeCurrent();
    RefreshButtons();
    FillSortList();
    const int entry = grid == dbgTabela ? masterSort_ : detailSort_;
    // Signals are blocked, so setting the index does not fire the combo box's handlers.
    const QSignalBlocker block(cboSort);
    // An entry out of range leaves nothing selected.
    cboSort->setCurrentIndex(entry >= 0 && entry < cboSort->count() ? entry : -1);
}

bool TpraDveTabele::FillSortList()
{
    return fillSortListFrom(ActiveGrid ? ActiveGrid : dbgTabela);
}

bool TpraDveTabele::SaveChanges(bool silent)
{
    db::Dataset* m = dsTabela();
    const bool masterEditing = m && m->isEditing();
    const bool detailEditing = detail_ && detail_->isEditing();
    if (!masterEditing && !detailEditing)
        return true;
    // Silent mode counts as Yes.
    const SaveAnswer answer = silent ? SaveAnswer::Yes : askYesNoCancel(this, QStringLiteral("Snimiti unete promene?"));
    if (answer == SaveAnswer::Cancel)
        return false;
    if (answer == SaveAnswer::No) {
        if (masterEditing)
            m->cancel();
        if (detailEditing)
            detail_->cancel();
        return true;
    }
    try {
        // The master is posted first and AfterSave(0) follows its post; a failed master post
        // returns before the detail is posted.
        if (masterEditing && CanPost(m)) {
            if (!m->post())
                return false;
            AfterSave(0);
        }
        if (detailEditing && CanPost(detail_) && !detail_->post())
            return false;
    } catch (const std::exception& e) {
        // The row stays in edit with what the user typed; say why.
        base::reportFailure("two-grid save", e);
        return false;
    }
    return true;
}

void TpraDveTabele::UpdateDetailCount()
{
    // The panel keeps the master part before '/', e.g. "Slogova: 10/3" becomes "Slogova: 10/5"
    // after a count of 5.
    QLabel* panel = statusPanels[0];
    if (!mnuPrikaziRecNo->isChecked()) {
        panel->setText(QStringLiteral("Slogova: ---"));
        return;
    }
    QString masterPart = panel->text();
    const int slash = masterPart.indexOf(u'/');
    if (slash >= 0)
        masterPart = masterPart.left(slash);
    if (!detail_ || !detail_->isActive()) {
        panel->setText(masterPart + QStringLiteral("/0"));
        return;
    }
    // An SQL detail is counted with a count statement; other datasets report their loaded row
    // count.
    if (auto* sql = qobject_cast<db::SqlDataset*>(detail_)) {
        try {
            const std::int64_t n = countStatementRows(*sql);
            panel->setText(masterPart + u'/' + QString::number(n));
        } catch (const std::exception&) {
            panel->setText(QStringLiteral("Slogova: ---"));
        }
        return;
    }
    panel->setText(masterPart + u'/' + QString::number(detail_->rowCount()));
}

void TpraDveTabele::closeEvent(QCloseEvent* event)
{
    TpraTabela::closeEvent(event);
    // The size is saved only when the close was accepted.
    if (!event->isAccepted())
        return;
    const QList<int> sizes = splGoreDole->sizes();
    // A hidden detail pane of size 0 keeps the previously stored value.
    if (sizes.size() == 2 && sizes.at(1) > 0)
        platform::Settings::current().setValue(platform::SettingsScope::User, settingsKey(), sizeSettingName(), sizes.at(1));
}

}  // namespace os::forms
