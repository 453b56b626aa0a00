#include "bank/index/ixCursor.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "bank/index/ixEntry.h"
#include "bank/index/ixKey.h"
#include "bank/index/ixPool.h"

void ixResetCursors(ixFile* f) {
    for (ixCursor& c : f->core->cursors) c = ixCursor{};
    f->core->placedCursors = 0;
}

void ixSaveEntry(ixFile* f, ixCursor& c, const uint8_t* e) {
    if (e == nullptr) {
        c.savedKeyLength = 0;
        c.recordNumber = 0;
        c.segment = 0;
        return;
    }
    int length = ixEntryKeyLength(f, e, ixEntryKind::Leaf);
    if (length == 4) {
        std::memcpy(c.savedKey, ixEntryKey(e), 4);  // the common int32 keys, without a call
        c.savedKeyLength = length;
    } else if (length <= int(sizeof c.savedKey)) {
        std::memcpy(c.savedKey, ixEntryKey(e), static_cast<size_t>(length));
        c.savedKeyLength = length;
    } else {
        c.savedKeyLength = 0;
    }
    c.recordNumber = ixEntryRecord(e, f->core->header.bigEndian);
    c.segment = ixEntrySegment(e);
}

void ixCursorFromSearch(ixFile* f, int k, int32_t leaf, const ixNode& node, int index) {
    ixCursor& c = f->core->cursors[k];
    c.stale = false;
    c.leaf = leaf;
    ixNotePlaced(f, c);
    c.index = index;
    if (index < node.count) {
        const uint8_t* e = ixEntryAt(node, index);
        c.keyReached = ixEntryKeyNumber(e);
        ixSaveEntry(f, c, e);
    } else {
        c.keyReached = k;
        ixSaveEntry(f, c, nullptr);
    }
}

bool ixIsSavedEntry(const ixFile* f, const ixCursor& c, const uint8_t* e) {
    if (ixEntryKeyNumber(e) != c.keyReached || ixEntrySegment(e) != c.segment ||
        ixEntryRecord(e, f->core->header.bigEndian) != c.recordNumber)
        return false;
    int length = ixEntryKeyLength(f, e, ixEntryKind::Leaf);
    return length == c.savedKeyLength && std::memcmp(ixEntryKey(e), c.savedKey, static_cast<size_t>(length)) == 0;
}

namespace {

// The key buffer holds the bytes given and zeros after them; only what the
// last bytes took beyond the new ones is cleared.
void setKeyBuffer(ixFile* f, const uint8_t* bytes, int count) {
    ixFileCore& core = *f->core;
    const int n = std::clamp(count, 0, int(sizeof core.keyBuffer));
    if (n > 0) ixCopyBytes(core.keyBuffer, bytes, size_t(n));
    if (core.keyBufferUsed > n) ixClearBytes(core.keyBuffer + n, size_t(core.keyBufferUsed - n));
    core.keyBufferUsed = n;
}

}  // namespace

void ixTakeCurrentData(ixFile* f, const uint8_t* e) {
    const int kn = ixEntryKeyNumber(e);
    const int keyLength = ixEntryKeyLength(f, e, ixEntryKind::Leaf);
    const int dataLength = ixEntryDataLength(e, keyLength);
    setKeyBuffer(f, ixEntryKey(e), keyLength + dataLength);
    if (f->core->header.bigEndian != ixMachineBigEndian())
        ixSwapKey(ixTypeCode(f->core->header.keyTypes[kn]), f->core->elements[kn], f->core->keyBuffer, keyLength);
    f->key = f->core->keyBuffer;
    f->recordNumber = ixEntryRecord(e, f->core->header.bigEndian);
    f->dataLength = dataLength;
    f->lastStatus = kIxOk;
}

void ixPlaceCursor(ixFile* f, int k, const uint8_t* e) {
    ixCursor& c = f->core->cursors[k];
    c.keyReached = ixEntryKeyNumber(e);
    c.deleted = false;
    ixSaveEntry(f, c, e);
}

void ixMakeCurrent(ixFile* f, int k, const uint8_t* e) {
    ixTakeCurrentData(f, e);
    ixPlaceCursor(f, k, e);
}

void ixClearCurrent(ixFile* f, int k) {
    f->dataLength = 0;
    f->totalLength = 0;
    f->recordNumber = 0;
    setKeyBuffer(f, nullptr, 0);
    f->key = f->core->keyBuffer;
    f->lastStatus = kIxNoCurrentRecord;
    ixSaveEntry(f, f->core->cursors[k], nullptr);
}

namespace {

// The walk ran off an end of the chain: the cursor stays at that end, its
// key number reached moves one past the key number it was in.
ixStatus ranOff(ixFile* f, int k, int32_t leaf, int index, int direction) {
    ixCursor& c = f->core->cursors[k];
    c.leaf = leaf;
    ixNotePlaced(f, c);
    c.index = index;
    c.keyReached += direction;
    c.deleted = false;
    ixClearCurrent(f, k);
    return kIxNoMoreRecords;
}

// The walk reached an entry: the cursor stands on it and it is current.
ixStatus land(ixFile* f, int k, int32_t leaf, const ixNode& node, int index) {
    ixCursor& c = f->core->cursors[k];
    c.leaf = leaf;
    ixNotePlaced(f, c);
    c.index = index;
    ixMakeCurrent(f, k, ixEntryAt(node, index));
    return kIxOk;
}

}  // namespace

ixStatus ixReadLeaf(ixFile* f, int32_t n, ixNode** out) {
    ixStatus st = ixReadNode(f, &ixLeafBuffer(), n, out);
    if (st != kIxOk) return st == kIxNegativeNode || st == kIxBeyondHighWater ? kIxDamaged : st;
    if ((*out)->level != 0) return kIxDamaged;
    return kIxOk;
}

namespace {

// The shortcut path's read-ahead: a walk that reaches a new leaf loads the
// siblings ahead of it into the pool, unless earlier ones are still ahead.
// Three buffers stay for the rest of the walk.
void readAhead(ixFile* f, int32_t leaf, int direction) {
    if (!f->fastPath || f->readAhead <= 0) return;
    if (f->core->readAheadLeft > 0) {
        --f->core->readAheadLeft;
        return;
    }
    const int wanted = std::min(f->readAhead, kIxPoolSize - 3);
    ixNode* node = &ixLeafBuffer().node;
    int32_t n = direction > 0 ? node->next : node->prev;
    int loaded = 0;
    while (n != -1 && n != leaf && loaded < wanted) {
        if (ixReadNode(f, nullptr, n, &node) != kIxOk || node->level != 0) break;
        n = direction > 0 ? node->next : node->prev;
        ++loaded;
    }
    f->core->readAheadLeft = loaded;
}

}  // namespace

namespace {

// The entry a step leaves, to check that the step moves past it.  A damaged
// file's chain can lead back (a leaf linked to itself, or entries out of
// order): each call then makes a step, and a walk would never end.  In a
// sound tree every entry is above the one before it, so a step that does
// not move the right way finds the file damaged.
class StepGuard {
public:
    // The cursor stands on entry `index` of node, or on none.
    StepGuard(const ixNode& node, int index) : node_(&node), index_(index) {}

    // Copies the entry before the walk reads another leaf over the node.
    void keep() {
        if (node_ == nullptr) return;
        if (index_ >= 0 && index_ < node_->count) {
            const uint8_t* e = ixEntryAt(*node_, index_);
            std::memcpy(kept_, e, static_cast<size_t>(ixEntrySize(e)));
            left_ = kept_;
        }
        node_ = nullptr;
    }

    // Whether the entry reached lies past the one left (direction 1: above;
    // -1: below).  A cursor that stood on no entry may land anywhere.
    bool movedBy(const ixFile* f, const uint8_t* reached, int direction) const {
        const uint8_t* left = left_;
        if (node_ != nullptr && index_ >= 0 && index_ < node_->count) left = ixEntryAt(*node_, index_);
        return left == nullptr || ixOrderLeafEntries(f, reached, left) == direction;
    }

private:
    const ixNode* node_;
    int index_;
    const uint8_t* left_ = nullptr;
    uint8_t kept_[256];
};

}  // namespace

ixStatus ixStepForward(ixFile* f, int k) {
    ixCursor& c = f->core->cursors[k];
    ixNode* node;
    ixStatus st = ixReadLeaf(f, c.leaf, &node);
    if (st != kIxOk) return f->lastStatus = st;
    int32_t leaf = c.leaf;
    int index = c.index < -1 ? 0 : c.index + 1;
    StepGuard left(*node, c.index);
    int32_t hops = 0;
    while (index >= node->count) {
        if (node->next == -1) return ranOff(f, k, leaf, node->count, 1);
        // A loop in the chain of a damaged file ends here.
        if (++hops > f->core->header.nodeCount) return f->lastStatus = kIxDamaged;
        left.keep();
        leaf = node->next;
        st = ixReadLeaf(f, leaf, &node);
        if (st != kIxOk) return f->lastStatus = st;
        f->core->lastDescentKey = 0;
        readAhead(f, leaf, 1);
        index = 0;
    }
    if (!left.movedBy(f, ixEntryAt(*node, index), 1)) return f->lastStatus = kIxDamaged;
    return land(f, k, leaf, *node, index);
}

ixStatus ixStepBack(ixFile* f, int k) {
    ixCursor& c = f->core->cursors[k];
    ixNode* node;
    ixStatus st = ixReadLeaf(f, c.leaf, &node);
    if (st != kIxOk) return f->lastStatus = st;
    if (c.deleted && c.index >= 0) {
        // After a removal the cursor stands on the entry before it.
        c.deleted = false;
        if (c.index < node->count) {
            ixMakeCurrent(f, k, ixEntryAt(*node, c.index));
            return kIxOk;
        }
    }
    int32_t leaf = c.leaf;
    int index = c.index > node->count ? node->count : c.index;
    StepGuard left(*node, c.index);
    int32_t hops = 0;
    if (index > 0) {
        --index;
    } else {
        for (;;) {
            if (node->prev == -1) return ranOff(f, k, leaf, -1, -1);
            if (++hops > f->core->header.nodeCount) return f->lastStatus = kIxDamaged;
            left.keep();
            leaf = node->prev;
            st = ixReadLeaf(f, leaf, &node);
            if (st != kIxOk) return f->lastStatus = st;
            f->core->lastDescentKey = 0;
            readAhead(f, leaf, -1);
            if (node->count > 0) {
                index = node->count - 1;
                break;
            }
        }
    }
    if (!left.movedBy(f, ixEntryAt(*node, index), -1)) return f->lastStatus = kIxDamaged;
    return land(f, k, leaf, *node, index);
}

ixStatus ixReread(ixFile* f, int k) {
    ixCursor& c = f->core->cursors[k];
    ixNode* node;
    ixStatus st = ixReadLeaf(f, c.leaf, &node);
    if (st != kIxOk) return f->lastStatus = st;
    if (c.deleted || c.index < 0 || c.index >= node->count ||
        !ixIsSavedEntry(f, c, ixEntryAt(*node, c.index))) {
        ixClearCurrent(f, k);
        return kIxNotFound;
    }
    ixMakeCurrent(f, k, ixEntryAt(*node, c.index));
    return kIxOk;
}

namespace {

// Calls use(cursor) for each cursor but `skipped` that may stand in a leaf.
template <typename Use>
void forPlaced(ixFile* f, int skipped, Use use) {
    uint32_t placed = f->core->placedCursors & ~(uint32_t(1) << skipped) & ~uint32_t(1);
    for (; placed != 0; placed &= placed - 1) use(f->core->cursors[std::countr_zero(placed)]);
}

}  // namespace

void ixShiftAfterInsert(ixFile* f, int32_t leaf, int index, int k) {
    // Most cursors stand in other leaves: their leaf alone decides.
    forPlaced(f, k, [&](ixCursor& c) {
        if (c.leaf == leaf && c.index >= index) ++c.index;
    });
}

void ixShiftAfterRemove(ixFile* f, int32_t leaf, int index, int k) {
    f->core->cursors[k].deleted = true;
    forPlaced(f, 0, [&](ixCursor& c) {
        if (c.leaf == leaf && c.index >= index) --c.index;
    });
}

void ixMoveAfterSplit(ixFile* f, int32_t leaf, int kept, int32_t right) {
    forPlaced(f, 0, [&](ixCursor& c) {
        if (c.leaf == leaf && c.index >= kept) {
            c.leaf = right;
            c.index -= kept;
        }
    });
}
