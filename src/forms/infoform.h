#pragma once

#include <QDialog>

#include "base/progresstracker.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace os::forms {

class BusyAnimation;

// The shared progress window of long actions ("Sacekajte ..."): title and
// text lines, an animation, an optional Stop button and an optional bar with
// the item, percentage and time lines. One instance at most; it exists from
// showProgress to hideProgress and is modeless, so a loop that lets events
// through between items can be stopped.
class TInfoForm : public QDialog {
    Q_OBJECT

public:
    static inline const QString kCaption = QStringLiteral("Sacekajte ...");
    static inline const QString kStopHint = QStringLiteral("Prekid akcije koja je u toku ...");
    static inline const QString kStopQuestion = QStringLiteral("Sigurno zelite da prekinete zapocetu akciju?");

    // The operations every long loop calls. Failures inside them are shown
    // to the user and never reach the caller.
    static void showProgress(const QString& title, const QString& text, bool showStop, bool showBar, int minimum,
                             int maximum, int step);
    static void stepProgress(const QString& text, bool advance);
    static void hideProgress();
    static bool progressStopped();
    // The window while it exists.
    static TInfoForm* instance();

    bool stopped() const { return stopped_; }
    bool animationRunning() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private slots:
    void btnStopClick();

private:
    explicit TInfoForm(QWidget* parent);
    void start(const QString& title, const QString& text, bool showStop, bool showBar, int minimum, int maximum,
               int step);
    void step(const QString& text, bool advance);

    QLabel* lblTitle_ = nullptr;
    QLabel* lblText_ = nullptr;
    BusyAnimation* aniBusy_ = nullptr;
    QPushButton* btnStop_ = nullptr;
    QProgressBar* pbProgress_ = nullptr;
    QLabel* lblItem_ = nullptr;
    QLabel* lblPercent_ = nullptr;
    QLabel* lblTime_ = nullptr;
    base::ProgressTracker tracker_;
    bool barShown_ = false;
    bool stopped_ = false;
};

// Sends showProgress, stepProgress, hideProgress and progressStopped of the
// database layer (and so of the cores) to this window.
void installProgressWindow();

}  // namespace os::forms
