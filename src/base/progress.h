#pragma once

#include <QString>

namespace os::base {

// Where long loops report progress and learn that the user asked them to
// stop. The client installs the progress window; batch tools a console
// reporter; without either nothing is shown and nothing stops.
class Progress {
public:
    virtual ~Progress() = default;

    // Starts an action: title and text, whether Stop is offered, whether the
    // bar (with its item, percentage and time lines) is shown, and the bar's
    // range and step. Called again while shown, it starts over.
    virtual void show(const QString& title, const QString& text, bool showStop, bool showBar, int minimum,
                      int maximum, int step) = 0;
    // A non-empty text replaces the text line; advance steps the bar once.
    virtual void step(const QString& text, bool advance) = 0;
    virtual void hide() = 0;
    // The user confirmed Stop; false when nothing is shown.
    virtual bool stopped() const = 0;
};

// Shows nothing, never stops.
class NullProgress : public Progress {
public:
    void show(const QString&, const QString&, bool, bool, int, int, int) override {}
    void step(const QString&, bool) override {}
    void hide() override {}
    bool stopped() const override { return false; }
};

// The installed reporter, never null.
Progress& currentProgress();
// Installs a reporter (not owned) and returns the previous one; nullptr
// restores the silent default.
Progress* installProgress(Progress* progress);

// The calls every long loop makes; they go to the installed reporter.
void showProgress(const QString& title, const QString& text, bool showStop, bool showBar, int minimum = 0,
                  int maximum = 0, int step = 1);
void stepProgress(const QString& text = {}, bool advance = true);
void hideProgress();
bool progressStopped();

// Hides the progress on every way out of a scope.
class ProgressGuard {
public:
    ProgressGuard() = default;
    ~ProgressGuard() { hideProgress(); }
    ProgressGuard(const ProgressGuard&) = delete;
    ProgressGuard& operator=(const ProgressGuard&) = delete;
};

}  // namespace os::base
