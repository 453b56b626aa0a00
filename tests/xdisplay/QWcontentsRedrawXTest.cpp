// The Table of Contents on a real X server follows the bank as questions
// are stored and the test as it is made: its picture changes with what it
// shows.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/xdisplay/QWxSession.h"

namespace {

using qwtest::XProgramTest;
using qwtest::XSession;

// Screen positions in the frame (1280x1024 at the top left): the editor's
// tool bar buttons; the contents' status lines and first chapter row.
constexpr int kToolBarY = 608;
constexpr int kSaveButtonX = 70, kLastButtonX = 122;
constexpr int kContentsX = 0, kContentsY = 92, kContentsWidth = 580, kContentsHeight = 60;

class ContentsOnX : public XProgramTest {
protected:
    std::string contentsPicture(const std::string& name) {
        const std::string path = dir_.file(name + ".png");
        x_.screenshot(path, kContentsX, kContentsY, kContentsWidth, kContentsHeight);
        return path;
    }
};

TEST_F(ContentsOnX, ANewQuestionStoredShowsInTheContentsAtOnce) {
    const std::string bank = qwtest::filledBank(dir_.file("bank"), 1, 3, 5);
    ASSERT_NO_FATAL_FAILURE(startProgram({bank + ".1"}));
    x_.keys({"alt+w", "q"});
    const std::string before = contentsPicture("before");
    // Last question, Save (nothing changed: the next number, new), an essay.
    x_.click(kLastButtonX, kToolBarY);
    x_.click(kSaveButtonX, kToolBarY);
    x_.keys({"alt+q", "e"});
    x_.type("Four");
    x_.click(kSaveButtonX, kToolBarY);
    const std::string after = contentsPicture("after");
    EXPECT_GT(XSession::differingPixels(before, after), 0) << "the contents were not drawn again";
    x_.endProgram();
    const std::string dump = qwtest::runQwtool({"bank", "dump", bank}).out;
    EXPECT_NE(dump.find("question 4:"), std::string::npos) << dump;
}

// A new test named from File > New Test shows in the contents at once (not
// only once something else is chosen there).
TEST_F(ContentsOnX, ANewTestShowsInTheContentsAtOnce) {
    const std::string bank = qwtest::filledBank(dir_.file("bank"), 1, 3, 5);
    ASSERT_NO_FATAL_FAILURE(startProgram({bank + ".1"}));
    const std::string before = contentsPicture("before");
    ASSERT_NO_FATAL_FAILURE(nameNewTest("exam.tst"));
    x_.settle();
    const std::string after = contentsPicture("after");
    EXPECT_GT(XSession::differingPixels(before, after), 0) << "the contents were not drawn again";
    x_.endProgram();
    EXPECT_TRUE(std::filesystem::exists(dir_.file("exam.tst")));
}

}  // namespace
