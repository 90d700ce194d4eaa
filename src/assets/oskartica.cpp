/*
 * Shows the card of one asset: the OSKART items of the inventory number current in the calling
 * list, joined to their documents and optionally bounded by two dates. Each row gets four derived
 * amounts from calculateRow through the dataset's calc hook, and CardDelegate draws two of them
 * bold. The window follows the caller's dataset: a row change or reset starts a single-shot timer
 * whose timeout reopens the query through OpenData. "Sredi karticu" recomputes the card and
 * returns to the same document, and print or preview runs the card report with the same inventory
 * number and dates. The period mode read at construction sets the title of the BROJMES column and
 * the report's label.
 */
#include "assets/oskartica.h"

#include <QDateEdit>
#include <QMenu>
#include <QShowEvent>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <exception>

#include "assets/core/cardrecompute.h"
#include "assets/documentwindows.h"
#include "db/datamodule.h"
#include "db/datasetsql.h"
#include "db/dbcontext.h"
#include "base/money.h"
#include "base/interaction.h"
#include "db/sqlbuilder.h"
#include "fb/statement.h"
#include "fb/transaction.h"
#include "forms/dbgrid.h"
#include "forms/framedatumi.h"
#include "forms/griddelegate.h"
#include "forms/pratabelaenv.h"
#include "forms/vgridlayout.h"
#include "reports/windowreports.h"
#include "shell/windowregistry.h"

namespace os::assets {

namespace {

// Ends with "WHERE K.IB = :IB " and a trailing space so OpenData can append date clauses and ORDER
// BY. The LEFT JOINs keep items without a document or kind row, but once a date bound is given
// their null D.DATUM fails the comparison and they drop out.
const char* const kCardSelect =
    "SELECT D.VRDOK, D.BRDOK, D.DATUM, K.OSKARTID, K.IB, K.PRNABVRED, K.PROTPVRED, K.SADOTPIS, K.ULAGANJE, "
    "K.NABVRED, K.OTPVRED, K.KOL, K.RASHKOL, K.RASHNAB, K.RASHOTP, K.KOEF, K.BROJMES, V.NAZIVDOK "
    "FROM OSKART K "
    "LEFT JOIN OSDOK D ON D.VRDOK = K.VRDOK AND D.BRDOK = K.BRDOK "
    "LEFT JOIN VRSTADOK V ON V.VRDOK = K.VRDOK "
    "WHERE K.IB = :IB ";

// Display format for every amount column: grouped thousands and two decimals.
const QString kAmount = QStringLiteral("###,###,##0.00");
const QString kCaption = QStringLiteral("Kartica osnovnog sredstva");

// Backgrounds of the values before the item and of those after it.
const QColor kBeforeColour(0xFF, 0xF2, 0xD9);
const QColor kAfterColour(0xDE, 0xEE, 0xFF);

// The two sums of a row's values are drawn bold.
class CardDelegate : public forms::GridDelegate {
public:
    // The grid is kept so a view column index can be mapped to its field name.
    explicit CardDelegate(forms::DbGrid* grid) : GridDelegate(grid), grid_(grid) {}

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        GridDelegate::initStyleOption(option, index);
        // An index outside the grid's columns keeps the base style and is not looked up.
        if (index.column() < 0 || index.column() >= grid_->columnCount())
            return;
        const QString& name = grid_->column(index.column()).fieldName();
        // PREVRED and SADVRED are the computed values before and after the item.
        if (name == QLatin1String("PREVRED") || name == QLatin1String("SADVRED"))
            option->font.setBold(true);
    }

private:
    forms::DbGrid* grid_;
};

base::Money moneyOf(const db::Dataset& ds, const char* name)
{
    return base::Money::fromDecimal(ds.fieldByName(QString::fromLatin1(name)).asDecimal());
}

void calculateRow(db::Dataset& ds)
{
    // Order must match the values array below, index by index.
    const char* const computed[] = {"UKUPNAPRNABVRED", "UKUPNANABVRED", "PREVRED", "SADVRED"};
    try {
        const std::int64_t kol = ds.fieldByName(QStringLiteral("KOL")).asInteger();
        const std::int64_t rashkol = ds.fieldByName(QStringLiteral("RASHKOL")).asInteger();
        const base::Money ukupnaPr = (moneyOf(ds, "PRNABVRED") * kol).rounded();
        // The current total counts the quantity less the written-off quantity; the previous total
        // uses the full KOL.
        const base::Money ukupna = (moneyOf(ds, "NABVRED") * (kol - rashkol)).rounded();
        const base::Money pre = (ukupnaPr - moneyOf(ds, "PROTPVRED")).rounded();
        const base::Money sad = (ukupna - moneyOf(ds, "OTPVRED")).rounded();
        const base::Money values[] = {ukupnaPr, ukupna, pre, sad};
        for (int i = 0; i < 4; ++i)
            ds.fieldByName(QString::fromLatin1(computed[i])).setDecimal(values[i].toDecimal(2));
    } catch (const std::exception&) {
        // An amount out of range shows as an empty cell rather than a wrong one.
        for (const char* name : computed)
            ds.fieldByName(QString::fromLatin1(name)).setNull();
    }
}

// Reads NAZIV in its own read transaction on the work attachment; a missing row, a null name or
// any exception all give an empty string.
QString assetName(db::DbContext& cx, const QString& ib)
{
    try {
        auto& a = cx.db.work().attachment();
        fb::Transaction tr(a, fb::TxMode::Read);
        const auto v = fb::selectValue(tr, "SELECT NAZIV FROM OS WHERE IB = :IB", {{"IB", ib.toStdString()}});
        tr.commit();
        if (v)
            return QString::fromStdString(fb::toText(*v).value_or(std::string()));
    } catch (const std::exception&) {
        // A read: the card shows no name.
    }
    return {};
}

}  // namespace

// The order matters: settings load first, the dataset and columns are built next, and the
// constructor ends by opening the card. The period mode is read only with a connected context;
// otherwise mode_ keeps its initial value.
TfrmOSKartica::TfrmOSKartica(QWidget* owner, forms::TCaller* caller) : TpraTabela(owner, caller)
{
    setObjectName(QStringLiteral("frmOSKartica"));
    sectionName = QStringLiteral("frmOSKartica");
    loadSettings();
    glTabela->Active = true;
    setWindowTitle(kCaption);
    setAttribute(Qt::WA_DeleteOnClose);

    if (auto* cx = forms::formContext(); cx && cx->db.work().connected())
        mode_ = readPeriodMode(*cx);

    FrameDatumi = new forms::TFrameDatumi(filterPanel());
    FrameDatumi->setObjectName(QStringLiteral("FrameDatumi"));
    // Both dates start empty, so the first open reads the whole card with no date bound.
    FrameDatumi->setOdDana({});
    FrameDatumi->setDoDana({});
    filterLayout()->addWidget(FrameDatumi);
    auto* tbFilter = new QToolBar(filterPanel());
    tbFilter->setObjectName(QStringLiteral("tbFilter"));
    filterLayout()->addWidget(tbFilter);
    btnFilter = tbFilter->addAction(QStringLiteral("Filtriraj"));
    btnFilter->setObjectName(QStringLiteral("btnFilter"));
    // The filter stays disabled until either date changes; OpenData disables it again once it has
    // used the dates.
    btnFilter->setEnabled(false);
    connect(FrameDatumi->dtpOdDana, &QDateEdit::dateChanged, this, [this] { btnFilter->setEnabled(true); });
    connect(FrameDatumi->dtpDoDana, &QDateEdit::dateChanged, this, [this] { btnFilter->setEnabled(true); });
    connect(btnFilter, &QAction::triggered, this, [this] { OpenData(); });

    dbgTabela->setFitColumnsToTitles(true);
    dbgTabela->setItemDelegate(new CardDelegate(dbgTabela));
    qryKart = forms::makeWorkDataset(this);
    if (qryKart) {
        qryKart->setObjectName(QStringLiteral("qryKart"));
        qryKart->setReadOnly(true);
        // Every fetched row also passes the data module's record filter.
        if (auto* dm = db::DataModule::instance())
            qryKart->setFilter([dm](db::Dataset& row) { return dm->recordFilter(row); });
        struct Column {
            const char* name;
            const char* title;
            bool amount;
            bool computed;
            const QColor* colour;
        };
        // Array order is the grid's column order. Computed entries have no select column and are
        // filled by calculateRow; the colours mark the values before and after the item.
        const Column columns[] = {
            {"DATUM", "Datum", false, false, nullptr},
            {"NAZIVDOK", "Dokument", false, false, nullptr},
            {"BRDOK", "Broj dok.", false, false, nullptr},
            {"PRNABVRED", "Prethodna nab. vred.", true, false, &kBeforeColour},
            {"KOL", "Kolicina", false, false, nullptr},
            {"UKUPNAPRNABVRED", "Ukupna Prethodna nabavna vred.", true, true, &kBeforeColour},
            {"PROTPVRED", "Prethodna otpisana vred.", true, false, &kBeforeColour},
            {"PREVRED", "Prethodna vrednost", true, true, &kBeforeColour},
            {"ULAGANJE", "Dod. ulaganje", true, false, nullptr},
            {"RASHKOL", "Rash. kol", false, false, nullptr},
            {"RASHNAB", "Rash.nab. vrednost", true, false, nullptr},
            {"RASHOTP", "Rash.otp. vrednost", true, false, nullptr},
            {"SADOTPIS", "Otpisana vrednost", true, false, nullptr},
            {"NABVRED", "Sadasnja nab. vred.", true, false, &kAfterColour},
            {"UKUPNANABVRED", "Ukupna sadasnja nabavna vred.", true, true, &kAfterColour},
            {"OTPVRED", "Sadasnja otpisana vrednost", true, false, &kAfterColour},
            {"SADVRED", "Sadasnja vrednost", true, true, &kAfterColour},
            {"KOEF", "Amort/reval koef", false, false, nullptr},
            {"BROJMES", "Broj meseci", false, false, nullptr},
        };
        for (const Column& c : columns) {
            const QString name = QString::fromLatin1(c.name);
            // Computed entries become calculated decimal fields, and the others are defined as
            // fields of the select.
            db::Field& f = c.computed ? qryKart->addCalculatedField(name, db::FieldType::Decimal, 0, 2)
                                      : qryKart->defineField(name);
            f.setLabel(QString::fromLatin1(c.title));
            if (c.amount)
                f.setDisplayFormat(kAmount);
            if (name == QLatin1String("DATUM"))
                f.setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
            forms::DbGridColumn& column = dbgTabela->addColumn(name, QString::fromLatin1(c.title));
            if (c.colour)
                column.setColor(*c.colour);
        }
        // Runs for each row, so the four derived amounts never need to be stored.
        qryKart->hooks.onCalcFields += calculateRow;
        setDataset(qryKart);
    }
    setDetailHandler([this] { btnDetailClick(); });
    mnuSrediKarticu = mnuAkcijeMenu->addAction(QStringLiteral("Sredi karticu"));
    mnuSrediKarticu->setObjectName(QStringLiteral("mnuSrediKarticu"));
    connect(mnuSrediKarticu, &QAction::triggered, this, [this] { mnuSrediKarticuClick(); });
    mnuStampaKartice = mnuPrintMenu->addAction(QStringLiteral("Stampa kartice"));
    mnuStampaKartice->setObjectName(QStringLiteral("mnuStampaKartice"));
    mnuPregledKartice = mnuPrintMenu->addAction(QStringLiteral("Pregled kartice pre stampe"));
    mnuPregledKartice->setObjectName(QStringLiteral("mnuPregledKartice"));
    connect(mnuStampaKartice, &QAction::triggered, this, [this] { printCard(reports::ReportMode::Print); });
    connect(mnuPregledKartice, &QAction::triggered, this, [this] { printCard(reports::ReportMode::Preview); });
    // After the column settings dialog, which may bring the designed title back.
    connect(mnuPodesavanjeKolona, &QAction::triggered, this, [this] { applyDayTitle(); });

    // Each row change restarts the interval, so a quick run of moves in the caller leads to one
    // reopen once the list settles.
    follow_ = new QTimer(this);
    follow_->setSingleShot(true);
    follow_->setInterval(kFollowDelayMs);
    connect(follow_, &QTimer::timeout, this, [this] { followOwner(); });
    // Without a caller dataset the card never follows and shows whatever the first open read.
    if (db::Dataset* list = Caller ? Caller->dataSet() : nullptr) {
        connect(list, &db::Dataset::currentRowChanged, follow_, qOverload<>(&QTimer::start));
        connect(list, &db::Dataset::reset, follow_, qOverload<>(&QTimer::start));
    }
    OpenData();
}

TfrmOSKartica::~TfrmOSKartica() = default;

// True while a reopen is scheduled but has not yet run.
bool TfrmOSKartica::followPending() const
{
    return follow_->isActive();
}

void TfrmOSKartica::followOwner()
{
    OpenData();
}

bool TfrmOSKartica::OpenData()
{
    // Disabled even when there is no dataset, since the dates are taken as they stand now.
    btnFilter->setEnabled(false);
    if (!qryKart)
        return false;
    // Stopped so a follow still pending does not reopen the card a second time.
    follow_->stop();
    ib_.clear();
    db::Dataset* list = Caller ? Caller->dataSet() : nullptr;
    // ib_ is set only when the list is active, has a current row and has an IB field; otherwise it
    // stays empty and the query reads no rows.
    if (list && list->isActive() && list->currentRow() >= 0)
        if (db::Field* f = list->findField(QStringLiteral("IB")))
            ib_ = f->asString();
    const QDate from = FrameDatumi->odDana();
    const QDate to = FrameDatumi->doDana();
    QString sql = QString::fromLatin1(kCardSelect);
    if (from.isValid())
        sql += QStringLiteral(" AND D.DATUM >= :DOD ");
    // No leading space is needed here because the date clause above, and kCardSelect itself, both
    // end with one.
    if (to.isValid())
        sql += QStringLiteral("AND D.DATUM <= :DDO ");
    // The walk's order: items of one day by kind, number and key, so that the
    // values before and after chain from row to row.
    sql += QStringLiteral("ORDER BY D.DATUM, K.VRDOK, K.BRDOK, K.OSKARTID");
    try {
        qryKart->close();
        qryKart->clearParams();
        qryKart->setSelectSql(sql);
        // No current asset reads no card (no inventory number is empty).
        qryKart->setParam(QStringLiteral("IB"), ib_.isEmpty() ? fb::Value{} : fb::Value{ib_.toStdString()});
        if (from.isValid())
            qryKart->setParam(QStringLiteral("DOD"), db::Field::fromQDate(from));
        if (to.isValid())
            qryKart->setParam(QStringLiteral("DDO"), db::Field::fromQDate(to));
        qryKart->open();
    } catch (const std::exception& e) {
        base::Interaction::current().message(base::MessageKind::Error, QString::fromUtf8(e.what()));
        return false;
    }
    if (ib_.isEmpty()) {
        setWindowTitle(kCaption);
    } else {
        QString name;
        if (auto* cx = forms::formContext())
            name = assetName(*cx, ib_);
        // Example title: "Kartica: [123] " followed by the asset name, or nothing after the
        // bracket when no name was read.
        setWindowTitle(QStringLiteral("Kartica: [") + ib_ + QStringLiteral("] ") + name);
    }
    UpdateRecordCount();
    return true;
}

// Needs an open, non-empty card and a connected context. The current row's VRDOK and BRDOK are
// saved first so the cursor can go back to that document after the reopen.
void TfrmOSKartica::mnuSrediKarticuClick()
{
    auto* cx = forms::formContext();
    if (!qryKart || !qryKart->isActive() || qryKart->isEmpty() || !cx || !cx->db.work().connected())
        return;
    if (!base::Interaction::current().confirm(QStringLiteral("Srediti karticu osnovnog sredstva?")))
        return;
    const fb::Value vrdok = qryKart->fieldByName(QStringLiteral("VRDOK")).value();
    const fb::Value brdok = qryKart->fieldByName(QStringLiteral("BRDOK")).value();
    // The inventory number comes from the current row, not from ib_.
    const QString ib = qryKart->fieldByName(QStringLiteral("IB")).asString();
    const RecomputeResult result = recomputeAssetCard(cx->db.work().attachment(), ib.toStdString(), mode_);
    // A result message is shown as an error, but the card is reopened either way so it shows
    // whatever the recompute wrote.
    if (!result.message.isEmpty())
        base::Interaction::current().message(base::MessageKind::Error, result.message);
    try {
        qryKart->close();
        qryKart->open();
        qryKart->locate(QStringLiteral("VRDOK;BRDOK"), {vrdok, brdok});
    } catch (const std::exception& e) {
        base::Interaction::current().message(base::MessageKind::Error, QString::fromUtf8(e.what()));
    }
    UpdateRecordCount();
}

// Returns -1 with no context or no current asset, and otherwise the runner's result. With no file
// the user is asked for the output.
int TfrmOSKartica::printCard(reports::ReportMode mode, const QString& file)
{
    auto* cx = forms::formContext();
    if (!cx || ib_.isEmpty())
        return -1;
    const QDate from = FrameDatumi->odDana();
    const QDate to = FrameDatumi->doDana();
    QString title = QStringLiteral("Kartica osnovnog sredstva: [") + ib_ + QStringLiteral("] - ") + assetName(*cx, ib_);
    if (from.isValid())
        title += QStringLiteral(" od ") + FrameDatumi->dtpOdDana->text();
    if (to.isValid())
        title += QStringLiteral(" do ") + FrameDatumi->dtpDoDana->text();
    reports::ReportRunOptions o;
    o.reportNumber = kCardReport;
    o.mode = mode;
    o.ask = file.isEmpty();
    o.outputFile = file;
    reports::AddReportParameter(o.params, QStringLiteral("qryStav"), QStringLiteral("IB"), QStringLiteral("S"), ib_);
    if (from.isValid())
        reports::AddReportParameter(o.params, QStringLiteral("qryStav"), QStringLiteral("DOD"), QStringLiteral("D"),
                                    from);
    if (to.isValid())
        reports::AddReportParameter(o.params, QStringLiteral("qryStav"), QStringLiteral("DDO"), QStringLiteral("D"), to);
    // The fill lambda captures title, the dates and days by reference, so it must run inside
    // runner.run, before this function returns.
    const bool days = mode_ == PeriodMode::Days;
    o.fill = [&](reports::ReportDefinition& def) {
        if (reports::ControlDef* c = def.findControl(QStringLiteral("lblNaslov")))
            c->text = title;
        if (days)
            if (reports::ControlDef* c = def.findControl(QStringLiteral("lblBrojMes")))
                c->text = QStringLiteral("Broj dana");
        // The report's own qryStav SQL is parsed and given the window's filter as its WHERE; the
        // parameters added above supply the IB and date values.
        if (reports::DatasetDef* d = def.findDataset(QStringLiteral("qryStav")); d && !d->sql.isEmpty()) {
            db::TSQL sql;
            sql.parse(d->sql);
            sql.where = QStringLiteral("K.IB = :IB");
            if (from.isValid())
                sql.where += QStringLiteral(" AND D.DATUM >= :DOD");
            if (to.isValid())
                sql.where += QStringLiteral(" AND D.DATUM <= :DDO");
            d->sql = sql.build();
        }
    };
    reports::WindowReportRun runner(*cx, this);
    return runner.run(o);
}

// Opens the document window registered for the row's document kind, passing the document number
// and the item key. Nothing happens when no window is registered for that kind.
void TfrmOSKartica::btnDetailClick()
{
    if (!qryKart || !qryKart->isActive() || qryKart->isEmpty())
        return;
    const int vrdok = static_cast<int>(qryKart->fieldByName(QStringLiteral("VRDOK")).asInteger());
    const int brdok = static_cast<int>(qryKart->fieldByName(QStringLiteral("BRDOK")).asInteger());
    const std::int64_t item = qryKart->fieldByName(QStringLiteral("OSKARTID")).asInteger();
    if (const auto* opener = shell::WindowRegistry::documentWindow(vrdok))
        (*opener)(this, vrdok, brdok, item);
}

void TfrmOSKartica::showEvent(QShowEvent* event)
{
    // The base show applies the stored layout, so the day title must be set after it.
    TpraTabela::showEvent(event);
    // The stored layout is applied as the window shows; the day title goes over it.
    applyDayTitle();
}

// In day mode the column is always retitled. Otherwise only the exact day title is changed back,
// so any other title the user set is kept.
void TfrmOSKartica::applyDayTitle()
{
    const int c = dbgTabela->findColumn(QStringLiteral("BROJMES"));
    if (c < 0)
        return;
    forms::DbGridColumn& column = dbgTabela->column(c);
    const QString days = QStringLiteral("Broj dana");
    const QString months = QStringLiteral("Broj meseci");
    if (mode_ == PeriodMode::Days)
        column.setTitle(days);
    else if (column.title() == days)
        column.setTitle(months);  // a layout stored while the periods were counted in days
}

// The caller wraps the owner, the command and the list, and it is what lets the card follow the
// list. The window deletes itself on close, as the constructor sets.
QWidget* openCardWindow(QWidget* owner, db::Dataset* list, QAction* command)
{
    auto* card = new TfrmOSKartica(owner, new forms::TCaller(owner, command, list, nullptr, nullptr, 0));
    card->show();
    return card;
}

}  // namespace os::assets
