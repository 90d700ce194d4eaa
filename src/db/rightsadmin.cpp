/*
 * Changes the PRAVAZAP rows of a rights subject, a person or group given by module, id and branch,
 * and announces the change. Most operations go through run, which executes one statement in its
 * own write scope on the working database and commits it. giveObjectTo and readdressSyncRows run
 * several statements in one scope committed at the end. The catalogue PRAVA supplies default flags
 * and object names that carry the allowed letters. Lists of persons are read from the
 * configuration database, and notifyRightsChanged posts one event per affected person.
 */
#include "db/rightsadmin.h"

#include <QString>
#include <QStringList>

#include "db/dbfunctions.h"
#include "fb/statement.h"

namespace os::db {

namespace {

using I64 = std::int64_t;

// The rows of the subject this branch may change.
constexpr const char* kOwnRows = " AND ((EKSPID = 0) OR (EKSPID = :B))";

// The catalogue's or another's rows the subject lacks.
constexpr const char* kMissing =
    " AND NOT EXISTS (SELECT * FROM PRAVAZAP X WHERE X.MODULID = :M AND X.ZAPID = :Z"
    " AND X.OBJEKATID = P.OBJEKATID)";

// Parameters are bound by name from the pairs; commit is reached only after execute returns, and
// exceptions pass to the caller.
void run(DbContext& cx, const std::string& sql, const std::vector<std::pair<std::string, fb::Value>>& values)
{
    WriteScope w(cx.db.work());
    fb::Statement st(w.transaction(), sql);
    for (const auto& [name, value] : values)
        st.set(name, value);
    st.execute();
    w.commit();
}

// Flags are stored as 0 or 1, the only value Rights::grants accepts as granting.
I64 flag(bool on) { return on ? 1 : 0; }

}  // namespace

bool letterAllowed(std::string_view objectName, char letter)
{
    // A catalogue name such as "Dokument /V/M/" contains "/V/" and "/M/", so V and M are allowed
    // and I, D and P are not.
    const std::string marker{'/', letter, '/'};
    return objectName.find(marker) != std::string_view::npos;
}

bool RightFlags::get(char letter) const
{
    switch (letter) {
    case 'V': return v;
    case 'I': return i;
    case 'M': return m;
    case 'D': return d;
    case 'P': return p;
    }
    return false;
}

void deleteOwnRights(DbContext& cx, const RightsSubject& s)
{
    // Only rows of branch 0 or the subject's branch are removed; rows made by other branches stay.
    run(cx, std::string("DELETE FROM PRAVAZAP WHERE MODULID = :M AND ZAPID = :Z") + kOwnRows,
        {{"M", I64{s.module}}, {"Z", I64{s.id}}, {"B", I64{s.branch}}});
}

void addDefaultRights(DbContext& cx, const RightsSubject& s)
{
    // Every catalogue object of the module that the subject lacks gets a row with the catalogue's
    // flags, NULL becoming 0, tagged with the subject's branch. The NOT EXISTS check looks at rows
    // of any branch, so a repeated call adds nothing.
    run(cx,
        std::string("INSERT INTO PRAVAZAP (MODULID, OBJEKATID, ZAPID, V, I, M, D, P, EKSPID) "
                    "SELECT P.MODULID, P.OBJEKATID, :Z, COALESCE(P.V, 0), COALESCE(P.I, 0), COALESCE(P.M, 0), "
                    "COALESCE(P.D, 0), COALESCE(P.P, 0), :B FROM PRAVA P WHERE P.MODULID = :M") +
            kMissing,
        {{"M", I64{s.module}}, {"Z", I64{s.id}}, {"B", I64{s.branch}}});
}

void denyAll(DbContext& cx, const RightsSubject& s)
{
    // The rows stay with all flags 0, so the objects remain restricted; a missing row would be
    // allowed by a non-strict hasRight.
    run(cx, std::string("UPDATE PRAVAZAP SET V = 0, I = 0, M = 0, D = 0, P = 0 WHERE MODULID = :M AND ZAPID = :Z") +
                kOwnRows,
        {{"M", I64{s.module}}, {"Z", I64{s.id}}, {"B", I64{s.branch}}});
}

void allowViewAll(DbContext& cx, const RightsSubject& s)
{
    // Only rows whose catalogue name allows V are raised to V = 1; rows of other branches are left
    // alone.
    run(cx,
        std::string("UPDATE PRAVAZAP Z SET V = 1 WHERE Z.MODULID = :M AND Z.ZAPID = :Z AND Z.V = 0"
                    " AND ((Z.EKSPID = 0) OR (Z.EKSPID = :B)) AND EXISTS (SELECT * FROM PRAVA P"
                    " WHERE P.MODULID = Z.MODULID AND P.OBJEKATID = Z.OBJEKATID AND P.NAZIV CONTAINING '/V/')"),
        {{"M", I64{s.module}}, {"Z", I64{s.id}}, {"B", I64{s.branch}}});
}

void copyRightsFrom(DbContext& cx, const RightsSubject& s, int from)
{
    // Only objects the subject lacks are copied from subject from; rows the subject already has
    // keep their own flags.
    run(cx,
        std::string("INSERT INTO PRAVAZAP (MODULID, OBJEKATID, ZAPID, V, I, M, D, P, EKSPID) "
                    "SELECT P.MODULID, P.OBJEKATID, :Z, P.V, P.I, P.M, P.D, P.P, :B FROM PRAVAZAP P "
                    "WHERE P.MODULID = :M AND P.ZAPID = :F") +
            kMissing,
        {{"M", I64{s.module}}, {"Z", I64{s.id}}, {"B", I64{s.branch}}, {"F", I64{from}}});
}

void addCatalogueObject(DbContext& cx, const RightsSubject& s, int object)
{
    // Nothing is inserted when the object is not in the catalogue for the module or the subject
    // already has a row for it.
    run(cx,
        std::string("INSERT INTO PRAVAZAP (MODULID, OBJEKATID, ZAPID, V, I, M, D, P, EKSPID) "
                    "SELECT P.MODULID, P.OBJEKATID, :Z, COALESCE(P.V, 0), COALESCE(P.I, 0), COALESCE(P.M, 0), "
                    "COALESCE(P.D, 0), COALESCE(P.P, 0), :B FROM PRAVA P WHERE P.MODULID = :M AND P.OBJEKATID = :O") +
            kMissing,
        {{"M", I64{s.module}}, {"Z", I64{s.id}}, {"B", I64{s.branch}}, {"O", I64{object}}});
}

bool hasObject(DbContext& cx, const RightsSubject& s, int object)
{
    fb::Statement st(cx.db.work().current(),
                     "SELECT COUNT(*) AS N FROM PRAVAZAP WHERE MODULID = :M AND ZAPID = :Z AND OBJEKATID = :O");
    st.set("M", I64{s.module}).set("Z", I64{s.id}).set("O", I64{object});
    st.open();
    // The count covers rows of every branch.
    return st.fetch() && st.getInt("N").value_or(0) > 0;
}

bool addObject(DbContext& cx, const RightsSubject& s, int object, const RightFlags& f)
{
    // An existing row is never overwritten: the call returns false without writing.
    if (hasObject(cx, s, object))
        return false;
    run(cx,
        "INSERT INTO PRAVAZAP (MODULID, OBJEKATID, ZAPID, V, I, M, D, P, EKSPID) "
        "VALUES (:M, :O, :Z, :V, :I, :MM, :D, :P, :B)",
        {{"M", I64{s.module}}, {"O", I64{object}}, {"Z", I64{s.id}}, {"V", flag(f.v)}, {"I", flag(f.i)},
         {"MM", flag(f.m)}, {"D", flag(f.d)}, {"P", flag(f.p)}, {"B", I64{s.branch}}});
    return true;
}

std::vector<std::string> giveObjectToAll(DbContext& cx, const RightsSubject& s, int object, const RightFlags& f)
{
    std::vector<int> others;
    {
        // Persons with GRUPA 2 and the subject itself are left out of the list.
        fb::Statement st(cx.db.config().read(), "SELECT ZAPID FROM ZAPOSLENI WHERE GRUPA <> 2 ORDER BY NAZIV");
        st.open();
        while (st.fetch())
            if (const int id = static_cast<int>(st.getInt("ZAPID").value_or(-1)); id != s.id)
                others.push_back(id);
    }
    // This removes the object's rows of every other ZAPID in the module, of any branch, and
    // commits before the inserts below. Each insert then runs on its own: a failure is recorded
    // and the loop goes on, and the rows already inserted stay.
    run(cx, "DELETE FROM PRAVAZAP WHERE MODULID = :M AND ZAPID <> :Z AND OBJEKATID = :O",
        {{"M", I64{s.module}}, {"Z", I64{s.id}}, {"O", I64{object}}});
    std::vector<std::string> failures;
    for (int id : others) {
        try {
            run(cx,
                "INSERT INTO PRAVAZAP (ZAPID, MODULID, OBJEKATID, V, I, M, D, P, EKSPID) "
                "VALUES (:Z, :M, :O, :V, :I, :MM, :D, :P, :B)",
                {{"Z", I64{id}}, {"M", I64{s.module}}, {"O", I64{object}}, {"V", flag(f.v)}, {"I", flag(f.i)},
                 {"MM", flag(f.m)}, {"D", flag(f.d)}, {"P", flag(f.p)}, {"B", I64{s.branch}}});
        } catch (const std::exception& e) {
            failures.emplace_back(e.what());
        }
    }
    return failures;
}

void giveObjectTo(DbContext& cx, const RightsSubject& s, int object, int target)
{
    WriteScope w(cx.db.work());
    // The target's row for the object (branch 0 or own branch) is replaced by a copy of the
    // subject's flags in one transaction, tagged with the subject's branch; a subject without that
    // row leaves the target with none.
    fb::Statement(w.transaction(), std::string("DELETE FROM PRAVAZAP WHERE MODULID = :M AND ZAPID = :T AND "
                                               "OBJEKATID = :O") + kOwnRows)
        .set("M", I64{s.module})
        .set("T", I64{target})
        .set("O", I64{object})
        .set("B", I64{s.branch})
        .execute();
    fb::Statement(w.transaction(), "INSERT INTO PRAVAZAP (MODULID, OBJEKATID, ZAPID, V, I, M, D, P, EKSPID) "
                                   "SELECT MODULID, OBJEKATID, :T, V, I, M, D, P, :B FROM PRAVAZAP "
                                   "WHERE MODULID = :M AND ZAPID = :Z AND OBJEKATID = :O")
        .set("M", I64{s.module})
        .set("T", I64{target})
        .set("Z", I64{s.id})
        .set("O", I64{object})
        .set("B", I64{s.branch})
        .execute();
    w.commit();
}

void deleteObjectEverywhere(DbContext& cx, const RightsSubject& s, int object)
{
    // Every subject's rows for the object are removed, but only those of branch 0 or the given
    // branch.
    run(cx, std::string("DELETE FROM PRAVAZAP WHERE MODULID = :M AND OBJEKATID = :O") + kOwnRows,
        {{"M", I64{s.module}}, {"O", I64{object}}, {"B", I64{s.branch}}});
}

std::vector<int> affectedUsers(DbContext& cx, int id, bool group)
{
    // A person affects only themselves. A group affects its members with GRUPA 0 whose GRUPAID is
    // the group, and not the group's own id.
    if (!group)
        return {id};
    std::vector<int> ids;
    fb::Statement st(cx.db.config().read(), "SELECT ZAPID FROM ZAPOSLENI WHERE GRUPA = 0 AND GRUPAID = :G");
    st.set("G", I64{id});
    st.open();
    while (st.fetch())
        ids.push_back(static_cast<int>(st.getInt("ZAPID").value_or(-1)));
    return ids;
}

bool notifyRightsChanged(DbContext& cx, int id, bool group)
{
    bool all = true;
    for (int user : affectedUsers(cx, id, group))
        all = postEvent(cx, "PRAVAZAP_UPDATE_" + std::to_string(user)) == 0 && all;
    return all;
}

int branchWarehouse(DbContext& cx, int branch)
{
    // Branch 0 has no warehouse. Otherwise the highest MAGACINID of the branch is taken, and NULL
    // or 0 also gives -1.
    if (branch == 0)
        return -1;
    fb::Statement st(cx.db.work().current(), "SELECT MAX(MAGACINID) AS W FROM MAGACIN WHERE EKSPID = :E");
    st.set("E", I64{branch});
    st.open();
    const auto w = st.fetch() ? st.getInt("W") : std::nullopt;
    return w && *w != 0 ? static_cast<int>(*w) : -1;
}

// Queued SINHRO changes of PRAVAZAP from the branch that have no warehouse yet (MAGACINID -1) and
// concern the person are handled here. Each one is deleted when an identical row already carries a
// warehouse; otherwise it is given the warehouse.
void readdressSyncRows(DbContext& cx, int branch, int person, int warehouse)
{
    struct Row {
        I64 id = 0;
        QString keys;
        QString oldValues;
        QString newValues;
    };
    // Whether the person stands at ZAPID's place among the key values.
    const auto holdsPerson = [person](const QString& fields, const QString& values) {
        // Field names lose spaces and are upper-cased before splitting on ';'. Keys "modulid;
        // zapid; objekatid" with values "2;15;80003" put ZAPID at position 1, so the row concerns
        // person 15.
        const QStringList f = QString(fields).remove(QLatin1Char(' ')).toUpper().split(QLatin1Char(';'));
        const QStringList v = values.split(QLatin1Char(';'));
        const auto at = f.indexOf(QStringLiteral("ZAPID"));
        return at >= 0 && at < v.size() && v[at].trimmed() == QString::number(person);
    };
    WriteScope w(cx.db.work());
    // Matching rows are gathered first and the select ends with its block, before any update or
    // delete runs in the same transaction.
    std::vector<Row> rows;
    {
        fb::Statement st(w.transaction(), "SELECT SINHROID, KEY_FIELDS, OLD_KEY_VALUES, NEW_KEY_VALUES FROM SINHRO "
                                          "WHERE IZ_EXPID = :B AND TABLE_NAME = 'PRAVAZAP' AND TRANSID = 0 "
                                          "AND MAGACINID = -1");
        st.set("B", I64{branch});
        st.open();
        while (st.fetch()) {
            Row r;
            r.id = st.getInt("SINHROID").value_or(0);
            r.keys = QString::fromStdString(st.getText("KEY_FIELDS").value_or(""));
            r.oldValues = QString::fromStdString(st.getText("OLD_KEY_VALUES").value_or(""));
            r.newValues = QString::fromStdString(st.getText("NEW_KEY_VALUES").value_or(""));
            // The new key values are used, or the old ones when there are no new values.
            if (holdsPerson(r.keys, r.newValues.isEmpty() ? r.oldValues : r.newValues))
                rows.push_back(r);
        }
    }
    for (const Row& r : rows) {
        fb::Statement twin(w.transaction(),
                           "SELECT COUNT(*) AS N FROM SINHRO WHERE SINHROID <> :ID AND TABLE_NAME = 'PRAVAZAP' "
                           "AND TRANSID = 0 AND MAGACINID <> -1 AND KEY_FIELDS IS NOT DISTINCT FROM :K "
                           "AND OLD_KEY_VALUES IS NOT DISTINCT FROM :O AND NEW_KEY_VALUES IS NOT DISTINCT FROM :N");
        // Empty text is bound as NULL so IS NOT DISTINCT FROM also matches NULL columns; because
        // NULLs were read as empty strings, an empty column and NULL are treated alike.
        const auto text = [](const QString& t) { return t.isEmpty() ? fb::Value{} : fb::Value{t.toStdString()}; };
        twin.set("ID", r.id).set("K", text(r.keys)).set("O", text(r.oldValues)).set("N", text(r.newValues));
        twin.open();
        const bool addressed = twin.fetch() && twin.getInt("N").value_or(0) > 0;
        if (addressed) {
            fb::Statement(w.transaction(), "DELETE FROM SINHRO WHERE SINHROID = :ID").set("ID", r.id).execute();
        } else {
            fb::Statement(w.transaction(), "UPDATE SINHRO SET MAGACINID = :W WHERE SINHROID = :ID")
                .set("ID", r.id)
                .set("W", I64{warehouse})
                .execute();
        }
    }
    // All deletes and updates are committed together.
    w.commit();
}

}  // namespace os::db
