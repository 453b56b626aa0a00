// Windows without a parent on a real X server: the Welcome window, message
// boxes and the Quick Start assistant belong to the frame, so the window
// manager keeps them above it.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/xdisplay/QWxSession.h"

namespace {

using qwtest::XProgramTest;
using qwtest::XSession;

// Screen positions: the frame's File menu, the Welcome window's
// "Create a Test..." button.
constexpr int kFileMenuX = 19, kMenuBarTop = 28;
constexpr int kCreateTestX = 504, kCreateTestY = 241;

class WindowOwnerOnX : public XProgramTest {
protected:
    // Whether window lies above the frame in the window manager's stacking.
    bool aboveFrame(const std::string& window) {
        const std::vector<std::string> order = x_.stackingOrder();
        const auto frame = std::find(order.begin(), order.end(), XSession::hexId(frame_));
        const auto it = std::find(order.begin(), order.end(), XSession::hexId(window));
        return frame != order.end() && it != order.end() && it > frame;
    }
    std::string owner(const std::string& window) { return x_.property(window, "WM_TRANSIENT_FOR"); }
    std::string ownedByFrame() { return "WM_TRANSIENT_FOR(WINDOW): window id # " + XSession::hexId(frame_); }
};

TEST_F(WindowOwnerOnX, TheWelcomeWindowStaysAboveTheFrameAfterAClickOnItsMenuBar) {
    ASSERT_NO_FATAL_FAILURE(startProgram());
    const std::string welcome = x_.waitForWindow("^Welcome");
    ASSERT_FALSE(welcome.empty());
    EXPECT_EQ(owner(welcome), ownedByFrame());
    x_.click(kFileMenuX, kMenuBarTop);
    EXPECT_TRUE(aboveFrame(welcome));
}

TEST_F(WindowOwnerOnX, TheQuickStartAssistantBelongsToTheFrame) {
    ASSERT_NO_FATAL_FAILURE(startProgram());
    ASSERT_FALSE(x_.waitForWindow("^Welcome").empty());
    x_.click(kCreateTestX, kCreateTestY);
    const std::string assistant = x_.waitForWindow("^Quick Start");
    ASSERT_FALSE(assistant.empty());
    EXPECT_EQ(owner(assistant), ownedByFrame());
    x_.click(kFileMenuX, kMenuBarTop);
    EXPECT_TRUE(aboveFrame(assistant));
}

}  // namespace
