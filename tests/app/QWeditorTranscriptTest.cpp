// The editor windows as a user drives them: transcripts of qwtool app on a
// small bank (eight questions, one of each type, and two figures), each
// checked by what the bank and the test read back afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "content/QWbitMap.h"
#include "tests/app/QWappTestSupport.h"
#include "tests/support/QWtestSupport.h"

namespace {

using qwtest::hasLine;

using qwapptest::hasText;

class EditorTranscript : public ::testing::Test {
protected:
    void SetUp() override {
        // Each case of a table gets a bank of its own.
        bank_ = dir_.file("bank" + std::to_string(++banks_));
        qwtest::filledBank(bank_, 1, 8, 3, 2, "Editors");
    }

    // Runs the script on FILE (the bank when none is given).
    qwtest::ProcessResult app(const std::string& script, const std::string& file = "") {
        return qwtest::runAppScript(dir_.file("script" + std::to_string(++scripts_)), script,
                                    {file.empty() ? bank_ + ".1" : file});
    }

    std::string dump() { return qwtest::runQwtool({"bank", "dump", bank_}).out; }
    std::string questionText(int n) {
        return qwtest::runQwtool({"question", "text", bank_, "1", std::to_string(n)}).out;
    }
    void expectSound() {
        const qwtest::ProcessResult r = qwtest::runQwtool({"bank", "verify", bank_});
        EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    }

    qwtest::TempDir dir_;
    std::string bank_;
    int scripts_ = 0;
    int banks_ = 0;
};

TEST_F(EditorTranscript, SaveStepsOnFrom399AndStaysOn400) {
    ASSERT_EQ(qwtest::runQwtool({"bank", "renumber", bank_, "1", "8=399"}).exitCode, 0);
    const qwtest::ProcessResult r = app(
        "open question\nbutton 4\nwait 300\nshow\n"
        // Save on 399 (nothing changed) shows 400, a new question.
        "button 2\nwait 300\nmenu Question/Essay\nwait 300\ntype Four hundred\n"
        // Save on 400 stores it and stays.
        "button 2\nwait 300\nshow\nbutton 3\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(hasLine(r.out, "editor question item 399 chapter 1 modified 0"));
    EXPECT_TRUE(hasLine(r.out, "editor question item 400 chapter 1 modified 0"));
    // Next is grey on 400.
    EXPECT_TRUE(hasLine(r.out, "grey 3"));
    EXPECT_TRUE(hasText(questionText(400), "Four hundred"));
    EXPECT_TRUE(hasText(dump(), "question 400: type 0"));
    expectSound();
}

TEST_F(EditorTranscript, NavigatingWithChangesAsks144AndNoKeepsTheStoredQuestion) {
    struct Case {
        const char* name;
        const char* change;  // on question 7, a multiple-choice question scrambling 3
        const char* answer;
        const char* stored;  // what the bank holds afterwards
    };
    const Case cases[] = {
        {"scramble only, No", "combo scramble 1\n", "no", "type 6, 7 elements, blocks 63+6, key word 0, difficulty 0, layout 1, figure 0, scramble 3"},
        {"scramble only, Yes", "combo scramble 1\n", "yes", "layout 1, figure 0, scramble 2"},
        {"figure, Yes", "combo figure 1\n", "yes", "layout 1, figure 1, scramble 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        const qwtest::ProcessResult r =
            app(std::string("open question\nbutton 4\nbutton 1\nwait 300\n") + c.change + "button 3\nanswer " +
                c.answer + "\nwait 300\nshow\n");
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_TRUE(hasLine(r.out, "message 144 \"Do you want to save changes to this Question?\""));
        EXPECT_TRUE(hasLine(r.out, "editor question item 8 chapter 1 modified 0"));
        EXPECT_TRUE(hasText(dump(), c.stored)) << dump();
        expectSound();
    }
}

TEST_F(EditorTranscript, SavingRefusesWhatTheQuestionCannotHold) {
    const qwtest::ProcessResult r = app(
        // More to scramble than the question has choices: 167, and it stays.
        "open question\nbutton 4\nbutton 1\nwait 300\ncombo scramble 14\nbutton 2\nanswer ok\nshow\n"
        // A new multiple-choice question with its stem only: 155.
        "combo scramble 2\nbutton 2\nbutton 4\nbutton 3\nwait 300\ntype Stem\nbutton 2\nanswer ok\nshow\n"
        "menu File/Exit\nanswer no\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(hasLine(r.out, "message 167 \"You can't scramble more choices than the question has.\""));
    EXPECT_TRUE(hasLine(r.out, "editor question item 7 chapter 1 modified 0"));
    EXPECT_TRUE(hasLine(r.out, "message 155 \"Multiple Choice questions must have at least two choices.\""));
    EXPECT_TRUE(hasLine(r.out, "editor question item 9 chapter 1 modified 1"));
    EXPECT_TRUE(hasText(dump(), "question 7: type 6, 7 elements")) << dump();
    EXPECT_TRUE(hasText(dump(), "layout 1, figure 0, scramble 3")) << dump();
    EXPECT_FALSE(hasText(dump(), "question 9:"));
    expectSound();
}

// Test output reads the bank: the editors are committed first, and a
// question the editor cannot store ends the command before its dialog.
TEST_F(EditorTranscript, TestOutputCommitsTheEditorsFirst) {
    const std::string test = dir_.file("exam");
    ASSERT_EQ(qwtest::runQwtool({"test", "create", test, bank_}).exitCode, 0);
    // The commands act on a test with questions selected.
    ASSERT_EQ(qwtest::runQwtool({"test", "select", test + ".tst", "1", "--all"}).exitCode, 0);
    struct Case {
        const char* item;
        const char* dialog;
    } cases[] = {{"Print Test...", "dialog printTestDlog "}, {"Test to Disk...", "dialog testToDiskDlog "}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        // A new multiple-choice question with its stem only cannot be stored.
        qwtest::ProcessResult r = app(std::string("open question\nbutton 4\nbutton 3\nwait 300\n"
                                                  "menu Question/Multiple Choice\nwait 300\ntype Stem\nmenu File/") +
                                          c.item + "\nanswer yes\nanswer ok\nshow\nmenu File/Exit\nanswer no\n",
                                      test + ".tst");
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_TRUE(hasLine(r.out, "message 155 \"Multiple Choice questions must have at least two choices.\""));
        EXPECT_FALSE(hasText(r.out, c.dialog)) << r.out;
        // A change it can store is stored before the dialog shows.
        r = app(std::string("open question\nwait 300\ntype Changed \nmenu File/") + c.item + "\nanswer yes\n",
                test + ".tst");
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_TRUE(hasText(r.out, c.dialog)) << r.out;
    }
    // Both commands stored the change typed before them.
    EXPECT_TRUE(hasText(questionText(1), "Changed Changed ")) << questionText(1);
    expectSound();
}

// Control+Tab walks the fields (the frame's window switching leaves it to
// the editor); emptying a choice or a matching item leaves a gap that 154
// names by its label, and nothing is stored.
TEST_F(EditorTranscript, AGapIsRefusedWith154NamingItsLabel) {
    struct Case {
        const char* to;  // from the last question
        int tabs;
        int element;  // the emptied one: the matching columns take turns
        const char* message;
    } cases[] = {
        {"button 1\n", 2, 2, "Gaps in Multiple Choice alternatives not allowed.\\x0AEnter choice \\\"B\\\" or move choices up."},
        {"", 2, 3, "Gaps in Matching Question alternatives not allowed.\\x0AEnter choice \\\"2\\\" or move choices up."},
        {"", 6, 4, "Gaps in Matching Question alternatives not allowed.\\x0AEnter choice \\\"B\\\" or move choices up."},
    };
    const std::string before = dump();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        std::string script = std::string("open question\nbutton 4\n") + c.to + "wait 300\n";
        for (int i = 0; i < c.tabs; ++i) script += "key ctrl+TAB\n";
        script += "select 0 100\nkey DELETE\nbutton 2\nanswer ok\nshow\nmenu File/Exit\nanswer no\n";
        const qwtest::ProcessResult r = app(script);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_TRUE(hasLine(r.out, std::string("message 154 \"") + c.message + "\"")) << r.out;
        EXPECT_TRUE(hasLine(r.out, "current " + std::to_string(c.element) + " 0 selection 0 0")) << r.out;
    }
    EXPECT_EQ(dump(), before);
    expectSound();
}

// In Test on a question linked to figure b) (questions 2 and 5; the figure
// editor opens on the chapter's last figure, b): a weak link takes the
// question alone, a strong one the figure's group whole, in and out.
TEST_F(EditorTranscript, InTestTakesAStronglyLinkedGroupWhole) {
    struct Case {
        const char* name;
        const char* figure;  // what the figure editor does first
        const char* after;   // then, on the question editor
        std::vector<int> selected;
    } cases[] = {
        {"weak", "", "", {2}},
        {"strong", "open figure\nwait 300\ncombo link 1\nbutton 2\nwait 300\n", "", {2, 5}},
        {"strong, out from its other question",
         "open figure\nwait 300\ncombo link 1\nbutton 2\nwait 300\n",
         "button 3\nbutton 3\nbutton 3\nwait 300\nshow\ncheck intest\n",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        const std::string test = dir_.file(std::string("exam") + std::to_string(banks_));
        ASSERT_EQ(qwtest::runQwtool({"test", "create", test, bank_}).exitCode, 0);
        const qwtest::ProcessResult r =
            app(std::string(c.figure) + "open question\nwait 300\nbutton 3\nwait 300\ncheck intest\n" + c.after +
                    "menu File/Exit\nanswer yes\n",
                test + ".tst");
        ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
        if (c.after[0] != 0) {
            // The group's other question shows it is in the test.
            EXPECT_TRUE(hasLine(r.out, "editor question item 5 chapter 1 modified 0")) << r.out;
            EXPECT_TRUE(hasLine(r.out, "strip intest 1")) << r.out;
        }
        const std::string d = qwtest::runQwtool({"test", "dump", test + ".tst"}).out;
        EXPECT_TRUE(hasLine(d, "numberInUse " + std::to_string(c.selected.size()))) << d;
        for (size_t i = 0; i < c.selected.size(); ++i)
            EXPECT_TRUE(hasLine(d, "selections[" + std::to_string(i) + "].number " + std::to_string(c.selected[i])))
                << d;
    }
}

TEST_F(EditorTranscript, TypeChangesInPlaceMoveTheChapterCount) {
    const qwtest::ProcessResult r = app(
        "open question\nwait 300\nmenu Question/True or False\nmenu Question/Short Answer\nbutton 2\nwait 300\n"
        "button 0\nshow\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // A stored essay cannot become a true or false question.
    EXPECT_TRUE(hasLine(r.out, "grey True or False"));
    EXPECT_TRUE(hasLine(r.out, "editor question item 1 chapter 1 modified 0"));
    const std::string d = dump();
    EXPECT_TRUE(hasText(d, "question 1: type 1")) << d;
    EXPECT_TRUE(hasText(d, "8 questions [0 2 1 1 1 1 1 1]")) << d;
    expectSound();
}

// A type change the user declines on leaving the question is stored
// neither then nor by later saves of the chapter.
TEST_F(EditorTranscript, ADeclinedTypeChangeStaysUnstored) {
    const qwtest::ProcessResult r = app(
        "open question\nwait 300\nmenu Question/Short Answer\nbutton 3\nanswer no\nwait 300\n"
        "type Second \nbutton 2\nwait 300\nbutton 0\nwait 300\ntype First \nbutton 2\nwait 300\n");
    ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
    EXPECT_TRUE(hasLine(r.out, "message 144 \"Do you want to save changes to this Question?\"")) << r.out;
    EXPECT_TRUE(hasText(questionText(1), "First ")) << questionText(1);
    const std::string d = dump();
    EXPECT_TRUE(hasText(d, "question 1: type 0")) << d;
    EXPECT_TRUE(hasText(d, "8 questions [1 1 1 1 1 1 1 1]")) << d;
    expectSound();
}

// The Figure box keeps the shown question's figure when the figure list
// changes under it (figure a deleted, a new figure 1 stored): leaving the
// question asks nothing and its link stays.
TEST_F(EditorTranscript, TheFigureBoxKeepsItsFigureWhenTheListChanges) {
    const qwtest::ProcessResult r = app(
        "open question\nwait 300\nbutton 3\nwait 300\nopen figure\nwait 300\nbutton 0\nwait 300\n"
        "menu Question/Delete Figure...\nanswer yes\nbutton 1\nwait 300\ntype Drawn\nedit title Drawn\nbutton 2\n"
        "wait 300\nopen question\nwait 300\nshow\nbutton 3\nwait 300\nshow\n");
    ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
    EXPECT_TRUE(hasLine(r.out, "strip figure 2 \"b) Energy matter.\"")) << r.out;
    EXPECT_FALSE(hasText(r.out, "message 144 ")) << r.out;
    EXPECT_TRUE(hasLine(r.out, "editor question item 3 chapter 1 modified 0")) << r.out;
    const std::string d = dump();
    EXPECT_TRUE(hasText(d, "figure 1 a): 1 elements")) << d;
    EXPECT_TRUE(hasText(d, "question 2: type 1, 2 elements, blocks 40+3, key word 0, difficulty 0, layout 0, figure 2"))
        << d;
    expectSound();
}

TEST_F(EditorTranscript, WholeQuestionsCopyPasteAcrossTypes) {
    struct Case {
        const char* name;
        const char* target;  // the type chosen for the new question 9
        const char* expect;  // a line of the transcript
        const char* stored;  // a part of the dump, empty: question 9 not stored
        const char* text;    // a part of question 9's text
    };
    const Case cases[] = {
        // A multiple-choice question into an essay: its choices join the stem.
        {"choice into essay", "Essay", "editor question item 9 chapter 1 modified 0", "question 9: type 0, 7 elements",
         // The answer held only as a letter stays a letter.
         "Ans.  \tB"},
        {"choice into choice", "Multiple Choice", "editor question item 9 chapter 1 modified 0",
         "question 9: type 6, 7 elements", ""},
        // A matching question takes no choices: the question keeps its own
        // type, and the teacher is told which.
        {"choice into matching question", "Matching Question",
         "message 160 \"A question of type Matching Question cannot take the information you are pasting: it is "
         "pasted as its own type, Multiple Choice.\"",
         "question 9: type 6, 7 elements", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        const qwtest::ProcessResult r =
            app(std::string("open question\nbutton 4\nbutton 1\nwait 300\nselectall on\ncopy\nbutton 4\nbutton 3\n") +
                "wait 300\nmenu Question/" + c.target + "\nwait 300\npaste\n" +
                (std::string(c.expect).starts_with("message") ? "answer ok\n" : "") + "wait 300\nshow\n");
        ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
        EXPECT_TRUE(hasLine(r.out, c.expect)) << r.out;
        EXPECT_TRUE(hasText(questionText(9), c.text)) << questionText(9);
        const std::string d = dump();
        if (c.stored[0] != 0)
            EXPECT_TRUE(hasText(d, c.stored)) << d;
        else
            EXPECT_FALSE(hasText(d, "question 9:")) << d;
        expectSound();
    }
}

// Cut deletes the question at once: pasted into a new question of a type
// that cannot take it, it comes back as its own type, not lost.
TEST_F(EditorTranscript, ACutQuestionPastedIntoATypeThatCannotTakeItKeepsItsOwnType) {
    const qwtest::ProcessResult r =
        app("open question\nbutton 4\nbutton 1\nwait 300\nselectall on\ncut\nanswer yes\nbutton 4\nbutton 3\n"
            "wait 300\nmenu Question/Matching Question\nwait 300\npaste\nanswer ok\nwait 300\nshow\n");
    ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
    EXPECT_TRUE(hasLine(r.out, "message 157 \"About to delete this Question.\\x0AAre you sure?\"")) << r.out;
    EXPECT_TRUE(hasText(r.out, "message 160 \"A question of type Matching Question cannot take")) << r.out;
    const std::string d = dump();
    EXPECT_FALSE(hasText(d, "question 7:")) << d;
    EXPECT_TRUE(hasText(d, "question 9: type 6, 7 elements")) << d;
    EXPECT_TRUE(hasText(d, "chapter 1 (id 1): 8 questions")) << d;
    expectSound();
}

TEST_F(EditorTranscript, PastingOverAStoredQuestionShows159) {
    const qwtest::ProcessResult r =
        app("open question\nwait 300\nselectall on\ncopy\nbutton 3\nwait 300\npaste\nanswer ok\nshow\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(hasLine(r.out, "message 159 \"A select all copy can only be pasted into an unmodified new item.\""));
    EXPECT_TRUE(hasLine(r.out, "editor question item 2 chapter 1 modified 0"));
}

TEST_F(EditorTranscript, DeletingAQuestionShowsTheNextOne) {
    const qwtest::ProcessResult r = app("open question\nwait 300\nmenu Question/Delete Question...\nanswer yes\nshow\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(hasLine(r.out, "message 157 \"About to delete this Question.\\x0AAre you sure?\"")) << r.out;
    EXPECT_TRUE(hasLine(r.out, "editor question item 2 chapter 1 modified 0"));
    EXPECT_FALSE(hasText(dump(), "question 1:"));
    expectSound();
}

TEST_F(EditorTranscript, FigureTitlesFollowTheirRules) {
    const qwtest::ProcessResult r = app(
        // The editor opens on the chapter's last figure: back to the first.
        "open figure\nwait 300\nbutton 0\nwait 300\n"
        "edit title abcdefghijklmnopqrstuvwx\nbutton 2\nanswer ok\n"
        "edit title Energy matter.\nbutton 2\nanswer ok\n"
        "edit title Energy Matter.\nbutton 2\nwait 300\nshow\n"
        // A new figure needs a title.
        "button 4\nbutton 3\nwait 300\ntype Drawn\nbutton 2\nanswer ok\nshow\nmenu File/Exit\nanswer no\n");
    ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
    EXPECT_TRUE(hasLine(r.out, "message 259 \"Field contains 24 characters, only 23 are allowed.\""));
    EXPECT_TRUE(hasLine(r.out, "message 514 \"Duplicate figure titles not allowed\\x0Aentry \\\"b)\\\" already titled "
                               "\\\"Energy matter.\\\"\""))
        << r.out;
    EXPECT_TRUE(hasLine(r.out, "message 512 \"Figure name required.\""));
    EXPECT_TRUE(hasLine(r.out, "editor figure item 2 chapter 1 modified 0"));
    EXPECT_TRUE(hasLine(r.out, "editor figure item 3 chapter 1 modified 1"));
    const std::string d = dump();
    EXPECT_TRUE(hasText(d, "\"Energy Matter.\"")) << d;
    EXPECT_TRUE(hasText(d, "2 figures")) << d;
    expectSound();
}

// A figure stored on its way out (cut) needs no title: message 512 does
// not stop the cut, and the figure pastes back whole.
TEST_F(EditorTranscript, AnUntitledNewFigureIsCutWithoutAskingForATitle) {
    const qwtest::ProcessResult r = app(
        "open figure\nwait 300\nbutton 4\nbutton 3\nwait 300\ntype Drawn\nselectall on\ncut\nanswer yes\nwait 300\n"
        "button 4\nbutton 3\nwait 300\npaste\nwait 300\nshow\n");
    ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
    EXPECT_TRUE(hasLine(r.out, "message 157 \"About to delete this Figure.\\x0AAre you sure?\"")) << r.out;
    EXPECT_FALSE(hasText(r.out, "message 512")) << r.out;
    EXPECT_TRUE(hasLine(r.out, "item 0 0 text \"Drawn\"")) << r.out;
    // Cut took it out of the bank and the paste stored it again.
    const std::string d = dump();
    EXPECT_TRUE(hasText(d, "3 figures")) << d;
    expectSound();
}

TEST_F(EditorTranscript, AQuestionPastedIntoANewFigureIsUntitled) {
    const qwtest::ProcessResult r = app(
        "open question\nwait 300\nselectall on\ncopy\nopen figure\nbutton 4\nbutton 3\nwait 300\npaste\nwait 300\n"
        "show\n");
    ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
    EXPECT_TRUE(hasLine(r.out, "editor figure item 3 chapter 1 modified 0")) << r.out;
    EXPECT_TRUE(hasLine(r.out, "strip title \"Untitled\"")) << r.out;
    EXPECT_TRUE(hasText(dump(), "\"Untitled\""));
    expectSound();
}

TEST_F(EditorTranscript, AHeadersPrintChoiceIsStoredOnExit) {
    const std::string test = dir_.file("exam");
    ASSERT_EQ(qwtest::runQwtool({"test", "create", test, bank_}).exitCode, 0);
    const qwtest::ProcessResult r = app("open page2\nshow\ncombo print 0\nmenu File/Exit\nanswer yes\n", test + ".tst");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // A new page header 2 prints on the first page only until told.
    EXPECT_TRUE(hasLine(r.out, "strip print 1 \"On First Page Only\""));
    EXPECT_TRUE(hasLine(r.out, "message 144 \"Do you want to save this Header?\""));
    const std::string d = qwtest::runQwtool({"test", "dump", test + ".tst"}).out;
    EXPECT_TRUE(hasLine(d, "blocks[17].printPlace 0")) << d;
    EXPECT_TRUE(hasLine(d, "blocks[17].elementCount 1")) << d;
}

// A header copied whole pastes into another header, which keeps it.
TEST_F(EditorTranscript, AHeaderCopiedWholePastesIntoAnother) {
    for (const char* target : {"page2", "sheet"}) {
        SCOPED_TRACE(target);
        const std::string test = dir_.file(std::string("exam-") + target);
        ASSERT_EQ(qwtest::runQwtool({"test", "create", test, bank_}).exitCode, 0);
        qwtest::ProcessResult r = app(std::string("open page1\nwait 300\ntype Unit one \nbutton 2\nselectall on\ncopy\n"
                                                  "open ") + target + "\nwait 300\npaste\nshow\n",
                                      test + ".tst");
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_TRUE(hasText(r.out, std::string("editor ") + target)) << r.out;
        // Opened again, the header holds the copy.
        r = app(std::string("open ") + target + "\nwait 300\nshow\n", test + ".tst");
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_TRUE(hasText(r.out, "item 0 0 text \"Unit one Name____")) << r.out;
    }
}

TEST_F(EditorTranscript, TheSectionHeaderHasNoPrintChoice) {
    const std::string test = dir_.file("exam");
    ASSERT_EQ(qwtest::runQwtool({"test", "create", test, bank_}).exitCode, 0);
    const qwtest::ProcessResult r = app("open section\nshow\ncombo print 0\n", test + ".tst");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(hasText(r.err, "no control print"));
}

TEST_F(EditorTranscript, TableDialogsCheckTheirFieldsAndKeepAnUnchangedBorder) {
    const qwtest::ProcessResult r = app(
        "open question\nwait 300\nmenu Table/Insert Table...\n"
        "set tableRowsEL 65\nclick okButton\nanswer ok\nset tableRowsEL 2\n"
        "set tableLeftEL 4.001\nclick okButton\nanswer ok\nset tableLeftEL 4\nclick okButton\n"
        // Only a bottom line, dotted, two wide.
        "menu Table/Column Format...\nset tableColWidthEL 0.249\nclick okButton\nanswer ok\n"
        "set tableColWidthEL 0.25\nclick topBorder\nclick leftBorder\nclick rightBorder\nclick DottedRB\n"
        "set tableBorderWidthEL 2\nkey RETURN\n"
        // Shown as it was set, and OK without changes keeps it.
        "menu Table/Column Format...\nkey RETURN\nmenu Table/Column Format...\nkey ESCAPE\n"
        "menu File/Exit\nanswer no\n");
    ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
    EXPECT_TRUE(hasLine(r.out, "message 256 \"\\\"65\\\" is not valid, values allowed are 1 to 64.\"")) << r.out;
    EXPECT_TRUE(hasText(r.out, "message 256 \"\\\"4.001\\\" is not valid, values allowed are 0 to 4"));
    EXPECT_TRUE(hasText(r.out, "message 256 \"\\\"0.249\\\" is not valid, values allowed are 0.25 to 6"));
    // The second and third openings of Column Format show the same column
    // (the first line is Insert Table's).
    std::istringstream in(r.out);
    std::vector<std::string> shown;
    for (std::string l; std::getline(in, l);)
        if (l.rfind("field ", 0) == 0 && (hasText(l, "RB radio") || hasText(l, "Border check") ||
                                          hasText(l, "tableBorderWidthEL") || hasText(l, "inchesTB")))
            shown.push_back(l);
    ASSERT_EQ(shown.size(), 28u) << r.out;
    const std::vector<std::string> expected = {
        "field inchesTB text \"inches \"", "field SingleRB radio 0 \"Single\"", "field DottedRB radio 1 \"Dotted\"",
        "field DoubleRB radio 0 \"Double\"", "field topBorder check 0 \"Top\"", "field botomBorder check 1 \"Bottom\"",
        "field leftBorder check 0 \"Left\"", "field rightBorder check 0 \"Right\"",
        "field tableBorderWidthEL edit \"2\" sel 1 1"};
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(shown[10 + i], expected[i]);
        EXPECT_EQ(shown[19 + i], expected[i]);
    }
}

TEST_F(EditorTranscript, ALineTheWindowCannotTakeStopsTheReplay) {
    const qwtest::ProcessResult r = app("open question\nfly away\nshow\n");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(hasText(r.err, "line 2: \"fly away\"")) << r.err;
    EXPECT_FALSE(hasText(r.out, "editor question"));
}

TEST_F(EditorTranscript, RunsWithoutADisplay) {
    const std::string tool = std::string(QW_BINARY_DIR) + "/tools/qwtool";
    const std::string script = dir_.file("s");
    qwtest::writeFile(script, "open question\nwait 300\nshow\n");
    const qwtest::ProcessResult fill = qwtest::runProcess(
        {"/usr/bin/env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "QT_QPA_PLATFORM", tool, "bank", "fill", bank_,
         "--chapters", "1", "--questions", "2"});
    EXPECT_EQ(fill.exitCode, 0) << fill.err;
    const qwtest::ProcessResult r = qwtest::runProcess(
        {"/usr/bin/env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "QT_QPA_PLATFORM", tool, "app", bank_ + ".1", script});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(hasLine(r.out, "editor question item 1 chapter 1 modified 0")) << r.out;
}

}  // namespace

// A picture pasted into a text item goes in at the caret: the selection is
// deleted, a line break just before the caret (or else at it) is removed and
// the text after the caret moves to a new item after the picture; at the
// text's end the picture follows the item.  Beside a picture the new one
// follows it.  A question that cannot take the picture and the cut-off text
// refuses before anything is cut.
TEST_F(EditorTranscript, APicturePastedIntoTextSplitsItAtTheCaret) {
    const std::string picture = dir_.file("pic.bmp");
    qwtest::writeFile(picture, QWbitMap(40, 20, GkBitDepth::Screen).bmpImage());
    const std::string start = "open question\nbutton 4\nbutton 3\nwait 300\nmenu Question/Essay\nwait 300\n"
                              "type Before the picture\nkey RETURN\ntype after it\nclip " + picture + "\n";
    struct Case {
        const char* steps;
        std::vector<std::string> items;  // of the stem, in order; "picture" for a picture item
    } cases[] = {
        {"select 19 19\npaste\n", {"text \"Before the picture\"", "picture", "text \"after it\""}},
        {"select 18 18\npaste\n", {"text \"Before the picture\"", "picture", "text \"after it\""}},
        {"select 4 4\npaste\n", {"text \"Befo\"", "picture", "text \"re the picture\\rafter it\""}},
        {"select 0 7\npaste\n", {"text \"\"", "picture", "text \"the picture\\rafter it\""}},
        {"select 27 27\npaste\n", {"text \"Before the picture\\rafter it\"", "picture"}},
        {"select 27 27\npaste\npaste\n", {"text \"Before the picture\\rafter it\"", "picture", "picture"}},
    };
    for (const Case& c : cases) {
        const qwtest::ProcessResult r = app(start + c.steps + "show\nbutton 2\nwait 300\n");
        ASSERT_EQ(r.exitCode, 0) << c.steps << r.err;
        const std::vector<std::string> stem = qwtest::linesStarting(r.out, "item 0 ");
        ASSERT_EQ(stem.size(), c.items.size()) << c.steps << r.out;
        for (size_t k = 0; k < stem.size(); ++k)
            EXPECT_EQ(stem[k].rfind("item 0 " + std::to_string(k) + " " + c.items[k], 0), 0u)
                << c.steps << stem[k];
        // Stored as shown.
        const std::string text = questionText(9);
        EXPECT_TRUE(hasText(text, "< pict >")) << c.steps << text;
        expectSound();
    }

    // 3 elements' items and 55 pictures leave room for one item: the split
    // would need two, so nothing is cut.
    std::string full = "open question\nbutton 4\nbutton 3\nwait 300\nmenu Question/Essay\nwait 300\ntype ab\nclip " +
                       picture + "\n";
    for (int k = 0; k < 55; ++k) full += "paste\n";
    const qwtest::ProcessResult r = app(full + "click 30 12\nselect 1 1\npaste\nanswer ok\nshow\nmenu File/Exit\nanswer no\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(hasLine(r.out, "message 1490 \"This question holds as many items as it can (59). Put the text into "
                               "one of its items instead.\""))
        << r.out;
    EXPECT_TRUE(hasLine(r.out, "item 0 0 text \"ab\"")) << r.out;
    EXPECT_TRUE(hasLine(r.out, "current 0 0 selection 1 1")) << r.out;
}

// Text pasted over a selected picture that is alone in its element goes
// into the one empty text item left in the picture's place.
TEST_F(EditorTranscript, TextPastedOverALonePictureTakesItsPlace) {
    const std::string picture = dir_.file("pic.bmp");
    qwtest::writeFile(picture, QWbitMap(40, 20, GkBitDepth::Screen).bmpImage());
    // The stem's text is copied and its item removed: the picture stays
    // alone, then is selected and pasted over.
    const qwtest::ProcessResult r = app(
        "open question\nbutton 4\nbutton 3\nwait 300\nmenu Question/Essay\nwait 300\ntype Hello\nclip " + picture +
        "\nselect 5 5\npaste\nwait 300\nkey shift+ctrl+TAB\nkey ctrl+TAB\nselect 0 5\ncopy\nkey DELETE\nkey BACK\n"
        "wait 300\nclick 40 15\nshow\npaste\nwait 300\nshow\nbutton 2\nwait 300\n");
    ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
    EXPECT_EQ(qwtest::linesStarting(r.out, "item 0 "),
              (std::vector<std::string>{"item 0 0 picture bitmap 40 20 align 0 offset 0 scale 1000 1000",
                                        "item 0 0 text \"Hello\""}))
        << r.out;
    EXPECT_TRUE(hasLine(r.out, "current 0 0 zone 3")) << r.out;
    // Stored with the stem's one text item and the answer.
    EXPECT_TRUE(hasText(dump(), "question 9: type 0, 2 elements")) << dump();
    expectSound();
}
