// qwtool test print: a test printed as File > Print Test prints it, with the
// list of pages put out and the order seeds it drew.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "system/QWsysFile.h"
#include "selection/QWtest.h"
#include "selection/QWversionOrder.h"
#include "tests/print/QWtestPrintFixture.h"
#include "tests/support/QWtestSupport.h"
#include "tests/support/QWbankEdits.h"

namespace {

using printtest::TestPrintTest;

// Serves both the PDF's text and the tool's output. A final newline makes no empty last entry, so
// "a\nb\n" gives two lines and back() is the last line the tool wrote.
std::vector<std::string> pdfLinesOf(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

class TestPrintToolTest : public TestPrintTest {
protected:
    // The bank must exist before the test picks from it. The seven questions come from three
    // chapters out of order, and none of them is linked to a figure.
    void SetUp() override {
        TestPrintTest::SetUp();
        makeQuizBank();
        makeQuiz({{3, {5}}, {1, {3, 9, 1, 4}}, {2, {2, 7}}});
    }
    // The tool works on the files named here, not on the objects the fixture holds, so each test
    // calls closeAll() after its edits and before this. Further options follow the three file
    // arguments.
    qwtest::ProcessResult printTool(std::vector<std::string> more = {}) {
        std::vector<std::string> args{"test", "print", dir.file("exam.tst"), dir.file("bank"), pdf()};
        args.insert(args.end(), more.begin(), more.end());
        return qwtest::runQwtool(args);
    }
    // The tags of the PDF's pages, in order.
    std::vector<std::string> pdfTags() {
        static const std::regex tag(R"(^\d+/\d+$)");
        std::vector<std::string> tags;
        for (const std::string& l : pdfLinesOf(pdfText()))
            if (std::regex_match(l, tag)) tags.push_back(l);
        return tags;
    }
};

TEST_F(TestPrintToolTest, PrintsTheVersionsAsStoredAndKeepsTheOrderItDrew) {
    version(1).orderKind = kOrderRandom;
    // With a random order, a stored seed of 0 means none has been drawn yet, so the tool has to
    // draw one during the print.
    version(1).orderSeed = 0;
    version(1).printChapterNumbers = 1;
    version(1).printAnswerKey = 1;
    closeAll();
    auto r = printTool();
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto lines = pdfLinesOf(r.out);
    // One line for each of the two pages, one for the total and paper, and one for the seed drawn.
    ASSERT_EQ(lines.size(), 4u) << r.out;
    EXPECT_EQ(lines[0], "page 1 version 1 questions 1");
    EXPECT_EQ(lines[1], "page 2 version 1 key 1");
    EXPECT_EQ(lines[2], "pages 2 paper Letter");
    std::smatch m;
    // The seed may be negative. The match points into lines[3], so lines must stay unchanged until
    // m[1] is last used below.
    ASSERT_TRUE(std::regex_match(lines[3], m, std::regex(R"(seed 1 (-?\d+))")));
    EXPECT_NE(m[1], "0");
    // Taken now because the second print writes to the same PDF path.
    const std::vector<std::string> printed = pdfTags();

    // The seed reached the file: the test's order lists what was printed,
    // and a second print repeats it without drawing again.
    auto order = qwtest::runQwtool({"test", "order", dir.file("exam.tst"), "1"});
    ASSERT_EQ(order.exitCode, 0) << order.err;
    std::vector<std::string> listed;
    for (const std::string& l : pdfLinesOf(order.out)) {
        int section = 0, position = 0, number = 0;
        // The listing gives the chapter's position from 0 and the tag its number from 1: "0 2 5"
        // becomes "3/5". Lines that do not begin with three numbers are passed over.
        if (std::sscanf(l.c_str(), "%d %d %d", &section, &position, &number) == 3 && l.rfind("seeds", 0) != 0)
            listed.push_back(std::to_string(position + 1) + "/" + std::to_string(number));
    }
    EXPECT_EQ(listed, printed);
    EXPECT_EQ(pdfLinesOf(order.out).back(), "seeds " + m[1].str() + " 0");
    r = printTool();
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // No seed line this time, since the stored seed is no longer 0.
    EXPECT_EQ(r.out, "page 1 version 1 questions 1\npage 2 version 1 key 1\npages 2 paper Letter\n");
    EXPECT_EQ(pdfTags(), printed);
}

TEST_F(TestPrintToolTest, TheVersionsGivenPrintInPlaceOfTheSelection) {
    for (int v : {2, 3}) {
        // The whole record is copied, so the changes to versions 2 and 3 must come after it.
        // Version 1 stays the only one selected, yet none of its pages may appear.
        version(v) = version(1);
        version(v).selected = 0;
        version(v).printAnswerKey = 0;
        version(v).pageNumberPlace = kNumberTop;
    }
    version(3).firstPage = 7;
    closeAll();
    const std::string before = qwtest::readFile(dir.file("exam.tst"));
    auto r = printTool({"--version", "3", "--version", "2"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Versions print in ascending order, not in the order given. The first number counts the pages
    // of the run and the last is the page's own number, here 7 from firstPage.
    EXPECT_EQ(r.out, "page 1 version 2 questions 1\npage 2 version 3 questions 7\npages 2 paper Letter\n");
    const std::string text = pdfText();
    EXPECT_NE(text.find("Page 1, v2"), std::string::npos);
    EXPECT_NE(text.find("Page 7, v3"), std::string::npos);
    // Nothing was drawn, so nothing was saved.
    EXPECT_EQ(qwtest::readFile(dir.file("exam.tst")), before);
}

// On the system's paper, whichever it is, and named.
TEST_F(TestPrintToolTest, ThePreviewPutsOutThePagesThePrinterDoes) {
    version(1).printAnswerSheet = 1;
    test->header().printStatistics = 1;
    closeAll();
    for (const auto& [papersize, name] : {std::pair{"letter", "Letter"}, std::pair{"a4", "A4"}}) {
        SCOPED_TRACE(papersize);
        // Set for one pass of the loop, so both the print and the preview run under the same
        // paper.
        qwtest::ScopedEnv paper("PAPERSIZE", papersize);
        auto printed = printTool({"--pages", "1-9999"});
        ASSERT_EQ(printed.exitCode, 0) << printed.err;
        auto shown = printTool({"--preview", dir.path()});
        ASSERT_EQ(shown.exitCode, 0) << shown.err;
        EXPECT_EQ(shown.out, printed.out);
        const auto lines = pdfLinesOf(shown.out);
        ASSERT_EQ(lines.back(), std::string("pages 4 paper ") + name);
        // Statistics belong to no version, hence the dash. Their number follows the page before
        // them: the answer sheet is numbered 1 from the version's first page, so this is 2.
        EXPECT_EQ(lines[3], "page 4 version - statistics 2");
        for (int k = 1; k <= 4; ++k)
            EXPECT_TRUE(qwsys::fileExists(dir.file("page-" + std::to_string(k) + ".png"))) << k;
        EXPECT_FALSE(qwsys::fileExists(dir.file("page-5.png")));
    }
}

// A range past the printout's last page: nothing printed, no file, told.
TEST_F(TestPrintToolTest, ARangePastTheLastPagePrintsNothingAndSaysSo) {
    closeAll();
    auto r = printTool({"--pages", "3-4"});
    // An empty range ends with 1, as a run that failed, and not with the 2 of bad arguments.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(pdfLinesOf(r.out).back(), "pages 0 paper Letter") << r.out;
    EXPECT_NE((r.out + r.err).find("Nothing was printed"), std::string::npos) << r.out << r.err;
    EXPECT_FALSE(qwsys::fileExists(pdf()));
}

TEST_F(TestPrintToolTest, RefusesATestOfAnotherBankAndBadArguments) {
    closeAll();
    // A bank of its own identity under another name.
    const int32_t identity = app.bank().header().created;
    app.bank().setDefaults();
    QWeditHeader(app.bank(), [&](QWbankHeader& h) { h.created = identity + 1; });
    std::string other = dir.file("other.1");
    ASSERT_TRUE(app.bank().create(other));
    app.bank().close();
    auto r = qwtest::runQwtool({"test", "print", dir.file("exam.tst"), dir.file("other"), pdf()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("cannot use this Test"), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty());
    EXPECT_FALSE(qwsys::fileExists(pdf()));
    // In turn: a version number too high, an option without its value, a range that runs backwards
    // and an unknown option. The bank is the right one again, so only the arguments can cause the
    // refusal.
    for (const std::vector<std::string>& more : std::vector<std::vector<std::string>>{
             {"--version", "16"}, {"--version"}, {"--pages", "5-2"}, {"--colour", "red"}}) {
        r = printTool(more);
        EXPECT_EQ(r.exitCode, 2) << more[0];
    }
}

}  // namespace
