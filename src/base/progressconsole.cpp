/*
 * ConsoleProgress writes progress to a stream. show() resets the tracker and prints the title
 * line. step() prints changed text and throttled bar lines computed by ProgressTracker. An atomic
 * flag set by requestStop() is reported through stopped() only while an action is shown.
 */
#include "base/progressconsole.h"

#include <ostream>

namespace os::base {

ConsoleProgress::ConsoleProgress(std::ostream& out, std::chrono::milliseconds interval)
    : out_(out), interval_(interval)
{
}

void ConsoleProgress::write(const QString& line)
{
    out_ << line.toStdString() << std::endl;
}

void ConsoleProgress::show(const QString& title, const QString& text, bool, bool showBar, int minimum, int maximum,
                           int step)
{
    // The flag is cleared only when starting from hidden, so a restart while shown keeps a pending
    // stop request.
    if (!shown_)
        stopRequested_.store(false);
    shown_ = true;
    barShown_ = showBar;
    lastText_ = text;
    tracker_.start(minimum, maximum, step);
    lastLine_ = ProgressTracker::Clock::now();
    write(text.isEmpty() ? title : title + QStringLiteral(": ") + text);
}

void ConsoleProgress::step(const QString& text, bool advance)
{
    if (!shown_)
        return;
    // Text is printed only when it changes, so repeated steps with the same text add no lines.
    if (!text.isEmpty() && text != lastText_) {
        lastText_ = text;
        write(text);
    }
    if (!advance || !barShown_)
        return;
    tracker_.advance();
    const auto now = ProgressTracker::Clock::now();
    // The position reaching the maximum forces a line, so the final 100% line is printed even
    // inside the interval.
    if (now - lastLine_ >= interval_ || tracker_.position() >= tracker_.maximum()) {
        lastLine_ = now;
        write(tracker_.itemText() + QStringLiteral("  ") + tracker_.percentText() + QStringLiteral("  ") +
              tracker_.timeText(now));
    }
}

void ConsoleProgress::hide()
{
    shown_ = false;
}

bool ConsoleProgress::stopped() const
{
    // A request made while hidden is not reported, and the next show() from hidden clears it.
    return shown_ && stopRequested_.load();
}

}  // namespace os::base
