#include "bank/index/ixCache.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "bank/index/ixCacheCoder.h"
#include "bank/index/ixEntry.h"

namespace {

// The lookup table: open addressing (linear probing, removal by shifting
// back), one 64-bit word an image, which names the node and the opening and
// says where the image lies, so that a lookup touches the table and then the
// image and nothing between.
constexpr int kTable = 32768;  // a power of two
constexpr int kMostImages = kIxCacheMostImages;
static_assert(kMostImages <= kTable * 3 / 4, "keeps the probe runs short");
constexpr int kOpenings = 4096;  // openings with images at once
constexpr int kAlign = 16;       // images start on these boundaries
constexpr int kBookkeeping = kTable * int(sizeof(uint64_t)) + kOpenings * int(sizeof(uint64_t) + sizeof(int32_t));
constexpr int kRing = (kIxCacheBytes - kBookkeeping) / kAlign * kAlign;
static_assert(kRing / kAlign <= (1 << 19), "places are 19 bits");

// A table word: node number (bits 0-31), opening (32-43), place in the ring
// in kAlign units (44-62), in use (63); 0 is an empty place.
constexpr uint64_t kInUse = uint64_t(1) << 63;
constexpr uint64_t kNameBits = (uint64_t(1) << 44) - 1;  // node and opening
uint64_t nameOf(int id, int32_t n) { return uint64_t(uint32_t(n)) | uint64_t(id) << 32; }
int placeOf(uint64_t word) { return int(word >> 44 & ((uint64_t(1) << 19) - 1)) * kAlign; }
uint64_t wordOf(uint64_t name, int at) { return name | uint64_t(at / kAlign) << 44 | kInUse; }
int openingOf(uint64_t word) { return int(word >> 32) & (kOpenings - 1); }
int home(uint64_t name) { return int(((name & kNameBits) * 0x9E3779B97F4A7C15ull) >> 40) & (kTable - 1); }

// An image in the ring: its name, marks, how its entries are kept, its size
// (kAlign units rounded up) and the entry bytes before the file's zeros;
// then the node's header fields and the entries (and, kept as they are,
// where each starts).
constexpr int kAtNode = 0;      // int32
constexpr int kAtOpening = 4;   // uint16
constexpr int kAtMarks = 6;     // uint8
constexpr int kAtCoding = 7;    // uint8
constexpr int kAtSize = 8;      // uint16
constexpr int kAtKept = 10;     // uint16
constexpr int kAtHeader = 12;   // leftChild, next, prev, level, count, freeBytes
constexpr int kAtEntries = 30;
constexpr uint8_t kUsed = 1;    // looked up since the tail last passed it
constexpr uint8_t kGone = 2;    // dropped, or the filler before the ring's end
constexpr uint8_t kBytes = 0;   // entries as the node holds them
constexpr uint8_t kShared = 1;  // each entry by what it adds to the one before (ixCacheCoder.h)
constexpr uint8_t kStarts = 2;  // entries as the node holds them, then where each starts
constexpr uint8_t kOneSize = 3; // entries as the node holds them, all of the first one's size
constexpr int kStartsBytes = int(sizeof(int16_t)) * (kIxMaxEntries + 1);
constexpr int kLongestImage = (kAtEntries + kIxEntryArea + kStartsBytes + kAlign - 1) / kAlign * kAlign;
constexpr int kRoomToGrow = 64;  // past a written node's image: what its next rewrites add

uint16_t get16(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
void put16(uint8_t* p, int v) {
    const uint16_t u = uint16_t(v);
    std::memcpy(p, &u, 2);
}

// The entry bytes of a node the file holds before nothing but zeros.
int keptOf(const ixNode& node, ixTailIs tail) {
    const int used = std::clamp(node.usedBytes(), 0, kIxEntryArea);
    if (tail == ixTailIs::Zeros) return used;
    int kept = kIxEntryArea;
    for (uint64_t word; kept - 8 >= used; kept -= 8) {
        std::memcpy(&word, node.entries + kept - 8, 8);
        if (word != 0) break;
    }
    while (kept > used && node.entries[kept - 1] == 0) --kept;
    return kept;
}

// Where each entry of the node starts, and where the last ends: the node's
// own table when it has one, else worked out into `room`; null when the
// entries do not walk exactly to the used bytes' end.  A search needs the
// table; keeping it saves the walk each time the image comes back.
const int16_t* startsOf(const ixNode& node, int16_t* room) {
    const int used = std::clamp(node.usedBytes(), 0, kIxEntryArea);
    if (node.count < 0 || node.count > kIxMaxEntries) return nullptr;
    if (node.offsetsFor == node.count) return node.offsets[node.count] == used ? node.offsets : nullptr;
    int p = 0;
    for (int i = 0; i < node.count; ++i) {
        if (p >= used) return nullptr;
        room[i] = int16_t(p);
        p += ixEntrySize(node.entries + p);
    }
    room[node.count] = int16_t(p);
    return p == used ? room : nullptr;
}

struct Cache {
    std::unique_ptr<uint64_t[]> table;
    std::unique_ptr<uint64_t[]> openings;  // the serial number of each opening that has images; 0 free
    // Images kept of each opening: a node written to a file whose images
    // are all gone (a mapped file's, mostly) is dropped without a lookup.
    std::unique_ptr<int32_t[]> imagesOf;
    std::unique_ptr<uint8_t[]> ring;
    int head = 0;    // where the next image goes
    int tail = 0;    // the oldest image
    int filled = 0;  // bytes from the tail to the head
    int live = 0;    // bytes of the images kept, the dropped ones not counted
    int images = 0;
    // Entries are kept by what they add only once the ring has had to give
    // an image in use up (not only dropped ones): while everything fits,
    // copying is the cheaper way back.
    bool pressed = false;

    bool ready() {
        if (table) return true;
        try {
            table = std::make_unique<uint64_t[]>(kTable);
            openings = std::make_unique<uint64_t[]>(kOpenings);
            imagesOf = std::make_unique<int32_t[]>(kOpenings);
            ring = std::make_unique_for_overwrite<uint8_t[]>(kRing);
        } catch (const std::bad_alloc&) {
            release();
            return false;
        }
        head = tail = filled = live = images = 0;
        pressed = false;
        return true;
    }
    void release() {
        table.reset();
        openings.reset();
        imagesOf.reset();
        ring.reset();
        head = tail = filled = live = images = 0;
        pressed = false;
    }
    uint8_t* at(int place) { return ring.get() + place; }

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
    void insert(uint64_t word) {
        int i = home(word & kNameBits);
        while (table[i] != 0) i = (i + 1) & (kTable - 1);
        table[i] = word;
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
    // The image at table place i goes; its bytes are taken back when the
    // tail passes them.
    void drop(int i) {
        uint8_t* image = at(placeOf(table[i]));
        image[kAtMarks] |= kGone;
        live -= get16(image + kAtSize);
        --imagesOf[openingOf(table[i])];
        erase(i);
        --images;
    }
    // Bytes for an image at the head, without giving any image up: its
    // place, or -1.  When the ring's end is too near, the rest of it is
    // filled and the image goes to the start.
    int claim(int size) {
        if (filled == 0) head = tail = 0;
        if (head > tail || filled == 0) {
            if (kRing - head < size) {
                if (tail < size) return -1;
                uint8_t* filler = at(head);
                filler[kAtMarks] = kGone;
                put16(filler + kAtSize, kRing - head);
                filled += kRing - head;
                head = 0;
            }
        } else if (tail - head < size) {
            return -1;
        }
        const int place = head;
        head += size;
        filled += size;
        if (head == kRing) head = 0;
        return place;
    }
    // The image at the tail goes, or moves to the head when it was looked up
    // since the tail last passed it or when dropped images hold more than an
    // eighth of the ring (rewritten nodes leave their old images behind):
    // then moving the images kept gathers the room.  Room for an image
    // count, not bytes, needs an image to go.
    void passTail(bool forCount) {
        uint8_t* image = at(tail);
        const int size = get16(image + kAtSize);
        const uint8_t marks = image[kAtMarks];
        alignas(8) uint8_t kept[kLongestImage];
        const bool again = marks == kUsed || (marks == 0 && !forCount && live <= kRing - kRing / 8);
        if (again) std::memcpy(kept, image, size_t(size));
        int place = -1;
        if ((marks & kGone) == 0) {
            int32_t n;
            std::memcpy(&n, image + kAtNode, 4);
            place = find(nameOf(get16(image + kAtOpening), n));
        }
        tail += size;
        filled -= size;
        if (tail == kRing) tail = 0;
        if (place < 0) return;
        // The room just freed takes it again.
        const int to = again ? claim(size) : -1;
        if (to < 0) {
            --imagesOf[openingOf(table[place])];
            erase(place);
            --images;
            live -= size;
            pressed = true;
            return;
        }
        kept[kAtMarks] = 0;
        std::memcpy(at(to), kept, size_t(size));
        table[place] = wordOf(table[place] & kNameBits, to);
    }
    // Room for an image of `size` bytes and a table place: its place.
    int makeRoom(int size) {
        for (;;) {
            const bool forCount = images >= kMostImages;
            const int place = forCount ? -1 : claim(size);
            if (place >= 0) return place;
            passTail(forCount);
        }
    }
};

Cache gCache;

}  // namespace

int ixCacheLoad(const ixFile* f, int32_t n, ixNode& node, int had) {
    if (!gCache.table) return -1;
    const int id = gCache.openingNumber(f, false);
    if (id < 0) return -1;
    const int i = gCache.find(nameOf(id, n));
    if (i < 0) return -1;
    uint8_t* image = gCache.at(placeOf(gCache.table[i]));
    image[kAtMarks] = kUsed;
    const uint8_t* head = image + kAtHeader;
    std::memcpy(&node.leftChild, head, 4);
    std::memcpy(&node.next, head + 4, 4);
    std::memcpy(&node.prev, head + 8, 4);
    std::memcpy(&node.level, head + 12, 2);
    std::memcpy(&node.count, head + 14, 2);
    std::memcpy(&node.freeBytes, head + 16, 2);
    const int kept = get16(image + kAtKept);
    const uint8_t coding = image[kAtCoding];
    if (coding == kShared) {
        ixUnshareEntries(image + kAtEntries, node, kept);
    } else {
        ixCopyBytes(node.entries, image + kAtEntries, size_t(kept));
        node.offsetsFor = -1;
        if (coding == kStarts) {
            std::memcpy(node.offsets, image + kAtEntries + kept, sizeof(int16_t) * size_t(node.count + 1));
            node.oneSize = 0;
            node.offsetsFor = node.count;
        } else if (coding == kOneSize) {
            node.oneSize = int16_t(ixEntrySize(node.entries));
            node.offsetsFor = int16_t(-2 - node.count);
        }
    }
    // Only what the node held before past these bytes needs clearing.
    had = std::min(had, kIxEntryArea + kIxOverflowRoom);
    if (had > kept) ixClearBytes(node.entries + kept, size_t(had - kept));
    return kept;
}

bool ixCacheHolds(const ixFile* f, int32_t n) {
    if (!gCache.table) return false;
    const int id = gCache.openingNumber(f, false);
    return id >= 0 && gCache.find(nameOf(id, n)) >= 0;
}

void ixCachePrefetch(const ixFile* f, int32_t n) {
    if (!gCache.table) return;
    const int id = gCache.openingNumber(f, false);
    if (id < 0 || gCache.imagesOf[id] == 0) return;
    const int i = gCache.find(nameOf(id, n));
    if (i < 0) return;
    const uint8_t* image = gCache.at(placeOf(gCache.table[i]));
    // The longest image a node's entries make, its table of starts aside.
    for (int line = 0; line < kAtEntries + kIxEntryArea; line += 64) __builtin_prefetch(image + line, 1, 3);
}

void ixCachePut(const ixFile* f, int32_t n, const ixNode& node, ixTailIs tail) {
    if (!gCache.ready()) return;  // without memory the pool reads from the file
    const int id = gCache.openingNumber(f, true);
    if (id < 0) return;
    const uint64_t name = nameOf(id, n);
    const int old = gCache.find(name);
    const int kept = keptOf(node, tail);
    uint8_t shared[kIxEntryArea];
    const int sharedBytes = gCache.pressed ? ixShareEntries(node, kept, shared) : 0;
    // Entries known to be all of one size need no table of starts: the
    // search then goes by that size (ixTree.cpp).
    const bool oneSized = sharedBytes == 0 && node.count > 0 && ixNodeKnownSize(node) > 0;
    int16_t room[kIxMaxEntries + 1];
    const int16_t* starts = sharedBytes == 0 && !oneSized ? startsOf(node, room) : nullptr;
    const bool withStarts = starts != nullptr;
    const int startsBytes = withStarts ? int(sizeof(int16_t)) * (node.count + 1) : 0;
    const int bytes = sharedBytes > 0 ? sharedBytes : kept;
    const int size = (kAtEntries + bytes + startsBytes + kAlign - 1) / kAlign * kAlign;
    uint8_t* image;
    if (old >= 0 && !gCache.pressed && size <= get16(gCache.at(placeOf(gCache.table[old])) + kAtSize)) {
        // The node's older image has the room: the new one takes its place,
        // as one just looked up.  Not once the ring gives images up: there
        // an old place is near the tail, and the new image goes to the head.
        image = gCache.at(placeOf(gCache.table[old]));
        image[kAtMarks] = kUsed;
    } else {
        if (old >= 0) gCache.drop(old);
        // A node the pool wrote is likely written again, a little longer:
        // while everything fits, its image gets room to take that in place.
        const int allotted =
            tail == ixTailIs::Zeros && !gCache.pressed ? std::min(size + kRoomToGrow, kLongestImage) : size;
        const int place = gCache.makeRoom(allotted);
        image = gCache.at(place);
        std::memcpy(image + kAtNode, &n, 4);
        put16(image + kAtOpening, id);
        image[kAtMarks] = 0;
        put16(image + kAtSize, allotted);
        gCache.insert(wordOf(name, place));
        ++gCache.images;
        ++gCache.imagesOf[id];
        gCache.live += allotted;
    }
    image[kAtCoding] = sharedBytes > 0 ? kShared : oneSized ? kOneSize : withStarts ? kStarts : kBytes;
    put16(image + kAtKept, kept);
    uint8_t* head = image + kAtHeader;
    std::memcpy(head, &node.leftChild, 4);
    std::memcpy(head + 4, &node.next, 4);
    std::memcpy(head + 8, &node.prev, 4);
    std::memcpy(head + 12, &node.level, 2);
    std::memcpy(head + 14, &node.count, 2);
    std::memcpy(head + 16, &node.freeBytes, 2);
    ixCopyBytes(image + kAtEntries, sharedBytes > 0 ? shared : node.entries, size_t(bytes));
    if (withStarts) std::memcpy(image + kAtEntries + bytes, starts, size_t(startsBytes));
}

void ixCacheDrop(const ixFile* f, int32_t n) {
    if (!gCache.table) return;
    const int id = gCache.openingNumber(f, false);
    if (id < 0 || gCache.imagesOf[id] == 0) return;
    const int place = gCache.find(nameOf(id, n));
    if (place >= 0) gCache.drop(place);
}

void ixCacheDropFile(const ixFile* f) {
    if (!gCache.table) return;
    const int id = gCache.openingNumber(f, false);
    if (id < 0) return;
    // Dropping shifts later words back into the place, which is looked at
    // again; words only ever move back, so none escapes the walk.
    for (int i = 0; i < kTable && gCache.imagesOf[id] > 0;) {
        const uint64_t word = gCache.table[i];
        if (word != 0 && openingOf(word) == id)
            gCache.drop(i);
        else
            ++i;
    }
    gCache.openings[id] = 0;
    f->core->cacheOpening = -1;
    // With the last image gone the ring starts afresh.
    if (gCache.images == 0) {
        gCache.head = gCache.tail = gCache.filled = gCache.live = 0;
        gCache.pressed = false;
    }
}

void ixCacheRelease() { gCache.release(); }
