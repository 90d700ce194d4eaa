#pragma once

#include <optional>
#include <string>

#include "fb/attachment.h"
#include "fb/transaction.h"

namespace os::db {

// Which of the program's two databases a function works on.
enum class Db {
    Config,  // the installation's configuration database
    Work,    // the working database chosen at login
};

// The account a connection is made under.
struct Credentials {
    std::string user = "SYSDBA";
    std::string password;
    std::string role;
};

// One database of the running program: the attachment, its long-lived read
// transaction (read only, read committed, record version, no wait) and the
// write transaction that is started and committed around each change.
// Not movable: transactions point at the attachment.
class Connection {
public:
    Connection() = default;
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Connection string used by the next connect(): a file path or alias for
    // the embedded engine, "host[/port]:path-or-alias" for a server.
    void setDatabase(std::string database);
    const std::string& database() const { return params_.database; }
    void setCredentials(const Credentials& credentials);
    Credentials credentials() const;

    // Attaches with the database and credentials set and starts the read
    // transaction. Throws fb::Error; the connection stays closed then.
    void connect();
    // Ends both transactions (an unfinished change is rolled back),
    // detaches and attaches anew under the given account.
    void reconnect(const Credentials& credentials);
    // Ends both transactions and detaches; never throws.
    void disconnect() noexcept;
    bool connected() const { return att_.has_value(); }
    // False when not connected or the server no longer answers.
    bool ping() noexcept;

    // Throws fb::Error when not connected.
    fb::Attachment& attachment();

    // The read transaction; started again when something ended it.
    fb::Transaction& read();

    // The write transaction: started when it is not active.
    fb::Transaction& write();
    bool writeActive() const;
    // Commits the write transaction when it is active.
    void commit();
    // Rolls the write transaction back when it is active; never throws.
    void rollback() noexcept;

    // The transaction reads go through by default: the write transaction
    // while a change is under way (it sees its own rows), else the read one.
    fb::Transaction& current();

private:
    fb::ConnectParams params_;
    std::optional<fb::Attachment> att_;
    std::optional<fb::Transaction> read_;
    std::optional<fb::Transaction> write_;
};

// Runs one change in the connection's write transaction. When no write
// transaction was active, the scope starts it, commit() commits it and
// leaving without commit() rolls it back. A transaction that was already
// active belongs to whoever started it: the scope neither commits nor rolls
// it back, so several changes can form one unit.
class WriteScope {
public:
    explicit WriteScope(Connection& connection);
    ~WriteScope();
    WriteScope(const WriteScope&) = delete;
    WriteScope& operator=(const WriteScope&) = delete;

    fb::Transaction& transaction() { return connection_.write(); }
    void commit();

private:
    Connection& connection_;
    bool owned_ = false;
    bool done_ = false;
};

// The two connections of the running program and the working database
// (alias) chosen at login.
class Connections {
public:
    Connection& config() { return config_; }
    Connection& work() { return work_; }
    Connection& get(Db which) { return which == Db::Config ? config_ : work_; }
    const Connection& get(Db which) const { return which == Db::Config ? config_ : work_; }

    // The configuration database, under the administrator account.
    void connectConfig(const std::string& database, const Credentials& admin);

    // Chooses the working database of an alias: a connected working database
    // is closed first; the credentials of the previous login are kept.
    void selectAlias(const std::string& aliasName, const std::string& path);
    const std::string& aliasName() const { return aliasName_; }
    const std::string& aliasPath() const { return work_.database(); }

    // Connects the working database under the credentials it has.
    void connectWork() { work_.connect(); }
    // The working database again, under a person's own server account.
    void reconnectWork(const Credentials& credentials) { work_.reconnect(credentials); }

    void disconnectAll() noexcept;

private:
    // The working database is declared last so that it closes first.
    Connection config_;
    Connection work_;
    std::string aliasName_;
};

}  // namespace os::db
