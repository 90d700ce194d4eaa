/*
 * Builds a frameless start-up window of three centred labels (an enlarged bold title, "Verzija "
 * plus the version, and a status text) and a progress bar inside a boxed frame, with a fixed width
 * and a height fitted to the contents. The bar starts hidden. setSteps makes it visible with a
 * fixed number of steps, and advance moves it one step; each of these pumps events so the window
 * repaints while start-up work holds the thread. finish hides the window and deletes it only when
 * it has no parent.
 */
#include "shell/splash.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

namespace os::shell {

TSplash::TSplash(const QString& title, const QString& version, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("Splash"));
    setWindowTitle(title);
    auto* frame = new QFrame(this);
    frame->setFrameShape(QFrame::Box);
    frame->setLineWidth(1);

    title_ = new QLabel(title, frame);
    title_->setObjectName(QStringLiteral("lblTitle"));
    QFont f = title_->font();
    f.setPointSize(f.pointSize() + 8);
    f.setBold(true);
    title_->setFont(f);
    title_->setAlignment(Qt::AlignCenter);
    version_ = new QLabel(QStringLiteral("Verzija ") + version, frame);
    version_->setObjectName(QStringLiteral("lblVersion"));
    version_->setAlignment(Qt::AlignCenter);
    text_ = new QLabel(QStringLiteral("Učitavanje..."), frame);
    text_->setObjectName(QStringLiteral("lblText"));
    text_->setAlignment(Qt::AlignCenter);
    bar_ = new QProgressBar(frame);
    bar_->setTextVisible(false);
    // A range of 0..0 makes the bar a busy indicator, but it stays hidden until setSteps gives it
    // a positive count.
    bar_->setRange(0, 0);
    bar_->hide();

    auto* inner = new QVBoxLayout(frame);
    inner->setContentsMargins(32, 24, 32, 24);
    inner->setSpacing(12);
    inner->addWidget(title_);
    inner->addWidget(version_);
    inner->addSpacing(8);
    inner->addWidget(text_);
    inner->addWidget(bar_);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame);
    // The width is fixed and adjustSize then picks the height the layout needs, so the window
    // grows when the bar appears.
    setFixedWidth(420);
    adjustSize();
}

void TSplash::display()
{
    // Moves the window so that its centre lands on the centre of the primary screen's available
    // area; with no screen it keeps its position.
    if (const QScreen* screen = QApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    show();
    raise();
    // Lets the window paint at once, since the start-up work that follows runs on this same
    // thread.
    QApplication::processEvents();
}

void TSplash::setSteps(int steps)
{
    // A negative count is clamped to 0, which gives the busy range 0..0 and hides the bar.
    bar_->setRange(0, qMax(0, steps));
    bar_->setValue(0);
    bar_->setVisible(steps > 0);
    adjustSize();
    QApplication::processEvents();
}

void TSplash::advance()
{
    // Calls past the maximum leave the value at the maximum; for example, with 3 steps a fourth
    // advance stays at 3.
    if (bar_->value() < bar_->maximum())
        bar_->setValue(bar_->value() + 1);
    QApplication::processEvents();
}

void TSplash::finish()
{
    hide();
    // A splash with a parent is left to that parent to delete.
    if (!parentWidget())
        deleteLater();
}

QString TSplash::title() const
{
    return title_->text();
}

QString TSplash::version() const
{
    // The text includes the "Verzija " prefix added in the constructor.
    return version_->text();
}

QString TSplash::text() const
{
    return text_->text();
}

}  // namespace os::shell
