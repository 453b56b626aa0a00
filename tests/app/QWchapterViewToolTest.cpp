// qwtool app's chapter-view lines refuse, naming the line, while their
// window is not open; "row" with a place word stays the editing page's.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/QWtestSupport.h"

TEST(ChapterViewTool, LinesForAClosedViewAreRefused) {
    qwtest::TempDir dir;
    const std::string bank = dir.file("views");
    ASSERT_EQ(qwtest::runQwtool({"bank", "create", bank, "Views"}).exitCode, 0);
    ASSERT_EQ(qwtest::runQwtool({"bank", "fill", bank, "--chapters", "2", "--questions", "3", "--seed", "1"}).exitCode,
              0);
    struct Case {
        const char* line;
        const char* why;
    } cases[] = {
        // (the table of contents opens with every bank)
        {"grid", "the chapter grid is not open"},
        {"tile 0", "the chapter grid is not open"},
        {"doubletile 2", "the chapter grid is not open"},
        {"row before", "no editor window is open"},  // the editing page's table verb
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string script = dir.file("script" + std::to_string(++n));
        qwtest::writeFile(script, std::string(c.line) + "\n");
        const qwtest::ProcessResult r = qwtest::runQwtool({"app", bank + ".1", script});
        EXPECT_EQ(r.exitCode, 1) << c.line;
        EXPECT_NE(r.err.find(std::string("line 1: \"") + c.line + "\": " + c.why), std::string::npos)
            << c.line << "\n" << r.err;
    }
}
