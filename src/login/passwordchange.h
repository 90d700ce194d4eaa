#pragma once

#include <string>

#include "db/connections.h"

namespace os::login {

// What a change of one's own login password came to. The windows show the
// message of each; the forced change at the first login calls the same.
enum class PasswordChangeOutcome {
    Changed,
    NewRequired,   // the new password is empty
    OldWrong,      // the previous password is not the person's
    NotConfirmed,  // the new password and its confirmation differ
    Failed,        // the database refused the change
};

struct PasswordChangeRequest {
    int userId = -1;
    int module = 0;
    std::string oldPassword;  // as typed; compared trimmed
    std::string newPassword;
    std::string confirmation;
};

// True when the connection string names a database server ("host:path",
// "host/port:path"): the persons' passwords are then their server accounts'.
bool onServer(const std::string& connection);

// Changes the person's login password of a module. Embedded installations:
// the hash in ZAPMODUL.LOZINKA, written over `config`. Server installations:
// the person attaches to the configuration database under their own account
// (ZAPOSLENI.KORISNIK) with the previous password, so the server judges it,
// and sets the new one there (changeOwnPassword). Never throws; a failure's
// text is logged.
PasswordChangeOutcome changePassword(db::Connection& config, const PasswordChangeRequest& request);

// The message the windows show for an outcome.
std::string passwordChangeMessage(PasswordChangeOutcome outcome);

}  // namespace os::login
