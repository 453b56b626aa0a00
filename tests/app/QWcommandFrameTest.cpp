// The outermost engine error frame: a failure that no frame of a command
// took ends that command with a message, and the program goes on.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/QWAppView.h"
#include "app/QWcommandFrame.h"
#include "platform/gui/GkNative.h"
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

// A window that draws through the engine, whose paint raises while failing.
class FailingPainter : public GkWindowEvents {
public:
    bool failing = true;
    bool painting = false;
    bool paint(const GkRectangle&) override {
        if (!failing) return true;
        painting = true;
        struct Done {
            bool& flag;
            ~Done() { flag = false; }
        } done{painting};
        vlRaiseError(&vlMainMemGlobals, vlErrNoMemory, 0);
    }
};

// Notes whether a message came while the window was painting.
class PaintWatch : public qwtest::MessageRecorder {
public:
    explicit PaintWatch(const FailingPainter& painter) : painter_(painter) {}
    QWanswer present(const QWmessageRequest& request) override {
        if (painter_.painting) toldWhilePainting = true;
        return MessageRecorder::present(request);
    }
    bool toldWhilePainting = false;

private:
    const FailingPainter& painter_;
};

// A paint that fails is told once the paint is over (the message is a
// window of its own), and not again at each repaint, which the message
// itself causes, until the window has painted.
TEST(CommandFrameScope, APaintThatFailsIsToldAfterThePaintOnceUntilTheWindowPaints) {
    FailingPainter painter;
    PaintWatch messages(painter);
    QWcommandFrame frame;
    GkNotifier& notifier = GkNotifier::notifier();
    std::unique_ptr<GkNative> window =
        GkNative::create(GkNativeKind::Popup, nullptr, GkRectangle::fromSize(0, 0, 120, 80), 0, "Paints", &painter);
    const auto paintAgain = [&] {
        window->repaint();
        notifier.dispatchPending();
    };
    window->show();
    notifier.dispatchPending();
    paintAgain();
    paintAgain();
    EXPECT_EQ(messages.ids(), std::vector<int>{kMsgCommandFailed});
    EXPECT_FALSE(messages.toldWhilePainting);
    EXPECT_EQ(vlMainMemGlobals.errorFrames, nullptr);
    // Painted once, the window's next failure is told again.
    painter.failing = false;
    paintAgain();
    painter.failing = true;
    paintAgain();
    EXPECT_EQ(messages.ids(), (std::vector<int>{kMsgCommandFailed, kMsgCommandFailed}));
    EXPECT_FALSE(messages.toldWhilePainting);
    // The program goes on.
    bool ran = false;
    EXPECT_TRUE(notifier.guard([&] { ran = true; }));
    EXPECT_TRUE(ran);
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
