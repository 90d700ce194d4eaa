#pragma once

#include <memory>
#include <optional>
#include <string>

#include "fb/error.h"

namespace Firebird {
class IAttachment;
}

namespace os::fb {

class Transaction;

// Where and as whom to connect. A database without a host ("/path/x.fdb",
// "ALIAS") is opened by the embedded engine; "host[/port]:path-or-alias" goes
// through the network.
struct ConnectParams {
    std::string database;
    std::string user = "SYSDBA";
    std::string password;
    std::string role;
    std::string charset = "UTF8";
    // Sets the database's forced writes (a lasting property); unset leaves it.
    std::optional<bool> forcedWrites;
};

enum class TxMode {
    Read,       // read only, read committed, record version, no wait
    Write,      // read/write, read committed, record version, no wait
    Snapshot,   // read/write, concurrency, wait: schema changes and batch work
};

// One connection to one database. Move-only; detaches in its destructor.
class Attachment {
public:
    static Attachment attach(const ConnectParams& params);
    static Attachment create(const ConnectParams& params, int pageSize = 8192);

    Attachment(Attachment&& other) noexcept;
    Attachment& operator=(Attachment&& other) noexcept;
    Attachment(const Attachment&) = delete;
    Attachment& operator=(const Attachment&) = delete;
    ~Attachment();

    bool valid() const { return att_ != nullptr; }
    void detach();
    // Drops the database file; the attachment is gone afterwards.
    void drop();
    // False when the connection no longer answers.
    bool ping() noexcept;

    Transaction start(TxMode mode = TxMode::Write);

    // Runs one statement without parameters in its own transaction and
    // commits it (schema scripts, grants).
    void executeImmediate(const std::string& sql, TxMode mode = TxMode::Snapshot);

    const ConnectParams& params() const { return params_; }
    Firebird::IAttachment* raw() const { return att_; }

private:
    Attachment(Firebird::IAttachment* att, ConnectParams params);
    void release() noexcept;

    Firebird::IAttachment* att_ = nullptr;
    ConnectParams params_;
};

}  // namespace os::fb
