// The outermost engine error frame: a failure that no frame of a command
// took ends that command with a message, and the program goes on.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/QWAppView.h"
#include "app/QWcommandFrame.h"
#include "platform/gui/GkNotifier.h"
#include "platform/gui/GkTimer.h"
#include "resources/GkMenus.h"
#include "resources/QWstringIds.h"
#include "richtext/core/vlError.h"
#include "richtext/core/vlMemory.h"
#include "tests/app/QWappTestSupport.h"
#include "tests/support/QWtestSupport.h"

namespace {

struct RaiseCase {
    const char* name;
    uint16_t code;
    bool shown;
};

class CommandFrame : public ::testing::TestWithParam<RaiseCase> {};

TEST_P(CommandFrame, AFailureNoFrameTookEndsTheHandlerAndTheNextOneRuns) {
    qwtest::MessageRecorder messages;
    QWcommandFrame frame;
    bool after = false;
    EXPECT_TRUE(GkNotifier::notifier().guard([&] {
        vlRaiseError(&vlMainMemGlobals, GetParam().code, 0);
        after = true;
    }));
    EXPECT_FALSE(after);
    EXPECT_EQ(vlMainMemGlobals.errorFrames, nullptr);
    if (GetParam().shown) {
        ASSERT_EQ(messages.ids(), std::vector<int>{kMsgCommandFailed});
        EXPECT_EQ(messages.messages()[0].params[0], std::to_string(GetParam().code));
    } else {
        EXPECT_TRUE(messages.ids().empty());
    }
    bool ran = false;
    EXPECT_TRUE(GkNotifier::notifier().guard([&] { ran = true; }));
    EXPECT_TRUE(ran);
}

INSTANTIATE_TEST_SUITE_P(Codes, CommandFrame,
                         ::testing::Values(RaiseCase{"NoMemory", vlErrNoMemory, true},
                                           RaiseCase{"BadStream", vlErrBadStream, true},
                                           RaiseCase{"QuietStop", vlErrQuietStop, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CommandFrameScope, AnInnerFrameStillTakesItsOwnFailure) {
    qwtest::MessageRecorder messages;
    QWcommandFrame frame;
    uint16_t inner = 0;
    EXPECT_TRUE(GkNotifier::notifier().guard(
        [&] { inner = vlCatchErrors(&vlMainMemGlobals, [] { vlRaiseError(&vlMainMemGlobals, vlErrNoMemory, 0); }); }));
    EXPECT_EQ(inner, vlErrNoMemory);
    EXPECT_TRUE(messages.ids().empty());
}

TEST(CommandFrameScope, ATimerThatFailsIsTakenToo) {
    qwtest::MessageRecorder messages;
    qwapptest::ManualClock clock;
    QWcommandFrame frame;
    GkTimer timer(10, [] { vlRaiseError(&vlMainMemGlobals, vlErrNoMemory, 0); });
    GkTimer::advanceClock(20);
    GkNotifier::notifier().dispatchPending();
    EXPECT_EQ(messages.ids(), std::vector<int>{kMsgCommandFailed});
    EXPECT_EQ(vlMainMemGlobals.errorFrames, nullptr);
}

TEST(CommandFrameScope, GoneTheFrameHandlersRunBareAgain) {
    { QWcommandFrame frame; }
    // Without the frame a raise reaches the guard's own edge as an exception.
    EXPECT_FALSE(GkNotifier::notifier().guard([] { throw 1; }));
    EXPECT_THROW(GkNotifier::notifier().rethrowPending(), int);
}

// The program's frame installs it: a menu command that fails leaves the
// frame running with its menus.
TEST(CommandFrameScope, TheProgramRunsItsCommandsInsideIt) {
    qwapptest::ResourceFile file;
    qwtest::MessageRecorder messages;
    qwapptest::ManualClock clock;
    auto app = std::make_unique<QWAppView>(nullptr);
    ASSERT_TRUE(app->constructed());
    EXPECT_TRUE(GkNotifier::notifier().guard([] { vlRaiseError(&vlMainMemGlobals, vlErrNoMemory, 0); }));
    EXPECT_EQ(messages.ids(), std::vector<int>{kMsgCommandFailed});
    EXPECT_NE(app->menuBar(), nullptr);
    app.reset();
    messages.clear();
    EXPECT_FALSE(GkNotifier::notifier().guard([] { throw 2; }));
    EXPECT_THROW(GkNotifier::notifier().rethrowPending(), int);
}

}  // namespace
