// Line ends of plain text taken from elsewhere.  Other programs end a line
// with LF, CR LF or CR; in a document each of them is one paragraph end
// (in a document LF alone is a line break inside a paragraph).
#pragma once

#include <cstdint>

// Turns every LF, CR LF and CR of the text into one parEnd byte, in place;
// returns the text's new length (CR LF pairs become one byte).
int32_t vlLineEndsToParagraphEnds(uint8_t* text, int32_t length, uint8_t parEnd);

// The same rule for a text read byte by byte, in pieces that may part a
// CR LF pair.
class vlLineEndReader {
public:
    // The byte as the text keeps it, a line end made lineEnd; false for the
    // LF of a CR LF pair, which is no byte of the text.
    bool take(uint8_t& c, uint8_t lineEnd) {
        const bool afterCr = afterCr_;
        afterCr_ = c == '\r';
        if (c == '\n' && afterCr) return false;
        if (c == '\r' || c == '\n') c = lineEnd;
        return true;
    }

private:
    bool afterCr_ = false;
};
