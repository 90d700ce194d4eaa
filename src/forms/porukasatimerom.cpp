/*
 * Shows a countdown window through the base::Countdown interface: three centred labels, the last
 * showing the seconds left through base::countdownSecondsText. A caller sets the two text lines,
 * calls showCountdown once, then calls tick to count down. Both close and Esc are refused, and
 * installCountdownWindow registers a factory that builds a new window on each call.
 */
#include "forms/porukasatimerom.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace os::forms {

namespace {

QLabel* centredLabel(QWidget* parent, const QString& name, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

}  // namespace

TfrmPorukaSaTimerom::TfrmPorukaSaTimerom(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("frmPorukaSaTimerom"));
    setWindowTitle(kCaption);
    setMinimumWidth(360);

    lblFirstLine_ = centredLabel(this, QStringLiteral("lblFirstLine"), base::kCountdownFirstLine);
    lblSecondLine_ = centredLabel(this, QStringLiteral("lblSecondLine"), base::kCountdownSecondLine);
    lblSeconds_ = centredLabel(this, QStringLiteral("lblSeconds"), base::kCountdownThirdLine);
    QFont big = lblSeconds_->font();
    big.setBold(true);
    // The seconds line is bold and 1.5 times the base point size.
    big.setPointSizeF(big.pointSizeF() * 1.5);
    lblSeconds_->setFont(big);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblFirstLine_);
    layout->addWidget(lblSecondLine_);
    layout->addWidget(lblSeconds_);
}

void TfrmPorukaSaTimerom::setFirstLine(const QString& text)
{
    lblFirstLine_->setText(text);
}

void TfrmPorukaSaTimerom::setSecondLine(const QString& text)
{
    lblSecondLine_->setText(text);
}

void TfrmPorukaSaTimerom::showCountdown(int seconds, bool modal)
{
    // A negative count is shown as 0.
    seconds_ = std::max(seconds, 0);
    lblSeconds_->setText(base::countdownSecondsText(seconds_));
    // Pending events, including the label change, are processed before the window shows; in modal
    // mode exec blocks until other code ends the dialog.
    QCoreApplication::processEvents();
    if (modal) {
        exec();
    } else {
        show();
        raise();
    }
}

int TfrmPorukaSaTimerom::tick()
{
    // Never goes below 0, e.g. 3 becomes 2, and 0 stays 0.
    seconds_ = std::max(seconds_ - 1, 0);
    lblSeconds_->setText(base::countdownSecondsText(seconds_));
    return seconds_;
}

void TfrmPorukaSaTimerom::closeEvent(QCloseEvent* event)
{
    event->ignore();
}

void TfrmPorukaSaTimerom::reject() {}

void installCountdownWindow()
{
    // Each call of the factory makes a new window without a parent.
    base::setCountdownFactory([] { return std::make_unique<TfrmPorukaSaTimerom>(); });
}

}  // namespace os::forms
