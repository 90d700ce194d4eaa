#pragma once

#include "db/dataset.h"

namespace os::db {

// Takes the after-scroll hook off a dataset for the life of the object, so
// that a search moving the cursor does not refresh dependent views for every
// row it passes; the end puts the hook back and, when there was one, runs it
// once.
class AfterScrollPause {
public:
    explicit AfterScrollPause(Dataset& dataset);
    ~AfterScrollPause();
    AfterScrollPause(const AfterScrollPause&) = delete;
    AfterScrollPause& operator=(const AfterScrollPause&) = delete;
    // Puts the hook back now; errors of the hook reach the caller.
    void finish(bool runOnce = true);

private:
    Dataset* dataset_;
    Dataset::HookList hook_;
    bool done_ = false;
};

}  // namespace os::db
