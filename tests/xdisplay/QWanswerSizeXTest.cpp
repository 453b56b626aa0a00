// The question editor on a real X server after the answer's size changes:
// what it shows is what it shows once the question is stored and opened
// again (no label left standing where the answer's first line was, no
// strip of the selection's highlight left under the answer).
#include <gtest/gtest.h>

#include <string>

#include "tests/xdisplay/QWxSession.h"

namespace {

using qwtest::XProgramTest;
using qwtest::XSession;

class AnswerSizeOnX : public XProgramTest {
protected:
    // Screen positions in the frame (1280x1024 at the top left): the
    // editor's tool bar buttons; the answer of question 3 of the filled bank
    // (a fill in the blank), its label column, and Question > Size > 24.
    static constexpr int kToolBarY = 608;
    static constexpr int kPreviousButtonX = 43, kNextButtonX = 97, kUnderlineButtonX = 307;
    static constexpr int kAnswerY = 707, kAnswerLeft = 44, kAnswerRight = 215;
    static constexpr int kLabelsX = 0, kLabelsY = 690, kLabelsWidth = 40, kLabelsHeight = 45;
    // The answer's line at 24 points down to the explanation's first row
    // (where the caret blinks once the answer is left).
    static constexpr int kAnswerAreaWidth = 560, kAnswerAreaHeight = 47;
    static constexpr int kSize24X = 362, kSize24Y = 370;

    std::string labelsPicture(const std::string& name) {
        const std::string path = dir_.file(name + ".png");
        x_.screenshot(path, kLabelsX, kLabelsY, kLabelsWidth, kLabelsHeight);
        return path;
    }
    std::string answerPicture(const std::string& name) {
        const std::string path = dir_.file(name + "-answer.png");
        x_.screenshot(path, kAnswerLeft, kLabelsY, kAnswerAreaWidth, kAnswerAreaHeight);
        return path;
    }
};

TEST_F(AnswerSizeOnX, AnAnswerMadeLargerLeavesNoLabelWhereItsLineWas) {
    const std::string bank = qwtest::filledBank(dir_.file("bank"), 3, 5, 1, 2);
    ASSERT_NO_FATAL_FAILURE(startProgram({bank + ".1"}));
    x_.keys({"alt+w", "q"});
    x_.click(kNextButtonX, kToolBarY);
    x_.click(kNextButtonX, kToolBarY);
    // The answer chosen with the mouse, underlined, then set in 24 points.
    x_.click(kAnswerLeft, kAnswerY);
    x_.run({"xdotool", "mousemove", std::to_string(kAnswerLeft), std::to_string(kAnswerY), "mousedown", "1",
            "mousemove", "120", std::to_string(kAnswerY), "mousemove", std::to_string(kAnswerRight),
            std::to_string(kAnswerY + 1), "mouseup", "1"});
    x_.settle();
    x_.click(kUnderlineButtonX, kToolBarY);
    x_.keys({"alt+q", "z"});
    x_.click(kSize24X, kSize24Y);
    x_.click(400, 850);  // below the question: nothing chosen
    const std::string changed = labelsPicture("changed");
    const std::string changedAnswer = answerPicture("changed");
    // Stored (Previous, Yes to saving) and opened again: drawn afresh.
    x_.click(kPreviousButtonX, kToolBarY);
    x_.keys({"Return"});
    x_.click(kNextButtonX, kToolBarY);
    const std::string fresh = labelsPicture("fresh");
    EXPECT_EQ(XSession::differingPixels(changed, fresh), 0) << "a label stands where the answer's line was";
    EXPECT_EQ(XSession::differingPixels(changedAnswer, answerPicture("fresh")), 0)
        << "the selection's highlight left a strip under the answer";
    EXPECT_TRUE(x_.programRunning());
}

}  // namespace
