#pragma once

#include <QString>

#include <chrono>

namespace os::base {

// The bar of a progress display and the lines shown under it: "Stavka 3 od
// 10", "30.00%" and "Traje/Do kraja: 00:00:12 / 00:00:28". Shared by the
// progress window and the console reporter.
class ProgressTracker {
public:
    using Clock = std::chrono::steady_clock;

    // Range and step; the position goes to 0 (kept inside the range) and
    // the clock starts.
    void start(int minimum, int maximum, int step, Clock::time_point now = Clock::now());
    // One step; the position stays inside the range.
    void advance();

    int minimum() const { return minimum_; }
    int maximum() const { return maximum_; }
    int position() const { return position_; }
    int stepSize() const { return step_; }

    // "Stavka 1 od " + maximum: the line shown when the action starts.
    QString firstItemText() const;
    // "Stavka " + position + " od " + maximum.
    QString itemText() const;
    // position × 100 / maximum as "##0.00%"; "0.00%" when maximum <= 0.
    QString percentText() const;
    // "Traje/Do kraja: " + elapsed + " / " + remaining, both "HH:mm:ss";
    // remaining = (maximum - position) × elapsed / position, 0 before the
    // first step.
    QString timeText(Clock::time_point now = Clock::now()) const;

    // "HH:mm:ss" of a duration; hours go past 24 rather than wrap.
    static QString durationText(std::chrono::milliseconds duration);

private:
    int minimum_ = 0;
    int maximum_ = 0;
    int step_ = 1;
    int position_ = 0;
    Clock::time_point started_{};
};

}  // namespace os::base
