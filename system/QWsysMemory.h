// Movable memory blocks, the platform heap behind the engine's memory
// references.  A block is reached through its handle; a pointer to its bytes
// is valid only while the block is locked, and an unlocked block may move
// when it is resized.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qwsys {

class MemBlock;
using MemHandle = MemBlock*;

enum MemFlags : unsigned { kMemZero = 1 };

// Allocates a block of bytes (zeroed with kMemZero); null when refused.
MemHandle memAlloc(size_t bytes, unsigned flags = 0);
// Locks the block (locks nest) and returns its current address; a block of
// size 0 still gives a valid, unique address.
void* memLock(MemHandle h);
// Ends one lock; false when the block was not locked.
bool memUnlock(MemHandle h);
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
