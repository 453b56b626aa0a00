// Cursors: walking forwards and backwards per key number, across leaves and
// empty leaves, and keeping their place through inserts, removals and splits.
#include <algorithm>

#include "tests/bank/index/ixTestHelpers.h"

using namespace ixtest;

namespace {

// The two walks gather the keys of one key number by stepping from an end until a status other
// than kIxOk comes back. They don't keep that status, so a walk cut short by an error shows up as
// a list shorter than the expected one. The null buffer means that keys are compared here, not
// data.
class CursorTest : public IndexTest {
protected:
    std::vector<int32_t> walkForward(int k) {
        std::vector<int32_t> keys;
        for (ixStatus st = ixFirst(&f, k, nullptr, 0); st == kIxOk; st = ixNext(&f, k, nullptr, 0)) keys.push_back(currentKey());
        return keys;
    }
    std::vector<int32_t> walkBackward(int k) {
        std::vector<int32_t> keys;
        for (ixStatus st = ixLast(&f, k, nullptr, 0); st == kIxOk; st = ixPrevious(&f, k, nullptr, 0)) keys.push_back(currentKey());
        return keys;
    }
};

TEST_F(CursorTest, SteppingPastTheEndOfAKeyNumberAndBack) {
    create();
    // Key number 4 holds 41 to 43, with 31 to 33 before it and 51 to 53 after it in the same file.
    // A step that ran over the boundary would find a real record there instead of nothing.
    for (int k : {3, 4, 5})
        for (int32_t key = 1; key <= 3; ++key) ASSERT_EQ(add(10 * k + key, "d", k), kIxOk);
    ASSERT_EQ(ixLast(&f, 4, nullptr, 0), kIxOk);
    EXPECT_EQ(currentKey(), 43);
    EXPECT_EQ(ixNext(&f, 4, nullptr, 0), kIxNotFound);
    EXPECT_EQ(f.recordNumber, 0);
    // A second step past the end must not move the cursor further: one step back then lands on 43,
    // the last record, and not on 42.
    EXPECT_EQ(ixNext(&f, 4, nullptr, 0), kIxNotFound);
    ASSERT_EQ(ixPrevious(&f, 4, nullptr, 0), kIxOk);
    EXPECT_EQ(currentKey(), 43);
    // And before the first.
    ASSERT_EQ(ixFirst(&f, 4, nullptr, 0), kIxOk);
    EXPECT_EQ(ixPrevious(&f, 4, nullptr, 0), kIxNotFound);
    EXPECT_EQ(ixPrevious(&f, 4, nullptr, 0), kIxNotFound);
    ASSERT_EQ(ixNext(&f, 4, nullptr, 0), kIxOk);
    EXPECT_EQ(currentKey(), 41);
}

TEST_F(CursorTest, ACursorNeverSetStartsAtTheFirstRecordGoingForwardOnly) {
    create();
    for (int32_t key = 1; key <= 3; ++key) ASSERT_EQ(add(key, "d", 2), kIxOk);
    reopen();
    EXPECT_EQ(ixPrevious(&f, 2, nullptr, 0), kIxNotFound);
    // Reopened again so that the forward step starts from a cursor never set, not from whatever
    // state the failed backward step left.
    reopen();
    ASSERT_EQ(ixNext(&f, 2, nullptr, 0), kIxOk);
    EXPECT_EQ(currentKey(), 1);
    EXPECT_EQ(ixFirst(&f, 3, nullptr, 0), kIxNotFound) << "no records of key number 3";
    EXPECT_EQ(ixLast(&f, 3, nullptr, 0), kIxNotFound);
}

TEST_F(CursorTest, KeyNumbersKeepTheirOwnPlaces) {
    create();
    for (int32_t key = 1; key <= 50; ++key) {
        ASSERT_EQ(add(key, dataFor(key, 30), 2), kIxOk);
        ASSERT_EQ(add(1000 + key, dataFor(key, 30), 3), kIxOk);
    }
    ASSERT_EQ(ixFirst(&f, 2, nullptr, 0), kIxOk);
    ASSERT_EQ(ixLast(&f, 3, nullptr, 0), kIxOk);
    // The two cursors move in opposite directions in turn. At i = 2 the first goes from 1 to 2 and
    // the second from 1050 to 1049, which is 1051 - 2, so a place shared between key numbers would
    // show at once.
    for (int32_t i = 2; i <= 50; ++i) {
        ASSERT_EQ(ixNext(&f, 2, nullptr, 0), kIxOk);
        EXPECT_EQ(currentKey(), i);
        ASSERT_EQ(ixPrevious(&f, 3, nullptr, 0), kIxOk);
        EXPECT_EQ(currentKey(), 1051 - i);
    }
}

TEST_F(CursorTest, WalksSkipEmptyLeavesBothWays) {
    create();
    ASSERT_EQ(ixSetWriteMode(&f, kIxWriteBatch), kIxOk);
    std::vector<int32_t> all;
    for (int32_t key = 0; key < 400; ++key) {
        ASSERT_EQ(add(key, dataFor(key, 30)), kIxOk);
        all.push_back(key);
    }
    // Empty every record of the middle leaves: leaves stay in the chain.
    std::vector<int32_t> kept;
    for (int32_t key : all) {
        if (key >= 100 && key < 300) {
            // kIxOtherRecord is the answer here for a key that is present. The search also places
            // the cursor on that record, which is what ixDeleteCurrent then removes.
            ASSERT_EQ(find(key), kIxOtherRecord);
            ASSERT_EQ(ixDeleteCurrent(&f, 2), kIxOk);
        } else {
            kept.push_back(key);
        }
    }
    EXPECT_EQ(walkForward(2), kept);
    std::vector<int32_t> reversed(kept.rbegin(), kept.rend());
    EXPECT_EQ(walkBackward(2), reversed);
    ASSERT_EQ(find(300), kIxOtherRecord);
    // One step back from 300 has to cross all the emptied leaves to reach 99, and the next step
    // forward crosses them again.
    ASSERT_EQ(ixPrevious(&f, 2, nullptr, 0), kIxOk);
    EXPECT_EQ(currentKey(), 99);
    ASSERT_EQ(ixNext(&f, 2, nullptr, 0), kIxOk);
    EXPECT_EQ(currentKey(), 300);
    // A search inside the emptied range lands on the next record.
    EXPECT_EQ(find(150), kIxGreaterKey);
    EXPECT_EQ(currentKey(), 300);
    closeAndVerify();
    ixImage image;
    ASSERT_EQ(ixLoadImage(path, image, nullptr), kIxOk);
    int empty = 0;
    // Counts the leaves (level 0) without entries in the closed file. Without this the test could
    // pass with no empty leaf to skip; at least three are needed so that the walks meet several in
    // a row.
    for (int32_t n = 0; n < image.header.highWater; ++n) {
        ixNode node;
        ASSERT_TRUE(ixImageNode(image, n, node, nullptr));
        empty += node.level == 0 && node.count == 0;
    }
    EXPECT_GE(empty, 3);
}

TEST_F(CursorTest, AfterADeleteTheNeighboursAreOneStepAway) {
    create();
    for (int32_t key = 1; key <= 5; ++key) ASSERT_EQ(add(key, dataFor(key, 300)), kIxOk);
    ASSERT_EQ(find(3), kIxOtherRecord);
    ASSERT_EQ(ixDeleteCurrent(&f, 2), kIxOk);
    // The deleted record can't be read again, but its place is kept between 2 and 4, so that the
    // next step gives 4 and doesn't skip to 5.
    EXPECT_EQ(ixReadCurrent(&f, 2, nullptr, 0), kIxNotFound);
    ASSERT_EQ(ixNext(&f, 2, nullptr, 0), kIxOk);
    EXPECT_EQ(currentKey(), 4);

    ASSERT_EQ(find(4), kIxOtherRecord);
    ASSERT_EQ(ixDeleteCurrent(&f, 2), kIxOk);
    // 3 and 4 are both gone by now, so the neighbour before the gap is 2.
    ASSERT_EQ(ixPrevious(&f, 2, nullptr, 0), kIxOk);
    EXPECT_EQ(currentKey(), 2);

    ASSERT_EQ(ixFirst(&f, 2, nullptr, 0), kIxOk);
    ASSERT_EQ(ixDeleteCurrent(&f, 2), kIxOk);
    EXPECT_EQ(ixPrevious(&f, 2, nullptr, 0), kIxNotFound) << "the first record was deleted";
    EXPECT_EQ(walkForward(2), (std::vector<int32_t>{2, 5}));
}

TEST_F(CursorTest, CursorsOfOtherKeyNumbersFollowInsertsIntoTheirLeaf) {
    create();
    for (int32_t key = 1; key <= 5; ++key) {
        ASSERT_EQ(add(10 * key, "two", 2), kIxOk);
        ASSERT_EQ(add(10 * key, "three", 3), kIxOk);
    }
    ASSERT_EQ(find(30, nullptr, 3), kIxOtherRecord);
    // The key 30 exists under key numbers 2 and 3, so the key alone would not prove that the
    // cursor kept its record. The record number tells the two apart.
    const int32_t record = f.recordNumber;
    ASSERT_EQ(find(20, nullptr, 2), kIxOtherRecord);
    // Records of key number 2 inserted before both cursors' entries, and of
    // key number 1 before everything.
    ASSERT_EQ(add(15, "two", 2), kIxOk);
    ASSERT_EQ(ixAdd(&f, 1, "first", 99, "one", 3), kIxOk);
    ASSERT_EQ(ixReadCurrent(&f, 3, nullptr, 0), kIxOk);
    EXPECT_EQ(currentKey(), 30);
    EXPECT_EQ(f.recordNumber, record);
    // The inserting key number's cursor stands on its new record.
    ASSERT_EQ(ixReadCurrent(&f, 2, nullptr, 0), kIxOk);
    EXPECT_EQ(currentKey(), 15);
    ASSERT_EQ(ixNext(&f, 3, nullptr, 0), kIxOk);
    EXPECT_EQ(currentKey(), 40);
}

TEST_F(CursorTest, ACursorMovesWithItsEntryWhenTheLeafSplits) {
    create();
    for (int32_t key = 1; key <= 20; ++key) ASSERT_EQ(add(key, dataFor(key, 30), 3), kIxOk);
    ASSERT_EQ(ixLast(&f, 3, nullptr, 0), kIxOk);
    const int32_t leafBefore = f.core->cursors[3].leaf;
    // Key number 2 sorts before 3: its records push key 3's entries right
    // until the leaf splits.
    for (int32_t key = 1; f.core->header.highWater < 3; ++key) ASSERT_EQ(add(key, dataFor(key, 30), 2), kIxOk);
    ASSERT_EQ(ixReadCurrent(&f, 3, nullptr, 0), kIxOk);
    EXPECT_EQ(currentKey(), 20);
    // The cursor stood on the last entry, which goes to the new right leaf in the split. A cursor
    // that kept its old leaf number would now point at another record or past the entries.
    EXPECT_NE(f.core->cursors[3].leaf, leafBefore);
    ASSERT_EQ(ixPrevious(&f, 3, nullptr, 0), kIxOk);
    EXPECT_EQ(currentKey(), 19);
}

TEST_F(CursorTest, RecordsOfManySegmentsAreWalkedWhole) {
    create();
    // Lengths run from 100 to 3000 bytes. A walk must give each key once, however many segments
    // its record has, and the 4000-byte buffer below can take the longest one whole.
    for (int32_t key = 1; key <= 30; ++key) ASSERT_EQ(add(key, dataFor(key, 100 * key)), kIxOk);
    std::vector<int32_t> expected;
    for (int32_t key = 1; key <= 30; ++key) expected.push_back(key);
    EXPECT_EQ(walkForward(2), expected);
    std::vector<int32_t> reversed(expected.rbegin(), expected.rend());
    EXPECT_EQ(walkBackward(2), reversed);
    std::vector<char> buffer(4000);
    ASSERT_EQ(ixFirst(&f, 2, buffer.data(), int32_t(buffer.size())), kIxOk);
    for (int32_t key = 2; key <= 30; ++key) {
        ASSERT_EQ(ixNext(&f, 2, buffer.data(), int32_t(buffer.size())), kIxOk);
        EXPECT_EQ(f.totalLength, 100 * key);
        ASSERT_EQ(std::string(buffer.data(), size_t(f.dataLength)), dataFor(key, 100 * key)) << key;
    }
}

TEST_F(CursorTest, StepMovesWithoutReadingAndRemembersTheRecord) {
    create();
    for (int32_t key = 1; key <= 3; ++key) ASSERT_EQ(add(key, dataFor(key, 500)), kIxOk);
    ASSERT_EQ(ixStep(&f, 2, kIxStepLast), kIxOk);
    EXPECT_EQ(f.core->steppedRecord, 3);
    // The record has 500 bytes of data, so a total length of 0 shows that the step didn't read it.
    EXPECT_EQ(f.totalLength, 0);
    ASSERT_EQ(ixStep(&f, 2, kIxStepPrevious), kIxOk);
    EXPECT_EQ(currentKey(), 2);
    ASSERT_EQ(ixStep(&f, 2, kIxStepFirst), kIxOk);
    EXPECT_EQ(f.core->steppedRecord, 1);
    ASSERT_EQ(ixStep(&f, 2, kIxStepNext), kIxOk);
    EXPECT_EQ(currentKey(), 2);
    ASSERT_EQ(ixStep(&f, 2, kIxStepLast), kIxOk);
    EXPECT_EQ(ixStep(&f, 2, kIxStepNext), kIxNotFound);
    // Walking off the end clears the remembered record, so that the one stepped to before is not
    // taken for the current one.
    EXPECT_EQ(f.core->steppedRecord, -1);
    EXPECT_EQ(ixStep(&f, 2, 5), kIxBadArgument);
}

// The shifts after a change look only at cursors known to be placed: every
// move that gives a cursor a leaf must say so, through inserts, removals,
// merges, splits, walks off either end and reopening.
TEST_F(CursorTest, EveryCursorStandingInALeafIsKnownToBePlaced) {
    create();
    f.mergeOnDelete = true;
    auto check = [&](int step) {
        for (int k = 0; k < 22; ++k) {
            // Bit k of placedCursors stands for cursor k. The check goes one way: a bit may stay
            // set for a cursor without a leaf, but a cursor in a leaf without its bit would be
            // passed over by the shifts and point at the wrong entry.
            const bool placed = (f.core->placedCursors >> k & 1) != 0;
            ASSERT_TRUE(f.core->cursors[k].leaf == -1 || placed) << "cursor " << k << " after step " << step;
        }
    };
    uint32_t seed = 7;
    auto next = [&](uint32_t n) {
        // A fixed seed gives the same steps on each run. The low eight bits are dropped because in
        // a generator of this kind they repeat after short periods.
        seed = seed * 1103515245 + 12345;
        return (seed >> 8) % n;
    };
    for (int step = 0; step < 3000; ++step) {
        const int k = 2 + int(next(4));
        const int32_t key = int32_t(next(400));
        switch (next(9)) {
            case 0:
            case 1:
            // The result is ignored because the same key can be drawn again. Lengths are 20, 220
            // or 420 bytes, which mixes short records with longer ones.
            case 2: static_cast<void>(add(key, dataFor(key, 20 + int(next(3)) * 200), k)); break;
            case 3: static_cast<void>(find(key, nullptr, k)); break;
            case 4: static_cast<void>(ixNext(&f, k, nullptr, 0)); break;
            case 5: static_cast<void>(ixPrevious(&f, k, nullptr, 0)); break;
            case 6:
                if (find(key, nullptr, k) == kIxOtherRecord) {
                    ASSERT_EQ(ixDeleteCurrent(&f, k), kIxOk);
                }
                break;
            case 7:
                if (find(key, nullptr, k) == kIxOtherRecord) {
                    // 900 bytes is more than any add above writes, so the first update of a record
                    // makes it grow and shifts the entries after it.
                    ASSERT_EQ(ixUpdateCurrent(&f, k, dataFor(key, 900).data(), 900), kIxOk);
                }
                break;
            default:
                // One step in nine comes here and one in twenty of those reopens the file, about
                // 17 times in 3000 steps.
                if (next(20) == 0) {
                    reopen();
                    f.mergeOnDelete = true;
                } else {
                    static_cast<void>(ixStep(&f, k, next(2) == 0 ? kIxStepFirst : kIxStepLast));
                }
                break;
        }
        check(step);
    }
    for (int k = 2; k <= 5; ++k) {
        // Forward and backward walks follow the leaf links in opposite directions, so a link or
        // entry lost on one side makes the lists differ.
        std::vector<int32_t> forward = walkForward(k), backward = walkBackward(k);
        std::reverse(backward.begin(), backward.end());
        EXPECT_EQ(forward, backward) << "key number " << k;
    }
    closeAndVerify();
}

}  // namespace
