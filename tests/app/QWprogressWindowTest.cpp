/*
 * Checks the progress window's bar, its button and its hold on the modal state. Live windows show
 * that setProgress fills the bar in proportion and that a click on the button sets stopped. The
 * sums behind the bar and the window's place are tried through the static fillFor and topFor,
 * which need no window.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/gui/GkLive.h"
#include "platform/gui/GkNotifier.h"
#include "platform/gui/GkScreen.h"
#include "resources/GkButtons.h"
#include "dialogs/QWprogressWindow.h"

namespace {

TEST(ProgressWindow, FillsAndStops) {
    QWprogressWindow w(nullptr, "Importing", "Stop");
    EXPECT_TRUE(gk::visible(w));
    EXPECT_EQ(w.barLength(), 310 - 19);
    EXPECT_EQ(GkNotifier::notifier().modalPopup(), &w);
    w.setProgress(50, 100);
    // Half of 291 is 145.5, cut to 145.
    EXPECT_EQ(w.filledLength(), 145);
    w.setProgress(50, 100);
    EXPECT_EQ(w.filledLength(), 145);
    EXPECT_FALSE(w.stopped());
    ASSERT_NE(w.button(), nullptr);
    gk::click(*w.button());
    EXPECT_TRUE(w.stopped());
    w.setProgress(0, 0);  // a total of 0 fills the bar
    EXPECT_EQ(w.filledLength(), w.barLength());
}

TEST(ProgressWindow, WithoutButtonNeverStops) {
    {
        QWprogressWindow w(nullptr, "Converting", nullptr);
        EXPECT_EQ(w.button(), nullptr);
        EXPECT_TRUE(w.closeRequested());
        EXPECT_FALSE(w.stopped());
    }
    // The window's end must give up the modal state it took when made.
    EXPECT_EQ(GkNotifier::notifier().modalPopup(), nullptr);
}

TEST(ProgressWindow, LongMessageWidensTheBar) {
    std::string message(80, 'W');
    QWprogressWindow w(nullptr, "", nullptr, 0, message.c_str());
    ASSERT_NE(w.messageLine(), nullptr);
    EXPECT_GT(w.barLength(), 310 - 19);
    EXPECT_EQ(w.barLength(), gk::clientWidth(w) - 19);
}

TEST(ProgressWindow, BarNeverWrapsOrGoesBack) {
    // 291 * 2000000000 is far beyond 32 bits; the true share is 277.1, cut to 277.
    EXPECT_EQ(QWprogressWindow::fillFor(291, 2000000000, 2100000000), 277);
    EXPECT_EQ(QWprogressWindow::fillFor(291, 150000, 300000), 145);
    // A count below 0 leaves the bar empty, while a total below 0 fills it, as a total of 0 does.
    EXPECT_EQ(QWprogressWindow::fillFor(291, -5, 100), 0);
    EXPECT_EQ(QWprogressWindow::fillFor(291, 5, -100), 291);
    EXPECT_EQ(QWprogressWindow::fillFor(291, 7, 7), 291);
}

TEST(ProgressWindow, StackedPositions) {
    // (800 - 100) / 4 = 175. The stacked ones add a quarter of what is left below their offset: 58
    // + 185 = 243 and 214 + 146 = 360.
    EXPECT_EQ(QWprogressWindow::topFor(0, 800, 100), 175);
    EXPECT_EQ(QWprogressWindow::topFor(1, 800, 100), 58 + (800 - 58) / 4);
    EXPECT_EQ(QWprogressWindow::topFor(112, 800, 100), 2 * 107 + (800 - 2 * 107) / 4);
}

}  // namespace
