/*
 * Converts node blocks and the header record between their bytes in the file and the native
 * structs, in whichever byte order the file has. A block is 18 bytes of node fields followed by
 * 1006 bytes of entries, which are copied as they stand, so whoever reads entries must apply the
 * file's byte order. Both directions of the header use the tables kTags and kFields, so they agree
 * on offsets. Tree 0 has its own header fields, while trees 1 to 20 sit in arrays.
 */
#include "bank/index/ixFormat.h"

#include <bit>
#include <cstring>

#include "bank/index/ixFile.h"

// Out of line, so that the compiler knows neither size nor alignment here
// and calls the library; never inlined, not even into the coders below,
// where it would put string instructions in their place.
[[gnu::noinline]] void ixCopyBytes(void* to, const void* from, size_t count) { std::memcpy(to, from, count); }
[[gnu::noinline]] void ixClearBytes(void* to, size_t count) { std::memset(to, 0, count); }

void ixEncodeNode(const ixNode& node, uint8_t* block, bool big) {
    ixPut32(block + 0, node.leftChild, big);
    ixPut32(block + 4, node.next, big);
    ixPut32(block + 8, node.prev, big);
    ixPut16(block + 12, node.level, big);
    ixPut16(block + 14, node.count, big);
    ixPut16(block + 16, node.freeBytes, big);
    // freeBytes is negative while an insertion runs past the area: at -94, usedBytes() is 1100 and
    // 1006 bytes are copied, which keeps the write inside the block.
    int used = node.usedBytes();
    if (used > kIxEntryArea) used = kIxEntryArea;
    if (used < 0) used = 0;
    ixCopyBytes(block + 18, node.entries, size_t(used));
    ixClearBytes(block + 18 + used, size_t(kIxEntryArea - used));
}

// Leaves entries and offsetsFor alone, so a caller that moves the entries itself must also set
// offsetsFor.
void ixDecodeNodeHeader(const uint8_t* block, ixNode& node, bool big) {
    node.leftChild = ixGet32(block + 0, big);
    node.next = ixGet32(block + 4, big);
    node.prev = ixGet32(block + 8, big);
    node.level = ixGet16(block + 12, big);
    node.count = ixGet16(block + 14, big);
    node.freeBytes = ixGet16(block + 16, big);
}

void ixDecodeNode(const uint8_t* block, ixNode& node, bool big) {
    ixDecodeNodeHeader(block, node, big);
    ixCopyBytes(node.entries, block + 18, kIxEntryArea);
    // The overflow room is not part of the block, so it is zeroed here.
    ixClearBytes(node.entries + kIxEntryArea, kIxOverflowRoom);
    node.offsetsFor = -1;
}

namespace {

struct Tag {
    int offset;
    char letter;
};
constexpr Tag kTags[] = {{4, 'V'}, {16, 'A'}, {20, 'L'}, {24, 'I'}, {32, 'D'}, {40, 'A'}, {48, 'T'}, {56, '1'}};

// The int32 fields of the header record.
struct Field {
    int offset;
    int32_t ixHeader::*member;
};
constexpr Field kFields[] = {{0, &ixHeader::changeCounter}, {12, &ixHeader::root},        {28, &ixHeader::levels},
                             {36, &ixHeader::highWater},    {44, &ixHeader::serial},      {52, &ixHeader::nodeCount},
                             {60, &ixHeader::freeHead},     {64, &ixHeader::reserved64},  {68, &ixHeader::reserved68},
                             {72, &ixHeader::textLength},   {344, &ixHeader::journalNode}, {348, &ixHeader::reserved348}};

}  // namespace

void ixEncodeHeader(const ixHeader& h, uint8_t* r) {
    const bool big = h.bigEndian;
    std::memset(r, 0, kIxHeaderRecord);
    for (const Field& field : kFields) ixPut32(r + field.offset, h.*field.member, big);
    ixPut32(r + 8, 1, big);
    // With a length outside 1 to 100 the text bytes stay zero.
    if (h.textLength >= 1 && h.textLength <= 100) std::memcpy(r + 92, h.text, 100);
    std::memcpy(r + 192, h.keyTypes, 22);
    std::memcpy(r + 220, h.treeMap, 22);
    std::memcpy(r + 242, h.treeLevels, 20);
    for (int t = 0; t < 20; ++t) ixPut32(r + 264 + 4 * t, h.treeRoots[t], big);
    for (const Tag& t : kTags) ixPut32(r + t.offset, t.letter, big);
}

ixStatus ixDecodeHeader(const uint8_t* r, ixHeader& h) {
    // The encoder stores an int32 1 at offset 8, whose first byte is 1 in a little-endian file and
    // 0 in a big-endian one. A wrong choice fails at the tags, where 'V' would read as 0x56000000
    // instead of 0x56.
    const bool big = r[8] != 1;
    for (const Tag& t : kTags)
        if (ixGet32(r + t.offset, big) != t.letter) return kIxNotIndexFile;
    h.bigEndian = big;
    for (const Field& field : kFields) h.*field.member = ixGet32(r + field.offset, big);
    if (h.textLength < 0 || h.textLength > 100) h.textLength = 0;
    std::memcpy(h.text, r + 92, 100);
    std::memcpy(h.keyTypes, r + 192, 22);
    std::memcpy(h.treeMap, r + 220, 22);
    std::memcpy(h.treeLevels, r + 242, 20);
    for (int t = 0; t < 20; ++t) h.treeRoots[t] = ixGet32(r + 264 + 4 * t, big);
    return kIxOk;
}

// tree must be 0 to 20, since tree - 1 indexes arrays of 20.
int32_t ixTreeRoot(const ixHeader& h, int tree) { return tree == 0 ? h.root : h.treeRoots[tree - 1]; }

int ixTreeLevels(const ixHeader& h, int tree) { return tree == 0 ? h.levels : h.treeLevels[tree - 1]; }

void ixSetTreeRoot(ixHeader& h, int tree, int32_t root, int levels) {
    if (tree == 0) {
        h.root = root;
        h.levels = levels;
    } else {
        h.treeRoots[tree - 1] = root;
        h.treeLevels[tree - 1] = static_cast<uint8_t>(levels);
    }
}
