// The statuses of the shown document (DOKSTATUS) in their tool window.

#include <QAction>

#include "assets/pradokument.h"
#include "db/datasetsql.h"
#include "db/dbcontext.h"
#include "db/rights.h"
#include "base/interaction.h"
#include "fb/error.h"
#include "fb/statement.h"
#include "fb/transaction.h"
#include "forms/dbgrid.h"

namespace os::assets {

using base::Interaction;
using base::MessageKind;

namespace {

const QString kSystemStatus = QStringLiteral("Nije dosvoljeno brisanje sistemskih statusa!");
const QString kAskDeleteAll = QStringLiteral("Obrisati sve statuse ovog dokumenta?");

bool isSystem(const db::Dataset& ds)
{
    const db::Field* f = ds.findField(QStringLiteral("SYS"));
    return f && fb::toInt(f->value()).value_or(0) == 1;
}

}  // namespace

int TpraDokument::statusObject(const db::Dataset& statuses) const
{
    const db::Field* f = statuses.findField(QStringLiteral("STATUSID"));
    const auto id = f ? fb::toInt(f->value()).value_or(0) : 0;
    return 200000 + 1000 * layout_.kind + static_cast<int>(id);
}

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
    qryDokStatus->defineField(QStringLiteral("SYS")).setReadOnly(true);
    qryDokStatus->hooks.onNewRecord = [this](db::Dataset& ds) {
        auto* cx = context();
        ds.fieldByName(QStringLiteral("VRDOK")).setValue(std::int64_t{layout_.kind});
        ds.fieldByName(QStringLiteral("BRDOK")).setValue(currentNumber());
        if (cx)
            ds.fieldByName(QStringLiteral("ZAPID")).setValue(std::int64_t{cx->login.userId});
        ds.fieldByName(QStringLiteral("STATUS")).setValue(std::int64_t{0});
    };
    qryDokStatus->hooks.beforePost = [this](db::Dataset& ds) {
        // A system status is not changed; nothing is said.
        if (ds.state() == db::DatasetState::Edit && isSystem(ds))
            return false;
        auto* cx = context();
        return !cx || db::checkRight(*cx, statusObject(ds), 'M');
    };
    qryDokStatus->hooks.beforeDelete = [this](db::Dataset& ds) {
        if (isSystem(ds)) {
            Interaction::current().message(MessageKind::Error, kSystemStatus);
            return false;
        }
        auto* cx = context();
        return !cx || db::checkRight(*cx, statusObject(ds), 'D');
    };
}

void TpraDokument::DeleteStatus()
{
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
    if (!cx || number < 0)
        return;
    try {
        auto tr = cx->db.work().attachment().start(fb::TxMode::Write);
        fb::Statement defined(tr, "SELECT STATUSID, DEFZAPID, DEFVALUE FROM STATUSDOK WHERE VRDOK = :VD "
                                  "AND STATUSID NOT IN (SELECT STATUSID FROM DOKSTATUS WHERE VRDOK = :VD AND BRDOK = :BD)");
        defined.set("VD", std::int64_t{layout_.kind}).set("BD", number);
        defined.open();
        struct Missing {
            fb::Value id, zapid, value;
        };
        std::vector<Missing> missing;
        while (defined.fetch()) {
            fb::Value zapid = defined.value("DEFZAPID");
            if (fb::toInt(zapid).value_or(0) == -1)
                zapid = std::int64_t{cx->login.userId};
            missing.push_back({defined.value("STATUSID"), zapid, defined.value("DEFVALUE")});
        }
        defined.close();
        fb::Statement ins(tr, "INSERT INTO DOKSTATUS (VRDOK, BRDOK, STATUSID, ZAPID, STATUS) "
                              "VALUES (:VD, :BD, :SID, :ZAPID, :STATUS)");
        for (const Missing& m : missing) {
            ins.set("VD", std::int64_t{layout_.kind}).set("BD", number).set("SID", m.id);
            ins.set("ZAPID", m.zapid).set("STATUS", m.value);
            ins.execute();
        }
        tr.commit();
    } catch (const fb::Error& e) {
        Interaction::current().message(MessageKind::Error, QString::fromUtf8(e.what()));
    }
    loadStatuses();
}

void TpraDokument::DeleteAllStatuses()
{
    auto* cx = context();
    const std::int64_t number = currentNumber();
    if (!cx || number < 0 || !qryDokStatus || !qryDokStatus->isActive())
        return;
    if (!Interaction::current().confirm(kAskDeleteAll))
        return;
    std::vector<std::int64_t> ids;
    qryDokStatus->fetchAll();
    const db::Field& id = qryDokStatus->fieldByName(QStringLiteral("STATUSID"));
    for (int r = 0; r < qryDokStatus->rowCount(); ++r) {
        const std::int64_t sid = fb::toInt(qryDokStatus->value(r, id.index())).value_or(0);
        if (db::hasRight(*cx, 200000 + 1000 * layout_.kind + static_cast<int>(sid), 'D'))
            ids.push_back(sid);
    }
    try {
        auto tr = cx->db.work().attachment().start(fb::TxMode::Write);
        fb::Statement del(tr, "DELETE FROM DOKSTATUS D WHERE D.VRDOK = :VD AND D.BRDOK = :BD AND D.STATUSID = :SID "
                              "AND NOT EXISTS (SELECT 1 FROM STATUSDOK S WHERE S.VRDOK = D.VRDOK "
                              "AND S.STATUSID = D.STATUSID AND S.SYS = 1)");
        for (std::int64_t sid : ids) {
            del.set("VD", std::int64_t{layout_.kind}).set("BD", number).set("SID", sid);
            del.execute();
        }
        tr.commit();
    } catch (const fb::Error& e) {
        Interaction::current().message(MessageKind::Error, QString::fromUtf8(e.what()));
    }
    loadStatuses();
}

}  // namespace os::assets
