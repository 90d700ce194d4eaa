/*
 * Starts a Firebird transaction on an attachment with a parameter block chosen by the mode, and
 * owns the handle until commit, rollback or destruction. Moves hand the handle over and null it in
 * the source, so only one object ever rolls it back. After commit or rollback the handle is null,
 * and later calls either throw or do nothing.
 */
#include "fb/transaction.h"

#include <ibase.h>

#include <vector>

#include "fb/client.h"

namespace os::fb {

namespace {

// Read and Write both use read committed with record versions and no waiting, and differ only in
// read or write access; Snapshot uses concurrency isolation and waits on lock conflicts.
std::vector<unsigned char> tpbFor(TxMode mode)
{
    switch (mode) {
    case TxMode::Read:
        return {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed, isc_tpb_rec_version, isc_tpb_nowait};
    case TxMode::Write:
        return {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed, isc_tpb_rec_version, isc_tpb_nowait};
    case TxMode::Snapshot:
        return {isc_tpb_version3, isc_tpb_write, isc_tpb_concurrency, isc_tpb_wait};
    }
    // A mode outside the three cases gives an empty parameter block.
    return {};
}

}  // namespace

Transaction::Transaction(Attachment& attachment, TxMode mode) : att_(&attachment), mode_(mode)
{
    if (!attachment.valid())
        throw Error("Baza nije otvorena");
    const auto tpb = tpbFor(mode);
    tra_ = call([&](StatusWrapper* st) {
        return attachment.raw()->startTransaction(st, static_cast<unsigned>(tpb.size()), tpb.data());
    });
}

Transaction::Transaction(Transaction&& other) noexcept : att_(other.att_), tra_(other.tra_), mode_(other.mode_)
{
    other.tra_ = nullptr;
}

Transaction& Transaction::operator=(Transaction&& other) noexcept
{
    if (this != &other) {
        // Any transaction this object still holds is rolled back before it takes the other's, so
        // an uncommitted handle is never dropped.
        rollbackQuietly();
        att_ = other.att_;
        tra_ = other.tra_;
        mode_ = other.mode_;
        other.tra_ = nullptr;
    }
    return *this;
}

Transaction::~Transaction()
{
    rollbackQuietly();
}

void Transaction::rollbackQuietly() noexcept
{
    if (!tra_)
        return;
    try {
        // This runs from the destructor and move assignment, so errors are swallowed; if rollback
        // fails, the handle is released instead of being kept.
        call([&](StatusWrapper* st) { tra_->rollback(st); });
    } catch (...) {
        tra_->release();
    }
    tra_ = nullptr;
}

void Transaction::commit()
{
    if (!tra_)
        throw Error("Transakcija nije aktivna");
    call([&](StatusWrapper* st) { tra_->commit(st); });
    // With the handle null, active() turns false and the destructor does nothing more.
    tra_ = nullptr;
}

void Transaction::commitRetaining()
{
    if (!tra_)
        throw Error("Transakcija nije aktivna");
    // The handle is kept, so the object stays active for further work.
    call([&](StatusWrapper* st) { tra_->commitRetaining(st); });
}

void Transaction::rollback()
{
    // Rolling back an inactive transaction is a no-op, while commit on one throws.
    if (!tra_)
        return;
    call([&](StatusWrapper* st) { tra_->rollback(st); });
    tra_ = nullptr;
}

}  // namespace os::fb
