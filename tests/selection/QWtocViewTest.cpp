// The table of contents: its columns and cells, the row header's width, the
// status strip, and choosing a row (the editors commit first; a refusal
// keeps the row; the current chapter's row is not loaded again).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/gui/GkLive.h"
#include "platform/gui/GkNotifier.h"
#include "platform/gui/GkPort.h"
#include "selection/QWtableView.h"
#include "selection/QWtocView.h"
#include "tests/selection/QWtestFixture.h"

using namespace testfile;

namespace {

class TocViewTest : public TestFileTest {
protected:
    void SetUp() override {
        TestFileTest::SetUp();
        GkNotifier::notifier();
        frame = std::make_unique<GkStdMdiAppView>(GkFrame(0, 0, 800, 600), 0, 0, 0);
    }
    void TearDown() override {
        frame.reset();
        TestFileTest::TearDown();
    }
    QWtocView& openToc() { return *frame->mdiClient().open<QWtocView>(host); }
    int measured(QWtocView& toc, std::string_view text) {
        GkPort port;
        EXPECT_TRUE(port.openOn(toc.table()));
        return port.getTextExtent(text);
    }
    std::vector<std::string> row(QWtocView& toc, int r) {
        std::vector<std::string> cells;
        for (int c = 0; c < QWtocModel::kColumns; ++c) cells.push_back(toc.model().cellText(r, c));
        return cells;
    }

    std::unique_ptr<GkStdMdiAppView> frame;
};

}  // namespace

TEST_F(TocViewTest, TwelveColumnsWithTheirTitlesWidthsAndCounts) {
    makeBank();
    QWtocView& toc = openToc();
    const QWtocModel& model = toc.model();
    ASSERT_EQ(model.rowCount(), 2);
    const char* titles[] = {"Quests", "In Test", "Chapter Title", "Figs", "ES", "SA",
                            "FB",     "MA",      "ID",            "TF",   "MC", "MQ"};
    const int titleWidth = std::max({measured(toc, "Chapter Title"), measured(toc, "Cells"), measured(toc, "Organs")});
    const int widths[] = {54, 54, titleWidth + 6, 42, 32, 32, 32, 32, 32, 32, 32, 32};
    for (int c = 0; c < QWtocModel::kColumns; ++c) {
        EXPECT_EQ(QWtocModel::columnTitle(c), titles[c]);
        EXPECT_EQ(model.columnWidth(c), widths[c]) << titles[c];
    }
    EXPECT_EQ(model.columnWidth(12), model.columnWidth(-1)) << "out of range: the default width";
    // Chapter 1: an essay, a true-or-false and a multiple-choice question;
    // chapter 2: an essay and a figure.  Counts of 0 leave the cell empty,
    // and In Test stays empty without a test.
    EXPECT_EQ(row(toc, 0), (std::vector<std::string>{"3", "", "Cells", "", "1", "", "", "", "", "1", "1", ""}));
    EXPECT_EQ(row(toc, 1), (std::vector<std::string>{"1", "", "Organs", "1", "1", "", "", "", "", "", "", ""}));
    EXPECT_EQ(toc.model().rowName(1), "2");
    EXPECT_EQ(toc.table().rowHeaderWidth(), 26 + 6) << "names narrower than 26 pixels";
    EXPECT_EQ(toc.table().currentRow(), 0) << "the current chapter";
}

// The cells' text is drawn in the table's own font, not the window's: the
// rows and the column headers hold its whole line, descenders and all
// ("Figs", not "Fiqs").
TEST_F(TocViewTest, RowsAndColumnHeadersHoldAWholeLineOfTheirText) {
    makeBank();
    QWtocView& toc = openToc();
    GkPort port;
    ASSERT_TRUE(port.openOn(toc.table()));
    const int line = port.fontHeight();
    ASSERT_GT(line, 0);
    EXPECT_GE(toc.model().rowHeight(0), line + 2);
    EXPECT_GE(toc.table().columnHeaderHeight(), line + 2);
}

TEST_F(TocViewTest, TheRowHeaderFitsChapterNamesOneToNineAsTwentySixPlusSix) {
    makeBank();
    for (int n = 3; n <= 9; ++n) ASSERT_GE(host.store.addChapter(n, "", "More"), 0);
    QWtocView& toc = openToc();
    EXPECT_EQ(toc.model().rowCount(), 9);
    EXPECT_EQ(toc.table().rowHeaderWidth(), 26 + 6);
    // A long suffix widens it.
    ASSERT_GE(host.store.addChapter(10, "WWWWW", "Wide"), 0);
    toc.recomputeTitleWidth();
    EXPECT_EQ(toc.model().rowCount(), 10);
    EXPECT_EQ(toc.table().rowHeaderWidth(), measured(toc, toc.model().rowName(9)) + 6);
    EXPECT_GT(toc.table().rowHeaderWidth(), 26 + 6);
}

TEST_F(TocViewTest, TheInTestColumnAndTheStatusStripFollowTheTest) {
    makeBank();
    QWtocView& toc = openToc();
    EXPECT_EQ(toc.statusLine1(), "bank.1, has 2 chapters, 4 questions.");
    EXPECT_EQ(toc.statusLine2(), "A test file is not open.");
    auto test = newTest();
    host.test = test.get();
    EXPECT_EQ(toc.model().cellText(0, QWtocModel::kInTest), "") << "nothing selected yet";
    ASSERT_TRUE(test->toggleQuestion(1, QWtest::Refresh::None, nullptr));
    ASSERT_TRUE(test->toggleQuestion(2, QWtest::Refresh::None, nullptr));
    test->recount(QWviewChapters::kAll);
    EXPECT_EQ(toc.model().cellText(0, QWtocModel::kInTest), "2");
    EXPECT_EQ(toc.model().cellText(1, QWtocModel::kInTest), "");
    EXPECT_EQ(toc.statusLine2(), "Test \"exam.tst\" has 2 questions selected.");
    // The window paints its strip and its rows, the current one filled.
    toc.refreshChapter(-1);
    gk::update(toc.table());
    toc.refreshStatus(true);
    host.test = nullptr;
}

TEST_F(TocViewTest, TheBanksTotalsShowWhole) {
    makeBank();
    QWtocView& toc = openToc();
    // A bank of 250 chapters of 400 questions: its total passes 16 bits.
    struct Case {
        int chapters;
        int32_t questions;
        const char* line;
    } cases[] = {
        {250, 100000, "bank.1, has 250 chapters, 100000 questions."},
        {1, 32768, "bank.1, has 1 chapters, 32768 questions."},
        {0, 0, "bank.1, has 0 chapters, 0 questions."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QWtocView::bankStatusLine(host.store.dataPath(), c.chapters, c.questions), c.line);
    EXPECT_EQ(toc.statusLine1(), QWtocView::bankStatusLine(host.store.dataPath(), host.store.chapterCount(),
                                                           host.store.questionTotal()));
}

TEST_F(TocViewTest, ChoosingARowCommitsTheEditorsAndMakesItsChapterCurrent) {
    makeBank();
    QWtocView& toc = openToc();
    QWtableView& table = toc.table();
    ASSERT_TRUE(table.moveTo(1, 4));
    EXPECT_EQ(host.commits, std::vector<int>{0x10C});
    EXPECT_EQ(host.chapterChanges, (std::vector<std::pair<int, QWchapterRefresh>>{{1, QWchapterRefresh::kAllViews}}));
    EXPECT_EQ(host.store.currentChapterPosition(), 1);

    // The current chapter's row again (another column): not loaded again.
    ASSERT_TRUE(table.moveTo(1, 0));
    EXPECT_EQ(host.chapterChanges.size(), 1u);

    // An editor keeps its changes: the row stays.
    host.refuseCommit = true;
    EXPECT_FALSE(table.moveTo(0, 0));
    EXPECT_EQ(table.currentRow(), 1);
    EXPECT_EQ(host.chapterChanges.size(), 1u);
    EXPECT_EQ(host.store.currentChapterPosition(), 1);
    host.refuseCommit = false;

    // Another view changed the chapter: the row follows without a call.
    host.store.readChapter(0);
    toc.showChapter(0);
    EXPECT_EQ(table.currentRow(), 0);
    EXPECT_EQ(table.currentColumn(), 0);
    EXPECT_EQ(host.chapterChanges.size(), 1u);
}

TEST_F(TocViewTest, ActivationClearsTheActiveEditorAndClosingTellsTheApplication) {
    makeBank();
    QWtocView& toc = openToc();
    const int updates = host.toolBarUpdates;
    EXPECT_TRUE(toc.activated());
    EXPECT_EQ(host.activeEditorClears, 1);
    EXPECT_EQ(host.toolBarUpdates, updates + 1);
    EXPECT_TRUE(toc.deactivated());
    EXPECT_EQ(host.activeEditorClears, 2);
    EXPECT_TRUE(toc.close());
    EXPECT_EQ(frame->mdiClient().children().size(), 0u);
    EXPECT_EQ(host.tocClosings, 0) << "closed by the program, not the close box";
    QWtocView& again = openToc();
    EXPECT_FALSE(again.closeRequested()) << "the close box: the window closes";
    EXPECT_EQ(host.tocClosings, 1);
}
