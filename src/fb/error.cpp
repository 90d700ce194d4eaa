/*
 * Builds fb::Error from a Firebird status: the formatted message text, the SQLSTATE and every gds
 * code in the error vector, which has() and the classification predicates search.
 */
#include "fb/error.h"

#include <firebird/Interface.h>
#include <ibase.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "fb/client.h"

namespace os::fb {

namespace {

// The vector is a run of (kind, value) pairs ended by isc_arg_end, except that a cstring argument
// takes three slots (kind, length, pointer); only gds-kind values are collected, in order.
std::vector<long> codesOf(const intptr_t* v)
{
    std::vector<long> codes;
    while (v && *v != isc_arg_end) {
        const intptr_t kind = *v++;
        if (kind == isc_arg_cstring) {
            v += 2;  // length, pointer
            continue;
        }
        const intptr_t value = *v++;
        if (kind == isc_arg_gds)
            codes.push_back(static_cast<long>(value));
    }
    return codes;
}

}  // namespace

Error::Error(const std::string& message, long gdsCode, std::string sqlState)
    : std::runtime_error(message), gdsCode_(gdsCode), sqlState_(std::move(sqlState))
{
    // A zero code adds nothing, so has(0) is false for an error built from a plain message.
    if (gdsCode_)
        allCodes_.push_back(gdsCode_);
}

Error Error::fromStatus(const Firebird::IStatus* status)
{
    auto* st = const_cast<Firebird::IStatus*>(status);
    std::array<char, 4096> text{};
    // One byte is held back, so the zero-filled array always ends the text.
    master()->getUtilInterface()->formatStatus(text.data(), static_cast<unsigned>(text.size() - 1), st);

    char state[8] = {0};
    const intptr_t* vec = st->getErrors();
    // fb_sqlstate writes five characters and a terminator; strnlen caps the copy at five.
    fb_sqlstate(state, reinterpret_cast<const ISC_STATUS*>(vec));

    auto codes = codesOf(vec);
    // The first gds code becomes gdsCode(), and the full list replaces the one-element list the
    // constructor made.
    Error e(std::string(text.data()), codes.empty() ? 0 : codes.front(), std::string(state, strnlen(state, 5)));
    e.allCodes_ = std::move(codes);
    return e;
}

bool Error::has(long code) const
{
    return std::find(allCodes_.begin(), allCodes_.end(), code) != allCodes_.end();
}

bool Error::isUniqueViolation() const
{
    return has(isc_unique_key_violation) || has(isc_no_dup);
}

bool Error::isLockConflict() const
{
    return has(isc_lock_conflict) || has(isc_update_conflict) || has(isc_deadlock);
}

bool Error::isForeignKeyViolation() const
{
    return has(isc_foreign_key);
}

bool Error::isConnectionLost() const
{
    return has(isc_network_error) || has(isc_net_read_err) || has(isc_net_write_err) ||
           has(isc_lost_db_connection) || has(isc_conn_lost) || has(isc_att_shutdown) || has(isc_shutdown);
}

}  // namespace os::fb
