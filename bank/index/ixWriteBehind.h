// The write-behind area: where the pool puts the nodes it writes of one
// exclusive file in the deferred write mode while the file is at most
// kIxBehindNodes long, instead of into the file's mapping.  The first touch of each page
// of a new mapping costs the system a fault (tens of microseconds on a
// virtual machine), and every opening and flush makes a new mapping; the
// area is the process's own memory, kept from one use to the next, and the
// file's flush writes each run of its blocks with one call, which moves
// many pages for less than those faults.
//
// A block here is the node's newest image, encoded as the file is to hold
// it: the pool reads a node from here before it looks at the cache, the
// mapping or the file, the cache never keeps an image of it, and the undo
// log still saves the node's old bytes from the file (they reach the log
// before the run that overwrites them).  The area serves one opening at a
// time; another writes through its mapping as before.  Its memory is taken
// at once but touched only where blocks go, so a small file costs only
// its own nodes.
#pragma once

#include <cstdint>

#include "bank/index/ixCache.h"
#include "bank/index/ixFileCore.h"
#include "bank/index/ixFormat.h"

// The nodes the area holds at most, 64 MB: a batch of a million records
// (a file of some 36 MB) still writes no node through the mapping.  A file
// that fits the node cache is read by calls too; a longer one is read
// from its mapping where the area holds no block.
inline constexpr int32_t kIxBehindNodes = (64 << 20) / kIxBlockSize;

// Whether node n's write-back goes to the area now.
bool ixBehindTakes(const ixFile* f, int32_t n);
// Node n's image into the area (ixBehindTakes said yes).
void ixBehindPut(const ixFile* f, int32_t n, const ixNode& node);
// A zero block for node n, new at the file's end (ixBehindTakes said yes):
// the flush writes it, unless the node's own image takes its place first.
void ixBehindPutZeros(int32_t n);
// The block of node n the area holds for the file, else null.
const uint8_t* ixBehindBlock(const ixFile* f, int32_t n);
// Node n decoded from the area's block (ixBehindBlock gave it) into a node
// whose entry bytes from `had` on are zeros, knowing the one size its
// entries have when the image put there knew it.
void ixBehindLoad(const ixFile* f, int32_t n, ixNode& node, int had);
// Whether the area holds a block of the file not yet written.
bool ixBehindHolds(const ixFile* f);
// The next run of the file's blocks from node `from` on: its first node and
// length (0 when none is left).
int32_t ixBehindRun(const ixFile* f, int32_t from, int32_t* first);
// The run's blocks reached the file: the area lets them go.
void ixBehindWritten(const ixFile* f, int32_t first, int32_t count);
// Node n is about to be written past the area: its block goes unwritten.
void ixBehindDrop(const ixFile* f, int32_t n);
// Every block of the file goes unwritten (the opening gives its nodes up).
void ixBehindForget(const ixFile* f);
// Gives the memory back (with the pool).
void ixBehindRelease();
