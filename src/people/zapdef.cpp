/*
 * Edits one person's ZAPDEF rows for one module in the working database. Each row names an object
 * by its position in a fixed pick list, and the Podobjekat and Vrednost columns get their
 * drop-down lists rebuilt from that object whenever the row scrolls or its OBJID changes. New rows
 * take the person and module from the window. A row for object 0 is checked against the warehouse
 * and kind rule before it posts. setPerson switches the same window to another person after saving
 * pending changes.
 */
#include "people/zapdef.h"

#include <QAction>

#include <algorithm>
#include <array>

#include "base/failure.h"
#include "base/interaction.h"
#include "db/datasetsql.h"
#include "db/dbcontext.h"
#include "db/dbfunctions.h"
#include "db/field.h"
#include "fb/statement.h"
#include "forms/dbgrid.h"
#include "forms/dbgridcolumn.h"
#include "forms/pratabelaenv.h"

namespace os::people {

using base::Interaction;
using base::MessageKind;

namespace {

const QString kNotBound = QStringLiteral("Izabrani dokument ne moze biti vezan za izabrani magacin!");
const QString kNoSubObject = QStringLiteral("<podobjekat nije bitan>");

// The stored OBJID is an entry's position in this list. The order is therefore part of the stored
// data: inserting or removing an entry would shift the meaning of existing rows.
const QStringList kObjects = {
    QStringLiteral("Podrazumevajuci magacin za dokument"),
    QStringLiteral("Broj mogucih konekcija na ovu bazu"),
    QStringLiteral("Podrazumevani partner za planer"),
    QStringLiteral("Maksimalan rabat"),
    QStringLiteral("Podrazumevana kasa za dokument"),
    QStringLiteral("Kada se prijavi u program"),
    QStringLiteral("Po pokretanju programa prikazi znacajne datume"),
    QStringLiteral("Moguc rad i gledanje samo dokumenata magacina"),
    QStringLiteral("Moze da vidi samo kasu"),
};

// Kinds whose documents are no one warehouse's own.
constexpr std::array kAnyWarehouseKinds = {0,  5,  6,  7,  10, 20, 21, 33, 34, 35, 38, 39, 40,
                                           41, 42, 45, 46, 50, 80, 90, 93, 94, 95, 96, 165};

// Key and name of every row of a two-column select on the working database.
TfrmZapDef::Choices listOf(const char* sql)
{
    TfrmZapDef::Choices c;
    db::DbContext* cx = forms::formContext();
    // With no working connection, or after a failed select, the lists come back empty, and
    // rebuildChoices then shows a plain cell without a drop-down.
    if (!cx || !cx->db.work().connected())
        return c;
    try {
        fb::Statement st(cx->db.work().read(), sql);
        st.open();
        while (st.fetch()) {
            // Null reads as empty text. Keys are kept as read; only the shown names are trimmed.
            c.values << QString::fromStdString(fb::toText(st.value(std::size_t{0})).value_or(""));
            c.texts << QString::fromStdString(fb::toText(st.value(std::size_t{1})).value_or("")).trimmed();
        }
    } catch (const std::exception& e) {
        // An unreadable list leaves the cell to typing.
        base::reportFailure("default values choice list", e);
    }
    return c;
}

// Values are stored as text to match the grid's string pick values. For example, {"Kasa", 2} gives
// the text "Kasa" with the value "2".
TfrmZapDef::Choices fixed(std::initializer_list<std::pair<QString, int>> items)
{
    TfrmZapDef::Choices c;
    for (const auto& [text, value] : items) {
        c.texts << text;
        c.values << QString::number(value);
    }
    return c;
}

// Selects of key and name shared by several objects; rebuildChoices runs them again each time.
const char* const kKinds = "SELECT VRDOK, NAZIVDOK FROM VRSTADOK ORDER BY NAZIVDOK";
const char* const kWarehouses = "select magacinid, naziv from magacin order by naziv";
const char* const kCashRegisters = "select kasaid, naziv from kasa order by naziv";

}  // namespace

// Listed kinds pass without a query. Otherwise both VRSTA values are read and compared, with a
// missing row or null counting as 0, so a warehouse and a kind that both lack VRSTA also match.
// Example: kind 5 returns true at once; kind 11 with warehouse VRSTA 3 and kind VRSTA 3 returns
// true, and with kind VRSTA 4 returns false.
bool warehouseFitsKind(db::DbContext& cx, int warehouse, int kind)
{
    if (std::find(kAnyWarehouseKinds.begin(), kAnyWarehouseKinds.end(), kind) != kAnyWarehouseKinds.end())
        return true;
    const auto ofWarehouse = fb::toInt(db::selectValue(
        cx, "VRSTA", "MAGACIN", {"MAGACINID = :M", {{"M", std::int64_t{warehouse}}}}));
    const auto ofKind = fb::toInt(db::selectValue(cx, "VRSTA", "VRSTADOK", {"VRDOK = :V", {{"V", std::int64_t{kind}}}}));
    return ofWarehouse.value_or(0) == ofKind.value_or(0);
}

TfrmZapDef::TfrmZapDef(int zapid, const QString& name, int module, QWidget* owner, forms::TCaller* caller)
    : TpraTabela(owner, caller), zapid_(zapid), name_(name), module_(module)
{
    setObjectName(QStringLiteral("frmZapDef"));
    sectionName = QStringLiteral("frmZapDef");
    RightsObjectId = 0;
    loadSettings();
    setWindowTitle(QStringLiteral("Podrazumevajuce vrednosti za korisnika ..."));

    // The defaults live in the working database, while the persons they belong to are kept in the
    // configuration database.
    qryTabela = forms::makeWorkDataset(this);
    if (qryTabela) {
        qryTabela->setObjectName(QStringLiteral("qryTabela"));
        qryTabela->setSelectSql(QStringLiteral("select * from ZAPDEF\nWHERE ZAPID = :ZAPID"));
        qryTabela->setUpdateTable(QStringLiteral("ZAPDEF"));
        // With this key there is one row per person, module, object and sub-object. The same
        // object can repeat once per sub-object, for example a default warehouse for each document
        // kind.
        qryTabela->setKeyFields(QStringLiteral("ZAPID;MODULID;OBJID;PODOBJID"));
        // The grid edits only OBJID, PODOBJID and VREDNOST, so the person and module are filled in
        // here for every new row.
        qryTabela->hooks.onNewRecord += [this](db::Dataset& ds) {
            ds.fieldByName(QStringLiteral("ZAPID")).setInteger(zapid_);
            ds.fieldByName(QStringLiteral("MODULID")).setInteger(module_);
        };
        // Only object 0 rows are checked, with PODOBJID as the kind and VREDNOST as the warehouse.
        // A mismatch shows the message, cancels the edit and refuses the post, so the row is lost
        // rather than left pending.
        qryTabela->hooks.beforePost += [](db::Dataset& ds) {
            db::DbContext* cx = forms::formContext();
            if (!cx || ds.fieldByName(QStringLiteral("OBJID")).asInteger() != 0)
                return true;
            const auto warehouse = static_cast<int>(ds.fieldByName(QStringLiteral("VREDNOST")).asInteger());
            const auto kind = static_cast<int>(ds.fieldByName(QStringLiteral("PODOBJID")).asInteger());
            if (warehouseFitsKind(*cx, warehouse, kind))
                return true;
            Interaction::current().message(MessageKind::Error, kNotBound);
            ds.cancel();
            return false;
        };
        // A scroll or an edit of OBJID both rebuild the lists, so a newly chosen object shows its
        // own choices before the row is posted.
        qryTabela->hooks.afterScroll += [this](db::Dataset&) { rebuildChoices(); };
        connect(qryTabela, &db::Dataset::fieldChanged, this, [this](db::Field* f) {
            if (f && f->name() == QLatin1String("OBJID"))
                rebuildChoices();
        });
        setDataset(qryTabela);
    }
    auto& object = dbgTabela->addColumn(QStringLiteral("OBJID"), QStringLiteral("Objekat"), 300);
    object.setButtonStyle(forms::ButtonStyle::Combo);
    // Pick values are "0" to "8", the positions in kObjects, matching the stored OBJID.
    object.setPickList(kObjects);
    QStringList numbers;
    for (int i = 0; i < kObjects.size(); ++i)
        numbers << QString::number(i);
    object.setPickValues(numbers);
    dbgTabela->addColumn(QStringLiteral("PODOBJID"), QStringLiteral("Podobjekat"), 220);
    dbgTabela->addColumn(QStringLiteral("VREDNOST"), QStringLiteral("Vrednost"), 220);
    dbgTabela->setReadOnly(false);

    connect(btnNew, &QAction::triggered, this, [this] {
        // Pending changes are saved before the new row. A refused save leaves the current row as
        // it is.
        if (!qryTabela || !SaveChanges(true))
            return;
        try {
            // A dataset closed by a failed OpenData is opened again here so append has something
            // to add to.
            if (!qryTabela->isActive())
                qryTabela->open();
            qryTabela->append();
        } catch (const std::exception& e) {
            Interaction::current().message(MessageKind::Error, QString::fromUtf8(e.what()));
        }
    });
    connect(btnDelete, &QAction::triggered, this,
            [this] { DeleteCurrent(QStringLiteral("Obrisati podrazumevajuci parametar?")); });
    resize(800, 360);
}

// Not modal: the window is opened, read and shown before being returned.
TfrmZapDef* TfrmZapDef::open(int zapid, const QString& name, int module, QWidget* owner, forms::TCaller* caller)
{
    auto* w = new TfrmZapDef(zapid, name, module, owner, caller);
    w->SetSortIndex(0);
    w->OpenData();
    w->show();
    return w;
}

void TfrmZapDef::setPerson(int zapid, const QString& name)
{
    // Pending edits of the previous person are saved first. If saving is refused, the window stays
    // on the old person and its title keeps the old name.
    if (!SaveChanges(true))
        return;
    zapid_ = zapid;
    name_ = name;
    OpenData();
}

bool TfrmZapDef::OpenData()
{
    if (!qryTabela)
        return false;
    try {
        // Closed before the parameter is set, because the same select is reused for each person.
        qryTabela->close();
        qryTabela->setParam(QStringLiteral("ZAPID"), std::int64_t{zapid_});
        qryTabela->open();
    } catch (const std::exception& e) {
        base::reportFailure("person's defaults", e);
        // On failure the title drops the person, so it no longer names someone whose rows are not
        // shown.
        setWindowTitle(QStringLiteral("Podrazumevajuce vrednosti za korisnika ..."));
        return false;
    }
    setWindowTitle(QStringLiteral("Podrazumevajuce vrednosti za korisnika: [") + QString::number(zapid_) +
                   QStringLiteral("] - ") + name_);
    rebuildChoices();
    UpdateRecordCount();
    return true;
}

// Objects 0 and 4 choose among VRSTADOK rows, object 2 among planer_tip rows and object 7 among
// warehouses. Object 5 has a single fixed entry.
TfrmZapDef::Choices TfrmZapDef::subObjectChoices(int object) const
{
    switch (object) {
    case 0:
    case 4:
        return listOf(kKinds);
    case 2:
        return listOf("select planid, planname from planer_tip order by planid");
    case 5:
        return fixed({{QStringLiteral("pokreni opciju menija ... ugasi program"), 1}});
    case 7:
        return listOf(kWarehouses);
    default:
        // The single "<podobjekat nije bitan>" entry stores -1. Every row for such an object
        // therefore has PODOBJID -1, and the key allows only one row per person and module for
        // that object.
        return fixed({{kNoSubObject, -1}});
    }
}

TfrmZapDef::Choices TfrmZapDef::valueChoices(int object) const
{
    switch (object) {
    case 0:
        return listOf(kWarehouses);
    case 2:
        return listOf("select ppid, naziv from partner order by naziv");
    case 4:
    case 8:
        return listOf(kCashRegisters);
    case 5:
        return fixed({{QStringLiteral("Evidencija radnih procesa"), 1},
                      {QStringLiteral("Kasa"), 2},
                      {QStringLiteral("Faktura"), 3}});
    // Object 6 is a yes or no value and gets a check box instead of a list.
    case 6: {
        Choices c;
        c.tick = true;
        return c;
    }
    default:
        // Objects without a case, such as 1 and 3, get empty choices and a typed value.
        return {};
    }
}

void TfrmZapDef::rebuildChoices()
{
    // Needs the grid's three columns: column 1 is PODOBJID and column 2 is VREDNOST.
    if (!qryTabela || !qryTabela->isActive() || dbgTabela->columnCount() < 3)
        return;
    // An appended row has no current row yet but is editing, and it still counts. Otherwise object
    // -1 leaves both columns as plain cells.
    const bool row = qryTabela->currentRow() >= 0 || qryTabela->isEditing();
    const int object = row ? static_cast<int>(qryTabela->fieldByName(QStringLiteral("OBJID")).asInteger()) : -1;
    const auto apply = [](forms::DbGridColumn& column, const Choices& c) {
        // The column is reused from row to row, so a tick column first drops any pick list an
        // earlier object left behind.
        if (c.tick) {
            column.setPickList({});
            column.setPickValues({});
            column.setButtonStyle(forms::ButtonStyle::Check);
            return;
        }
        // Empty texts mean plain typing; anything else becomes a combo with parallel texts and
        // values.
        column.setButtonStyle(c.texts.isEmpty() ? forms::ButtonStyle::None : forms::ButtonStyle::Combo);
        column.setPickList(c.texts);
        column.setPickValues(c.values);
    };
    apply(dbgTabela->column(1), object >= 0 ? subObjectChoices(object) : Choices{});
    apply(dbgTabela->column(2), object >= 0 ? valueChoices(object) : Choices{});
}

}  // namespace os::people
