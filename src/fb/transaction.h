/*
 * Declares a move-only owner of one Firebird transaction handle, where active() tells whether the
 * handle is still held.
 */
#pragma once

#include "fb/attachment.h"

namespace Firebird {
class ITransaction;
}

namespace os::fb {

// A transaction that rolls back in its destructor unless it was committed.
class Transaction {
public:
    Transaction(Attachment& attachment, TxMode mode);
    Transaction(Transaction&& other) noexcept;
    Transaction& operator=(Transaction&& other) noexcept;
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    ~Transaction();

    void commit();
    void commitRetaining();
    void rollback();
    bool active() const { return tra_ != nullptr; }
    TxMode mode() const { return mode_; }

    Attachment& attachment() const { return *att_; }
    Firebird::ITransaction* raw() const { return tra_; }

private:
    void rollbackQuietly() noexcept;

    // A pointer, not a reference, so that move assignment can rebind it; attachment() dereferences
    // it, so the attachment must outlive the transaction.
    Attachment* att_;
    Firebird::ITransaction* tra_ = nullptr;
    TxMode mode_;
};

}  // namespace os::fb
