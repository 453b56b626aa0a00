/*
 * Paints a document: vlDrawText walks the blocks from the start of a range, lays out those that
 * need it, and passes them to drawBlock, which groups segments into lines for vlDrawLine. A line
 * goes either straight to the window or through an offscreen band, and its segments reach the
 * style and paragraph hooks in drawSegment; a nested text recurses through the same segment
 * drawing. One Paint record carries the mode, the visible area and the stopping point along that
 * path. Device, scroll and visible shape are swapped in the document during a paint, so the
 * restoring steps must run in their order. Page decorations and line-end trimming complete the
 * set.
 */
#include "richtext/display/vlDisplay.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "richtext/core/vlBoundaries.h"
#include "richtext/core/vlGeometry.h"
#include "richtext/core/vlServices.h"
#include "richtext/core/vlSubref.h"
#include "richtext/core/vlText.h"
#include "richtext/display/vlBlockLayout.h"
#include "richtext/display/vlCaret.h"
#include "richtext/display/vlCaretMoves.h"
#include "richtext/display/vlCharClass.h"
#include "richtext/display/vlDevice.h"
#include "richtext/display/vlDocAreas.h"
#include "richtext/display/vlLineRange.h"
#include "richtext/display/vlParLayout.h"
#include "richtext/display/vlRegion.h"
#include "richtext/display/vlSelection.h"
#include "richtext/display/vlShape.h"
#include "richtext/display/vlSubrefLayout.h"
#include "richtext/display/vlTextBlock.h"
#include "richtext/display/vlTextDraw.h"

namespace {

// With either flag set, vlDrawText leaves the selection alone.
constexpr uint32_t kShownFlags = vlAttrInactive | vlAttrHidden;
// Slack above the visible area within which a line is still drawn: ascenders
// and accents of the line below reach that far.
constexpr int32_t kLineSlack = 24;

// A null shape gives an all-zero rectangle, which callers then treat as an empty area.
vlRect boundsOf(vlShape shape) {
    vlRect b{};
    if (shape) vlGetShapeBounds(shape, &b);
    return b;
}

// One paint: what the loop and the line drawing share.
struct Paint {
    vlDoc* doc = nullptr;
    vlDrawMode mode = vlDrawNone;  // after mapping: 2, 3, 4, 5, 6 or 7
    bool noErase = false;
    bool printing = false;
    vlRect visible{};           // window coordinates
    vlPoint window{};           // where document coordinates land: origin less scroll
    // Null when the document is shown unscaled, which spares the scaling helpers any work.
    const vlScaleRecord* scale = nullptr;
    bool drewAny = false;       // a segment was drawn
    bool lineOnPage = false;    // printing: a line was put on the page
    bool stopped = false;       // printing: a line did not fit
    // Where drawing gave up; vlDrawText returns it when the end was not reached.
    int32_t stopOffset = 0;
    bool pageHookCalled = false;
    int32_t lastPage = -1;
    // Running line and paragraph numbers, passed to the borders hook. drawBlock raises them before
    // it draws a line.
    int32_t lineCount = 0;
    int32_t parCount = 0;
};

vlRect toWindow(const Paint& p, const vlRect& r) {
    vlRect w;
    vlCopyScaledRect(p.scale, &r, &w, &p.window);
    return w;
}

// The page-area part a line lies on, in document coordinates.
vlRect partOf(vlDoc* doc, int32_t page) {
    // The part comes back relative to its page, and the offset moves it to where that page lies in
    // the document.
    vlPoint offset{0, 0};
    vlRect r = vlPagePartRect(doc, page, &offset);
    vlOffsetRect(&r, offset.h, offset.v);
    return r;
}

// Erases the page area between two places (pages and vertical positions in
// document coordinates) through the page-area hook; null ends run to the
// area's start or end.
void eraseBetween(Paint& p, const vlPagePos* from, const vlPagePos* to) {
    if (p.noErase) return;
    // An empty or reversed gap is no gap: from v 100 to v 100 on one page erases nothing. From
    // page 1, v 700 to page 2, v 0 goes through, since the page comes before the position.
    if (from && to && from->page == to->page && from->v >= to->v) return;
    if (from && to && from->page > to->page) return;
    vlForEachPageArea(p.doc, p.scale, &p.window, from, to);
}

void pageHook(Paint& p, int32_t page) {
    // Called for each screen line, so the same page returns at once. On a change the old page is
    // closed with verb 1 before the new one gets verbs 0 and 3; vlDrawText closes the last page
    // after its loop.
    if (page == p.lastPage) return;
    if (p.pageHookCalled) vlCallPageHook(p.doc, p.lastPage, nullptr, 1, p.scale, 0);
    vlCallPageHook(p.doc, page, nullptr, 0, p.scale, 0);
    vlCallPageHook(p.doc, page, nullptr, 3, p.scale, 0);
    p.lastPage = page;
    p.pageHookCalled = true;
}

// Horizontal in the upper half, vertical in the lower, each cut to 16 bits: h 10, v 20 gives
// 0x000A0014.
int32_t packOffset(vlPoint at) { return int32_t(uint32_t(uint16_t(at.h)) << 16 | uint16_t(at.v)); }

// The verb tells the hook where the line stands: 3 before its text, 0 after it inside the band, 1
// once the band is finished, 2 after direct drawing.
void parBorders(vlDoc* doc, vlStyleWalk* walk, const Paint& p, vlLineRecord* line, vlPoint at, int16_t verb) {
    if (!walk->par || !walk->par->hooks[vlPhBorders]) return;
    vlCallHook<vlPhBorders>(walk->par, doc, walk, intptr_t(p.lineCount), intptr_t(p.parCount), line, walk->par,
                            intptr_t(0), intptr_t(0), intptr_t(0), packOffset(at), intptr_t(0), verb);
}

// Declared early because the drawing is recursive: drawSegment calls this for a mark, this enters
// the nested text, and the nested lines go back to drawSegment.
void vlDrawSubref(Paint& p, vlStyleWalk* walk, const vlTextBlock& block, vlLineRecord* seg, vlMemRef subref, vlPoint at,
                  vlDrawMode hookMode);
int32_t usedLines(const vlLineRecord* lines, int32_t count);

// The segment's rectangle moved by at, and its baseline distance, both
// scaled when the document is shown scaled.
void vlScaleDrawRect(const vlScaleRecord* scale, const vlLineRecord* seg, vlPoint at, vlRect* r, int32_t* baseline) {
    vlCopyScaledRect(scale, &seg->rect, r, &at);
    *baseline = seg->baseline;
    // The baseline is a distance, so it is scaled without an origin, unlike the rectangle.
    if (scale) vlScaleValue(scale->factor, 0, baseline);
}

// The text, tab leader and marks of one segment; at moves document
// coordinates to drawing coordinates (the window, or the offscreen band).
void drawSegment(Paint& p, vlStyleWalk* walk, const vlTextBlock& block, const uint8_t* text, vlLineRecord* seg,
                 int32_t segEnd, vlPoint at, vlDrawMode hookMode) {
    vlDoc* doc = p.doc;
    // The walk must stand on the segment's style first, because the trimming and the hooks below
    // read it from there.
    vlSetWalkStyle(walk, block.begin + seg->start);
    vlRect r;
    int32_t baseline;
    vlScaleDrawRect(p.scale, seg, at, &r, &baseline);
    // A nested-text mark draws its nested text.
    if (seg->justify == 0x2000 && segEnd - seg->start == 1 && text[seg->start] == vlNestedMark) {
        // The number of marks before this one in the block picks the nested text. A mark without
        // one draws nothing; its character is not passed to the text hooks either way.
        if (vlMemRef subref = vlBlockSubref(&block, vlCountSubrefsBefore(&block, seg->start)))
            vlDrawSubref(p, walk, block, seg, subref, at, hookMode);
        return;
    }
    int32_t blockLength = block.end - block.begin;
    int32_t length = vlTrimLineEnd(doc, walk, text, block.begin, blockLength, seg, segEnd, hookMode);
    vlDrawState state{};
    // The rectangle's bottom less the baseline distance: top 100, bottom 120 and baseline 5 put
    // the baseline at 115, with an ascent of 15.
    state.v = r.bottom - baseline;
    state.h = r.left;
    // Starts at the left edge. The hooks get the state by address, and the tab leader below begins
    // at whatever position they leave here.
    state.endH = r.left;
    state.offset = block.begin + seg->start;
    state.lineAscent = state.v - r.top;
    state.line = seg;
    state.segmentWidth = r.right - r.left;
    int32_t extra = (seg->flags & vlLineInnerBlanks) ? vlGetLineJustifyExtra(seg) : 0;
    // A segment trimmed to nothing still calls the hook when it ends in a soft hyphen, as the
    // hyphen has to be drawn.
    if (walk->style->hooks[vlShDraw] && (length > 0 || (seg->flags & vlLineSoftHyphen)))
        vlCallHook<vlShDraw>(walk->style, doc, walk, text, int32_t(seg->start), length, &state, extra, hookMode);
    if (doc->hooks[vlGhSpecialMarks])
        vlCallHook<vlGhSpecialMarks>(doc, walk, block.begin, int32_t(seg->start), length, &state, 0, intptr_t(0));
    if ((seg->flags & vlLineTab) && walk->par && walk->par->hooks[vlPhTabFill]) {
        vlTabStop tab{};
        // With the top bit set, the low 13 bits index the paragraph's tab stops: 0x8003 is stop 3,
        // used when the paragraph has at least four. An index outside the list leaves the default
        // stop.
        if (seg->justify & 0x8000) {
            int32_t index = seg->justify & 0x1FFF;
            if (index < std::min<int32_t>(walk->par->itemCount, vlParItemCount)) tab = walk->par->items[index].tab;
        }
        // The minimum keeps the area from turning inside out when the text ran past the segment's
        // right edge.
        vlRect area{r.top, std::min(state.endH, r.right), r.bottom, r.right};
        vlCallHook<vlPhTabFill>(walk->par, doc, walk, &tab, &area);
    }
    p.drewAny = true;
}

// Draws the entered nested text line by line, each block laid out first.
void vlDrawNestedText(Paint& p, vlPoint at, vlDrawMode hookMode) {
    vlDoc* doc = p.doc;
    vlDocMemoryScope memory(doc);
    // vlEnterSubref has made the nested text current, so the blocks counted here are its own and
    // not those of the enclosing text.
    int32_t blockCount = vlGetMemoryCount(doc->blocks);
    for (int32_t i = 0; i < blockCount; ++i) {
        vlTextBlock nested;
        {
            vlUsing<vlTextBlock> blocks(doc->blocks);
            if (blocks[i].flags & (vlBlockRebuild | vlBlockNeedsMove | vlBlockRebuildFully))
                vlRebuildLines(doc, &blocks[i], nullptr, 0);
            // A copy of the record is drawn from, so the use of the block list ends before a
            // deeper nested text may be entered.
            nested = blocks[i];
        }
        if ((nested.flags & vlBlockAllHidden) || !nested.text || !nested.lines) continue;
        vlUsing<uint8_t> text(nested.text);
        vlUsing<vlLineRecord> lines(nested.lines);
        int32_t used = usedLines(lines.get(), lines.count());
        if (used == 0) continue;
        vlWalkScope scope(doc, nested.begin, true);
        for (int32_t k = 0; k < used; ++k) {
            if (lines[k].flags & vlLineHidden) continue;
            // A segment ends where the next one starts, the last at the block's end. With starts 0
            // and 12 in a block of 30 bytes, the segments are 0 to 12 and 12 to 30.
            int32_t segEnd = k + 1 < used ? int32_t(lines[k + 1].start) : nested.end - nested.begin;
            drawSegment(p, &scope.walk, nested, text.get(), &lines[k], segEnd, at, hookMode);
        }
    }
}

// Draws the nested text of a mark's segment: its laid-out lines are placed
// in the segment (narrowed by the insets) and drawn there.
void vlDrawSubref(Paint& p, vlStyleWalk* walk, const vlTextBlock& block, vlLineRecord* seg, vlMemRef subref, vlPoint at,
                  vlDrawMode hookMode) {
    vlDoc* doc = p.doc;
    vlSubref rec = vlGetSubref(subref);
    vlRect bounds = seg->rect;
    bounds.left += rec.insetLeft;
    bounds.right -= rec.insetRight;
    vlPlaceSubref(doc, subref, bounds, seg->baseline);
    // Read again after placing, so that the write below does not put back values from before
    // vlPlaceSubref.
    rec = vlGetSubref(subref);
    rec.markOffset = block.begin + seg->start;
    rec.flags |= vlSubrefDrawn;
    rec.drawn = seg->rect;  // the box clicks are tested against
    vlSetSubref(subref, rec);
    vlEnterSubref(doc, subref);
    {
        // The destructor returns to the enclosing text even when an error unwinds through the
        // drawing; otherwise the document would stay in the nested text.
        struct Leave {
            vlDoc* doc;
            ~Leave() { vlLeaveSubref(doc); }
        } leave{doc};
        vlDrawNestedText(p, at, hookMode);
    }
    vlRect drawn;
    vlCopyScaledRect(p.scale, &seg->rect, &drawn, &at);
    drawn.left += rec.gridSlack;
    // The hook receives addresses of local variables as integers, so they are valid for the length
    // of the call.
    vlCallHook<vlGhSubrefDrawn>(doc, intptr_t(0), reinterpret_cast<intptr_t>(&drawn),
                                reinterpret_cast<intptr_t>(&at), reinterpret_cast<intptr_t>(walk));
    // The enclosing text's style again.
    vlSetWalkStyle(walk, block.begin + seg->start);
    vlCallHook<vlShSelect>(walk->style, doc, walk->style, walk->font, nullptr, walk->sheetId, 0);
    p.drewAny = true;
}

// Draws the line of segments first..last (in the block's line list); the
// number of segments drawn, 0 when the line was skipped.
int32_t vlDrawLine(Paint& p, vlStyleWalk* walk, const vlTextBlock& block, const uint8_t* text, vlLineRecord* lines,
                 int32_t used, int32_t first, int32_t last) {
    vlDoc* doc = p.doc;
    vlRect lineRect = lines[first].rect;
    for (int32_t k = first + 1; k <= last; ++k) vlUnionRectKeepThin(&lineRect, &lines[k].rect, &lineRect);
    vlRect w = toWindow(p, lineRect);
    // A line without height is passed over before it can count as placed on a page.
    if (w.bottom <= w.top) return 0;
    vlSetWalkStyle(walk, block.begin + lines[first].start);
    // A table cell's line stands for its whole box: its borders and shading
    // reach past the text, down to the row's bottom.
    const bool cellLine = (lines[first].tableWord & 0xFF) != 0;
    vlRect cellBox = w;
    if (cellLine) {
        // Border widths sit in the low three bits of the side values: 0x0B adds 3. Without the
        // service or a border, the row depth below still extends the box.
        const vlDisplayServices* ds = doc->globals->display;
        vlRect border;
        int32_t sides[4] = {0, 0, 0, 0};  // top, left, bottom, right
        if (ds && ds->lineBorders &&
            ds->lineBorders(doc, block.begin, &lines[first], &border, sides, nullptr, nullptr, nullptr, nullptr)) {
            // The right and bottom lines lie just outside the rectangle.
            border.right += sides[3] & 0x07;
            border.bottom += sides[2] & 0x07;
            vlRect b = toWindow(p, border);
            vlUnionRect(&cellBox, &b, &cellBox);
        }
        // The row depth carries the cell down to the bottom of its row, where a taller
        // neighbouring cell may end.
        vlRect depth = lineRect;
        depth.bottom += lines[first].rowDepth;
        vlRect d = toWindow(p, depth);
        cellBox.bottom = std::max(cellBox.bottom, d.bottom);
    }
    if (p.printing) {
        // A page never loses text: the first line that does not fit ends the
        // page, but the page's first line is drawn clipped, whatever its height.
        bool fits = w.top >= p.visible.top && w.bottom <= p.visible.bottom;
        // The stop offset is the start of the line that did not fit, so no part of that line is
        // drawn here and the caller learns where to go on.
        if (!fits && p.lineOnPage) {
            p.stopped = true;
            p.stopOffset = block.begin + lines[first].start;
            return 0;
        }
    } else {
        // The area is widened upward to catch lines just above it. With the visible top at 100 and
        // a space before of 12, a paragraph's first line is tested against 100 - 24 - 12 = 64, so
        // a bottom at 70 still counts.
        vlRect test = p.visible;
        test.top -= kLineSlack;
        if ((lines[first].flags & vlLineParStart) && walk->par) test.top -= walk->par->spaceBefore;
        vlRect meet;
        if (!vlSectRect(&cellBox, &test, &meet)) return 0;
    }
    // Set in measuring too, so that a measured page breaks at the same line as a drawn one.
    p.lineOnPage = true;
    if (p.mode == vlDrawNone) {
        // Measuring a printed page: the line counts as placed, nothing is drawn.
        int32_t placed = 0;
        for (int32_t k = first; k <= last; ++k)
            if (!(lines[k].flags & vlLineHidden)) ++placed;
        return placed;
    }
    auto segEndOf = [&](int32_t k) {
        return k + 1 < used ? int32_t(lines[k + 1].start) : block.end - block.begin;
    };
    // The row the line takes on its page part: what stands beside the text
    // from an earlier paint goes too.
    vlRect row = cellBox;
    // An ordinary line takes the full width of its page part. A cell's line keeps to its own box,
    // because erasing the full width would wipe the cells beside it.
    if (!cellLine) {
        vlRect part = toWindow(p, partOf(doc, lines[first].page));
        row.left = std::min(row.left, part.left);
        row.right = std::max(row.right, part.right);
    }
    // The row is cut to the visible area in place, so the band and the side strips below work with
    // the clipped rectangle.
    const bool rowShows = vlSectRect(&row, &p.visible, &row);
    // With a nested text entered, the line is drawn directly. In a band the hooks are given the
    // plain mode, since the band takes care of the background.
    bool offscreen = p.mode >= vlDrawOffscreen && p.mode <= vlDrawOffscreenPlain7 && !doc->currentSubref;
    vlDrawMode hookMode = offscreen ? vlDrawPlain : p.mode;
    bool firstHidden = (lines[first].flags & vlLineHidden) != 0;
    int32_t drawn = 0;
    if (offscreen) {
        vlRect band;
        vlPoint shift;
        // A line drawn for the slack above the visible bounds: its band
        // clips its glyphs to itself, so none of them could show.
        doc->globals->offscreenOutside = !rowShows;
        vlBeginOffscreen(doc, &row, &band, &shift, &lines[first], 0);
        // One band may not hold the whole row. While vlEndOffscreen answers 0, the line is drawn
        // again with a new shift.
        do {
            vlPoint at{p.window.v + shift.v, p.window.h + shift.h};
            // Reset on each pass: three segments drawn through two bands still count as three.
            drawn = 0;
            if (!firstHidden) parBorders(doc, walk, p, &lines[first], at, 3);
            for (int32_t k = first; k <= last; ++k) {
                if (lines[k].flags & vlLineHidden) continue;
                drawSegment(p, walk, block, text, &lines[k], segEndOf(k), at, hookMode);
                ++drawn;
            }
            parBorders(doc, walk, p, &lines[first], at, 0);
        } while (vlEndOffscreen(doc, &doc->device, &lines[first], &shift, &band, 0) == 0);
        doc->globals->offscreenOutside = false;
        // This border pass comes after the band is done and so uses plain window coordinates,
        // without the band's shift.
        if (!doc->currentSubref) parBorders(doc, walk, p, &lines[first], p.window, 1);
        return drawn;
    }
    // Called with no output, the second intersection just tells whether the clipped row still has
    // an area.
    if (!p.noErase && vlSectRect(&row, &row, nullptr)) {
        // Beside the text (a line drawn straight leaves its own cells to the text).
        vlRect textSpan = w;
        // The strips end at the text: with the row from 0 to 500 and the text from 50 to 300, 0 to
        // 50 and 300 to 500 are erased. The maximum and minimum keep them from overlapping
        // themselves when the text reaches past the row.
        vlRect left{row.top, row.left, row.bottom, std::max(row.left, textSpan.left)};
        vlRect right{row.top, std::min(row.right, textSpan.right), row.bottom, row.right};
        vlEraseRect(doc->globals, &left, nullptr, nullptr);
        vlEraseRect(doc->globals, &right, nullptr, nullptr);
    }
    // -1 means no clip was set. A clip is needed when a page's first line is taller than the page,
    // the one case where a printed line that does not fit gets this far.
    intptr_t clip = -1;
    if (p.printing && (w.top < p.visible.top || w.bottom > p.visible.bottom))
        clip = vlBeginRectClip(&doc->device, &w, &p.visible);
    if (!firstHidden) parBorders(doc, walk, p, &lines[first], p.window, 3);
    for (int32_t k = first; k <= last; ++k) {
        if (lines[k].flags & vlLineHidden) continue;
        drawSegment(p, walk, block, text, &lines[k], segEndOf(k), p.window, hookMode);
        ++drawn;
    }
    if (!doc->currentSubref) parBorders(doc, walk, p, &lines[first], p.window, 2);
    if (clip >= 0) vlEndRectClip(&doc->device, clip);
    return drawn;
}

// The segments in use of a line list (up to the end marker).
int32_t usedLines(const vlLineRecord* lines, int32_t count) {
    // The end marker is recognized by the complete flags value, not by one bit, so a segment that
    // merely shares bits with it still counts.
    int32_t n = 0;
    while (n < count && lines[n].flags != vlLineEndMarker) ++n;
    return n;
}

// Draws the block's lines from the one holding begin; false when the walk
// reached a segment at or after end.  prev tracks the last line drawn (page
// and bottom) for the gaps between lines.
bool drawBlock(Paint& p, int32_t index, int32_t begin, int32_t end, vlPagePos* prev, bool* havePrev) {
    vlDoc* doc = p.doc;
    vlLoadBlock(doc, index);
    vlTextBlock block;
    vlGetMemoryRecord(doc->blocks, index, &block);
    // The hook may supply text for a block that has none after loading; the record is copied again
    // afterwards, because the first copy would still lack it.
    if (doc->hooks[vlGhLoadBlock]) {
        vlUsing<vlTextBlock> blocks(doc->blocks);
        if (!blocks[index].text) vlCallHook<vlGhLoadBlock>(doc, &blocks[index]);
        block = blocks[index];
    }
    // Nothing to draw is not the end of the walk: true sends the caller on to the next block.
    if (!block.text || !block.lines) return true;
    vlUsing<uint8_t> text(block.text);
    vlUsing<vlLineRecord> lines(block.lines);
    int32_t used = usedLines(lines.get(), lines.count());
    if (used == 0) return true;
    // For a block that starts after begin the difference is negative, and the maximum makes it
    // start at its first line. vlLineRangeOf then steps back to the first segment of the line, as
    // lines are drawn whole.
    int32_t k = vlLineIndexAt(lines.get(), used, std::max(0, begin - block.begin));
    int32_t first = k;
    vlLineRangeOf(lines.get(), used, block.end - block.begin, &first, nullptr, nullptr);
    p.lineCount = block.firstLine;
    p.parCount = block.firstPar;
    // Counts the lines skipped in this block. With a first line number of 40 and two lines skipped
    // the count is 42, and the loop raises it to 43 for the first line it draws.
    for (int32_t i = 0; i < first; ++i) {
        if (lines[i].flags & vlLineFirst) ++p.lineCount;
        if (lines[i].flags & vlLineParStart) ++p.parCount;
    }
    vlWalkScope scope(doc, block.begin + lines[first].start, true);
    bool more = true;
    int32_t i = first;
    while (i < used) {
        int32_t segEnd = i + 1 < used ? int32_t(lines[i + 1].start) : block.end - block.begin;
        // A line that starts before end is drawn whole: with end 50, a line from 40 to 60 is drawn
        // and the one at 60 stops the walk. Empty segments do not stop it.
        if (segEnd > lines[i].start && block.begin + lines[i].start >= end) {
            more = false;
            break;
        }
        // A line runs up to a segment marked as its last, or to the one before the next line
        // start, whichever comes first.
        int32_t last = i;
        while (last + 1 < used && !(lines[last].flags & vlLineLast) && !(lines[last + 1].flags & vlLineFirst)) ++last;
        if (lines[i].flags & vlLineFirst) ++p.lineCount;
        if (lines[i].flags & vlLineParStart) ++p.parCount;
        if (!p.printing) pageHook(p, lines[i].page);
        vlPagePos top{lines[i].page, lines[i].rect.top};
        bool table = (lines[i].tableWord & 0xFF) != 0;
        // Cells of one row stand side by side, so the distance between two of their lines is not
        // free space and is not erased.
        if (*havePrev && !table) eraseBetween(p, prev, &top);
        // A line skipped as outside the visible area still moves prev along below, so that its own
        // height is not later taken for a gap.
        vlDrawLine(p, &scope.walk, block, text.get(), lines.get(), used, i, last);
        if (p.stopped) return false;
        *prev = vlPagePos{lines[last].page, lines[i].rect.bottom + lines[i].rowDepth};
        // The gap begins under the lowest segment: bottoms of 118 and 124 give 124, unless the row
        // depth of the first reaches further.
        for (int32_t s = i; s <= last; ++s) prev->v = std::max(prev->v, lines[s].rect.bottom);
        *havePrev = true;
        i = last + 1;
    }
    return more;
}

}  // namespace

// --- Beginning and ending drawing -----------------------------------------------------------

vlDevice* vlBeginDrawing(vlDoc* doc, vlDevice* device, vlShape clip) {
    // The hook runs first because it is what makes the context ready; the clip is then selected on
    // it. For a device other than the document's own, no clip is selected. Must be paired with
    // vlEndDrawing on the same device.
    vlDevice* d = device ? device : &doc->device;
    if (doc->hooks[vlGhDeviceState]) vlCallHook<vlGhDeviceState>(doc, int16_t(0), d, nullptr);
    if (d == &doc->device) vlSelectClip(doc, clip && clip != doc->visible ? 1 : 0, clip);
    return d;
}

void vlEndDrawing(vlDoc* doc, vlDevice* device) {
    vlDevice* d = device ? device : &doc->device;
    if (doc->hooks[vlGhDeviceState]) vlCallHook<vlGhDeviceState>(doc, int16_t(1), d, nullptr);
}

// --- The paint loop ---------------------------------------------------------------------------

int32_t vlDrawText(vlDoc* doc, vlDevice* device, int32_t begin, int32_t end, vlShape visible, const vlPoint* offset,
                   vlDrawMode mode, bool restoreSelection) {
    // Draw mode 0 draws nothing; a printed page still walks its lines in it
    // to learn where the page ends (pages laid out but not printed).
    if (mode == vlDrawNone && (!(doc->attributes & vlAttrPrinting) || doc->currentSubref)) return 0;
    vlDocMemoryScope memory(doc);
    // A negative end, or one past the text, means the end of the text.
    if (end < 0 || end > doc->textSize) end = doc->textSize;
    begin = std::clamp(begin, 0, doc->textSize);

    // The given device and visible area stand in for the paint.
    vlDevice savedDevice = doc->device;
    // The given device is copied into the document, because the hooks and helpers work on the
    // document's device. It is copied back at the end so that the caller sees its changes.
    bool ownDevice = device == nullptr || device == &doc->device;
    if (!ownDevice) doc->device = *device;
    vlShape savedVisible = doc->visible;
    if (visible) doc->visible = visible;
    vlPoint savedScroll = doc->scroll, savedHeld = doc->heldScroll;
    doc->attributes &= ~uint32_t(vlAttrFormatChanged);
    if (doc->docFlags & vlDocLayoutAll) vlLayoutAll(doc);
    if (mode >= vlDrawOffscreen && mode <= vlDrawBracketedHook) doc->attributes |= vlAttrOffscreen;
    int32_t direction = vlSystemTextDirection();
    // Positions kept from the other reading direction no longer hold: the block bounds, the
    // selection points and the caret are marked for fresh calculation before anything uses them.
    if (direction != doc->textDirection) {
        doc->textDirection = direction;
        {
            vlUsing<vlTextBlock> blocks(doc->blocks);
            for (int32_t i = 0; i < blocks.count(); ++i) blocks[i].flags |= vlBlockBounds;
        }
        vlMarkSelectPoints(doc);
        doc->caretPoint = vlPoint{0, 0};
    }
    // The window position is the origin less the scroll, so taking the offset from the scroll
    // moves the text by it: scroll 50 and offset 10 give 40, and the text lands 10 lower.
    if (offset) {
        doc->scroll.v -= offset->v;
        doc->scroll.h -= offset->h;
        doc->heldScroll.v -= offset->v;
        doc->heldScroll.h -= offset->h;
    }

    Paint p;
    p.doc = doc;
    p.printing = (doc->attributes & vlAttrPrinting) != 0;
    p.scale = doc->device.scale.factor != 0 ? &doc->device.scale : nullptr;
    // Has to follow the scroll change above, or the offset would not take effect.
    p.window = vlWindowPosition(doc);
    vlBeginDrawing(doc, nullptr, nullptr);
    p.visible = boundsOf(doc->visible);
    if (doc->attributes & vlAttrScaledClip) vlScaleRect(&doc->device.scale, nullptr, &p.visible);

    // Noted before the mode is mapped, since the bracket calls further down still need to know.
    // The mapped mode is the unbracketed one at the same distance from direct drawing.
    bool bracket = mode >= vlDrawBracketed && mode <= vlDrawBracketedHook;
    if (bracket) mode = vlDrawMode(mode - (vlDrawBracketed - vlDrawDirect));
    if (mode == vlDrawTyping) mode = vlDrawDirect;
    p.mode = mode;
    // The plain modes and printing leave the background alone; eraseBetween and the direct line
    // drawing obey this flag.
    p.noErase = mode == vlDrawPlain || mode == vlDrawPlainHook || mode == vlDrawOffscreenPlain ||
                mode == vlDrawOffscreenPlain7 || p.printing;
    bool touchSelection = restoreSelection && (mode == vlDrawDirect || mode == vlDrawOffscreen) && !p.printing &&
                          !(doc->attributes & kShownFlags);
    // The selection goes while lines are drawn over it and comes back after
    // (a range's highlight too, so that lines left as they were keep theirs).
    if (touchSelection) vlHideSelection(doc, false);
    if (bracket && doc->hooks[vlGhOffscreen])
        vlCallHook<vlGhOffscreen>(doc, &doc->device, 0, &p.visible, &p.window, intptr_t(0));

    int32_t blockCount = vlGetMemoryCount(doc->blocks);
    int32_t index = vlFindBlockIndex(doc, begin);
    bool reachedEnd = true;
    // An empty text has no lines to erase around, so the visible area is cleared as a whole.
    if (doc->textSize == 0) {
        if (!p.noErase && ((doc->attributes & vlAttrOffscreen) || bracket)) {
            vlRect all = p.visible;
            if (doc->hooks[vlGhErase])
                vlCallHook<vlGhErase>(doc, 1, &all, nullptr, nullptr, int16_t(2), intptr_t(0));
        }
    } else {
        vlTextBlock first;
        {
            vlUsing<vlTextBlock> blocks(doc->blocks);
            // The first block is laid out even when the paint starts further on, since its first
            // line tells where the text begins.
            if (blocks[0].flags & (vlBlockRebuild | vlBlockNeedsMove)) vlRebuildLines(doc, &blocks[0], nullptr, 0);
            first = blocks[0];
        }
        if (first.lines && vlGetMemoryCount(first.lines) > 0) {
            vlLineRecord line;
            vlGetMemoryRecord(first.lines, 0, &line);
            if (line.flags != vlLineEndMarker) {
                // The text begins lower than at the last paint, so the strip above it still shows
                // old lines. If it began at 0 and now begins at 20, the area down to 20 is erased.
                if (line.page > doc->paintedStart[0] ||
                    (line.page == doc->paintedStart[0] && line.rect.top > doc->paintedStart[1])) {
                    vlPagePos to{line.page, line.rect.top};
                    eraseBetween(p, nullptr, &to);
                }
                doc->paintedStart[0] = line.page;
                doc->paintedStart[1] = line.rect.top;
            }
        }
        if ((doc->info.pageFlags & vlPageInsets) && !p.noErase && doc->hooks[vlGhErase]) {
            // The inset strip around the page's text.
            vlRect inset = vlDocPageInsets(doc);
            vlRect part = partOf(doc, 0);
            vlRect strip{part.top, part.left, part.top + inset.top, part.right};
            if (!vlIsEmptyRect(&strip))
                vlCallHook<vlGhErase>(doc, 1, &strip, p.scale, &p.window, int16_t(2), intptr_t(0));
        }

        // Carried from block to block, so a gap between two blocks is erased like one between two
        // lines. Until a line has been walked there is nothing to measure a gap from.
        vlPagePos prev{};
        bool havePrev = false;
        for (int32_t i = index; i < blockCount; ++i) {
            vlTextBlock b;
            {
                vlUsing<vlTextBlock> blocks(doc->blocks);
                // Layout is done as the walk arrives at a block; blocks after the stopping point
                // are mostly left for a later paint.
                if (blocks[i].flags & (vlBlockRebuild | vlBlockNeedsMove | vlBlockRebuildFully))
                    vlRebuildLines(doc, &blocks[i], nullptr, 0);
                b = blocks[i];
            }
            // Text from this block on has no page to stand on. When printing, or once something
            // was drawn, the block's begin is the result.
            if (b.flags & vlBlockPastPages) {
                reachedEnd = false;
                if (p.drewAny || p.printing) p.stopOffset = b.begin;
                break;
            }
            bool holdsEnd = b.end > end || i == blockCount - 1;
            if (!(b.flags & vlBlockAllHidden)) {
                vlRect w = toWindow(p, b.bounds);
                // A block without height is given one unit, as an empty rectangle would meet
                // nothing and its lines would be passed over.
                if (w.bottom <= w.top) w.bottom = w.top + 1;
                vlRect meet;
                if (!vlSectRect(&w, &p.visible, &meet)) {
                    // Below or to the right of the visible area the walk ends. A block that misses
                    // the area on the other sides is just passed over, because later ones may
                    // still show.
                    if (w.top >= p.visible.bottom || w.left >= p.visible.right) {
                        reachedEnd = false;
                        // When nothing was drawn on screen, the result is the text's size and not
                        // a place to go on from.
                        p.stopOffset = p.drewAny || p.printing ? b.begin : doc->textSize;
                        if (p.printing) p.stopped = true;
                        break;
                    }
                } else if (!drawBlock(p, i, begin, end, &prev, &havePrev)) {
                    // drawBlock answers false in two cases: the range was finished, which still
                    // counts as reaching the end, or a printed line did not fit.
                    if (p.stopped) reachedEnd = false;
                    break;
                }
            }
            if (holdsEnd) {
                if (i + 1 < blockCount) {
                    vlUsing<vlTextBlock> blocks(doc->blocks);
                    if (blocks[i + 1].flags & (vlBlockRebuild | vlBlockNeedsMove))
                        vlRebuildLines(doc, &blocks[i + 1], nullptr, 0);
                }
                break;
            }
        }
        if (p.pageHookCalled) vlCallPageHook(doc, p.lastPage, nullptr, 1, p.scale, 0);

        // What the text no longer covers below its end.
        vlTextBlock lastBlock;
        vlGetMemoryRecord(doc->blocks, blockCount - 1, &lastBlock);
        if (!(lastBlock.flags & 0x8B) && lastBlock.lines && vlGetMemoryCount(lastBlock.lines) > 0) {
            vlPagePos textEnd{lastBlock.lastLine.page, lastBlock.bounds.bottom};
            vlPagePos recorded{doc->paintedEnd[0], doc->paintedEnd[1]};
            // The text now ends higher than at the last paint. With an end recorded at 400 and the
            // new one at 360 on the same page, 360 to 400 is erased.
            bool shrank = textEnd.page < recorded.page || (textEnd.page == recorded.page && textEnd.v < recorded.v);
            if (shrank && !(doc->docFlags & vlDocEraseBelow)) eraseBetween(p, &textEnd, &recorded);
            if (doc->docFlags & vlDocEraseBelow) {
                // The flag asks for everything below the text instead of just the part once
                // painted, and it is used up by this one erase.
                eraseBetween(p, &textEnd, nullptr);
                doc->docFlags &= ~uint32_t(vlDocEraseBelow);
            }
            if (doc->docFlags & vlDocRedrawPages) {
                // The visible bottom is brought into document coordinates and recorded if it lies
                // below the text, so that a later comparison starts from there.
                int32_t visibleBottom = p.visible.bottom - p.window.v;
                if (visibleBottom > textEnd.v) textEnd.v = visibleBottom;
            }
            doc->paintedEnd[0] = textEnd.page;
            doc->paintedEnd[1] = textEnd.v;
        }
    }

    // The selection comes back while the bracket is still open, so the closing hook call below
    // finds it drawn.
    if (touchSelection) {
        vlCaretVerb(doc, vlSelectionShow);
        vlDrawSelection(doc, vlSelectionRestore);
    }
    if (bracket && doc->hooks[vlGhOffscreen])
        vlCallHook<vlGhOffscreen>(doc, &doc->device, 1, &p.visible, &p.window, intptr_t(0));
    // Must run while the paint's device is still in the document, because the hook pops the state
    // that was pushed on that device.
    vlEndDrawing(doc, nullptr);
    doc->attributes &= ~uint32_t(vlAttrOffscreen);
    doc->scroll = savedScroll;
    doc->heldScroll = savedHeld;
    doc->visible = savedVisible;
    if (!ownDevice) {
        *device = doc->device;
        doc->device = savedDevice;
    }
    // Finishing the range also returns the text's size, even when the range ended earlier. A
    // smaller result marks where a stopped paint can go on.
    if (reachedEnd) return doc->textSize;
    return p.stopOffset;
}

int32_t vlRedrawRange(vlDoc* doc, vlDevice* device, int32_t begin, int32_t end, vlShape visible, const vlPoint* offset,
                      vlDrawMode mode, bool restoreSelection) {
    int32_t stop = vlDrawText(doc, device, begin, end, visible, offset, mode, restoreSelection);
    // Tested after the text is drawn, so a request raised during that paint is served as well.
    // vlDrawPageAreas clears the flag.
    if (doc->docFlags & vlDocRedrawPages) vlDrawPageAreas(doc, device, offset, visible, mode);
    return stop;
}

void vlDisplayRange(vlDocRef ref, const vlSelectPair* range, vlDevice* device, vlShape visible, vlShape page,
                    const vlPoint* offset, vlDrawMode mode) {
    vlUsing<vlDoc> hold(ref);
    vlDoc* doc = hold.get();
    // The main text is drawn, its nested texts with it; an entered one is
    // entered again afterwards and its selection shown.
    std::vector<vlMemRef> entered = vlLeaveAllSubrefs(doc);
    vlShape savedPage = doc->page, savedVisible = doc->visible;
    vlDevice savedDevice = doc->device;
    // Lines are laid out for the page shape, so a different one invalidates the complete text,
    // here and again when the old page returns below. Passing the document's own shape avoids
    // both.
    bool newPage = page && page != doc->page;
    bool newDevice = device && device != &doc->device;
    if (newPage) {
        doc->page = page;
        vlCachePageBounds(doc);
        vlInvalidateRange(doc, 0, doc->textSize);
        doc->device.dirty |= 8;
    }
    if (visible) doc->visible = visible;
    if (newDevice) {
        doc->device = *device;
        doc->device.dirty |= 8;
    }
    int32_t begin = range ? range->begin : 0, end = range ? range->end : -1;
    // The main text's selection is handled by the paint when no nested text was entered; otherwise
    // the entered text's selection is shown at the end instead.
    vlDrawText(doc, nullptr, begin, end, nullptr, offset, mode, entered.empty());
    vlDrawPageAreas(doc, nullptr, offset, nullptr, mode);
    if (newDevice) {
        *device = doc->device;
        doc->device = savedDevice;
        doc->device.dirty |= 8;
    }
    if (visible) {
        doc->visible = savedVisible;
        doc->device.dirty |= 2;
    }
    if (newPage) {
        doc->page = savedPage;
        vlCachePageBounds(doc);
        vlInvalidateRange(doc, 0, doc->textSize);
        doc->device.dirty |= 1;
    }
    // Entered again after the device, visible area and page are back, so the nested texts are
    // resumed with the document's own settings.
    vlRestoreSubrefs(doc, entered);
    if (!entered.empty() && !(doc->attributes & (vlAttrInactive | vlAttrHidden | vlAttrPrinting))) {
        vlBeginDrawing(doc, nullptr, nullptr);
        vlCaretVerb(doc, vlSelectionShow);
        vlDrawSelection(doc, vlSelectionRestore);
        vlEndDrawing(doc, nullptr);
    }
}

void vlDisplay(vlDocRef doc, vlDevice* device, vlShape visible, vlShape page, const vlPoint* offset, vlDrawMode mode) {
    vlDisplayRange(doc, nullptr, device, visible, page, offset, mode);
}

// --- Page decorations -------------------------------------------------------------------------

int32_t vlCountPages(vlDoc* doc) {
    if (!(doc->info.pageFlags & (vlPageRepeatDown | vlPageRepeatAcross))) return 1;
    int32_t stepV = 0, stepH = 0;
    vlPageAtPoint(doc, vlPoint{0, 0}, nullptr, &stepV, &stepH, nullptr, false);
    bool down = (doc->info.pageFlags & vlPageRepeatDown) != 0;
    vlRect page = boundsOf(doc->page);
    // Computed in 64 bits, because the difference of two 32-bit coordinates may not fit in 32.
    int64_t extent = down ? int64_t(doc->bounds.bottom) - page.top : int64_t(doc->bounds.right) - page.left;
    int64_t step = down ? stepV : stepH;
    if (extent <= 0 || step <= 0) return 1;
    // Rounds up: an extent of 2500 with a step of 1000 gives 3, and 2000 gives 2. The limit is
    // there because vlDrawPageAreas stores the count in 16 bits.
    return int32_t(std::min<int64_t>(INT16_MAX, (extent - 1) / step + 1));
}

namespace {

// Erases one page's area (page -1: every page-area rectangle) through the
// page-area hook: what the page-decorations-only mode does with each page.
void vlMarkPageArea(vlDoc* doc, const vlScaleRecord* scale, vlPoint window, int32_t page, vlPoint pageOffset) {
    vlPagePos from{page, INT32_MIN}, to{page, INT32_MAX};
    vlRect r = boundsOf(doc->page);
    // The page's top and bottom replace the open limits, so that one page is erased. With page -1
    // both ends are passed as null and the limits play no part.
    from.v = r.top + pageOffset.v;
    to.v = r.bottom + pageOffset.v;
    vlForEachPageArea(doc, scale, &window, page >= 0 ? &from : nullptr, page >= 0 ? &to : nullptr);
}

}  // namespace

void vlDrawPageAreas(vlDoc* doc, vlDevice* device, const vlPoint* offset, vlShape visible, vlDrawMode mode) {
    if (mode == vlDrawNone) return;
    vlShape savedVisible = doc->visible;
    vlPoint savedScroll = doc->scroll, savedHeld = doc->heldScroll;
    vlDevice savedDevice = doc->device;
    bool ownDevice = device == nullptr || device == &doc->device;
    if (!ownDevice) doc->device = *device;
    if (visible) doc->visible = visible;
    // The same shift as in vlDrawText, so the decorations land where the text does.
    if (offset) {
        doc->scroll.v -= offset->v;
        doc->scroll.h -= offset->h;
        doc->heldScroll.v -= offset->v;
        doc->heldScroll.h -= offset->h;
    }
    vlBeginDrawing(doc, nullptr, nullptr);
    doc->pagesDrawn = int16_t(vlCountPages(doc));
    mode = vlFullRedrawMode(mode);
    vlPoint window = vlWindowPosition(doc);
    const vlScaleRecord* scale = doc->device.scale.factor != 0 ? &doc->device.scale : nullptr;
    std::vector<vlRect> parts;
    {
        vlShapeIter it;
        vlOpenShapeIter(doc->page, &it);
        // The rectangles are copied so that the use of the page shape ends before a hook is
        // called. A shape without parts is represented by its bounds.
        parts.assign(it.parts, it.parts + it.partCount);
        if (parts.empty()) parts.push_back(*it.bounds);
        vlUnuseMemory(doc->page);
    }
    // Handles one page: in the pages-only mode its area is erased, otherwise the background hook
    // gets the rectangles and the place where the page lands in the window.
    auto decorate = [&](int32_t page, vlPoint pageOffset, int32_t counter) {
        if (mode == vlDrawPagesOnly) {
            vlMarkPageArea(doc, scale, window, page, pageOffset);
            return;
        }
        if (!doc->hooks[vlGhPageBackground]) return;
        vlPoint at{window.v + pageOffset.v, window.h + pageOffset.h};
        vlCallHook<vlGhPageBackground>(doc, reinterpret_cast<intptr_t>(parts.data()), intptr_t(parts.size()),
                                       intptr_t(page), reinterpret_cast<intptr_t>(&at), intptr_t(mode), intptr_t(0),
                                       counter);
    };
    if (doc->info.pageFlags & (vlPageRepeatDown | vlPageRepeatAcross)) {
        vlRect shown = boundsOf(doc->visible);
        if (doc->attributes & vlAttrScaledClip) vlScaleRect(&doc->device.scale, nullptr, &shown);
        // Brings the visible area from window to document coordinates: with the window position at
        // -300, a top of 0 becomes 300. The page search below needs it in that form.
        vlOffsetRect(&shown, -window.h, -window.v);
        vlPoint pageOffset{0, 0};
        int32_t stepV = 0, stepH = 0;
        int32_t page = vlPageAtPoint(doc, vlPoint{shown.top, shown.left}, &pageOffset, &stepV, &stepH, nullptr, false);
        bool down = (doc->info.pageFlags & vlPageRepeatDown) != 0;
        vlRect bounds = boundsOf(doc->page);
        int32_t pages = doc->pagesDrawn;
        for (int32_t counter = 0;; ++counter) {
            vlRect r = bounds;
            vlOffsetRect(&r, pageOffset.h, pageOffset.v);
            vlPoint nextOffset{pageOffset.v + (down ? stepV : 0), pageOffset.h + (down ? 0 : stepH)};
            vlRect next = bounds;
            vlOffsetRect(&next, nextOffset.h, nextOffset.v);
            // The page is the last when the next would start outside the visible area or does not
            // exist. Three pages of 1000 each, shown from 500 to 1500: page 0 is followed by one
            // at 1000, page 1 by one at 2000, so page 1 ends the loop.
            bool last = next.top >= shown.bottom || next.left >= shown.right || page + 1 >= pages;
            // The last page goes out as -1 with counter -1 but its real offset; in the pages-only
            // mode this erases the page areas without limits.
            decorate(last ? -1 : page, pageOffset, last ? -1 : counter);
            if (last) break;
            ++page;
            pageOffset = nextOffset;
        }
    } else {
        decorate(0, vlPoint{0, 0}, -1);
    }
    // Closed before the saved device returns, for the same reason as in vlDrawText.
    vlEndDrawing(doc, nullptr);
    doc->visible = savedVisible;
    doc->scroll = savedScroll;
    doc->heldScroll = savedHeld;
    if (!ownDevice) {
        *device = doc->device;
        doc->device = savedDevice;
    }
    doc->docFlags &= ~uint32_t(vlDocRedrawPages);
}

// --- Drawable length ---------------------------------------------------------------------------

int32_t vlTrimLineEnd(vlDoc* doc, vlStyleWalk* walk, const uint8_t* text, int32_t blockBegin, int32_t blockLength,
                      const vlLineRecord* segment, int32_t segmentEnd, vlDrawMode mode) {
    int32_t start = segment->start;
    int32_t length = std::max(0, segmentEnd - start);
    // The full length is kept when nothing is drawn, when the style counts units of its own, or
    // when there is no hook to classify characters.
    if (mode == vlDrawNone || length == 0 || vlStyleUnitCount(walk->style) > 0) return length;
    auto cls = vlGetHook<vlShCharClass>(walk->style);
    if (!cls) return length;
    auto classAt = [&](int32_t position, uint32_t mask) {
        return cls(doc, walk, text, blockBegin, 0, blockLength, position, mask);
    };
    // A line that goes on in the next block does not end here.
    if (!(segment->flags & vlLineLast) || (segment->flags & vlLineContinues)) {
        // Inside a line its blanks take up room and stay. Just a closing control character is
        // dropped, and not even that when the segment is justified with a break inside.
        bool justified = (segment->flags & vlLineInnerBreak) && (segment->flags & vlLineInnerBlanks);
        if (!justified && (classAt(start + length - 1, vlClsControl) & vlClsControl)) --length;
        return length;
    }
    // Blanks are taken off from the end: two letters and two blanks shrink from 4 to 2, and a
    // segment of nothing but blanks to 0.
    while (length > 0) {
        int32_t at = start + length - 1;
        if (!(classAt(at, vlClsBlank) & vlClsBlank)) break;
        // A blank that is a trail unit takes its lead byte with it.
        length -= (length > 1 && (classAt(at, vlClsTrail) & vlClsTrail)) ? 2 : 1;
    }
    return length;
}

// --- Hook 10 and the core's services -------------------------------------------------------------

void vlDefaultRedrawStylesProc(vlDoc* doc, int16_t verb) {
    if (verb != 1) return;
    bool shown = !(doc->attributes & kShownFlags) || (doc->docFlags & vlAttrInactive);
    if (!shown) return;
    // The ranges are gathered first, so that the run and style lists are no longer in use when the
    // redraw below may lay out text again.
    std::vector<vlSelectPair> ranges;
    {
        vlUsing<vlStyleRun> runs(doc->styleRuns);
        vlUsing<vlStyleInfo> styles(doc->styles);
        // The last run just closes the list: its offset is the end of the run before it, so the
        // loop stops one short.
        for (int32_t i = 0; i + 1 < runs.count(); ++i) {
            // An index outside the style list falls back to style 0.
            int32_t s = runs[i].index < styles.count() ? runs[i].index : 0;
            if (!(styles[s].classFlags & vlClassEmbedded)) continue;
            int32_t b = runs[i].offset, e = std::min(runs[i + 1].offset, doc->textSize);
            if (b < e) ranges.push_back(vlSelectPair{b, e});
        }
    }
    for (const vlSelectPair& r : ranges) vlRedrawRange(doc, nullptr, r.begin, r.end, nullptr, nullptr, vlDrawOffscreen, true);
}

void vlRedrawText(vlDoc* doc, vlDrawMode mode) {
    vlRedrawRange(doc, nullptr, 0, -1, nullptr, nullptr, mode, true);
}

void vlInvalidateText(vlDoc* doc) { vlInvalidateRange(doc, 0, doc->textSize); }

void vlWalkPages(vlDoc* doc, vlShape shape, vlDrawMode mode) { vlDrawPageAreas(doc, nullptr, nullptr, shape, mode); }

void vlSnapHiddenSelection(vlDoc* doc) {
    if (!(doc->attributes & vlAttrSkipHidden) || !doc->selection) return;
    bool moved = false;
    {
        vlUsing<vlSelectPoint> points(doc->selection);
        // No ranges means an insertion point, where one point is enough to check. Otherwise a
        // range has two points, begin and end, limited to those that exist.
        int32_t n = doc->selectCount == 0 ? 1 : std::min(points.count(), 2 * int32_t(doc->selectCount));
        for (int32_t i = 0; i < n; ++i) {
            int32_t at = points[i].offset;
            if (!vlSnapToCharBoundary(doc, 0, &at)) continue;
            points[i].offset = at;
            // The stored position belongs to the old offset and has to be worked out again.
            points[i].flags |= vlPointRecompute;
            moved = true;
        }
        // An insertion point is kept twice, and the second copy has to follow the first.
        if (doc->selectCount == 0 && moved && points.count() > 1) points[1] = points[0];
    }
    // Ranges that became empty go.
    for (;;) {
        int32_t index = 0;
        // Searched afresh after each removal, since deleting points shifts the indexes behind
        // them. The answer is the number of points to remove, 0 ending the loop.
        int32_t remove = vlFindEmptySelectionRange(doc, &index);
        if (remove == 0) break;
        if (remove == 1) {
            // The last range went: an insertion point with its copy.
            if (vlGetMemoryCount(doc->selection) < 2) vlSetMemoryCount(doc->selection, 2);
            vlUsing<vlSelectPoint> points(doc->selection);
            points[1] = points[0];
            break;
        }
        vlDeleteMemory(doc->selection, index, remove);
    }
    // The remembered caret place belongs to the old offsets, so it is reset once a point has
    // moved.
    if (moved) doc->caretPoint = vlPoint{0, 0};
}
