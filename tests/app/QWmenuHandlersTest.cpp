// The menus' enabling handlers on the program's own menu bar: with the
// splash showing only Exit acts, and in every state an enabled item has a
// handler to run and a window to run it on.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/QWAppView.h"
#include "platform/gui/GkLive.h"
#include "platform/gui/GkNotifier.h"
#include "platform/gui/GkTimer.h"
#include "resources/GkMenus.h"
#include "tests/app/QWappTestSupport.h"
#include "tests/support/QWtestSupport.h"

namespace {

// Opens the menus of a live program as a user would, so that their enabling handlers run, then
// lists what is left enabled as paths such as File/Exit. Each listed item must have a callback and
// a client. Titles and texts are first stripped to bare words, so that the tests can name items
// without their markers or shortcuts. The tests change the program's state and list again, since a
// list holds only for the moment it was taken.
std::string plain(const std::string& text) {
    std::string s;
    for (char c : text) {
        // Text from the tab on is dropped: "&Open\tCtrl+O" becomes "Open".
        if (c == '\t') break;
        if (c != '&') s += c;
    }
    return s;
}

// Opens every menu of the bar as the user would, then walks the items
// that are reachable and enabled.
void openAll(GkMenu& menu) {
    for (size_t i = 0; i < menu.entryCount(); ++i)
        if (GkPopupMenu* p = menu.popup(i); p != nullptr && !p->disabled()) {
            // Opened before the walk goes deeper, because the handlers run here may change which
            // submenus the next check finds enabled.
            gk::openMenu(*p);
            openAll(*p);
        }
}

// The two lists grow together, so names[i] belongs to items[i]. A disabled popup hides everything
// under it, whatever the state of its items, and an item without text is passed over.
void enabledItems(const GkMenu& menu, const std::string& path, std::vector<const GkMenuItem*>& items,
                  std::vector<std::string>& names) {
    for (size_t i = 0; i < menu.entryCount(); ++i) {
        if (const GkPopupMenu* p = menu.popup(i)) {
            if (!p->disabled()) enabledItems(*p, path + plain(p->title()) + "/", items, names);
        } else if (const GkMenuItem* m = menu.item(i); m != nullptr && !m->text().empty() && !m->disabled()) {
            items.push_back(m);
            names.push_back(path + plain(m->text()));
        }
    }
}

class MenuHandlers : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string bank = dir_.file("b");
        qwtest::filledBank(bank, 2, 3, 4, 0, "B");
        // A failure recorded while the bank is filled does not end SetUp by itself; this does.
        ASSERT_FALSE(HasFailure());
        ASSERT_EQ(qwtest::runQwtool({"test", "create", dir_.file("t"), bank}).exitCode, 0);
    }

    std::vector<std::string> enabledNow() {
        std::vector<const GkMenuItem*> items;
        std::vector<std::string> names;
        openAll(*app_->menuBar());
        enabledItems(*app_->menuBar(), "", items, names);
        for (size_t i = 0; i < items.size(); ++i) {
            EXPECT_TRUE(items[i]->callback().member) << names[i];
            EXPECT_NE(items[i]->client(), nullptr) << names[i];
        }
        return names;
    }

    qwtest::TempDir dir_;
    qwapptest::ResourceFile file_;
    qwtest::MessageRecorder messages_;
    qwapptest::ManualClock clock_;
    // Last of the members, so built after the resource file, recorder and clock and destroyed
    // before them.
    std::unique_ptr<QWAppView> app_ = std::make_unique<QWAppView>(nullptr);
};

TEST_F(MenuHandlers, WithTheSplashShowingOnlyExitActs) {
    ASSERT_TRUE(app_->constructed());
    app_->showSplash();
    ASSERT_TRUE(app_->splashShowing());
    EXPECT_EQ(enabledNow(), std::vector<std::string>{"File/Exit"});
    app_->endSplash();
    const std::vector<std::string> after = enabledNow();
    EXPECT_NE(std::find(after.begin(), after.end(), "Help/Contents"), after.end());
    EXPECT_NE(std::find(after.begin(), after.end(), "File/Open Test..."), after.end());
}

TEST_F(MenuHandlers, EveryEnabledItemHasAHandlerToRun) {
    ASSERT_TRUE(app_->constructed());
    EXPECT_FALSE(enabledNow().empty());
    ASSERT_TRUE(app_->openTest(dir_.file("t.tst")));
    const std::vector<std::string> withTest = enabledNow();
    EXPECT_NE(std::find(withTest.begin(), withTest.end(), "Test/Section 1"), withTest.end());
    ASSERT_NE(app_->openChildWindow(2), nullptr);
    // Timers due within 300 and pending notifications run first, so that the menus are read with
    // the new window settled.
    GkTimer::advanceClock(300);
    GkNotifier::notifier().dispatchPending();
    const std::vector<std::string> withEditor = enabledNow();
    EXPECT_NE(std::find(withEditor.begin(), withEditor.end(), "Question/Style/Bold"), withEditor.end());
}

// Help > Quick Start is grey while the assistant runs, and acts again
// after it.
TEST_F(MenuHandlers, QuickStartIsGreyWhileTheAssistantRuns) {
    ASSERT_TRUE(app_->constructed());
    const auto quickStartEnabled = [this] {
        const std::vector<std::string> names = enabledNow();
        return std::find(names.begin(), names.end(), "Help/Quick Start...") != names.end();
    };
    EXPECT_TRUE(quickStartEnabled());
    // Expecting exactly one false also shows that the hook ran, and ran once.
    std::vector<bool> whileShown;
    qwapptest::ModalHook hook([&](GkWindow* w) {
        // Asked before the key is pressed, while the assistant is still up.
        whileShown.push_back(quickStartEnabled());
        // The welcome page's close gives neither choice.
        gk::pressKey(*w, 27);
    });
    EXPECT_TRUE(app_->runAssistant(QWAppView::kAssistantFromHelp));
    EXPECT_EQ(whileShown, std::vector<bool>{false});
    EXPECT_TRUE(quickStartEnabled());
}

}  // namespace
