// The item part of the document window: the items dataset and grid, their
// sort and search, posting, adding and deleting items.

#include <QAbstractButton>
#include <QDateEdit>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QRegularExpression>

#include "assets/core/assetdocument.h"
#include "assets/core/cardrecompute.h"
#include "assets/core/lockeditems.h"
#include "assets/documentwindows.h"
#include "assets/osedit.h"
#include "assets/pradokument.h"
#include "db/datasetsql.h"
#include "db/dbcontext.h"
#include "base/money.h"
#include "base/progress.h"
#include "base/interaction.h"
#include "fb/error.h"
#include "fb/statement.h"
#include "fb/transaction.h"
#include "forms/caller.h"
#include "forms/dbgrid.h"
#include "forms/pratabelaenv.h"

namespace os::assets {

using base::Interaction;
using base::MessageKind;

namespace {

// Shown by SearchItem when there is no sort field, so there is no column the search text can be
// matched against.
const QString kNotSorted =
    QStringLiteral("Podaci nisu sortirani. Kliknite na naslov kolone po kojoj zelite da ih sortirate...");
// BrisanjeObelezenihClick asks this once before it removes every marked row; answering no removes
// nothing.
const QString kAskDeleteMarked = QStringLiteral("Sigurno zelite brisanje svih obelezenih slogova?");
// BrisanjeSvihClick asks this and then the following warning; declining either one stops the
// delete before anything is touched.
const QString kAskDeleteAll = QStringLiteral("Sigurno zelite brisanje svih stavki dokumenta?");
const QString kWarnDeleteAll = QStringLiteral("Ako pritisnete 'OK' bice obrisane SVE stavke dokumenta...");
const QString kDeleteAllFailed = QStringLiteral("Brisanje svih stavki nije uspelo!");
// Starts the single error DeleteAllItems shows when the rows are already deleted but one or more
// asset cards could not be recomputed.
const QString kDeleteAllRecomputeFailed =
    QStringLiteral("Stavke su obrisane, ali sredjivanje kartica nije uspelo:");
// Title of the progress ItemDeleted shows while it recomputes one card; the asset's IB and "!" are
// appended.
const QString kRecomputeTitle = QStringLiteral("Sredjivanje kartice osnovnog sredstva: ");

// Fields emptied items get 0 in before they are written.
const char* const kZeroWhenEmpty[] = {"KOL",       "RASHKOL", "BROJMES", "PRNABVRED", "PROTPVRED",
                                      "NABVRED",   "OTPVRED", "SADOTPIS", "ULAGANJE", "UKSADOTPIS"};

// Passes recompute messages to message boxes through the current Interaction, errors as Error and
// warnings as Warning; RecomputeCards also uses its error() for exceptions thrown by the
// recompute.
class BoxMessages : public RecomputeMessages {
public:
    void error(const QString& text) override { Interaction::current().message(MessageKind::Error, text); }
    void warning(const QString& text) override { Interaction::current().message(MessageKind::Warning, text); }
};

// Reads a field as money with two decimals; a missing field or a value that does not convert gives
// a default Money, so the calculated totals still get a value.
base::Money moneyField(const db::Dataset& ds, const char* name)
{
    const db::Field* f = ds.findField(QString::fromLatin1(name));
    if (!f)
        return {};
    auto d = fb::toDecimal(f->value(), 2);
    return d ? base::Money::fromDecimal(*d) : base::Money{};
}

// A missing field or a value that is not an integer reads as 0; for example a null KOL makes both
// calculated totals come out as 0.
std::int64_t intField(const db::Dataset& ds, const char* name)
{
    const db::Field* f = ds.findField(QString::fromLatin1(name));
    return f ? fb::toInt(f->value()).value_or(0) : 0;
}

}  // namespace

// ---------------------------------------------------------------- hooks

bool TpraDokument::HasItemCommand(ItemCommand command) const
{
    (void)command;
    // Every item command is reported as present; the click handlers ask this before they act.
    return true;
}

bool TpraDokument::ItemCommandEnabled(ItemCommand command, bool enabled) const
{
    (void)command;
    // Hands the caller's flag back unchanged, so no command is disabled at this level.
    return enabled;
}

QString TpraDokument::ItemsSelectSql(const QString& orderBy) const
{
    // Every OSKART column, the asset name from OS, and PRSADVRED as the previous purchase value
    // minus the previous written-off value. orderBy is pasted after ORDER BY as it is, so
    // openItems checks it first.
    QString sql = QStringLiteral("SELECT OSKART.*, OS.NAZIV, OSKART.PRNABVRED - OSKART.PROTPVRED AS PRSADVRED");
    // STOPA is selected only together with the AMG join below; SetUpItems defines the STOPA field
    // under the same flag.
    if (layout_.joinBookGroup)
        sql += QStringLiteral(", AMG.STOPA");
    sql += QStringLiteral(" FROM OSKART LEFT JOIN OS ON OS.IB = OSKART.IB");
    if (layout_.joinBookGroup)
        sql += QStringLiteral(" LEFT JOIN AMG ON AMG.AMGID = OSKART.AMG");
    // VRDOK and BRDOK are bound by bindDocument in openItems, which limits the rows to the shown
    // document.
    sql += QStringLiteral(" WHERE OSKART.VRDOK = :VRDOK AND OSKART.BRDOK = :BRDOK ORDER BY ") + orderBy;
    return sql;
}

QString TpraDokument::ItemsTable() const
{
    // Posted item edits are written back to this table.
    return QStringLiteral("OSKART");
}

QString TpraDokument::ItemsKeyFields() const
{
    // The single key field that currentItemKey reads to find the same row again after a reload.
    return QStringLiteral("OSKARTID");
}

QString TpraDokument::DefaultItemOrigin() const
{
    // Qualified origin the sort falls back to; openItems compares against it to decide whether a
    // failed open is worth a second try.
    return QStringLiteral("OSKART.OSKARTID");
}

QString TpraDokument::DefaultItemSortField() const
{
    // Unqualified field paired with the default origin; SearchItem treats a search on it as a row
    // number.
    return QStringLiteral("OSKARTID");
}

QString TpraDokument::ItemCountSql() const
{
    // Same document parameters as the item query; ShowItemCount runs it when asked for a count of
    // -1.
    return QStringLiteral("select count(oskartid) from oskart where vrdok = :VRDOK and brdok = :BRDOK");
}

void TpraDokument::SetUpItems(db::SqlDataset& items, forms::DbGrid& grid)
{
    struct Label {
        const char* field;
        const char* label;
    };
    // Labels for fields that the select returns; each is defined on the dataset before the grid
    // gets it.
    static const Label labels[] = {
        {"NAZIV", "Naziv osnovnog sredstva"}, {"KOL", "Kolicina"},     {"RASHKOL", "Rash.kol."},
        {"BROJMES", "Broj meseci"},           {"KONTO", "Konto"},      {"P_OTPVRED", "Poreska otpisana vred."},
        {"P_KOEF", "Poreska a.s."},           {"KOEF", "Knjig. a.s."}, {"ULAGANJE", "Dod. ulaganje"},
        {"PRNABVRED", "Prethodna nab. vred."}, {"PROTPVRED", "Prethodna otpisana vred."},
        {"SADOTPIS", "Otpisana vrednost"},    {"RASHNAB", "Rash.nab. vrednost"}, {"RASHOTP", "Rash.otp. vrednost"},
    };
    for (const Label& l : labels)
        items.defineField(QString::fromLatin1(l.field)).setLabel(QString::fromLatin1(l.label));
    // Columns of the joined tables are shown, never written.
    items.defineField(QStringLiteral("NAZIV")).setReadOnly(true);
    // PRSADVRED is computed in the select, so like the joined NAZIV it is read-only.
    items.defineField(QStringLiteral("PRSADVRED")).setReadOnly(true);
    if (layout_.joinBookGroup) {
        db::Field& stopa = items.defineField(QStringLiteral("STOPA"));
        stopa.setLabel(QStringLiteral("Stopa amort."));
        stopa.setDisplayFormat(QStringLiteral("##0.##%"));
        stopa.setReadOnly(true);
        items.defineField(QStringLiteral("UKSADOTPIS")).setLabel(QStringLiteral("Ukupna otpisana vrednsot"));
    }

    // Two decimal totals with two places; they are not in the table and are filled by the
    // onCalcFields hook below.
    items.addCalculatedField(QStringLiteral("UKUPNAPRNABVRED"), db::FieldType::Decimal, 0, 2)
        .setLabel(QStringLiteral("Ukupna preth. nab. vred."));
    items.addCalculatedField(QStringLiteral("UKUPNANABVRED"), db::FieldType::Decimal, 0, 2)
        .setLabel(QStringLiteral("Ukupna nab. vred."));
    items.hooks.onCalcFields += [](db::Dataset& ds) {
        const std::int64_t kol = intField(ds, "KOL");
        const std::int64_t rashkol = intField(ds, "RASHKOL");
        // Previous total is PRNABVRED times KOL; current total is NABVRED times KOL less RASHKOL,
        // both rounded. Example: PRNABVRED 100.50, NABVRED 90.00, KOL 3 and RASHKOL 1 give 301.50
        // and 180.00.
        const base::Money pr = base::roundMoney(moneyField(ds, "PRNABVRED") * kol);
        const base::Money now = base::roundMoney(moneyField(ds, "NABVRED") * (kol - rashkol));
        ds.fieldByName(QStringLiteral("UKUPNAPRNABVRED")).setValue(pr.toDecimal());
        ds.fieldByName(QStringLiteral("UKUPNANABVRED")).setValue(now.toDecimal());
    };

    // With automatic columns off, the grid shows only layout_.columns and in their order.
    grid.datasetModel()->setAutoColumns(false);
    for (const ItemColumnSpec& c : layout_.columns) {
        const QString name = QString::fromLatin1(c.field);
        forms::DbGridColumn& col = grid.addColumn(name, c.title ? QString::fromUtf8(c.title) : QString());
        // A column is editable only when its spec is marked writable; a format in the spec becomes
        // the field's display format.
        col.setReadOnly(!c.writable);
        if (c.format)
            items.defineField(name).setDisplayFormat(QString::fromLatin1(c.format));
    }
    if (layout_.markZeroRate) {
        // In the IB and KOEF columns the text turns red on rows whose KOEF is zero. Other columns,
        // an inactive dataset or a missing KOEF field keep the default colours.
        grid.datasetModel()->setCellColorHook([this](int row, int column, QColor&, QColor& text) {
            if (!qryStav || !qryStav->isActive())
                return;
            const QString field = dbgStavke->column(column).fieldName();
            if (field != QLatin1String("IB") && field != QLatin1String("KOEF"))
                return;
            const db::Field* koef = qryStav->findField(QStringLiteral("KOEF"));
            if (!koef)
                return;
            const auto v = fb::toDecimal(qryStav->value(row, koef->index()), 3);
            // A null KOEF gives no decimal and is therefore not marked.
            if (v && v->value == 0)
                text = Qt::red;
        });
    }
}

bool TpraDokument::CheckItemBeforePost(db::Dataset& items)
{
    // Null editable fields from kZeroWhenEmpty are set to 0 before the row is written; read-only
    // and absent fields are left alone.
    for (const char* name : kZeroWhenEmpty) {
        db::Field* f = items.findField(QString::fromLatin1(name));
        if (f && f->isNull() && !f->isReadOnly())
            f->setValue(std::int64_t{0});
    }
    const db::Field* ib = items.findField(QStringLiteral("IB"));
    auto* cx = context();
    // Without an IB field or a database context the post goes ahead unchecked.
    if (!ib || !cx)
        return true;
    // Edits and inserts alike are refused when the asset is held by a locked document on or after
    // the document date.
    if (!itemNotHeld(ib->asString()))
        return false;
    // Only a new row is checked for a duplicate: one IB may appear once per document.
    if (items.state() != db::DatasetState::Insert)
        return true;
    try {
        // A short read transaction used only for the lookup, committed straight after it.
        auto tr = cx->db.work().attachment().start(fb::TxMode::Read);
        auto found = fb::selectValue(tr, "select oskartid from oskart where vrdok = :VD and brdok = :BD and ib = :IB",
                                     {{"VD", std::int64_t{layout_.kind}},
                                      {"BD", currentNumber()},
                                      {"IB", ib->asString().toStdString()}});
        tr.commit();
        if (found) {
            Interaction::current().message(MessageKind::Warning, QString::fromUtf8(documentText::kDuplicate));
            // The cancel is queued because this runs inside the beforePost hook; returning false
            // refuses the post, and the queued cancel then drops the insert.
            QMetaObject::invokeMethod(this, [this] { if (qryStav) qryStav->cancel(); }, Qt::QueuedConnection);
            return false;
        }
    } catch (const fb::Error& e) {
        // A database error refuses the post rather than letting an unchecked row through.
        Interaction::current().message(MessageKind::Error, QString::fromUtf8(e.what()));
        return false;
    }
    return true;
}

bool TpraDokument::itemNotHeld(const QString& ib)
{
    // Returns true when the IB is empty or there is no context; a database error counts as held
    // and returns false.
    auto* cx = context();
    if (!cx || ib.isEmpty())
        return true;
    try {
        auto tr = cx->db.work().attachment().start(fb::TxMode::Read);
        // Asks for a lock on this asset dated on or after the document date; a hit is reported
        // with the holding document.
        const auto held = lockedItemOnOrAfter(tr, ib.toStdString(), documentDate());
        tr.commit();
        if (held) {
            Interaction::current().message(MessageKind::Error, lockedItemText(ib, *held));
            return false;
        }
    } catch (const fb::Error& e) {
        Interaction::current().message(MessageKind::Error, QString::fromUtf8(e.what()));
        return false;
    }
    return true;
}

void TpraDokument::ItemDeleted(const QString& ib)
{
    auto* cx = context();
    if (ib.isEmpty() || !cx)
        return;
    // Progress is hidden after the try, and every exception is caught inside it, so the progress
    // always closes.
    base::showProgress(kRecomputeTitle + ib + QStringLiteral("!"), QString(), false, false, 0, 100);
    try {
        // Recomputes the asset's card in the configured period mode; a non-empty result message is
        // shown as an error.
        const RecomputeResult r = recomputeAssetCard(cx->db.work().attachment(), ib.toStdString(), readPeriodMode(*cx));
        if (!r.message.isEmpty())
            Interaction::current().message(MessageKind::Error, r.message);
    } catch (const std::exception& e) {
        Interaction::current().message(MessageKind::Error, QString::fromUtf8(e.what()));
    }
    base::hideProgress();
}

bool TpraDokument::DeleteAllItems()
{
    auto* cx = context();
    if (!cx)
        return false;
    std::vector<std::string> ibs;
    try {
        // One write transaction covers the lock check, the IB list and the delete, so the
        // collected IBs are exactly the assets whose rows are removed.
        auto tr = cx->db.work().attachment().start(fb::TxMode::Write);
        // Nothing is deleted while one asset is held by a locked document.
        if (const auto held = heldAssetOfDocument(tr, layout_.kind, currentNumber())) {
            Interaction::current().message(MessageKind::Error,
                                           lockedItemText(QString::fromStdString(held->ib), held->doc));
            return false;
        }
        {
            // The distinct IBs are collected before the delete, because the rows that name them
            // are gone afterwards; null IBs are skipped.
            fb::Statement st(tr, "select distinct ib from oskart where vrdok = :VRDOK and brdok = :BRDOK");
            st.set("VRDOK", std::int64_t{layout_.kind}).set("BRDOK", currentNumber());
            st.open();
            while (st.fetch())
                if (auto ib = st.getText("IB"))
                    ibs.push_back(*ib);
        }
        fb::Statement del(tr, "delete from oskart where vrdok = :VRDOK and brdok = :BRDOK");
        del.set("VRDOK", std::int64_t{layout_.kind}).set("BRDOK", currentNumber());
        del.execute();
        // Committed before the recompute, so the cards are computed without the deleted items.
        tr.commit();
    } catch (const fb::Error& e) {
        Interaction::current().message(MessageKind::Error, kDeleteAllFailed + QStringLiteral("\n") +
                                                                QString::fromUtf8(e.what()));
        return false;
    }
    // Only the cards of the assets that were on the document changed. A card
    // that could not be recomputed is reported: the items are gone, but the
    // asset still shows the values they gave.
    const PeriodMode mode = readPeriodMode(*cx);
    QStringList failed;
    // Each card is recomputed on its own, and a failure does not stop the others. WalkStopped,
    // WriteFailed and exceptions are collected; other statuses pass.
    for (const std::string& ib : ibs) {
        try {
            const RecomputeResult r = recomputeAssetCard(cx->db.work().attachment(), ib, mode);
            if (r.status == RecomputeStatus::WalkStopped || r.status == RecomputeStatus::WriteFailed)
                failed << r.message + QStringLiteral("\r\n") +
                              recomputeText::invalidCardContinues(QString::fromStdString(ib));
        } catch (const std::exception& e) {
            failed << QString::fromUtf8(e.what());
        }
    }
    if (!failed.isEmpty()) {
        Interaction::current().message(MessageKind::Error, kDeleteAllRecomputeFailed + QStringLiteral("\r\n") +
                                                                failed.join(QStringLiteral("\r\n")));
        // Returns false although the items are already gone; it returns true only when every card
        // was recomputed.
        return false;
    }
    return true;
}

void TpraDokument::AddItems(int sortIndex)
{
    // sortIndex comes from NovaStavkaClick: 0 when the IB column is current, 1 for NAZIV.
    pickAssets(*this, sortIndex);
}

void TpraDokument::RecomputeCards()
{
    auto* cx = context();
    const std::int64_t number = currentNumber();
    // Here a number of 0 is allowed; SumDocument needs a number greater than 0.
    if (!cx || number < 0)
        return;
    if (!Interaction::current().confirm(recomputeText::kAskDocument, recomputeText::kTitleDocument))
        return;
    // The current IB is kept so that after RefreshDocument(true) the cursor is put back on the
    // same asset.
    QString ib;
    if (qryStav && qryStav->isActive() && !qryStav->isEmpty())
        ib = qryStav->fieldByName(QStringLiteral("IB")).asString();
    BoxMessages messages;
    try {
        // Messages from the recompute of the whole document go through BoxMessages as they arise.
        recomputeDocumentCards(cx->db.work().attachment(), layout_.kind, static_cast<int>(number), readPeriodMode(*cx),
                               messages);
    } catch (const std::exception& e) {
        messages.error(QString::fromUtf8(e.what()));
    }
    RefreshDocument(true);
    if (!ib.isEmpty() && qryStav && qryStav->isActive())
        qryStav->locate(QStringLiteral("IB"), {fb::Value(ib.toStdString())});
}

void TpraDokument::SumDocument()
{
    auto* cx = context();
    const std::int64_t number = currentNumber();
    // Runs only for a document with a positive number; afterwards only the document is refreshed.
    if (!cx || number <= 0)
        return;
    sumDocument(*cx, layout_.kind, number);
    RefreshDocument(false);
}

// ---------------------------------------------------------------- set-up and loading

void TpraDokument::createItems()
{
    // The grid and its search field are made here. Enter in the search runs SearchItem, a title
    // click sorts, a double click adds items, and mark and row changes update the panel and
    // commands.
    dbgStavke = new forms::DbGrid(this);
    dbgStavke->setObjectName(QStringLiteral("dbgStavke"));
    dbgStavke->setFitColumnsToTitles(true);
    lblTraziStavku = new QLabel(this);
    lblTraziStavku->setObjectName(QStringLiteral("lblTraziStavku"));
    edtTraziStavku = new QLineEdit(this);
    edtTraziStavku->setObjectName(QStringLiteral("edtTraziStavku"));
    connect(edtTraziStavku, &QLineEdit::returnPressed, this, [this] { SearchItem(); });
    connect(dbgStavke, &forms::DbGrid::titleClicked, this, [this](int column) { SortByColumn(column); });
    connect(dbgStavke, &forms::DbGrid::rowDoubleClicked, this, [this](int) { NovaStavkaClick(); });
    connect(dbgStavke, &forms::DbGrid::marksChanged, this, [this](int) { updateMarkPanel(); });
    connect(dbgStavke, &forms::DbGrid::currentRowChanged, this, [this](int) { updateCommands(); });
    // Lets eventFilter save the header when the grid gets focus.
    dbgStavke->installEventFilter(this);
    // The first button child of the grid is taken as its corner button and resets the sort.
    if (auto* corner = dbgStavke->findChild<QAbstractButton*>())
        connect(corner, &QAbstractButton::clicked, this, [this] { ResetItemSort(); });
    // stateChanged can only be wired when the items dataset exists; ensureItemsSetUp has the same
    // guard.
    if (!qryStav)
        return;
    connect(qryStav, &db::Dataset::stateChanged, this, [this] { itemsStateChanged(); });
}

void TpraDokument::ensureItemsSetUp()
{
    if (itemsSetUp_ || !qryStav)
        return;
    // The flag is set before the hooks are added, so the hooks are attached once per dataset.
    itemsSetUp_ = true;
    qryStav->setSelectSql(ItemsSelectSql(sortOrigin_));
    qryStav->setUpdateTable(ItemsTable());
    qryStav->setKeyFields(ItemsKeyFields());
    // Posting is refused while a refused edit is being dropped or the items cannot be changed;
    // otherwise CheckItemBeforePost decides.
    qryStav->hooks.beforePost += [this](db::Dataset& ds) {
        if (itemEditRefused_ || !itemsChangeable())
            return false;
        return CheckItemBeforePost(ds);
    };
    // The count is refreshed at once and the document refresh is queued. A row that still has no
    // positive OSKARTID after posting is also reloaded, keeping the current row.
    qryStav->hooks.afterPost += [this](db::Dataset& ds) {
        ShowItemCount(-1);
        const bool keyless = intField(ds, "OSKARTID") <= 0;
        QMetaObject::invokeMethod(
            this,
            [this, keyless] {
                RefreshDocument(false);
                if (keyless)
                    ReloadItems(kKeepItem);
            },
            Qt::QueuedConnection);
    };
    SetUpItems(*qryStav, *dbgStavke);
    // Only items that have a period column (the tax lines have none).
    if (const int c = dbgStavke->findColumn(QStringLiteral("BROJMES")); dayMode_ && c >= 0) {
        dbgStavke->column(c).setTitle(QStringLiteral("Broj dana"));
        qryStav->defineField(QStringLiteral("BROJMES")).setLabel(QStringLiteral("Broj dana"));
    }
    dbgStavke->setDataset(qryStav);
    // The stored sort: its column's arrow and the search label.
    const int position = std::abs(sortColumn_) - 1;
    if (position >= 0 && position < dbgStavke->columnCount()) {
        dbgStavke->horizontalHeader()->setSortIndicatorShown(true);
        dbgStavke->horizontalHeader()->setSortIndicator(position,
                                                         sortColumn_ > 0 ? Qt::AscendingOrder : Qt::DescendingOrder);
    }
}

std::vector<fb::Value> TpraDokument::currentItemKey() const
{
    std::vector<fb::Value> key;
    // An empty key makes openItems skip locating by key.
    if (!qryStav || !qryStav->isActive() || qryStav->isEmpty())
        return key;
    // Every key field must exist; if one is missing, the whole key is dropped instead of returning
    // part of it.
    for (const QString& name : db::splitFieldNames(ItemsKeyFields())) {
        const db::Field* f = qryStav->findField(name);
        if (!f)
            return {};
        key.push_back(f->value());
    }
    return key;
}

void TpraDokument::openItems(std::int64_t select, const std::vector<fb::Value>& keep)
{
    if (!qryStav)
        return;
    ensureItemsSetUp();
    // The stored sort goes into the statement: only a plain column name of
    // the statement is taken, anything else (or a column that is gone) falls
    // back to the unsorted order.
    static const QRegularExpression plainName(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$]*(\\.[A-Za-z_][A-Za-z0-9_$]*)?$"));
    // A stored origin that is not a plain or qualified column name is reset before it reaches the
    // SQL; "OSKART.KOL" passes, "KOL DESC" does not.
    if (!plainName.match(sortOrigin_).hasMatch())
        resetSortState();
    // At most two tries: if the sorted statement fails and the sort is not the default, the sort
    // is reset and the open is tried once more. Otherwise the error is shown.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            qryStav->close();
            // A negative sortColumn_ adds DESC to the stored origin.
            const QString order = sortOrigin_ + (sortColumn_ < 0 ? QStringLiteral(" DESC") : QString());
            qryStav->setSelectSql(ItemsSelectSql(order));
            bindDocument(*qryStav);
            qryStav->open();
            // A kept key takes precedence; select is used only when it is positive and OSKARTID
            // exists.
            if (!keep.empty())
                qryStav->locate(ItemsKeyFields(), keep);
            else if (select > 0 && qryStav->findField(QStringLiteral("OSKARTID")))
                qryStav->locate(QStringLiteral("OSKARTID"), {fb::Value(select)});
            break;
        } catch (const std::exception& e) {
            if (attempt == 0 && sortOrigin_ != DefaultItemOrigin()) {
                resetSortState();
                continue;
            }
            Interaction::current().message(MessageKind::Error, QString::fromUtf8(e.what()));
            break;
        }
    }
    // The search label names the sort field only when the dataset opened and has that field.
    if (const db::Field* f = qryStav->isActive() ? qryStav->findField(sortField_) : nullptr)
        lblTraziStavku->setText(QStringLiteral("  ") + f->label() + QStringLiteral(" : "));
    ShowItemCount(-1);
    updateCommands();
}

void TpraDokument::resetSortState()
{
    sortColumn_ = 0;
    sortField_ = DefaultItemSortField();
    sortOrigin_ = DefaultItemOrigin();
    // Turns off the header arrow, so the grid no longer shows a sort direction.
    dbgStavke->horizontalHeader()->setSortIndicatorShown(false);
}

int TpraDokument::ReloadItemsSorted()
{
    // Reopens with the new order and lands on the row that was current, found by its key; the
    // return value is always 0.
    openItems(-1, currentItemKey());
    return 0;
}

int TpraDokument::ReloadItems(int position)
{
    if (!qryStav)
        return 0;
    // kKeepItem keeps the current row by its key; a positive value is passed as the OSKARTID to
    // land on.
    if (position == kKeepItem)
        openItems(-1, currentItemKey());
    else
        openItems(position > 0 ? position : -1);
    // For kLastItem the cursor moves to the last row after the open.
    if (position == kLastItem && qryStav->isActive() && !qryStav->isEmpty())
        qryStav->last();
    return 0;
}

void TpraDokument::ShowItemCount(int count)
{
    // With the count menu unchecked the panel shows dashes and no query is run.
    if (!mnuPrikaziBrojSlogova->isChecked()) {
        setPanel(0, QStringLiteral("Stavki: ---"));
        return;
    }
    std::int64_t n = count;
    // -1 asks for a database count; any other value is shown as given. A failed count shows 0.
    if (count == -1) {
        n = 0;
        auto* cx = context();
        if (cx && currentNumber() >= 0) {
            try {
                auto tr = cx->db.work().attachment().start(fb::TxMode::Read);
                auto v = fb::selectValue(tr, ItemCountSql().toStdString(),
                                         {{"VRDOK", std::int64_t{layout_.kind}}, {"BRDOK", currentNumber()}});
                tr.commit();
                n = v ? fb::toInt(*v).value_or(0) : 0;
            } catch (const fb::Error&) {
                n = 0;
            }
        }
    }
    setPanel(0, QStringLiteral("Stavki: ") + QString::number(n));
}

void TpraDokument::itemAdded(std::int64_t oskartid)
{
    // Lands on the new item by its OSKARTID, or on the last row when the id is not positive.
    ReloadItems(oskartid > 0 ? static_cast<int>(oskartid) : kLastItem);
    RefreshDocument(false);
    // Layouts with captionAfterAdd retitle the window with the number and the document's POTRAZUJE
    // value.
    if (layout_.captionAfterAdd && qryDokument && qryDokument->isActive() && !qryDokument->isEmpty())
        setWindowTitle(QStringLiteral("Pocetno stanje br. ") + QString::number(currentNumber()) +
                       QStringLiteral(")           Uk.prodajna vrednost: ") +
                       qryDokument->fieldByName(QStringLiteral("POTRAZUJE")).asString());
}

void TpraDokument::setDocumentCaption(const QString& caption)
{
    setWindowTitle(caption);
}

void TpraDokument::itemsStateChanged()
{
    updateCommands();
    if (!qryStav)
        return;
    // Leaving the edit clears the refusal, so the next edit is checked again.
    if (!qryStav->isEditing()) {
        itemEditRefused_ = false;
        return;
    }
    // While a queued cancel is pending, later state changes are not checked again.
    if (itemEditRefused_)
        return;
    // The same rights as the header's; a refusal drops the edit.
    if (isLocked() || !checkChangeRights()) {
        itemEditRefused_ = true;
        // The cancel is queued, not run inside the state-change handler; meanwhile beforePost
        // refuses because the flag is set.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (qryStav && qryStav->isEditing())
                    qryStav->cancel();
                itemEditRefused_ = false;
            },
            Qt::QueuedConnection);
    }
}

bool TpraDokument::eventFilter(QObject* watched, QEvent* event)
{
    // Entering the items while the header is edited saves the header first.
    if (watched == dbgStavke && event->type() == QEvent::FocusIn && qryDokument && qryDokument->isEditing() &&
        !savingOnEnter_) {
        // The guard keeps SaveHeader from re-entering this branch if saving moves focus back to
        // the grid.
        savingOnEnter_ = true;
        const int saved = SaveHeader();
        savingOnEnter_ = false;
        // A nonzero result means the header was not saved: focus goes to the date and the event is
        // consumed, so the grid does not take focus.
        if (saved != 0) {
            edtDatum->setFocus();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------- commands

void TpraDokument::NovaStavkaClick()
{
    if (!HasItemCommand(ItemCommand::Add) || !ItemCommandEnabled(ItemCommand::Add, true) || !qryDokument)
        return;
    // The header must have a number and must not be a new, unsaved row.
    if (currentNumber() < 0 || qryDokument->state() == db::DatasetState::Insert) {
        Interaction::current().message(MessageKind::Error, QString::fromUtf8(documentText::kNoNumber));
        return;
    }
    if (!checkChangeRights())
        return;
    // A locked document takes no new items.
    if (isLocked())
        return;
    // The current column sets the picker's order: IB gives 0 and NAZIV gives 1, any other column
    // does nothing, and no current column counts as IB.
    const int position = dbgStavke->currentColumnPosition();
    const QString field = position >= 0 ? dbgStavke->column(position).fieldName() : QStringLiteral("IB");
    int sortIndex = -1;
    if (field == QLatin1String("IB"))
        sortIndex = 0;
    else if (field == QLatin1String("NAZIV"))
        sortIndex = 1;
    if (sortIndex < 0)
        return;
    // A pending item edit is dropped before the picker opens.
    if (qryStav && qryStav->isEditing())
        qryStav->cancel();
    // The header panel is hidden while picking; afterwards it is shown again if it was visible or
    // the hide-header menu is unchecked.
    const bool headerShown = pnlZaglavlje->isVisible();
    pnlZaglavlje->hide();
    setWindowTitle(naziv_ + QStringLiteral(" br. ") + QString::number(currentNumber()));
    AddItems(sortIndex);
    ReloadItems(kLastItem);
    pnlZaglavlje->setVisible(headerShown || !mnuSkloniZaglavlje->isChecked());
    setWindowTitle(naziv_);
}

bool TpraDokument::removeCurrentItem(bool ask)
{
    if (!qryStav || !qryStav->isActive() || qryStav->isEmpty())
        return false;
    // The IB is read before the delete, since the row is gone afterwards.
    const QString ib = qryStav->findField(QStringLiteral("IB")) ? qryStav->fieldByName(QStringLiteral("IB")).asString()
                                                                  : QString();
    if (ask) {
        const db::Field* naziv = qryStav->findField(QStringLiteral("NAZIV"));
        if (!Interaction::current().confirm(QStringLiteral("Obrisati stavku ") + ib + QStringLiteral(" - ") +
                                            (naziv ? naziv->asString() : QString())))
            return false;
    }
    // The held check runs even when no confirmation is asked.
    if (!itemNotHeld(ib))
        return false;
    // deletedIb_ is set before the remove, cleared if the remove fails, and cleared before
    // ItemDeleted recomputes that asset's card.
    deletedIb_ = ib;
    if (!qryStav->remove()) {
        deletedIb_.clear();
        return false;
    }
    ShowItemCount(-1);
    if (!deletedIb_.isEmpty()) {
        const QString done = deletedIb_;
        deletedIb_.clear();
        ItemDeleted(done);
    }
    return true;
}

void TpraDokument::BrisanjeClick()
{
    if (!HasItemCommand(ItemCommand::Delete) || !ItemCommandEnabled(ItemCommand::Delete, true) || !qryStav ||
        !qryStav->isActive() || qryStav->isEmpty())
        return;
    // The document is refreshed only after a delete that succeeded.
    if (!checkChangeRights() || isLocked())
        return;
    try {
        if (!removeCurrentItem(true))
            return;
    } catch (const std::exception& e) {
        deletedIb_.clear();
        Interaction::current().message(MessageKind::Error, QString::fromUtf8(e.what()));
        return;
    }
    RefreshDocument(false);
}

void TpraDokument::BrisanjeObelezenihClick()
{
    if (!HasItemCommand(ItemCommand::DeleteMarked) || !qryStav || qryStav->markCount() == 0)
        return;
    if (!checkChangeRights() || isLocked())
        return;
    if (!Interaction::current().confirm(kAskDeleteMarked))
        return;
    // The bookmarks are copied first because removing rows changes the dataset; a bookmark that
    // cannot be reached is skipped.
    const std::vector<db::Bookmark> marks = qryStav->markedBookmarks();
    for (db::Bookmark b : marks) {
        if (!qryStav->gotoBookmark(b))
            continue;
        try {
            // A false result, for example a held asset, simply moves on. Only an exception asks
            // whether to continue, naming the first four grid cells of the row.
            removeCurrentItem(false);
        } catch (const std::exception&) {
            deletedIb_.clear();
            QString text = QStringLiteral("Greska u brisanju sloga: ");
            const int row = qryStav->currentRow();
            for (int c = 0; c < std::min(4, dbgStavke->columnCount()); ++c)
                text += QLatin1Char(' ') + dbgStavke->datasetModel()->cellText(row, c);
            if (!Interaction::current().confirm(text + QStringLiteral(". Dalje?")))
                break;
        }
    }
    // Marks are cleared and the document is refreshed even when the loop stopped early.
    qryStav->clearMarks();
    RefreshDocument(false);
}

void TpraDokument::BrisanjeSvihClick()
{
    if (!HasItemCommand(ItemCommand::DeleteAll) || currentNumber() < 0)
        return;
    if (!checkChangeRights() || isLocked())
        return;
    if (!Interaction::current().confirm(kAskDeleteAll))
        return;
    if (!Interaction::current().confirm(kWarnDeleteAll))
        return;
    // Busy cursor and detached controls keep the grid from following the dataset during the
    // delete; controls come back before RefreshDocument(true).
    base::BusyScope busy;
    if (qryStav)
        qryStav->disableControls();
    DeleteAllItems();
    if (qryStav)
        qryStav->enableControls();
    RefreshDocument(true);
}

void TpraDokument::SrediSveKarticeClick()
{
    // The recompute runs only when CanLeave allows it.
    if (!CanLeave())
        return;
    RecomputeCards();
}

void TpraDokument::PresaberiClick()
{
    SumDocument();
}

void TpraDokument::DetaljnoClick()
{
    if (!HasItemCommand(ItemCommand::Detail) || !ItemCommandEnabled(ItemCommand::Detail, true) || !qryStav ||
        !qryStav->isActive() || qryStav->isEmpty())
        return;
    // The first click makes one detail window bound to this grid and dataset, shows the current
    // IB, and deletes the window on close. Later clicks show and raise it.
    if (!detail_) {
        detail_ = new TfrmOsEdit(this, new forms::TCaller(this, btnDetaljno, qryStav, dbgStavke, btnOsvezi, 1,
                                                          QStringLiteral("IB")));
        detail_->setAttribute(Qt::WA_DeleteOnClose);
        detail_->ShowRecord(QStringLiteral("IB"), {}, 0, {});
    } else {
        detail_->show();
        detail_->raise();
    }
}

// ---------------------------------------------------------------- sort and search

void TpraDokument::SortByColumn(int position)
{
    if (!qryStav || position < 0 || position >= dbgStavke->columnCount())
        return;
    db::Field* f = dbgStavke->column(position).field();
    // Only data fields with an origin can be sorted, so calculated columns such as UKUPNANABVRED
    // are ignored.
    if (!f || f->kind() != db::FieldKind::Data || f->origin().isEmpty())
        return;
    // Clicking the same column again flips the direction; a new column starts ascending. Clicking
    // position 2 gives 3, and clicking it again gives -3.
    if (std::abs(sortColumn_) == position + 1)
        sortColumn_ = -sortColumn_;
    else
        sortColumn_ = position + 1;
    sortField_ = f->name();
    sortOrigin_ = f->origin();
    dbgStavke->horizontalHeader()->setSortIndicatorShown(true);
    dbgStavke->horizontalHeader()->setSortIndicator(position, sortColumn_ > 0 ? Qt::AscendingOrder : Qt::DescendingOrder);
    lblTraziStavku->setText(QStringLiteral("  ") + f->label() + QStringLiteral(" : "));
    // Reopens with the new order and keeps the current row.
    ReloadItemsSorted();
}

void TpraDokument::ResetItemSort()
{
    resetSortState();
    ReloadItemsSorted();
}

void TpraDokument::SearchItem()
{
    if (!qryStav || !qryStav->isActive())
        return;
    // After a reset sortField_ holds the default field, so this message only shows when no sort
    // field was ever set.
    if (sortField_.isEmpty()) {
        Interaction::current().message(MessageKind::Information, kNotSorted);
        return;
    }
    const QString text = edtTraziStavku->text();
    // Sorted by OSKARTID, the text is a 1-based row number: all rows are fetched and "5" moves to
    // the fifth row. A number past the end goes to the last row; invalid numbers and numbers below
    // 1 are ignored.
    if (sortField_.compare(QStringLiteral("OSKARTID"), Qt::CaseInsensitive) == 0) {
        bool ok = false;
        const int n = text.trimmed().toInt(&ok);
        if (ok && n >= 1) {
            qryStav->fetchAll();
            qryStav->moveTo(std::min(n, qryStav->rowCount()) - 1);
        }
        return;
    }
    db::Field* f = qryStav->findField(sortField_);
    if (!f)
        return;
    try {
        // Otherwise the text is parsed as the sort field's value; on a hit the current cell moves
        // to that row in the sort column and the grid takes focus.
        const fb::Value wanted = f->parse(text);
        if (qryStav->locate(sortField_, {wanted}, {true, true})) {
            const int c = dbgStavke->findColumn(sortField_);
            if (c >= 0)
                dbgStavke->setCurrentIndex(dbgStavke->model()->index(qryStav->currentRow(), c));
            dbgStavke->setFocus();
        }
    } catch (const std::exception&) {
        // A text that is no value of the field finds nothing.
    }
}

}  // namespace os::assets
