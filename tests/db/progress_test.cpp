/*
 * Tests progress reporting. ProgressTracker builds the item, percentage and elapsed/remaining
 * lines from a start, a total, a step and an explicit clock value. The free functions
 * showProgress, stepProgress, hideProgress and progressStopped forward to whichever Progress
 * installProgress set. The tests also cover ProgressGuard and a countdown made without a window
 * factory. ConsoleProgress writes to a stream, so the tests search its text.
 */
#include "base/progress.h"
#include "base/progressconsole.h"
#include "base/progresscountdown.h"
#include "base/progresstracker.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using namespace os::base;
using namespace std::chrono_literals;

TEST(ProgressTracker, LinesUnderTheBar)
{
    ProgressTracker t;
    // Times are passed explicitly from a fixed point, so the texts do not depend on the real
    // clock.
    const auto t0 = ProgressTracker::Clock::time_point{} + 1h;
    t.start(0, 4, 1, t0);
    EXPECT_EQ(t.firstItemText(), "Stavka 1 od 4");
    EXPECT_EQ(t.position(), 0);
    // Before the first advance the remaining time is shown as zero.
    EXPECT_EQ(t.timeText(t0 + 5s), "Traje/Do kraja: 00:00:05 / 00:00:00");

    t.advance();
    EXPECT_EQ(t.itemText(), "Stavka 1 od 4");
    EXPECT_EQ(t.percentText(), "25.00%");
    // One of four items took 10 s, so the other three are estimated at 30 s.
    EXPECT_EQ(t.timeText(t0 + 10s), "Traje/Do kraja: 00:00:10 / 00:00:30");
    t.advance();
    t.advance();
    EXPECT_EQ(t.percentText(), "75.00%");
    t.advance();
    // Advancing past the last item leaves the position at 4 of 4.
    t.advance();  // stays at the end
    EXPECT_EQ(t.itemText(), "Stavka 4 od 4");
    EXPECT_EQ(t.percentText(), "100.00%");
    EXPECT_EQ(t.timeText(t0 + 2h + 3min + 4s), "Traje/Do kraja: 02:03:04 / 00:00:00");

    t.start(0, 3, 1, t0);
    t.advance();
    EXPECT_EQ(t.percentText(), "33.33%");

    // A total of zero gives 0.00% rather than a division.
    t.start(0, 0, 1, t0);
    t.advance();
    EXPECT_EQ(t.percentText(), "0.00%");

    // The step is 10, so one advance moves the item text to 10.
    t.start(0, 100, 10, t0);
    t.advance();
    EXPECT_EQ(t.itemText(), "Stavka 10 od 100");

    // Hours are not wrapped at 24: 26 h and 1 s gives 26:00:01.
    EXPECT_EQ(ProgressTracker::durationText(26h + 1s), "26:00:01");
}

TEST(Progress, CallsGoToTheInstalledReporterAndStopHolds)
{
    std::ostringstream out;
    ConsoleProgress console(out, 0ms);
    Progress* previous = installProgress(&console);

    EXPECT_FALSE(progressStopped());
    // stepProgress does nothing while no progress is shown.
    stepProgress("nista", true);  // nothing shown: ignored
    EXPECT_TRUE(out.str().empty());

    showProgress("Obrada", "Kartica 1", true, true, 0, 2, 1);
    // The stop request holds across further showProgress calls while shown, and only hideProgress
    // clears it.
    console.requestStop();
    EXPECT_TRUE(progressStopped());
    stepProgress("Kartica 2", true);
    showProgress("Obrada", "Ponovo", true, true, 0, 2, 1);  // still shown: the stop holds
    EXPECT_TRUE(progressStopped());
    hideProgress();
    EXPECT_FALSE(progressStopped());
    showProgress("Nova akcija", "", false, false);
    EXPECT_FALSE(progressStopped());
    hideProgress();

    // installProgress returns the reporter it replaces, which restores the previous one here.
    EXPECT_EQ(installProgress(previous), &console);
    const std::string text = out.str();
    EXPECT_NE(text.find("Obrada: Kartica 1\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Kartica 2\nStavka 1 od 2  50.00%  Traje/Do kraja: "), std::string::npos) << text;
    EXPECT_NE(text.find("Nova akcija\n"), std::string::npos) << text;

    // Without a reporter nothing stops.
    showProgress("x", "y", true, true, 0, 1, 1);
    EXPECT_FALSE(progressStopped());
    hideProgress();
}

TEST(Progress, ProgressGuardHidesOnEveryWayOut)
{
    std::ostringstream out;
    ConsoleProgress console(out);
    Progress* previous = installProgress(&console);
    try {
        // The guard hides progress as the exception leaves the block, which also clears the stop.
        ProgressGuard guard;
        showProgress("a", "b", true, false);
        console.requestStop();
        ASSERT_TRUE(progressStopped());
        throw std::runtime_error("prekid");
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(progressStopped());
    installProgress(previous);
}

TEST(Countdown, WithoutWindowTheCountdownStillCounts)
{
    // With an empty factory, the countdown has no window but still counts down, and tick never
    // goes below zero.
    setCountdownFactory({});
    auto c = createCountdown();
    c->showCountdown(2, false);
    EXPECT_EQ(c->secondsLeft(), 2);
    EXPECT_EQ(c->tick(), 1);
    EXPECT_EQ(c->tick(), 0);
    EXPECT_EQ(c->tick(), 0);
    EXPECT_EQ(countdownSecondsText(60), "60 sekundi");
}

}  // namespace
