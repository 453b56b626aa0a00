// The undo log of an index file: a file beside it that holds, for the change
// the index is in the middle of, each block as it stood before the change
// first wrote it.  A change spans from the first write after the index was
// last whole on the disk to the next point where it is whole again (every
// node of the change written and the disk flushed: the end of an update in
// the write-through modes, a flush, a close).  A change that writes several
// linked nodes (a split, a join, a batch's flush) and stops half-way, because
// a write or a flush failed and the disk stays away, leaves the log behind;
// the next open (ixRollBackUndoLog) writes the saved blocks back, cuts off
// what the change added at the file's end, and the index is again as it was
// before that change.
//
// Blocks numbered from the index file's start in 1024-byte steps: block 0 the
// header (of which only the header record is saved and written back), block
// n + 1 node n.  Blocks at or above the high-water mark the change began with
// hold zeros, and are saved as such without being read; the zeros that
// make the file longer are not saved at all: the file is cut back to the
// length the change found instead.  A node's old bytes
// come from memory: the pool hands them over (ixUndoKeepNode) when the change
// first makes the node dirty, once per change; only a node the pool no
// longer knows as the file holds it is read from the mapping, the node cache
// or the file.
//
// The log's bytes, numbers big-endian:
//   head (32 bytes, offset 0): "IXUJ", uint32 change number, uint32 1 while
//     the change runs (0 once the index is whole again), uint32 the index
//     file's length in blocks when the change began (rounded up; 0 when not
//     known: the file keeps its length), zeros, uint32 check (FNV-1a over
//     the 28 bytes before it).  Written with the change's first segment.
//   segments from offset 32, one for each write of the log: "IXUS", uint32
//     change number, uint32 count of images, uint32 check (FNV-1a over the
//     12 bytes before it and each image's check), then the images, 1040
//     bytes each: "IXUI", uint32 change number, int32 block number, uint32
//     check (FNV-1a over the change number, the block number and the
//     block), then the block's 1024 bytes.
//   the segment that finishes a change (written by the flush that ends it)
//     is marked "IXUF" instead and may hold no image; after its images
//     come uint32 count of checks, uint64 the index file's length in bytes
//     once the change is whole, and for each block the change wrote (and
//     each it saved) uint32 block number, uint64 check of the bytes the
//     change leaves there (FNV-1a in 64 bits over the block's 8-byte words
//     read little-endian; of block 0 the header record only); its segment
//     check goes on over those bytes.
// The log is flushed once before the first write of the index that its
// newest segment protects (and its folder with it, the first time); a
// change that writes many nodes flushes it once, not once a node.  So a
// power cut leaves every segment whose writes may have reached the index
// whole; the first segment that is not whole (its count, a check or its
// change number) ends the list, since none of its writes followed it.  A
// head that does not check, or says the change ended, undoes nothing.
// The change ends with the index's flush after its finishing segment:
// its head is then marked ended without a flush of its own, and a head
// that still says running over an index that matches every check and the
// length of a finishing segment (the last whole segment) undoes nothing:
// that change reached the index whole.  A page torn or never written
// does not match, and the change is taken back.  A change whose blocks'
// last bytes are not all known, or that wrote past its finishing segment,
// flushes its ended head before it is reported done, as before.
// A log of earlier versions (head "IXUL", 16 bytes, images from offset 16
// without segments) is still taken back as they took it back, its images
// up to the first that does not check; a head of theirs without images
// cuts nothing (it may be all that stayed of a change that ended).  A
// clean close deletes the log.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "bank/index/ixFile.h"
#include "bank/index/ixFormat.h"

// Whether the undo log at logPath holds a change that did not end (one the
// next open for writing takes back).
bool ixUndoLogPending(std::string_view logPath);

// Keeps an undo log at logPath for the file, open for writing; the log is
// made at the first block that needs saving.
void ixKeepUndoLog(ixFile* f, std::string_view logPath);

// Undoes the change an undo log at logPath left running on the index file at
// indexPath (neither open): its saved blocks are written back, the index cut
// back to the length the change found, flushed, and the log deleted.  0 with *restored the blocks written back
// (0 when there is no log or its change ended); -101 when the index cannot
// be opened; -8, -10, -11 when the index cannot be written, the log read,
// or either flushed or deleted (systemError, when given, says why).
[[nodiscard]] ixStatus ixRollBackUndoLog(std::string_view indexPath, std::string_view logPath, int* restored,
                                         uint32_t* systemError = nullptr);

// Takes back the change under way on the open file (between engine calls):
// what the pool holds of it is dropped unwritten, the saved blocks go back
// into the index, the index is cut back to the length the change found, the
// header is read again, and writes that a failure
// stopped go on.  When that fails, the file's writes stay stopped and the
// next open takes the change back.  Without an undo log it does nothing.
[[nodiscard]] ixStatus ixUndoChange(ixFile* f);

// Whether a failure stopped the file's writes for the rest of this opening.
bool ixUndoStopped(const ixFile* f);
// That failure (and its system error put back in systemError).
[[nodiscard]] ixStatus ixUndoStoppedStatus(ixFile* f);

// The engine's side.  A write or flush of the index that failed stops every
// later one of this opening (the index is left as the failure found it and
// the log keeps its change for the next open): ixUndoFailed.
void ixUndoFailed(ixFile* f, ixStatus failure);
// Before count bytes at offset reach the index: saves the blocks of the range the change has not saved yet.
// bytes, when given, are what is to be written.
[[nodiscard]] ixStatus ixUndoBeforeWrite(ixFile* f, int64_t offset, uint32_t count, const void* bytes);
// Whether node n's bytes as the file holds them are still wanted for the
// change (it keeps a log, has not saved the node or kept its bytes, and the
// node held tree when the change began).
bool ixUndoWantsNode(const ixFile* f, int32_t n);
// Keeps node n's image as the file holds it, for the log, until its block is saved.
void ixUndoKeepNode(ixFile* f, int32_t n, const ixNode& old);
// Saves every block the pool handed over, and the header's block when
// `header` (it is about to be written too), in one write of the log (a
// flush is about to write their nodes).
[[nodiscard]] ixStatus ixUndoSaveKept(ixFile* f, bool header = false);
// The flush that ends the change is about to write the index (the header
// too when `header`): every block it writes that is not saved yet, and the
// blocks the pool handed over, go to the log in one finishing segment that
// also records the check of the bytes each block of the change ends with,
// and the file's length.  Nothing is flushed here.
[[nodiscard]] ixStatus ixUndoSaveFinal(ixFile* f, bool header);
// Whether the change's writes are followed (ixUndoWritten wants them).
bool ixUndoTracksWrites(const ixFile* f);
// count bytes reached the index at offset: a block of the change written
// whole gets the check of its bytes, and after the finishing segment each
// must match what it recorded (else the change's end waits for the log's
// own flush).
void ixUndoWritten(ixFile* f, int64_t offset, uint32_t count, const void* bytes);
// A flush for the log's flush before the next index flush (ixFlush) to run
// beside: a file whose bytes the index is about to point at, flushed while
// the disk flushes the log.  It runs once, before any index write of that
// flush; when it fails (false) the change stops as at a failed flush.
void ixUndoFlushAlong(ixFile* f, std::function<bool()> flush);
// Before the index's flush that ends a change: the log, and what goes
// along with it, are on the disk.
[[nodiscard]] ixStatus ixUndoBeforeIndexFlush(ixFile* f);
// The header record (kIxHeaderRecord bytes) reached the file.
void ixUndoHeaderWritten(ixFile* f, const uint8_t* record);
// The index is whole on the disk: the change ends and the log says so.
[[nodiscard]] ixStatus ixUndoSettled(ixFile* f);
// At close: the log goes when its change ended, else stays for the next open.
void ixUndoClose(ixFile* f, bool whole);
