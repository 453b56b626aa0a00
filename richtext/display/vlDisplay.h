// Display: the one paint loop of the engine.  It walks the text blocks from
// a begin offset, lays out the blocks that need it, skips what lies outside
// the visible area, draws each line segment through its style's drawing hook
// (directly or through an offscreen band), erases the space the text no
// longer covers through the page-area hook, and restores the caret or
// highlight.  Also the page decorations, the redraw services of the core
// (whole-text redraws after document, attribute and format changes, walking
// the visible pages) and moving selection points out of hidden text.
#pragma once

#include <cstdint>

#include "richtext/core/vlDoc.h"
#include "richtext/core/vlDrawMode.h"

// Document flags of the paint loop.
enum : uint32_t {
    vlDocLayoutAll = 0x2000,         // lay out the whole text before painting
    vlDocRedrawPages = 0x400000,     // redraw the page decorations after a range redraw
    vlDocEraseBelow = 0x800000,      // erase below the text after the next paint
};

// Draws the whole text (vlDisplayRange over 0 to the end).  Null arguments
// take the document's own device, areas and no offset.
void vlDisplay(vlDocRef doc, vlDevice* device, vlShape visible, vlShape page, const vlPoint* offset, vlDrawMode mode);
// Draws the range (end -1: the text end) with the given device and areas put
// in for the duration, then the page decorations.
void vlDisplayRange(vlDocRef doc, const vlSelectPair* range, vlDevice* device, vlShape visible, vlShape page,
                    const vlPoint* offset, vlDrawMode mode);
// Redraws from begin to end (-1: the text end), then the page decorations
// when the document asks for them; the offset where painting stopped.
int32_t vlRedrawRange(vlDoc* doc, vlDevice* device, int32_t begin, int32_t end, vlShape visible, const vlPoint* offset,
                      vlDrawMode mode, bool restoreSelection);
// The paint loop; the offset where painting stopped (the text length when it
// reached the end).  While printing, painting stops at the first line that
// does not fit wholly inside the visible bounds, except that the first line
// of a page is drawn (clipped) whatever its height.
int32_t vlDrawText(vlDoc* doc, vlDevice* device, int32_t begin, int32_t end, vlShape visible, const vlPoint* offset,
                   vlDrawMode mode, bool restoreSelection);
// Starts drawing on the device (null: the document's own) through the
// device-state hook, with the clip of the visible area (or the shape) less
// the exclusion area; returns the device.  End it with vlEndDrawing.
vlDevice* vlBeginDrawing(vlDoc* doc, vlDevice* device, vlShape clip);
void vlEndDrawing(vlDoc* doc, vlDevice* device);
// The page decorations of the visible pages through general hook 17, or, for
// vlDrawPagesOnly, each visible page's area erased.
void vlDrawPageAreas(vlDoc* doc, vlDevice* device, const vlPoint* offset, vlShape visible, vlDrawMode mode);
// The pages the laid-out text takes (1 when the page area does not repeat).
int32_t vlCountPages(vlDoc* doc);
// How many characters of the segment the drawing hook is given: a final
// control character of a segment that is not the last of its line, and the
// trailing blanks of a line's last segment, are left out.
int32_t vlTrimLineEnd(vlDoc* doc, vlStyleWalk* walk, const uint8_t* text, int32_t blockBegin, int32_t blockLength,
                      const vlLineRecord* segment, int32_t segmentEnd, vlDrawMode mode);

// General hook 10: verb 1 redraws the text of the styles that ask for it
// (class flag 0x800) when the document is shown.
void vlDefaultRedrawStylesProc(vlDoc* doc, int16_t verb);

// The core's display services.
void vlRedrawText(vlDoc* doc, vlDrawMode mode);
void vlInvalidateText(vlDoc* doc);
void vlWalkPages(vlDoc* doc, vlShape shape, vlDrawMode mode);
// Moves every selection point that lies inside hidden text forward to the
// next text that is not hidden, and drops the ranges that become empty.
void vlSnapHiddenSelection(vlDoc* doc);
