// qwtool question edit: scripts of a user's actions on the editing page of
// a sample bank, and what they print and store.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/QWbitMap.h"
#include "content/QWgraphicView.h"
#include "content/QWVellumView.h"
#include "content/QWquestion.h"
#include "platform/gui/GkBitmaps.h"
#include "platform/gui/GkLive.h"
#include "richtext/display/vlSelection.h"
#include "richtext/display/vlTable.h"
#include "tests/content/QWeditPageFixture.h"
#include "tests/support/QWtestSupport.h"
#include "tools/qwtool/pageScript.h"

namespace {

// Fixture that runs the tool's question edit command on a sample bank made by the same tool. A
// call of edit writes the script to a file, passes its path and returns the exit code and outputs,
// from which line picks what a test compares. The chapter's file is bankPath with .1 added; tests
// that open it in-process close it before they run the tool again. The members are public because
// PageScriptTest, which does not derive from this class, calls line.
class QuestionEditTool : public EditPageTest {
public:
    // The sample bank of 8 questions and a figure, made by the tool.
    void SetUp() override {
        EditPageTest::SetUp();
        bankPath = dir.file("b");
        ASSERT_EQ(qwtest::runQwtool({"bank", "create", bankPath}).exitCode, 0);
        auto fill = qwtest::runQwtool({"bank", "fill", bankPath, "--chapters", "1", "--questions", "8", "--figures", "1"});
        ASSERT_EQ(fill.exitCode, 0) << fill.err;
    }
    // The number names a question, or a figure when the flag is set. The script file is written
    // over at each call.
    qwtest::ProcessResult edit(const std::string& script, const std::string& number = "1", bool figure = false) {
        const std::string scriptPath = dir.file("script");
        qwtest::writeFile(scriptPath, script);
        std::vector<std::string> args = {"question", "edit", bankPath, "1", number, scriptPath};
        if (figure) args.push_back("--figure");
        return qwtest::runQwtool(args);
    }
    // The line of the output that starts with the prefix ("" when none).
    static std::string line(const std::string& out, const std::string& prefix) {
        size_t at = out.find(prefix);
        if (at == std::string::npos) return "";
        // For a last line without a newline, find gives npos and substr cuts the huge count to the
        // rest of the string.
        return out.substr(at, out.find('\n', at) - at);
    }
    std::string bankPath;
};

// The same scripts run in-process on a page of the fixture's bank: what they
// print.
class PageScriptTest : public EditPageTest {
public:
    void SetUp() override {
        EditPageTest::SetUp();
        fillBank(8, 1);
        useMenuBar();
    }
    // Opens the item anew, then parses the whole script before running a step. The target holds
    // bare pointers to the fixture's page, window and menu bar, so it is built after open. A
    // failed step is reported by its verb, and the steps after it still run.
    std::string run(const std::string& script, int number, QWeditPage::ItemKind kind = QWeditPage::ItemKind::Question) {
        open(number, kind);
        std::vector<PageStep> steps;
        std::string error, out;
        EXPECT_TRUE(parsePageScript(script, &steps, &error)) << error;
        PageScriptTarget target{page.get(), window.get(), menuBar.get()};
        for (const PageStep& step : steps) EXPECT_EQ(runPageStep(target, step, out), 0) << step.verb;
        return out;
    }
    static std::string line(const std::string& out, const std::string& prefix) {
        return QuestionEditTool::line(out, prefix);
    }
};

// A new question (20, of the bank's default type, multiple choice) has an
// empty stem with the caret in it.
TEST_F(PageScriptTest, TypingDeletingUndoRedoAndTheClipboard) {
    struct Case {
        const char* script;
        const char* stem;
        const char* current;
    };
    // An escape such as \r becomes one character, so Hello\r\tx puts the caret at 5 + 3 = 8. Undo
    // is a toggle: a second one brings the text back. In the cut and paste case abc becomes a,
    // pasting in front gives bca, and undo returns to a with the caret at 0. With selectall on,
    // typing and arrow keys leave the text alone.
    const Case cases[] = {
        {"type Hello\n", "\"Hello\"", "current 0 0 selection 5 5"},
        {"type Hello\\r\\tx\n", "\"Hello\\r\\tx\"", "current 0 0 selection 8 8"},
        {"type Hello\nkey BACK\nkey BACK\n", "\"Hel\"", "current 0 0 selection 3 3"},
        {"type Hello\nkey BACK\nundo\n", "\"Hello\"", "current 0 0 selection 5 5"},
        {"type Hello\nundo\n", "\"\"", "current 0 0 selection 0 0"},
        {"type Hello\nundo\nundo\n", "\"Hello\"", "current 0 0 selection 5 5"},
        {"type Hello world\nkey HOME\nkey DELETE\n", "\"ello world\"", "current 0 0 selection 0 0"},
        {"type one two\nkey ctrl+LEFT\nkey shift+ctrl+RIGHT\n", "\"one two\"", "current 0 0 selection 4 7"},
        {"type abc\nselect 0 3\ncopy\nkey END\npaste\n", "\"abcabc\"", "current 0 0 selection 6 6"},
        {"type abc\nselect 1 3\ncut\n", "\"a\"", "current 0 0 selection 1 1"},
        {"type abc\nselect 1 3\ncut\nkey HOME\npaste\nundo\n", "\"a\"", "current 0 0 selection 0 0"},
        {"type abc\nselectall on\ntype x\nkey LEFT\n", "\"abc\"", "current 0 0 selection 0 3 whole"},
        {"key BACK\n", "\"\"", "current 0 0 selection 0 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        const std::string out = run(std::string(c.script) + "show\n", 20);
        EXPECT_EQ(line(out, "item 0 0 "), std::string("item 0 0 text ") + c.stem);
        EXPECT_EQ(line(out, "current "), c.current);
    }
}

TEST_F(PageScriptTest, FormatsAndTheirCheckMarks) {
    struct Case {
        const char* script;
        const char* style;
        const char* size;
        const char* align;
    };
    // Superscript and subscript replace each other, 6 giving way to 7, while bold and italic add
    // up. Size 18 on abcd, then 9 on bcd, reads as mixed once all four are selected again. In
    // whole-item selection the style and align lines carry no value; the last case leaves that
    // mode and finds the bold was applied.
    const Case cases[] = {
        {"", "style 0", "size 12", "align 0"},
        {"style bold\n", "style 1", "size 12", "align 0"},
        {"style bold\nstyle italic\n", "style 1 2", "size 12", "align 0"},
        {"style underline\n", "style 3.0", "size 12", "align 0"},
        {"style superscript\n", "style 6", "size 12", "align 0"},
        {"style superscript\nstyle subscript\n", "style 7", "size 12", "align 0"},
        {"style bold\nstyle plain\n", "style 0", "size 12", "align 0"},
        {"size 18\n", "style 0", "size 18", "align 0"},
        {"size 18\nselect 1 4\nsize 9\nselect 0 4\n", "style 0", "size mixed", "align 0"},
        {"align 2\n", "style 0", "size 12", "align 2"},
        {"style bold\nundo\n", "style 0", "size 12", "align 0"},
        {"selectall on\nstyle bold\n", "style", "size 12", "align -"},
        {"selectall on\nstyle bold\nselectall off\nselect 0 4\n", "style 1", "size 12", "align 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        const std::string out = run(std::string("type abcd\nselect 0 4\n") + c.script + "menus\n", 20);
        // No trailing blank in this prefix, because whole-item selection prints the bare word
        // style.
        EXPECT_EQ(line(out, "style"), c.style);
        EXPECT_EQ(line(out, "size "), c.size);
        EXPECT_EQ(line(out, "align "), c.align);
        if (std::string(c.align) == "align -") {
            EXPECT_EQ(line(out, "font "), "font -") << "nothing checked in whole-item selection";
        }
    }
}

// The end 9999 lies past the text, so the selection takes all of it. Delete empties the item,
// Backspace removes it, and the picture becomes item 0.
TEST_F(PageScriptTest, BackspaceRemovesAnEmptyItemOnlyBesideAnother) {
    // The figure's text, emptied, goes with Backspace: its picture stays.
    std::string out = run("select 0 9999\nkey DELETE\nkey BACK\nshow\n", 1, QWeditPage::ItemKind::Figure);
    EXPECT_EQ(line(out, "item 0 0 ").rfind("item 0 0 picture bitmap ", 0), 0u) << out;
    EXPECT_EQ(line(out, "item 0 1 "), "");
    EXPECT_EQ(line(out, "current "), "current 0 0 zone 2");
    // A stem's only item stays.
    out = run("key BACK\nkey BACK\nshow\n", 20);
    EXPECT_EQ(line(out, "item 0 0 "), "item 0 0 text \"\"");
    EXPECT_EQ(line(out, "current "), "current 0 0 selection 0 0");
}

// Checks the offset twice, as the page shows it and as the bank stores it. The in-process page
// just supplies the picture's position, so the test relies on the tool laying out its page alike.
TEST_F(QuestionEditTool, APictureDraggedToTheLimitIsStoredWithItsOffset) {
    // Where the picture stands on the page, from the same page in-process.
    bank = std::make_unique<QWqBank>(nullptr);
    ASSERT_TRUE(bank->open(bankPath + ".1", QWbankOpen::Quiet));
    ASSERT_TRUE(bank->loadChapterList());
    bank->readChapter(0);
    open(1, QWeditPage::ItemKind::Figure);
    QWgraphicView* picture = pictureView(0, 1);
    ASSERT_NE(picture, nullptr);
    const GkRectangle frame = gk::frame(*picture);
    // The page works on the bank, so it goes first; the bank is closed before the tool opens the
    // file.
    page.reset();
    bank->close();
    bank.reset();

    // A 50-pixel-wide picture replaces it and is dragged until only 4
    // pixels of it stay inside its element.
    QWbitMap replacement(50, 30, GkBitDepth::Screen);
    qwtest::writeFile(dir.file("pic.bmp"), replacement.bmpImage());
    const int x = frame.left + 2, y = frame.top + 2;
    // Moving by 4 - 50 = -46 leaves 50 - 46 = 4 pixels inside, hence the offset of -46 below.
    const int to = x + 4 - 50;
    // The click selects the old picture so that paste replaces it. The drag starts at the same
    // point, 2 pixels in from the corner, and keeps y, so the move is purely sideways.
    const std::string script = "click " + std::to_string(x) + " " + std::to_string(y) + "\nclip " +
                               dir.file("pic.bmp") + "\npaste\ndrag " + std::to_string(x) + " " + std::to_string(y) +
                               " " + std::to_string(to) + " " + std::to_string(y) + "\nshow\nsave\n";
    auto r = edit(script, "1", true);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(line(r.out, "item 0 1 "), "item 0 1 picture bitmap 50 30 align 3 offset -46");
    EXPECT_EQ(line(r.out, "stored"), "stored");
    auto pieces = qwtest::runQwtool({"bank", "pieces", bankPath, "1", "1", "--figure"});
    ASSERT_EQ(pieces.exitCode, 0) << pieces.err;
    EXPECT_NE(pieces.out.find("piece 1 kind 3 element 0 alignment 3 offset -46"), std::string::npos) << pieces.out;
}

TEST_F(QuestionEditTool, ATableWithIndentsARowAndAColumnFormatSavesAndReloadsTheSame) {
    // Makes 3 rows and 3 columns with indents 20 and 10, fills two cells and adds a row. The
    // column format lands on the second column, where typing left the caret.
    auto r = edit("key END\ntype \\r\ntable 3 3 20 10\ntype a\\tb\nrow after\ncolformat 120 0x11111111 FF0000\n"
                  "show\nsave\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(line(r.out, "stored"), "stored");
    const std::string stem = line(r.out, "item 0 0 ");
    // A tab parts two cells and a return ends a row, so three empty cells are two tabs and a
    // return. The first row holds a, b and an empty cell; three empty rows follow.
    EXPECT_NE(stem.find("\\ra\\tb\\t\\r\\t\\t\\r\\t\\t\\r\\t\\t\\r"), std::string::npos) << stem;

    // Read back on a page: the text, the rows, the indents and the column.
    bank = std::make_unique<QWqBank>(nullptr);
    ASSERT_TRUE(bank->open(bankPath + ".1", QWbankOpen::Quiet));
    ASSERT_TRUE(bank->loadChapterList());
    bank->readChapter(0);
    open(1);
    QWVellumView& v = *textView(0);
    const std::string text = this->text(0);
    const size_t cell = text.find("a\tb\t");
    ASSERT_NE(cell, std::string::npos);
    // Tab went to the next cell: "b" stands in the second column, which the
    // column format changed.
    const auto second = static_cast<int32_t>(cell + 2);
    // Equal ends make a caret, and the table queries below work from it.
    vlSetSelection(v.document(), second, second, 0, vlDrawTyping);
    ASSERT_EQ(vlGetTableColumnAt(v.document(), -1), 1);
    ASSERT_TRUE(v.inTable());
    EXPECT_EQ(vlCountTableRows(v.document(), -1), 4);
    int32_t left = 0, right = 0, width = 0, borders = 0, shading = 0;
    v.getTableIndents(left, right);
    EXPECT_EQ(left, 20);
    EXPECT_EQ(right, 10);
    v.getTableColumnFormat(width, borders, shading);
    EXPECT_EQ(width, 120);
    EXPECT_EQ(borders, 0x11111111);
    EXPECT_EQ(shading, 0x0000FF) << "red, as the program keeps colours";
    // The view v belongs to the page and must not be used from here on.
    page.reset();
    bank->close();
    bank.reset();
    auto again = edit("show\n");
    ASSERT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(line(again.out, "item 0 0 "), stem);
}

TEST_F(QuestionEditTool, SaveStoresOrNamesTheFirstRuleBrokenAndOnlySaveWrites) {
    // The whole file is compared, so a write shows even where the text stays alike.
    const std::string before = qwtest::readFile(bankPath + ".1");
    auto unsaved = edit("type changed\nkey BACK\nstyle bold\n");
    ASSERT_EQ(unsaved.exitCode, 0) << unsaved.err;
    EXPECT_EQ(qwtest::readFile(bankPath + ".1"), before) << "without save the bank stays as it was";
    // Question 20 is new and multiple choice, so a stem alone breaks the rule on choices. The
    // refused save is told in the output, and the exit code stays 0.
    auto invalid = edit("type A stem only\nsave\n", "20");
    ASSERT_EQ(invalid.exitCode, 0) << invalid.err;
    EXPECT_EQ(line(invalid.out, "invalid"),
              "invalid 155 \"Multiple Choice questions must have at least two choices.\"");
    EXPECT_EQ(qwtest::readFile(bankPath + ".1"), before) << "nothing stored";
}

TEST(QuestionEditCommand, BadLinesAndBanksExitWithAMessage) {
    qwtest::TempDir dir;
    struct Case {
        const char* script;
        const char* message;
    };
    // The script is read whole before the bank is opened.
    const Case cases[] = {
        {"show\nfly away\n", "line 2: unknown command \"fly\""},
        {"click 1\n", "line 1: bad arguments to click"},
        {"key F13\n", "line 1: bad arguments to key"},
        {"color 123456\n", "line 1: bad arguments to color"},
        {"align 4\n", "line 1: bad arguments to align"},
        {"style loud\n", "line 1: bad arguments to style"},
        {"table 3 33\n", "line 1: bad arguments to table"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        qwtest::writeFile(dir.file("script"), c.script);
        // No bank exists under this name, so getting the script's message shows the script was
        // read first.
        auto r = qwtest::runQwtool({"question", "edit", dir.file("none"), "1", "1", dir.file("script")});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    // Now the script is good and the file is no bank, so the failure comes from the bank.
    qwtest::writeFile(dir.file("damaged.1"), "not a bank at all");
    qwtest::writeFile(dir.file("script"), "show\n");
    auto r = qwtest::runQwtool({"question", "edit", dir.file("damaged"), "1", "1", dir.file("script")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_FALSE(r.err.empty());
}

TEST_F(PageScriptTest, AStepThePageCannotTakeFails) {
    // Does without run, which expects each step to succeed. The line parses, since parsing does
    // not look at the page; running it is what fails.
    open(1);
    std::vector<PageStep> steps;
    std::string error, out;
    ASSERT_TRUE(parsePageScript("row after\n", &steps, &error));
    PageScriptTarget target{page.get(), window.get(), menuBar.get()};
    EXPECT_EQ(runPageStep(target, steps[0], out), 1) << "the caret is not in a table";
}

}  // namespace
