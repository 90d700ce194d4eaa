/*
 * Keeps the ids of organisational units and cost centres consistent across the tables that refer
 * to them, and answers whether a location holds assets. renameOrgUnit rewrites the unit's own row
 * and then calls moveOrgUnitMembers in the same transaction. A window that posts ORGJEDIN itself
 * calls moveOrgUnitMembers directly. kUseTables fixes which tables costCentreUses checks and
 * moveCostCentreUses rewrites, and in what order.
 */
#include "registers/core/orgunits.h"

#include <array>

#include "db/connections.h"
#include "db/numbering.h"
#include "fb/statement.h"

namespace os::registers {

namespace {

// One table that holds MTID, with the two texts shown for it. The two labels differ only for
// ISTUPL.
struct UseTable {
    const char* table;
    const char* label;       // in the question and the delete refusal
    const char* failLabel;   // in the report of failed moves
};

// The tables that carry a cost centre id (MTID), in the order they are asked.
constexpr std::array<UseTable, 7> kUseTables{{
    {"BLAGSTAV", "Stavke blagajne", "Stavke blagajne"},
    {"DOKUMENT", "Dokumenti", "Dokumenti"},
    {"ISTUPL", "Istorija uplata", "Istorije uplata"},
    {"MAGACIN", "Magacini", "Magacini"},
    {"PROMENE", "Stavke naloga za knjizenje", "Stavke naloga za knjizenje"},
    {"RADNINALOG", "Radni nalozi", "Radni nalozi"},
    {"STAVKA", "Stavke dokumenata", "Stavke dokumenata"},
}};

}  // namespace

void moveOrgUnitMembers(fb::Transaction& tr, const QString& oldId, const QString& newId)
{
    // The three updates run in this order in the caller's transaction. A failing one throws,
    // leaving the caller to abandon the transaction. The new id is trimmed; the old one is matched
    // as given.
    for (const char* sql : {"UPDATE MESTOTROSKA SET ORGJED = :NEW WHERE ORGJED = :OLD",
                            "UPDATE OJ_LOKACIJA SET ORGJED = :NEW WHERE ORGJED = :OLD",
                            "UPDATE OS SET OJID = :NEW WHERE OJID = :OLD"}) {
        fb::Statement st(tr, sql);
        st.set("NEW", newId.trimmed().toStdString()).set("OLD", oldId.toStdString()).execute();
    }
}

QString renameOrgUnit(db::DbContext& cx, const QString& oldId, const QString& newId, const QString& description)
{
    const std::string from = oldId.toStdString();
    const std::string to = newId.trimmed().toStdString();
    try {
        db::WriteScope scope(cx.db.work());
        auto& tr = scope.transaction();
        fb::Statement unit(tr, "UPDATE ORGJEDIN SET ORGJED = :NEW, OPIS = :OPIS WHERE ORGJED = :OLD");
        unit.set("NEW", to).set("OLD", from);
        // An empty description is stored as NULL, not as an empty text.
        unit.set("OPIS", description.isEmpty() ? fb::Value{} : fb::Value{description.toStdString()});
        // A count other than 1 means the old id is no longer there. Returning before commit leaves
        // the members untouched.
        if (unit.execute() != 1)
            return QStringLiteral("Organizaciona jedinica %1 vise ne postoji.").arg(oldId);
        moveOrgUnitMembers(tr, oldId, newId);
        scope.commit();
    } catch (const std::exception& e) {
        return QString::fromStdString(e.what());
    }
    return {};
}

QStringList costCentreUses(db::DbContext& cx, const QString& mtid)
{
    QStringList labels;
    for (const auto& t : kUseTables) {
        // Counts run in the connection's current transaction. A table whose count cannot be read
        // is left out of the list instead of failing.
        const auto v = fb::selectValue(cx.db.work().current(),
                                       std::string("SELECT COUNT(*) FROM ") + t.table + " WHERE MTID = :MTID",
                                       {{"MTID", mtid.toStdString()}});
        if (v && fb::toInt(*v).value_or(0) > 0)
            labels << QString::fromUtf8(t.label);
    }
    return labels;
}

QStringList moveCostCentreUses(db::DbContext& cx, const QString& oldId, const QString& newId)
{
    QStringList failed;
    for (const auto& t : kUseTables) {
        // Each table gets its own transaction, so a failure in one is recorded and the loop goes
        // on. Tables moved earlier stay committed. Unlike renameOrgUnit, this does not trim the
        // new id.
        try {
            db::WriteScope scope(cx.db.work());
            fb::Statement st(scope.transaction(), std::string("UPDATE ") + t.table + " SET MTID = :NEW WHERE MTID = :OLD");
            st.set("NEW", newId.toStdString()).set("OLD", oldId.toStdString()).execute();
            scope.commit();
        } catch (const std::exception&) {
            failed << QString::fromUtf8(t.failLabel);
        }
    }
    return failed;
}

std::int64_t nextLocationId(db::DbContext& cx)
{
    return db::nextKey(cx, "lokacijaid", "oj_lokacija");
}

bool locationHasAssets(db::DbContext& cx, std::int64_t locationId)
{
    const auto v = fb::selectValue(cx.db.work().current(), "SELECT COUNT(*) FROM OS WHERE LOKACIJAID = :ID",
                                   {{"ID", locationId}});
    // A missing count reads as no assets.
    return v && fb::toInt(*v).value_or(0) > 0;
}

}  // namespace os::registers
