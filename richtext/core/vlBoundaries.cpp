#include "richtext/core/vlBoundaries.h"

#include "richtext/core/vlText.h"

bool vlIsParagraphEndAt(vlDoc* doc, int32_t offsetAfter) {
    int32_t at = offsetAfter - 1;
    if (at < 0 || at >= doc->textSize || vlByteAt(doc, at) != doc->globals->codes.parEnd) return false;
    vlStyleInfo* style = vlUseStyleAtOffset(doc, at);
    bool accepted = !(style->classFlags & 0x100) && style->attr[vlWordHidden] == 0;
    vlUnuseMemory(doc->styles);
    return accepted;
}

// Nearest accepted paragraph end before `from` (searching down), or at or
// after it (searching up); returns the offset after it, or -1.
static int32_t scanForParEnd(vlDoc* doc, int32_t from, bool down) {
    uint8_t parEnd = uint8_t(doc->globals->codes.parEnd);
    int32_t blockCount = vlGetMemoryCount(doc->blocks);
    int32_t i = vlFindBlockIndex(doc, down ? (from > 0 ? from - 1 : 0) : from);
    for (; i >= 0 && i < blockCount; i += down ? -1 : 1) {
        if (!vlLoadBlock(doc, i)) continue;
        vlTextBlock block;
        vlGetMemoryRecord(doc->blocks, i, &block);
        vlUsing<uint8_t> text(block.text);
        int32_t length = text.count();
        if (down) {
            int32_t k = (from - 1) - block.begin;
            if (k >= length) k = length - 1;
            for (; k >= 0; --k)
                if (text[k] == parEnd && vlIsParagraphEndAt(doc, block.begin + k + 1)) return block.begin + k + 1;
        } else {
            int32_t k = from - block.begin;
            if (k < 0) k = 0;
            for (; k < length; ++k)
                if (text[k] == parEnd && vlIsParagraphEndAt(doc, block.begin + k + 1)) return block.begin + k + 1;
        }
    }
    return -1;
}

int32_t vlDefaultParBoundsProc(vlDoc* doc, vlSelectPair* pair) {
    if (!pair) {
        int32_t offset;
        {
            vlUsing<vlSelectPoint> points(doc->selection);
            offset = points.count() > 0 ? points[0].offset : 0;
        }
        if (offset <= 0) return 1;
        return vlIsParagraphEndAt(doc, offset) ? 1 : 0;
    }
    int32_t o = pair->begin;
    if (o < 0) o = 0;
    if (o > doc->textSize) o = doc->textSize;
    int32_t start = o > 0 ? scanForParEnd(doc, o, true) : 0;
    if (start < 0) start = 0;
    int32_t end = o < doc->textSize ? scanForParEnd(doc, o, false) : doc->textSize;
    if (end < 0) end = doc->textSize;
    pair->begin = start;
    pair->end = end;
    return start == o ? 1 : 0;
}

void vlFindParBounds(vlDocRef ref, int32_t offset, int32_t* begin, int32_t* end) {
    vlUsing<vlDoc> doc(ref);
    vlSelectPair pair{offset, offset};
    vlCallHook<vlGhParBounds>(doc.get(), &pair);
    if (begin) *begin = pair.begin;
    if (end) *end = pair.end;
}
