/*
 * Each Connection holds an optional attachment with two optional transactions: a long-lived read
 * transaction started by connect(), and a write transaction started on demand by write() and ended
 * by commit() or rollback(). WriteScope wraps write() and commits or rolls back only a transaction
 * it found inactive, so nested scopes join the outer change. Connections pairs the configuration
 * and working connections.
 */
#include "db/connections.h"

#include "fb/error.h"

namespace os::db {

Connection::~Connection()
{
    disconnect();
}

void Connection::setDatabase(std::string database)
{
    params_.database = std::move(database);
}

void Connection::setCredentials(const Credentials& credentials)
{
    params_.user = credentials.user;
    params_.password = credentials.password;
    params_.role = credentials.role;
}

Credentials Connection::credentials() const
{
    return {params_.user, params_.password, params_.role};
}

void Connection::connect()
{
    // Connecting twice keeps the existing attachment even if the database or credentials were
    // changed since; reconnect() is the way to switch them.
    if (att_)
        return;
    if (params_.database.empty())
        throw fb::Error("Nije zadata baza podataka");
    att_.emplace(fb::Attachment::attach(params_));
    // When the read transaction cannot start, the attachment is dropped too, so a failed connect()
    // leaves connected() false.
    try {
        read_.emplace(*att_, fb::TxMode::Read);
    } catch (...) {
        att_.reset();
        throw;
    }
}

void Connection::reconnect(const Credentials& credentials)
{
    // Disconnect first, because connect() returns at once while still attached.
    disconnect();
    setCredentials(credentials);
    connect();
}

void Connection::disconnect() noexcept
{
    // An unfinished change is not committed behind the user's back.
    write_.reset();
    if (read_) {
        try {
            if (read_->active())
                read_->commit();
        } catch (...) {
            // Closing: a read transaction has nothing to keep.
        }
        read_.reset();
    }
    if (att_) {
        try {
            att_->detach();
        } catch (...) {
            // Closing: the server drops a lost attachment itself.
        }
        att_.reset();
    }
}

bool Connection::ping() noexcept
{
    return att_ && att_->ping();
}

fb::Attachment& Connection::attachment()
{
    if (!att_)
        throw fb::Error("Baza podataka nije povezana: " + params_.database);
    return *att_;
}

fb::Transaction& Connection::read()
{
    fb::Attachment& att = attachment();
    if (!read_ || !read_->active())
        read_.emplace(att, fb::TxMode::Read);
    return *read_;
}

fb::Transaction& Connection::write()
{
    fb::Attachment& att = attachment();
    if (!write_ || !write_->active())
        write_.emplace(att, fb::TxMode::Write);
    return *write_;
}

bool Connection::writeActive() const
{
    return write_ && write_->active();
}

void Connection::commit()
{
    if (writeActive())
        write_->commit();
    // Reset even when nothing was active, so writeActive() is false afterwards.
    write_.reset();
}

void Connection::rollback() noexcept
{
    // The transaction's destructor rolls back and swallows errors.
    write_.reset();
}

fb::Transaction& Connection::current()
{
    return writeActive() ? *write_ : read();
}

WriteScope::WriteScope(Connection& connection) : connection_(connection)
{
    // Decided before write(), which would make the transaction active and hide who started it.
    owned_ = !connection_.writeActive();
    connection_.write();
}

WriteScope::~WriteScope()
{
    // An owned scope left without commit(), for example by an exception, rolls back the whole
    // write transaction.
    if (owned_ && !done_)
        connection_.rollback();
}

void WriteScope::commit()
{
    // A borrowed transaction is left to its owner; done_ is set either way, so a second commit()
    // or the destructor does nothing.
    if (owned_ && !done_)
        connection_.commit();
    done_ = true;
}

void Connections::connectConfig(const std::string& database, const Credentials& admin)
{
    config_.disconnect();
    config_.setDatabase(database);
    config_.setCredentials(admin);
    config_.connect();
}

void Connections::selectAlias(const std::string& aliasName, const std::string& path)
{
    // Only closes and re-targets the working connection; it connects again only through
    // connectWork() or reconnectWork().
    work_.disconnect();
    work_.setDatabase(path);
    aliasName_ = aliasName;
}

void Connections::disconnectAll() noexcept
{
    work_.disconnect();
    config_.disconnect();
}

}  // namespace os::db
