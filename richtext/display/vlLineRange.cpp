/*
 * Maps a character position to the line around it. A text line may consist of several segment
 * records, so lookup first finds the record holding the position, then widens to the whole line by
 * the first and last flags. Record positions count from the block's start; only vlFindLineBounds
 * works with document offsets.
 */
#include "richtext/display/vlLineRange.h"

#include "richtext/core/vlText.h"
#include "richtext/display/vlDevice.h"
#include "richtext/display/vlTextBlock.h"

namespace {

bool isEnd(const vlLineRecord& r) { return r.flags == vlLineEndMarker; }

}  // namespace

// Records must ascend by start. With none at or before the position the result is 0, even for an
// empty list, which vlLineRangeOf then rejects.
int32_t vlLineIndexAt(const vlLineRecord* lines, int32_t count, int32_t position) {
    int32_t found = 0;
    for (int32_t i = 0; i < count && !isEnd(lines[i]); ++i) {
        if (lines[i].start > position) break;
        found = i;
    }
    return found;
}

int32_t vlLineRangeOf(const vlLineRecord* lines, int32_t count, int32_t blockLength, int32_t* index, int32_t* begin,
                      int32_t* end) {
    int32_t i = *index;
    if (count <= 0 || i < 0 || i >= count || isEnd(lines[i])) {
        if (begin) *begin = 0;
        if (end) *end = 0;
        return 0;
    }
    int32_t first = i;
    while (first > 0 && !(lines[first].flags & vlLineFirst)) --first;
    int32_t last = i;
    // Also stops before a record that opens another line, should the last flag be absent.
    while (!(lines[last].flags & vlLineLast) && last + 1 < count && !isEnd(lines[last + 1]) &&
           !(lines[last + 1].flags & vlLineFirst))
        ++last;
    *index = first;
    if (begin) *begin = lines[first].start;
    // Starts 0, 10, 25 in a block of 40, one record per line: index 1 gives 10 to 25, index 2
    // gives 25 to 40.
    if (end) *end = last + 1 < count && !isEnd(lines[last + 1]) ? lines[last + 1].start : blockLength;
    return last - first + 1;
}

int32_t vlGetLineRange(vlDoc*, const vlTextBlock* block, int32_t* index, int32_t* begin, int32_t* end) {
    vlUsing<vlLineRecord> lines(block->lines);
    return vlLineRangeOf(lines.get(), lines.count(), block->end - block->begin, index, begin, end);
}

void vlFindLineBounds(vlDocRef ref, int32_t offset, int32_t* begin, int32_t* end) {
    vlUsing<vlDoc> doc(ref);
    vlDeviceStateScope state(doc.get());
    int32_t at = vlResolveOffset(doc.get(), offset);
    vlTextBlock block;
    {
        vlTextBlock* b = vlFindTextBlock(doc.get(), at, nullptr, {.rebuild = true, .load = true});
        // Copied because b points into the block list, whose use ends on the next line.
        block = *b;
        vlUnuseMemory(doc->blocks);
    }
    int32_t b = 0, e = 0;
    {
        vlUsing<vlLineRecord> lines(block.lines);
        int32_t index = vlLineIndexAt(lines.get(), lines.count(), at - block.begin);
        vlLineRangeOf(lines.get(), lines.count(), block.end - block.begin, &index, &b, &e);
    }
    if (begin) *begin = block.begin + b;
    if (end) *end = block.begin + e;
}
