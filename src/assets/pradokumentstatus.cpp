// The statuses of the shown document (DOKSTATUS) in their tool window.

#include <QAction>

#include "assets/core/documentstatus.h"
#include "assets/pradokument.h"
#include "db/datasetsql.h"
#include "db/dbcontext.h"
#include "db/rights.h"
#include "base/interaction.h"
#include "fb/error.h"
#include "fb/transaction.h"
#include "forms/dbgrid.h"

namespace os::assets {

using base::Interaction;
using base::MessageKind;

namespace {

// Shown when a user tries to delete a system status; the beforeDelete hook is the only place that
// uses it.
const QString kSystemStatus = QStringLiteral("Nije dosvoljeno brisanje sistemskih statusa!");
const QString kAskDeleteAll = QStringLiteral("Obrisati sve statuse ovog dokumenta?");

// True only when the row has a SYS field whose value converts to the integer 1. A missing field, a
// null or a non-integer value counts as not system, because value_or(0) turns them into 0.
bool isSystem(const db::Dataset& ds)
{
    const db::Field* f = ds.findField(QStringLiteral("SYS"));
    return f && fb::toInt(f->value()).value_or(0) == 1;
}

}  // namespace

// Reads STATUSID from the current status row, using 0 when the field is absent or not an integer.
// statusRightsObject combines it with the document's kind to give the rights object that the 'M'
// and 'D' checks use.
int TpraDokument::statusObject(const db::Dataset& statuses) const
{
    const db::Field* f = statuses.findField(QStringLiteral("STATUSID"));
    const auto id = f ? fb::toInt(f->value()).value_or(0) : 0;
    return statusRightsObject(layout_.kind, id);
}

// The three actions are created and connected before qryDokStatus is tested, so the menus exist
// even without the dataset; the dataset hooks are installed only when it exists.
void TpraDokument::setUpStatuses()
{
    mnuDodajStatuse = new QAction(QStringLiteral("Dodaj sve nepostojece statuse za ovu vrstu dokumenta"), this);
    mnuDodajStatuse->setObjectName(QStringLiteral("mnuDodajStatuse"));
    mnuBrisiStatuse = new QAction(QStringLiteral("Brisi sve statuse ovog dokumenta"), this);
    mnuBrisiStatuse->setObjectName(QStringLiteral("mnuBrisiStatuse"));
    btnBrisiStatus = new QAction(QStringLiteral("Brisanje"), this);
    btnBrisiStatus->setObjectName(QStringLiteral("btnBrisiStatus"));
    connect(mnuDodajStatuse, &QAction::triggered, this, [this] { AddMissingStatuses(); });
    connect(mnuBrisiStatuse, &QAction::triggered, this, [this] { DeleteAllStatuses(); });
    connect(btnBrisiStatus, &QAction::triggered, this, [this] { DeleteStatus(); });
    if (!qryDokStatus)
        return;
    // The system flag is shown but cannot be edited.
    qryDokStatus->defineField(QStringLiteral("SYS")).setReadOnly(true);
    // A new status row is bound to the shown document: its kind, the current number, the logged-in
    // user (only when a context exists) and STATUS 0.
    qryDokStatus->hooks.onNewRecord += [this](db::Dataset& ds) {
        auto* cx = context();
        ds.fieldByName(QStringLiteral("VRDOK")).setValue(std::int64_t{layout_.kind});
        ds.fieldByName(QStringLiteral("BRDOK")).setValue(currentNumber());
        if (cx)
            ds.fieldByName(QStringLiteral("ZAPID")).setValue(std::int64_t{cx->login.userId});
        ds.fieldByName(QStringLiteral("STATUS")).setValue(std::int64_t{0});
    };
    qryDokStatus->hooks.beforePost += [this](db::Dataset& ds) {
        // A system status is not changed; nothing is said.
        if (ds.state() == db::DatasetState::Edit && isSystem(ds))
            return false;
        // Without a context the post goes through. Otherwise it needs the 'M' right on the status
        // object. Only rows in Edit state are checked against the system flag, so inserting a row
        // is not blocked by it.
        auto* cx = context();
        return !cx || db::checkRight(*cx, statusObject(ds), 'M');
    };
    // Unlike a post, deleting a system row is refused aloud, before any rights check.
    qryDokStatus->hooks.beforeDelete += [this](db::Dataset& ds) {
        if (isSystem(ds)) {
            Interaction::current().message(MessageKind::Error, kSystemStatus);
            return false;
        }
        auto* cx = context();
        // Same rule as posting, with the 'D' right.
        return !cx || db::checkRight(*cx, statusObject(ds), 'D');
    };
}

void TpraDokument::DeleteStatus()
{
    // The command does nothing when there is no dataset, it is closed or it has no rows. An
    // exception from remove() becomes an error message instead of leaving the handler.
    if (!qryDokStatus || !qryDokStatus->isActive() || qryDokStatus->isEmpty())
        return;
    try {
        qryDokStatus->remove();
    } catch (const std::exception& e) {
        Interaction::current().message(MessageKind::Error, QString::fromUtf8(e.what()));
    }
}

void TpraDokument::AddMissingStatuses()
{
    auto* cx = context();
    const std::int64_t number = currentNumber();
    // Without a context or with a negative document number there is nothing to add to.
    if (!cx || number < 0)
        return;
    try {
        // The commit is reached only if addMissingStatuses returns normally. Only fb::Error is
        // caught here; any other exception leaves the method.
        auto tr = cx->db.work().attachment().start(fb::TxMode::Write);
        addMissingStatuses(tr, layout_.kind, number, cx->login.userId);
        tr.commit();
    } catch (const fb::Error& e) {
        Interaction::current().message(MessageKind::Error, QString::fromUtf8(e.what()));
    }
    // The statuses are reloaded after success and after failure alike, so the grid shows what the
    // database holds.
    loadStatuses();
}

void TpraDokument::DeleteAllStatuses()
{
    auto* cx = context();
    const std::int64_t number = currentNumber();
    if (!cx || number < 0 || !qryDokStatus || !qryDokStatus->isActive())
        return;
    // Nothing is collected or deleted unless the user confirms.
    if (!Interaction::current().confirm(kAskDeleteAll))
        return;
    std::vector<std::int64_t> ids;
    // Every row is fetched first, so that rowCount() covers all statuses of the document and not
    // only those fetched so far.
    qryDokStatus->fetchAll();
    const db::Field& id = qryDokStatus->fieldByName(QStringLiteral("STATUSID"));
    for (int r = 0; r < qryDokStatus->rowCount(); ++r) {
        // A row whose STATUSID is not an integer is treated as status 0.
        const std::int64_t sid = fb::toInt(qryDokStatus->value(r, id.index())).value_or(0);
        // Only statuses the user may delete are collected; the others stay, without any message.
        if (db::hasRight(*cx, statusRightsObject(layout_.kind, sid), 'D'))
            ids.push_back(sid);
    }
    try {
        auto tr = cx->db.work().attachment().start(fb::TxMode::Write);
        // The whole list is deleted in one write transaction, which is committed only when
        // deleteStatuses returns normally.
        deleteStatuses(tr, layout_.kind, number, ids);
        tr.commit();
    } catch (const fb::Error& e) {
        Interaction::current().message(MessageKind::Error, QString::fromUtf8(e.what()));
    }
    // Reloaded whether or not the deletion succeeded.
    loadStatuses();
}

}  // namespace os::assets
