// The bank and test lifecycle as a user drives it from the menus: a bank,
// its chapter, questions and a test made from nothing and printed; the
// banks the program refuses to open; closing and replacing a changed test;
// the Chapter menu's commands and their dialogs.  Each transcript is
// checked by what the files read back afterwards.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "bank/QWqBank.h"
#include "tests/app/QWappTestSupport.h"
#include "tests/support/QWtestSupport.h"

namespace {

std::vector<std::string> lines(const std::string& out) {
    std::vector<std::string> found;
    std::istringstream in(out);
    for (std::string l; std::getline(in, l);) found.push_back(l);
    return found;
}

bool hasLine(const std::string& out, const std::string& line) {
    for (const std::string& l : lines(out))
        if (l == line) return true;
    return false;
}

using qwapptest::hasText;

// The place of the first line that starts so, -1 when none.
int lineIndex(const std::string& out, const std::string& start) {
    const std::vector<std::string> all = lines(out);
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i].rfind(start, 0) == 0) return static_cast<int>(i);
    return -1;
}

std::vector<std::string> linesStarting(const std::string& out, const std::string& start) {
    std::vector<std::string> found;
    for (const std::string& l : lines(out))
        if (l.rfind(start, 0) == 0) found.push_back(l);
    return found;
}

class LifecycleTranscript : public ::testing::Test {
protected:
    // Runs the script with --no-welcome, on FILE when one is given.
    qwtest::ProcessResult app(const std::string& script, const std::string& file = "") {
        std::vector<std::string> args;
        if (!file.empty()) args.push_back(file);
        return qwtest::runAppScript(dir_.file("script" + std::to_string(++scripts_)), script, args);
    }

    std::string verify(const std::string& bank) { return qwtest::runQwtool({"bank", "verify", bank}).out; }
    std::string dump(const std::string& bank) { return qwtest::runQwtool({"bank", "dump", bank}).out; }
    std::string testDump(const std::string& test) { return qwtest::runQwtool({"test", "dump", test + ".tst"}).out; }

    qwtest::TempDir dir_;
    int scripts_ = 0;
};

// From an empty frame to a printed test: every step through the menus, the
// dialogs and the choosers.
TEST_F(LifecycleTranscript, ABankChapterQuestionsAndTestMadeFromNothingArePrinted) {
    const std::string bank = dir_.file("biology"), test = dir_.file("exam"), pdf = dir_.file("exam.pdf");
    const qwtest::ProcessResult r = app(
        // The Quick Start page is offered first: the teacher goes on alone.
        "menu File/New Question Bank...\nclick ManualPB\n"
        "set qBankEditLine Biology\nset authorEditLine Ms Smith\nclick okButton\n"
        "choose " + bank + "\n"
        "menu Chapter/New Chapter...\nset chapTitleEditLine Cells\nclick okButton\n"
        "menu Window/Edit Questions\nwait 300\n"
        "menu Question/Essay\nwait 300\ntype Describe the cell membrane.\nbutton 2\nwait 300\n"
        "menu Question/True or False\nwait 300\ntype Mitochondria make energy.\nbutton 2\nwait 300\n"
        "menu Question/Multiple Choice\nwait 300\ntype Which organelle holds the DNA?\n"
        "key ctrl+TAB\ntype Nucleus\nkey ctrl+TAB\ntype Ribosome\nbutton 2\nwait 300\n"
        "menu File/New Test...\nclick ManualPB\nchoose " + test + "\n"
        "menu Window/Select Questions\ndoubletile 0\ndoubletile 1\ndoubletile 2\ngrid\n"
        "menu File/Save Test\n"
        "menu File/Print Test...\nclick printButton\nprint " + pdf + "\n"
        // Printing drew the version's seeds: the test changed again.
        "menu File/Exit\nanswer yes\n");
    ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
    EXPECT_TRUE(hasLine(r.out, "dialog createModifyTestBankDlog \"New Question Bank\"")) << r.out;
    EXPECT_TRUE(hasLine(r.out, "chooser \"Name the New Question Bank\""));
    EXPECT_TRUE(hasLine(r.out, "dialog createModifyChapterDlog \"New Chapter\""));
    EXPECT_TRUE(hasLine(r.out, "field chapNumberEditLine edit \"1\" sel 1 1 focus")) << r.out;
    EXPECT_TRUE(hasLine(r.out, "chooser \"Name the New Test (e.g., Exam1.tst)\""));
    EXPECT_TRUE(hasLine(r.out, "heading \"Chapter 1, Cells, has 3 questions, 3 selected.\" "
                               "\"Total in section \\\"Section 1\\\": 3, in test: 3.\""))
        << r.out;
    EXPECT_TRUE(hasLine(r.out, "chooser print"));

    EXPECT_EQ(verify(bank), "sound: 1 chapters, 3 questions, 0 figures, 0 free extents of 0 blocks\n");
    const std::string d = dump(bank);
    EXPECT_TRUE(hasText(d, "title: \"Biology\"")) << d;
    EXPECT_TRUE(hasText(d, "author: \"Ms Smith\"")) << d;
    EXPECT_TRUE(hasText(d, "chapter 1 (id 1): 3 questions")) << d;

    const std::string t = testDump(test);
    EXPECT_TRUE(hasLine(t, "numberInUse 3")) << t;
    EXPECT_TRUE(hasLine(t, "bankName biology.1")) << t;
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(hasLine(t, "selections[" + std::to_string(i) + "].number " + std::to_string(i + 1))) << t;
        EXPECT_TRUE(hasLine(t, "selections[" + std::to_string(i) + "].chapterId 1")) << t;
    }

    const qwtest::ProcessResult text = qwtest::runProcess({"/usr/bin/pdftotext", pdf, "-"});
    ASSERT_EQ(text.exitCode, 0) << text.err;
    for (const char* q : {"Describe the cell membrane.", "Mitochondria make energy.", "Which organelle holds the DNA?",
                          "Nucleus", "Ribosome"})
        EXPECT_TRUE(hasText(text.out, q)) << q << "\n" << text.out;
}

// A bank the program cannot take is refused with its message, and the
// Welcome window comes back; nothing stays open.
TEST_F(LifecycleTranscript, BanksOverTheLimitsAreRefusedAndTheWelcomeWindowReturns) {
    const std::string bank = qwtest::filledBank(dir_.file("limits"), 2, 1, 5);
    const std::string good = qwtest::readFile(bank + ".1"), goodIndex = qwtest::readFile(bank + ".i");
    struct Case {
        const char* what;
        int questions, figures, chapters;  // chapter 2's counts, the header's chapter count (0 as it is)
        std::string message;
    } cases[] = {
        {"401 questions", 401, 0, 0,
         "message 183 \"Chapter \\\"2\\\" has 401 questions. This version of Quizwright can process only 400.\""},
        {"400 questions and 53 figures", 400, 53, 0,
         "message 184 \"Chapter \\\"2\\\" has 53 figures. This version of Quizwright can process only 52.\""},
        {"251 chapters", 0, 0, 251,
         "message 182 \"This Question Bank has 251 chapters. This version of Quizwright can process only 250.\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qwtest::writeFile(bank + ".1", good);
        qwtest::writeFile(bank + ".i", goodIndex);
        if (c.questions != 0 || c.figures != 0) {
            // The counts a chapter record claims; the chapter is not read at open.
            QWqBank b(nullptr);
            ASSERT_TRUE(b.open(bank + ".1", QWbankOpen::Quiet));
            ASSERT_TRUE(b.loadChapterList());
            b.readChapter(1);
            ASSERT_TRUE(b.adjustChapterCounts(0, c.questions - 1));
            ASSERT_TRUE(b.adjustChapterCounts(9, c.figures));
            b.close();
        }
        if (c.chapters != 0) {
            std::string data = qwtest::readFile(bank + ".1");
            data[10] = static_cast<char>(c.chapters >> 8);
            data[11] = static_cast<char>(c.chapters & 0xFF);
            qwtest::writeFile(bank + ".1", data);
        }
        const qwtest::ProcessResult r =
            app("menu File/Open Question Bank...\nset 1152 " + bank + ".1\nclick 1\nanswer ok\nclick 2\nwindows\n");
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_TRUE(hasLine(r.out, c.message)) << r.out;
        EXPECT_EQ(linesStarting(r.out, "dialog welcome \"Welcome to Quizwright!\"").size(), 2u) << r.out;
        EXPECT_TRUE(linesStarting(r.out, "window ").empty()) << r.out;
    }
}

// A file that cannot be opened as a bank is named with its cause, through
// the frame's Open and through the tool's commands that open a bank.
TEST_F(LifecycleTranscript, AFileThatCannotBeOpenedIsNamedWithItsCause) {
    const std::string bank = qwtest::filledBank(dir_.file("sound"), 1, 1, 5);
    const std::string good = qwtest::readFile(bank + ".1"), goodIndex = qwtest::readFile(bank + ".i");
    std::string noise(2000, '\0');
    uint32_t x = 7;
    for (char& c : noise) c = static_cast<char>((x = x * 1103515245 + 12345) >> 24);
    noise[0] = static_cast<char>(0xC3);
    std::string version16 = good;
    version16[1] = 16;
    std::string damagedIndex = goodIndex;
    damagedIndex[220 + 2 - 1] = 5;  // the questions' tree map names a tree that does not exist
    const std::string file = dir_.file("f");
    struct Case {
        const char* what;
        std::string data, index;
        bool folder;       // the data file's name is a folder's: the system cannot read it
        std::string text;  // the message's text, as the tool quotes it
    } cases[] = {
        {"random bytes", noise, goodIndex, false, "\\\"" + file + ".1\\\" is not a Question Bank."},
        {"an empty file", "", "", false, "\\\"" + file + ".1\\\" is not a Question Bank."},
        {"a picture", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(60, '\1'), "", false,
         "\\\"" + file + ".1\\\" is not a Question Bank."},
        {"a header cut short", good.substr(0, 600), goodIndex, false,
         "The Question Bank file \\\"" + file + ".1\\\" is damaged. It cannot be opened."},
        {"a damaged index", good, damagedIndex, false,
         "The Question Bank file \\\"" + file + ".i\\\" is damaged. It cannot be opened."},
        {"an unknown version", version16, goodIndex, false,
         "This version of Quizwright cannot process this Question Bank.\\x0A\\\"" + file +
             ".1\\\" is a Question Bank of version 16."},
        {"a file the system cannot read", "", goodIndex, true,
         "Could not open Question Bank:\\x0A " + file + ".1\\x0AAccess is denied."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(file + ".1");
        if (c.folder)
            std::filesystem::create_directory(file + ".1");
        else
            qwtest::writeFile(file + ".1", c.data);
        qwtest::writeFile(file + ".i", c.index);
        // (The chooser opens a folder instead of choosing it: that case is
        // the tool's alone here.)
        if (!c.folder) {
            const qwtest::ProcessResult r = app("menu File/Open Question Bank...\nset 1152 " + file +
                                                ".1\nclick 1\nanswer ok\nclick 2\nwindows\n");
            ASSERT_EQ(r.exitCode, 0) << r.err;
            EXPECT_EQ(linesStarting(r.out, "message ").size(), 1u) << r.out;
            EXPECT_NE(r.out.find(c.text), std::string::npos) << r.out;
            EXPECT_TRUE(linesStarting(r.out, "window ").empty()) << r.out;
        }

        // The tool says the same of it, and fails.
        std::string plain = c.text;
        for (const char* escape : {"\\x0A", "\\"})
            for (size_t at; (at = plain.find(escape)) != std::string::npos;)
                plain.replace(at, std::strlen(escape), escape[1] == 'x' ? " " : "");
        for (const std::vector<std::string>& command :
             {std::vector<std::string>{"bank", "verify", file + ".1"},
              std::vector<std::string>{"bank", "delete", file + ".1", "1", "question", "1"}}) {
            const qwtest::ProcessResult t = qwtest::runQwtool(command);
            EXPECT_EQ(t.exitCode, 1) << command[1];
            EXPECT_NE(t.err.find(plain), std::string::npos) << command[1] << ": " << t.err << "\nwanted: " << plain;
        }
    }
    std::filesystem::remove_all(file + ".1");
}

// Close Question Bank with a changed test asks to save it first; Cancel
// keeps the bank and the test open and shows no Welcome window.  New Test
// asks before its chooser.
TEST_F(LifecycleTranscript, AChangedTestIsAskedAboutBeforeTheBankCloses) {
    const std::string bank = qwtest::filledBank(dir_.file("changed"), 1, 3, 5), test = dir_.file("changed");
    ASSERT_EQ(qwtest::runQwtool({"test", "create", test, bank}).exitCode, 0);
    const std::string before = qwtest::readFile(test + ".tst");
    qwtest::ProcessResult r = app("open grid\ndoubletile 0\nmenu File/Close Question Bank\nanswer cancel\nwindows\n"
                                  "menu File/Exit\nanswer no\n",
                                  test + ".tst");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(lineIndex(r.out, "message 178 "), -1) << r.out;
    EXPECT_EQ(lineIndex(r.out, "dialog welcome "), -1) << r.out;
    EXPECT_NE(lineIndex(r.out, "window toc "), -1) << r.out;
    EXPECT_NE(lineIndex(r.out, "window grid "), -1) << r.out;
    EXPECT_EQ(qwtest::readFile(test + ".tst"), before);

    // New Test: the old test's question first, then the chooser; Yes saves it.
    r = app("open grid\ndoubletile 0\nmenu File/New Test...\nanswer yes\nclick ManualPB\nchoose " +
                dir_.file("second") + "\n",
            test + ".tst");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const int asked = lineIndex(r.out, "message 178 "), chooser = lineIndex(r.out, "chooser \"Name the New Test");
    ASSERT_NE(asked, -1) << r.out;
    EXPECT_LT(asked, chooser) << r.out;
    EXPECT_TRUE(hasLine(testDump(test), "numberInUse 1"));
    EXPECT_TRUE(hasLine(testDump(dir_.file("second")), "numberInUse 0"));
}

// Deleting a chapter: the only one stays, emptied (241); the last of
// several goes and the one before it becomes current (240); the open test
// loses the chapter's questions and counts as changed.
TEST_F(LifecycleTranscript, DeletingChapters) {
    const std::string only = qwtest::filledBank(dir_.file("only"), 1, 2, 5);
    qwtest::ProcessResult r = app("menu Chapter/Delete Chapter...\nanswer yes\ntoc\n", only + ".1");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(hasLine(r.out, "message 241 \"Can't delete last chapter,\\x0Ajust delete all questions\\x0Ain chapter 1?\""))
        << r.out;
    EXPECT_EQ(verify(only).rfind("sound: 1 chapters, 0 questions, 0 figures, ", 0), 0u) << verify(only);
    EXPECT_EQ(linesStarting(r.out, "row ").size(), 1u) << r.out;
    EXPECT_TRUE(hasText(r.out, "row 1 quests 0 ")) << r.out;

    const std::string several = qwtest::filledBank(dir_.file("several"), 3, 2, 5), test = dir_.file("several");
    ASSERT_EQ(qwtest::runQwtool({"test", "create", test, several}).exitCode, 0);
    ASSERT_EQ(qwtest::runQwtool({"test", "select", test + ".tst", "3", "--all"}).exitCode, 0);
    ASSERT_EQ(qwtest::runQwtool({"test", "select", test + ".tst", "1", "1"}).exitCode, 0);
    // No keeps everything; Yes deletes chapter 3, the last, and 2 is current.
    r = app("row 2\nmenu Chapter/Delete Chapter...\nanswer no\nmenu Chapter/Delete Chapter...\nanswer yes\ntoc\n"
            "menu File/Exit\nanswer yes\n",
            test + ".tst");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(linesStarting(r.out, "message 240 \"About to delete all questions\\x0Ain chapter 3.  Are you sure?\"").size(),
              2u)
        << r.out;
    const std::vector<std::string> rows = linesStarting(r.out, "row ");
    ASSERT_GE(rows.size(), 2u) << r.out;
    EXPECT_EQ(rows[rows.size() - 2].rfind("row 1 ", 0), 0u) << r.out;
    EXPECT_EQ(rows.back().rfind("row 2 ", 0), 0u) << r.out;
    EXPECT_TRUE(hasText(rows.back(), " current")) << r.out;
    EXPECT_EQ(verify(several).rfind("sound: 2 chapters, 4 questions, 0 figures, ", 0), 0u) << verify(several);
    const std::string t = testDump(test);
    EXPECT_TRUE(hasLine(t, "numberInUse 1")) << t;
    EXPECT_TRUE(hasLine(t, "selections[0].chapterId 1")) << t;
}

// The chapter dialog proposes the first free number and checks its fields
// in order; Modify Chapter keeps the chapter's questions.
TEST_F(LifecycleTranscript, TheChapterDialogChecksItsFields) {
    const std::string bank = qwtest::filledBank(dir_.file("chapters"), 3, 1, 5);
    const qwtest::ProcessResult r = app(
        // Chapter 3 becomes 4.a, leaving 3 free.
        "row 2\nmenu Chapter/Modify Chapter...\nset chapNumberEditLine 4\nset chapSuffixEditLine a\n"
        "set chapTitleEditLine Moved\nclick okButton\n"
        "menu Chapter/New Chapter...\n"
        "set chapNumberEditLine 0\nclick okButton\nanswer ok\n"
        "set chapNumberEditLine 3\nset chapTitleEditLine Moved\nclick okButton\nanswer no\n"
        "set chapSuffixEditLine a b\nclick okButton\nanswer yes\nanswer ok\n"
        "set chapNumberEditLine 4\nset chapSuffixEditLine a\nclick okButton\nanswer yes\nanswer ok\n"
        "set chapNumberEditLine 3\nset chapSuffixEditLine\nclick okButton\nanswer yes\n"
        "toc\n",
        bank + ".1");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(hasLine(r.out, "field chapNumberEditLine edit \"3\" sel 1 1 focus")) << r.out;
    EXPECT_TRUE(hasLine(r.out, "message 256 \"\\\"0\\\" is not valid, values allowed are 1 to 999.\"")) << r.out;
    EXPECT_EQ(linesStarting(r.out, "message 243 \"Chapter title already exists. Use it anyway?\"").size(), 4u) << r.out;
    EXPECT_TRUE(hasLine(r.out, "message 244 \"Spaces not allowed in Suffix.\"")) << r.out;
    EXPECT_TRUE(hasLine(r.out, "message 242 \"Chapter number 4.a has been used. Duplicates are not allowed.\"")) << r.out;
    EXPECT_EQ(linesStarting(r.out, "outcome 1").size(), 2u) << r.out;
    const std::string d = dump(bank);
    EXPECT_TRUE(hasText(d, "chapter 3 (id 4): 0 questions")) << d;
    EXPECT_TRUE(hasText(d, "title \"Moved\"")) << d;
    EXPECT_TRUE(hasText(d, "chapter 4.a (id 3): 1 questions")) << d;
    // The new chapter is current.
    const std::vector<std::string> rows = linesStarting(r.out, "row 3 quests 0 ");
    ASSERT_EQ(rows.size(), 1u) << r.out;
    EXPECT_TRUE(hasText(rows[0], " current")) << r.out;
    EXPECT_EQ(verify(bank), "sound: 4 chapters, 3 questions, 0 figures, 0 free extents of 0 blocks\n");
}

// New Question Bank's dialog: its hidden row, a publisher text over its
// limit once its line breaks count as CR LF, and the texts it stores.
TEST_F(LifecycleTranscript, TheNewBanksDialogStoresItsTexts) {
    const std::string bank = dir_.file("info");
    // 120 and 62 characters: 183 in the field, 184 with the break as CR LF.
    const std::string first(120, 'a'), second(62, 'b');
    qwtest::ProcessResult r = app("menu File/New Question Bank...\nclick ManualPB\nset qBankEditLine " +
                                  std::string(80, 't') + "\nset publisherEditBox " + first + "\\r" + second +
                                  "\nclick okButton\nanswer ok\n"
                                  "set qBankEditLine " + std::string(79, 't') + "\nclick okButton\nanswer ok\n"
                                  "set publisherEditBox Line one\\rLine two\nclick okButton\nchoose " + bank + "\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The title is checked first, then the publisher.
    EXPECT_TRUE(hasLine(r.out, "message 259 \"Field contains 80 characters, only 79 are allowed.\"")) << r.out;
    EXPECT_TRUE(hasLine(r.out, "message 259 \"Field contains 184 characters, only 183 are allowed.\"")) << r.out;
    for (const char* hidden : {"NZpubURL edit \"\" sel 0 0 hidden", "NZpubCode edit \"\" sel 0 0 hidden",
                               "answerLocComboBox combo 1 \"With Question #\" hidden"})
        EXPECT_TRUE(hasLine(r.out, std::string("field ") + hidden)) << hidden << "\n" << r.out;
    const std::string d = dump(bank);
    EXPECT_TRUE(hasText(d, "title: \"" + std::string(79, 't') + "\"")) << d;
    EXPECT_TRUE(hasText(d, "publisher: \"Line one\rLine two\"")) << d;
}

// New Question Bank over an open bank and a changed test: nothing closes
// until the new bank is named and the test's question answered; Cancel on
// the bank's dialog, its chooser or the test's question leaves both open.
TEST_F(LifecycleTranscript, NewQuestionBankClosesNothingBeforeTheTeacherHasSaidOk) {
    const std::string bank = qwtest::filledBank(dir_.file("old"), 1, 3, 5), test = dir_.file("old");
    ASSERT_EQ(qwtest::runQwtool({"test", "create", test, bank}).exitCode, 0);
    const std::string newBank = dir_.file("new");
    const std::string kept = "state bank \"" + std::filesystem::absolute(bank + ".1").lexically_normal().string() +
                             "\" test \"" + std::filesystem::absolute(test + ".tst").lexically_normal().string() + "\"";
    const std::string changeTheTest = "menu Selection/Select All Questions\nshortcut Ctrl+N\nclick ManualPB\n";
    const struct {
        const char* what;
        std::string answers;
    } cancels[] = {
        {"the bank's dialog", "click cancelButton\n"},
        {"the chooser", "click okButton\nchoose cancel\n"},
        {"the test's question", "click okButton\nchoose " + newBank + "\nanswer cancel\n"},
    };
    for (const auto& c : cancels) {
        SCOPED_TRACE(c.what);
        const qwtest::ProcessResult r = app(changeTheTest + c.answers + "state\n", test + ".tst");
        ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
        EXPECT_EQ(linesStarting(r.out, "state ").size(), 1u) << r.out;
        EXPECT_EQ(lineIndex(r.out, kept), lineIndex(r.out, "state ")) << r.out;
        EXPECT_FALSE(std::filesystem::exists(newBank + ".1"));
    }
    const qwtest::ProcessResult r =
        app(changeTheTest + "set qBankEditLine Geology\nclick okButton\nchoose " + newBank + "\nanswer no\nstate\n",
            test + ".tst");
    ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
    EXPECT_NE(lineIndex(r.out, "state bank \"" + std::filesystem::absolute(newBank + ".1").lexically_normal().string() +
                                   "\" test - "),
              -1)
        << r.out;
    EXPECT_TRUE(hasText(dump(newBank), "title: \"Geology\""));
    EXPECT_EQ(verify(bank), "sound: 1 chapters, 3 questions, 0 figures, 0 free extents of 0 blocks\n");
}

// The print dialogs answer from the script, and the preview shows its
// pages one by one: Next, Dialog (back to the print dialog), Cancel, and
// Print (the printer's dialog, here a PDF file of the pages asked for).
TEST_F(LifecycleTranscript, PrintingAnswersItsDialogsAndThePreviewFromTheScript) {
    const std::string bank = qwtest::filledBank(dir_.file("printed"), 1, 40, 5), test = dir_.file("printed"),
                      pdf = dir_.file("two.pdf");
    ASSERT_EQ(qwtest::runQwtool({"test", "create", test, bank}).exitCode, 0);
    ASSERT_EQ(qwtest::runQwtool({"test", "select", test + ".tst", "1", "--all"}).exitCode, 0);
    const qwtest::ProcessResult r = app(
        "menu File/Print Setup...\nprint cancel\nmenu File/Print Setup...\nprint " + dir_.file("setup.pdf") + "\n"
        "menu File/Print Test...\nclick previewButton\nnext\nnext\ndialog\nkey ESCAPE\n"
        // The first preview grouped the sections by type: 81 asks before the next.
        "menu File/Print Test...\nclick previewButton\nanswer yes\ncancel\n"
        "menu File/Print Test...\nclick previewButton\nanswer yes\nprint\nprint " + pdf + " 1-2\n"
        "menu File/Exit\nanswer no\n",
        test + ".tst");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::vector<std::string> shown;
    for (const std::string& l : lines(r.out))
        if (l.rfind("preview page ", 0) == 0 || l.rfind("chooser print", 0) == 0) shown.push_back(l);
    const std::vector<std::string> expected = {"chooser print setup", "chooser print setup", "preview page 1",
                                               "preview page 2",      "preview page 3",      "preview page 1",
                                               "preview page 1",      "chooser print"};
    EXPECT_EQ(shown, expected) << r.out;
    const qwtest::ProcessResult info = qwtest::runProcess({"/usr/bin/pdfinfo", pdf});
    EXPECT_TRUE(hasText(info.out, "Pages:           2")) << info.out << info.err;
}

// Import Text fills a bank from tagged text (here what Test to Disk wrote);
// New Test from Template takes the template's sections and none of its
// selection; Next and Previous Chapter stop at the ends.
TEST_F(LifecycleTranscript, ImportTemplateAndChapterSteps) {
    const std::string source = qwtest::filledBank(dir_.file("source"), 1, 12, 5), template_ = dir_.file("template");
    ASSERT_EQ(qwtest::runQwtool({"test", "create", template_, source}).exitCode, 0);
    ASSERT_EQ(qwtest::runQwtool({"test", "select", template_ + ".tst", "1", "--all"}).exitCode, 0);
    ASSERT_EQ(qwtest::runQwtool({"test", "sections", template_ + ".tst", "--by-type"}).exitCode, 0);
    const std::string text = dir_.file("tagged.txt");
    ASSERT_EQ(qwtest::runQwtool({"test", "disk", template_ + ".tst", source, text, "--format", "tagged"}).exitCode, 0);
    const std::string bank = qwtest::filledBank(dir_.file("target"), 3, 0, 5), made = dir_.file("made");
    const qwtest::ProcessResult r = app(
        "menu File/Import Text...\nchoose " + text + "\n"
        "menu Chapter/Next Chapter\nmenu Chapter/Next Chapter\nmenu Chapter/Next Chapter\ntoc\n"
        "menu Chapter/Previous Chapter\ntoc\n"
        "menu File/New Test from Template...\nchoose " + template_ + ".tst\nchoose " + made + "\n"
        "menu File/Close Test\n",
        bank + ".1");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(hasLine(r.out, "chooser \"Select a Text File to Import\"")) << r.out;
    // The twelve questions went into their chapter, 1.
    EXPECT_EQ(verify(bank).rfind("sound: 3 chapters, 12 questions, ", 0), 0u) << verify(bank);
    EXPECT_TRUE(hasText(dump(bank), "chapter 1 (id 1): 12 questions")) << dump(bank);
    std::vector<std::string> current;
    for (const std::string& l : linesStarting(r.out, "row "))
        if (hasText(l, " current")) current.push_back(l.substr(0, 6));
    EXPECT_EQ(current, (std::vector<std::string>{"row 3 ", "row 2 "})) << r.out;
    const std::string t = testDump(made);
    EXPECT_TRUE(hasLine(t, "numberInUse 0")) << t;
    EXPECT_FALSE(hasLine(t, "sectionCount 1")) << t;
}

// Import Text works under the progress window with its Stop button.  The
// importer looks at Stop as it reads on, so Stop pressed as the window opens
// keeps the question already read and nothing after it; the bank stays sound.
TEST_F(LifecycleTranscript, ImportTextShowsTheProgressWindowAndStopEndsIt) {
    const std::string source = qwtest::filledBank(dir_.file("stopsource"), 1, 12, 5), test = dir_.file("stoptest");
    ASSERT_EQ(qwtest::runQwtool({"test", "create", test, source}).exitCode, 0);
    ASSERT_EQ(qwtest::runQwtool({"test", "select", test + ".tst", "1", "--all"}).exitCode, 0);
    const std::string text = dir_.file("stop.txt");
    ASSERT_EQ(qwtest::runQwtool({"test", "disk", test + ".tst", source, text, "--format", "tagged"}).exitCode, 0);
    const std::string stopped = qwtest::filledBank(dir_.file("stopped"), 1, 0, 5);
    const std::string whole = qwtest::filledBank(dir_.file("whole"), 1, 0, 5);

    const qwtest::ProcessResult s = app("menu File/Import Text...\nchoose " + text + "\nstop\n", stopped + ".1");
    ASSERT_EQ(s.exitCode, 0) << s.err;
    EXPECT_TRUE(hasLine(s.out, "progress \"Quizwright Import Progress\" button \"Stop\"")) << s.out;
    EXPECT_EQ(verify(stopped).rfind("sound: 1 chapters, 1 questions, ", 0), 0u) << verify(stopped);

    const qwtest::ProcessResult w = app("menu File/Import Text...\nchoose " + text + "\n", whole + ".1");
    ASSERT_EQ(w.exitCode, 0) << w.err;
    EXPECT_TRUE(hasLine(w.out, "progress \"Quizwright Import Progress\" button \"Stop\"")) << w.out;
    EXPECT_EQ(verify(whole).rfind("sound: 1 chapters, 12 questions, ", 0), 0u) << verify(whole);
}

// With the empty frame, Open and Close Question Bank go through the Welcome
// window, which opens a test with its bank, or a bank, by the file named;
// Cancel there leaves the frame empty.
TEST_F(LifecycleTranscript, OpenAndCloseQuestionBankGoThroughTheWelcomeWindow) {
    const std::string bank = qwtest::filledBank(dir_.file("welcome"), 1, 2, 5), test = dir_.file("welcome");
    ASSERT_EQ(qwtest::runQwtool({"test", "create", test, bank}).exitCode, 0);
    const qwtest::ProcessResult r =
        app("windows\nmenu File/Open Question Bank...\nclick 1042\nset 1152 " + test +
            ".tst\nclick 1\nwindows\nmenu File/Close Question Bank\nset 1152 " + bank +
            ".1\nclick 1\nwindows\nmenu File/Close Question Bank\nclick 2\nwindows\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::vector<std::string> shown;
    for (const std::string& l : lines(r.out))
        if (l.rfind("dialog ", 0) == 0 || l.rfind("outcome ", 0) == 0 || l.rfind("window ", 0) == 0)
            shown.push_back(l.rfind("window ", 0) == 0 ? l.substr(0, l.find(' ', 7)) : l);
    EXPECT_EQ(shown, (std::vector<std::string>{"dialog welcome \"Welcome to Quizwright!\"", "outcome 9", "window toc",
                                               "dialog welcome \"Welcome to Quizwright!\"", "outcome 2", "window toc",
                                               "dialog welcome \"Welcome to Quizwright!\"", "outcome 99"}))
        << r.out;
}

}  // namespace
