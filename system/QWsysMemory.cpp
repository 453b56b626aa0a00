#include "system/QWsysMemory.h"

#include <cstdlib>
#include <cstring>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace qwsys {

namespace {

// Bytes the address sanitizer treats as out of bounds (poisoned) or gives
// back; nothing without it.
#if defined(__SANITIZE_ADDRESS__)
void poisonBytes(const void* p, size_t n) { ASAN_POISON_MEMORY_REGION(p, n); }
void unpoisonBytes(const void* p, size_t n) { ASAN_UNPOISON_MEMORY_REGION(p, n); }
#else
void poisonBytes(const void*, size_t) {}
void unpoisonBytes(const void*, size_t) {}
#endif

size_t gBlocks = 0;
size_t gBytes = 0;
int gFailCountdown = 0;
bool gForceMove = false;

// True when a test asked this allocation to fail.
bool refuseNow() {
    if (gFailCountdown > 0 && --gFailCountdown == 0) return true;
    return false;
}

// Small blocks come and go by the thousand as documents are made, read and
// dropped: their bytes and handles are kept for reuse rather than handed
// back to the heap.  A small block's bytes take a whole size class, 16 << k
// bytes; what lies past the block's size is poisoned for the address
// sanitizer, as are kept bytes and handles, so that a stray access is still
// caught.
constexpr int kSizeClasses = 9;  // 16 to 4096 bytes
constexpr int kKeptPerClass = 512;
constexpr int kKeptHandles = 4096;
char* gKeptBytes[kSizeClasses][kKeptPerClass];
int gKeptCount[kSizeClasses] = {};
MemBlock* gKeptHandles[kKeptHandles];
int gKeptHandleCount = 0;

// The size class that holds bytes, -1 for a large block.
int sizeClass(size_t bytes) {
    if (bytes > (size_t{16} << (kSizeClasses - 1))) return -1;
    int k = 0;
    while ((size_t{16} << k) < bytes) ++k;
    return k;
}

// The class whose whole size capacity is, -1 for none.
int classOfCapacity(size_t capacity) {
    const int k = sizeClass(capacity);
    return k >= 0 && (size_t{16} << k) == capacity ? k : -1;
}

// Only the block's own bytes may be touched.
void markInUse(char* p, size_t size, size_t capacity) {
    const size_t used = size == 0 ? 1 : size;
    unpoisonBytes(p, used);
    if (capacity > used) poisonBytes(p + used, capacity - used);
}

// Bytes for a block of the size; capacity becomes what they hold.
char* rawAlloc(size_t bytes, size_t& capacity) {
    const int k = sizeClass(bytes);
    char* p = nullptr;
    if (k < 0) {
        capacity = bytes == 0 ? 1 : bytes;
        p = static_cast<char*>(std::malloc(capacity));
    } else {
        capacity = size_t{16} << k;
        p = gKeptCount[k] > 0 ? gKeptBytes[k][--gKeptCount[k]] : static_cast<char*>(std::malloc(capacity));
    }
    if (p != nullptr) markInUse(p, bytes, capacity);
    return p;
}

void rawFree(char* p, size_t capacity) {
    const int k = classOfCapacity(capacity);
    // With forced moves every freed byte must stay unreachable for good.
    if (k >= 0 && !gForceMove && gKeptCount[k] < kKeptPerClass) {
        poisonBytes(p, capacity);
        gKeptBytes[k][gKeptCount[k]++] = p;
        return;
    }
    unpoisonBytes(p, capacity);
    std::free(p);
}

MemBlock* newHandle() {
    if (gKeptHandleCount == 0) return new (std::nothrow) MemBlock;
    MemBlock* h = gKeptHandles[--gKeptHandleCount];
    unpoisonBytes(h, sizeof *h);
    *h = MemBlock{};
    return h;
}

void freeHandle(MemBlock* h) {
    if (gForceMove || gKeptHandleCount == kKeptHandles) {
        delete h;
        return;
    }
    poisonBytes(h, sizeof *h);
    gKeptHandles[gKeptHandleCount++] = h;
}

}  // namespace

MemHandle memAlloc(size_t bytes, unsigned flags) {
    if (refuseNow()) return nullptr;
    size_t capacity = 0;
    char* p = rawAlloc(bytes, capacity);
    if (p == nullptr) return nullptr;
    if (flags & kMemZero) std::memset(p, 0, bytes == 0 ? 1 : bytes);
    MemBlock* h = newHandle();
    if (h == nullptr) {
        rawFree(p, capacity);
        return nullptr;
    }
    h->bytes = p;
    h->size = bytes;
    h->capacity = capacity;
    ++gBlocks;
    gBytes += bytes;
    return h;
}

int memLockCount(MemHandle h) { return h ? h->locks : 0; }

bool memResize(MemHandle h, size_t bytes, unsigned flags) {
    if (h == nullptr) return false;
    size_t old = h->size;
    bool move = gForceMove ? h->locks == 0 : bytes > h->capacity;
    if (bytes > old && refuseNow()) return false;
    if (move) {
        if (h->locks != 0) return false;  // a locked block cannot move
        size_t capacity = 0;
        char* p = rawAlloc(bytes, capacity);
        if (p == nullptr) return false;
        std::memcpy(p, h->bytes, old < bytes ? old : bytes);
        rawFree(h->bytes, h->capacity);
        h->bytes = p;
        h->capacity = capacity;
    } else if (bytes > h->capacity) {
        return false;
    } else {
        markInUse(h->bytes, bytes, h->capacity);
    }
    if (bytes > old && (flags & kMemZero)) std::memset(h->bytes + old, 0, bytes - old);
    gBytes = gBytes - old + bytes;
    h->size = bytes;
    return true;
}

size_t memSize(MemHandle h) { return h ? h->size : 0; }

void memFree(MemHandle h) {
    if (h == nullptr) return;
    --gBlocks;
    gBytes -= h->size;
    rawFree(h->bytes, h->capacity);
    freeHandle(h);
}

size_t memBlocksLive() { return gBlocks; }
size_t memBytesLive() { return gBytes; }

namespace memFaults {
void failNthAlloc(int n) { gFailCountdown = n; }
void forceMoveOnResize(bool on) { gForceMove = on; }
void reset() {
    gFailCountdown = 0;
    gForceMove = false;
}
}  // namespace memFaults

}  // namespace qwsys
