// The public editing operations: every change to the characters of a
// document goes through vlInsertText and vlDeleteText.  They keep the
// document's parallel structures in step with the text (blocks and lines,
// runs, anchors, selection points, cached positions, the change counter),
// hold typed characters back in the typing buffer while more typing waits,
// and ask the display to redraw what changed.
#pragma once

#include <cstdint>

#include "richtext/core/vlDoc.h"

// Insert modes of vlInsertText.
enum vlInsertMode : int16_t {
    vlInsertModeTyping = 0,       // typed: may wait in the typing buffer
    vlInsertModeHeld = 1,   // typed: waits unless it holds an editing key
    vlInsertModeData = 2,         // data: nothing interpreted
    vlInsertModeNow = 3,    // typed, never buffered (the buffer's flush)
};

// Inserts bytes at the offset (-1: the selection, which a data insertion
// replaces); typed bytes go through the typing handler (keys and smart
// quotes).  Non-zero when something was drawn or the typing buffer flushed.
// Modifier bit 0 keeps the selection shown while typing.
int32_t vlInsertText(vlDocRef doc, const uint8_t* bytes, int32_t length, int32_t offset, int16_t insertMode,
                     uint16_t modifiers, vlDrawMode drawMode);
// Deletes the range (null: the selection); the selection becomes an
// insertion point where the deletion began.  Draw mode 1 is taken as 5.
void vlDeleteText(vlDocRef doc, const vlSelectPair* range, vlDrawMode drawMode);
// Inserts what waits in the typing buffer; 0 when it was empty.
int32_t vlFlushTyping(vlDocRef doc);

// The same on the document record, for the engine's own callers.
int32_t vlFlushTypingIn(vlDoc* doc);
// Deletes the ranges without flushing or counting a change (the selection
// when range is null).  Returns false when there was nothing to delete.
bool vlDeleteRanges(vlDoc* doc, const vlSelectPair* range, vlDrawMode drawMode);
// Whether the document refuses typed input now (no typing, inactive,
// hidden, or a mouse selection in progress).
bool vlRefusesTyping(const vlDoc* doc);
// Lays out again the line of the nested-text mark at the offset (its nested
// text changed size) without changing the text; with draw the changed range
// is redrawn.
void vlRefreshNestedMarker(vlDoc* doc, int32_t offset, bool draw);
// Redraws the text from begin to end (-1: the text end) after a change,
// with the draw mode (0: nothing).
void vlRedrawChange(vlDoc* doc, int32_t begin, int32_t end, vlDrawMode drawMode);
