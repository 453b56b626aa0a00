// Free space: best fit, appending, freeing with merging, and the check at open.
#include <algorithm>

#include "bank/QWbankBlocks.h"
#include "bank/QWbankImage.h"
#include "tests/bank/QWbankFixture.h"

using namespace banktest;

namespace {

class BankFreeSpace : public BankTest {
protected:
    // An open bank with one chapter and a data file of `blocks` blocks.
    std::unique_ptr<QWqBank> bankOf(int64_t blocks) {
        auto bank = newBank();
        growFile(*bank, blocks);
        return bank;
    }
};

using Extents = std::vector<QWfreeExtent>;

// Both lists hold exactly these extents (by size in key order, by place in block order).
void expectFree(QWqBank& bank, Extents want) {
    FreeLists lists = freeLists(bank);
    std::sort(want.begin(), want.end(), [](auto& a, auto& b) { return a.first < b.first; });
    EXPECT_EQ(lists.byPlace, want);
    Extents bySize = want;
    std::sort(bySize.begin(), bySize.end(),
              [](auto& a, auto& b) { return a.count != b.count ? a.count < b.count : a.first < b.first; });
    EXPECT_EQ(lists.bySize, bySize);
}

}  // namespace

TEST_F(BankFreeSpace, FreeingMergesWithBothNeighbours) {
    auto bank = bankOf(40);
    addFree(*bank, 13, 2);
    addFree(*bank, 7, 3);
    EXPECT_TRUE(bank->freeBlocks(10, 3));
    expectFree(*bank, {{7, 8}});
}

TEST_F(BankFreeSpace, FreeingTableOfCases) {
    struct Case {
        const char* what;
        Extents before;
        int32_t first, count;
        Extents after;
        bool recorded;  // false: refused, the free lists stay as they were
    } cases[] = {
        {"alone", {}, 20, 4, {{20, 4}}, true},
        {"touching the next", {{24, 2}}, 20, 4, {{20, 6}}, true},
        {"touching the previous", {{17, 3}}, 20, 4, {{17, 7}}, true},
        {"a gap on each side", {{10, 2}, {30, 2}}, 20, 4, {{10, 2}, {20, 4}, {30, 2}}, true},
        {"beyond the end is ignored", {}, 100, 4, {}, true},
        {"crossing the end is cut", {}, 98, 10, {{98, 2}}, true},
        {"in the header is refused", {}, 3, 6, {}, true},
        {"nothing to free", {}, 20, 0, {}, true},
        {"already free", {{20, 4}}, 20, 4, {{20, 4}}, false},
        {"overlapping the next is refused", {{22, 5}}, 20, 4, {{22, 5}}, false},
        {"overlapping the previous is refused", {{18, 3}}, 20, 4, {{18, 3}}, false},
        {"inside a free extent is refused", {{10, 30}}, 20, 4, {{10, 30}}, false},
        {"merging stops at 16384 blocks", {{7, 16380}}, 16387, 10, {{7, 16380}, {16387, 10}}, true},
    };
    for (const Case& c : cases) {
        auto bank = bankOf(c.first > 16000 ? 16400 : 100);
        for (const QWfreeExtent& e : c.before) addFree(*bank, e.first, e.count);
        SCOPED_TRACE(c.what);
        EXPECT_EQ(bank->freeBlocks(c.first, c.count), c.recorded);
        expectFree(*bank, c.after);
    }
}

TEST_F(BankFreeSpace, AllocationTableOfCases) {
    struct Case {
        const char* what;
        int64_t fileBlocks;
        Extents before;
        int32_t bytes;
        int32_t block;     // where the body goes
        Extents after;
        int64_t newFileBlocks;
    } cases[] = {
        {"empty lists append", 8, {}, 300, 8, {}, 8},
        {"best fit, lowest among equals", 100, {{50, 4}, {40, 6}, {20, 6}}, 5 * 128, 20, {{50, 4}, {40, 6}, {25, 1}}, 100},
        {"exact fit", 100, {{30, 2}, {60, 3}}, 3 * 128, 60, {{30, 2}}, 100},
        {"a free tail is grown into", 100, {{98, 2}}, 5 * 128, 98, {}, 100},
        {"a tail too far from the end is left", 100, {{90, 2}}, 5 * 128, 100, {{90, 2}}, 100},
        {"damaged entries are passed over", 100, {{3, 9}, {40, 9}}, 5 * 128, 40, {{45, 4}}, 100},
    };
    for (const Case& c : cases) {
        auto bank = bankOf(c.fileBlocks);
        for (const QWfreeExtent& e : c.before) {
            if (e.first < kFirstBodyBlock)
                addFree(*bank, e.first, e.count);  // as a damaged file may hold it
            else
                addFree(*bank, e.first, e.count);
        }
        SCOPED_TRACE(c.what);
        int32_t offset = bank->allocateBlocks(QWitemKind::Question, 0, c.bytes);
        EXPECT_EQ(offset, c.block * 128);
        EXPECT_EQ(bank->dataFile().tell(), offset);
        expectFree(*bank, c.after);
        EXPECT_EQ(bank->fileBlocks(), c.newFileBlocks);
    }
}

TEST_F(BankFreeSpace, AFreeTailMakesTheFileGrowPastIt) {
    auto bank = bankOf(100);
    addFree(*bank, 98, 2);
    ASSERT_TRUE(storeQuestion(*bank, 1, kTypeEssay, std::string(5 * 128 - 50, 'x')));
    EXPECT_EQ(questionRecord(*bank, 1).firstBlock, 98);
    EXPECT_EQ(bank->fileBlocks(), 103);
    expectFree(*bank, {});
}

TEST_F(BankFreeSpace, RewritingMovesTheBodyAndFreesItsOldExtent) {
    auto bank = newBank();
    ASSERT_TRUE(storeQuestion(*bank, 1, kTypeEssay, std::string(550, 'a')));  // 5 blocks with its table
    ASSERT_TRUE(storeQuestion(*bank, 2, kTypeEssay, "after"));
    EXPECT_EQ(questionRecord(*bank, 1).blockCount, 5);
    // Smaller, larger or the same size: the body goes to the best fit among
    // the extents free before the save (here the end of the file, 13), never
    // over the blocks the record on the disk points at, which are freed
    // with the save's record: a power cut between the body and the record
    // finds the old record over the old body.
    ASSERT_TRUE(storeQuestion(*bank, 1, kTypeEssay, std::string(200, 'b'), QWnumberUse::Existing));
    EXPECT_EQ(questionRecord(*bank, 1).firstBlock, 13);
    EXPECT_EQ(questionRecord(*bank, 1).blockCount, 2);
    expectFree(*bank, {{7, 5}});
    ASSERT_TRUE(storeQuestion(*bank, 1, kTypeEssay, std::string(200, 'c'), QWnumberUse::Existing));
    EXPECT_EQ(questionRecord(*bank, 1).firstBlock, 7);
    expectFree(*bank, {{9, 3}, {13, 2}});
    ASSERT_TRUE(storeQuestion(*bank, 1, kTypeEssay, std::string(500, 'd'), QWnumberUse::Existing));
    EXPECT_EQ(questionRecord(*bank, 1).blockCount, 5);
    EXPECT_EQ(questionText(*bank, 1), std::string(500, 'd'));
    EXPECT_EQ(questionText(*bank, 2), "after");
    bank->close();
    EXPECT_EQ(QWverifyBank(path), std::vector<std::string>{});
}

TEST_F(BankFreeSpace, DeletingReturnsTheBlocks) {
    auto bank = newBank();
    ASSERT_TRUE(storeQuestion(*bank, 1, kTypeEssay, "one"));
    ASSERT_TRUE(storeQuestion(*bank, 2, kTypeEssay, std::string(300, 'x')));
    ASSERT_TRUE(storeQuestion(*bank, 3, kTypeEssay, "three"));
    ASSERT_TRUE(bank->deleteQuestion(2));
    EXPECT_FALSE(bank->deleteQuestion(2));
    expectFree(*bank, {{8, 3}});
    EXPECT_EQ(bank->questionTotal(), 2);
    bank->readChapter(kCurrentChapter);
    EXPECT_EQ(bank->currentQuestions().size(), 2u);
    bank->close();
    EXPECT_EQ(QWverifyBank(path), std::vector<std::string>{});
}

TEST_F(BankFreeSpace, OpenKeepsOnlySoundMatchingTwins) {
    auto bank = bankOf(200);
    addFree(*bank, 10, 2);                 // sound
    addFree(*bank, 20, 3, true, false);    // by size only
    addFree(*bank, 30, 3, false, true);    // by place only
    addFree(*bank, 40, 4, false, true);    // twins that do not match
    addFree(*bank, 40, 5, true, false);
    addFree(*bank, 2, 3);                  // in the header
    addFree(*bank, 500, 3);                // beyond the end
    addFree(*bank, 60, -2);                // negative count
    addFree(*bank, 70, 10);                // overlapped by the next
    addFree(*bank, 75, 2);
    addFree(*bank, 90, 20000);             // too large
    addFree(*bank, 120, 5);                // sound
    bank->close();
    bank = openBank(path);
    expectFree(*bank, {{10, 2}, {70, 10}, {120, 5}});
    bank->close();
    EXPECT_EQ(QWverifyBank(path), std::vector<std::string>{});
}

TEST_F(BankFreeSpace, AStaleEntryByPlaceIsNeverHandedOut) {
    auto bank = bankOf(100);
    addFree(*bank, 96, 4, false, true);  // a tail listed by place only
    int32_t offset = bank->allocateBlocks(QWitemKind::Question, 0, 128);
    EXPECT_EQ(offset, 100 * 128);
}
