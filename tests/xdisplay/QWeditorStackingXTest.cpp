// The question and figure editors on a real X server: the editor the
// teacher works in stays the window in use when a command reloads both
// (Chapter > Next Chapter), the other one does not come in front of it.
#include <gtest/gtest.h>

#include <string>

#include "tests/xdisplay/QWxSession.h"

namespace {

class EditorStackingOnX : public qwtest::XProgramTest {
protected:
    // The maximize button of a document window opened at its bottom tile
    // (1280x1024 screen).
    static constexpr int kBottomMaximizeX = 1245, kBottomMaximizeY = 527;

    // The frame's name: with its document windows maximized, it names the
    // one in use.
    std::string frameTitle() const { return x_.property(frame_, "_NET_WM_NAME"); }
};

TEST_F(EditorStackingOnX, NextChapterLeavesTheQuestionEditorInUse) {
    qwtest::filledBank(dir_.file("bank"), 2, 4, 7, 2);
    ASSERT_NO_FATAL_FAILURE(startProgram({dir_.file("bank.1")}));
    x_.keys({"alt+w", "f"});
    x_.keys({"alt+w", "q"});
    x_.click(kBottomMaximizeX, kBottomMaximizeY);
    ASSERT_NE(frameTitle().find("[Edit Questions - Chapter 1"), std::string::npos) << frameTitle();
    x_.keys({"alt+c", "n"});
    EXPECT_NE(frameTitle().find("[Edit Questions - Chapter 2"), std::string::npos) << frameTitle();
}

}  // namespace
