#pragma once

#include <optional>
#include <string>

#include "admin/installation.h"
#include "db/connections.h"
#include "db/dbcontext.h"
#include "db/loginstate.h"
#include "db/numbering.h"
#include "db/rights.h"

namespace os::cli {

// Who logs in and where; the password source is chosen by the caller.
struct BatchLoginOptions {
    std::string user;
    std::string password;
    std::optional<int> aliasId;  // the first alias when not given
};

// Prints the shared functions' messages on stderr.
class StderrMessages : public db::MessageSink {
public:
    void error(const std::string& text) override;
    void warning(const std::string& text) override;
    void information(const std::string& text) override;
};

// A batch login: the configuration database (embedded: under the
// administrator; server: under the person's own account), the chosen
// working database under the person's own server account, the
// logged-in state and the person's rights, as the client has them after
// its login. Throws AdminError when the login is refused.
class BatchSession {
public:
    BatchSession(const admin::Installation& installation, const BatchLoginOptions& options);
    ~BatchSession();
    BatchSession(const BatchSession&) = delete;
    BatchSession& operator=(const BatchSession&) = delete;

    db::DbContext& context() { return cx_; }
    fb::Attachment& work() { return connections_.work().attachment(); }
    const db::LoginState& login() const { return login_; }

private:
    db::Connections connections_;
    db::LoginState login_;
    db::Rights rights_;
    db::NumberRanges ranges_;
    StderrMessages messages_;
    db::DbContext cx_;
};

// The person's own password changed (also the initial one, which a batch
// login otherwise refuses). Throws AdminError.
void changeBatchPassword(const admin::Installation& installation, const BatchLoginOptions& options,
                         const std::string& newPassword);

}  // namespace os::cli
