/*
 * Blocks SIGTERM, SIGINT and SIGUSR2 in the constructing thread, then starts a waiter thread that
 * inherits the mask and takes them with sigwait. The destructor sends the waiter SIGUSR2 to end
 * its loop, then joins it.
 */
#include "platform/stopsignals.h"

#include <pthread.h>
#include <signal.h>

namespace os::platform {

namespace {

sigset_t stopSet()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGUSR2);  // our own wake-up at the end
    return set;
}

}  // namespace

StopSignals::StopSignals(std::function<void()> onStop) : onStop_(std::move(onStop))
{
    const sigset_t set = stopSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    waiter_ = std::thread([this, set] {
        int sig = 0;
        while (sigwait(&set, &sig) == 0) {
            if (sig == SIGUSR2)
                return;
            stop_ = true;
            if (onStop_)
                onStop_();
        }
    });
}

StopSignals::~StopSignals()
{
    pthread_kill(waiter_.native_handle(), SIGUSR2);
    waiter_.join();
}

}  // namespace os::platform
