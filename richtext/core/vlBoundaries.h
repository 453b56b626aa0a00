// Paragraph boundaries: the default paragraph-bounds hook and the test of a
// paragraph-end character.
#pragma once

#include <cstdint>

#include "richtext/core/vlDoc.h"

// General hook 21.  With a pair: the paragraph around pair->begin (clamped to
// the text) becomes the pair; true when it starts there.  Without: whether
// the insertion point stands at a paragraph start.
int32_t vlDefaultParBoundsProc(vlDoc* doc, vlSelectPair* pair);
// Whether the character before offsetAfter is a paragraph end: the
// paragraph-end character in a style that is neither hidden nor made of unit
// characters.
bool vlIsParagraphEndAt(vlDoc* doc, int32_t offsetAfter);
// The paragraph around the offset, through the document's hook.
void vlFindParBounds(vlDocRef doc, int32_t offset, int32_t* begin, int32_t* end);
