/*
 * Keeps tables as ordinary text: cells part at tabs, rows end at CRs, and what makes a paragraph a
 * row is a nonzero column count in its paragraph record, with one shared id for the rows of a
 * table. Lookups take the table's range from the paragraph runs, then scan the bytes of a copied
 * block for cells, rows and columns. The structural edits flush typing, resolve the offset and
 * check the record there before they touch the text. Column edits change the bytes row by row,
 * find the range again and then write the new column records over it, so text and records agree at
 * the end.
 */
#include "richtext/display/vlTable.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "richtext/core/vlFormatAccess.h"
#include "richtext/core/vlFormatRecords.h"
#include "richtext/core/vlText.h"
#include "richtext/display/vlCharLocs.h"
#include "richtext/display/vlDocAreas.h"
#include "richtext/display/vlSelection.h"
#include "richtext/display/vlTextEdit.h"
#include "richtext/display/vlTextInsert.h"

namespace {

// A row of n columns holds n - 1 tabs and one CR, so an empty row of three columns is tab, tab,
// CR. The last cell has no tab after it.
constexpr uint8_t kCellBreak = 9;
constexpr uint8_t kCR = 13;

// The bytes of one text block at a time, copied out for scanning; searches
// stay within the block that holds their starting offset.
class BlockScan {
public:
    explicit BlockScan(vlDoc* doc) : doc_(doc) {}
    // Loads the block holding the offset (the last block at the text end).
    void load(int32_t offset) {
        int32_t index = vlFindBlockIndex(doc_, offset);
        // An empty range is set first, so that after a failed load at() gives -1 for every offset
        // and both searches return 0 instead of reading the bytes of an earlier block.
        begin_ = end_ = 0;
        bytes_.clear();
        if (!vlLoadBlock(doc_, index)) return;
        {
            vlUsing<vlTextBlock> blocks(doc_->blocks);
            begin_ = blocks[index].begin;
            end_ = blocks[index].end;
        }
        // The bytes are a snapshot: an insertion or deletion in the document does not reach them.
        // Loops that edit while scanning must load again before they trust another offset.
        bytes_.resize(size_t(end_ - begin_));
        if (end_ > begin_) vlCopyTextBytes(doc_, begin_, end_ - begin_, bytes_.data());
    }
    int32_t begin() const { return begin_; }
    int32_t end() const { return end_; }
    // The byte at the offset, -1 outside the loaded block.
    int32_t at(int32_t offset) const {
        return offset >= begin_ && offset < end_ ? bytes_[size_t(offset - begin_)] : -1;
    }
    // The first tab or CR at or after the offset within the block (the
    // block's end when none).
    int32_t nextSeparator(int32_t offset, bool crOnly = false) const {
        for (int32_t o = std::max(offset, begin_); o < end_; ++o) {
            int32_t c = at(o);
            if (c == kCR || (!crOnly && c == kCellBreak)) return o;
        }
        return end_;
    }
    // The offset after the last tab or CR before the offset within the block
    // (the block's start when none).
    int32_t previousSeparatorEnd(int32_t offset, bool crOnly = false) const {
        // The byte at the offset itself is not looked at, so an offset on a separator belongs to
        // the cell or row which that separator ends. With "a", tab, "b", CR from offset 0, offset
        // 3 (the CR) gives 2, and with crOnly it gives 0.
        for (int32_t o = std::min(offset, end_) - 1; o >= begin_; --o) {
            int32_t c = at(o);
            if (c == kCR || (!crOnly && c == kCellBreak)) return o + 1;
        }
        return begin_;
    }

private:
    vlDoc* doc_;
    int32_t begin_ = 0, end_ = 0;
    std::vector<uint8_t> bytes_;
};

// A copy of the paragraph record at the offset.
vlParInfo vlGetTableParAt(vlDoc* doc, int32_t offset) {
    // The record is used in place just long enough to copy it. Callers can then change the text or
    // the paragraph list without holding a pointer into that memory.
    vlParInfo* p = vlUseParAtOffset(doc, std::clamp(offset, 0, doc->textSize));
    vlParInfo copy = *p;
    vlUnuseMemory(doc->pars);
    return copy;
}

// The column count alone decides; the table id is not asked. A record with a count but id 0 is a
// row here, while vlTableRangeOf gives it an empty range, which is why callers that edit check
// both.
bool isRow(const vlParInfo& par) { return par.table.columnCount != 0; }

// The number of columns the row's records may describe: the column count,
// never more than the records there are room for.
int32_t columnLimit(const vlParInfo& par) { return std::clamp(par.table.columnCount, 0, vlParItemCount); }

// Column records in use (the paragraph's tab count), within the array.
int32_t recordsInUse(const vlParInfo& par) { return std::clamp<int32_t>(par.itemCount, 0, vlParItemCount); }

// Cell `column` of the row that starts at rowStart: false (and the empty
// range at the row's CR) when the row ends first.  *rowEnd gets the offset
// after the row's CR.
bool vlFindCellInRow(const BlockScan& scan, int32_t rowStart, int32_t column, vlSelectPair* cell, int32_t* rowEnd) {
    // With "a", tab, "b", CR from offset 0, column 1 passes the tab at 1 and gives the cell [2, 3)
    // with *rowEnd 4. Column 2 meets the CR at 3 first and gives false with the empty range [3,
    // 3), which is where vlInsertTableColumn puts the tab of a new last column.
    int32_t o = rowStart;
    int32_t passed = 0;
    bool found = true;
    while (passed < column) {
        int32_t s = scan.nextSeparator(o);
        if (s >= scan.end() || scan.at(s) == kCR) {
            o = s;
            found = false;
            break;
        }
        o = s + 1;
        ++passed;
    }
    int32_t stop = scan.nextSeparator(o);
    *cell = found ? vlSelectPair{o, stop} : vlSelectPair{o, o};
    int32_t cr = scan.nextSeparator(o, true);
    *rowEnd = cr < scan.end() ? cr + 1 : scan.end();
    return found;
}

// Row n of the table: its start and the offset after its CR; both the
// table's end when n is at or past the row count.
vlSelectPair vlGetTableRowRange(vlDoc* doc, const vlSelectPair& table, int32_t n) {
    BlockScan scan(doc);
    int32_t o = table.begin;
    for (int32_t row = 0; o < table.end; ++row) {
        if (o < scan.begin() || o >= scan.end()) scan.load(o);
        int32_t cr = scan.nextSeparator(o, true);
        int32_t after = std::min(cr + 1, table.end);
        // Without a CR the search returns the block's end, and one more would step over the first
        // byte of the next block, so the row ends with the block.
        if (cr >= scan.end()) after = std::min(scan.end(), table.end);
        // Stops the walk when a step makes no progress, as after a failed load, which would
        // otherwise repeat for ever.
        if (after <= o) break;
        if (row == n) return vlSelectPair{o, after};
        o = after;
    }
    return vlSelectPair{table.end, table.end};
}

// The start of the next cell after the offset: past the next tab, or past
// the row's CR when that comes first or when the row flag asks for the next
// row; the block's end stops the walk.
int32_t vlNextCellStart(vlDoc* doc, int32_t offset, bool nextRow) {
    BlockScan scan(doc);
    scan.load(offset);
    int32_t s = scan.nextSeparator(offset, nextRow);
    return s < scan.end() ? s + 1 : scan.end();
}

int32_t countRows(vlDoc* doc, const vlSelectPair& table) {
    BlockScan scan(doc);
    int32_t rows = 0;
    // Rows are counted by their CRs, so bytes behind the last CR of the range add no row.
    for (int32_t o = table.begin; o < table.end; ++o) {
        if (o < scan.begin() || o >= scan.end()) scan.load(o);
        if (scan.at(o) == kCR) ++rows;
    }
    return rows;
}

// The selection becomes an insertion point at the offset (the highlight
// taken away first when drawing).
void vlCollapseSelection(vlDoc* doc, int32_t offset, vlDrawMode drawMode) {
    if (drawMode != vlDrawNone) vlHideSelectionIfShown(doc, drawMode);
    vlSetSelection(doc->self, offset, offset, 0, vlDrawNone);
}

// Deletes [begin, end) block by block; the number of bytes deleted.
int32_t deleteRange(vlDoc* doc, int32_t begin, int32_t end) {
    // The call narrows stop to the end of what it really deleted, and the rest of the range moves
    // down by that much. For [10, 30) with 8 bytes gone in the first call, the second one asks for
    // [10, 22). A call that deletes nothing ends the loop, so the result can be less than was
    // asked for.
    int32_t deleted = 0;
    while (end - deleted > begin) {
        int32_t stop = end - deleted;
        vlDeleteInBlock(doc, begin, &stop, nullptr);
        if (stop <= begin) break;
        deleted += stop - begin;
    }
    return deleted;
}

// A mask with every column record, the tab count and the column count.
vlParInfo columnsMask() {
    vlParInfo mask;
    vlFillParInfo(&mask, 0);
    // Set bits in a mask mark what is taken from the record given with it; fields left at 0 keep
    // what each paragraph has. All bits are set here for the items, their count and the column
    // count, since they must change together when columns move.
    mask.itemCount = -1;
    std::memset(mask.items, 0xFF, sizeof mask.items);
    mask.table.columnCount = -1;
    return mask;
}

// The row format at the offset when it is a table row with the column.
bool tableColumnAt(vlDoc* doc, int32_t offset, int32_t column, vlParInfo* par, vlSelectPair* table) {
    offset = vlResolveOffset(doc, offset);
    *par = vlGetTableParAt(doc, offset);
    // The column is checked against the record array as well as the column count, because callers
    // use it directly as an index into items. The range check after it turns away rows that have
    // no table id.
    if (!isRow(*par) || column < 0 || column >= columnLimit(*par)) return false;
    *table = vlTableRangeOf(doc, offset);
    return table->end > table->begin;
}

// Names the one field of a column record that setColumnField changes; the public column setters
// differ just in this and in the value.
enum class ColumnField { Align, Width, Border, Shading };

// Takes the row record at the offset as a pattern, changes one field of one column in it, and
// writes that field over the whole table through a mask that is clear elsewhere. Other columns and
// fields thus keep their values in each row, even where rows differ. An offset outside a table or
// a column out of range changes nothing.
void setColumnField(vlDocRef ref, int32_t offset, int32_t column, ColumnField field, int32_t value,
                    vlDrawMode drawMode) {
    vlUsing<vlDoc> hold(ref);
    vlDoc* doc = hold.get();
    vlParInfo par;
    vlSelectPair table;
    if (!tableColumnAt(doc, offset, column, &par, &table)) return;
    vlParInfo mask;
    vlFillParInfo(&mask, 0);
    vlTableColumn& record = par.items[column].column;
    vlTableColumn& bits = mask.items[column].column;
    switch (field) {
        case ColumnField::Align:
            // Alignments are stored one higher so that 0 can mean "none of its own": 0, 1 and 2
            // become 1, 2 and 3, and another value, such as -1, becomes 0, for which
            // vlGetTableColumnInfo takes the paragraph's alignment.
            record.alignSpan = value >= 0 && value <= 2 ? value + 1 : 0;
            bits.alignSpan = -1;
            break;
        case ColumnField::Width:
            // The width takes the word's low 16 bits; the high half stays.
            record.width = int32_t((uint32_t(record.width) & 0xFFFF0000u) | uint16_t(value));
            // The mask covers the whole word, so the high half read at the offset is written to
            // the other rows of the table too.
            bits.width = -1;
            break;
        case ColumnField::Border:
            record.borderFlags = value;
            bits.borderFlags = -1;
            break;
        case ColumnField::Shading:
            record.shading = value;
            bits.shading = -1;
            break;
    }
    vlSetParInfoEx(ref, &table, &par, &mask, 1, drawMode);
}

}  // namespace

// --- Finding tables, rows and cells -------------------------------------------------------

vlSelectPair vlTableRangeOf(vlDoc* doc, int32_t offset) {
    // Starts at the paragraph run holding the offset and widens over its neighbours while they
    // carry the same table id. With runs at 0 (no table), 20 and 45 (id 7) and 60 (id 9), offset
    // 50 gives [20, 60). Outside a table the result is [0, 0), so callers test for end > begin.
    offset = std::clamp(vlResolveOffset(doc, offset), 0, doc->textSize);
    vlUsing<vlStyleRun> runs(doc->parRuns);
    vlUsing<vlParInfo> pars(doc->pars);
    int32_t n = runs.count();
    if (n == 0) return vlSelectPair{0, 0};
    int32_t i = std::clamp(vlRunIndexAt(runs.get(), n, offset), 0, n - 1);
    // Gives 0, meaning no table, for a record index out of range and for a paragraph without
    // columns, whatever id its record still holds.
    auto idOf = [&](int32_t k) {
        int32_t index = runs[k].index;
        if (index < 0 || index >= pars.count()) return 0;
        return pars[index].table.columnCount != 0 ? pars[index].table.tableId : 0;
    };
    int32_t id = idOf(i);
    if (id == 0) return vlSelectPair{0, 0};
    // Tables that touch stay apart because their ids differ. A run that starts at the text end
    // covers no bytes and is left out of the table.
    int32_t first = i, last = i;
    while (first > 0 && idOf(first - 1) == id) --first;
    while (last + 1 < n && runs[last + 1].offset < doc->textSize && idOf(last + 1) == id) ++last;
    int32_t begin = std::min(runs[first].offset, doc->textSize);
    int32_t end = last + 1 < n ? std::min(runs[last + 1].offset, doc->textSize) : doc->textSize;
    return vlSelectPair{begin, end};
}

void vlFindRowBoundsInBlock(vlDoc* doc, const vlSelectPair& table, int32_t* firstRowEnd, int32_t* lastRowStart) {
    BlockScan scan(doc);
    scan.load(table.begin);
    int32_t cr = scan.nextSeparator(table.begin, true);
    *firstRowEnd = std::min(cr < scan.end() ? cr + 1 : scan.end(), table.end);
    // The table's last byte is normally the CR of its last row. Searching back from it skips that
    // CR and finds the one before, so the result is the start of the last row and not the table's
    // end. The maximum keeps an empty range from looking before its start.
    int32_t last = std::max(table.begin, table.end - 1);
    scan.load(last);
    *lastRowStart = std::max(scan.previousSeparatorEnd(last, true), table.begin);
}

// The range includes the paragraph's CR, and an offset on a CR belongs to the paragraph it ends. A
// last paragraph without a CR runs to the end of its block.
vlSelectPair vlParagraphRangeAt(vlDoc* doc, int32_t offset) {
    offset = std::clamp(offset, 0, doc->textSize);
    BlockScan scan(doc);
    scan.load(offset);
    int32_t cr = scan.nextSeparator(offset, true);
    return vlSelectPair{scan.previousSeparatorEnd(offset, true), cr < scan.end() ? cr + 1 : scan.end()};
}

// The cell range leaves out the separator behind the cell, so deleting it keeps the row whole. An
// offset on a tab or CR counts as the end of the cell before it. A null cell asks just whether the
// offset is in a row.
bool vlGetTableCellRange(vlDoc* doc, int32_t offset, vlSelectPair* cell) {
    offset = std::clamp(vlResolveOffset(doc, offset), 0, doc->textSize);
    if (!isRow(vlGetTableParAt(doc, offset))) return false;
    if (cell) {
        BlockScan scan(doc);
        scan.load(offset);
        *cell = vlSelectPair{scan.previousSeparatorEnd(offset), scan.nextSeparator(offset)};
    }
    return true;
}

bool vlIsTableAt(vlDocRef ref, int32_t offset) {
    vlUsing<vlDoc> doc(ref);
    return vlGetTableCellRange(doc.get(), offset, nullptr);
}

void vlGetTableRange(vlDocRef ref, int32_t offset, vlSelectPair* range) {
    vlUsing<vlDoc> doc(ref);
    *range = vlTableRangeOf(doc.get(), offset);
}

// The column is the number of tabs between the row's start and the offset; the tab at the offset
// itself is not counted. In "a", tab, "b", tab, "c", offset 3 is still column 1 and offset 4 is
// column 2. It comes from the text and not from the record's column count.
int32_t vlGetTableColumnAt(vlDocRef ref, int32_t offset) {
    vlUsing<vlDoc> hold(ref);
    vlDoc* doc = hold.get();
    offset = std::clamp(vlResolveOffset(doc, offset), 0, doc->textSize);
    if (!isRow(vlGetTableParAt(doc, offset))) return -1;
    BlockScan scan(doc);
    scan.load(offset);
    int32_t column = 0;
    for (int32_t o = scan.previousSeparatorEnd(offset, true); o < offset; ++o)
        if (scan.at(o) == kCellBreak) ++column;
    return column;
}

int32_t vlGetTableRowAt(vlDocRef ref, int32_t offset, vlSelectPair* row) {
    vlUsing<vlDoc> hold(ref);
    vlDoc* doc = hold.get();
    offset = std::clamp(vlResolveOffset(doc, offset), 0, doc->textSize);
    vlSelectPair table = vlTableRangeOf(doc, offset);
    if (table.end <= table.begin) return -1;
    BlockScan scan(doc);
    int32_t n = 0;
    int32_t start = table.begin;
    while (start < table.end) {
        if (start < scan.begin() || start >= scan.end()) scan.load(start);
        int32_t cr = scan.nextSeparator(start, true);
        int32_t after = cr < scan.end() ? cr + 1 : scan.end();
        after = std::min(after, table.end);
        // The last row also takes an offset at the table's end, which occurs when the text ends
        // with the table.
        if (offset < after || after >= table.end) {
            if (row) *row = vlSelectPair{start, after};
            return n;
        }
        start = after;
        ++n;
    }
    return -1;
}

int32_t vlCountTableRows(vlDocRef ref, int32_t offset) {
    vlUsing<vlDoc> doc(ref);
    vlSelectPair table = vlTableRangeOf(doc.get(), offset);
    return table.end > table.begin ? countRows(doc.get(), table) : 0;
}

bool vlGetTableColumnInfo(vlDocRef ref, int32_t offset, int32_t column, vlTableColumn* out) {
    vlUsing<vlDoc> hold(ref);
    vlDoc* doc = hold.get();
    vlParInfo par = vlGetTableParAt(doc, vlResolveOffset(doc, offset));
    if (!isRow(par) || column < 0 || column >= columnLimit(par)) return false;
    const vlTableFormat& t = par.table;
    // Borders given for the cells go before the table's general border word, which fills in when
    // they are 0.
    int32_t cellBorders = t.cellBorders != 0 ? t.cellBorders : t.borderWord;
    if (recordsInUse(par) > 0) {
        // A column past the records in use starts from an all-zero record, so that each of its
        // fields falls to the defaults below.
        vlTableColumn c = column < recordsInUse(par) ? par.items[column].column : vlTableColumn{};
        if (c.alignSpan == 0) c.alignSpan = par.alignment + 1;
        // The low 16 bits alone tell whether the column has a width. When they are 0 the whole
        // word is replaced by the negated default, so a default of 120 is returned as -120 and can
        // be told from a width of the column's own.
        if ((c.width & 0xFFFF) == 0) c.width = -par.columnWidth;
        if (c.borderFlags == 0) c.borderFlags = cellBorders;
        if (c.shading == 0) c.shading = t.shading;
        *out = c;
    } else {
        *out = vlTableColumn{par.alignment, -par.columnWidth, cellBorders, t.shading};
    }
    return true;
}

// --- Inserting a table ------------------------------------------------------------------------

void vlInsertTable(vlDocRef ref, int32_t offset, const vlTableFormat* format, int32_t rows, vlDrawMode drawMode) {
    vlUsing<vlDoc> hold(ref);
    vlDoc* doc = hold.get();
    // Typing is flushed before the offset is resolved and records are copied, so that the rest
    // works on settled text.
    vlFlushTypingIn(doc);
    offset = std::clamp(vlResolveOffset(doc, offset), 0, doc->textSize);
    // A row must begin a paragraph of its own. Inserting at offset 5 behind "Hello" first puts a
    // CR at 5 and the table at 6. The length test keeps a character of several bytes from passing
    // as a CR because of its first byte.
    if (offset != 0) {
        uint8_t before[4] = {};
        int32_t n = vlGetWordAt(ref, offset - 1, before, int32_t(sizeof before));
        if (!(n == 1 && before[0] == kCR)) {
            const uint8_t cr = kCR;
            vlInsertText(ref, &cr, 1, offset, vlInsertModeData, 0, vlDrawNone);
            ++offset;
        }
    }
    vlParInfo row = vlGetTableParAt(doc, offset);
    // Kept from before the table format goes in, for the paragraph that will follow the table.
    vlParInfo after = row;
    row.table = *format;
    std::memset(row.items, 0, sizeof row.items);
    // A fresh id keeps the new table from merging with one that touches it, since vlTableRangeOf
    // joins neighbouring paragraphs with equal ids.
    row.table.tableId = vlNewUniqueId(ref);
    rows = std::max(rows, 1);
    row.table.columnCount = std::clamp(row.table.columnCount, 1, vlParItemCount);
    const int32_t columns = row.table.columnCount;
    row.itemCount = int16_t(columns);
    // With a default width of 0 the records stay zero, and vlGetTableColumnInfo fills their fields
    // from the defaults.
    if (row.table.columnWidth != 0) {
        // A column's own width is a plain length: a percentage default stays
        // with the table (as a record width its 16 bits would read 65486 for -50).
        int32_t own = row.table.columnWidth > 0 ? row.table.columnWidth : 0;
        for (int32_t c = 0; c < columns; ++c)
            row.items[c].column = vlTableColumn{1, own, row.table.borderWord, row.table.shading};
    }
    row.table.cellInset = std::max((row.table.cellBorders >> 30) + 1, 2);

    // Builds all rows as one run of separators, one byte for each cell: two rows of three columns
    // are tab, tab, CR, tab, tab, CR.
    std::vector<uint8_t> bytes;
    bytes.reserve(size_t(rows) * size_t(columns));
    for (int32_t r = 0; r < rows; ++r) {
        bytes.insert(bytes.end(), size_t(columns - 1), kCellBreak);
        bytes.push_back(kCR);
    }
    vlInsertText(ref, bytes.data(), int32_t(bytes.size()), offset, vlInsertModeData, 0, vlDrawNone);
    const int32_t end = offset + int32_t(bytes.size());
    vlParInfo all;
    vlFillParInfo(&all, 0xFF);
    vlSelectPair range{offset, end};
    vlSetParInfo(ref, &range, &row, &all, vlDrawNone);

    // The paragraph behind the table gets its old format back without the table part. If it kept
    // columns it would count as a row itself. The empty range at end names that paragraph.
    std::memset(&after.table, 0, sizeof after.table);
    std::copy(std::begin(doc->globals->defaultPar.hooks), std::end(doc->globals->defaultPar.hooks),
              std::begin(after.hooks));
    vlSelectPair behind{end, end};
    vlSetParInfo(ref, &behind, &after, &all, vlDrawNone);
    // The steps above draw nothing, so the text is redrawn once, from the table's start, when both
    // text and formats are in place.
    if (drawMode != vlDrawNone) vlRedrawChange(doc, offset, -1, vlDrawOffscreen);
}

// --- Column attributes ------------------------------------------------------------------------

void vlSetTableColumnAlign(vlDocRef doc, int32_t offset, int32_t column, int16_t alignment, vlDrawMode drawMode) {
    setColumnField(doc, offset, column, ColumnField::Align, alignment, drawMode);
}

// A width of 0 takes the column's own width away, so that vlGetTableColumnInfo gives the default
// again.
void vlSetTableColumnWidth(vlDocRef doc, int32_t offset, int32_t column, uint16_t width, vlDrawMode drawMode) {
    setColumnField(doc, offset, column, ColumnField::Width, width, drawMode);
}

void vlSetTableColumnBorders(vlDocRef doc, int32_t offset, int32_t column, vlBorderWord border, vlDrawMode drawMode) {
    setColumnField(doc, offset, column, ColumnField::Border, int32_t(border), drawMode);
}

// A color of 0 likewise means no shading of its own, and the table's shading is given instead.
void vlSetTableColumnShading(vlDocRef doc, int32_t offset, int32_t column, int32_t color, vlDrawMode drawMode) {
    setColumnField(doc, offset, column, ColumnField::Shading, color, drawMode);
}

// --- Columns and rows -------------------------------------------------------------------------

void vlInsertTableColumn(vlDocRef ref, int32_t offset, int32_t column, const vlTableColumn* record,
                         vlDrawMode drawMode) {
    vlUsing<vlDoc> hold(ref);
    vlDoc* doc = hold.get();
    vlFlushTypingIn(doc);
    offset = vlResolveOffset(doc, offset);
    vlParInfo par = vlGetTableParAt(doc, offset);
    // Insertion may name the count itself (a new last column).
    if (!isRow(par) || par.table.columnCount >= vlParItemCount || column < 0 || column > par.table.columnCount)
        return;
    vlSelectPair table = vlTableRangeOf(doc, offset);
    if (table.end <= table.begin) return;
    BlockScan scan(doc);
    const uint8_t tab = kCellBreak;
    int32_t start = table.begin;
    while (start < table.end) {
        // Loaded anew for each row, because the tab put into the row before has shifted the text
        // behind it.
        scan.load(start);
        vlSelectPair cell;
        int32_t rowEnd;
        // The result is not needed: in a row that ends early the cell's start is its CR, and the
        // tab goes in there. With "a", tab, "b", CR, column 1 puts the tab at 2, so "b" becomes
        // column 2, and column 2 puts it at 3, behind "b".
        vlFindCellInRow(scan, start, column, &cell, &rowEnd);
        if (rowEnd <= start) break;
        vlInsertInBlock(doc, &tab, 1, cell.begin, nullptr, vlInsertModeData);
        // The row's end was measured before the insertion, so it and the table's end both move by
        // the one new tab.
        start = rowEnd + 1;
        ++table.end;
    }
    table = vlTableRangeOf(doc, table.begin);
    par.table.columnCount += 1;
    vlParInfo mask;
    vlFillParInfo(&mask, 0);
    mask.table.columnCount = -1;
    int32_t used = recordsInUse(par);
    if (used > 0) {
        // Moves from the top down so that no record is overwritten before it is copied: with three
        // in use and column 1, record 2 goes to 3, then 1 to 2, and place 1 is free. A full array
        // loses its last record.
        for (int32_t k = std::min(used, vlParItemCount - 1); k > column; --k) par.items[k] = par.items[k - 1];
        par.items[column].column = record ? *record : vlTableColumn{};
        par.itemCount = int16_t(std::min(used + 1, vlParItemCount));
        mask = columnsMask();
    }
    vlSetParInfoEx(ref, &table, &par, &mask, 1, drawMode);
}

// Takes the cell and one separator out of each row, then closes the gap in the column records. A
// table's last column is refused, as a row with no columns would no longer be a row.
void vlDeleteTableColumn(vlDocRef ref, int32_t offset, int32_t column, vlDrawMode drawMode) {
    vlUsing<vlDoc> hold(ref);
    vlDoc* doc = hold.get();
    vlFlushTypingIn(doc);
    offset = vlResolveOffset(doc, offset);
    vlParInfo par = vlGetTableParAt(doc, offset);
    if (!isRow(par) || par.table.columnCount <= 1 || column < 0 || column >= par.table.columnCount) return;
    vlSelectPair table = vlTableRangeOf(doc, offset);
    if (table.end <= table.begin) return;
    // The selection leaves the cells before their text goes, so that it does not point into
    // deleted text.
    vlCollapseSelection(doc, table.begin, drawMode);
    BlockScan scan(doc);
    int32_t start = table.begin;
    while (start < table.end) {
        scan.load(start);
        vlSelectPair cell;
        int32_t rowEnd;
        bool found = vlFindCellInRow(scan, start, column, &cell, &rowEnd);
        if (rowEnd <= start) break;
        // A row without that cell keeps its text.
        if (found) {
            // In "a", tab, "b", tab, "c", CR from offset 0, column 1 removes [2, 4), "b" and the
            // tab after it, while column 2 removes [3, 5), the tab before "c" and "c".
            bool last = scan.at(cell.end) != kCellBreak;
            // The cell with the tab after it; the row's last cell with the
            // tab before it (its CR stays).
            vlSelectPair gone = last ? vlSelectPair{cell.begin - 1, cell.end} : vlSelectPair{cell.begin, cell.end + 1};
            // In a row with a single cell the byte before the cell is the CR of the row or
            // paragraph above. Removing it would join the two, so such a row keeps its text.
            if (gone.begin >= start) {
                int32_t n = deleteRange(doc, gone.begin, gone.end);
                rowEnd -= n;
                table.end -= n;
            }
        }
        start = rowEnd;
    }
    vlCollapseSelection(doc, table.begin, vlDrawNone);
    table = vlTableRangeOf(doc, table.begin);
    par.table.columnCount -= 1;
    vlParInfo mask;
    vlFillParInfo(&mask, 0);
    mask.table.columnCount = -1;
    int32_t used = recordsInUse(par);
    if (used > 0) {
        // Records behind the column move down one place and the last place is cleared. The count
        // in use drops just when the column had a record: with two in use, deleting column 3
        // leaves it at two.
        for (int32_t k = column; k + 1 < vlParItemCount; ++k) par.items[k] = par.items[k + 1];
        par.items[vlParItemCount - 1] = vlParItem{};
        if (column < used) par.itemCount = int16_t(used - 1);
        mask = columnsMask();
    }
    vlSetParInfoEx(ref, &table, &par, &mask, 1, drawMode);
}

void vlInsertTableRow(vlDocRef ref, int32_t offset, int32_t row, vlDrawMode drawMode) {
    vlUsing<vlDoc> hold(ref);
    vlDoc* doc = hold.get();
    vlFlushTypingIn(doc);
    offset = vlResolveOffset(doc, offset);
    vlParInfo par = vlGetTableParAt(doc, offset);
    vlSelectPair table = vlTableRangeOf(doc, offset);
    if (!isRow(par) || table.end <= table.begin || row < 0) return;
    ++doc->changeCount;
    // A foreign record may claim more columns than a row can have.
    std::vector<uint8_t> bytes(size_t(std::clamp(par.table.columnCount, 1, vlParItemCount)), kCellBreak);
    vlSelectPair place = vlGetTableRowRange(doc, table, row);
    int32_t at;
    // Before an existing row go tabs closed by a CR. Past the last row the CR comes first and the
    // bytes go in before the table's final CR, which then ends the new row. For three columns that
    // is CR, tab, tab. This keeps the insertion inside the table and out of the paragraph behind
    // it.
    if (place.end > place.begin) {
        bytes.back() = kCR;
        at = place.begin;
    } else {
        bytes.front() = kCR;
        at = table.end - 1;
    }
    vlInsertText(ref, bytes.data(), int32_t(bytes.size()), at, vlInsertModeData, 0, drawMode);
}

// A table with fewer than two rows is left as it is, so this does not remove a whole table. A row
// number past the last gives an empty range and deletes nothing.
void vlDeleteTableRow(vlDocRef ref, int32_t offset, int32_t row, vlDrawMode drawMode) {
    vlUsing<vlDoc> hold(ref);
    vlDoc* doc = hold.get();
    vlFlushTypingIn(doc);
    offset = vlResolveOffset(doc, offset);
    vlSelectPair table = vlTableRangeOf(doc, offset);
    if (table.end <= table.begin || countRows(doc, table) < 2 || row < 0) return;
    ++doc->changeCount;
    drawMode = vlFullRedrawMode(drawMode);
    vlSelectPair place = vlGetTableRowRange(doc, table, row);
    if (place.end <= place.begin) return;
    // The insertion point goes behind the row while the row still exists, so that no selection
    // covers the text being deleted.
    vlCollapseSelection(doc, place.end, drawMode);
    deleteRange(doc, place.begin, place.end);
    if (drawMode != vlDrawNone) vlRedrawChange(doc, table.begin, -1, drawMode);
}

// --- Editing inside tables --------------------------------------------------------------------

void vlMoveToNextTableCell(vlDoc* doc, vlDrawMode drawMode) {
    int32_t from = vlInsertionOffset(doc);
    if (from >= doc->textSize) return;
    // Stops at a tab or a CR, whichever comes first, so the last cell of a row leads to the first
    // cell of the next, and the table's last cell leads out of the table.
    int32_t to = vlNextCellStart(doc, from, false);
    vlSetSelection(doc->self, to, to, 0, drawMode);
}

// Limits a range that starts in a cell to the end of that cell, before its separator, and does not
// let the end fall below begin. Ranges from outside a table are changed in one case alone, the one
// explained below.
void vlClampToTableCell(vlDoc* doc, int32_t begin, int32_t* end) {
    vlSelectPair cell;
    if (vlGetTableCellRange(doc, begin, &cell)) {
        if (cell.end < *end) *end = std::max(cell.end, begin);
        return;
    }
    // From outside up to a table's start: the CR before the table stays (it
    // would join the paragraph before to the first row, which then stops
    // being a row), as it does when a selection is deleted.
    if (*end > begin && *end < doc->textSize && vlGetTableCellRange(doc, *end, nullptr) &&
        !vlGetTableCellRange(doc, *end - 1, nullptr) && vlByteAt(doc, *end - 1) == kCR)
        *end -= 1;
}

// Turns the selection into the pieces that may be deleted while rows keep their tabs and CRs. The
// handle from vlGetSelectPairs is reused for the result and comes back as it was when no range
// begins or ends in a table. Null means that there is nothing to delete.
vlMemRef vlGetTableDeleteRanges(vlDoc* doc, const vlSelectPair* range) {
    vlMemRef pairs = vlGetSelectPairs(doc, range, 0, 0);
    if (!pairs) return nullptr;
    std::vector<vlSelectPair> given;
    {
        vlUsing<vlSelectPair> p(pairs);
        given.assign(p.get(), p.get() + p.count());
    }
    auto inTable = [&](int32_t o) { return o < doc->textSize && isRow(vlGetTableParAt(doc, o)); };
    bool tables = false;
    for (const vlSelectPair& p : given)
        if (p.end > p.begin && (inTable(p.begin) || inTable(p.end))) tables = true;
    if (!tables) return pairs;
    // The start of the first table after the offset (the end when none).
    auto nextTableStart = [&](int32_t o, int32_t end) {
        vlUsing<vlStyleRun> runs(doc->parRuns);
        vlUsing<vlParInfo> records(doc->pars);
        // Relies on the runs being in offset order: the first table run after the offset is the
        // nearest, and a run at or past end closes the search.
        for (int32_t k = 0; k < runs.count(); ++k) {
            if (runs[k].offset >= end) break;
            if (runs[k].offset <= o) continue;
            if (runs[k].index < records.count() && records[runs[k].index].table.columnCount != 0) return runs[k].offset;
        }
        return end;
    };
    std::vector<vlSelectPair> out;
    auto add = [&](int32_t b, int32_t e) {
        if (e > b) out.push_back(vlSelectPair{b, e});
    };
    for (const vlSelectPair& p : given) {
        int32_t begin = p.begin, end = p.end;
        if (end <= begin) continue;
        // This case goes first because the walk below would empty the cells but leave the
        // separators. It needs the range to start exactly at the table's start and to end outside
        // a table.
        vlSelectPair table = vlTableRangeOf(doc, begin);
        // From a table's very start to beyond it: the whole range goes.
        if (inTable(begin) && !inTable(end) && table.end > table.begin && begin == table.begin &&
            end >= table.end) {
            add(begin, end);
            continue;
        }
        int32_t pos = begin;
        // Each round adds one cell's share or one stretch outside tables. With "ab", tab, "cd", CR
        // from offset 0 and the range [1, 4), it adds [1, 2) and then [3, 4), and the tab at 2
        // stays.
        while (pos < end) {
            vlSelectPair cell;
            if (vlGetTableCellRange(doc, pos, &cell)) {
                add(pos, std::min(end, cell.end));
                // Past the separator; a cell without one ends its block.
                pos = cell.end < doc->textSize ? cell.end + 1 : doc->textSize;
                if (cell.end >= end) break;
                continue;
            }
            int32_t next = nextTableStart(pos, end);
            if (next >= end) {
                add(pos, end);
                break;
            }
            // The CR before the table stays.
            add(pos, next - 1);
            pos = next;
        }
    }
    // One range can become many, so the memory is sized to the new count before the pieces are
    // copied in.
    vlSetMemoryCount(pairs, int32_t(out.size()));
    if (out.empty()) {
        vlDisposeMemory(pairs);
        return nullptr;
    }
    vlUsing<vlSelectPair> p(pairs);
    std::copy(out.begin(), out.end(), p.get());
    return pairs;
}

// Spreads text over cells that exist already: its tabs and CRs steer to the next cell or row and
// are not inserted. In an empty table of two rows and two columns at 0, "x", tab, "y", CR, "z"
// puts "x" at 0, "y" at 2 and "z" at 4, and *end becomes 5. Outside a table it returns false with
// nothing inserted and *end at the offset.
bool vlInsertIntoTableCells(vlDoc* doc, int32_t offset, const uint8_t* bytes, int32_t length, int32_t* end,
                            std::vector<vlCellPiece>* pieces) {
    offset = std::clamp(vlResolveOffset(doc, offset), 0, doc->textSize);
    if (end) *end = offset;
    if (!vlGetTableCellRange(doc, offset, nullptr)) return false;
    int32_t pos = offset;
    int32_t i = 0;
    // Tested again for each piece, because a move can lead out of the table. The bytes left over
    // are then dropped and no rows are added, yet the result is still true.
    while (i < length && pos < doc->textSize && vlGetTableCellRange(doc, pos, nullptr)) {
        int32_t j = i;
        while (j < length && bytes[j] != kCellBreak && bytes[j] != kCR) ++j;
        if (j > i) {
            vlInsertInBlock(doc, bytes + i, j - i, pos, nullptr, vlInsertModeData);
            // Records the index in the source bytes, the offset in the document and the length, so
            // a caller can match each piece to where it went. Empty cells in the source record
            // nothing.
            if (pieces) pieces->push_back(vlCellPiece{i, pos, j - i});
            pos += j - i;
            if (end) *end = pos;
        }
        if (j >= length) break;
        // A tab goes on in the next cell, a CR in the next row.
        pos = vlNextCellStart(doc, pos, bytes[j] == kCR);
        i = j + 1;
    }
    return true;
}
