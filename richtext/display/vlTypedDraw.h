// The fast redraw of typed characters: when nothing else on their line moved,
// only the characters just typed are drawn, straight onto the document's
// device.  And the page frames after an edit: they are redrawn when the text
// now needs another number of pages, or when the bottom of the laid-out text
// moved (an area that does not repeat ends where the text ends).
#pragma once

#include <cstdint>

#include "richtext/core/vlDoc.h"

// True when a typed run may be drawn by vlDrawTypedChars: the insertion
// style is no double-byte style, the change record says only the inserted
// characters need drawing, the document allows fast typing and its device
// is neither scaled nor measuring through another context; no nested text
// is entered.
bool vlCanDrawTypedChars(vlDoc* doc, uint32_t changeFlags);
// Draws count characters from the offset where their line segment lies,
// then refreshes the caret.  A first character that is a trail unit takes
// its lead byte with it; a final lead unit is left out.
void vlDrawTypedChars(vlDoc* doc, int32_t offset, int32_t count);
// With a draw mode and a page area that repeats downward: when the pages
// the text needs differ from the pages last drawn, the dropped pages' area
// is erased and the page frames are drawn again.
void vlCheckPageCount(vlDoc* doc, vlDrawMode drawMode);
// The bottom of the laid-out main text, noted before an edit for
// vlRedrawFramesIfMoved.
int32_t vlLaidOutBottom(const vlDoc* doc);
// With a draw mode: when the bottom of the laid-out main text is no longer
// bottomBefore, the page frames are drawn again with that draw mode (after
// erasing the pages the text no longer reaches).
void vlRedrawFramesIfMoved(vlDoc* doc, int32_t bottomBefore, vlDrawMode drawMode);
