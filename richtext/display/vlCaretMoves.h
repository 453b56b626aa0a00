// From offsets to places and back: locating a selection point on its line,
// the rectangle of a character, the offset at a window point, and the caret
// movement verbs (text start and end, line start and end, next and previous
// word); the setting of a multiple selection and the invalidation of the
// whole text.
#pragma once

#include <cstdint>

#include "richtext/core/vlDoc.h"

// Caret movement verbs; vlCaretExtend moves the selection's moving end
// instead of the caret.
enum vlCaretVerb : uint16_t {
    vlCaretTextStart = 0,
    vlCaretTextEnd = 1,
    vlCaretLineStart = 2,
    vlCaretLineEnd = 3,
    vlCaretNextWord = 4,
    vlCaretPreviousWord = 5,
};
inline constexpr uint16_t vlCaretVerbMask = 0x0FFF;
inline constexpr uint16_t vlCaretExtend = 0x8000;

// Recomputes the point's line index, line begin, caret h and remembered h
// from its offset (the end-of-line flag keeps a caret at the end of a wrapped
// line); the lines of its block are rebuilt when stale.
void vlLocatePoint(vlDoc* doc, vlSelectPoint* point);
// Where vlGetCharRect gives a rectangle: in the document's own pixels (none
// set), moved by minus the scroll position, scaled by the device's scale
// record.
struct vlCharRectPlace {
    bool scroll = false;
    bool scale = false;
};
// The character's rectangle (zero wide at the text end), placed as place
// says; returns the line's baseline distance.
int16_t vlGetCharRect(vlDocRef doc, int32_t offset, vlCharRectPlace place, vlRect* rect);
// The text offset at a window point (plus offset, when given), through the
// document's point-to-offset hook; the insertion offset while no hook is set.
int32_t vlPointToOffset(vlDocRef doc, vlPoint point, const vlPoint* offset);
// Moves the caret (or, with vlCaretExtend, the moving end of the selection)
// by the verb; with draw set the caret is hidden and shown through the caret
// hook.
void vlMoveCaretVerb(vlDocRef doc, uint16_t verb, bool draw);
// Makes a multiple selection of the ranges of the pair list, each moved by
// base; nothing without a list.
void vlSetSelectionList(vlDocRef doc, vlMemRef pairs, int32_t base);
// Marks the text blocks from the one holding begin to the one reaching end
// for layout, empties the character-location slots that meet the range and
// flags the selection points from there for locating anew.  Draws nothing.
void vlInvalidateRange(vlDoc* doc, int32_t begin, int32_t end);
// What vlInvalidateDocument marks: the page bounds for caching anew, the
// whole text for layout.
struct vlInvalidateParts {
    bool page = false;
    bool text = false;
};
void vlInvalidateDocument(vlDocRef doc, vlInvalidateParts parts);
