// Every menu command that opens a window, chosen on a real X server with a
// bank and a test open, each window answered once with OK (or its default)
// and once with Cancel: the program is still there after each answer.  The
// program runs sanitized with freed memory overwritten (XSession), so a
// window or menu freed under Qt's feet ends it at once.  The walk is split
// by menu so that the cases spread over the machine's cores.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "tests/xdisplay/QWxSession.h"

namespace {

using qwtest::XProgramTest;

// One command: the steps that choose it, the window it opens (a regular
// expression matching its whole title), and how that window is answered,
// with OK and with Cancel.  Steps are key names, "=text" types the text,
// "@x,y" clicks there, "?title" waits for another window to come (a
// question the answer raised, the next step of an assistant).  A command
// whose OK ends the program (Exit) comes last in its walk.
struct Command {
    const char* what;
    std::vector<std::string> choose;
    const char* window;
    std::vector<std::string> ok;
    std::vector<std::string> cancel;
    bool okEndsProgram = false;
};

// Plays commands and answers their windows on the program started.
class WalkOnX : public XProgramTest {
protected:
    void play(const std::vector<std::string>& steps, const Command& command) {
        for (const std::string& step : steps) {
            if (step.starts_with("=")) {
                x_.type(step.substr(1));
            } else if (step.starts_with("@")) {
                x_.click(std::stoi(step.substr(1)), std::stoi(step.substr(step.find(',') + 1)));
            } else if (step.starts_with("?")) {
                ASSERT_FALSE(x_.waitForWindow(step.substr(1), 30).empty())
                    << command.what << ": " << step.substr(1) << " did not come";
            } else {
                x_.keys({step});
            }
        }
    }

    // How many visible windows have a title the expression matches.
    int windows(const std::string& title) const {
        const std::string ids = x_.run({"xdotool", "search", "--onlyvisible", "--name", title}).out;
        return static_cast<int>(std::count(ids.begin(), ids.end(), '\n'));
    }

    // Chooses the command, answers its window, and checks that the window
    // went and the program lives.  Counted, since a message box has the
    // frame's title.
    void answer(const Command& command, bool ok) {
        const char* how = ok ? " (OK)" : " (Cancel)";
        const int before = windows(command.window);
        // The keys go to the frame (where a window closed left the input).
        x_.run({"xdotool", "windowactivate", "--sync", frame_});
        ASSERT_NO_FATAL_FAILURE(play(command.choose, command));
        ASSERT_TRUE(x_.waitUntil([&] { return windows(command.window) > before; }, 30))
            << command.what << how << " opened no window";
        ASSERT_NO_FATAL_FAILURE(play(ok ? command.ok : command.cancel, command));
        if (ok && command.okEndsProgram) {
            EXPECT_TRUE(x_.waitUntil([&] { return !x_.programRunning(); }, 30)) << command.what << " left the program";
            EXPECT_TRUE(x_.programExitedCleanly()) << command.what << " did not end the program cleanly";
            return;
        }
        ASSERT_TRUE(x_.programRunning()) << command.what << how << " ended the program";
        EXPECT_TRUE(x_.waitUntil([&] { return windows(command.window) <= before; }, 30))
            << command.what << how << " left its window";
        ASSERT_TRUE(x_.programRunning()) << command.what << how << " ended the program";
    }

    void walk(const std::vector<Command>& commands) {
        for (const Command& c : commands) {
            ASSERT_NO_FATAL_FAILURE(answer(c, false));
            ASSERT_NO_FATAL_FAILURE(answer(c, true));
        }
    }
};

class MenuWalkOnX : public WalkOnX {
protected:
    // One bank and test made for every case, copied for each.
    static void SetUpTestSuite() {
        made_ = std::make_unique<qwtest::TempDir>();
        qwtest::filledBank(made_->file("bank"), 2, 6, 11, 1);
        const std::string test = made_->file("exam.tst");
        ASSERT_EQ(qwtest::runQwtool({"test", "create", test, made_->file("bank")}).exitCode, 0);
        ASSERT_EQ(qwtest::runQwtool({"test", "select", test, "1", "--all"}).exitCode, 0);
        // A second bank for Chapter > Import Chapters, a text file for File >
        // Import Text.
        qwtest::filledBank(made_->file("other"), 1, 3, 5);
        qwtest::writeFile(made_->file("questions.txt"), "\\ES C 2\r\nWhy is the sky blue?\r\n");
    }
    static void TearDownTestSuite() { made_.reset(); }

    void SetUp() override {
        WalkOnX::SetUp();
        if (HasFatalFailure()) return;
        qwtest::copyBank(made_->file("bank"), dir_.file("bank"));
        qwtest::copyBank(made_->file("other"), dir_.file("other"));
        qwtest::writeFile(dir_.file("exam.tst"), qwtest::readFile(made_->file("exam.tst")));
        qwtest::writeFile(dir_.file("questions.txt"), qwtest::readFile(made_->file("questions.txt")));
        // A web page goes to an opener that records its address, never to
        // a browser.
        ASSERT_EQ(mkdir(dir_.file("bin").c_str(), 0700), 0);
        qwtest::writeFile(dir_.file("bin/xdg-open"),
                          "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + dir_.file("opened") + "'\n");
        ASSERT_EQ(chmod(dir_.file("bin/xdg-open").c_str(), 0700), 0);
        const char* path = std::getenv("PATH");
        x_.addProgramEnvironment("PATH=" + dir_.file("bin") + ":" + (path != nullptr ? path : ""));
        ASSERT_NO_FATAL_FAILURE(startProgram({dir_.file("exam.tst")}));
    }

    static std::unique_ptr<qwtest::TempDir> made_;
};

std::unique_ptr<qwtest::TempDir> MenuWalkOnX::made_;

TEST_F(MenuWalkOnX, TestAndSelectionMenus) {
    walk({
        {"Test > Create Section", {"alt+t", "c"}, "^Create Section$", {"=Part B", "Return"}, {"Escape"}},
        {"Test > Modify Section", {"alt+t", "m"}, "^Modify Section$", {"=Part A", "Return"}, {"Escape"}},
        {"Test > Move Section", {"alt+t", "v"}, "^Move Section$", {"Return"}, {"Escape"}},
        {"Test > Sections by Type", {"alt+t", "t"}, "^Quizwright$", {"alt+y"}, {"Escape"}},
        {"Test > Delete Section", {"alt+t", "d"}, "^Delete Section$", {"Return"}, {"Escape"}},
        {"Selection > Auto Select",
         {"alt+s", "s"},
         "^Auto Select: Choose Chapters$",
         {"Return", "?^Auto Select into", "=1", "Return"},
         {"Escape"}},
        {"Selection > Reorder Questions", {"alt+s", "r"}, "^Reorder Questions$", {"Return"}, {"Escape"}},
    });
}

TEST_F(MenuWalkOnX, EditMenu) {
    walk({
        {"Edit > Question Layout > General Layout", {"alt+e", "l", "g"}, "^General Layout$", {"Return"}, {"Escape"}},
        {"Edit > Question Layout > True or False",
         {"alt+e", "l", "t"},
         "^True or False Options$",
         {"Return"},
         {"Escape"}},
        {"Edit > Question Layout > Multiple Choice",
         {"alt+e", "l", "m"},
         "^Multiple Choice Options$",
         {"Return"},
         {"Escape"}},
        {"Edit > Question Layout > Matching and Identification",
         {"alt+e", "l", "i"},
         "^Matching and Identification Options$",
         {"Return"},
         {"Escape"}},
        {"Edit > Question Layout > Matching Question",
         {"alt+e", "l", "q"},
         "^Matching Question Options$",
         {"Return"},
         {"Escape"}},
        // Enter adds a name there: OK is clicked.
        {"Edit > Key Words", {"alt+e", "k"}, "^Edit Key Words$", {"@709,497"}, {"Escape"}},
        {"Edit > Difficulty Levels", {"alt+e", "d"}, "^Edit Difficulty", {"@709,497"}, {"Escape"}},
        {"Edit > Question Bank Information", {"alt+e", "b"}, "^Edit Question Bank$", {"Return"}, {"Escape"}},
        {"Edit > Display Options", {"alt+e", "y"}, "^Display Options$", {"Return"}, {"Escape"}},
    });
}

TEST_F(MenuWalkOnX, ChapterMenu) {
    walk({
        {"Chapter > Renumber Questions", {"alt+c", "r"}, "^Renumber Questions$", {"Return"}, {"Escape"}},
        {"Chapter > Modify Chapter", {"alt+c", "m"}, "^Modify Chapter$", {"Return"}, {"Escape"}},
        // The other bank's chapter 1 planned (as chapter 3: this bank has a
        // chapter 1), then imported.
        {"Chapter > Import Chapters",
         {"alt+c", "i"},
         "^Select a Question Bank to Import$",
         {"=other.1", "Return", "?^Import Chapters$", "alt+i", "?^Duplicate Chapter", "Return", "alt+c"},
         {"Escape"}},
        {"Chapter > New Chapter", {"alt+c", "e"}, "^New Chapter$", {"Tab", "=Volcanoes", "Return"}, {"Escape"}},
        {"Chapter > Delete Chapter", {"alt+c", "d"}, "^Quizwright$", {"alt+y"}, {"Escape"}},
    });
}

// The question editor's commands: Window > Edit Questions opens it first.
// The text commands act on the item with the caret: a click in the
// question's first line puts it there (before a table is inserted there).
TEST_F(MenuWalkOnX, EditorMenus) {
    x_.keys({"alt+w", "q"});
    walk({
        {"Question > Go To Question", {"ctrl+g"}, "^Go To Question$", {"=2", "Return"}, {"Escape"}},
        {"Go To Question button", {"@148,608"}, "^Go To Question$", {"=3", "Return"}, {"Escape"}},
        {"Question > Font > Font", {"@60,635", "alt+q", "n", "f"}, "^Font$", {"Return"}, {"Escape"}},
        {"Question > Paragraph", {"@60,635", "alt+q", "g"}, "^Paragraph$", {"Return"}, {"Escape"}},
        {"Question > Text Colour", {"@60,635", "alt+q", "r"}, ".", {"Return"}, {"Escape"}},
        {"Table > Insert Table", {"alt+a", "i"}, "^Insert Table$", {"Return"}, {"Escape"}},
        {"Table > Table Indents", {"alt+a", "d"}, "^Table Indents$", {"Return"}, {"Escape"}},
        {"Table > Column Format", {"alt+a", "f"}, "^Column Format$", {"Return"}, {"Escape"}},
        // The whole question selected, then cut: deleted after a question.
        {"Edit > Cut (whole question)", {"@60,635", "ctrl+a", "alt+e", "t"}, "^Quizwright$", {"alt+y"}, {"Escape"}},
        {"Question > Delete Question", {"ctrl+d"}, "^Quizwright$", {"alt+y"}, {"Escape"}},
    });
}

// The header windows (Test > Page Header 1 and the others), each typed in
// and closed by one click on its close box: the question whether to store
// the header is the window answered (Cancel keeps the window open, OK
// stores and closes it).  The click of the OK round comes after the
// cancelled question with the pointer not moved since: it still closes.  Then the figure editor's commands, and
// File > Exit with a question left to ask: cancelled, then answered with
// its default, which saves and ends the program.
TEST_F(MenuWalkOnX, HeaderAndFigureWindows) {
    // The window by its Test menu key and the height of its close box.
    const auto header = [](const char* what, const char* key, int closeY) {
        const std::string close = "@1265," + std::to_string(closeY);
        return Command{what, {"alt+t", key, "=Zebra ", close}, "^Quizwright$", {"Return"}, {"Escape"}};
    };
    walk({
        header("Test > Page Header 1", "1", 79),
        header("Test > Page Header 2", "2", 303),
        header("Test > Section Header", "s", 526),
        header("Test > Student Answer Sheet Header", "a", 748),
    });
    x_.keys({"alt+w", "f"});
    walk({
        // A click on the figure's picture selects it.
        {"Question > Scale Picture", {"@91,716", "alt+q", "p"}, "^Scale Picture$", {"Return"}, {"Escape"}},
        {"Question > Delete Figure", {"ctrl+d"}, "^Quizwright$", {"alt+y"}, {"Escape"}},
        // The headers stored changed the test, so Exit asks to save it.
        {"File > Exit", {"alt+f", "x"}, "^Quizwright$", {"Return"}, {"Escape"}, true},
    });
}

// The Welcome window, which File > Open Question Bank shows after closing
// the bank and test, with each of its ways on: a bank, a test, a test made
// from a bank, a new bank, the Quick Start assistant for a test (its first
// step's chooser answered, then the assistant cancelled, which brings the
// Welcome window back), and Exit Program last.
// Places on the Welcome window: the choices Create a Test, Open Existing
// Test and Open Existing Question Bank at (444, 365/382/400), the file
// name at (503, 461), the Quick Start button for a test at (504, 242); in
// that assistant, its Open Question Bank button at (741, 372).
TEST_F(MenuWalkOnX, WelcomeWindow) {
    walk({
        {"Welcome > Open Existing Question Bank",
         {"alt+f", "o"},
         "^Welcome to Quizwright!$",
         {"@444,400", "@503,461", "=bank.1", "Return"},
         {"Escape"}},
        {"Welcome > Open Existing Test",
         {"alt+f", "o"},
         "^Welcome to Quizwright!$",
         {"@444,382", "@503,461", "=exam.tst", "Return"},
         {"Escape"}},
        {"Welcome > Create a Test",
         {"alt+f", "o"},
         "^Welcome to Quizwright!$",
         {"@444,365", "@503,461", "=bank.1", "Return", "?^Name the New Test", "=second.tst", "Return"},
         {"Escape"}},
        {"Welcome > New Bank",
         {"alt+f", "o"},
         "^Welcome to Quizwright!$",
         {"alt+b", "?^New Question Bank$", "=Geology", "Return", "?^Name the New Question Bank", "=geology.1",
          "Return"},
         {"alt+b", "?^New Question Bank$", "Escape", "?^Welcome", "Escape"}},
        {"Welcome > Quick Start: Create a Test",
         {"alt+f", "o"},
         "^Welcome to Quizwright!$",
         {"@504,242", "?^Quick Start: Create a Test", "@741,372", "?^Select a Question Bank to Open", "=bank.1",
          "Return", "Escape", "?^Welcome", "Escape"},
         {"@504,242", "?^Quick Start: Create a Test", "Escape", "?^Welcome", "Escape"}},
        {"Welcome > Exit Program", {"alt+f", "o"}, "^Welcome to Quizwright!$", {"alt+x"}, {"Escape"}, true},
    });
}

TEST_F(MenuWalkOnX, FileMenuOutputs) {
    walk({
        {"File > Print Setup", {"alt+f", "u"}, ".", {"Escape"}, {"Escape"}},
        {"File > Print Test", {"alt+f", "p"}, "^Print/Preview", {"Return", "?^Print$", "Escape"}, {"Escape"}},
        {"File > Test to Disk",
         {"alt+f", "d"},
         "^Test to Disk$",
         {"Return", "?^Name the Test to Disk", "=exam.txt", "Return"},
         {"Escape"}},
        // The folder chosen, then what was left out and what was written.
        {"File > Test to WebCT",
         {"alt+f", "w"},
         "^Test to WebCT$",
         {"Return", "?^Choose Location For WebCT", "Return", "Return", "Return"},
         {"Escape"}},
        {"File > Print Question Bank",
         {"alt+f", "b"},
         "^Print/Preview for Question Bank",
         {"Return", "?^Print$", "Escape"},
         {"Escape"}},
    });
}

TEST_F(MenuWalkOnX, FileMenuBanksAndTests) {
    walk({
        {"File > Import Text",
         {"alt+f", "i"},
         "^Select a Text File",
         {"=questions.txt", "Return", "?^Duplicate Question Number$", "Return"},
         {"Escape"}},
        {"File > Open Test", {"alt+f", "e"}, "^Select a Test to Open$", {"=exam.tst", "Return"}, {"Escape"}},
        {"File > New Test from Template",
         {"alt+f", "m"},
         "^Select a Test to Use",
         {"=exam.tst", "Return", "?^Name the New Test", "=second.tst", "Return"},
         {"Escape"}},
        // The Quick Start page first: closed, the teacher goes on alone.
        {"File > New Test",
         {"alt+f", "t"},
         "^Quizwright Quick Start$",
         {"alt+e", "?^Name the New Test", "=third.tst", "Return"},
         {"Escape", "?^Name the New Test", "Escape"}},
        {"File > New Question Bank",
         {"ctrl+n"},
         "^Quizwright Quick Start$",
         {"alt+e", "?^New Question Bank$", "=Geology", "Return", "?^Name the New Question Bank", "=geology.1",
          "Return"},
         {"Escape", "?^New Question Bank$", "Escape"}},
    });
}

// The web pages ask first, then go to the opener (SetUp), which records
// each address.
TEST_F(MenuWalkOnX, HelpMenu) {
    walk({
        {"Help > About", {"alt+h", "a"}, "^About", {"Return"}, {"Escape"}},
        {"Help > Contents", {"alt+h", "c"}, "Help", {"Escape"}, {"Escape"}},
        {"Help > Index", {"alt+h", "i"}, "Help", {"Escape"}, {"Escape"}},
        {"Help > Search for Help On", {"alt+h", "s"}, "Help", {"Escape"}, {"Escape"}},
        // Its default button starts the assistant for a test, which is cancelled.
        {"Help > Quick Start",
         {"alt+h", "q"},
         "^Quizwright Quick Start$",
         {"Return", "?^Quick Start: Create a Test", "Escape"},
         {"Escape"}},
        {"Help > Web > Home Page", {"alt+h", "w", "h"}, "^Quizwright$", {"Return"}, {"Escape"}},
        {"Help > Web > Technical Support", {"alt+h", "w", "t"}, "^Quizwright$", {"Return"}, {"Escape"}},
        {"Help > Web > Frequently Asked Questions", {"alt+h", "w", "f"}, "^Quizwright$", {"Return"}, {"Escape"}},
    });
    // Only the three answered with OK reached the opener.
    const auto opened = [&] {
        const std::string text = qwtest::readFile(dir_.file("opened"));
        return std::count(text.begin(), text.end(), '\n');
    };
    EXPECT_TRUE(x_.waitUntil([&] { return opened() == 3; }, 10)) << qwtest::readFile(dir_.file("opened"));
}

// A bank of its own, whose chapter holds a Matching Question (its eighth)
// and two figures: Question > Matching Layout > Customize... acts on the
// one in the question editor, the figure editor's Go To Figure needs the
// other.  Cancel changes nothing, OK what was typed.
class MatchingAndFiguresWalkOnX : public WalkOnX {
protected:
    void SetUp() override {
        WalkOnX::SetUp();
        if (HasFatalFailure()) return;
        qwtest::filledBank(dir_.file("bank"), 1, 8, 3, 2);
        ASSERT_NO_FATAL_FAILURE(startProgram({dir_.file("bank.1")}));
    }
    // The figure editor's label and title of the figure shown.
    std::string figureShown(const std::string& name) const {
        const std::string path = dir_.file(name + ".png");
        x_.screenshot(path, 0, 555, 240, 35);
        return path;
    }
};

TEST_F(MatchingAndFiguresWalkOnX, CustomizeAndGoToFigure) {
    // The question editor on the Matching Question.
    x_.keys({"alt+w", "q", "ctrl+g", "8", "Return"});
    ASSERT_TRUE(x_.waitForNoWindow("^Go To Question$"));
    // Layout 1's left margin (the field with the caret) typed, then
    // cancelled; its first column typed and stored.
    walk({{"Question > Matching Layout > Customize",
           {"alt+q", "l", "c"},
           "^Custom Matching Layouts$",
           {"Tab", "ctrl+a", "=2.5", "Return"},
           {"ctrl+a", "=2", "Escape"}}});

    // The figure editor (on the chapter's figure b) told to show figure a.
    x_.keys({"alt+w", "f"});
    const std::string first = figureShown("first");
    const Command goTo{"Question > Go To Figure", {"ctrl+g"}, "^Go To Figure$", {"=a", "Return"}, {"=a", "Escape"}};
    ASSERT_NO_FATAL_FAILURE(answer(goTo, false));
    EXPECT_EQ(qwtest::XSession::differingPixels(first, figureShown("cancelled")), 0) << "Cancel changed the figure";
    ASSERT_NO_FATAL_FAILURE(answer(goTo, true));
    EXPECT_GT(qwtest::XSession::differingPixels(first, figureShown("gone")), 100) << "OK kept the figure";

    x_.endProgram();
    const qwtest::ProcessResult header = qwtest::runQwtool({"bank", "header", dir_.file("bank")});
    EXPECT_TRUE(qwtest::hasLine(header.out, "682 customMatchingLayouts[0] 1250"));
    EXPECT_TRUE(qwtest::hasLine(header.out, "686 customMatchingLayouts[2] 2500"));
}

}  // namespace
