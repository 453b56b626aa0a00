// The Quick Start selection window on small banks: the grid's rows and
// width, the status line with and without a test, double-clicks, the
// preview on a chapter switch and past the last tile, and Finished before
// the focus timer's tick.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "app/QWAppView.h"
#include "app/selectQdlog.h"
#include "bank/QWqBank.h"
#include "content/QWquestion.h"
#include "platform/gui/GkLive.h"
#include "platform/gui/GkNotifier.h"
#include "platform/gui/GkScreen.h"
#include "resources/GkButtons.h"
#include "resources/GkListBoxes.h"
#include "selection/QWgridView.h"
#include "selection/QWtableView.h"
#include "selection/QWtest.h"
#include "tests/app/QWappTestSupport.h"
#include "tests/support/QWtestSupport.h"

namespace {

using qwapptest::ModalHook;
using qwapptest::ResourceFile;

// Each test makes its own bank in the temporary folder, opens it with start() and passes run() the
// steps to do while the window is up. The frame belongs to the test body, so it is destroyed
// before the folder, resource file and clock held here.
class SelectWindow : public ::testing::Test {
protected:
    // The frame with the bank (and a new test on it when asked).
    std::unique_ptr<QWAppView> start(const std::string& bank, bool withTest) {
        auto app = std::make_unique<QWAppView>(nullptr);
        gk::show(*app);
        GkNotifier::notifier().dispatchPending();
        if (withTest) {
            const std::string test = dir_.file("exam.tst");
            // The checks are EXPECT because ASSERT needs a function returning void. A failed step
            // is reported, but the frame is still returned.
            EXPECT_EQ(qwtest::runQwtool({"test", "create", test, bank}).exitCode, 0);
            EXPECT_TRUE(app->openTest(test));
        } else {
            EXPECT_TRUE(app->openBank(bank + ".1"));
        }
        return app;
    }

    // Runs the window with the steps done while it is up; Finished ends it
    // unless a step did.
    void run(QWAppView& app, const std::function<void(selectQdlog&)>& steps) {
        // The hook must stand before run() is called, since run() comes back only after the window
        // has ended. The ASSERT inside leaves just the lambda, not the test.
        ModalHook hook([&](GkWindow* w) {
            auto* window = dynamic_cast<selectQdlog*>(w);
            ASSERT_NE(window, nullptr);
            steps(*window);
            // Ends the modal loop directly, without a click on the finished button. The inModal
            // check skips this when a step has already ended the window.
            if (GkNotifier::notifier().inModal(window)) gk::endModal(*window);
        });
        // The window is a temporary, gone when this statement ends, so steps must not keep
        // references to it or its table.
        selectQdlog(app).run();
    }

    qwtest::TempDir dir_;
    ResourceFile file_;
    qwapptest::ManualClock clock_;
};

TEST_F(SelectWindow, RowsAndWidthFollowTheChapter) {
    struct Case {
        int questions;
        int rows;
        bool bar;
    } cases[] = {{40, 3, false}, {68, 4, false}, {69, 5, true}};
    // With 17 columns, 40 questions need 3 rows, 68 fill exactly 4 and 69 start a fifth. The
    // height is 100 in all three cases, so the fifth row brings a scroll bar, and the grid widens
    // by the bar's size so that the tiles keep their 582 pixels.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.questions);
        const std::string bank = qwtest::filledBank(dir_.file("rows" + std::to_string(c.questions)), 1, c.questions, 7);
        auto app = start(bank, false);
        run(*app, [&](selectQdlog& w) {
            EXPECT_EQ(w.model().columnCount(), 17);
            EXPECT_EQ(w.model().rowCount(), c.rows);
            EXPECT_EQ(w.gridHeight(), 100);
            EXPECT_EQ(w.gridWidth(), 582 + (c.bar ? GkScreen::scrollBarSize() : 0));
            EXPECT_EQ(gk::frame(w.table()).width(), w.gridWidth());
        });
    }
}

TEST_F(SelectWindow, WithoutATestDoubleClicksDoNothing) {
    const std::string bank = qwtest::filledBank(dir_.file("notest"), 1, 40, 7);
    auto app = start(bank, false);
    run(*app, [&](selectQdlog& w) {
        EXPECT_EQ(w.status(), "has 40 questions, 0 selected. Total in test: 0.");
        w.table().doubleClick(0, 3);
        EXPECT_EQ(w.status(), "has 40 questions, 0 selected. Total in test: 0.");
        EXPECT_EQ(w.model().tile(3).color, QWgridModel::kWhite);
        // The double-click selects nothing, yet a question is still previewed: the preview does
        // not depend on a test.
        ASSERT_NE(w.shown(), nullptr);
    });
}

TEST_F(SelectWindow, DoubleClicksSelectAndUnselectInTheTest) {
    const std::string bank = qwtest::filledBank(dir_.file("withtest"), 1, 40, 7);
    auto app = start(bank, true);
    ASSERT_NE(app->test(), nullptr);
    run(*app, [&](selectQdlog& w) {
        EXPECT_EQ(w.status(), "has 40 questions, 0 selected. Total in test: 0.");
        w.table().doubleClick(0, 0);
        EXPECT_EQ(w.status(), "has 40 questions, 1 selected. Total question in test: 1.");
        EXPECT_NE(w.model().tile(0).color, QWgridModel::kWhite);
        // Row 1, column 2 is tile 1 * 17 + 2 = 19. The status line also changes its wording once
        // the total is above zero.
        w.table().doubleClick(1, 2);
        EXPECT_EQ(w.status(), "has 40 questions, 2 selected. Total question in test: 2.");
        w.table().doubleClick(0, 0);
        EXPECT_EQ(w.status(), "has 40 questions, 1 selected. Total question in test: 1.");
        // Past the last tile: nothing to load or toggle.
        w.table().doubleClick(2, 16);
        EXPECT_EQ(w.shown(), nullptr);
        EXPECT_EQ(w.status(), "has 40 questions, 1 selected. Total question in test: 1.");
    });
    // Read after the window is gone: the selection was made in the test itself, with tile 19 left
    // selected.
    EXPECT_EQ(app->test()->header().numberInUse, 1);
}

TEST_F(SelectWindow, AChapterSwitchPreviewsItsFirstTile) {
    const std::string bank = qwtest::filledBank(dir_.file("chapters"), 2, 5, 7);
    auto app = start(bank, false);
    run(*app, [&](selectQdlog& w) {
        auto* combo = gkCast<GkComboBox>(gk::findWindow("chapter"));
        ASSERT_NE(combo, nullptr);
        EXPECT_EQ(gk::entryCount(*combo), 2);
        // Away from the first tile, then to the other chapter and back.
        EXPECT_TRUE(w.table().moveTo(0, 3));
        for (int chapter : {1, 0}) {
            SCOPED_TRACE(chapter);
            gk::chooseEntry(*combo, chapter);
            EXPECT_EQ(app->bank().currentChapterPosition(), chapter);
            EXPECT_EQ(w.currentTile(), 0);
            ASSERT_NE(w.shown(), nullptr);
            // Comparing numbers shows that the preview comes from the chapter now in the grid and
            // is not left over from the one before.
            EXPECT_EQ(w.shown()->number(), w.model().tile(0).number);
        }
    });
}

TEST_F(SelectWindow, AnEmptyChapterShowsNothing) {
    const std::string bank = dir_.file("empty");
    ASSERT_EQ(qwtest::runQwtool({"bank", "create", bank, "Empty"}).exitCode, 0);
    auto app = std::make_unique<QWAppView>(nullptr);
    gk::show(*app);
    ASSERT_TRUE(app->openBank(bank + ".1"));
    // The bank was created but not filled, so this chapter has no questions. The window must then
    // cope with zero rows, a current tile of -1 and no preview.
    ASSERT_GE(app->bank().addChapter(1, "", "Nothing yet"), 0);
    run(*app, [&](selectQdlog& w) {
        EXPECT_EQ(w.model().rowCount(), 0);
        EXPECT_EQ(w.shown(), nullptr);
        EXPECT_EQ(w.currentTile(), -1);
        EXPECT_EQ(w.status(), "has 0 questions, 0 selected. Total in test: 0.");
    });
}

// Finished before the focus timer ticks: the tick never reaches the window.
TEST_F(SelectWindow, FinishedAtOnceLeavesNoTickBehind) {
    const std::string bank = qwtest::filledBank(dir_.file("atonce"), 1, 3, 7);
    auto app = start(bank, false);
    // Counted after the frame is up, so that timers it may hold are in the base and the window's
    // own timer shows as one more.
    const size_t before = GkTimer::pendingCount();
    run(*app, [&](selectQdlog& w) {
        EXPECT_EQ(GkTimer::pendingCount(), before + 1);
        gk::click(*gkCast<GkPushButton>(gk::findWindow("finished")));
        EXPECT_FALSE(GkNotifier::notifier().inModal(&w));
    });
    EXPECT_EQ(GkTimer::pendingCount(), before);
    // By now the window is destroyed. Moving the clock past the delay would fire a timer left
    // behind, which would then reach a dead window.
    GkTimer::advanceClock(selectQdlog::kFocusDelay);
    GkNotifier::notifier().dispatchPending();
}

// The tick gives the grid the focus and goes.
TEST_F(SelectWindow, TheFocusTimerGivesTheGridTheFocus) {
    const std::string bank = qwtest::filledBank(dir_.file("focus"), 1, 3, 7);
    auto app = start(bank, false);
    run(*app, [&](selectQdlog& w) {
        // The clock has to be advanced before the dispatch, and the focus checked within the
        // steps, while the table still exists.
        GkTimer::advanceClock(selectQdlog::kFocusDelay);
        GkNotifier::notifier().dispatchPending();
        EXPECT_TRUE(gk::hasFocus(w.table()));
    });
}

}  // namespace
