#include "system/QWsysMemory.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace qwsys {

class MemBlock {
public:
    char* bytes = nullptr;  // never null: a zero-size block owns one spare byte
    size_t size = 0;
    size_t capacity = 0;
    int locks = 0;
};

namespace {

size_t gBlocks = 0;
size_t gBytes = 0;
int gFailCountdown = 0;
bool gForceMove = false;

// True when a test asked this allocation to fail.
bool refuseNow() {
    if (gFailCountdown > 0 && --gFailCountdown == 0) return true;
    return false;
}

char* rawAlloc(size_t bytes) {
    return static_cast<char*>(std::malloc(bytes == 0 ? 1 : bytes));
}

}  // namespace

MemHandle memAlloc(size_t bytes, unsigned flags) {
    if (refuseNow()) return nullptr;
    char* p = rawAlloc(bytes);
    if (p == nullptr) return nullptr;
    if (flags & kMemZero) std::memset(p, 0, bytes == 0 ? 1 : bytes);
    auto* h = new (std::nothrow) MemBlock;
    if (h == nullptr) {
        std::free(p);
        return nullptr;
    }
    h->bytes = p;
    h->size = bytes;
    h->capacity = bytes == 0 ? 1 : bytes;
    ++gBlocks;
    gBytes += bytes;
    return h;
}

void* memLock(MemHandle h) {
    if (h == nullptr) return nullptr;
    ++h->locks;
    return h->bytes;
}

bool memUnlock(MemHandle h) {
    if (h == nullptr || h->locks == 0) return false;
    --h->locks;
    return true;
}

int memLockCount(MemHandle h) { return h ? h->locks : 0; }

bool memResize(MemHandle h, size_t bytes, unsigned flags) {
    if (h == nullptr) return false;
    size_t old = h->size;
    bool move = gForceMove ? h->locks == 0 : bytes > h->capacity;
    if (bytes > old && refuseNow()) return false;
    if (move) {
        if (h->locks != 0) return false;  // a locked block cannot move
        char* p = rawAlloc(bytes);
        if (p == nullptr) return false;
        std::memcpy(p, h->bytes, old < bytes ? old : bytes);
        std::free(h->bytes);
        h->bytes = p;
        h->capacity = bytes == 0 ? 1 : bytes;
    } else if (bytes > h->capacity) {
        return false;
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
    std::free(h->bytes);
    delete h;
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
