// Document windows on a real X server: tiling them leaves the active one
// active, and the one maximized from its own title bar is the window shown,
// the active one and the one the frame's title names, and stays so (no
// other editor takes the focus back from it).
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "tests/xdisplay/QWxSession.h"

namespace {

using qwtest::XProgramTest;

class MaximizeChildOnX : public XProgramTest {
protected:
    // The frame's Window menu (1280x1024 screen): its title and the items used.
    static constexpr int kWindowMenuX = 248, kMenuBarY = 28;
    static constexpr int kItemX = 288, kEditQuestionsY = 48, kEditFiguresY = 68, kSelectQuestionsY = 88, kTileY = 192;
    // With four windows tiled, the maximize button of the top-left one (the
    // figure editor, opened last).
    static constexpr int kTopLeftMaximizeX = 606, kTopLeftMaximizeY = 79;
    // A band across that window's title bar, between its icon and title.
    static constexpr int kTopLeftTitleX = 40, kTopLeftTitleY = 76, kTitleBandWidth = 120, kTitleBandHeight = 6;

    void chooseWindowItem(int itemY) {
        x_.click(kWindowMenuX, kMenuBarY);
        x_.click(kItemX, itemY);
    }
    std::string frameTitle() const { return x_.property(frame_, "_NET_WM_NAME"); }
    // The active document window's title bar is blue, the others' grey.
    bool topLeftWindowIsActive() const {
        const long blue = x_.pixelsWhere(kTopLeftTitleX, kTopLeftTitleY, kTitleBandWidth, kTitleBandHeight,
                                         [](int red, int, int blue) { return blue >= 150 && blue - red >= 100; });
        return blue == long{kTitleBandWidth} * kTitleBandHeight;
    }
};

TEST_F(MaximizeChildOnX, TheMaximizedEditorIsTheOneTheFrameNamesAndStaysSo) {
    const std::string bank = dir_.file("bank");
    qwtest::filledBank(bank, 1, 5, 7, 2);
    ASSERT_NO_FATAL_FAILURE(startProgram({bank + ".1"}));
    chooseWindowItem(kEditQuestionsY);
    chooseWindowItem(kSelectQuestionsY);
    chooseWindowItem(kEditFiguresY);
    chooseWindowItem(kTileY);
    // Tiling leaves the figure editor, opened last, the active window.
    EXPECT_TRUE(topLeftWindowIsActive());
    x_.click(kTopLeftMaximizeX, kTopLeftMaximizeY);
    // Looked at for two seconds: an editor left with work from its own
    // activation would take the focus, and with it the maximized place.
    for (int look = 0; look < 20; ++look) {
        const std::string title = frameTitle();
        // xprop's line: the name in quotes, as the program made it, nothing
        // appended after the bracket.
        ASSERT_NE(title.find("= \"Quizwright - [Display/Edit Figures - "), std::string::npos)
            << "look " << look << ": " << title;
        ASSERT_TRUE(title.ends_with("]\"")) << title;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

}  // namespace
