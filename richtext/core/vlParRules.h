// Default hooks of the paragraph layout rules: the record notifications that
// do nothing and the insertion-style rule.
#pragma once

#include <cstdint>

#include "richtext/core/vlDoc.h"

void vlDefaultParCreateProc(vlDoc* source, vlDoc* doc, int16_t verb, vlMemRef list, vlParInfo* par);
void vlDefaultParDisposeProc(vlDoc* doc, int16_t verb, vlMemRef list, vlParInfo* par);
void vlDefaultParSpareProc(vlDoc* doc, vlParInfo* old, vlParInfo* changed);
void vlDefaultStyleSpareProc(vlDoc* doc, vlStyleInfo* old, vlStyleInfo* changed, vlStyleInfo* mask);
void vlDefaultStyleTextCopyProc(vlDoc* doc, intptr_t verb, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t,
                                intptr_t);
void vlDefaultStyleTextDeleteProc(vlDoc* doc, intptr_t verb, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t);
void vlDefaultStyleTextDisposeProc(vlDoc* doc, vlStyleInfo* style, const vlSelectPair* range, const uint8_t* text,
                                   intptr_t, intptr_t, intptr_t);
// Typing never continues hidden text while hidden text is skipped: clears
// the hidden word and returns 1 then, else 0.
int32_t vlDefaultInsertStyleProc(vlDoc* doc, vlStyleInfo* style, int32_t offset);
