// Scrolling a document inside its visible area: scroll limits, steps by
// line and page, moving the pixels already drawn and redrawing only what
// the move uncovers, and keeping the caret where it belongs.  The engine
// scrolls on its own only while a mouse selection is dragged outside the
// visible area (the auto-scroll hook).
#pragma once

#include <cstdint>

#include "richtext/core/vlDoc.h"

// Scroll verbs: the sign gives the direction (positive: toward the top, or
// toward the left edge).
enum vlScrollVerb : int16_t {
    vlScrollNone = 0,
    vlScrollLine = 1,
    vlScrollPage = 2,
    vlScrollToStart = 3,
    vlScrollToEnd = 4,
};

// The largest scroll positions (document units, never negative).
void vlGetScrollLimits(vlDoc* doc, int32_t* limitH, int32_t* limitV);
// Scrolls by the verbs on each axis; draw mode 1 is taken as 9.
void vlScrollBy(vlDocRef doc, int16_t horizontalVerb, int16_t verticalVerb, vlDrawMode drawMode);
// Scrolls by the amounts (positive: toward the top and left), limited to
// the room there is; the amounts become those actually scrolled.  An axis
// whose step reaches its limit is not rounded to the granularity.
void vlScrollByAmount(vlDoc* doc, int32_t* amountH, int32_t* amountV, bool hAtLimit, bool vAtLimit, bool notify,
                      vlDrawMode drawMode);
// Moves what is drawn by the change of the scroll position and redraws the
// uncovered strips.
void vlApplyScroll(vlDoc* doc, bool notify, vlDrawMode drawMode);
// General hook 14: scrolls by the verbs while a drag runs outside the
// visible area.
void vlDefaultAutoScrollProc(vlDoc* doc, int16_t horizontal, int16_t vertical, vlPoint* point, vlDrawMode drawMode);
// The caret around a scroll: hidden before, shown again after.
void vlPrepareCaretScroll(vlDoc* doc);
void vlCaretFollowScroll(vlDoc* doc);
