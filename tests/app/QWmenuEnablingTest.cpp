// Menu enabling as the user meets it: `qwtool app`'s `menus` in each state
// of the program gives exactly the items that can act then, the shortcut of
// a grey item does nothing, and the Test, Selection and Table commands act
// on what the menus show.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/QWtestSupport.h"

namespace {

// The enabled entries of a `menus` listing, the Font menu's faces (the
// machine's) and the Help menu (the same in every state) left out.
std::vector<std::string> enabledEntries(const std::string& out) {
    std::vector<std::string> found;
    std::istringstream in(out);
    for (std::string l; std::getline(in, l);) {
        // The suffix stays on the line that is returned, so "enabled" and "enabled checked" count
        // as two different entries and a wrong check mark fails a comparison. The size test asks
        // for some text in front of the eight characters of " enabled".
        const bool enabled = l.size() > 8 && (l.ends_with(" enabled") || l.ends_with(" enabled checked"));
        // The slash after Font matters: "Question/Font enabled", the submenu itself, is kept, and
        // so is "Question/Font/Font... enabled", while any other entry below Question/Font/ counts
        // as a face and is dropped.
        const bool face = l.rfind("Question/Font/", 0) == 0 && l.rfind("Question/Font/Font...", 0) != 0;
        if (enabled && !face && l.rfind("Help/", 0) != 0) found.push_back(l);
    }
    return found;
}

using qwtest::linesStarting;

// Runs scripts through the program on files of the test's own. The banks are made once for the
// suite, and SetUp copies them into a new temporary directory for each test, so a case may change
// its files without the next one seeing it.
class MenuTranscript : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        made_ = qwtest::sharedFixture("menus", [](const qwtest::Folder& made) {
            // Runs one qwtool command and expects it to succeed. A fatal assertion has to sit in a
            // function that returns void, which this lambda does.
            auto ok = [](const std::vector<std::string>& args) {
                const qwtest::ProcessResult r = qwtest::runQwtool(args);
                ASSERT_EQ(r.exitCode, 0) << r.err;
            };
            // The three banks stand for three stages of filling: b has chapters with questions and
            // figures, empty has no chapter, and one has a chapter without questions. Expected
            // values further down rest on these arguments: three questions make "Select All" give
            // 1 2 3, and the sections by type depend on which question types the fill produces, so
            // a change of seed or counts may need new expectations there.
            ok({"bank", "create", made.file("b"), "Filled"});
            ok({"bank", "fill", made.file("b"), "--chapters", "2", "--questions", "3", "--figures", "1", "--seed", "9"});
            ok({"bank", "create", made.file("empty"), "Empty"});
            ok({"bank", "create", made.file("one"), "One"});
            ok({"bank", "fill", made.file("one"), "--chapters", "1", "--questions", "0"});
        });
    }
    // The folder is released here, at the end of the suite, and not left to the destruction of
    // statics when the process exits.
    static void TearDownTestSuite() { made_.reset(); }

    void SetUp() override {
        // The test file is made after the banks are copied, because it is created on this
        // directory's own copy of b.
        for (const char* name : {"b", "empty", "one"}) qwtest::copyBank(made_->file(name), dir_.file(name));
        freshTest();
    }

    // A new test on the filled bank, in place of the one a case changed.
    void freshTest() {
        // The result is ignored because SetUp also comes this way, when there is no t.tst yet. The
        // create command is given the name without its extension, while the file it leaves is
        // t.tst.
        std::remove(dir_.file("t.tst").c_str());
        const qwtest::ProcessResult r = qwtest::runQwtool({"test", "create", dir_.file("t"), dir_.file("b")});
        ASSERT_EQ(r.exitCode, 0) << r.err;
    }

    // Runs the script on the file of the directory (none: no bank open, and
    // no start-up chooser).
    qwtest::ProcessResult app(const std::string& script, const std::string& file = "") {
        // An empty file name adds no argument at all, which is how the state without a bank is
        // reached. The counter gives each run in a test its own script file: script1, script2 and
        // so on.
        std::vector<std::string> args;
        if (!file.empty()) args.push_back(dir_.file(file));
        return qwtest::runAppScript(dir_.file("script" + std::to_string(++scripts_)), script, args);
    }

    // Optional so that it can be filled in SetUpTestSuite and emptied in TearDownTestSuite; static
    // because those two run without a fixture object. The two members below start afresh with each
    // test.
    static inline std::optional<qwtest::Folder> made_;
    qwtest::TempDir dir_;
    int scripts_ = 0;
};

// A state's enabled items are told by how they differ from those of an
// earlier state: the items it adds, and those it greys (or shows without
// their check mark).
struct EnablingCase {
    // The key by which expectedItems finds a state and by which other states refer to it in from,
    // so it has to be unique in kStates.
    const char* name;
    // Relative to the test's directory; empty runs the program with no file.
    const char* file;
    // Run before the closing "menus" command, which is appended directly, so a script that isn't
    // empty must end with a newline.
    const char* script;
    const char* from;  // the state it differs from; none for the first
    // Full listing lines, suffix included. An item that merely loses its check mark therefore
    // appears twice: "Question/Size/12 enabled checked" in fewer and "Question/Size/12 enabled" in
    // more, as in WholeQuestion.
    std::vector<std::string> more;
    std::vector<std::string> fewer;
};

using Items = std::vector<std::string>;

// What an open bank with chapters enables (and NoBank's Open Test... not).
const Items kBankOpen = {
    "File/Close Question Bank enabled",
    "File/Import Text... enabled",
    "File/Print Setup... enabled",
    "Edit/Question Layout enabled",
    "Edit/Question Layout/General Layout... enabled",
    "Edit/Question Layout/True or False... enabled",
    "Edit/Question Layout/Multiple Choice... enabled",
    "Edit/Question Layout/Matching and Identification... enabled",
    "Edit/Question Layout/Matching Question... enabled",
    "Edit/Key Words... enabled",
    "Edit/Difficulty Levels... enabled",
    "Edit/Question Bank Information... enabled",
    "Edit/Display Options... enabled",
    "Chapter/New Chapter... enabled",
    "Chapter/Import Chapters... enabled",
    "Window/Table of Contents enabled",
    "Window/Arrange Windows enabled",
    "Window/Save Window Arrangement enabled",
    "Window/Cascade enabled",
    "Window/Tile enabled",
    "Window/Arrange Icons enabled",
};

// The question editor with the caret in plain text (12-point, left-aligned).
const Items kTextEditing = {
    "Edit/Select All enabled",
    "Question/Essay enabled checked",
    "Question/Short Answer enabled",
    "Question/Fill in Blank enabled",
    "Question/Matching enabled",
    "Question/Identification enabled",
    "Question/Font enabled",
    "Question/Font/Font... enabled",
    "Question/Size enabled",
    "Question/Size/9 enabled",
    "Question/Size/10 enabled",
    "Question/Size/12 enabled checked",
    "Question/Size/14 enabled",
    "Question/Size/18 enabled",
    "Question/Size/24 enabled",
    "Question/Size/Larger enabled",
    "Question/Size/Smaller enabled",
    "Question/Style enabled",
    "Question/Style/Plain Text enabled checked",
    "Question/Style/Bold enabled",
    "Question/Style/Italic enabled",
    "Question/Style/Underline enabled",
    "Question/Style/Underline/Underline enabled",
    "Question/Style/Underline/Underline Spaces Too enabled",
    "Question/Style/Underline/Words Only enabled",
    "Question/Style/Underline/Double enabled",
    "Question/Style/Underline/Dotted enabled",
    "Question/Style/Hidden enabled",
    "Question/Style/Strikeout enabled",
    "Question/Style/Superscript enabled",
    "Question/Style/Subscript enabled",
    "Question/Style/Small Caps enabled",
    "Question/Style/All Caps enabled",
    "Question/Style/Outline enabled",
    "Question/Alignment enabled",
    "Question/Alignment/Left enabled checked",
    "Question/Alignment/Center enabled",
    "Question/Alignment/Right enabled",
    "Question/Alignment/Justify enabled",
    "Question/Text Color... enabled",
    "Question/Paragraph... enabled",
    "Question/Scale Picture... enabled",
    "Question/Go To Question... enabled",
    "Question/Delete Question... enabled",
    "Table/Insert Table... enabled",
    "Table/Show Borders enabled",
};

// The states form a tree rooted at NoBank. One line runs through NoChapters, EmptyChapter and
// Questions to TestOpen and TestChangedWithSelections; the editor states branch off at Questions.
// NoBank has 4 items, NoChapters 4 - 1 + 21 = 24, EmptyChapter 29, Questions 35 and TestOpen 48. A
// change to one state's lists thus reaches the states that build on it. "File/Open Test..." shows
// this: NoChapters greys it, EmptyChapter inherits that, and Questions adds it back. The shared
// lists are copied in during initialization, so they must be defined above this table.
const EnablingCase kStates[] = {
    {"NoBank", "", "", nullptr,
     {
      "File/New Question Bank... enabled",
      "File/Open Question Bank... enabled",
      "File/Open Test... enabled",
      "File/Exit enabled",
     }, {}},
    {"NoChapters", "empty.1", "", "NoBank", kBankOpen, {"File/Open Test... enabled"}},
    {"EmptyChapter", "one.1", "", "NoChapters",
     {
      "Chapter/Modify Chapter... enabled",
      "Chapter/Delete Chapter... enabled",
      "Window/Edit Questions enabled",
      "Window/Edit Figures enabled",
      "Window/Select Questions enabled",
     }, {}},
    {"Questions", "b.1", "", "EmptyChapter",
     {
      "File/New Test... enabled",
      "File/New Test from Template... enabled",
      "File/Open Test... enabled",
      "File/Print Question Bank... enabled",
      "Chapter/Next Chapter enabled",
      "Chapter/Renumber Questions... enabled",
     }, {}},
    {"TestOpen", "t.tst", "", "Questions",
     {
      "File/Close Test enabled",
      "Test/Create Section... enabled",
      "Test/Modify Section... enabled",
      "Test/Page Header 1 enabled",
      "Test/Page Header 2 enabled",
      "Test/Section Header enabled",
      "Test/Student Answer Sheet Header enabled",
      "Test/Section 1 enabled checked",
      "Selection/Select Odd Questions enabled",
      "Selection/Select Even Questions enabled",
      "Selection/Select All Questions enabled",
      "Selection/Auto Select... enabled",
      "Selection/Unselect enabled",
     }, {}},
    {"TestChangedWithSelections", "t.tst", "menu Selection/Select All Questions\n", "TestOpen",
     {
      "File/Save Test enabled",
      "File/Print Test... enabled",
      "File/Test to Disk... enabled",
      "File/Test to WebCT... enabled",
      "Test/Sections by Type enabled",
      "Selection/Reorder Questions... enabled",
      "Selection/Unselect/In This Section from This Chapter enabled",
      "Selection/Unselect/From This Chapter enabled",
      "Selection/Unselect/In This Section enabled",
      "Selection/Unselect/All enabled",
     }, {}},
    {"EditorOnText", "b.1", "open question\nwait 300\n", "Questions", kTextEditing, {}},
    {"EditorOnPicture", "b.1", "open figure\nwait 300\nclick 30 35\n", "Questions",
     {
      "Edit/Cut enabled",
      "Edit/Copy enabled",
      "Edit/Clear enabled",
      "Edit/Select All enabled",
      "Question/Alignment enabled",
      "Question/Alignment/Left enabled checked",
      "Question/Alignment/Center enabled",
      "Question/Alignment/Right enabled",
      "Question/Scale Picture... enabled",
      "Question/Delete Figure... enabled",
      "Table/Show Borders enabled",
     }, {}},
    {"EditorInTable", "b.1", "open question\nwait 300\nkey END\ntype \\r\ntable 2 2\n", "EditorOnText",
     {
      "Table/Table Indents... enabled",
      "Table/Insert Row enabled",
      "Table/Delete Row enabled",
      "Table/Insert Column enabled",
      "Table/Delete Column enabled",
      "Table/Column Alignment enabled",
      "Table/Column Alignment/Left enabled",
      "Table/Column Alignment/Center enabled",
      "Table/Column Alignment/Right enabled",
      "Table/Column Alignment/Decimal enabled",
      "Table/Column Format... enabled",
     },
     {
      "Question/Alignment/Left enabled checked",
      "Question/Alignment/Center enabled",
      "Question/Alignment/Right enabled",
      "Question/Alignment/Justify enabled",
      "Question/Paragraph... enabled",
      "Question/Scale Picture... enabled",
      "Table/Insert Table... enabled",
     }},
    // The whole question is the selection: Cut and Copy act on it, and no
    // one size, style or alignment is checked.
    {"WholeQuestion", "b.1", "open question\nwait 300\nselectall on\n", "EditorOnText",
     {
      "Edit/Cut enabled",
      "Edit/Copy enabled",
      "Question/Size/12 enabled",
      "Question/Style/Plain Text enabled",
      "Question/Alignment/Left enabled",
     },
     {
      "Edit/Select All enabled",
      "Question/Size/12 enabled checked",
      "Question/Style/Plain Text enabled checked",
      "Question/Alignment/Left enabled checked",
      "Question/Scale Picture... enabled",
      "Table/Insert Table... enabled",
     }},
};

// The enabled items of the named state, from its chain of differences.
std::set<std::string> expectedItems(const std::string& name) {
    // Builds the set by recursion: first the whole set of the state named in from, then this
    // state's own differences. WholeQuestion goes back through EditorOnText, Questions,
    // EmptyChapter and NoChapters to NoBank, whose null from ends the chain. A loop among the from
    // names would never end.
    for (const EnablingCase& c : kStates) {
        if (name != c.name) continue;
        std::set<std::string> items;
        if (c.from != nullptr) items = expectedItems(c.from);
        // The table checks itself here. Erasing must remove exactly one item, so greying something
        // the earlier state didn't enable, or misspelling it, is reported instead of passing
        // silently.
        for (const std::string& item : c.fewer) EXPECT_EQ(items.erase(item), 1u) << name << " greys " << item;
        // second is false when the item was already in the set, which catches an addition that the
        // earlier state already has.
        for (const std::string& item : c.more) EXPECT_TRUE(items.insert(item).second) << name << " adds " << item;
        return items;
    }
    // A non-fatal failure is used because this function returns a value, which the fatal macros
    // don't allow.
    ADD_FAILURE() << "no state " << name;
    return {};
}

TEST_F(MenuTranscript, EachStateEnablesExactlyTheItemsThatCanAct) {
    // All states run on the same copies of the files, with no freshTest in between, so a script
    // added to the table shouldn't store changes that a later state would then meet.
    for (const EnablingCase& c : kStates) {
        SCOPED_TRACE(c.name);
        // "menus" goes last so that the listing shows the state the script has led to.
        const qwtest::ProcessResult r = app(std::string(c.script) + "menus\n", c.file);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const std::vector<std::string> enabled = enabledEntries(r.out);
        const std::set<std::string> expected = expectedItems(c.name);
        // The two differences are collected separately, so a failure prints just the items
        // concerned and not two long lists.
        Items missing, unexpected;
        for (const std::string& item : expected)
            if (std::find(enabled.begin(), enabled.end(), item) == enabled.end()) missing.push_back(item);
        for (const std::string& item : enabled)
            if (expected.count(item) == 0) unexpected.push_back(item);
        EXPECT_EQ(missing, Items{}) << "enabled items expected but not shown";
        EXPECT_EQ(unexpected, Items{}) << "items enabled that should be grey";
        // expected is a set and enabled a vector. A repeated line is found in both searches above
        // and so passes them; only the count gives it away.
        EXPECT_EQ(enabled.size(), expected.size()) << "an item listed twice";
    }
}

TEST_F(MenuTranscript, HelpIsEnabledWithoutTheSplash) {
    const qwtest::ProcessResult r = app("menus\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // enabledEntries drops the Help menu, so it is checked here. linesStarting returns grey
    // entries too, and the comparison is of whole lists, so an extra, grey or moved entry also
    // fails.
    EXPECT_EQ(linesStarting(r.out, "Help/"),
              (std::vector<std::string>{"Help/Contents enabled", "Help/Index enabled", "Help/Search for Help On... enabled",
                                        "Help/Quick Start... enabled", "Help/Quizwright on the Web enabled",
                                        "Help/Quizwright on the Web/Home Page... enabled",
                                        "Help/Quizwright on the Web/Technical Support... enabled",
                                        "Help/Quizwright on the Web/Frequently Asked Questions... enabled",
                                        "Help/About Quizwright... enabled"}));
}

// The File and Help menus wait for the splash to go: Exit alone acts.
TEST_F(MenuTranscript, WithTheSplashShowingTheFileAndHelpMenusOfferOnlyExit) {
    // app() takes no program options, and this case needs --splash, so it writes its script and
    // builds the command line itself.
    const std::string path = dir_.file("splash-script");
    qwtest::writeFile(path, "menus\n");
    const qwtest::ProcessResult r = qwtest::runQwtool({"app", "--no-welcome", "--splash", dir_.file("b.1"), path});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The filter is written out here because enabledEntries would leave out the Help lines, which
    // are half of what is being checked.
    std::vector<std::string> enabled;
    std::istringstream in(r.out);
    for (std::string l; std::getline(in, l);)
        if (l.find(" enabled") != std::string::npos && (l.rfind("File/", 0) == 0 || l.rfind("Help/", 0) == 0))
            enabled.push_back(l);
    EXPECT_EQ(enabled, std::vector<std::string>{"File/Exit enabled"});
}

// A grey item's shortcut does nothing (no print dialog without a selected
// question, no save of an unchanged test); an enabled one acts.
TEST_F(MenuTranscript, AGreyItemsShortcutDoesNothing) {
    // The first two shortcuts come while nothing is selected and the test is unchanged, so both
    // items are grey. Selecting the odd questions changes the test, and the second Ctrl+S then has
    // something to save.
    const qwtest::ProcessResult r = app(
        "shortcut Ctrl+P\nshortcut Ctrl+S\nmenu Selection/Select Odd Questions\nshortcut Ctrl+S\nmenus\n", "t.tst");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // These two searches cover the output of the whole run, so the save that does act must be
    // silent as well.
    EXPECT_EQ(r.out.find("dialog "), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("message "), std::string::npos) << r.out;
    const std::vector<std::string> file = linesStarting(r.out, "File/Save Test");
    // Grey again at the end means that the second Ctrl+S did save the change; without it the item
    // would still be enabled.
    EXPECT_EQ(file, std::vector<std::string>{"File/Save Test grey"});
    const qwtest::ProcessResult dump = qwtest::runQwtool({"test", "dump", dir_.file("t.tst")});
    ASSERT_EQ(dump.exitCode, 0) << dump.err;
    // Read back from the file by a separate process: questions 1 and 3 are the two in use.
    EXPECT_EQ(linesStarting(dump.out, "numberInUse"), std::vector<std::string>{"numberInUse 2"});
}

// One script and what it should leave in the saved test. numbers is in ascending order with single
// spaces, and empty when no selection should remain.
struct SelectionCase {
    const char* name;
    const char* script;
    const char* numbers;  // the selected question numbers of chapter 1, saved
};

// The question that "open question" shows is number 1. The toggle command therefore gives "1" when
// nothing was selected before, and "2 3" when all three were.
const SelectionCase kSelections[] = {
    {"Odd", "menu Selection/Select Odd Questions\n", "1 3"},
    {"Even", "menu Selection/Select Even Questions\n", "2"},
    {"All", "menu Selection/Select All Questions\n", "1 2 3"},
    {"DisplayedOn", "open question\nwait 300\nmenu Selection/Select or Unselect Displayed Question\n", "1"},
    {"DisplayedOff",
     "menu Selection/Select All Questions\nopen question\nwait 300\n"
     "menu Selection/Select or Unselect Displayed Question\n",
     "2 3"},
    {"UnselectChapter", "menu Selection/Select All Questions\nmenu Selection/Unselect/From This Chapter\n", ""},
    {"UnselectAll", "menu Selection/Select Odd Questions\nmenu Selection/Unselect/All\n", ""},
};

TEST_F(MenuTranscript, SelectionCommandsSelectTheCurrentChaptersQuestions) {
    for (const SelectionCase& c : kSelections) {
        SCOPED_TRACE(c.name);
        // Each case saves t.tst, so without a new test the next one would start from the
        // selections of the case before.
        freshTest();
        const qwtest::ProcessResult r = app(std::string(c.script) + "menu File/Save Test\n", "t.tst");
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const qwtest::ProcessResult dump = qwtest::runQwtool({"test", "dump", dir_.file("t.tst")});
        ASSERT_EQ(dump.exitCode, 0) << dump.err;
        // The number is what follows the last space of a line such as "selections[0].number 3";
        // lines for a selection's other fields are passed over. The chapter isn't read, but a
        // selection wrongly made in the second chapter would still show up as an extra number.
        std::vector<int> selected;
        for (const std::string& l : linesStarting(dump.out, "selections["))
            if (l.find("].number ") != std::string::npos) selected.push_back(std::stoi(l.substr(l.rfind(' ') + 1)));
        // Sorting makes the result independent of the order in which the test keeps its
        // selections.
        std::sort(selected.begin(), selected.end());
        std::string numbers;
        // The separator goes in front of every number but the first, so 1 and 3 give "1 3" and no
        // selections give an empty string.
        for (int n : selected) numbers += (numbers.empty() ? "" : " ") + std::to_string(n);
        EXPECT_EQ(numbers, c.numbers);
    }
}

// Sections by type: a test of one plain section is regrouped without a
// question; sections of a test's own are replaced only on Yes (message 81).
TEST_F(MenuTranscript, SectionsByTypeAsksBeforeReplacingWhatTheTestHas) {
    const qwtest::ProcessResult plain = app(
        "menu Selection/Select All Questions\nmenu Test/Sections by Type\nmenu File/Save Test\n", "t.tst");
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    EXPECT_EQ(plain.out.find("message 81"), std::string::npos) << plain.out;
    // The dump reads the file, so the script above has to end with Save Test for the new sections
    // to be seen here. The next run also starts from that saved file.
    const std::string sections = qwtest::runQwtool({"test", "dump", dir_.file("t.tst")}).out;
    EXPECT_EQ(linesStarting(sections, "sectionCount"), std::vector<std::string>{"sectionCount 3"});

    // The sections the test has now are its own: No keeps them, and Yes
    // regroups them again.
    const qwtest::ProcessResult no = app("menu Test/Sections by Type\nanswer no\nmenu Test/Short Answer\nmenus\n", "t.tst");
    ASSERT_EQ(no.exitCode, 0) << no.err;
    EXPECT_NE(no.out.find("message 81"), std::string::npos) << no.out;
    // Choosing the section by its title works only if it is still there after the answer No. The
    // check mark has moved to it, and Essay remains as an unchecked entry.
    EXPECT_EQ(linesStarting(no.out, "Test/Short Answer"), std::vector<std::string>{"Test/Short Answer enabled checked"});
    EXPECT_EQ(linesStarting(no.out, "Test/Essay"), std::vector<std::string>{"Test/Essay enabled"});
}

TEST_F(MenuTranscript, SectionsByTypeAsksForOneSectionWithATitleOfItsOwn) {
    // The test is prepared outside the program: one selected question grouped by type leaves a
    // single section, titled Essay. The number of sections is the same as in a new test, so what
    // makes the program ask here is the title.
    ASSERT_EQ(qwtest::runQwtool({"test", "select", dir_.file("t.tst"), "1", "1"}).exitCode, 0);
    ASSERT_EQ(qwtest::runQwtool({"test", "sections", dir_.file("t.tst"), "--by-type"}).exitCode, 0);
    // The rest of the chapter joins that one section, titled by its type.
    const qwtest::ProcessResult r = app(
        "menu Selection/Select All Questions\nmenu Test/Sections by Type\nanswer no\nmenus\n", "t.tst");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("message 81"), std::string::npos) << r.out;
    EXPECT_EQ(linesStarting(r.out, "Test/Essay"), std::vector<std::string>{"Test/Essay enabled checked"});
    // The entry must be absent, not just grey. Regrouping the whole chapter would have created a
    // Short Answer section, as the test before this one shows.
    EXPECT_TRUE(linesStarting(r.out, "Test/Short Answer").empty()) << r.out;
}

// Show Borders stores the item first and toggles every table's grid lines;
// twice returns to none, and a kept-unstored item leaves them as they are.
TEST_F(MenuTranscript, ShowBordersTogglesAndStopsWhenTheItemIsKept) {
    // With two "menus" commands in the script, linesStarting returns one Show Borders line per
    // listing, in order: checked after the first toggle, unchecked after the second.
    const qwtest::ProcessResult twice = app(
        "open question\nwait 300\nmenu Table/Show Borders\nmenus\nmenu Table/Show Borders\nmenus\n", "b.1");
    ASSERT_EQ(twice.exitCode, 0) << twice.err;
    EXPECT_EQ(linesStarting(twice.out, "Table/Show Borders"),
              (std::vector<std::string>{"Table/Show Borders enabled checked", "Table/Show Borders enabled"}));

    // Typing x leaves the item with a change to store, which brings up message 144. Cancel stops
    // the command before the toggle, so the entry stays unchecked. This run opens the bank as the
    // first one left it, with the borders toggled twice.
    const qwtest::ProcessResult kept =
        app("open question\nwait 300\ntype x\nmenu Table/Show Borders\nanswer cancel\nmenus\n", "b.1");
    ASSERT_EQ(kept.exitCode, 0) << kept.err;
    EXPECT_NE(kept.out.find("message 144"), std::string::npos) << kept.out;
    EXPECT_EQ(linesStarting(kept.out, "Table/Show Borders"), std::vector<std::string>{"Table/Show Borders enabled"});
}

// Rows and columns go after the caret's, before it while Alt is held.
TEST_F(MenuTranscript, TableRowsAndColumnsGoBeforeTheCaretWhileAltIsHeld) {
    // The letter a marks the caret's cell, the first of the 2 by 2 table. Each "show" prints the
    // item once, first after a row and a column have gone in, then after one more column.
    const qwtest::ProcessResult r = app(
        "open question\nwait 300\nkey END\ntype \\r\ntable 2 2\ntype a\nhold alt\nmenu Table/Insert Row\n"
        "hold none\nmenu Table/Insert Column\nshow\nhold alt\nmenu Table/Insert Column\nshow\n",
        "b.1");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::vector<std::string> stems = linesStarting(r.out, "item 0 0 ");
    // Fatal, because the lines below index both entries.
    ASSERT_EQ(stems.size(), 2u);
    // The doubled backslashes match the escapes as they are printed, and the final quote shows
    // that the table ends the text. In a row, tabs separate the cells and \r closes it. The table
    // now has three rows of three cells: the new row is above a, since Alt was held, and the new
    // column is to its right, since it wasn't.
    EXPECT_NE(stems[0].find(".\\r\\t\\t\\ra\\t\\t\\r\\t\\t\\r\""), std::string::npos) << stems[0];
    // With Alt held again the fourth column goes in before a, which now has one tab in front of it
    // and two behind.
    EXPECT_NE(stems[1].find(".\\r\\t\\t\\t\\r\\ta\\t\\t\\r\\t\\t\\t\\r\""), std::string::npos) << stems[1];
}

}  // namespace
