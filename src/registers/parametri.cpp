/*
 * Adds an organisational-units tab to the parameters window: a grid of units beside grids of the
 * selected unit's cost centres and asset locations. Both member queries take the unit as :UNIT and
 * are reopened whenever the current unit changes. Row hooks keep each id as it was before an edit,
 * so a renamed unit moves its members inside its own write transaction, and a renamed cost centre,
 * after a confirm, has its uses moved once its post is done. Deletes are refused while a cost
 * centre is in use or a location has assets.
 */
#include "registers/parametri.h"

#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

#include "db/connections.h"
#include "db/dataset.h"
#include "db/datasetsql.h"
#include "base/interaction.h"
#include "forms/dbgrid.h"
#include "forms/pratabelaenv.h"
#include "registers/core/orgunits.h"

namespace os::registers {

namespace {

// Gives the trimmed text of a field on the current row, or an empty string when the field is
// missing or there is no row; the hooks compare ids through this.
QString text(db::Dataset& ds, const char* name)
{
    db::Field* f = ds.findField(QLatin1String(name));
    return f && ds.currentRow() >= 0 ? f->asString().trimmed() : QString();
}

void error(const QString& t)
{
    base::Interaction::current().message(base::MessageKind::Error, t);
}

}  // namespace

TParametri::TParametri(QWidget* parent) : TpraParametri(parent)
{
    setWindowTitle(QStringLiteral("Parametri"));
    tabOJ = new QWidget(this);
    tabOJ->setObjectName(QStringLiteral("tabOJ"));
    auto* lay = new QVBoxLayout(tabOJ);
    auto* split = new QSplitter(Qt::Horizontal, tabOJ);
    dbgOJ = new forms::DbGrid(split);
    dbgOJ->setObjectName(QStringLiteral("dbgOJ"));
    auto* right = new QSplitter(Qt::Vertical, split);
    dbgMT = new forms::DbGrid(right);
    dbgMT->setObjectName(QStringLiteral("dbgMT"));
    dbgLokacije = new forms::DbGrid(right);
    dbgLokacije->setObjectName(QStringLiteral("dbgLokacije"));
    lay->addWidget(split, 1);
    filling_ = true;
    pagParametri->addTab(tabOJ, QStringLiteral("Org.jedinice"));
    filling_ = false;

    auto* cx = forms::formContext();
    qryOJ = forms::makeWorkDataset(this);
    qryMT = forms::makeWorkDataset(this);
    qryLokacije = forms::makeWorkDataset(this);
    // Without a form context or any of the three queries the tab keeps empty grids and no hooks
    // are installed.
    if (!cx || !qryOJ || !qryMT || !qryLokacije)
        return;
    qryOJ->setObjectName(QStringLiteral("qryOJ"));
    qryOJ->setSelectSql(QStringLiteral("SELECT ORGJED, OPIS FROM ORGJEDIN ORDER BY ORGJED"));
    qryMT->setObjectName(QStringLiteral("qryMT"));
    qryMT->setSelectSql(
        QStringLiteral("SELECT ORGJED, MTID, NAZIV FROM MESTOTROSKA WHERE ORGJED = :UNIT ORDER BY MTID"));
    qryLokacije->setObjectName(QStringLiteral("qryLokacije"));
    qryLokacije->setSelectSql(QStringLiteral(
        "SELECT ORGJED, LOKACIJAID, NAZIV FROM OJ_LOKACIJA WHERE ORGJED = :UNIT ORDER BY NAZIV"));

    // A unit's new id takes its cost centres, locations and assets along, in
    // the transaction of the unit's own change.
    db::Connection* conn = &cx->db.work();
    // The unit's own change runs first. When it was an edit that changed ORGJED away from
    // oldUnit_, moveOrgUnitMembers follows in the same transaction, and commit is reached only
    // when both succeed.
    qryOJ->setWriteRunner([this, conn](const std::function<void(fb::Transaction&)>& change) {
        db::WriteScope scope(*conn);
        change(scope.transaction());
        const QString now = text(*qryOJ, "ORGJED");
        if (qryOJ->state() == db::DatasetState::Edit && !oldUnit_.isEmpty() && now != oldUnit_)
            moveOrgUnitMembers(scope.transaction(), oldUnit_, now);
        scope.commit();
    });
    // oldUnit_ is taken only in Browse, so it still holds the id from before an edit. The member
    // grids reload only when the unit really changes, e.g. when scrolling from "01" to "02".
    qryOJ->hooks.afterScroll += [this](db::Dataset& ds) {
        const QString unit = text(ds, "ORGJED");
        if (ds.state() == db::DatasetState::Browse)
            oldUnit_ = unit;
        if (unit != currentUnit_) {
            currentUnit_ = unit;
            openMembers();
        }
    };
    // After a post the saved id becomes the reference and the members are read again under it, so
    // a renamed unit shows its moved members.
    qryOJ->hooks.afterPost += [this](db::Dataset& ds) {
        oldUnit_ = text(ds, "ORGJED");
        currentUnit_ = oldUnit_;
        openMembers();
    };

    // New cost centres and locations belong to the unit currently selected in the units grid.
    qryMT->hooks.onNewRecord += [this](db::Dataset& ds) {
        ds.fieldByName(QStringLiteral("ORGJED")).setValue(currentUnit_.toStdString());
    };
    qryMT->hooks.afterScroll += [this](db::Dataset& ds) {
        if (ds.state() == db::DatasetState::Browse)
            oldCostCentre_ = text(ds, "MTID");
    };
    // Only an edit that changes an MTID that is in use asks the user. A no stops the post, and a
    // yes sets renameCostCentre_ for afterPost; inserts and unchanged ids pass without a question.
    qryMT->hooks.beforePost += [this, cx](db::Dataset& ds) {
        renameCostCentre_ = false;
        const QString now = text(ds, "MTID");
        if (ds.state() != db::DatasetState::Edit || oldCostCentre_.isEmpty() || now == oldCostCentre_)
            return true;
        const QStringList uses = costCentreUses(*cx, oldCostCentre_);
        if (uses.isEmpty())
            return true;
        if (!base::Interaction::current().confirm(QStringLiteral("Stari ID mesta troska:") + oldCostCentre_ +
                                                QStringLiteral("\r\nkoriscen u tabelama:\r\n") +
                                                uses.join(QStringLiteral(", ")) +
                                                QStringLiteral("\r\nbice izmenjen. Nastavak?")))
            return false;
        renameCostCentre_ = true;
        return true;
    };
    // The uses are moved only after the cost centre itself is stored. Tables that fail are listed,
    // and oldCostCentre_ follows the new id either way.
    qryMT->hooks.afterPost += [this, cx](db::Dataset& ds) {
        const QString now = text(ds, "MTID");
        if (renameCostCentre_) {
            renameCostCentre_ = false;
            const QStringList failed = moveCostCentreUses(*cx, oldCostCentre_, now);
            if (!failed.isEmpty())
                error(QStringLiteral("Nije uspela izmena IDa mesta troska u tabelama:\r\n") +
                      failed.join(QStringLiteral(", ")));
        }
        oldCostCentre_ = now;
    };
    // A cost centre that is still used in other tables cannot be deleted; the message lists those
    // tables.
    qryMT->hooks.beforeDelete += [cx](db::Dataset& ds) {
        const QStringList uses = costCentreUses(*cx, text(ds, "MTID"));
        if (uses.isEmpty())
            return true;
        error(QStringLiteral("Brisanje ovog mesta troska nije dozvoljeno!\r\nKorisceno je u tabelama: \r\n") +
              uses.join(QStringLiteral(", ")));
        return false;
    };

    qryLokacije->hooks.onNewRecord += [this, cx](db::Dataset& ds) {
        ds.fieldByName(QStringLiteral("ORGJED")).setValue(currentUnit_.toStdString());
        // LOKACIJAID comes from nextLocationId; the grid shows only NAZIV.
        ds.fieldByName(QStringLiteral("LOKACIJAID")).setInteger(nextLocationId(*cx));
    };
    qryLokacije->hooks.beforeDelete += [cx](db::Dataset& ds) {
        if (!locationHasAssets(*cx, text(ds, "LOKACIJAID").toLongLong()))
            return true;
        error(QStringLiteral("Postoje osnovna sredstva vezana za ovu lokaciju!\r\nBrisanje nije dozvoljeno."));
        return false;
    };

    dbgOJ->setDataset(qryOJ);
    dbgOJ->addColumn(QStringLiteral("ORGJED"), QStringLiteral("Org.jed."));
    dbgOJ->addColumn(QStringLiteral("OPIS"), QStringLiteral("Opis"));
    dbgMT->setDataset(qryMT);
    dbgMT->addColumn(QStringLiteral("MTID"), QStringLiteral("ID"));
    dbgMT->addColumn(QStringLiteral("NAZIV"), QStringLiteral("Mesto troska"));
    dbgLokacije->setDataset(qryLokacije);
    dbgLokacije->addColumn(QStringLiteral("NAZIV"), QStringLiteral("Naziv lokacije osnovnog sredstva"));

    enterOnClick(dbgOJ, qryOJ, -370);
    enterOnClick(dbgMT, qryMT, -360);
    enterOnClick(dbgLokacije, qryLokacije, -355);
}

// The window is a stack object run with exec, so it is destroyed as soon as exec returns.
void TParametri::open(QWidget* parent)
{
    TParametri form(parent);
    form.exec();
}

// Reopens both member queries for currentUnit_; if one fails, its error is shown and the other is
// still tried.
void TParametri::openMembers()
{
    for (db::SqlDataset* ds : {qryMT, qryLokacije}) {
        if (!ds)
            continue;
        try {
            ds->close();
            ds->setParam(QStringLiteral("UNIT"), currentUnit_.toStdString());
            ds->open();
        } catch (const std::exception& e) {
            error(QString::fromStdString(e.what()));
        }
    }
}

// Other tabs go to the base class. On the units tab the units query is opened if it is not yet
// active, the cost-centre grid is read-only when the branch rights refuse, and the members are
// read again.
void TParametri::tabChanged()
{
    if (pagParametri->currentWidget() != tabOJ || !qryOJ) {
        TpraParametri::tabChanged();
        return;
    }
    try {
        if (!qryOJ->isActive())
            qryOJ->open();
    } catch (const std::exception& e) {
        error(QString::fromStdString(e.what()));
    }
    showToolbarItemsExcept({});
    dbgMT->setReadOnly(!forms::formBranchAllows(-360, false));
    activate(qryOJ, dbgOJ, -370);
    openMembers();
}

}  // namespace os::registers
