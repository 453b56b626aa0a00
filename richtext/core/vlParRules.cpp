/*
 * Supplies the fallback hooks for paragraph and style events. The notification hooks have empty
 * bodies, so calling one changes nothing; vlDefaultInsertStyleProc edits the given style in place.
 */
#include "richtext/core/vlParRules.h"

void vlDefaultParCreateProc(vlDoc*, vlDoc*, int16_t, vlMemRef, vlParInfo*) {}
void vlDefaultParDisposeProc(vlDoc*, int16_t, vlMemRef, vlParInfo*) {}
void vlDefaultParSpareProc(vlDoc*, vlParInfo*, vlParInfo*) {}
void vlDefaultStyleSpareProc(vlDoc*, vlStyleInfo*, vlStyleInfo*, vlStyleInfo*) {}
void vlDefaultStyleTextCopyProc(vlDoc*, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t) {}
void vlDefaultStyleTextDeleteProc(vlDoc*, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t) {}
void vlDefaultStyleTextDisposeProc(vlDoc*, vlStyleInfo*, const vlSelectPair*, const uint8_t*, intptr_t, intptr_t, intptr_t) {}

int32_t vlDefaultInsertStyleProc(vlDoc* doc, vlStyleInfo* style, int32_t) {
    // Both conditions must hold; otherwise the style is left unchanged and the result is 0.
    if ((doc->attributes & vlAttrSkipHidden) && style->attr[vlWordHidden] != 0) {
        style->attr[vlWordHidden] = 0;
        return 1;
    }
    return 0;
}
