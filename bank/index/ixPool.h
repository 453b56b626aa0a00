// The process-wide pool of ten node buffers shared by every open index file,
// the working node buffers, and the file access under them: node and header
// reads and writes by the file's write mode, write-back, flushing and growth
// of the file by zero nodes.
#pragma once

#include <cstdint>
#include <functional>

#include "bank/index/ixFileCore.h"
#include "bank/index/ixFormat.h"

inline constexpr int kIxPoolSize = 10;

// A working buffer: a node image with overflow room and the identity of the
// node it holds.  The leaf buffer holds the leaf of the last search, the
// split buffer the upper half of a split and nodes met on the way.
struct ixWork {
    ixNode node;
    const ixFile* owner = nullptr;
    uint64_t serial = 0;
    int32_t number = -1;

    bool holds(const ixFile* f, int32_t n) const {
        return owner == f && serial == f->core->serialNumber && number == n;
    }
    void hold(const ixFile* f, int32_t n) {
        owner = f;
        serial = f->core->serialNumber;
        number = n;
    }
    void forget() {
        owner = nullptr;
        serial = 0;
        number = -1;
    }
};

ixWork& ixLeafBuffer();
ixWork& ixSplitBuffer();
ixWork& ixJournalBuffer();  // the last node of a file's change journal

[[nodiscard]] ixStatus ixCreatePool();     // -34 when a buffer cannot be had
bool ixPoolCreated();
void ixNoteOpened();    // open files keep the pool alive
void ixNoteClosed();
[[nodiscard]] ixStatus ixDestroyPool();    // -1 while a file is open

// Makes node n current: into dest (a working buffer) when given, else into a
// pool buffer; *out designates the image.  Nodes are checked when they come
// from the file; a damaged one is refused with -30.
[[nodiscard]] ixStatus ixReadNode(ixFile* f, ixWork* dest, int32_t n, ixNode** out);
// Hands a node image to the pool; the write mode decides whether it is
// written now.  Refuses an image with negative counts and node numbers
// outside the file (-30).
[[nodiscard]] ixStatus ixWriteNode(ixFile* f, const ixNode& image, int32_t n);

// A copy of node n as this opening knows it (its pool buffer, else the
// cache, else the file) without taking a buffer; unchecked.
[[nodiscard]] ixStatus ixPeekNode(ixFile* f, int32_t n, ixNode& out);
// Node n as the file holds it, past the pool: from the file's mapping, else
// the cache, else the file; unchecked.
[[nodiscard]] ixStatus ixPeekFileNode(ixFile* f, int32_t n, ixNode& out);
// Whether the pool holds node n of this opening.
bool ixPoolHolds(const ixFile* f, int32_t n);
// The pool, the cache and the working buffers let go of node n unwritten
// (it is about to be written past them).
void ixDropNode(ixFile* f, int32_t n);

[[nodiscard]] ixStatus ixWriteDirtyNodes(ixFile* f);  // every kept node of the file, first failure returned
// The nodes the write-behind area holds for the file (ixWriteBehind.h),
// each run of them by one call; first failure returned.
[[nodiscard]] ixStatus ixWriteBehindNodes(ixFile* f);
[[nodiscard]] ixStatus ixFlushFile(ixFile* f);        // kept nodes written, then the disk flushed
bool ixHoldsDirtyNodes(const ixFile* f);              // a kept node of the file not yet written
// Each node ixWriteDirtyNodes would write now, with the block it would
// write: the pool's dirty buffers, then the write-behind area's blocks that
// none of them replaces.
void ixForEachUnwritten(ixFile* f, const std::function<void(int32_t n, const uint8_t* block)>& visit);
// After a disk flush that succeeded: when every node of the file is written,
// the index is whole on the disk and the undo log's change ends.
[[nodiscard]] ixStatus ixSettleIfWhole(ixFile* f);
[[nodiscard]] ixStatus ixReleaseFile(ixFile* f);      // as flush; the buffers are given up once all are written
void ixForgetFile(ixFile* f);      // gives the buffers up without writing

[[nodiscard]] ixStatus ixReadHeader(ixFile* f, ixHeader& out);
[[nodiscard]] ixStatus ixWriteHeader(ixFile* f);
// A structural change (new node, new root, growth, serial number): written at
// once in write modes 1 to 3, else marked for writing.
[[nodiscard]] ixStatus ixHeaderChanged(ixFile* f);

// Grows the file by zero nodes so that more nodes than the current tree has
// levels remain beyond the high-water mark.
[[nodiscard]] ixStatus ixGrowFile(ixFile* f);

[[nodiscard]] ixStatus ixReadMarker(ixFile* f, int16_t* value);
[[nodiscard]] ixStatus ixWriteMarker(ixFile* f, int16_t value);
// Asks the system to push the file to the disk: 0, or -1 when it failed.
[[nodiscard]] ixStatus ixFlushDisk(ixFile* f);

// The file layer: 0, -1 (seek or read failed), -9 (short read), -8 (write).
[[nodiscard]] ixStatus ixFileRead(ixFile* f, int64_t offset, void* buffer, uint32_t count);
[[nodiscard]] ixStatus ixFileWrite(ixFile* f, int64_t offset, const void* buffer, uint32_t count);
