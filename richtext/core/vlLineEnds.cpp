/*
 * Rewrites the text in place; kept never passes i, so no unread byte is overwritten.
 */
#include "richtext/core/vlLineEnds.h"

int32_t vlLineEndsToParagraphEnds(uint8_t* text, int32_t length, uint8_t parEnd) {
    int32_t kept = 0;
    vlLineEndReader lineEnds;
    for (int32_t i = 0; i < length; ++i) {
        uint8_t c = text[i];
        if (lineEnds.take(c, parEnd)) text[kept++] = c;
    }
    return kept;
}
