/*
 * Works out the next inventory number for the new-number modes. It reads the numeric maximum of IB
 * over the whole table, a group or a subgroup, then adds one and pads the result.
 */
#include "assets/core/inventorynumber.h"

#include <limits>

#include "fb/error.h"
#include "fb/statement.h"

namespace os::assets {

NewIbMode newIbModeFromParameter(std::int64_t value)
{
    // Unknown parameter values fall back to Never.
    switch (value) {
    case 1: return NewIbMode::Any;
    case 2: return NewIbMode::ByGroup;
    case 3: return NewIbMode::BySubgroup;
    default: return NewIbMode::Never;
    }
}

InventoryNumberError::InventoryNumberError() : std::runtime_error(kNextIbFailed.toStdString()) {}

std::string padInventoryNumber(std::int64_t n, int width)
{
    std::string s = std::to_string(n);
    // For example, 42 with width 5 gives "00042". Numbers already as wide or wider are left as
    // they are.
    if (width > 0 && static_cast<int>(s.size()) < width)
        s.insert(0, static_cast<std::size_t>(width) - s.size(), '0');
    return s;
}

std::optional<std::string> nextInventoryNumber(fb::Transaction& tr, NewIbMode mode, int padding,
                                               const std::optional<std::string>& group,
                                               std::optional<int> subgroup)
{
    // The cast fails on a number that is not one, which is the error the user sees.
    std::string sql = "SELECT MAX(CAST(IB AS BIGINT)) FROM OS";
    // Never, or a group or subgroup mode without its key, returns nullopt before any query runs.
    switch (mode) {
    case NewIbMode::Never:
        return std::nullopt;
    case NewIbMode::Any:
        break;
    case NewIbMode::ByGroup:
        if (!group)
            return std::nullopt;
        sql += " WHERE GRUPAID = :GRUPAID";
        break;
    case NewIbMode::BySubgroup:
        if (!group || !subgroup)
            return std::nullopt;
        sql += " WHERE GRUPAID = :GRUPAID AND PODGRUPA = :PODGRUPA";
        break;
    }
    std::int64_t highest = 0;
    // Any database error, including a failed cast of a non-numeric IB, is reported as
    // InventoryNumberError.
    try {
        fb::Statement st(tr, sql);
        if (mode != NewIbMode::Any)
            st.set("GRUPAID", *group);
        if (mode == NewIbMode::BySubgroup)
            st.set("PODGRUPA", std::int64_t{*subgroup});
        st.open();
        if (st.fetch())
            highest = fb::toInt(st.row()[0]).value_or(0);
        st.close();
    } catch (const fb::Error&) {
        throw InventoryNumberError();
    }
    // Adding one to the largest 64-bit value would overflow, so it is refused.
    if (highest == std::numeric_limits<std::int64_t>::max())
        throw InventoryNumberError();
    return padInventoryNumber(highest + 1, padding);
}

}  // namespace os::assets
