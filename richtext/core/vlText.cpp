/*
 * Turns a document offset into a block, makes sure that block has its bytes, and reads bytes or a
 * character class from it. The reading functions find the block, load it, and only then look at
 * its text, because a block may have no text until the load hook has run. Offsets count from the
 * start of the document and become positions in a block by subtracting its begin.
 */
#include "richtext/core/vlText.h"

#include <algorithm>

int32_t vlFindBlockIndex(vlDoc* doc, int32_t offset) {
    vlUsing<vlTextBlock> blocks(doc->blocks);
    const int32_t n = blocks.count();
    // The blocks follow one another, so their ends never fall: the first
    // that ends past the offset is found by halving, whatever the length.
    const vlTextBlock* first = blocks.get();
    const vlTextBlock* found =
        std::partition_point(first, first + n, [offset](const vlTextBlock& b) { return b.end <= offset; });
    if (found != first + n) return int32_t(found - first);
    // An offset at the text length lies past the end of the last block, which then answers for it;
    // with no blocks the result is 0, which vlLoadBlock refuses.
    return n > 0 ? n - 1 : 0;
}

bool vlLoadBlock(vlDoc* doc, int32_t index) {
    vlUsing<vlTextBlock> blocks(doc->blocks);
    if (index < 0 || index >= blocks.count()) return false;
    if (!blocks[index].text && vlGetHook<vlGhLoadBlock>(doc)) vlCallHook<vlGhLoadBlock>(doc, &blocks[index]);
    return blocks[index].text != nullptr;
}

int32_t vlCopyTextBytes(vlDoc* doc, int32_t offset, int32_t count, uint8_t* out) {
    int32_t copied = 0;
    while (count > 0 && offset >= 0 && offset < doc->textSize) {
        int32_t i = vlFindBlockIndex(doc, offset);
        if (!vlLoadBlock(doc, i)) break;
        vlUsing<vlTextBlock> blocks(doc->blocks);
        const vlTextBlock& b = blocks[i];
        int32_t have = vlGetMemoryCount(b.text);
        int32_t at = offset - b.begin;
        if (at < 0 || at >= have) break;
        // With 10 bytes in the block, position 7 and 5 bytes wanted, 3 are taken here and the next
        // round gets the other 2 from the next block.
        int32_t take = have - at < count ? have - at : count;
        vlUsing<uint8_t> text(b.text);
        for (int32_t k = 0; k < take; ++k) out[copied + k] = text[at + k];
        copied += take;
        offset += take;
        count -= take;
    }
    return copied;
}

int32_t vlByteAt(vlDoc* doc, int32_t offset) {
    uint8_t c;
    return vlCopyTextBytes(doc, offset, 1, &c) == 1 ? c : -1;
}

uint32_t vlCharClassAt(vlDoc* doc, int32_t offset, uint32_t mask) {
    if (offset < 0 || offset >= doc->textSize) return 0;
    int32_t i = vlFindBlockIndex(doc, offset);
    if (!vlLoadBlock(doc, i)) return 0;
    vlUsing<vlTextBlock> blocks(doc->blocks);
    const vlTextBlock& b = blocks[i];
    vlUsing<uint8_t> text(b.text);
    int32_t length = text.count();
    int32_t at = offset - b.begin;
    if (at < 0 || at >= length) return 0;
    vlWalkScope scope(doc, offset, false);
    vlStyleWalk& walk = scope.walk;
    return vlCallHook<vlShCharClass>(walk.style, doc, &walk, text.get(), b.begin, 0, length, at, mask);
}

int32_t vlInsertionOffset(vlDoc* doc) {
    vlUsing<vlSelectPoint> points(doc->selection);
    return points.count() > 0 ? points[0].offset : 0;
}

int32_t vlGetInsertOffset(vlDocRef ref) {
    vlUsing<vlDoc> doc(ref);
    return vlInsertionOffset(doc.get());
}

int32_t vlResolveOffset(vlDoc* doc, int32_t offset) {
    if (offset == -1) offset = vlInsertionOffset(doc);
    if (offset < 0) return 0;
    return offset > doc->textSize ? doc->textSize : offset;
}
