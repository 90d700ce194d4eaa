/*
 * Lists the AMG groups in the upper grid and the current group's AMGGOD yearly rates in the lower
 * one. The upper grid is read-only: groups are added or shown through TfrmAmortGrupEdit windows.
 * Rate rows are inserted, edited and deleted in the lower grid. New acts on whichever grid is
 * active, Delete only on the rates, and each posted or deleted rate row refreshes the current
 * group row.
 */
#include "assets/amggrupe.h"

#include "assets/amgedit.h"
#include "base/failure.h"
#include "base/interaction.h"
#include "db/datasetsql.h"
#include "forms/dbgrid.h"
#include "forms/dbgridcolumn.h"
#include "forms/pratabelaenv.h"

namespace os::assets {

TfrmAmortGrup::TfrmAmortGrup(QWidget* owner, forms::TCaller* caller) : TpraDveTabele(owner, caller)
{
    setObjectName(QStringLiteral("frmAmortGrup"));
    sectionName = QStringLiteral("frmAmortGrup");
    loadSettings();
    setWindowTitle(QStringLiteral("Amortizacione grupe"));

    // makeWorkDataset may give null; the grid then has no dataset but still gets its columns.
    qryTabela = forms::makeWorkDataset(this);
    if (qryTabela) {
        qryTabela->setSelectSql(QStringLiteral("select * from AMG\nORDER BY NAZIV"));
        qryTabela->setKeyFields(QStringLiteral("AMGID"));
        qryTabela->setUpdateTable(QStringLiteral("AMG"));
        qryTabela->hooks.onNewRecord += [](db::Dataset& ds) {
            ds.fieldByName(QStringLiteral("STOPA")).setInteger(0);
            ds.fieldByName(QStringLiteral("FIKSNA")).setInteger(1);
        };
        setDataset(qryTabela);
    }
    dbgTabela->addColumn(QStringLiteral("AMGID"), QStringLiteral("ID"));
    dbgTabela->addColumn(QStringLiteral("NAZIV"), QStringLiteral("Naziv"), 200);
    dbgTabela->addColumn(QStringLiteral("STOPA"), QStringLiteral("Stopa"));
    // The F column is drawn as a check box, ticked for "1" and clear for "0".
    auto& fiksna = dbgTabela->addColumn(QStringLiteral("FIKSNA"), QStringLiteral("F"));
    fiksna.setButtonStyle(forms::ButtonStyle::Check);
    fiksna.setValueChecked(QStringLiteral("1"));
    fiksna.setValueUnchecked(QStringLiteral("0"));
    dbgTabela->addColumn(QStringLiteral("KONTO"), QStringLiteral("Konto"));
    // The upper grid never edits or deletes in place; group changes go through the edit window.
    dbgTabela->setReadOnly(true);
    dbgTabela->setAllowDelete(false);

    if (qryTabela2) {
        // The :amgid parameter takes the current group's AMGID from OpenDetail.
        qryTabela2->setSelectSql(QStringLiteral("select * from AMGGOD\nwhere amgid = :amgid"));
        qryTabela2->setInsertSql(
            QStringLiteral("INSERT INTO AMGGOD (AMGID, GODINA, STOPA) VALUES (:AMGID, :GODINA, :STOPA)"));
        qryTabela2->setUpdateSql(
            QStringLiteral("UPDATE AMGGOD SET STOPA = :STOPA WHERE AMGID = :OLD_AMGID AND GODINA = :OLD_GODINA"));
        qryTabela2->setDeleteSql(QStringLiteral("DELETE FROM AMGGOD WHERE AMGID = :OLD_AMGID AND GODINA = :OLD_GODINA"));
        qryTabela2->setKeyFields(QStringLiteral("AMGID;GODINA"));
        // A new rate row takes the current group's AMGID; with no current group row, AMGID is left
        // unset.
        qryTabela2->hooks.onNewRecord += [this](db::Dataset& ds) {
            if (qryTabela && qryTabela->currentRow() >= 0)
                ds.fieldByName(QStringLiteral("AMGID")).setValue(qryTabela->fieldByName(QStringLiteral("AMGID")).value());
            ds.fieldByName(QStringLiteral("STOPA")).setInteger(0);
        };
        // The group's row shows what the server made of its rates.
        qryTabela2->hooks.afterPost += [this](db::Dataset&) { rereadMaster(); };
        qryTabela2->hooks.afterDelete += [this](db::Dataset&) { rereadMaster(); };
    }
    dbgTabela2->addColumn(QStringLiteral("GODINA"), QStringLiteral("Godina"));
    dbgTabela2->addColumn(QStringLiteral("STOPA"), QStringLiteral("Stopa"));
    dbgTabela2->setReadOnly(false);
    dbgTabela2->setAllowInsert(true);
    dbgTabela2->setAllowDelete(true);

    setDetailHandler([this] { showDetail(); });
    connect(btnNew, &QAction::triggered, this, [this] {
        // New adds a group when the upper grid is active, otherwise it appends a rate row if the
        // rates are open; a failed append is reported, not thrown.
        if (IsMasterActive())
            newGroup();
        else if (qryTabela2 && qryTabela2->isActive()) {
            try {
                qryTabela2->append();
            } catch (const std::exception& e) {
                base::reportFailure("new rate row", e);
            }
        }
    });
    connect(btnDelete, &QAction::triggered, this, [this] {
        // Only rate rows are deleted from this window.
        if (!IsMasterActive())
            DeleteCurrent();
    });
}

TfrmAmortGrup::~TfrmAmortGrup()
{
    // QPointer turns null once the detail window is gone, so only a live one is deleted here.
    delete detail_.data();
}

void TfrmAmortGrup::open(QWidget* parent)
{
    TfrmAmortGrup form(parent);
    form.SetSortIndex(1);
    form.exec();
}

void TfrmAmortGrup::OpenDetail()
{
    // Reopens the rate rows, passing the current group's AMGID as the amgid parameter.
    reopenDetailBy(qryTabela, QStringLiteral("AMGID"), QStringLiteral("amgid"));
}

void TfrmAmortGrup::rereadMaster()
{
    try {
        // Refreshes only when there is a current row; a failed read is dropped.
        if (qryTabela && qryTabela->isActive() && qryTabela->currentRow() >= 0)
            qryTabela->refreshRecord();
    } catch (...) {
        // A read: the row shows its old values until the next refresh.
    }
}

forms::TCaller* TfrmAmortGrup::editCaller()
{
    // A fresh TCaller on each call ties the edit window to this dataset, grid and refresh button.
    return new forms::TCaller(this, nullptr, qryTabela, dbgTabela, btnRefresh, 1);
}

void TfrmAmortGrup::newGroup()
{
    if (!checkRight(RightsObjectId, 'I', {}))
        return;
    auto* edit = new TfrmAmortGrupEdit(this, editCaller());
    // Each new-group window frees itself when closed; detail_ is not used for it.
    edit->setAttribute(Qt::WA_DeleteOnClose);
    edit->ShowNewRecord(QStringLiteral("AMGID"), SortFields, sortIndex());
}

void TfrmAmortGrup::showDetail()
{
    if (!checkRight(RightsObjectId, 'V', {}) || !qryTabela || qryTabela->currentRow() < 0)
        return;
    // One detail window is kept and reused; it is made on first use, and again after it has been
    // destroyed.
    if (!detail_)
        detail_ = new TfrmAmortGrupEdit(this, editCaller());
    detail_->ShowRecord(QStringLiteral("AMGID"), {qryTabela->fieldByName(QStringLiteral("AMGID")).value()},
                        sortIndex(), SortFields);
}

}  // namespace os::assets
