// qwtool bank convert, renumber and delete.
#include <gtest/gtest.h>

#include "tests/bank/QWoldBankBuilder.h"
#include "tests/support/QWtestSupport.h"

namespace {

// Runs the tool's commands and judges them by exit code, printed text and the files left behind.
// Each test has a folder of its own, and one command's result reaches the next only through the
// files there.
class BankEditTool : public ::testing::Test {
protected:
    // Takes the arguments by value so that "bank" can be put in front; commands outside that group
    // call runQwtool directly.
    qwtest::ProcessResult tool(std::vector<std::string> args) {
        args.insert(args.begin(), "bank");
        return qwtest::runQwtool(args);
    }
    // A bank of one chapter with questions 1-5 and figures 1-2.
    std::string filled() {
        std::string p = dir.file("b.1");
        EXPECT_EQ(tool({"create", p, "Sample"}).exitCode, 0);
        auto r = tool({"fill", p, "--chapters", "1", "--questions", "5", "--figures", "2", "--seed", "3"});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return p;
    }
    void expectSound(const std::string& p) {
        auto v = tool({"verify", p});
        EXPECT_EQ(v.exitCode, 0) << v.err;
    }
    qwtest::TempDir dir;
};

TEST_F(BankEditTool, ConvertsAnOldBank) {
    std::string old = dir.file("old.1");
    oldbank::write(old, oldbank::sampleBank(12));
    // Read before the conversion, so that the later comparison shows the source unchanged byte for
    // byte.
    std::string before = qwtest::readFile(old);
    // The target is named without an extension; the tool adds ".1", as its output line shows.
    auto r = tool({"convert", old, dir.file("new")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "converted " + old + " to " + dir.file("new.1") + "\n");
    // Progress goes to the error stream, which is why the output above can be compared whole.
    EXPECT_NE(r.err.find("Quizwright 6.2.x Conversion Progress: 100%"), std::string::npos) << r.err;
    EXPECT_EQ(qwtest::readFile(old), before);
    expectSound(dir.file("new.1"));
    auto d = tool({"dump", dir.file("new.1")});
    // The bracketed counts add up to the chapter's two questions: one in the first place, one in
    // the seventh.
    EXPECT_NE(d.out.find("chapter 3.a (id 2): 2 questions [1 0 0 0 0 0 1 0]"), std::string::npos) << d.out;
    // Every question of every old type reads back whole, choices and pairs too.
    const struct {
        const char* chapter;
        const char* number;
        std::vector<std::string> texts;
    } questions[] = {
        {"1", "1", {"Describe a cell."}},
        {"1", "2", {"Cells divide."}},
        {"1", "3", {"Which organelle?", "Nucleus", "Ribosome", "Vacuole"}},
        {"1", "5", {"Match them.", "DNA", "genes", "ATP", "energy"}},
        {"3.a", "1", {"Which base?", "Adenine", "Uracil"}},
        {"3.a", "2", {"Explain DNA."}},
    };
    // Each text is looked for by itself, so neither the order nor the layout of the output is
    // fixed here.
    for (const auto& q : questions) {
        auto t = qwtest::runQwtool({"question", "text", dir.file("new.1"), q.chapter, q.number});
        EXPECT_EQ(t.exitCode, 0) << q.chapter << " " << q.number << t.err;
        for (const std::string& text : q.texts) EXPECT_NE(t.out.find(text), std::string::npos) << text << "\n" << t.out;
    }
}

// The conversion's messages are the tool's to print; a refused one exits 1.
TEST_F(BankEditTool, ConvertPrintsWhatItPassedOverAndWhyItRefused) {
    std::string old = dir.file("old.1");
    oldbank::Bank b = oldbank::sampleBank(13);
    oldbank::Question outside{7, 0, "outside"};
    // A single unreadable question does not fail the conversion: the exit code stays 0 and the
    // message names the question passed over.
    outside.extentOutside = true;
    b.chapters[0].questions.push_back(outside);
    oldbank::write(old, b);
    auto r = tool({"convert", old, dir.file("new")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("message 194 \"Question 7 of chapter 1 can't be read from disk. It will not be converted.\""),
              std::string::npos)
        << r.out;

    // The name "old" becomes old.1, the very file being converted, so creating the target fails
    // with error 32.
    r = tool({"convert", old, dir.file("old")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.out.find("message 186 \"Error 32 occurred while creating a file.\""), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("conversion of " + old + " failed"), std::string::npos) << r.err;
}

TEST_F(BankEditTool, ConvertRefusesACurrentBank) {
    // A bank made by "create" is already in the current format, so there is nothing to convert.
    std::string p = filled();
    auto r = tool({"convert", p, dir.file("new")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("status 15"), std::string::npos) << r.err;
}

TEST_F(BankEditTool, RenumbersAndRefusesCollisions) {
    std::string p = filled();
    // From 1 2 3 4 5, question 1 goes to 7, 2 to 1 and 5 to 2, while 3 and 4 stay. Numbers 1 and 2
    // are taken only by questions that move themselves, so the moves must be judged together and
    // not one by one.
    auto r = tool({"renumber", p, "1", "1=7", "2=1", "5=2"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "chapter 1: questions 1 2 3 4 7\n");
    expectSound(p);
    // Question 3 exists and is not moving, so its number can't be given away.
    r = tool({"renumber", p, "1", "1=3"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("refused"), std::string::npos);
    // The first renumbering turned question 5 into 2, so there is no 5 left to move.
    r = tool({"renumber", p, "1", "5=6"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("no question 5"), std::string::npos);
    EXPECT_EQ(tool({"renumber", p, "9", "1=2"}).exitCode, 1) << "no chapter 9";
}

TEST_F(BankEditTool, DeletesQuestionsFiguresAndChapters) {
    std::string p = filled();
    EXPECT_EQ(tool({"delete", p, "1", "question", "2"}).exitCode, 0);
    EXPECT_EQ(tool({"delete", p, "1", "figure", "1"}).exitCode, 0);
    // Question 2 is already gone; the refused second delete must also leave the bank sound, which
    // the next check covers.
    auto again = tool({"delete", p, "1", "question", "2"});
    EXPECT_EQ(again.exitCode, 1);
    expectSound(p);
    // Without a kind and number the whole chapter goes, with the four questions and one figure
    // still in it.
    auto r = tool({"delete", p, "1"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "deleted chapter 1\n");
    auto v = tool({"verify", p});
    // The bodies, next to one another, make one free extent.
    EXPECT_EQ(v.out.rfind("sound: 1 chapters, 0 questions, 0 figures, 1 free extents of ", 0), 0u) << v.out << v.err;
}


}  // namespace
