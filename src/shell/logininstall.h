#pragma once

namespace os::db {
class DataModule;
}

namespace os::shell {

class LoginFlow;

// Hooks the backup supervision and the version check into a login: the
// backup check after the person's own connection, the version check
// against the installation's version server (or its file share) after it.
void installLoginChecks(LoginFlow& flow, db::DataModule& dm);

}  // namespace os::shell
