/*
 * Checks that clampedToScreen moves a stored window rectangle back inside the primary screen's
 * available area. It keeps the rectangle's size when the rectangle fits and shrinks it to the
 * screen when it does not.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>

#include "forms/screenplace.h"
#include "support/qtapp.h"

// Remembered window places are kept on the screen.
TEST(ScreenPlace, RememberedPlacesAreClampedToTheScreen)
{
    os::test::ensureApplication<QApplication>();
    // The cases are built from the real available geometry, so they hold on any screen size; w and
    // h are half of it, so those rectangles always fit.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const int w = screen.width() / 2;
    const int h = screen.height() / 2;
    struct Case {
        const char* name;
        QRect stored;
        QRect expected;
    };
    // QRect::right() is left + width - 1, so a w-wide rectangle flush with the right edge starts
    // at right() - w + 1; the bottom works the same way.
    const Case cases[] = {
        {"on the screen", QRect(screen.left() + 10, screen.top() + 20, w, h),
         QRect(screen.left() + 10, screen.top() + 20, w, h)},
        {"partly off to the right and below", QRect(screen.right() - 10, screen.bottom() - 10, w, h),
         QRect(screen.right() - w + 1, screen.bottom() - h + 1, w, h)},
        {"off to the left and above", QRect(screen.left() - 5000, screen.top() - 300, w, h),
         QRect(screen.left(), screen.top(), w, h)},
        {"larger than the screen", QRect(screen.left() + 40, screen.top() + 40, screen.width() * 2, screen.height() + 5),
         screen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(os::forms::clampedToScreen(c.stored), c.expected);
    }
}
