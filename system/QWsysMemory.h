// Movable memory blocks, the platform heap behind the engine's memory
// references.  A block is reached through its handle; a pointer to its bytes
// is valid only while the block is locked, and an unlocked block may move
// when it is resized.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qwsys {

// A block: where its bytes are now, how many it holds and has room for, and
// its locks.  Only the functions declared here change it.
class MemBlock {
public:
    char* bytes = nullptr;  // never null: a zero-size block owns one spare byte
    size_t size = 0;
    size_t capacity = 0;
    int locks = 0;
};
using MemHandle = MemBlock*;

enum MemFlags : unsigned { kMemZero = 1 };

// Allocates a block of bytes (zeroed with kMemZero); null when refused.
MemHandle memAlloc(size_t bytes, unsigned flags = 0);
// Locks the block (locks nest) and returns its current address; a block of
// size 0 still gives a valid, unique address.
inline void* memLock(MemHandle h) {
    if (h == nullptr) return nullptr;
    ++h->locks;
    return h->bytes;
}
// Ends one lock; false when the block was not locked.
inline bool memUnlock(MemHandle h) {
    if (h == nullptr || h->locks == 0) return false;
    --h->locks;
    return true;
}
// The block's current address without a lock: for a glance at its bytes
// that ends before anything can resize it (a lock and an unlock at once).
inline void* memPeek(MemHandle h) { return h != nullptr ? h->bytes : nullptr; }
int memLockCount(MemHandle h);
// Resizes the block, keeping its bytes (new bytes zeroed with kMemZero).
// An unlocked block may move; a locked one is resized only where it stands,
// else the call fails.  Returns false when refused; the block is unchanged.
bool memResize(MemHandle h, size_t bytes, unsigned flags = 0);
size_t memSize(MemHandle h);
void memFree(MemHandle h);

// Blocks and bytes currently allocated, for tests that count leaks.
size_t memBlocksLive();
size_t memBytesLive();

// Test switches.  Not for the program's own use.
namespace memFaults {
// The n-th allocation or growth from now (1 = the next) is refused; 0 = off.
void failNthAlloc(int n);
// Every resize moves the block to a new address and frees the old bytes, so
// a pointer kept past its unlock is caught by the address sanitizer.
void forceMoveOnResize(bool on);
void reset();
}  // namespace memFaults

}  // namespace qwsys
