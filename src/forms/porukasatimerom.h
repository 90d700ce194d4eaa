#pragma once

#include <QDialog>

#include "base/progresscountdown.h"

class QLabel;

namespace os::forms {

// The countdown before a forced shutdown ("Prekid rada"): three centred
// lines, the last one the seconds left. It stays on top, has no close button
// and the user cannot close it; the application ends under it.
class TfrmPorukaSaTimerom : public QDialog, public base::Countdown {
    Q_OBJECT

public:
    static inline const QString kCaption = QStringLiteral("Prekid rada");

    explicit TfrmPorukaSaTimerom(QWidget* parent = nullptr);

    void setFirstLine(const QString& text) override;
    void setSecondLine(const QString& text) override;
    void showCountdown(int seconds, bool modal) override;
    int tick() override;
    int secondsLeft() const override { return seconds_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    QLabel* lblFirstLine_ = nullptr;
    QLabel* lblSecondLine_ = nullptr;
    QLabel* lblSeconds_ = nullptr;
    int seconds_ = 0;
};

// Lets the data module's createCountdown() make this window.
void installCountdownWindow();

}  // namespace os::forms
