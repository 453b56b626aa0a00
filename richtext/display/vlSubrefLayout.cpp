/*
 * Lays out texts nested in a line of another text, measures their boxes, moves them into place,
 * and handles clicks, redrawing and undo for them. Much of the code works on the document's
 * current text, which vlEnterSubref and vlLeaveSubref switch, so a search of doc->blocks covers
 * one level. A stale nested text is laid out first, its box gives width, ascent and descent, and
 * placing then fits it to the line of its mark. Records are handled as copies: a change to one
 * counts once vlSetSubref stores it. Entries in nestedRefs follow the order of the marks in the
 * block's text.
 */
#include "richtext/display/vlSubrefLayout.h"

#include <algorithm>
#include <vector>

#include "richtext/core/vlGeometry.h"
#include "richtext/core/vlText.h"
#include "richtext/display/vlBlockLayout.h"
#include "richtext/display/vlCaretMoves.h"
#include "richtext/display/vlCharLocs.h"
#include "richtext/display/vlClipboard.h"
#include "richtext/display/vlDisplay.h"
#include "richtext/display/vlLineBuild.h"
#include "richtext/display/vlSelection.h"
#include "richtext/display/vlUndo.h"

namespace {

// One of these flags on a single block is enough for vlLayoutSubref to lay out the whole nested
// text again.
constexpr uint16_t kStale = vlBlockRebuild | vlBlockNeedsMove | vlBlockRebuildFully;
// Compared with a segment's justify field to count the marks in a grid's first paragraph.
constexpr uint16_t kMarkSegment = 0x2000;
// A grid slack this large or larger stands for none.
constexpr int32_t kNoSlack = 100000;

// The segments in use of a line list.
int32_t usedLines(const vlLineRecord* lines, int32_t count) {
    // A list without an end marker is in use up to its full count.
    int32_t n = 0;
    while (n < count && lines[n].flags != vlLineEndMarker) ++n;
    return n;
}

// Calls f(lines, used) for each block of the list with its line list in use.
template <typename F>
void forEachLineList(vlMemRef blocks, F f) {
    vlUsing<vlTextBlock> list(blocks);
    for (int32_t i = 0; i < list.count(); ++i) {
        if (list[i].lines == nullptr) continue;
        vlUsing<vlLineRecord> lines(list[i].lines);
        f(list[i], lines.get(), usedLines(lines.get(), lines.count()));
    }
}

// The union of the line segments of the text (hidden ones left out); false
// when it has none.
bool textBox(vlMemRef blocks, vlRect* box) {
    // The first segment seeds the box, so the origin does not enter the union. When the result is
    // false *box is untouched, and the caller needs its own fallback.
    bool any = false;
    forEachLineList(blocks, [&](const vlTextBlock&, const vlLineRecord* lines, int32_t used) {
        for (int32_t k = 0; k < used; ++k) {
            if (lines[k].flags & vlLineHidden) continue;
            if (!any) {
                *box = lines[k].rect;
                any = true;
            } else {
                vlUnionRectKeepThin(box, &lines[k].rect, box);
            }
        }
    });
    return any;
}

// The last segment in use of the text.
vlLineRecord lastSegment(vlMemRef blocks) {
    // Without segments the zero record comes back, so its baseline reads as 0.
    vlLineRecord last{};
    forEachLineList(blocks, [&](const vlTextBlock&, const vlLineRecord* lines, int32_t used) {
        if (used > 0) last = lines[used - 1];
    });
    return last;
}

// Moves every line, block bound and last line of the text by (dh, dv).
void moveText(vlMemRef blocks, int32_t dh, int32_t dv) {
    if (dh == 0 && dv == 0) return;
    vlUsing<vlTextBlock> list(blocks);
    for (int32_t i = 0; i < list.count(); ++i) {
        vlTextBlock& b = list[i];
        vlOffsetRect(&b.bounds, dh, dv);
        vlOffsetRect(&b.lastLine.rect, dh, dv);
        if (b.lines == nullptr) continue;
        vlUsing<vlLineRecord> lines(b.lines);
        int32_t used = usedLines(lines.get(), lines.count());
        for (int32_t k = 0; k < used; ++k) vlOffsetRect(&lines[k].rect, dh, dv);
    }
}

// The first and last segment of each line of a line list.
std::vector<std::pair<int32_t, int32_t>> linesOf(const vlLineRecord* lines, int32_t used) {
    // A line ends at a segment flagged last or just before one flagged first, so either flag
    // suffices. Segments flagged first, last, and first with last give the pairs (0,1) and (2,2).
    std::vector<std::pair<int32_t, int32_t>> out;
    for (int32_t k = 0; k < used;) {
        int32_t last = k;
        while (last + 1 < used && !(lines[last].flags & vlLineLast) && !(lines[last + 1].flags & vlLineFirst)) ++last;
        out.emplace_back(k, last);
        k = last + 1;
    }
    return out;
}

}  // namespace

// A laid-out width of 80 with insets of 5 and 5 needs 90, but a minimum of 120 set by the grid
// makes the box 120 wide.
int32_t vlSubrefBoxWidth(const vlSubref& rec) {
    return std::max(rec.laidOutWidth + rec.insetLeft + rec.insetRight, rec.minimumWidth);
}

void vlLayoutSubref(vlDoc* doc, vlMemRef subref) {
    if (subref == nullptr) return;
    vlSubref rec = vlGetSubref(subref);
    bool stale = false;
    {
        // This scope closes the block list before the nested text is entered and its blocks are
        // rebuilt.
        vlUsing<vlTextBlock> blocks(rec.blocks);
        for (int32_t i = 0; i < blocks.count(); ++i) stale = stale || (blocks[i].flags & kStale) != 0;
    }
    if (!stale) return;
    vlEnterSubref(doc, subref);
    // The destructor leaves the nested text even if vlLayoutAll throws, so doc cannot stay one
    // level too deep.
    struct Leave {
        vlDoc* doc;
        ~Leave() { vlLeaveSubref(doc); }
    } leave{doc};
    vlLayoutAll(doc);
}

namespace {

// How far a line of the box moves right: its free width, half of it to centre.
int32_t vlGetFirstLineSlack(const vlRect& box, const vlLineRecord& lastSegment, bool centre) {
    int32_t slack = box.right - lastSegment.rect.right;
    return centre ? slack / 2 : slack;
}

}  // namespace

// Measures the current text, whose lines must already be built, and stores the result in its
// record. At the top level there is no record and nothing happens.
void vlLayoutSubrefBox(vlDoc* doc, vlTextBlock*) {
    if (doc->currentSubref == nullptr) return;
    vlSubref rec = vlGetSubref(doc->currentSubref);
    vlRect box{};
    if (!textBox(doc->blocks, &box)) box = vlRect{0, 0, 0, 0};
    // An empty text has no width of its own and takes naturalWidth instead.
    int32_t width = doc->textSize == 0 ? rec.naturalWidth : box.right - box.left;
    rec.laidOutWidth = width;
    if (doc->textSize > 0 && (rec.flags & (vlSubrefCentreLines | vlSubrefRightLines))) {
        // Each line moves right by its free width (half of it to centre).
        bool centre = (rec.flags & vlSubrefCentreLines) != 0;
        vlUsing<vlTextBlock> blocks(doc->blocks);
        for (int32_t i = 0; i < blocks.count(); ++i) {
            if (blocks[i].lines == nullptr) continue;
            vlUsing<vlLineRecord> lines(blocks[i].lines);
            for (auto [first, last] : linesOf(lines.get(), usedLines(lines.get(), lines.count()))) {
                // The slack comes from the line's last segment, and the same shift goes to its
                // other segments, which keeps their spacing. A line ending at 70 in a box ending
                // at 100 moves by 30, or by 15 when centred.
                int32_t slack = vlGetFirstLineSlack(box, lines[last], centre);
                for (int32_t k = first; k <= last; ++k) vlOffsetRect(&lines[k].rect, slack, 0);
            }
        }
    }
    int32_t height = box.bottom - box.top + rec.insetTop + rec.insetBottom;
    int32_t boxWidth = std::max(width + rec.insetLeft + rec.insetRight, rec.minimumWidth);
    rec.drawn = vlRect{box.top, box.left, box.top + height, box.left + boxWidth};
    // The box is new, so clicks pass it over in vlFindSubrefAtPoint until the flag is set again.
    rec.flags &= ~uint32_t(vlSubrefDrawn);
    int32_t lastBaseline = lastSegment(doc->blocks).baseline;
    // Baselines are distances up from a line's bottom. With height 40, last baseline 4, bottom
    // inset 2 and extra 3, descent is 9 and ascent 40 + 3 - 9 = 34.
    int32_t descent = lastBaseline + rec.insetBottom + rec.baselineExtra;
    if (rec.flags & vlSubrefCentreBox) {
        // Height 40 and a descent of 9 give 20 - 4 + 2 = 18 with a bottom inset of 2. The low 12
        // bits of the flags are an added distance here, but a line number in the branch below.
        descent = height / 2 - descent / 2 + rec.insetBottom;
        if (rec.flags & vlSubrefBaselineExtra) descent += int32_t(rec.flags & 0xFFF);
    } else if (rec.flags & vlSubrefBaselineLine) {
        // The baseline of line k (1-based): its baseline distance and the
        // heights of the lines after it.
        int32_t k = int32_t(rec.flags & 0xFFF);
        int16_t sum = 0;
        int32_t line = 0;
        forEachLineList(doc->blocks, [&](const vlTextBlock&, const vlLineRecord* lines, int32_t used) {
            for (auto [first, last] : linesOf(lines, used)) {
                ++line;
                if (line == k) sum = int16_t(sum + lines[first].baseline);
                if (line > k) sum = int16_t(sum + (lines[first].rect.bottom - lines[first].rect.top));
                (void)last;
            }
        });
        descent = int16_t(sum + rec.insetBottom + rec.baselineExtra);
    }
    int32_t ascent = height + rec.baselineExtra - descent;
    // In these two modes ascent and descent add up to the height exactly, without baselineExtra on
    // top.
    if (rec.flags & (vlSubrefCentreBox | vlSubrefBaselineLine)) ascent = height - descent;
    rec.descent = int16_t(descent);
    rec.ascent = int16_t(ascent);
    vlSetSubref(doc->currentSubref, rec);
}

namespace {

// The height of the box the last layout gave the nested text: its lines
// and its top and bottom insets.
int32_t boxHeight(const vlSubref& rec) {
    vlRect box{};
    if (!textBox(rec.blocks, &box)) return 0;
    return box.bottom - box.top + rec.insetTop + rec.insetBottom;
}

// The cell inset of the nested text's first paragraph.
int32_t firstCellInset(vlDoc* doc, const vlSubref& rec) {
    if (rec.parRuns == nullptr || vlGetMemoryCount(rec.parRuns) == 0) return 0;
    vlStyleRun first;
    vlGetMemoryRecord(rec.parRuns, 0, &first);
    // The run's index is checked against the paragraph list, and one out of range counts as no
    // inset.
    if (first.index >= vlGetMemoryCount(doc->pars)) return 0;
    vlParInfo par;
    vlGetMemoryRecord(doc->pars, first.index, &par);
    return par.table.cellInset;
}

// The nested text before or after this one in its block of the current
// text (step -1 or 1), or null.
vlMemRef siblingOf(vlDoc* doc, vlMemRef subref, int32_t step) {
    // The search stays within one block, so the first and last nested texts of a block have no
    // neighbour on that side. A neighbour can also be null, since detachForUndo leaves empty
    // entries.
    vlUsing<vlTextBlock> blocks(doc->blocks);
    for (int32_t i = 0; i < blocks.count(); ++i) {
        if (blocks[i].nestedRefs == nullptr) continue;
        vlUsing<vlMemRef> refs(blocks[i].nestedRefs);
        for (int32_t k = 0; k < refs.count(); ++k) {
            if (refs[k] != subref) continue;
            int32_t at = k + step;
            return at >= 0 && at < refs.count() ? refs[at] : nullptr;
        }
    }
    return nullptr;
}

}  // namespace

// doc must be at the level that holds subref's mark, because the sibling is looked up in
// doc->blocks. bounds is the rectangle to fit the text to, and markBaseline is measured up from
// its bottom.
void vlPlaceSubref(vlDoc* doc, vlMemRef subref, const vlRect& bounds, int32_t markBaseline) {
    vlLayoutSubref(doc, subref);
    // Read after the layout, which may have stored new extents; an earlier copy would write the
    // old ones back at the end.
    vlSubref rec = vlGetSubref(subref);
    vlRect box{};
    if (!textBox(rec.blocks, &box)) return;
    // The shifts are differences from where the lines stand now, so placing a text that was
    // already placed does not add up.
    int32_t dh = bounds.left - box.left;
    if (rec.flags & vlSubrefCellInset) dh += firstCellInset(doc, rec);
    if (rec.textSize == 0) dh += rec.naturalWidth / 2;
    if ((rec.siblingAlign & vlSubrefWidenToMinimum) && rec.minimumWidth > rec.laidOutWidth)
        dh += rec.minimumWidth - rec.laidOutWidth;
    int32_t dv;
    if (rec.flags & vlSubrefFromLineTop) {
        dv = bounds.top - box.top;
        int32_t lineAscent = (bounds.bottom - bounds.top) - markBaseline;
        if (lineAscent - rec.ascent > 0) dv += lineAscent - rec.ascent;
    } else {
        // Puts the last line's baseline on the mark's. With bounds ending at 100, a mark baseline
        // of 8, a box ending at 50 and its baseline at 3, dv is 45: the box ends at 95 and its
        // baseline lies at 92.
        dv = bounds.bottom - box.bottom - (markBaseline - lastSegment(rec.blocks).baseline);
    }
    if (rec.siblingAlign & vlSubrefAlignHeights) {
        // The box's top meets the sibling's (half way with centring).
        bool previous = (rec.siblingAlign & (vlSubrefAlignPrevious | vlSubrefAlignCentre)) != 0;
        vlMemRef sibling = siblingOf(doc, subref, previous ? -1 : 1);
        if (sibling != nullptr) {
            vlLayoutSubref(doc, sibling);
            // A sibling 50 high beside a box of 30 raises this one by 20, or by 10 when centred. A
            // lower sibling gives a negative value and moves it down.
            int32_t up = boxHeight(vlGetSubref(sibling)) - boxHeight(rec);
            if (rec.siblingAlign & vlSubrefAlignCentre) up /= 2;
            dv -= up;
        }
    }
    dv = dv - rec.adjustUp + rec.adjustDown;
    moveText(rec.blocks, dh, dv);
    // The drawn box moves along with the lines, as clicks are tested against it.
    vlOffsetRect(&rec.drawn, dh, dv);
    vlSetSubref(subref, rec);
}

// --- Grids ------------------------------------------------------------------------------------

bool vlAlignSubrefGrid(vlDoc* doc, const vlTextBlock* block) {
    // Evens out the column widths of a grid. It returns true when a stored minimum changed; with
    // unchanged widths a second call finds equal minimums and returns false.
    if (!vlSubrefIsGrid(doc) || block->lines == nullptr || block->nestedRefs == nullptr) return false;
    int32_t entries = vlGetMemoryCount(block->nestedRefs);
    int32_t columns = 0, rows = 1;
    {
        vlUsing<vlLineRecord> lines(block->lines);
        int32_t used = usedLines(lines.get(), lines.count());
        bool firstPar = true;
        for (int32_t k = 0; k < used; ++k) {
            // Columns are the marks of the first paragraph, and each paragraph start after it adds
            // a row.
            if (!firstPar && (lines[k].flags & vlLineParStart)) ++rows;
            if (firstPar && lines[k].justify == kMarkSegment) ++columns;
            if (lines[k].flags & vlLineParEnd) firstPar = false;
        }
    }
    vlSubref grid = vlGetSubref(doc->currentSubref);
    if (columns < 1 || rows < 2 || entries == 0) {
        grid.gridSlack = 0;
        vlSetSubref(doc->currentSubref, grid);
        return false;
    }
    // Cells fill the grid row by row; a cell without a nested text is 0 wide.
    std::vector<int32_t> widest(size_t(columns), 0);
    std::vector<vlSubref> cells;
    for (int32_t i = 0; i < entries; ++i) {
        vlMemRef cell = vlBlockSubref(block, i);
        vlSubref rec{};
        if (cell != nullptr) rec = vlGetSubref(cell);
        cells.push_back(rec);
        // minimumWidth is left out on purpose of the measure, so a column can shrink again when
        // its widest cell does.
        int32_t own = rec.laidOutWidth + rec.insetLeft + rec.insetRight;
        // Cell i lies in column i % columns, so with 2 columns entries 0 and 2 share the first.
        int32_t& w = widest[size_t(i % columns)];
        w = std::max(w, own);
    }
    bool changed = false;
    int32_t slack = kNoSlack;
    for (int32_t i = 0; i < entries; ++i) {
        vlSubref& rec = cells[size_t(i)];
        if (vlBlockSubref(block, i) == nullptr) continue;
        int32_t minimum = std::max(widest[size_t(i % columns)], rec.naturalWidth);
        if (minimum != rec.minimumWidth) {
            rec.minimumWidth = minimum;
            vlSetSubref(vlBlockSubref(block, i), rec);
            changed = true;
        }
        // First-column cells laid out 30 and 40 wide with insets of 4 need 34 and 44, so their
        // minimum is 44 and the slack is min(14, 4) = 4.
        if (i % columns == 0) slack = std::min(slack, minimum - rec.laidOutWidth);
    }
    // Without a nested text in the first column the slack keeps its start value and is stored as
    // 0.
    grid.gridSlack = slack >= kNoSlack || slack < 1 ? 0 : slack;
    vlSetSubref(doc->currentSubref, grid);
    // The marks are as wide as their boxes, so character positions worked out with the old widths
    // no longer hold.
    if (changed) vlInvalidateCharLocsInRange(doc, block->begin, block->end);
    return changed;
}

// --- Line building support ---------------------------------------------------------------------

int32_t vlFindSubrefChar(const int16_t* types, int32_t count) {
    // The whole mask is compared, since a type may share some of its bits. Without a mark the
    // result is count, or 0 for a negative count.
    for (int32_t k = 0; k < count; ++k)
        if ((types[k] & vlTypeNestedMark) == vlTypeNestedMark) return k;
    return std::max(count, 0);
}

vlMemRef vlGetSubrefAtChar(const vlLineBuildState* state, int32_t pos) {
    // The number of marks before pos is the index of the entry that belongs to pos.
    return vlBlockSubref(state->block, vlCountSubrefsBefore(state->block, pos));
}

// --- Clicks -----------------------------------------------------------------------------------

vlMemRef vlFindSubrefAtPoint(vlDoc* doc, vlPoint point) {
    vlUsing<vlTextBlock> blocks(doc->blocks);
    for (int32_t i = 0; i < blocks.count(); ++i) {
        if (blocks[i].nestedRefs == nullptr) continue;
        int32_t n = vlGetMemoryCount(blocks[i].nestedRefs);
        for (int32_t k = 0; k < n; ++k) {
            vlMemRef subref = vlBlockSubref(&blocks[i], k);
            if (subref == nullptr) continue;
            vlSubref rec = vlGetSubref(subref);
            // A box not flagged as drawn may hold an outdated position, so it cannot be hit.
            if (!(rec.flags & vlSubrefDrawn)) continue;
            const vlRect& r = rec.drawn;
            // The right and bottom edges are outside, so a point on a border shared by two boxes
            // belongs to one of them.
            if (point.v >= r.top && point.v < r.bottom && point.h >= r.left && point.h < r.right) return subref;
        }
    }
    return nullptr;
}

// Redraws the main text's line that holds the mark of the nested text's
// outermost level, unless that mark's line was just redrawn (*lastMark).
void vlRedrawSubrefLine(vlDoc* doc, vlMemRef subref, int32_t* lastMark) {
    vlMemRef outer = subref;
    // The guard stops the climb after 64 levels should the parents form a loop.
    for (int guard = 0; outer != nullptr && guard < 64; ++guard) {
        vlMemRef parent = vlGetSubref(outer).parent;
        if (parent == nullptr) break;
        outer = parent;
    }
    if (outer == nullptr) return;
    // The mark of the outermost nested text sits in the main text, so its offset has to be looked
    // up there.
    vlMainTextScope main(doc);
    const int32_t mark = vlGetSubrefMarkOffset(doc, outer);
    if (mark < 0 || mark == *lastMark) return;
    *lastMark = mark;
    vlRedrawRange(doc, nullptr, mark, mark + 1, nullptr, nullptr, vlDrawOffscreen, false);
}

// Leaves to the main text and descends again from there, entering the box under the point at each
// level. The result tells whether a different text is current; a click in the same text returns
// false even though the selections were reset.
bool vlClickSubref(vlDoc* doc, vlPoint point) {
    vlMemRef before = doc->currentSubref;
    bool anyDrawn = before != nullptr;
    if (!anyDrawn) {
        vlUsing<vlTextBlock> blocks(doc->blocks);
        for (int32_t i = 0; i < blocks.count() && !anyDrawn; ++i)
            anyDrawn = blocks[i].nestedRefs != nullptr && vlGetMemoryCount(blocks[i].nestedRefs) > 0;
    }
    if (!anyDrawn) return false;
    // Each level's selection collapses to its start as it is left.
    while (doc->currentSubref != nullptr) {
        vlSetInsertOffset(doc, 0);
        vlLeaveSubref(doc);
    }
    int32_t transparent = 0;
    for (int guard = 0; guard < 64; ++guard) {
        vlMemRef inner = vlFindSubrefAtPoint(doc, point);
        if (inner == nullptr) break;
        vlEnterSubref(doc, inner);
        // Counts the transparent levels at the inner end of the path; an ordinary level resets it.
        // An ordinary level holding two transparent ones gives 2, and the loop below steps back
        // out to the ordinary one.
        transparent = (vlGetSubref(inner).flags & vlSubrefTransparent) ? transparent + 1 : 0;
    }
    for (; transparent > 0; --transparent) vlLeaveSubref(doc);
    doc->lastSubref = doc->currentSubref;
    if (doc->currentSubref == before) return false;
    // The lines around the old and the new nested text show which is entered.
    if (!(doc->info.pageFlags & vlPageSubrefClicks) && !(doc->attributes & (vlAttrInactive | vlAttrHidden))) {
        // Shared by both calls, so two texts under the same outer mark cause one redraw.
        int32_t lastMark = -1;
        vlRedrawSubrefLine(doc, before, &lastMark);
        vlRedrawSubrefLine(doc, doc->currentSubref, &lastMark);
    }
    return true;
}

int32_t vlGetSubrefMarkOffset(vlDoc* doc, vlMemRef subref) {
    vlUsing<vlTextBlock> blocks(doc->blocks);
    for (int32_t i = 0; i < blocks.count(); ++i) {
        const vlTextBlock& b = blocks[i];
        if (b.nestedRefs == nullptr || b.text == nullptr) continue;
        int32_t index = -1;
        {
            vlUsing<vlMemRef> refs(b.nestedRefs);
            for (int32_t k = 0; k < refs.count() && index < 0; ++k)
                if (refs[k] == subref) index = k;
        }
        if (index < 0) continue;
        vlUsing<uint8_t> text(b.text);
        // The mark with the same rank as the entry is the one sought. In a block beginning at 100
        // with marks at 3 and 9, entry 1 gives 109.
        for (int32_t k = 0, mark = 0; k < text.count(); ++k) {
            if (text[k] != vlNestedMark) continue;
            if (mark++ == index) return b.begin + k;
        }
        return -1;
    }
    return -1;
}

void vlRefreshSubrefMarks(vlDoc* doc, vlDrawMode drawMode) {
    std::vector<vlMemRef> entered = vlLeaveAllSubrefs(doc);
    if (entered.empty()) return;
    int32_t outerMark = -1;
    for (size_t k = 0; k < entered.size(); ++k) {
        // The lookup works on the current text, so each mark must be found before its nested text
        // is entered. The loop ends with the path restored.
        int32_t mark = vlGetSubrefMarkOffset(doc, entered[k]);
        if (k == 0) outerMark = mark;
        if (mark >= 0) vlInvalidateRange(doc, mark, mark + 1);
        vlEnterSubref(doc, entered[k]);
    }
    if (drawMode == vlDrawNone || outerMark < 0) return;
    // The outer mark's offset counts in the main text, so the path is left once more for the
    // redraw and restored before the caret is shown.
    vlLeaveAllSubrefs(doc);
    vlRedrawRange(doc, nullptr, outerMark, -1, nullptr, nullptr, vlFullRedrawMode(drawMode), false);
    vlRestoreSubrefs(doc, entered);
    if (doc->attributes & (vlAttrInactive | vlAttrHidden | vlAttrPrinting)) return;
    vlBeginDrawing(doc, nullptr, nullptr);
    vlCaretVerb(doc, vlSelectionShow);
    vlDrawSelection(doc, vlSelectionRestore);
    vlEndDrawing(doc, nullptr);
}

// --- Undo ------------------------------------------------------------------------------------------

namespace {

// The mark's entry stays as an empty place until the mark goes, so that the
// marks after it keep their nested texts.
vlMemRef detachForUndo(vlDoc* doc, int32_t offset) {
    vlMemRef subref = vlGetSubrefAt(doc, offset);
    if (subref == nullptr) return nullptr;
    vlUsing<vlTextBlock> blocks(doc->blocks);
    int32_t index = vlFindBlockIndex(doc, offset);
    vlTextBlock& b = blocks[index];
    // Entries are counted from the block's start, hence the subtraction of b.begin.
    int32_t entry = vlCountSubrefsBefore(&b, offset - b.begin);
    *static_cast<vlMemRef*>(vlUseMemoryRecord(b.nestedRefs, entry, 1)) = nullptr;
    vlUnuseMemory(b.nestedRefs);
    vlSubref rec = vlGetSubref(subref);
    // Cut loose from its parent and not clickable, the record now belongs to the caller, which
    // gives it up through disposeForUndo.
    rec.parent = nullptr;
    rec.flags &= ~uint32_t(vlSubrefDrawn);
    vlSetSubref(subref, rec);
    return subref;
}

void attachForUndo(vlDoc* doc, int32_t offset, vlMemRef subref) {
    // Inserting a duplicate leaves the undo's own text intact, so it can be attached again or
    // disposed separately. The copy's parent is the current text.
    vlMemRef copy = vlDuplicateSubref(doc, doc, subref, doc->currentSubref);
    int32_t index = vlFindBlockIndex(doc, offset);
    vlUsing<vlTextBlock> blocks(doc->blocks);
    vlInsertSubrefEntries(&blocks[index], offset - blocks[index].begin, {copy});
}

void disposeForUndo(vlGlobals* globals, vlMemRef subref) { vlDisposeSubref(globals->mem, subref); }

void enterForUndo(vlDoc* doc, vlMemRef subref) { vlEnterSubrefPath(doc, subref); }

// The functions are matched by position. The table needs static lifetime because
// vlInstallSubrefUndo hands out its address.
const vlUndoNestedTexts kUndoNestedTexts{detachForUndo, attachForUndo, disposeForUndo, enterForUndo};

}  // namespace

void vlInstallSubrefUndo() { vlSetUndoNestedTexts(&kUndoNestedTexts); }

void vlDefaultSubrefDrawnProc(vlDoc*, intptr_t, intptr_t, intptr_t, intptr_t) {}

// --- Services -----------------------------------------------------------------------------------

int32_t vlSubrefWidthService(vlDoc* doc, const vlTextBlock* block, int32_t index) {
    // A null entry, such as one emptied by detachForUndo, is 0 wide. Otherwise the text is laid
    // out before its width is read, and the width includes a minimum set by the grid.
    vlMemRef subref = vlBlockSubref(block, index);
    if (subref == nullptr) return 0;
    vlLayoutSubref(doc, subref);
    return vlSubrefBoxWidth(vlGetSubref(subref));
}

void vlSubrefExtentService(vlDoc* doc, const vlTextBlock* block, int32_t index, int32_t* ascent, int32_t* descent) {
    *ascent = *descent = 0;
    vlMemRef subref = vlBlockSubref(block, index);
    if (subref == nullptr) return;
    vlLayoutSubref(doc, subref);
    // Read after the layout, as that is what stores the ascent and descent.
    vlSubref rec = vlGetSubref(subref);
    *ascent = rec.ascent;
    *descent = rec.descent;
}

bool vlSubrefSecondBuildService(vlDoc* doc, const vlTextBlock* block) { return vlAlignSubrefGrid(doc, block); }
