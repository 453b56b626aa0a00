// The displayed line around a line record or a text offset: its first
// segment, its segment count and its begin and end in the block.
#pragma once

#include <cstdint>

#include "richtext/core/vlDoc.h"

// The segments of the line that holds record *index (which moves to the
// line's first segment); begin and end (may be null) get the line's range
// within the block.
int32_t vlGetLineRange(vlDoc* doc, const vlTextBlock* block, int32_t* index, int32_t* begin, int32_t* end);
// The same over a line list in use; blockLength ends the block's last line.
int32_t vlLineRangeOf(const vlLineRecord* lines, int32_t count, int32_t blockLength, int32_t* index, int32_t* begin,
                      int32_t* end);
// The index of the last segment whose start is not after the position in
// the block (0 for an empty list).
int32_t vlLineIndexAt(const vlLineRecord* lines, int32_t count, int32_t position);
// The displayed line around the offset (-1: the insertion offset), with the
// lines of its block rebuilt when they are stale.
void vlFindLineBounds(vlDocRef doc, int32_t offset, int32_t* begin, int32_t* end);
