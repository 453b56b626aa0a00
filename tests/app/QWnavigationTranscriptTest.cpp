// Go To and Renumber Questions as a user drives them from the menus: the
// editors show what was asked for, bad numbers and letters are refused with
// the field selected, and a renumbering is read back from the bank and the
// test files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "content/QWbitMap.h"
#include "tests/support/QWtestSupport.h"

namespace {

using qwtest::hasLine;
using qwtest::linesStarting;

// The question lines of `bank dump`: "question N" per question, in order.
std::vector<int> questionNumbers(const std::string& dump) {
    std::vector<int> numbers;
    for (const std::string& l : linesStarting(dump, "  question "))
        numbers.push_back(std::stoi(l.substr(11)));
    return numbers;
}

class NavigationTranscript : public ::testing::Test {
protected:
    // A chapter of questions 1, 3, 5, 6, 9 and figures a, c and C (1, 3, 29).
    static void SetUpTestSuite() {
        made_ = qwtest::sharedFixture("navigation", [](const qwtest::Folder& made) {
            const std::string bank = made.file("quiz");
            auto ok = [](const std::vector<std::string>& args) {
                const qwtest::ProcessResult r = qwtest::runQwtool(args);
                ASSERT_EQ(r.exitCode, 0) << r.err;
            };
            ok({"bank", "create", bank, "Quiz"});
            ok({"bank", "fill", bank, "--chapters", "1", "--questions", "9", "--figures", "29", "--seed", "3"});
            for (int n : {2, 4, 7, 8}) ok({"bank", "delete", bank, "1", "question", std::to_string(n)});
            for (int f = 2; f <= 28; ++f)
                if (f != 3) ok({"bank", "delete", bank, "1", "figure", std::to_string(f)});
        });
    }
    static void TearDownTestSuite() { made_.reset(); }

    // A fresh copy of the chapter above; with a test when asked, its one
    // record question 9.
    std::string quiz(bool withTest = false) {
        const std::string bank = dir_.file("quiz" + std::to_string(++copies_));
        qwtest::copyBank(made_->file("quiz"), bank);
        if (withTest) {
            EXPECT_EQ(qwtest::runQwtool({"test", "create", bank, bank + ".1"}).exitCode, 0);
            EXPECT_EQ(qwtest::runQwtool({"test", "select", bank + ".tst", "1", "9"}).exitCode, 0);
        }
        return bank;
    }

    qwtest::ProcessResult app(const std::string& file, const std::string& script) {
        return qwtest::runAppScript(dir_.file("script" + std::to_string(++scripts_)), script, {file});
    }

    static std::string dump(const std::string& bank) { return qwtest::runQwtool({"bank", "dump", bank}).out; }

    static inline std::optional<qwtest::Folder> made_;
    qwtest::TempDir dir_;
    int copies_ = 0;
    int scripts_ = 0;
};

// Numbers outside 1-400, not numbers, or of no question of the chapter are
// refused with the typed text, which stays selected; blanks around a
// number are ignored.
TEST_F(NavigationTranscript, GoToQuestionRefusesNumbersNotInTheChapter) {
    const std::string bank = quiz();
    struct Case {
        const char* typed;
        const char* outcome;  // the message line, or the editor line after
    } cases[] = {
        {"0", "message 260 \"Question number 0 is not in this chapter.\""},
        {"401", "message 260 \"Question number 401 is not in this chapter.\""},
        {"-3", "message 260 \"Question number -3 is not in this chapter.\""},
        {"abc", "message 260 \"Question number abc is not in this chapter.\""},
        {"7", "message 260 \"Question number 7 is not in this chapter.\""},
        {" 5", "editor question item 5 chapter 1 modified 0"},
        {"6", "editor question item 6 chapter 1 modified 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const bool refused = std::string(c.outcome).rfind("message", 0) == 0;
        const qwtest::ProcessResult r =
            app(bank + ".1", std::string("open question\nwait 300\nmenu Question/Go To Question...\n"
                                         "set qNumEditLine ") +
                                 c.typed + "\nclick okButton\n" + (refused ? "answer ok\nfields\nkey ESCAPE\n" : "") +
                                 "show\n");
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_TRUE(hasLine(r.out, c.outcome)) << r.out;
        if (refused) {
            const std::string shown = std::string(c.typed);
            EXPECT_TRUE(hasLine(r.out, "field qNumEditLine edit \"" + shown + "\" sel 0 " +
                                           std::to_string(shown.size()) + " focus"))
                << r.out;
            EXPECT_TRUE(hasLine(r.out, "editor question item 1 chapter 1 modified 0")) << r.out;
        }
    }
}

// First and Last hide the number line and show the chapter's first and
// last question; the number button shows it again.
TEST_F(NavigationTranscript, GoToFirstAndLastHideTheNumberLine) {
    const qwtest::ProcessResult r = app(quiz() + ".1",
                                        "open question\nwait 300\n"
                                        "shortcut Ctrl+G\nclick lastQradioBtn\nfields\nclick okButton\nshow\n"
                                        "shortcut Ctrl+G\nclick firstQradioBtn\nclick qNumRadioBtn\nfields\n"
                                        "click firstQradioBtn\nclick okButton\nshow\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::vector<std::string> lines = linesStarting(r.out, "field qNumEditLine ");
    ASSERT_EQ(lines.size(), 4u) << r.out;
    EXPECT_EQ(lines[1], "field qNumEditLine edit \"\" sel 0 0 hidden") << r.out;
    EXPECT_EQ(lines[3], "field qNumEditLine edit \"\" sel 0 0 focus") << r.out;
    const std::vector<std::string> shown = linesStarting(r.out, "editor ");
    EXPECT_EQ(shown, (std::vector<std::string>{"editor question item 9 chapter 1 modified 0",
                                               "editor question item 1 chapter 1 modified 0"}))
        << r.out;
}

// From the figure editor Go To asks for a letter: a-z are figures 1-26,
// A-Z 27-52; a letter of no figure and the signs between Z and a are
// refused with 261.
TEST_F(NavigationTranscript, GoToFigureTakesLetters) {
    struct Case {
        const char* typed;
        const char* outcome;
    } cases[] = {
        {"c", "editor figure item 3 chapter 1 modified 0"},
        {"C", "editor figure item 29 chapter 1 modified 0"},
        {"_", "message 261 \"Figure letter \\\"_\\\" is not in this chapter.\""},
        {"b", "message 261 \"Figure letter \\\"b\\\" is not in this chapter.\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const bool refused = std::string(c.outcome).rfind("message", 0) == 0;
        const qwtest::ProcessResult r =
            app(quiz() + ".1", std::string("open figure\nwait 300\nbutton 5\nset figLetterEditLine ") + c.typed +
                                   "\nclick okButton\n" + (refused ? "answer ok\nfields\nkey ESCAPE\n" : "") + "show\n");
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_TRUE(hasLine(r.out, "dialog goToFigDlog \"Go To Figure\"")) << r.out;
        EXPECT_TRUE(hasLine(r.out, c.outcome)) << r.out;
        if (refused) {
            EXPECT_TRUE(hasLine(r.out, std::string("field figLetterEditLine edit \"") + c.typed + "\" sel 0 1 focus"))
                << r.out;
        }
    }
}

// The worked example: from 5 with 2 the new numbers would run over 3; with
// 4 questions 5, 6 and 9 become 4, 5 and 6, the test's record follows and
// the editor shows its question under its new number.
TEST_F(NavigationTranscript, RenumberingMovesTheQuestionsTheTestAndTheEditor) {
    const std::string bank = quiz(true);
    const std::string before = qwtest::readFile(bank + ".tst");
    const qwtest::ProcessResult r = app(bank + ".tst",
                                        "open question\nwait 300\n"
                                        "shortcut Ctrl+G\nset qNumEditLine 9\nclick okButton\n"
                                        "menu Chapter/Renumber Questions...\nfields\n"
                                        "set firstQnumEditLine 5\nset beginningQnumEditLine 2\nclick renumberButton\n"
                                        "answer ok\nfields\n"
                                        "set beginningQnumEditLine 4\nclick renumberButton\nshow\n"
                                        "menu File/Exit\nanswer yes\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(hasLine(r.out, "field firstQnumEditLine edit \"1\" sel 1 1 focus")) << r.out;
    EXPECT_TRUE(hasLine(r.out, "field beginningQnumEditLine edit \"1\" sel 1 1")) << r.out;
    EXPECT_TRUE(hasLine(r.out, "message 498 \"If you begin renumbering with \\\"2\\\" questions will overlap "
                               "starting with \\\"3\\\".\""))
        << r.out;
    EXPECT_TRUE(hasLine(r.out, "field beginningQnumEditLine edit \"2\" sel 0 1 focus")) << r.out;
    EXPECT_TRUE(hasLine(r.out, "outcome 1")) << r.out;
    EXPECT_TRUE(hasLine(r.out, "editor question item 6 chapter 1 modified 0")) << r.out;
    EXPECT_EQ(questionNumbers(dump(bank)), (std::vector<int>{1, 3, 4, 5, 6}));
    EXPECT_EQ(qwtest::runQwtool({"bank", "verify", bank}).out.rfind("sound: 1 chapters, 5 questions, 3 figures", 0),
              0u);
    const std::string t = qwtest::runQwtool({"test", "dump", bank + ".tst"}).out;
    EXPECT_TRUE(hasLine(t, "selections[0].number 6")) << t;
    EXPECT_NE(qwtest::readFile(bank + ".tst"), before);
}

// A question the renumbering leaves alone: the editor shows the chapter's
// first question.  The start the same as the first question closes the
// gaps after it (9 becomes 7); with no gap after it nothing moves.
TEST_F(NavigationTranscript, AnEditorOnAQuestionLeftAloneShowsTheFirst) {
    const std::string bank = quiz();
    qwtest::ProcessResult r = app(bank + ".1",
                                  "open question\nwait 300\nshortcut Ctrl+G\nset qNumEditLine 3\nclick okButton\n"
                                  "menu Chapter/Renumber Questions...\nset firstQnumEditLine 5\n"
                                  "set beginningQnumEditLine 4\nclick renumberButton\nshow\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(hasLine(r.out, "editor question item 1 chapter 1 modified 0")) << r.out;
    EXPECT_EQ(questionNumbers(dump(bank)), (std::vector<int>{1, 3, 4, 5, 6}));

    const std::string gaps = quiz();
    r = app(gaps + ".1", "menu Chapter/Renumber Questions...\nset firstQnumEditLine 5\n"
                         "set beginningQnumEditLine 5\nclick renumberButton\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(hasLine(r.out, "outcome 1")) << r.out;
    EXPECT_EQ(questionNumbers(dump(gaps)), (std::vector<int>{1, 3, 5, 6, 7}));

    const std::string same = quiz();
    const std::vector<std::string> records = linesStarting(dump(same), "  question ");
    r = app(same + ".1", "menu Chapter/Renumber Questions...\nset firstQnumEditLine 9\n"
                         "set beginningQnumEditLine 9\nclick renumberButton\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(hasLine(r.out, "outcome 1")) << r.out;
    EXPECT_EQ(linesStarting(dump(same), "  question "), records);
}

// The fields' checks in order: a first number of no question (496), numbers
// outside 1-400 (256), more questions than numbers left from the start
// (497, naming the highest start that fits).
TEST_F(NavigationTranscript, RenumberRefusesWhatCannotBeDone) {
    const std::string bank = quiz();
    qwtest::ProcessResult r = app(bank + ".1",
                                  "menu Chapter/Renumber Questions...\n"
                                  "set firstQnumEditLine 7\nclick renumberButton\nanswer ok\nfields\n"
                                  "set firstQnumEditLine 0\nclick renumberButton\nanswer ok\n"
                                  "set firstQnumEditLine 5\nset beginningQnumEditLine 401\nclick renumberButton\n"
                                  "answer ok\nfields\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(hasLine(r.out, "message 496 \"First question to renumber must be an existing question. \\\"7\\\" "
                               "isn't.\""))
        << r.out;
    EXPECT_TRUE(hasLine(r.out, "field firstQnumEditLine edit \"7\" sel 0 1 focus")) << r.out;
    EXPECT_TRUE(hasLine(r.out, "message 256 \"\\\"0\\\" is not valid, values allowed are 1 to 400.\"")) << r.out;
    EXPECT_TRUE(hasLine(r.out, "message 256 \"\\\"401\\\" is not valid, values allowed are 1 to 400.\"")) << r.out;
    EXPECT_TRUE(hasLine(r.out, "field beginningQnumEditLine edit \"401\" sel 0 3 focus")) << r.out;
    EXPECT_TRUE(hasLine(r.out, "outcome 0")) << r.out;
    EXPECT_EQ(questionNumbers(dump(bank)), (std::vector<int>{1, 3, 5, 6, 9}));

    // Twenty questions from 382 would end at 401: 381 is the highest start.
    const std::string full = qwtest::filledBank(dir_.file("full"), 1, 20, 7);
    r = app(full + ".1", "menu Chapter/Renumber Questions...\nset beginningQnumEditLine 382\nclick renumberButton\n"
                         "answer ok\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(hasLine(r.out, "message 497 \"To renumber from \\\"1\\\" you must begin renumbering with \\\"381\\\" "
                               "or less. Maximum question number is \\\"400\\\".\""))
        << r.out;
    EXPECT_EQ(questionNumbers(dump(full)).back(), 20);
}

// Questions 10-20 begun at 30 become 30-40, moved from the top down; the
// bank stays sound.
TEST_F(NavigationTranscript, RenumberingUpwardsMovesFromTheTop) {
    const std::string bank = qwtest::filledBank(dir_.file("full"), 1, 20, 7);
    const qwtest::ProcessResult r = app(bank + ".1", "menu Chapter/Renumber Questions...\n"
                                                     "set firstQnumEditLine 10\nset beginningQnumEditLine 30\n"
                                                     "click renumberButton\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::vector<int> expected;
    for (int n = 1; n <= 9; ++n) expected.push_back(n);
    for (int n = 30; n <= 40; ++n) expected.push_back(n);
    EXPECT_EQ(questionNumbers(dump(bank)), expected);
    EXPECT_EQ(qwtest::runQwtool({"bank", "verify", bank}).out.rfind("sound: 1 chapters, 20 questions", 0), 0u);
}

// The left edge, in points, of the first word after the question's number
// on its printed page.
double firstWordLeft(const std::string& pdf) {
    const qwtest::ProcessResult r = qwtest::runProcess({"/usr/bin/pdftotext", "-bbox", pdf, "-"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    size_t at = r.out.find("<word xMin=\"");
    if (at != std::string::npos) at = r.out.find("<word xMin=\"", at + 1);
    return at == std::string::npos ? -1 : std::atof(r.out.c_str() + at + 12);
}

// A teacher's session on the test of question 9: to question 9, the
// questions from 5 renumbered from 4 (after trying 2), the paragraph of
// question 6 (once 9) indented and spaced, a figure's picture replaced and
// halved, the highlight light grey and the status bar off; the test saved
// on Exit.  Every change is read back from the files.
TEST_F(NavigationTranscript, ATeachersSession) {
    const std::string bank = quiz(true), picture = dir_.file("pic.bmp");
    qwtest::writeFile(picture, QWbitMap(40, 20, GkBitDepth::Screen).bmpImage());
    const std::string before = dir_.file("before.pdf"), after = dir_.file("after.pdf");
    ASSERT_EQ(qwtest::runQwtool({"question", "show", bank, "1", "9", before}).exitCode, 0);
    const qwtest::ProcessResult r = app(bank + ".tst",
                                        "menu Window/Edit Questions\nwait 300\n"
                                        "menu Question/Go To Question...\nset qNumEditLine 9\nclick okButton\n"
                                        "menu Chapter/Renumber Questions...\nset firstQnumEditLine 5\n"
                                        "set beginningQnumEditLine 2\nclick renumberButton\nanswer ok\n"
                                        "set beginningQnumEditLine 4\nclick renumberButton\nshow\n"
                                        "menu Question/Go To Question...\nset qNumEditLine 6\nclick okButton\n"
                                        "menu Question/Paragraph...\nset parLeftEL 0.5\nset parAfterEL 6\n"
                                        "click okButton\nshow\nbutton 2\nwait 300\n"
                                        "menu Window/Edit Figures\nwait 300\nclick 40 50\nclip " +
                                            picture +
                                            "\npaste\nmenu Question/Scale Picture...\nset WeditLine 50\n"
                                            "set HeditLine 50\nclick okButton\nshow\nbutton 2\n"
                                            "menu Edit/Display Options...\nclick chapHiliteButton\ncolor C0C0C0\n"
                                            "click showStatusBarCkBox\nclick okButton\nbars\n"
                                            "menu File/Exit\nanswer yes\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(hasLine(r.out, "message 498 \"If you begin renumbering with \\\"2\\\" questions will overlap "
                               "starting with \\\"3\\\".\"")) << r.out;
    EXPECT_TRUE(hasLine(r.out, "editor question item 6 chapter 1 modified 0")) << r.out;
    EXPECT_TRUE(hasLine(r.out, "paragraph 0 48 0 0 6 0 0")) << r.out;
    EXPECT_TRUE(hasLine(r.out, "item 0 1 picture bitmap 20 10 align 0 offset 0 scale 500 500")) << r.out;
    EXPECT_TRUE(hasLine(r.out, "bars toolbar shown statusbar hidden highlight C0C0C0 other 808080")) << r.out;

    const std::string d = dump(bank);
    EXPECT_EQ(questionNumbers(d), (std::vector<int>{1, 3, 4, 5, 6}));
    const std::string header = qwtest::runQwtool({"bank", "header", bank}).out;
    for (const char* line : {"774 highlightColor 0xC0C0C0", "778 showToolBar 1", "779 showStatusBar 0"})
        EXPECT_TRUE(hasLine(header, line)) << line << "\n" << header;
    EXPECT_TRUE(hasLine(qwtest::runQwtool({"test", "dump", bank + ".tst"}).out, "selections[0].number 6"));
    const std::string pieces = qwtest::runQwtool({"bank", "pieces", bank, "1", "29", "--figure"}).out;
    EXPECT_TRUE(pieces.find("kind 3 element 0 alignment 0 offset 0 scale 500 500") != std::string::npos) << pieces;
    ASSERT_EQ(qwtest::runQwtool({"question", "show", bank, "1", "6", after}).exitCode, 0);
    EXPECT_DOUBLE_EQ(firstWordLeft(after) - firstWordLeft(before), 36.0);
}

}  // namespace
