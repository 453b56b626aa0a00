// Edit > Key Words on the program's own frame when the bank cannot take the
// new list: the user is told, with the error, instead of the change passing
// as stored.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/QWAppView.h"
#include "platform/gui/GkLive.h"
#include "system/QWsysFile.h"
#include "resources/GkButtons.h"
#include "tests/app/QWappTestSupport.h"
#include "tests/support/QWtestSupport.h"

namespace {

TEST(NameListWrite, AFailedWriteIsReported) {
    qwtest::TempDir dir;
    const std::string bank = dir.file("names");
    ASSERT_EQ(qwtest::runQwtool({"bank", "create", bank, "Names"}).exitCode, 0);
    ASSERT_EQ(qwtest::runQwtool({"bank", "fill", bank, "--chapters", "1", "--questions", "2", "--seed", "3"}).exitCode,
              0);
    qwapptest::ResourceFile file;
    qwtest::MessageRecorder messages;
    qwapptest::ManualClock clock;
    auto app = std::make_unique<QWAppView>(nullptr);
    ASSERT_TRUE(app->constructed());
    ASSERT_TRUE(app->openBank(bank + ".1"));
    messages.clear();

    qwapptest::ModalHook hook([&](GkWindow* w) {
        auto* d = gkCast<GkDialog>(w);
        ASSERT_NE(d, nullptr);
        gk::setText(*d->findChildByName("keyWdDiffEditLine"), "rivers");
        // The next write fails, as on a full disk.
        qwsys::fileFaults::failNth(qwsys::fileFaults::Op::Write, 1);
        gk::click(*gkCast<GkPushButton>(d->findChildByName("okButton")));
        if (GkNotifier::notifier().inModal(d)) d->endModal(0);
    });
    app->mEditKeyWord(nullptr);
    qwsys::fileFaults::reset();
    const std::vector<int> ids = messages.ids();
    ASSERT_FALSE(ids.empty());
    EXPECT_EQ(ids.front(), 454);
    // Asking to confirm is a question, not a stop.
    EXPECT_EQ(messages.messages().front().icon, QWicon::Question);
    EXPECT_EQ(ids.back(), 455) << messages.messages().back().text;
    EXPECT_EQ(messages.messages().back().text,
              "Error " + messages.messages().back().params[0] + " occurred while writing the Question Bank.");
    EXPECT_NE(messages.messages().back().params[0], "0");
    app.reset();
}

}  // namespace
