#pragma once

#include <atomic>
#include <chrono>
#include <iosfwd>

#include "base/progress.h"
#include "base/progresstracker.h"

namespace os::base {

// Progress for batch tools: one line per action and, at most once per
// interval, a line with the item, percentage and times. requestStop() (safe
// to call from a signal handler) plays the confirmed Stop button.
class ConsoleProgress : public Progress {
public:
    explicit ConsoleProgress(std::ostream& out, std::chrono::milliseconds interval = std::chrono::seconds(1));

    void show(const QString& title, const QString& text, bool showStop, bool showBar, int minimum, int maximum,
              int step) override;
    void step(const QString& text, bool advance) override;
    void hide() override;
    bool stopped() const override;

    void requestStop() { stopRequested_.store(true); }

private:
    void write(const QString& line);

    std::ostream& out_;
    std::chrono::milliseconds interval_;
    ProgressTracker tracker_;
    bool shown_ = false;
    bool barShown_ = false;
    QString lastText_;
    ProgressTracker::Clock::time_point lastLine_{};
    std::atomic<bool> stopRequested_{false};
};

}  // namespace os::base
