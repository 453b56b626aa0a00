#include "bank/index/ixCache.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace {

struct CachedNode {
    uint64_t key = 0;
    bool used = false;
    bool valid = false;   // a used slot whose node the pool changed keeps its place, not its image
    bool referenced = false;
    int32_t leftChild = 0, next = -1, prev = -1;
    int16_t level = 0, count = 0, freeBytes = kIxEntryArea;
    uint8_t entries[kIxEntryArea];
};

// Second-chance replacement over a fixed array: a hit marks its image, and
// the hand passes over a marked image once before it takes it.  Images are
// found through an open-addressed table of slot numbers (linear probing,
// removal by shifting back), which keeps a lookup to one or two cache lines.
struct Cache {
    static constexpr int kTable = 2 * kIxCacheNodes;  // a power of two
    std::unique_ptr<CachedNode[]> nodes;
    std::unique_ptr<int32_t[]> table;  // slot numbers, -1 empty
    int filled = 0;
    int hand = 0;

    static int home(uint64_t key) { return int((key * 0x9E3779B97F4A7C15ull) >> 50) & (kTable - 1); }

    bool ready() {
        if (nodes) return true;
        try {
            nodes = std::make_unique_for_overwrite<CachedNode[]>(kIxCacheNodes);
            table = std::make_unique_for_overwrite<int32_t[]>(kTable);
        } catch (const std::bad_alloc&) {
            nodes.reset();
            table.reset();
            return false;
        }
        std::fill(table.get(), table.get() + kTable, -1);
        return true;
    }
    int find(uint64_t key) const {
        for (int i = home(key);; i = (i + 1) & (kTable - 1)) {
            const int32_t slot = table[i];
            if (slot < 0) return -1;
            if (nodes[slot].key == key) return slot;
        }
    }
    void enter(uint64_t key, int slot) {
        int i = home(key);
        while (table[i] >= 0) i = (i + 1) & (kTable - 1);
        table[i] = slot;
    }
    void erase(uint64_t key) {
        int i = home(key);
        while (table[i] >= 0 && nodes[table[i]].key != key) i = (i + 1) & (kTable - 1);
        if (table[i] < 0) return;
        // Later entries of the run move up into the hole when their home allows.
        for (int j = (i + 1) & (kTable - 1); table[j] >= 0; j = (j + 1) & (kTable - 1)) {
            const int h = home(nodes[table[j]].key);
            const bool between = i <= j ? (i < h && h <= j) : (i < h || h <= j);
            if (!between) {
                table[i] = table[j];
                i = j;
            }
        }
        table[i] = -1;
    }
    int victim() {
        if (filled < kIxCacheNodes) return filled++;
        for (;;) {
            const int i = hand;
            hand = (hand + 1) % kIxCacheNodes;
            CachedNode& c = nodes[i];
            if (!c.used) return i;
            if (c.referenced && c.valid) {
                c.referenced = false;
                continue;
            }
            erase(c.key);
            c.used = false;
            return i;
        }
    }
    void drop(int i) {
        erase(nodes[i].key);
        nodes[i].used = false;
    }
};

Cache gCache;

uint64_t keyOf(const ixFile* f, int32_t n) { return (f->core->serialNumber << 32) ^ uint32_t(n); }

}  // namespace

bool ixCacheLoad(const ixFile* f, int32_t n, ixNode& node) {
    if (!gCache.nodes) return false;
    const int slot = gCache.find(keyOf(f, n));
    if (slot < 0) return false;
    CachedNode& c = gCache.nodes[slot];
    if (!c.valid) return false;
    c.referenced = true;
    node.leftChild = c.leftChild;
    node.next = c.next;
    node.prev = c.prev;
    node.level = c.level;
    node.count = c.count;
    node.freeBytes = c.freeBytes;
    ixCopyBytes(node.entries, c.entries, kIxEntryArea);
    ixClearBytes(node.entries + kIxEntryArea, kIxOverflowRoom);
    node.offsetsFor = -1;
    return true;
}

void ixCachePut(const ixFile* f, int32_t n, const ixNode& node) {
    if (!gCache.ready()) return;  // without memory the pool reads from the file
    const uint64_t key = keyOf(f, n);
    int i = gCache.find(key);
    if (i < 0) {
        i = gCache.victim();
        gCache.nodes[i].key = key;
        gCache.enter(key, i);
    }
    CachedNode& c = gCache.nodes[i];
    c.key = key;
    c.used = true;
    c.valid = true;
    c.referenced = false;
    c.leftChild = node.leftChild;
    c.next = node.next;
    c.prev = node.prev;
    c.level = node.level;
    c.count = node.count;
    c.freeBytes = node.freeBytes;
    ixCopyBytes(c.entries, node.entries, kIxEntryArea);
}

void ixCacheDrop(const ixFile* f, int32_t n) {
    if (!gCache.nodes) return;
    // The slot stays the node's: the write that follows fills it again.
    const int slot = gCache.find(keyOf(f, n));
    if (slot >= 0) gCache.nodes[slot].valid = false;
}

void ixCacheDropFile(const ixFile* f) {
    if (!gCache.nodes) return;
    const uint64_t opening = f->core->serialNumber;
    for (int i = 0; i < gCache.filled; ++i)
        if (gCache.nodes[i].used && (gCache.nodes[i].key >> 32) == opening) gCache.drop(i);
}

void ixCacheRelease() {
    gCache.nodes.reset();
    gCache.table.reset();
    gCache.filled = 0;
    gCache.hand = 0;
}
