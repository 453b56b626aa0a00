// Chapter > Import Chapters... as a user drives it: the other bank chosen,
// its chapters planned in the dialog (a clash through the duplicate
// dialog), and the plan imported; the open bank itself refused.  Each
// transcript is checked by what the banks read back afterwards.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bank/QWqBank.h"
#include "tests/support/QWtestSupport.h"

namespace {

using qwtest::has;

class ChapterImportTranscript : public ::testing::Test {
protected:
    qwtest::ProcessResult app(const std::string& script, const std::string& file) {
        return qwtest::runAppScript(dir_.file("script" + std::to_string(++scripts_)), script, {file});
    }

    qwtest::TempDir dir_;
    int scripts_ = 0;
};

// Chapter 3 clashes: the duplicate dialog proposes the first free number,
// keeps itself open for 3 again, and takes 12.b; chapter 4 is planned and
// taken off again; Continue imports the plan.
TEST_F(ChapterImportTranscript, APlanWithAClashIsImported) {
    const std::string source = qwtest::filledBank(dir_.file("source"), 5, 2, 5, 1);
    const std::string target = qwtest::filledBank(dir_.file("target"), 3, 1, 5, 1);
    const std::string sourceData = qwtest::readFile(source + ".1");
    const qwtest::ProcessResult r = app(
        "menu Chapter/Import Chapters...\nchoose " + source + ".1\n"
        "select sourceListBox 3\nclick importButton\n"
        "doubleclick destListBox 0\n"
        "select sourceListBox 2\nclick importButton\n"
        "set asChapEditLine 3\nclick okButton\n"
        "set asChapEditLine 12\nset asChapSuffixEditLine b\nclick okButton\n"
        "fields\nclick continueButton\n",
        target + ".1");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(qwtest::hasLine(r.out, "chooser \"Select a Question Bank to Import\"")) << r.out;
    EXPECT_TRUE(qwtest::hasLine(r.out, "dialog importChapsDlog \"Import Chapters\"")) << r.out;
    EXPECT_TRUE(qwtest::hasLine(r.out, "dialog dupeChapInImportDlog \"Duplicate Chapter: 3\"")) << r.out;
    // Chapters 1-3 are the open bank's: 4 is the first free number.
    EXPECT_TRUE(has(r.out, "field asChapEditLine edit \"4\""));
    EXPECT_TRUE(has(r.out, "field importChapAsTextBox text \"Import chapter 3 as chapter :\""));
    // 3 again: no message, the dialog stays; 12.b closes it.
    EXPECT_EQ(qwtest::linesStarting(r.out, "outcome 1").size(), 2u) << r.out;
    EXPECT_TRUE(qwtest::linesStarting(r.out, "message ").empty()) << r.out;
    EXPECT_TRUE(qwtest::hasLine(r.out, "entry destListBox 0 \"  3 (as chapter 12.b)\"")) << r.out;
    EXPECT_TRUE(has(r.out, "field hmToImportTextBox text \"1/2\""));
    EXPECT_TRUE(has(r.out, "entry sourceListBox 2 \"->3, "));
    EXPECT_TRUE(has(r.out, "entry sourceListBox 3 \"   4, "));

    const std::string d = qwtest::runQwtool({"bank", "dump", target}).out;
    EXPECT_TRUE(has(d, "chapters 4,"));
    EXPECT_TRUE(has(d, "chapter 12.b (id 4): 2 questions"));
    EXPECT_FALSE(has(d, "chapter 4 "));
    EXPECT_EQ(qwtest::runQwtool({"bank", "verify", target}).exitCode, 0);
    EXPECT_EQ(qwtest::readFile(source + ".1"), sourceData);
}

// The import runs under its progress window; Stop pressed as it opens keeps
// the first item copied, in its chapter, and the bank sound.
TEST_F(ChapterImportTranscript, StopEndsTheImport) {
    const std::string source = qwtest::filledBank(dir_.file("source"), 2, 2, 5, 1);
    const std::string target = qwtest::filledBank(dir_.file("target"), 1, 1, 5, 1);
    const qwtest::ProcessResult r = app(
        "menu Chapter/Import Chapters...\nchoose " + source + ".1\n"
        "select sourceListBox 1\nclick importButton\nclick continueButton\nstop\n",
        target + ".1");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(qwtest::hasLine(r.out, "progress \"Quizwright Import Progress\" button \"Stop\"")) << r.out;
    const std::string d = qwtest::runQwtool({"bank", "dump", target}).out;
    EXPECT_TRUE(has(d, "chapter 2 (id 2): 0 questions [0 0 0 0 0 0 0 0], 1 figures"));
    EXPECT_EQ(qwtest::runQwtool({"bank", "verify", target}).exitCode, 0);
}

// The open bank's own file is refused before any dialog opens.
TEST_F(ChapterImportTranscript, TheOpenBankIsRefused) {
    const std::string target = qwtest::filledBank(dir_.file("target"), 2, 1, 5, 1);
    const qwtest::ProcessResult r = app("menu Chapter/Import Chapters...\nchoose " + target + ".1\n", target + ".1");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(qwtest::hasLine(r.out, "message 368 \"Can't import chapters from the Question Bank that is open.\""))
        << r.out;
    EXPECT_FALSE(has(r.out, "dialog importChapsDlog"));
}

// Items of the other bank that cannot be read are passed over, and the
// teacher is told which, in one message at the end.
TEST_F(ChapterImportTranscript, ItemsPassedOverAreNamedAtTheEnd) {
    const std::string source = qwtest::filledBank(dir_.file("source"), 2, 3, 5, 2);
    const std::string target = qwtest::filledBank(dir_.file("target"), 1, 1, 5, 1);
    {
        // Question 2 and figure 1 of chapter 2: their tables no longer
        // belong to them.
        QWqBank b(nullptr);
        ASSERT_TRUE(b.openAndCheck(source + ".1", QWbankOpen::Quiet));
        b.readChapter(b.findChapterByName("2"));
        for (const bool figure : {false, true}) {
            QWelementTable table;
            int32_t offset = 0;
            ASSERT_TRUE(figure ? b.readFigureTable(1, table, offset) : b.readQuestionTable(2, table, offset));
            const std::string garbage(8, '\xFF');
            ASSERT_EQ(b.dataFile().write(offset - table.byteSize(), 8, garbage.data()), kBlockOk);
        }
        b.close();
    }
    const qwtest::ProcessResult r = app(
        "menu Chapter/Import Chapters...\nchoose " + source + ".1\n"
        "select sourceListBox 1\nclick importButton\nclick continueButton\n",
        target + ".1");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(qwtest::linesStarting(r.out, "message 1545 ").size(), 1u) << r.out;
    EXPECT_TRUE(has(r.out, "message 1545 \"These items could not be read from the other Question Bank and were not "
                           "imported:\\x0AChapter 2, figure a)\\x0AChapter 2, question 2\"")) << r.out;
    EXPECT_EQ(qwtest::runQwtool({"bank", "verify", target}).exitCode, 0);
}

}  // namespace
