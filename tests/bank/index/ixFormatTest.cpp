// The bytes of the index file: header, nodes and entries in both byte orders.
#include "tests/bank/index/ixTestHelpers.h"

using namespace ixtest;

namespace {

// These tests pin the on-disk bytes of an index file by comparing them with images and offsets
// worked out by hand. The parameterised tests create a file in a given byte order and read it back
// raw. The FormatTest cases patch a closed file and open it again, or add records and inspect the
// leaf that results. The FormatCodec cases call the encode and decode functions on memory blocks,
// with no file involved. Raw bytes are mostly compared after a close, since closing writes the
// header once more.
struct OrderCase {
    int option;
    bool big;
};

class NewFileTest : public IndexTest, public ::testing::WithParamInterface<OrderCase> {};

// The header a new file gets, field by field from the format's table.
std::string expectedHeader(bool big, int32_t changeCounter) {
    // The block starts zeroed, so a field not set below is expected to be zero in the file. Each
    // value fills a 32-bit word in the chosen order: the 'V' at offset 4 ends up in byte 7 of a
    // big-endian file and in byte 4 of a little-endian one.
    std::string h(kIxBlockSize, '\0');
    auto put = [&](size_t at, int32_t v) { ixPut32(reinterpret_cast<uint8_t*>(h.data()) + at, v, big); };
    put(0, changeCounter);
    put(4, 'V');
    put(8, 1);
    put(12, 0);   // root
    put(16, 'A');
    put(20, 'L');
    put(24, 'I');
    put(28, 1);   // levels
    put(32, 'D');
    put(36, 1);   // high-water mark
    put(40, 'A');
    put(44, 1);   // serial counter
    put(48, 'T');
    put(52, 10);  // nodes
    put(56, '1');
    put(60, -1);  // free list
    put(344, -1); // lock-table journal
    put(348, -1);
    // Key types of the bank's descriptor, and the engine's key number 20.
    const int types[][2] = {{2, 5}, {4, 5}, {5, 4}, {6, 4}, {7, 9}, {8, 5}, {3, 5}, {9, 5}, {10, 5}, {20, 2}};
    // Key types are single bytes indexed by key number, so they look the same in both orders. Key
    // 20 lands at byte 212.
    for (auto [k, t] : types) h[size_t(192 + k)] = char(t);
    return h;
}

TEST_P(NewFileTest, HeaderAndFirstNodesAreExactlyAsTheFormatSays) {
    create(kBankKeys, GetParam().option);
    const bool big = GetParam().big;
    std::string file = bytes();
    // Eleven blocks of 1024 bytes: the header block and the ten nodes the header counts.
    ASSERT_EQ(file.size(), 11264u);
    // The change counter stands at 2 while the new file is still open, and the close further down
    // raises it to 3.
    EXPECT_EQ(file.substr(0, kIxBlockSize), expectedHeader(big, 2));

    // Node 0: an empty leaf.
    std::string node0(kIxBlockSize, '\0');
    auto* p = reinterpret_cast<uint8_t*>(node0.data());
    ixPut32(p + 0, 0, big);
    ixPut32(p + 4, -1, big);
    ixPut32(p + 8, -1, big);
    ixPut16(p + 12, 0, big);
    ixPut16(p + 14, 0, big);
    // An empty node has 1006 free bytes: the 1024-byte block less its 18-byte node header.
    ixPut16(p + 16, 1006, big);
    EXPECT_EQ(file.substr(kIxBlockSize, kIxBlockSize), node0);
    // Nodes 1 to 9 are allocated but still all zero, which agrees with a high-water mark of 1.
    EXPECT_EQ(file.substr(2 * kIxBlockSize), std::string(9 * kIxBlockSize, '\0'));

    ASSERT_EQ(ixClose(&f), kIxOk);
    EXPECT_EQ(bytes().substr(0, kIxBlockSize), expectedHeader(big, 3));
}

TEST_P(NewFileTest, ByteOrderWordAndRootFieldFollowTheFileOrder) {
    create(kIntKeys, GetParam().option);
    // Enough records to split the first leaf: the new root is node 2.
    for (int32_t key = 0; key < 60; ++key) ASSERT_EQ(add(key, std::string(20, 'x')), kIxOk);
    ASSERT_EQ(ixClose(&f), kIxOk);
    std::string file = bytes();
    // The explicit length of 4 is needed because a plain literal would end at its first zero byte.
    const std::string one = GetParam().big ? std::string("\0\0\0\1", 4) : std::string("\1\0\0\0", 4);
    const std::string two = GetParam().big ? std::string("\0\0\0\2", 4) : std::string("\2\0\0\0", 4);
    // The word at offset 8 holds the value 1 in the file's own order, so its first byte tells a
    // reader which order the file uses: 0 for big-endian, 1 for little-endian.
    EXPECT_EQ(file.substr(8, 4), one);
    EXPECT_EQ(file.substr(12, 4), two);
    EXPECT_EQ(file.substr(28, 4), two);  // levels
}

// Machine order is expected to give the same bytes as the explicit little-endian option.
INSTANTIATE_TEST_SUITE_P(Orders, NewFileTest,
                         ::testing::Values(OrderCase{kIxBigEndian, true}, OrderCase{kIxLittleEndian, false},
                                           OrderCase{kIxMachineOrder, false}));

using FormatTest = IndexTest;

TEST_F(FormatTest, AHeaderWithAnyTagLetterChangedIsRefused) {
    create();
    ASSERT_EQ(ixClose(&f), kIxOk);
    const std::string good = bytes();
    for (size_t offset : {4, 16, 20, 24, 32, 40, 48, 56}) {
        // Starting from the good bytes each time leaves exactly one tag wrong, so a refusal can be
        // put down to that offset.
        std::string bad = good;
        // The letter sits in the last byte of its big-endian word, hence the 3 added to the
        // offset.
        bad[offset + 3] = 'Z';
        qwtest::writeFile(path, bad);
        EXPECT_EQ(ixOpen(&f, path, 'E', kIxAccessReadWrite, kIntKeys), kIxNotIndexFile) << offset;
        EXPECT_EQ(f.state, 'C');
        EXPECT_EQ(bytes(), bad) << "a refused file is not written";
    }
}

TEST_F(FormatTest, ReservedHeaderFieldsAndTextAreCarriedThrough) {
    create();
    ASSERT_EQ(ixClose(&f), kIxOk);
    std::string file = bytes();
    auto* p = reinterpret_cast<uint8_t*>(file.data());
    // The patches are written big-endian to match the file that create() makes by default. The 5
    // at offset 72 agrees with the five text bytes put at 92.
    ixPut32(p + 64, 1234, true);
    ixPut32(p + 68, -7, true);
    ixPut32(p + 348, 99, true);
    ixPut32(p + 72, 5, true);
    std::memcpy(p + 92, "hello", 5);
    qwtest::writeFile(path, file);
    reopen();
    // Adding a record and closing makes the library write the file again, so the patched values
    // must have passed through its own header structure to survive.
    ASSERT_EQ(add(1, "a"), kIxOk);
    ASSERT_EQ(ixClose(&f), kIxOk);
    std::string after = bytes();
    EXPECT_EQ(be32(after, 64), 1234);
    EXPECT_EQ(be32(after, 68), -7);
    EXPECT_EQ(be32(after, 348), 99);
    EXPECT_EQ(be32(after, 72), 5);
    // The sixth byte checks that nothing was written directly behind the text.
    EXPECT_EQ(after.substr(92, 6), std::string("hello\0", 6));
}

// Leaf entries: a record is cut into segments of 244 minus the key's bytes.
TEST_F(FormatTest, RecordsBecomeSegmentEntries) {
    create();
    ASSERT_EQ(ixNewRecordNumber(&f), kIxOk);
    // 258 is 0x0102, so its stored bytes 0, 0, 1, 2 show the byte order plainly.
    int32_t key = 258;
    // With a 4-byte key a segment holds 240 data bytes, so 300 bytes become segments of 240 and
    // 60.
    std::string data = dataFor(7, 300);
    ASSERT_EQ(ixAdd(&f, 2, &key, 9, data.data(), 300), kIxOk);
    // A record without data still gets one entry, which carries just its key.
    int32_t empty = 259;
    ASSERT_EQ(ixAdd(&f, 2, &empty, 10, nullptr, 0), kIxOk);
    ASSERT_EQ(ixClose(&f), kIxOk);

    std::string node = bytes().substr(kIxBlockSize, kIxBlockSize);
    // Level and entry count are adjacent 16-bit fields, read here as one word: the upper half is
    // the level, the lower half the count.
    EXPECT_EQ(be32(node, 12) >> 16, 0);           // leaf
    EXPECT_EQ((be32(node, 12) & 0xffff), 3);      // three entries
    // An entry is one length byte plus the length it states. The first takes 1 + 250 = 251 bytes
    // and the second 1 + 4 + 60 + 6 = 71, so they start at 18, 269 and 340.
    const size_t e0 = 18, e1 = e0 + 251, e2 = e1 + 71;
    EXPECT_EQ(uint8_t(node[e0]), 250);            // 4 + 240 + 6
    EXPECT_EQ(node[e0 + 1], 2);
    // This byte is the segment number, with 128 added on a record's last segment: 0 is a first
    // segment with more to come, 129 is segment 1 and last, 128 is a single segment.
    EXPECT_EQ(uint8_t(node[e0 + 2]), 0);
    EXPECT_EQ(be32(node, e0 + 3), 9);
    EXPECT_EQ(node.substr(e0 + 7, 4), std::string("\0\0\1\2", 4));
    EXPECT_EQ(node.substr(e0 + 11, 240), data.substr(0, 240));
    EXPECT_EQ(uint8_t(node[e1]), 70);
    EXPECT_EQ(uint8_t(node[e1 + 2]), 129);
    EXPECT_EQ(node.substr(e1 + 11, 60), data.substr(240));
    EXPECT_EQ(uint8_t(node[e2]), 10);             // key length + 6, no data
    EXPECT_EQ(uint8_t(node[e2 + 2]), 128);
    // The shift keeps the free-byte count and discards the first two entry bytes read along with
    // it. 1006 - 251 - 71 - 11 leaves 673.
    EXPECT_EQ(be32(node, 16) >> 16, 1006 - 251 - 71 - 11);
}

TEST(FormatCodec, HeaderRecordRoundTripsInBothOrders) {
    for (bool big : {true, false}) {
        ixHeader h;
        h.bigEndian = big;
        h.changeCounter = 77;
        h.root = 5;
        h.levels = 3;
        h.highWater = 40;
        h.serial = 123456;
        h.nodeCount = 50;
        h.freeHead = 12;
        h.textLength = 3;
        std::memcpy(h.text, "abc", 3);
        h.keyTypes[4] = 9;
        h.treeMap[3] = 2;
        h.treeLevels[1] = 4;
        h.treeRoots[1] = 33;
        uint8_t record[kIxHeaderRecord];
        ixEncodeHeader(h, record);
        EXPECT_EQ(record[8], big ? 0 : 1);
        EXPECT_EQ(ixGet32(record + 12, big), 5);
        // Element 1 of the tree arrays is found at slot 2 of its table: the root at 260 + 8 = 268,
        // the level count at 241 + 2 = 243.
        EXPECT_EQ(ixGet32(record + 260 + 4 * 2, big), 33);
        EXPECT_EQ(record[241 + 2], 4);
        ixHeader back;
        // The decoder is not told the byte order and has to recover it from the record itself.
        ASSERT_EQ(ixDecodeHeader(record, back), kIxOk);
        EXPECT_EQ(back.bigEndian, big);
        EXPECT_EQ(back.serial, 123456);
        EXPECT_EQ(back.freeHead, 12);
        EXPECT_EQ(back.treeRoots[1], 33);
        EXPECT_EQ(back.keyTypes[4], 9);
        EXPECT_EQ(std::memcmp(back.text, "abc", 3), 0);
    }
}

TEST(FormatCodec, NodeBlocksRoundTripAndZeroTheUnusedBytes) {
    ixNode n;
    n.leftChild = 7;
    n.next = 8;
    n.prev = -1;
    n.level = 1;
    auto e = FileBuilder::separator(2, FileBuilder::intKey(5), 3, 128, 9);
    std::memcpy(n.entries, e.data(), e.size());
    n.entries[e.size() + 3] = 0x55;  // stray byte beyond the entries
    n.count = 1;
    n.freeBytes = int16_t(kIxEntryArea - e.size());
    uint8_t block[kIxBlockSize];
    ixEncodeNode(n, block, true);
    EXPECT_EQ(ixGet32(block, true), 7);
    EXPECT_EQ(ixGet16(block + 12, true), 1);
    // Offset 18 skips the node header. The encoder must clear whatever lies behind the counted
    // entries, so that stale memory doesn't reach the file.
    EXPECT_EQ(block[18 + e.size() + 3], 0);
    ixNode back;
    ixDecodeNode(block, back, true);
    EXPECT_EQ(back.next, 8);
    // Entries stay in file byte order even in a decoded node, so reading the child number needs
    // the order flag.
    EXPECT_EQ(ixEntryChild(back.entries, true), 9);
    uint8_t types[22] = {};
    // The separator belongs to key 2, so that key is the one given a type for the node check.
    types[2] = kIxKeyLong;
    EXPECT_TRUE(ixCheckNode(back, types, nullptr));
}

}  // namespace
