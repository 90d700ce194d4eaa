/*
 * Restores a window's saved size and place from per-user settings, moving and shrinking the
 * rectangle so it lies within one screen's available area.
 */
#include "forms/screenplace.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

#include "platform/settings.h"

namespace os::forms {

QRect clampedToScreen(const QRect& frame)
{
    QScreen* best = QGuiApplication::primaryScreen();
    qint64 bestArea = 0;
    // The screen sharing the largest area with the frame wins; if none overlaps, the primary
    // screen stays chosen.
    for (QScreen* s : QGuiApplication::screens()) {
        const QRect common = s->availableGeometry().intersected(frame);
        const qint64 area = common.isEmpty() ? 0 : qint64(common.width()) * common.height();
        if (area > bestArea) {
            bestArea = area;
            best = s;
        }
    }
    if (!best)
        return frame;
    const QRect screen = best->availableGeometry();
    QRect r = frame;
    r.setWidth(std::min(r.width(), screen.width()));
    r.setHeight(std::min(r.height(), screen.height()));
    // Shrinking first keeps the clamp range valid: on a screen spanning 0 to 1919, a 400-wide
    // frame at 1800 moves to 1520.
    r.moveLeft(std::clamp(r.left(), screen.left(), screen.right() - r.width() + 1));
    r.moveTop(std::clamp(r.top(), screen.top(), screen.bottom() - r.height() + 1));
    return r;
}

void restoreWindowPlacement(QWidget& window, const QString& key)
{
    const auto& s = platform::Settings::current();
    const int w = s.integer(platform::SettingsScope::User, key, QStringLiteral("Width"), -1);
    const int h = s.integer(platform::SettingsScope::User, key, QStringLiteral("Height"), -1);
    if (w > 0 && h > 0)
        window.resize(w, h);
    const auto left = s.value(platform::SettingsScope::User, key, QStringLiteral("Left"));
    const auto top = s.value(platform::SettingsScope::User, key, QStringLiteral("Top"));
    // The place is used only when both coordinates are stored, and the clamped size replaces the
    // size just restored.
    if (left && top) {
        const QRect place = clampedToScreen(QRect(QPoint(left->toInt(), top->toInt()), window.size()));
        window.resize(place.size());
        window.move(place.topLeft());
    }
}

}  // namespace os::forms
