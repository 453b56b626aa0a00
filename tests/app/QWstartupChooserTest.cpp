// The start-up chooser inside the program: the splash hands over to it only
// without a bank, its timer goes when it runs, and a bank left open without
// its windows is closed (with its test's question) before the window shows.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/QWAppView.h"
#include "app/QWwelcome.h"
#include "bank/QWqBank.h"
#include "platform/gui/GkOpenFileWindow.h"
#include "resources/QWstringIds.h"
#include "selection/QWtest.h"
#include "tests/app/QWappTestSupport.h"
#include "tests/support/QWtestSupport.h"

namespace {

using qwapptest::ModalHook;

class StartupChooser : public ::testing::Test {
protected:
    StartupChooser() {
        QWqBank b(nullptr);
        b.setDefaults();
        std::string path = bank_;
        EXPECT_TRUE(b.create(path));
    }

    // Cancels every Welcome window, noting whether a bank was open as it showed.
    ModalHook cancelEach() {
        return ModalHook([this](GkWindow* w) {
            auto* window = dynamic_cast<GkOpenFileWindow*>(w);
            ASSERT_NE(window, nullptr);
            EXPECT_EQ(window->name(), "welcome");
            openAtShow_.push_back(app_->bank().isOpen());
            window->closeAsCancel();
        });
    }

    qwtest::TempDir dir_;
    std::string bank_ = dir_.file("b.1");
    qwapptest::ResourceFile file_;
    qwtest::MessageRecorder messages_;
    qwapptest::ManualClock clock_;
    std::unique_ptr<QWAppView> app_ = std::make_unique<QWAppView>(nullptr);
    std::vector<bool> openAtShow_;
};

TEST_F(StartupChooser, TheSplashHandsOverToTheChooserOnlyWithoutABank) {
    ASSERT_TRUE(app_->constructed());
    const ModalHook hook = cancelEach();
    app_->showSplash();
    EXPECT_EQ(app_->oneShotKind(), QWAppView::OneShot::Splash);
    GkTimer::advanceClock(5000);
    EXPECT_EQ(app_->oneShotKind(), QWAppView::OneShot::Chooser);
    GkTimer::advanceClock(99);
    EXPECT_TRUE(openAtShow_.empty());
    GkTimer::advanceClock(1);
    EXPECT_EQ(openAtShow_, std::vector<bool>{false});
    // The chooser took its timer away first.
    EXPECT_EQ(app_->oneShotTimer(), nullptr);
    EXPECT_EQ(QWwelcomeStateNow().result, kWelcomeCancelled);
    EXPECT_FALSE(app_->skipQuickStartOffer());

    // With a bank open the splash ends on nothing.
    ASSERT_TRUE(app_->openBank(bank_));
    app_->showSplash();
    GkTimer::advanceClock(5000);
    EXPECT_EQ(app_->oneShotKind(), QWAppView::OneShot::None);
    EXPECT_EQ(openAtShow_.size(), 1u);
}

TEST_F(StartupChooser, WithTheTableOfContentsOpenItEndsAtOnce) {
    const ModalHook hook = cancelEach();
    ASSERT_TRUE(app_->openBank(bank_));
    EXPECT_EQ(app_->startupChooser(), kWelcomeCancelled);
    EXPECT_TRUE(openAtShow_.empty());
    EXPECT_TRUE(app_->bank().isOpen());
}

// A Quick Start window cancelled after it opened a bank leaves the bank
// open without its windows: the chooser closes it before the window shows,
// and a refused question about the test ends it with 99.
TEST_F(StartupChooser, ABankLeftOpenWithoutItsWindowsIsClosedFirst) {
    const ModalHook hook = cancelEach();
    app_->setAssistantRunning(true);
    ASSERT_TRUE(app_->openBank(bank_));
    app_->setAssistantRunning(false);
    ASSERT_EQ(app_->tocWindow(), nullptr);
    EXPECT_EQ(app_->startupChooser(), kWelcomeCancelled);
    EXPECT_EQ(openAtShow_, std::vector<bool>{false});
    EXPECT_FALSE(app_->bank().isOpen());

    // A changed test asks first; Cancel keeps bank and test, no window.
    const std::string test = dir_.file("t.tst");
    ASSERT_EQ(qwtest::runQwtool({"test", "create", dir_.file("t"), dir_.file("b")}).exitCode, 0);
    app_->setAssistantRunning(true);
    ASSERT_TRUE(app_->openTest(test));
    app_->setAssistantRunning(false);
    app_->test()->markModified();
    messages_.answer(kAnswerCancel);
    EXPECT_EQ(app_->startupChooser(), kWelcomeCancelled);
    EXPECT_EQ(messages_.ids(), std::vector<int>{kMsgSaveTestChanges});
    EXPECT_EQ(openAtShow_.size(), 1u);
    EXPECT_TRUE(app_->bank().isOpen());
    EXPECT_NE(app_->test(), nullptr);
    messages_.answer(kAnswerNo);
}

}  // namespace
