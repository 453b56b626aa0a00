// Putting bytes into a document's text at the block level: the bytes go into
// the block that holds the offset, and everything after the offset (blocks,
// runs, anchors, selection points, marked ranges) moves with them.
#pragma once

#include <cstdint>

#include "richtext/core/vlDoc.h"

// Inserts bytes at the offset (insert mode 2 and above are data: nothing is
// interpreted).  Returns the offset from which text changed.  A block never
// grows past 65535 bytes: it is split at a character start first.
int32_t vlInsertInBlock(vlDoc* doc, const uint8_t* bytes, int32_t length, int32_t offset, void* change,
                        int16_t insertMode);
// Inserts data bytes (insert mode 2: nothing interpreted) at the offset, as
// text taken from elsewhere goes in: in pieces of at most the block size,
// normalising the blocks after each piece but the last, and at the end once
// more than 256 bytes went in since the last normalisation.
void vlInsertData(vlDoc* doc, const uint8_t* bytes, int32_t length, int32_t offset);
// Moves what follows the offset by delta: the blocks from `block` on, the
// style runs (from the first at or after the offset with styleRuns set,
// after it otherwise) and paragraph runs likewise, anchors, selection points,
// marked ranges; then calls the text-shift hook.
void vlShiftPositions(vlDoc* doc, int32_t block, int32_t offset, int32_t delta, bool styleRuns, bool parRuns,
                      bool merge);
void vlShiftRuns(vlMemRef runs, int32_t offset, int32_t delta, bool atOffset);
// Moves the line starts of a laid-out block after the offset (within the
// block) by delta.
void vlShiftLineStarts(vlDoc* doc, vlTextBlock* block, int32_t offset, int32_t delta);
