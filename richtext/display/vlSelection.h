// The selection of a document: an insertion point, one range or several
// ranges of selection points.  Setting and reading it, mouse selection
// (click, drag, shift-extension, word, paragraph and line units,
// rectangular ranges, auto-scroll), hit testing from a point to an offset,
// the highlight region and its incremental redraw, the caret, and the
// active and visible states of the highlight.
#pragma once

#include <cstdint>

#include "richtext/core/vlDoc.h"

// Modifier word of selection operations.
enum vlSelectModifier : uint16_t {
    vlSelExtend = 0x1,
    vlSelWords = 0x2,
    vlSelParagraphs = 0x4,
    vlSelLines = 0x8,
    vlSelRectangle = 0x10,
    vlSelAddRange = 0x20,
    vlSelStyleRuns = 0x40,
    vlSelControlRanges = 0x80,
    vlSelCharBoxes = 0x100,
    vlSelWordSteps = 0x200,
    vlSelKeyboard = 0x4000,
    vlSelVertical = 0x8000,
};
inline constexpr uint16_t vlSelUnitBits = 0xCE;

// Mouse verbs of vlDragSelect.
enum vlDragVerb : int16_t { vlMouseDown = 0, vlMouseDrag = 1, vlMouseUp = 2 };

// Highlight verbs of vlDrawSelection (the caret hook's verbs without a
// range).
enum vlSelectionVerb : int16_t {
    vlSelectionHide = 4,
    vlSelectionOff = 5,
    vlSelectionOn = 6,
    vlSelectionRestore = 7,
    vlSelectionShow = 8,
};

// One range (or, with vlSelAddRange, one more); -1 is the insertion offset.
// Unit bits widen the range to whole units.
void vlSetSelection(vlDocRef doc, int32_t begin, int32_t end, uint16_t modifiers, vlDrawMode drawMode);
// The lowest and highest offsets of the selection.
void vlGetSelection(vlDocRef doc, int32_t* lowest, int32_t* highest);
// Point 0 moves to the offset (an insertion point).
void vlSetInsertOffset(vlDoc* doc, int32_t offset);
// Limits the offset to the text and moves it out of hidden text and off
// the middle of a multi-byte character: direction 1 forward, 2 backward,
// 0 to the nearer side.  True when it moved.
bool vlSnapToCharBoundary(vlDoc* doc, int16_t direction, int32_t* offset);
// Finds two neighbouring points with equal offsets, lowers the range count
// and returns how many points to delete from *index; 0 when none.
int32_t vlFindEmptySelectionRange(vlDoc* doc, int32_t* index);

// Mouse selection at a window point; non-zero when an object or a hyperlink
// took the click (the result of its procedure).  A mouse down or up that
// nothing took is offered to the link under the selection.
int32_t vlDragSelect(vlDocRef doc, vlPoint windowPoint, int16_t verb, uint16_t modifiers, intptr_t reference,
                     int16_t autoScroll);
// How the selection follows a new point: extending it (or starting anew),
// telling the caret hook of a caret that results, drawing the change.
struct vlTrack {
    bool extend = false;
    bool notify = false;
    bool draw = false;
};
void vlTrackSelection(vlDoc* doc, vlSelectPoint* point, uint16_t modifiers, vlTrack track);
// The unit around the offset for the unit bits of the modifiers.
void vlUnitBounds(vlDoc* doc, int32_t offset, uint16_t modifiers, bool preferLeft, int32_t* begin, int32_t* end);

// The first steps of hit testing.  vlHitTestBlock: the block under the
// point (with side-by-side page parts, the part under it, given in part and
// inPart), the point moved into the text area; -1 when every block is
// hidden.  vlHitTestLine: the line segment of that block under the point
// (only lines of the part when one is given); -1 for a block without lines.
int32_t vlHitTestBlock(vlDoc* doc, vlPoint* point, vlTextBlock* block, vlRect* part, bool* inPart);
int32_t vlHitTestLine(vlDoc* doc, const vlTextBlock& block, vlPoint point, const vlRect* part);
// General hook 11: the selection point at a document point.  Flag bit 0:
// by character boxes; bit 1: no snapping to a character boundary.
void vlDefaultPointToOffsetProc(vlDoc* doc, const vlPoint* point, int16_t flags, vlSelectPoint* out);

// The highlight.  General hook 5 fills the shape with the ranges' area.
void vlDefaultSelectionAreaProc(vlDoc* doc, vlSelectPoint* points, int32_t rangeCount, vlShape shape);
void vlRangeArea(vlDoc* doc, vlShape shape, vlSelectPoint* first, vlSelectPoint* second);
// The ranges' area less the runs that are never highlighted.
void vlHighlightArea(vlDoc* doc, vlSelectPoint* points, int32_t rangeCount, vlShape shape);
// Recomputes the document's highlight region when points moved.
void vlRebuildHighlight(vlDoc* doc);
// Shows or takes away the selection (the highlight inverts; the caret
// through the caret hook).
void vlDrawSelection(vlDoc* doc, int16_t verb);
void vlHideSelection(vlDoc* doc, bool beginDrawing);
void vlHideSelectionIfShown(vlDoc* doc, vlDrawMode drawMode);
// Active (1) or inactive (2), shown (1) or hidden (2); 0 leaves a state.
void vlSetHiliteState(vlDocRef doc, int16_t active, int16_t show, bool draw);
// Passes a caret verb to the caret hook while an insertion point shows.
void vlSetCaret(vlDocRef doc, int16_t verb);
// The caret hook gets the verb with the selection points when the
// selection is an insertion point.
void vlCaretVerb(vlDoc* doc, int16_t verb);
// A one-unit-wide rectangle over the line at the offset (-1: point 0),
// moved by the scroll position; true when the selection is an insertion
// point.
bool vlGetCaretRect(vlDocRef doc, int32_t offset, vlRect* rect);
// The text ranges of a rectangular selection, appended to the pair list.
void vlRectangleSelectionPairs(vlDoc* doc, vlMemRef pairs);
