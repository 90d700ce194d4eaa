/*
 * Helpers shared by the form bases: building a named QAction, passing an error to the current
 * base::Interaction, and running a window modally. runModal starts a nested QEventLoop. Either the
 * private HideWatch filter ends that loop, when the window is hidden and no longer visible, or the
 * window's destroyed signal ends it.
 */
#include "forms/formkit.h"

#include <QAction>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QWidget>

#include "base/interaction.h"

namespace os::forms {

QAction* makeAction(QObject* parent, const char* name, const QString& text, const QKeySequence& key, bool checkable)
{
    auto* a = new QAction(text, parent);
    a->setObjectName(QString::fromLatin1(name));
    if (!key.isEmpty()) {
        a->setShortcut(key);
        // With WindowShortcut, the key fires only inside the window of the widget the action is
        // added to. An empty key sets no shortcut at all.
        a->setShortcutContext(Qt::WindowShortcut);
    }
    a->setCheckable(checkable);
    return a;
}

void showError(const QString& text)
{
    base::Interaction::current().message(base::MessageKind::Error, text);
}

namespace {

// Ends the loop when the watched window is hidden for good; a minimised
// window stays visible and keeps the loop running.
class HideWatch : public QObject {
public:
    HideWatch(QWidget& window, QEventLoop& loop) : window_(&window), loop_(loop) { window.installEventFilter(this); }
    ~HideWatch() override
    {
        if (window_)
            window_->removeEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The isVisible test skips Hide events after which the window still counts as visible,
        // such as minimising.
        if (watched == window_ && event->type() == QEvent::Hide && !window_->isVisible())
            loop_.quit();
        return false;
    }

private:
    // QPointer goes null if the window is destroyed first, so the destructor then skips
    // removeEventFilter.
    QPointer<QWidget> window_;
    QEventLoop& loop_;
};

}  // namespace

void runModal(QWidget& window)
{
    window.setWindowModality(Qt::ApplicationModal);
    window.show();
    // A window that refused to show would never send the Hide that ends the loop.
    if (!window.isVisible())
        return;
    QEventLoop loop;
    HideWatch watch(window, loop);
    QObject::connect(&window, &QObject::destroyed, &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace os::forms
