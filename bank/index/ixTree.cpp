#include "bank/index/ixTree.h"

#include <algorithm>
#include <cstring>

#include "bank/index/ixCursor.h"
#include "bank/index/ixJournal.h"
#include "bank/index/ixKey.h"
#include "bank/index/ixPool.h"
#include "bank/index/ixRecord.h"

namespace {

// Where the entries of a node start: at multiples of the one size they are
// known to have, else by the node's table.
struct OneSizeStarts {
    const uint8_t* entries;
    int size;
    const uint8_t* operator[](int i) const { return entries + i * size; }
};
struct TableStarts {
    const uint8_t* entries;
    const int16_t* offsets;
    const uint8_t* operator[](int i) const { return entries + offsets[i]; }
};

// Calls use(starts) with the node's entry starts.
template <typename Use>
decltype(auto) withStarts(const ixNode& node, Use use) {
    if (ixNodeOneSized(node)) return use(OneSizeStarts{node.entries, node.oneSize});
    return use(TableStarts{node.entries, ixNodeOffsets(node)});
}

// The binary search of `count` entries starting at[i] under an ordering of
// them: compare(e, &keyOnly) gives the full and the key-only comparison of
// entry e with the search position.
template <typename Starts, typename Compare>
int searchIn(ixFile* f, int count, const Starts& at, Compare compare) {
    // The first probe is the last entry: appends are the common case.
    int lo = 0, hi = count - 1, probe = hi, result = count;
    int foundFull = -1, foundKeyOnly = -1;
    for (;;) {
        int keyOnly;
        int r = compare(at[probe], &keyOnly);
        if (r < 0) {
            lo = probe + 1;
            if (probe == hi) {
                result = probe + 1;
                break;
            }
        } else if (r > 0) {
            foundFull = r;
            foundKeyOnly = keyOnly;
            if (probe == lo) {
                result = probe;
                break;
            }
            hi = probe - 1;
        } else {
            foundFull = 0;
            foundKeyOnly = keyOnly;
            result = probe;
            break;
        }
        probe = (lo + hi) / 2;
    }
    if (result == count) foundFull = foundKeyOnly = -1;
    f->core->lastFull = foundFull;
    f->core->lastKeyOnly = foundKeyOnly;
    return result;
}

template <typename Compare>
int searchWith(ixFile* f, const ixNode& node, Compare compare) {
    return withStarts(node, [&](const auto& at) { return searchIn(f, node.count, at, compare); });
}

// How an entry of the position's key value orders against the position:
// by its record number, then by its segment's sequence.
inline int compareRecordPart(const uint8_t* e, bool big, int32_t record, int sequence) {
    const int32_t r = ixEntryRecord(e, big);
    if (r != record) return r > record ? 1 : -1;
    const int q = ixSequence(ixEntrySegment(e));
    return q > sequence ? 1 : q < sequence ? -1 : 0;
}

// Leaves in the control block the full and the key-only comparison of an
// entry whose int32 key, of the searched key number, is whole, as
// ixCompareEntry would.
inline void leaveInt32(ixFileCore& core, const uint8_t* e, bool big, int32_t key, int32_t record, int sequence) {
    const int32_t a = ixGet32(ixEntryKey(e), big);
    if (a != key) {
        core.lastFull = core.lastKeyOnly = a > key ? 1 : -1;
        return;
    }
    core.lastKeyOnly = 0;
    core.lastFull = compareRecordPart(e, big, record, sequence);
}

// Whether entries stand below a search position, and how the entry a
// search ends on compares with it.  int32 keys under the normal compare
// mode, the common search, are compared in place; everything else goes
// through ixCompareEntry.
class EntryOrder {
public:
    EntryOrder(ixFile* f, ixEntryKind kind, const ixSearch& s)
        : f_(f), s_(s), kind_(kind), head_(ixEntryOverhead(kind)), big_(f->core->header.bigEndian) {
        const int type = ixTypeCode(f->core->header.keyTypes[s.keyNumber]);
        inPlace_ = f->core->compareMode == 0 && (type == kIxKeyInt32 || type == kIxKeyLong) && s.keyLength >= 4;
        if (inPlace_) key_ = ixGet32(s.key, big_);
        sequence_ = ixSequence(s.segment);
    }

    [[gnu::always_inline]] bool below(const uint8_t* e) const {
        if (!inPlace_) return ixCompareEntry(f_, e, kind_, s_) < 0;
        const int kn = ixEntryKeyNumber(e);
        if (kn != s_.keyNumber) return kn < s_.keyNumber;
        // A key too short for its type: the general comparison.
        if (e[0] - head_ < 4) return ixCompareEntry(f_, e, kind_, s_) < 0;
        const int32_t a = ixGet32(ixEntryKey(e), big_);
        if (a != key_) return a < key_;
        return compareRecordPart(e, big_, s_.record, sequence_) < 0;
    }

    // Leaves the full and the key-only comparison of entry e (null: past the
    // last entry, -1 both) in the control block.
    void leave(const uint8_t* e) const {
        ixFileCore& core = *f_->core;
        if (e == nullptr) {
            core.lastFull = core.lastKeyOnly = -1;
            return;
        }
        const int kn = ixEntryKeyNumber(e);
        if (!inPlace_ || (kn == s_.keyNumber && e[0] - head_ < 4)) {
            // compared for the cursor's cached position; the result is not a status
            static_cast<void>(ixCompareEntry(f_, e, kind_, s_));
            return;
        }
        if (kn != s_.keyNumber) {
            core.lastFull = core.lastKeyOnly = kn > s_.keyNumber ? 1 : -1;
            return;
        }
        leaveInt32(core, e, big_, key_, s_.record, sequence_);
    }

private:
    ixFile* f_;
    const ixSearch& s_;
    ixEntryKind kind_;
    int head_;
    bool big_;
    bool inPlace_ = false;
    int32_t key_ = 0;
    int sequence_ = 0;
};

// Dense keys (record numbers, question numbers) stand about where a
// straight line between a node's first and last keys puts them.  For int32
// keys of one key number in entries of one size, the search guesses the
// place so and counts the keys below the position in a window of entries
// around the guess, without a branch for each (a bisection mispredicts
// about every other probe).  A window that holds neither end of the keys
// equal to the position's moves along, a few times at most; then, as where
// the node does not qualify, -1 leaves the search to the bisection.
constexpr int kGuessWindow = 8;
constexpr int kGuessMoves = 2;

template <bool kBig>
int searchByGuess(const ixNode& node, int head, int k, int32_t key, int32_t record, int sequence) {
    const int count = node.count;
    const int size = ixNodeKnownSize(node);
    if (count < kGuessWindow || size - 1 - head < 4) return -1;
    const uint8_t* entries = node.entries;
    const uint8_t* last = entries + (count - 1) * size;
    // Entries are ordered by key number first: with the first and the last
    // of key number k, all are.
    if (ixEntryKeyNumber(entries) != k || ixEntryKeyNumber(last) != k) return -1;
    const int32_t low = ixGet32(ixEntryKey(entries), kBig), high = ixGet32(ixEntryKey(last), kBig);
    if (key < low) return 0;
    if (key > high) return count;
    if (low == high) return -1;
    const int guess = int((int64_t(key) - low) * (count - 1) / (int64_t(high) - low));
    int lo = std::clamp(guess + 1 - kGuessWindow / 2, 0, count - kGuessWindow);
    for (int moves = 0;; ++moves) {
        int less = 0;
        const uint8_t* e = ixEntryKey(entries + lo * size);
        for (int j = 0; j < kGuessWindow; ++j, e += size) less += ixGet32(e, kBig) < key;
        const bool startsIn = less > 0 || lo == 0;
        const bool endsIn = less < kGuessWindow || lo + kGuessWindow == count;
        if (startsIn && endsIn) {
            // Among keys equal to the position's, the record number and the
            // sequence decide: compare(at) orders an entry not below on its
            // key against the position.
            int i = lo + less;
            auto compare = [&](int at) {
                const uint8_t* x = entries + at * size;
                if (ixGet32(ixEntryKey(x), kBig) != key) return 1;
                return compareRecordPart(x, kBig, record, sequence);
            };
            while (i < count && compare(i) < 0) ++i;
            // Two entries alike: which one the bisection stops on is its own.
            if (i + 1 < count && compare(i) == 0 && compare(i + 1) == 0) return -1;
            return i;
        }
        if (moves == kGuessMoves) return -1;
        lo = startsIn ? std::min(lo + kGuessWindow - 1, count - kGuessWindow) : std::max(lo - kGuessWindow + 1, 0);
    }
}

// Leaves the comparisons of entry i of a node searched by guess (past the
// last entry: -1 both) in the control block, as the bisection would.
template <bool kBig>
void leaveGuessed(ixFile* f, const ixNode& node, int i, int32_t key, int32_t record, int sequence) {
    ixFileCore& core = *f->core;
    if (i == node.count) {
        core.lastFull = core.lastKeyOnly = -1;
        return;
    }
    leaveInt32(core, node.entries + i * ixNodeKnownSize(node), kBig, key, record, sequence);
}

}  // namespace

int ixSearchNode(ixFile* f, const ixNode& node, const ixSearch& s) {
    if (node.count == 0) {
        f->core->lastFull = f->core->lastKeyOnly = 1;
        return 0;
    }
    const ixEntryKind kind = ixEntryKindOfLevel(node.level);
    const int type = ixTypeCode(f->core->header.keyTypes[s.keyNumber]);
    if (f->core->compareMode == 0 && (type == kIxKeyInt32 || type == kIxKeyLong) && s.keyLength >= 4) {
        // The common search, int32 keys, with ixCompareEntry's order worked
        // out in place.
        const bool big = f->core->header.bigEndian;
        const int k = s.keyNumber;
        const int32_t key = ixGet32(s.key, big);
        const int sequence = ixSequence(s.segment);
        const int head = ixEntryOverhead(kind);
        // One search for each byte order, so that the numbers are read
        // without asking which order each time.
        auto search = [&]<bool kBig>() {
            const int guessed = searchByGuess<kBig>(node, head, k, key, s.record, sequence);
            if (guessed >= 0) {
                leaveGuessed<kBig>(f, node, guessed, key, s.record, sequence);
                return guessed;
            }
            return searchWith(f, node, [&](const uint8_t* e, int* keyOnly) {
                const int kn = ixEntryKeyNumber(e);
                if (kn != k) return *keyOnly = kn > k ? 1 : -1;
                if (e[0] - head < 4) {
                    // A key too short for its type: the general comparison.
                    const int r = ixCompareEntry(f, e, kind, s);
                    *keyOnly = f->core->lastKeyOnly;
                    return r;
                }
                const int32_t a = ixGet32(ixEntryKey(e), kBig);
                if (a != key) return *keyOnly = a > key ? 1 : -1;
                *keyOnly = 0;
                return compareRecordPart(e, kBig, s.record, sequence);
            });
        };
        return big ? search.template operator()<true>() : search.template operator()<false>();
    }
    return searchWith(f, node, [&](const uint8_t* e, int* keyOnly) {
        const int r = ixCompareEntry(f, e, kind, s);
        *keyOnly = f->core->lastKeyOnly;
        return r;
    });
}

namespace {

// Where the last descent's leaf answers a search without a walk from the
// root: the index ixSearchNode would give, with its comparison results, or
// -1 when the answer lies outside the leaf (before its first entry while a
// leaf precedes it, after its last while one follows).  The leaf's ends are
// asked first, as both at once: a position elsewhere in the tree (random
// adds and finds) is turned away on one branch.  Inside the leaf a hint
// (the cursor's index) is tried: when the entry before it is below the
// position and the one there is not, the answer is the hint.
int searchHeldLeaf(ixFile* f, const ixNode& node, const ixSearch& s, int hint) {
    const EntryOrder order(f, ixEntryKind::Leaf, s);
    const int count = node.count;
    auto at = [&](int i) { return node.entries + ixEntryOffset(node, i); };
    const bool afterLast = order.below(at(count - 1));
    const bool atFirst = !order.below(at(0));
    if ((afterLast & (node.next != -1)) | (atFirst & (node.prev != -1))) return -1;
    int i;
    if (afterLast) {
        i = count;
    } else if (atFirst) {
        i = 0;
    } else if (hint > 0 && hint < count && order.below(at(hint - 1)) && !order.below(at(hint))) {
        i = hint;
    } else if (hint >= 0 && hint + 1 < count && order.below(at(hint)) && !order.below(at(hint + 1))) {
        i = hint + 1;
    } else {
        return ixSearchNode(f, node, s);
    }
    order.leave(i < count ? at(i) : nullptr);
    return i;
}

int32_t childOf(const ixFile* f, const ixNode& node, int m) {
    if (m == 0) return node.leftChild;
    return ixEntryChild(ixEntryAt(node, m - 1), f->core->header.bigEndian);
}

// Reads a node of the tree; every failure but a failed read is damage to
// the caller.
ixStatus readTreeNode(ixFile* f, ixWork* dest, int32_t n, ixNode** out) {
    ixStatus st = ixReadNode(f, dest, n, out);
    return st == kIxOk ? kIxOk : ixAsDamage(st);
}

void forgetTreeWork(ixFile* f) {
    if (ixLeafBuffer().owner == f) ixLeafBuffer().forget();
    if (ixSplitBuffer().owner == f) ixSplitBuffer().forget();
    f->core->lastDescentKey = 0;
}

}  // namespace

ixStatus ixLocate(ixFile* f, const ixSearch& s, int32_t* leaf, int* index) {
    const int k = s.keyNumber;
    const int tree = f->core->header.treeMap[k - 1];
    if (tree > 20) return kIxDamaged;
    f->core->currentTree = tree;
    const int levels = ixTreeLevels(f->core->header, tree);
    if (levels < 1 || levels > kIxMaxLevels) return kIxDamaged;
    ixWork& leafBuffer = ixLeafBuffer();
    ixNode* node = &leafBuffer.node;

    // The leaf of the last descent answers, without a walk from the root, a
    // position beyond its last entry when it is the rightmost leaf (appends)
    // and one between two of its entries or before the first of the leftmost
    // leaf (the next record of a walk in key order, the find of an add
    // before its insertion): a walk from the root would end in it too, as
    // every separator above it still parts the same keys (a split since
    // that descent makes the next one walk from the root).
    const bool lastLeafHeld = f->core->lastDescentKey == k && leafBuffer.holds(f, f->core->descentPath[0]) &&
                              node->level == 0 && node->count > 0;
    if (lastLeafHeld) {
        const ixCursor& c = f->core->cursors[k];
        const int i = searchHeldLeaf(f, *node, s, c.leaf == f->core->descentPath[0] ? c.index : -1);
        if (i >= 0) {
            *leaf = f->core->descentPath[0];
            *index = i;
            return kIxOk;
        }
    }

    // The shortcut path: a reading call whose position lies inside the leaf
    // its cursor stands in, or the last descent's leaf, while the pool still
    // has it, needs no walk from the root.
    f->core->readAheadLeft = 0;
    if (f->fastPath && f->core->updateDepth == 0) {
        int32_t candidates[] = {f->core->cursors[k].leaf, f->core->lastDescentKey != 0 ? f->core->descentPath[0] : -1};
        if (candidates[1] == candidates[0]) candidates[1] = -1;
        // The last descent's leaf, searched above already, answers no better here.
        for (int32_t& candidate : candidates)
            if (lastLeafHeld && candidate == f->core->descentPath[0]) candidate = -1;
        for (int32_t candidate : candidates) {
            if (candidate < 0 || !(leafBuffer.holds(f, candidate) || ixPoolHolds(f, candidate))) continue;
            if (ixReadNode(f, &leafBuffer, candidate, &node) != kIxOk || node->level != 0 || node->count == 0) continue;
            int i = ixSearchNode(f, *node, s);
            // Entries before the leaf are below the position, and the answer
            // is in it: inside it, or at an end of the whole chain.
            if ((i > 0 || node->prev == -1) && (i < node->count || node->next == -1)) {
                if (candidate != f->core->descentPath[0]) f->core->lastDescentKey = 0;
                *leaf = candidate;
                *index = i;
                return kIxOk;
            }
        }
        node = &leafBuffer.node;
    }

    leafBuffer.forget();
    int32_t n = ixTreeRoot(f->core->header, tree);
    if (const ixStatus failed = readTreeNode(f, levels == 1 ? &leafBuffer : nullptr, n, &node); failed != kIxOk) return ixAsDamage(failed);
    if (node->level != levels - 1) return kIxDamaged;
    int32_t hops = 0;
    while (node->level > 0) {
        const int level = node->level;
        int m;
        for (;;) {
            m = ixSearchNode(f, *node, s);
            // Beyond a node's last separator the search goes on in its right sibling.
            if (node->count == 0 || m < node->count || node->next == -1) break;
            if (++hops > f->core->header.nodeCount) return kIxDamaged;
            n = node->next;
            if (const ixStatus failed = readTreeNode(f, nullptr, n, &node); failed != kIxOk) return failed;
            if (node->level != level) return kIxDamaged;
        }
        f->core->descentPath[level] = n;
        int32_t child = childOf(f, *node, m);
        if (const ixStatus failed = readTreeNode(f, level == 1 ? &leafBuffer : nullptr, child, &node); failed != kIxOk) return ixAsDamage(failed);
        if (node->level != level - 1) return kIxDamaged;
        n = child;
    }
    f->core->descentPath[0] = n;
    f->core->lastDescentKey = k;
    *leaf = n;
    *index = ixSearchNode(f, *node, s);
    return kIxOk;
}

ixStatus ixDescend(ixFile* f, const ixSearch& s, int* index) {
    int32_t leaf;
    const ixStatus st = ixLocate(f, s, &leaf, index);
    if (st != kIxOk) return st;
    ixCursorFromSearch(f, s.keyNumber, leaf, ixLeafBuffer().node, *index);
    return kIxOk;
}

ixStatus ixPosition(ixFile* f, int k, const ixKeyHolder& key, int32_t record, uint8_t* passed, ixPlace* descended) {
    ixSearch s;
    s.keyNumber = k;
    s.key = key.bytes;
    s.keyLength = key.length;
    s.record = record;
    s.segment = 0;
    int32_t leaf;
    int index;
    if (descended != nullptr) descended->leaf = -1;
    if (const ixStatus failed = ixLocate(f, s, &leaf, &index); failed != kIxOk) return ixAsDamage(failed);
    if (descended != nullptr) *descended = ixPlace{leaf, index};
    ixCursor& c = f->core->cursors[k];
    ixNode* node = &ixLeafBuffer().node;
    const uint8_t* entry = nullptr;
    if (index < node->count) {
        // The entry is made current below, which saves it in the cursor.
        c.stale = false;
        c.leaf = leaf;
        ixNotePlaced(f, c);
        c.index = index;
        entry = ixEntryAt(*node, index);
    } else {
        ixCursorFromSearch(f, k, leaf, *node, index);
        int32_t hops = 0;
        while (node->next != -1) {
            if (++hops > f->core->header.nodeCount) return kIxDamaged;
            int32_t next = node->next;
            // The leaf buffer holds the descent's leaf no more.
            if (descended != nullptr) descended->leaf = -1;
            if (const ixStatus failed = ixReadLeaf(f, next, &node); failed != kIxOk) return ixAsDamage(failed);
            f->core->lastDescentKey = 0;
            if (node->count > 0) {
                c.leaf = next;
                ixNotePlaced(f, c);
                c.index = 0;
                entry = ixEntryAt(*node, 0);
                ixCompareEntry(f, entry, ixEntryKind::Leaf, s);
                break;
            }
        }
        if (entry == nullptr) {
            f->core->lastFull = f->core->lastKeyOnly = -1;
            c.keyReached = k + 1;
        }
    }
    c.deleted = false;
    int full = -1;  // how the entry reached compares with the search; -1: none reached
    if (entry != nullptr) {
        full = f->core->lastFull;
        if (passed != nullptr && full > 0 && f->core->lastKeyOnly != 0) {
            ixCopyBytes(passed, entry, size_t(ixEntrySize(entry)));
            ixPlaceCursor(f, k, entry);
        } else {
            ixMakeCurrent(f, k, entry);
        }
    } else {
        ixClearCurrent(f, k);
    }
    if (full < 0) return kIxNotFound;
    if (full == 0) return kIxOk;
    return f->core->lastKeyOnly != 0 ? kIxGreaterKey : kIxOtherRecord;
}

ixStatus ixAllocateNode(ixFile* f, int32_t* out, ixStatus* writeError) {
    ixHeader& h = f->core->header;
    int32_t n;
    if (h.freeHead != -1) {
        // Reading may write a kept node back, and the journal item of that
        // write may take the head of the free list itself: then again.
        for (;;) {
            n = h.freeHead;
            if (n >= h.highWater) return kIxAboveHighWater;
            ixNode* node;
            if (ixReadNode(f, &ixSplitBuffer(), n, &node) != kIxOk) return kIxCloseFailed;
            if (h.freeHead != n) {
                if (h.freeHead == -1) return ixAllocateNode(f, out, writeError);
                continue;
            }
            // Only a node marked free may be reused; anything else is a live node.
            if (node->level != -1) return kIxDamaged;
            h.freeHead = node->next;
            break;
        }
    } else {
        if (h.highWater >= h.nodeCount) return kIxCloseFailed;
        n = h.highWater++;
    }
    ixStatus st = ixHeaderChanged(f);
    if (st != kIxOk && *writeError == kIxOk) *writeError = st;
    *out = n;
    return kIxOk;
}

namespace {

// Splits the node in the leaf buffer (node number n) whose entries overflow
// it: the leading entries stay, the rest go to node d in the split buffer.
// Returns the number of entries kept, or -1 when the node cannot be split.
int splitNode(ixFile* f, int32_t n, int32_t d) {
    ixNode& left = ixLeafBuffer().node;
    ixNode& right = ixSplitBuffer().node;
    ixSplitBuffer().forget();
    int offsets[kIxMaxOffsets];
    const int count = ixEntryOffsets(left, offsets);
    const int used = offsets[count];
    // A rightmost node keeps all that fits and passes on only the overflow.
    const int limit = left.next == -1 ? kIxEntryArea : kIxEntryArea / 2;
    int kept = 0;
    while (kept < count && offsets[kept + 1] <= limit) ++kept;
    if (kept == 0) kept = 1;
    // Large separators can leave more than a node's worth on the right.
    if (used - offsets[kept] > kIxEntryArea) ++kept;
    if (kept >= count || used - offsets[kept] > kIxEntryArea || offsets[kept] > kIxEntryArea) return -1;
    const int keptBytes = offsets[kept];
    const int moved = used - keptBytes;
    right.level = left.level;
    right.offsetsFor = left.offsetsFor = -1;
    right.count = int16_t(count - kept);
    right.freeBytes = int16_t(kIxEntryArea - moved);
    std::memset(right.entries, 0, sizeof right.entries);
    std::memcpy(right.entries, left.entries + keptBytes, static_cast<size_t>(moved));
    right.leftChild = left.level > 0 ? ixEntryChild(left.entries + offsets[kept - 1], f->core->header.bigEndian) : 0;
    right.next = left.next;
    right.prev = n;
    left.count = int16_t(kept);
    left.freeBytes = int16_t(kIxEntryArea - keptBytes);
    std::memset(left.entries + keptBytes, 0, static_cast<size_t>(used - keptBytes));
    left.next = d;
    return kept;
}

// Splits what overflows from the node in the leaf buffer (number n) up the
// descent path and writes what changed.  Write failures leave the nodes
// kept in the pool and are reported after the tree is whole again; a node
// that cannot be read or allocated stops the climb.
ixStatus settleLeaf(ixFile* f, int32_t n) {
    ixWork& work = ixLeafBuffer();
    ixWork& split = ixSplitBuffer();
    const bool big = f->core->header.bigEndian;
    ixStatus writeError = kIxOk;
    auto note = [&](ixStatus st) {
        if (st != kIxOk && writeError == kIxOk) writeError = st;
    };
    bool didSplit = false;
    bool newRoot = false;
    while (work.node.freeBytes < 0) {
        const int level = work.node.level;
        // A failure stays in the stop status; nodes were set aside before.
        if (didSplit) static_cast<void>(ixGrowFile(f));
        int32_t d;
        ixStatus st = ixAllocateNode(f, &d, &writeError);
        if (st != kIxOk) {
            forgetTreeWork(f);
            return st;
        }
        int kept = splitNode(f, n, d);
        if (kept < 0) {
            forgetTreeWork(f);
            return kIxDamaged;
        }
        if (level == 0) ixMoveAfterSplit(f, n, kept, d);
        uint8_t separator[256];
        const uint8_t* last = ixEntryAt(work.node, kept - 1);
        ixBuildSeparator(separator, last, ixEntryKeyLength(f, last, ixEntryKindOfLevel(level)), d, big);
        note(ixWriteNode(f, split.node, d));
        note(ixWriteNode(f, work.node, n));
        if (split.node.next != -1) {
            int32_t r = split.node.next;
            ixNode* neighbour;
            st = ixReadNode(f, &split, r, &neighbour);
            if (st == kIxOk && neighbour->level == level) {
                neighbour->prev = d;
                note(ixWriteNode(f, *neighbour, r));
            } else {
                note(kIxDamaged);
            }
        }
        didSplit = true;
        const int levels = ixTreeLevels(f->core->header, f->core->currentTree);
        int position = 0;
        if (level + 1 < levels) {
            int32_t p = f->core->descentPath[level + 1];
            ixNode* parent;
            if (ixReadNode(f, &work, p, &parent) != kIxOk || parent->level != level + 1) {
                forgetTreeWork(f);
                return kIxDamaged;
            }
            if (parent->leftChild != n) {
                int offsets[kIxMaxOffsets];
                int count = ixEntryOffsets(*parent, offsets);
                position = -1;
                for (int i = 0; i < count; ++i)
                    if (ixEntryChild(parent->entries + offsets[i], big) == n) position = i + 1;
                if (position < 0) {
                    forgetTreeWork(f);
                    return kIxDamaged;
                }
            }
            n = p;
        } else {
            int32_t r;
            st = ixAllocateNode(f, &r, &writeError);
            if (st != kIxOk) {
                forgetTreeWork(f);
                return st;
            }
            work.forget();
            work.node = ixNode{};
            work.node.level = int16_t(level + 1);
            work.node.leftChild = n;
            ixSetTreeRoot(f->core->header, f->core->currentTree, r, levels + 1);
            newRoot = true;
            n = r;
        }
        ixInsertEntry(work.node, ixEntryOffset(work.node, position), separator);
    }
    note(ixWriteNode(f, work.node, n));
    if (newRoot) note(ixHeaderChanged(f));
    if (didSplit) {
        f->core->headerDirty = true;
        // The last descent's path may no longer lead to its leaf.
        f->core->lastDescentKey = 0;
    }
    return writeError;
}

}  // namespace

ixStatus ixInsertSegment(ixFile* f, int kind, const ixSearch& s, const uint8_t* data, int dataLength, bool* inserted,
                         const ixPlace* known) {
    const int k = s.keyNumber;
    *inserted = false;
    // A record's first segment, unless added, is checked against what the
    // place holds, with the cursor standing there; a segment that goes in
    // at once sets the cursor when it is in, or where it stopped.
    const bool checked = ixSequence(s.segment) == 0 && kind != kIxInsertAdd;
    int32_t leaf;
    int index;
    if (known != nullptr && !checked) {
        leaf = known->leaf;
        index = known->index;
    } else if (ixLocate(f, s, &leaf, &index) != kIxOk) {
        return kIxDamaged;
    }
    ixWork& work = ixLeafBuffer();
    ixCursor& c = f->core->cursors[k];
    // A removal that left its leaf's write to this insertion, which writes it
    // when it ends; an insertion that stops before writes it here.
    bool owed = false;
    auto stop = [&](ixStatus st) {
        if (!checked) ixCursorFromSearch(f, k, leaf, work.node, index);
        if (owed) {
            const ixStatus written = ixWriteNode(f, work.node, leaf);
            if (written != kIxOk) return written;
        }
        return st;
    };
    if (checked) {
        ixCursorFromSearch(f, k, leaf, work.node, index);
        const bool exact = f->core->lastFull == 0;
        if ((kind == kIxInsertReplace || kind == kIxInsertUpdate) && !exact) return kIxNotFound;
        if (kind == kIxInsertNew && exact) return kIxKeyExists;
        if (exact && (kind == kIxInsertReplace || kind == kIxInsertPut || kind == kIxInsertUpdate)) {
            if (ixRemoveRecord(f, k, ixHomeLeafWrite::kByCaller, &owed) != kIxOk) return kIxCloseFailed;
            ixNode* node;
            if (ixReadLeaf(f, c.leaf, &node) != kIxOk) return stop(kIxDamaged);
            leaf = c.leaf;
            index = c.index + 1;
        }
    }
    uint8_t entry[256];
    const int size = ixBuildLeafEntry(entry, k, s.key, s.keyLength, s.record, s.segment, data, dataLength,
                                      f->core->header.bigEndian);
    ixStatus journalled = ixJournalEntry(f, kIxItemInserted, entry);
    if (journalled != kIxOk) return stop(journalled);
    if (work.node.freeBytes < size) {
        // The leaf will split: the nodes for the whole climb are set aside first,
        // so that nothing has changed when that fails.
        if (ixTreeLevels(f->core->header, f->core->currentTree) >= kIxMaxLevels) return stop(kIxCloseFailed);
        ixStatus st = ixGrowFile(f);
        if (st != kIxOk) return stop(st);
    }
    ixInsertEntryAt(work.node, index, entry);
    *inserted = true;
    c.stale = false;
    c.leaf = leaf;
    ixNotePlaced(f, c);
    c.index = index;
    c.keyReached = k;
    c.deleted = false;
    ixSaveEntry(f, c, entry);
    ixShiftAfterInsert(f, leaf, index, k);
    return settleLeaf(f, leaf);
}

ixStatus ixFreeNode(ixFile* f, int32_t n) {
    ixNode node;
    node.level = -1;
    node.leftChild = -1;
    node.prev = -1;
    // Writing may write a kept node back, and the journal item of that write
    // may take the head of the free list: the node is then linked again.
    for (;;) {
        const int32_t head = f->core->header.freeHead;
        node.next = head;
        ixStatus st = ixWriteNode(f, node, n);
        if (st != kIxOk) return st;
        if (f->core->header.freeHead == head) break;
    }
    f->core->header.freeHead = n;
    return ixHeaderChanged(f);
}

namespace {

// The position of child c in an interior node: 0 for its leftmost child,
// i + 1 for the child of entry i, -1 when it is not a child.
int childPosition(const ixFile* f, const ixNode& node, int32_t c) {
    if (node.leftChild == c) return 0;
    for (int i = 0; i < node.count; ++i)
        if (ixEntryChild(ixEntryAt(node, i), f->core->header.bigEndian) == c) return i + 1;
    return -1;
}

// A copy of node n (the pool's image may be recycled by the next read).
ixStatus copyOf(ixFile* f, int32_t n, ixNode& out) {
    ixNode* node;
    ixStatus st = ixReadNode(f, nullptr, n, &node);
    if (st != kIxOk) return st;
    out = *node;
    return kIxOk;
}

}  // namespace

namespace {

// The node's child with the greatest keys: its last entry's, or its
// leftmost child when it has no entries.
int32_t lastChildOf(const ixFile* f, const ixNode& node) {
    if (node.count == 0) return node.leftChild;
    return ixEntryChild(ixEntryAt(node, node.count - 1), f->core->header.bigEndian);
}

void setLastChild(const ixFile* f, ixNode& node, int32_t child) {
    uint8_t* e = node.entries + ixEntryOffset(node, node.count - 1);
    ixPut32(e + ixEntrySize(e) - 4, child, f->core->header.bigEndian);
}

// What happens to a parent when one child goes.
enum class ParentFate {
    kStays,       // it keeps entries
    kSingleChild  // the rightmost node of its level is left with one child and no entries
};

// One node leaving the tree, its parent and the parent's lot.
struct Departure {
    int32_t node = -1;
    int level = 0;
    int32_t parent = -1;
    int position = 0;  // of the node in its parent: 0 leftmost child, i + 1 the child of entry i
    ParentFate fate = ParentFate::kStays;
};

// Takes node n (level `level`) out of its level's chain.
ixStatus unlinkNode(ixFile* f, int32_t n, int level, int32_t* before, int32_t* after) {
    ixNode node, side;
    ixStatus st = copyOf(f, n, node);
    if (st != kIxOk) return st;
    *before = node.prev;
    *after = node.next;
    ixStatus first = kIxOk;
    auto note = [&](ixStatus result) {
        if (result != kIxOk && first == kIxOk) first = result;
    };
    // Each neighbour's link to the node leads past it.
    auto relink = [&](int32_t neighbour, int32_t ixNode::*link, int32_t to) {
        if (neighbour == -1) return;
        if (copyOf(f, neighbour, side) != kIxOk || side.level != level) {
            note(kIxDamaged);
            return;
        }
        side.*link = to;
        note(ixWriteNode(f, side, neighbour));
    };
    relink(node.prev, &ixNode::next, node.next);
    relink(node.next, &ixNode::prev, node.prev);
    return first;
}

// Frees a leaf out of the chain; cursors standing in it go to its neighbours.
ixStatus freeLeaf(ixFile* f, int32_t leaf) {
    int32_t before = -1, after = -1;
    ixStatus first = unlinkNode(f, leaf, 0, &before, &after);
    int32_t landing = before != -1 ? before : after;
    int32_t landingIndex = -1;
    ixNode side;
    if (before != -1 && copyOf(f, before, side) == kIxOk) landingIndex = side.count - 1;
    for (ixCursor& c : f->core->cursors) {
        if (c.leaf != leaf) continue;
        c.leaf = landing;
        ixNotePlaced(f, c);
        c.index = landingIndex;
    }
    ixStatus st = ixFreeNode(f, leaf);
    return first != kIxOk ? first : st;
}

// A separator rewritten: entry `index` of node `node` takes the key of
// another separator and the child given.
struct Rewrite {
    int32_t node = -1;
    int index = 0;
    uint8_t entry[256] = {};
};

// Plans a rewrite; false when the new separator does not fit the node.
bool planRewrite(const ixFile* f, int32_t n, const ixNode& node, int index, const uint8_t* source, int32_t child,
                 Rewrite& out) {
    const int size = ixBuildSeparator(out.entry, source, ixEntryKeyLength(f, source, ixEntryKind::Interior), child,
                                      f->core->header.bigEndian);
    if (size - ixEntrySize(ixEntryAt(node, index)) > node.freeBytes) return false;
    out.node = n;
    out.index = index;
    return true;
}

ixStatus applyRewrite(ixFile* f, const Rewrite& r) {
    ixNode node;
    ixStatus st = copyOf(f, r.node, node);
    if (st != kIxOk) return st;
    const int offset = ixEntryOffset(node, r.index);
    ixRemoveEntry(node, offset);
    ixInsertEntry(node, offset, r.entry);
    return ixWriteNode(f, node, r.node);
}

// Whether two separators carry the same key (key number, segment byte, record number, key).
bool sameSeparatorKey(const uint8_t* a, const uint8_t* b) {
    return a[0] == b[0] && std::memcmp(a + 1, b + 1, static_cast<size_t>(ixEntrySize(a) - 5)) == 0;
}

// The emptied leaf is the only child of its own of a parent that has a
// right neighbour (the parent's one entry leads to that neighbour's first
// child).  The parent goes too, and the boundary it kept moves: its left
// neighbour takes over its keys and its last separator becomes the
// parent's, and where the parent was its own parent's leftmost child, the
// separators that kept the old boundary on the levels above are rewritten
// to the new one, up to where the two sides meet.  Without a left neighbour
// the right one takes the keys, which moves no boundary.  0 with *done
// false when the layout does not allow it (a rewritten separator that does
// not fit, a grandparent left with one child): nothing changes then.
ixStatus mergeUnderEmptiedParent(ixFile* f, int32_t leaf, int levels, bool* done) {
    *done = false;
    const int32_t* path = f->core->descentPath;
    if (levels < 3) return kIxOk;
    const int32_t p = path[1], g = path[2];
    ixNode parent, right, grand;
    if (copyOf(f, p, parent) != kIxOk || parent.count != 1 || parent.leftChild != leaf || parent.next == -1) return kIxOk;
    uint8_t high[256];
    std::memcpy(high, ixEntryAt(parent, 0), static_cast<size_t>(ixEntrySize(ixEntryAt(parent, 0))));
    const int32_t pn = parent.next;
    const int32_t firstOfRight = ixEntryChild(high, f->core->header.bigEndian);
    if (copyOf(f, pn, right) != kIxOk || right.level != 1 || right.leftChild != firstOfRight) return kIxOk;
    if (copyOf(f, g, grand) != kIxOk || grand.level != 2 || grand.count < 2) return kIxOk;
    const int posG = childPosition(f, grand, p);
    if (posG < 0 || (posG == grand.count && grand.next != -1)) return kIxOk;
    const int32_t pl = parent.prev;
    if (pl == -1 && posG != 0) return kIxOk;

    Rewrite rewrites[kIxMaxLevels + 1];
    int count = 0;
    if (pl != -1) {
        ixNode left;
        if (copyOf(f, pl, left) != kIxOk || left.level != 1 || left.count == 0 || lastChildOf(f, left) != leaf)
            return kIxOk;
        if (!planRewrite(f, pl, left, left.count - 1, high, firstOfRight, rewrites[count++])) return kIxOk;
        if (posG == 0) {
            // The boundary between the grandparent and its left neighbour moves.
            const uint8_t* moved = ixEntryAt(grand, 0);
            if (!sameSeparatorKey(moved, high) || ixEntryChild(moved, f->core->header.bigEndian) != pn) return kIxOk;
            int32_t y = g;
            ixNode yNode = grand;
            for (int level = 2;; ++level) {
                // y's left neighbour's last separator, which led to y's first child.
                const int32_t yl = yNode.prev;
                ixNode leftOfY;
                if (yl == -1 || copyOf(f, yl, leftOfY) != kIxOk || leftOfY.level != level || leftOfY.count == 0 ||
                    lastChildOf(f, leftOfY) != yNode.leftChild)
                    return kIxOk;
                const int32_t child = level == 2 ? pn : yNode.leftChild;
                if (!planRewrite(f, yl, leftOfY, leftOfY.count - 1, high, child, rewrites[count++])) return kIxOk;
                // And the separator above that parts the two sides, where they meet.
                if (level + 1 >= levels) return kIxOk;
                const int32_t z = path[level + 1];
                ixNode zNode;
                if (copyOf(f, z, zNode) != kIxOk || zNode.level != level + 1) return kIxOk;
                const int posZ = childPosition(f, zNode, y);
                if (posZ < 0) return kIxOk;
                if (posZ > 0) {
                    if (!planRewrite(f, z, zNode, posZ - 1, high, y, rewrites[count++])) return kIxOk;
                    break;
                }
                y = z;
                yNode = zNode;
            }
        }
    }

    ixStatus firstError = kIxOk;
    auto note = [&](ixStatus result) {
        if (result != kIxOk && firstError == kIxOk) firstError = result;
    };
    note(freeLeaf(f, leaf));
    int32_t before, after;
    note(unlinkNode(f, p, 1, &before, &after));
    note(ixFreeNode(f, p));
    for (int i = 0; i < count; ++i) note(applyRewrite(f, rewrites[i]));
    if (copyOf(f, g, grand) != kIxOk) return kIxDamaged;
    if (posG == 0) {
        grand.leftChild = ixEntryChild(ixEntryAt(grand, 0), f->core->header.bigEndian);
        ixRemoveEntry(grand, 0);
    } else {
        ixRemoveEntry(grand, ixEntryOffset(grand, posG - 1));
    }
    note(ixWriteNode(f, grand, g));
    *done = true;
    return firstError;
}

}  // namespace

ixStatus ixMergeEmptyLeaf(ixFile* f, const ixSearch& s) {
    const int k = s.keyNumber;
    const ixCursor saved = f->core->cursors[k];
    int index;
    const int saveMode = f->core->compareMode;
    f->core->compareMode = 0;
    ixStatus st = ixDescend(f, s, &index);
    f->core->compareMode = saveMode;
    f->core->cursors[k] = saved;
    ixNotePlaced(f, f->core->cursors[k]);
    if (st != kIxOk) return kIxOk;  // nothing merged; the tree stays as it is
    const int levels = ixTreeLevels(f->core->header, f->core->currentTree);
    const int32_t leaf = f->core->descentPath[0];
    if (levels < 2) return kIxOk;
    const bool big = f->core->header.bigEndian;
    ixNode empty;
    if (copyOf(f, leaf, empty) != kIxOk || empty.level != 0 || empty.count != 0) return kIxOk;

    // The plan, made before anything changes.  The leaf leaves its parent,
    // and its keys pass to a neighbour under the same parent; a rightmost
    // node left with one child leaves its own parent in turn (its left
    // neighbour leads to that child already), level by level up the descent
    // path, and a root left with one child gives way to it.  None of this
    // moves a boundary between two nodes: every separator stays true to the
    // keys on either side, and the last entry of a node that has a right
    // neighbour (which bounds what a descent looks for in it) stays as it
    // is.  A parent that has a right neighbour and no other child of its
    // own hands its keys to a neighbour, which moves such a boundary
    // (mergeUnderEmptiedParent).  A layout this engine does not make leaves
    // the tree as it is.
    Departure plan[kIxMaxLevels];
    int steps = 0;
    int32_t x = leaf;
    for (int level = 0;; ++level) {
        if (level + 1 >= levels) return kIxOk;
        Departure& d = plan[steps++];
        d.node = x;
        d.level = level;
        d.parent = f->core->descentPath[level + 1];
        ixNode parent;
        if (copyOf(f, d.parent, parent) != kIxOk || parent.level != level + 1 || parent.count == 0) return kIxOk;
        d.position = childPosition(f, parent, x);
        const bool rightmost = parent.next == -1;
        // A node's last child is its right neighbour's first: a descent
        // reaches it through the neighbour, never through this node.
        if (d.position < 0 || (d.position == parent.count && !rightmost)) return kIxOk;
        ixNode left;
        const bool hasLeft = parent.prev != -1;
        if (hasLeft && (copyOf(f, parent.prev, left) != kIxOk || left.level != level + 1 || left.count == 0))
            return kIxOk;
        if (parent.count > 1) {
            d.fate = ParentFate::kStays;
            break;
        }
        if (!rightmost) {
            // Only the leaf's own parent can be here: nodes that go further up are rightmost.
            if (level != 0 || d.position != 0) return kIxOk;
            bool done = false;
            const ixStatus st = mergeUnderEmptiedParent(f, leaf, levels, &done);
            if (done) {
                f->core->lastDescentKey = 0;
                f->core->headerDirty = true;
            }
            return st;
        }
        d.fate = ParentFate::kSingleChild;
        if (level + 2 >= levels) break;  // the root
        // Below the root, the left neighbour takes the child that stays.
        if (!hasLeft || lastChildOf(f, left) != (d.position == 0 ? x : parent.leftChild)) return kIxOk;
        x = d.parent;
    }

    ixStatus firstError = kIxOk;
    auto note = [&](ixStatus result) {
        if (result != kIxOk && firstError == kIxOk) firstError = result;
    };
    for (int i = 0; i < steps; ++i) {
        const Departure& d = plan[i];
        // Out of its level's chain; cursors standing in a freed leaf go to its neighbours.
        if (d.level == 0) {
            note(freeLeaf(f, d.node));
        } else {
            int32_t before = -1, after = -1;
            note(unlinkNode(f, d.node, d.level, &before, &after));
            note(ixFreeNode(f, d.node));
        }

        ixNode parent;
        if (copyOf(f, d.parent, parent) != kIxOk) {
            note(kIxDamaged);
            break;
        }
        // The child that takes a leftmost child's place: its first entry's.
        // The parent's left neighbour, whose last child was the node that
        // went, leads to it from now on.
        if (d.position == 0) {
            const int32_t successor = ixEntryChild(ixEntryAt(parent, 0), big);
            ixNode left;
            if (parent.prev != -1 && copyOf(f, parent.prev, left) == kIxOk && left.count > 0 &&
                lastChildOf(f, left) == d.node) {
                setLastChild(f, left, successor);
                note(ixWriteNode(f, left, parent.prev));
            }
            parent.leftChild = successor;
            ixRemoveEntry(parent, 0);
        } else {
            ixRemoveEntry(parent, ixEntryOffset(parent, d.position - 1));
        }
        if (d.fate == ParentFate::kStays) {
            note(ixWriteNode(f, parent, d.parent));
        } else if (i == steps - 1) {
            // The root with a single child gives way to it.
            ixSetTreeRoot(f->core->header, f->core->currentTree, parent.leftChild, levels - 1);
            note(ixFreeNode(f, d.parent));
        }
        // Otherwise the parent leaves in the next step.
    }
    f->core->lastDescentKey = 0;
    f->core->headerDirty = true;
    return firstError;
}
