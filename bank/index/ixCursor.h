// Cursors: per key number, the place in the leaf chain of the entry last
// reached.  They step entry by entry and leaf by leaf and follow the entries
// they stand on through insertions, removals and splits.
#pragma once

#include <cstdint>

#include "bank/index/ixFileCore.h"
#include "bank/index/ixFormat.h"

void ixResetCursors(ixFile* f);

// Saves an entry (a leaf entry or nothing) as the cursor's current one.
void ixSaveEntry(ixFile* f, ixCursor& c, const uint8_t* entry);
// Sets a cursor from a search: leaf, index and the entry there (none past
// the end, where the cursor takes the searched key number).
void ixCursorFromSearch(ixFile* f, int k, int32_t leaf, const ixNode& node, int index);
// Whether the entry is the one the cursor saved (key number, record,
// segment and key).
bool ixIsSavedEntry(const ixFile* f, const ixCursor& c, const uint8_t* entry);

// Reads a leaf entry into the control block (record number, key in native
// order, data) and makes it the cursor's current entry.
void ixMakeCurrent(ixFile* f, int k, const uint8_t* entry);
// Its two halves: the control block's part, and the cursor's.
void ixTakeCurrentData(ixFile* f, const uint8_t* entry);
void ixPlaceCursor(ixFile* f, int k, const uint8_t* entry);
// No current entry: results emptied, last status -1, the cursor's saved entry
// emptied.
void ixClearCurrent(ixFile* f, int k);

// 0 with the next or previous entry current; -1 at the end (current cleared);
// -30 when the leaf chain is damaged.
[[nodiscard]] ixStatus ixStepForward(ixFile* f, int k);
[[nodiscard]] ixStatus ixStepBack(ixFile* f, int k);
// Makes the cursor's entry current again: -1 when it was removed or is gone.
[[nodiscard]] ixStatus ixReread(ixFile* f, int k);

// Notes that a cursor may stand in a leaf from now on: every place that
// sets a cursor's leaf calls it.
inline void ixNotePlaced(ixFile* f, const ixCursor& c) {
    f->core->placedCursors |= uint32_t(1) << (&c - f->core->cursors);
}

void ixShiftAfterInsert(ixFile* f, int32_t leaf, int index, int k);
void ixShiftAfterRemove(ixFile* f, int32_t leaf, int index, int k);
void ixMoveAfterSplit(ixFile* f, int32_t leaf, int kept, int32_t right);

// Reads a leaf of the chain into the leaf buffer; read failures and nodes
// that are not leaves count as damage (-30).
[[nodiscard]] ixStatus ixReadLeaf(ixFile* f, int32_t n, ixNode** out);
