/*
 * Hands out the pre-shutdown countdown. An installed factory builds it, and when the factory is
 * empty a log-only fallback is used that keeps the lines and seconds in memory and logs one
 * warning line when shown.
 */
#include "base/progresscountdown.h"

#include <QDebug>

#include <algorithm>

namespace os::base {

namespace {

class LogCountdown : public Countdown {
public:
    void setFirstLine(const QString& text) override { first_ = text; }
    void setSecondLine(const QString& text) override { second_ = text; }
    void showCountdown(int seconds, bool) override
    {
        // Negative seconds become 0. The mode is ignored and the call returns at once, e.g. 30
        // logs first + second + " 30 sekundi".
        seconds_ = std::max(seconds, 0);
        qWarning().noquote() << first_ + second_ + QLatin1Char(' ') + countdownSecondsText(seconds_);
    }
    int tick() override
    {
        seconds_ = std::max(seconds_ - 1, 0);
        return seconds_;
    }
    int secondsLeft() const override { return seconds_; }

private:
    QString first_ = kCountdownFirstLine;
    QString second_ = kCountdownSecondLine;
    int seconds_ = 0;
};

CountdownFactory& factory()
{
    // Empty until setCountdownFactory() is called; installing an empty function restores the log
    // fallback.
    static CountdownFactory f;
    return f;
}

}  // namespace

QString countdownSecondsText(int seconds)
{
    return QString::number(seconds) + QStringLiteral(" sekundi");
}

void setCountdownFactory(CountdownFactory f)
{
    factory() = std::move(f);
}

std::unique_ptr<Countdown> createCountdown()
{
    if (factory())
        return factory()();
    return std::make_unique<LogCountdown>();
}

}  // namespace os::base
