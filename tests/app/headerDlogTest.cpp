// The Quick Start header window on a new test: what Finished stores (the
// header, the Print choice, nothing at all), an open page header 1 editor
// before and after, the menus while the window runs and after it, and the
// close box.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/QWAppView.h"
#include "app/QWeditHeaderView.h"
#include "app/headerDlog.h"
#include "content/QWitemView.h"
#include "content/QWquestion.h"
#include "platform/draw/QWdrawWindow.h"
#include "platform/gui/GkLive.h"
#include "platform/gui/GkNotifier.h"
#include "resources/GkButtons.h"
#include "resources/GkListBoxes.h"
#include "resources/GkMenus.h"
#include "resources/QWmenuCommands.h"
#include "selection/QWtest.h"
#include "tests/app/QWappTestSupport.h"
#include "tests/support/QWtestSupport.h"

namespace {

using qwapptest::ModalHook;
using qwapptest::ResourceFile;

class HeaderWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        made_ = qwtest::sharedFixture("head", [](const qwtest::Folder& made) {
            const std::string bank = made.file("head");
            ASSERT_EQ(qwtest::runQwtool({"bank", "create", bank, "Head"}).exitCode, 0);
            ASSERT_EQ(
                qwtest::runQwtool({"bank", "fill", bank, "--chapters", "1", "--questions", "2", "--seed", "3"}).exitCode,
                0);
        });
    }
    static void TearDownTestSuite() { made_.reset(); }

    void SetUp() override {
        qwtest::copyBank(made_->file("head"), dir_.file("head"));
        test_ = dir_.file("exam.tst");
        ASSERT_EQ(qwtest::runQwtool({"test", "create", test_, dir_.file("head")}).exitCode, 0);
        app_ = std::make_unique<QWAppView>(nullptr);
        gk::show(*app_);
        GkNotifier::notifier().dispatchPending();
        ASSERT_TRUE(app_->openTest(test_));
    }

    void TearDown() override {
        if (app_) app_->closeApp(nullptr);
        GkNotifier::notifier().dispatchPending();
        app_.reset();
    }

    // Types into the window's editor once its caret is placed.
    static void type(headerDlog& w, const std::string& text) {
        GkTimer::advanceClock(QWeditView::kActivationDelay);
        GkNotifier::notifier().dispatchPending();
        QWitemView* view = w.headerView()->currentItemView();
        ASSERT_NE(view, nullptr);
        for (char c : text) gk::postKey(*view, 0, std::string(1, c));
        GkNotifier::notifier().dispatchPending();
    }

    // Runs the window with the steps; Finished ends it unless a step did.
    void run(const std::function<void(headerDlog&)>& steps) {
        ModalHook hook([&](GkWindow* w) {
            auto* window = dynamic_cast<headerDlog*>(w);
            ASSERT_NE(window, nullptr);
            steps(*window);
            if (GkNotifier::notifier().inModal(window)) gk::click(*gkCast<GkPushButton>(gk::findWindow("finished")));
        });
        headerDlog window(*app_);
        EXPECT_TRUE(window.opened());
        window.run();
    }

    std::string dump() {
        const qwtest::ProcessResult r = qwtest::runQwtool({"test", "dump", test_});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return r.out;
    }

    // The header text page header 1 holds in the test.
    std::string headerText(QWquestion& q) {
        std::string out;
        q.writeText(kPartAll, out, 0);
        return out;
    }

    static inline std::optional<qwtest::Folder> made_;
    qwtest::TempDir dir_;
    std::string test_;
    ResourceFile file_;
    qwapptest::ManualClock clock_;
    std::unique_ptr<QWAppView> app_;
};

TEST_F(HeaderWindow, FinishedUntouchedStoresNothing) {
    const std::string before = qwtest::readFile(test_);
    run([](headerDlog& w) {
        EXPECT_EQ(gk::text(w), "Create Test Header");
        // A new test prints its header on the first page only.
        EXPECT_EQ(gk::selection(*w.printCombo()), 1);
    });
    EXPECT_EQ(qwtest::readFile(test_), before);
}

TEST_F(HeaderWindow, TheChoiceAloneIsStored) {
    const QWblockEntry before = app_->test()->header().blocks[16];
    run([](headerDlog& w) { gk::chooseEntry(*w.printCombo(), 0); });
    QWblockEntry expected = before;
    expected.printPlace = 0;
    EXPECT_EQ(app_->test()->header().blocks[16], expected);
    ASSERT_TRUE(app_->closeTestAndBank(QWAppView::AfterClose::kNothing));
    const std::string dumped = dump();
    EXPECT_TRUE(qwtest::hasLine(dumped, "blocks[16].printPlace 0")) << dumped;
}

TEST_F(HeaderWindow, TypingCreatesThePageHeader) {
    // A test without page header 1.
    QWtest& test = *app_->test();
    QWblockEntry& entry = test.header().blocks[16];
    entry.elementCount = 0;
    entry.offset = entry.size = 0;
    test.markModified();
    ASSERT_TRUE(test.save());
    run([](headerDlog& w) { type(w, "Quiz 1"); });
    EXPECT_TRUE(app_->test()->header().blocks[16].hasBlock());
    // Read back from the file by a page header 1 editor.
    QWeditView* page = app_->openEditor(QWeditView::kPageHeader1);
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->question(), nullptr);
    EXPECT_NE(headerText(*page->question()).find("Quiz 1"), std::string::npos) << headerText(*page->question());
}

// The open editor's unsaved edit goes into the test first, and it shows
// both edits after Finished.
TEST_F(HeaderWindow, AnOpenPageHeaderEditorIsCommittedAndReloaded) {
    QWeditView* page = app_->openEditor(QWeditView::kPageHeader1);
    ASSERT_NE(page, nullptr);
    GkTimer::advanceClock(QWeditView::kActivationDelay);
    GkNotifier::notifier().dispatchPending();
    ASSERT_NE(page->currentItemView(), nullptr);
    for (char c : std::string("Name: ")) gk::postKey(*page->currentItemView(), 0, std::string(1, c));
    GkNotifier::notifier().dispatchPending();
    ASSERT_TRUE(page->question()->modified());
    ModalHook answers([&](GkWindow* w) {
        // The editor's question (Yes: store the edit) comes first.
        if (auto* window = dynamic_cast<headerDlog*>(w)) {
            EXPECT_NE(headerText(*window->headerView()->question()).find("Name:"), std::string::npos);
            type(*window, "Date: ");
            gk::click(*gkCast<GkPushButton>(gk::findWindow("finished")));
        }
    });
    qwtest::MessageRecorder messages;
    messages.answer(kAnswerYes);
    {
        headerDlog window(*app_);
        EXPECT_TRUE(window.opened());
        window.run();
    }
    const std::string shown = headerText(*page->question());
    EXPECT_NE(shown.find("Name:"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Date:"), std::string::npos) << shown;
    EXPECT_FALSE(page->question()->modified());
}

// Cancel to the open editor's question: the window does not open and the
// edit stays in that editor.
TEST_F(HeaderWindow, CancelToTheOpenEditorOpensNothing) {
    QWeditView* page = app_->openEditor(QWeditView::kPageHeader1);
    ASSERT_NE(page, nullptr);
    GkTimer::advanceClock(QWeditView::kActivationDelay);
    GkNotifier::notifier().dispatchPending();
    ASSERT_NE(page->currentItemView(), nullptr);
    gk::postKey(*page->currentItemView(), 0, "X");
    GkNotifier::notifier().dispatchPending();
    ASSERT_TRUE(page->question()->modified());
    const std::string before = qwtest::readFile(test_);
    bool shown = false;
    ModalHook hook([&](GkWindow*) { shown = true; });
    qwtest::MessageRecorder messages;
    messages.answer(kAnswerCancel);
    headerDlog window(*app_);
    EXPECT_FALSE(window.opened());
    window.run();
    EXPECT_FALSE(shown);
    EXPECT_EQ(messages.messages().size(), 1u);
    EXPECT_TRUE(page->question()->modified());
    EXPECT_EQ(qwtest::readFile(test_), before);
}

// While the window runs its editor has the menus; after it the editor that
// had them gets them back, or none has them.
TEST_F(HeaderWindow, TheMenusGoBack) {
    GkMenuItem* paste = app_->menuBar()->findItem(kCmdEditPaste);
    ASSERT_NE(paste, nullptr);
    QWeditView* page = app_->openEditor(QWeditView::kPageHeader1);
    ASSERT_NE(page, nullptr);
    page->activated();
    ASSERT_EQ(app_->activeEditor(), page);
    run([&](headerDlog& w) {
        EXPECT_EQ(app_->activeEditor(), w.headerView());
        EXPECT_EQ(paste->client(), w.headerView());
    });
    EXPECT_EQ(app_->activeEditor(), page);
    EXPECT_EQ(paste->client(), page);
    ASSERT_TRUE(page->close());
    GkNotifier::notifier().dispatchPending();
    app_->setActiveEditor(nullptr);
    paste->setClient(nullptr);
    run([](headerDlog&) {});
    EXPECT_EQ(app_->activeEditor(), nullptr);
    EXPECT_EQ(paste->client(), nullptr);
}

// The page is framed all round in the current pen, its inset box 4 pixels
// inside each side, also once the scroller changes size.
TEST_F(HeaderWindow, ThePageIsFramedWithItsBoxInside) {
    run([](headerDlog& w) {
        auto* scroller = dynamic_cast<QWquickHeaderScroller*>(&w.headerView()->page().scroller());
        ASSERT_NE(scroller, nullptr);
        const auto boxIsInside = [&] {
            EXPECT_EQ(gk::frame(w.headerView()->page().box()),
                      (GkRectangle{4, 4, gk::clientWidth(*scroller) - 4, gk::clientHeight(*scroller) - 4}));
        };
        boxIsInside();
        gk::invalidate(*scroller);
        gk::update(*scroller);
        const qwdraw::WindowSurface* surface = gk::surface(*scroller);
        ASSERT_NE(surface, nullptr);
        const int width = gk::clientWidth(*scroller), height = gk::clientHeight(*scroller);
        const qwdraw::ColorRef black = qwdraw::rgb(0, 0, 0);
        // The outline's top and left edges, and the right one where no
        // scroll bar covers it; the margin inside stays the background.
        for (const GkPoint p : {GkPoint{0, 0}, GkPoint{width / 2, 0}, GkPoint{0, height / 2}, GkPoint{0, 3}})
            EXPECT_EQ(surface->pixel(p.x, p.y), black) << p.x << "," << p.y;
        if (width == gk::frame(*scroller).width()) {
            EXPECT_EQ(surface->pixel(width - 1, 2), black);
        }
        EXPECT_NE(surface->pixel(2, 2), black);
        const GkRectangle outer = gk::frame(*scroller);
        gk::setFrame(*scroller, GkRectangle::fromSize(outer.left, outer.top, outer.width() - 40, outer.height() - 30));
        GkNotifier::notifier().dispatchPending();
        boxIsInside();
    });
}

// The close box ends the window without storing anything.
TEST_F(HeaderWindow, TheCloseBoxStoresNothing) {
    const std::string before = qwtest::readFile(test_);
    run([](headerDlog& w) {
        type(w, "Lost");
        gk::chooseEntry(*w.printCombo(), 0);
        EXPECT_TRUE(w.closeRequested());
    });
    EXPECT_EQ(qwtest::readFile(test_), before);
}

TEST_F(HeaderWindow, WithoutATestNothingOpens) {
    app_->closeTestAndBank(QWAppView::AfterClose::kNothing);
    headerDlog window(*app_);
    EXPECT_FALSE(window.opened());
}

}  // namespace
