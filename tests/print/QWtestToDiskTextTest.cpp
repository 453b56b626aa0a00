// Test to Disk as plain text, tab layout and tagged import text: the tag
// lines, the bodies the import reads back, the text answer key, headers,
// the version written and the order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bank/QWqBank.h"
#include "content/QWheaderQuestion.h"
#include "content/QWquestion.h"
#include "print/QWprintJob.h"
#include "print/QWtestToDisk.h"
#include "richtext/core/vlGlobals.h"
#include "richtext/display/vlTextInsert.h"
#include "selection/QWtest.h"
#include "tests/print/QWtestToDiskFixture.h"
#include "tests/support/QWtestSupport.h"
#include "tests/support/QWbankEdits.h"

namespace {

using printtest::crlfLines;
using printtest::DiskTest;
using printtest::QuestionSpec;

// The tag lines of tagged text, in order.
std::vector<std::string> tagLines(const std::string& text) {
    std::vector<std::string> out;
    for (const std::string& l : crlfLines(text))
        if (!l.empty() && l[0] == '\\') out.push_back(l);
    return out;
}

// Lines of a tool's output (LF, or CR LF).
std::vector<std::string> crlfLinesOrLf(const std::string& text) {
    std::vector<std::string> out;
    std::string line;
    for (char c : text) {
        if (c == '\n') {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            out.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    if (!line.empty()) out.push_back(line);
    return out;
}

QuestionSpec essay(int number, const std::string& stem) {
    return {.number = number, .type = kTypeEssay, .stem = stem};
}

class TaggedTextTest : public DiskTest {};

// Test to Disk reads the chapters it writes and leaves the bank's current
// chapter and its items as they were, with no window asked to follow.
TEST_F(TaggedTextTest, WritingLeavesTheBanksChapterAlone) {
    addChapter(1);
    store(essay(1, "Alpha from the first chapter."));
    addChapter(2);
    store(essay(1, "Bravo from the second chapter."));
    store(essay(2, "Charlie from the second chapter."));
    newTest();
    select(1);
    app.bank().readChapter(0);
    select(1);
    app.bank().readChapter(1);
    const std::vector<QWquestionEntry> questions = app.bank().currentQuestions();
    app.chapterChanges.clear();
    const std::string text = write(kDiskPlainText);
    EXPECT_NE(text.find("Alpha"), std::string::npos) << text;
    EXPECT_NE(text.find("Bravo"), std::string::npos) << text;
    EXPECT_EQ(app.bank().currentChapterPosition(), 1);
    EXPECT_EQ(app.bank().currentQuestions(), questions);
    EXPECT_TRUE(app.chapterChanges.empty()) << "no window is asked to follow";
}

TEST_F(TaggedTextTest, TheFirstTagLineCarriesEveryValueInOrder) {
    addChapter(3, "b");
    store({.number = 7,
           .type = kTypeMultipleChoice,
           .stem = "Which is largest?",
           .choices = {"Mouse", "Whale", "Cat", "Dog"},
           .answer = "B",
           .keyWord = 3,
           .difficulty = 2,
           .scramble = 4});
    newTest();
    select(7);
    const std::string text = write(kDiskTagged);
    EXPECT_EQ(text,
              "\\MC U Sc None C 3.b Q 7 K c D b Sc 4 A B\r\n"
              "Which is largest?\r\n"
              "A.  Mouse\r\nB.  Whale\r\nC.  Cat\r\nD.  Dog\r\n");
}

TEST_F(TaggedTextTest, QuestionNumbersOnlyWhereTheImportWouldCountWrong) {
    addChapter(1);
    for (int n : {3, 4, 5, 9}) store(essay(n, "Essay " + std::to_string(n)));
    addChapter(2);
    store(essay(1, "Next chapter"));
    newTest();
    select(1);
    app.bank().readChapter(app.bank().findChapterByName("1"));
    for (int n : {9, 5, 3, 4}) select(n);
    // Tagged text orders by chapter and number whatever was asked.
    const std::string text = write(kDiskTagged, true, 2);
    EXPECT_EQ(tagLines(text), (std::vector<std::string>{"\\ES U Sc None C 1 Q 3", "\\ES", "\\ES", "\\ES Q 9",
                                                        "\\ES C 2 Q 1"}));
}

TEST_F(TaggedTextTest, KeyWordsAndDifficultiesAboveTwentySixAreNumbers) {
    addChapter(1);
    struct Case {
        int keyWord, difficulty;
        const char* words;
    } cases[] = {{1, 26, " K a D z"}, {27, 52, " K 27 D 52"}, {0, 40, " D 40"}, {52, 0, " K 52"}};
    int n = 0;
    for (const Case& c : cases) {
        QuestionSpec q = essay(++n, "Q");
        q.keyWord = c.keyWord;
        q.difficulty = c.difficulty;
        store(q);
    }
    newTest();
    for (int k = 1; k <= n; ++k) select(k);
    const std::vector<std::string> tags = tagLines(write(kDiskTagged));
    ASSERT_EQ(tags.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        // The words after the type and numbering.
        const std::string& line = tags[i];
        EXPECT_NE(line.find(cases[i].words), std::string::npos) << line;
        EXPECT_EQ(line.substr(line.size() - std::string(cases[i].words).size()), cases[i].words) << line;
    }
}

// The marks the printed test shows (left items numbered, right ones
// lettered), without the bank's prefixes and suffixes.
TEST_F(TaggedTextTest, LabelsAreBareWhateverTheBankPrints) {
    QWlayoutRecord layout = app.bank().header().layout;
    layout.mcChoicePrefix.set("(");
    layout.mcChoiceSuffix.set(")");
    layout.maColumnOnePrefix.set("Q");
    layout.maChoicePrefix.set("[");
    layout.maChoiceSuffix.set("]");
    app.bank().setLayout(layout);
    ASSERT_TRUE(app.bank().writeHeader());
    addChapter(1);
    store({.number = 1, .type = kTypeMultipleChoice, .stem = "Pick", .choices = {"one", "two"}, .answer = "A"});
    store({.number = 2,
           .type = kTypeMatchingQuestion,
           .stem = "Match",
           .choices = {"left a", "left b", "left c"},
           .rights = {"right 1", "right 2", "right 3", "right 4"}});
    newTest();
    select(1);
    select(2);
    const std::string text = write(kDiskTagged);
    EXPECT_EQ(text,
              "\\MC U Sc None C 1 Q 1 A A\r\nPick\r\nA.  one\r\nB.  two\r\n"
              "\\MQ\r\nMatch\r\n"
              "1.  left a\r\nA.  right 1\r\n2.  left b\r\nB.  right 2\r\n3.  left c\r\nC.  right 3\r\n"
              // The right item without a partner keeps its place behind an empty left line.
              "4.  \r\nD.  right 4\r\n");
}

TEST_F(TaggedTextTest, AnswerAndExplanationSections) {
    addChapter(1);
    QWeditLayout(app.bank(), [&](QWlayoutRecord& l) { l.mcNumberLabels = 1; });
    ASSERT_TRUE(app.bank().writeHeader());
    std::vector<std::string> twelve;
    for (int i = 1; i <= 12; ++i) twelve.push_back("choice " + std::to_string(i));
    store({.number = 1, .type = kTypeShortAnswer, .stem = "Capital?", .answer = "Paris", .explanation = "Seine."});
    store({.number = 2, .type = kTypeMultipleChoice, .stem = "Twelfth?", .choices = twelve, .answer = "12"});
    store({.number = 3, .type = kTypeEssay, .stem = "\\STOP here\r\\also", .answer = "\\Answer", .explanation = ""});
    newTest();
    for (int n = 1; n <= 3; ++n) select(n);
    const std::string text = write(kDiskTagged);
    std::string expected = "\\SA U Sc None C 1 Q 1\r\nCapital?\r\n\\A\r\nParis\r\n\\E\r\nSeine.\r\n";
    expected += "\\MC\r\nTwelfth?\r\n";
    // Numbered, as the bank prints them, so that the answer names its choice.
    for (int i = 1; i <= 12; ++i) expected += std::to_string(i) + ".  choice " + std::to_string(i) + "\r\n";
    // A label of two characters goes into an answer section.
    expected += "\\A\r\n12\r\n";
    // Text lines that would start a tag get a blank in front; every line
    // ends with CR LF.
    expected += "\\ES\r\n \\STOP here\r\n \\also\r\n\\A\r\n \\Answer\r\n";
    EXPECT_EQ(text, expected);
}

TEST_F(TaggedTextTest, NoHeadersNoKeyAndEmptyNumberLabels) {
    addChapter(1);
    store(essay(1, "Alone"));
    QWtest& t = newTest();
    select(1);
    // A new test's page header 1 holds the name, date and period line.
    t.header().blocks[kPageHeader1Block].elementCount = 1;
    t.header().blocks[kPageHeader1Block].printPlace = 1;
    EXPECT_EQ(write(kDiskTagged), "\\ES U Sc None C 1 Q 1\r\nAlone\r\n");
    // The text formats write it once at the top, also when it prints on
    // the first page only.
    const std::vector<std::string> plain = crlfLines(write(kDiskPlainText, true));
    ASSERT_GE(plain.size(), 2u);
    EXPECT_EQ(plain[0].rfind("Name____", 0), 0u) << plain[0];
    EXPECT_EQ(plain[1], "1.  \tAlone");
    EXPECT_EQ(plain[2].rfind("Answer Key for Test", 0), 0u) << plain[2];
}

// A question the bank finds damaged (it tells the user and drops it) is left
// out; it never stands as an empty numbered question.
TEST_F(TaggedTextTest, ADamagedQuestionIsLeftOut) {
    addChapter(1);
    for (int n = 1; n <= 3; ++n) store(essay(n, "Essay " + std::to_string(n)));
    newTest();
    for (int n = 1; n <= 3; ++n) select(n);
    printtest::damageBody(app.bank(), 2, false);
    for (int format : {kDiskPlainText, kDiskTagged, kDiskRtf}) {
        const std::string text = write(format, false);
        EXPECT_NE(text.find("Essay 1"), std::string::npos) << format << text;
        EXPECT_NE(text.find("Essay 3"), std::string::npos) << format << text;
        if (format == kDiskPlainText) {
            EXPECT_EQ(crlfLines(text), (std::vector<std::string>{"1.  \tEssay 1", "2.  \tEssay 3"})) << text;
        } else if (format == kDiskTagged) {
            // The next question's number tells the import that one is missing.
            EXPECT_EQ(text, "\\ES U Sc None C 1 Q 1\r\nEssay 1\r\n\\ES Q 3\r\nEssay 3\r\n");
        } else {
            EXPECT_NE(text.find("1.\\tab {Essay 1}"), std::string::npos) << text;
            EXPECT_NE(text.find("2.\\tab {Essay 3}"), std::string::npos) << text;
            EXPECT_EQ(text.find("3.\\tab"), std::string::npos) << text;
        }
    }
}

// --- line endings, read as Python reads text -----------------------------------------------------

// Python's universal newlines: the kinds of line end seen, then each line.
const char* const kReadLines = R"PY(
import sys
with open(sys.argv[1], encoding="cp1252", newline=None) as f:
    lines = f.read().split("\n")
    print("NEWLINES", repr(f.newlines))
for line in lines:
    print("LINE", line)
)PY";

struct PythonRead {
    std::string newlines;
    std::vector<std::string> lines;
};

PythonRead readWithPython(const qwtest::TempDir& dir, const std::string& path) {
    qwtest::writeFile(dir.file("lines.py"), kReadLines);
    const auto r = qwtest::runProcess({"/usr/bin/python3", dir.file("lines.py"), path});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    PythonRead read;
    for (const std::string& line : crlfLinesOrLf(r.out)) {
        if (line.rfind("NEWLINES ", 0) == 0) read.newlines = line.substr(9);
        if (line.rfind("LINE ", 0) == 0) read.lines.push_back(line.substr(5));
    }
    return read;
}

class TextLinesTest : public DiskTest {};

TEST_F(TextLinesTest, EveryLineEndsWithCrLfAndLabelsAreThePrintedOnes) {
    addChapter(1);
    store(essay(1, "First line\rSecond line"));
    store({.number = 2,
           .type = kTypeMatchingQuestion,
           .stem = "Match the capitals.",
           .choices = {"France", "Italy"},
           .rights = {"Rome", "Paris"},
           .answer = "1-B, 2-A"});
    QWtest& t = newTest();
    select(1);
    select(2);
    // A page header of two lines.
    t.header().blocks[kPageHeader1Block].elementCount = 1;
    setHeaderText(kPageHeader1Block, "Name____\rClass____");
    for (int format : {kDiskPlainText, kDiskTabLayout, kDiskTagged}) {
        SCOPED_TRACE(format);
        static_cast<void>(write(format, true, 2));
        const PythonRead read = readWithPython(dir, outPath(format));
        EXPECT_EQ(read.newlines, "'\\r\\n'");
        if (format != kDiskPlainText) continue;
        std::vector<std::string> lines = read.lines;
        ASSERT_GE(lines.size(), 12u);
        lines.resize(12);
        EXPECT_EQ(lines, (std::vector<std::string>{"Name____", "Class____", "1.  \tFirst line", "Second line",
                                                   "2.  \tMatch the capitals.", "1.  \tFrance", "A.  \tRome",
                                                   "2.  \tItaly", "B.  \tParis", read.lines[9], "No. in\tNo. on",
                                                   "Q-Bank\tTest\tCorrect Answer"}));
        EXPECT_EQ(read.lines[9].rfind("Answer Key for Test", 0), 0u);
    }
}

// --- the text answer key ----------------------------------------------------------------------

class TextKeyTest : public DiskTest {};

TEST_F(TextKeyTest, KeyLinesWithAndWithoutMarks) {
    addChapter(2);
    storeFigure(3, "A map.");
    store({.number = 12,
           .type = kTypeMultipleChoice,
           .stem = "Which?",
           .choices = {"x", "y", "z"},
           .answer = "C",
           .keyWord = 1,
           .figure = 3});
    store({.number = 13, .type = kTypeTrueFalse, .stem = "True?", .answer = "T"});
    store({.number = 14, .type = kTypeShortAnswer, .stem = "Name it.", .answer = "Words here"});
    store({.number = 15, .type = kTypeEssay, .stem = "Why?", .keyWord = 27, .difficulty = 52});
    QWtest& t = newTest();
    for (int n = 12; n <= 15; ++n) select(n);
    t.header().versions[0].firstQuestion = 5;
    for (int format : {kDiskPlainText, kDiskTabLayout}) {
        SCOPED_TRACE(format);
        const std::vector<std::string> lines = crlfLines(write(format, true, 2));
        ASSERT_GE(lines.size(), 7u);
        const std::vector<std::string> key(lines.end() - 7, lines.end());
        EXPECT_EQ(key[0].rfind("Answer Key for Test \"exam.tst\", ", 0), 0u) << key[0];
        EXPECT_EQ(key[1], "No. in\tNo. on");
        EXPECT_EQ(key[2], "Q-Bank\tTest\tCorrect Answer");
        EXPECT_EQ(key[3], "2 12 (a,-,c)\t5\tC");
        EXPECT_EQ(key[4], "2 13\t6\tT");
        EXPECT_EQ(key[5], "2 14\t7\tWords here");
        // The bank's letters: A-Z above 26.
        EXPECT_EQ(key[6], "2 15 (A,Z,-)\t8\t");
    }
    // Without the key the file ends with the last question.
    const std::string noKey = write(kDiskPlainText, false, 2);
    EXPECT_EQ(noKey.find("Answer Key"), std::string::npos);
}

TEST_F(TextKeyTest, OnlyTheFirstSelectedVersionInItsStoredChoiceOrder) {
    addChapter(1);
    store({.number = 1,
           .type = kTypeMultipleChoice,
           .stem = "Pick",
           .choices = {"first", "second", "third", "fourth"},
           .answer = "A",
           .scramble = 4});
    store(essay(2, "Second question"));
    QWtest& t = newTest();
    select(1);
    select(2);
    QWtestHeader& h = t.header();
    h.versions[0].selected = 0;
    for (int v : {1, 2}) {
        h.versions[v] = h.versions[0];
        h.versions[v].selected = 1;
        h.versions[v].firstQuestion = static_cast<int16_t>(10 * v);
        h.versions[v].scrambleSeed = 1234;
    }
    const std::vector<std::string> lines = crlfLines(write(kDiskPlainText, false, 2));
    EXPECT_EQ(lines, (std::vector<std::string>{"10.  \tPick", "A.  \tfirst", "B.  \tsecond", "C.  \tthird",
                                               "D.  \tfourth", "11.  \tSecond question"}));
}

TEST_F(TextKeyTest, ASectionWithoutQuestionsWritesNothingAndNoVersionLeavesTheFileEmpty) {
    addChapter(1);
    store(essay(1, "Only"));
    QWtest& t = newTest();
    select(1);
    QWblockEntry next;
    t.getSectionInfo(next, QWtest::Section::New);
    t.storeSection(next, QWtest::Section::New);
    ASSERT_EQ(t.header().sectionCount, 2);
    EXPECT_EQ(crlfLines(write(kDiskPlainText, false, 2)), (std::vector<std::string>{"1.  \tOnly"}));
    t.header().versions[0].selected = 0;
    EXPECT_EQ(write(kDiskPlainText), "");
}

}  // namespace
