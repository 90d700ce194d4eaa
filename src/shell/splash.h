#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;

namespace os::shell {

// The start-up splash: program name, version and "Učitavanje...", with a bar
// once a number of steps is set. It is an ordinary frameless window, never
// kept on top, and the main window closes it before the login dialog opens,
// so it cannot hide that dialog.
class TSplash : public QWidget {
    Q_OBJECT

public:
    TSplash(const QString& title, const QString& version, QWidget* parent = nullptr);

    // Shows the splash and lets it paint before the start-up work goes on.
    void display();
    void setSteps(int steps);
    void advance();
    // Closes it for good (the window deletes itself when it owns no parent).
    void finish();

    QString title() const;
    QString version() const;
    QString text() const;
    QProgressBar* bar() const { return bar_; }

private:
    QLabel* title_ = nullptr;
    QLabel* version_ = nullptr;
    QLabel* text_ = nullptr;
    QProgressBar* bar_ = nullptr;
};

}  // namespace os::shell
