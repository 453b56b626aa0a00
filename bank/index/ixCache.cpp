#include "bank/index/ixCache.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace {

// Room for images of five or six chunks on average; fewer when larger.
constexpr int kSlots = 16384;
constexpr int kTable = 2 * kSlots;  // a power of two
// What the cache holds besides the chunks: the slots, the lookup table and
// a link for each chunk.
constexpr int kHeaderBytes = 18;  // leftChild, next, prev, level, count, freeBytes
struct Slot {
    uint64_t key = 0;
    uint16_t first = 0;  // the image's first chunk; the rest follow by links
    bool used = false;
    bool referenced = false;
};
constexpr int kBookkeeping = kSlots * int(sizeof(Slot) + sizeof(uint16_t)) + kTable * int(sizeof(int32_t));
constexpr int kChunks = (kIxCacheBytes - kBookkeeping) / (kIxCacheChunk + int(sizeof(uint16_t)));
static_assert(kChunks <= 65535, "chunk numbers are 16 bits, 0xFFFF ends a chain");
constexpr uint16_t kNoChunk = 0xFFFF;

// The bytes an image takes: its header fields and the entry bytes in use.
int usedOf(int16_t freeBytes) { return std::clamp(kIxEntryArea - freeBytes, 0, kIxEntryArea); }
int chunksFor(int bytes) { return (bytes + kIxCacheChunk - 1) / kIxCacheChunk; }

// Second-chance replacement over the slots: a hit marks its image, and the
// hand passes over a marked image once before it takes it.  Images are
// found through an open-addressed table of slot numbers (linear probing,
// removal by shifting back).
struct Cache {
    std::unique_ptr<Slot[]> slots;
    std::unique_ptr<int32_t[]> table;    // slot numbers, -1 empty
    std::unique_ptr<uint8_t[]> bytes;    // the chunks
    std::unique_ptr<uint16_t[]> links;   // each chunk's successor in its image or in the free chain
    std::unique_ptr<uint16_t[]> freeSlots;  // a stack
    uint16_t freeChunk = kNoChunk;
    int chunksLeft = 0;
    int slotsLeft = 0;
    int hand = 0;

    static int home(uint64_t key) { return int((key * 0x9E3779B97F4A7C15ull) >> 40) & (kTable - 1); }

    bool ready() {
        if (slots) return true;
        try {
            slots = std::make_unique<Slot[]>(kSlots);
            table = std::make_unique_for_overwrite<int32_t[]>(kTable);
            bytes = std::make_unique_for_overwrite<uint8_t[]>(size_t(kChunks) * kIxCacheChunk);
            links = std::make_unique_for_overwrite<uint16_t[]>(kChunks);
            freeSlots = std::make_unique_for_overwrite<uint16_t[]>(kSlots);
        } catch (const std::bad_alloc&) {
            release();
            return false;
        }
        std::fill(table.get(), table.get() + kTable, -1);
        for (int i = 0; i < kChunks; ++i) links[i] = i + 1 < kChunks ? uint16_t(i + 1) : kNoChunk;
        for (int i = 0; i < kSlots; ++i) freeSlots[i] = uint16_t(kSlots - 1 - i);
        freeChunk = 0;
        chunksLeft = kChunks;
        slotsLeft = kSlots;
        hand = 0;
        return true;
    }
    void release() {
        slots.reset();
        table.reset();
        bytes.reset();
        links.reset();
        freeSlots.reset();
        freeChunk = kNoChunk;
        chunksLeft = slotsLeft = hand = 0;
    }
    uint8_t* chunk(uint16_t c) { return bytes.get() + size_t(c) * kIxCacheChunk; }
    int find(uint64_t key) const {
        for (int i = home(key);; i = (i + 1) & (kTable - 1)) {
            const int32_t slot = table[i];
            if (slot < 0) return -1;
            if (slots[slot].key == key) return slot;
        }
    }
    void enter(uint64_t key, int slot) {
        int i = home(key);
        while (table[i] >= 0) i = (i + 1) & (kTable - 1);
        table[i] = slot;
    }
    void erase(uint64_t key) {
        int i = home(key);
        while (table[i] >= 0 && slots[table[i]].key != key) i = (i + 1) & (kTable - 1);
        if (table[i] < 0) return;
        // Later entries of the run move up into the hole when their home allows.
        for (int j = (i + 1) & (kTable - 1); table[j] >= 0; j = (j + 1) & (kTable - 1)) {
            const int h = home(slots[table[j]].key);
            const bool between = i <= j ? (i < h && h <= j) : (i < h || h <= j);
            if (!between) {
                table[i] = table[j];
                i = j;
            }
        }
        table[i] = -1;
    }
    // The slot's image goes; its chunks return to the free chain.
    void drop(int i) {
        Slot& c = slots[i];
        erase(c.key);
        uint16_t last = c.first;
        int n = 1;
        while (links[last] != kNoChunk) {
            last = links[last];
            ++n;
        }
        links[last] = freeChunk;
        freeChunk = c.first;
        chunksLeft += n;
        c.used = false;
        freeSlots[slotsLeft++] = uint16_t(i);
    }
    // A free slot with `need` free chunks, images freed for them first.
    int makeRoom(int need) {
        while (slotsLeft == 0 || chunksLeft < need) {
            Slot& c = slots[hand];
            const int i = hand;
            hand = (hand + 1) % kSlots;
            if (!c.used) continue;
            if (c.referenced) {
                c.referenced = false;
                continue;
            }
            drop(i);
        }
        return freeSlots[--slotsLeft];
    }
};

Cache gCache;

uint64_t keyOf(const ixFile* f, int32_t n) { return (f->core->serialNumber << 32) ^ uint32_t(n); }

}  // namespace

bool ixCacheLoad(const ixFile* f, int32_t n, ixNode& node) {
    if (!gCache.slots) return false;
    const int slot = gCache.find(keyOf(f, n));
    if (slot < 0) return false;
    Slot& c = gCache.slots[slot];
    c.referenced = true;
    uint16_t k = c.first;
    const uint8_t* head = gCache.chunk(k);
    std::memcpy(&node.leftChild, head, 4);
    std::memcpy(&node.next, head + 4, 4);
    std::memcpy(&node.prev, head + 8, 4);
    std::memcpy(&node.level, head + 12, 2);
    std::memcpy(&node.count, head + 14, 2);
    std::memcpy(&node.freeBytes, head + 16, 2);
    const int used = usedOf(node.freeBytes);
    // Entry bytes follow the header in the first chunk and fill the rest.
    int at = std::min(used, kIxCacheChunk - kHeaderBytes);
    ixCopyBytes(node.entries, head + kHeaderBytes, size_t(at));
    while (at < used) {
        k = gCache.links[k];
        const int n = std::min(kIxCacheChunk, used - at);
        ixCopyBytes(node.entries + at, gCache.chunk(k), size_t(n));
        at += n;
    }
    ixClearBytes(node.entries + used, size_t(kIxEntryArea + kIxOverflowRoom - used));
    node.offsetsFor = -1;
    return true;
}

void ixCachePut(const ixFile* f, int32_t n, const ixNode& node) {
    if (!gCache.ready()) return;  // without memory the pool reads from the file
    const uint64_t key = keyOf(f, n);
    const int old = gCache.find(key);
    if (old >= 0) gCache.drop(old);
    const int used = usedOf(node.freeBytes);
    const int need = chunksFor(kHeaderBytes + used);
    const int i = gCache.makeRoom(need);
    Slot& c = gCache.slots[i];
    c.key = key;
    c.used = true;
    c.referenced = false;
    // Takes `need` chunks off the free chain, in order.
    c.first = gCache.freeChunk;
    uint16_t k = c.first;
    for (int j = 1; j < need; ++j) k = gCache.links[k];
    gCache.freeChunk = gCache.links[k];
    gCache.links[k] = kNoChunk;
    gCache.chunksLeft -= need;
    uint8_t* head = gCache.chunk(c.first);
    std::memcpy(head, &node.leftChild, 4);
    std::memcpy(head + 4, &node.next, 4);
    std::memcpy(head + 8, &node.prev, 4);
    std::memcpy(head + 12, &node.level, 2);
    std::memcpy(head + 14, &node.count, 2);
    std::memcpy(head + 16, &node.freeBytes, 2);
    int at = std::min(used, kIxCacheChunk - kHeaderBytes);
    ixCopyBytes(head + kHeaderBytes, node.entries, size_t(at));
    k = c.first;
    while (at < used) {
        k = gCache.links[k];
        const int m = std::min(kIxCacheChunk, used - at);
        ixCopyBytes(gCache.chunk(k), node.entries + at, size_t(m));
        at += m;
    }
    gCache.enter(key, i);
}

void ixCacheDrop(const ixFile* f, int32_t n) {
    if (!gCache.slots) return;
    const int slot = gCache.find(keyOf(f, n));
    if (slot >= 0) gCache.drop(slot);
}

void ixCacheDropFile(const ixFile* f) {
    if (!gCache.slots) return;
    const uint64_t opening = f->core->serialNumber;
    for (int i = 0; i < kSlots; ++i)
        if (gCache.slots[i].used && (gCache.slots[i].key >> 32) == opening) gCache.drop(i);
}

void ixCacheRelease() { gCache.release(); }
