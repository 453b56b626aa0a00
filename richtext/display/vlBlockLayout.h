// Block layout: keeps the line records of a document's text blocks up to
// date with as little work as possible.  Only flagged blocks are built; a
// block whose lines only moved is shifted or re-paginated; a partial rebuild
// stops as soon as the new lines fall back in step with the old ones.  Also
// line counts and line numbers, and the layout services of the core.
#pragma once

#include <cstdint>

#include "richtext/core/vlDoc.h"
#include "richtext/display/vlParLayout.h"

// Build modes passed to the page-break hook.
enum vlBuildMode : int16_t {
    vlBuildMoved = 0,
    vlBuildEmpty = 1,
    vlBuildOverflow = 3,
    vlBuildPartial = 4,
    vlBuildFull = 5,
};

// Brings the block (and the stale blocks before it) up to date; the block
// must lie in the document's block list, which the caller holds in use.
// Returns the block's flags.
uint16_t vlRebuildLines(vlDoc* doc, vlTextBlock* block, vlLineChange* change, int16_t build);
// Full or partial build of block `index`.
void vlBuildBlockLines(vlDoc* doc, int32_t index, vlLineChange* change);
// Moves block `index`'s lines without re-breaking them.
void vlMoveBlockLines(vlDoc* doc, int32_t index, vlLineChange* change);
void vlFinishBlockLines(vlDoc* doc, vlLineBuildState* state);
void vlBuildEmptyLine(vlDoc* doc, vlLineBuildState* state);
void vlPlaceOverflowBlock(vlDoc* doc, vlLineBuildState* state);
void vlCountBlockLines(vlDoc* doc, int32_t index);
// Rebuilds the nearest stale block at or before the block of the offset
// (and the stale blocks before it), with the build option unless noBuild.
void vlRebuildLinesBefore(vlDocRef doc, int32_t offset, bool noBuild);
// Lays out every block that needs it.
void vlLayoutAll(vlDoc* doc);

// Line counts (document attribute 0x20, else 0) and the offsets of line n
// (from 1); 0, 0 outside 1..count.
int32_t vlCountLines(vlDocRef doc);
void vlLineNumberToOffsets(vlDocRef doc, int32_t line, int32_t* start, int32_t* end);

// The core's layout services.
void vlLayoutFirstBlock(vlDoc* doc);
void vlParagraphEdges(vlDoc* doc, int32_t offset, int32_t* left, int32_t* right);
// Ranges of text whose line rectangles meet the shape, appended to pairs
// (vlSelectPair) after emptying it.
void vlTextRangesInShape(vlDocRef doc, vlShape shape, vlMemRef pairs);
