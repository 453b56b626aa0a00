/*
 * Marks the double-byte characters that may not begin or end a line, and handles lines that mix
 * left-to-right and right-to-left segments. The direction code works on a block's line records, an
 * array closed by an end marker, in which flags bound each line and one bit gives each segment's
 * direction. Counting a run of equal direction and measuring its extent are the two steps under
 * reordering, mirroring, second caret positions and highlights. Segment starts are relative to the
 * block, while points and selections hold text offsets, so the two are converted by adding or
 * subtracting the block's begin.
 */
#include "richtext/display/vlBreakRules.h"

#include <utility>

#include "richtext/core/vlGeometry.h"
#include "richtext/core/vlText.h"
#include "richtext/display/vlDevice.h"
#include "richtext/display/vlShape.h"
#include "richtext/display/vlTableLayout.h"

namespace {

// The lists hold codes in the font's own encoding; single bytes as themselves.
// 81 codes
const uint16_t kShiftJisNoBegin[] = {0x21, 0x25, 0x29, 0x2C, 0x2E, 0x3F, 0x5D, 0x7D, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA7, 0xA9, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF, 0xB0, 0xDE, 0xDF, 0x8141, 0x8142, 0x8143, 0x8144, 0x8145, 0x8146, 0x8147, 0x8148, 0x8149, 0x814A, 0x814B, 0x8152, 0x8153, 0x8154, 0x8155, 0x8158, 0x815B, 0x8166, 0x8168, 0x816A, 0x816C, 0x816E, 0x8170, 0x8172, 0x8174, 0x8176, 0x8178, 0x817A, 0x818B, 0x818C, 0x818D, 0x818E, 0x8191, 0x8193, 0x81F1, 0x829F, 0x82A1, 0x82A3, 0x82A5, 0x82A7, 0x82C1, 0x82E1, 0x82E3, 0x82E5, 0x82EC, 0x8340, 0x8342, 0x8344, 0x8346, 0x8348, 0x8362, 0x8383, 0x8385, 0x8387, 0x838E, 0x8395, 0x8396, 0};
// 20 codes
const uint16_t kShiftJisNoEnd[] = {0x24, 0x28, 0x5B, 0x5C, 0x7B, 0xA2, 0x8165, 0x8167, 0x8169, 0x816B, 0x816D, 0x816F, 0x8171, 0x8173, 0x8175, 0x8177, 0x8179, 0x818F, 0x8190, 0x8192, 0};
// 35 codes
const uint16_t kHangulNoBegin[] = {0x21, 0x25, 0x29, 0x2C, 0x2E, 0x3A, 0x3B, 0x3F, 0x5D, 0x7D, 0xA1A2, 0xA1AF, 0xA1B1, 0xA1B3, 0xA1B5, 0xA1B7, 0xA1B9, 0xA1BB, 0xA1BD, 0xA1C6, 0xA1C7, 0xA1C8, 0xA1C9, 0xA1CB, 0xA3A1, 0xA3A5, 0xA3A9, 0xA3AC, 0xA3AE, 0xA3BA, 0xA3BB, 0xA3BF, 0xA3DC, 0xA3DD, 0xA3FD, 0};
// 17 codes
const uint16_t kHangulNoEnd[] = {0x28, 0x5B, 0x5C, 0x7B, 0xA1AE, 0xA1B0, 0xA1B2, 0xA1B4, 0xA1B6, 0xA1B8, 0xA1BA, 0xA1BC, 0xA3A4, 0xA3A8, 0xA3DB, 0xA3DC, 0xA3FB, 0};
// 44 codes
const uint16_t kGbNoBegin[] = {0x21, 0x29, 0x2C, 0x2E, 0x3A, 0x3B, 0x3F, 0x5D, 0x7D, 0xA1A2, 0xA1A3, 0xA1A4, 0xA1A5, 0xA1A6, 0xA1A7, 0xA1A8, 0xA1A9, 0xA1AA, 0xA1AB, 0xA1AC, 0xA1AD, 0xA1AF, 0xA1B1, 0xA1B3, 0xA1B5, 0xA1B7, 0xA1B9, 0xA1BB, 0xA1BD, 0xA1BF, 0xA1C3, 0xA3A1, 0xA3A2, 0xA3A7, 0xA3A9, 0xA3AC, 0xA3AE, 0xA3BA, 0xA3BB, 0xA3BF, 0xA3DD, 0xA3E0, 0xA3FC, 0xA3FD, 0};
// 26 codes
const uint16_t kGbNoEnd[] = {0x28, 0x5B, 0x7B, 0xA1AE, 0xA1B0, 0xA1B2, 0xA1B4, 0xA1B6, 0xA1B8, 0xA1BA, 0xA1BC, 0xA1BE, 0xA3A8, 0xA3AE, 0xA3B0, 0xA3B1, 0xA3B2, 0xA3B3, 0xA3B4, 0xA3B5, 0xA3B6, 0xA3B7, 0xA3B8, 0xA3B9, 0xA3DB, 0xA3FB, 0};
// 60 codes
const uint16_t kBig5NoBegin[] = {0x21, 0x29, 0x2C, 0x2E, 0x3A, 0x3B, 0x3F, 0x5D, 0x7D, 0xA141, 0xA142, 0xA143, 0xA144, 0xA145, 0xA146, 0xA147, 0xA148, 0xA149, 0xA14A, 0xA14B, 0xA14C, 0xA14D, 0xA14E, 0xA14F, 0xA150, 0xA151, 0xA152, 0xA153, 0xA154, 0xA155, 0xA156, 0xA157, 0xA158, 0xA159, 0xA15A, 0xA15B, 0xA15C, 0xA15E, 0xA160, 0xA162, 0xA164, 0xA166, 0xA168, 0xA16A, 0xA16C, 0xA16E, 0xA170, 0xA172, 0xA174, 0xA176, 0xA178, 0xA17A, 0xA17C, 0xA17E, 0xA1A2, 0xA1A4, 0xA1A6, 0xA1A8, 0xA1AA, 0xA1AC, 0};
// 26 codes
const uint16_t kBig5NoEnd[] = {0x28, 0x5B, 0x7B, 0xA15D, 0xA15F, 0xA161, 0xA163, 0xA165, 0xA167, 0xA169, 0xA16B, 0xA16D, 0xA16F, 0xA171, 0xA173, 0xA175, 0xA177, 0xA179, 0xA17B, 0xA17D, 0xA1A1, 0xA1A3, 0xA1A5, 0xA1A7, 0xA1A9, 0xA1AB, 0};

constexpr uint16_t kRtl = vlLineRightToLeft;

bool rtl(const vlLineRecord& r) { return (r.flags & kRtl) != 0; }
// Compares the whole flags word, not a bit: the marker is a record of its own after the last
// segment, which is why the loops here may look one record ahead.
bool isEnd(const vlLineRecord& r) { return r.flags == vlLineEndMarker; }

// First and last segment of the line holding record i.
void lineOf(const vlLineRecord* lines, int32_t i, int32_t* first, int32_t* last) {
    // Record i must be a segment, not the end marker, because the forward search reads the record
    // after it. A line begins at a vlLineFirst flag or at record 0, and ends at a vlLineLast flag,
    // before the end marker or before the next vlLineFirst.
    int32_t f = i;
    while (f > 0 && !(lines[f].flags & vlLineFirst)) --f;
    int32_t l = i;
    while (!(lines[l].flags & vlLineLast) && !isEnd(lines[l + 1]) && !(lines[l + 1].flags & vlLineFirst)) ++l;
    *first = f;
    *last = l;
}

// Where segment i ends in the block.
int32_t segmentEnd(const vlLineRecord* lines, int32_t i, int32_t blockLength) {
    // The last segment has no successor whose start would bound it, so the block's length does.
    return isEnd(lines[i + 1]) ? blockLength : lines[i + 1].start;
}

// Extent of the run that ends at record i (found backwards) or starts there.
void runEndingAt(const vlLineRecord* lines, int32_t i, int32_t* left, int32_t* right) {
    // The backward count includes record i itself, so it is at least 1 and the run begins at i - n
    // + 1.
    int32_t n = vlCountDirRun(&lines[i], 0, true);
    vlRunExtent(&lines[i - n + 1], n, left, right);
}
void runStartingAt(const vlLineRecord* lines, int32_t i, int32_t* left, int32_t* right) {
    vlRunExtent(&lines[i], vlCountDirRun(&lines[i], 0, false), left, right);
}

int32_t directionAt(vlDoc* doc, int32_t offset) {
    vlParInfo* par = vlUseParAtOffset(doc, offset);
    // The direction is read while the paragraph array is still in use; par is not touched after
    // the release below.
    int32_t d = vlParDirection(doc->globals, par);
    vlUnuseMemory(doc->pars);
    return d;
}

}  // namespace

// Zero ends the list, so a code of 0 is never found.
bool vlFindCode16(const uint16_t* list, uint16_t code) {
    for (; *list != 0; ++list)
        if (*list == code) return true;
    return false;
}

const uint16_t* vlKinsokuList(int32_t charSet, bool noBegin) {
    switch (charSet) {
    case 128: return noBegin ? kShiftJisNoBegin : kShiftJisNoEnd;
    case 129: return noBegin ? kHangulNoBegin : kHangulNoEnd;
    case 134: return noBegin ? kGbNoBegin : kGbNoEnd;
    case 136: return noBegin ? kBig5NoBegin : kBig5NoEnd;
    // Null tells the caller that the character set has no such rules, and the class bits then pass
    // unchanged.
    default: return nullptr;
    }
}

uint32_t vlDefaultKinsokuProc(vlDoc*, const uint8_t* ch, int32_t bytesPerChar, const vlStyleInfo*,
                              const vlFontInfo* font, uint32_t cls) {
    if (!ch || !font) return cls;
    int32_t charSet = font->charSet & 0xFFF;
    const uint16_t* noBegin = vlKinsokuList(charSet, true);
    if (!noBegin) return cls;
    // The tables hold double-byte codes with the first byte high: the bytes 0x81 0x41 give 0x8141,
    // which in character set 128 is on the no-begin list and adds 0x20000. A single byte is looked
    // up as itself.
    uint16_t code = bytesPerChar == 2 ? uint16_t((ch[0] << 8) | ch[1]) : ch[0];
    // The no-begin list is asked first and ends the search, so a code on both lists, such as 0xA2
    // in set 128, gets only the no-begin bit.
    if (vlFindCode16(noBegin, code)) return cls | vlClsMayNotBegin;
    if (vlFindCode16(vlKinsokuList(charSet, false), code)) return cls | vlClsMayNotEnd;
    return cls;
}

// --- Direction -----------------------------------------------------------------------

int32_t vlParDirection(const vlGlobals*, const vlParInfo* par) {
    // A null paragraph counts as direction 0 and so follows the system.
    int16_t d = par ? vlParDirectionWord(par) : 0;
    if (d == 0) return vlSystemTextDirection() < 0 ? -1 : 1;
    return d < 0 ? -1 : 1;
}

bool vlCheckSystemDirection(vlDoc* doc) {
    int32_t system = vlSystemTextDirection() < 0 ? -1 : 1;
    // Any stored value but -1 counts as left to right, so a document still holding 0 reports no
    // change on a left-to-right system.
    int32_t current = doc->textDirection == -1 ? -1 : 1;
    if (system == current) return false;
    // Stored before the marking, so that the next call finds both directions equal and returns
    // false until the system changes again.
    doc->textDirection = system;
    {
        vlUsing<vlTextBlock> blocks(doc->blocks);
        for (int32_t i = 0; i < blocks.count(); ++i) blocks[i].flags |= vlBlockBounds;
    }
    {
        vlUsing<vlSelectPoint> points(doc->selection);
        // Caret positions were worked out for the old direction, so each selection point is
        // flagged for recomputing along with the blocks.
        for (int32_t i = 0; i < points.count(); ++i) points[i].flags |= vlPointRecompute;
    }
    doc->caretPoint = vlPoint{0, 0};
    return true;
}

int32_t vlCountDirRun(const vlLineRecord* record, int32_t limit, bool backward) {
    // The record's own direction defines the run. A backward count is therefore at least 1, and a
    // forward count is 0 only on the end marker.
    const uint16_t bit = record->flags & kRtl;
    int32_t n = 0;
    if (backward) {
        // No index bounds this walk: it stops at a change of direction, the limit or a vlLineFirst
        // flag, so the records before must offer one of these. From the middle of a run of three,
        // backward and forward both count 2.
        for (const vlLineRecord* r = record;; --r) {
            if ((r->flags & kRtl) != bit) break;
            ++n;
            if ((r->flags & vlLineFirst) || (limit > 0 && n >= limit)) break;
        }
    } else {
        for (const vlLineRecord* r = record; !isEnd(*r); ++r) {
            if ((r->flags & kRtl) != bit) break;
            ++n;
            if ((r->flags & vlLineLast) || (limit > 0 && n >= limit)) break;
            // A line may also end without vlLineLast, when the next record opens a new line; the
            // run must not cross into it.
            if (r[1].flags & vlLineFirst) break;
        }
    }
    return n;
}

bool vlLineHasRtl(const vlLineRecord* first, int32_t limit) {
    for (int32_t i = 0; (limit <= 0 || i < limit) && !isEnd(first[i]); ++i) {
        if (rtl(first[i])) return true;
        if (first[i].flags & vlLineLast) break;
        if (first[i + 1].flags & vlLineFirst) break;
    }
    return false;
}

void vlRunExtent(const vlLineRecord* first, int32_t runLength, int32_t* left, int32_t* right) {
    int32_t l = first->rect.left, r = first->rect.right;
    // A length of 0 or less measures the whole line, whose runs may lie in any order, so every
    // segment up to the line's end is compared.
    if (runLength <= 0) {
        for (int32_t i = 0; !isEnd(first[i]); ++i) {
            if (first[i].rect.left < l) l = first[i].rect.left;
            if (first[i].rect.right > r) r = first[i].rect.right;
            if ((first[i].flags & vlLineLast) || (first[i + 1].flags & vlLineFirst)) break;
        }
    } else {
        // Within one run the segments lie side by side in text order or its reverse, so the
        // outermost edges belong to the first and last of them.
        const vlLineRecord& last = first[runLength - 1];
        if (last.rect.left < l) l = last.rect.left;
        if (last.rect.right > r) r = last.rect.right;
    }
    if (left) *left = l;
    if (right) *right = r;
}

// Expects segments still laid out left to right in text order, since the first one's left edge is
// taken as the run's. A second call on the same records would start from the wrong edge and move
// the run.
void vlReverseRtlRuns(vlLineRecord* first, int32_t count, const vlParInfo*) {
    int32_t i = 0;
    while (i < count) {
        int32_t n = vlCountDirRun(&first[i], count - i, false);
        // An end marker inside the count gives a run of 0; stepping by 1 keeps the loop moving.
        if (n <= 0) n = 1;
        if (rtl(first[i]) && n > 1) {
            int32_t x = first[i].rect.left;
            // Places the segments from the last in text order to the first. Widths 10, 20 and 30
            // from x = 100 become 150 to 160, 130 to 150 and 100 to 130.
            for (int32_t k = i + n - 1; k >= i; --k) {
                int32_t width = first[k].rect.right - first[k].rect.left;
                first[k].rect.left = x;
                first[k].rect.right = x + width;
                x += width;
            }
        }
        i += n;
    }
}

void vlMirrorRectH(const vlRect* area, vlRect* rect) {
    // Both edges are worked out before either is written, as each new edge comes from the opposite
    // old one. In an area from 0 to 100, a rectangle from 10 to 30 moves to 70 to 90.
    int32_t left = area->left + area->right - rect->right;
    int32_t right = area->left + area->right - rect->left;
    rect->left = left;
    rect->right = right;
}

int32_t vlMirrorRunShift(const vlRect* area, const vlLineRecord* record) {
    // Goes back to the run's first segment before measuring, so each record of a run yields the
    // same shift. A run from 10 to 40 in an area from 0 to 100 shifts by 100 - 40 - 10 = 50, to 60
    // to 90.
    int32_t back = vlCountDirRun(record, 0, true);
    const vlLineRecord* start = record - (back - 1);
    int32_t left, right;
    vlRunExtent(start, vlCountDirRun(start, 0, false), &left, &right);
    return area->left + area->right - right - left;
}

void vlMirrorLineRuns(vlDoc*, const vlRect* area, vlLineRecord* first, int32_t count) {
    int32_t i = 0;
    while (i < count) {
        int32_t n = vlCountDirRun(&first[i], count - i, false);
        if (n <= 0) n = 1;
        int32_t left, right;
        vlRunExtent(&first[i], n, &left, &right);
        // One shift serves the whole run and is taken before any segment moves. The order of the
        // runs across the area is reversed while the order inside each stays; a second call with
        // the same area puts them back.
        int32_t shift = area->left + area->right - right - left;
        for (int32_t k = i; k < i + n; ++k) vlOffsetRect(&first[k].rect, shift, 0);
        i += n;
    }
}

// --- Carets and highlights ------------------------------------------------------------------

void vlSetPointDirPos(vlDoc* doc, const vlTextBlock* block, vlSelectPoint* point) {
    // Both positions start out equal and stay so unless the point sits where the direction
    // changes. They are measured from the left edge of the point's segment.
    point->rememberedH = point->caretH;
    if (doc->textSize == 0 || !block->lines) return;
    const bool parRtl = directionAt(doc, point->offset) < 0;
    const uint16_t dBit = parRtl ? kRtl : 0;
    vlUsing<vlLineRecord> lines(block->lines);
    int32_t count = lines.count();
    int32_t s = point->lineIndex;
    if (s < 0 || s >= count || isEnd(lines[s])) return;
    const vlLineRecord& seg = lines[s];
    const int32_t length = block->end - block->begin;
    const int32_t p = point->offset - block->begin;
    const int32_t segStart = seg.start;
    const int32_t segEnd = segmentEnd(lines.get(), s, length);
    const uint16_t own = seg.flags & kRtl;
    uint16_t far = own;
    // The start is tested first, so a point in an empty segment counts as being at its start. A
    // point inside a segment keeps far equal to own and leaves below.
    bool atStart = p == segStart, atEnd = !atStart && p == segEnd;
    if (atStart)
        far = (seg.flags & vlLineFirst) || p == 0 || s == 0 ? dBit : uint16_t(lines[s - 1].flags & kRtl);
    else if (atEnd)
        far = (seg.flags & vlLineLast) || isEnd(lines[s + 1]) || (lines[s + 1].flags & vlLineFirst)
                  ? dBit
                  : uint16_t(lines[s + 1].flags & kRtl);
    if (far == own) return;
    int32_t left, right;
    // The segment runs with the paragraph: caretH stays, and rememberedH goes to the edge of the
    // neighbouring run. At the line's edges far was set to dBit, which equals own here, so a
    // neighbour at s - 1 or s + 1 surely exists in the same line.
    if (own == dBit) {
        if (atStart) {
            runEndingAt(lines.get(), s - 1, &left, &right);
            point->rememberedH = (parRtl ? left : right) - seg.rect.left;
        } else {
            runStartingAt(lines.get(), s + 1, &left, &right);
            point->rememberedH = (parRtl ? right : left) - seg.rect.left;
        }
    } else {
        // The segment runs against the paragraph: rememberedH keeps the old caret position and
        // caretH moves to an edge of the segment's own run. With a lone right-to-left segment from
        // 40 to 70 in a left-to-right paragraph, caretH becomes 30 at its end and 0 at its start.
        if (atEnd) {
            runEndingAt(lines.get(), s, &left, &right);
            point->caretH = (parRtl ? left : right) - seg.rect.left;
        } else {
            runStartingAt(lines.get(), s, &left, &right);
            point->caretH = (parRtl ? right : left) - seg.rect.left;
        }
    }
}

bool vlClipHighlightRect(vlRect* rect, const vlRect* clip) {
    // Right-to-left selections may arrive with left beyond right, so the edges are ordered before
    // clipping. A rectangle wholly outside the clip ends up with no width and gives false.
    vlOrderPair(&rect->left, &rect->right);
    if (clip) {
        if (rect->left < clip->left) rect->left = clip->left;
        if (rect->right > clip->right) rect->right = clip->right;
    }
    return rect->right > rect->left;
}

namespace {

// The end of the first line of the block after this one, as a text offset;
// -1 when there is none.
int32_t nextBlockFirstLineEnd(vlDoc* doc, const vlTextBlock* block) {
    if (block->end >= doc->textSize) return -1;
    int32_t i = vlFindBlockIndex(doc, block->end);
    vlTextBlock next;
    vlGetMemoryRecord(doc->blocks, i, &next);
    // The block found must begin exactly where this one ends and must already have line records;
    // otherwise there is no usable next line.
    if (next.begin != block->end || !next.lines) return -1;
    vlUsing<vlLineRecord> lines(next.lines);
    int32_t first, last;
    lineOf(lines.get(), 0, &first, &last);
    return next.begin + segmentEnd(lines.get(), last, next.end - next.begin);
}

}  // namespace

bool vlRecordsShareLine(const vlTextBlock* block, int32_t a, int32_t b) {
    // Equal indexes are answered before any range check, so even an index outside the records
    // shares a line with itself.
    if (a == b) return true;
    if (!block->lines) return false;
    vlUsing<vlLineRecord> lines(block->lines);
    const int32_t count = lines.count();
    if (a < 0 || b < 0 || a >= count || b >= count || isEnd(lines[a]) || isEnd(lines[b])) return false;
    int32_t firstA, lastA, firstB, lastB;
    lineOf(lines.get(), a, &firstA, &lastA);
    lineOf(lines.get(), b, &firstB, &lastB);
    return firstA == firstB;
}

void vlAddLineHighlight(vlDoc* doc, const vlTextBlock* block, vlShape shape, const vlSelectPoint* start,
                        const vlSelectPoint* end, int32_t top, const vlRect* areaIn, int32_t offset) {
    if ((!start && !end) || !block->lines) return;
    vlUsing<vlLineRecord> lines(block->lines);
    const int32_t count = lines.count();
    const int32_t length = block->end - block->begin;
    int32_t anyIndex = start ? start->lineIndex : end->lineIndex;
    if (anyIndex < 0 || anyIndex >= count || isEnd(lines[anyIndex])) return;
    int32_t f, l;
    lineOf(lines.get(), anyIndex, &f, &l);
    int32_t lineLeft, lineRight;
    vlRunExtent(&lines[f], 0, &lineLeft, &lineRight);

    // Defaults cover the whole line; each point that is given replaces its own side. A caret h is
    // relative to its segment, hence the added left edge.
    int32_t s = f, e = l;
    int32_t sx = lines[f].rect.left, ex = lines[l].rect.right;
    int32_t startOff = block->begin + lines[f].start, endOff = block->begin + segmentEnd(lines.get(), l, length);
    if (start) {
        s = start->lineIndex;
        sx = lines[s].rect.left + start->caretH;
        startOff = start->offset;
    }
    if (end) {
        // An end index past the records or on the end marker falls back to the line's last
        // segment.
        e = end->lineIndex < count && !isEnd(lines[end->lineIndex]) ? end->lineIndex : l;
        ex = lines[e].rect.left + end->caretH;
        endOff = end->offset;
    }
    if (startOff == endOff) return;
    // From here on s is at or before e in record order, as the run counts below need; the x
    // positions go with their segments.
    if (s > e) {
        std::swap(s, e);
        std::swap(sx, ex);
    }
    vlRect area = *areaIn;
    // A point in a table cell keeps the highlight inside its row: from the
    // point's cell to the row's end.
    const bool inCell = ((start ? start->flags : end->flags) & vlPointInCell) != 0;
    const vlRect* clip = nullptr;
    if (inCell) {
        vlRect row;
        vlGetParagraphRect(doc, block->begin + lines[f].start, &row);
        // A row without width gives no clip and leaves the caller's area in force.
        if (row.right > row.left) {
            area = row;
            clip = &area;
        }
    }
    auto add = [&](int32_t left, int32_t right, int32_t bottom) {
        vlRect r{top, left, bottom, right};
        // Clipping also orders the edges, so callers may pass left and right in either order;
        // rectangles left without width or height are dropped.
        if (vlClipHighlightRect(&r, clip) && r.bottom > r.top) vlAddRectToShape(shape, &r);
    };
    const int32_t bottom = lines[l].rect.bottom;

    // Table rows and cells get one rectangle per segment, each down to that segment's own bottom,
    // instead of the run logic further on.
    if ((block->flags & vlBlockTableRows) || inCell) {
        for (int32_t k = s; k <= e; ++k) {
            int32_t left = k == s ? sx : lines[k].rect.left;
            int32_t right = lines[k].rect.right;
            if (k == e && end && endOff < doc->textSize) right = ex;
            add(left, right, lines[k].rect.bottom);
        }
        if (!end) add(lines[e].rect.right, area.right, lines[e].rect.bottom);
        return;
    }

    const bool parRtl = directionAt(doc, startOff) < 0;
    if (!end) {
        int32_t runLeft, runRight;
        runEndingAt(lines.get(), l, &runLeft, &runRight);
        bool continues = (lines[l].flags & vlLineContinues) != 0;
        int32_t nextEnd = continues ? nextBlockFirstLineEnd(doc, block) : -1;
        // The band past the line's end is left out when the line goes on in the next block and
        // offset lies before the end of that block's first line. If that line ends at 240, an
        // offset of 230 gives no band and 240 gives one.
        if (!(continues && nextEnd >= 0 && offset < nextEnd)) {
            if (parRtl)
                add(area.left, runLeft, bottom);
            else
                add(runRight, area.right, bottom);
        }
    }
    const bool visibleBand = (doc->info.pageFlags & vlPageHighlight) != 0;
    if (!start && !visibleBand) {
        if (parRtl)
            add(lineRight, area.right, bottom);
        else
            add(area.left, lineLeft, bottom);
    }
    // With the page flag set, the band before the line reaches to the edge of the visible shape
    // instead of the area, and is drawn for a given start point too if its segment opens the line.
    if (visibleBand && (lines[s].flags & vlLineFirst) && startOff != endOff) {
        vlRect visible{};
        if (doc->visible) vlGetShapeBounds(doc->visible, &visible);
        if (parRtl)
            add(lineRight, visible.right, bottom);
        else
            add(visible.left, lineLeft, bottom);
    }

    // The text.
    const bool wholeLine = startOff == block->begin + lines[f].start && (lines[s].flags & vlLineFirst) &&
                           endOff == block->begin + segmentEnd(lines.get(), l, length) &&
                           (lines[e].flags & vlLineLast);
    // A fully selected line needs no look at its runs: one rectangle from the area's left edge
    // covers them in whatever order they lie.
    if (wholeLine) {
        add(area.left, lineRight, bottom);
        return;
    }
    int32_t startRun = vlCountDirRun(&lines[s], 0, false);
    // Both ends lie in one run, so the selected text is a single stretch. In a right-to-left run
    // sx may exceed ex, which add puts in order.
    if (s == e || e < s + startRun) {
        add(sx, ex, bottom);
        return;
    }
    int32_t left, right;
    // The rest of the start point's run.
    if (rtl(lines[s])) {
        runEndingAt(lines.get(), s, &left, &right);
        add(sx, left, bottom);
    } else {
        runStartingAt(lines.get(), s, &left, &right);
        add(sx, right, bottom);
    }
    // The run after it, when the selection reaches beyond it.
    int32_t next = s + startRun;
    // The end segment lies beyond the start's run here, so next is still a segment of this line.
    // Its run is filled from edge to edge only if the end point lies past it; otherwise the last
    // step covers it up to ex.
    int32_t nextRun = vlCountDirRun(&lines[next], 0, false);
    if (e >= next + nextRun) {
        runStartingAt(lines.get(), next, &left, &right);
        add(left, right, bottom);
    }
    // The end point's run up to the end.
    if (rtl(lines[e])) {
        runStartingAt(lines.get(), e, &left, &right);
        add(right, ex, bottom);
    } else {
        runEndingAt(lines.get(), e, &left, &right);
        add(left, ex, bottom);
    }
}
