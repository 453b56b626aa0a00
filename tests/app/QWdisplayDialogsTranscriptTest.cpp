// Display Options, Paragraph and Scale Picture as a user drives them from
// the menus, each change read back from the bank, the editors or the
// printed page.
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

// The left edge, in points, of the first word of the printed page.
double firstWordLeft(const std::string& pdf) {
    const qwtest::ProcessResult r = qwtest::runProcess({"/usr/bin/pdftotext", "-bbox", pdf, "-"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The question's number comes first, then its text.
    size_t at = r.out.find("<word xMin=\"");
    if (at != std::string::npos) at = r.out.find("<word xMin=\"", at + 1);
    return at == std::string::npos ? -1 : std::atof(r.out.c_str() + at + 12);
}

class DisplayDialogs : public ::testing::Test {
protected:
    // One chapter of five questions and one figure.
    static void SetUpTestSuite() {
        made_ = qwtest::sharedFixture("display", [](const qwtest::Folder& made) {
            const std::string bank = made.file("disp");
            ok({"bank", "create", bank, "Display"});
            ok({"bank", "fill", bank, "--chapters", "1", "--questions", "5", "--figures", "1", "--seed", "3"});
        });
    }
    static void TearDownTestSuite() { made_.reset(); }

    static void ok(const std::vector<std::string>& args) {
        const qwtest::ProcessResult r = qwtest::runQwtool(args);
        ASSERT_EQ(r.exitCode, 0) << r.err;
    }

    // A copy of the bank; with a test of its own when asked, holding every
    // question in sections by type.
    std::string copy(bool withTest = false) {
        const std::string bank = dir_.file("disp" + std::to_string(++copies_));
        qwtest::copyBank(made_->file("disp"), bank);
        if (withTest) {
            ok({"test", "create", bank, bank + ".1"});
            ok({"test", "select", bank + ".tst", "1", "--all"});
            ok({"test", "sections", bank + ".tst", "--by-type"});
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

// Unchecking only the status bar hides it and keeps the tool bar; light
// grey as the highlight turns the other sections dark grey, in the grid
// too.  The header keeps each change.
TEST_F(DisplayDialogs, HighlightColourAndBars) {
    const std::string bank = copy();
    const qwtest::ProcessResult r = app(bank + ".1",
                                        "bars\nmenu Edit/Display Options...\nfields\n"
                                        "click showStatusBarCkBox\nclick okButton\nbars\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(hasLine(r.out, "bars toolbar shown statusbar shown highlight FFFFC0 other -")) << r.out;
    EXPECT_TRUE(hasLine(r.out, "field showToolBarCkBox check 1 \"Show the tool bar\"")) << r.out;
    EXPECT_TRUE(hasLine(r.out, "field showStatusBarCkBox check 1 \"Show the status bar\"")) << r.out;
    EXPECT_TRUE(hasLine(r.out, "bars toolbar shown statusbar hidden highlight FFFFC0 other -")) << r.out;
    const std::string header = qwtest::runQwtool({"bank", "header", bank}).out;
    for (const char* line : {"774 highlightColor 0xC0FFFF", "778 showToolBar 1", "779 showStatusBar 0"})
        EXPECT_TRUE(hasLine(header, line)) << line << "\n" << header;

    // With the test open the other sections' questions are dark grey.
    const std::string withTest = copy(true);
    const qwtest::ProcessResult t = app(withTest + ".tst",
                                        "open grid\nmenu Edit/Display Options...\nclick chapHiliteButton\n"
                                        "color C0C0C0\nclick okButton\nbars\ngrid\n");
    ASSERT_EQ(t.exitCode, 0) << t.err;
    EXPECT_TRUE(hasLine(t.out, "chooser color")) << t.out;
    EXPECT_TRUE(hasLine(t.out, "bars toolbar shown statusbar shown highlight C0C0C0 other 808080")) << t.out;
    EXPECT_TRUE(hasLine(qwtest::runQwtool({"bank", "header", withTest}).out, "774 highlightColor 0xC0C0C0"));
    const std::vector<std::string> tiles = linesStarting(t.out, "tile ");
    int current = 0, other = 0;
    for (const std::string& tile : tiles) {
        if (tile.find(" question ") == std::string::npos) continue;
        current += tile.find(" C0C0C0") != std::string::npos;
        other += tile.find(" 808080") != std::string::npos;
    }
    EXPECT_GT(current, 0) << t.out;
    EXPECT_GT(other, 0) << t.out;
    EXPECT_EQ(current + other, 5) << t.out;
}

// The same colour, or Cancel, leaves the bank's header as it was.
TEST_F(DisplayDialogs, NothingChangedWritesNothing) {
    const std::string bank = copy();
    const std::string before = dump(bank);
    const qwtest::ProcessResult r = app(bank + ".1",
                                        "menu Edit/Display Options...\nclick chapHiliteButton\ncolor FFFFC0\n"
                                        "click okButton\n"
                                        "menu Edit/Display Options...\nclick chapHiliteButton\ncolor C0C0C0\n"
                                        "click showToolBarCkBox\nclick cancelButton\nbars\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(hasLine(r.out, "bars toolbar shown statusbar shown highlight FFFFC0 other -")) << r.out;
    EXPECT_EQ(linesStarting(r.out, "outcome "), (std::vector<std::string>{"outcome 1", "outcome 0"})) << r.out;
    const std::string after = dump(bank);
    EXPECT_TRUE(after.find("highlight 0xC0FFFF, tool bar 1, status bar 1") != std::string::npos) << after;
}

// Indents are typed in inches: the first line may go as far left as the
// left indent allows; spacing is 0-72 points.  OK without a change leaves no
// undo record.
TEST_F(DisplayDialogs, ParagraphChecksItsFieldsAndChangesOnlyWhatChanged) {
    const std::string bank = copy();
    const qwtest::ProcessResult r = app(bank + ".1",
                                        "open question\nwait 300\n"
                                        "menu Question/Paragraph...\nclick okButton\nmenus\n"
                                        "menu Question/Paragraph...\nfields\n"
                                        "set parLeftEL 0.25\nset parFirstEL -0.5\nclick okButton\nanswer ok\n"
                                        "set parBeforeEL 73\nset parLeftEL 0.5\nclick okButton\nanswer ok\nfields\n"
                                        "set parBeforeEL 0\nclick exactSpacingRadioBtn\nset lineSpacingEL 14\n"
                                        "click okButton\nshow\nmenus\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::vector<std::string> undo = linesStarting(r.out, "Edit/");
    ASSERT_GE(undo.size(), 2u) << r.out;
    EXPECT_EQ(undo.front(), "Edit/Can't Undo grey") << r.out;
    EXPECT_TRUE(hasLine(r.out, "field parLeftEL edit \"0.0\" sel 3 3 focus")) << r.out;
    EXPECT_TRUE(hasLine(r.out, "field singleSpacingRadioBtn radio 1 \"Single\"")) << r.out;
    EXPECT_TRUE(hasLine(r.out, "message 256 \"\\\"-0.5\\\" is not valid, values allowed are -0.25 to 3.0.\"")) << r.out;
    EXPECT_TRUE(hasLine(r.out, "message 256 \"\\\"73\\\" is not valid, values allowed are 0 to 72.\"")) << r.out;
    EXPECT_TRUE(hasLine(r.out, "field parBeforeEL edit \"73\" sel 0 2 focus")) << r.out;
    EXPECT_TRUE(hasLine(r.out, "paragraph -48 48 0 0 0 3 14")) << r.out;
    EXPECT_TRUE(hasLine(r.out, "Edit/Undo Format enabled")) << r.out;
}

// Two paragraphs of different indents keep them when only the space after
// is set for both.
TEST_F(DisplayDialogs, ParagraphsKeepWhatTheyDoNotShare) {
    const std::string bank = copy();
    const qwtest::ProcessResult r = app(bank + ".1",
                                        "open question\nwait 300\nkey END\ntype \\rSecond\n"
                                        "paragraph 0 48 0 0 0 0 0\nselect 0 9999\n"
                                        "menu Question/Paragraph...\nfields\nset parAfterEL 6\nclick okButton\n"
                                        "select 0 0\nshow\nkey ctrl+END\nshow\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(hasLine(r.out, "field parLeftEL edit \"0.0\" sel 3 3 focus")) << r.out;
    const std::vector<std::string> formats = linesStarting(r.out, "paragraph ");
    EXPECT_EQ(formats, (std::vector<std::string>{"paragraph 0 0 0 0 6 0 0", "paragraph 0 48 0 0 6 0 0"})) << r.out;
}

// A left indent of half an inch moves the printed question 36 points right.
TEST_F(DisplayDialogs, AnIndentIsStoredAndPrinted) {
    const std::string bank = copy();
    const std::string before = dir_.file("before.pdf"), after = dir_.file("after.pdf");
    ASSERT_EQ(qwtest::runQwtool({"question", "show", bank, "1", "1", before}).exitCode, 0);
    const qwtest::ProcessResult r =
        app(bank + ".1", "open question\nwait 300\nmenu Question/Paragraph...\nset parLeftEL 0.5\nclick okButton\n"
                         "button 2\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ASSERT_EQ(qwtest::runQwtool({"question", "show", bank, "1", "1", after}).exitCode, 0);
    EXPECT_DOUBLE_EQ(firstWordLeft(after) - firstWordLeft(before), 36.0);
}

// Percentages with one decimal from 10.0 to 800.0; the scales are stored in
// thousandths, and set (the item changed) even when they are the same.
TEST_F(DisplayDialogs, ScalePictureTakesOneDecimal) {
    const std::string bank = copy(), picture = dir_.file("pic.bmp");
    qwtest::writeFile(picture, QWbitMap(40, 20, GkBitDepth::Screen).bmpImage());
    const qwtest::ProcessResult r = app(bank + ".1",
                                        "open figure\nwait 300\nclick 40 50\nclip " + picture + "\npaste\n"
                                        "menu Question/Scale Picture...\nfields\n"
                                        "set WeditLine 12.55\nclick okButton\nanswer ok\nfields\n"
                                        "set WeditLine 9.9\nclick okButton\nanswer ok\n"
                                        "set WeditLine 800.1\nclick okButton\nanswer ok\n"
                                        "set WeditLine 12.5\nset HeditLine 12.5\nclick okButton\nshow\nbutton 2\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(hasLine(r.out, "field WeditLine edit \"100.0\" sel 5 5 focus")) << r.out;
    for (const char* typed : {"12.55", "9.9", "800.1"})
        EXPECT_TRUE(hasLine(r.out, std::string("message 256 \"\\\"") + typed +
                                       "\\\" is not valid, values allowed are 10.0 to 800.0.\""))
            << typed << "\n" << r.out;
    EXPECT_TRUE(hasLine(r.out, "field WeditLine edit \"12.55\" sel 0 5 focus")) << r.out;
    EXPECT_TRUE(hasLine(r.out, "item 0 1 picture bitmap 5 2 align 0 offset 0 scale 125 125")) << r.out;
    const std::string pieces = qwtest::runQwtool({"bank", "pieces", bank, "1", "1", "--figure"}).out;
    EXPECT_TRUE(pieces.find("kind 3 element 0 alignment 0 offset 0 scale 125 125") != std::string::npos) << pieces;

    const std::string same = copy();
    const qwtest::ProcessResult u = app(same + ".1", "open figure\nwait 300\nclick 40 50\nshow\n"
                                                     "menu Question/Scale Picture...\nclick okButton\nshow\n");
    ASSERT_EQ(u.exitCode, 0) << u.err;
    EXPECT_EQ(linesStarting(u.out, "editor "),
              (std::vector<std::string>{"editor figure item 1 chapter 1 modified 0",
                                        "editor figure item 1 chapter 1 modified 1"}))
        << u.out;
}

}  // namespace
