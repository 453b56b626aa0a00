/*
 * Lays out table rows cell by cell while lines are being built, and later answers where borders,
 * columns and cells lie. During a build, vlStepTableLayout moves the row and cell state in
 * vlLineBuildState forward and sets the area for the next line; once that line's records exist,
 * vlAddTableBorderSpace adds border room and marks the cell flags in their table word. The next
 * step reads those flags back, so the two have to alternate. Drawing and hit testing work from the
 * finished records instead: vlGetLineBorders, vlTableCellLineAt and vlGetTableCellAtPoint
 * recompute column edges from the paragraph record through vlGetTableColumnBounds and
 * vlGetTableAlignOffset.
 */
#include "richtext/display/vlTableLayout.h"

#include <algorithm>
#include <vector>

#include "richtext/core/vlFormatRecords.h"
#include "richtext/core/vlGeometry.h"
#include "richtext/core/vlText.h"
#include "richtext/display/vlDevice.h"
#include "richtext/display/vlLineBuild.h"
#include "richtext/display/vlLineRange.h"
#include "richtext/display/vlSelection.h"
#include "richtext/display/vlShape.h"
#include "richtext/display/vlTable.h"

namespace {

// The lower limit of a computed default width: a column stays this wide even when the other
// columns' own widths already fill or exceed the row.
constexpr int32_t kMinColumnWidth = 16;
// A cell's number is the low byte of its lines' table word.
constexpr int32_t kMaxCellNumber = 255;

// Side bytes of a border word.
uint8_t leftByte(uint32_t w) { return uint8_t(w); }
uint8_t rightByte(uint32_t w) { return uint8_t(w >> 8); }
uint8_t topByte(uint32_t w) { return uint8_t(w >> 16); }
uint8_t bottomByte(uint32_t w) { return uint8_t(w >> 24); }
// From the low byte up a border word holds left, right, top, bottom, while the widths and sides
// arrays run top, left, bottom, right. An index into one must not be used as a byte position in
// the other.
constexpr uint32_t kLeftSide = 0xFFu, kRightSide = 0xFF00u, kTopSide = 0xFF0000u, kBottomSide = 0xFF000000u;

// The room one side byte takes: w, 2w + 1 for a double line, and on the
// right and bottom sides w more for a drop shadow.
int32_t sideWidth(uint8_t side, bool farSide) {
    // The low three bits are the line width w. A side byte of 0x42 takes 2 * 2 + 1 = 5; with the
    // shadow bit added, 0x62 takes 7 on a right or bottom side and still 5 on a left or top one.
    if (side == 0) return 0;
    int32_t w = side & 0x07;
    int32_t room = (side & 0x40) ? 2 * w + 1 : w;
    if (farSide && (side & 0x20)) room += w;
    return room;
}

// Halves a width and gives the odd unit to the result: 3 becomes 2, 4 becomes 2.
int32_t vlHalfRoundUp(int32_t w) { return (w & 1) + w / 2; }

// The column's record, or null for a column the row's records do not hold
// (a foreign row may have more cells than columns).
const vlTableColumn* columnRecord(const vlParInfo* par, int32_t column) {
    // itemCount and columnCount are both checked, since either may be the smaller; the clamp keeps
    // the index inside the fixed items array whatever count the record carries.
    int32_t used = std::clamp<int32_t>(par->itemCount, 0, vlParItemCount);
    if (column < 0 || column >= used || column >= par->table.columnCount) return nullptr;
    return &par->items[column].column;
}

// A column's own width: the low 16 bits of its width word (the high half is
// kept for the stored form, never read as width).
int32_t ownWidth(const vlParInfo* par, int32_t column) {
    // 0 means that the column has no width of its own, and callers then fall back to the table's
    // or the computed width.
    const vlTableColumn* c = columnRecord(par, column);
    return c ? int32_t(uint16_t(c->width)) : 0;
}

// The cell's border word: its column's, else the table's.
uint32_t cellBorder(const vlParInfo* par, int32_t column) {
    const vlTableColumn* c = columnRecord(par, column);
    return c && c->borderFlags != 0 ? uint32_t(c->borderFlags) : uint32_t(par->table.borderWord);
}

// With the grid shown, the grid word stands in for a missing border.
vlBorderWord shownBorder(const vlDoc* doc, vlBorderWord word, const vlParInfo* par) {
    if (word == 0 && !(doc->attributes & vlAttrHideGrid)) word = uint32_t(par->table.gridBorder);
    return word;
}

// Returns a copy, so the paragraph memory is released before the caller goes on and two
// paragraphs' records can be held side by side. The offset is clamped to the text, so the end of
// the document is a valid argument.
vlParInfo parAt(vlDoc* doc, int32_t offset) {
    vlParInfo* p = vlUseParAtOffset(doc, std::clamp(offset, 0, doc->textSize));
    vlParInfo copy = *p;
    vlUnuseMemory(doc->pars);
    return copy;
}

// The paragraph run around the offset.
vlSelectPair parRunAt(vlDoc* doc, int32_t offset) {
    // A run reaches to the next run's offset, or to the end of the text for the last one. Without
    // runs the whole text counts as one.
    vlUsing<vlStyleRun> runs(doc->parRuns);
    int32_t n = runs.count();
    if (n == 0) return vlSelectPair{0, doc->textSize};
    int32_t i = std::clamp(vlRunIndexAt(runs.get(), n, offset), 0, n - 1);
    int32_t end = i + 1 < n ? std::min(runs[i + 1].offset, doc->textSize) : doc->textSize;
    return vlSelectPair{runs[i].offset, end};
}

// The inset rectangle of the page that the position lies on.
vlRect pageInsetAt(vlDoc* doc, int32_t pagePosition) {
    vlRect inset = vlDocPageInsets(doc);
    int32_t records = doc->page ? vlGetMemoryCount(doc->page) : 0;
    // A page area with fewer than two records still counts as one part.
    int32_t parts = std::max(records - 1, 1);
    // Pages count from 1 and each takes as many positions as it has parts: with three page records
    // there are two parts, so positions 0 and 1 are page 1 and position 2 is page 2.
    int32_t page = pagePosition / parts + 1;
    // The hook gets the document's insets as its starting value and may change them for this page.
    if (vlGetHook<vlGhPageInset>(doc)) vlCallHook<vlGhPageInset>(doc, page, &inset);
    return inset;
}

// The width of columns without their own width in a row the width of the
// rectangle (step 5 of the row layout).
int32_t computedDefaultWidth(const vlParInfo* par, int32_t rowWidth) {
    // A positive table width is used as it is, 0 shares out the free room and a negative value
    // shares out that percentage of it. In a row of 600 with three columns, one of them 100 wide,
    // 0 gives 500 / 2 = 250 and -50 gives 250 / 2 = 125.
    const vlTableFormat& t = par->table;
    if (t.columnWidth > 0) return t.columnWidth;
    int32_t visible = vlCountVisibleColumns(par);
    int64_t own = 0;
    int32_t without = 0;
    for (int32_t c = 0; c < visible; ++c) {
        int32_t w = ownWidth(par, c);
        if (w != 0)
            own += w;
        else
            ++without;
    }
    // This goes negative when the columns' own widths exceed the row; the clamp at the end turns
    // that into the minimum width.
    int64_t free = int64_t(rowWidth) - own;
    if (t.columnWidth < 0) free = free * -int64_t(t.columnWidth) / 100;
    if (without > 0) free /= without;
    // No wider than a stored measure, so that a row of them across an
    // unlimited area still ends in range.
    return int32_t(std::clamp<int64_t>(free, kMinColumnWidth, vlMaxStoredMeasure));
}

void setLayoutAlignment(vlLineBuildState* s, const vlParInfo* par, int32_t column) {
    const vlTableColumn* c = columnRecord(par, column);
    // The record counts alignments from 1 and the line state from 0, so a stored 3 becomes 2.
    // Stored values outside 1..4, and a column without a record, give 0.
    int32_t a = c ? (c->alignSpan & 0xFF) : 0;
    s->cellAlign = int16_t(a >= 1 && a <= 4 ? a - 1 : 0);
}

// Steps 4 to 7: the cell's rectangle, width, alignment and insets.
void layoutCell(vlLineBuildState* s, vlParInfo* par) {
    // cellNumber counts from 1 because 0 in a line's table word means no cell; column indexes
    // count from 0.
    const int32_t i = s->cellNumber - 1;
    s->cellInsetLeft = s->cellInsetRight = par->table.cellInset;
    s->nextArea.top = s->cellRect.top;
    s->nextArea.left = s->cellRect.left;
    setLayoutAlignment(s, par, i);
    const int32_t visible = vlCountVisibleColumns(par);
    const int32_t computed = computedDefaultWidth(par, s->rowRect.right - s->rowRect.left);
    int32_t width = ownWidth(par, i);
    if (width == 0) width = computed;
    // vlGetColumnWidth falls back on this field for columns with neither an own nor a table width.
    // The row's last cell therefore leaves the computed default in it, not its own width.
    par->columnWidth = i >= visible - 1 ? computed : width;

    int32_t widths[4], before[4], after[4];
    vlGetCellBorderWidths(par, i, widths);
    int32_t insetLeft = widths[1], insetRight = widths[3];
    if (i > 0) {
        vlGetCellBorderWidths(par, i - 1, before);
        // A border shared with the cell before takes half of the room.
        if (before[3] > 0) insetLeft = vlHalfRoundUp(widths[1]);
    }
    if (i + 1 < visible) {
        vlGetCellBorderWidths(par, i + 1, after);
        if (after[1] > 0) insetRight = vlHalfRoundUp(widths[3]);
    }
    // cellRect takes the full width of the cell before the border insets narrow nextArea. nextCell
    // starts the following cell at cellRect.right, so taking it after the insets would make the
    // cells overlap.
    s->nextArea.right = s->nextArea.left + width;
    s->cellRect.left = s->nextArea.left;
    s->cellRect.right = s->nextArea.right;
    s->tableRight = std::max(s->tableRight, s->cellRect.right);
    s->nextArea.left += insetLeft;
    s->nextArea.right -= insetRight;
    // Borders wider than the cell leave an empty text area instead of one with its sides swapped.
    if (s->nextArea.right < s->nextArea.left) s->nextArea.right = s->nextArea.left;
}

// Takes nextArea as the row's area, so indents must already be applied to it. The table range and
// the first and last row offsets found here are what vlAddTableBorderSpace later compares lines
// with.
void startRow(vlDoc* doc, vlLineBuildState* s, const vlParInfo* par) {
    // A tableMark of 0 means that no table is open, so a table without an id is marked -1.
    s->tableMark = par->table.tableId != 0 ? par->table.tableId : -1;
    s->inTable = 1;
    s->cellNumber = 1;
    s->tableColumns = par->table.columnCount;
    s->rowRect = s->nextArea;
    s->rowRect.left += vlGetTableAlignOffset(par, s->nextArea.right - s->nextArea.left);
    s->rowRect.bottom = s->rowRect.top + 2;
    s->cellRect = s->rowRect;
    s->rowPage = s->rowLastPage = s->page;
    s->cellUnion = vlRect{0, 0, 0, 0};
    s->tableRight = s->rowRect.left;
    const int32_t offset = s->block->begin + s->lineStart;
    s->tableRange = vlTableRangeOf(doc, offset);
    // A row without a table id is a table of its own.
    if (s->tableRange.end <= s->tableRange.begin) s->tableRange = vlParagraphRangeAt(doc, offset);
    vlFindRowBoundsInBlock(doc, s->tableRange, &s->firstRowEnd, &s->lastRowStart);
}

// Closes the table and lets the text go on below its deepest cell, on the last page the row
// reached, not below the cell that happened to be built last.
void endRow(vlDoc* doc, vlLineBuildState* s) {
    // The line just built has not been counted by nextCell yet, so its page is taken in here.
    if (s->current > s->lineFirst) s->rowLastPage = std::max(s->rowLastPage, s->records[s->lineFirst].page);
    s->tableMark = 0;
    s->inTable = 0;
    s->tableColumns = 0;
    s->cellNumber = 0;
    s->cellAlign = 0;
    s->cellInsetLeft = s->cellInsetRight = 0;
    s->page = s->rowLastPage;
    vlSetLinePageRect(doc, s);
    s->nextArea.top = std::min(s->cellUnion.bottom, vlDeepestLineTop);
}

// The next cell, or the next line of the cell, judged by the line just built.
void nextCell(vlDoc* doc, vlLineBuildState* s, const vlParInfo* par) {
    // Nothing may have been built since the last step, in which case records[lineFirst] is not a
    // line of this row.
    if (s->current > s->lineFirst) {
        const vlLineRecord& built = s->records[s->lineFirst];
        // A row whose first line went on to the next page goes there whole.
        if ((built.tableWord & (vlCellStarts | vlCellFirstInRow)) == (vlCellStarts | vlCellFirstInRow)) {
            s->rowPage = s->rowLastPage = built.page;
            s->rowRect.top = built.rect.top;
        }
        s->rowLastPage = std::max(s->rowLastPage, built.page);
    }
    const uint16_t flags = s->lastFlags;
    // The last line's flags choose the way on: a paragraph end starts a new row, a tab the next
    // cell, and anything else another line in the same cell.
    if (flags & vlLineParEnd) {
        const int32_t id = par->table.tableId != 0 ? par->table.tableId : -1;
        s->page = s->rowPage = s->rowLastPage;
        if (id != s->tableMark) {
            // Another table follows at once: it starts below this one.
            int32_t bottom = std::min(s->cellUnion.bottom, vlDeepestLineTop);
            endRow(doc, s);
            s->nextArea.top = bottom;
            // The probe stands for the first line of a paragraph, so that the new table gets the
            // indents of one. startRow copies nextArea into its row rectangle, so this has to come
            // first.
            vlLineRecord probe{};
            probe.flags = vlLineFirst | vlLineParStart;
            vlApplyIndents(doc, s, &s->nextArea, &probe);
            startRow(doc, s, par);
            return;
        }
        s->cellNumber = 1;
        s->tableColumns = par->table.columnCount;
        s->rowRect.top = std::min(s->cellUnion.bottom, vlDeepestLineTop);
        s->rowRect.bottom = s->rowRect.top + 2;
        s->cellRect = s->rowRect;
        vlSetLinePageRect(doc, s);
    } else if (flags & vlLineTab) {
        // The cell before may have run on to later pages; the next one starts again on the row's
        // first page and at the row's top.
        s->page = s->rowPage;
        s->cellRect.top = s->rowRect.top;
        // The number has to fit the low byte of the table word, so cells past the limit all share
        // the number 255.
        s->cellNumber = std::min(s->cellNumber + 1, kMaxCellNumber);
        s->cellRect.left = s->cellRect.right;
        vlSetLinePageRect(doc, s);
    } else {
        // The cell's rectangle follows its lines down, while its left and right edges stay as they
        // were.
        s->cellRect.top = s->nextArea.top;
        s->cellRect.bottom = s->cellRect.top + 2;
    }
}

}  // namespace

// --- Columns ------------------------------------------------------------------------------

int32_t vlCountVisibleColumns(const vlParInfo* par) {
    int32_t count = std::clamp(par->table.columnCount, 0, vlParItemCount);
    int32_t visible = count;
    for (int32_t c = 0; c < count; ++c) {
        const vlTableColumn* record = columnRecord(par, c);
        // The span is the top byte of the word; the unsigned cast keeps a high bit from filling
        // the shifted value with ones. A span of n hides n - 1 columns, so four columns with one
        // span of 2 show three, and the result is never below 1.
        int32_t span = record ? int32_t(uint32_t(record->alignSpan) >> 24) : 0;
        if (span > 1) visible -= span - 1;
    }
    return std::max(visible, 1);
}

// The column's own width comes first, then a fixed table width, then the default that layoutCell
// left in the record. That last one has a value for the current row width only after the row has
// been laid out.
int32_t vlGetColumnWidth(const vlParInfo* par, int32_t column) {
    int32_t w = ownWidth(par, column);
    if (w != 0) return w;
    return par->table.columnWidth > 0 ? par->table.columnWidth : par->columnWidth;
}

// Fills widths in the order top, left, bottom, right. The table's cellBorders bits are joined to
// the cell's own word, so room is kept for both.
void vlGetCellBorderWidths(const vlParInfo* par, int32_t column, int32_t widths[4]) {
    uint32_t w = cellBorder(par, column) | uint32_t(par->table.cellBorders);
    widths[0] = sideWidth(topByte(w), false);
    widths[1] = sideWidth(leftByte(w), false);
    widths[2] = sideWidth(bottomByte(w), true);
    widths[3] = sideWidth(rightByte(w), true);
}

// Gives how far the row moves right within the width: 400 wide columns in a width of 600 move 100
// when centred and 200 when right aligned. A row wider than its area gets a negative offset and
// moves left.
int32_t vlGetTableAlignOffset(const vlParInfo* par, int32_t width) {
    int32_t visible = vlCountVisibleColumns(par);
    int64_t sum = 0;
    for (int32_t c = 0; c < visible; ++c) sum += vlGetColumnWidth(par, c);
    // An unlimited area has no right edge to align to: the row moves no
    // further than a stored measure, so that its cells end in range.
    int64_t slack = std::min<int64_t>(int64_t(width) - sum, vlMaxStoredMeasure);
    if (par->alignment == 1) return int32_t(slack / 2);
    if (par->alignment == 2) return int32_t(slack);
    return 0;
}

namespace {

// A border shared with a neighbour straddles the cells' boundary: the cell's
// edges move left by the part of the shared line that lies on their side.
void vlGetSharedBorderShift(const vlParInfo* par, int32_t column, int32_t* left, int32_t* right) {
    // Both edges use the left byte of the right-hand cell, so one cell's right edge and the next
    // one's left edge move by the same amount and still meet. A left line of width 3 moves the
    // boundary by 1.
    const int32_t visible = vlCountVisibleColumns(par);
    uint32_t own = cellBorder(par, column);
    if (rightByte(own) && column + 1 < visible && leftByte(cellBorder(par, column + 1)))
        *right -= (leftByte(cellBorder(par, column + 1)) >> 1) & 3;
    if (leftByte(own) && column > 0 && rightByte(cellBorder(par, column - 1))) *left -= (leftByte(own) >> 1) & 3;
}

}  // namespace

// On entry rect is the page part; on return its left and right are the column's, with top and
// bottom unchanged. The result is the width between the indents, which the caller passes to
// vlGetTableAlignOffset and adds the answer to both edges. A part of 0..600 with a left indent of
// 20 and insets of 10 gives 560; with columns 100 wide, column 1 then lies at 130..230.
int32_t vlGetTableColumnBounds(vlDoc* doc, const vlParInfo* par, int32_t column, int32_t pagePosition, vlRect* rect) {
    vlRect inset = pageInsetAt(doc, pagePosition);
    int32_t left = rect->left + par->leftIndent + inset.left;
    // A negative first-line indent hangs to the left of the paragraph, and the table starts from
    // there.
    if (par->firstIndent < 0) left += par->firstIndent;
    int32_t right = rect->right - par->rightIndent - inset.right;
    const int32_t available = right - left;
    for (int32_t c = 0; c < column; ++c) left += vlGetColumnWidth(par, c);
    right = left + vlGetColumnWidth(par, column);
    vlGetSharedBorderShift(par, column, &left, &right);
    rect->left = left;
    rect->right = right;
    return available;
}

// --- Row layout ---------------------------------------------------------------------------

void vlStepTableLayout(vlDoc* doc, int16_t step, vlLineBuildState* s) {
    vlParInfo* par = s->walk->par;
    // Step -1 closes an open table and does nothing otherwise. Step 0 starts a row afresh, and so
    // does any other step when no table is open yet.
    if (step == -1) {
        if (s->tableMark) endRow(doc, s);
        return;
    }
    if (!par || par->table.columnCount == 0) return;
    if (step == 0 || !s->tableMark)
        startRow(doc, s, par);
    else
        nextCell(doc, s, par);
    if (s->tableMark) layoutCell(s, par);
}

// Works on the segments of the line just built, from lineFirst to current - 1. The flags go on the
// first segment only, while every segment grows by the same height.
void vlAddTableBorderSpace(vlDoc* doc, vlLineBuildState* s) {
    if (!s->tableMark || s->current <= s->lineFirst) return;
    s->block->flags |= vlBlockTableRows;
    vlLineRecord& first = s->records[s->lineFirst];
    const vlLineRecord& last = s->records[s->current - 1];
    const int32_t blockBegin = s->block->begin;
    const vlParInfo par = parAt(doc, blockBegin + first.start);
    uint16_t word = first.tableWord;
    int32_t extra = 0, below = 0;
    const int32_t column = (word & 0xFF) - 1;
    if (column == 0) word |= vlCellFirstInRow;
    if (last.flags & vlLineParEnd) word |= vlCellEndsRow;
    int32_t widths[4];
    vlGetCellBorderWidths(&par, column, widths);
    // A cell also starts after a segment that ended in a tab or a paragraph end, which catches a
    // cell that begins in the middle of a paragraph.
    bool starts = s->lineFirst == 0 || first.start == 0 || (first.flags & vlLineParStart) ||
                  (s->records[s->lineFirst - 1].flags & (vlLineTab | vlLineParEnd));
    if (starts) {
        word |= vlCellStarts;
        // Top borders take room in the first row only; every row adds room for its bottom border
        // where a cell ends.
        if (blockBegin + first.start < s->firstRowEnd) {
            word |= vlCellInFirstRow;
            extra = widths[0];
        }
    }
    bool ends = (last.flags & (vlLineTab | vlLineParEnd)) != 0;
    if (ends) {
        word |= vlCellEnds;
        extra += widths[2];
        // below is the part of the extra height that lies under the baseline, so room for a top
        // border does not count towards it.
        below = widths[2];
        if (blockBegin + last.start >= s->lastRowStart) word |= vlCellInLastRow;
    }
    if (starts && ends) {
        int32_t height = first.rect.bottom - first.rect.top + first.rowDepth;
        if (height < par.table.minRowHeight) {
            extra += par.table.minRowHeight - height;
            below += extra / 2;
        }
    }
    first.tableWord = word;
    for (int32_t k = s->lineFirst; k < s->current; ++k) {
        s->records[k].rect.bottom += extra;
        // The baseline distance is a 16-bit field of the line record.
        s->records[k].baseline = int16_t(s->records[k].baseline + below);
    }
    s->lineRect.bottom += extra;
}

// --- Borders of a line ----------------------------------------------------------------------

void vlBorderSpace(const vlParInfo* par, int32_t* left, int32_t* right) {
    // Adds to the caller's values instead of setting them; a side without a border adds neither
    // spacing nor width.
    uint32_t w = uint32_t(par->table.borderWord);
    if (leftByte(w)) *left += par->table.borderSpacing + sideWidth(leftByte(w), false);
    if (rightByte(w)) *right += par->table.borderSpacing + sideWidth(rightByte(w), true);
}

// Returns 1 with the requested outputs filled, or 0 when the line has neither border nor shading
// left to draw. Each output pointer may be null. The word is first chosen from the cell, table or
// grid, then loses the sides that a neighbour draws or that lie inside the box.
int32_t vlGetLineBorders(vlDoc* doc, int32_t blockBegin, const vlLineRecord* line, vlRect* border, int32_t sides[4],
                         vlColor* shading, int32_t* borderWord, int32_t* topExtra, int32_t* bottomExtra) {
    if (!line) return 0;
    const int32_t offset = std::min(blockBegin + int32_t(line->start), doc->textSize);
    const vlParInfo par = parAt(doc, offset);
    const vlTableFormat& t = par.table;
    if (t.borderWord == 0 && t.shading == 0 && t.columnCount == 0) return 0;
    const bool gridShown = !(doc->attributes & vlAttrHideGrid);
    const int32_t c = line->tableWord & 0xFF;
    const bool cell = c != 0 && t.columnCount != 0;

    // Step 1: the border and shading as chosen.
    uint32_t chosen;
    int32_t shade = t.shading;
    if (cell) {
        chosen = shownBorder(doc, cellBorder(&par, c - 1), &par);
        const vlTableColumn* record = columnRecord(&par, c - 1);
        if (record && record->shading != 0) shade = record->shading;
    } else {
        chosen = shownBorder(doc, uint32_t(t.borderWord), &par);
    }

    // Step 2: neighbours.  The line's segments run to the one flagged last;
    // the record after them starts the next line (an end marker: the block's end).
    const vlLineRecord* lastSeg = line;
    while (!(lastSeg->flags & vlLineLast) && !(lastSeg[1].flags & vlLineFirst)) ++lastSeg;
    int32_t nextOffset;
    if (lastSeg[1].flags != vlLineEndMarker) {
        nextOffset = blockBegin + lastSeg[1].start;
    } else {
        vlUsing<vlTextBlock> blocks(doc->blocks);
        // The block's end serves as the next offset when the line is the last one in its block,
        // since the next block's lines are in other memory.
        int32_t index = vlFindBlockIndex(doc, offset);
        nextOffset = index < blocks.count() ? blocks[index].end : doc->textSize;
    }
    const vlSelectPair paragraph = vlParagraphRangeAt(doc, offset);
    const bool hasPrevious = paragraph.begin > 0;
    const vlParInfo previous = hasPrevious ? parAt(doc, paragraph.begin - 1) : vlParInfo{};
    const bool lastLine = (lastSeg->flags & vlLineParEnd) || nextOffset >= doc->textSize;
    const bool hasNext = nextOffset < doc->textSize;
    const vlParInfo next = hasNext ? parAt(doc, nextOffset) : vlParInfo{};
    const bool firstLine = offset == paragraph.begin;

    uint32_t word = chosen;
    if (cell) {
        // Step 3.
        uint32_t above = 0;
        if (hasPrevious && previous.table.columnCount != 0 && previous.table.tableId == t.tableId)
            above = shownBorder(doc, cellBorder(&previous, c - 1), &previous);
        if (gridShown) word |= uint32_t(t.cellBorders);
        // c counts from 1, so as an index it already names the next column. If that column shows a
        // left border, it draws the shared line and this cell leaves it out.
        if (c < vlCountVisibleColumns(&par) && leftByte(shownBorder(doc, cellBorder(&par, c), &par)))
            word &= ~kRightSide;
        if (!(line->tableWord & vlCellStarts)) word &= ~kTopSide;
        if (!(line->tableWord & vlCellEnds)) word &= ~kBottomSide;
        // The row above draws the shared line when it has a bottom border; drawing it here as well
        // would double it.
        if (!(line->tableWord & vlCellInFirstRow) && bottomByte(above)) word &= ~kTopSide;
    } else {
        // Step 4: paragraphs with equal borders draw one box.
        const vlSelectPair run = parRunAt(doc, offset);
        // Paragraphs in one format run share a box: the second starts past the run's begin and
        // loses its top, and the first ends before the run's end and loses its bottom.
        if (!(firstLine && run.begin == offset)) {
            word &= ~kTopSide;
        } else if (hasPrevious && previous.table.columnCount == 0 && offset != 0) {
            uint32_t prior = shownBorder(doc, uint32_t(previous.table.borderWord), &previous);
            // Between different runs the top side also goes when the previous paragraph has a
            // bottom border, or the same top border as this one.
            if (bottomByte(prior) || (topByte(prior) == topByte(word) && topByte(word))) word &= ~kTopSide;
        }
        if (!lastLine) {
            word &= ~kBottomSide;
        } else if (hasNext) {
            if (run.end > nextOffset) {
                word &= ~kBottomSide;
            } else if (next.table.columnCount == 0) {
                uint32_t after = shownBorder(doc, uint32_t(next.table.borderWord), &next);
                if (topByte(after) || (bottomByte(after) == bottomByte(word) && bottomByte(word)))
                    word &= ~kBottomSide;
            }
        }
    }

    // Step 5.
    if (word == 0 && shade == 0) return 0;
    // No shading reads as the reference white, which draws nothing.
    if (shading) {
        if (shade != 0)
            vlColorFromColorRef(qwdraw::ColorRef(uint32_t(shade)), shading);
        else
            *shading = doc->globals->referenceWhite;
    }
    if (borderWord) *borderWord = int32_t(word);
    if (sides) {
        sides[0] = topByte(word);
        sides[1] = leftByte(word);
        sides[2] = bottomByte(word);
        sides[3] = rightByte(word);
    }
    if (topExtra) *topExtra = topByte(word) ? t.borderSpacing : 0;
    if (bottomExtra) *bottomExtra = bottomByte(word) ? t.borderSpacing : 0;

    // Step 6: the rectangle.
    if (border) {
        vlPoint shift{0, 0};
        vlRect r = vlPagePartRect(doc, line->page, &shift);
        vlOffsetRect(&r, shift.h, shift.v);
        r.top = line->rect.top;
        r.bottom = line->rect.bottom + line->rowDepth;
        if (cell) {
            // The column edges come without the row's alignment, which is added to both sides
            // afterwards.
            int32_t available = vlGetTableColumnBounds(doc, &par, c - 1, line->page, &r);
            int32_t align = vlGetTableAlignOffset(&par, available);
            r.left += align;
            r.right += align;
        } else {
            vlRect inset = pageInsetAt(doc, line->page);
            r.left += par.leftIndent + inset.left;
            if (par.firstIndent < 0) r.left += par.firstIndent;
            r.right -= par.rightIndent + inset.right;
            // The box leaves the paragraph's space before and after outside, on the sides where it
            // has a border.
            if (topByte(word)) r.top += par.spaceBefore;
            if (bottomByte(word)) r.bottom -= par.spaceAfter;
            // With shading alone there is no side to go by, so the paragraph's first and last
            // lines decide where the space is cut off.
            if ((word & (kTopSide | kBottomSide | kLeftSide | kRightSide)) == 0) {
                if (firstLine) r.top += par.spaceBefore;
                if (lastLine) r.bottom -= par.spaceAfter;
            }
        }
        // This tests the chosen word and not the reduced one, so a side left to a neighbour still
        // counts. Without the bit the bottom and right edges move in by the line width, which
        // keeps those lines inside the rectangle.
        const bool threeD = ((chosen | (chosen >> 8) | (chosen >> 16) | (chosen >> 24)) & 0x08) != 0;
        if (!threeD) {
            r.bottom -= bottomByte(word) & 0x07;
            r.right -= rightByte(word) & 0x07;
        }
        *border = r;
    }
    return 1;
}

// --- Geometry queries -------------------------------------------------------------------------

int32_t vlUnionLineRects(const vlLineRecord* first, vlRect* rect) {
    int32_t n = 0;
    *rect = vlRect{0, 0, 0, 0};
    // Joins the records up to and including the one that ends the paragraph, or up to the end
    // marker, and returns how many there were. Starting on the marker gives 0 and an empty
    // rectangle.
    for (const vlLineRecord* r = first; r->flags != vlLineEndMarker; ++r) {
        if (n == 0)
            *rect = r->rect;
        else
            vlUnionRect(rect, &r->rect, rect);
        ++n;
        if (r->flags & vlLineParEnd) break;
    }
    return n;
}

// Takes the first record that starts at or after the offset, so a paragraph's start finds its own
// first line, then steps back to that line's first segment. The rectangle stays empty when the
// block has no lines.
void vlGetParagraphRect(vlDoc* doc, int32_t offset, vlRect* rect) {
    *rect = vlRect{0, 0, 0, 0};
    offset = std::clamp(offset, 0, doc->textSize);
    int32_t index = vlFindBlockIndex(doc, offset);
    vlUsing<vlTextBlock> blocks(doc->blocks);
    if (index >= blocks.count() || !blocks[index].lines) return;
    vlUsing<vlLineRecord> lines(blocks[index].lines);
    int32_t used = 0;
    while (used < lines.count() && lines[used].flags != vlLineEndMarker) ++used;
    if (used == 0) return;
    int32_t position = offset - blocks[index].begin;
    int32_t k = 0;
    while (k < used && lines[k].start < position) ++k;
    if (k >= used) k = used - 1;
    while (k > 0 && !(lines[k].flags & vlLineFirst)) --k;
    vlUnionLineRects(&lines[k], rect);
}

namespace {

// The top of the line holding the offset, or the bottom (with its row
// depth) of the line holding it.
int32_t lineEdgeAt(vlDoc* doc, int32_t offset, bool bottom) {
    offset = std::clamp(offset, 0, doc->textSize);
    int32_t index = vlFindBlockIndex(doc, offset);
    vlUsing<vlTextBlock> blocks(doc->blocks);
    if (index >= blocks.count() || !blocks[index].lines) return 0;
    vlUsing<vlLineRecord> lines(blocks[index].lines);
    int32_t used = 0;
    while (used < lines.count() && lines[used].flags != vlLineEndMarker) ++used;
    if (used == 0) return 0;
    // The record's start is relative to its block, so the block's begin is taken off first.
    const vlLineRecord& r = lines[vlLineIndexAt(lines.get(), used, offset - blocks[index].begin)];
    return bottom ? r.rect.bottom + r.rowDepth : r.rect.top;
}

}  // namespace

// Moves a line choice to the cell under the point within the same table row, since lines of
// neighbouring cells lie side by side. The index comes back unchanged when it is out of range or
// not in a table.
int32_t vlTableCellLineAt(vlDoc* doc, int32_t blockBegin, const vlLineRecord* lines, int32_t count, int32_t chosen,
                          vlPoint point) {
    if (chosen < 0 || chosen >= count || (lines[chosen].tableWord & 0xFF) == 0) return chosen;
    // The row's records: back to its first line, on to the segment ending it.
    int32_t first = chosen, last = chosen;
    while (first > 0 && (lines[first - 1].tableWord & 0xFF) != 0 && !(lines[first - 1].flags & vlLineParEnd)) --first;
    while (last + 1 < count && !(lines[last].flags & vlLineParEnd)) ++last;
    const vlParInfo par = parAt(doc, blockBegin + lines[chosen].start);
    if (par.table.columnCount == 0) return chosen;
    // The column under the point, from the table's column edges on the page.
    const int32_t page = lines[chosen].page;
    // Goes right until the point lies left of a column's right edge. With edges at 100, 200 and
    // 300, a point at 150 stops at column 2; one past 300 stops at the row's highest cell number,
    // where no further cell is found.
    int32_t column = 1;
    for (;; ++column) {
        bool further = false;
        for (int32_t k = first; k <= last; ++k) further |= (lines[k].tableWord & 0xFF) > column;
        if (!further) break;
        vlPoint shift{0, 0};
        vlRect r = vlPagePartRect(doc, page, &shift);
        vlOffsetRect(&r, shift.h, shift.v);
        int32_t available = vlGetTableColumnBounds(doc, &par, column - 1, page, &r);
        if (point.h < r.right + vlGetTableAlignOffset(&par, available)) break;
    }
    // That cell's first line reaching below the point, else its last line.
    int32_t found = -1;
    for (int32_t k = first; k <= last; ++k) {
        if ((lines[k].tableWord & 0xFF) != column || !(lines[k].flags & vlLineFirst)) continue;
        found = k;
        if (lines[k].rect.bottom > point.v) break;
    }
    return found >= 0 ? found : chosen;
}

// Returns the cell's number counted from 1, or 0 when the point is not in a table cell. hit is
// filled in either case, cell and column only for a result other than 0.
int32_t vlGetTableCellAtPoint(vlDoc* doc, const vlPoint* point, vlSelectPair* cell, vlRect* column,
                              vlSelectPoint* hit) {
    vlSelectPoint at{};
    if (vlGetHook<vlGhPointToOffset>(doc))
        vlCallHook<vlGhPointToOffset>(doc, point, int16_t(0), &at);
    else
        vlDefaultPointToOffsetProc(doc, point, 0, &at);
    if (hit) *hit = at;
    vlSelectPair range{};
    if (!vlGetTableCellRange(doc, at.offset, &range)) return 0;
    int32_t result = 0;
    int32_t page = 0;
    {
        int32_t index = vlFindBlockIndex(doc, at.offset);
        vlUsing<vlTextBlock> blocks(doc->blocks);
        if (index < blocks.count() && blocks[index].lines) {
            vlUsing<vlLineRecord> lines(blocks[index].lines);
            int32_t used = 0;
            while (used < lines.count() && lines[used].flags != vlLineEndMarker) ++used;
            if (used > 0) {
                const vlLineRecord& r = lines[vlLineIndexAt(lines.get(), used, at.offset - blocks[index].begin)];
                result = r.tableWord & 0xFF;
                page = r.page;
            }
        }
    }
    if (result == 0) return 0;
    if (cell) *cell = range;
    if (column) {
        vlParInfo par = parAt(doc, at.offset);
        vlPoint shift{0, 0};
        vlRect r = vlPagePartRect(doc, page, &shift);
        vlOffsetRect(&r, shift.h, shift.v);
        int32_t available = vlGetTableColumnBounds(doc, &par, result - 1, page, &r);
        int32_t align = vlGetTableAlignOffset(&par, available);
        vlSelectPair table = vlTableRangeOf(doc, at.offset);
        // A row without a table id has an empty table range, so the cell's own range gives the top
        // and bottom instead.
        if (table.end <= table.begin) table = range;
        *column = vlRect{lineEdgeAt(doc, table.begin, false), r.left + align,
                         lineEdgeAt(doc, std::max(table.begin, table.end - 1), true), r.right + align};
    }
    return result;
}
