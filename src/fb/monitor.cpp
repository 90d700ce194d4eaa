/*
 * Lists the database's non-system attachments (MON$SYSTEM_FLAG = 0) from the monitoring table, one
 * AttachedUser per row, in attachment-id order.
 */
#include "fb/monitor.h"

#include "fb/statement.h"

namespace os::fb {

std::vector<AttachedUser> attachedUsers(Transaction& tr)
{
    Statement st(tr,
                 "SELECT MON$ATTACHMENT_ID, TRIM(MON$USER) AS U, TRIM(MON$ROLE) AS R, MON$REMOTE_ADDRESS, "
                 "MON$REMOTE_PROCESS, MON$TIMESTAMP FROM MON$ATTACHMENTS WHERE MON$SYSTEM_FLAG = 0 "
                 "ORDER BY MON$ATTACHMENT_ID");
    std::vector<AttachedUser> users;
    st.open();
    while (st.fetch()) {
        AttachedUser u;
        // std::size_t{0} picks the index overload of value, since a bare 0 could also convert to
        // the name overload; a NULL column becomes 0, "" or a default Timestamp.
        u.attachmentId = toInt(st.value(std::size_t{0})).value_or(0);
        u.user = toText(st.value(1)).value_or("");
        u.role = toText(st.value(2)).value_or("");
        u.remoteAddress = toText(st.value(3)).value_or("");
        u.remoteProcess = toText(st.value(4)).value_or("");
        u.since = toTimestamp(st.value(5)).value_or(Timestamp{});
        users.push_back(std::move(u));
    }
    return users;
}

}  // namespace os::fb
