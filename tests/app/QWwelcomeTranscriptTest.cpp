// The Welcome window and the start-up chooser as a teacher meets them: the
// three choices, every result the window gives and what the chooser does
// with it, the start with and without a file and the splash, and a first
// use from an empty folder to a printed test.  Each transcript runs in its
// own folder, the window's starting place.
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

// The lines of a list's entries, as the window prints them.
std::vector<std::string> entryLines(const std::string& out, int list) {
    return linesStarting(out, "entry " + std::to_string(list) + " ");
}

class WelcomeTranscript : public ::testing::Test {
protected:
    WelcomeTranscript() {
        qwtest::filledBank(dir_.file("bank"), 1, 2, 3);
        EXPECT_EQ(qwtest::runQwtool({"test", "create", dir_.file("exam"), dir_.file("bank")}).exitCode, 0);
        EXPECT_EQ(qwtest::runQwtool({"bank", "create", dir_.file("empty"), "Empty"}).exitCode, 0);
        std::filesystem::create_directory(dir_.file("sub"));
    }

    // Runs qwtool app in the test's folder with the options and the script
    // on standard input.
    qwtest::ProcessResult app(const std::string& script, const std::vector<std::string>& options = {}) {
        return qwtest::runAppInFolder(dir_.path(), dir_.file("script" + std::to_string(++scripts_)), script, options);
    }

    std::string path(const std::string& name) const {
        return std::filesystem::absolute(dir_.file(name)).lexically_normal().string();
    }

    qwtest::TempDir dir_;
    int scripts_ = 0;
};

// The first show offers the bank choice; each choice sets the OK button,
// the label, the code and the files listed; a second run starts on the
// bank choice again.
TEST_F(WelcomeTranscript, EachChoiceSetsTheOkButtonTheLabelAndTheFilesListed) {
    const qwtest::ProcessResult r =
        app("click 1042\nfields\nclick 1041\nfields\nclick 2\nwelcome\n"
            "menu File/Open Question Bank...\nclick 2\nwelcome\n");
    ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
    const std::vector<std::string> ok = linesStarting(r.out, "field 1 button ");
    const std::vector<std::string> label = linesStarting(r.out, "field 1044 ");
    const std::vector<std::string> files = entryLines(r.out, 1120);
    ASSERT_EQ(ok.size(), 4u) << r.out;
    ASSERT_EQ(label.size(), 4u) << r.out;
    struct Shown {
        const char* ok;
        const char* label;
        std::vector<std::string> files;
    } shown[] = {
        {"Open Bank", "Select a Question Bank to Open", {"bank.1", "empty.1"}},
        {"Open Test", "Select a Test to Open", {"exam.tst"}},
        {"Open Bank", "Select a Question Bank to create a Test from", {"bank.1", "empty.1"}},
        {"Open Bank", "Select a Question Bank to Open", {"bank.1", "empty.1"}},
    };
    size_t file = 0;
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ok[i], std::string("field 1 button \"") + shown[i].ok + "\" default");
        EXPECT_EQ(label[i], std::string("field 1044 text \"") + shown[i].label + "\"");
        for (const std::string& f : shown[i].files) {
            ASSERT_LT(file, files.size()) << r.out;
            EXPECT_TRUE(hasText(files[file++], "\"" + f + "\"")) << r.out;
        }
    }
    EXPECT_EQ(file, files.size()) << r.out;
    // The kept state: the last choice and its code, Cancel's result.
    EXPECT_EQ(linesStarting(r.out, "welcome "),
              (std::vector<std::string>{"welcome choice 1041 code 7 filter 0 result 99",
                                        "welcome choice 1043 code 2 filter 0 result 99"}));
    EXPECT_EQ(linesStarting(r.out, "field 1043 radio 1 ").size(), 2u) << r.out;
    EXPECT_TRUE(hasLine(r.out, "field 1136 combo 1 \"Test\" hidden")) << r.out;
    // The Quick Start buttons lead to the assistant.
    EXPECT_TRUE(hasLine(r.out, "field 1046 button \"Create a Test...\"")) << r.out;
    EXPECT_TRUE(hasLine(r.out, "field 1047 button \"Create a Question Bank...\"")) << r.out;
}

// A transcript line as wanted; the folder label shows a path too long for
// it by its last parts after "...".
bool shows(const std::string& line, const std::string& want) {
    const std::string folder = "field 1088 text \"";
    if (line.rfind(folder, 0) != 0 || want.rfind(folder, 0) != 0) return line == want;
    const std::string shown = line.substr(folder.size()), whole = want.substr(folder.size());
    if (shown.rfind("...", 0) != 0) return shown == whole;
    const std::string tail = shown.substr(3);
    return whole.size() > tail.size() && whole.compare(whole.size() - tail.size(), tail.size(), tail) == 0;
}

// Every result and what follows it; skip-quick-start reads (R < 96) after
// the last one.
TEST_F(WelcomeTranscript, EveryResultIsCarriedOut) {
    qwtest::writeFile(dir_.file("damaged.1"), std::string(300, 'x'));
    struct Case {
        const char* what;
        std::string script;
        std::vector<std::string> lines;  // these lines, in order
        std::string state;               // the last state line
    } cases[] = {
        {"OK on a bank opens it",
         "set 1152 bank.1\nclick 1\nstate\n",
         {"outcome 2", "path \"" + path("bank.1") + "\""},
         "state bank \"" + path("bank.1") + "\" test - skip-quick-start 1 assistant 0 timer -"},
        {"OK on a folder enters it; Cancel then gives 99",
         "set 1152 sub\nclick 1\nfields\nclick 2\nstate\n",
         {"field 1088 text \"" + path("sub") + "\"", "outcome 99"},
         "state bank - test - skip-quick-start 0 assistant 0 timer -"},
        {"a missing name is refused",
         "set 1152 nothere.1\nclick 1\nanswer ok\nclick 2\nstate\n",
         {"message 1520 \"nothere.1\\x0AFile not found.\"", "outcome 99"},
         "state bank - test - skip-quick-start 0 assistant 0 timer -"},
        {"New Bank, Cancel in the bank dialog: the window again",
         "click 1040\nclick cancelButton\nclick 2\nstate\n",
         {"outcome 1", "path \"\"", "dialog createModifyTestBankDlog \"New Question Bank\"", "outcome 0",
          "dialog welcome \"Welcome to Quizwright!\"", "outcome 99"},
         "state bank - test - skip-quick-start 0 assistant 0 timer -"},
        {"a test from an empty bank: 229, the window inside, Cancel ends both",
         "click 1041\nset 1152 empty.1\nclick 1\nanswer ok\nclick 2\nstate\n",
         {"outcome 7", "message 229 \"Cannot create a Test from an empty Question Bank\"",
          "dialog welcome \"Welcome to Quizwright!\"", "outcome 99"},
         "state bank - test - skip-quick-start 0 assistant 0 timer -"},
        {"a file that is no bank: 170 naming it, and the window again",
         "set 1152 damaged.1\nclick 1\nanswer ok\nclick 2\nstate\n",
         {"outcome 2", "message 170 \"\\\"" + path("damaged.1") + "\\\" is not a Question Bank.\"",
          "dialog welcome \"Welcome to Quizwright!\"", "outcome 99"},
         "state bank - test - skip-quick-start 0 assistant 0 timer -"},
        {"a test from a bank with questions",
         "click 1041\ndoubleclick 1120 0\nchoose made.tst\nstate\n",
         {"outcome 7", "path \"" + path("bank.1") + "\"", "chooser \"Name the New Test (e.g., Exam1.tst)\""},
         "state bank \"" + path("bank.1") + "\" test \"made.tst\" skip-quick-start 1 assistant 0 timer -"},
        {"a test opens with its bank",
         "click 1042\nset 1152 exam.tst\nclick 1\nstate\n",
         {"outcome 9", "path \"" + path("exam.tst") + "\""},
         "state bank \"" + path("bank.1") + "\" test \"" + path("exam.tst") + "\" skip-quick-start 1 assistant 0 timer -"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const qwtest::ProcessResult r = app(c.script);
        ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
        std::vector<std::string> all;
        for (const std::string& l : linesStarting(r.out, ""))
            if (l.rfind("entry ", 0) != 0) all.push_back(l);
        ASSERT_FALSE(all.empty());
        EXPECT_EQ(all.front(), "dialog welcome \"Welcome to Quizwright!\"");
        size_t at = 1;
        for (const std::string& want : c.lines) {
            while (at < all.size() && !shows(all[at], want)) ++at;
            EXPECT_LT(at, all.size()) << want << "\n" << r.out;
        }
        EXPECT_EQ(all.back(), c.state) << r.out;
    }
}

// Exit Program ends the program at once, with exit status 0.
TEST_F(WelcomeTranscript, ExitProgramEndsTheProgram) {
    const qwtest::ProcessResult r = app("click 1039\nstate\n");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(hasLine(r.out, "outcome 20")) << r.out;
    EXPECT_TRUE(linesStarting(r.out, "path ").empty()) << r.out;
    EXPECT_TRUE(hasLine(r.out, "state bank - test - skip-quick-start 1 assistant 0 timer -")) << r.out;
}

// Without a file the window shows; a bank on the command line opens without
// it; the splash comes first when asked for; --no-welcome leaves the frame
// empty.
TEST_F(WelcomeTranscript, TheStartShowsTheWindowOnlyWithoutABank) {
    struct Case {
        const char* what;
        std::vector<std::string> options;
        std::string script;
        std::vector<std::string> lines;  // every line but the window's fields
    } cases[] = {
        {"no file", {}, "click 2\nstate\n",
         {"dialog welcome \"Welcome to Quizwright!\"", "outcome 99",
          "state bank - test - skip-quick-start 0 assistant 0 timer -"}},
        {"a bank", {"bank.1"}, "state\n",
         {"state bank \"" + path("bank.1") + "\" test - skip-quick-start 0 assistant 0 timer -"}},
        {"the splash", {"--splash"}, "state\nwait 5000\nstate\nwait 100\nclick 2\nstate\n",
         {"state bank - test - skip-quick-start 0 assistant 0 timer splash",
          "state bank - test - skip-quick-start 0 assistant 0 timer chooser", "dialog welcome \"Welcome to Quizwright!\"",
          "outcome 99", "state bank - test - skip-quick-start 0 assistant 0 timer -"}},
        {"no welcome", {"--no-welcome"}, "state\n", {"state bank - test - skip-quick-start 0 assistant 0 timer -"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const qwtest::ProcessResult r = app(c.script, c.options);
        ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
        std::vector<std::string> all;
        for (const std::string& l : linesStarting(r.out, ""))
            if (l.rfind("field ", 0) != 0 && l.rfind("entry ", 0) != 0) all.push_back(l);
        EXPECT_EQ(all, c.lines) << r.out;
    }
}

// Open Question Bank lists the folder of the bank last used, not the folder
// the program was started in.
TEST_F(WelcomeTranscript, OpenQuestionBankListsTheFolderOfTheBankLastUsed) {
    std::filesystem::create_directory(dir_.file("banks"));
    qwtest::filledBank(dir_.file("banks/far"), 1, 2, 3);
    const qwtest::ProcessResult r = app("menu File/Open Question Bank...\nfields\nclick 2\n", {"banks/far.1"});
    ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
    const std::vector<std::string> folder = linesStarting(r.out, "field 1088 ");
    ASSERT_FALSE(folder.empty()) << r.out;
    for (const std::string& line : folder) EXPECT_TRUE(shows(line, "field 1088 text \"" + path("banks") + "\"")) << line;
    const std::vector<std::string> files = entryLines(r.out, 1120);
    ASSERT_FALSE(files.empty()) << r.out;
    for (const std::string& line : files) EXPECT_TRUE(hasText(line, "\"far.1\"")) << r.out;
}

// Close Question Bank with a changed test asks about the test first;
// Cancel keeps bank and test and shows no window.  Tool button 2 runs the
// chooser as Open Question Bank does.
TEST_F(WelcomeTranscript, ClosingTheBankAsksAboutAChangedTestFirst) {
    qwtest::ProcessResult r = app("click 1042\nset 1152 exam.tst\nclick 1\nopen grid\ndoubletile 0\n"
                                  "menu File/Close Question Bank\nanswer cancel\nstate\n");
    ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
    EXPECT_EQ(linesStarting(r.out, "dialog welcome ").size(), 1u) << r.out;
    // Asked again as the script's end leaves the program.
    EXPECT_EQ(linesStarting(r.out, "message 178 ").size(), 2u) << r.out;
    EXPECT_TRUE(hasLine(r.out, "state bank \"" + path("bank.1") + "\" test \"" + path("exam.tst") +
                                   "\" skip-quick-start 1 assistant 0 timer -"))
        << r.out;

    r = app("set 1152 bank.1\nclick 1\ntoolbutton 2\nclick 2\nstate\n");
    ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
    EXPECT_EQ(linesStarting(r.out, "dialog welcome ").size(), 2u) << r.out;
    EXPECT_TRUE(hasLine(r.out, "state bank - test - skip-quick-start 0 assistant 0 timer -")) << r.out;
}

// A teacher's first use, from an empty folder: a bank with three questions
// made from nothing, a test created from it and printed, the test opened
// again, and the program left from the Welcome window.
TEST_F(WelcomeTranscript, ATeachersFirstUse) {
    for (const char* f : {"bank.1", "bank.i", "exam.tst", "empty.1", "empty.i"})
        std::filesystem::remove(dir_.file(f));
    std::string questions;
    for (const char* q : {"Cells are the basic unit of life.\nkey ctrl+TAB\ntype T\n",
                          "Water boils at 50 degrees.\nkey ctrl+TAB\ntype F\n", "Plants make oxygen.\nkey ctrl+TAB\ntype T\n"})
        questions += std::string("wait 300\ntype ") + q + "button 2\n";
    const qwtest::ProcessResult r = app(
        "click 1040\n"
        "set qBankEditLine Biology 9\n"
        "click okButton\n"
        "choose bio.1\n"
        "menu Chapter/New Chapter...\n"
        "click okButton\n"
        "menu Window/Edit Questions\n"
        "menu Question/True or False\n" +
        questions +
        "menu File/Close Question Bank\n"
        "click 1041\n"
        "set 1152 bio.1\n"
        "click 1\n"
        "choose exam.tst\n"
        "menu Selection/Select All Questions\n"
        "menu File/Print Test...\n"
        "click printButton\n"
        "print exam.pdf\n"
        "menu File/Close Question Bank\n"
        "answer yes\n"
        "click 1042\n"
        "set 1152 exam.tst\n"
        "click 1\n"
        "state\n"
        "menu File/Close Question Bank\n"
        "click 1039\n");
    ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
    EXPECT_EQ(linesStarting(r.out, "outcome "),
              (std::vector<std::string>{"outcome 1", "outcome 1", "outcome 1", "outcome 7", "outcome 5", "outcome 9",
                                        "outcome 20"}))
        << r.out;
    const std::vector<std::string> state = linesStarting(r.out, "state ");
    ASSERT_EQ(state.size(), 1u) << r.out;
    EXPECT_EQ(state[0], "state bank \"" + path("bio.1") + "\" test \"" + path("exam.tst") +
                            "\" skip-quick-start 1 assistant 0 timer -");
    EXPECT_EQ(qwtest::runQwtool({"bank", "verify", dir_.file("bio")}).out,
              "sound: 1 chapters, 3 questions, 0 figures, 0 free extents of 0 blocks\n");
    const std::string t = qwtest::runQwtool({"test", "dump", dir_.file("exam.tst")}).out;
    EXPECT_TRUE(hasLine(t, "numberInUse 3")) << t;
    const qwtest::ProcessResult text = qwtest::runProcess({"/usr/bin/pdftotext", dir_.file("exam.pdf"), "-"});
    ASSERT_EQ(text.exitCode, 0) << text.err;
    for (const char* q : {"Cells are the basic unit of life.", "Water boils at 50 degrees.", "Plants make oxygen."})
        EXPECT_TRUE(hasText(text.out, q)) << q << "\n" << text.out;
}

}  // namespace
