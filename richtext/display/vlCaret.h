// The caret and the highlight: an insertion point shows the system caret (the
// window's overlay, never part of the document's image), a range selection
// inverts its rectangles (inverting twice restores them).
#pragma once

#include <cstdint>

#include "richtext/core/vlDoc.h"

// Caret verbs of general hook 9.
enum vlCaretHookVerb : int16_t {
    vlCaretPlace = 1,
    vlCaretPlace2 = 2,
    vlCaretShow = 3,
    vlCaretHide = 4,
    vlCaretHide2 = 5,
    vlCaretMove = 6,
    vlCaretRefresh = 7,
    vlCaretRestore = 8,
    vlCaretRemember = 9,
};

// General hook 9: keeps the system caret in step with the document.
void vlDefaultCaretProc(vlDoc* doc, vlSelectPoint* point, int16_t verb);
void vlPlaceCaret(vlDoc* doc, vlSelectPoint* point, int16_t verb);
bool vlCreateCaret(vlDoc* doc, int32_t h, int32_t v, int32_t height);
// General hook 6: inverts every rectangle of the shape that shows.
void vlDefaultHiliteProc(vlDoc* doc, vlShape shape);
// General hook 22 for a page: its page-area rectangle and repetition offset
// (plus offset when given).
void vlCallPageHook(vlDoc* doc, int32_t page, const vlPoint* offset, int16_t verb, const vlScaleRecord* scale,
                    intptr_t state);
