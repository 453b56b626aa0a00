#include "bank/index/ixCache.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace {

// The lookup table: open addressing (linear probing, removal by shifting
// back), one 64-bit word an image, which names the node, the opening and
// the image's first chunk, so that a lookup touches the table and then the
// image and nothing between.  Second-chance replacement runs over the
// table: a hit marks its image, and the hand passes over a marked image once
// before it takes it.
constexpr int kTable = 32768;               // a power of two
constexpr int kMostImages = kTable * 5 / 8;  // keeps the probe runs short
constexpr int kOpenings = 4096;              // openings with images at once
constexpr int kHeaderBytes = 18;             // leftChild, next, prev, level, count, freeBytes
constexpr int kBookkeeping = kTable * int(sizeof(uint64_t)) + kOpenings * int(sizeof(uint64_t));
constexpr int kChunks = (kIxCacheBytes - kBookkeeping) / (kIxCacheChunk + int(sizeof(uint16_t)));
static_assert(kChunks <= 65535, "chunk numbers are 16 bits, 0xFFFF ends a chain");
constexpr uint16_t kNoChunk = 0xFFFF;

// A table word: node number (bits 0-31), opening (32-43), first chunk
// (44-59), marked (60), in use (61); 0 is an empty place.
constexpr uint64_t kInUse = uint64_t(1) << 61;
constexpr uint64_t kMarked = uint64_t(1) << 60;
constexpr uint64_t kNameBits = (uint64_t(1) << 44) - 1;  // node and opening
uint64_t nameOf(int id, int32_t n) { return uint64_t(uint32_t(n)) | uint64_t(id) << 32; }
uint16_t chunkOf(uint64_t word) { return uint16_t(word >> 44); }
int openingOf(uint64_t word) { return int(word >> 32) & (kOpenings - 1); }
int home(uint64_t name) { return int(((name & kNameBits) * 0x9E3779B97F4A7C15ull) >> 40) & (kTable - 1); }

// The bytes an image takes: its header fields and the entry bytes in use.
constexpr int usedOf(int16_t freeBytes) { return std::clamp(kIxEntryArea - freeBytes, 0, kIxEntryArea); }
constexpr int chunksFor(int bytes) { return (bytes + kIxCacheChunk - 1) / kIxCacheChunk; }

struct Cache {
    std::unique_ptr<uint64_t[]> table;
    std::unique_ptr<uint64_t[]> openings;  // the serial number of each opening that has images; 0 free
    std::unique_ptr<uint8_t[]> bytes;      // the chunks
    std::unique_ptr<uint16_t[]> links;     // each chunk's successor in its image or in the free chain
    uint16_t freeChunk = kNoChunk;
    int chunksLeft = 0;
    int images = 0;
    int hand = 0;

    bool ready() {
        if (table) return true;
        try {
            table = std::make_unique<uint64_t[]>(kTable);
            openings = std::make_unique<uint64_t[]>(kOpenings);
            bytes = std::make_unique_for_overwrite<uint8_t[]>(size_t(kChunks) * kIxCacheChunk);
            links = std::make_unique_for_overwrite<uint16_t[]>(kChunks);
        } catch (const std::bad_alloc&) {
            release();
            return false;
        }
        for (int i = 0; i < kChunks; ++i) links[i] = i + 1 < kChunks ? uint16_t(i + 1) : kNoChunk;
        freeChunk = 0;
        chunksLeft = kChunks;
        images = hand = 0;
        return true;
    }
    void release() {
        table.reset();
        openings.reset();
        bytes.reset();
        links.reset();
        freeChunk = kNoChunk;
        chunksLeft = images = hand = 0;
    }
    uint8_t* chunk(uint16_t c) { return bytes.get() + size_t(c) * kIxCacheChunk; }

    // The number this opening's images go by: -1 when it has none (and
    // `assign` is false) or every number is taken.
    int openingNumber(const ixFile* f, bool assign) {
        const uint64_t serial = f->core->serialNumber;
        int& id = f->core->cacheOpening;
        if (id >= 0 && id < kOpenings && openings[id] == serial && serial != 0) return id;
        id = -1;
        if (!assign || serial == 0) return -1;
        for (int i = 0; i < kOpenings; ++i) {
            if (openings[i] != 0) continue;
            openings[i] = serial;
            return id = i;
        }
        return -1;
    }
    // The table place of an image, or -1.
    int find(uint64_t name) const {
        for (int i = home(name);; i = (i + 1) & (kTable - 1)) {
            const uint64_t word = table[i];
            if (word == 0) return -1;
            if ((word & kNameBits) == name) return i;
        }
    }
    // Empties table place i; later words of its run move up into the hole
    // where their home allows.
    void erase(int i) {
        for (int j = (i + 1) & (kTable - 1); table[j] != 0; j = (j + 1) & (kTable - 1)) {
            const int h = home(table[j]);
            const bool between = i <= j ? (i < h && h <= j) : (i < h || h <= j);
            if (!between) {
                table[i] = table[j];
                i = j;
            }
        }
        table[i] = 0;
    }
    // The image at table place i goes; its chunks return to the free chain.
    void drop(int i) {
        const uint16_t first = chunkOf(table[i]);
        erase(i);
        uint16_t last = first;
        int n = 1;
        while (links[last] != kNoChunk) {
            last = links[last];
            ++n;
        }
        links[last] = freeChunk;
        freeChunk = first;
        chunksLeft += n;
        --images;
    }
    // Frees images until `need` chunks and a table place are left.
    void makeRoom(int need) {
        while (images >= kMostImages || chunksLeft < need) {
            const uint64_t word = table[hand];
            if (word == 0) {
                hand = (hand + 1) & (kTable - 1);
            } else if ((word & kMarked) != 0) {
                table[hand] = word & ~kMarked;
                hand = (hand + 1) & (kTable - 1);
            } else {
                drop(hand);  // a word moved up into the hand's place is looked at next
            }
        }
    }
};

Cache gCache;

}  // namespace

bool ixCacheLoad(const ixFile* f, int32_t n, ixNode& node) {
    if (!gCache.table) return false;
    const int id = gCache.openingNumber(f, false);
    if (id < 0) return false;
    const int place = gCache.find(nameOf(id, n));
    if (place < 0) return false;
    gCache.table[place] |= kMarked;
    uint16_t k = chunkOf(gCache.table[place]);
    // The image's chunks lie anywhere: each is asked for before the first is
    // read, so that their loads overlap.
    uint16_t chain[chunksFor(kHeaderBytes + kIxEntryArea)];
    int chunks = 0;
    for (uint16_t c = k; c != kNoChunk && chunks < int(std::size(chain)); c = gCache.links[c]) {
        chain[chunks++] = c;
        __builtin_prefetch(gCache.chunk(c));
        __builtin_prefetch(gCache.chunk(c) + 64);
    }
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
    for (int c = 1; at < used && c < chunks; ++c) {
        const int m = std::min(kIxCacheChunk, used - at);
        ixCopyBytes(node.entries + at, gCache.chunk(chain[c]), size_t(m));
        at += m;
    }
    ixClearBytes(node.entries + used, size_t(kIxEntryArea + kIxOverflowRoom - used));
    node.offsetsFor = -1;
    return true;
}

void ixCachePut(const ixFile* f, int32_t n, const ixNode& node) {
    if (!gCache.ready()) return;  // without memory the pool reads from the file
    const int id = gCache.openingNumber(f, true);
    if (id < 0) return;
    const uint64_t name = nameOf(id, n);
    const int old = gCache.find(name);
    if (old >= 0) gCache.drop(old);
    const int used = usedOf(node.freeBytes);
    const int need = chunksFor(kHeaderBytes + used);
    gCache.makeRoom(need);
    // Takes `need` chunks off the free chain, in order.
    const uint16_t first = gCache.freeChunk;
    uint16_t k = first;
    for (int j = 1; j < need; ++j) k = gCache.links[k];
    gCache.freeChunk = gCache.links[k];
    gCache.links[k] = kNoChunk;
    gCache.chunksLeft -= need;
    uint8_t* head = gCache.chunk(first);
    std::memcpy(head, &node.leftChild, 4);
    std::memcpy(head + 4, &node.next, 4);
    std::memcpy(head + 8, &node.prev, 4);
    std::memcpy(head + 12, &node.level, 2);
    std::memcpy(head + 14, &node.count, 2);
    std::memcpy(head + 16, &node.freeBytes, 2);
    int at = std::min(used, kIxCacheChunk - kHeaderBytes);
    ixCopyBytes(head + kHeaderBytes, node.entries, size_t(at));
    k = first;
    while (at < used) {
        k = gCache.links[k];
        const int m = std::min(kIxCacheChunk, used - at);
        ixCopyBytes(gCache.chunk(k), node.entries + at, size_t(m));
        at += m;
    }
    int i = home(name);
    while (gCache.table[i] != 0) i = (i + 1) & (kTable - 1);
    gCache.table[i] = name | uint64_t(first) << 44 | kInUse;
    ++gCache.images;
}

void ixCacheDrop(const ixFile* f, int32_t n) {
    if (!gCache.table) return;
    const int id = gCache.openingNumber(f, false);
    if (id < 0) return;
    const int place = gCache.find(nameOf(id, n));
    if (place >= 0) gCache.drop(place);
}

void ixCacheDropFile(const ixFile* f) {
    if (!gCache.table) return;
    const int id = gCache.openingNumber(f, false);
    if (id < 0) return;
    // Dropping shifts later words back into the place, which is looked at
    // again; words only ever move back, so none escapes the walk.
    for (int i = 0; i < kTable;) {
        const uint64_t word = gCache.table[i];
        if (word != 0 && openingOf(word) == id)
            gCache.drop(i);
        else
            ++i;
    }
    gCache.openings[id] = 0;
    f->core->cacheOpening = -1;
}

void ixCacheRelease() { gCache.release(); }
