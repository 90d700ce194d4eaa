/*
 * Edits one AMG row. The constructor gives the base form's detail dataset its select, insert,
 * update and delete SQL keyed on AMGID, adds a delete guard and defaults for new rows, then builds
 * the editors on tsGeneral and binds them to the columns through FieldLinks. After each save,
 * AfterSave closes and reopens the data module's AMG lookup so that other windows read the changed
 * row.
 */
#include "assets/amgedit.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLineEdit>

#include "assets/core/classificationids.h"
#include "assets/grupaeditlinks.h"
#include "db/connections.h"
#include "db/dbcontext.h"
#include "base/interaction.h"
#include "forms/pratabelaenv.h"
#include "db/datamodule.h"
#include "db/datasetsql.h"

namespace os::assets {

TfrmAmortGrupEdit::TfrmAmortGrupEdit(QWidget* owner, forms::TCaller* caller) : TpraEdit(owner, caller)
{
    setObjectName(QStringLiteral("frmAmortGrupEdit"));
    sectionName = QStringLiteral("frmAmortGrupEdit");
    setWindowTitle(QStringLiteral("Amortizaciona grupa"));
    // qryDetalj may be null; then no SQL, hooks or bindings are set, and the second check below
    // also leaves the editors unbound.
    if (qryDetalj) {
        qryDetalj->setSelectSql(QStringLiteral("select * from AMG\nWHERE AMGID = :AMGID"));
        qryDetalj->setInsertSql(QStringLiteral(
            "INSERT INTO AMG (AMGID, NAZIV, STOPA, KONTO, FIKSNA) VALUES (:AMGID, :NAZIV, :STOPA, :KONTO, :FIKSNA)"));
        // The key itself may be changed: the row is found by its old value.
        qryDetalj->setUpdateSql(QStringLiteral("UPDATE AMG SET AMGID = :AMGID, NAZIV = :NAZIV, STOPA = :STOPA, "
                                               "KONTO = :KONTO, FIKSNA = :FIKSNA WHERE AMGID = :OLD_AMGID"));
        qryDetalj->setDeleteSql(QStringLiteral("DELETE FROM AMG WHERE AMGID = :OLD_AMGID"));
        qryDetalj->setKeyFields(QStringLiteral("AMGID"));
        // Its id changes reach the assets, items and yearly rates through the
        // database's cascading keys; a group in use stays.
        qryDetalj->hooks.beforeDelete += [](db::Dataset& ds) {
            // Without a form context there is nothing to check against, so the delete goes on.
            auto* cx = forms::formContext();
            if (!cx)
                return true;
            try {
                // bookGroupInUse yields a message when the group is used; returning false from
                // this hook cancels the delete once the warning is shown.
                const auto why =
                    bookGroupInUse(cx->db.work().current(), ds.fieldByName(QStringLiteral("AMGID")).asString().toStdString());
                if (why) {
                    base::Interaction::current().message(base::MessageKind::Warning, *why);
                    return false;
                }
                return true;
            } catch (const std::exception& e) {
                base::Interaction::current().message(base::MessageKind::Error, QString::fromUtf8(e.what()));
                return false;
            }
        };
        // A new group starts with rate 0 and the fixed flag on, the same defaults the group list's
        // dataset gives its own new rows.
        qryDetalj->hooks.onNewRecord += [](db::Dataset& ds) {
            ds.fieldByName(QStringLiteral("STOPA")).setInteger(0);
            ds.fieldByName(QStringLiteral("FIKSNA")).setInteger(1);
        };
    }

    auto* form = new QFormLayout(tsGeneral);
    edtAmgId = new QLineEdit(tsGeneral);
    edtAmgId->setObjectName(QStringLiteral("edtAmgId"));
    // Typed text is capped at 6 characters here, at 35 for NAZIV and at 10 for KONTO; STOPA has no
    // cap.
    edtAmgId->setMaxLength(6);
    edtNaziv = new QLineEdit(tsGeneral);
    edtNaziv->setObjectName(QStringLiteral("edtNaziv"));
    edtNaziv->setMaxLength(35);
    edtStopa = new QLineEdit(tsGeneral);
    edtStopa->setObjectName(QStringLiteral("edtStopa"));
    edtKonto = new QLineEdit(tsGeneral);
    edtKonto->setObjectName(QStringLiteral("edtKonto"));
    edtKonto->setMaxLength(10);
    chkFiksna = new QCheckBox(QStringLiteral("Fiksna stopa"), tsGeneral);
    chkFiksna->setObjectName(QStringLiteral("chkFiksna"));
    form->addRow(QStringLiteral("ID"), edtAmgId);
    form->addRow(QStringLiteral("Naziv"), edtNaziv);
    form->addRow(QStringLiteral("Stopa"), edtStopa);
    form->addRow(QStringLiteral("Konto"), edtKonto);
    // The check box carries its own text, so its row has an empty label.
    form->addRow(QString(), chkFiksna);

    if (qryDetalj) {
        links_ = new FieldLinks(qryDetalj, this);
        links_->addLineEdit(edtAmgId, QStringLiteral("AMGID"));
        links_->addLineEdit(edtNaziv, QStringLiteral("NAZIV"));
        links_->addLineEdit(edtStopa, QStringLiteral("STOPA"));
        links_->addLineEdit(edtKonto, QStringLiteral("KONTO"));
        links_->addCheckBox(chkFiksna, QStringLiteral("FIKSNA"));
    }
    // Delete on this form removes the record being edited through DeleteRecord.
    connect(btnDelete, &QAction::triggered, this, [this] { DeleteRecord(); });
}

void TfrmAmortGrupEdit::AfterSave()
{
    // The base save handling runs first, and the lookup refresh follows it.
    TpraEdit::AfterSave();
    // Lookups elsewhere see the changed group at once.
    if (auto* dm = db::DataModule::instance()) {
        if (db::SqlDataset* amg = dm->findLookup(db::Lookup::AMG)) {
            try {
                // Closing before openLookup makes the lookup read the AMG table again.
                amg->close();
                dm->openLookup(*amg);
            } catch (...) {
                // A read: the lookup shows the change on its next opening.
            }
        }
    }
}

}  // namespace os::assets
