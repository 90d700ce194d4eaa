/*
 * Maintains per-kind document settings that are tied to rights and statuses. It covers rights
 * objects in PRAVA for warehouse and status privileges, user grants in PRAVAZAP, statuses on
 * documents, the POPDV row order, and which controls the kind editor offers. Right object ids are
 * computed from the kind plus a warehouse or status id, and both the object row and the grants are
 * keyed by module and that id. Bulk grant changes end by posting one PRAVAZAP_UPDATE_ event per
 * affected user. Functions that take a DbContext open and commit their own write scopes, while
 * those that take a Transaction write into the caller's.
 */
#include "registers/core/documentkinds.h"

#include <QStringList>

#include <algorithm>
#include <initializer_list>
#include <stdexcept>

#include "db/connections.h"
#include "db/dbfunctions.h"
#include <QtGlobal>
#include "fb/statement.h"

namespace os::registers {

namespace {

bool among(int kind, std::initializer_list<int> kinds)
{
    // A linear search of the listed kinds.
    return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

QString textOf(const fb::Value& v)
{
    return QString::fromStdString(fb::toText(v).value_or(""));
}

QString kindName(fb::Transaction& tr, int kind)
{
    const auto v = fb::selectValue(tr, "SELECT NAZIVDOK FROM VRSTADOK WHERE VRDOK = :VRDOK", {{"VRDOK", std::int64_t{kind}}});
    // An unknown kind yields an empty name.
    return v ? textOf(*v) : QString();
}

bool rightObjectExists(fb::Transaction& tr, int module, int object)
{
    return fb::selectValue(tr, "SELECT 1 FROM PRAVA WHERE MODULID = :MODULID AND OBJEKATID = :OBJ",
                           {{"MODULID", std::int64_t{module}}, {"OBJ", std::int64_t{object}}})
        .has_value();
}

}  // namespace

int warehouseRightObject(int kind, int warehouse)
{
    // Example: kind 11 and warehouse 3 give 110000 + 3 + 160000 = 270003.
    return kind * 10000 + warehouse + 160000;
}

int statusRightObject(int kind, int statusId)
{
    // Example: kind 11 and status 2 give 11000 + 2 + 200000 = 211002.
    return kind * 1000 + statusId + 200000;
}

QString warehouseRightName(int kind, const QString& nazivDok, int warehouse, const QString& warehouseName)
{
    // Callers cut the result to 150 characters before storing it.
    return QStringLiteral("dp| Dokument [%1] - %2, rad as magacinom [%3] - %4 /V/")
        .arg(kind)
        .arg(nazivDok)
        .arg(warehouse)
        .arg(warehouseName);
}

QString statusRightName(const QString& nazivDok, const QString& statusName)
{
    return QStringLiteral("Status dokumenta: ") + nazivDok + QStringLiteral(": ") + statusName +
           QStringLiteral(" /I/M/D/)");
}

void ensureWarehouseRightObject(fb::Transaction& tr, int module, int kind, int warehouse)
{
    const int object = warehouseRightObject(kind, warehouse);
    // An existing object is left as it is, and its name is not refreshed.
    if (rightObjectExists(tr, module, object))
        return;
    const auto w = fb::selectValue(tr, "SELECT NAZIV FROM MAGACIN WHERE MAGACINID = :ID", {{"ID", std::int64_t{warehouse}}});
    const QString name = warehouseRightName(kind, kindName(tr, kind), warehouse, w ? textOf(*w) : QString());
    try {
        fb::Statement(tr, "INSERT INTO PRAVA (MODULID, OBJEKATID, NAZIV, V, I, M, D, P) "
                          "VALUES (:MODULID, :OBJ, :NAZIV, 0, :I, :M, -1, -1)")
            .set("MODULID", std::int64_t{module})
            .set("OBJ", std::int64_t{object})
            .set("NAZIV", name.left(150).toStdString())
            .set("I", std::int64_t{kind})
            .set("M", std::int64_t{warehouse})
            .execute();
    } catch (const std::exception& e) {
        // The object's name is prefixed so that the user sees which privilege failed.
        throw std::runtime_error(
            (QStringLiteral("Greška prilikom definisanja nove privilegije: ") + name).toStdString() + "\n\r" + e.what());
    }
}

StatusPrivilege statusPrivilegeChange(fb::Transaction& tr, int module, int kind, int statusId, bool privileged)
{
    // Create when the privilege is wanted but has no object, Remove when an object exists but is
    // no longer wanted, otherwise Keep.
    const bool exists = rightObjectExists(tr, module, statusRightObject(kind, statusId));
    if (privileged && !exists)
        return StatusPrivilege::Create;
    if (!privileged && exists)
        return StatusPrivilege::Remove;
    return StatusPrivilege::Keep;
}

void applyStatusPrivilege(fb::Transaction& tr, int module, int kind, int statusId, StatusPrivilege change,
                          const QString& nazivDok, const QString& statusName)
{
    const std::int64_t object = statusRightObject(kind, statusId);
    if (change == StatusPrivilege::Create) {
        fb::Statement(tr, "INSERT INTO PRAVA (MODULID, OBJEKATID, NAZIV, V, I, M, D, P) "
                          "VALUES (:MODULID, :OBJ, :NAZIV, 0, 0, 0, 0, 0)")
            .set("MODULID", std::int64_t{module})
            .set("OBJ", object)
            .set("NAZIV", statusRightName(nazivDok, statusName).left(150).toStdString())
            .execute();
    } else if (change == StatusPrivilege::Remove) {
        // Grants are deleted before their object row, in the caller's transaction.
        for (const char* sql : {"DELETE FROM PRAVAZAP WHERE MODULID = :MODULID AND OBJEKATID = :OBJ",
                                "DELETE FROM PRAVA WHERE MODULID = :MODULID AND OBJEKATID = :OBJ"})
            fb::Statement(tr, sql).set("MODULID", std::int64_t{module}).set("OBJ", object).execute();
    }
}

void notifyRightsChanged(db::DbContext& cx, const std::vector<int>& users)
{
    // One event per id; an id listed twice is posted twice.
    for (const int id : users)
        db::postEvent(cx, "PRAVAZAP_UPDATE_" + std::to_string(id));
}

BulkOutcome addAllWarehouseRights(db::DbContext& cx, int module, int kind, const std::vector<Employee>& employees,
                                  const std::function<bool(const Employee&)>& step)
{
    BulkOutcome out;
    struct Warehouse {
        int id;
        bool retail;
    };
    std::vector<Warehouse> warehouses;
    bool retailKind = false;
    // The kind's VRSTA and all warehouses are read before any write, in the current transaction.
    try {
        auto& tr = cx.db.work().current();
        const auto k = fb::selectValue(tr, "SELECT VRSTA FROM VRSTADOK WHERE VRDOK = :VRDOK", {{"VRDOK", std::int64_t{kind}}});
        // A kind with VRSTA 2 is retail, and grants go only to warehouses whose own retail flag
        // matches.
        retailKind = k && fb::toInt(*k).value_or(0) == 2;
        fb::Statement w(tr, "SELECT MAGACINID, VRSTA FROM MAGACIN ORDER BY MAGACINID");
        w.open();
        while (w.fetch())
            warehouses.push_back({int(fb::toInt(w.value(0)).value_or(0)), fb::toInt(w.value(1)).value_or(0) == 2});
    } catch (const std::exception& e) {
        out.error = QString::fromUtf8(e.what());
        return out;
    }
    std::vector<int> users;
    for (const Employee& e : employees) {
        // A false from step stops the loop, and that employee is neither granted nor notified.
        if (step && !step(e))
            break;
        // Recorded before any grant, so the employee is notified even if a later grant fails.
        users.push_back(e.id);
        for (const Warehouse& w : warehouses) {
            if (w.retail != retailKind)
                continue;
            try {
                // Each grant has its own transaction, so earlier grants stay committed when a
                // later one fails.
                db::WriteScope scope(cx.db.work());
                auto& tr = scope.transaction();
                const std::int64_t object = warehouseRightObject(kind, w.id);
                // An existing grant is skipped without a commit and is not counted.
                if (fb::selectValue(tr, "SELECT 1 FROM PRAVAZAP WHERE MODULID = :MODULID AND ZAPID = :ZAPID AND "
                                        "OBJEKATID = :OBJ",
                                    {{"MODULID", std::int64_t{module}}, {"ZAPID", std::int64_t{e.id}}, {"OBJ", object}}))
                    continue;
                fb::Statement(tr, "INSERT INTO PRAVAZAP (MODULID, OBJEKATID, ZAPID, V, I, M, D, P) "
                                  "VALUES (:MODULID, :OBJ, :ZAPID, 0, :I, :M, -1, -1)")
                    .set("MODULID", std::int64_t{module})
                    .set("OBJ", object)
                    .set("ZAPID", std::int64_t{e.id})
                    .set("I", std::int64_t{kind})
                    .set("M", std::int64_t{w.id})
                    .execute();
                // Runs after the grant insert, in the same transaction, so a grant and its object
                // are committed together.
                ensureWarehouseRightObject(tr, module, kind, w.id);
                scope.commit();
                ++out.added;
            } catch (const std::exception& ex) {
                out.error = QString::fromUtf8(ex.what());
                // On the first failure, the users handled so far are notified and the function
                // stops.
                notifyRightsChanged(cx, users);
                return out;
            }
        }
    }
    notifyRightsChanged(cx, users);
    return out;
}

QString deleteAllWarehouseRights(db::DbContext& cx, int module, int kind, const std::vector<Employee>& employees)
{
    // Removes, for this module and kind, the rows with D = -1 and P = -1: the shape that the
    // warehouse-grant inserts write.
    const char* where = " WHERE MODULID = :MODULID AND I = :I AND D = -1 AND P = -1";
    QString error;
    try {
        db::WriteScope scope(cx.db.work());
        auto& tr = scope.transaction();
        try {
            fb::Statement(tr, std::string("DELETE FROM PRAVAZAP") + where)
                .set("MODULID", std::int64_t{module})
                .set("I", std::int64_t{kind})
                .execute();
        } catch (const std::exception&) {
            // Returning inside the scope skips the commit, so nothing is deleted.
            return QStringLiteral("Greška prilikom brisanja prava po magacinu!");
        }
        try {
            fb::Statement(tr, std::string("DELETE FROM PRAVA") + where)
                .set("MODULID", std::int64_t{module})
                .set("I", std::int64_t{kind})
                .execute();
        } catch (const std::exception&) {
            return QStringLiteral("Greška prilikom brisanja prava po magacinu iz šifarnika prava!");
        }
        scope.commit();
    } catch (const std::exception& e) {
        return QStringLiteral("Greška prilikom brisanja prava po magacinu!\n\r") + QString::fromUtf8(e.what());
    }
    std::vector<int> users;
    for (const Employee& e : employees)
        users.push_back(e.id);
    // Every given employee is notified, whether or not they had grants.
    notifyRightsChanged(cx, users);
    return error;
}

KindControls kindControls(int kind)
{
    KindControls c;
    // Each flag and caption depends only on the kind number; no database is read.
    c.vaziEnabled = among(kind, {1, 2, 3, 11, 12, 16, 18, 21, 22, 25, 26, 29, 30});
    c.dateChecksEnabled = !among(kind, {18, 19, 25, 26});
    c.datumVuzEnabled = among(kind, {1, 2, 6, 11, 12, 13, 14, 17, 22, 23, 27, 28, 29, 39, 40, 42});
    c.svimagaciniEnabled = among(kind, {4, 9, 13, 14, 15, 22, 29, 32, 34, 35, 36, 39, 40, 41, 42});
    c.obavezanKontoVisible = among(kind, {4, 6, 9, 13, 17, 28, 32, 37, 39, 40});
    // Kinds 4, 9 and 32 get the reservation caption, 13 reference prices and 37 the payment sum.
    // Every other kind gets the account caption.
    c.obavezanKontoCaption = among(kind, {4, 9, 32}) ? QStringLiteral("Novi dokument rezervise robu")
                             : kind == 13           ? QStringLiteral("Unos referentnih cena")
                             : kind == 37 ? QStringLiteral("Generisati sumu 'nevirmanskih uplata'")
                                          : QStringLiteral("Obavezan unos konta pre zakljucavanja dokumenta");
    c.periodVisible = among(kind, {15, 32, 34, 35, 165, 992, 993});
    // Kinds 992, 993 and 165 get their own four options. The other visible kinds (15, 32 and 34)
    // get the two price choices.
    if (kind == 992 || kind == 993) {
        c.periodCaption = QStringLiteral("Trebovanja/Kalkulacije...");
        c.periodItems = {QStringLiteral("se generisu iz naloga za proizvodju"),
                         QStringLiteral("se formiraju rucno i kolicine mogu da prevazidju zadate"),
                         QStringLiteral("se formiraju rucno i kolicine ne mogu da prevazidju zadate"),
                         QStringLiteral("se formiraju internim otpremnicama")};
    } else if (kind == 165) {
        c.periodCaption = QStringLiteral("Repromaterijal se razduzuje...");
        c.periodItems = {QStringLiteral("generisanjem racuna"),
                         QStringLiteral("trebovanjem cije kolicine mogu da prevazidju zadate"),
                         QStringLiteral("trebovanjem cije kolicine ne mogu da prevazidju zadate"),
                         QStringLiteral("internim otpremnicama")};
    } else if (c.periodVisible) {
        c.periodCaption = QStringLiteral("Cena ne dokumentu je");
        c.periodItems = {QStringLiteral("cena iz magacina"), QStringLiteral("cena za kupca")};
    }
    c.bezNuleCaption = kind == 90   ? QStringLiteral("Obavezan unos konta")
                       : kind == 10 ? QStringLiteral("Generise se na zakljucavanje ulaznog dokumenta")
                                    : QStringLiteral("Ne prikazuje se roba koje nema na stanju");
    // Kind 10 keeps the default empty caption.
    if (kind == 90)
        c.dupliranjeIntBrCaption = QStringLiteral("Obavezan unos tekuceg racuna");
    else if (kind != 10)
        c.dupliranjeIntBrCaption = QStringLiteral("Zabranjeno dupliranje internog broja");
    c.duplicateItemsEnabled = !among(kind, {45, 46});
    if (kind == 165)
        c.lockOnlyCaption = QStringLiteral("Specijalan tretman SB broja");
    return c;
}

}  // namespace os::registers

namespace os::registers {

namespace {

// Each call runs in its own transaction. A failure is logged with qWarning and returns false, with
// nothing committed.
bool runOne(db::DbContext& cx, const char* sql, const std::vector<std::pair<const char*, std::int64_t>>& values)
{
    try {
        db::WriteScope scope(cx.db.work());
        fb::Statement st(scope.transaction(), sql);
        for (const auto& [name, v] : values)
            st.set(name, v);
        st.execute();
        scope.commit();
        return true;
    } catch (const std::exception& e) {
        qWarning("document statuses: %s", e.what());
        return false;
    }
}

}  // namespace

bool addStatusToAllDocuments(db::DbContext& cx, int kind, int statusId, int user)
{
    // Adds one DOKSTATUS row, holding the status's DEFVALUE, for each document of the kind that
    // lacks it, so running it again adds nothing. A status not defined for the kind joins no rows
    // and still returns true.
    return runOne(cx,
                  "INSERT INTO DOKSTATUS (VRDOK, BRDOK, STATUSID, ZAPID, STATUS) "
                  "SELECT D.VRDOK, D.BRDOK, S.STATUSID, :ZAPID, S.DEFVALUE FROM DOKUMENT D "
                  "JOIN STATUSDOK S ON S.VRDOK = D.VRDOK AND S.STATUSID = :STATUSID "
                  "WHERE D.VRDOK = :VRDOK AND NOT EXISTS (SELECT 1 FROM DOKSTATUS X WHERE X.VRDOK = D.VRDOK "
                  "AND X.BRDOK = D.BRDOK AND X.STATUSID = S.STATUSID)",
                  {{"ZAPID", user}, {"STATUSID", statusId}, {"VRDOK", kind}});
}

bool deleteStatusFromAllDocuments(db::DbContext& cx, int kind, int statusId)
{
    return runOne(cx, "DELETE FROM DOKSTATUS WHERE VRDOK = :VRDOK AND STATUSID = :STATUSID",
                  {{"VRDOK", kind}, {"STATUSID", statusId}});
}

int documentsWithStatus(fb::Transaction& tr, int kind, int statusId)
{
    const auto v = fb::selectValue(tr, "SELECT COUNT(*) FROM DOKSTATUS WHERE VRDOK = :VRDOK AND STATUSID = :STATUSID",
                                   {{"VRDOK", std::int64_t{kind}}, {"STATUSID", std::int64_t{statusId}}});
    // With no result the count is 0.
    return v ? int(fb::toInt(*v).value_or(0)) : 0;
}

bool kindHasInvalidDocuments(fb::Transaction& tr, int kind)
{
    // True if at least one document of the kind has LINKED equal to the literal shown.
    return fb::selectValue(tr, "SELECT FIRST 1 1 FROM DOKUMENT WHERE VRDOK = :VRDOK AND LINKED = '9999999999'",
                           {{"VRDOK", std::int64_t{kind}}})
        .has_value();
}

int internalNumberLength(fb::Transaction& tr, int kind)
{
    // Sums the lengths of the number's parts, leaving out rows with INBRID 0.
    const auto v = fb::selectValue(tr,
                                   "SELECT SUM(DUZINA) FROM VRDOKINTBROJ WHERE VRDOK = :VRDOK AND INBRID <> 0",
                                   {{"VRDOK", std::int64_t{kind}}});
    return v ? int(fb::toInt(*v).value_or(0)) : 0;
}

int specialPrintValue(int defId, int id)
{
    // Example: defId 3 and id 45 give 30045.
    return defId * 10000 + id;
}

bool specialPrintValueMatches(int defId, std::optional<std::int64_t> value)
{
    // Compares decimal prefixes: defId 3 and value 30045 match, because "30045" starts with "3".
    // Zero, negative or absent values fail, as does a defId outside 1 to 9.
    if (!value || *value <= 0 || defId < 1 || defId > 9)
        return false;
    return QString::number(*value).startsWith(QString::number(defId));
}

QString withPaymentMethod(const QString& ids, int nuid)
{
    // Example: "1, 2" with 5 gives "1, 2, 5", and blank ids give "5". Duplicates are not checked.
    return ids.trimmed().isEmpty() ? QString::number(nuid) : ids + QStringLiteral(", ") + QString::number(nuid);
}

// Swaps REDOSLED between the row and the row at its position plus step. A NULL REDOSLED counts as
// 0.
bool movePopdvRow(db::DbContext& cx, int kind, const QString& popdvBroj, int step)
{
    try {
        db::WriteScope scope(cx.db.work());
        fb::Transaction& tr = scope.transaction();
        const std::vector<std::pair<std::string, fb::Value>> key = {{"VRDOK", std::int64_t{kind}},
                                                                   {"BROJ", popdvBroj.toStdString()}};
        const auto current =
            fb::selectValue(tr, "SELECT COALESCE(REDOSLED, 0) FROM VRDOK_VUZ WHERE VRDOK = :VRDOK AND POPDVBROJ = :BROJ",
                            key);
        // An unknown row returns false without a commit.
        if (!current)
            return false;
        const std::int64_t from = fb::toInt(*current).value_or(0);
        const std::int64_t to = from + step;
        // The neighbour is looked up before the move, so it is not the moved row.
        const auto other = fb::selectValue(
            tr, "SELECT FIRST 1 POPDVBROJ FROM VRDOK_VUZ WHERE VRDOK = :VRDOK AND COALESCE(REDOSLED, 0) = :R",
            {{"VRDOK", std::int64_t{kind}}, {"R", to}});
        fb::Statement move(tr, "UPDATE VRDOK_VUZ SET REDOSLED = :R WHERE VRDOK = :VRDOK AND POPDVBROJ = :BROJ");
        move.set("R", to).set("VRDOK", std::int64_t{kind}).set("BROJ", popdvBroj.toStdString());
        move.execute();
        // With no row at the target position only the moved row changes. For example, moving from
        // 2 by -1 when no row is at 1 just sets the row to 1. FIRST 1 picks one row if several
        // share the target.
        if (other) {
            fb::Statement back(tr, "UPDATE VRDOK_VUZ SET REDOSLED = :R WHERE VRDOK = :VRDOK AND POPDVBROJ = :BROJ");
            back.set("R", from).set("VRDOK", std::int64_t{kind}).set("BROJ", *other);
            back.execute();
        }
        scope.commit();
        return true;
    } catch (const std::exception& e) {
        qWarning("POPDV order: %s", e.what());
        return false;
    }
}

}  // namespace os::registers
