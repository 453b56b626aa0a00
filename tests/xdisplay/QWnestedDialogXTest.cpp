// A dialog opened from a dialog on a real X server: Chapter > Import
// Chapters' Duplicate Chapter question belongs to the Import Chapters
// dialog, so a click on that dialog leaves the question in front of it
// (the program would otherwise look frozen, its question buried).
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/xdisplay/QWxSession.h"

namespace {

using qwtest::XSession;

// A spot of the Import Chapters dialog (1280x1024 screen) that the
// Duplicate Chapter question leaves uncovered.
constexpr int kImportDialogX = 800, kImportDialogY = 520;

class NestedDialogOnX : public qwtest::XProgramTest {};

TEST_F(NestedDialogOnX, TheDuplicateChapterQuestionStaysInFrontOfImportChapters) {
    qwtest::filledBank(dir_.file("bank"), 2, 3, 11);
    qwtest::filledBank(dir_.file("other"), 1, 3, 5);
    ASSERT_NO_FATAL_FAILURE(startProgram({dir_.file("bank.1")}));
    x_.keys({"alt+c", "i"});
    ASSERT_FALSE(x_.waitForWindow("^Select a Question Bank to Import$", 30).empty());
    x_.type("other.1");
    x_.keys({"Return"});
    const std::string import = x_.waitForWindow("^Import Chapters$", 30);
    ASSERT_FALSE(import.empty());
    // Import >> on the other bank's chapter 1, which this bank has too.
    x_.keys({"alt+i"});
    const std::string question = x_.waitForWindow("^Duplicate Chapter", 30);
    ASSERT_FALSE(question.empty());
    EXPECT_EQ(x_.property(question, "WM_TRANSIENT_FOR"),
              "WM_TRANSIENT_FOR(WINDOW): window id # " + XSession::hexId(import));
    x_.click(kImportDialogX, kImportDialogY);
    const std::vector<std::string> order = x_.stackingOrder();
    const auto dialog = std::find(order.begin(), order.end(), XSession::hexId(import));
    const auto asked = std::find(order.begin(), order.end(), XSession::hexId(question));
    ASSERT_NE(dialog, order.end());
    ASSERT_NE(asked, order.end());
    EXPECT_GT(asked - order.begin(), dialog - order.begin()) << "the question went behind the dialog that asked it";
    // It still answers the keys.
    x_.keys({"Escape"});
    EXPECT_TRUE(x_.waitForNoWindow("^Duplicate Chapter", 30));
    EXPECT_TRUE(x_.programRunning());
}

}  // namespace
