#include "bank/index/ixCacheCoder.h"

#include <algorithm>
#include <cstring>

#include "bank/index/ixEntry.h"

namespace {

// An exact copy of n bytes (0 to 256) between places that do not overlap, in
// words, without a call: entries are short.
inline void copyShort(uint8_t* to, const uint8_t* from, int n) {
    if (n >= 8) {
        uint64_t v;
        for (int i = 0; i + 8 < n; i += 8) {
            std::memcpy(&v, from + i, 8);
            std::memcpy(to + i, &v, 8);
        }
        std::memcpy(&v, from + n - 8, 8);
        std::memcpy(to + n - 8, &v, 8);
    } else if (n >= 4) {
        uint32_t a, b;
        std::memcpy(&a, from, 4);
        std::memcpy(&b, from + n - 4, 4);
        std::memcpy(to, &a, 4);
        std::memcpy(to + n - 4, &b, 4);
    } else if (n > 0) {
        to[0] = from[0];
        to[n / 2] = from[n / 2];
        to[n - 1] = from[n - 1];
    }
}

// Bytes a and b share from their start (up to limit).
int sharedFront(const uint8_t* a, const uint8_t* b, int limit) {
    int i = 0;
    for (uint64_t x, y; i + 8 <= limit; i += 8) {
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        if (x != y) break;
    }
    while (i < limit && a[i] == b[i]) ++i;
    return i;
}

// Bytes the ranges ending at a and b share before their ends (up to limit).
int sharedBack(const uint8_t* a, const uint8_t* b, int limit) {
    int i = 0;
    for (uint64_t x, y; i + 8 <= limit; i += 8) {
        std::memcpy(&x, a - i - 8, 8);
        std::memcpy(&y, b - i - 8, 8);
        if (x != y) break;
    }
    while (i < limit && a[-i - 1] == b[-i - 1]) ++i;
    return i;
}

}  // namespace

int ixShareEntries(const ixNode& node, int kept, uint8_t* out) {
    const int used = std::clamp(node.usedBytes(), 0, kIxEntryArea);
    if (node.count < 2 || node.count > kIxMaxEntries) return 0;
    int at = 0, p = 0;
    const uint8_t* prev = node.entries;  // before the first entry: nothing shared
    int prevSize = 0;
    for (int i = 0; i < node.count; ++i) {
        const uint8_t* e = node.entries + p;
        if (p >= used) return 0;
        const int size = ixEntrySize(e);
        if (p + size > used) return 0;
        // A different length byte shares no front; the length then leads
        // the bytes kept, so that the entry's size is known.
        const int front = std::min(sharedFront(e, prev, std::min(size, prevSize)), 255);
        const int back =
            std::min(sharedBack(e + size, prev + prevSize, std::min(size - std::max(front, 1), prevSize)), 255);
        const int middle = size - front - back;
        if (4 * (at + 2 + middle) > 3 * used) return 0;
        out[at] = uint8_t(front);
        out[at + 1] = uint8_t(back);
        copyShort(out + at + 2, e + front, middle);
        at += 2 + middle;
        prev = e;
        prevSize = size;
        p += size;
    }
    if (p != used || 4 * (at + kept - used) > 3 * kept) return 0;
    std::memcpy(out + at, node.entries + used, size_t(kept - used));
    return at + (kept - used);
}

void ixUnshareEntries(const uint8_t* in, ixNode& node, int kept) {
    const int count = node.count;
    int p = 0, prevSize = 0;
    for (int i = 0; i < count; ++i) {
        uint8_t* e = node.entries + p;
        const uint8_t* prev = e - prevSize;
        const int front = in[0], back = in[1];
        in += 2;
        const int size = front > 0 ? prevSize : in[0] + 1;
        const int middle = size - front - back;
        if (front > 0) {
            // The same size as the one before: all of that one, then the
            // bytes that differ over it (fewer branches than three parts).
            copyShort(e, prev, size);
            copyShort(e + front, in, middle);
        } else {
            copyShort(e, in, middle);
            copyShort(e + size - back, prev + prevSize - back, back);
        }
        in += middle;
        node.offsets[i] = int16_t(p);
        p += size;
        prevSize = size;
    }
    node.offsets[count] = int16_t(p);
    node.oneSize = 0;
    node.offsetsFor = int16_t(count);
    ixCopyBytes(node.entries + p, in, size_t(kept - p));
}
