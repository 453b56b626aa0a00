#include "bank/index/ixPool.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <vector>

#include "bank/index/ixCache.h"
#include "bank/index/ixEntry.h"
#include "bank/index/ixJournal.h"
#include "system/QWsysFile.h"
#include "system/QWsysMemory.h"
#include "bank/index/ixUndoLog.h"
#include "bank/index/ixWriteBehind.h"

namespace {

struct PoolBuffer {
    int place = 0;  // in the pool's buffers and numbers
    ixFile* owner = nullptr;
    uint64_t serial = 0;
    int32_t number = -1;
    bool dirty = false;
    // The buffer holds its node for the pool, but the image is still where
    // a working buffer got it from (the cache), to be loaded when the pool's
    // own copy is asked for: most nodes read into a working buffer are
    // written back from it before that.
    bool pending = false;
    int32_t stamp = 0;
    // Entry bytes an image brought in from the cache or the file may hold
    // past its used ones; beyond those and this the node holds zeros.
    int32_t tail = 0;
    ixNode node;
};

static_assert(kIxPoolSize <= 16, "the order keeps a buffer in four bits");

constexpr uint64_t firstOrder() {
    uint64_t order = 0;
    for (int i = kIxPoolSize - 1; i >= 0; --i) order = order << 4 | uint64_t(i);
    return order;
}

struct Pool {
    bool created = false;
    qwsys::MemHandle blocks[kIxPoolSize] = {};
    PoolBuffer* buffers[kIxPoolSize] = {};
    // Each buffer's node number (-1 when it holds none) side by side, so
    // that looking for a node compares numbers without visiting a buffer.
    int32_t numbers[kIxPoolSize] = {};
    constexpr Pool() {
        for (int32_t& n : numbers) n = -1;
    }
    // The buffers by use, most recent first: four bits each, the most recent
    // lowest, so that bringing one to the front moves no memory.
    uint64_t order = firstOrder();
    int openFiles = 0;
};

constinit Pool gPool;
ixWork gLeaf;
ixWork gSplit;
ixWork gJournal;

int64_t nodeOffset(int32_t n) { return int64_t(n) * kIxBlockSize + kIxBlockSize; }

constexpr int64_t kGrowBatch = 32;  // zero nodes written by one call

// Entry bytes a node image takes, overflow included.
int takenBytes(const ixNode& node) { return std::clamp(node.usedBytes(), 0, kIxEntryArea + kIxOverflowRoom); }

// The buffer at place i of the order (0 the most recently used).
PoolBuffer* inOrder(int i) { return gPool.buffers[gPool.order >> (4 * i) & 15]; }

// Where buffer k stands in the order: the lowest four bits of the order
// equal to k, found at once by the lowest zero nibble of order ^ k's.
int orderOf(int k) {
    constexpr uint64_t ones = 0x1111111111111111, highs = 0x8888888888888888;
    const uint64_t x = gPool.order ^ (ones * uint64_t(k));
    return std::countr_zero((x - ones) & ~x & highs) / 4;
}

void setNumber(PoolBuffer* b, int32_t n) {
    b->number = n;
    gPool.numbers[b->place] = n;
}

void copyNode(ixNode& to, const ixNode& from) {
    // Past its entries an image holds zeros: only the entries move, and
    // only what the old entries took beyond the new ones is cleared.
    const int used = takenBytes(from), had = takenBytes(to);
    to.leftChild = from.leftChild;
    to.next = from.next;
    to.prev = from.prev;
    to.level = from.level;
    to.count = from.count;
    to.freeBytes = from.freeBytes;
    ixCopyBytes(to.entries, from.entries, static_cast<size_t>(used));
    if (had > used) ixClearBytes(to.entries + used, static_cast<size_t>(had - used));
    to.offsetsFor = from.offsetsFor;
    to.oneSize = from.oneSize;
    if (from.offsetsFor >= 0)
        ixCopyBytes(to.offsets, from.offsets, sizeof from.offsets[0] * static_cast<size_t>(from.offsetsFor + 1));
}

void moveToFront(int i) {
    const uint64_t order = gPool.order;
    const uint64_t below = (uint64_t(1) << (4 * i)) - 1;
    const uint64_t above = ~((below << 4) | 15);
    gPool.order = (order & above) | (order & below) << 4 | (order >> (4 * i) & 15);
}

// The buffer belongs to no node (unwritten: its caller wrote it or gives
// it up).
void disown(PoolBuffer* b) {
    b->owner = nullptr;
    b->serial = 0;
    setNumber(b, -1);
    b->dirty = false;
    b->pending = false;
    b->stamp = 0;
}

// The place in the order of the buffer of node n of f, or -1.
int findBuffer(const ixFile* f, int32_t n) {
    if (n < 0) return -1;
    // The node number tells most buffers apart at once.
    for (int k = 0; k < kIxPoolSize; ++k) {
        if (gPool.numbers[k] != n) continue;
        const PoolBuffer* b = gPool.buffers[k];
        if (b->owner == f && b->serial == f->core->serialNumber) return orderOf(k);
    }
    return -1;
}

// The first write of an update in write mode 4 raises the in-progress marker.
ixStatus raiseMarker(ixFile* f) {
    if (f->core->writeMode != kIxWriteMarked || f->core->updateDepth == 0 || f->core->markerWritten) return kIxOk;
    ixStatus st = ixWriteMarker(f, kIxMarkerValue);
    if (st != kIxOk) return st;
    f->core->markerWritten = true;
    return ixFlushDisk(f);
}

// The engine's hooks; each does nothing and answers 0 (go on).
int hookBeforePool() { return 0; }
ixStatus hookAfterWriteBack(ixFile*, int32_t) { return kIxOk; }

// What a node's block is encoded from, for the file layer to encode it where
// the bytes go.
struct BlockSource {
    const ixNode* node;
    bool big;
};

void encodeBlock(const void* source, char* to) {
    const auto* s = static_cast<const BlockSource*>(source);
    ixEncodeNode(*s->node, reinterpret_cast<uint8_t*>(to), s->big);
}

// A node's bytes in the file's mapping, where the file is mapped (its
// writes go through one: the deferred write mode of an exclusive file).
// There a node comes back from the mapping, or from the cache while the
// file fits it (readsThroughCache); the cache drops the image of a node
// written through the mapping.  A node read there is checked the first
// time only: its bit
// in checkedNodes says it was checked, or written by the pool, since the
// mapping was made; a new mapping starts with none.  With the bit, its
// checkedOneSizes tells the size every entry of the node has (0: not
// known), so that a node read again needs no table of entry starts for a
// search.
struct MappedBlock {
    const uint8_t* bytes = nullptr;
    uint64_t mapping = 0;  // the number of the mapping the bytes are in
    int32_t n = -1;
};

// The marks of the file's nodes made ready for node n of the mapping
// numbered `mapping`: a new mapping starts with none, and they grow to hold n.
[[gnu::noinline]] void remakeMarks(ixFileCore& core, uint64_t mapping, int32_t n) {
    if (core.checkedMapping != mapping) {
        std::fill(core.checkedNodes.begin(), core.checkedNodes.end(), 0);
        core.checkedMapping = mapping;
    }
    const size_t word = size_t(n) / 64;
    if (word >= core.checkedNodes.size()) {
        core.checkedNodes.resize(word + word / 2 + 1, 0);
        core.checkedOneSizes.resize(core.checkedNodes.size() * 64, 0);
    }
}

inline void readyMarks(ixFileCore& core, uint64_t mapping, int32_t n) {
    if (core.checkedMapping != mapping || size_t(n) / 64 >= core.checkedNodes.size()) remakeMarks(core, mapping, n);
}

// Node n known sound in the mapping, its entries all of oneSize bytes (0:
// not known); its marks are ready.
void markChecked(ixFileCore& core, int32_t n, int oneSize) {
    core.checkedNodes[size_t(n) / 64] |= uint64_t(1) << (n % 64);
    core.checkedOneSizes[size_t(n)] = int16_t(oneSize);
}

MappedBlock mappedBlock(ixFile* f, int32_t n) {
    // A reader's view of its log is read by calls (ixFileRead).
    if (f->core->logViewLength >= 0) return {};
    uint64_t mapping = 0;
    const char* at = qwsys::fileMappedBytes(f->core->handle, nodeOffset(n), kIxBlockSize, &mapping);
    if (at == nullptr) return {};
    readyMarks(*f->core, mapping, n);
    return {reinterpret_cast<const uint8_t*>(at), mapping, n};
}

// A node read from the mapping into `node`: checked unless it was since
// the mapping was made; a damaged one is refused with -30.
ixStatus checkOnce(const ixFile* f, const MappedBlock& m, const ixNode& node) {
    ixFileCore& core = *f->core;
    if ((core.checkedNodes[size_t(m.n) / 64] >> (m.n % 64) & 1) != 0) {
        ixNodeTakeOneSize(node, core.checkedOneSizes[size_t(m.n)]);
        return kIxOk;
    }
    if (!ixCheckNode(node, core.header.keyTypes, nullptr)) return kIxDamaged;
    markChecked(core, m.n, ixNodeKnownSize(node));
    return kIxOk;
}

// Node n is no longer known to be sound in the mapping (written past the
// pool, or maybe only in part).
void forgetChecked(ixFile* f, int32_t n) {
    std::vector<uint64_t>& bits = f->core->checkedNodes;
    if (n >= 0 && size_t(n) / 64 < bits.size()) bits[size_t(n) / 64] &= ~(uint64_t(1) << (n % 64));
}

// Whether node n was read or written through the file's present mapping
// since it was made (its marks ready, as mappedBlock leaves them).
bool touchedInMapping(const ixFileCore& core, int32_t n) {
    const size_t word = size_t(n) / 64;
    return word < core.checkedNodes.size() && (core.checkedNodes[word] >> (n % 64) & 1) != 0;
}

// Nodes one read by call brings into the cache, and the most a mapped file
// may hold for its nodes to be read that way: one that fits the cache with
// room to spare.
constexpr int kReadAheadNodes = 32;
constexpr int64_t kReadThroughCacheBytes = int64_t(kIxCacheBytes) * 3 / 4;

// Whether node n of a mapped file (m its mapped block) comes by call into
// the cache rather than from the mapping.  The first touch of each page of
// a new mapping costs the system a fault (several microseconds on a virtual
// machine), far more than reading the page's nodes and many more by one
// call, and every opening and flush makes a new mapping: a file that fits
// the cache is read into it by calls, a run of nodes at a time, and its
// nodes come back from there; a node already read or written through the
// mapping comes from it, its page being present.
bool readsThroughCache(const ixFile* f, const MappedBlock& m) {
    return m.bytes != nullptr && !touchedInMapping(*f->core, m.n) &&
           int64_t(f->core->header.highWater) * kIxBlockSize <= kReadThroughCacheBytes;
}

// The run of nodes that holds node n, below the high-water mark, read by
// one call; each sound node of it that the cache does not hold, and that
// does not come from the mapping, goes there as the file holds it.  0, or
// the read's failure.
ixStatus readAheadIntoCache(ixFile* f, int32_t n) {
    const int32_t first = n / kReadAheadNodes * kReadAheadNodes;
    int32_t count = std::min<int32_t>(kReadAheadNodes, f->core->header.highWater - first);
    // Nodes new at the file's end may be waiting in the write-behind area,
    // not yet in the file: the read stops short of them.
    while (count > 0 && first + count - 1 != n && ixBehindBlock(f, first + count - 1) != nullptr) --count;
    if (count <= 0) return kIxBeyondHighWater;
    // The engine runs on one thread; the buffer is kept for the next run.
    alignas(64) static uint8_t blocks[kReadAheadNodes * kIxBlockSize];
    ixStatus st = ixFileRead(f, nodeOffset(first), blocks, uint32_t(count) * kIxBlockSize);
    if (st != kIxOk) return st;
    ++f->stats.nodeReads;
    ixNode node;
    for (int32_t i = 0; i < count; ++i) {
        if (touchedInMapping(*f->core, first + i) || ixCacheHolds(f, first + i) || ixBehindBlock(f, first + i) != nullptr)
            continue;
        ixDecodeNode(blocks + size_t(i) * kIxBlockSize, node, f->core->header.bigEndian);
        if (ixCheckNode(node, f->core->header.keyTypes, nullptr)) ixCachePut(f, first + i, node, ixTailIs::AsHeld);
    }
    return kIxOk;
}

// Decodes a mapped block into a node whose entry bytes from `had` on are
// zeros.  With `whole` every entry byte comes over (a pool buffer holds the
// file's bytes past the entries too), else only the used ones and the rest
// stay zeros (a working buffer).
void decodeMapped(const uint8_t* block, ixNode& node, int had, bool whole, bool big) {
    ixDecodeNodeHeader(block, node, big);
    const int used = std::clamp(node.usedBytes(), 0, kIxEntryArea);
    const int copied = whole ? kIxEntryArea : used;
    ixCopyBytes(node.entries, block + 18, size_t(copied));
    had = std::min(had, kIxEntryArea + kIxOverflowRoom);
    if (had > copied) ixClearBytes(node.entries + copied, size_t(had - copied));
    node.offsetsFor = -1;
}

// The node's block into the file as ixFileWrite would put it, encoded
// straight into the file's mapping where writes go through one; *mapping
// is then the mapping's number, else 0.
ixStatus writeBlock(ixFile* f, int32_t n, const ixNode& node, uint64_t* mapping) {
    const bool big = f->core->header.bigEndian;
    *mapping = 0;
    if (f->mirror != nullptr && f->mirror->core->handle != nullptr) {
        uint8_t block[kIxBlockSize];
        ixEncodeNode(node, block, big);
        return ixFileWrite(f, nodeOffset(n), block, kIxBlockSize);
    }
    ixStatus st = ixBeforeImagesFlush(f);
    if (st == kIxOk) st = ixUndoBeforeWrite(f, nodeOffset(n), kIxBlockSize, nullptr);
    if (st != kIxOk) return st;
    // Most write-backs of a mapped file go here, without the call's checks.
    if (char* to = qwsys::fileMappedWrite(f->core->handle, nodeOffset(n), kIxBlockSize, mapping)) {
        ixEncodeNode(node, reinterpret_cast<uint8_t*>(to), big);
        ixUndoIndexWritten(f);
        return kIxOk;
    }
    const BlockSource source{&node, big};
    uint32_t written = 0;
    if (!qwsys::fileWriteFilled(f->core->handle, nodeOffset(n), kIxBlockSize, encodeBlock, &source, &written) ||
        written < kIxBlockSize) {
        f->systemError = qwsys::lastError();
        return kIxWriteFailed;
    }
    ixUndoIndexWritten(f);
    return kIxOk;
}

ixStatus writeBack(PoolBuffer* b) {
    ixFile* f = b->owner;
    if (ixBehindTakes(f, b->number)) {
        // The file's flush writes it; no image the cache or the mapping
        // holds of the node may stand for it meanwhile.
        ixBehindPut(f, b->number, b->node);
        b->dirty = false;
        ixCacheDrop(f, b->number);
        forgetChecked(f, b->number);
        return hookAfterWriteBack(f, b->number);
    }
    // Written past the area, whose block (if any) is older.
    ixBehindDrop(f, b->number);
    uint64_t mapping = 0;
    ixStatus st = writeBlock(f, b->number, b->node, &mapping);
    if (st != kIxOk) {
        ixUndoFailed(f, st);
        // Part of the block may have reached the file.
        ixCacheDrop(f, b->number);
        forgetChecked(f, b->number);
        return st;
    }
    ++f->stats.nodeWrites;
    b->dirty = false;
    if (mapping == 0) mapping = mappedBlock(f, b->number).mapping;
    if (mapping != 0) {
        readyMarks(*f->core, mapping, b->number);
        markChecked(*f->core, b->number, ixNodeKnownSize(b->node));
        ixCacheDrop(f, b->number);  // the node now comes back from the mapping
    } else {
        ixCachePut(f, b->number, b->node, ixTailIs::Zeros);
    }
    st = ixJournalNodeWritten(f, b->number);
    if (st != kIxOk) return st;
    return hookAfterWriteBack(f, b->number);
}

// The least recently used buffer that is clean or can be written back, moved
// to the front and given up by its node.  When a write-back fails the buffer
// keeps its node and the next one up is tried; the first failure is returned
// when none can be had.
ixStatus takeBuffer(PoolBuffer** out) {
    ixStatus firstError = kIxOk;
    for (int i = kIxPoolSize - 1; i >= 0; --i) {
        PoolBuffer* b = inOrder(i);
        if (b->dirty) {
            ixStatus st = writeBack(b);
            if (st != kIxOk) {
                if (firstError == kIxOk) firstError = st;
                continue;
            }
        }
        moveToFront(i);
        disown(b);
        *out = b;
        return kIxOk;
    }
    return firstError;
}

// Asks the processor for the lines of a mapped block without waiting for
// them: a mapped block that has not been touched for a while costs a long
// wait at its first touch, and the prefetch lets that wait run beside the
// write-back the take does first.  A prefetch never faults.
void prefetchMapped(const MappedBlock& m) {
    if (m.bytes == nullptr) return;
    for (int line = 0; line < kIxBlockSize; line += 64) __builtin_prefetch(m.bytes + line, 0, 3);
}

// The buffer of node n of f moved to the front (*found), or a buffer taken
// for it.  A node to be read (`toRead` given) is read right after the
// take's write-back, so its mapped block is found and asked for before that
// write-back starts, and kept in *toRead.
ixStatus lookUp(ixFile* f, int32_t n, PoolBuffer** out, bool* found, MappedBlock* toRead) {
    int i = findBuffer(f, n);
    *found = i >= 0;
    if (!*found) {
        if (toRead == nullptr) return takeBuffer(out);
        *toRead = mappedBlock(f, n);
        // A node the write-behind area holds comes from there, never from
        // the mapping, whose page may not even be present; one that does
        // not come from the mapping may come from the cache.
        if (ixBehindBlock(f, n) == nullptr) {
            if (toRead->bytes != nullptr && !readsThroughCache(f, *toRead))
                prefetchMapped(*toRead);
            else
                ixCachePrefetch(f, n);
        }
        ixStatus st = takeBuffer(out);
        // The write-back may have given the mapping up or made another.
        if (toRead->bytes == nullptr || qwsys::fileMapping(f->core->handle) != toRead->mapping)
            *toRead = mappedBlock(f, n);
        return st;
    }
    moveToFront(i);
    *out = inOrder(0);
    return kIxOk;
}

void own(PoolBuffer* b, ixFile* f, int32_t n) {
    b->owner = f;
    b->serial = f->core->serialNumber;
    setNumber(b, n);
}

// The buffer's image from the file's mapping, checked once.
ixStatus loadMapped(ixFile* f, PoolBuffer* b, const MappedBlock& m) {
    decodeMapped(m.bytes, b->node, std::max(b->tail, takenBytes(b->node)), true, f->core->header.bigEndian);
    b->tail = kIxEntryArea;
    return checkOnce(f, m, b->node);
}

// Node n into the buffer's image: from the file's mapping (m, its mapped
// block when it has one) or the cache, which a mapped file that fits it
// fills by calls (readsThroughCache), else from the file, where it is
// checked (a damaged node is refused with -30) and given to the cache.
ixStatus loadImage(ixFile* f, PoolBuffer* b, int32_t n, const MappedBlock& m) {
    if (ixBehindBlock(f, n) != nullptr) {
        ixBehindLoad(f, n, b->node, std::max(b->tail, takenBytes(b->node)));
        b->tail = 0;  // the entry bytes past the used ones are zeros
        return kIxOk;
    }
    const bool viaCache = readsThroughCache(f, m);
    if (m.bytes != nullptr && !viaCache) return loadMapped(f, b, m);
    const int had = std::max(b->tail, takenBytes(b->node));
    b->tail = ixCacheLoad(f, n, b->node, had);
    if (b->tail >= 0) return kIxOk;
    if (viaCache && readAheadIntoCache(f, n) == kIxOk) {
        b->tail = ixCacheLoad(f, n, b->node, had);
        if (b->tail >= 0) return kIxOk;
    }
    // Not read that way (a damaged node is refused where it is read).
    if (m.bytes != nullptr) return loadMapped(f, b, m);
    uint8_t block[kIxBlockSize];
    ixStatus st = ixFileRead(f, nodeOffset(n), block, kIxBlockSize);
    if (st != kIxOk) return st;
    ++f->stats.nodeReads;
    ixDecodeNode(block, b->node, f->core->header.bigEndian);
    b->tail = kIxEntryArea;
    if (!ixCheckNode(b->node, f->core->header.keyTypes, nullptr)) return kIxDamaged;
    ixCachePut(f, n, b->node, ixTailIs::AsHeld);
    return kIxOk;
}

// A pending image loaded now; when that fails the buffer gives its node up.
ixStatus settle(PoolBuffer* b) {
    if (!b->pending) return kIxOk;
    b->pending = false;
    ixStatus st = loadImage(b->owner, b, b->number, mappedBlock(b->owner, b->number));
    if (st != kIxOk) disown(b);
    return st;
}

void forgetWork(const ixFile* f) {
    if (gLeaf.owner == f) gLeaf.forget();
    if (gSplit.owner == f) gSplit.forget();
    if (gJournal.owner == f) gJournal.forget();
}

}  // namespace

ixWork& ixLeafBuffer() { return gLeaf; }
ixWork& ixSplitBuffer() { return gSplit; }
ixWork& ixJournalBuffer() { return gJournal; }

ixStatus ixCreatePool() {
    if (gPool.created) return kIxOk;
    if (hookBeforePool() != 0) return kIxOutOfMemory;
    for (int i = 0; i < kIxPoolSize; ++i) {
        gPool.blocks[i] = qwsys::memAlloc(sizeof(PoolBuffer));
        if (gPool.blocks[i] == nullptr) {
            for (int j = 0; j < i; ++j) {
                qwsys::memUnlock(gPool.blocks[j]);
                qwsys::memFree(gPool.blocks[j]);
                gPool.blocks[j] = nullptr;
            }
            return kIxOutOfMemory;
        }
    }
    for (int i = 0; i < kIxPoolSize; ++i) {
        gPool.buffers[i] = std::construct_at(static_cast<PoolBuffer*>(qwsys::memLock(gPool.blocks[i])));
        gPool.buffers[i]->place = i;
        gPool.numbers[i] = -1;
    }
    gPool.order = firstOrder();
    gLeaf.forget();
    gSplit.forget();
    gJournal.forget();
    gPool.created = true;
    return kIxOk;
}

bool ixPoolCreated() { return gPool.created; }
void ixNoteOpened() { ++gPool.openFiles; }
void ixNoteClosed() {
    if (gPool.openFiles > 0) --gPool.openFiles;
}

ixStatus ixDestroyPool() {
    if (gPool.openFiles > 0) return kIxPoolInUse;
    for (PoolBuffer* b : gPool.buffers)
        if (b != nullptr && b->owner != nullptr) return kIxPoolInUse;
    if (!gPool.created) return kIxOk;
    for (int i = 0; i < kIxPoolSize; ++i) {
        gPool.buffers[i] = nullptr;
        qwsys::memUnlock(gPool.blocks[i]);
        qwsys::memFree(gPool.blocks[i]);
        gPool.blocks[i] = nullptr;
    }
    gLeaf.forget();
    gSplit.forget();
    gJournal.forget();
    ixCacheRelease();
    ixBehindRelease();
    gPool.created = false;
    return kIxOk;
}

ixStatus ixReadNode(ixFile* f, ixWork* dest, int32_t n, ixNode** out) {
    ++f->stats.nodeLookups;
    if (n < 0) return kIxNegativeNode;
    if (n >= f->core->header.highWater) return kIxBeyondHighWater;
    if (dest != nullptr && dest->holds(f, n)) {
        *out = &dest->node;
        return kIxOk;
    }
    PoolBuffer* b;
    bool found;
    MappedBlock m;
    ixStatus st = lookUp(f, n, &b, &found, &m);
    if (st != kIxOk) return st;
    if (!found && dest != nullptr) {
        // A mapped or kept image goes straight into the working buffer,
        // which past its used bytes holds zeros; the pool's buffer loads it
        // when asked.
        bool loaded = false;
        const bool viaCache = readsThroughCache(f, m);
        if (ixBehindBlock(f, n) != nullptr) {
            ixBehindLoad(f, n, dest->node, takenBytes(dest->node));
            loaded = true;
        } else if (m.bytes != nullptr && !viaCache) {
            decodeMapped(m.bytes, dest->node, takenBytes(dest->node), false, f->core->header.bigEndian);
            st = checkOnce(f, m, dest->node);
            if (st != kIxOk) {
                dest->forget();
                return st;
            }
            loaded = true;
        } else {
            int kept = ixCacheLoad(f, n, dest->node, takenBytes(dest->node));
            if (kept < 0 && viaCache && readAheadIntoCache(f, n) == kIxOk)
                kept = ixCacheLoad(f, n, dest->node, takenBytes(dest->node));
            if (kept >= 0) {
                const int used = takenBytes(dest->node);
                if (kept > used) ixClearBytes(dest->node.entries + used, size_t(kept - used));
                loaded = true;
            }
        }
        if (loaded) {
            own(b, f, n);
            b->dirty = false;
            b->pending = true;
            dest->hold(f, n);
            *out = &dest->node;
            return kIxOk;
        }
    }
    if (!found) {
        st = loadImage(f, b, n, m);
        if (st != kIxOk) return st;
        own(b, f, n);
        b->dirty = false;
    } else {
        st = settle(b);
        if (st != kIxOk) return st;
    }
    if (dest != nullptr) {
        copyNode(dest->node, b->node);
        dest->hold(f, n);
        *out = &dest->node;
    } else {
        *out = &b->node;
    }
    return kIxOk;
}

ixStatus ixWriteNode(ixFile* f, const ixNode& image, int32_t n) {
    if (image.freeBytes < 0 || image.count < 0) return kIxDamaged;
    if (n < 0) return kIxNegativeNode;
    if (n >= f->core->header.nodeCount) return kIxDamaged;
    ixStatus st = raiseMarker(f);
    if (st != kIxOk) return st;
    f->core->headerDirty = true;
    // A working buffer holding an older image of this node no longer may be used.
    for (ixWork* w : {&gLeaf, &gSplit}) {
        if (&w->node == &image)
            w->hold(f, n);
        else if (w->holds(f, n))
            w->forget();
    }
    PoolBuffer* b;
    bool found;
    st = lookUp(f, n, &b, &found, nullptr);
    if (st != kIxOk) return st;
    if (f->beforeImages != nullptr && f->core->updateDepth > 0) {
        // The node as the update found it, once per update.
        if (!found || b->stamp != f->core->header.changeCounter) {
            if (found) {
                st = settle(b);
                if (st == kIxOk)
                    st = ixSaveBeforeImage(f, n, b->node, b->dirty ? ixImageOf::Unwritten : ixImageOf::Written);
            } else {
                ixNode old;
                st = ixPeekNode(f, n, old);
                if (st == kIxOk) st = ixSaveBeforeImage(f, n, old, ixImageOf::Written);
            }
            if (st != kIxOk) return st;
        }
        b->stamp = f->core->header.changeCounter;
    }
    if (ixUndoWantsNode(f, n)) {
        // The node as the file holds it, for the undo log, once per change:
        // a clean buffer's image, else the mapping's, the cache's or the file's.
        ixNode old;
        if (found) st = settle(b);
        if (st == kIxOk && found && !b->dirty) ixUndoKeepNode(f, n, b->node);
        else if (st == kIxOk && !found && ixPeekFileNode(f, n, old) == kIxOk) ixUndoKeepNode(f, n, old);
        if (st != kIxOk) return st;
    }
    own(b, f, n);
    if (f->core->writeMode == kIxWriteDeferred && ixBehindTakes(f, n)) {
        // The image goes straight where its write-back would put it, to
        // wait for the flush: the buffer keeps the node, clean, and loads
        // the image from there when its own copy is asked for.  Most nodes
        // a working buffer writes are given up before that, and neither the
        // copy into the buffer nor its write-back is made.
        ixBehindPut(f, n, image);
        b->dirty = false;
        b->pending = &b->node != &image;
        ixCacheDrop(f, n);
        forgetChecked(f, n);
        return hookAfterWriteBack(f, n);
    }
    if (&b->node != &image) copyNode(b->node, image);
    b->pending = false;
    // The cache's image stays the file's until the write-back replaces it,
    // and is not asked for while the pool holds the node.
    b->dirty = true;
    bool now = f->core->writeMode == kIxWriteThrough || (f->core->writeMode == kIxWriteLeaves && image.level == 0);
    if (now) return writeBack(b);
    return kIxOk;
}

ixStatus ixPeekNode(ixFile* f, int32_t n, ixNode& out) {
    int i = findBuffer(f, n);
    if (i >= 0) {
        PoolBuffer* b = inOrder(i);
        ixStatus st = settle(b);
        if (st == kIxOk) {
            copyNode(out, b->node);
            return kIxOk;
        }
    }
    if (ixBehindBlock(f, n) != nullptr) {
        ixBehindLoad(f, n, out, kIxEntryArea + kIxOverflowRoom);
        return kIxOk;
    }
    return ixPeekFileNode(f, n, out);
}

ixStatus ixPeekFileNode(ixFile* f, int32_t n, ixNode& out) {
    if (const MappedBlock m = mappedBlock(f, n); m.bytes != nullptr) {
        ixDecodeNode(m.bytes, out, f->core->header.bigEndian);
        return kIxOk;
    }
    if (ixCacheLoad(f, n, out, kIxEntryArea + kIxOverflowRoom) >= 0) return kIxOk;
    uint8_t block[kIxBlockSize];
    ixStatus st = ixFileRead(f, nodeOffset(n), block, kIxBlockSize);
    if (st != kIxOk) return st;
    ixDecodeNode(block, out, f->core->header.bigEndian);
    return kIxOk;
}

bool ixPoolHolds(const ixFile* f, int32_t n) { return findBuffer(f, n) >= 0; }

void ixDropNode(ixFile* f, int32_t n) {
    int i = findBuffer(f, n);
    if (i >= 0) disown(inOrder(i));
    for (ixWork* w : {&gLeaf, &gSplit})
        if (w->holds(f, n)) w->forget();
    ixCacheDrop(f, n);
    forgetChecked(f, n);
    ixBehindDrop(f, n);
}

ixStatus ixWriteDirtyNodes(ixFile* f) {
    // The old bytes of every node about to be written reach the undo log in one write.
    ixStatus first = ixUndoSaveKept(f);
    if (first != kIxOk) return first;
    for (int i = 0; i < kIxPoolSize && gPool.created; ++i) {
        PoolBuffer* b = inOrder(i);
        if (b->owner != f || b->serial != f->core->serialNumber || !b->dirty) continue;
        ixStatus st = writeBack(b);
        if (st != kIxOk && first == kIxOk) first = st;
    }
    const ixStatus behind = ixWriteBehindNodes(f);
    return first != kIxOk ? first : behind;
}

ixStatus ixWriteBehindNodes(ixFile* f) {
    ixStatus first = kIxOk;
    int32_t at = 0;
    for (int32_t count; (count = ixBehindRun(f, at, &at)) > 0; at += count) {
        const ixStatus st = ixFileWrite(f, nodeOffset(at), ixBehindBlock(f, at), uint32_t(count) * kIxBlockSize);
        if (st != kIxOk) {
            // The blocks stay for another try; the file may hold part of them.
            ixUndoFailed(f, st);
            if (first == kIxOk) first = st;
            continue;
        }
        ixBehindWritten(f, at, count);
        f->stats.nodeWrites += uint64_t(count);
    }
    return first;
}

void ixForEachUnwritten(ixFile* f, const std::function<void(int32_t n, const uint8_t* block)>& visit) {
    std::vector<int32_t> dirty;
    uint8_t block[kIxBlockSize];
    for (int i = 0; i < kIxPoolSize && gPool.created; ++i) {
        const PoolBuffer* b = gPool.buffers[i];
        if (b->owner != f || b->serial != f->core->serialNumber || !b->dirty) continue;
        ixEncodeNode(b->node, block, f->core->header.bigEndian);
        visit(b->number, block);
        dirty.push_back(b->number);
    }
    int32_t at = 0;
    for (int32_t count; (count = ixBehindRun(f, at, &at)) > 0; at += count)
        for (int32_t n = at; n < at + count; ++n)
            if (std::find(dirty.begin(), dirty.end(), n) == dirty.end()) visit(n, ixBehindBlock(f, n));
}

bool ixHoldsDirtyNodes(const ixFile* f) {
    for (int i = 0; i < kIxPoolSize && gPool.created; ++i) {
        const PoolBuffer* b = gPool.buffers[i];
        if (b->owner == f && b->serial == f->core->serialNumber && b->dirty) return true;
    }
    return ixBehindHolds(f);
}

ixStatus ixFlushFile(ixFile* f) {
    ixStatus st = ixWriteDirtyNodes(f);
    // Closing and recycling need the nodes written and on the disk: a
    // flush that failed leaves the file open for another try.
    if (f->core->access == kIxAccessRead) return st;
    const ixStatus flushed = ixFlushDisk(f);
    return st != kIxOk ? st : flushed;
}

ixStatus ixSettleIfWhole(ixFile* f) {
    if (f->core->undo.path.empty() || f->core->access == kIxAccessRead || ixHoldsDirtyNodes(f))
        return kIxOk;
    return ixUndoSettled(f);
}

ixStatus ixReleaseFile(ixFile* f) {
    ixStatus st = ixFlushFile(f);
    if (st != kIxOk) return st;
    ixForgetFile(f);
    return kIxOk;
}

void ixForgetFile(ixFile* f) {
    for (PoolBuffer* b : gPool.buffers)
        if (b != nullptr && b->owner == f) disown(b);
    forgetWork(f);
    ixCacheDropFile(f);
    ixBehindForget(f);
    f->core->checkedNodes.clear();
    f->core->checkedMapping = 0;
}

ixStatus ixReadHeader(ixFile* f, ixHeader& out) {
    uint8_t record[kIxHeaderRecord];
    ixStatus st = ixFileRead(f, 0, record, kIxHeaderRecord);
    if (st != kIxOk) return st;
    return ixDecodeHeader(record, out);
}

ixStatus ixWriteHeader(ixFile* f) {
    ixStatus st = raiseMarker(f);
    if (st != kIxOk) return st;
    if (f->core->header.changeCounter == 0) f->core->header.changeCounter = 1;
    uint8_t record[kIxHeaderRecord];
    ixEncodeHeader(f->core->header, record);
    f->core->headerDirty = true;
    st = ixFileWrite(f, 0, record, kIxHeaderRecord);
    if (st != kIxOk) return st;
    ++f->stats.headerWrites;
    f->core->headerDirty = false;
    // The mirror's own block follows, so that closing it keeps it whole.
    if (f->mirror != nullptr) {
        f->mirror->core->header = f->core->header;
        f->mirror->core->headerDirty = false;
    }
    return kIxOk;
}

ixStatus ixHeaderChanged(ixFile* f) {
    if (f->core->writeMode >= kIxWriteBatch && f->core->writeMode <= kIxWriteThrough) return ixWriteHeader(f);
    f->core->headerDirty = true;
    return kIxOk;
}

ixStatus ixGrowFile(ixFile* f) {
    int levels = ixTreeLevels(f->core->header, f->core->currentTree);
    int64_t spare = int64_t(f->core->header.nodeCount) - f->core->header.highWater;
    if (spare >= levels + 1) return kIxOk;
    int64_t add = levels + 1 - spare;
    if (add < f->core->growStep) add = f->core->growStep;
    ixStatus st = kIxOk;
    if (int64_t(f->core->header.nodeCount) + add > INT32_MAX - 1) {
        st = kIxWriteFailed;
    } else {
        static const uint8_t zeros[kIxBlockSize * kGrowBatch] = {};
        // Nodes the write-behind area will hold are written by calls at the
        // flush, never through the mapping: their pages need not be made
        // present there.
        const bool behind = ixBehindTakes(f, int32_t(f->core->header.nodeCount + add - 1));
        qwsys::fileMapGrownPages(f->core->handle, !behind);
        int64_t left = add;
        if (behind) {
            // There the zero nodes wait too, and the flush writes them with
            // the nodes around them: most are written over before that, and
            // the file gets each block once, as it would have it at the flush.
            for (; left > 0; --left) {
                const int32_t n = f->core->header.nodeCount++;
                ixCacheDrop(f, n);
                forgetChecked(f, n);
                ixBehindPutZeros(n);
            }
            f->core->grown = true;
        }
        // Without a mirror the zero nodes go in batches of one call each; a
        // failed call leaves the nodes that reached the file counted.
        while (f->mirror == nullptr && left > 0) {
            const int64_t batch = std::min<int64_t>(left, kGrowBatch);
            const int64_t at = nodeOffset(f->core->header.nodeCount);
            st = ixFileWrite(f, at, zeros, uint32_t(batch * kIxBlockSize));
            int64_t landed = batch;
            if (st != kIxOk) {
                const int64_t size = qwsys::fileSize(f->core->handle);
                landed = size < at ? 0 : std::min<int64_t>(batch, (size - at) / kIxBlockSize);
            }
            f->core->header.nodeCount += int32_t(landed);
            if (landed > 0) f->core->grown = true;
            left -= landed;
            if (st != kIxOk) break;
        }
        // The mirror receives each zero node right after the file.
        for (; f->mirror != nullptr && left > 0; --left) {
            st = ixFileWrite(f, nodeOffset(f->core->header.nodeCount), zeros, kIxBlockSize);
            if (st != kIxOk) break;
            ++f->core->header.nodeCount;
            f->core->grown = true;
        }
    }
    f->core->headerDirty = true;
    if (st == kIxOk && f->core->writeMode >= kIxWriteBatch && f->core->writeMode <= kIxWriteThrough) {
        st = ixFlushDisk(f);
        if (st == kIxOk) {
            f->core->grown = false;
            st = ixWriteHeader(f);
        }
    }
    if (st != kIxOk) f->stopStatus = st;
    return st;
}

ixStatus ixReadMarker(ixFile* f, int16_t* value) {
    uint8_t bytes[2];
    ixStatus st = ixFileRead(f, kIxMarkerOffset, bytes, 2);
    if (st != kIxOk) return st;
    *value = ixGet16(bytes, f->core->header.bigEndian);
    return kIxOk;
}

ixStatus ixWriteMarker(ixFile* f, int16_t value) {
    uint8_t bytes[2];
    ixPut16(bytes, value, f->core->header.bigEndian);
    return ixFileWrite(f, kIxMarkerOffset, bytes, 2);
}

ixStatus ixFlushDisk(ixFile* f) {
    f->core->flushOwed = false;
    // After a failure the undo log holds the change back: no flush can make it whole.
    if (ixUndoStopped(f)) return ixUndoStoppedStatus(f);
    // Every write of the file (and of its mirror) goes through its handle,
    // whatever the path (a call, the mapping, a cut, the undo log's take-back):
    // when none went since the last flush there is nothing to push.
    const bool written = qwsys::fileWrittenSinceFlush(f->core->handle);
    const bool mirrorWritten = f->mirror != nullptr && f->mirror->core->handle != nullptr &&
                               qwsys::fileWrittenSinceFlush(f->mirror->core->handle);
    if (!written && !mirrorWritten) return kIxOk;
    ++f->stats.flushes;
    // The data and the file's size reach the disk; its times need not.
    bool flushed = !written || qwsys::fileFlushData(f->core->handle);
    if (!flushed) {
        f->systemError = qwsys::lastError();
        ixUndoFailed(f, kIxFileCallFailed);
    } else {
        ixUndoIndexFlushed(f);
    }
    if (mirrorWritten && !qwsys::fileFlushData(f->mirror->core->handle)) {
        if (flushed) f->systemError = qwsys::lastError();
        flushed = false;
    }
    return flushed ? kIxOk : kIxFileCallFailed;
}

ixStatus ixFileRead(ixFile* f, int64_t offset, void* buffer, uint32_t count) {
    if (offset < 0) return kIxNegativeNode;
    uint32_t got = 0;
    if (!qwsys::fileReadAt(f->core->handle, offset, buffer, count, &got)) {
        f->systemError = qwsys::lastError();
        return kIxReadFailed;
    }
    if (f->core->logViewLength >= 0) got = ixLogViewRead(f, offset, static_cast<uint8_t*>(buffer), count, got);
    return got < count ? kIxShortRead : kIxOk;
}

ixStatus ixFileWrite(ixFile* f, int64_t offset, const void* buffer, uint32_t count) {
    if (offset < 0) return kIxNegativeNode;
    // Nothing of an update reaches the file before the images that undo it.
    ixStatus st = ixBeforeImagesFlush(f);
    // Nor before what the undo log needs to take the change back.
    if (st == kIxOk) st = ixUndoBeforeWrite(f, offset, count, buffer);
    if (st != kIxOk) return st;
    uint32_t written = 0;
    if (!qwsys::fileWriteAt(f->core->handle, offset, buffer, count, &written) || written < count) {
        f->systemError = qwsys::lastError();
        ixUndoFailed(f, kIxWriteFailed);
        return kIxWriteFailed;
    }
    if (offset == 0 && count == kIxHeaderRecord) ixUndoHeaderWritten(f, static_cast<const uint8_t*>(buffer));
    ixUndoIndexWritten(f);
    // A mirror receives every byte the file does, at the same place.
    if (f->mirror != nullptr && f->mirror->core->handle != nullptr) {
        if (!qwsys::fileWriteAt(f->mirror->core->handle, offset, buffer, count, &written) || written < count) {
            f->systemError = qwsys::lastError();
            return kIxWriteFailed;
        }
    }
    return kIxOk;
}
