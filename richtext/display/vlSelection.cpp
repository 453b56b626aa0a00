/*
 * Keeps the document's selection as pairs of points, turns window positions into text offsets, and
 * draws the caret and the highlight through hooks. A selectCount of 0 means an insertion point,
 * held twice in the first pair; otherwise it counts the ranges, two points each. A mouse event is
 * converted to document units, hit-tested down through block, line and segment, and tracked into
 * the last pair. A changed point carries vlPointRecompute until it is located again. Scratch shape
 * 0 holds the current highlight and shape 1 the one before, so that tracking redraws just the
 * difference between them.
 */
#include "richtext/display/vlSelection.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "richtext/core/vlBoundaries.h"
#include "richtext/core/vlFormatAccess.h"
#include "richtext/core/vlGeometry.h"
#include "richtext/core/vlText.h"
#include "richtext/display/vlBlockLayout.h"
#include "richtext/display/vlBreakRules.h"
#include "richtext/display/vlCaretMoves.h"
#include "richtext/display/vlCharClass.h"
#include "richtext/display/vlCharLocs.h"
#include "richtext/display/vlDevice.h"
#include "richtext/display/vlDocAreas.h"
#include "richtext/display/vlLineRange.h"
#include "richtext/display/vlLinkClicks.h"
#include "richtext/display/vlParLayout.h"
#include "richtext/display/vlRegion.h"
#include "richtext/display/vlShape.h"
#include "richtext/display/vlSubrefLayout.h"
#include "richtext/display/vlTableLayout.h"
#include "richtext/display/vlTextBlock.h"
#include "richtext/display/vlTextEdit.h"

namespace {

// Either bit alone keeps the selection from being shown.
constexpr uint32_t kNotShown = vlAttrInactive | vlAttrHidden;
// Line flags of a segment whose last position is no caret stop.
constexpr uint16_t kBreakEnds = vlLineBreakEnd | vlLineParEnd | vlLinePageBreak | vlLineContainerBreak;
// Style class flags.
constexpr uint32_t kClassNeverHighlighted = 0x1;
// A run of this class has its clicks offered to the style's selection hook before ordinary
// tracking.
constexpr uint32_t kClassObject = 0x4;
// Inside such a run the mouse selects by style run, unless the modifiers already name another
// unit.
constexpr uint32_t kClassWholeRun = 0x8;
// Set by the hit test when the segment under the point begins in an object run. It is taken off
// again before the mouse code stores the point in the selection.
constexpr uint16_t kPointOnObject = 0x20;
constexpr uint16_t kPointRectByControls = 0x8;

bool shown(const vlDoc* doc) { return !(doc->attributes & kNotShown); }

// The result is a copy, so the block list is not held once this returns. The copy does not follow
// a later layout; callers that need current bounds go through laidOutBlock.
vlTextBlock blockRecord(vlDoc* doc, int32_t index) {
    vlTextBlock b;
    vlGetMemoryRecord(doc->blocks, index, &b);
    return b;
}

// Block `index` laid out (and loaded); a copy of its record.
vlTextBlock laidOutBlock(vlDoc* doc, int32_t index) {
    vlLoadBlock(doc, index);
    {
        // The block list is held just for the layout. The record is copied after that, so its
        // bounds and line list are those the layout produced.
        vlUsing<vlTextBlock> blocks(doc->blocks);
        vlRebuildLines(doc, &blocks[index], nullptr, 1);
    }
    return blockRecord(doc, index);
}

// The whole flag word is compared, not one bit: a record that has other flags as well still counts
// as a line segment.
bool isEndMarker(const vlLineRecord& r) { return r.flags == vlLineEndMarker; }

// Counts the segments without the markers that close the list. A list holding nothing but markers
// gives 0, which callers must handle before they index it.
int32_t recordCount(const vlUsing<vlLineRecord>& lines) {
    int32_t n = lines.count();
    while (n > 0 && isEndMarker(lines[n - 1])) --n;
    return n;
}

// Positions here are relative to the block. With segments starting at 0, 12 and 30 in a block of
// length 41, segment 1 ends at 30 and segment 2, having no successor, at 41.
int32_t segmentEnd(const vlUsing<vlLineRecord>& lines, int32_t k, int32_t count, int32_t length) {
    return k + 1 < count ? lines[k + 1].start : length;
}

int32_t justifyExtra(const vlLineRecord& seg) {
    return (seg.flags & vlLineInnerBlanks) ? vlGetLineJustifyExtra(&seg) : 0;
}

// The page area's bounds with room for the text's whole width.
vlRect textArea(vlDoc* doc) {
    vlRect area{0, 0, vlUnlimited, vlUnlimited};
    if (!vlIsEmptyShape(doc->page)) vlGetShapeBounds(doc->page, &area);
    // An unlimited page has no usable right edge, so the wider of the document's bounds and the
    // scrolled visible area stands in. With bounds to 500, a visible edge at 400 and a scroll of
    // 150, the edge becomes 550.
    if (area.right >= vlUnlimited) {
        vlRect visible{0, 0, 0, 0};
        if (doc->visible) vlGetShapeBounds(doc->visible, &visible);
        area.right = std::max(doc->bounds.right, visible.right + vlDrawScroll(doc).h);
        // At least one unit of width must remain, since the hit test clamps to the range from left
        // to right - 1 and that range may not be empty.
        if (area.right <= area.left) area.right = area.left + 1;
    }
    return area;
}

// The hook gets the stored points themselves, not a copy, and the list stays held until the hook
// returns.
void callCaretHook(vlDoc* doc, int16_t verb) {
    if (!vlGetHook<vlGhCaret>(doc)) return;
    vlUsing<vlSelectPoint> points(doc->selection);
    vlCallHook<vlGhCaret>(doc, points.get(), verb);
}

void callHighlightHook(vlDoc* doc, vlShape shape) {
    if (vlGetHook<vlGhHighlight>(doc) && !vlIsEmptyShape(shape))
        vlCallHook<vlGhHighlight>(doc, shape);
}

// A snapshot lets callers lay out text and edit points without holding the selection list. Changes
// made to it reach the document only when storePoints writes them back.
std::vector<vlSelectPoint> pointsOf(vlDoc* doc) {
    vlUsing<vlSelectPoint> p(doc->selection);
    return std::vector<vlSelectPoint>(p.get(), p.get() + p.count());
}

// Resizes the stored list to fit but leaves selectCount alone; the caller has to keep the two in
// step, with two points for each counted range.
void storePoints(vlDoc* doc, const std::vector<vlSelectPoint>& list) {
    vlSetMemoryCount(doc->selection, int32_t(list.size()));
    vlUsing<vlSelectPoint> p(doc->selection);
    for (size_t i = 0; i < list.size(); ++i) p[int32_t(i)] = list[i];
}

// Only the offsets mean anything yet. The flag marks the line and caret position as still to be
// found, which vlLocatePoint does when they are needed.
vlSelectPoint freshPoint(int32_t offset) {
    vlSelectPoint p{};
    p.offset = p.unitBegin = p.unitEnd = offset;
    p.flags = vlPointRecompute;
    return p;
}

// The window point as a document point: less the device origin, plus the
// scroll position, unscaled.
vlPoint toDocPoint(vlDoc* doc, vlPoint window) {
    // Negating the factor makes the same scaling routine work backward. The scroll position is in
    // document units and so is added after unscaling. Without scaling, a window v of 130 with
    // origin 10 and scroll 200 becomes 320.
    vlScaleRecord back = doc->device.scale;
    back.factor = -back.factor;
    vlPoint origin{doc->device.originV, doc->device.originH};
    window.v -= origin.v;
    window.h -= origin.h;
    if (back.factor != 0) vlScalePoint(&back, nullptr, &window);
    const vlPoint scroll = vlDrawScroll(doc);
    return vlPoint{window.v + scroll.v, window.h + scroll.h};
}

// The highest offset of the runs whose style never shows a highlight, and
// the area such runs of the ranges cover is taken out of the shape.
void removeUnhighlightedRuns(vlDoc* doc, const vlSelectPoint* points, int32_t rangeCount, vlShape shape) {
    // The runs are gathered first so that the style lists are released before points are located,
    // which can involve layout.
    std::vector<vlSelectPair> runs;
    {
        vlUsing<vlStyleRun> list(doc->styleRuns);
        vlUsing<vlStyleInfo> styles(doc->styles);
        // A run ends where the next record starts, so the last record serves only as an end. The
        // cap at textSize keeps a run from reaching past the text.
        for (int32_t i = 0; i + 1 < list.count(); ++i)
            if (styles[list[i].index].classFlags & kClassNeverHighlighted)
                runs.push_back(vlSelectPair{list[i].offset, std::min(list[i + 1].offset, doc->textSize)});
    }
    if (runs.empty()) return;
    vlShape cut = vlNewShape(doc->globals->mem, nullptr);
    vlShape result = vlNewShape(doc->globals->mem, nullptr);
    for (int32_t k = 0; k < rangeCount; ++k) {
        // The two points of a range may be in either order while it is being dragged.
        int32_t lo = std::min(points[2 * k].offset, points[2 * k + 1].offset);
        int32_t hi = std::max(points[2 * k].offset, points[2 * k + 1].offset);
        for (const vlSelectPair& r : runs) {
            int32_t b = std::max(lo, r.begin), e = std::min(hi, r.end);
            if (b >= e) continue;
            vlSelectPoint pb = freshPoint(b), pe = freshPoint(e);
            vlLocatePoint(doc, &pb);
            vlLocatePoint(doc, &pe);
            vlRect none{0, 0, 0, 0};
            // vlRangeArea adds to the shape it is given, so the previous run's area has to be
            // emptied out first.
            vlSetShapeRect(cut, &none);
            vlRangeArea(doc, cut, &pb, &pe);
            vlDiffShape(cut, shape, result);
            // The caller holds on to its own shape, so the difference is copied back into it
            // rather than handed over as a new one.
            vlCopyMemory(result, shape);
        }
    }
    vlDisposeShape(cut);
    vlDisposeShape(result);
}

// Object click: the run's style decides through its selection hook.
int32_t vlClickObject(vlDoc* doc, vlSelectPoint* point, intptr_t reference, uint16_t modifiers, int16_t verb) {
    // A plain press first puts the insertion point at the object, so the record read below is that
    // point. An extending press, a drag or a release leaves the selection alone, and the first
    // stored point is used.
    if (verb == vlMouseDown && !(modifiers & vlSelExtend)) {
        vlSetInsertOffset(doc, point->offset);
        vlDrawSelection(doc, vlSelectionShow);
    }
    vlSelectPoint current;
    vlGetMemoryRecord(doc->selection, 0, &current);
    vlStyleInfo style;
    {
        vlStyleInfo* s = vlUseStyleAtOffset(doc, current.offset);
        // Copying the style lets the style list be released before the hook runs.
        style = *s;
        vlUnuseMemory(doc->styles);
    }
    // Zero means the object did not take the event; vlDragSelect then carries on with ordinary
    // selection tracking for a press or a drag.
    if (!vlGetHook<vlShSelectNotify>(&style)) return 0;
    vlWalkScope walk(doc, current.offset, false);
    return vlCallHook<vlShSelectNotify>(&style, doc, verb, reinterpret_cast<intptr_t>(&current),
                                        reinterpret_cast<intptr_t>(point), reinterpret_cast<intptr_t>(&walk.walk), 0,
                                        modifiers, reference, 0);
}

}  // namespace

// --- Setting and reading -----------------------------------------------------------------------

void vlSetInsertOffset(vlDoc* doc, int32_t offset) {
    int32_t at = vlResolveOffset(doc, offset);
    if (vlGetMemoryCount(doc->selection) < 2) vlSetMemoryCount(doc->selection, 2);
    vlSetMemoryCount(doc->selection, 2);
    vlUsing<vlSelectPoint> points(doc->selection);
    // If the offset is unchanged, the point keeps its located line and position, and the
    // remembered caret point stays too. Otherwise both are reset. Either way the second point
    // repeats the first, as an insertion point requires.
    if (points[0].offset != at) {
        points[0].offset = points[0].unitBegin = points[0].unitEnd = at;
        points[0].flags = vlPointRecompute;
        doc->caretPoint = vlPoint{0, 0};
    }
    points[1] = points[0];
    doc->selectCount = 0;
}

// Moves an offset to a place where a caret may stand: direction 1 goes forward, 2 backward, and 0
// picks the nearer side. The result tells whether the offset moved after being limited to the
// text, so merely bringing it into range gives false.
bool vlSnapToCharBoundary(vlDoc* doc, int16_t direction, int32_t* offset) {
    const int32_t start = std::clamp(*offset, 0, doc->textSize);
    int32_t at = start;
    int16_t dir = direction;
    if (dir == 0) {
        int32_t n = 1, within = 0;
        if (at < doc->textSize) {
            int32_t runIndex;
            vlStyleRun* run = vlFindStyleRun(doc, at, &runIndex);
            int32_t runStart = run->offset;
            uint16_t index = run->index;
            vlUnuseMemory(doc->styleRuns);
            vlStyleInfo style;
            vlGetMemoryRecord(doc->styles, index, &style);
            // Positions in the run are taken in groups of n. If vlStyleUnitCount gives 3, n is 4:
            // one position into a group goes back, since 2 < 4, while two positions in goes
            // forward, because a tie is not less.
            n = vlStyleUnitCount(&style) + 1;
            within = (at - runStart) % n;
        }
        dir = 2 * within < n ? 2 : 1;
    }
    if ((doc->attributes & vlAttrSkipHidden) && at < doc->textSize) {
        vlUsing<vlStyleRun> runs(doc->styleRuns);
        vlUsing<vlStyleInfo> styles(doc->styles);
        int32_t i = vlRunIndexAt(runs.get(), runs.count(), at);
        // Hidden text is left forward whatever direction was asked: the offset goes to the first
        // following run that is not hidden, or to the end of the text if there is none.
        if (styles[runs[i].index].attr[vlWordHidden]) {
            at = doc->textSize;
            for (int32_t k = i + 1; k < runs.count(); ++k)
                if (!styles[runs[k].index].attr[vlWordHidden]) {
                    at = std::min(runs[k].offset, doc->textSize);
                    break;
                }
        }
    }
    while (at > 0 && at < doc->textSize && (vlCharClassAt(doc, at, 0x3000) & 0x3000)) at += dir == 2 ? -1 : 1;
    *offset = at;
    return at != start;
}

// The first unit found in the order of the tests wins, so words take precedence over paragraphs,
// lines, control ranges and style runs. With no unit bit set, both results equal the offset.
void vlUnitBounds(vlDoc* doc, int32_t offset, uint16_t modifiers, bool preferLeft, int32_t* begin, int32_t* end) {
    vlDocRef ref = doc->self;
    int32_t b = offset, e = offset;
    if (modifiers & vlSelWords) {
        vlFindWordBounds(ref, offset, &b, &e, preferLeft, !(doc->attributes & vlAttrQuestionText));
    } else if (modifiers & vlSelParagraphs) {
        vlFindParBounds(ref, offset, &b, &e);
    } else if (modifiers & vlSelLines) {
        vlFindLineBounds(ref, offset, &b, &e);
    } else if (modifiers & vlSelControlRanges) {
        vlFindControlBounds(ref, offset, &b, &e, preferLeft);
    } else if (modifiers & vlSelStyleRuns) {
        vlSelectPair run{offset, offset};
        vlGetStyleClassAt(ref, offset, &run);
        b = run.begin;
        // The run's end is limited to the text, as a style run can extend beyond the last
        // character.
        e = std::min(run.end, doc->textSize);
    }
    *begin = b;
    *end = e;
}

void vlSetSelection(vlDocRef ref, int32_t begin, int32_t end, uint16_t modifiers, vlDrawMode drawMode) {
    vlUsing<vlDoc> hold(ref);
    vlDoc* doc = hold.get();
    // This has to be noted before the offsets are resolved, because resolving replaces the -1.
    const bool endGivenAsInsertion = end == -1;
    int32_t b = vlResolveOffset(doc, begin), e = vlResolveOffset(doc, end);
    if (b > e) std::swap(b, e);
    // The beginning goes to the nearer boundary, but the end goes forward, so a character the
    // range partly covers at its end is taken in whole.
    vlSnapToCharBoundary(doc, 0, &b);
    vlSnapToCharBoundary(doc, 1, &e);
    uint16_t units = modifiers & vlSelUnitBits;
    // Style runs give way to any other unit that is asked for along with them.
    if (units & ~vlSelStyleRuns) units &= uint16_t(~vlSelStyleRuns);
    uint16_t pointFlags = vlPointRecompute;
    if (units) {
        int32_t ub, ue;
        vlUnitBounds(doc, b, units, false, &ub, &ue);
        int32_t nb = ub;
        int32_t ne = e;
        // An extension whose end was given as -1 widens just its beginning; the end stays at the
        // resolved offset.
        if (!((modifiers & vlSelExtend) && endGivenAsInsertion)) {
            vlUnitBounds(doc, e, units, e > b, &ub, &ue);
            ne = ue;
        }
        // Both ends are held in order after widening. With words at 10 to 15 and 20 to 26, a
        // request for 12 to 22 gives a beginning of 10 and an end of 26.
        b = std::min(nb, e);
        e = std::max(ne, b);
        if ((units & vlSelWords) && b != e) pointFlags |= vlPointByUnits;
    }
    const bool draw = drawMode != vlDrawNone && shown(doc);
    // The old selection must be hidden while its points and highlight region are still in place;
    // once the new points are stored, the old area can no longer be worked out from them.
    if (draw) {
        vlDeviceStateScope scope(doc);
        vlHideSelection(doc, false);
    }
    std::vector<vlSelectPoint> list = pointsOf(doc);
    vlSelectPoint pb = freshPoint(b), pe = freshPoint(e);
    pb.flags = pe.flags = pointFlags;
    // A range is added only beside existing ranges and only if it holds text. Anything else
    // replaces the whole selection, and an empty range then becomes an insertion point with a
    // count of 0.
    if ((modifiers & vlSelAddRange) && doc->selectCount > 0 && b != e) {
        list.resize(size_t(2 * doc->selectCount));
        list.push_back(pb);
        list.push_back(pe);
        doc->selectCount = uint16_t(doc->selectCount + 1);
    } else {
        list.assign({pb, pe});
        doc->selectCount = b != e ? 1 : 0;
    }
    storePoints(doc, list);
    doc->caretPoint = vlPoint{0, 0};
    if (doc->selectCount == 0) doc->anchorOffset = b;
    if (draw) {
        vlDeviceStateScope scope(doc);
        vlRebuildHighlight(doc);
        vlDrawSelection(doc, vlSelectionShow);
    }
    if (doc->selectCount == 0) vlUpdateInsertStyle(doc);
}

// The ranges need not be sorted and their points may be reversed, so every counted point is
// compared: ranges 30 to 40 and 12 to 5 give 5 and 40. An empty point list gives 0 for both, and
// either result pointer may be null.
void vlGetSelection(vlDocRef ref, int32_t* lowest, int32_t* highest) {
    vlUsing<vlDoc> doc(ref);
    vlUsing<vlSelectPoint> points(doc->selection);
    int32_t n = doc->selectCount == 0 ? 1 : std::min(points.count(), 2 * int32_t(doc->selectCount));
    int32_t lo = points.count() > 0 ? points[0].offset : 0, hi = lo;
    for (int32_t i = 1; i < n; ++i) {
        lo = std::min(lo, points[i].offset);
        hi = std::max(hi, points[i].offset);
    }
    if (lowest) *lowest = lo;
    if (highest) *highest = hi;
}

// Finds one empty range per call and lowers selectCount for it at once. The caller must then
// remove the points itself, and store the list before calling again, since the search reads the
// stored points.
int32_t vlFindEmptySelectionRange(vlDoc* doc, int32_t* index) {
    if (doc->selectCount == 0) return 0;
    vlUsing<vlSelectPoint> points(doc->selection);
    int32_t n = std::min(points.count() / 2, int32_t(doc->selectCount));
    for (int32_t k = 0; k < n; ++k) {
        if (points[2 * k].offset != points[2 * k + 1].offset) continue;
        int32_t was = doc->selectCount;
        doc->selectCount = uint16_t(was - 1);
        *index = was == 1 ? 2 * k + 1 : 2 * k;
        // The result is how many points to drop. With three ranges and the second empty, two
        // points go from index 2. For a sole range one point goes, and the other stays as the
        // insertion point.
        return was == 1 ? 1 : 2;
    }
    return 0;
}

// --- Hit testing -------------------------------------------------------------------------------

namespace {

// With per-part pages, the page part under the point, moved by its page's
// offset: the last part that holds the point, else the first that does as
// every part grows by 16 units a side at a time.  False for a page area of
// one part.
bool partUnderPoint(vlDoc* doc, vlPoint p, vlRect* out) {
    if (!(doc->info.pageFlags & vlPageNoForce40) || vlIsEmptyShape(doc->page)) return false;
    vlPoint offset{0, 0};
    if (doc->info.pageFlags & (vlPageRepeatDown | vlPageRepeatAcross))
        vlPageAtPoint(doc, p, &offset, nullptr, nullptr, nullptr, false);
    // The parts are copied with the page offset applied, so the page shape can be released before
    // they are searched.
    std::vector<vlRect> parts;
    {
        vlShapeIter it;
        vlOpenShapeIter(doc->page, &it);
        for (uint16_t i = 0; i < it.partCount; ++i) {
            vlRect r = it.parts[i];
            vlOffsetRect(&r, offset.h, offset.v);
            parts.push_back(r);
        }
        vlUnuseMemory(doc->page);
    }
    if (parts.size() < 2) return false;
    // The farthest distance from the point to any part edge bounds the search, which therefore
    // ends. The 64-bit sums keep very large part edges from overflowing.
    int64_t reach = 0;
    for (const vlRect& r : parts)
        reach = std::max({reach, std::abs(int64_t(p.v) - r.top), std::abs(int64_t(p.v) - r.bottom),
                          std::abs(int64_t(p.h) - r.left), std::abs(int64_t(p.h) - r.right)});
    // The first round uses the parts as they are. For a part spanning 100 to 200 and a point at
    // 230, growing by 16 reaches only 216, and growing by 32 reaches 232 and finds it.
    for (int64_t grow = 0; grow <= reach + 16; grow += 16) {
        int32_t found = -1;
        for (size_t i = 0; i < parts.size(); ++i) {
            const vlRect& r = parts[i];
            if (p.v >= r.top - grow && p.v < r.bottom + grow && p.h >= r.left - grow && p.h < r.right + grow)
                found = int32_t(i);
        }
        if (found >= 0) {
            *out = parts[size_t(found)];
            return true;
        }
    }
    return false;
}

// Whether a line record lies in the part: its middle, at its top.
bool lineInPart(const vlLineRecord& line, const vlRect& part) {
    // The sum is formed in 64 bits so that large edges cannot overflow. The right and bottom
    // limits are exclusive, so two parts that touch do not both claim the same line.
    const int64_t middle = (int64_t(line.rect.left) + line.rect.right) / 2;
    return middle >= part.left && middle < part.right && line.rect.top >= part.top && line.rect.top < part.bottom;
}

// Tests one record per line, the one that starts it, since the other segments belong to the same
// line. A block without line records has nothing in the part.
bool blockHasLineInPart(const vlTextBlock& block, const vlRect& part) {
    if (!block.lines) return false;
    vlUsing<vlLineRecord> lines(block.lines);
    const int32_t count = recordCount(lines);
    for (int32_t k = 0; k < count; ++k)
        if ((k == 0 || (lines[k].flags & vlLineFirst)) && lineInPart(lines[k], part)) return true;
    return false;
}

}  // namespace

// Finds the block for a point and copies its record out. Blocks are laid out from the top only as
// far as the search needs. The point itself may be moved into the text, so callers must go on with
// the changed point. Returns -1 if every block is hidden.
int32_t vlHitTestBlock(vlDoc* doc, vlPoint* p, vlTextBlock* block, vlRect* part, bool* inPart) {
    const int32_t blockCount = vlGetMemoryCount(doc->blocks);
    int32_t found = -1, firstVisible = -1, lastVisible = -1;
    // Side by side page parts: only the lines of the part under the point.
    *inPart = partUnderPoint(doc, *p, part);
    for (int32_t i = 0; i < blockCount; ++i) {
        vlTextBlock b = laidOutBlock(doc, i);
        if (b.flags & vlBlockAllHidden) continue;
        if (firstVisible < 0) firstVisible = i;
        lastVisible = i;
        if (b.bounds.bottom > p->v && (!*inPart || blockHasLineInPart(b, *part))) {
            found = i;
            *block = b;
            break;
        }
    }
    if (*inPart && found < 0) {
        // Nothing of the part below the point: the part's nearest line.
        for (int32_t i = 0; i < blockCount && found < 0; ++i) {
            // Reaching this loop means the first one ran through all the blocks, so they are laid
            // out already and a plain copy of the record will do.
            vlTextBlock b = blockRecord(doc, i);
            if (!(b.flags & vlBlockAllHidden) && blockHasLineInPart(b, *part)) {
                found = i;
                *block = b;
            }
        }
    }
    if (firstVisible < 0) return -1;
    const vlRect area = textArea(doc);
    const bool rtl = doc->textDirection < 0;
    {
        vlTextBlock first = blockRecord(doc, firstVisible);
        // A point above the text is taken to the start of the first line: the left edge, or the
        // right edge when the text runs right to left.
        if (p->v < first.bounds.top) {
            p->v = first.bounds.top;
            p->h = rtl ? area.right - 1 : area.left;
        }
    }
    if (found < 0) {
        // A point below the text is taken to the end of the last visible block, on the side where
        // its lines finish. Its v goes one unit above the bottom, as the bottom itself is outside.
        found = lastVisible;
        *block = blockRecord(doc, found);
        p->v = block->bounds.bottom - 1;
        p->h = rtl ? area.left : area.right - 1;
    }
    p->h = std::clamp(p->h, area.left, area.right - 1);
    return found;
}

// Returns the index of a segment, not of a line: first a line is chosen by height, then a segment
// within it by the horizontal position. Without line records the result is -1. A null part means
// that all lines are considered.
int32_t vlHitTestLine(vlDoc* doc, const vlTextBlock& block, vlPoint p, const vlRect* part) {
    const int32_t length = block.end - block.begin;
    vlUsing<vlLineRecord> lines(block.lines);
    const int32_t count = recordCount(lines);
    if (count == 0) return -1;
    // The line: the first (of the part) whose bottom lies below the point.
    int32_t lineFirst = 0, chosen = -1;
    for (int32_t k = 0; k < count; ++k) {
        if (k > 0 && !(lines[k].flags & vlLineFirst)) continue;
        if (part != nullptr && !lineInPart(lines[k], *part)) continue;
        int32_t idx = k;
        int32_t n = vlLineRangeOf(lines.get(), count, length, &idx, nullptr, nullptr);
        int32_t bottom = lines[k].rect.bottom;
        // Segments of one line may differ in height, so the lowest bottom among them decides
        // whether the point is above the line's end.
        for (int32_t q = k; q < k + n && q < count; ++q) bottom = std::max(bottom, lines[q].rect.bottom);
        // Remembers the last line considered, so that a point below all of them still gets a line.
        lineFirst = k;
        if (bottom > p.v) {
            chosen = k;
            break;
        }
    }
    if (chosen < 0) chosen = lineFirst;
    // In a table row the column under the point picks the cell's line.
    chosen = vlTableCellLineAt(doc, block.begin, lines.get(), count, chosen, p);
    int32_t idx = chosen;
    int32_t n = vlLineRangeOf(lines.get(), count, length, &idx, nullptr, nullptr);
    // The segment: the first whose right edge lies beyond the point.
    for (int32_t q = idx; q < idx + n && q < count; ++q)
        if (lines[q].rect.right > p.h && !(lines[q].flags & vlLineHidden)) return q;
    // Beyond the last right edge the line's last segment is taken. The lower limit of 1 keeps the
    // index from falling before the line's first segment.
    return idx + std::max(n, 1) - 1;
}

// Turns a document point into an offset and caret position. Bit 1 of the flags chooses by
// character box instead of nearest caret stop, and bit 2 leaves out the final move to a character
// boundary.
void vlDefaultPointToOffsetProc(vlDoc* doc, const vlPoint* in, int16_t flags, vlSelectPoint* out) {
    *out = vlSelectPoint{};
    vlPoint p = *in;
    // The point is recorded as given, before the block search can move it; a rectangular selection
    // takes its columns from these values.
    out->pointV = p.v;
    out->pointH = p.h;
    const int32_t blockCount = vlGetMemoryCount(doc->blocks);
    vlTextBlock block{};
    vlRect part{};
    bool inPart = false;
    const int32_t found = vlHitTestBlock(doc, &p, &block, &part, &inPart);
    if (found < 0) return;  // every block hidden: offset 0

    const int32_t length = block.end - block.begin;
    const int32_t seg = vlHitTestLine(doc, block, p, inPart ? &part : nullptr);
    if (seg < 0) {
        out->offset = block.begin;
        return;
    }
    vlLineRecord segment{};
    int32_t segStart = 0, segEndPos = 0;
    {
        vlUsing<vlLineRecord> lines(block.lines);
        segment = lines[seg];
        segStart = segment.start;
        segEndPos = segmentEnd(lines, seg, recordCount(lines), length);
    }
    out->lineIndex = uint16_t(seg);
    out->lineBegin = block.begin + segStart;
    out->flags = 0;
    if (block.begin + segStart < doc->textSize && (vlGetStyleClassAt(doc->self, block.begin + segStart, nullptr) & kClassObject))
        out->flags = kPointOnObject;
    // A segment that begins at the end of the text has no characters to measure, so the answer is
    // the end of the text at the segment's left edge.
    if (block.begin + segStart >= doc->textSize) {
        out->offset = doc->textSize;
        out->caretH = out->rememberedH = 0;
        out->unitBegin = out->unitEnd = out->offset;
        return;
    }
    const int32_t count = segEndPos - segStart;
    const bool segRtl = (segment.flags & vlLineRightToLeft) != 0;
    const int32_t width = segment.rect.right - segment.rect.left;
    // One caret stop more than there are characters, measured from the segment's left edge. For
    // right-to-left segments the positions are mirrored: with a width of 100, a position of 30
    // becomes 70.
    std::vector<int32_t> x(size_t(count + 1), 0);
    if (count > 0) {
        vlMemRef positions = vlGetSegmentCharPositions(doc, &block, seg, count, justifyExtra(segment));
        vlUsing<int32_t> pos(positions);
        for (int32_t j = 0; j <= count; ++j) x[size_t(j)] = segRtl ? width - pos[j] : pos[j];
        pos.release();
        vlUnuseAndDisposeMemory(positions);
    }
    int32_t last = count;
    // The break character takes a position but has no caret stop after it. A segment of three
    // letters and a paragraph end has a count of 4, and the last stop is 3, just before the break.
    if (count > 0 && (segment.flags & kBreakEnds)) last = count - 1;
    // Nor after a cell's closing tab: that is the next cell.
    if (count > 0 && (segment.flags & vlLineTab) && (segment.tableWord & 0xFF)) last = count - 1;
    const int32_t h = p.h - segment.rect.left;
    const bool byBoxes = (flags & 1) != 0 || (out->flags & kPointOnObject);
    int32_t best = 0;
    int32_t bestDistance = INT32_MAX;
    for (int32_t j = 0; j <= last; ++j) {
        int32_t d;
        if (byBoxes) {
            // By boxes, stops to the right of the point are passed over, which leaves the
            // character that contains it. With stops at 0, 10 and 20, a point at 17 gives stop 1;
            // by nearest stop it gives 2.
            if (h < x[size_t(j)] && j > 0) continue;
            d = std::abs(h - x[size_t(j)]);
        } else {
            d = std::abs(h - x[size_t(j)]);
        }
        // On a tie the later stop wins: a point at 15 between stops 10 and 20 goes to 20, and
        // stops that share one position resolve to the last of them.
        if (d <= bestDistance) {
            bestDistance = d;
            best = j;
        }
    }
    out->offset = block.begin + segStart + best;
    out->caretH = x[size_t(best)];
    // The same offset is both the end of this line and the start of the next. The flag records
    // that the caret belongs at the end of this one.
    if (best == count && (segment.flags & vlLineLast)) out->flags |= vlPointLineEnd;
    if (out->offset == block.end && out->offset != doc->textSize) {
        // The start of the next block.
        out->lineIndex = 0;
        out->caretH = 0;
        out->flags &= uint16_t(~vlPointLineEnd);
        out->lineBegin = block.end;
        if (found + 1 < blockCount) laidOutBlock(doc, found + 1);
        block = blockRecord(doc, std::min(found + 1, blockCount - 1));
    }
    out->unitBegin = out->unitEnd = out->offset;
    vlSetPointDirPos(doc, &block, out);
    if (!(flags & 2)) {
        int32_t at = out->offset;
        if (vlSnapToCharBoundary(doc, 0, &at)) {
            // After a move the line and caret position found above no longer fit the offset, so
            // the point is located again.
            out->offset = out->unitBegin = out->unitEnd = at;
            vlLocatePoint(doc, out);
        }
    }
}

// --- Highlight ---------------------------------------------------------------------------------

namespace {

// Between two table cells the band covers no more than the rows' width.
void limitToRows(vlDoc* doc, int32_t a, int32_t b, vlRect* band) {
    vlRect rows{0, 0, 0, 0};
    for (int32_t offset : {a, b}) {
        int32_t begin = offset, end = offset;
        vlFindParBounds(doc->self, offset, &begin, &end);
        vlRect row;
        vlGetParagraphRect(doc, begin, &row);
        // If either paragraph has no width to go by, the band is left as it was.
        if (row.right <= row.left) return;
        if (rows.right <= rows.left)
            rows = row;
        else
            vlUnionRect(&rows, &row, &rows);
    }
    band->left = std::max(band->left, rows.left);
    band->right = std::min(band->right, rows.right);
}

}  // namespace

// Adds the area of one range to the shape without clearing it. The points may come in either
// order, and are located in place, so the caller's copies are brought up to date as well.
void vlRangeArea(vlDoc* doc, vlShape shape, vlSelectPoint* first, vlSelectPoint* second) {
    vlSelectPoint* start = first->offset <= second->offset ? first : second;
    vlSelectPoint* end = start == first ? second : first;
    if (start->flags & vlPointRecompute) vlLocatePoint(doc, start);
    if (end->flags & vlPointRecompute) vlLocatePoint(doc, end);
    const vlRect area = textArea(doc);
    vlTextBlock sb = laidOutBlock(doc, vlFindBlockIndex(doc, start->offset));
    vlTextBlock eb = laidOutBlock(doc, vlFindBlockIndex(doc, end->offset));
    vlRect startLine{}, endLine{};
    vlGetSelectPointPos(doc, &sb, start, &startLine, nullptr);
    vlGetSelectPointPos(doc, &eb, end, &endLine, nullptr);
    if (start->flags & vlPointRectangular) {
        int32_t left = std::min(start->pointH, end->pointH), right = std::max(start->pointH, end->pointH);
        // A rectangle between equal columns would have no width, so it is widened by one unit on
        // each side to remain visible.
        if (left == right) {
            --left;
            ++right;
        }
        vlRect r{startLine.top, left, endLine.bottom, right};
        vlAddRectToShape(shape, &r);
        return;
    }
    if (start->offset == end->offset) return;
    // With both ends on one line a single strip is enough. Otherwise the area is the rest of the
    // first line, a band over the lines between, and the last line up to the end point.
    if (sb.begin == eb.begin && vlRecordsShareLine(&sb, start->lineIndex, end->lineIndex)) {
        vlAddLineHighlight(doc, &sb, shape, start, end, startLine.top, &area, start->offset);
        return;
    }
    vlAddLineHighlight(doc, &sb, shape, start, nullptr, startLine.top, &area, start->offset);
    // With a start line from 100 to 120 and an end line from 160 to 180, the band runs from 120 to
    // 160. If the lines follow directly on each other there is no band.
    if (endLine.top > startLine.bottom) {
        vlRect band = area;
        // With this page flag the band covers the visible width rather than the text area. The
        // scroll is added because the shape is in document units.
        if (doc->info.pageFlags & vlPageHighlight) {
            vlRect visible{};
            vlGetShapeBounds(doc->visible, &visible);
            band.left = visible.left + vlDrawScroll(doc).h;
            band.right = visible.right + vlDrawScroll(doc).h;
        }
        band.top = startLine.bottom;
        band.bottom = endLine.top;
        if ((start->flags & vlPointInCell) && (end->flags & vlPointInCell)) limitToRows(doc, start->offset, end->offset, &band);
        if (band.right > band.left) vlAddRectToShape(shape, &band);
    }
    // Cells of one row stand side by side: the end cell's line starts at
    // its own top.
    const bool besideStart = (end->flags & vlPointInCell) && endLine.top < startLine.bottom;
    // Outside side-by-side cells the last strip starts no higher than the first line's bottom, so
    // that the two do not overlap where line heights cross.
    vlAddLineHighlight(doc, &eb, shape, nullptr, end, besideStart ? endLine.top : std::max(endLine.top, startLine.bottom),
                       &area, end->offset);
}

void vlDefaultSelectionAreaProc(vlDoc* doc, vlSelectPoint* points, int32_t rangeCount, vlShape shape) {
    vlRect none{0, 0, 0, 0};
    vlSetShapeRect(shape, &none);
    for (int32_t k = 0; k < rangeCount; ++k) vlRangeArea(doc, shape, &points[2 * k], &points[2 * k + 1]);
}

// The hook, if there is one, replaces the area calculation altogether, but runs whose style shows
// no highlight are taken out afterward in both cases.
void vlHighlightArea(vlDoc* doc, vlSelectPoint* points, int32_t rangeCount, vlShape shape) {
    if (vlGetHook<vlGhSelectArea>(doc))
        vlCallHook<vlGhSelectArea>(doc, points, rangeCount, shape);
    else
        vlDefaultSelectionAreaProc(doc, points, rangeCount, shape);
    removeUnhighlightedRuns(doc, points, rangeCount, shape);
}

void vlRebuildHighlight(vlDoc* doc) {
    vlShape region = doc->scratch[0];
    if (doc->selectCount == 0) {
        vlRect none{0, 0, 0, 0};
        vlSetShapeRect(region, &none);
        return;
    }
    std::vector<vlSelectPoint> points = pointsOf(doc);
    int32_t n = std::min(int32_t(points.size()) / 2, int32_t(doc->selectCount));
    // The region is kept as long as it holds something and no counted point is waiting to be
    // located. An empty region counts as stale even if the points are current.
    bool stale = vlIsEmptyShape(region);
    for (int32_t i = 0; i < 2 * n; ++i) stale |= (points[size_t(i)].flags & vlPointRecompute) != 0;
    if (!stale) return;
    vlHighlightArea(doc, points.data(), n, region);
    // Building the area locates the points in this copy, so they are written back for later calls
    // to use.
    storePoints(doc, points);
}

void vlCaretVerb(vlDoc* doc, int16_t verb) {
    if (doc->selectCount == 0) callCaretHook(doc, verb);
}

// For ranges, the highlight hook gets the same region whether the verb shows or hides, and is not
// told which. Callers therefore have to pair the calls, and hide before they change the points.
void vlDrawSelection(vlDoc* doc, int16_t verb) {
    if (doc->selectCount > 0) {
        vlRebuildHighlight(doc);
        callHighlightHook(doc, doc->scratch[0]);
        if (verb == vlSelectionOff) callCaretHook(doc, vlSelectionOff);
        return;
    }
    // A restore reaches the caret hook as two calls, first with 8 and then with the verb itself.
    if (verb == vlSelectionRestore) callCaretHook(doc, 8);
    callCaretHook(doc, verb);
}

// Passing true sets up the device state and then calls this again with false. Callers already
// inside a device state scope pass false.
void vlHideSelection(vlDoc* doc, bool beginDrawing) {
    if (beginDrawing) {
        vlDeviceStateScope scope(doc);
        vlHideSelection(doc, false);
        return;
    }
    if (doc->selectCount > 0)
        vlDrawSelection(doc, vlSelectionHide);
    else
        callCaretHook(doc, 4);
}

void vlHideSelectionIfShown(vlDoc* doc, vlDrawMode drawMode) {
    if (drawMode == vlDrawNone || !shown(doc)) return;
    // Ranges are hidden whenever the selection is shown; an insertion point only if its caret is
    // on screen at the moment.
    if (doc->selectCount > 0 || (doc->attributes & vlAttrCaretShown)) vlHideSelection(doc, true);
}

// For both settings 1 switches on and 2 switches off, and other values leave the setting as it is.
// The styles are told only if the two together change whether the selection is shown.
void vlSetHiliteState(vlDocRef ref, int16_t active, int16_t show, bool draw) {
    vlUsing<vlDoc> hold(ref);
    vlDoc* doc = hold.get();
    const bool wasVisible = shown(doc);
    if (active == 1) doc->attributes &= ~uint32_t(vlAttrInactive);
    if (active == 2) doc->attributes |= vlAttrInactive;
    if (show == 1) doc->attributes &= ~uint32_t(vlAttrHidden);
    if (show == 2) doc->attributes |= vlAttrHidden;
    const bool visible = shown(doc);
    auto tellStyles = [&] { vlCallStyleHooksInRange(doc, visible ? 1 : 0, 0, 0, doc->textSize, 2, 0, 0, 0); };
    if (visible != wasVisible) {
        if (!draw) {
            tellStyles();
            return;
        }
        vlDeviceStateScope scope(doc);
        // The order is mirrored: styles learn of activation before the selection is drawn, and of
        // deactivation after it has been taken off.
        if (visible) {
            tellStyles();
            vlDrawSelection(doc, vlSelectionOn);
        } else {
            vlDrawSelection(doc, vlSelectionOff);
            tellStyles();
        }
    } else if (visible && doc->selectCount == 0 && draw) {
        vlDeviceStateScope scope(doc);
        callCaretHook(doc, 8);
    }
}

void vlSetCaret(vlDocRef ref, int16_t verb) {
    vlUsing<vlDoc> hold(ref);
    vlDoc* doc = hold.get();
    if (!shown(doc) || doc->selectCount > 0) return;
    vlDeviceStateScope scope(doc);
    callCaretHook(doc, verb);
}

// An offset of -1 stands for the first stored selection point. The rectangle is filled in either
// way; the result is true only while the selection is an insertion point.
bool vlGetCaretRect(vlDocRef ref, int32_t offset, vlRect* rect) {
    vlUsing<vlDoc> hold(ref);
    vlDoc* doc = hold.get();
    vlSelectPoint point;
    if (offset == -1) {
        vlUsing<vlSelectPoint> points(doc->selection);
        if (points[0].flags & vlPointRecompute) vlLocatePoint(doc, &points[0]);
        point = points[0];
    } else {
        point = freshPoint(vlResolveOffset(doc, offset));
        vlLocatePoint(doc, &point);
    }
    vlTextBlock block = laidOutBlock(doc, vlFindBlockIndex(doc, point.offset));
    vlLineRecord seg{};
    // If the line index has no record, the segment stays all zero and the rectangle has no height.
    if (block.lines && point.lineIndex < vlGetMemoryCount(block.lines)) vlGetMemoryRecord(block.lines, point.lineIndex, &seg);
    const vlPoint scroll = vlDrawScroll(doc);
    // The caret position counts from the segment's left edge. With an edge at 50, a caret at 30
    // and a scroll of 20, the caret spans 60 to 61.
    int32_t left = seg.rect.left + point.caretH - scroll.h;
    *rect = vlRect{seg.rect.top - scroll.v, left, seg.rect.bottom - scroll.v, left + 1};
    return doc->selectCount == 0;
}

// --- Mouse selection ---------------------------------------------------------------------------

void vlTrackSelection(vlDoc* doc, vlSelectPoint* point, uint16_t modifiers, vlTrack track) {
    // Works on a copy of the points and changes the last pair: its first point stays put and its
    // second follows the mouse. The highlight is redrawn from the difference between the areas
    // before and after.
    const bool extend = track.extend;
    uint16_t units = modifiers & vlSelUnitBits;
    if (units & ~vlSelStyleRuns) units &= uint16_t(~vlSelStyleRuns);
    if (units) {
        point->flags |= vlPointByUnits;
        point->unitBegin = point->unitEnd = point->offset;
    }
    const bool draw = track.draw && shown(doc);
    std::vector<vlSelectPoint> list = pointsOf(doc);
    if (list.size() < 2) list.resize(2, list.empty() ? freshPoint(0) : list[0]);
    if (draw) {
        if (doc->selectCount == 0 && (list[0].offset != point->offset || units || extend)) callCaretHook(doc, 4);
        vlRebuildHighlight(doc);
        // The old region must be saved before the points change, as the redraw at the end compares
        // against it.
        vlCopyMemory(doc->scratch[0], doc->scratch[1]);
    }
    const bool hadRange = doc->selectCount > 0;
    if (extend) {
        size_t k = doc->selectCount == 0 ? 0 : size_t(2 * (doc->selectCount - 1));
        if (list.size() < k + 2) list.resize(k + 2, list.back());
        vlSelectPoint& first = list[k];
        vlSelectPoint& second = list[k + 1];
        // An extending click decides which end moves. With the mouse it is the nearer one: for 10
        // to 20 and a click at 12, the distances are 2 and 8, so 20 is held and 10 moves to 12.
        // With the keyboard it is the end away from the anchor.
        if (hadRange && !units && (modifiers & vlSelExtend)) {
            bool swap;
            if (modifiers & vlSelKeyboard)
                swap = first.offset < doc->anchorOffset;
            else
                swap = std::abs(point->offset - first.offset) < std::abs(point->offset - second.offset);
            if (swap) std::swap(first, second);
        }
        if (!units) {
            second = *point;
        } else {
            const bool backward = second.offset < first.offset;
            int32_t ub, ue;
            vlUnitBounds(doc, point->offset, units, backward && (modifiers & (vlSelWords | vlSelStyleRuns)), &ub, &ue);
            second.unitBegin = ub;
            second.unitEnd = ue;
            // While the mouse stays within one unit, the moving offset is not worked out again.
            if (ub != doc->lastUnit.begin || ue != doc->lastUnit.end) {
                doc->lastUnit = vlSelectPair{ub, ue};
                if (!backward)
                    second.offset = ub >= doc->anchorUnit.end ? ue : ub;
                else
                    second.offset = doc->anchorUnit.begin < ue ? ue : ub;
                second.pointV = point->pointV;
                second.pointH = point->pointH;
                second.flags |= vlPointRecompute;
                first.flags &= uint16_t(~vlPointLineEnd);
                second.flags &= uint16_t(~vlPointLineEnd);
            }
            // Crossing over the anchor swaps the held side so that the unit first clicked stays
            // selected. With an anchor word from 10 to 15 and the mouse in a word from 3 to 8, the
            // moving point goes to 3 and the held one from 10 to 15.
            if (second.offset < first.offset) {
                if (first.offset < doc->anchorUnit.end) {
                    first.offset = doc->anchorUnit.end;
                    first.flags |= vlPointRecompute;
                }
                second.offset = std::min(second.offset, doc->anchorUnit.begin);
            } else {
                if (first.offset > doc->anchorUnit.begin) {
                    first.offset = doc->anchorUnit.begin;
                    first.flags |= vlPointRecompute;
                }
                second.offset = std::max(second.offset, doc->anchorUnit.end);
            }
        }
        if (modifiers & vlSelControlRanges) (first.offset > second.offset ? first : second).flags |= vlPointLineEnd;
        // An extension turns an insertion point into a range, if only for now; should both ends
        // coincide, the check further down takes the count back to 0.
        if (doc->selectCount == 0) doc->selectCount = 1;
        list.resize(size_t(2 * doc->selectCount));
    } else {
        vlSelectPoint a = *point, b = *point;
        if (units) {
            int32_t ub, ue;
            vlUnitBounds(doc, point->offset, units, false, &ub, &ue);
            a.offset = a.unitBegin = ub;
            b.offset = b.unitEnd = ue;
            a.unitEnd = ue;
            b.unitBegin = ub;
            a.flags |= vlPointRecompute;
            b.flags |= vlPointRecompute;
            // The unit clicked first is remembered as the anchor, so that later extensions by
            // units can keep it selected.
            doc->anchorUnit = doc->lastUnit = vlSelectPair{ub, ue};
        }
        if ((modifiers & vlSelAddRange) && hadRange) {
            list.resize(size_t(2 * doc->selectCount));
            list.push_back(a);
            list.push_back(b);
            doc->selectCount = uint16_t(doc->selectCount + 1);
        } else {
            list.assign({a, b});
            doc->selectCount = 0;
        }
    }
    size_t last = list.size() - 2;
    if (modifiers & vlSelRectangle) {
        uint16_t f = vlPointRecompute | vlPointRectangular | ((modifiers & vlSelControlRanges) ? kPointRectByControls : 0);
        list[last].flags |= f;
        list[last + 1].flags |= f;
    }
    // Only a sole range collapses to an insertion point here. With several ranges, an empty one
    // stays in place until the button is released, when vlDragSelect removes it.
    if (list[last].offset == list[last + 1].offset && doc->selectCount == 1 && list.size() == 2) {
        doc->selectCount = 0;
        list[1] = list[0];
    } else if (list[last].offset != list[last + 1].offset && doc->selectCount == 0) {
        doc->selectCount = 1;
    }
    storePoints(doc, list);
    if (doc->selectCount == 0) doc->anchorOffset = list[0].offset;
    if (!draw) return;
    vlShape previous = doc->scratch[1];
    vlShape region = doc->scratch[0];
    vlRect none{0, 0, 0, 0};
    vlSetShapeRect(region, &none);
    if (doc->selectCount > 0) {
        std::vector<vlSelectPoint> points = pointsOf(doc);
        vlHighlightArea(doc, points.data(), doc->selectCount, region);
        storePoints(doc, points);
    }
    const bool hadOld = !vlIsEmptyShape(previous), hasNew = !vlIsEmptyShape(region);
    if (hasNew && !hadOld) {
        callHighlightHook(doc, region);
    } else if (hadOld && !hasNew) {
        callHighlightHook(doc, previous);
    } else if (hadOld && hasNew && !vlEqualShapes(previous, region)) {
        vlShape diff = vlNewShape(doc->globals->mem, nullptr);
        // Two calls cover the newly selected and the newly deselected parts. What both regions
        // share is not drawn again, and equal regions draw nothing.
        vlDiffShape(region, previous, diff);
        callHighlightHook(doc, diff);
        vlDiffShape(previous, region, diff);
        callHighlightHook(doc, diff);
        vlDisposeShape(diff);
    }
    if (doc->selectCount == 0 && track.notify) callCaretHook(doc, 3);
}

namespace {

// The selection point under a document point: in a table cell the cell
// query gives it (flagged as in a cell), elsewhere the point-to-offset hook.
void hitTest(vlDoc* doc, vlPoint at, int16_t hitFlags, vlSelectPoint* point) {
    if (vlGetTableCellAtPoint(doc, &at, nullptr, nullptr, point) != 0) {
        point->flags |= vlPointInCell;
        return;
    }
    if (hitFlags == 0) return;  // the cell query asked the hook with these flags already
    if (vlGetHook<vlGhPointToOffset>(doc))
        vlCallHook<vlGhPointToOffset>(doc, &at, hitFlags, point);
    else
        vlDefaultPointToOffsetProc(doc, &at, hitFlags, point);
}

}  // namespace

// Handles one mouse event: a press starts a selection, a drag extends it, and any other verb
// finishes it. The result is nonzero if an object's hook or a link took the event; an object that
// does so stops the tracking and link handling for it.
int32_t vlDragSelect(vlDocRef ref, vlPoint windowPoint, int16_t verb, uint16_t modifiers, intptr_t reference,
                     int16_t autoScroll) {
    vlUsing<vlDoc> hold(ref);
    vlDoc* doc = hold.get();
    vlFlushTypingIn(doc);
    if (verb == vlMouseDown && !(modifiers & vlSelExtend)) {
        // A click goes into the nested text under it, or out of the one entered.
        bool wasNested = doc->currentSubref != nullptr;
        if (wasNested || vlFindSubrefAtPoint(doc, toDocPoint(doc, windowPoint)) != nullptr) {
            vlDeviceStateScope drawing(doc);
            // The selection is hidden before the click is passed on, since entering or leaving
            // nested text changes what is selected.
            vlHideSelection(doc, false);
            vlClickSubref(doc, toDocPoint(doc, windowPoint));
        }
    }
    if (verb == vlMouseDown) {
        doc->docFlags |= vlDocMouseSelecting;
        if (doc->selectCount == 0) doc->anchorOffset = vlInsertionOffset(doc);
    }
    vlDeviceStateScope drawing(doc);
    // The moving end is the second point of the last range: with two ranges, index 3. An insertion
    // point has index 0.
    int32_t moving = doc->selectCount == 0 ? 0 : 2 * doc->selectCount - 1;
    vlSelectPoint movingPoint;
    vlGetMemoryRecord(doc->selection, std::min(moving, vlGetMemoryCount(doc->selection) - 1), &movingPoint);
    bool tracking = verb != vlMouseDown && !(modifiers & vlSelVertical) && (movingPoint.flags & kPointOnObject);
    int32_t result = 0;
    if (verb == vlMouseDown || verb == vlMouseDrag) {
        if (verb == vlMouseDrag && autoScroll && !tracking && vlGetHook<vlGhAutoScroll>(doc)) {
            // The visible area is brought into window coordinates, scaled first and then shifted
            // by the device origin, so it can be compared with the mouse position directly.
            vlRect bounds{0, 0, 0, 0};
            vlGetShapeBounds(doc->visible, &bounds);
            if (doc->attributes & vlAttrScaledClip) vlScaleRect(&doc->device.scale, nullptr, &bounds);
            vlOffsetRect(&bounds, doc->device.originH, doc->device.originV);
            // On an axis that may not scroll on its own, the mouse is held inside the area, which
            // makes the direction for that axis 0.
            if (doc->docFlags & vlDocNoAutoScrollH)
                windowPoint.h = std::clamp(windowPoint.h, bounds.left, bounds.right - 1);
            if (doc->docFlags & vlDocNoAutoScrollV)
                windowPoint.v = std::clamp(windowPoint.v, bounds.top, bounds.bottom - 1);
            int16_t hDir = windowPoint.h < bounds.left ? 1 : windowPoint.h >= bounds.right ? -1 : 0;
            int16_t vDir = windowPoint.v < bounds.top ? 1 : windowPoint.v >= bounds.bottom ? -1 : 0;
            if (hDir || vDir)
                vlCallHook<vlGhAutoScroll>(doc, hDir, vDir, &windowPoint, doc->autoScrollDrawMode);
        }
        // Converted after the auto-scroll hook has run: the scroll position may have changed by
        // then, and the hook was given the window point by address.
        vlPoint at = toDocPoint(doc, windowPoint);
        vlSelectPoint point{};
        int16_t hitFlags = (modifiers & (vlSelControlRanges | vlSelCharBoxes)) ? 1 : 0;
        hitTest(doc, at, hitFlags, &point);
        doc->caretPoint = vlPoint{0, 0};
        if (point.offset < doc->textSize && (vlGetStyleClassAt(ref, point.offset, nullptr) & kClassWholeRun))
            modifiers |= vlSelStyleRuns;
        if (verb == vlMouseDown) {
            // A click on a hyperlink goes to the link, not to an object.
            bool onLink = vlLinkIndexAt(doc->sourceLinks, point.offset) >= 0 ||
                          vlLinkIndexAt(doc->targetLinks, point.offset) >= 0;
            tracking = !onLink && (point.flags & kPointOnObject) != 0;
            doc->attributes |= vlAttrBlocksDeleted;
        }
        if (tracking) result = vlClickObject(doc, &point, reference, modifiers, verb);
        if (result == 0) {
            point.flags &= uint16_t(~kPointOnObject);
            bool extend = verb == vlMouseDrag || (modifiers & vlSelExtend);
            vlTrackSelection(doc, &point, modifiers, {.extend = extend, .notify = true, .draw = true});
        }
    } else {
        if (tracking) result = vlClickObject(doc, &movingPoint, reference, modifiers, verb);
        std::vector<vlSelectPoint> list = pointsOf(doc);
        // Each pass removes one empty range and stores the shortened list for the next search.
        // When the sole remaining range is empty, its first point is doubled as the insertion
        // point and the loop ends.
        for (;;) {
            int32_t index = 0;
            int32_t remove = vlFindEmptySelectionRange(doc, &index);
            if (remove == 0) break;
            if (remove == 1) {
                list.resize(2);
                list[1] = list[0];
                break;
            }
            list.erase(list.begin() + index, list.begin() + index + 2);
            storePoints(doc, list);
        }
        if (doc->selectCount > 0) {
            // During a drag the first point is the held end and may lie after the second. Once the
            // mouse is released, every range runs from its lower to its higher offset.
            for (int32_t k = 0; k < doc->selectCount && size_t(2 * k + 1) < list.size(); ++k)
                if (list[size_t(2 * k + 1)].offset < list[size_t(2 * k)].offset)
                    std::swap(list[size_t(2 * k)], list[size_t(2 * k + 1)]);
            storePoints(doc, list);
        } else {
            storePoints(doc, list);
            vlUpdateInsertStyle(doc);
            doc->caretPoint = vlPoint{0, 0};
        }
        doc->docFlags &= ~uint32_t(vlDocMouseSelecting);
    }
    if (vlGetHook<vlGhMouseNotify>(doc)) {
        std::vector<vlSelectPoint> list = pointsOf(doc);
        size_t k = doc->selectCount == 0 ? 0 : size_t(2 * (doc->selectCount - 1));
        // The hook is told of the last range as it stands after the event. For an insertion point
        // both ends refer to the same point.
        const vlSelectPoint& a = list[k];
        const vlSelectPoint& b = doc->selectCount == 0 ? list[0] : list[k + 1];
        vlCallHook<vlGhMouseNotify>(doc, verb, modifiers, result, &a, &b);
    }
    if (result == 0 && (verb == vlMouseDown || verb == vlMouseUp)) {
        bool taken = false;
        // Source links are tried first, and target links only if no source link took the click.
        result = vlClickLink(doc, verb, modifiers, doc->sourceLinks, &taken);
        if (!taken) result = vlClickLink(doc, verb, modifiers, doc->targetLinks, &taken);
    }
    return result;
}

// --- Rectangular selection ---------------------------------------------------------------------

void vlRectangleSelectionPairs(vlDoc* doc, vlMemRef pairs) {
    // Turns each rectangular range into offset pairs, one for every line with text between the two
    // columns, and appends them to the caller's list.
    std::vector<vlSelectPoint> points = pointsOf(doc);
    int32_t n = std::min(int32_t(points.size()) / 2, int32_t(doc->selectCount));
    auto append = [&](int32_t b, int32_t e) {
        auto* p = static_cast<vlSelectPair*>(vlAppendMemory(pairs, 1, 0));
        *p = vlSelectPair{b, e};
        vlUnuseMemory(pairs);
    };
    for (int32_t k = 0; k < n; ++k) {
        vlSelectPoint a = points[size_t(2 * k)], b = points[size_t(2 * k + 1)];
        // The corners are put in text order, which gives the first and last line; the columns are
        // sorted separately below, as the rectangle may have been dragged toward either side.
        if (a.offset > b.offset) std::swap(a, b);
        vlLocatePoint(doc, &a);
        vlLocatePoint(doc, &b);
        vlTextBlock ab = laidOutBlock(doc, vlFindBlockIndex(doc, a.offset));
        vlTextBlock bb = laidOutBlock(doc, vlFindBlockIndex(doc, b.offset));
        vlRect top{}, bottom{};
        vlGetSelectPointPos(doc, &ab, &a, &top, nullptr);
        vlGetSelectPointPos(doc, &bb, &b, &bottom, nullptr);
        int32_t left = std::min(a.pointH, b.pointH), right = std::max(a.pointH, b.pointH);
        // Each line between the two ends gives the text between the columns.
        std::vector<int32_t> tops;
        for (int32_t i = vlFindBlockIndex(doc, a.offset); i <= vlFindBlockIndex(doc, b.offset); ++i) {
            vlTextBlock block = laidOutBlock(doc, i);
            vlUsing<vlLineRecord> lines(block.lines);
            int32_t count = recordCount(lines);
            for (int32_t q = 0; q < count; ++q)
                if ((q == 0 || (lines[q].flags & vlLineFirst)) && lines[q].rect.top >= top.top &&
                    lines[q].rect.top < bottom.bottom)
                    tops.push_back(lines[q].rect.top);
        }
        // The line tops were collected beforehand, so no line list is held while the hit tests lay
        // out blocks.
        for (int32_t lineTop : tops) {
            {
                vlPoint pl{lineTop, left}, pr{lineTop, right};
                vlSelectPoint sl{}, sr{};
                vlDefaultPointToOffsetProc(doc, &pl, 0, &sl);
                vlDefaultPointToOffsetProc(doc, &pr, 0, &sr);
                // A line that ends before the left column gives the same offset for both columns
                // and adds no pair: with columns 40 and 90 and text reaching to 30, both hits fall
                // on the line's last caret stop.
                if (sl.offset < sr.offset) append(sl.offset, sr.offset);
            }
        }
    }
}
