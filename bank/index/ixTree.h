// The B-tree: searching nodes, descending from the root to the leaf of a
// search position, positioning on the entry found, inserting a segment and
// splitting full nodes up to a new root.
#pragma once

#include <cstdint>

#include "bank/index/ixEntry.h"
#include "bank/index/ixFileCore.h"
#include "bank/index/ixKey.h"

// Insertion kinds.
inline constexpr int kIxInsertReplace = 1;   // replace an existing record
inline constexpr int kIxInsertPut = 2;       // add, or replace what is there
inline constexpr int kIxInsertAdd = 3;       // add (the caller has checked)
inline constexpr int kIxInsertNew = 4;       // add only when no exact entry exists
inline constexpr int kIxInsertUpdate = 5;    // replace the current record

// Index of the first entry not below the search position (count when all
// are below); the comparison results for it are left in the control block.
int ixSearchNode(ixFile* f, const ixNode& node, const ixSearch& s);

// Descends to the leaf of the search position (left in the leaf buffer) and
// sets the key number's cursor there.  0, or -30 for a damaged tree.
[[nodiscard]] ixStatus ixDescend(ixFile* f, const ixSearch& s, int* index);
// The same descent without touching the cursor: the leaf and the index
// there, for callers that set the cursor themselves.
[[nodiscard]] ixStatus ixLocate(ixFile* f, const ixSearch& s, int32_t* leaf, int* index);

// A place in the leaf chain: a leaf and an index there.
struct ixPlace {
    int32_t leaf = -1;
    int index = 0;
};

// Descends and makes the entry found current (following the leaf chain past
// the end of the leaf): 0 exact, 1 same key under another record number,
// 2 a greater key, -1 nothing at or after, -30 damaged.
// With `passed` given, an entry reached under a greater key is not read into
// the control block: the cursor stands on it, and its bytes are copied
// there (up to 256).  With `descended` given, it receives the leaf and the
// index where the descent ended while that leaf is still in the leaf buffer
// (the entry reached is there, or the chain ends there), else leaf -1.
[[nodiscard]] ixStatus ixPosition(ixFile* f, int k, const ixKeyHolder& key, int32_t record,
                                  uint8_t* passed = nullptr, ixPlace* descended = nullptr);

// Inserts one segment at its place and splits what overflows.  *inserted
// tells whether the segment went into the tree, which a failure to write it
// out does not undo.  A segment inserted without checks (an add, or a
// record's later segment) may come with its place known (where a descent
// to it ended, that leaf still in the leaf buffer): then there is none.
[[nodiscard]] ixStatus ixInsertSegment(ixFile* f, int kind, const ixSearch& s, const uint8_t* data, int dataLength,
                                       bool* inserted, const ixPlace* known = nullptr);

// Hands out a node for a split or a new root.  A header write that fails is
// reported in *writeError; the node is still handed out.
[[nodiscard]] ixStatus ixAllocateNode(ixFile* f, int32_t* out, ixStatus* writeError);

// Node merging on delete (off unless the control block asks for it): the
// leaf that holds the search position's place, emptied by a removal, is
// freed and unlinked from its siblings and its pointer removed from its
// parent, whose neighbouring child takes its keys.  The rightmost node of a
// level left with a single child goes the same way, level by level up the
// descent path (its left neighbour leads to that child already), and a
// root left with one child gives way to it.  A parent that has a right
// neighbour and no child of its own left goes too: its left neighbour takes
// its keys, and the separators that kept the boundary between the two are
// rewritten to the new one on every level up to where the two sides meet
// (where a rewritten separator would not fit its node, the leaf stays,
// empty, as without merging).  A layout this engine does not make leaves
// the tree as it is.  Cursors standing in the freed leaf move to the end of
// the leaf before it (or the start of the one after).
[[nodiscard]] ixStatus ixMergeEmptyLeaf(ixFile* f, const ixSearch& s);
// Marks node n free and puts it at the head of the free list.
[[nodiscard]] ixStatus ixFreeNode(ixFile* f, int32_t n);

