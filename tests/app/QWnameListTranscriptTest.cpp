// Edit > Key Words and Edit > Difficulty Levels as a user drives them: the
// dialog's modes, checks and confirmation, and what the bank holds after
// OK (names and every question's number), read back with `bank dump`.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/editKeyWdDiffDlg.h"
#include "bank/QWqBank.h"
#include "tests/support/QWtestSupport.h"

namespace {

using qwtest::hasLine;
using qwtest::linesStarting;

class NameListTranscript : public ::testing::Test {
protected:
    // A new bank whose questions carry the key words given (0 none); the
    // import names key words 1..n "a", "b", ... up to the highest.
    std::string bankWith(const std::vector<int>& keyWords, const std::string& difficulty = "") {
        const std::string bank = dir_.file("names" + std::to_string(++copies_));
        EXPECT_EQ(qwtest::runQwtool({"bank", "create", bank, "Names"}).exitCode, 0);
        if (keyWords.empty()) return bank;
        std::string text;
        for (int k : keyWords) text += "\\ES K " + std::to_string(k) + difficulty + "\r\nq\r\n";
        const std::string file = dir_.file("import" + std::to_string(copies_) + ".txt");
        qwtest::writeFile(file, text);
        EXPECT_EQ(qwtest::runQwtool({"bank", "import", bank, file}).exitCode, 0);
        return bank;
    }

    qwtest::ProcessResult app(const std::string& bank, const std::string& script) {
        return qwtest::runAppScript(dir_.file("script" + std::to_string(++scripts_)), script, {bank + ".1"});
    }

    static std::string dump(const std::string& bank) { return qwtest::runQwtool({"bank", "dump", bank}).out; }

    // The key word (difficulty) of each question, in order.
    static std::vector<int> carried(const std::string& bank, const char* what = "key word ") {
        std::vector<int> out;
        for (const std::string& l : linesStarting(dump(bank), "  question ")) {
            const size_t at = l.find(what);
            out.push_back(at == std::string::npos ? -1 : std::stoi(l.substr(at + std::string(what).size())));
        }
        return out;
    }

    static std::vector<std::string> names(const std::string& bank, const char* prefix = "key word ") {
        return linesStarting(dump(bank), prefix);
    }

    qwtest::TempDir dir_;
    int copies_ = 0;
    int scripts_ = 0;
};

// An empty list opens in add mode with the existing-mode button and Delete
// grey; OK with nothing typed changes nothing.
TEST_F(NameListTranscript, AnEmptyListOpensInAddModeAndOkUntypedChangesNothing) {
    const std::string bank = bankWith({});
    // Opening and closing the bank alone writes its window records (and
    // the index its own counters): the data file and the dump after that
    // are the ones to compare with.
    ASSERT_EQ(app(bank, "").exitCode, 0);
    const std::string before = qwtest::readFile(bank + ".1") + dump(bank);
    const qwtest::ProcessResult r = app(bank, "menu Edit/Key Words...\nkey RETURN\nclick okButton\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(hasLine(r.out, "dialog diffLevelAndKeyWordDlog \"Edit Key Words\"")) << r.out;
    EXPECT_TRUE(hasLine(r.out, "field existingRadioBtn radio 0 \"Changes the chosen name\" grey")) << r.out;
    EXPECT_TRUE(hasLine(r.out, "field newRadioBtn radio 1 \"Adds a new name\"")) << r.out;
    EXPECT_TRUE(hasLine(r.out, "field deleteButton button \"&Delete\" grey")) << r.out;
    EXPECT_TRUE(hasLine(r.out, "entry listBox 0 \" \"")) << r.out;
    EXPECT_TRUE(hasLine(r.out, "outcome 0")) << r.out;
    EXPECT_TRUE(qwtest::readFile(bank + ".1") + dump(bank) == before);
}

// Fifty-two names: no add mode.  Fifty-one: the 52nd added switches the
// dialog to existing mode by itself.
TEST_F(NameListTranscript, FiftyTwoNamesAreTheLimit) {
    const std::string full = bankWith({52});
    qwtest::ProcessResult r = app(full, "menu Edit/Key Words...\nclick newRadioBtn\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(hasLine(r.out, "field newRadioBtn radio 0 \"Adds a new name\" grey")) << r.out;
    EXPECT_TRUE(hasLine(r.out, "grey newRadioBtn")) << r.out;

    const std::string almost = bankWith({51});
    r = app(almost, "menu Edit/Key Words...\nclick newRadioBtn\nset keyWdDiffEditLine last\nkey RETURN\nfields\n"
                    "click okButton\nanswer ok\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(hasLine(r.out, "field existingRadioBtn radio 1 \"Changes the chosen name\"")) << r.out;
    EXPECT_TRUE(hasLine(r.out, "field newRadioBtn radio 0 \"Adds a new name\" grey")) << r.out;
    EXPECT_TRUE(hasLine(r.out, "field keyWdDiffEditLine edit \"last\" sel 4 4 focus")) << r.out;
    EXPECT_TRUE(hasLine(r.out, "field hmRemainingTextBox text \"0\"")) << r.out;
    EXPECT_TRUE(hasLine(r.out, "message 454 \"Click OK to make the following changes:\\x0A\\x0AKey Words to rename: "
                               "0\\x0AKey Words to add: 1\\x0AKey Words to delete: 0.\""))
        << r.out;
    const std::vector<std::string> n = names(almost);
    ASSERT_EQ(n.size(), 52u);
    // Add mode opened the new name after the current one, the first.
    EXPECT_EQ(n[1], "key word 2: \"last\"");
    EXPECT_EQ(n[51], "key word 52: \"Y\"");
}

// A name typed and OK without Enter is stored; in add mode Enter opens a
// new blank entry after it.
TEST_F(NameListTranscript, OkCommitsTheTypedName) {
    const std::string bank = bankWith({});
    const qwtest::ProcessResult r = app(bank, "menu Edit/Key Words...\nset keyWdDiffEditLine rivers\nkey RETURN\n"
                                              "fields\nset keyWdDiffEditLine Rivers\nclick okButton\nanswer ok\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(hasLine(r.out, "field listBox list 1 2")) << r.out;
    EXPECT_TRUE(hasLine(r.out, "entry listBox 1 \" \"")) << r.out;
    EXPECT_TRUE(hasLine(r.out, "outcome 1")) << r.out;
    // Letter case makes another name.
    EXPECT_EQ(names(bank), (std::vector<std::string>{"key word 1: \"rivers\"", "key word 2: \"Rivers\""}));
}

// Deleting a name renumbers the questions after it and takes it from those
// that carried it; the confirmation counts one deletion.
TEST_F(NameListTranscript, DeletingANameRenumbersTheQuestions) {
    const std::string bank = bankWith({3, 4, 5, 1});
    const qwtest::ProcessResult r =
        app(bank, "menu Edit/Key Words...\nselect listBox 2\nclick deleteButton\nclick okButton\nanswer ok\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(hasLine(r.out, "message 454 \"Click OK to make the following changes:\\x0A\\x0AKey Words to rename: "
                               "0\\x0AKey Words to add: 0\\x0AKey Words to delete: 1.\""))
        << r.out;
    EXPECT_EQ(carried(bank), (std::vector<int>{0, 3, 4, 1}));
    EXPECT_EQ(names(bank), (std::vector<std::string>{"key word 1: \"a\"", "key word 2: \"b\"", "key word 3: \"d\"",
                                                     "key word 4: \"e\""}));
}

// Cancel at the confirmation keeps the dialog open; Cancel then writes nothing.
TEST_F(NameListTranscript, DecliningTheConfirmationKeepsTheDialogOpen) {
    const std::string bank = bankWith({3});
    const std::string before = dump(bank);
    const qwtest::ProcessResult r = app(bank, "menu Edit/Key Words...\nselect listBox 0\nclick deleteButton\n"
                                              "click okButton\nanswer cancel\nfields\nclick ButtonCancel\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(hasLine(r.out, "field listBox list 0 2")) << r.out;
    EXPECT_TRUE(hasLine(r.out, "outcome 0")) << r.out;
    EXPECT_EQ(dump(bank), before);
}

// Renaming only writes the names: every question line stays as it was.
TEST_F(NameListTranscript, RenamingLeavesEveryQuestionAsItWas) {
    const std::string bank = bankWith({1, 2, 3});
    const std::vector<std::string> before = linesStarting(dump(bank), "  question ");
    const qwtest::ProcessResult r = app(bank, "menu Edit/Key Words...\nselect listBox 1\nset keyWdDiffEditLine x\n"
                                              "key RETURN\nclick okButton\nanswer ok\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(hasLine(r.out, "message 454 \"Click OK to make the following changes:\\x0A\\x0AKey Words to rename: "
                               "1\\x0AKey Words to add: 0\\x0AKey Words to delete: 0.\""))
        << r.out;
    EXPECT_EQ(linesStarting(dump(bank), "  question "), before);
    EXPECT_EQ(names(bank), (std::vector<std::string>{"key word 1: \"a\"", "key word 2: \"x\"", "key word 3: \"c\""}));
}

// Deleting the only entry leaves add mode at the top; duplicate names are
// refused at OK; a name of 48 characters is refused with its excess
// selected; an empty name is refused.
TEST_F(NameListTranscript, TheChecksOfTheNames) {
    const std::string bank = bankWith({1});
    const std::string long48(48, 'w');
    const qwtest::ProcessResult r =
        app(bank, "menu Edit/Key Words...\nclick deleteButton\nfields\n"
                  "set keyWdDiffEditLine rivers\nkey RETURN\nset keyWdDiffEditLine rivers\nkey RETURN\n"
                  "click okButton\nanswer ok\nfields\n"
                  "select listBox 1\nset keyWdDiffEditLine " + long48 + "\nkey RETURN\nanswer ok\nfields\n"
                  "set keyWdDiffEditLine \nkey RETURN\nanswer ok\nclick ButtonCancel\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(hasLine(r.out, "field listBox list 0 1")) << r.out;
    EXPECT_TRUE(hasLine(r.out, "field newRadioBtn radio 1 \"Adds a new name\"")) << r.out;
    EXPECT_TRUE(hasLine(r.out, "message 453 \"Duplicate entries not allowed, \\\"rivers\\\" has been used.\"")) << r.out;
    EXPECT_TRUE(hasLine(r.out, "message 451 \"Text cannot contain more than 47 characters, exceeds limit by 1\""))
        << r.out;
    EXPECT_TRUE(hasLine(r.out, "field keyWdDiffEditLine edit \"" + long48 + "\" sel 47 48 focus")) << r.out;
    EXPECT_TRUE(hasLine(r.out, "message 452 \"Key Word and Difficulty names must contain at lease one character.\""))
        << r.out;
    EXPECT_EQ(names(bank), (std::vector<std::string>{"key word 1: \"a\""}));
}

// The question editor stores its question first and shows it again after
// the renumbering, so that its next save keeps the new number.
TEST_F(NameListTranscript, TheQuestionEditorFollowsTheRenumbering) {
    const std::string bank = bankWith({5, 3});
    const qwtest::ProcessResult r =
        app(bank, "open question\nwait 300\ntype Edited \nmenu Edit/Key Words...\nanswer yes\n"
                  "select listBox 2\nclick deleteButton\nclick okButton\nanswer ok\nshow\n"
                  "type again \nbutton 2\nwait 300\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(hasLine(r.out, "strip keyword 4 \"d) e\"")) << r.out;
    EXPECT_EQ(carried(bank), (std::vector<int>{4, 0}));
}

// Difficulty levels: the same dialog under its own title and kind name.
TEST_F(NameListTranscript, DifficultyLevelsAreRenumberedToo) {
    const std::string bank = bankWith({1, 1}, " D 2");
    const qwtest::ProcessResult r = app(bank, "open grid\ngrid\nmenu Edit/Difficulty Levels...\nselect listBox 0\n"
                                              "click deleteButton\nclick okButton\nanswer ok\ngrid\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(hasLine(r.out, "dialog diffLevelAndKeyWordDlog \"Edit Difficulty Levels\"")) << r.out;
    EXPECT_TRUE(hasLine(r.out, "message 454 \"Click OK to make the following changes:\\x0A\\x0ADifficulty Levels to "
                               "rename: 0\\x0ADifficulty Levels to add: 0\\x0ADifficulty Levels to delete: 1.\""))
        << r.out;
    EXPECT_EQ(carried(bank, "difficulty "), (std::vector<int>{1, 1}));
    // The grid's tiles show the new difficulty letters.
    EXPECT_EQ(linesStarting(r.out, "tile 1 "),
              (std::vector<std::string>{"tile 1 question 2 ES ab- FFFFFF", "tile 1 question 2 ES aa- FFFFFF"}))
        << r.out;
}

// A stored list longer than 52 names (a damaged or foreign bank): the
// dialog edits the first 52 and the rest go back after them unchanged.
TEST_F(NameListTranscript, NamesPastTheFiftySecondGoBackUnchanged) {
    const std::string bank = bankWith({52});
    {
        QWqBank b(nullptr);
        ASSERT_TRUE(b.open(bank + ".1", QWbankOpen::Quiet));
        std::vector<std::string> names = b.keyWords();
        for (int i = 53; i <= 55; ++i) names.push_back("extra" + std::to_string(i));
        EXPECT_TRUE(b.storeKeyWords(names).ok());
        ASSERT_EQ(b.status(), 0);
        b.close();
    }
    ASSERT_EQ(names(bank).size(), 55u);
    const qwtest::ProcessResult r =
        app(bank, "menu Edit/Key Words...\nfields\nselect listBox 0\nset keyWdDiffEditLine first\nclick okButton\n"
                  "answer ok\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(hasLine(r.out, "field listBox list 0 52")) << r.out;
    const std::vector<std::string> n = names(bank);
    ASSERT_EQ(n.size(), 55u);
    EXPECT_EQ(n[0], "key word 1: \"first\"");
    EXPECT_EQ(n[51], "key word 52: \"Z\"");
    EXPECT_EQ(n[52], "key word 53: \"extra53\"");
    EXPECT_EQ(n[54], "key word 55: \"extra55\"");
}

// The renumbering rule on its own: old and new lists, the remap entries of
// old numbers 1.., the counts.
struct CompareCase {
    const char* name;
    std::vector<std::string> before, after;
    std::vector<int16_t> remap;  // entries 1..before.size()
    bool remapped;
    int renamed, added, deleted;
};

class NameListCompare : public ::testing::TestWithParam<CompareCase> {};

TEST_P(NameListCompare, RemapAndCounts) {
    const CompareCase& c = GetParam();
    const editKeyWdDiffDlg::Changes got = editKeyWdDiffDlg::compare(c.before, c.after);
    std::vector<int16_t> remap;
    for (size_t k = 1; k <= c.before.size(); ++k) remap.push_back(got.remap[static_cast<int>(k)]);
    EXPECT_EQ(remap, c.remap);
    EXPECT_EQ(got.remapped, c.remapped);
    EXPECT_EQ(got.renamed, c.renamed);
    EXPECT_EQ(got.added, c.added);
    EXPECT_EQ(got.deleted, c.deleted);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NameListCompare,
    ::testing::Values(CompareCase{"DeleteOne", {"a", "b", "c", "d", "e"}, {"a", "b", "d", "e"}, {-1, -1, 0, 3, 4}, true,
                                  0, 0, 1},
                      CompareCase{"RenameOne", {"a", "b", "c"}, {"a", "x", "c"}, {-1, -1, -1}, false, 1, 0, 0},
                      CompareCase{"Swap", {"a", "b"}, {"b", "a"}, {2, 1}, true, 0, 0, 0},
                      CompareCase{"AddTwo", {"a"}, {"a", "b", "c"}, {-1}, false, 0, 2, 0},
                      CompareCase{"DeleteLast", {"a", "b"}, {"a"}, {-1, 0}, true, 0, 0, 1},
                      CompareCase{"ReplaceByOld", {"a", "b", "c"}, {"a", "c"}, {-1, 0, 2}, true, 0, 0, 1},
                      CompareCase{"CaseIsAnotherName", {"a"}, {"A"}, {-1}, false, 1, 0, 0}),
    [](const ::testing::TestParamInfo<CompareCase>& i) { return std::string(i.param.name); });

}  // namespace
