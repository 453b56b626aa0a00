// The section dialogs and Reorder Questions as a user drives them from the
// Test and Selection menus, each transcript checked by what the saved test
// file reads back: its sections (title, count, flags, current) and its
// records in stored order.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/QWtestSupport.h"

namespace {

using qwtest::hasLine;

// "S:C:N" per stored record: section, chapter position, question number.
std::vector<std::string> records(const std::string& dump) {
    std::vector<std::string> out;
    std::istringstream in(dump);
    std::string number, position;
    for (std::string l; std::getline(in, l);) {
        if (l.rfind("selections[", 0) != 0) continue;
        const std::string field = l.substr(l.find("].") + 2);
        const std::string value = field.substr(field.find(' ') + 1);
        if (field.rfind("number ", 0) == 0) number = value;
        if (field.rfind("chapterPosition ", 0) == 0) position = value;
        if (field.rfind("section ", 0) == 0) out.push_back(value + ":" + position + ":" + number);
    }
    return out;
}

// The bank: two chapters of five questions.  The test: Section 1 with
// chapter 1's questions 1, 2 and 4, "Second" with 1:3 and 2:1, "Third" with
// 2:2 and 2:3, Section 1 current; 1:4 was selected last, so the records do
// not stand grouped by section.
class SectionDialogTranscript : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        made_ = std::make_unique<qwtest::TempDir>();
        const std::string bank = made_->file("sec");
        const std::string test = made_->file("base.tst");
        ASSERT_EQ(qwtest::runQwtool({"bank", "create", bank, "Sections"}).exitCode, 0);
        ASSERT_EQ(qwtest::runQwtool({"bank", "fill", bank, "--chapters", "2", "--questions", "5", "--seed", "3"})
                      .exitCode,
                  0);
        ASSERT_EQ(qwtest::runQwtool({"test", "create", test, bank}).exitCode, 0);
        auto app = [&](const std::string& script) {
            const qwtest::ProcessResult r = qwtest::runAppScript(made_->file("setup"), script, {test});
            ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
        };
        auto select = [&](const char* chapter, std::vector<std::string> numbers) {
            std::vector<std::string> args{"test", "select", test, chapter};
            args.insert(args.end(), numbers.begin(), numbers.end());
            ASSERT_EQ(qwtest::runQwtool(args).exitCode, 0);
        };
        select("1", {"1", "2"});
        app("menu Test/Create Section...\nset sectionTitleEditLine Second\nclick okButton\nmenu File/Save Test\n");
        select("1", {"3"});
        select("2", {"1"});
        app("menu Test/Create Section...\nset sectionTitleEditLine Third\nclick okButton\nmenu File/Save Test\n");
        select("2", {"2", "3"});
        // Chapter 1's fourth tile, selected into Section 1 made current.
        app("menu Test/Section 1\nopen grid\ndoubletile 3\nmenu File/Save Test\n");
    }
    static void TearDownTestSuite() { made_.reset(); }

    void SetUp() override {
        test_ = made_->file("case" + std::to_string(++cases_) + ".tst");
        qwtest::writeFile(test_, qwtest::readFile(made_->file("base.tst")));
    }

    qwtest::ProcessResult app(const std::string& script) {
        return qwtest::runAppScript(made_->file("script" + std::to_string(cases_)), script, {test_});
    }
    // "INDEX COUNT IN-ORDER NEW-PAGE CURRENT TITLE" per section.
    std::vector<std::string> sections() {
        std::vector<std::string> out;
        std::istringstream in(qwtest::runQwtool({"test", "sections", test_}).out);
        for (std::string l; std::getline(in, l);) out.push_back(l);
        return out;
    }
    std::vector<std::string> stored() { return records(qwtest::runQwtool({"test", "dump", test_}).out); }

    static inline std::unique_ptr<qwtest::TempDir> made_;
    static inline int cases_ = 0;
    std::string test_;
};

using Lines = std::vector<std::string>;

TEST_F(SectionDialogTranscript, TheFixtureHoldsThreeSections) {
    EXPECT_EQ(sections(), (Lines{"0 3 0 0 1 Section 1", "1 2 0 0 0 Second", "2 2 0 0 0 Third"}));
    EXPECT_EQ(stored(), (Lines{"0:0:1", "0:0:2", "1:0:3", "1:1:1", "2:1:2", "2:1:3", "0:0:4"}));
}

// Create and Modify: a title of another section is refused (480), a long one
// too (259); the section's own title is no duplicate of itself.
TEST_F(SectionDialogTranscript, CreateAndModifyCheckTheTitle) {
    const qwtest::ProcessResult r = app(
        "menu Test/Create Section...\nset sectionTitleEditLine Third\nclick okButton\nanswer ok\n"
        "set sectionTitleEditLine Twenty characters ab\nclick okButton\nanswer ok\n"
        "set sectionTitleEditLine Fourth\nclick printSectInOrderCkBox\nclick okButton\n"
        // Fourth is current now: kept as it is, then with a new page.
        "menu Test/Modify Section...\nclick okButton\n"
        "menu Test/Modify Section...\nclick sectOnNewPgCkBox\nset sectionTitleEditLine Section 1\nclick okButton\n"
        "answer ok\nset sectionTitleEditLine Last\nclick okButton\nmenu File/Save Test\n");
    ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
    EXPECT_TRUE(hasLine(r.out, "dialog createModifySectionDlog \"Create Section\"")) << r.out;
    EXPECT_TRUE(hasLine(r.out, "field sectionTitleEditLine edit \"Section 4\" sel 0 9 focus")) << r.out;
    EXPECT_TRUE(hasLine(r.out, "field sectionTitleEditLine edit \"Fourth\" sel 0 6 focus")) << r.out;
    EXPECT_TRUE(hasLine(r.out, "field printSectInOrderCkBox check 1 \"Print its questions in the selected order\""))
        << r.out;
    EXPECT_TRUE(hasLine(r.out, "message 480 \"\\\"Third\\\" is already a section name,\\x0Achoose another name.\""))
        << r.out;
    EXPECT_TRUE(hasLine(r.out, "message 480 \"\\\"Section 1\\\" is already a section name,\\x0Achoose another name.\""))
        << r.out;
    EXPECT_TRUE(hasLine(r.out, "message 259 \"Field contains 20 characters, only 19 are allowed.\"")) << r.out;
    EXPECT_EQ(qwtest::linesStarting(r.out, "outcome "), (Lines{"outcome 1", "outcome 1", "outcome 1"})) << r.out;
    EXPECT_EQ(sections(), (Lines{"0 3 0 0 0 Section 1", "1 2 0 0 0 Second", "2 2 0 0 0 Third", "3 0 1 1 1 Last"}));
}

// The third of three sections moved after the first: first, third, second,
// every question still in its section, the current section following its
// section.  A held line goes back on OK; Cancel after moves changes nothing.
TEST_F(SectionDialogTranscript, MoveSectionKeepsEverySectionWithItsQuestions) {
    struct Case {
        const char* name;
        const char* script;
        Lines sections;
        Lines records;
    } cases[] = {
        {"third after first", "menu Test/Third\nmenu Test/Move Section...\ndoubleclick listBox 2\n"
         "click afterRadioBtn\nselect listBox 0\nclick moveButton\nclick okButton\nmenu File/Save Test\n",
         {"0 3 0 0 0 Section 1", "1 2 0 0 1 Third", "2 2 0 0 0 Second"},
         {"0:0:1", "0:0:2", "2:0:3", "2:1:1", "1:1:2", "1:1:3", "0:0:4"}},
        {"double-click to put down", "menu Test/Move Section...\ndoubleclick listBox 0\ndoubleclick listBox 1\n"
         "click okButton\nmenu File/Save Test\n",
         {"0 2 0 0 0 Second", "1 3 0 0 1 Section 1", "2 2 0 0 0 Third"},
         {"1:0:1", "1:0:2", "0:0:3", "0:1:1", "2:1:2", "2:1:3", "1:0:4"}},
        {"held on OK", "menu Test/Move Section...\ndoubleclick listBox 2\ndoubleclick listBox 0\n"
         "doubleclick listBox 1\nclick okButton\nmenu File/Save Test\n",
         {"0 2 0 0 0 Third", "1 3 0 0 1 Section 1", "2 2 0 0 0 Second"},
         {"1:0:1", "1:0:2", "2:0:3", "2:1:1", "0:1:2", "0:1:3", "1:0:4"}},
        {"put back, then revert", "menu Test/Move Section...\ndoubleclick listBox 0\nclick restoreToListButton\n"
         "doubleclick listBox 2\nclick moveButton\nclick revertButton\nfields\nclick okButton\nmenu File/Save Test\n",
         {"0 3 0 0 1 Section 1", "1 2 0 0 0 Second", "2 2 0 0 0 Third"},
         {"0:0:1", "0:0:2", "1:0:3", "1:1:1", "2:1:2", "2:1:3", "0:0:4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        const qwtest::ProcessResult r = app(c.script);
        ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
        EXPECT_TRUE(hasLine(r.out, "outcome 1")) << r.out;
        EXPECT_EQ(sections(), c.sections) << r.out;
        EXPECT_EQ(stored(), c.records) << r.out;
    }
}

TEST_F(SectionDialogTranscript, CancelAfterMovesLeavesTheFileAsItWas) {
    const std::string before = qwtest::readFile(test_);
    const qwtest::ProcessResult r = app(
        "menu Test/Move Section...\ndoubleclick listBox 2\nselect listBox 0\nclick moveButton\nclick ButtonCancel\n"
        "menu Selection/Reorder Questions...\ndoubleclick listBox 0\nclick moveButton\nclick ButtonCancel\n"
        "menu File/Save Test\n");
    ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
    EXPECT_EQ(qwtest::linesStarting(r.out, "outcome "), (Lines{"outcome 0", "outcome 0"})) << r.out;
    EXPECT_TRUE(hasLine(r.out, "grey Save Test")) << r.out;
    EXPECT_EQ(qwtest::readFile(test_), before);
}

TEST_F(SectionDialogTranscript, DeleteSectionTakesItsQuestionsOut) {
    const qwtest::ProcessResult r =
        app("menu Test/Third\nmenu Test/Delete Section...\nselect comboBox 1\nclick okButton\nmenu File/Save Test\n");
    ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
    EXPECT_TRUE(hasLine(r.out, "field comboBox combo 2 \"Third\" focus")) << r.out;
    EXPECT_EQ(sections(), (Lines{"0 3 0 0 0 Section 1", "1 2 0 0 1 Third"}));
    EXPECT_EQ(stored(), (Lines{"0:0:1", "0:0:2", "1:1:2", "1:1:3", "0:0:4"}));
}

// The section header editor follows the current section: after Delete
// Section it edits the section now current, after Create Section the new
// one, after Sections by Type the first.
TEST_F(SectionDialogTranscript, TheSectionHeaderFollowsTheCurrentSection) {
    qwtest::ProcessResult r =
        app("menu Test/Third\nopen section\nwait 300\nmenu Test/Delete Section...\nselect comboBox 2\n"
            "click okButton\nwait 300\nwindows\nshow\ntype Second's header\nbutton 2\n"
            "menu Test/Create Section...\nset sectionTitleEditLine Fourth\nclick okButton\nwait 300\nwindows\nshow\n"
            "menu File/Save Test\n");
    ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
    EXPECT_EQ(qwtest::linesStarting(r.out, "editor section "),
              (Lines{"editor section item 1 chapter 1 modified 0", "editor section item 2 chapter 1 modified 0"}))
        << r.out;
    EXPECT_EQ(qwtest::linesStarting(r.out, "item 0 0 "), (Lines{"item 0 0 text \"\"", "item 0 0 text \"\""})) << r.out;
    for (const char* title : {"Second", "Fourth"})
        EXPECT_NE(r.out.find(std::string("window section \"Section \\\"") + title + "\\\" Header\""),
                  std::string::npos)
            << title << "\n" << r.out;
    // Second's header holds the text; Fourth's has none.
    const std::string d = qwtest::runQwtool({"test", "dump", test_}).out;
    EXPECT_FALSE(hasLine(d, "blocks[1].offset 0")) << d;
    EXPECT_TRUE(hasLine(d, "blocks[2].offset 0")) << d;

    r = app("menu Test/Fourth\nopen section\nwait 300\nmenu Test/Sections by Type\nanswer yes\nwait 300\nshow\n"
            "menu File/Exit\nanswer no\n");
    ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
    EXPECT_TRUE(hasLine(r.out, "editor section item 0 chapter 1 modified 0")) << r.out;
}

// OK with nothing moved still stores the records grouped by section and
// counts as a change.
TEST_F(SectionDialogTranscript, ReorderWithNothingMovedStoresTheRecordsGrouped) {
    const qwtest::ProcessResult r = app("menu Selection/Reorder Questions...\nclick okButton\nmenu File/Save Test\n");
    ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
    EXPECT_TRUE(hasLine(r.out, "field sectionComboBox combo 0 \"Section 1 (has 3 quests)\"")) << r.out;
    EXPECT_TRUE(hasLine(r.out, "field questsInTestTextBox text \"Test contains 7 Questions, Sections containing 2 or "
                               "more Questions: 3, Total Sections: 3\""))
        << r.out;
    EXPECT_TRUE(hasLine(r.out, "entry listBox 2 \"chap 1 question 4\"")) << r.out;
    EXPECT_FALSE(hasLine(r.out, "grey Save Test")) << r.out;
    EXPECT_EQ(stored(), (Lines{"0:0:1", "0:0:2", "0:0:4", "1:0:3", "1:1:1", "2:1:2", "2:1:3"}));
}

// Moves in two sections: the first is kept when the combo box changes (a
// line still held goes back first), the second on OK.
TEST_F(SectionDialogTranscript, ReorderKeepsMovesAcrossAComboChange) {
    const qwtest::ProcessResult r = app(
        "menu Selection/Reorder Questions...\n"
        "doubleclick listBox 0\nclick afterRadioBtn\nselect listBox 1\nclick moveButton\n"
        "doubleclick listBox 0\nselect sectionComboBox 2\nfields\n"
        "doubleclick listBox 0\nclick moveButton\n"
        "select sectionComboBox 0\nfields\nclick okButton\nmenu File/Save Test\n");
    ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
    EXPECT_TRUE(hasLine(r.out, "field sectionComboBox combo 2 \"Third (has 2 quests)\"")) << r.out;
    // Back in the first section: its move was kept, the held line put back.
    EXPECT_TRUE(hasLine(r.out, "entry listBox 0 \"chap 1 question 2\"")) << r.out;
    EXPECT_TRUE(hasLine(r.out, "entry listBox 2 \"chap 1 question 1\"")) << r.out;
    EXPECT_EQ(stored(), (Lines{"0:0:2", "0:0:4", "0:0:1", "1:0:3", "1:1:1", "2:1:3", "2:1:2"}));
}

}  // namespace
