// Putting bytes into a document's text and taking them out, at the block
// level: the bytes go into (or leave) the block that holds the offset, and
// everything after it (blocks, runs, anchors, selection points, marked
// ranges, cached character positions, line starts) moves with them.  With a
// change record the block's lines are laid out again at once and the record
// says which text changed.
#pragma once

#include <cstdint>

#include "richtext/core/vlDoc.h"

struct vlLineChange;

// Flags of a change record set by editing.
enum vlChangeFlag : uint32_t {
    vlChangeOneLine = 0x1,     // exactly one line was laid out again
    vlChangeTypedOnly = 0x2,   // only the inserted characters need drawing
};

// Inserts bytes at the offset (insert mode 2 is data: nothing is
// interpreted; in the other modes bytes starting with the no-op character
// are not stored, but their line is laid out again).  Returns the offset
// from which text must be redrawn (the change record's begin when one is
// given).  A block never grows past 65535 bytes: it is split at a character
// start first.  Either the whole insertion happens or, when memory runs
// out, none of it (the error goes on to the caller's frame).
int32_t vlInsertInBlock(vlDoc* doc, const uint8_t* bytes, int32_t length, int32_t offset, vlLineChange* change,
                        int16_t insertMode);
// Deletes [begin, *end) clipped to the block that holds begin; *end gets the
// clipped end.  Returns the offset from which text must be redrawn.  A
// deletion that empties a block, or runs to the end of a block that is not
// the last, merges blocks (the change record then covers the whole text).
int32_t vlDeleteInBlock(vlDoc* doc, int32_t begin, int32_t* end, vlLineChange* change);
// Inserts data bytes (insert mode 2: nothing interpreted) at the offset, as
// text taken from elsewhere goes in: in pieces of at most the block size,
// normalising the blocks after each piece but the last, and at the end once
// more than 256 bytes went in since the last normalisation.
void vlInsertData(vlDoc* doc, const uint8_t* bytes, int32_t length, int32_t offset);
// Normalises the blocks after an edit; when memory runs out the blocks stay
// as they are (sound, only not normalised) and the result is false.
bool vlNormalizeAfterEdit(vlDoc* doc);
// Which runs vlShiftPositions moves with what follows the offset: the style
// and the paragraph runs from the first one at the offset (set) or from the
// first after it; merge says a deletion that merges blocks asked for the
// shift.
struct vlShiftedRuns {
    bool styleRunsAtOffset = false;
    bool parRunsAtOffset = false;
    bool merge = false;
};
// Moves what follows the offset by delta: the blocks from `block` on, the
// style and paragraph runs as runs says, anchors, selection points, marked
// ranges; then calls the text-shift hook.
void vlShiftPositions(vlDoc* doc, int32_t block, int32_t offset, int32_t delta, vlShiftedRuns runs);
void vlShiftRuns(vlMemRef runs, int32_t offset, int32_t delta, bool atOffset);
// Moves the line starts of a laid-out block after the offset (within the
// block) by delta.
void vlShiftLineStarts(vlDoc* doc, vlTextBlock* block, int32_t offset, int32_t delta);
