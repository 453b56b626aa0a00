// The log of an index file: a file beside it that holds, for each change
// not yet in the index on the disk, the new bytes of every block the change
// leaves (its commit), and for the change under way each block as it
// stood before the change first wrote it.  A change is committed by one
// flush of the log: the index's blocks are written after it, and reach the
// index's disk at a later flush (a checkpoint: when the log passes
// kIxLogCheckpointBytes, and at a close), after which the log begins
// again.  A change spans from its first write of the log to its commit
// (the flush of a batch, of the deferred write mode) or to the next point
// where the index is whole on the disk (the end of an update in the
// write-through modes, which flush the index).  A change that stops
// half-way, because a write or a flush failed and the disk stays away,
// leaves the log behind; the next open (ixRollBackUndoLog) writes every
// committed change into the index again, oldest first, then the saved
// old blocks of the change that did not commit, cuts the file to the
// length they leave, and the index is as the last committed change left it.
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
//   head (32 bytes, offset 0): "IXRJ", uint32 number of the log's first
//     change, uint32 1 while the log holds changes the index on the disk
//     may not (0 once it holds them all), uint32 the index file's length in
//     blocks when that change began (rounded up; 0 when not known), zeros,
//     uint32 check (FNV-1a over the 28 bytes before it).  Written with the
//     log's first segment.
//   segments from offset 32, one for each write of the log: "IXUS", uint32
//     change number, uint32 count of images, uint32 check (FNV-1a over the
//     8 bytes before it and each image's check), then the images, 1040
//     bytes each: "IXUI", uint32 change number, int32 block number, uint32
//     check (FNV-1a over the change number, the block number and the
//     block), then the block's 1024 bytes.
//   the segment that commits a change is marked "IXUC" and may hold no old
//     image; after them come uint32 count of new images, uint64 the index
//     file's length in bytes after the change, and each new image: uint32
//     block number, the block's 1024 bytes (of block 0 the header record,
//     then zeros); its check goes on over those bytes.  A commit the
//     program took back before the change was reported done is marked
//     "IXUX": its old images are taken back like a plain segment's.
//   the segments of the next change follow a commit, numbered one more.
// The log is flushed once before the first write of the index that its
// newest segment protects or commits (and its folder with it, the first
// time); a change that writes many nodes flushes it once, not once a node.
// What the change's blocks point at in the data file is flushed before its
// commit is written (ixUndoFlushAlong).  So a power cut leaves every segment
// whose writes may have reached the index whole; the first segment that is
// not whole (its count, a check or its change number) ends the list, since
// none of its writes followed it.  A head that does not check, or says the
// log holds nothing the index lacks, does nothing.  The index's flush
// before the log begins again is followed by the head marked so, flushed
// before the log's next write.
// Logs of earlier versions are still read as they were written: head
// "IXUJ" (segments of old images, the last maybe "IXUF", which records the
// checks of the bytes every block of the change ends with and the file's
// length: a running head over an index that matches them all undoes
// nothing), and head "IXUL" (16 bytes, images from offset 16 without
// segments), taken back up to the first image that does not check; a head
// of theirs without images cuts nothing (it may be all that stayed of a
// change that ended).  A clean close deletes the log.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "bank/index/ixFile.h"
#include "bank/index/ixFormat.h"

// Whether the log at logPath holds changes the index may lack, or a change
// that did not end (what the next open for writing writes in or takes back).
bool ixUndoLogPending(std::string_view logPath);

// A reading opening sees what the log at logPath holds for its file, as
// the next open for writing would leave the file, and writes nothing (run
// by ixOpen before it reads the header, when ixFile::readThroughLog is
// set).  0 also when there is no log; -101 when the log is no regular
// file or cannot be opened, -10 when it cannot be read.
[[nodiscard]] ixStatus ixSeeLog(ixFile* f, std::string_view logPath);
// count bytes at offset read from the file (got of them) as the view has
// them: its blocks over the file's, zeros up to its length where the file
// is shorter, nothing past it.  The bytes the view gives.
uint32_t ixLogViewRead(ixFile* f, int64_t offset, uint8_t* bytes, uint32_t count, uint32_t got);

// Keeps an undo log at logPath for the file, open for writing; the log is
// made at the first block that needs saving.
void ixKeepUndoLog(ixFile* f, std::string_view logPath);

// Brings the index file at indexPath to what the log at logPath holds
// (neither open): the committed changes written in, the saved blocks of a
// change left running written back, the index cut to the length they leave,
// flushed, and the log deleted.  0 with *restored the blocks written
// (0 when there is no log or it holds nothing); -101 when the index cannot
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

// Takes back the change under way as ixUndoChange does, and then the change
// the file's last flush committed (a later step of its command failed):
// the old bytes of its blocks go in by a change of their own, committed and
// flushed.  Nothing more when the log no longer holds that change.
[[nodiscard]] ixStatus ixUndoLastCommit(ixFile* f);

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
// too when `header`): the old bytes of every block it writes that is not
// saved yet, and of the blocks the pool handed over, go to the log in one
// commit segment with the new bytes of every block the change leaves and
// the file's length.  Nothing is flushed here: the log's flush before the
// first write of the index commits the change.
[[nodiscard]] ixStatus ixUndoSaveFinal(ixFile* f, bool header);
// Bytes reached the index: they are not on the disk before its next flush.
void ixUndoIndexWritten(ixFile* f);
// The index's flush put every byte written to it on the disk.
void ixUndoIndexFlushed(ixFile* f);
// Whether a flush of the file may leave its index unflushed: every change
// of the log is committed on the disk (the next open writes them again),
// and the log is still short of its checkpoint length.
bool ixUndoDefersIndexFlush(const ixFile* f);
// The log's length past which a flush writes its changes into the index
// on the disk and begins the log again (a checkpoint): by default
// kIxLogCheckpointBytes; bytes 1 makes a checkpoint at every change, 0
// gives the default back.  For this opening of the file.
inline constexpr int64_t kIxLogCheckpointBytes = int64_t(512) << 10;
void ixSetLogCheckpoint(ixFile* f, int64_t bytes);
// A flush of a file whose bytes the index is about to point at, for the
// next flush of the index (ixFlush) to run once: before it writes the
// segment that commits its change (so a power cut never keeps the commit
// without those bytes), else beside the log's flush, and always before any
// index write of that flush.  When it fails (false) the change stops as at
// a failed flush.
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
