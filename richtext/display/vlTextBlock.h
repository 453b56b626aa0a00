// Text blocks: the document's characters cut into pieces, each with its own
// bytes, line records and bounds.  Blocks are found by offset, merged and
// split by normalisation (an oversized block splits near its middle at a
// paragraph end or a blank), loaded on demand and translated.
//
// A block never holds more than 65535 bytes (line records keep 16-bit
// positions): normalisation and insertion split it at a character start
// before it could grow past that, even where the split rule finds no place.
#pragma once

#include <cstdint>

#include "richtext/core/vlDoc.h"

void vlInitTextBlock(vlDoc* doc, int32_t begin, vlMemRef text, vlTextBlock* block, int16_t noText);
// What vlFindTextBlock does to the block it finds besides finding it: its
// lines rebuilt when stale, its text loaded through the document's load hook.
struct vlBlockFind {
    bool rebuild = false;
    bool load = false;
};
// The block holding the offset (the last block for offsets at or past the
// text end), made ready as find says; the block list stays in use (the
// caller ends that use).
vlTextBlock* vlFindTextBlock(vlDoc* doc, int32_t offset, uint16_t* index, vlBlockFind find);
// Merges empty and flagged blocks and splits oversized ones; true when the
// block list changed.
bool vlNormalizeBlocks(vlDoc* doc);
// Splits block `index` at `position` (within the block); the second part
// becomes a new block right after it.
void vlSplitBlockAt(vlDoc* doc, int32_t index, int32_t position);
// Splits block `index` at the first character start from its middle,
// whatever the split rule says; false when it holds fewer than two bytes.
bool vlForceSplitBlock(vlDoc* doc, int32_t index);

// General hook 7: loads a block's text from the document's file.
void vlDefaultLoadBlockProc(vlDoc* doc, vlTextBlock* block);
// General hook 8: where an oversized block splits, 0 for nowhere.
int32_t vlDefaultSplitBlockProc(vlDoc* doc, vlTextBlock* block);
// Searches count positions from start for a character of the class; the
// position after it (and its continuation bytes), 0 when none, -1 when a
// break lies in a table row.
int32_t vlFindSplitPoint(vlDoc* doc, const vlTextBlock* block, vlStyleWalk* walk, int32_t start, int32_t count,
                         uint32_t mask);
void vlTranslateHighChars(vlDoc* doc, vlTextBlock* block);
void vlConvertBlockToUnicode(vlTextBlock* block, vlDoc* doc);
void vlConvertBlockFromUnicode(vlTextBlock* block, vlDoc* doc);
void vlRecomputeBlockBounds(vlDoc* doc, vlTextBlock* block);
void vlAddLineToBounds(const vlLineRecord* line, vlRect* rect);
void vlSetRowDepths(vlDoc* doc, vlTextBlock* block);
void vlMarkSelectPoints(vlDoc* doc);
void vlMoveNestedRefs(vlTextBlock* first, vlTextBlock* second);
int32_t vlGetSelectPointPos(vlDoc* doc, const vlTextBlock* block, const vlSelectPoint* point, vlRect* lineRect,
                            int16_t* baseline);
