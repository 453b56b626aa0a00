// The question and figure editors side by side on a real X server: one
// click on a navigation button of the editor not in use makes that editor
// the window in use and presses the button (the keys typed next go to the
// item it moved to), and the editor stays the one in use.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/xdisplay/QWxSession.h"

namespace {

class EditorToolBarClickOnX : public qwtest::XProgramTest {
protected:
    // With the question and figure editors and the table of contents tiled
    // (1280x1024 screen): the question editor on the left, the figure
    // editor at the top right.
    static constexpr int kQuestionNextX = 97, kQuestionSaveX = 70, kQuestionToolBarY = 161;
    static constexpr int kFigureFirstX = 659, kFigureSaveX = 711, kFigureToolBarY = 191;
    static constexpr int kFigurePageX = 900, kFigurePageY = 400;
    // Bands across the editors' title bars, between their icons and titles.
    static constexpr int kQuestionTitleX = 40, kQuestionTitleY = 76, kFigureTitleX = 680, kFigureTitleY = 77;
    static constexpr int kTitleBandWidth = 120, kTitleBandHeight = 6;

    void SetUp() override {
        XProgramTest::SetUp();
        if (HasFatalFailure()) return;
        bank_ = dir_.file("bank");
        // Three figures: the figure editor opens on the last one.
        qwtest::filledBank(bank_, 1, 5, 7, 3);
        ASSERT_NO_FATAL_FAILURE(startProgram({bank_ + ".1"}));
        x_.keys({"alt+w", "f"});
        x_.keys({"alt+w", "q"});
        // Window > Tile ("i" also names Arrange Icons, below it).
        x_.keys({"alt+w", "i", "Return"});
    }

    // The document window in use has a blue title bar, the others grey.
    bool titleIsBlue(int x, int y) const {
        const long blue = x_.pixelsWhere(x, y, kTitleBandWidth, kTitleBandHeight,
                                         [](int red, int, int blue) { return blue >= 150 && blue - red >= 100; });
        return blue == long{kTitleBandWidth} * kTitleBandHeight;
    }

    // Looked at for a second: work left from the activation would hand the
    // window in use back.
    void expectStaysInUse(int titleX, int titleY) const {
        for (int look = 0; look < 10; ++look) {
            ASSERT_TRUE(titleIsBlue(titleX, titleY)) << "not in use at look " << look;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }

    std::string text(const std::vector<std::string>& item) {
        std::vector<std::string> args = {"question", "text", bank_, "1"};
        args.insert(args.end(), item.begin(), item.end());
        return qwtest::runQwtool(args).out;
    }

    std::string bank_;
};

// Each editor in turn clicked once on its tool bar while the other is in
// use: the keys typed next go to the item the button moved to.
TEST_F(EditorToolBarClickOnX, OneClickOnTheOtherEditorsToolBarActivatesItAndPresses) {
    x_.click(kFigurePageX, kFigurePageY);
    ASSERT_TRUE(titleIsBlue(kFigureTitleX, kFigureTitleY));
    x_.click(kQuestionNextX, kQuestionToolBarY);
    ASSERT_NO_FATAL_FAILURE(expectStaysInUse(kQuestionTitleX, kQuestionTitleY));
    x_.type("Zebra ");
    x_.click(kQuestionSaveX, kQuestionToolBarY);

    x_.click(kFigureFirstX, kFigureToolBarY);
    ASSERT_NO_FATAL_FAILURE(expectStaysInUse(kFigureTitleX, kFigureTitleY));
    x_.type("Quagga ");
    x_.click(kFigureSaveX, kFigureToolBarY);

    x_.endProgram();
    EXPECT_NE(text({"2"}).find("Zebra"), std::string::npos) << text({"2"});
    EXPECT_EQ(text({"1"}).find("Zebra"), std::string::npos) << text({"1"});
    EXPECT_NE(text({"1", "--figure"}).find("Quagga"), std::string::npos) << text({"1", "--figure"});
    EXPECT_EQ(text({"3", "--figure"}).find("Quagga"), std::string::npos) << text({"3", "--figure"});
}

}  // namespace
