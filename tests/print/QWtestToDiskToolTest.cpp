// qwtool test disk: File > Test to Disk from the command line, what it
// prints, the file it writes, and tagged text read back by qwtool bank
// import into a bank of the same layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bank/QWqBank.h"
#include "content/QWquestion.h"
#include "system/QWsysFile.h"
#include "print/QWtestToDisk.h"
#include "selection/QWtest.h"
#include "tests/print/QWtestToDiskFixture.h"
#include "tests/support/QWsmallDisk.h"
#include "tests/support/QWtestSupport.h"
#include "tests/support/QWbankEdits.h"

namespace {

using printtest::DiskTest;
using printtest::QuestionSpec;

// The lines of the tool's standard output.
std::vector<std::string> outLines(const std::string& out) {
    // An empty output gives no lines, and a newline at the very end adds no empty entry, so the
    // tests can compare the whole vector.
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < out.size()) {
        size_t end = out.find('\n', at);
        // Needed for a last line without a newline. If end stayed npos, end + 1 would wrap to 0
        // and the loop would start over from the first line without end.
        if (end == std::string::npos) end = out.size();
        lines.push_back(out.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

// Builds the bank and the test in this process through the fixture, closes both, and then has the
// tool open the same two files by path. What the tests check is therefore what reached the disk:
// the tool's output, its exit code and the file it wrote.
class DiskToolTest : public DiskTest {
protected:
    // Three essays in chapter 1, selected 3, 1, 2; everything closed for the tool.
    void makeThree() {
        addChapter(1);
        for (int n = 1; n <= 3; ++n) store({.number = n, .type = kTypeEssay, .stem = "Essay " + std::to_string(n)});
        newTest(true);
        // The order of selection differs from the order of numbers on purpose. It shows which
        // order a file was written in: selected order starts with Essay 3, chapter order with
        // Essay 1.
        for (int n : {3, 1, 2}) select(n);
        closeAll();
    }
    // Runs "test disk" with the test, the bank and the output name in that order, then the
    // options. The output name may come without an extension, in which case the tool writes to a
    // different path than the one given here.
    qwtest::ProcessResult disk(const std::string& out, std::vector<std::string> options) {
        std::vector<std::string> args{"test", "disk", dir.file("exam.tst"), dir.file("bank.1"), out};
        args.insert(args.end(), options.begin(), options.end());
        return qwtest::runQwtool(args);
    }
};

TEST_F(DiskToolTest, PrintsTheFileTheVersionAndEachQuestion) {
    makeThree();
    auto r = disk(dir.file("exam"), {"--format", "text", "--now", "2026-03-04 09:05"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string path = dir.file("exam.txt");
    // Each question line gives the place in the written test first and the bank's number after it,
    // so with 3, 1, 2 selected, question 1 is number 3. The byte count is taken from the file
    // itself, so it covers the headers and the answer key as well.
    EXPECT_EQ(outLines(r.out), (std::vector<std::string>{"file " + path, "version 1",
                                                         "question 1 chapter 1 number 3 type 0",
                                                         "question 2 chapter 1 number 1 type 0",
                                                         "question 3 chapter 1 number 2 type 0",
                                                         "bytes " + std::to_string(qwtest::readFile(path).size())}));
    const std::string text = qwtest::readFile(path);
    // One joined string, so the match also fails if another line comes between two questions or if
    // the numbering does not follow the selection.
    EXPECT_NE(text.find("1.  \tEssay 3\r\n2.  \tEssay 1\r\n3.  \tEssay 2\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Answer Key for Test \"exam.tst\", "), std::string::npos);
}

TEST_F(DiskToolTest, OptionsSetTheDialog) {
    makeThree();
    // The begins text may stand anywhere in the file. In the second case its leading CR LF asks
    // for a line above question 1. The tagged case requests the selected order, yet expects Essay
    // 1 first, because tagged text goes by chapter and number; it also has no key although
    // --no-key is not given.
    struct Case {
        std::vector<std::string> options;
        const char* file;
        std::string begins;
        bool key;
    } cases[] = {
        {{"--format", "tab", "--order", "chapter"}, "a.txt", "\t1.  \tEssay 1\r\n", true},
        {{"--format", "text", "--no-key"}, "b.TXT", "\r\n1.  \tEssay 3\r\n", false},
        {{"--format", "tagged", "--order", "selected"}, "c.doc", "\\ES U Sc None C 1 Q 1\r\nEssay 1\r\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        auto r = disk(dir.file(c.file), c.options);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        // The extension is "txt" unless the name has it already (in any case).
        std::string written = dir.file(c.file);
        // The expected name comes from the program's own helper, so this checks that the tool
        // agrees with the helper. The literal names in the other tests, such as exam giving
        // exam.txt, pin the result itself.
        written = QWwithExtension(written, "txt");
        EXPECT_EQ(outLines(r.out)[0], "file " + written);
        const std::string text = qwtest::readFile(written);
        EXPECT_NE(text.find(c.begins), std::string::npos) << text;
        // Compares two truth values, so the same line checks that the key is there when wanted and
        // absent when not.
        EXPECT_EQ(text.find("Answer Key") != std::string::npos, c.key);
    }
}

TEST_F(DiskToolTest, ReplacingAFileIsAskedAndCancelLeavesItAlone) {
    makeThree();
    const std::string path = dir.file("old.txt");
    qwtest::writeFile(path, "kept");
    // The option answers message 197 with Cancel. Cancelling is an ordinary outcome and not an
    // error, so the exit code stays 0.
    auto r = disk(path, {"--format", "text", "--cancel", "197"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The tool prints a message on one line: quotes come out as \" and the line break inside the
    // text as \x0A.
    EXPECT_NE(r.out.find("message 197 \"The file \\\"" + path + "\\\" exists.\\x0AIs it OK to replace it?\""),
              std::string::npos)
        << r.out;
    EXPECT_EQ(qwtest::readFile(path), "kept");
    // The same file again without --cancel: the question no longer stops the run, and the old
    // contents are replaced.
    r = disk(path, {"--format", "text"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(qwtest::readFile(path).find("Essay 3"), std::string::npos);
}

TEST_F(DiskToolTest, StopEndsAfterTheQuestionUnderWayWithoutTheKey) {
    makeThree();
    auto r = disk(dir.file("s"), {"--format", "text", "--stop-after", "1"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::vector<std::string> lines = outLines(r.out);
    // The file and version lines come first, so the two questions are at index 2 and 3 and
    // "stopped" follows at 4. The stop is asked for after question 1, but question 2 is already
    // under way and is finished.
    ASSERT_EQ(lines.size(), 6u) << r.out;
    EXPECT_EQ(lines[3], "question 2 chapter 1 number 1 type 0");
    EXPECT_EQ(lines[4], "stopped");
    const std::string text = qwtest::readFile(dir.file("s.txt"));
    // Compares everything from the first question to the end of the file, which proves that
    // neither question 3 nor the answer key follows.
    EXPECT_EQ(text.substr(text.find("1.  ")), "1.  \tEssay 3\r\n2.  \tEssay 1\r\n");
}

TEST_F(DiskToolTest, NoSelectedVersionLeavesAnEmptyFileAndARandomOrderIsKept) {
    makeThree();
    {
        // Version 1 unselected in the file itself.
        QWtest t(app, dir.file("exam.tst"), nullptr, QWtest::kOpenLater);
        ASSERT_TRUE(app.bank().openAndCheck(dir.file("bank.1"), QWbankOpen::Quiet));
        ASSERT_TRUE(t.open());
        // The array counts from 0, so this is version 1. The version's own flag and the header's
        // versionsSelected are changed together so that they agree.
        t.header().versions[0].selected = 0;
        t.header().versionsSelected = 0;
        t.markModified();
        ASSERT_TRUE(t.save());
        ASSERT_TRUE(t.close());
        // Test and bank are both closed before the tool runs on the same files below.
        app.bank().close();
    }
    auto r = disk(dir.file("none"), {"--format", "text"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // No question lines at all: with no version selected the run still succeeds and creates the
    // file, with 0 bytes in it.
    EXPECT_EQ(outLines(r.out), (std::vector<std::string>{"file " + dir.file("none.txt"), "version none", "bytes 0"}));
    // Version 2 on its own, in a random order drawn now and saved.
    r = disk(dir.file("random"), {"--format", "text", "--version", "2", "--order", "random"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::vector<std::string> lines = outLines(r.out);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[1], "version 2");
    EXPECT_EQ(lines[2].rfind("seed 2 ", 0), 0u) << r.out;
    // "seed 2 " is seven characters long; the rest of the line is the seed.
    const std::string seed = lines[2].substr(7);
    // The first run saved its seed in the test, so the second one draws none, prints no seed line
    // and writes the same text.
    auto again = disk(dir.file("again"), {"--format", "text", "--version", "2", "--order", "random"});
    EXPECT_EQ(again.out.find("seed "), std::string::npos) << again.out;
    EXPECT_EQ(qwtest::readFile(dir.file("again.txt")), qwtest::readFile(dir.file("random.txt")));
    auto dump = qwtest::runQwtool({"test", "dump", dir.file("exam.tst")});
    // The dump counts versions from 1, unlike the header array. The seed is kept, but --version 2
    // chose the version for that run only: its selected flag is still 0 in the file.
    EXPECT_NE(dump.out.find("versions[2].orderSeed " + seed), std::string::npos);
    EXPECT_NE(dump.out.find("versions[2].selected 0"), std::string::npos);
}

// Test to Disk on a disk that fills up half-way through the test: nothing
// that looks like a finished file is left (a file of that name from before
// stays as it was), the teacher is told the file and the system's reason,
// and the tool exits 1.  A real full disk where the test may mount one,
// else the file layer's fault injection.
TEST_F(DiskToolTest, AFullDiskLeavesNoFileThatLooksFinishedAndExitsOne) {
    addChapter(1);
    constexpr int kQuestions = 60;
    // Sixty stems of more than 400 characters make over 24,000 bytes, far more than the 8192
    // allowed for below, so a real disk fills up after some questions have been written.
    for (int n = 1; n <= kQuestions; ++n)
        store({.number = n, .type = kTypeEssay, .stem = "Essay " + std::to_string(n) + std::string(400, 'w')});
    newTest(true);
    for (int n = 1; n <= kQuestions; ++n) select(n);
    closeAll();
    qwtest::SmallDisk small(dir.file("small"), 64);
    for (const char* format : {"text", "rtf"}) {
        SCOPED_TRACE(format);
        const std::string out = small.file("exam");
        const std::string file = out + (std::string(format) == "rtf" ? ".rtf" : ".txt");
        // Has to be written before the disk is filled or the fault is set; it is the file that
        // must survive the failed run.
        qwtest::writeFile(file, "the earlier test");
        if (small.mounted()) {
            // Room for a few questions only.
            ASSERT_TRUE(small.fill(8192));
        } else {
            // The fault applies only to the .part file, so that the failure hits the output being
            // written and leaves other files alone.
            qwsys::fileFaults::onlyFile(".part");
            qwsys::fileFaults::failFrom(qwsys::fileFaults::Op::Write, 1, qwsys::kErrDiskFull);
        }
        const qwtest::ProcessResult r = disk(out, {"--format", format});
        // Lifted before the checks and before the next format writes its own earlier file.
        qwsys::fileFaults::reset();
        EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
        EXPECT_NE(r.out.find("message 1548 \"The file \\\"" + file +
                             "\\\" could not be written: There is not enough space on the disk.\\x0A"),
                  std::string::npos)
            << r.out;
        EXPECT_EQ(r.out.find("message 186 "), std::string::npos) << r.out;
        EXPECT_EQ(qwtest::readFile(file), "the earlier test");
        std::vector<std::string> left;
        for (const auto& entry : std::filesystem::directory_iterator(small.folder()))
            left.push_back(entry.path().filename().string());
        // A directory iterator gives no fixed order. Sorted, "exam.txt" or "exam.rtf" comes before
        // "filler", which is the order expected is built in.
        std::sort(left.begin(), left.end());
        std::vector<std::string> expected = {QWfileNameOf(file)};
        if (small.mounted()) expected.push_back("filler");
        EXPECT_EQ(left, expected) << "nothing half written stays behind";
        // Gives the second format an empty folder again. Otherwise its space would already be used
        // up, and exam.txt would turn up in the listing for rtf. Without a mounted disk there is
        // no filler, and the failed remove is ignored.
        std::remove(small.file("filler").c_str());
        std::remove(file.c_str());
    }
}

// --- tagged text read back -------------------------------------------------------------------

class RoundTripTest : public DiskTest {};

// Writes one bank's questions as tagged text, imports them into an empty bank, and compares twice:
// first the import's listing, for numbers, types and values, then the question texts of both
// banks.
TEST_F(RoundTripTest, TaggedTextImportsBackIntoABankOfTheSameLayout) {
    QWlayoutRecord layout = app.bank().header().layout;
    // With numbered choices an answer is a number, such as 12 for the twelfth choice. The prefixes
    // and suffixes are not part of tagged text, so the import has to recognise the bare labels.
    layout.mcNumberLabels = 1;
    layout.mcChoicePrefix.set("(");
    layout.mcChoiceSuffix.set(")");
    layout.maChoicePrefix.set("<");
    layout.maChoiceSuffix.set(">");
    app.bank().setLayout(layout);
    ASSERT_TRUE(app.bank().writeHeader());
    std::vector<std::string> twelve;
    for (int i = 1; i <= 12; ++i) twelve.push_back("option " + std::to_string(i));
    struct Expected {
        int chapter, number, type, keyWord, difficulty, scramble;
    };
    addChapter(1, "a");
    // Number 4 is left out, so the import can only arrive at 5 if the tag line states it. The key
    // words and difficulties lie on both sides of 26, where the tags change from letters to
    // numbers.
    const std::vector<QuestionSpec> first = {
        {.number = 1, .type = kTypeEssay, .stem = "Discuss.", .explanation = "Any view.", .keyWord = 1, .difficulty = 1},
        {.number = 2, .type = kTypeShortAnswer, .stem = "Capital of France?", .answer = "Paris", .keyWord = 27},
        {.number = 3, .type = kTypeFillInBlank, .stem = "Water boils at ___.", .answer = "100", .keyWord = 52,
         .difficulty = 52},
        {.number = 5, .type = kTypeIdentification, .stem = "Name the part.", .answer = "Valve", .difficulty = 27},
        {.number = 6, .type = kTypeTrueFalse, .stem = "The sky is blue.", .answer = "T"},
    };
    for (const QuestionSpec& q : first) store(q);
    addChapter(2);
    // The special cases: a scramble count of 1, an answer label of two characters, a right item
    // without a partner, a type without a tag, and text lines that begin with the tag character.
    // Number 3 is left out here.
    const std::vector<QuestionSpec> second = {
        {.number = 1, .type = kTypeMultipleChoice, .stem = "Pick one.", .choices = {"red", "green", "blue"},
         .answer = "2", .scramble = 1},
        {.number = 2, .type = kTypeMultipleChoice, .stem = "The twelfth.", .choices = twelve, .answer = "12",
         .explanation = "Count them.", .scramble = 3},
        {.number = 4, .type = kTypeMatchingQuestion, .stem = "Match them.", .choices = {"cat", "dog", "cow"},
         .rights = {"meow", "woof", "moo", "neigh"}},
        {.number = 5, .type = kTypeMatching, .stem = "Old matching.", .choices = {"one", "two"},
         .rights = {"eins", "zwei"}},
        {.number = 6, .type = kTypeEssay, .stem = "First line\r\\STOP second line", .answer = "\\A is an answer"},
    };
    for (const QuestionSpec& q : second) store(q);
    newTest(true);
    // Selecting goes by number within the current chapter, and both chapters have a number 1, so
    // the right chapter must be read first.
    app.bank().readChapter(app.bank().findChapterByName("1.a"));
    for (const QuestionSpec& q : first) select(q.number);
    app.bank().readChapter(app.bank().findChapterByName("2"));
    for (const QuestionSpec& q : second) select(q.number);
    const QWlayoutRecord sameLayout = layout;
    closeAll();
    {
        // The empty bank of the same layout options.
        QWqBank target(nullptr);
        std::string path = dir.file("copy.1");
        target.setDefaults();
        // The layout must match because the texts compared at the end contain its labels, such as
        // <4> and <D>.
        QWeditHeader(target, [&](QWbankHeader& h) { h.layout = sameLayout; });
        ASSERT_TRUE(target.create(path));
        target.close();
    }

    auto r = qwtest::runQwtool({"test", "disk", dir.file("exam.tst"), dir.file("bank.1"), dir.file("tagged"),
                                "--format", "tagged"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto imported = qwtest::runQwtool({"bank", "import", dir.file("copy.1"), dir.file("tagged.txt")});
    ASSERT_EQ(imported.exitCode, 0) << imported.err;
    EXPECT_EQ(imported.out.find("message"), std::string::npos) << imported.out;
    // Five questions from each chapter make 10. The matching question counts 8 choices: four right
    // items, three left ones and the empty left item that holds the place beside the fourth.
    const std::vector<std::string> expected = {
        "imported 10",
        "question 1.a 1 type 0 keyword 1 difficulty 1 scramble 0 choices 0",
        "question 1.a 2 type 1 keyword 27 difficulty 0 scramble 0 choices 0",
        "question 1.a 3 type 2 keyword 52 difficulty 52 scramble 0 choices 0",
        "question 1.a 5 type 4 keyword 0 difficulty 27 scramble 0 choices 0",
        "question 1.a 6 type 5 keyword 0 difficulty 0 scramble 0 choices 0",
        // A scramble count of 1 means none.
        "question 2 1 type 6 keyword 0 difficulty 0 scramble 0 choices 3",
        "question 2 2 type 6 keyword 0 difficulty 0 scramble 3 choices 12",
        "question 2 4 type 7 keyword 0 difficulty 0 scramble 0 choices 8",
        // Matching has no tag of its own: it comes back as an essay.
        "question 2 5 type 0 keyword 0 difficulty 0 scramble 0 choices 0",
        "question 2 6 type 0 keyword 0 difficulty 0 scramble 0 choices 0",
    };
    EXPECT_EQ(outLines(imported.out), expected);

    // The texts as qwtool question text writes them, read in one go per bank.
    std::map<std::string, std::string> texts;
    for (const char* name : {"bank.1", "copy.1"}) {
        QWqBank bank(nullptr);
        ASSERT_TRUE(bank.openAndCheck(dir.file(name), QWbankOpen::Quiet));
        for (const char* chapter : {"1.a", "2"}) {
            // The question list and the loading by number below both work on the current chapter.
            bank.readChapter(bank.findChapterByName(chapter));
            for (const QWquestionEntry& e : bank.currentQuestions()) {
                QWquestion q(&bank);
                ASSERT_TRUE(q.loadQuestion(e.number));
                q.layoutQuestion(e.number, kLayoutStoredAnswer, nullptr);
                std::string out;
                q.writeText(kPartAll, out, 0);
                // Keys read like "copy.1 1.a 5": bank, chapter, number.
                texts[std::string(name) + " " + chapter + " " + std::to_string(e.number)] = out;
            }
        }
        bank.close();
    }
    // A question that was not stored gives an empty text, as operator[] adds the missing key. That
    // all of them arrived is shown by the listing compared above.
    auto text = [&](const std::string& bank, const std::string& chapter, int n) {
        return texts[bank + " " + chapter + " " + std::to_string(n)];
    };
    for (const QuestionSpec& q : first) {
        SCOPED_TRACE(q.number);
        EXPECT_EQ(text("copy.1", "1.a", q.number), text("bank.1", "1.a", q.number));
    }
    // Only these two come back word for word. Numbers 4 and 6 are compared below after undoing one
    // known change each, and 5 returns as another type.
    for (int n : {1, 2}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(text("copy.1", "2", n), text("bank.1", "2", n));
    }
    // The right item without a partner comes back with an empty left item.
    std::string matching = text("bank.1", "2", 4);
    std::string back = text("copy.1", "2", 4);
    // The search includes the line of item D to be sure of the place, but only the empty line
    // before it is removed. What is left must equal the source, where D stands without a partner.
    const size_t empty = back.find("<4>\t<Empty Choice>\r\n<D>\tneigh");
    ASSERT_NE(empty, std::string::npos) << back;
    back.erase(empty, std::string("<4>\t<Empty Choice>\r\n").size());
    EXPECT_EQ(back, matching);
    // A text line that began with the tag character comes back behind a blank.
    std::string source = text("bank.1", "2", 6), copy = text("copy.1", "2", 6);
    // Each pass removes one blank in front of a backslash, so " \STOP second line" becomes "\STOP
    // second line" again, and the loop ends when no such pair is left.
    for (size_t at; (at = copy.find(" \\")) != std::string::npos;) copy.erase(at, 1);
    EXPECT_EQ(copy, source);
}

}  // namespace
