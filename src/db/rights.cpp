/*
 * Keeps the loaded rights and answers rights checks. loadRights finds whose rows apply, the user's
 * or the group's, in the configuration database. It reads that subject's PRAVAZAP rows for this
 * module from the working database into a map keyed by object and stores it in cx.rights. hasRight
 * and the check functions consult only that cached map, so database changes count only after the
 * next loadRights. The ForKind variants and canEditOthers turn a document kind into an object
 * number.
 */
#include "db/rights.h"

#include <exception>

#include "fb/statement.h"

namespace os::db {

void Rights::setLoaded(int subject, std::map<int, RightRow> rows)
{
    // setLoaded, setFailed and clear each reset all four members, so no state keeps a subject or
    // rows from an earlier load.
    state_ = State::Loaded;
    subject_ = subject;
    failure_.clear();
    rows_ = std::move(rows);
}

void Rights::setFailed(std::string why)
{
    state_ = State::Failed;
    subject_ = -1;
    failure_ = std::move(why);
    rows_.clear();
}

void Rights::clear()
{
    state_ = State::NotLoaded;
    subject_ = -1;
    failure_.clear();
    rows_.clear();
}

std::optional<RightRow> Rights::find(int object) const
{
    auto it = rows_.find(object);
    if (it == rows_.end())
        return std::nullopt;
    return it->second;
}

bool Rights::grants(const RightRow& row, char letter)
{
    switch (letter) {
    case 'V':
        // Only a flag of exactly 1 grants; 0, NULL read as 0 and any other value do not.
        return row.v == 1;
    case 'I':
        return row.i == 1;
    case 'M':
        return row.m == 1;
    case 'D':
        return row.d == 1;
    case 'P':
        return row.p == 1;
    default:
        return false;
    }
}

namespace {

int flag(const fb::Statement& st, const char* column)
{
    return static_cast<int>(fb::toInt(st.value(column)).value_or(0));
}

}  // namespace

bool loadRights(DbContext& cx)
{
    // The previous rows are dropped before reading, so rights of an earlier load are never mixed
    // with the new ones.
    cx.rights.clear();
    try {
        int subject = cx.login.userId;
        {
            fb::Statement st(cx.db.config().current(),
                             "select grupaid from zaposleni "
                             "where zapid = :ZAPID and grupaid <> -1 and prava_grupe = 1");
            st.set("ZAPID", std::int64_t{cx.login.userId});
            st.open();
            if (st.fetch()) {
                const auto group = fb::toInt(st.value(std::size_t{0})).value_or(0);
                // A group of 0 or NULL (read as 0) keeps the user's own ZAPID; the query already
                // excludes -1.
                if (group != 0)
                    subject = static_cast<int>(group);
            }
        }
        std::map<int, RightRow> rows;
        fb::Statement st(cx.db.work().current(),
                         "select objekatid, v, i, m, d, p from pravazap "
                         "where modulid = :MID and zapid = :ZID");
        st.set("MID", std::int64_t{cx.login.moduleNumber}).set("ZID", std::int64_t{subject});
        st.open();
        while (st.fetch()) {
            const int object = static_cast<int>(fb::toInt(st.value("OBJEKATID")).value_or(0));
            // If an OBJEKATID repeats, the row fetched last replaces the earlier one.
            rows[object] = RightRow{flag(st, "V"), flag(st, "I"), flag(st, "M"), flag(st, "D"), flag(st, "P")};
        }
        cx.rights.setLoaded(subject, std::move(rows));
        return true;
    } catch (const std::exception& e) {
        cx.rights.setFailed(e.what());
        cx.messages.error(std::string("Greska pri ucitavanju prava korisnika!\r\n") + e.what());
        return false;
    }
}

bool hasRight(const DbContext& cx, int object, char letter, bool strict)
{
    if (!cx.db.get(Db::Work).connected())
        return false;
    if (cx.rights.state() != Rights::State::Loaded)
        return false;
    const auto row = cx.rights.find(object);
    // Without a row the object is unrestricted unless strict is asked for.
    if (!row)
        return !strict;
    return Rights::grants(*row, letter);
}

bool checkRight(DbContext& cx, int object, char letter, std::string_view message, bool strict)
{
    if (hasRight(cx, object, letter, strict))
        return true;
    std::string text(message.empty() ? kRefusalMessage : message);
    // For object 80203 the shown text ends in "\n\r[80203]".
    text += "\n\r[" + std::to_string(object) + "]";
    cx.messages.error(text);
    return false;
}

bool checkRightForKind(DbContext& cx, int kind, char letter, std::string_view message, int base)
{
    // Kind 3 with base RightsBase::kDocuments checks object 80003, never strictly.
    return checkRight(cx, base + kind, letter, message, false);
}

bool checkRightSilentForKind(const DbContext& cx, int kind, char letter, int base)
{
    return hasRight(cx, base + kind, letter, false);
}

bool canEditOthers(const DbContext& cx, int userId, int kind)
{
    // The user's own documents pass without any rights lookup, even when rights are not loaded.
    if (userId == cx.login.userId)
        return true;
    return hasRight(cx, RightsBase::kOthersDocuments + kind, 'M', false);
}

}  // namespace os::db
