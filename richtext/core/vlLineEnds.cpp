#include "richtext/core/vlLineEnds.h"

int32_t vlLineEndsToParagraphEnds(uint8_t* text, int32_t length, uint8_t parEnd) {
    int32_t kept = 0;
    for (int32_t i = 0; i < length; ++i) {
        const uint8_t c = text[i];
        if (c == '\r' || c == '\n') {
            text[kept++] = parEnd;
            if (c == '\r' && i + 1 < length && text[i + 1] == '\n') ++i;
        } else {
            text[kept++] = c;
        }
    }
    return kept;
}
