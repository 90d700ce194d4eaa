/*
 * Opens, creates and closes Firebird database connections. buildDpb() turns ConnectParams into a
 * connection parameter block through the library's builder, and attach() and create() hand that
 * block to the dispatcher. The resulting Attachment owns the connection pointer until detach,
 * drop, a move or destruction clears it. Every library call goes through call(), so failures
 * surface as fb::Error.
 */
#include "fb/attachment.h"

#include <ibase.h>

#include "fb/client.h"
#include "fb/transaction.h"

namespace os::fb {

namespace {

// "host:path" or "host/port:path"; a local file or alias has no host.
bool remote(const std::string& database)
{
    // The colon must sit past index 1: in "C:\db.fdb" it is at 1, so the path is local, while in
    // "srv:/db.fdb" it is at 3, so the path is remote.
    const auto colon = database.find(':');
    // "C:\..." is a drive letter, not a host.
    return colon != std::string::npos && colon > 1;
}

std::vector<unsigned char> buildDpb(const ConnectParams& p, bool creating, int pageSize)
{
    return call([&](StatusWrapper* st) {
        Firebird::IXpbBuilder* b = util()->getXpbBuilder(st, Firebird::IXpbBuilder::DPB, nullptr, 0);
        // The guard disposes the builder even when an insert throws; the buffer is copied into the
        // vector before that, because the buffer belongs to the builder.
        struct Guard {
            Firebird::IXpbBuilder* b;
            ~Guard() { b->dispose(); }
        } g{b};
        if (!p.user.empty())
            b->insertString(st, isc_dpb_user_name, p.user.c_str());
        if (!p.password.empty())
            b->insertString(st, isc_dpb_password, p.password.c_str());
        if (!p.role.empty())
            b->insertString(st, isc_dpb_sql_role_name, p.role.c_str());
        // Charset and dialect 3 are always set, while an empty user, password or role is left out.
        b->insertString(st, isc_dpb_lc_ctype, p.charset.c_str());
        b->insertInt(st, isc_dpb_sql_dialect, 3);
        // Passwords and data never cross the network in clear: a server
        // that will not encrypt the connection is refused.
        if (remote(p.database))
            b->insertString(st, isc_dpb_config, "WireCrypt = Required");
        if (p.forcedWrites)
            b->insertInt(st, isc_dpb_force_write, *p.forcedWrites ? 1 : 0);
        // Page size and the database's default character set are added only when a new database is
        // created.
        if (creating) {
            b->insertInt(st, isc_dpb_page_size, pageSize);
            b->insertString(st, isc_dpb_set_db_charset, p.charset.c_str());
        }
        const unsigned char* buf = b->getBuffer(st);
        return std::vector<unsigned char>(buf, buf + b->getBufferLength(st));
    });
}

}  // namespace

Attachment::Attachment(Firebird::IAttachment* att, ConnectParams params) : att_(att), params_(std::move(params)) {}

Attachment Attachment::attach(const ConnectParams& params)
{
    const auto dpb = buildDpb(params, false, 0);
    auto* att = call([&](StatusWrapper* st) {
        return provider()->attachDatabase(st, params.database.c_str(), static_cast<unsigned>(dpb.size()), dpb.data());
    });
    return Attachment(att, params);
}

Attachment Attachment::create(const ConnectParams& params, int pageSize)
{
    const auto dpb = buildDpb(params, true, pageSize);
    auto* att = call([&](StatusWrapper* st) {
        return provider()->createDatabase(st, params.database.c_str(), static_cast<unsigned>(dpb.size()), dpb.data());
    });
    return Attachment(att, params);
}

Attachment::Attachment(Attachment&& other) noexcept : att_(other.att_), params_(std::move(other.params_))
{
    // Nulling the source leaves exactly one object that will detach the connection.
    other.att_ = nullptr;
}

Attachment& Attachment::operator=(Attachment&& other) noexcept
{
    if (this != &other) {
        // Any connection held before the assignment is detached first.
        release();
        att_ = other.att_;
        params_ = std::move(other.params_);
        other.att_ = nullptr;
    }
    return *this;
}

Attachment::~Attachment()
{
    release();
}

void Attachment::release() noexcept
{
    if (!att_)
        return;
    // A failed detach is swallowed here, so the destructor never throws.
    try {
        call([&](StatusWrapper* st) { att_->detach(st); });
        att_ = nullptr;
    } catch (...) {
        // A lost connection cannot be detached cleanly; drop our reference.
        att_->release();
        att_ = nullptr;
    }
}

void Attachment::detach()
{
    if (!att_)
        return;
    // Unlike release(), a failure here throws and leaves att_ set, so the destructor tries again
    // later.
    call([&](StatusWrapper* st) { att_->detach(st); });
    att_ = nullptr;
}

void Attachment::drop()
{
    if (!att_)
        throw Error("Baza nije otvorena");
    call([&](StatusWrapper* st) { att_->dropDatabase(st); });
    att_ = nullptr;
}

bool Attachment::ping() noexcept
{
    if (!att_)
        return false;
    // Any failure reports false, not only a lost connection.
    try {
        call([&](StatusWrapper* st) { att_->ping(st); });
        return true;
    } catch (...) {
        return false;
    }
}

Transaction Attachment::start(TxMode mode)
{
    return Transaction(*this, mode);
}

void Attachment::executeImmediate(const std::string& sql, TxMode mode)
{
    // The statement runs as dialect 3 in its own transaction, which is committed only after
    // execute returns.
    Transaction tr(*this, mode);
    call([&](StatusWrapper* st) {
        att_->execute(st, tr.raw(), static_cast<unsigned>(sql.size()), sql.c_str(), 3, nullptr, nullptr, nullptr,
                      nullptr);
    });
    tr.commit();
}

}  // namespace os::fb
