#pragma once

#include <atomic>
#include <thread>

namespace os::admin {

// SIGTERM and SIGINT for a long-running command: both are blocked in every
// thread (those started later inherit it) and taken by one waiting thread,
// which sets the flag. So no other handler (the database client library
// installs its own, which shuts the engine down under running work) sees
// them, and the service ends its work orderly. Create it before anything
// starts threads.
class StopSignals {
public:
    StopSignals();
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    const std::atomic<bool>& flag() const { return stop_; }

private:
    std::atomic<bool> stop_ = false;
    std::thread waiter_;
};

}  // namespace os::admin
