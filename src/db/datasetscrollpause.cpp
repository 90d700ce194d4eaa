#include "db/datasetscrollpause.h"

#include <QtGlobal>

#include <exception>

namespace os::db {

AfterScrollPause::AfterScrollPause(Dataset& dataset) : dataset_(&dataset), hook_(dataset.detachAfterScroll()) {}

AfterScrollPause::~AfterScrollPause()
{
    if (done_)
        return;
    try {
        finish(true);
    } catch (const std::exception& e) {
        // A destructor cannot pass it on; the hook's own errors are its business.
        qWarning("after-scroll hook failed: %s", e.what());
    }
}

void AfterScrollPause::finish(bool runOnce)
{
    if (done_)
        return;
    done_ = true;
    dataset_->attachAfterScroll(std::move(hook_), runOnce);
}

}  // namespace os::db
