/*
 * Tests relativeTimeText. It describes a moment against now as "za N unit." for the future or "pre
 * N unit." for the past. The value is the largest whole unit of seconds, minutes, hours or days,
 * truncated, and differences under a second give empty text.
 */
#include <gtest/gtest.h>

#include "base/relativetime.h"

using namespace os::base;

TEST(RelativeTime, LargestWholeUnitWithDirection)
{
    const QDateTime now(QDate(2026, 3, 15), QTime(12, 0, 0));
    struct Case {
        qint64 offsetMs;  // moment = now + offset
        const char* expected;
    };
    // Counts are truncated: 59,999 ms gives 59 seconds, 3,599,999 ms gives 59 minutes, and 25
    // hours back gives 1 day.
    const std::vector<Case> cases = {
        {0, ""},
        {999, ""},
        {-999, ""},
        {1000, "za 1 sekundi."},
        {-1000, "pre 1 sekundi."},
        {59'999, "za 59 sekundi."},
        {60'000, "za 1 minuta."},
        {-9 * 60'000, "pre 9 minuta."},
        {20 * 60'000, "za 20 minuta."},
        {3'599'999, "za 59 minuta."},
        {3'600'000, "za 1 sati."},
        {-23 * 3'600'000LL, "pre 23 sati."},
        {86'399'999, "za 23 sati."},
        {86'400'000, "za 1 dana."},
        {-25 * 3'600'000LL, "pre 1 dana."},
        {-40 * 86'400'000LL, "pre 40 dana."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(relativeTimeText(now.addMSecs(c.offsetMs), now), QString::fromUtf8(c.expected)) << c.offsetMs;
}

TEST(RelativeTime, AcrossMidnightAndMonths)
{
    // Whole units count elapsed time, not calendar boundaries.
    const QDateTime now(QDate(2026, 3, 1), QTime(0, 30));
    // Elapsed time decides, not the calendar. 45 minutes back across midnight stays in minutes,
    // one minute short of 48 hours gives 1 day, and exactly 48 hours gives 2 days.
    EXPECT_EQ(relativeTimeText(QDateTime(QDate(2026, 2, 28), QTime(23, 45)), now), QStringLiteral("pre 45 minuta."));
    EXPECT_EQ(relativeTimeText(QDateTime(QDate(2026, 2, 27), QTime(0, 31)), now), QStringLiteral("pre 1 dana."));
    EXPECT_EQ(relativeTimeText(QDateTime(QDate(2026, 2, 27), QTime(0, 30)), now), QStringLiteral("pre 2 dana."));
}
