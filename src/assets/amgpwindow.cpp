#include "assets/amgpwindow.h"

#include "db/datamodule.h"
#include "db/datasetsql.h"
#include "forms/dbgrid.h"

namespace os::assets {

TfrmPoreskeAG::TfrmPoreskeAG(QWidget* owner, forms::TCaller* caller) : TpraTabela(owner, caller)
{
    setObjectName(QStringLiteral("frmPoreskeAG"));
    sectionName = QStringLiteral("frmPoreskeAG");
    loadSettings();
    setWindowTitle(QStringLiteral("Poreske amortizacione grupe"));
    if (auto* dm = db::DataModule::instance()) {
        try {
            db::SqlDataset& pam = dm->lookup(db::Lookup::qryPAM);
            pam.setInsertSql(QStringLiteral("INSERT INTO AMGP (AMGPID, NAZIV, STOPA) VALUES (:AMGPID, :NAZIV, :STOPA)"));
            pam.setUpdateSql(QStringLiteral(
                "UPDATE AMGP SET AMGPID = :AMGPID, NAZIV = :NAZIV, STOPA = :STOPA WHERE AMGPID = :OLD_AMGPID"));
            pam.setDeleteSql(QStringLiteral("DELETE FROM AMGP WHERE AMGPID = :OLD_AMGPID"));
            setDataset(&pam);
        } catch (...) {
        }
    }
    dbgTabela->addColumn(QStringLiteral("AMGPID"), QStringLiteral("ID"));
    dbgTabela->addColumn(QStringLiteral("NAZIV"), QStringLiteral("Naziv"), 200);
    dbgTabela->addColumn(QStringLiteral("STOPA"), QStringLiteral("Stopa"));
    dbgTabela->setReadOnly(false);
    dbgTabela->setAllowInsert(true);
    dbgTabela->setAllowDelete(true);
    connect(btnNew, &QAction::triggered, this, [this] {
        if (dsTabela() && dsTabela()->isActive() && SaveChanges(false)) {
            try {
                dsTabela()->append();
            } catch (...) {
            }
        }
    });
    connect(btnDelete, &QAction::triggered, this, [this] { DeleteCurrent(); });
}

void TfrmPoreskeAG::open(QWidget* parent)
{
    TfrmPoreskeAG form(parent);
    form.SetSortIndex(0);
    form.exec();
}

bool TfrmPoreskeAG::OpenData()
{
    // The lookup is shared: it stays open for the other windows.
    if (dsTabela() && !dsTabela()->isActive()) {
        try {
            dsTabela()->open();
        } catch (...) {
        }
    }
    return TpraTabela::OpenData();
}

}  // namespace os::assets
