/*
 * Tests the progress window that os::forms::installProgressWindow plugs in behind the base
 * progress calls. showProgress creates or reuses the TInfoForm singleton. stepProgress moves its
 * bar and labels, and hideProgress destroys it, which also clears the stop flag. The stop button
 * opens a modal confirmation box. Because that box blocks the caller, BoxAnswerer answers it from
 * a polling timer. Each test starts with no window and restores the previously installed progress
 * afterwards.
 */
#include "support/qtapp.h"
#include "base/progress.h"
#include "forms/infoform.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <functional>

namespace {

using os::forms::TInfoForm;
namespace base = os::base;


// Answers the next modal message box with the given button and keeps its
// text; onShown runs while the box is up.
class BoxAnswerer {
public:
    // The box's exec runs a nested event loop, so the timer keeps firing inside it every 10 ms
    // until a QMessageBox is the active modal widget. Construct the answerer before the click that
    // opens the box.
    BoxAnswerer(QMessageBox::StandardButton button, std::function<void()> onShown = {})
    {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this, button, onShown] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            // The timer stops before answering, so one answerer replies to only one box.
            timer_.stop();
            text = box->text();
            if (onShown)
                onShown();
            box->button(button)->click();
        });
        timer_.start();
    }
    QString text;

private:
    QTimer timer_;
};

template <typename T>
T* child(const char* name)
{
    // Returns null once the window is gone, so lookups after hideProgress never reach a destroyed
    // widget.
    TInfoForm* w = TInfoForm::instance();
    return w ? w->findChild<T*>(QString::fromLatin1(name)) : nullptr;
}

QString label(const char* name)
{
    auto* l = child<QLabel>(name);
    return l ? l->text() : QStringLiteral("<none>");
}

class ProgressWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        os::test::ensureApplication<QApplication>();
        // installProgress hands back the previous implementation; TearDown puts it back so other
        // suites see their own progress.
        previous = base::installProgress(nullptr);
        os::forms::installProgressWindow();
    }
    void TearDown() override
    {
        // Hides first so no window outlives the test before the old implementation returns.
        base::hideProgress();
        base::installProgress(previous);
    }
    base::Progress* previous = nullptr;
};

TEST_F(ProgressWindowTest, ShowStepReuseAndHide)
{
    EXPECT_EQ(TInfoForm::instance(), nullptr);
    base::stepProgress("bez prozora", true);  // no window: nothing happens
    EXPECT_EQ(TInfoForm::instance(), nullptr);

    // Range 0..4 with step 1; the two flags govern the stop button and the bar (see
    // WithoutStopAndBar, where both false hide them).
    base::showProgress("Sredjivanje kartica", "Kartica 1", true, true, 0, 4, 1);
    TInfoForm* w = TInfoForm::instance();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(w->isModal());
    EXPECT_EQ(w->windowTitle(), "Sacekajte ...");
    EXPECT_EQ(label("lblTitle"), "Sredjivanje kartica");
    EXPECT_EQ(label("lblText"), "Kartica 1");
    EXPECT_EQ(label("lblItem"), "Stavka 1 od 4");
    EXPECT_TRUE(w->animationRunning());
    auto* bar = child<QProgressBar>("pbProgress");
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->minimum(), 0);
    EXPECT_EQ(bar->maximum(), 4);
    EXPECT_EQ(bar->value(), 0);
    EXPECT_TRUE(child<QPushButton>("btnStop")->isVisible());
    EXPECT_EQ(child<QPushButton>("btnStop")->toolTip(), "Prekid akcije koja je u toku ...");

    base::stepProgress("Kartica 2", true);
    EXPECT_EQ(label("lblText"), "Kartica 2");
    EXPECT_EQ(bar->value(), 1);
    EXPECT_EQ(label("lblItem"), "Stavka 1 od 4");
    // Percent is bar value over range: 1 of 4 gives 25.00%, and after the next step 2 of 4 gives
    // 50.00%.
    EXPECT_EQ(label("lblPercent"), "25.00%");
    // Only the prefix is checked because the elapsed and remaining times vary between runs.
    EXPECT_TRUE(label("lblTime").startsWith("Traje/Do kraja: 00:00:0")) << label("lblTime").toStdString();
    base::stepProgress({}, true);
    EXPECT_EQ(label("lblText"), "Kartica 2");  // an empty text keeps the line
    EXPECT_EQ(label("lblItem"), "Stavka 2 od 4");
    EXPECT_EQ(label("lblPercent"), "50.00%");
    // A false flag changes only the text, so the bar stays at 2.
    base::stepProgress("Samo tekst", false);
    EXPECT_EQ(bar->value(), 2);

    // A second show reuses the window and starts the bar over.
    base::showProgress("Druga akcija", "", true, true, 0, 10, 5);
    EXPECT_EQ(TInfoForm::instance(), w);
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(label("lblItem"), "Stavka 1 od 10");
    // The last show argument is the step size, so one step from 0 with step 5 reads item 5 of 10.
    base::stepProgress({}, true);
    EXPECT_EQ(label("lblItem"), "Stavka 5 od 10");

    base::hideProgress();
    EXPECT_EQ(TInfoForm::instance(), nullptr);
    EXPECT_FALSE(base::progressStopped());
}

TEST_F(ProgressWindowTest, WithoutStopAndBar)
{
    base::showProgress("Pristup serveru baza podataka", "Pristup serveru baza podataka je u toku...", false, false, 0, 0, 1);
    ASSERT_NE(TInfoForm::instance(), nullptr);
    // With both flags false, the stop button and all four progress widgets are hidden, yet steps
    // still replace the text.
    EXPECT_TRUE(child<QPushButton>("btnStop")->isHidden());
    for (const char* name : {"pbProgress", "lblItem", "lblPercent", "lblTime"})
        EXPECT_TRUE(child<QWidget>(name)->isHidden()) << name;
    base::stepProgress("dalje", true);
    EXPECT_EQ(label("lblText"), "dalje");
    EXPECT_EQ(child<QProgressBar>("pbProgress")->value(), 0);
}

TEST_F(ProgressWindowTest, EmptyRangeShowsZeroPercent)
{
    base::showProgress("Prazno", "", true, true, 0, 0, 1);
    base::stepProgress({}, true);
    // An empty range of 0..0 reports 0.00% rather than dividing by zero.
    EXPECT_EQ(label("lblPercent"), "0.00%");
}

TEST_F(ProgressWindowTest, OnlyHideProgressEndsTheWindow)
{
    base::showProgress("Akcija", "", true, true, 0, 3, 1);
    TInfoForm* w = TInfoForm::instance();
    // Neither close() nor Escape may end the window; only hideProgress does.
    w->close();
    QTest::keyClick(w, Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_EQ(TInfoForm::instance(), w);
    EXPECT_TRUE(w->isVisible());
}

TEST_F(ProgressWindowTest, StopAsksAndNoGoesOn)
{
    base::showProgress("Akcija", "", true, true, 0, 3, 1);
    TInfoForm* w = TInfoForm::instance();
    bool animatedWhileAsking = true;
    // The callback runs while the box is up, so it records the animation state during the
    // question; "No" must resume the animation and leave the flag clear.
    BoxAnswerer no(QMessageBox::No, [&] { animatedWhileAsking = w->animationRunning(); });
    QTest::mouseClick(child<QPushButton>("btnStop"), Qt::LeftButton);
    EXPECT_EQ(no.text, "Sigurno zelite da prekinete zapocetu akciju?");
    EXPECT_FALSE(animatedWhileAsking);
    EXPECT_TRUE(w->animationRunning());
    EXPECT_FALSE(base::progressStopped());
}

TEST_F(ProgressWindowTest, StopConfirmedEndsALongLoop)
{
    constexpr int kItems = 2000;
    base::showProgress("Akcija", "", true, true, 0, kItems, 1);
    TInfoForm* w = TInfoForm::instance();
    BoxAnswerer yes(QMessageBox::Yes);
    // The click comes from the event loop after 50 ms, inside one of the loop's processEvents
    // calls, and the confirmation box then runs inside that call.
    QTimer::singleShot(50, child<QPushButton>("btnStop"), [] { child<QPushButton>("btnStop")->click(); });

    int done = 0;
    // The loop plays a long job that polls the stop flag before each item and breaks out once it
    // is set.
    for (; done < kItems; ++done) {
        if (base::progressStopped())
            break;
        base::stepProgress(QStringLiteral("Stavka %1").arg(done + 1), true);
        QCoreApplication::processEvents();
        QThread::msleep(2);
    }
    EXPECT_LT(done, kItems);
    EXPECT_EQ(yes.text, "Sigurno zelite da prekinete zapocetu akciju?");
    EXPECT_TRUE(base::progressStopped());
    EXPECT_FALSE(w->animationRunning());
    // The item label matches the number of steps taken before the stop.
    EXPECT_EQ(label("lblItem"), QStringLiteral("Stavka %1 od %2").arg(done).arg(kItems));

    // The flag lives as long as the window.
    base::hideProgress();
    EXPECT_FALSE(base::progressStopped());
    base::showProgress("Nova", "", true, true, 0, 1, 1);
    EXPECT_FALSE(base::progressStopped());
}

}  // namespace
