/*
 * Shows a single modeless progress window for long actions, which callers reach only through
 * static functions that create it on first show, update it per step and delete it on hide. A
 * guarded pointer in a function-local static holds the window, so once it is deleted, later steps
 * do nothing and stop queries return false. WindowProgress passes the base::Progress calls on to
 * these statics, and installProgressWindow registers one static instance of it. The Stop button
 * pauses the animation while a confirmation is open and, on Yes, sets the flag that loops poll
 * through progressStopped.
 */
#include "forms/infoform.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>

#include "base/progress.h"
#include "base/interaction.h"

namespace os::forms {

// A turning ring of spokes; it runs while the action runs and stands still
// while Stop is being asked.
class BusyAnimation : public QWidget {
public:
    explicit BusyAnimation(QWidget* parent) : QWidget(parent)
    {
        setFixedSize(32, 32);
        // With 12 spokes, one frame every 80 ms turns the ring once in 960 ms.
        timer_.setInterval(80);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] {
            // The frame wraps modulo kSpokes, so it stays in 0..11.
            frame_ = (frame_ + 1) % kSpokes;
            update();
        });
    }
    void start()
    {
        timer_.start();
        setProperty("running", true);
    }
    void stop()
    {
        timer_.stop();
        setProperty("running", false);
    }
    // Reports the timer's state, not the "running" property set beside it.
    bool running() const { return timer_.isActive(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(width() / 2.0, height() / 2.0);
        const QColor base = palette().color(QPalette::WindowText);
        for (int i = 0; i < kSpokes; ++i) {
            QColor c = base;
            // The offset k = (i - frame_ + 12) % 12 stays in 0..11 because 12 is added before the
            // modulo, and alpha runs from 0.15 at k = 0 to 1.0 at k = 11; e.g. frame_ 3, spoke 2
            // gives k 11 and full opacity, so the brightest spoke sits just behind the current
            // frame.
            c.setAlphaF(0.15 + 0.85 * ((i - frame_ + kSpokes) % kSpokes) / double(kSpokes - 1));
            p.setPen(QPen(c, 3, Qt::SolidLine, Qt::RoundCap));
            // Each spoke runs from radius 7 to 13, inside the 32x32 widget whose centre is at 16.
            p.drawLine(QPointF(0, -7), QPointF(0, -13));
            // The rotation accumulates, 30 degrees per spoke, so the loop draws the full ring.
            p.rotate(360.0 / kSpokes);
        }
    }

private:
    static constexpr int kSpokes = 12;
    QTimer timer_;
    int frame_ = 0;
};

namespace {

QPointer<TInfoForm>& theForm()
{
    // A QPointer turns null when the window it tracks is deleted, which is what lets hideProgress
    // end the window and the other statics see that.
    static QPointer<TInfoForm> form;
    return form;
}

void reportFailure(const char* what)
{
    base::Interaction::current().message(base::MessageKind::Error, QString::fromUtf8(what));
}

// The database layer's reporter, backed by the window.
class WindowProgress : public base::Progress {
public:
    void show(const QString& title, const QString& text, bool showStop, bool showBar, int minimum, int maximum,
              int step) override
    {
        TInfoForm::showProgress(title, text, showStop, showBar, minimum, maximum, step);
    }
    void step(const QString& text, bool advance) override { TInfoForm::stepProgress(text, advance); }
    void hide() override { TInfoForm::hideProgress(); }
    bool stopped() const override { return TInfoForm::progressStopped(); }
};

}  // namespace

// Private, so showProgress is the only place that creates the window.
TInfoForm::TInfoForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("InfoForm"));
    setWindowTitle(kCaption);
    // Modeless, so a loop that processes events between items can still receive Stop clicks.
    setModal(false);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setMinimumWidth(420);

    lblTitle_ = new QLabel(this);
    lblTitle_->setObjectName(QStringLiteral("lblTitle"));
    QFont bold = lblTitle_->font();
    bold.setBold(true);
    lblTitle_->setFont(bold);
    lblTitle_->setWordWrap(true);

    lblText_ = new QLabel(this);
    lblText_->setObjectName(QStringLiteral("lblText"));
    lblText_->setWordWrap(true);

    aniBusy_ = new BusyAnimation(this);
    aniBusy_->setObjectName(QStringLiteral("aniBusy"));

    btnStop_ = new QPushButton(QStringLiteral("Stop"), this);
    btnStop_->setObjectName(QStringLiteral("btnStop"));
    btnStop_->setToolTip(kStopHint);
    // Without autoDefault, the button does not become the dialog's default, so Enter does not
    // press Stop.
    btnStop_->setAutoDefault(false);
    connect(btnStop_, &QPushButton::clicked, this, &TInfoForm::btnStopClick);

    pbProgress_ = new QProgressBar(this);
    pbProgress_->setObjectName(QStringLiteral("pbProgress"));
    pbProgress_->setTextVisible(false);

    lblItem_ = new QLabel(this);
    lblItem_->setObjectName(QStringLiteral("lblItem"));
    lblPercent_ = new QLabel(this);
    lblPercent_->setObjectName(QStringLiteral("lblPercent"));
    lblPercent_->setAlignment(Qt::AlignCenter);
    lblTime_ = new QLabel(this);
    lblTime_->setObjectName(QStringLiteral("lblTime"));
    lblTime_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    auto* head = new QHBoxLayout;
    auto* lines = new QVBoxLayout;
    lines->addWidget(lblTitle_);
    lines->addWidget(lblText_);
    head->addWidget(aniBusy_, 0, Qt::AlignTop);
    head->addLayout(lines, 1);

    auto* counters = new QHBoxLayout;
    counters->addWidget(lblItem_, 1);
    counters->addWidget(lblPercent_, 1);
    counters->addWidget(lblTime_, 2);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnStop_);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(head);
    layout->addWidget(pbProgress_);
    layout->addLayout(counters);
    layout->addLayout(buttons);
}

bool TInfoForm::animationRunning() const
{
    return aniBusy_->running();
}

// Reuses the existing window for a new action, resetting labels, tracker and bar from the new
// arguments.
void TInfoForm::start(const QString& title, const QString& text, bool showStop, bool showBar, int minimum,
                      int maximum, int step)
{
    lblTitle_->setText(title);
    lblText_->setText(text);
    aniBusy_->start();
    btnStop_->setVisible(showStop);
    // The bar's range and value are read back from the tracker rather than taken from the
    // arguments directly.
    tracker_.start(minimum, maximum, step);
    pbProgress_->setRange(tracker_.minimum(), tracker_.maximum());
    pbProgress_->setValue(tracker_.position());
    barShown_ = showBar;
    for (QWidget* w : {static_cast<QWidget*>(pbProgress_), static_cast<QWidget*>(lblItem_),
                       static_cast<QWidget*>(lblPercent_), static_cast<QWidget*>(lblTime_)})
        w->setVisible(showBar);
    lblItem_->setText(showBar ? tracker_.firstItemText() : QString());
    lblPercent_->clear();
    lblTime_->clear();
    show();
    raise();
    // repaint paints at once, because the calling loop may not return to the event loop before the
    // next step.
    repaint();
}

void TInfoForm::step(const QString& text, bool advance)
{
    if (!text.isEmpty())
        lblText_->setText(text);
    // Without the bar, advance is ignored and the tracker does not move; only the text line
    // changes.
    if (advance && barShown_) {
        tracker_.advance();
        pbProgress_->setValue(tracker_.position());
        lblItem_->setText(tracker_.itemText());
        lblPercent_->setText(tracker_.percentText());
        lblTime_->setText(tracker_.timeText());
    }
    repaint();
}

void TInfoForm::btnStopClick()
{
    aniBusy_->stop();
    // The question runs a nested event loop, in which hideProgress may delete this window; the
    // guard detects that.
    QPointer<TInfoForm> self(this);
    // Yes is the default button, so Enter confirms the stop.
    const auto answer = QMessageBox::question(this, QStringLiteral("Potvrda"), kStopQuestion,
                                              QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    if (!self)
        return;  // hidden while the question was open
    // Answering No restarts the animation and leaves stopped_ unchanged.
    if (answer == QMessageBox::Yes)
        stopped_ = true;
    else
        aniBusy_->start();
}

// Closing from the title bar is refused.
void TInfoForm::closeEvent(QCloseEvent* event)
{
    // Only hideProgress ends the window; the user stops with Stop.
    event->ignore();
}

// Empty, so Esc does not hide the dialog either.
void TInfoForm::reject() {}

void TInfoForm::showProgress(const QString& title, const QString& text, bool showStop, bool showBar, int minimum,
                             int maximum, int step)
{
    try {
        // A new window is parented to whichever window is active at that moment.
        if (!theForm())
            theForm() = new TInfoForm(QApplication::activeWindow());
        theForm()->start(title, text, showStop, showBar, minimum, maximum, step);
    } catch (const std::exception& e) {
        reportFailure(e.what());
    }
}

void TInfoForm::stepProgress(const QString& text, bool advance)
{
    // Steps arriving with no window are dropped.
    if (!theForm())
        return;
    try {
        theForm()->step(text, advance);
    } catch (const std::exception& e) {
        reportFailure(e.what());
    }
}

void TInfoForm::hideProgress()
{
    if (theForm())
        delete theForm().data();
}

bool TInfoForm::progressStopped()
{
    // With no window, the answer is false.
    return theForm() && theForm()->stopped();
}

TInfoForm* TInfoForm::instance()
{
    return theForm().data();
}

void installProgressWindow()
{
    // Static, so the pointer handed to installProgress stays valid for the rest of the program.
    static WindowProgress progress;
    base::installProgress(&progress);
}

}  // namespace os::forms
