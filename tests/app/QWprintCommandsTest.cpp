// The File menu's printing commands run on the frame.
#include <gtest/gtest.h>

#include <memory>

#include "app/QWAppView.h"
#include "platform/gui/GkLive.h"
#include "resources/GkMenus.h"
#include "tests/app/QWappTestSupport.h"
#include "tests/support/QWtestSupport.h"

namespace {

using qwapptest::ModalHook;
using qwapptest::ResourceFile;

TEST(PrintCommands, PrintTestRunsOnTheFrameAndWantsAnOpenTest) {
    ResourceFile file;
    qwtest::MessageRecorder messages;
    qwapptest::ManualClock clock;
    auto app = std::make_unique<QWAppView>(nullptr);
    ASSERT_TRUE(app->constructed());
    GkMenuItem* item = app->menuBar()->popup(0)->item(13);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->callback().methodName, "mFilePrintTest");
    EXPECT_EQ(item->client(), app.get());
    // Without a test nothing is shown.
    int shown = 0;
    ModalHook hook([&](GkWindow* w) {
        ++shown;
        GkNotifier::notifier().endModal(w);
    });
    gk::chooseItem(*item);
    EXPECT_EQ(shown, 0);
    EXPECT_TRUE(messages.ids().empty());
}

}  // namespace
