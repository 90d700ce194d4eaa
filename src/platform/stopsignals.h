#pragma once

#include <atomic>
#include <functional>
#include <thread>

namespace os::platform {

// SIGTERM and SIGINT for a process that must end orderly: both are blocked
// in every thread (those started later inherit it) and taken by one waiting
// thread, which sets the flag and calls onStop (on that thread). So no other
// handler (the database client library installs its own, which shuts the
// engine down under running work) sees them. Create it before anything
// starts threads.
class StopSignals {
public:
    explicit StopSignals(std::function<void()> onStop = {});
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    const std::atomic<bool>& flag() const { return stop_; }

private:
    std::atomic<bool> stop_ = false;
    std::function<void()> onStop_;
    std::thread waiter_;
};

}  // namespace os::platform
