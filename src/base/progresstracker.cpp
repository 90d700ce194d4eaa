/*
 * ProgressTracker keeps the bar's range, step, position and start time. It derives the item,
 * percentage and elapsed/remaining lines from them, each taking the clock reading as an argument
 * so callers and tests can supply it.
 */
#include "base/progresstracker.h"

#include <algorithm>

namespace os::base {

void ProgressTracker::start(int minimum, int maximum, int step, Clock::time_point now)
{
    minimum_ = minimum;
    // An inverted range collapses: start(5, 2, 1) gives 5..5.
    maximum_ = std::max(minimum, maximum);
    step_ = step;
    // The position starts at 0 clamped into the range: a minimum of 3 gives 3, a range of -5..-1
    // gives -1.
    position_ = std::clamp(0, minimum_, maximum_);
    started_ = now;
}

void ProgressTracker::advance()
{
    // The sum is formed in long long, so a large step cannot overflow int before clamping.
    const long long next = static_cast<long long>(position_) + step_;
    position_ = static_cast<int>(std::clamp<long long>(next, minimum_, maximum_));
}

QString ProgressTracker::firstItemText() const
{
    return QStringLiteral("Stavka 1 od ") + QString::number(maximum_);
}

QString ProgressTracker::itemText() const
{
    return QStringLiteral("Stavka ") + QString::number(position_) + QStringLiteral(" od ") + QString::number(maximum_);
}

QString ProgressTracker::percentText() const
{
    // Position 3 of maximum 10 gives "30.00%".
    const double percent = maximum_ > 0 ? position_ * 100.0 / maximum_ : 0.0;
    return QString::number(percent, 'f', 2) + QLatin1Char('%');
}

QString ProgressTracker::timeText(Clock::time_point now) const
{
    using std::chrono::milliseconds;
    // A clock reading before the start counts as zero elapsed.
    const auto elapsed = std::chrono::duration_cast<milliseconds>(std::max(now - started_, Clock::duration::zero()));
    milliseconds remaining{0};
    // Remaining is extrapolated from the average so far: 3 of 10 after 12 s gives 7 × 12000 / 3 =
    // 28000 ms, "00:00:28".
    if (position_ > 0)
        remaining = milliseconds(static_cast<long long>(static_cast<double>(maximum_ - position_) *
                                                        static_cast<double>(elapsed.count()) / position_));
    return QStringLiteral("Traje/Do kraja: ") + durationText(elapsed) + QStringLiteral(" / ") + durationText(remaining);
}

QString ProgressTracker::durationText(std::chrono::milliseconds duration)
{
    // Milliseconds truncate to whole seconds: 90061000 ms gives "25:01:01".
    const long long total = std::max<long long>(duration.count(), 0) / 1000;
    return QStringLiteral("%1:%2:%3")
        .arg(total / 3600, 2, 10, QLatin1Char('0'))
        .arg((total / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(total % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace os::base
