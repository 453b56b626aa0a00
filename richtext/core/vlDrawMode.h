// Draw modes: how an operation that may change what is shown redraws it.
// Every operation that may draw takes one; 0 draws nothing.
#pragma once

#include <cstdint>

enum vlDrawMode : int16_t {
    vlDrawNone = 0,
    vlDrawTyping = 1,     // drawn as vlDrawDirect
    vlDrawDirect = 2,     // lines straight to the device, gaps erased, selection restored
    vlDrawPlain = 3,      // lines straight to the device, nothing erased, selection untouched
    vlDrawPlainHook = 4,  // as 3; the drawing hook sees 4
    vlDrawOffscreen = 5,  // every line through an offscreen band, gaps erased, selection restored
    vlDrawOffscreenPlain = 6,
    vlDrawOffscreenPlain7 = 7,
    vlDrawBracketed = 8,  // 8, 9, 10: drawn as 2, 3, 4 inside the offscreen hook's bracket
    vlDrawBracketedPlain = 9,
    vlDrawBracketedHook = 10,
    vlDrawPagesOnly = -32,  // page decorations only: each visible page's area is erased
};

// The typing mode redraws only the characters just typed; a change that moved
// more than those is redrawn offscreen instead.  Other modes stay as they are.
constexpr vlDrawMode vlFullRedrawMode(vlDrawMode mode) {
    return mode == vlDrawTyping ? vlDrawOffscreen : mode;
}
