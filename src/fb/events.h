#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "fb/attachment.h"

namespace os::fb {

// Listens for database events on an attachment. The callback runs on the
// listener's own thread with the names that fired and how often since the
// last delivery; a GUI forwards it to its own thread. The first answer of the
// server (the counts so far) is taken as the baseline and not delivered.
class EventListener {
public:
    using Counts = std::vector<std::pair<std::string, unsigned>>;
    using Callback = std::function<void(const Counts&)>;
    using LostCallback = std::function<void()>;

    // Names are at most 127 bytes (server limit); at most 15 per listener
    // are carried in one request, more are split over several.
    EventListener(Attachment& attachment, std::vector<std::string> names, Callback onEvents);
    ~EventListener();
    EventListener(const EventListener&) = delete;
    EventListener& operator=(const EventListener&) = delete;

    // Pings the attachment every interval from the listener thread and calls
    // onLost once when it stops answering (events alone never tell).
    void watchConnection(std::chrono::milliseconds interval, LostCallback onLost);

    // Stops listening; safe to call twice.
    void cancel();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace os::fb
