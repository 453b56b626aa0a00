// Record operations: add, find, read, update and delete; segments; record
// numbers; refusals; and what is left after a write fails part-way.
#include <cstdio>
#include <functional>

#include "tests/bank/index/ixTestHelpers.h"

using namespace ixtest;

namespace {

using RecordTest = IndexTest;

// A find asks for a key and a record number together, and entries sort by both. Record 0 sorts
// before record 1 of key 7, so asking for 0 lands on record 1 and gives kIxOtherRecord, while
// asking for 1 is an exact hit and gives kIxOk.
TEST_F(RecordTest, AKeyValueIsHeldOncePerKeyNumber) {
    create();
    int32_t key = 7;
    ASSERT_EQ(ixAdd(&f, 2, &key, 1, "one", 3), kIxOk);
    // The refused add gives kIxNotFound, the code a find gives when it reaches nothing, even
    // though the record number 2 is new. What is refused is the repeated key value.
    EXPECT_EQ(ixAdd(&f, 2, &key, 2, "two", 3), kIxNotFound);
    char buffer[16];
    ASSERT_EQ(ixFind(&f, 2, &key, 0, buffer, 16), kIxOtherRecord);
    EXPECT_EQ(std::string(buffer, size_t(f.dataLength)), "one");
    EXPECT_EQ(f.recordNumber, 1);
    EXPECT_EQ(ixFind(&f, 2, &key, 1, buffer, 16), kIxOk);
    // Past record 1 of key 7 there is nothing of key number 2 ...
    EXPECT_EQ(ixFind(&f, 2, &key, 2, buffer, 16), kIxNotFound);
    // ... until a greater key value is there.
    int32_t nine = 9;
    ASSERT_EQ(ixAdd(&f, 2, &nine, 3, "nine", 4), kIxOk);
    ASSERT_EQ(ixFind(&f, 2, &key, 2, buffer, 16), kIxGreaterKey);
    EXPECT_EQ(currentKey(), 9);
    EXPECT_EQ(std::string(buffer, size_t(f.dataLength)), "nine");
    // The same key value under another key number is another record.
    EXPECT_EQ(ixAdd(&f, 3, &key, 4, "three", 5), kIxOk);
}

TEST_F(RecordTest, FindLandsOnTheNextGreaterKeyOfItsOwnKeyNumberOnly) {
    create();
    ASSERT_EQ(add(10, "ten"), kIxOk);
    ASSERT_EQ(add(20, "twenty"), kIxOk);
    ASSERT_EQ(add(5, "three's", 3), kIxOk);
    std::string data;
    EXPECT_EQ(find(15, &data), kIxGreaterKey);
    EXPECT_EQ(data, "twenty");
    EXPECT_EQ(find(25, &data), kIxNotFound) << "records of key number 3 follow, but not of 2";
    // A find that reaches nothing also clears the record number and the key, so a caller cannot
    // take the previous record for the result.
    EXPECT_EQ(f.recordNumber, 0);
    EXPECT_EQ(f.key[0], 0);
    // Keys compare as signed numbers. Taken as plain bytes, -100 would be ff ff ff 9c and sort
    // after 20, and this find would reach nothing.
    EXPECT_EQ(find(-100, &data), kIxGreaterKey);
    EXPECT_EQ(data, "ten");
}

// One data length and the way it must be cut: 1000 bytes give four segments of 240 and one of 40.
struct SizeCase {
    int length;
    std::vector<int> segments;  // data bytes of each stored segment
};

class RecordSizeTest : public IndexTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(RecordSizeTest, DataIsCutIntoSegmentsAndJoinedAgain) {
    const SizeCase& c = GetParam();
    create();
    const std::string data = dataFor(77, c.length);
    ASSERT_EQ(add(1, data), kIxOk);
    // A neighbour right behind the record shows that joining stops at the marked last segment and
    // does not run on into the next key.
    ASSERT_EQ(add(2, "after"), kIxOk);
    std::string back;
    ASSERT_EQ(find(1, &back), kIxOtherRecord);
    EXPECT_EQ(back, data);
    EXPECT_EQ(f.totalLength, c.length);
    // The image below is loaded from the file itself, so the file is closed first to have its
    // nodes written out.
    ASSERT_EQ(ixClose(&f), kIxOk);

    // The leaf chain holds the segments in order, the last one marked.
    ixImage image;
    ASSERT_EQ(ixLoadImage(path, image, nullptr), kIxOk);
    std::vector<int> lengths;
    std::vector<uint8_t> segments;
    // Node 0 is the root. From there the left children lead down to the first leaf, at level 0,
    // and the next links run through the other leaves until -1.
    int32_t n = 0;
    ixNode node;
    ASSERT_TRUE(ixImageNode(image, n, node, nullptr));
    while (node.level > 0) ASSERT_TRUE(ixImageNode(image, n = node.leftChild, node, nullptr));
    for (;;) {
        for (int i = 0; i < node.count; ++i) {
            const uint8_t* e = ixEntryAt(node, i);
            // Skips the record of key 2. The key is read as big-endian because create() makes such
            // a file by default.
            if (ixGet32(ixEntryKey(e), true) != 1) continue;
            // The 4 is the length of an int32 key; an entry's data length can be told only once
            // its key length is known.
            lengths.push_back(ixEntryDataLength(e, 4));
            segments.push_back(ixEntrySegment(e));
        }
        if (node.next == -1) break;
        ASSERT_TRUE(ixImageNode(image, node.next, node, nullptr));
    }
    EXPECT_EQ(lengths, c.segments);
    // The low seven bits count the segments from 0 and the top bit marks the last. For 1000 bytes
    // the values are 0, 1, 2, 3 and 0x84; a single segment is 0x80.
    for (size_t i = 0; i < segments.size(); ++i)
        EXPECT_EQ(segments[i], uint8_t(i | (i + 1 == segments.size() ? 0x80 : 0)));
    closeAndVerify();
}

// The lengths sit on both sides of the 240-byte cut. No data still takes one empty segment, and
// 128 * 240 = 30720 bytes use segment numbers up to 127, the highest that seven bits hold.
INSTANTIATE_TEST_SUITE_P(Sizes, RecordSizeTest,
                         ::testing::Values(SizeCase{0, {0}}, SizeCase{1, {1}}, SizeCase{240, {240}},
                                           SizeCase{241, {240, 1}}, SizeCase{480, {240, 240}},
                                           SizeCase{1000, {240, 240, 240, 240, 40}},
                                           SizeCase{128 * 240, std::vector<int>(128, 240)}));

TEST_F(RecordTest, ASmallBufferTakesThePartThatFits) {
    create();
    const std::string data = dataFor(5, 1000);
    ASSERT_EQ(add(5, data), kIxOk);
    char buffer[300];
    int32_t key = 5;
    // The 300 bytes are the whole first segment and 60 bytes of the second. The total still counts
    // the segments that did not fit, so a caller can see that data was cut off.
    ASSERT_EQ(ixFind(&f, 2, &key, 0, buffer, 300), kIxOtherRecord);
    EXPECT_EQ(f.dataLength, 300);
    EXPECT_EQ(f.totalLength, 1000);
    EXPECT_EQ(std::string(buffer, 300), data.substr(0, 300));
    // No buffer: the first segment's length, no total.
    ASSERT_EQ(ixFind(&f, 2, &key, 0, buffer, 0), kIxOtherRecord);
    EXPECT_EQ(f.dataLength, 240);
    EXPECT_EQ(f.totalLength, 0);
}

TEST_F(RecordTest, BadArgumentsAreRefused) {
    create();
    // The closing zero counts as part of a string key: 243 characters make a key of 244 bytes, and
    // 241 make the longest one allowed, 242.
    const std::string tooLong(243, 'k');
    const std::string longest(241, 'k');
    // One byte more than 128 full segments, which would need a 129th.
    const std::string bigData(128 * 240 + 1, 'd');
    const std::vector<std::pair<const char*, std::function<ixStatus()>>> calls = {
        {"key number 0", [&] { return ixAdd(&f, 0, "abcd", 1, nullptr, 0); }},
        {"key number 21", [&] { return ixFind(&f, 21, "abcd", 0, nullptr, 0); }},
        {"negative length", [&] { return ixAdd(&f, 2, "abcd", 1, "x", -1); }},
        {"key of 244 bytes", [&] { return ixAdd(&f, 6, tooLong.c_str(), 1, nullptr, 0); }},
        {"too much data", [&] { return ixAdd(&f, 2, "abcd", 1, bigData.data(), int32_t(bigData.size())); }},
        {"step direction", [&] { return ixStep(&f, 2, 0); }},
        {"next of key 22", [&] { return ixNext(&f, 22, nullptr, 0); }},
        {"delete of key -1", [&] { return ixDeleteCurrent(&f, -1); }},
    };
    // The calls run one after another on the same open file. The good add and the check after them
    // show that the refusals left it usable and sound.
    for (const auto& [name, call] : calls) EXPECT_EQ(call(), kIxBadArgument) << name;
    EXPECT_EQ(ixAdd(&f, 6, longest.c_str(), 1, "x", 1), kIxOk) << "a key of 242 bytes is the longest";
    closeAndVerify();
}

TEST_F(RecordTest, DeletingTwiceDoesNotTakeTheNeighbour) {
    create();
    for (int32_t key = 1; key <= 3; ++key) ASSERT_EQ(add(key, dataFor(key, 10)), kIxOk);
    ASSERT_EQ(find(2), kIxOtherRecord);
    ASSERT_EQ(ixDeleteCurrent(&f, 2), kIxOk);
    // With record 2 gone, its place in the leaf is taken by the entry of key 3. A second delete
    // that went by position alone would remove that one, and an update would overwrite it.
    EXPECT_EQ(ixDeleteCurrent(&f, 2), kIxNotFound);
    EXPECT_EQ(ixUpdateCurrent(&f, 2, "x", 1), kIxNotFound);
    EXPECT_EQ(find(1), kIxOtherRecord);
    EXPECT_EQ(find(3), kIxOtherRecord);
    EXPECT_EQ(find(2), kIxGreaterKey);
}

TEST_F(RecordTest, NoCurrentRecordMeansNothingToChange) {
    create();
    ASSERT_EQ(add(1, "one"), kIxOk);
    // Opening the file again drops the current record that the add had left, so delete, update and
    // read have nothing to work on.
    reopen();
    EXPECT_EQ(ixDeleteCurrent(&f, 2), kIxNotFound);
    EXPECT_EQ(ixUpdateCurrent(&f, 2, "x", 1), kIxNotFound);
    EXPECT_EQ(ixReadCurrent(&f, 2, nullptr, 0), kIxNotFound);
    // Key 5 lies past the last record. The failed find must leave no current record either, or the
    // delete after it would take key 1.
    EXPECT_EQ(find(5), kIxNotFound);
    EXPECT_EQ(ixDeleteCurrent(&f, 2), kIxNotFound);
    EXPECT_EQ(find(1), kIxOtherRecord);
}

// The parameter is the length of the new data; the old data is 700 bytes long in each case.
class UpdateTest : public IndexTest, public ::testing::WithParamInterface<int> {};

TEST_P(UpdateTest, UpdatingReplacesOnlyTheData) {
    create();
    ASSERT_EQ(ixSetWriteMode(&f, kIxWriteBatch), kIxOk);
    // A record of 700 bytes is cut into 240, 240 and 220. With 11 bytes of key and entry fields
    // each, its entries take 733 of a leaf's 1006 bytes, so many records run across two leaves.
    for (int32_t key = 1; key <= 60; ++key) ASSERT_EQ(add(key, dataFor(key, 700)), kIxOk);
    ASSERT_EQ(find(30), kIxOtherRecord);
    const int32_t record = f.recordNumber;
    const std::string data = dataFor(999, GetParam());
    ASSERT_EQ(ixUpdateCurrent(&f, 2, data.data(), int32_t(data.size())), kIxOk);
    std::vector<char> buffer(40000);
    // The update must leave the changed record current, under its old number, so it can be read
    // without another find.
    ASSERT_EQ(ixReadCurrent(&f, 2, buffer.data(), int32_t(buffer.size())), kIxOk);
    EXPECT_EQ(currentKey(), 30);
    EXPECT_EQ(f.recordNumber, record);
    EXPECT_EQ(std::string(buffer.data(), size_t(f.dataLength)), data);
    // Stepping on must pass all segments of the new data, up to 128 of them, and arrive at key 31.
    ASSERT_EQ(ixNext(&f, 2, buffer.data(), int32_t(buffer.size())), kIxOk);
    EXPECT_EQ(currentKey(), 31);
    for (int32_t key = 1; key <= 60; ++key) {
        std::string back;
        ASSERT_EQ(find(key, &back), kIxOtherRecord);
        EXPECT_EQ(back, key == 30 ? data : dataFor(key, 700)) << key;
    }
    closeAndVerify();
}

// The new data may need fewer segments than the old three (0, 10, 240), as many (700, 701) or
// more: 5000 bytes take 21, and the last length takes the full 128.
INSTANTIATE_TEST_SUITE_P(Lengths, UpdateTest, ::testing::Values(0, 10, 240, 700, 701, 5000, 128 * 240));

TEST_F(RecordTest, RecordNumbersAreHandedOutInTurnAndNeverAgain) {
    create();
    ASSERT_EQ(ixNewRecordNumber(&f), kIxOk);
    EXPECT_EQ(f.recordNumber, 1);
    ASSERT_EQ(ixNewRecordNumber(&f), kIxOk);
    EXPECT_EQ(f.recordNumber, 2);
    reopen();
    ASSERT_EQ(ixNewRecordNumber(&f), kIxOk);
    EXPECT_EQ(f.recordNumber, 3);
    // The header keeps the number to be given next, hence 4 after 3 was handed out. The bytes are
    // read while the file is still open, so the count must have reached it without a close.
    EXPECT_EQ(be32(bytes(), 44), 4) << "written at once in write mode 3";
}

// Every write of a record failed in turn: the record is either whole or
// absent afterwards, and the tree stays sound.
TEST_F(RecordTest, AWriteThatFailsPartWayLeavesNoPartOfTheRecord) {
    create();
    // Even keys from 0 to 78 leave 41 free, with 42 as the next greater key.
    for (int32_t key = 0; key < 40; ++key) ASSERT_EQ(add(2 * key, dataFor(key, 200)), kIxOk);
    const std::string data = dataFor(1234, 1000);  // five segments
    // Each round lets one more write succeed before the failure. Once nth is greater than the
    // number of writes the add makes, nothing fails, the add succeeds and the loop ends.
    for (int nth = 1;; ++nth) {
        int32_t key = 41;
        // The number is taken before the fault is set, because handing one out writes to the file
        // too and would use up the count.
        ASSERT_EQ(ixNewRecordNumber(&f), kIxOk);
        qwsys::fileFaults::failNth(qwsys::fileFaults::Op::Write, nth);
        ixStatus st = ixAdd(&f, 2, &key, f.recordNumber, data.data(), int32_t(data.size()));
        // The fault is lifted before the checks so that they run on a file that works normally.
        qwsys::fileFaults::reset();
        std::string back;
        if (st == kIxOk) {
            ASSERT_EQ(find(key, &back), kIxOtherRecord);
            EXPECT_EQ(back, data);
            break;
        }
        EXPECT_EQ(st, kIxWriteFailed) << nth;
        // A find asks for record 0, which sorts before any segment of key 41. If one had been left
        // behind, the find would land on it and not on key 42.
        EXPECT_EQ(find(key), kIxGreaterKey) << "write " << nth;
        for (int32_t k = 0; k < 40; ++k) ASSERT_EQ(find(2 * k), kIxOtherRecord) << k;
        // Ends the test if the add still fails after 50 rounds; otherwise the loop would have no
        // end.
        ASSERT_LT(nth, 50);
    }
    closeAndVerify();
}

// The add's find reaches the record of the next key; when the write fails,
// that record is the current one, as after a find of the key, in the file's
// order and in the other.
TEST_F(RecordTest, AFailedAddLeavesCurrentWhatItsFindReached) {
    for (int order : {kIxBigEndian, kIxLittleEndian}) {
        create(kIntKeys, order);
        for (int32_t key = 0; key < 40; ++key) ASSERT_EQ(add(2 * key, dataFor(key, 20)), kIxOk);
        ASSERT_EQ(find(42), kIxOtherRecord);
        const int32_t next = f.recordNumber;
        // Moves the current record away from key 42, so that finding it current later can only be
        // the failed add's doing.
        ASSERT_EQ(find(0), kIxOtherRecord);
        ASSERT_EQ(ixNewRecordNumber(&f), kIxOk);
        const int32_t record = f.recordNumber;
        qwsys::fileFaults::failNth(qwsys::fileFaults::Op::Write, 1);
        int32_t key = 41;
        const ixStatus st = ixAdd(&f, 2, &key, record, "late", 4);
        qwsys::fileFaults::reset();
        ASSERT_EQ(st, kIxWriteFailed);
        EXPECT_EQ(currentKey(), 42);
        EXPECT_EQ(f.recordNumber, next);
        // The entry's data follows the four key bytes in f.key. Key 42 was added as 2 * 21, so its
        // data is dataFor(21, 20).
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(f.key) + 4, 20), dataFor(21, 20));
        // An add that goes well makes its own record current.
        ASSERT_EQ(ixAdd(&f, 2, &key, record, "late", 4), kIxOk);
        EXPECT_EQ(currentKey(), 41);
        EXPECT_EQ(f.recordNumber, record);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(f.key) + 4, 4), "late");
        closeAndVerify();
        // The next byte order creates its file under the same path, so this one has to go first.
        std::remove(path.c_str());
    }
}

// In each write mode the bank uses: in the batch mode the removal of the
// old record leaves its leaf's write to the insertion that follows.
TEST_F(RecordTest, AnUpdateThatFailsKeepsTheOldData) {
    auto failingUpdates = [&] {
        for (int32_t key = 0; key < 40; ++key) ASSERT_EQ(add(key, dataFor(key, 200)), kIxOk);
        // The old data fits one segment, while 1500 bytes need seven, so the update has to make
        // room and can fail at several different writes.
        const std::string data = dataFor(1234, 1500);
        for (int nth = 1;; ++nth) {
            // The find makes record 20 current again for each attempt, since the checks of the
            // round before end with other calls.
            ASSERT_EQ(find(20), kIxOtherRecord);
            qwsys::fileFaults::failNth(qwsys::fileFaults::Op::Write, nth);
            ixStatus st = ixUpdateCurrent(&f, 2, data.data(), int32_t(data.size()));
            qwsys::fileFaults::reset();
            std::string back;
            ASSERT_EQ(find(20, &back), kIxOtherRecord) << "write " << nth;
            if (st == kIxOk) {
                EXPECT_EQ(back, data);
                break;
            }
            EXPECT_EQ(back, dataFor(20, 200)) << "write " << nth;
            ASSERT_LT(nth, 50);
        }
    };
    for (int mode : {kIxWriteThrough, kIxWriteBatch}) {
        SCOPED_TRACE(mode);
        path = dir.file("mode" + std::to_string(mode) + ".i");
        // An ASSERT inside a called function or lambda leaves just that function. The wrapper
        // makes the test itself stop too.
        ASSERT_NO_FATAL_FAILURE(create());
        ASSERT_EQ(ixSetWriteMode(&f, mode), kIxOk);
        ASSERT_NO_FATAL_FAILURE(failingUpdates());
        ASSERT_NO_FATAL_FAILURE(closeAndVerify());
    }
}

// A record whose segments were stored out of turn is read as far as it goes.
TEST_F(RecordTest, SegmentsOutOfTurnAreReportedWithTheDataReadSoFar) {
    FileBuilder b;
    b.header.keyTypes[2] = kIxKeyLong;
    using V = std::vector<std::vector<uint8_t>>;
    auto k = FileBuilder::intKey(5);
    // Segment 0 is followed by segment 2, marked as the last; number 1 is absent. Reading stops at
    // the gap, so the 240 bytes of 'a' are returned and the 'c' bytes are not.
    b.node(0, 0, V{FileBuilder::leafEntry(2, k, 1, 0, std::string(240, 'a')),
                   FileBuilder::leafEntry(2, k, 1, 2 | 0x80, std::string(10, 'c'))});
    b.write(path);
    const ixKeyDesc keys[] = {{2, kIxKeyLong, nullptr}, {0, 0, nullptr}};
    ASSERT_EQ(ixOpen(&f, path, 'E', kIxAccessReadWrite, keys), kIxOk);
    std::string data;
    int32_t key = 5;
    char buffer[600];
    EXPECT_EQ(ixFind(&f, 2, &key, 0, buffer, 600), kIxBadSegments);
    EXPECT_EQ(f.dataLength, 240);
    EXPECT_EQ(std::string(buffer, 240), std::string(240, 'a'));
    // Deleting it takes every segment.
    ASSERT_EQ(ixDeleteCurrent(&f, 2), kIxOk);
    // No entry of key number 2 may remain, not even the segment that reading refused to join.
    EXPECT_EQ(ixFirst(&f, 2, nullptr, 0), kIxNotFound);
}

}  // namespace
