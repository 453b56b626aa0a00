// Entries of a node: a leaf entry is one segment of a record (length byte,
// key number, segment byte, record number, key, data); an interior entry is
// a separator (the same head and key, then a child node).  This file builds,
// reads, checks and orders them.
#pragma once

#include <cstdint>
#include <string>

#include "bank/index/ixFileCore.h"
#include "bank/index/ixFormat.h"

inline constexpr int kIxMaxOffsets = kIxMaxEntries + 8;

inline int ixEntrySize(const uint8_t* e) { return e[0] + 1; }
inline int ixEntryKeyNumber(const uint8_t* e) { return e[1]; }
inline uint8_t ixEntrySegment(const uint8_t* e) { return e[2]; }
inline int ixSequence(uint8_t segment) { return segment & 0x7f; }
inline bool ixIsLastSegment(uint8_t segment) { return (segment & 0x80) != 0; }
inline int32_t ixEntryRecord(const uint8_t* e, bool big) { return ixGet32(e + 3, big); }
inline const uint8_t* ixEntryKey(const uint8_t* e) { return e + 7; }
// The child of an interior entry: its last four bytes.
inline int32_t ixEntryChild(const uint8_t* e, bool big) { return ixGet32(e + ixEntrySize(e) - 4, big); }

// The two kinds of entry: a leaf's record segment, an interior node's separator.
enum class ixEntryKind { Leaf, Interior };
inline ixEntryKind ixEntryKindOfLevel(int level) { return level > 0 ? ixEntryKind::Interior : ixEntryKind::Leaf; }
// What an entry's length byte counts besides its key and data: the head, and
// an interior entry's child.
inline int ixEntryOverhead(ixEntryKind kind) { return kind == ixEntryKind::Interior ? 10 : 6; }
// Bytes left for the key (and a leaf's data).
inline int ixEntryKeyRoom(const uint8_t* e, ixEntryKind kind) { return e[0] - ixEntryOverhead(kind); }

// Key length of an entry of a checked node.
int ixEntryKeyLengthOfType(const uint8_t* keyTypes, const uint8_t* e, ixEntryKind kind);
inline int ixEntryKeyLength(const uint8_t* keyTypes, const uint8_t* e, ixEntryKind kind) {
    // int32 keys, the common ones, without the general measure.
    const int type = keyTypes[e[1] < 22 ? e[1] : 0] & 31;
    if (type == kIxKeyInt32 || type == kIxKeyLong) return ixEntryKeyRoom(e, kind) >= 4 ? 4 : 0;
    return ixEntryKeyLengthOfType(keyTypes, e, kind);
}
inline int ixEntryKeyLength(const ixFile* f, const uint8_t* e, ixEntryKind kind) {
    return ixEntryKeyLength(f->core->header.keyTypes, e, kind);
}
// Data bytes of a leaf entry.
inline int ixEntryDataLength(const uint8_t* e, int keyLength) { return e[0] - 6 - keyLength; }

// Start of each entry of a checked node; offsets[count] is the end of the
// last.  Returns the count.
int ixEntryOffsets(const ixNode& node, int* offsets);

// The node's table of entry starts (ixNode::offsets), made when it is not
// current; [count] is the end of the last entry.
const int16_t* ixMakeNodeOffsets(const ixNode& node);
inline const int16_t* ixNodeOffsets(const ixNode& node) {
    return node.offsetsFor == node.count && node.count >= 0 ? node.offsets : ixMakeNodeOffsets(node);
}

// Whether the node's entries are known to be all of one size (oneSize)
// without a table: entry i starts at i * oneSize.
inline bool ixNodeOneSized(const ixNode& node) { return node.offsetsFor == -2 - node.count && node.count >= 0; }
// The size every entry of the node is known to have, 0 when not known.
inline int ixNodeKnownSize(const ixNode& node) {
    return node.count >= 0 && (node.offsetsFor == node.count || node.offsetsFor == -2 - node.count) ? node.oneSize : 0;
}
// A node whose table is not current takes the size every entry is known to
// have (from before the node left memory) in place of a table.  A size of
// 0, or one that the entry count, the used bytes and the first entry do not
// agree with, leaves the node as it was.
void ixNodeTakeOneSize(const ixNode& node, int size);

// Offset of entry `index` (the end of the entries for index >= count).
inline int ixEntryOffset(const ixNode& node, int index) {
    const int i = index < node.count ? (index < 0 ? 0 : index) : node.count;
    if (ixNodeOneSized(node)) return i * node.oneSize;
    return ixNodeOffsets(node)[i];
}
inline const uint8_t* ixEntryAt(const ixNode& node, int index) { return node.entries + ixEntryOffset(node, index); }

// Checks a node read from a file: level, entry count, entry lengths adding up
// to the free-byte count, every entry holding its key (and child) inside it.
bool ixCheckNode(const ixNode& node, const uint8_t* keyTypes, std::string* why);

// Builds a leaf entry; returns its size.  The key is in the file's order.
int ixBuildLeafEntry(uint8_t* out, int keyNumber, const uint8_t* key, int keyLength, int32_t record,
                     uint8_t segment, const uint8_t* data, int dataLength, bool big);
// Builds the separator of an entry (its head and key) with a child node.
int ixBuildSeparator(uint8_t* out, const uint8_t* entry, int keyLength, int32_t child, bool big);

void ixInsertEntry(ixNode& node, int offset, const uint8_t* entry);
// The same at entry index (count or beyond: after the last).
void ixInsertEntryAt(ixNode& node, int index, const uint8_t* entry);
void ixRemoveEntry(ixNode& node, int offset);

// A position searched for: key number, key (file order), record, segment.
struct ixSearch {
    int keyNumber = 0;
    const uint8_t* key = nullptr;
    int keyLength = 0;
    int32_t record = 0;
    uint8_t segment = 0;
};

// Orders an entry against a search position under the file's compare mode:
// -1, 0 or 1.  Leaves the full and the key-only results in the control block.
int ixCompareEntry(ixFile* f, const uint8_t* entry, ixEntryKind kind, const ixSearch& s);
// Orders two leaf entries of the file as its trees keep them (key number,
// key, record, segment): -1, 0 or 1 as a is below, equal to or above b.
// Touches nothing in the control block.
int ixOrderLeafEntries(const ixFile* f, const uint8_t* a, const uint8_t* b);
