// Help > Quick Start > Create a Bank on a real X server, run over an open
// bank: the open bank is not the bank the window saves, so Next waits on
// the Save step and its button asks for the new bank's name; cancelled,
// the open bank is as it was.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/xdisplay/QWxSession.h"

namespace {

using qwtest::XProgramTest;

// Places in the bank window's client area (its layout): the title line,
// the step button, Next and Cancel.
constexpr int kTitleX = 380, kTitleY = 211;
constexpr int kStepButtonX = 420, kStepButtonY = 189;
constexpr int kNextX = 484, kCancelX = 589, kButtonsY = 347;
// Step k's tick mark: 26 x 35 at (12, 83 + 35k).
constexpr int kMarkLeft = 12, kMarkTop = 83, kMarkPitch = 35, kMarkWidth = 26;

class QuickStartOnX : public XProgramTest {
protected:
    // The top left corner of a window's client area on the screen.
    bool originOf(const std::string& window, int& x, int& y) {
        const qwtest::ProcessResult r = x_.run({"xwininfo", "-id", window});
        const size_t atX = r.out.find("Absolute upper-left X:"), atY = r.out.find("Absolute upper-left Y:");
        return atX != std::string::npos && atY != std::string::npos &&
               std::sscanf(r.out.c_str() + atX, "Absolute upper-left X: %d", &x) == 1 &&
               std::sscanf(r.out.c_str() + atY, "Absolute upper-left Y: %d", &y) == 1;
    }
    // The dark pixels of step k's tick mark area.
    long markPixels(int left, int top, int k) {
        return x_.pixelsWhere(left + kMarkLeft, top + kMarkTop + kMarkPitch * k, kMarkWidth, kMarkPitch,
                              [](int red, int green, int blue) { return red + green + blue < 384; });
    }
};

TEST_F(QuickStartOnX, CreateABankOverAnOpenBankWaitsForTheNewBank) {
    const std::string bank = qwtest::filledBank(dir_.file("bank"), 1, 3, 5);
    const std::string runs = qwtest::runQwtool({"question", "runs", bank, "1", "1"}).out;
    ASSERT_FALSE(runs.empty());
    ASSERT_NO_FATAL_FAILURE(startProgram({bank + ".1"}));
    // Help > Quick Start..., then Create a Bank on the welcome page.
    x_.keys({"alt+h", "q"});
    ASSERT_FALSE(x_.waitForWindow("^Quizwright Quick Start$", 30).empty()) << x_.programLog();
    x_.keys({"alt+b"});
    const std::string window = x_.waitForWindow("^Quick Start: Create a Question Bank", 30);
    ASSERT_FALSE(window.empty()) << x_.programLog();
    x_.settle();
    int left = 0, top = 0;
    ASSERT_TRUE(originOf(window, left, top));
    x_.click(left + kTitleX, top + kTitleY);
    x_.type("Economics");
    // Next to the Save step, and Next again: it stays there, so the step
    // button is Save's and names a new bank.
    x_.click(left + kNextX, top + kButtonsY);
    x_.click(left + kNextX, top + kButtonsY);
    // The title's step is ticked, the Save step not.
    EXPECT_GT(markPixels(left, top, 0), 0);
    EXPECT_EQ(markPixels(left, top, 1), 0) << "the Save step is ticked";
    x_.click(left + kStepButtonX, top + kStepButtonY);
    const std::string chooser = x_.waitForWindow("^Name the New Question Bank", 10);
    EXPECT_FALSE(chooser.empty()) << "the Save step's chooser did not come";
    EXPECT_TRUE(x_.waitForWindow("^Font", 1).empty()) << "Next passed the Save step to the font";
    x_.keys({"Escape"});
    EXPECT_TRUE(x_.waitForNoWindow("^(Name the New Question Bank|Font)", 10));
    x_.click(left + kCancelX, top + kButtonsY);
    EXPECT_TRUE(x_.waitForNoWindow("^Quick Start", 10));
    x_.endProgram();
    // The open bank is open still, as it was.
    EXPECT_EQ(qwtest::runQwtool({"question", "runs", bank, "1", "1"}).out, runs);
    const std::string header = qwtest::runQwtool({"bank", "header", bank}).out;
    EXPECT_TRUE(qwtest::hasLine(header, "452 questionFont \"Times New Roman\"")) << header;
}

}  // namespace
