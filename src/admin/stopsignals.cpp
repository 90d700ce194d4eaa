/*
 * Turns SIGTERM and SIGINT into a stop flag. The constructor blocks these signals and SIGUSR2 in
 * the calling thread, so the waiter thread started afterwards inherits that mask and takes them
 * through sigwait.
 */
#include "admin/stopsignals.h"

#include <pthread.h>
#include <signal.h>

namespace os::admin {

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

StopSignals::StopSignals()
{
    const sigset_t set = stopSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    waiter_ = std::thread([this, set] {
        int sig = 0;
        while (sigwait(&set, &sig) == 0) {
            stop_ = true;
            if (sig == SIGUSR2)
                return;
        }
    });
}

StopSignals::~StopSignals()
{
    // SIGUSR2 is sent to the waiter thread alone. It ends that thread's loop so that join returns,
    // and it also sets stop_.
    pthread_kill(waiter_.native_handle(), SIGUSR2);
    waiter_.join();
}

}  // namespace os::admin
