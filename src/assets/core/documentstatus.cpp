/*
 * Reads and writes the DOKSTATUS rows of one document, identified by kind and number, through the
 * caller's transaction, which the caller commits.
 */
#include "assets/core/documentstatus.h"

#include "fb/statement.h"
#include "fb/value.h"

namespace os::assets {

int statusRightsObject(int kind, std::int64_t statusId)
{
    // For example, kind 208 and status 4 give 200000 + 208000 + 4 = 408004. Ids stay distinct per
    // kind only while statusId is below 1000.
    return 200000 + 1000 * kind + static_cast<int>(statusId);
}

int addMissingStatuses(fb::Transaction& tr, int kind, std::int64_t number, std::int64_t userId)
{
    fb::Statement defined(tr, "SELECT STATUSID, DEFZAPID, DEFVALUE FROM STATUSDOK WHERE VRDOK = :VD "
                              "AND STATUSID NOT IN (SELECT STATUSID FROM DOKSTATUS WHERE VRDOK = :VD AND BRDOK = :BD)");
    defined.set("VD", std::int64_t{kind}).set("BD", number);
    // The missing statuses are read in full and the cursor closed before any row is inserted.
    defined.open();
    struct Missing {
        fb::Value id, zapid, value;
    };
    std::vector<Missing> missing;
    while (defined.fetch()) {
        fb::Value zapid = defined.value("DEFZAPID");
        // A default user of -1 stands for the current user. A NULL or non-numeric value counts as
        // 0 and is kept as read.
        if (fb::toInt(zapid).value_or(0) == -1)
            zapid = userId;
        missing.push_back({defined.value("STATUSID"), zapid, defined.value("DEFVALUE")});
    }
    defined.close();
    fb::Statement ins(tr, "INSERT INTO DOKSTATUS (VRDOK, BRDOK, STATUSID, ZAPID, STATUS) "
                          "VALUES (:VD, :BD, :SID, :ZAPID, :STATUS)");
    for (const Missing& m : missing) {
        ins.set("VD", std::int64_t{kind}).set("BD", number).set("SID", m.id);
        ins.set("ZAPID", m.zapid).set("STATUS", m.value);
        ins.execute();
    }
    // A document that already has every defined status gets nothing and returns 0.
    return static_cast<int>(missing.size());
}

void deleteStatuses(fb::Transaction& tr, int kind, std::int64_t number, const std::vector<std::int64_t>& statusIds)
{
    // The NOT EXISTS clause makes a system status, or an id the document lacks, delete nothing,
    // without an error.
    fb::Statement del(tr, "DELETE FROM DOKSTATUS D WHERE D.VRDOK = :VD AND D.BRDOK = :BD AND D.STATUSID = :SID "
                          "AND NOT EXISTS (SELECT 1 FROM STATUSDOK S WHERE S.VRDOK = D.VRDOK "
                          "AND S.STATUSID = D.STATUSID AND S.SYS = 1)");
    for (std::int64_t sid : statusIds) {
        del.set("VD", std::int64_t{kind}).set("BD", number).set("SID", sid);
        del.execute();
    }
}

}  // namespace os::assets
