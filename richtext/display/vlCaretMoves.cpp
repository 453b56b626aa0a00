/*
 * Turns text offsets into places on lines and back, and changes the selection on top of that. A
 * selection point carries an offset plus cached line data; code that changes the offset flags the
 * point for recomputing, and locating it later fills the cache from the lines of its block. Caret
 * verbs work out a target offset and then either collapse the selection onto it or stretch the
 * range from the anchor. Invalidation runs the other way, marking blocks for layout and flagging
 * the points whose cached data depended on them. Memory blocks are held in short scopes so that
 * they are released before a call that may resize them.
 */
#include "richtext/display/vlCaretMoves.h"

#include <utility>
#include <vector>

#include "richtext/core/vlBlockEdges.h"
#include "richtext/core/vlBoundaries.h"
#include "richtext/core/vlGeometry.h"
#include "richtext/core/vlServices.h"
#include "richtext/core/vlText.h"
#include "richtext/display/vlBreakRules.h"
#include "richtext/display/vlCharLocs.h"
#include "richtext/display/vlDevice.h"
#include "richtext/display/vlLineRange.h"
#include "richtext/display/vlTextBlock.h"

namespace {

// A line ending with one of these flags has a break character as its last one, and lineEdge puts
// the caret before it.
constexpr uint16_t kBreakEnds = vlLineBreakEnd | vlLineParEnd | vlLinePageBreak | vlLineContainerBreak;

void caret(vlDoc* doc, int16_t verb) {
    if (!vlGetHook<vlGhCaret>(doc)) return;
    vlUsing<vlSelectPoint> points(doc->selection);
    vlCallHook<vlGhCaret>(doc, points.get(), verb);
}

// A copy of the block holding the offset, its lines built.
vlTextBlock caretBlockAt(vlDoc* doc, int32_t offset, uint16_t* index) {
    // The lookup leaves doc->blocks in use, hence the release after copying. The copy's memory
    // references, such as lines, are what callers go on to read.
    vlTextBlock* b = vlFindTextBlock(doc, offset, index, {.rebuild = true, .load = true});
    vlTextBlock copy = *b;
    vlUnuseMemory(doc->blocks);
    return copy;
}

// The default class procedure gives 0x2000 to the middle and 0x1000 to the last character of a
// style unit, so a nonzero result means that a caret at this offset would split a unit.
bool continuationAt(vlDoc* doc, int32_t offset) { return (vlCharClassAt(doc, offset, 0x3000) & 0x3000) != 0; }

vlSelectPoint pointAt(vlDoc* doc, int32_t offset) {
    vlSelectPoint p{};
    p.offset = offset;
    p.unitBegin = p.unitEnd = offset;
    p.flags = vlPointRecompute;
    vlLocatePoint(doc, &p);
    return p;
}

// Makes the selection the ordered range between a and b (an insertion point
// when they are equal).
void setRange(vlDoc* doc, int32_t a, int32_t b) {
    // The points are stored in text order whichever end moved, so the direction of the selection
    // survives only in anchorOffset.
    if (a > b) std::swap(a, b);
    vlSetMemoryCount(doc->selection, 2);
    vlUsing<vlSelectPoint> points(doc->selection);
    for (int32_t i = 0; i < 2; ++i) {
        vlSelectPoint& p = points[i];
        p = vlSelectPoint{};
        p.offset = i == 0 ? a : b;
        p.unitBegin = p.unitEnd = p.offset;
        // Only offsets are set here; line and position are worked out when vlLocatePoint next sees
        // the point.
        p.flags = vlPointRecompute;
    }
    doc->selectCount = a == b ? 0 : 1;
    doc->caretPoint = vlPoint{0, 0};
}

// The offset of the selection's moving end.
int32_t movingEnd(vlDoc* doc) {
    vlUsing<vlSelectPoint> points(doc->selection);
    if (doc->selectCount == 0 || points.count() < 2) return points.count() > 0 ? points[0].offset : 0;
    int32_t first = points[0].offset, second = points[1].offset;
    // The end that differs from the anchor is the moving one: with points 4 and 10 and the anchor
    // at 10 it is 4, with the anchor at 4 it is 10.
    return first == doc->anchorOffset ? second : first;
}

// Moves the selection's moving end to the offset; the anchor stays.
void extendTo(vlDoc* doc, int32_t offset) {
    // The first extension from a plain caret fixes the anchor where the caret stands. With the
    // caret at 10 and a target of 4 the range becomes 4 to 10 and the anchor remains 10.
    if (doc->selectCount == 0) doc->anchorOffset = vlInsertionOffset(doc);
    int32_t moved = vlResolveOffset(doc, offset);
    int32_t anchor = doc->anchorOffset;
    setRange(doc, anchor, moved);
    doc->anchorOffset = anchor;
}

// Collapses the selection to the point.
void vlCollapseToInsertPoint(vlDoc* doc, const vlSelectPoint& point) {
    vlSetMemoryCount(doc->selection, 2);
    vlUsing<vlSelectPoint> points(doc->selection);
    // Unlike setRange, this keeps the point's located fields and flags, so a caret at the end of a
    // wrapped line is not lost.
    points[0] = point;
    points[1] = point;
    doc->selectCount = 0;
    doc->anchorOffset = point.offset;
    doc->caretPoint = vlPoint{0, 0};
}

// The line start or end for the point, walking on one character at a time
// while extending and already there.
void lineEdge(vlDoc* doc, vlSelectPoint* p, bool end, bool extending) {
    // Two passes allow one step into the neighbouring line: the first moves off an edge already
    // reached, the second finds that line's edge. If the second is at an edge as well, it steps
    // once more and the point leaves still flagged for recomputing.
    for (int guard = 0; guard < 2; ++guard) {
        if (p->flags & vlPointRecompute) vlLocatePoint(doc, p);
        vlTextBlock block = caretBlockAt(doc, p->offset, nullptr);
        int32_t length = block.end - block.begin;
        int32_t index = p->lineIndex;
        int32_t target;
        {
            vlUsing<vlLineRecord> lines(block.lines);
            int32_t lineBegin, lineEnd;
            // One visible line may consist of several records; index is moved to the first of them
            // and n is their number. With no records the point is left unchanged.
            int32_t n = vlLineRangeOf(lines.get(), lines.count(), length, &index, &lineBegin, &lineEnd);
            if (n == 0) return;
            if (!end) {
                target = block.begin + lineBegin;
                if (extending && target == p->offset && target > 0) {
                    p->offset = target - 1;
                    while (p->offset > 0 && continuationAt(doc, p->offset)) --p->offset;
                    p->flags = uint16_t((p->flags & ~vlPointLineEnd) | vlPointRecompute);
                    continue;
                }
                p->lineIndex = uint16_t(index);
                // The fields are filled in directly because a line start needs no measuring.
                p->caretH = p->rememberedH = 0;
                p->offset = target;
                p->lineBegin = target;
                p->flags &= uint16_t(~vlPointLineEnd);
                return;
            }
            const vlLineRecord& last = lines[index + n - 1];
            target = block.begin + lineEnd;
            bool breakLine = (last.flags & kBreakEnds) != 0 && lineEnd > lineBegin;
            // With the block at 100 and a line of 0 to 12 that ends in a paragraph character, the
            // target is 111 instead of 112, which would already be the next line.
            if (breakLine) --target;
            if (extending && target == p->offset && target < doc->textSize) {
                p->offset = target + 1;
                while (p->offset < doc->textSize && continuationAt(doc, p->offset)) ++p->offset;
                p->flags = uint16_t((p->flags & ~vlPointLineEnd) | vlPointRecompute);
                continue;
            }
            p->offset = target;
            if (breakLine)
                p->flags &= uint16_t(~vlPointLineEnd);
            else
                p->flags |= vlPointLineEnd;
        }
        p->flags |= vlPointRecompute;
        vlLocatePoint(doc, p);
        return;
    }
}

}  // namespace

void vlLocatePoint(vlDoc* doc, vlSelectPoint* point) {
    // The line-end request is read from this copy, taken before the mask trims the flags; it is
    // set again only if it still applies.
    uint16_t old = point->flags;
    point->flags &= 0x3C;
    int32_t offset = vlResolveOffset(doc, point->offset);
    point->offset = offset;
    vlTextBlock block = caretBlockAt(doc, offset, nullptr);
    int32_t length = block.end - block.begin;
    int32_t p = offset - block.begin;
    int32_t index, segStart, segEnd;
    vlLineRecord seg;
    {
        vlUsing<vlLineRecord> lines(block.lines);
        int32_t count = lines.count();
        index = vlLineIndexAt(lines.get(), count, p);
        // With lines starting at 0 and 40, offset 40 and the line-end flag set, index goes from 1
        // back to 0. The segment then ends at 40, so the caret lands at the full width of the
        // upper line.
        if ((old & vlPointLineEnd) && index > 0 && p == lines[index].start && lines[index].flags != vlLineEndMarker &&
            (lines[index].flags & vlLineFirst)) {
            --index;
            point->flags |= vlPointLineEnd;
        }
        seg = lines[index];
        segStart = seg.start;
        // The end marker is no real line, so the segment before it runs to the end of the block.
        segEnd = index + 1 < count && lines[index + 1].flags != vlLineEndMarker ? lines[index + 1].start : length;
    }
    int32_t width = seg.rect.right - seg.rect.left;
    int32_t h;
    if (doc->textSize == 0 || p >= segEnd) {
        h = width;
        if (doc->textSize == 0) h = 0;
    } else if (p <= segStart) {
        h = (seg.flags & vlLineRightToLeft) ? width : 0;
    } else {
        // The low 13 bits are the amount and 0x4000 is its sign, so 0x4003 means -3.
        int32_t extra = (seg.flags & vlLineInnerBlanks) ? (seg.justify & 0x1FFF) * ((seg.justify & 0x4000) ? -1 : 1) : 0;
        vlMemRef positions = vlGetSegmentCharPositions(doc, &block, index, segEnd - segStart, extra);
        int32_t x;
        vlGetMemoryRecord(positions, p - segStart, &x);
        vlDisposeMemory(positions);
        // Positions are measured from the segment's start, which lies on the right in
        // right-to-left text: width 200 and x 30 give 170.
        h = (seg.flags & vlLineRightToLeft) ? width - x : x;
    }
    point->lineIndex = uint16_t(index);
    point->lineBegin = block.begin + segStart;
    point->caretH = h;
    vlSetPointDirPos(doc, &block, point);
}

int16_t vlGetCharRect(vlDocRef ref, int32_t offset, vlCharRectPlace place, vlRect* rect) {
    vlUsing<vlDoc> doc(ref);
    vlDeviceStateScope state(doc.get());
    int32_t at = vlResolveOffset(doc.get(), offset);
    vlSelectPoint p = pointAt(doc.get(), at);
    vlTextBlock block = caretBlockAt(doc.get(), at, nullptr);
    vlLineRecord seg;
    vlGetMemoryRecord(block.lines, p.lineIndex, &seg);
    vlRect r{seg.rect.top, seg.rect.left + p.caretH, seg.rect.bottom, seg.rect.left + p.caretH};
    if (at < doc->textSize) {
        int32_t n = vlGetWordAt(ref, at, nullptr, 0);
        vlCharLocs locs(doc.get(), &block);
        int32_t from = at - block.begin, to = from + n;
        // Keeps the index within the block's position table when the character's length reaches
        // past it.
        if (to > locs.length()) to = locs.length();
        // The width is the difference of two positions, so 30 and 38 make a rectangle 8 wide. At
        // the text end this step is skipped and the rectangle stays zero wide.
        if (from >= 0 && from <= to) r.right = r.left + locs.positions()[to] - locs.positions()[from];
    }
    const vlPoint drawn = vlDrawScroll(doc.get());
    vlPoint minusScroll{-drawn.v, -drawn.h};
    if (place.scroll) vlOffsetRect(&r, minusScroll.h, minusScroll.v);
    if (place.scale) vlScaleRect(&doc->device.scale, place.scroll ? &minusScroll : nullptr, &r);
    *rect = r;
    return seg.baseline;
}

int32_t vlPointToOffset(vlDocRef ref, vlPoint point, const vlPoint* offset) {
    vlUsing<vlDoc> doc(ref);
    if (offset) {
        point.v += offset->v;
        point.h += offset->h;
    }
    vlScaleRecord back = doc->device.scale;
    // A negated factor scales backwards. It is set on a copy, since changing the device's own
    // record would affect drawing.
    back.factor = -back.factor;
    vlScalePoint(&back, nullptr, &point);
    const vlPoint drawn = vlDrawScroll(doc.get());
    // Scroll is added after unscaling because it is counted in document pixels; vlPlaceCaret
    // subtracts it before scaling.
    point.v += drawn.v;
    point.h += drawn.h;
    if (!vlGetHook<vlGhPointToOffset>(doc.get())) return vlInsertionOffset(doc.get());
    vlSelectPoint result{};
    vlCallHook<vlGhPointToOffset>(doc.get(), &point, int16_t(0), &result);
    return result.offset;
}

void vlMoveCaretVerb(vlDocRef ref, uint16_t verb, bool draw) {
    vlUsing<vlDoc> doc(ref);
    vlDoc* d = doc.get();
    vlDeviceStateScope state(d);
    const uint16_t v = verb & vlCaretVerbMask;
    const bool extend = (verb & vlCaretExtend) != 0;
    const int32_t start = vlInsertionOffset(d);
    // The caret is hidden before the selection changes, since the hook locates it through the
    // selection's first point. finish shows it again, but only if the result is still an insertion
    // point.
    if (draw && d->selectCount == 0 && (d->attributes & 0x8040000)) caret(d, 4);
    auto finish = [&](const vlSelectPoint* collapsed, int32_t target) {
        if (extend) {
            extendTo(d, target);
        } else if (collapsed) {
            vlCollapseToInsertPoint(d, *collapsed);
        } else {
            vlSelectPoint p = pointAt(d, vlResolveOffset(d, target));
            vlCollapseToInsertPoint(d, p);
        }
        if (draw && d->selectCount == 0) caret(d, 3);
    };
    switch (v) {
    case vlCaretTextStart:
        finish(nullptr, 0);
        break;
    case vlCaretTextEnd:
        finish(nullptr, d->textSize);
        break;
    case vlCaretLineStart:
    case vlCaretLineEnd: {
        vlSelectPoint p;
        {
            vlUsing<vlSelectPoint> points(d->selection);
            int32_t which = v == vlCaretLineEnd && extend && points.count() > 1 ? 1 : 0;
            if (extend && d->selectCount > 0 && points.count() > 1)
                which = points[0].offset == d->anchorOffset ? 1 : 0;
            // Copied out so that the selection memory is released before finish resizes it. While
            // extending a range, the point taken is the one that is not the anchor.
            p = points[which];
        }
        lineEdge(d, &p, v == vlCaretLineEnd, extend);
        finish(&p, p.offset);
        if (!extend) {
            vlUsing<vlSelectPoint> points(d->selection);
            // The caret hook called from finish may locate the point anew and so rewrite its
            // flags; the ones lineEdge chose are put back in both points.
            points[0].flags = points[1].flags = p.flags;
        }
        break;
    }
    case vlCaretNextWord: {
        int32_t from = extend && d->selectCount > 0 ? movingEnd(d) : start;
        int32_t p = from + 1;
        // Steps over a continuation so that the search starts at a whole character.
        if (p < d->textSize && continuationAt(d, p)) ++p;
        if (p > d->textSize) p = d->textSize;
        int32_t target;
        int32_t cb = 0, ce = 0;
        vlFindControlBounds(ref, p, &cb, &ce, false);
        if (cb == p) {
            target = p;
        } else {
            int32_t wb, e;
            vlFindWordBounds(ref, p, &wb, &e, false, true);
            int32_t b2, e2;
            vlFindWordBounds(ref, e, &b2, &e2, false, false);
            // The first search gives the end e of the word at p, the second looks on from e. The
            // caret goes to the start that one finds, or to its end if it got no further than e.
            target = e2 <= e ? e2 : b2;
        }
        finish(nullptr, target);
        break;
    }
    case vlCaretPreviousWord: {
        int32_t from = extend && d->selectCount > 0 ? movingEnd(d) : start;
        // Starting one character back makes a caret already at a word start go to the word before
        // it.
        int32_t p = from - 1;
        if (p > 0 && continuationAt(d, p)) --p;
        if (p < 0) p = 0;
        int32_t cb = 0, ce = 0;
        vlFindControlBounds(ref, from, &cb, &ce, false);
        int32_t target;
        if (p == cb) {
            target = p;
        } else {
            int32_t wb, we;
            vlFindWordBounds(ref, p, &wb, &we, true, false);
            target = wb;
        }
        finish(nullptr, target);
        break;
    }
    default:
        break;
    }
    vlUpdateInsertStyle(d);
}

void vlSetSelectionList(vlDocRef ref, vlMemRef pairs, int32_t base) {
    if (!pairs) return;
    vlUsing<vlDoc> doc(ref);
    vlDoc* d = doc.get();
    std::vector<vlSelectPair> list;
    {
        vlUsing<vlSelectPair> p(pairs);
        // The pairs are copied first so that their memory is no longer in use while the selection
        // is resized and offsets are resolved.
        list.assign(p.get(), p.get() + p.count());
    }
    int32_t n = int32_t(list.size());
    // Each range takes two points, and one blank pair follows the last. An empty list therefore
    // still leaves the two points that an insertion point needs.
    vlSetMemoryCount(d->selection, 2 * n + 2);
    vlUsing<vlSelectPoint> points(d->selection);
    for (int32_t i = 0; i < 2 * n + 2; ++i) points[i] = vlSelectPoint{};
    for (int32_t i = 0; i < n; ++i) {
        // Pair values are relative to base: with base 100 the pair 5 to 9 selects 105 to 109.
        int32_t ends[2] = {vlResolveOffset(d, base + list[size_t(i)].begin), vlResolveOffset(d, base + list[size_t(i)].end)};
        for (int32_t k = 0; k < 2; ++k) {
            vlSelectPoint& p = points[2 * i + k];
            p.offset = p.unitBegin = p.unitEnd = ends[k];
            p.flags = vlPointRecompute;
        }
    }
    d->selectCount = uint16_t(n);
    d->caretPoint = vlPoint{0, 0};
}

void vlInvalidateRange(vlDoc* doc, int32_t begin, int32_t end) {
    doc->attributes |= vlAttrBlocksDeleted;
    vlOrderPair(&begin, &end);
    vlInvalidateCharLocsInRange(doc, begin, end);
    int32_t firstBegin = -1;
    {
        vlUsing<vlTextBlock> blocks(doc->blocks);
        int32_t from = vlFindBlockIndex(doc, begin);
        for (int32_t i = from; i < blocks.count(); ++i) {
            vlBlockEdgesChange edges(doc, i);
            // Marks the block as new while keeping a pending full rebuild and the past-pages mark;
            // the other flags are dropped.
            blocks[i].flags = uint16_t((blocks[i].flags & (vlBlockRebuildFully | vlBlockPastPages)) | vlBlockNew);
            if (firstBegin < 0) firstBegin = blocks[i].begin;
            if (blocks[i].end >= end) break;
        }
    }
    if (firstBegin < 0) return;
    vlUsing<vlSelectPoint> points(doc->selection);
    // Compared with the start of the first marked block, not with begin, because all lines of that
    // block are laid out again. If begin is 250 in a block starting at 200, a point at 210 is
    // flagged and one at 150 is not.
    for (int32_t i = 0; i < points.count(); ++i)
        if (points[i].offset >= firstBegin) points[i].flags |= vlPointRecompute;
    if (doc->selectCount == 0) doc->caretPoint = vlPoint{0, 0};
}

void vlInvalidateDocument(vlDocRef ref, vlInvalidateParts parts) {
    if (!parts.page && !parts.text) return;
    vlUsing<vlDoc> doc(ref);
    ++doc->changeCount;
    // Either part marks the whole text for layout; asking for the page part also has the page
    // bounds cached again.
    vlInvalidateRange(doc.get(), 0, doc->textSize);
    doc->attributes |= vlAttrMeasurePages;
    if (parts.page && doc->globals->display && doc->globals->display->cachePageBounds)
        doc->globals->display->cachePageBounds(doc.get());
}
