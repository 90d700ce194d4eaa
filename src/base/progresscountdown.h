#pragma once

#include <QString>

#include <functional>
#include <memory>

namespace os::base {

inline const QString kCountdownFirstLine = QStringLiteral("Svi korisnici moraju da napuste bazu. ");
inline const QString kCountdownSecondLine = QStringLiteral("Replikacija ce poceti u roku od");
inline const QString kCountdownThirdLine = QStringLiteral("60 sekundi.");

// The seconds line while counting: the number followed by " sekundi".
QString countdownSecondsText(int seconds);

// The countdown shown before a forced shutdown, as the data module sees it:
// the client shows a window that stays on top and cannot be closed.
class Countdown {
public:
    virtual ~Countdown() = default;

    virtual void setFirstLine(const QString& text) = 0;
    virtual void setSecondLine(const QString& text) = 0;
    // Stores the seconds, writes them into the third line, lets pending
    // events run and shows the countdown (modal: returns when it closes).
    virtual void showCountdown(int seconds, bool modal) = 0;
    // One second less (never below 0), the third line rewritten; returns
    // the seconds left.
    virtual int tick() = 0;
    virtual int secondsLeft() const = 0;
};

using CountdownFactory = std::function<std::unique_ptr<Countdown>()>;

// The client installs the window's factory; without one the countdown is
// written to the log.
void setCountdownFactory(CountdownFactory factory);
std::unique_ptr<Countdown> createCountdown();

}  // namespace os::base
