/*
 * Builds the tax depreciation document window on top of the shared document window. The
 * constructor hands the tax layout to the base, puts the lines grid and a hidden analytics panel
 * into a vertical splitter, and adds two actions to the actions menu. The item overrides send
 * every lines query, key, count and setup to taxLines and switch off adding, deleting and asset
 * details, so lines appear only through DodajPoreskeGrupeClick. The period mode is read once at
 * construction and passed to the computation, to the depreciation filled before a post, and to the
 * analytics. While its menu item is checked, the analytics panel follows the current row of the
 * lines, and its height is stored in user settings when the panel is hidden and when the window
 * closes.
 */
#include "assets/osdokporamort.h"

#include <QCloseEvent>
#include <QLayout>
#include <QMenu>
#include <QSplitter>

#include <exception>

#include "assets/core/cardrecompute.h"
#include "assets/osdokporamortanalitika.h"
#include "assets/osdokporamortlines.h"
#include "db/datasetsql.h"
#include "db/dbcontext.h"
#include "platform/settings.h"
#include "base/interaction.h"
#include "fb/statement.h"
#include "fb/transaction.h"
#include "forms/dbgrid.h"

namespace os::assets {

namespace {

// Gives the base constructor kind 209, the caption, the settings section and the three header
// total labels. massAdd is false, which matches HasItemCommand refusing MassAdd.
DocumentLayout taxLayout()
{
    DocumentLayout l;
    l.kind = TfrmOsDokPorAmort::kKind;
    l.caption = "Poreska amortizacija";
    l.section = "frmOsDokPorAmort";
    l.duguje = "Neotpisana vred.:";
    l.potrazuje = "Amortizacija:";
    l.pretpot = "Sadasnja vred.:";
    l.massAdd = false;
    return l;
}

// Key under settingsKey(), in user scope, for the analytics panel's height in pixels;
// showAnalytics and closeEvent write it, and showAnalytics reads it.
const QString kHeightSetting = QStringLiteral("pnlAnalitika.Height");

}  // namespace

TfrmOsDokPorAmort::TfrmOsDokPorAmort(QWidget* parent) : TpraDokument(taxLayout(), parent)
{
    // The period mode is read only with a connected work database; otherwise mode_ keeps its
    // Months default.
    if (auto* cx = context(); cx && cx->db.work().connected())
        mode_ = readPeriodMode(*cx);

    // The analytics go under the lines, behind a splitter.
    splAnalitika = new QSplitter(Qt::Vertical, this);
    splAnalitika->setObjectName(QStringLiteral("splAnalitika"));
    // replaceWidget returns the layout item that held dbgStavke. Deleting it frees only that item,
    // not the grid, which addWidget then places in the splitter. Without a central layout the grid
    // goes straight into the splitter.
    if (QLayout* box = centralWidget() ? centralWidget()->layout() : nullptr)
        delete box->replaceWidget(dbgStavke, splAnalitika);
    splAnalitika->addWidget(dbgStavke);
    pnlAnalitika = new TPorAmortAnalitika(splAnalitika);
    splAnalitika->addWidget(pnlAnalitika);
    // With stretch factor 1 on index 0, the grid takes any extra height when the splitter grows
    // and the analytics keeps its size.
    splAnalitika->setStretchFactor(0, 1);
    // Stays hidden until the Prikazi analitiku action is checked.
    pnlAnalitika->hide();

    mnuAkcije->addSeparator();
    mnuDodajPoreskeGrupe = mnuAkcije->addAction(QStringLiteral("Dodaj poreske grupe i izracunaj vrednosti"));
    mnuDodajPoreskeGrupe->setObjectName(QStringLiteral("mnuDodajPoreskeGrupe"));
    connect(mnuDodajPoreskeGrupe, &QAction::triggered, this, [this] { DodajPoreskeGrupeClick(); });
    mnuPrikaziAnalitiku = mnuAkcije->addAction(QStringLiteral("Prikazi analitiku"));
    mnuPrikaziAnalitiku->setObjectName(QStringLiteral("mnuPrikaziAnalitiku"));
    mnuPrikaziAnalitiku->setCheckable(true);
    // toggled fires on each change of the check state. showAnalytics blocks this signal when it
    // sets the check itself, so it is not entered twice.
    connect(mnuPrikaziAnalitiku, &QAction::toggled, this, [this](bool on) { showAnalytics(on); });

    // Row moves and resets of the lines reload the panel. reloadAnalytics does nothing while the
    // action is unchecked.
    if (qryStav) {
        connect(qryStav, &db::Dataset::currentRowChanged, this, [this] { reloadAnalytics(); });
        connect(qryStav, &db::Dataset::reset, this, [this] { reloadAnalytics(); });
    }
}

TfrmOsDokPorAmort::~TfrmOsDokPorAmort() = default;

// The window is a local object and is destroyed when this returns; the caller gets OpenDocument's
// result.
int TfrmOsDokPorAmort::open(QWidget* parent, int kind, int number, std::optional<std::int64_t> itemKey)
{
    TfrmOsDokPorAmort window(parent);
    return window.OpenDocument(kind, number, itemKey);
}

// ---- the lines ----

bool TfrmOsDokPorAmort::HasItemCommand(ItemCommand command) const
{
    // No mass add, and no asset whose card could be shown.
    return command != ItemCommand::MassAdd && command != ItemCommand::Card;
}

bool TfrmOsDokPorAmort::ItemCommandEnabled(ItemCommand command, bool enabled) const
{
    // Lines come only from the computation and belong to no asset: adding
    // one, deleting one and the asset's details stay without action.
    switch (command) {
    case ItemCommand::Add:
    case ItemCommand::Delete:
    case ItemCommand::Detail:
        return false;
    default:
        // Every other command is left to the base, with the incoming enabled flag.
        return TpraDokument::ItemCommandEnabled(command, enabled);
    }
}

// This override and the ones down to ItemCountSql only forward to taxLines. The base's query,
// update table, key fields, ordering and count therefore all address OS_AMORT_P.
QString TfrmOsDokPorAmort::ItemsSelectSql(const QString& orderBy) const
{
    return taxLines::selectSql(orderBy);
}

QString TfrmOsDokPorAmort::ItemsTable() const
{
    return taxLines::kTable;
}

QString TfrmOsDokPorAmort::ItemsKeyFields() const
{
    return taxLines::kKeyFields;
}

QString TfrmOsDokPorAmort::DefaultItemOrigin() const
{
    return taxLines::kDefaultOrigin;
}

QString TfrmOsDokPorAmort::DefaultItemSortField() const
{
    return taxLines::kDefaultField;
}

void TfrmOsDokPorAmort::SetUpItems(db::SqlDataset& items, forms::DbGrid& grid)
{
    taxLines::setUp(items, grid);
}

QString TfrmOsDokPorAmort::ItemCountSql() const
{
    return taxLines::kCountSql;
}

bool TfrmOsDokPorAmort::CheckItemBeforePost(db::Dataset& items)
{
    // Without a database context nothing is computed: an empty AMORTIZACIJA is stored as 0 at
    // scale 2 and the post goes ahead. Otherwise fillDepreciation recomputes it, and its false
    // result is returned to the base.
    auto* cx = context();
    if (!cx) {
        db::Field& amort = items.fieldByName(QStringLiteral("AMORTIZACIJA"));
        if (amort.isNull())
            amort.setDecimal(fb::Decimal{0, 2});
        return true;
    }
    return taxLines::fillDepreciation(*cx, items, documentDate(), mode_);
}

void TfrmOsDokPorAmort::ItemDeleted(const QString& ib)
{
    // A line belongs to a tax group: no asset card depends on it.
    (void)ib;
}

bool TfrmOsDokPorAmort::DeleteAllItems()
{
    // One write transaction removes every line of kind 209 and this number. A missing context or a
    // number of 0 or less returns false before any SQL runs. On an exception nothing is committed
    // and the error text follows a fixed message.
    auto* cx = context();
    const std::int64_t number = documentNumber();
    if (!cx || number <= 0)
        return false;
    try {
        auto tr = cx->db.work().attachment().start(fb::TxMode::Write);
        fb::Statement(tr, taxLines::kDeleteAllSql.toStdString())
            .set("VRDOK", std::int64_t{kKind})
            .set("BRDOK", number)
            .execute();
        tr.commit();
    } catch (const std::exception& e) {
        base::Interaction::current().message(base::MessageKind::Error, QStringLiteral("Brisanje svih stavki nije uspelo!") +
                                                                       QStringLiteral("\n") + QString::fromUtf8(e.what()));
        return false;
    }
    return true;
}

void TfrmOsDokPorAmort::AddItems(int sortIndex)
{
    // Lines come only from the computation.
    (void)sortIndex;
}

void TfrmOsDokPorAmort::RecomputeCards()
{
    // The lines are not asset items: there is no card to recompute.
    RefreshDocument(true);
}

void TfrmOsDokPorAmort::SumDocument()
{
    auto* cx = context();
    const std::int64_t number = documentNumber();
    // Runs only for a saved document. sum's result is ignored, so the document is refreshed with
    // false even after a failed sum.
    if (!cx || number <= 0)
        return;
    taxLines::sum(*cx, kKind, number);
    RefreshDocument(false);
}

// ---- the commands ----

void TfrmOsDokPorAmort::DodajPoreskeGrupeClick()
{
    auto* cx = context();
    const std::int64_t number = documentNumber();
    // The checks run in this order and stop at the first one that fails: context, a saved number,
    // not locked, CanLeave, then change rights. CanLeave is therefore asked only for unlocked
    // documents. compute reports its own failures, and the refresh follows whatever it returned.
    if (!cx || number <= 0 || isLocked() || !CanLeave() || !checkChangeRights())
        return;
    taxLines::compute(*cx, number, mode_);
    RefreshDocument(true);
}

void TfrmOsDokPorAmort::showAnalytics(bool on)
{
    // When called directly rather than from the action, this first sets the check with signals
    // blocked, because toggled would call back here.
    if (mnuPrikaziAnalitiku->isChecked() != on) {
        const QSignalBlocker block(mnuPrikaziAnalitiku);
        mnuPrikaziAnalitiku->setChecked(on);
    }
    if (!on) {
        // The height is saved only while the panel is visible, so the size of a hidden panel never
        // replaces the stored one.
        if (pnlAnalitika->isVisible())
            platform::Settings::current().setValue(platform::SettingsScope::User, settingsKey(), kHeightSetting,
                                             pnlAnalitika->height());
        pnlAnalitika->hide();
        pnlAnalitika->clear();
        return;
    }
    pnlAnalitika->show();
    // Example with the default of 150 and a splitter 600 pixels high: the sizes become 450 for the
    // grid and 150 for the panel. If the splitter is not taller than the stored height, the sizes
    // are left as they are.
    const int height = platform::Settings::current().integer(platform::SettingsScope::User, settingsKey(), kHeightSetting, 150);
    const int total = splAnalitika->height();
    if (total > height)
        splAnalitika->setSizes({total - height, height});
    reloadAnalytics();
}

void TfrmOsDokPorAmort::reloadAnalytics()
{
    if (!mnuPrikaziAnalitiku || !mnuPrikaziAnalitiku->isChecked())
        return;
    const auto date = documentDate();
    // Without a dataset, an open and non-empty result, a current row or a document date there is
    // nothing to list, so the panel is only cleared.
    if (!qryStav || !qryStav->isActive() || qryStav->isEmpty() || qryStav->currentRow() < 0 || !date) {
        pnlAnalitika->clear();
        return;
    }
    const QString amgpid = qryStav->fieldByName(QStringLiteral("AMGPID")).asString();
    // The rate is the line's own STOPA, not the group's STOPA1.
    const fb::Decimal rate = qryStav->fieldByName(QStringLiteral("STOPA")).asDecimal();
    pnlAnalitika->load(amgpid, rate, *date, mode_);
}

void TfrmOsDokPorAmort::closeEvent(QCloseEvent* event)
{
    // The height is saved before the base handles the close.
    if (pnlAnalitika->isVisible())
        platform::Settings::current().setValue(platform::SettingsScope::User, settingsKey(), kHeightSetting, pnlAnalitika->height());
    TpraDokument::closeEvent(event);
}

}  // namespace os::assets
