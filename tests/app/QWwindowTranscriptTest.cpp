// The child windows and the tool bar as qwtool app shows them: tiling at a
// given client area, the saved arrangement across two runs, the tool bar's
// buttons and clicks.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>
#include <optional>

#include "tests/support/QWtestSupport.h"

namespace {

// The `window` lines without their titles: KIND LEFT TOP WIDTH HEIGHT [active].
std::vector<std::string> windowLines(const std::string& out) {
    static const std::regex line("^window (\\S+) \"(?:[^\"\\\\]|\\\\.)*\" (.*)$");
    std::vector<std::string> found;
    std::istringstream in(out);
    for (std::string l; std::getline(in, l);) {
        std::smatch m;
        if (std::regex_match(l, m, line)) found.push_back(m[1].str() + " " + m[2].str());
    }
    return found;
}

// The same without the table of contents, which every bank opens with.
std::vector<std::string> editorWindowLines(const std::string& out) {
    std::vector<std::string> found = windowLines(out);
    std::erase_if(found, [](const std::string& l) { return l.rfind("toc ", 0) == 0; });
    return found;
}

using qwtest::linesStarting;

class WindowTranscript : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        made_ = qwtest::sharedFixture("arranged", [](const qwtest::Folder& made) {
            const std::string bank = made.file("arranged");
            ASSERT_EQ(qwtest::runQwtool({"bank", "create", bank, "Arranged"}).exitCode, 0);
            ASSERT_EQ(qwtest::runQwtool({"bank", "fill", bank, "--chapters", "2", "--questions", "3", "--figures", "1",
                                         "--seed", "9"})
                          .exitCode,
                      0);
        });
    }
    static void TearDownTestSuite() { made_.reset(); }

    void SetUp() override {
        bank_ = dir_.file("arranged");
        qwtest::copyBank(made_->file("arranged"), bank_);
    }

    qwtest::ProcessResult app(const std::string& script, const std::string& file = "") {
        const std::string path = dir_.file("script" + std::to_string(++scripts_));
        qwtest::writeFile(path, script);
        return qwtest::runQwtool({"app", file.empty() ? bank_ + ".1" : file, path});
    }

    static inline std::optional<qwtest::Folder> made_;
    qwtest::TempDir dir_;
    std::string bank_;
    int scripts_ = 0;
};

TEST_F(WindowTranscript, ArrangeWindowsTilesTheClientAreaLessTheBars) {
    const std::string test = dir_.file("tiled");
    ASSERT_EQ(qwtest::runQwtool({"test", "create", test, bank_}).exitCode, 0);
    const qwtest::ProcessResult r = app(
        "resize 800 600\nopen toc\nopen grid\nopen question\nopen figure\nopen page1\nopen page2\nopen section\nopen sheet\n"
        "menu Window/Arrange Windows\nwindows\n"
        "resize 801 600\nmenu Window/Arrange Windows\nwindows\n",
        test + ".tst");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::vector<std::string> expected = {
        // 800 x 600, both bars' options on: H = 544.
        "toc 0 0 400 272", "grid 400 0 400 272", "question 0 272 800 272", "figure 0 272 800 272", "page1 0 0 800 136", "page2 0 136 800 136",
        "section 0 272 800 136", "sheet 0 408 800 136 active",
        // 801 wide: the grid takes the odd pixel, every editor the whole width.
        "toc 0 0 400 272", "grid 400 0 401 272", "question 0 272 801 272", "figure 0 272 801 272", "page1 0 0 801 136", "page2 0 136 801 136",
        "section 0 272 801 136", "sheet 0 408 801 136 active"};
    EXPECT_EQ(windowLines(r.out), expected) << r.out;
}

TEST_F(WindowTranscript, SavedArrangementReopensTheWindowsWhereTheyWere) {
    // The question editor opens on the tile of 1000 x 700 and stays there
    // when the area shrinks; the figure editor opens on the tile of 800 x 600.
    qwtest::ProcessResult r = app(
        "resize 1000 700\nopen question\nresize 800 600\nopen figure\nmenu Window/Save Window Arrangement\n"
        "windows\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::vector<std::string> saved = {"question 0 322 1000 322", "figure 0 272 800 272 active"};
    EXPECT_EQ(editorWindowLines(r.out), saved) << r.out;
    // The bank opens them again after the table of contents, which ends on top;
    // the question editor, wider than the 800 x 600 area it opens in now, is
    // cut to its width.
    r = app("windows\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::vector<std::string> reopened = {"question 0 322 800 322", "figure 0 272 800 272"};
    EXPECT_EQ(editorWindowLines(r.out), reopened) << r.out;
    ASSERT_FALSE(windowLines(r.out).empty());
    EXPECT_EQ(windowLines(r.out).front().rfind("toc ", 0), 0u) << r.out;
    EXPECT_EQ(windowLines(r.out).front().substr(windowLines(r.out).front().size() - 7), " active") << r.out;
    // Without a save, what was open is not kept.
    r = app("open grid\nwindows\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    r = app("windows\n");
    EXPECT_EQ(editorWindowLines(r.out), reopened) << r.out;
}

TEST_F(WindowTranscript, ToolBarButtonsEnableAndClick) {
    const qwtest::ProcessResult r = app(
        "toolbar\ntoolbutton 5\nresize 800 600\nopen question\nresize 900 600\ntoolbutton 10\nwindows\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::vector<std::string> buttons = {
        "button 1 2 enabled",   "button 2 28 enabled",  "button 8 54 enabled",  "button 3 87 enabled",
        "button 4 113 enabled", "button 5 139 grey",    "button 6 165 grey",    "button 7 191 grey",
        "button 10 224 enabled", "button 11 257 grey"};
    EXPECT_EQ(linesStarting(r.out, "button "), buttons) << r.out;
    // Save Test is grey without a test; Tile Windows arranges them.
    EXPECT_EQ(linesStarting(r.out, "grey "), std::vector<std::string>{"grey 5"});
    EXPECT_EQ(editorWindowLines(r.out), std::vector<std::string>{"question 0 272 900 272 active"}) << r.out;
    // A type that makes no button cannot be clicked.
    const qwtest::ProcessResult none = app("toolbutton 9\n");
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_NE(none.err.find("the tool bar has no button 9"), std::string::npos) << none.err;
}

}  // namespace
