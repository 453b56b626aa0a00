// The bytes of an index file: numbers in the file's own byte order, the
// 352-byte header record of block 0 and the 1024-byte node blocks.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "bank/index/ixStatus.h"

inline constexpr int kIxBlockSize = 1024;
inline constexpr int kIxEntryArea = 1006;    // entry bytes of a node
inline constexpr int kIxOverflowRoom = 275;  // an insertion may run this far past the area before a split
inline constexpr int kIxMaxEntries = 143;
inline constexpr int kIxHeaderRecord = 352;
inline constexpr int kIxMarkerOffset = 1010;
inline constexpr int16_t kIxMarkerValue = 13245;
inline constexpr int kIxMaxLevels = 20;
inline constexpr int kIxMaxKey = 242;        // longest key a record may have
inline constexpr int kIxSegmentRoom = 244;   // key and data bytes of one segment
inline constexpr int kIxMaxSegments = 128;

// Header fields of an index file, in native order.
struct ixHeader {
    int32_t changeCounter = 1;
    bool bigEndian = true;
    int32_t root = 0;        // tree 0
    int32_t levels = 1;      // tree 0
    int32_t highWater = 1;   // lowest node number never handed out
    int32_t serial = 1;      // next ixNewRecordNumber
    int32_t nodeCount = 0;   // nodes the file holds
    int32_t freeHead = -1;
    int32_t reserved64 = 0;
    int32_t reserved68 = 0;
    int32_t journalNode = -1;
    int32_t reserved348 = -1;
    int32_t textLength = 0;
    uint8_t text[100] = {};
    uint8_t keyTypes[22] = {};   // by key number 0-21
    uint8_t treeMap[22] = {};    // by key number 1-22 (index k - 1)
    uint8_t treeLevels[20] = {}; // trees 1-20 (index t - 1)
    int32_t treeRoots[20] = {};  // trees 1-20 (index t - 1)
};

// A node in memory: header fields in native order, entries as in the file.
struct ixNode {
    int32_t leftChild = 0;  // interior: node of the keys not above the first entry; 0 in a leaf
    int32_t next = -1;      // right sibling
    int32_t prev = -1;      // left sibling
    int16_t level = 0;      // 0 leaf, -1 free
    int16_t count = 0;
    int16_t freeBytes = kIxEntryArea;
    uint8_t entries[kIxEntryArea + kIxOverflowRoom] = {};
    // Where each entry starts (bank/index/ixEntry.h), worked out when first
    // asked for and kept while offsetsFor equals count; whatever changes the
    // entries sets offsetsFor to -1.  Never part of the file.
    mutable int16_t offsetsFor = -1;
    mutable int16_t offsets[kIxMaxEntries + 8];
    // The size every entry has, 0 when they differ or nobody knows: told
    // with the table (whoever makes the table current sets it), or instead
    // of it while offsetsFor is -2 - count, the entries then starting at
    // multiples of it without a table.
    mutable int16_t oneSize = 0;

    int usedBytes() const { return kIxEntryArea - freeBytes; }
};

inline constexpr bool ixMachineBigEndian() { return std::endian::native == std::endian::big; }

// Byte copies and clears of node, entry and key images, through the C
// library's routines: the string instructions a compiler puts in their place
// for copies of bounded size are several times slower on these sizes.  The
// ranges of a copy must not overlap.
void ixCopyBytes(void* to, const void* from, size_t count);
void ixClearBytes(void* to, size_t count);

// Numbers in a given byte order; inline, as every comparison of a search
// reads some.
inline int32_t ixGet32(const uint8_t* p, bool big) {
    uint32_t v = big ? (uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3])
                     : (uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]);
    return static_cast<int32_t>(v);
}

inline int16_t ixGet16(const uint8_t* p, bool big) {
    uint16_t v = big ? uint16_t(p[0] << 8 | p[1]) : uint16_t(p[1] << 8 | p[0]);
    return static_cast<int16_t>(v);
}

inline void ixPut32(uint8_t* p, int32_t v, bool big) {
    uint32_t u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) p[big ? 3 - i : i] = uint8_t(u >> (8 * i));
}

inline void ixPut16(uint8_t* p, int16_t v, bool big) {
    uint16_t u = static_cast<uint16_t>(v);
    p[big ? 1 : 0] = uint8_t(u);
    p[big ? 0 : 1] = uint8_t(u >> 8);
}

// Node blocks.  Encoding writes the used entry bytes and zeroes the rest.
void ixEncodeNode(const ixNode& node, uint8_t* block, bool big);
void ixDecodeNode(const uint8_t* block, ixNode& node, bool big);
// The node's header fields alone, for a decoder that moves the entries itself.
void ixDecodeNodeHeader(const uint8_t* block, ixNode& node, bool big);

// The header record.  Decoding reads the byte order from offset 8 and
// refuses a record without the eight tag letters (-5).
void ixEncodeHeader(const ixHeader& h, uint8_t* record);
[[nodiscard]] ixStatus ixDecodeHeader(const uint8_t* record, ixHeader& h);

// The root and levels of a tree (0 the main tree, 1-20 the extra ones).
int32_t ixTreeRoot(const ixHeader& h, int tree);
int ixTreeLevels(const ixHeader& h, int tree);
void ixSetTreeRoot(ixHeader& h, int tree, int32_t root, int levels);
