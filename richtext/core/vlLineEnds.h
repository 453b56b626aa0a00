// Line ends of plain text taken from elsewhere.  Other programs end a line
// with LF, CR LF or CR; in a document each of them is one paragraph end
// (in a document LF alone is a line break inside a paragraph).
#pragma once

#include <cstdint>

// Turns every LF, CR LF and CR of the text into one parEnd byte, in place;
// returns the text's new length (CR LF pairs become one byte).
int32_t vlLineEndsToParagraphEnds(uint8_t* text, int32_t length, uint8_t parEnd);
