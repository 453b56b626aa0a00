// Every menu command that opens a window, chosen on a real X server with a
// bank and a test open, each window answered once with OK (or its default)
// and once with Cancel: the program is still there after each answer.  The
// program runs sanitized with freed memory overwritten (XSession), so a
// window or menu freed under Qt's feet ends it at once.  The walk is split
// by menu so that the cases spread over the machine's cores.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "tests/xdisplay/QWxSession.h"

namespace {

using qwtest::XProgramTest;

// One command: the keys that choose it, the window it opens (a regular
// expression matching its whole title), and how that window is answered,
// with OK and with Cancel.  An answer is a list of steps: key names, "=text"
// types the text, "@x,y" clicks there, "?title" waits for another window to
// come (a question the answer raised, the next step of an assistant).
struct Command {
    const char* what;
    std::vector<std::string> choose;
    const char* window;
    std::vector<std::string> ok;
    std::vector<std::string> cancel;
};

class MenuWalkOnX : public XProgramTest {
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
        XProgramTest::SetUp();
        if (HasFatalFailure()) return;
        qwtest::copyBank(made_->file("bank"), dir_.file("bank"));
        qwtest::copyBank(made_->file("other"), dir_.file("other"));
        qwtest::writeFile(dir_.file("exam.tst"), qwtest::readFile(made_->file("exam.tst")));
        qwtest::writeFile(dir_.file("questions.txt"), qwtest::readFile(made_->file("questions.txt")));
        ASSERT_NO_FATAL_FAILURE(startProgram({dir_.file("exam.tst")}));
    }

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
        x_.keys(command.choose);
        ASSERT_TRUE(x_.waitUntil([&] { return windows(command.window) > before; }, 30))
            << command.what << how << " opened no window";
        ASSERT_NO_FATAL_FAILURE(play(ok ? command.ok : command.cancel, command));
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
TEST_F(MenuWalkOnX, EditorMenus) {
    x_.keys({"alt+w", "q"});
    walk({
        {"Question > Go To Question", {"ctrl+g"}, "^Go To Question$", {"=2", "Return"}, {"Escape"}},
        {"Table > Insert Table", {"alt+a", "i"}, "^Insert Table$", {"Return"}, {"Escape"}},
        {"Table > Table Indents", {"alt+a", "d"}, "^Table Indents$", {"Return"}, {"Escape"}},
        {"Table > Column Format", {"alt+a", "f"}, "^Column Format$", {"Return"}, {"Escape"}},
        {"Question > Delete Question", {"ctrl+d"}, "^Quizwright$", {"alt+y"}, {"Escape"}},
        {"Question > Text Colour", {"alt+q", "r"}, ".", {"Return"}, {"Escape"}},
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

TEST_F(MenuWalkOnX, HelpMenu) {
    walk({
        {"Help > About", {"alt+h", "a"}, "^About", {"Return"}, {"Escape"}},
        {"Help > Contents", {"alt+h", "c"}, "Help", {"Escape"}, {"Escape"}},
        {"Help > Quick Start", {"alt+h", "q"}, "^Quizwright Quick Start$", {"Return"}, {"Escape"}},
    });
}

}  // namespace
