// qwtool test select, unselect, sections and order on a real bank and test.
#include <gtest/gtest.h>

#include "tests/selection/QWtestFixture.h"

namespace testfile {
namespace {

// Fifteen version records run from here to 80 + 15 * 32 = 560, where the 34-byte block entries
// begin.
constexpr size_t kVersionsAt = 80;
constexpr size_t kVersionSize = 32;

// Every test starts from a closed test file at path. The tool runs on that file and saves into it,
// and the checks read either its output or the file's bytes, so a change counts only once it is on
// disk.
class SelectionToolTest : public TestFileTest {
protected:
    void SetUp() override {
        TestFileTest::SetUp();
        makeBank();
        auto test = newTest("exam");
        ASSERT_TRUE(test->close());
        // The tool opens the bank itself.
        host.store.close();
        path = dir.file("exam.tst");
    }
    qwtest::ProcessResult tool(std::vector<std::string> args) {
        args.insert(args.begin(), "test");
        return qwtest::runQwtool(args);
    }
    // Patches one version record in the file itself: seed at +0, start at +2, kind in the single
    // byte at +5. Versions count from 1, so version 3 lies at 80 + 2 * 32 = 144.
    void setVersion(int version, int kind, int16_t seed, int16_t start) {
        std::string b = qwtest::readFile(path);
        size_t at = kVersionsAt + kVersionSize * static_cast<size_t>(version - 1);
        putLe16(b, at, seed);
        putLe16(b, at + 2, start);
        b[at + 5] = static_cast<char>(kind);
        qwtest::writeFile(path, b);
    }
    std::string path;
};

TEST_F(SelectionToolTest, SelectsListsAndOrders) {
    auto r = tool({"select", path, "1", "1", "3"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    r = tool({"select", path, "2", "1"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    r = tool({"sections", path});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "0 3 0 0 1 Section 1\n");

    r = tool({"order", path, "1"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // A line holds section, chapter position and question number. Positions count from 0, so the
    // chapter selected as 2 prints as 1.
    EXPECT_EQ(r.out, "0 0 1\n0 0 3\n0 1 1\nseeds 0 0\n");

    // A stored seed of 0x8000 shuffles three as 1 0 2, printed signed.
    setVersion(1, 0, static_cast<int16_t>(0x8000), 1);
    r = tool({"order", path, "1"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "0 0 3\n0 0 1\n0 1 1\nseeds -32768 0\n");
    // The order comes from the stored seed alone, so a second run has to repeat it.
    EXPECT_EQ(tool({"order", path, "1"}).out, r.out);

    // Starting at question 2 of as selected.
    setVersion(2, 2, 0, 2);
    r = tool({"order", path, "2"});
    // Start 2 rotates the list: question 3 of chapter 1 leads, and question 1 of chapter 1 wraps
    // round to the end.
    EXPECT_EQ(r.out, "0 0 3\n0 1 1\n0 0 1\nseeds 0 0\n");
}

TEST_F(SelectionToolTest, ARandomVersionWithoutASeedIsNotPrinted) {
    ASSERT_EQ(tool({"select", path, "1", "--all"}).exitCode, 0);
    std::string before = qwtest::readFile(path);
    // Kind 0 takes its order from the seed, and 0 means that there is none yet. Printing must not
    // draw one, so the command fails and the two bytes at 144 stay 0.
    setVersion(3, 0, 0, 1);
    auto r = tool({"order", path, "3"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.out.empty());
    EXPECT_NE(r.err.find("no order seed"), std::string::npos) << r.err;
    EXPECT_EQ(le16(qwtest::readFile(path), kVersionsAt + 2 * kVersionSize), 0) << "no seed was drawn";
    // With 15 versions, 16 is a wrong argument and gives exit code 2; an operation that fails
    // gives 1.
    EXPECT_EQ(tool({"order", path, "16"}).exitCode, 2);
}

TEST_F(SelectionToolTest, UnselectsByNumberAndSelectsByParity) {
    ASSERT_EQ(tool({"select", path, "1", "--even"}).exitCode, 0);
    EXPECT_EQ(tool({"sections", path}).out, "0 1 0 0 1 Section 1\n");
    // Selecting adds to the selection: --even took question 2, --odd adds 1 and 3, which makes 3.
    ASSERT_EQ(tool({"select", path, "1", "--odd"}).exitCode, 0);
    EXPECT_EQ(tool({"sections", path}).out, "0 3 0 0 1 Section 1\n");
    // Question 9 makes the command fail, yet question 2 is still removed and saved, as the order
    // of 1 and 3 below shows.
    auto r = tool({"unselect", path, "1", "2", "9"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("question 9 of chapter 1 is not selected"), std::string::npos) << r.err;
    EXPECT_EQ(tool({"order", path, "1"}).out, "0 0 1\n0 0 3\nseeds 0 0\n");
    r = tool({"select", path, "1", "7"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("no question 7"), std::string::npos);
    EXPECT_EQ(tool({"select", path, "9", "1"}).exitCode, 1);
}

TEST_F(SelectionToolTest, RebuildsTheSectionsByType) {
    ASSERT_EQ(tool({"select", path, "1", "1", "3"}).exitCode, 0);
    ASSERT_EQ(tool({"select", path, "2", "1"}).exitCode, 0);
    auto r = tool({"sections", path, "--by-type"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "0 1 0 0 1 Multiple Choice\n1 2 0 0 0 Essay\n");
    // Listing again without --by-type gives the same two sections, so the rebuild was saved.
    EXPECT_EQ(tool({"sections", path}).out, r.out);
    EXPECT_EQ(tool({"order", path, "1"}).out, "0 0 3\n1 0 1\n1 1 1\nseeds 0 0\n");
}

TEST_F(SelectionToolTest, TheLimitIsShownOnTheTerminal) {
    // 499 different questions selected: those of two more chapters of 250.
    auto fill = qwtest::runQwtool({"bank", "fill", bankPath, "--chapters", "2", "--questions", "250"});
    ASSERT_EQ(fill.exitCode, 0) << fill.err;
    QWqBank& bank = host.store;
    ASSERT_TRUE(bank.open(bankPath, QWbankOpen::Quiet) && bank.loadChapterList());
    std::string b = qwtest::readFile(path);
    size_t n = 0;
    // The fixture's own chapters hold positions 0 and 1. Position 2 gives 250 questions and
    // position 3 the other 249.
    for (int position = 2; position < 4; ++position) {
        bank.readChapter(position);
        for (const QWquestionEntry& q : bank.currentQuestions()) {
            if (n == 499) break;
            // Selection records take 10 bytes each from 1462: number at +0, chapter id at +2, type
            // at +6. The last one here starts at 1462 + 10 * 498 = 6442.
            size_t at = 1462 + 10 * n++;
            putLe16(b, at, q.number);
            putLe16(b, at + 2, static_cast<int16_t>(bank.currentChapterId()));
            b[at + 6] = static_cast<char>(q.type);
        }
    }
    bank.close();
    ASSERT_EQ(n, 499u);
    // The total at 6 and section 0's own count at 560 are set together, since all 499 belong to
    // that section.
    putLe16(b, 6, 499);
    putLe16(b, 560, 499);
    qwtest::writeFile(path, b);
    auto r = tool({"select", path, "1", "2", "3"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("message 153: You have selected 500 questions. No more questions may be included in this "
                         "test."),
              std::string::npos)
        << r.err;
    EXPECT_EQ(le16(qwtest::readFile(path), 6), 500) << "question 2 was added and saved";
}

}  // namespace
}  // namespace testfile
