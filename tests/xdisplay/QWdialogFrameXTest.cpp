// Dialogs on a real X server keep the size the program gives them: the
// window manager offers no resizing and draws no resize handle under them
// (a notched strip across their foot).
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/xdisplay/QWxSession.h"

namespace {

using qwtest::XProgramTest;
using qwtest::XSession;

class DialogFrameOnX : public XProgramTest {
protected:
    // The window manager's frame around the window: left, right, top and
    // bottom, as _NET_FRAME_EXTENTS gives them.
    std::vector<int> frameExtents(const std::string& window) const {
        std::string line = x_.property(XSession::hexId(window), "_NET_FRAME_EXTENTS");
        const size_t equals = line.find('=');
        std::vector<int> extents;
        if (equals == std::string::npos) return extents;
        std::istringstream in(line.substr(equals + 1));
        for (std::string word; in >> word;) extents.push_back(std::stoi(word));
        return extents;
    }
    void expectNoResizeHandle(const std::string& window, const std::string& name) const {
        const std::vector<int> extents = frameExtents(window);
        ASSERT_EQ(extents.size(), 4u) << name;
        EXPECT_EQ(extents[3], extents[0]) << name << ": a handle under it, its foot thicker than its sides";
    }
};

TEST_F(DialogFrameOnX, TheWelcomeWindowAndALaidOutDialogHaveNoResizeHandle) {
    ASSERT_NO_FATAL_FAILURE(startProgram());
    const std::string welcome = x_.waitForWindow("^Welcome to Quizwright", 60);
    ASSERT_FALSE(welcome.empty()) << x_.programLog();
    expectNoResizeHandle(welcome, "Welcome");
    x_.keys({"Escape"});
    ASSERT_TRUE(x_.waitForNoWindow("^Welcome to Quizwright", 30));
    x_.keys({"alt+h", "q"});
    const std::string quickStart = x_.waitForWindow("^Quizwright Quick Start$", 30);
    ASSERT_FALSE(quickStart.empty()) << x_.programLog();
    expectNoResizeHandle(quickStart, "Quick Start");
    x_.keys({"Escape"});
    EXPECT_TRUE(x_.programRunning());
}

}  // namespace
