// The frame's child windows on a small bank (two chapters of three questions
// and a figure): where they open, where they are remembered, tiling, the
// saved arrangement, the current chapter and the tool bar.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "app/QWAppView.h"
#include "app/QWeditQuestView.h"
#include "app/QWeditView.h"
#include "app/QWwindowArrangement.h"
#include "bank/QWqBank.h"
#include "platform/gui/GkLive.h"
#include "platform/gui/GkNotifier.h"
#include "resources/QWprogramResources.h"
#include "selection/QWtest.h"
#include "tests/app/QWappTestSupport.h"
#include "tests/support/QWtestSupport.h"
#include "tests/support/QWbankEdits.h"

// Rectangles in the failure messages (found beside GkRectangle).
inline void PrintTo(const GkRectangle& r, std::ostream* os) {
    *os << r.left << "," << r.top << " " << r.width() << " x " << r.height();
}

namespace {

using qwapptest::ResourceFile;

// Turns a stored record into a rectangle, so that records and window frames compare directly. The
// shown flag plays no part.
GkRectangle placeOf(const QWwindowRecord& r) { return GkRectangle::fromSize(r.left, r.top, r.width, r.height); }

// Cases share the finished bank but change only their own copy. The frames are locals of each
// case, so they are gone before the fixture's folder is removed.
class ChildWindows : public ::testing::Test {
protected:
    // One bank made for the suite; each case works on a copy.
    static void SetUpTestSuite() {
        // Building the bank takes two runs of the tool, so it is done once and copied afterwards.
        made_ = qwtest::sharedFixture("windows", [](const qwtest::Folder& made) {
            const std::string bank = made.file("windows");
            ASSERT_EQ(qwtest::runQwtool({"bank", "create", bank, "Windows"}).exitCode, 0);
            ASSERT_EQ(qwtest::runQwtool({"bank", "fill", bank, "--chapters", "2", "--questions", "3", "--figures", "1",
                                         "--seed", "5"})
                          .exitCode,
                      0);
        });
    }
    static void TearDownTestSuite() { made_.reset(); }

    // The test framework makes a new fixture object for each case, so every copy can have the same
    // name in a folder of its own.
    void SetUp() override {
        bank_ = dir_.file("windows");
        qwtest::copyBank(made_->file("windows"), bank_);
    }

    // Changes the saved arrangement of the bank on disk.
    void saveArrangement(const std::function<void(QWwindowRecord*)>& change) {
        // Opens the bank without a frame, changes a copy of the header and writes it back whole.
        // `change` gets the array of records, indexed by window kind. Cases call this before
        // `start()`, which then reads the new arrangement from disk.
        QWqBank bank(nullptr);
        ASSERT_TRUE(bank.open(bank_ + ".1", QWbankOpen::Quiet));
        QWbankHeader header = bank.header();
        change(header.windows);
        ASSERT_TRUE(bank.changeHeader(header).ok());
        bank.close();
    }

    // The frame on screen at a size of its own, then the bank opened as
    // from the command line.
    std::unique_ptr<QWAppView> start(bool withBank = true) {
        // Made without a bank, so that the frame has its final size before any child window is
        // placed. The function returns a value and so cannot use the fatal ASSERT checks; callers
        // test the result themselves.
        auto app = std::make_unique<QWAppView>(nullptr);
        gk::show(*app);
        // A fixed size keeps the client area, and with it every default tile, the same from run to
        // run.
        gk::setFrame(*app, GkRectangle::fromSize(0, 0, 900, 700));
        // Delivers what showing and sizing the frame left waiting, before the bank opens its
        // windows.
        GkNotifier::notifier().dispatchPending();
        if (withBank) app->openBank(bank_ + ".1");
        return app;
    }

    // Asks the placement function for the tile, using the client area as it is now and the open
    // bank's tool bar and status bar flags. Call it with a bank open and after any change of the
    // frame's size.
    GkRectangle defaultTile(QWAppView& app, int kind) {
        return placeOf(QWdefaultPlacement(kind, app.clientAreaWidth(), app.clientAreaHeight(),
                                          app.bank().header().showToolBar != 0, app.bank().header().showStatusBar != 0));
    }

    static inline std::optional<qwtest::Folder> made_;
    qwtest::TempDir dir_;
    std::string bank_;
    ResourceFile file_;
    qwtest::MessageRecorder messages_;
    // Time for the timers is moved on by `advanceClock`, so a case can stop just short of a delay.
    qwapptest::ManualClock clock_;
};

TEST_F(ChildWindows, AClosedEditorReopensWhereItClosed) {
    auto app = start();
    ASSERT_TRUE(app->bank().isOpen());
    // The bank's window record carries the place from one opening to the next: closing writes the
    // frame into it and clears the shown flag, and opening reads it back.
    for (int kind : {kWindowQuestionEditor, kWindowFigureEditor}) {
        GkMdiView* view = app->openChildWindow(kind);
        ASSERT_NE(view, nullptr);
        // Nothing has been saved for this window yet, so it starts on its default tile.
        EXPECT_EQ(gk::frame(*view), defaultTile(*app, kind)) << kind;
        // Adding the kind to the left edge gives each editor its own place, so a record written
        // under the wrong kind would be noticed.
        const GkRectangle moved = GkRectangle::fromSize(30 + kind, 40, 500, 200);
        gk::setFrame(*view, moved);
        ASSERT_TRUE(view->close());
        EXPECT_EQ(app->childWindow(kind), nullptr);
        EXPECT_EQ(placeOf(app->bank().windowRecord(kind)), moved);
        EXPECT_EQ(app->bank().windowRecord(kind).shown, 0);
        view = app->openChildWindow(kind);
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(gk::frame(*view), moved) << kind;
    }
}

TEST_F(ChildWindows, RecordsOfNoSizeOrOutsideTheClientAreaOpenAtTheDefaultTile) {
    auto app = start();
    const int W = app->clientAreaWidth(), H = app->clientAreaHeight();
    // Guards the cases below, which are reckoned from W and H and would mean nothing in an empty
    // client area.
    ASSERT_GT(W, 100);
    ASSERT_GT(H, 100);
    struct Case {
        const char* name;
        QWwindowRecord record;
        bool kept;
        // Where a kept record opens when not where it was.
        std::optional<QWwindowRecord> movedTo = std::nullopt;
    };
    // A record counts when its size is positive and some part of it lies in the client area.
    // Touching the edge is not enough: left -300 with width 300 ends at 0, and left W starts just
    // past the last column. In the moved case the right edge would be W + 290, so the window
    // shifts left by 290 to W - 300 and keeps its size; likewise H - 10 becomes H - 90.
    const Case cases[] = {
        {"inside", QWrecordOf(10, 20, 300, 90), true},
        // Saved on a larger screen: moved wholly inside.
        {"partly outside", QWrecordOf(W - 10, H - 10, 300, 90), true, QWrecordOf(W - 300, H - 90, 300, 90)},
        {"no width", QWrecordOf(10, 20, 0, 90), false},
        {"no height", QWrecordOf(10, 20, 300, 0), false},
        {"a negative size", QWrecordOf(10, 20, -300, -90), false},
        {"right of the area", QWrecordOf(W, 20, 300, 90), false},
        {"below the area", QWrecordOf(10, H + 500, 300, 90), false},
        {"left of the area", QWrecordOf(-300, 20, 300, 90), false},
        {"above the area", QWrecordOf(10, -90, 300, 90), false},
    };
    for (const Case& c : cases) {
        // Puts the record straight into the open bank, replacing the one that closing the last
        // case's window wrote.
        app->bank().placeWindow(kWindowQuestionEditor, c.record);
        GkMdiView* view = app->openChildWindow(kWindowQuestionEditor);
        ASSERT_NE(view, nullptr) << c.name;
        EXPECT_EQ(gk::frame(*view),
                  c.kept ? placeOf(c.movedTo.value_or(c.record)) : defaultTile(*app, kWindowQuestionEditor))
            << c.name;
        // The window must be closed before the next case, as one already open comes forward where
        // it is and ignores the new record.
        ASSERT_TRUE(view->close());
    }
}

TEST_F(ChildWindows, ARecordLargerThanTheClientAreaOpensCutToIt) {
    // This record is on disk before the frame starts, so it is met while the bank opens; the cases
    // further down set theirs in the running program.
    saveArrangement([](QWwindowRecord* w) {
        w[kWindowTableOfContents] = QWrecordOf(0, 0, 32767, 32767);
        w[kWindowTableOfContents].shown = 1;
    });
    auto app = start();
    ASSERT_TRUE(app->bank().isOpen());
    const int W = app->clientAreaWidth(), H = app->clientAreaHeight();
    GkMdiView* toc = app->childWindow(kWindowTableOfContents);
    ASSERT_NE(toc, nullptr);
    EXPECT_EQ(gk::frame(*toc), GkRectangle::fromSize(0, 0, W, H));
    struct Case {
        const char* name;
        QWwindowRecord record;
        GkRectangle opened;
    };
    // Each direction is handled on its own. W + 300 is cut to W and its left edge goes from 40 to
    // 0, while top 20 and height 90 stay. A height of H + 1, just one too many, is cut to H and
    // moves top -20 to 0, with left 40 kept.
    const Case cases[] = {
        {"wider", QWrecordOf(40, 20, W + 300, 90), GkRectangle::fromSize(0, 20, W, 90)},
        {"taller", QWrecordOf(40, -20, 300, H + 1), GkRectangle::fromSize(40, 0, 300, H)},
        {"both", QWrecordOf(-5, -5, 32767, 32767), GkRectangle::fromSize(0, 0, W, H)},
    };
    for (const Case& c : cases) {
        app->bank().placeWindow(kWindowQuestionEditor, c.record);
        GkMdiView* view = app->openChildWindow(kWindowQuestionEditor);
        ASSERT_NE(view, nullptr) << c.name;
        EXPECT_EQ(gk::frame(*view), c.opened) << c.name;
        ASSERT_TRUE(view->close());
    }
}

TEST_F(ChildWindows, TheHeaderEditorsOpenAtTheirRecordsWithATest) {
    saveArrangement([](QWwindowRecord* w) {
        // Places grow with the kind, so no two header editors share one and a mix-up of records
        // would show.
        for (int kind = kWindowPageHeader1; kind <= kWindowAnswerSheetHeader; ++kind)
            w[kind] = QWrecordOf(10 * kind, 20 * kind, 300, 100);
    });
    const std::string test = dir_.file("headers");
    ASSERT_EQ(qwtest::runQwtool({"test", "create", test, bank_}).exitCode, 0);
    auto app = start();
    // The header editors belong to a test: with only a bank open the request gives null.
    EXPECT_EQ(app->openChildWindow(kWindowAnswerSheetHeader), nullptr) << "no test";
    ASSERT_TRUE(app->openTest(test + ".tst"));
    for (int kind = kWindowPageHeader1; kind <= kWindowAnswerSheetHeader; ++kind) {
        GkMdiView* view = app->openChildWindow(kind);
        ASSERT_NE(view, nullptr) << kind;
        EXPECT_EQ(gk::frame(*view), GkRectangle::fromSize(10 * kind, 20 * kind, 300, 100)) << kind;
        // Each newly opened editor becomes the active one, taking over from the one before.
        EXPECT_EQ(app->activeEditor(), app->editorWindow(kind));
    }
    // Opened again, the window comes to the front as it is.
    EXPECT_EQ(app->openChildWindow(kWindowPageHeader2), app->childWindow(kWindowPageHeader2));
    // The loop left the answer sheet header's editor active, so this shows that asking for an open
    // window also activates it.
    EXPECT_EQ(app->activeEditor(), app->editorWindow(kWindowPageHeader2));
}

TEST_F(ChildWindows, TilingPutsEveryOpenWindowOnItsDefaultTile) {
    auto app = start();
    GkMdiView* question = app->openChildWindow(kWindowQuestionEditor);
    GkMdiView* figure = app->openChildWindow(kWindowFigureEditor);
    ASSERT_NE(question, nullptr);
    ASSERT_NE(figure, nullptr);
    // Both windows are first moved off their tiles; otherwise the checks after tiling would pass
    // even if it did nothing.
    gk::setFrame(*question, GkRectangle::fromSize(5, 5, 200, 150));
    gk::setFrame(*figure, GkRectangle::fromSize(15, 15, 250, 160));
    ASSERT_TRUE(app->mWindTile(nullptr));
    EXPECT_EQ(gk::frame(*question), defaultTile(*app, kWindowQuestionEditor));
    EXPECT_EQ(gk::frame(*figure), defaultTile(*app, kWindowFigureEditor));
    // Every record holds its tile, closed windows' too; the shown flags stay.
    for (int kind = 0; kind < kWindowKinds; ++kind)
        EXPECT_EQ(placeOf(app->bank().windowRecord(kind)), defaultTile(*app, kind)) << kind;
}

// An editor's work after its activation is for while it stays active: left
// to run once another editor has come to the front, it would take the focus
// back (and that one would take it again, for ever).
TEST_F(ChildWindows, AnEditorLeftBeforeItsActivationWorkRanDoesNotRunIt) {
    auto app = start();
    ASSERT_NE(app->openChildWindow(kWindowQuestionEditor), nullptr);
    // Gives the question editor's own activation work time to run, so that only the figure
    // editor's is in question afterwards.
    GkTimer::advanceClock(1000);
    ASSERT_NE(app->openChildWindow(kWindowFigureEditor), nullptr);
    QWeditView* figure = app->editorWindow(kWindowFigureEditor);
    QWeditView* question = app->editorWindow(kWindowQuestionEditor);
    // The case proves something only if the work is still waiting at this point, hence the fatal
    // check.
    ASSERT_TRUE(figure->activationPending());
    // Bringing the question editor forward again must cancel the figure editor's waiting work at
    // once, before any time passes.
    ASSERT_NE(app->openChildWindow(kWindowQuestionEditor), nullptr);
    EXPECT_FALSE(figure->activationPending());
    // One step would not reveal two editors taking the focus from each other in turn, so the
    // active editor is checked over eight full delays.
    for (int step = 0; step < 8; ++step) {
        GkTimer::advanceClock(QWeditView::kActivationDelay);
        GkNotifier::notifier().dispatchPending();
        EXPECT_TRUE(question->isActive()) << step;
        EXPECT_EQ(app->activeEditor(), question) << step;
    }
}

TEST_F(ChildWindows, SavedArrangementReopensExactlyTheWindowsThatWereOpenWhereTheyWere) {
    const GkRectangle questionPlace = GkRectangle::fromSize(12, 34, 456, 222);
    {
        // The block ends this frame before the bank's file is opened again below.
        auto app = start();
        GkMdiView* question = app->openChildWindow(kWindowQuestionEditor);
        GkMdiView* figure = app->openChildWindow(kWindowFigureEditor);
        ASSERT_NE(question, nullptr);
        ASSERT_NE(figure, nullptr);
        gk::setFrame(*question, questionPlace);
        // The figure editor closes before the save: it stays closed.
        ASSERT_TRUE(figure->close());
        // Saving takes the windows as they stand now: the question editor open at `questionPlace`,
        // the figure editor closed.
        ASSERT_TRUE(app->mWindSaveWinArrange(nullptr));
        // What changes after the save is not kept.
        gk::setFrame(*question, GkRectangle::fromSize(1, 1, 300, 300));
        ASSERT_TRUE(app->closeTestAndBank(QWAppView::AfterClose::kNothing));
    }
    // Looks at the stored header without a frame, so a wrong save is told apart from a wrong
    // reopening.
    QWqBank stored(nullptr);
    ASSERT_TRUE(stored.open(bank_ + ".1", QWbankOpen::Quiet));
    EXPECT_EQ(placeOf(stored.header().windows[kWindowQuestionEditor]), questionPlace);
    EXPECT_EQ(stored.header().windows[kWindowQuestionEditor].shown, 1);
    EXPECT_EQ(stored.header().windows[kWindowFigureEditor].shown, 0);
    for (int kind = kWindowPageHeader1; kind < kWindowKinds; ++kind) EXPECT_EQ(stored.header().windows[kind].shown, 0);
    // Closed here so that the second frame opens the bank with no other user of it.
    stored.close();

    auto app = start();
    ASSERT_NE(app->childWindow(kWindowQuestionEditor), nullptr);
    EXPECT_EQ(gk::frame(*app->childWindow(kWindowQuestionEditor)), questionPlace);
    EXPECT_EQ(app->childWindow(kWindowFigureEditor), nullptr);
    // The table of contents opens with every bank, on top.
    ASSERT_NE(app->childWindow(kWindowTableOfContents), nullptr);
    // The question editor and the table of contents make two; a third child would be a window that
    // was not open at the save.
    EXPECT_EQ(app->mdiClient().children().size(), 2u);
}

TEST_F(ChildWindows, ChangingChapterStopsAtBothEndsOfTheList) {
    auto app = start();
    auto* question = static_cast<QWeditView*>(app->openChildWindow(kWindowQuestionEditor));
    ASSERT_NE(question, nullptr);
    QWqBank& bank = app->bank();
    ASSERT_EQ(bank.chapterCount(), 2);
    // Sets a known starting position, from which the steps below are reckoned.
    app->goToChapter(0, QWchapterRefresh::kAllViews);
    // The Chapter menu's Next and Previous, a list position, the current
    // chapter shown again or read again.
    enum class Move { kNext, kPrevious, kTo, kShow };
    // Only `kTo` uses the step's position; the other moves carry a 0 that is not read.
    struct Step {
        Move move;
        int position;
        int expected;
    };
    // Steps build on one another. Positions run from 0 to 1, and one outside them is ignored, not
    // brought to the nearest end: 250 asked for at 0 stays at 0, and 2 asked for at 1 stays at 1.
    // `kCurrentChapter` keeps the position as well.
    const Step steps[] = {{Move::kPrevious, 0, 0}, {Move::kNext, 0, 1},
                          {Move::kNext, 0, 1},     {Move::kTo, 2, 1},
                          {Move::kPrevious, 0, 0}, {Move::kTo, 250, 0},
                          {Move::kTo, -5, 0},      {Move::kTo, 1, 1},
                          {Move::kShow, 0, 1},     {Move::kTo, kCurrentChapter, 1}};
    for (const Step& s : steps) {
        switch (s.move) {
            case Move::kNext:
                app->mChapNext(nullptr);
                break;
            case Move::kPrevious:
                app->mChapPrev(nullptr);
                break;
            case Move::kTo:
                app->goToChapter(s.position, QWchapterRefresh::kAllViews);
                break;
            case Move::kShow:
                app->showCurrentChapter(QWchapterRefresh::kAllViews);
                break;
        }
        // The step's index, from its distance to the start of the array.
        const int step = static_cast<int>(&s - steps);
        EXPECT_EQ(bank.currentChapterPosition(), s.expected) << "step " << step;
        // `front()` below needs at least one question.
        ASSERT_FALSE(bank.currentQuestions().empty());
        // The question editor shows the chapter's first question.
        EXPECT_EQ(question->itemNumber(), bank.currentQuestions().front().number) << "step " << step;
    }
    // With the option, the chapter's last question.
    QWeditLayout(bank, [&](QWlayoutRecord& l) { l.startAtLastQuestion = 1; });
    // Goes from position 1 back to 0. A chapter has three questions, so its first and last differ
    // and the option's effect can be seen.
    app->goToChapter(bank.currentChapterPosition() - 1, QWchapterRefresh::kQuestionEditor);
    EXPECT_EQ(bank.currentChapterPosition(), 0);
    EXPECT_EQ(question->itemNumber(), bank.currentQuestions().back().number);
}

TEST_F(ChildWindows, TheQuestionEditorOpensLaterFromItsOwnTimer) {
    auto app = start();
    app->openQuestionEditorLater(500);
    ASSERT_NE(app->oneShotTimer(), nullptr);
    // One millisecond short of the delay nothing may have opened; the next one makes 500 and the
    // editor appears.
    GkTimer::advanceClock(499);
    EXPECT_EQ(app->childWindow(kWindowQuestionEditor), nullptr);
    GkTimer::advanceClock(1);
    EXPECT_NE(app->childWindow(kWindowQuestionEditor), nullptr);
    // The timer fires once and is then given up, which leaves room for the second request below.
    EXPECT_EQ(app->oneShotTimer(), nullptr);
    // Opened by hand before it fires, the timer goes.
    ASSERT_TRUE(app->childWindow(kWindowQuestionEditor)->close());
    app->openQuestionEditorLater(500);
    // The menu command opens the editor at once and drops the waiting timer, which would have
    // nothing left to do.
    ASSERT_TRUE(app->mWindEditQs(nullptr));
    EXPECT_EQ(app->oneShotTimer(), nullptr);
}

TEST_F(ChildWindows, TheToolBarIsBuiltFromTheBanksPairsOnceTheResourceFileReads) {
    std::unique_ptr<QWAppView> app;
    {
        // The resource file goes after the frame has read its menus.
        app = start(false);
        ASSERT_TRUE(app->constructed());
        // The path is a setting of the whole program, not of this frame, so it has to be put back
        // before the bank is opened again.
        QWsetResourceFilePath(dir_.file("missing.vrf"));
        ASSERT_TRUE(app->openBank(bank_ + ".1"));
        // The bank opens even so; only the tool bar stays without buttons.
        EXPECT_TRUE(app->toolButtons().empty());
        ASSERT_TRUE(app->closeTestAndBank(QWAppView::AfterClose::kNothing));
        QWsetResourceFilePath(qwapptest::builtResourceFile());
    }
    // The same frame tries again with a readable file, so the earlier failure must not have been
    // remembered as the finished tool bar.
    ASSERT_TRUE(app->openBank(bank_ + ".1"));
    const auto buttons = app->toolButtons();
    ASSERT_EQ(buttons.size(), 10u);
    // The default layout: a gap after Exit, Print Test and Tile Windows.
    const int types[] = {1, 2, 8, 3, 4, 5, 6, 7, 10, 11};
    // Buttons follow each other every 26 pixels and a gap adds 7: after 8 at 54 the next stands at
    // 87, after 7 at 191 at 224, and after 10 at 224 at 257.
    const int xs[] = {2, 28, 54, 87, 113, 139, 165, 191, 224, 257};
    for (size_t i = 0; i < buttons.size(); ++i) {
        EXPECT_EQ(buttons[i].type, types[i]) << i;
        EXPECT_EQ(buttons[i].x, xs[i]) << i;
        // A bank with questions and no test, no help file.
        const bool enabled = types[i] <= 4 || types[i] == 8 || types[i] == 10;
        // So types 5, 6, 7 and 11 are expected disabled.
        EXPECT_EQ(buttons[i].enabled, enabled) << "type " << types[i];
    }
    // Tile Windows runs Arrange Windows.
    GkMdiView* question = app->openChildWindow(kWindowQuestionEditor);
    ASSERT_NE(question, nullptr);
    // Moved off its tile first, so that the click has something to put right.
    gk::setFrame(*question, GkRectangle::fromSize(3, 3, 200, 100));
    ASSERT_TRUE(app->clickToolButton(kToolTileWindows));
    EXPECT_EQ(gk::frame(*question), defaultTile(*app, kWindowQuestionEditor));
    // Disabled all at once, and built once for the frame's life.
    app->updateToolBar(true);
    // Asks for the buttons again, because `buttons` above holds their state from before the call.
    for (const auto& b : app->toolButtons()) EXPECT_FALSE(b.enabled) << b.type;
    ASSERT_TRUE(app->closeTestAndBank(QWAppView::AfterClose::kNothing));
    ASSERT_TRUE(app->openBank(bank_ + ".1"));
    EXPECT_EQ(app->toolButtons().size(), 10u);
    // The child windows are counted as well as the list, so a second set left on the bar by
    // reopening would be found.
    EXPECT_EQ(app->toolBar()->children().size(), 10u);
}

}  // namespace
