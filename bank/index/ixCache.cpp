#include "bank/index/ixCache.h"

#include <cstring>
#include <memory>
#include <unordered_map>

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
// the hand passes over a marked image once before it takes it.
struct Cache {
    std::unique_ptr<CachedNode[]> nodes;
    std::unordered_map<uint64_t, int> where;
    int filled = 0;
    int hand = 0;

    bool ready() {
        if (nodes) return true;
        nodes.reset(new (std::nothrow) CachedNode[kIxCacheNodes]);
        if (!nodes) return false;
        where.reserve(kIxCacheNodes * 2);
        return true;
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
            where.erase(c.key);
            c.used = false;
            return i;
        }
    }
    void drop(int i) {
        where.erase(nodes[i].key);
        nodes[i].used = false;
    }
};

Cache gCache;

uint64_t keyOf(const ixFile* f, int32_t n) { return (f->core->serialNumber << 32) ^ uint32_t(n); }

}  // namespace

bool ixCacheLoad(const ixFile* f, int32_t n, ixNode& node) {
    if (!gCache.nodes) return false;
    auto it = gCache.where.find(keyOf(f, n));
    if (it == gCache.where.end()) return false;
    CachedNode& c = gCache.nodes[it->second];
    if (!c.valid) return false;
    c.referenced = true;
    node.leftChild = c.leftChild;
    node.next = c.next;
    node.prev = c.prev;
    node.level = c.level;
    node.count = c.count;
    node.freeBytes = c.freeBytes;
    std::memcpy(node.entries, c.entries, kIxEntryArea);
    std::memset(node.entries + kIxEntryArea, 0, kIxOverflowRoom);
    return true;
}

void ixCachePut(const ixFile* f, int32_t n, const ixNode& node) {
    if (!gCache.ready()) return;  // without memory the pool reads from the file
    const uint64_t key = keyOf(f, n);
    auto it = gCache.where.find(key);
    int i;
    if (it != gCache.where.end()) {
        i = it->second;
    } else {
        i = gCache.victim();
        gCache.where.emplace(key, i);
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
    std::memcpy(c.entries, node.entries, kIxEntryArea);
}

void ixCacheDrop(const ixFile* f, int32_t n) {
    if (!gCache.nodes) return;
    // The slot stays the node's: the write that follows fills it again.
    auto it = gCache.where.find(keyOf(f, n));
    if (it != gCache.where.end()) gCache.nodes[it->second].valid = false;
}

void ixCacheDropFile(const ixFile* f) {
    if (!gCache.nodes) return;
    const uint64_t opening = f->core->serialNumber;
    for (int i = 0; i < gCache.filled; ++i)
        if (gCache.nodes[i].used && (gCache.nodes[i].key >> 32) == opening) gCache.drop(i);
}

void ixCacheRelease() {
    gCache.nodes.reset();
    gCache.where.clear();
    gCache.filled = 0;
    gCache.hand = 0;
}
