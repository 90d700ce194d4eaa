/*
 * Holds the process-wide Progress reporter as a raw pointer swapped by installProgress().
 * currentProgress() falls back to a static NullProgress. The free functions look the reporter up
 * on every call, so a reporter installed mid-loop receives the later calls.
 */
#include "base/progress.h"

namespace os::base {

namespace {

NullProgress& silent()
{
    static NullProgress instance;
    return instance;
}

Progress* installed = nullptr;

}  // namespace

Progress& currentProgress()
{
    // While nothing is installed, every call lands in the silent reporter, and stopped() stays
    // false.
    return installed ? *installed : silent();
}

Progress* installProgress(Progress* progress)
{
    Progress* previous = installed;
    installed = progress;
    return previous;
}

void showProgress(const QString& title, const QString& text, bool showStop, bool showBar, int minimum, int maximum,
                  int step)
{
    currentProgress().show(title, text, showStop, showBar, minimum, maximum, step);
}

void stepProgress(const QString& text, bool advance)
{
    currentProgress().step(text, advance);
}

void hideProgress()
{
    currentProgress().hide();
}

bool progressStopped()
{
    return currentProgress().stopped();
}

}  // namespace os::base
