/*
 * Listens for Firebird database events on a worker thread. The constructor splits the names into
 * requests of up to 15, queues each one with the server and starts run(); the client library calls
 * eventCallbackFunction() on its own thread, which stores the answer and wakes the worker under
 * the shared mutex. The worker compares each answer's counts with the block it queued, requeues
 * with the answer as the new baseline and reports the names whose count rose. When
 * watchConnection() has set an interval, it also pings the attachment and reports a lost
 * connection once. cancel() stops the worker, cancels the requests and keeps them for the rest of
 * the process.
 */
#include "fb/events.h"

#include <ibase.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

#include "fb/client.h"

namespace os::fb {

namespace {

// Names are grouped per request, so 20 names become two requests of 15 and 5.
constexpr std::size_t kNamesPerRequest = 15;

// Event parameter block: version, then per name a length byte, the name and
// a little-endian 32-bit count.
std::vector<unsigned char> buildEpb(const std::vector<std::string>& names)
{
    // For {"A", "BC"} the block is 1, 1, 'A', 0,0,0,0, 2, 'B', 'C', 0,0,0,0: fourteen bytes, with
    // every count zero.
    std::vector<unsigned char> epb{1};
    for (const auto& n : names) {
        epb.push_back(static_cast<unsigned char>(n.size()));
        epb.insert(epb.end(), n.begin(), n.end());
        epb.insert(epb.end(), 4, 0);
    }
    return epb;
}

std::vector<unsigned> countsOf(const std::vector<unsigned char>& epb, std::size_t nameCount)
{
    std::vector<unsigned> counts;
    std::size_t p = 1;
    // Reads the same layout back; a block cut short yields fewer counts, and the bytes 3,1,0,0
    // read as 3 + 256 = 259.
    for (std::size_t i = 0; i < nameCount && p < epb.size(); ++i) {
        const std::size_t len = epb[p++];
        p += len;
        if (p + 4 > epb.size())
            break;
        counts.push_back(static_cast<unsigned>(epb[p]) | static_cast<unsigned>(epb[p + 1]) << 8 |
                         static_cast<unsigned>(epb[p + 2]) << 16 | static_cast<unsigned>(epb[p + 3]) << 24);
        p += 4;
    }
    return counts;
}

}  // namespace

struct EventListener::Impl {
    struct Shared {
        std::mutex mutex;
        std::condition_variable wake;
    };

    // One queued request of up to 15 names.
    struct Request : Firebird::IEventCallbackImpl<Request, StatusWrapper> {
        // This pointer keeps Shared alive beyond the listener, so a late callback on a parked
        // request still locks a live mutex.
        std::shared_ptr<Shared> shared;
        std::vector<std::string> names;
        std::vector<unsigned char> epb;     // what we queue with (the baseline)
        std::vector<unsigned char> result;  // what the server answered
        Firebird::IEvents* events = nullptr;
        bool answered = false;
        bool baselineTaken = false;
        bool cancelled = false;

        // Reference counting is disabled: the request's lifetime is held by its unique_ptr, either
        // in requests or in the graveyard.
        void addRef() override {}
        int release() override { return 1; }

        void eventCallbackFunction(unsigned length, const unsigned char* data) override
        {
            std::lock_guard lock(shared->mutex);
            // An empty answer marks the request cancelled; any other answer is cut to the queued
            // block's length, so countsOf reads only the names this request owns.
            if (length == 0 || !data) {
                cancelled = true;
            } else {
                result.assign(data, data + std::min<std::size_t>(length, epb.size()));
                answered = true;
            }
            shared->wake.notify_all();
        }
    };

    Attachment* attachment;
    Callback onEvents;
    LostCallback onLost;
    std::chrono::milliseconds pingInterval{0};
    std::vector<std::unique_ptr<Request>> requests;
    std::shared_ptr<Shared> shared = std::make_shared<Shared>();
    // These alias the Shared members; they are declared after shared, so shared is constructed
    // first.
    std::mutex& mutex = shared->mutex;
    std::condition_variable& wake = shared->wake;
    bool stopping = false;
    std::thread worker;

    void queue(Request& r)
    {
        // The events handle is stored so that the next answer, or cancel(), can release it.
        r.events = call([&](StatusWrapper* st) {
            return attachment->raw()->queEvents(st, &r, static_cast<unsigned>(r.epb.size()), r.epb.data());
        });
    }

    void run()
    {
        auto lastPing = std::chrono::steady_clock::now();
        std::unique_lock lock(mutex);
        while (!stopping) {
            // Without a ping interval, the wait still times out every second.
            const auto waitFor = pingInterval.count() > 0 ? pingInterval : std::chrono::milliseconds(1000);
            // An answer may have come while the loop was busy: do not wait for it.
            wake.wait_for(lock, waitFor, [this] {
                return stopping || std::any_of(requests.begin(), requests.end(),
                                               [](const auto& r) { return r->answered; });
            });
            if (stopping)
                break;
            for (auto& r : requests) {
                if (!r->answered)
                    continue;
                r->answered = false;
                const auto before = countsOf(r->epb, r->names.size());
                const auto after = countsOf(r->result, r->names.size());
                Counts fired;
                // A count that went from 3 to 5 reports that name with 2; a name whose count did
                // not rise is left out.
                for (std::size_t i = 0; i < after.size() && i < before.size(); ++i)
                    if (after[i] > before[i])
                        fired.emplace_back(r->names[i], after[i] - before[i]);
                r->epb = r->result;
                // The first answer only sets the baseline, so events counted before the listener
                // started are not reported.
                const bool deliver = r->baselineTaken && !fired.empty();
                r->baselineTaken = true;
                Firebird::IEvents* spent = std::exchange(r->events, nullptr);
                // The user callbacks below also run without the lock held.
                lock.unlock();
                // Releasing a request may call back with length 0 on this
                // very thread, so it happens outside the lock.
                if (spent)
                    spent->release();
                try {
                    queue(*r);
                } catch (const Error&) {
                    // The connection is gone: the ping below reports it.
                }
                if (deliver && onEvents)
                    onEvents(fired);
                lock.lock();
            }
            if (pingInterval.count() > 0 && onLost &&
                std::chrono::steady_clock::now() - lastPing >= pingInterval) {
                lastPing = std::chrono::steady_clock::now();
                lock.unlock();
                const bool alive = attachment->ping();
                lock.lock();
                if (!alive) {
                    // onLost is moved out and cleared, so a lost connection is reported only once.
                    auto cb = std::move(onLost);
                    onLost = nullptr;
                    lock.unlock();
                    cb();
                    lock.lock();
                }
            }
        }
    }
};

EventListener::EventListener(Attachment& attachment, std::vector<std::string> names, Callback onEvents)
    : d(std::make_unique<Impl>())
{
    d->attachment = &attachment;
    d->onEvents = std::move(onEvents);
    // Every request is built and every name checked before any request is queued, so a bad name
    // throws before anything has been queued.
    for (std::size_t i = 0; i < names.size(); i += kNamesPerRequest) {
        auto r = std::make_unique<Impl::Request>();
        r->shared = d->shared;
        r->names.assign(names.begin() + static_cast<std::ptrdiff_t>(i),
                        names.begin() + static_cast<std::ptrdiff_t>(std::min(names.size(), i + kNamesPerRequest)));
        // A name must be 1 to 127 bytes long, which also keeps its length within the block's
        // single length byte.
        for (const auto& n : r->names)
            if (n.empty() || n.size() > 127)
                throw Error("Neispravno ime dogadjaja: " + n);
        r->epb = buildEpb(r->names);
        d->requests.push_back(std::move(r));
    }
    for (auto& r : d->requests)
        d->queue(*r);
    // The worker starts only after all requests are queued.
    d->worker = std::thread([this] { d->run(); });
}

void EventListener::watchConnection(std::chrono::milliseconds interval, LostCallback onLost)
{
    std::lock_guard lock(d->mutex);
    d->pingInterval = interval;
    d->onLost = std::move(onLost);
    // The notify wakes a wait already in progress, so the new interval takes effect; a
    // non-positive interval turns the ping off.
    d->wake.notify_all();
}

void EventListener::cancel()
{
    if (!d)
        return;
    {
        std::lock_guard lock(d->mutex);
        // The stopping flag makes a second cancel(), including the one from the destructor, return
        // at once.
        if (d->stopping)
            return;
        d->stopping = true;
        d->wake.notify_all();
    }
    // Joining first means the worker no longer touches the requests while they are cancelled
    // below.
    if (d->worker.joinable())
        d->worker.join();
    for (auto& r : d->requests) {
        if (r->events) {
            try {
                call([&](StatusWrapper* st) { r->events->cancel(st); });
            } catch (...) {
                // Shutting down: the attachment may be gone already.
            }
            // The handle is released whether or not the cancel call succeeded.
            r->events->release();
            r->events = nullptr;
        }
    }
    // The client library may still answer a cancelled request from its own
    // thread; the requests are tiny, so they are kept for the process' life.
    static std::mutex graveyardMutex;
    static std::vector<std::unique_ptr<Impl::Request>> graveyard;
    std::lock_guard lock(graveyardMutex);
    for (auto& r : d->requests)
        graveyard.push_back(std::move(r));
    d->requests.clear();
}

EventListener::~EventListener()
{
    cancel();
}

}  // namespace os::fb
