// The short form of a node's entries in the node cache: every node comes
// back byte for byte, with the table of where its entries start.
#include <cstring>
#include <random>

#include "bank/index/ixCacheCoder.h"
#include "bank/index/ixEntry.h"
#include "tests/bank/index/ixTestHelpers.h"

using namespace ixtest;

namespace {

using Entries = std::vector<std::vector<uint8_t>>;

// Records of int32 keys in order with `data` bytes of data each; the data
// is zeros after its first `varying` bytes.
Entries leaves(int count, int32_t first, int32_t step, int data, int varying) {
    Entries out;
    for (int i = 0; i < count; ++i) {
        const int32_t key = first + i * step;
        std::string d(size_t(data), '\0');
        for (int j = 0; j < varying && j < data; ++j) d[size_t(j)] = char(key >> (8 * (j % 4)));
        out.push_back(FileBuilder::leafEntry(2, FileBuilder::intKey(key), 1000 + i * 7, 128, d));
    }
    return out;
}

// Entries of the given sizes (each at least 4 bytes).  Alike: zeros but
// for one byte near the middle drawn from three values, so that neighbours
// share nearly everything; else every byte at random.
Entries ofSizes(const std::vector<int>& sizes, unsigned seed, bool alike = true) {
    std::mt19937 random(seed);
    Entries out;
    for (int size : sizes) {
        std::vector<uint8_t> e(static_cast<size_t>(size));
        e[0] = uint8_t(size - 1);
        e[1] = 2;
        e[2] = 128;
        for (size_t i = 3; i < e.size(); ++i)
            e[i] = alike ? (i == e.size() / 2 ? uint8_t(random() % 3) : 0) : uint8_t(random());
        out.push_back(e);
    }
    return out;
}

ixNode nodeOf(const Entries& entries, int level = 0) {
    FileBuilder b;
    return b.node(7, level, entries, 8, 6, level > 0 ? 3 : 0);
}

// The node's bytes as the cache keeps them, put back into a node holding
// other bytes.
ixNode roundTrip(const ixNode& node, int kept, int* length) {
    uint8_t packed[kIxEntryArea];
    *length = ixShareEntries(node, kept, packed);
    ixNode back;
    std::memset(back.entries, 0xEE, sizeof back.entries);
    back.count = node.count;
    back.freeBytes = node.freeBytes;
    back.level = node.level;
    if (*length > 0) ixUnshareEntries(packed, back, kept);
    return back;
}

TEST(CacheCoderTest, NodesComeBackByteForByteWithTheirEntryStarts) {
    struct Case {
        const char* what;
        Entries entries;
        int garbage;  // bytes after the entries that the file holds
        bool shorter; // the short form is taken
    };
    Entries mixed = leaves(10, 100, 3, 14, 2);
    const Entries longer = leaves(5, 200, 1, 60, 4);
    mixed.insert(mixed.begin() + 4, longer.begin(), longer.end());
    Entries lengthOnly = leaves(20, 0x01020300, 1, 10, 0);
    // Entries that differ in their length byte and nothing else at their end.
    lengthOnly.push_back(FileBuilder::leafEntry(2, FileBuilder::intKey(0x01020400), 1000, 128, std::string(9, '\0')));
    const Case cases[] = {
        {"records of int32 keys and mostly zero data", leaves(27, 1, 3, 14, 2), 0, true},
        {"a full leaf", leaves(40, 1, 3, 14, 2), 0, true},
        {"the most entries a node holds", ofSizes(std::vector<int>(kIxMaxEntries, 7), 1), 0, true},
        {"entries of two lengths mixed", mixed, 0, true},
        {"a shorter last entry that shares all but its length", lengthOnly, 0, true},
        {"bytes after the entries in the file", leaves(30, 5, 2, 14, 2), 37, true},
        {"entries of every size", ofSizes({8, 9, 15, 16, 17, 24, 31, 32, 33, 255, 256, 8, 256}, 2), 0, true},
        {"entries that share nothing", ofSizes({40, 41, 42, 43, 44, 45}, 3, false), 0, false},
        {"one entry", leaves(1, 5, 1, 14, 2), 0, false},
        {"no entries", {}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ixNode node = nodeOf(c.entries);
        const int used = node.usedBytes();
        for (int i = 0; i < c.garbage; ++i) node.entries[used + i] = uint8_t(0x40 + i);
        const int kept = used + c.garbage;
        int length = 0;
        const ixNode back = roundTrip(node, kept, &length);
        EXPECT_EQ(length > 0, c.shorter);
        if (length == 0) continue;
        EXPECT_LE(4 * length, 3 * kept) << "a quarter saved at least";
        EXPECT_EQ(std::memcmp(back.entries, node.entries, size_t(kept)), 0);
        EXPECT_EQ(back.entries[kept], 0xEE) << "nothing written past the kept bytes";
        ASSERT_EQ(back.offsetsFor, node.count);
        int walked[kIxMaxOffsets];
        ixEntryOffsets(node, walked);
        for (int i = 0; i <= node.count; ++i) EXPECT_EQ(back.offsets[i], walked[i]) << i;
    }
}

// Separators share little (their child numbers differ), and a node whose
// entries do not walk to its used bytes' end is kept as it is.
TEST(CacheCoderTest, NodesTheFormDoesNotSuitAreKeptAsTheyAre) {
    Entries separators;
    for (int i = 0; i < 40; ++i)
        separators.push_back(FileBuilder::separator(2, FileBuilder::intKey(i * 1000), i * 77, 128, 0x0A0B0C00 ^ (i * 7919)));
    int length = -1;
    roundTrip(nodeOf(separators, 1), nodeOf(separators, 1).usedBytes(), &length);
    EXPECT_EQ(length, 0);

    ixNode node = nodeOf(leaves(30, 1, 3, 14, 2));
    node.freeBytes = int16_t(node.freeBytes - 5);  // five bytes no entry covers
    roundTrip(node, node.usedBytes(), &length);
    EXPECT_EQ(length, 0);
    node.freeBytes = int16_t(node.freeBytes + 10);  // the last entry runs past the used bytes
    roundTrip(node, node.usedBytes(), &length);
    EXPECT_EQ(length, 0);
}

}  // namespace
