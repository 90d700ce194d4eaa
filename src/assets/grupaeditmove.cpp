/*
 * Runs the group window's bulk statements on the working database through the db helpers, always
 * filtering by a bound GRUPAID parameter built by ofGroup. moveGroupContents and writeGroupMargin
 * each work inside one WriteScope that commits only after all of their statements succeed, and
 * turn a thrown error into its message text. countGroupRows and setAssetsTaxGroup are single
 * calls.
 */
#include "assets/grupaeditmove.h"

#include "db/connections.h"
#include "db/dbcontext.h"
#include "db/dbfunctions.h"
#include "db/numbering.h"
#include "fb/statement.h"

namespace os::assets {

namespace {
db::SqlWhere ofGroup(const QString& group)
{
    return {"GRUPAID = :G", {{"G", fb::Value{group.toStdString()}}}};
}
}  // namespace

QString moveGroupContents(db::DbContext& cx, const QString& fromGroup, const QString& toGroup)
{
    const fb::Value to{toGroup.toStdString()};
    const db::SqlWhere where = ofGroup(fromGroup);
    try {
        // One transaction: a move that stops half way would split the group.
        db::WriteScope scope(cx.db.work());
        // A negative count from a helper means failure; returning before commit leaves the scope
        // uncommitted.
        if (db::updateFields(cx, "ROBA", {{"GRUPAID", to}, {"PODGRUPA", fb::Value{}}}, where) < 0)
            return QStringLiteral("Greska kod izmene grupe u tabeli artikala!");
        // The assets go along; their subgroups move with the group, so they keep them.
        if (db::updateValue(cx, "GRUPAID", to, "OS", where) < 0)
            return QStringLiteral("Greska kod izmene grupe u tabeli osnovnih sredstava!");
        if (db::updateValue(cx, "GRUPAID", to, "PODGRUPA", where) < 0)
            return QStringLiteral("Greska kod izmene grupe u tabeli podgrupa!");
        if (db::updateValue(cx, "GRUPAID", to, "PPGRUPAVPC", where) < 0)
            return QStringLiteral("Greska kod izmene grupe u tabeli ppgrupavpc!");
        scope.commit();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

std::int64_t countGroupRows(db::DbContext& cx, const char* table, const QString& group)
{
    // A null or non-numeric count is read as 0.
    return fb::toInt(db::selectValue(cx, "COUNT(*)", table, ofGroup(group))).value_or(0);
}

bool setAssetsTaxGroup(db::DbContext& cx, const QString& group, const fb::Value& taxGroup)
{
    // Any non-negative result counts as success, including zero assets updated.
    return db::updateValue(cx, "AMGPID", taxGroup, "OS", ofGroup(group)) >= 0;
}

QString writeGroupMargin(db::DbContext& cx, const QString& group, const fb::Value& margin, bool onlyZero)
{
    // Positional parameters: the margin takes slot 0, and params fill slots 1 and up in the order
    // their ? marks are appended. With onlyZero and a goods range: "WHERE GRUPAID = ? AND (MARZA =
    // 0 OR MARZA IS NULL) AND ROBAID BETWEEN ? AND ?", where the group, from and to go to slots 1,
    // 2 and 3.
    std::string where = "GRUPAID = ?";
    std::vector<fb::Value> params{fb::Value{group.toStdString()}};
    if (onlyZero)
        where += " AND (MARZA = 0 OR MARZA IS NULL)";
    // Only the first range of kind "robaid" is applied; other kinds are ignored.
    for (const auto& r : cx.ranges.ranges()) {
        if (r.kind == "robaid") {
            where += " AND ROBAID BETWEEN ? AND ?";
            params.emplace_back(r.from);
            params.emplace_back(r.to);
            break;
        }
    }
    try {
        db::WriteScope scope(cx.db.work());
        fb::Statement st(scope.transaction(), "UPDATE ROBA SET MARZA = ? WHERE " + where);
        st.setAt(0, margin);
        for (std::size_t i = 0; i < params.size(); ++i)
            st.setAt(i + 1, params[i]);
        st.execute();
        scope.commit();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

}  // namespace os::assets
