/*
 * Builds the edit window for one MESTA row keyed by MESTOID, with its id, name and district linked
 * to the detail query's fields. A new row is offered nextPlaceId as its id, and CanPost refuses an
 * empty MESTOID. After each save the data module's shared places look-up is closed and reopened,
 * so later look-ups read the changed list.
 */
#include "registers/mestoed.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>

#include "assets/grupaeditlinks.h"
#include "base/interaction.h"
#include "db/datamodule.h"
#include "db/datasetsql.h"
#include "db/field.h"
#include "fb/statement.h"
#include "forms/pratabelaenv.h"
#include "registers/core/partners.h"
#include "registers/lookupcombo.h"

namespace os::registers {

TfrmMestoEd::TfrmMestoEd(QWidget* owner, forms::TCaller* caller) : TpraEdit(owner, caller)
{
    setObjectName(QStringLiteral("frmMestoEd"));
    sectionName = QStringLiteral("frmMestoEd");
    setWindowTitle(QStringLiteral("Mesto"));
    SyncObjectId = -310;
    if (qryDetalj) {
        qryDetalj->setSelectSql(QStringLiteral("SELECT MESTOID, NAZIV, OKRUGID FROM MESTA\nWHERE MESTOID = :MESTOID"));
        qryDetalj->setUpdateTable(QStringLiteral("MESTA"));
        qryDetalj->setKeyFields(QStringLiteral("MESTOID"));
        // A new place is offered the next free number as its id.
        qryDetalj->hooks.onNewRecord += [](db::Dataset& ds) {
            if (auto* cx = forms::formContext()) {
                try {
                    // If the next number cannot be read, MESTOID stays empty and CanPost then asks
                    // for it.
                    ds.fieldByName(QStringLiteral("MESTOID")).setString(nextPlaceId(cx->db.work().current()));
                } catch (const std::exception&) {
                }
            }
        };
    }
    auto* form = new QFormLayout(tsGeneral);
    edtMestoId = new QLineEdit(tsGeneral);
    edtMestoId->setObjectName(QStringLiteral("edtMestoId"));
    edtMestoId->setMaxLength(5);
    edtNaziv = new QLineEdit(tsGeneral);
    edtNaziv->setObjectName(QStringLiteral("edtNaziv"));
    edtNaziv->setMaxLength(30);
    cobOkrug = new QComboBox(tsGeneral);
    cobOkrug->setObjectName(QStringLiteral("cobOkrug"));
    // The first entry is a single space with an empty key, so a place can be left without a
    // district.
    fillLookupCombo(cobOkrug, QStringLiteral(" "), "SELECT OKRUGID, NAZIV FROM OKRUG ORDER BY NAZIV");
    form->addRow(QStringLiteral("ID"), edtMestoId);
    form->addRow(QStringLiteral("Naziv"), edtNaziv);
    form->addRow(QStringLiteral("Okrug"), cobOkrug);
    if (qryDetalj) {
        links_ = new assets::FieldLinks(qryDetalj, this);
        links_->addLineEdit(edtMestoId, QStringLiteral("MESTOID"));
        links_->addLineEdit(edtNaziv, QStringLiteral("NAZIV"));
        links_->addComboBox(cobOkrug, QStringLiteral("OKRUGID"));
    }
    // Delete uses the inherited DeleteRecord with its default question.
    connect(btnDelete, &QAction::triggered, this, [this] { DeleteRecord(); });
    resize(420, 200);
}

bool TfrmMestoEd::CanPost(db::Dataset* source)
{
    if (!TpraEdit::CanPost(source))
        return false;
    // Other datasets pass once the base check passes; here only MESTOID is required, and NAZIV may
    // stay empty.
    if (source != qryDetalj)
        return true;
    if (qryDetalj->fieldByName(QStringLiteral("MESTOID")).asString().trimmed().isEmpty()) {
        base::Interaction::current().message(base::MessageKind::Error, QStringLiteral("ID mesta mora biti unet!"));
        edtMestoId->setFocus();
        return false;
    }
    return true;
}

void TfrmMestoEd::AfterSave()
{
    TpraEdit::AfterSave();
    // Without a data module or a registered places look-up there is nothing to refresh; if the
    // reopen fails, the look-up is left closed.
    if (auto* dm = db::DataModule::instance()) {
        if (db::SqlDataset* places = dm->findLookup(db::Lookup::Mesta)) {
            try {
                places->close();
                dm->openLookup(*places);
            } catch (const std::exception&) {
                // Re-read on its next use.
            }
        }
    }
}

}  // namespace os::registers
