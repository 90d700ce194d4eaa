// A second process for tests:
//   fb_helper post DATABASE USER PASSWORD EVENT
//   fb_helper listen DATABASE USER PASSWORD EVENT SECONDS   (prints "got N" when it fires)
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "fb/events.h"
#include "fb/statement.h"

using namespace os::fb;

int main(int argc, char** argv)
{
    // Exit status 2 means bad usage: fewer than five arguments, an unknown mode, or listen without
    // SECONDS.
    if (argc < 6)
        return 2;
    const std::string mode = argv[1];
    ConnectParams p;
    p.database = argv[2];
    p.user = argv[3];
    p.password = argv[4];
    const std::string event = argv[5];
    try {
        auto att = Attachment::attach(p);
        if (mode == "post") {
            auto tr = att.start(TxMode::Write);
            // The event name is bound as a parameter of POST_EVENT. Firebird delivers the event
            // only when the transaction commits.
            Statement st(tr, "EXECUTE BLOCK (N VARCHAR(127) = ?) AS BEGIN POST_EVENT :N; END");
            st.setAt(0, event);
            st.execute();
            tr.commit();
            return 0;
        }
        if (mode == "listen" && argc >= 7) {
            std::mutex m;
            std::condition_variable cv;
            unsigned got = 0;
            // The callback sums the counts of every event it receives under the mutex, then wakes
            // the waiting thread.
            EventListener l(att, {event}, [&](const EventListener::Counts& c) {
                std::lock_guard lock(m);
                for (auto& [n, k] : c)
                    got += k;
                cv.notify_all();
            });
            // "ready" is printed and flushed only after the listener exists. A process watching
            // the output can post after seeing it and not miss the event.
            std::printf("ready\n");
            std::fflush(stdout);
            std::unique_lock lock(m);
            // The predicate covers spurious wakeups and a count that arrived before the wait
            // began. A non-numeric SECONDS gives atoi 0, so the wait ends at once.
            cv.wait_for(lock, std::chrono::seconds(std::atoi(argv[6])), [&] { return got > 0; });
            std::printf("got %u\n", got);
            // 0 when the event fired, 1 on timeout or a Firebird error.
            return got > 0 ? 0 : 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 2;
}
