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

// File > Print Question Bank shows the bank's print dialog on the open bank.
TEST(PrintCommands, PrintQuestionBankShowsItsDialog) {
    qwtest::TempDir dir;
    const std::string bank = dir.file("bio");
    ASSERT_EQ(qwtest::runQwtool({"bank", "create", bank, "Biology"}).exitCode, 0);
    ASSERT_EQ(qwtest::runQwtool({"bank", "fill", bank, "--chapters", "2", "--questions", "2"}).exitCode, 0);
    qwtest::writeFile(dir.file("script"), "menu File/Print Question Bank...\nfields\nkey ESCAPE\n");
    auto r = qwtest::runQwtool({"app", bank + ".1", dir.file("script")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("dialog printQbankDlog"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("field footerEditLine edit \"&b   Page &p\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("outcome 0"), std::string::npos) << r.out;
}

}  // namespace
