#include "bank/index/ixEntry.h"

#include <algorithm>
#include <cstring>

#include "bank/index/ixKey.h"

int ixEntryKeyLengthOfType(const uint8_t* keyTypes, const uint8_t* e, ixEntryKind kind) {
    int room = ixEntryKeyRoom(e, kind);
    int n = ixBoundedKeyLength(ixTypeCode(keyTypes[e[1] < 22 ? e[1] : 0]), e + 7, room);
    return n < 0 ? 0 : n;
}

int ixEntryOffsets(const ixNode& node, int* offsets) {
    int p = 0;
    int count = node.count;
    for (int i = 0; i < count; ++i) {
        offsets[i] = p;
        p += ixEntrySize(node.entries + p);
    }
    offsets[count] = p;
    return count;
}

const int16_t* ixMakeNodeOffsets(const ixNode& node) {
    constexpr int kRoom = int(sizeof node.offsets / sizeof node.offsets[0]) - 1;
    if (ixNodeOneSized(node) && node.count <= kRoom) {
        // The size is known: no length byte needs reading.
        const int size = node.oneSize;
        for (int i = 0; i <= node.count; ++i) node.offsets[i] = int16_t(i * size);
        node.offsetsFor = node.count;
        return node.offsets;
    }
    const int count = node.count < 0 ? 0 : node.count > kRoom ? kRoom : node.count;
    // Entries all of one size (int32 keys with data of one length, the
    // common leaf): each length byte is compared with the first's, reads
    // that do not wait on one another, where the walk waits for each entry's
    // length before it can read the next.  The table is the walk's.
    const int size = count > 0 ? ixEntrySize(node.entries) : 0;
    if (count > 1 && size * count <= int(sizeof node.entries)) {
        bool same = true;
        for (int i = 1; i < count; ++i) same &= ixEntrySize(node.entries + i * size) == size;
        if (same) {
            for (int i = 0; i <= count; ++i) node.offsets[i] = int16_t(i * size);
            node.oneSize = int16_t(size);
            node.offsetsFor = count == node.count ? node.count : int16_t(-1);
            return node.offsets;
        }
    }
    int p = 0;
    for (int i = 0; i < count; ++i) {
        node.offsets[i] = int16_t(p);
        p += ixEntrySize(node.entries + p);
    }
    node.offsets[count] = int16_t(p);
    node.oneSize = int16_t(count == 1 ? size : 0);
    // A count beyond the table is never taken as current.
    node.offsetsFor = count == node.count ? node.count : int16_t(-1);
    return node.offsets;
}

void ixNodeTakeOneSize(const ixNode& node, int size) {
    if (size <= 0 || node.count < 0 || node.offsetsFor == node.count || node.count * size != node.usedBytes() ||
        (node.count > 0 && ixEntrySize(node.entries) != size))
        return;
    node.oneSize = int16_t(size);
    node.offsetsFor = int16_t(-2 - node.count);
}

bool ixCheckNode(const ixNode& node, const uint8_t* keyTypes, std::string* why) {
    auto fail = [&](const std::string& text) {
        if (why) *why = text;
        return false;
    };
    if (node.level < -1 || node.level >= kIxMaxLevels) return fail("level " + std::to_string(node.level));
    if (node.count < 0 || node.count > kIxMaxEntries) return fail("entry count " + std::to_string(node.count));
    if (node.freeBytes < 0 || node.freeBytes > kIxEntryArea)
        return fail("free bytes " + std::to_string(node.freeBytes));
    const bool interior = node.level > 0;
    const int used = node.usedBytes();
    // The walk finds where each entry starts: a node that passes keeps that
    // table, and its first search need not walk the entries again.
    node.offsetsFor = -1;
    int p = 0;
    int oneSize = node.count > 0 ? ixEntrySize(node.entries) : 0;
    for (int i = 0; i < node.count; ++i) {
        if (p >= used) return fail("entries end before entry " + std::to_string(i));
        node.offsets[i] = int16_t(p);
        const uint8_t* e = node.entries + p;
        int size = ixEntrySize(e);
        if (size != oneSize) oneSize = 0;
        if (p + size > used) return fail("entry " + std::to_string(i) + " runs past the used bytes");
        if (e[1] < 1 || e[1] > 20) return fail("entry " + std::to_string(i) + " has key number " + std::to_string(e[1]));
        int room = e[0] - (interior ? 10 : 6);
        if (room < 0) return fail("entry " + std::to_string(i) + " too short");
        if (ixBoundedKeyLength(ixTypeCode(keyTypes[e[1]]), e + 7, room) < 0)
            return fail("entry " + std::to_string(i) + " key runs past the entry");
        p += size;
    }
    if (p != used)
        return fail("entries take " + std::to_string(p) + " bytes, free-byte count says " + std::to_string(used));
    node.offsets[node.count] = int16_t(p);
    node.oneSize = int16_t(oneSize);
    node.offsetsFor = node.count;
    return true;
}

int ixBuildLeafEntry(uint8_t* out, int keyNumber, const uint8_t* key, int keyLength, int32_t record,
                     uint8_t segment, const uint8_t* data, int dataLength, bool big) {
    out[0] = uint8_t(keyLength + dataLength + 6);
    out[1] = uint8_t(keyNumber);
    out[2] = segment;
    ixPut32(out + 3, record, big);
    if (keyLength == 4)
        std::memcpy(out + 7, key, 4);  // the common int32 keys, without a call
    else if (keyLength > 0)
        std::memcpy(out + 7, key, static_cast<size_t>(keyLength));
    if (dataLength > 0) std::memcpy(out + 7 + keyLength, data, static_cast<size_t>(dataLength));
    return keyLength + dataLength + 7;
}

int ixBuildSeparator(uint8_t* out, const uint8_t* entry, int keyLength, int32_t child, bool big) {
    out[0] = uint8_t(keyLength + 10);
    std::memcpy(out + 1, entry + 1, static_cast<size_t>(keyLength + 6));
    ixPut32(out + 7 + keyLength, child, big);
    return keyLength + 11;
}

namespace {

constexpr int kOffsetRoom = int(sizeof ixNode::offsets / sizeof ixNode::offsets[0]) - 1;

// The index of the entry starting at offset (count for the end) in a node
// whose table is current, or -1.
int indexAt(const ixNode& node, int offset) {
    if (node.offsetsFor != node.count || node.count < 0) return -1;
    int lo = 0, hi = node.count;
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (node.offsets[mid] < offset) lo = mid + 1;
        else hi = mid;
    }
    return node.offsets[lo] == offset ? lo : -1;
}

}  // namespace

namespace {

// The entry's bytes put in at offset, the entries after it moved up, and the
// counts told; the table of entry starts is the caller's.
void putBytes(ixNode& node, int offset, const uint8_t* entry, int size) {
    std::memmove(node.entries + offset + size, node.entries + offset, static_cast<size_t>(node.usedBytes() - offset));
    std::memcpy(node.entries + offset, entry, static_cast<size_t>(size));
    node.count = int16_t(node.count + 1);
    node.freeBytes = int16_t(node.freeBytes - size);
}

// The `size` bytes of the entry at offset taken out, the entries after it
// moved down, zeros left behind, and the counts told.
void takeBytes(ixNode& node, int offset, int size) {
    const int used = node.usedBytes();
    std::memmove(node.entries + offset, node.entries + offset + size, static_cast<size_t>(used - offset - size));
    std::memset(node.entries + used - size, 0, static_cast<size_t>(size));
    node.count = int16_t(node.count - 1);
    node.freeBytes = int16_t(node.freeBytes + size);
}

// Puts the entry at offset, where entry `at` of a current table of entry
// starts (-1: the table is not current and is given up).
void insertAt(ixNode& node, int offset, int at, const uint8_t* entry) {
    int size = ixEntrySize(entry);
    const int oneSize = node.count == 0 ? size : node.oneSize == size ? size : 0;
    putBytes(node, offset, entry, size);
    if (at < 0) {
        node.offsetsFor = -1;
        return;
    }
    // The table of entry starts follows the insertion rather than being
    // worked out again from the first entry.
    for (int i = node.count; i > at; --i) node.offsets[i] = int16_t(node.offsets[i - 1] + size);
    node.oneSize = int16_t(oneSize);
    node.offsetsFor = node.count;
}

// A node of entries of one size known without a table stays so when an
// entry of that size goes in or comes out at an entry's start: true when
// done so.  Otherwise the table is made, for the change to follow.  An
// offset worked out from an entry index (byIndex) starts an entry already:
// it needs no division to tell.
bool changeOneSized(ixNode& node, int offset, const uint8_t* entry, bool insert, bool byIndex = false) {
    if (!ixNodeOneSized(node)) return false;
    const int size = node.oneSize;
    const int used = node.usedBytes();
    if (offset < 0 || (!byIndex && offset % size != 0) || offset > used - (insert ? 0 : size) ||
        (insert && ixEntrySize(entry) != size)) {
        ixMakeNodeOffsets(node);
        return false;
    }
    if (insert)
        putBytes(node, offset, entry, size);
    else
        takeBytes(node, offset, size);
    node.offsetsFor = int16_t(-2 - node.count);
    return true;
}

}  // namespace

void ixInsertEntry(ixNode& node, int offset, const uint8_t* entry) {
    if (changeOneSized(node, offset, entry, true)) return;
    insertAt(node, offset, node.count < kOffsetRoom ? indexAt(node, offset) : -1, entry);
}

void ixInsertEntryAt(ixNode& node, int index, const uint8_t* entry) {
    const int offset = ixEntryOffset(node, index);
    if (changeOneSized(node, offset, entry, true, true)) return;
    const bool current = node.offsetsFor == node.count && node.count >= 0 && node.count < kOffsetRoom;
    insertAt(node, offset, current ? std::clamp(index, 0, int(node.count)) : -1, entry);
}

void ixRemoveEntry(ixNode& node, int offset) {
    if (changeOneSized(node, offset, nullptr, false)) return;
    int size = ixEntrySize(node.entries + offset);
    int used = node.usedBytes();
    const int at = indexAt(node, offset);
    takeBytes(node, offset, size);
    if (at < 0 || at > node.count) {
        node.offsetsFor = -1;
        return;
    }
    for (int i = at; i < node.count; ++i) node.offsets[i] = int16_t(node.offsets[i + 1] - size);
    node.offsets[node.count] = int16_t(used - size);
    node.offsetsFor = node.count;
}

int ixOrderLeafEntries(const ixFile* f, const uint8_t* a, const uint8_t* b) {
    const int ka = ixEntryKeyNumber(a), kb = ixEntryKeyNumber(b);
    if (ka != kb) return ka < kb ? -1 : 1;
    const bool big = f->core->header.bigEndian;
    const int type = ixTypeCode(f->core->header.keyTypes[ka]);
    if (ixTypeCompares(type)) {
        const int r = ixCompareKeys(type, f->core->elements[ka], ixEntryKey(a), ixEntryKeyLength(f, a, ixEntryKind::Leaf),
                                    ixEntryKey(b), ixEntryKeyLength(f, b, ixEntryKind::Leaf), big);
        if (r != 0) return r;
    }
    const int32_t ra = ixEntryRecord(a, big), rb = ixEntryRecord(b, big);
    if (ra != rb) return ra < rb ? -1 : 1;
    const int sa = ixSequence(ixEntrySegment(a)), sb = ixSequence(ixEntrySegment(b));
    return sa < sb ? -1 : sa > sb ? 1 : 0;
}

int ixCompareEntry(ixFile* f, const uint8_t* e, ixEntryKind kind, const ixSearch& s) {
    const bool big = f->core->header.bigEndian;
    int k = ixEntryKeyNumber(e);
    int keyOnly;
    if (k != s.keyNumber) {
        keyOnly = k > s.keyNumber ? 1 : -1;
        f->core->lastKeyOnly = f->core->lastFull = keyOnly;
        return keyOnly;
    }
    if (f->core->compareMode == -1) {
        keyOnly = 1;
    } else if (f->core->compareMode == 1) {
        keyOnly = -1;
    } else {
        int type = ixTypeCode(f->core->header.keyTypes[k]);
        const int room = ixEntryKeyRoom(e, kind);
        if ((type == kIxKeyInt32 || type == kIxKeyLong) && room >= 4 && s.keyLength >= 4) {
            // The common key of a search, compared in place.
            const int32_t a = ixGet32(ixEntryKey(e), big), b = ixGet32(s.key, big);
            keyOnly = a > b ? 1 : a < b ? -1 : 0;
        } else if (!ixTypeCompares(type)) {
            // No order is defined: remembered and reported when the bracket ends.
            f->core->noCompareKey = k;
            if (f->deferredError == kIxOk) f->deferredError = kIxNoComparison;
            keyOnly = 0;
        } else {
            int length = ixEntryKeyLength(f, e, kind);
            keyOnly = ixCompareKeys(type, f->core->elements[k], ixEntryKey(e), length, s.key, s.keyLength, big);
        }
    }
    int full = keyOnly;
    if (full == 0) {
        int32_t r = ixEntryRecord(e, big);
        full = r > s.record ? 1 : r < s.record ? -1 : 0;
    }
    if (full == 0) {
        int a = ixSequence(ixEntrySegment(e)), b = ixSequence(s.segment);
        full = a > b ? 1 : a < b ? -1 : 0;
    }
    f->core->lastKeyOnly = keyOnly;
    f->core->lastFull = full;
    return full;
}
