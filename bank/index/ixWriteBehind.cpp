#include "bank/index/ixWriteBehind.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <new>

#include "bank/index/ixEntry.h"
#include "bank/index/ixShare.h"

namespace {

constexpr int kWords = (kIxBehindNodes + 63) / 64;

struct Area {
    std::unique_ptr<uint8_t[]> blocks;  // node n's block at n * kIxBlockSize
    uint64_t held[kWords] = {};         // one bit a node: its block is held
    // By node: the size every entry of its image has, 0 when they differ or
    // nobody knew, so that a search of it needs no table of entry starts.
    int16_t oneSizes[kIxBehindNodes] = {};
    int32_t count = 0;              // blocks held
    const ixFile* owner = nullptr;  // the opening they belong to
    uint64_t serial = 0;

    bool owns(const ixFile* f) const { return owner == f && serial == f->core->serialNumber; }
    bool holds(int32_t n) const { return (held[n / 64] >> (n % 64) & 1) != 0; }
    void hold(int32_t n) {
        if (holds(n)) return;
        held[n / 64] |= uint64_t(1) << (n % 64);
        ++count;
    }
    void let(int32_t n) {
        if (!holds(n)) return;
        held[n / 64] &= ~(uint64_t(1) << (n % 64));
        --count;
    }
};

Area gArea;

}  // namespace

bool ixBehindTakes(const ixFile* f, int32_t n) {
    const ixFileCore& core = *f->core;
    if (n < 0 || n >= kIxBehindNodes || core.header.highWater > kIxBehindNodes) return false;
    // Only where nothing else wants each write as it happens: a mirror, the
    // change journal and before-images follow the file's writes one by one.
    if (core.writeMode != kIxWriteDeferred || core.access != kIxAccessReadWrite || ixShared(f) ||
        f->mirror != nullptr || f->beforeImages != nullptr || f->journalMode != 0)
        return false;
    if (gArea.owns(f)) return true;
    if (gArea.count > 0) return false;  // another opening's blocks are still to be written
    if (!gArea.blocks) {
        gArea.blocks.reset(new (std::nothrow) uint8_t[size_t(kIxBehindNodes) * kIxBlockSize]);
        if (!gArea.blocks) return false;  // without memory the pool writes through the mapping
    }
    gArea.owner = f;
    gArea.serial = f->core->serialNumber;
    return true;
}

void ixBehindPut(const ixFile* f, int32_t n, const ixNode& node) {
    ixEncodeNode(node, gArea.blocks.get() + size_t(n) * kIxBlockSize, f->core->header.bigEndian);
    gArea.oneSizes[n] = int16_t(ixNodeKnownSize(node));
    gArea.hold(n);
}

void ixBehindPutZeros(int32_t n) {
    std::memset(gArea.blocks.get() + size_t(n) * kIxBlockSize, 0, kIxBlockSize);
    gArea.oneSizes[n] = 0;
    gArea.hold(n);
}

const uint8_t* ixBehindBlock(const ixFile* f, int32_t n) {
    if (gArea.count == 0 || n < 0 || n >= kIxBehindNodes || !gArea.holds(n) || !gArea.owns(f)) return nullptr;
    return gArea.blocks.get() + size_t(n) * kIxBlockSize;
}

void ixBehindLoad(const ixFile* f, int32_t n, ixNode& node, int had) {
    const uint8_t* block = gArea.blocks.get() + size_t(n) * kIxBlockSize;
    ixDecodeNodeHeader(block, node, f->core->header.bigEndian);
    const int used = std::clamp(node.usedBytes(), 0, kIxEntryArea);
    ixCopyBytes(node.entries, block + 18, size_t(used));
    // Past its used bytes the block holds zeros, as the node then does.
    had = std::min(had, kIxEntryArea + kIxOverflowRoom);
    if (had > used) ixClearBytes(node.entries + used, size_t(had - used));
    node.offsetsFor = -1;
    ixNodeTakeOneSize(node, gArea.oneSizes[n]);
}

bool ixBehindHolds(const ixFile* f) { return gArea.count > 0 && gArea.owns(f); }

int32_t ixBehindRun(const ixFile* f, int32_t from, int32_t* first) {
    if (!ixBehindHolds(f)) return 0;
    int32_t n = from;
    // Whole words of nodes not held are passed over at once.
    while (n < kIxBehindNodes) {
        const uint64_t ahead = gArea.held[n / 64] >> (n % 64);
        if (ahead != 0) {
            n += std::countr_zero(ahead);
            break;
        }
        n = (n / 64 + 1) * 64;
    }
    if (n >= kIxBehindNodes) return 0;
    *first = n;
    while (n < kIxBehindNodes && gArea.holds(n)) ++n;
    return n - *first;
}

void ixBehindWritten(const ixFile* f, int32_t first, int32_t count) {
    if (!gArea.owns(f)) return;
    for (int32_t n = first; n < first + count; ++n) gArea.let(n);
}

void ixBehindDrop(const ixFile* f, int32_t n) {
    if (n >= 0 && n < kIxBehindNodes && gArea.owns(f)) gArea.let(n);
}

void ixBehindForget(const ixFile* f) {
    if (!gArea.owns(f)) return;
    std::memset(gArea.held, 0, sizeof gArea.held);
    gArea.count = 0;
    gArea.owner = nullptr;
    gArea.serial = 0;
}

void ixBehindRelease() {
    std::memset(gArea.held, 0, sizeof gArea.held);
    gArea.count = 0;
    gArea.owner = nullptr;
    gArea.serial = 0;
    gArea.blocks.reset();
}
