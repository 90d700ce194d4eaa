#include "assets/amgpwindow.h"

#include <memory>
#include <optional>
#include <utility>

#include "assets/core/classificationids.h"
#include "db/connections.h"
#include "db/datamodule.h"
#include "base/failure.h"
#include "base/interaction.h"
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
            installTaxGroupRules(pam, dm->connections().work());
            setDataset(&pam);
        } catch (...) {
            // No lookup: the window opens empty, nothing is lost.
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
            } catch (const std::exception& e) {
                base::reportFailure("new tax group", e);
            }
        }
    });
    connect(btnDelete, &QAction::triggered, this, [this] { DeleteCurrent(); });
}

void installTaxGroupRules(db::SqlDataset& groups, db::Connection& work)
{
    // The lookup is shared and outlives the window: its rules go on once.
    if (groups.property("taxGroupRules").toBool())
        return;
    groups.setProperty("taxGroupRules", true);
    // The id being changed by the post under way: the references move in the
    // same transaction as the group's row.
    auto renamed = std::make_shared<std::optional<std::pair<std::string, std::string>>>();
    groups.hooks.beforePost += [renamed](db::Dataset& d) {
        renamed->reset();
        db::Field& id = d.fieldByName(QStringLiteral("AMGPID"));
        if (d.state() == db::DatasetState::Edit && id.isChanged())
            renamed->emplace(fb::toText(id.oldValue()).value_or(std::string()),
                             id.asString().toStdString());
        return true;
    };
    groups.setWriteRunner([&work, renamed](const std::function<void(fb::Transaction&)>& change) {
        // Taken at once: a failed post must not move anything on a later delete.
        const auto pending = std::exchange(*renamed, std::nullopt);
        db::WriteScope scope(work);
        change(scope.transaction());
        if (pending)
            moveTaxGroupReferences(scope.transaction(), pending->first, pending->second);
        scope.commit();
    });
    groups.hooks.beforeDelete += [&work](db::Dataset& d) {
        try {
            const auto why =
                taxGroupInUse(work.current(), d.fieldByName(QStringLiteral("AMGPID")).asString().toStdString());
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
            // A read: the shared lookup opens again with the next window.
        }
    }
    return TpraTabela::OpenData();
}

}  // namespace os::assets
