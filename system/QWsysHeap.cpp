#include "system/QWsysHeap.h"

#include <malloc.h>

namespace qwsys {

namespace {
// Blocks up to this size come from the heap; larger ones are still mappings
// of their own (the allocator accepts at most 32 MB here).
constexpr int kMapAbove = 16 * 1024 * 1024;
// Free memory at the heap's top kept for reuse before any is given back.
constexpr int kGiveBackAbove = 64 * 1024 * 1024;
}  // namespace

void keepFreedMemoryForReuse() {
    // Setting either also ends the allocator's own adjustment of both.
    static_cast<void>(mallopt(M_MMAP_THRESHOLD, kMapAbove));
    // a tuning: the allocator's own setting stays when refused
    static_cast<void>(mallopt(M_TRIM_THRESHOLD, kGiveBackAbove));
}

}  // namespace qwsys
