/*
 * Drives TFrameDatumi, the frame with from/to date edits, their toolbars and a preset menu,
 * through its public calls. The fixture replaces inputSource with a fixed DatePresetInput: Sunday
 * 20 December 2026, parameter and login year 2025, quarterly VAT. Every preset therefore resolves
 * against the same day. applyPreset writes the resolved range into the edits, and odDana and
 * doDana read it back, invalid when an edit is empty.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDateEdit>
#include <QLineEdit>
#include <QMenu>
#include <QToolBar>

#include "forms/framedatumi.h"
#include "support/qtapp.h"

using namespace os::forms;

namespace {

class FrameDatumi : public testing::Test {
protected:
    // Widgets need a QApplication, and SetUpTestSuite runs before the fixture and its frame member
    // are constructed.
    static void SetUpTestSuite() { os::test::ensureApplication<QApplication>(); }

    TFrameDatumi frame;

    void SetUp() override
    {
        // The frame takes its dates from this callback instead of the clock.
        frame.inputSource = [] {
            DatePresetInput in;
            in.today = QDate(2026, 12, 20);  // a Sunday
            in.parameterYear = 2025;
            in.loginYear = 2025;
            in.quarterlyVat = true;
            return in;
        };
    }
};

}  // namespace

TEST_F(FrameDatumi, EmptyEditsMeanNoLimit)
{
    EXPECT_FALSE(frame.odDana().isValid());
    EXPECT_FALSE(frame.doDana().isValid());
    frame.applyPreset(DatePreset::CurrentWeek);
    EXPECT_EQ(frame.odDana(), QDate(2026, 12, 14));
    EXPECT_EQ(frame.doDana(), QDate(2026, 12, 20));
    frame.applyPreset(DatePreset::NoLimit);
    EXPECT_FALSE(frame.odDana().isValid());
    EXPECT_FALSE(frame.doDana().isValid());
}

TEST_F(FrameDatumi, ItemsSetTheDatesFromTheirInputs)
{
    // Month 2 of parameter year 2025 runs to the 28th.
    frame.applyPreset(DatePreset::Month, 2);  // the parameter year, not today's
    EXPECT_EQ(frame.odDana(), QDate(2025, 2, 1));
    EXPECT_EQ(frame.doDana(), QDate(2025, 2, 28));
    frame.applyPreset(DatePreset::CurrentYear);  // the business year is not this year
    EXPECT_EQ(frame.odDana(), QDate(2025, 1, 1));
    EXPECT_EQ(frame.doDana(), QDate(2025, 12, 31));
    frame.setOdDana(QDate(2026, 3, 7));
    frame.applyPreset(DatePreset::UpToFrom);
    EXPECT_EQ(frame.odDana(), QDate(2026, 3, 7));
    EXPECT_EQ(frame.doDana(), QDate(2026, 3, 7));
    // Quarterly VAT on 20 December makes the previous period July to September.
    frame.applyPreset(DatePreset::PreviousVatPeriod);
    EXPECT_EQ(frame.odDana(), QDate(2026, 7, 1));
    EXPECT_EQ(frame.doDana(), QDate(2026, 9, 30));
}

// "10" from 20 December gives 10 December. Refused text puts the last accepted text back in the
// edit and leaves the dates as they were.
TEST_F(FrameDatumi, DaysBackTakesDigitsOnly)
{
    EXPECT_TRUE(frame.applyDaysBackText("0"));
    EXPECT_EQ(frame.odDana(), QDate(2026, 12, 20));
    EXPECT_EQ(frame.doDana(), QDate(2026, 12, 20));
    EXPECT_TRUE(frame.applyDaysBackText("10"));
    EXPECT_EQ(frame.odDana(), QDate(2026, 12, 10));
    for (const char* bad : {"-3", "+3", " 3", "3 ", "tri"}) {
        frame.edtDanaUnazad->setText(bad);
        EXPECT_FALSE(frame.applyDaysBackText(bad)) << bad;
        EXPECT_EQ(frame.edtDanaUnazad->text(), "10") << bad;  // the old text is back
        EXPECT_EQ(frame.odDana(), QDate(2026, 12, 10)) << bad;
    }
}

TEST_F(FrameDatumi, OneVisibleToolbarHidesTheRangeItems)
{
    // Visibility follows how many of the two date toolbars are shown. With one, the range presets
    // hide. With none, only presets that need no shown date, such as UpToFrom, remain.
    frame.updateMenuItems();
    EXPECT_TRUE(frame.presetAction(DatePreset::CurrentMonth)->isVisible());
    frame.tbDoDana->hide();
    frame.updateMenuItems();
    EXPECT_EQ(frame.visibleToolbars(), 1);
    EXPECT_FALSE(frame.presetAction(DatePreset::CurrentMonth)->isVisible());
    EXPECT_FALSE(frame.presetAction(DatePreset::CurrentYear)->isVisible());
    EXPECT_TRUE(frame.presetAction(DatePreset::Today)->isVisible());
    EXPECT_TRUE(frame.presetAction(DatePreset::Month)->isVisible());
    EXPECT_TRUE(frame.presetAction(DatePreset::DaysBack)->isVisible());
    frame.tbOdDana->hide();
    frame.updateMenuItems();
    EXPECT_FALSE(frame.presetAction(DatePreset::Today)->isVisible());
    EXPECT_TRUE(frame.presetAction(DatePreset::UpToFrom)->isVisible());
}
