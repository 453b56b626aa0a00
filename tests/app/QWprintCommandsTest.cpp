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

TEST(PrintCommands, PrintTestAndTestToDiskRunOnTheFrameAndWantAnOpenTest) {
    ResourceFile file;
    qwtest::MessageRecorder messages;
    qwapptest::ManualClock clock;
    auto app = std::make_unique<QWAppView>(nullptr);
    ASSERT_TRUE(app->constructed());
    struct Entry {
        size_t index;
        const char* handler;
    } entries[] = {{13, "mFilePrintTest"}, {14, "mFileTestToDisk"}};
    for (const Entry& e : entries) {
        SCOPED_TRACE(e.handler);
        GkMenuItem* item = app->menuBar()->popup(0)->item(e.index);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->callback().methodName, e.handler);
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
}

}  // namespace
