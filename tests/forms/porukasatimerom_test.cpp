/*
 * Drives the countdown window TfrmPorukaSaTimerom only through its public calls. The first test
 * checks what construction sets up: the default texts, the window flags and centred labels. It
 * then runs showCountdown followed by repeated tick calls, and checks that close and Escape are
 * ignored while the count runs. A modal run is checked from a single-shot timer that fires inside
 * showCountdown's blocking call, ticks once and ends the dialog with done. The last test installs
 * the window as what base::createCountdown returns, then replaces the factory with an empty one.
 */
#include "support/qtapp.h"
#include "base/progresscountdown.h"
#include "forms/porukasatimerom.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QTimer>

namespace {

using os::forms::TfrmPorukaSaTimerom;


QLabel* line(QWidget& w, const char* name)
{
    return w.findChild<QLabel*>(QString::fromLatin1(name));
}

TEST(CountdownWindow, CountsDownOnTopAndCannotBeClosed)
{
    os::test::ensureApplication<QApplication>();
    TfrmPorukaSaTimerom w;
    EXPECT_EQ(w.windowTitle(), "Prekid rada");
    EXPECT_TRUE(w.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(w.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    ASSERT_NE(line(w, "lblFirstLine"), nullptr);
    EXPECT_EQ(line(w, "lblFirstLine")->text(), "Svi korisnici moraju da napuste bazu. ");
    EXPECT_EQ(line(w, "lblSecondLine")->text(), "Replikacija ce poceti u roku od");
    EXPECT_EQ(line(w, "lblSeconds")->text(), "60 sekundi.");
    for (const char* name : {"lblFirstLine", "lblSecondLine", "lblSeconds"})
        EXPECT_EQ(line(w, name)->alignment(), Qt::AlignCenter) << name;

    // showCountdown(3, false) puts the new texts in place and sets the seconds label to "3
    // sekundi". The default "60 sekundi." had a trailing period, and this text drops it.
    w.setFirstLine("Morate napustiti program!");
    w.setSecondLine("Program ce biti ugasen u roku od");
    w.showCountdown(3, false);
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(w.isModal());
    EXPECT_EQ(line(w, "lblFirstLine")->text(), "Morate napustiti program!");
    EXPECT_EQ(line(w, "lblSecondLine")->text(), "Program ce biti ugasen u roku od");
    EXPECT_EQ(line(w, "lblSeconds")->text(), "3 sekundi");

    // Each tick lowers the count by one and returns the new value, which is also written to the
    // label. Here 3 becomes 2, then 1, then 0, and a further tick stays at 0.
    EXPECT_EQ(w.tick(), 2);
    EXPECT_EQ(line(w, "lblSeconds")->text(), "2 sekundi");

    // Neither close() nor Escape hides the running window. processEvents lets any queued close
    // handling run before visibility is checked.
    w.close();
    QTest::keyClick(&w, Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_TRUE(w.isVisible());

    EXPECT_EQ(w.tick(), 1);
    EXPECT_EQ(w.tick(), 0);
    EXPECT_EQ(w.tick(), 0);
    EXPECT_EQ(w.secondsLeft(), 0);
    EXPECT_EQ(line(w, "lblSeconds")->text(), "0 sekundi");
}

TEST(CountdownWindow, ModalCountdownBlocksUntilTheApplicationEnds)
{
    os::test::ensureApplication<QApplication>();
    TfrmPorukaSaTimerom w;
    bool modal = false;
    QString during;
    // showCountdown(2, true) blocks in a modal loop, so the check has to run from a timer fired
    // inside that loop. After one tick the label reads "1 sekundi".
    QTimer::singleShot(20, &w, [&] {
        modal = QApplication::activeModalWidget() == &w;
        w.tick();
        during = line(w, "lblSeconds")->text();
        w.done(0);  // stands in for the end of the application
    });
    w.showCountdown(2, true);
    EXPECT_TRUE(modal);
    EXPECT_EQ(during, "1 sekundi");
}

TEST(CountdownWindow, DataModuleGetsTheWindowOnceInstalled)
{
    os::test::ensureApplication<QApplication>();
    // Once installed, createCountdown hands out the window itself, so the cast succeeds. At the
    // end the factory is replaced with an empty one so the installed factory does not outlive the
    // test.
    os::forms::installCountdownWindow();
    auto countdown = os::base::createCountdown();
    auto* window = dynamic_cast<TfrmPorukaSaTimerom*>(countdown.get());
    ASSERT_NE(window, nullptr);
    countdown->showCountdown(60, false);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(line(*window, "lblSeconds")->text(), "60 sekundi");
    os::base::setCountdownFactory({});
}

}  // namespace
