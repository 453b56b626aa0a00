// The Quick Start assistant as a new teacher meets it: its ways in (Help,
// New Bank, New Test, the Welcome window), the welcome page's setting, the
// steps of the test and bank windows with their marks, the selection and
// header windows inside them, a cancelled window, and a first use from an
// empty folder to a printed test.  Each transcript runs in its own folder
// on its own copy of the resource file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/app/QWappTestSupport.h"
#include "tests/support/QWtestSupport.h"

namespace {

using qwtest::hasLine;
using qwtest::linesStarting;

using qwapptest::hasText;

// The lines that start with one of the prefixes, in order.
std::vector<std::string> linesOf(const std::string& out, const std::vector<std::string>& prefixes) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < out.size()) {
        size_t end = out.find('\n', at);
        if (end == std::string::npos) end = out.size();
        const std::string line = out.substr(at, end - at);
        for (const std::string& p : prefixes)
            if (line.rfind(p, 0) == 0) {
                lines.push_back(line);
                break;
            }
        at = end + 1;
    }
    return lines;
}

class QuickStartTranscript : public ::testing::Test {
protected:
    QuickStartTranscript() {
        qwtest::writeFile(dir_.file("rsc.vrf"), qwtest::readFile(std::string(QW_BINARY_DIR) + "/app/QW630.vrf"));
    }

    // Runs qwtool app in the test's folder on its resource file, with the
    // options and the script on standard input.
    qwtest::ProcessResult app(const std::string& script, const std::vector<std::string>& options = {}) {
        return qwtest::runAppInFolder(dir_.path(), dir_.file("script" + std::to_string(++scripts_)), script, options,
                                      "rsc.vrf");
    }

    std::string tool(const std::vector<std::string>& args) {
        const qwtest::ProcessResult r = qwtest::runQwtool(args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return r.out;
    }

    qwtest::TempDir dir_;
    int scripts_ = 0;
};

// The welcome page's three ways on, from where it is offered.
TEST_F(QuickStartTranscript, TheWelcomePageAndWhatFollowsIt) {
    qwtest::filledBank(dir_.file("bank"), 1, 3, 3);
    struct Case {
        const char* what;
        std::vector<std::string> options;
        std::string script;
        std::vector<std::string> lines;  // these lines, in order
    } cases[] = {
        {"New Bank with the offer on, Experienced User: the bank dialog follows",
         {"--no-welcome"},
         "menu File/New Question Bank...\nfields\nclick ManualPB\nclick cancelButton\nstate\n",
         {"dialog AssistantDlog1 \"Quizwright Quick Start\"", "field QuickTestPB button \"Create a &Test\" grey",
          "field QuickBankPB button \"Create a &Bank\" default", "outcome 0",
          "dialog createModifyTestBankDlog \"New Question Bank\"", "outcome 0",
          "state bank - test - skip-quick-start 0 assistant 0 timer -"}},
        {"Help > Quick Start, then Cancel: nothing else happens",
         {"--no-welcome"},
         "menu Help/Quick Start...\nfields\nkey ESCAPE\nstate\n",
         {"dialog AssistantDlog1 \"Quizwright Quick Start\"", "field QuickTestPB button \"Create a &Test\" default",
          "outcome 0", "state bank - test - skip-quick-start 0 assistant 0 timer -"}},
        {"New Test offers the page: Experienced User names the test",
         {"bank.1"},
         "menu File/New Test...\nfields\nclick ManualPB\nchoose cancel\nstate\n",
         {"dialog AssistantDlog1 \"Quizwright Quick Start\"", "field QuickBankPB button \"Create a &Bank\" grey",
          "outcome 0", "chooser \"Name the New Test (e.g., Exam1.tst)\"",
          "state bank \"" + std::filesystem::absolute(dir_.file("bank.1")).lexically_normal().string() +
              "\" test - skip-quick-start 0 assistant 0 timer -"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const qwtest::ProcessResult r = app(c.script, c.options);
        ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
        size_t from = 0;
        for (const std::string& line : c.lines) {
            const size_t at = r.out.find(line, from);
            ASSERT_NE(at, std::string::npos) << line << "\n" << r.out;
            from = at + line.size();
        }
    }
}

// The check box writes the setting; later New Test offers nothing.
TEST_F(QuickStartTranscript, TheSettingIsWrittenAndKept) {
    qwtest::filledBank(dir_.file("bank"), 1, 3, 3);
    const qwtest::ProcessResult r =
        app("menu Help/Quick Start...\nclick NoWimpCB\nclick ManualPB\nstate\n", {"bank.1"});
    ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
    EXPECT_TRUE(hasText(r.out, " skip-quick-start 1 ")) << r.out;
    EXPECT_EQ(tool({"rsc", "dump", dir_.file("rsc.vrf"), "QWassistantVRFinfo"}),
              "resource \"QWassistantVRFinfo\" \"ZQDB\\x01\"\n");
    // A new run reads it: New Test goes straight to the name.
    const qwtest::ProcessResult again = app("menu File/New Test...\nchoose cancel\n", {"bank.1"});
    ASSERT_EQ(again.exitCode, 0) << again.err << again.out;
    EXPECT_FALSE(hasText(again.out, "AssistantDlog1")) << again.out;
    EXPECT_TRUE(hasLine(again.out, "chooser \"Name the New Test (e.g., Exam1.tst)\"")) << again.out;
    // Unchecked again: the record says so.
    ASSERT_EQ(app("menu Help/Quick Start...\nclick NoWimpCB\nkey ESCAPE\nmenu Help/Quick Start...\nclick NoWimpCB\n"
                  "click ManualPB\n",
                  {"bank.1"})
                  .exitCode,
              0);
    EXPECT_EQ(tool({"rsc", "dump", dir_.file("rsc.vrf"), "QWassistantVRFinfo"}),
              "resource \"QWassistantVRFinfo\" \"ZQDB\\x02\"\n");
}

// The test window's first step: Next stays grey until a bank with a
// question is open; an empty one gets 1189.
TEST_F(QuickStartTranscript, TheTestWindowWaitsForABankWithQuestions) {
    qwtest::filledBank(dir_.file("bank"), 2, 3, 3);
    ASSERT_EQ(qwtest::runQwtool({"bank", "create", dir_.file("empty"), "Empty"}).exitCode, 0);
    const qwtest::ProcessResult r =
        app("click 1046\nassistant\nclick NextBtn\nclick GenericPB\nchoose empty.1\nanswer ok\nassistant\n"
            "click NextBtn\nclick GenericPB\nchoose bank.1\nassistant\nclick NextBtn\nassistant\nclick GenericHelpPB\n"
            "answer ok\n");
    ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
    EXPECT_EQ(linesOf(r.out, {"assistant ", "grey ", "message ", "chooser "}),
              (std::vector<std::string>{
                  "assistant NT step 0 marks 0 0 0 0 0",
                  "grey NextBtn",
                  "chooser \"Select a Question Bank to Open\"",
                  "message 1189 \"The question bank 'empty.1' contains no questions. Please select another bank.\"",
                  "assistant NT step 0 marks 0 0 0 0 0",
                  "grey NextBtn",
                  "chooser \"Select a Question Bank to Open\"",
                  "assistant NT step 0 marks 1 0 0 0 0",
                  "assistant NT step 1 marks 1 0 0 0 0",
                  "message 1195 \"A test file contains an index of the\\x0Aquestions you select for your test.\\x0AA "
                  "test file cannot be used without the\\x0Acorrect question bank files.\\x0A\\x0AClick on the Name "
                  "Test button and enter a\\x0Aname for your test file.\"",
              }));
    EXPECT_TRUE(hasLine(r.out, "field StepNTB text \"Step 1 of 5: Select a Question Bank\"")) << r.out;
}

// A cancelled window brings the Welcome window back 100 ms later.
TEST_F(QuickStartTranscript, ACancelledWindowBringsTheChooserBack) {
    for (const char* button : {"1046", "1047"}) {
        SCOPED_TRACE(button);
        const qwtest::ProcessResult r =
            app(std::string("click ") + button + "\nclick cancelButton\nstate\nwait 100\nclick 2\nstate\n");
        ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
        EXPECT_EQ(
            linesOf(r.out, {"state ", "dialog welcome", "outcome "}),
            (std::vector<std::string>{"dialog welcome \"Welcome to Quizwright!\"",
                                      std::string("outcome ") + (button == std::string("1046") ? "97" : "98"),
                                      "outcome 0", "state bank - test - skip-quick-start 0 assistant 0 timer chooser",
                                      "dialog welcome \"Welcome to Quizwright!\"", "outcome 99",
                                      "state bank - test - skip-quick-start 0 assistant 0 timer -"}));
    }
}

// The test window forgets the test it had once its bank is closed, also
// when the chooser then gives nothing.
TEST_F(QuickStartTranscript, TheTestWindowForgetsAClosedTest) {
    qwtest::filledBank(dir_.file("bank"), 1, 3, 3);
    ASSERT_EQ(qwtest::runQwtool({"test", "create", dir_.file("exam"), dir_.file("bank")}).exitCode, 0);
    const qwtest::ProcessResult r =
        app("menu Help/Quick Start...\nclick QuickTestPB\nassistant\nclick GenericPB\nchoose cancel\nassistant\n"
            "fields\nclick cancelButton\n",
            {"exam.tst"});
    ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
    EXPECT_EQ(linesOf(r.out, {"assistant "}),
              (std::vector<std::string>{"assistant NT step 0 marks 1 1 0 0 0", "assistant NT step 0 marks 0 0 0 0 0"}));
    EXPECT_TRUE(hasLine(r.out,
                        "field LeftStatusTB text \" CREATE TEST STATUS\\x0A\\x0A    Bank Selected: None\\x0A"
                        "    Test name: None\\x0A    Questions Selected: 0\""))
        << r.out;
}

// A refused commit of the open question editor ends New Test: no page, no
// chooser.
TEST_F(QuickStartTranscript, ARefusedCommitEndsNewTest) {
    qwtest::filledBank(dir_.file("bank"), 1, 3, 3);
    const qwtest::ProcessResult r =
        app("open question\nwait 300\ntype Changed \nmenu File/New Test...\nanswer cancel\nstate\n", {"bank.1"});
    ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
    ASSERT_FALSE(linesStarting(r.out, "message 144 ").empty()) << r.out;
    EXPECT_FALSE(hasText(r.out, "AssistantDlog1")) << r.out;
    EXPECT_FALSE(hasText(r.out, "chooser ")) << r.out;
}

// The bank window writes what it changes as it changes it: a window
// cancelled after the font keeps title, author and font, and a title
// changed later replaces the first.
TEST_F(QuickStartTranscript, TheBankWindowWritesItsChangesAsItGoes) {
    const qwtest::ProcessResult r =
        app("click 1047\nset QbankNameEL First title\nset AuthorNameEL Ms Rivera\nclick NextBtn\nclick GenericPB\n"
            "choose econ.1\nclick BackBtn\nset QbankNameEL Economics 101\nclick NextBtn\nclick NextBtn\n"
            "click GenericPB\nfont Arial 12\nassistant\nclick cancelButton\nstate\n");
    ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
    EXPECT_TRUE(hasLine(r.out, "assistant NQ step 2 marks 1 1 1 0 0")) << r.out;
    const std::string header = tool({"bank", "header", dir_.file("econ")});
    EXPECT_TRUE(hasLine(header, "276 bankTitle \"Economics 101\"")) << header;
    EXPECT_TRUE(hasLine(header, "196 bankAuthor \"Ms Rivera\"")) << header;
    EXPECT_TRUE(hasLine(header, "452 questionFont \"Arial\"")) << header;
    EXPECT_TRUE(hasLine(header, "516 questionFontSize 12")) << header;
}

// The bank window over an open bank changes nothing of it: the open bank
// does not count as the bank to save (its step stays unticked and Next
// grey), a font chosen then cancelled leaves its header and questions as
// they were, and the font, the chapter, the title and the author go into
// the bank the window makes.  A font chooser that gives no size leaves the
// size the font had.
TEST_F(QuickStartTranscript, TheBankWindowOverAnOpenBankMakesANewBank) {
    qwtest::filledBank(dir_.file("bank"), 1, 2, 3);
    const std::string header = tool({"bank", "header", dir_.file("bank")});
    const std::string dump = tool({"bank", "dump", dir_.file("bank")});
    const std::string start =
        "menu Help/Quick Start...\nclick QuickBankPB\nset QbankNameEL Economics\nset AuthorNameEL Ms Rivera\n"
        "click NextBtn\nassistant\n";
    const qwtest::ProcessResult cancelled =
        app(start + "click NextBtn\nassistant\nclick GenericPB\nchoose cancel\nassistant\nclick cancelButton\n", {"bank.1"});
    ASSERT_EQ(cancelled.exitCode, 0) << cancelled.err << cancelled.out;
    EXPECT_EQ(linesStarting(cancelled.out, "assistant NQ "),
              (std::vector<std::string>{"assistant NQ step 1 marks 1 0 0 0 0", "assistant NQ step 1 marks 1 0 0 0 0",
                                        "assistant NQ step 1 marks 1 0 0 0 0"}))
        << cancelled.out;
    EXPECT_EQ(tool({"bank", "header", dir_.file("bank")}), header);
    EXPECT_EQ(tool({"bank", "dump", dir_.file("bank")}), dump);

    const qwtest::ProcessResult r =
        app(start + "click GenericPB\nchoose econ.1\nassistant\nclick NextBtn\nclick GenericPB\nfont Arial 10\n"
                    "click GenericPB\nfont Courier 0\nclick NextBtn\nclick GenericPB\n"
                    "set chapTitleEditLine Supply and demand\nclick okButton\nassistant\nclick NextBtn\nfields\n"
                    "click cancelButton\n",
            {"bank.1"});
    ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
    EXPECT_EQ(linesStarting(r.out, "assistant NQ "),
              (std::vector<std::string>{"assistant NQ step 1 marks 1 0 0 0 0", "assistant NQ step 1 marks 1 1 0 0 0",
                                        "assistant NQ step 3 marks 1 1 1 1 0"}))
        << r.out;
    EXPECT_TRUE(hasLine(r.out, "field StepNTB text \"Step 5 of 5: Create New Questions\"")) << r.out;
    EXPECT_TRUE(hasText(r.out, "Font name, size: Courier, 10")) << r.out;
    EXPECT_EQ(tool({"bank", "header", dir_.file("bank")}), header);
    EXPECT_EQ(tool({"bank", "dump", dir_.file("bank")}), dump);
    const std::string made = tool({"bank", "header", dir_.file("econ")});
    for (const char* line : {"276 bankTitle \"Economics\"", "196 bankAuthor \"Ms Rivera\"",
                             "452 questionFont \"Courier\"", "516 questionFontSize 10"})
        EXPECT_TRUE(hasLine(made, line)) << line << "\n" << made;
    EXPECT_TRUE(hasText(tool({"bank", "verify", dir_.file("econ")}), "1 chapters, 0 questions")) << r.out;
}

// The selection window inside the test window: the grid's rows and width,
// the preview, a chapter switch, an empty chapter, double-clicks and
// Finished at once.
TEST_F(QuickStartTranscript, TheSelectionWindowInTheTestWindow) {
    qwtest::filledBank(dir_.file("bank"), 2, 40, 3);
    const std::string start =
        "click 1046\nclick GenericPB\nchoose bank.1\nclick NextBtn\nclick GenericPB\n"
        "choose exam.tst\nclick NextBtn\nclick SQ3ManualPB\n";
    const qwtest::ProcessResult r =
        app(start +
            "grid\ndoubletile 0\ndoubletile 45\nfields\nselect chapter 1\npreview\nfields\nclick finished\n"
            "assistant\nclick SQ3ManualPB\nclick finished\n");
    ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
    EXPECT_TRUE(hasLine(r.out, "dialog selectQdlog \"Select Questions\"")) << r.out;
    EXPECT_TRUE(hasLine(r.out, "grid 17 3 582")) << r.out;
    EXPECT_EQ(linesStarting(r.out, "field status "),
              (std::vector<std::string>{
                  "field status text \"has 40 questions, 0 selected. Total in test: 0.\"",
                  "field status text \"has 40 questions, 1 selected. Total question in test: 1.\"",
                  "field status text \"has 40 questions, 0 selected. Total in test: 1.\"",
                  "field status text \"has 40 questions, 0 selected. Total in test: 1.\"",
              }))
        << r.out;
    // The other chapter's first question is previewed.
    EXPECT_FALSE(hasLine(r.out, "preview none")) << r.out;
    EXPECT_TRUE(hasLine(r.out, "assistant NT step 2 marks 1 1 1 0 0")) << r.out;
    EXPECT_EQ(linesStarting(r.out, "outcome 1").size(), 2u) << r.out;
}

// The last step (Print) is ticked once the test went to the printer, not
// on reaching it nor after a preview.
TEST_F(QuickStartTranscript, ThePrintStepIsTickedOncePrinted) {
    qwtest::filledBank(dir_.file("bank"), 1, 5, 3);
    const qwtest::ProcessResult r = app(
        "click 1046\nclick GenericPB\nchoose bank.1\nclick NextBtn\nclick GenericPB\nchoose exam.tst\nclick NextBtn\n"
        "click SQ3ManualPB\ndoubletile 0\nclick finished\nclick NextBtn\nclick NextBtn\nassistant\n"
        "click GenericPB\nclick printButton\nprint exam.pdf\nassistant\n");
    ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
    EXPECT_EQ(linesStarting(r.out, "assistant NT step 4"),
              (std::vector<std::string>{"assistant NT step 4 marks 1 1 1 1 0", "assistant NT step 4 marks 1 1 1 1 1"}))
        << r.out;
}

// A new teacher's first use from an empty folder: a bank made with the bank
// window, three questions typed, a test made with the test window and
// printed.
TEST_F(QuickStartTranscript, ANewTeachersFirstUse) {
    std::string questions;
    for (const char* q : {"Demand curves slope downward.", "Supply curves slope upward.", "Prices clear markets."})
        questions += std::string(questions.empty() ? "wait 400" : "wait 300") + "\ntype " + q +
                     "\nkey ctrl+TAB\ntype T\nbutton 2\n";
    const std::string record = tool({"rsc", "dump", dir_.file("rsc.vrf"), "QWassistantVRFinfo"});
    const qwtest::ProcessResult r = app(
        "click 1047\nset QbankNameEL Economics 101\nset AuthorNameEL Ms Rivera\nclick NextBtn\nclick GenericPB\n"
        "choose econ.1\nclick NextBtn\nclick GenericPB\nfont Arial 12\nclick NextBtn\nclick GenericPB\n"
        "set chapTitleEditLine Supply and demand\nclick okButton\nclick NextBtn\nselect QtypeEG 5\nclick NextBtn\n" +
        questions +
        "menu File/New Test...\nclick QuickTestPB\nclick NextBtn\nclick GenericPB\nchoose exam1.tst\nclick NextBtn\n"
        "click SQ3ManualPB\ndoubletile 0\nclick finished\nclick NextBtn\nclick GenericPB\nwait 300\n"
        "type Economics 101 Quiz 1\nkey RETURN\nselect print 0\nclick finished\nclick NextBtn\nclick GenericPB\n"
        "click printButton\nprint exam1.pdf\nclick NextBtn\n");
    ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
    const std::string header = tool({"bank", "header", dir_.file("econ")});
    for (const char* line : {"276 bankTitle \"Economics 101\"", "196 bankAuthor \"Ms Rivera\"",
                             "452 questionFont \"Arial\"", "516 questionFontSize 12", "450 defaultQuestionType 5"})
        EXPECT_TRUE(hasLine(header, line)) << line << "\n" << header;
    const std::string verify = tool({"bank", "verify", dir_.file("econ")});
    EXPECT_TRUE(hasText(verify, "1 chapters, 3 questions, 0 figures")) << verify;
    const std::string dump = tool({"test", "dump", dir_.file("exam1.tst")});
    EXPECT_TRUE(hasLine(dump, "numberInUse 1")) << dump;
    EXPECT_TRUE(hasLine(dump, "blocks[16].printPlace 0")) << dump;
    const qwtest::ProcessResult text =
        qwtest::runProcess({"/usr/bin/pdftotext", "-layout", dir_.file("exam1.pdf"), "-"});
    ASSERT_EQ(text.exitCode, 0) << text.err;
    EXPECT_TRUE(hasText(text.out, "Economics 101 Quiz 1")) << text.out;
    EXPECT_TRUE(hasText(text.out, "Demand curves slope downward.")) << text.out;
    // The welcome page's box was left alone: the setting stays.
    EXPECT_EQ(tool({"rsc", "dump", dir_.file("rsc.vrf"), "QWassistantVRFinfo"}), record);
}

}  // namespace
