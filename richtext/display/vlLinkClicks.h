// Hyperlinks on the screen: the link under a window point, the offer of a
// click to the link under the selection, and the redraw of a link's text
// from the start of its line.
#pragma once

#include <cstdint>

#include "richtext/core/vlLinks.h"

// The begin of the link of the kind under the window point, -1 when the
// point's offset lies in no link.
int32_t vlFindLinkAtPoint(vlDocRef doc, vlLinkKind kind, vlPoint windowPoint);
int32_t vlFindSourceLinkAtPoint(vlDocRef doc, vlPoint windowPoint);
int32_t vlFindTargetLinkAtPoint(vlDocRef doc, vlPoint windowPoint);

// Offers a mouse verb (0 down, 2 up) to the link of the list that holds the
// lowest selected offset: its procedure gets a copy of the link, verb 2 on
// mouse up, else 1 with the double-click modifier, else 0, and the link's
// name.  Nothing for keyboard vertical moves.  Whether a link took the click
// (through *taken) and the procedure's result.
int32_t vlClickLink(vlDoc* doc, int16_t verb, uint16_t modifiers, vlMemRef list, bool* taken);

// The offset of the start of the displayed line that holds the offset.
int32_t vlLineStartOffset(vlDoc* doc, int32_t offset);
