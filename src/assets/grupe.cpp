/*
 * Master-detail window over groups and their subgroups. The master query is read-only and counts
 * each group's goods. Groups are edited in TfrmGrupaEdit, opened empty for a new group or on the
 * current row for detail. Subgroups are edited directly in the second grid: a new row takes
 * GRUPAID from the current master row and, on insert, its number from a counter. The kind filter
 * rebuilds the master select with an optional VRSTA parameter and keeps the current sort. Which
 * grid is active decides the sync id and whether New and Delete act on groups or on subgroups.
 */
#include "assets/grupe.h"

#include <QComboBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "assets/grupaedit.h"
#include "base/failure.h"
#include "base/interaction.h"
#include "db/datamodule.h"
#include "db/datasetsql.h"
#include "db/numbering.h"
#include "forms/dbgrid.h"
#include "forms/dbgridcolumn.h"
#include "forms/pratabelaenv.h"

namespace os::assets {

namespace {
// COUNT(R.ROBAID) counts only matched goods, so the left join gives 0, not 1, for a group without
// goods.
constexpr const char* kSelect =
    "SELECT G.GRUPAID, G.NAZIV, G.KATID, G.CENAPODIM, G.UPUTSTVO,\n"
    "G.NAZIVX, G.NAZIVY, G.NAZIVZ, G.MARZA, G.NIKADPOPUST, G.VRSTA,\n"
    "G.ROKPLACANJA, G.DANA, G.MINDANA, G.WEB_UPDATE, G.EKSPID,\n"
    "COUNT(R.ROBAID) AS BROJ_ARTIKALA\n"
    "from grupa g\n"
    "left join roba r on g.grupaid = r.grupaid\n";
// Must list every non-aggregate column of kSelect; a column added to one has to be added to the
// other.
constexpr const char* kGroupBy =
    "group by G.GRUPAID, G.NAZIV, G.KATID, G.CENAPODIM, G.UPUTSTVO,G.NAZIVX, G.NAZIVY, G.NAZIVZ, G.MARZA, "
    "G.NIKADPOPUST, G.VRSTA,G.ROKPLACANJA, G.DANA, G.MINDANA, G.WEB_UPDATE, G.EKSPID";
}  // namespace

TfrmGrupe::TfrmGrupe(QWidget* owner, forms::TCaller* caller) : TpraDveTabele(owner, caller)
{
    setObjectName(QStringLiteral("frmGrupe"));
    sectionName = QStringLiteral("Grupe");
    loadSettings();
    setWindowTitle(QStringLiteral("Grupe i podgrupe"));

    cobVrstaGrupe = new QComboBox(filterPanel());
    cobVrstaGrupe->setObjectName(QStringLiteral("cobVrstaGrupe"));
    // The combo index is the VRSTA code: 0 means all kinds, and 1 to 7 match the grid's pick
    // values "1" to "7".
    cobVrstaGrupe->addItems({QStringLiteral("< sve vrste grupa >"), QStringLiteral("Grupe vrste: Roba"),
                             QStringLiteral("Grupe vrste: Usluge"), QStringLiteral("Grupe vrste: Ambalaza"),
                             QStringLiteral("Grupe vrste: Troskovi"), QStringLiteral("Grupe vrste: VUZ na uvoz"),
                             QStringLiteral("Grupe vrste: Carine i takse"),
                             QStringLiteral("Grupe vrste: Osnovna sredstva")});
    btnFilter = new QPushButton(QStringLiteral("Filtriraj"), filterPanel());
    btnFilter->setObjectName(QStringLiteral("btnFilter"));
    // The button is enabled only after the kind changes; clicking it disables it again and
    // reloads.
    btnFilter->setEnabled(false);
    filterLayout()->addWidget(cobVrstaGrupe);
    filterLayout()->addWidget(btnFilter);
    connect(cobVrstaGrupe, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this] { btnFilter->setEnabled(true); });
    connect(btnFilter, &QPushButton::clicked, this, [this] {
        btnFilter->setEnabled(false);
        OpenData();
    });

    qryTabela = forms::makeWorkDataset(this);
    if (qryTabela) {
        qryTabela->setSelectSql(groupsSql(0, QStringLiteral(" ORDER BY G.NAZIV")));
        qryTabela->setKeyFields(QStringLiteral("GRUPAID"));
        qryTabela->setUpdateTable(QStringLiteral("GRUPA"));
        qryTabela->setReadOnly(true);
        setDataset(qryTabela);
    }
    dbgTabela->addColumn(QStringLiteral("GRUPAID"), QStringLiteral("ID"));
    dbgTabela->addColumn(QStringLiteral("NAZIV"), QStringLiteral("Naziv"), 220);
    auto& vrsta = dbgTabela->addColumn(QStringLiteral("VRSTA"), QStringLiteral("Vrsta"), 110);
    vrsta.setButtonStyle(forms::ButtonStyle::Combo);
    vrsta.setPickList({QStringLiteral("Roba"), QStringLiteral("Usluge"), QStringLiteral("Amabalaza"),
                       QStringLiteral("Troskovi"), QStringLiteral("VUZ na uvoz"), QStringLiteral("Carine i takse"),
                       QStringLiteral("Osnovna sredstva")});
    // The pick values are the stored VRSTA codes, each shown as the pick-list text at the same
    // position.
    vrsta.setPickValues({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
                         QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7")});
    dbgTabela->addColumn(QStringLiteral("BROJ_ARTIKALA"), QStringLiteral("Br. art."));
    dbgTabela->setReadOnly(true);

    if (qryTabela2) {
        qryTabela2->setSelectSql(QStringLiteral("SELECT * FROM PODGRUPA\nWHERE GRUPAID = :GRUPAID"));
        qryTabela2->setInsertSql(QStringLiteral(
            "INSERT INTO PODGRUPA (GRUPAID, PODGRUPAID, NAZIV, TEZINA) VALUES (:GRUPAID, :PODGRUPAID, :NAZIV, :TEZINA)"));
        qryTabela2->setUpdateSql(QStringLiteral("UPDATE PODGRUPA SET NAZIV = :NAZIV, TEZINA = :TEZINA "
                                                "WHERE GRUPAID = :OLD_GRUPAID AND PODGRUPAID = :OLD_PODGRUPAID"));
        qryTabela2->setDeleteSql(
            QStringLiteral("DELETE FROM PODGRUPA WHERE GRUPAID = :OLD_GRUPAID AND PODGRUPAID = :OLD_PODGRUPAID"));
        qryTabela2->setKeyFields(QStringLiteral("GRUPAID;PODGRUPAID"));
        // The new subgroup takes the GRUPAID of the current master row; with no master row the
        // field is left as it is.
        qryTabela2->hooks.onNewRecord += [this](db::Dataset& ds) {
            if (qryTabela && qryTabela->currentRow() >= 0)
                ds.fieldByName(QStringLiteral("GRUPAID"))
                    .setValue(qryTabela->fieldByName(QStringLiteral("GRUPAID")).value());
        };
        // The subgroup's number comes from the counter, never from the user.
        qryTabela2->hooks.beforePost += [](db::Dataset& ds) {
            // Only inserts get a number; edited rows keep their key. Without a form context the
            // post goes ahead without a number.
            if (ds.state() != db::DatasetState::Insert)
                return true;
            auto* cx = forms::formContext();
            if (!cx)
                return true;
            const std::int64_t id = db::nextNumber(*cx, "podgrupaid", db::Db::Work, 1);
            // A negative number means the counter failed, and returning false stops the post.
            if (id < 0)
                return false;
            ds.fieldByName(QStringLiteral("PODGRUPAID")).setInteger(id);
            return true;
        };
    }
    dbgTabela2->addColumn(QStringLiteral("NAZIV"), QStringLiteral("Naziv podgrupe"), 220);
    dbgTabela2->addColumn(QStringLiteral("TEZINA"), QStringLiteral("Tezina"));
    dbgTabela2->setReadOnly(false);
    dbgTabela2->setAllowInsert(true);
    dbgTabela2->setAllowDelete(true);

    setDetailHandler([this] { showDetail(); });
    connect(btnNew, &QAction::triggered, this, [this] { newRecord(); });
    connect(btnDelete, &QAction::triggered, this, [this] { deleteCurrent(); });
    updateSyncObject();
}

TfrmGrupe::~TfrmGrupe()
{
    delete detail_.data();
}

void TfrmGrupe::open(QWidget* parent)
{
    TfrmGrupe form(parent);
    {
        // Index 7 is the last kind. The blocker keeps this preset from enabling the Filtriraj
        // button.
        const QSignalBlocker block(form.cobVrstaGrupe);
        form.cobVrstaGrupe->setCurrentIndex(7);
    }
    form.SetSortIndex(1);
    form.exec();
}

QString TfrmGrupe::groupsSql(int kindEntry, const QString& orderBy)
{
    QString sql = QString::fromLatin1(kSelect);
    // A kind of 0 or less leaves out the WHERE clause, so no VRSTA parameter is needed.
    if (kindEntry > 0)
        sql += QStringLiteral("WHERE G.VRSTA = :VRSTA\n");
    sql += QString::fromLatin1(kGroupBy) + QLatin1Char('\n');
    sql += orderBy;
    return sql;
}

bool TfrmGrupe::OpenData()
{
    if (!qryTabela)
        return false;
    // The sort chosen so far stays; it may name the table where the new
    // statement has its alias.
    QString orderBy;
    const QString current = qryTabela->selectSql();
    // The last ORDER BY is kept, starting one character before it. Its table name is rewritten to
    // the alias: " ORDER BY GRUPA.NAZIV" becomes " ORDER BY G.NAZIV", because the new statement
    // names the table only as G.
    const int at = current.toUpper().lastIndexOf(QStringLiteral("ORDER BY"));
    if (at > 0)
        orderBy = current.mid(at - 1).replace(QStringLiteral("GRUPA."), QStringLiteral("G."), Qt::CaseInsensitive);
    const int kind = cobVrstaGrupe->currentIndex();
    qryTabela->setSelectSql(groupsSql(kind > 0 ? kind : 0, orderBy));
    qryTabela->clearParams();
    // Parameters are cleared first, so going back to all kinds does not send a stale VRSTA.
    if (kind > 0)
        qryTabela->setParam(QStringLiteral("VRSTA"), fb::Value{std::int64_t{kind}});
    // Re-reads a single group by its old key, with the same goods count as the main select.
    QString refresh = QString::fromLatin1(kSelect) + QStringLiteral("where G.GRUPAID = :OLD_GRUPAID \n") +
                      QString::fromLatin1(kGroupBy);
    qryTabela->setRefreshSql(refresh);
    const bool ok = TpraDveTabele::OpenData();
    UpdateRecordCount();
    return ok;
}

void TfrmGrupe::OpenDetail()
{
    reopenDetailBy(qryTabela, QStringLiteral("GRUPAID"), QStringLiteral("GRUPAID"));
}

void TfrmGrupe::updateSyncObject()
{
    SyncObjectId = IsMasterActive() ? -220 : -210;
}

void TfrmGrupe::RefreshButtons()
{
    updateSyncObject();
    TpraDveTabele::RefreshButtons();
}

forms::TCaller* TfrmGrupe::editCaller()
{
    return new forms::TCaller(this, nullptr, qryTabela, dbgTabela, btnRefresh, 1);
}

void TfrmGrupe::newRecord()
{
    // The active grid may have changed since the last refresh, so the sync id is recomputed before
    // the checks.
    updateSyncObject();
    // The branch, the insert right and the saving of pending changes must all pass before either
    // kind of new record.
    if (!branchAllows(true) || !checkRight(RightsObjectId, 'I', {}) || !SaveChanges(false))
        return;
    // With the subgroup grid active, a row is appended in place, but only when the detail is open
    // and a group is current; a failure is reported rather than thrown.
    if (!IsMasterActive()) {
        if (qryTabela2 && qryTabela2->isActive() && qryTabela && qryTabela->currentRow() >= 0) {
            try {
                qryTabela2->append();
            } catch (const std::exception& e) {
                base::reportFailure("new subgroup", e);
            }
        }
        return;
    }
    auto* edit = new TfrmGrupaEdit(this, editCaller());
    edit->setAttribute(Qt::WA_DeleteOnClose);
    edit->ShowNewRecord(QStringLiteral("GRUPAID"), SortFields, sortIndex());
}

void TfrmGrupe::showDetail()
{
    if (!IsMasterActive() || !qryTabela || qryTabela->currentRow() < 0)
        return;
    // The edit window is created once and reused for later rows.
    if (!detail_)
        detail_ = new TfrmGrupaEdit(this, editCaller());
    detail_->ShowRecord(QStringLiteral("GrupaID"), {qryTabela->fieldByName(QStringLiteral("GRUPAID")).value()},
                        sortIndex(), SortFields);
}

void TfrmGrupe::deleteCurrent()
{
    updateSyncObject();
    if (IsMasterActive()) {
        // With no current row, DeleteCurrent runs with its default question.
        if (!qryTabela || qryTabela->currentRow() < 0)
            return DeleteCurrent();
        DeleteCurrent(QStringLiteral("Da li zaista zelite da iz evidencije obrisete grupu \r\n") +
                      qryTabela->fieldByName(QStringLiteral("GRUPAID")).asString() + QStringLiteral(" - ") +
                      qryTabela->fieldByName(QStringLiteral("NAZIV")).asString() + QStringLiteral(" ?"));
    } else {
        if (!qryTabela2 || qryTabela2->currentRow() < 0)
            return DeleteCurrent();
        DeleteCurrent(QStringLiteral("Da li zaista zelite da iz evidencije obrisete podgrupu \r\n") +
                      qryTabela2->fieldByName(QStringLiteral("NAZIV")).asString() + QStringLiteral(" ?"));
    }
}

}  // namespace os::assets
