/*
 * Finds links by text offset. A point lookup converts the window point to an offset, while a click
 * offer uses the low end of the selection, so the selection must be set before the click is
 * offered. The line-start lookup works apart from both.
 */
#include "richtext/display/vlLinkClicks.h"

#include "richtext/display/vlCaretMoves.h"
#include "richtext/display/vlLineRange.h"
#include "richtext/display/vlSelection.h"

int32_t vlFindLinkAtPoint(vlDocRef ref, vlLinkKind kind, vlPoint windowPoint) {
    int32_t offset = vlPointToOffset(ref, windowPoint, nullptr);
    vlUsing<vlDoc> doc(ref);
    vlMemRef list = vlLinkList(doc.get(), kind);
    int32_t index = vlLinkIndexAt(list, offset);
    if (index < 0) return -1;
    vlLinkInfo link;
    vlGetMemoryRecord(list, index, &link);
    return link.begin;
}

int32_t vlFindSourceLinkAtPoint(vlDocRef doc, vlPoint windowPoint) {
    return vlFindLinkAtPoint(doc, vlSourceLinks, windowPoint);
}

int32_t vlFindTargetLinkAtPoint(vlDocRef doc, vlPoint windowPoint) {
    return vlFindLinkAtPoint(doc, vlTargetLinks, windowPoint);
}

// A result of 0 is ambiguous, so callers must test *taken: it stays false when no link or
// procedure is found, and is true even if the procedure returns 0.
int32_t vlClickLink(vlDoc* doc, int16_t verb, uint16_t modifiers, vlMemRef list, bool* taken) {
    *taken = false;
    if (modifiers & vlSelVertical) return 0;
    int32_t lowest = 0, highest = 0;
    vlGetSelection(doc->self, &lowest, &highest);
    int32_t index = vlLinkIndexAt(list, lowest);
    if (index < 0) return 0;
    vlLinkInfo copy;
    vlGetMemoryRecord(list, index, &copy);
    vlLinkProc proc = vlGetLinkProc(&copy);
    if (proc == nullptr) return 0;
    *taken = true;
    // Verb 2 wins over the double-click modifier; any other verb counts as a press.
    int16_t action = verb == 2 ? vlLinkMouseUp : (modifiers & vlSelWords) ? vlLinkDoubleDown : vlLinkMouseDown;
    // The name is lent for the call: nothing is duplicated for the procedure.
    vlLinkTextScope name(&copy);
    return proc(doc, &copy, action, modifiers, copy.begin, name.get());
}

int32_t vlLineStartOffset(vlDoc* doc, int32_t offset) {
    int32_t begin = 0;
    // Passing -1 gives the insertion offset's line; stale lines may be rebuilt here.
    vlFindLineBounds(doc->self, offset, &begin, nullptr);
    return begin;
}
