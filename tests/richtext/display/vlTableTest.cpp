/*
 * Exercises tables of the rich text engine, which live in the ordinary text: a tab ends every cell
 * of a row but the last, and a CR ends the row, while the paragraph record carries the table's
 * format and column records. The tests build a document through the helpers below, edit it through
 * the engine's calls, and compare the resulting text, paragraph records, laid-out lines or pixels.
 * Text positions are byte offsets and ranges exclude their end, so expected numbers come from
 * counting separators too. Geometry tests set the test face after the text is in and take fresh
 * line records after every edit.
 */
#include "richtext/display/vlTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/draw/QWdrawWindow.h"
#include "richtext/core/vlMemoryStream.h"
#include "richtext/core/vlStoredReader.h"
#include "richtext/core/vlStoredWriter.h"
#include "richtext/core/vlText.h"
#include "richtext/display/vlBlockLayout.h"
#include "richtext/display/vlCaretMoves.h"
#include "richtext/display/vlClipboard.h"
#include "richtext/display/vlDevice.h"
#include "richtext/display/vlDisplay.h"
#include "richtext/display/vlLineBuild.h"
#include "richtext/display/vlSelection.h"
#include "richtext/display/vlShape.h"
#include "richtext/display/vlTableLayout.h"
#include "richtext/display/vlTextEdit.h"
#include "vlEngineFixture.h"

namespace {

// Wraps the engine calls so a test can state a document, a table and some keystrokes in a few
// lines. Two ways of adding text matter here: type() goes through the selection and acts on keys
// such as tab and backspace, while the fixture's insert() puts its bytes in as they are.
class TableTest : public TestFaceEngineTest {
protected:
    // A document of the text in the test face, one column of the width.
    vlDocRef docWith(const std::string& text, int32_t width = 400) {
        vlDocRef doc = newDoc();
        if (!text.empty()) insert(doc, text);
        vlUsing<vlDoc> d(doc);
        // A vlRect lists top, left, bottom, right, so this column has no lower limit and is width
        // units wide. Tests of table geometry rely on that width: 300 over three equal columns
        // puts the boundaries at 100 and 200.
        vlRect column{0, 0, vlUnlimited, width};
        vlSetShapeRect(d->page, &column);
        return doc;
    }
    // Everything not given is zero, and a column width of zero makes the columns share the whole
    // row evenly. The border word holds one byte for each side, so 0x02020202 asks for two units
    // on all four.
    static vlTableFormat format(int32_t columns, uint32_t border = 0, int32_t shading = 0) {
        vlTableFormat f{};
        f.columnCount = columns;
        f.borderWord = int32_t(border);
        f.shading = shading;
        return f;
    }
    void table(vlDocRef doc, int32_t offset, int32_t rows, int32_t columns, uint32_t border = 0) {
        vlTableFormat f = format(columns, border);
        vlInsertTable(doc, offset, &f, rows, vlDrawNone);
    }
    void faceAll(vlDocRef doc) {
        // The size is read here, so text added later is not covered; tests call this after their
        // last insertion and before they measure lines.
        int32_t n = vlGetTextSize(doc);
        if (n > 0) setFace(doc, 0, n, kTestFace);
    }
    // Sends the keys to the current selection, so a caret() call normally comes first. In a table
    // a tab moves to the next cell instead of adding a byte, and Enter arrives as a line break
    // within the cell.
    void type(vlDocRef doc, const std::string& keys) {
        vlInsertText(doc, reinterpret_cast<const uint8_t*>(keys.data()), int32_t(keys.size()), -1, vlInsertModeNow, 0,
                     vlDrawNone);
    }
    void caret(vlDocRef doc, int32_t offset) { vlSetSelection(doc, offset, offset, 0, vlDrawNone); }
    // Returns a copy because the pointer from vlUseParAtOffset refers to the document's paragraph
    // memory, which is released again before returning. The call to vlUnuseMemory must stay paired
    // with the use above it, and the copy must be taken between the two.
    vlParInfo parAt(vlDocRef ref, int32_t offset) {
        vlUsing<vlDoc> doc(ref);
        vlParInfo* p = vlUseParAtOffset(doc.get(), offset);
        vlParInfo copy = *p;
        vlUnuseMemory(doc->pars);
        return copy;
    }
    // The laid-out line records of every block with their text offsets.
    struct Line {
        // Offset in the whole document: the block's begin plus the record's start, which counts
        // from the block.
        int32_t offset;
        vlLineRecord record;
    };
    // Lays the document out first, then copies every record, so the result stays usable after the
    // blocks and lists are released. It is a snapshot: after an edit or a format change it must be
    // taken again.
    std::vector<Line> lines(vlDocRef ref) {
        vlUsing<vlDoc> doc(ref);
        vlLayoutAll(doc.get());
        std::vector<Line> out;
        vlUsing<vlTextBlock> blocks(doc->blocks);
        for (int32_t i = 0; i < blocks.count(); ++i) {
            vlUsing<vlLineRecord> list(blocks[i].lines);
            // A record whose flags equal the end marker closes the list, so the count of the
            // memory alone does not tell how many lines there are.
            for (int32_t k = 0; k < list.count() && list[k].flags != vlLineEndMarker; ++k)
                out.push_back({blocks[i].begin + list[k].start, list[k]});
        }
        return out;
    }
    // Finds the line that opens a paragraph or a cell at exactly this offset; a continuation line
    // there does not count. The result points into the caller's vector, which must outlive it, and
    // is null if nothing starts at the offset.
    const vlLineRecord* lineAt(const std::vector<Line>& all, int32_t offset) {
        for (const Line& l : all)
            if (l.offset == offset && (l.record.flags & vlLineFirst)) return &l.record;
        return nullptr;
    }
    // The borders a laid-out line at the offset draws.
    int32_t bordersAt(vlDocRef ref, int32_t offset, vlRect* rect, int32_t sides[4]) {
        // Fills sides in the order top, left, bottom, right with the widths to draw, zero for a
        // side that is left out. The return value is that of vlGetLineBorders: 1 where the tests
        // expect borders, 0 where they expect none.
        vlUsing<vlDoc> doc(ref);
        vlLayoutAll(doc.get());
        int32_t index = vlFindBlockIndex(doc.get(), offset);
        vlUsing<vlTextBlock> blocks(doc->blocks);
        vlUsing<vlLineRecord> list(blocks[index].lines);
        for (int32_t k = 0; k < list.count() && list[k].flags != vlLineEndMarker; ++k)
            if (blocks[index].begin + list[k].start == offset && (list[k].flags & vlLineFirst))
                return vlGetLineBorders(doc.get(), blocks[index].begin, &list[k], rect, sides, nullptr, nullptr,
                                        nullptr, nullptr);
        // The explicit failure keeps a missing line from passing as a line without borders, since
        // both return 0.
        ADD_FAILURE() << "no line at " << offset;
        return 0;
    }
    // An empty row of n columns takes n bytes: n - 1 tabs and the CR, so three columns give
    // "\t\t\r". The count must be at least 1, because the subtraction is turned into an unsigned
    // size.
    std::string row(int columns) { return std::string(size_t(columns - 1), '\t') + "\r"; }
};

// --- Inserting tables -----------------------------------------------------------------------

TEST_F(TableTest, InsertedTablesAreClampedToTheirLimits) {
    // Rows and columns below 1 become 1 and columns above 32 become 32. The request for 2 x 40,
    // for example, must leave two rows of 31 tabs and a CR each.
    struct Case {
        int32_t rows, columns, wantRows, wantColumns;
    } cases[] = {{3, 4, 3, 4}, {1, 0, 1, 1}, {0, 2, 1, 2}, {2, 40, 2, 32}, {1, 32, 1, 32}};
    for (const Case& c : cases) {
        vlDocRef doc = docWith("");
        table(doc, 0, c.rows, c.columns);
        std::string want;
        for (int r = 0; r < c.wantRows; ++r) want += row(c.wantColumns);
        EXPECT_EQ(textOf(doc), want) << c.rows << " x " << c.columns;
        vlParInfo par = parAt(doc, 0);
        EXPECT_EQ(par.table.columnCount, c.wantColumns);
        // The paragraph's items hold the column records of a table row, so their count has to
        // agree with the column count in the table format.
        EXPECT_EQ(par.itemCount, c.wantColumns);
        EXPECT_NE(par.table.tableId, 0);
        EXPECT_EQ(par.table.cellInset, 2);
        EXPECT_EQ(vlCountTableRows(doc, 0), c.wantRows);
        checkInvariants(doc);
    }
}

TEST_F(TableTest, ACRGoesInFirstOnlyInsideAParagraph) {
    struct Case {
        std::string text;
        int32_t at;
        std::string want;
    } cases[] = {
        {"", 0, "\t\r"},
        {"ab", 0, "\t\rab"},
        {"abcd", 2, "ab\r\t\rcd"},
        {"ab\rcd", 3, "ab\r\t\rcd"},
        {"ab", 2, "ab\r\t\r"},
    };
    for (const Case& c : cases) {
        vlDocRef doc = docWith(c.text);
        // The table has to begin a paragraph of its own. At offset 2 of "abcd" or at the end of
        // "ab" a CR is added first; at offset 0 or right after a CR the paragraph already begins
        // there and nothing is added.
        table(doc, c.at, 1, 2);
        EXPECT_EQ(textOf(doc), c.want) << c.text << " at " << c.at;
    }
}

TEST_F(TableTest, TheParagraphAfterATableIsOrdinary) {
    // Inserting at 2 splits the paragraph, so "cd" ends up directly behind the last row. It must
    // not inherit the table's format, or it would count as one more row.
    vlDocRef doc = docWith("abcd");
    table(doc, 2, 2, 3);
    // "ab\r" + 2 rows of 3 bytes, then "cd".
    vlParInfo after = parAt(doc, 9);
    EXPECT_EQ(after.table.columnCount, 0);
    EXPECT_EQ(after.table.tableId, 0);
    // The hooks are part of what a table row changes in its paragraph, so the text behind the
    // table is compared with the engine's default paragraph.
    for (int h = 0; h < vlParHookCount; ++h) EXPECT_EQ(after.hooks[h], g.defaultPar.hooks[h]) << h;
    EXPECT_EQ(parAt(doc, 0).table.columnCount, 0) << "the paragraph before stays ordinary";
    vlSelectPair range;
    vlGetTableRange(doc, 4, &range);
    EXPECT_EQ(range.begin, 3);
    EXPECT_EQ(range.end, 9);
    // Offset 1 lies in "ab", outside the table, and the answer there is the empty range 0..0.
    vlGetTableRange(doc, 1, &range);
    EXPECT_EQ(range.begin, 0);
    EXPECT_EQ(range.end, 0);
}

TEST_F(TableTest, TwoTablesHaveDifferentIds) {
    vlDocRef doc = docWith("");
    table(doc, 0, 1, 2);
    // The second table directly follows the first with no paragraph between them, so the text
    // alone does not show where one ends. The range from offset 3 must stop at 2, where the table
    // id changes.
    table(doc, vlGetTextSize(doc), 1, 3);
    EXPECT_EQ(textOf(doc), "\t\r\t\t\r");
    EXPECT_NE(parAt(doc, 0).table.tableId, parAt(doc, 2).table.tableId);
    vlSelectPair range;
    vlGetTableRange(doc, 3, &range);
    EXPECT_EQ(range.begin, 2);
    EXPECT_EQ(range.end, 5);
}

// --- Queries ------------------------------------------------------------------------------------

TEST_F(TableTest, RowsColumnsAndCellsOfOffsets) {
    // Row one takes offsets 0 to 6 and row two 7 to 11. A cell's range leaves out its separator,
    // while a row's range includes the CR. An offset on a separator belongs to the cell before it:
    // 1 is the tab after "a" and gives cell 0..1. The empty cell between the two tabs of row two
    // is 9..9.
    vlDocRef doc = docWith("");
    table(doc, 0, 2, 3);
    // "a\tbb\tc\r" "d\t\tf\r"
    caret(doc, 0);
    type(doc, "a\tbb\tc\td\t\tf");
    ASSERT_EQ(textOf(doc), "a\tbb\tc\rd\t\tf\r");
    struct Case {
        int32_t offset, column, row, cellBegin, cellEnd, rowBegin, rowEnd;
    } cases[] = {
        {0, 0, 0, 0, 1, 0, 7},   {1, 0, 0, 0, 1, 0, 7},  {2, 1, 0, 2, 4, 0, 7},   {4, 1, 0, 2, 4, 0, 7},
        {6, 2, 0, 5, 6, 0, 7},   {7, 0, 1, 7, 8, 7, 12}, {9, 1, 1, 9, 9, 7, 12},  {11, 2, 1, 10, 11, 7, 12},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(vlGetTableColumnAt(doc, c.offset), c.column) << c.offset;
        vlSelectPair r{};
        EXPECT_EQ(vlGetTableRowAt(doc, c.offset, &r), c.row) << c.offset;
        EXPECT_EQ(r.begin, c.rowBegin) << c.offset;
        EXPECT_EQ(r.end, c.rowEnd) << c.offset;
        vlUsing<vlDoc> d(doc);
        vlSelectPair cell{};
        EXPECT_TRUE(vlGetTableCellRange(d.get(), c.offset, &cell));
        EXPECT_EQ(cell.begin, c.cellBegin) << c.offset;
        EXPECT_EQ(cell.end, c.cellEnd) << c.offset;
    }
    EXPECT_TRUE(vlIsTableAt(doc, 3));
    EXPECT_FALSE(vlIsTableAt(doc, 12)) << "the text end lies after the table";
    // Outside a table the column and row queries answer -1 and the row count is 0, and the row
    // query accepts a null range.
    EXPECT_EQ(vlGetTableColumnAt(doc, 12), -1);
    EXPECT_EQ(vlGetTableRowAt(doc, 12, nullptr), -1);
    EXPECT_EQ(vlCountTableRows(doc, 12), 0);
}

// --- Typing ---------------------------------------------------------------------------------------

TEST_F(TableTest, TabMovesCellByCellAndAtARowsEndToTheNextRow) {
    vlDocRef doc = docWith("");
    table(doc, 0, 3, 4);
    caret(doc, 0);
    // The separators exist since the insertion, so these tabs only move the caret. The one after
    // "a4" steps over the row's CR to "b1", which is why the text below has a CR there and no
    // extra tab.
    type(doc, "a1\ta2\ta3\ta4\tb1\tb2\tb3\tb4\tc1\tc2\tc3\tc4");
    EXPECT_EQ(textOf(doc), "a1\ta2\ta3\ta4\rb1\tb2\tb3\tb4\rc1\tc2\tc3\tc4\r");
    // From the last cell there is no next one: the caret leaves the table for the end of the text,
    // and no row is added.
    type(doc, "\t");
    EXPECT_EQ(vlGetInsertOffset(doc), vlGetTextSize(doc)) << "after the table's last CR";
    checkInvariants(doc);
}

TEST_F(TableTest, EnterInACellIsALineBreakAndBackspaceStopsAtTheCell) {
    vlDocRef doc = docWith("");
    table(doc, 0, 1, 2);
    caret(doc, 0);
    // Within a cell Enter is stored as '\n', because a CR would end the table row. The text
    // becomes a, b, '\n', c, tab, x, CR at offsets 0 to 6.
    type(doc, "ab\rc\tx");
    EXPECT_EQ(textOf(doc), std::string("ab\nc\tx\r"));
    caret(doc, 5);  // the start of the second cell
    type(doc, "\b");
    EXPECT_EQ(textOf(doc), std::string("ab\nc\tx\r")) << "the tab between the cells stays";
    // Offset 6 is just before the row's CR, so the forward delete that follows would take the
    // separator. The backspace from the same place takes the "x" at 5, which is ordinary cell
    // text.
    caret(doc, 6);
    type(doc, "\x7f");
    EXPECT_EQ(textOf(doc), std::string("ab\nc\tx\r")) << "the row's CR stays";
    caret(doc, 6);
    type(doc, "\b");
    EXPECT_EQ(textOf(doc), std::string("ab\nc\t\r"));
}

TEST_F(TableTest, ATypedNextCellCodeMovesOnlyInsideACell) {
    vlDocRef doc = docWith("xy");
    table(doc, 2, 1, 2);
    ASSERT_EQ(textOf(doc), "xy\r\t\r");
    // The table's only row is the tab at 3 and the CR at 4. The code moves the caret from the
    // first cell at 3 to the second at 4 and leaves the text as it was.
    caret(doc, 3);
    type(doc, "\x0e");
    EXPECT_EQ(vlGetInsertOffset(doc), 4);
    EXPECT_EQ(textOf(doc), "xy\r\t\r");
    caret(doc, 1);
    type(doc, "\x0e");
    EXPECT_EQ(textOf(doc), "x\x0ey\r\t\r") << "outside a table the code is a character";
}

// --- Deleting ranges -----------------------------------------------------------------------------

TEST_F(TableTest, DeletionsAcrossCellsKeepTheSeparators) {
    // The table covers 4 to 15: tabs at 6 and 12, CRs at 9 and 15, and "post" from 16. A range
    // that starts before or at 4 and ends past 16 removes the table whole. Any other range loses
    // its characters but keeps the separators: 5..14 takes b, cd, ef and g and leaves
    // "a\t\r\th\r".
    const std::string text = "pre\rab\tcd\ref\tgh\rpost";
    struct Case {
        int32_t begin, end;
        std::string want;
    } cases[] = {
        {5, 8, "pre\ra\td\ref\tgh\rpost"},           // across a tab
        {5, 14, "pre\ra\t\r\th\rpost"},              // across rows
        {1, 5, "p\rb\tcd\ref\tgh\rpost"},            // from plain text into the table: the CR before it stays
        {3, 5, "pre\rb\tcd\ref\tgh\rpost"},          // from the CR before it
        {4, 17, "pre\rost"},                         // from the table's start past its end: all of it
        {10, 17, "pre\rab\tcd\r\t\rost"},            // from a cell past the table's end
        {0, 20, ""},                                 // around the whole table: all of it
    };
    for (const Case& c : cases) {
        vlDocRef doc = docWith("");
        // The text before and after the table goes in with insert(), and only then are the cells
        // typed, so the typing also shows that it stays within the table.
        insert(doc, "pre\r");
        table(doc, 4, 2, 2);
        insert(doc, "post");
        caret(doc, 4);
        type(doc, "ab\tcd\tef\tgh");
        ASSERT_EQ(textOf(doc), text);
        vlSelectPair range{c.begin, c.end};
        vlDeleteText(doc, &range, vlDrawNone);
        EXPECT_EQ(textOf(doc), c.want) << c.begin << ".." << c.end;
        checkInvariants(doc);
    }
}

TEST_F(TableTest, DeleteRangesOutsideTablesAreTheSelectionsPairs) {
    vlDocRef doc = docWith("hello world");
    vlUsing<vlDoc> d(doc);
    vlSelectPair range{2, 7};
    // The call answers with a new memory of ranges to delete, which the caller disposes of.
    // Outside a table that is the given range as a single pair, 2..7 here.
    vlMemRef pairs = vlGetTableDeleteRanges(d.get(), &range);
    ASSERT_NE(pairs, nullptr);
    vlSelectPair p;
    vlGetMemoryRecord(pairs, 0, &p);
    EXPECT_EQ(vlGetMemoryCount(pairs), 1);
    EXPECT_EQ(p.begin, 2);
    EXPECT_EQ(p.end, 7);
    vlDisposeMemory(pairs);
    vlSelectPair empty{3, 3};
    // An empty range leaves nothing to delete, so no memory is made and there is nothing to
    // dispose of.
    EXPECT_EQ(vlGetTableDeleteRanges(d.get(), &empty), nullptr);
}

TEST_F(TableTest, KeysNeverJoinTheParagraphBeforeToATable) {
    vlDocRef doc = docWith("intro\r");
    table(doc, 6, 2, 2);
    // Both keys aim at the CR at offset 5, backspace from behind it and forward delete from before
    // it. Removing it would merge "intro" with the first table row, so both must leave the text
    // alone.
    caret(doc, 6);
    type(doc, "\b");
    caret(doc, 5);
    type(doc, "\x7f");
    EXPECT_EQ(textOf(doc), "intro\r\t\r\t\r");
    EXPECT_EQ(vlCountTableRows(doc, 6), 2);
    caret(doc, 5);
    type(doc, "\b");
    EXPECT_EQ(textOf(doc), "intr\r\t\r\t\r") << "other characters go as ever";
}

TEST_F(TableTest, ClampingEndsARangeAtItsCell) {
    vlDocRef doc = docWith("");
    table(doc, 0, 1, 2);
    caret(doc, 0);
    type(doc, "abc\tdef");
    vlUsing<vlDoc> d(doc);
    // The text is "abc\tdef\r" and offset 1 lies in the first cell. An end of 6 reaches into the
    // second cell and is pulled back to 3, the offset of the tab; an end of 2 is already inside
    // and stays.
    int32_t end = 6;
    vlClampToTableCell(d.get(), 1, &end);
    EXPECT_EQ(end, 3);
    end = 2;
    vlClampToTableCell(d.get(), 1, &end);
    EXPECT_EQ(end, 2);
}

// --- Columns and rows ------------------------------------------------------------------------------

class TableEditTest : public TableTest {
protected:
    // A 3 x 4 table typed cell by cell.
    vlDocRef typedTable() {
        // Every row takes 12 bytes, eight letters and digits, three tabs and a CR. The rows
        // therefore begin at 0, 12 and 24 and the text is 36 bytes long, which the offsets in the
        // tests below rely on.
        vlDocRef doc = docWith("");
        table(doc, 0, 3, 4);
        caret(doc, 0);
        type(doc, "a1\ta2\ta3\ta4\tb1\tb2\tb3\tb4\tc1\tc2\tc3\tc4");
        return doc;
    }
};

TEST_F(TableEditTest, ColumnsGoInAndOutOfEveryRow) {
    // An insertion accepts columns 0 to the count, the count itself appending; a deletion accepts
    // only existing columns. Anything else must leave both the text and the column count as they
    // were.
    struct Case {
        const char* what;
        int32_t column;
        bool insert;
        std::string want;
        int32_t columns;
    } cases[] = {
        {"insert first", 0, true, "\ta1\ta2\ta3\ta4\r\tb1\tb2\tb3\tb4\r\tc1\tc2\tc3\tc4\r", 5},
        {"insert middle", 2, true, "a1\ta2\t\ta3\ta4\rb1\tb2\t\tb3\tb4\rc1\tc2\t\tc3\tc4\r", 5},
        {"append", 4, true, "a1\ta2\ta3\ta4\t\rb1\tb2\tb3\tb4\t\rc1\tc2\tc3\tc4\t\r", 5},
        {"insert past the count", 5, true, "a1\ta2\ta3\ta4\rb1\tb2\tb3\tb4\rc1\tc2\tc3\tc4\r", 4},
        {"insert negative", -1, true, "a1\ta2\ta3\ta4\rb1\tb2\tb3\tb4\rc1\tc2\tc3\tc4\r", 4},
        {"delete first", 0, false, "a2\ta3\ta4\rb2\tb3\tb4\rc2\tc3\tc4\r", 3},
        {"delete middle", 1, false, "a1\ta3\ta4\rb1\tb3\tb4\rc1\tc3\tc4\r", 3},
        {"delete last", 3, false, "a1\ta2\ta3\rb1\tb2\tb3\rc1\tc2\tc3\r", 3},
        {"delete past the count", 4, false, "a1\ta2\ta3\ta4\rb1\tb2\tb3\tb4\rc1\tc2\tc3\tc4\r", 4},
    };
    for (const Case& c : cases) {
        vlDocRef doc = typedTable();
        // The width of 77 is a marker: it shows further down that the record went in at the
        // requested index. The offset 5 passed with it merely names the table by a position in its
        // first row.
        vlTableColumn record{1, 77, 0, 0};
        if (c.insert)
            vlInsertTableColumn(doc, 5, c.column, &record, vlDrawNone);
        else
            vlDeleteTableColumn(doc, 5, c.column, vlDrawNone);
        EXPECT_EQ(textOf(doc), c.want) << c.what;
        // The first offset lies in the first row and the last one is the final CR, so the change
        // must have reached both ends of the table.
        for (int32_t o : {0, vlGetTextSize(doc) - 1}) {
            vlParInfo par = parAt(doc, o);
            EXPECT_EQ(par.table.columnCount, c.columns) << c.what;
            EXPECT_EQ(par.itemCount, c.columns) << c.what;
        }
        // Refused insertions keep four columns and are skipped. Besides having no record to look
        // for, the one at -1 would index before the start of the items.
        if (c.insert && c.columns == 5) {
            EXPECT_EQ(uint16_t(parAt(doc, 0).items[c.column].column.width), 77) << c.what;
        }
        checkInvariants(doc);
    }
}

TEST_F(TableEditTest, LimitsOfColumnsAndRows) {
    vlDocRef wide = docWith("");
    table(wide, 0, 1, 32);
    std::string before = textOf(wide);
    // A null column record is accepted as well. The table already has 32 columns, so the call must
    // not change the text.
    vlInsertTableColumn(wide, 0, 0, nullptr, vlDrawNone);
    EXPECT_EQ(textOf(wide), before) << "32 columns take no more";
    vlDocRef single = docWith("");
    table(single, 0, 1, 1);
    vlDeleteTableColumn(single, 0, 0, vlDrawNone);
    vlDeleteTableRow(single, 0, 0, vlDrawNone);
    EXPECT_EQ(textOf(single), "\r") << "the only column and the only row stay";
}

TEST_F(TableEditTest, RowsGoInBeforeARowOrAfterTheLast) {
    struct Case {
        // Rows are inserted before the given one. With three rows, 3 and every larger number mean
        // after the last, so 9 gives the same text as 3.
        int32_t row;
        std::string want;
    } cases[] = {
        {0, "\t\t\t\ra1\ta2\ta3\ta4\rb1\tb2\tb3\tb4\rc1\tc2\tc3\tc4\r"},
        {2, "a1\ta2\ta3\ta4\rb1\tb2\tb3\tb4\r\t\t\t\rc1\tc2\tc3\tc4\r"},
        {3, "a1\ta2\ta3\ta4\rb1\tb2\tb3\tb4\rc1\tc2\tc3\tc4\r\t\t\t\r"},
        {9, "a1\ta2\ta3\ta4\rb1\tb2\tb3\tb4\rc1\tc2\tc3\tc4\r\t\t\t\r"},
    };
    for (const Case& c : cases) {
        vlDocRef doc = typedTable();
        vlInsertTableRow(doc, 0, c.row, vlDrawNone);
        EXPECT_EQ(textOf(doc), c.want) << c.row;
        EXPECT_EQ(vlCountTableRows(doc, 0), 4);
        // The offset of the final CR. Where the row was appended, this is the end of the new row,
        // and it must carry the table's four columns as the typed rows do.
        int32_t last = vlGetTextSize(doc) - 1;
        EXPECT_EQ(parAt(doc, last).table.columnCount, 4) << "the new row is a table row";
        checkInvariants(doc);
    }
    vlDocRef doc = typedTable();
    vlDeleteTableRow(doc, 0, 1, vlDrawNone);
    EXPECT_EQ(textOf(doc), "a1\ta2\ta3\ta4\rc1\tc2\tc3\tc4\r");
    // Only two rows remain after the first deletion, so row 5 does not exist and the call has no
    // effect. Deletion does not fall back to the last row as insertion does.
    vlDeleteTableRow(doc, 0, 5, vlDrawNone);
    EXPECT_EQ(vlCountTableRows(doc, 0), 2) << "a row past the count is none";
}

TEST_F(TableEditTest, ColumnAttributesGoToEveryRow) {
    vlDocRef doc = typedTable();
    vlSetTableColumnWidth(doc, 0, 1, 90, vlDrawNone);
    vlSetTableColumnBorders(doc, 0, 1, 0x01010101, vlDrawNone);
    vlSetTableColumnShading(doc, 0, 1, 0x00C0C0C0, vlDrawNone);
    // The alignment passed as 1 is read back below as 2 in alignSpan, so the argument and the
    // stored field differ.
    vlSetTableColumnAlign(doc, 0, 2, 1, vlDrawNone);
    vlSetTableColumnWidth(doc, 0, 4, 50, vlDrawNone);  // no such column
    vlSetTableColumnWidth(doc, 0, -1, 50, vlDrawNone);
    vlSetTableColumnWidth(doc, 0, 32, 50, vlDrawNone);
    // One offset from every row: they begin at 0, 12 and 24. Each row is a paragraph with its own
    // column records, so a change to a column has to be made in all three.
    for (int32_t offset : {0, 12, 30}) {
        vlTableColumn c;
        ASSERT_TRUE(vlGetTableColumnInfo(doc, offset, 1, &c));
        // The column's width is compared through its low 16 bits only.
        EXPECT_EQ(c.width & 0xFFFF, 90);
        EXPECT_EQ(uint32_t(c.borderFlags), 0x01010101u);
        EXPECT_EQ(c.shading, 0x00C0C0C0);
        ASSERT_TRUE(vlGetTableColumnInfo(doc, offset, 2, &c));
        EXPECT_EQ(c.alignSpan, 2) << "centre";
        vlParInfo par = parAt(doc, offset);
        EXPECT_EQ(par.items[0].column.width, 0) << "other columns keep theirs";
        // Item 4 lies just past the last column. It shows that the refused width of 50 was not
        // written there either.
        EXPECT_EQ(par.items[4].column.width, 0);
    }
    vlTableColumn c;
    EXPECT_FALSE(vlGetTableColumnInfo(doc, 0, 4, &c));
    EXPECT_FALSE(vlGetTableColumnInfo(doc, 0, -1, &c));
    // The text ends with the table, so its size is an offset behind the last row and has no column
    // to report.
    EXPECT_FALSE(vlGetTableColumnInfo(doc, vlGetTextSize(doc), 0, &c));
    checkInvariants(doc);
}

TEST_F(TableEditTest, AForeignRowWithMoreTabsThanColumnsIsLaidOutAndEdited) {
    vlDocRef doc = typedTable();
    // The first row gets six more cells than its records describe.
    insert(doc, "\tx\ty\tz\tu\tv\tw", 11);
    faceAll(doc);
    std::vector<Line> all = lines(doc);
    int32_t cells = 0;
    // placeholder
    for (const Line& l : all)
        if (l.offset < 24 && (l.record.flags & vlLineFirst)) ++cells;
    EXPECT_EQ(cells, 10);
    vlInsertTableColumn(doc, 0, 4, nullptr, vlDrawNone);
    vlDeleteTableColumn(doc, 0, 1, vlDrawNone);
    // Row 9 lies past the end, so a row is appended to the three. The test counts the four
    // resulting CRs and checks the document's invariants instead of spelling out the text of the
    // uneven row.
    vlInsertTableRow(doc, 0, 9, vlDrawNone);
    std::string text = textOf(doc);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\r'), 4);
    checkInvariants(doc);
}

// --- Paste ------------------------------------------------------------------------------------------

TEST_F(TableEditTest, PastedTextFillsTheCells) {
    vlDocRef doc = docWith("");
    table(doc, 0, 2, 2);
    vlDocRef source = docWith("one\ttwo\rthree\tfour\tfive\rsix\rseven");
    caret(doc, 0);
    // The pieces between tabs and CRs fill the cells in order, regardless of the source's own
    // rows: one, two, three and four take the 2 x 2 cells. The last byte of "four" is at 17, which
    // puts the caret at 18.
    vlPaste(doc, source, -1, 0, vlDrawNone);
    EXPECT_EQ(textOf(doc), "one\ttwo\rthree\tfour\r") << "what is left past the table is dropped";
    EXPECT_EQ(vlGetInsertOffset(doc), 18) << "after the last byte that went in";
    checkInvariants(doc);
    vlDocRef plain = docWith("ab");
    caret(plain, 1);
    vlPaste(plain, source, -1, 0, vlDrawNone);
    EXPECT_EQ(textOf(plain), "aone\ttwo\rthree\tfour\tfive\rsix\rsevenb") << "outside tables as ever";
}

// Each piece takes its own styles to the cell it went into, even where the
// pieces no longer stand as far apart as in the source.
TEST_F(TableEditTest, PastedTextKeepsItsStylesInEachCell) {
    vlDocRef doc = docWith("");
    table(doc, 0, 2, 2);
    insert(doc, "ab", 0);
    // Bold covers x at 0 and zw at 3..5. In the table the "b" already in the first cell stands
    // between "xy" and the tab, so z comes four bytes after x instead of three. Moving all styles
    // by one common distance would make the tab bold and leave w plain.
    vlDocRef source = docWith("xy\tzw");
    changeStyle(source, 0, 1, [](vlStyleInfo* v, vlStyleInfo* m) {
        v->attr[vlWordBold] = -1;
        m->attr[vlWordBold] = -1;
    });
    changeStyle(source, 3, 5, [](vlStyleInfo* v, vlStyleInfo* m) {
        v->attr[vlWordBold] = -1;
        m->attr[vlWordBold] = -1;
    });
    caret(doc, 1);
    vlPaste(doc, source, -1, 0, vlDrawNone);
    ASSERT_EQ(textOf(doc), "axyb\tzw\r\t\r");
    EXPECT_EQ(boldMap(doc), ".B...BB...");
    checkInvariants(doc);
    // Text only takes none.
    vlDocRef plain = docWith("");
    table(plain, 0, 2, 2);
    caret(plain, 0);
    // The fourth argument is 1 here and 0 above; with it the same source leaves its bold behind.
    vlPaste(plain, source, -1, 1, vlDrawNone);
    EXPECT_EQ(boldMap(plain), "........");
    checkInvariants(plain);
}

// --- Layout ------------------------------------------------------------------------------------------

TEST_F(TableTest, DefaultWidthsShareTheRow) {
    // A negative default width is a percentage of the row to be shared. For -1 that is 6 of 600,
    // or 2 for each of three columns, which the lower limit raises to 16. With one column set to
    // 300, the other two share the remaining 300 and get 150 each.
    struct Case {
        int32_t defaultWidth, own, want;
    } cases[] = {
        {-50, 0, 100},   // half of 600 over three columns
        {0, 0, 200},     // the whole row
        {0, 300, 150},   // the rest after a column of its own
        {45, 0, 45},     // a width given
        {-1, 0, 16},     // never below 16
    };
    for (const Case& c : cases) {
        vlDocRef doc = docWith("", 600);
        vlTableFormat f = format(3);
        f.columnWidth = c.defaultWidth;
        vlInsertTable(doc, 0, &f, 1, vlDrawNone);
        if (c.own) vlSetTableColumnWidth(doc, 0, 0, uint16_t(c.own), vlDrawNone);
        faceAll(doc);
        std::vector<Line> all = lines(doc);
        // All cells are empty, so they start at offsets 0, 1 and 2. The distance between the
        // second and third text edges is the second column's width, and the column with a width of
        // its own is the first, so a shared width is measured in every case.
        const vlLineRecord* second = lineAt(all, 1);
        const vlLineRecord* third = lineAt(all, 2);
        ASSERT_TRUE(second && third);
        EXPECT_EQ(third->rect.left - second->rect.left, c.want) << c.defaultWidth << " " << c.own;
        // The low byte of tableWord is the cell's column counted from 1; it is 0 for a line
        // outside a table.
        EXPECT_EQ(second->tableWord & 0xFF, 2);
        EXPECT_EQ(third->tableWord & 0xFF, 3);
        EXPECT_EQ(second->rect.top, lineAt(all, 0)->rect.top) << "cells of a row stand side by side";
    }
}

TEST_F(TableTest, RowsStackAndCellsMarkTheirPlaceInTheTable) {
    vlDocRef doc = docWith("");
    table(doc, 0, 3, 2);
    insert(doc, "end");
    caret(doc, 0);
    // With two letters and two separators a row takes four bytes, so the rows begin at 0, 4 and 8,
    // and "end" at 12.
    type(doc, "a\tb\tc\td\te\tf");
    faceAll(doc);
    std::vector<Line> all = lines(doc);
    const vlLineRecord* a = lineAt(all, 0);
    const vlLineRecord* c = lineAt(all, 4);
    const vlLineRecord* e = lineAt(all, 8);
    const vlLineRecord* f = lineAt(all, 10);
    const vlLineRecord* end = lineAt(all, 12);
    ASSERT_TRUE(a && c && e && f && end);
    // rowDepth is what lies between the bottom of a line and the bottom of its row, such as cell
    // inset and border. Leaving it out would place the next row too high.
    EXPECT_EQ(c->rect.top, a->rect.bottom + a->rowDepth);
    EXPECT_EQ(end->rect.top, f->rect.bottom + f->rowDepth) << "the text after the table starts below it";
    // The high byte marks the place in the table. Each cell here is a single line, so it both
    // starts and ends its cell; the middle row carries neither the first-row nor the last-row
    // mark.
    EXPECT_EQ(a->tableWord & 0xFF00, vlCellStarts | vlCellEnds | vlCellInFirstRow | vlCellFirstInRow);
    EXPECT_EQ(c->tableWord & 0xFF00, vlCellStarts | vlCellEnds | vlCellFirstInRow);
    EXPECT_EQ(f->tableWord & 0xFF00, vlCellStarts | vlCellEnds | vlCellInLastRow | vlCellEndsRow);
    EXPECT_EQ(end->tableWord, 0);
}

TEST_F(TableTest, AMinimumRowHeightPadsAboveAndBelowTheText) {
    vlDocRef doc = docWith("");
    table(doc, 0, 1, 1);
    caret(doc, 0);
    type(doc, "x");
    faceAll(doc);
    int32_t natural;
    int16_t baseline;
    {
        // Measured before the height is set, because the expectations are relative to the face's
        // own line height. The list is local to the block, so only the two numbers are carried on.
        std::vector<Line> all = lines(doc);
        natural = all[0].record.rect.bottom - all[0].record.rect.top;
        baseline = all[0].record.baseline;
    }
    vlParInfo values, mask;
    // Both records are cleared so that the mask selects nothing; the -1 set below then lets
    // through the row height alone, and the table's other settings keep their values.
    vlFillParInfo(&values, 0);
    vlFillParInfo(&mask, 0);
    values.table.minRowHeight = natural + 20;
    mask.table.minRowHeight = -1;
    vlSelectPair range{0, 2};
    vlSetParInfoEx(doc, &range, &values, &mask, 1, vlDrawNone);
    std::vector<Line> all = lines(doc);
    EXPECT_EQ(all[0].record.rect.bottom - all[0].record.rect.top, natural + 20);
    EXPECT_EQ(all[0].record.baseline, baseline + 10) << "half of the growth lies below the text";
}

TEST_F(TableTest, BordersMakeRoomAndShareTheLineBetweenCells) {
    vlDocRef doc = docWith("", 300);
    // Three columns share 300, so the boundaries are at 100 and 200. The outer left border takes
    // its full 2 and the inset 2 more, giving 4. At 100 half of the shared border, 1, lies on each
    // side, so the second text starts at 100 + 1 + 2 = 103.
    table(doc, 0, 2, 3, 0x02020202);  // two pixels on every side
    faceAll(doc);
    std::vector<Line> all = lines(doc);
    const vlLineRecord* first = lineAt(all, 0);
    const vlLineRecord* second = lineAt(all, 1);
    const vlLineRecord* below = lineAt(all, 3);
    ASSERT_TRUE(first && second && below);
    // The text keeps the cell inset (2) inside the room of the borders.
    EXPECT_EQ(first->rect.left, 2 + 2) << "the first cell's text starts after its whole left border";
    EXPECT_EQ(second->rect.left, 101 + 2) << "a shared border gives each cell half its room";

    vlRect r;
    // In the order top, left, bottom, right. Neighbouring cells share a line and only one of them
    // may draw it: the left side belongs to the cell on its right, the bottom to the upper cell.
    // The outermost cells add the table's top and right sides.
    int32_t sides[4];
    ASSERT_EQ(bordersAt(doc, 0, &r, sides), 1);
    EXPECT_EQ(sides[0], 2) << "top: the table's first row";
    EXPECT_EQ(sides[1], 2);
    EXPECT_EQ(sides[2], 2);
    EXPECT_EQ(sides[3], 0) << "the right side is the next cell's left";
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.right, 99) << "the shared line straddles the boundary";
    EXPECT_EQ(r.top, first->rect.top);
    ASSERT_EQ(bordersAt(doc, 2, &r, sides), 1);
    EXPECT_EQ(sides[3], 2) << "the last cell draws its right side";
    // The outer right border has no neighbour to share with and lies wholly inside the table, from
    // 298 to 300.
    EXPECT_EQ(r.right, 298);
    ASSERT_EQ(bordersAt(doc, 3, &r, sides), 1);
    EXPECT_EQ(sides[0], 0) << "the cell above has a bottom line";
    EXPECT_EQ(sides[2], 2);
}

TEST_F(TableTest, ParagraphsWithEqualBordersDrawOneBox) {
    vlDocRef doc = docWith("one\rtwo\rthree", 200);
    faceAll(doc);
    // The range 0..8 covers the paragraphs at 0 and 4 and leaves "three" at 8 plain. The mask of
    // -1 takes over the border word with all its bits.
    changePar(doc, 0, 8, [](vlParInfo* v, vlParInfo* m) {
        v->table.borderWord = 0x01010101;
        m->table.borderWord = -1;
    });
    vlRect r;
    int32_t sides[4];
    ASSERT_EQ(bordersAt(doc, 0, &r, sides), 1);
    EXPECT_EQ(sides[0], 1);
    EXPECT_EQ(sides[2], 0) << "no line between the two paragraphs";
    ASSERT_EQ(bordersAt(doc, 4, &r, sides), 1);
    EXPECT_EQ(sides[0], 0);
    EXPECT_EQ(sides[2], 1);
    EXPECT_EQ(bordersAt(doc, 8, &r, sides), 0) << "the plain paragraph has none";
    std::vector<Line> all = lines(doc);
    // One unit of border and nothing more: the inset that table cells add does not apply to an
    // ordinary paragraph.
    EXPECT_EQ(lineAt(all, 0)->rect.left, 1) << "the border takes room from the text";
}

TEST_F(TableTest, AColumnBoundsPageNumberNeverDividesByZero) {
    vlDocRef doc = docWith("");
    table(doc, 0, 1, 2);
    vlUsing<vlDoc> d(doc);
    vlShape shape = d->page;
    // Cuts the page shape down to one record before asking for a column on page number 3. The call
    // must still return, with the rectangle's full width of 200 as its result.
    vlSetMemoryCount(shape, 1);
    vlParInfo par = parAt(doc, 0);
    vlRect r{0, 0, 100, 200};
    EXPECT_EQ(vlGetTableColumnBounds(d.get(), &par, 1, 3, &r), 200);
}

TEST_F(TableTest, PointsHitTheCellUnderThem) {
    vlDocRef doc = docWith("", 300);
    table(doc, 0, 2, 3);
    caret(doc, 0);
    // The middle cell of the first row holds three lines.
    type(doc, "a\tb\rb\rb\tc\td\te\tf");
    faceAll(doc);
    ASSERT_EQ(textOf(doc), "a\tb\nb\nb\tc\rd\te\tf\r");
    std::vector<Line> all = lines(doc);
    const vlLineRecord* a = lineAt(all, 0);
    const vlLineRecord* d = lineAt(all, 10);
    ASSERT_TRUE(a && d);
    // The first cell holds one line, so its rectangle gives the height of a single line. The
    // middle cell makes the row three of these high.
    int32_t lineHeight = a->rect.bottom - a->rect.top;
    // Points are given as vertical, then horizontal. Columns are 100 wide, so h = 150 is in the
    // second. The cell in the text is a byte range, while the expected column counts from 1. A
    // point below the single line of "a" must still hit that cell and not the nearest text beside
    // it.
    struct Case {
        int32_t v, h, cellBegin, cellEnd, column;
    } cases[] = {
        {2, 5, 0, 1, 1},                    // the first cell
        {2, 150, 2, 7, 2},                  // the middle cell's first line
        {2 * lineHeight + 2, 150, 2, 7, 2},  // its third line, below the first cell's text
        {2 * lineHeight + 2, 5, 0, 1, 1},    // beside it, in the first cell's empty room
        {2 * lineHeight + 2, 250, 8, 9, 3},
        {d->rect.top + 2, 150, 12, 13, 2},  // the second row
    };
    vlUsing<vlDoc> doc2(doc);
    for (const Case& c : cases) {
        vlPoint point{c.v, c.h};
        vlSelectPoint hit{};
        // Both ways from a point to a cell have to agree: the offset it maps to, looked up as a
        // cell range, and the direct search for the cell at the point.
        vlDefaultPointToOffsetProc(doc2.get(), &point, 0, &hit);
        vlSelectPair cell{};
        ASSERT_TRUE(vlGetTableCellRange(doc2.get(), hit.offset, &cell));
        EXPECT_EQ(cell.begin, c.cellBegin) << c.v << "," << c.h;
        EXPECT_EQ(cell.end, c.cellEnd) << c.v << "," << c.h;
        vlRect column{};
        vlSelectPair range{};
        EXPECT_EQ(vlGetTableCellAtPoint(doc2.get(), &point, &range, &column, nullptr), c.column);
        EXPECT_EQ(range.begin, c.cellBegin);
        EXPECT_EQ(column.left, (c.column - 1) * 100);
        EXPECT_EQ(column.top, a->rect.top) << "the column spans the whole table";
        EXPECT_EQ(column.bottom, d->rect.bottom + d->rowDepth);
    }
    vlRect r;
    // A table row is one paragraph, so the rectangle asked for at the first cell reaches down to
    // the end of the middle cell's third line.
    vlGetParagraphRect(doc2.get(), 0, &r);
    EXPECT_EQ(r.top, a->rect.top);
    EXPECT_EQ(r.bottom, 3 * lineHeight) << "the row's lines, the tallest cell included";
}

// Edits the table at pseudo-random places and compares the layout updated after each edit with one
// built anew from the same text. Both must give identical records, whatever was typed.
TEST_F(TableTest, EditsInCellsLayOutAsAFullBuildDoes) {
    vlDocRef doc = docWith("", 200);
    insert(doc, "intro\r");
    table(doc, 6, 3, 4, 0x01010101);
    insert(doc, "outro");
    faceAll(doc);
    // A fixed seed makes every run use the same sequence of places and keys, so a failing round
    // can be repeated.
    uint32_t seed = 7;
    auto next = [&](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    // Turns each record into a line of text, which lets whole layouts be compared with one check
    // and shows the differing numbers when they do not match.
    auto records = [&]() {
        std::vector<std::string> out;
        for (const Line& l : lines(doc)) {
            const vlLineRecord& r = l.record;
            out.push_back(std::to_string(l.offset) + " " + std::to_string(r.flags) + " " + std::to_string(r.tableWord) +
                          " " + std::to_string(r.rect.top) + " " + std::to_string(r.rect.left) + " " +
                          std::to_string(r.rect.bottom) + " " + std::to_string(r.rect.right) + " " +
                          std::to_string(r.rowDepth) + " " + std::to_string(r.baseline));
        }
        return out;
    };
    // Lays the document out before the first edit, so round 0 already starts from existing lines.
    records();
    for (int round = 0; round < 30; ++round) {
        vlSelectPair table;
        vlGetTableRange(doc, 6, &table);
        // Anywhere in the table but its very start (a backspace there joins
        // the paragraph before to the first row).
        caret(doc, table.begin + 1 + int32_t(next(uint32_t(table.end - table.begin - 1))));
        static const char* const keys[] = {"x", "wide words here", "\r", "\b", "\x7f", "yy"};
        type(doc, keys[next(6)]);
        std::vector<std::string> partial = records();
        {
            vlUsing<vlDoc> d(doc);
            // Marks the whole text as changed, so the next call to records() has to build every
            // line again.
            vlInvalidateRange(d.get(), 0, d->textSize);
        }
        ASSERT_EQ(partial, records()) << "round " << round;
        // None of the keys may remove or add a row: Enter makes a line break within the cell, and
        // backspace and delete leave the separators alone.
        ASSERT_EQ(vlCountTableRows(doc, 6), 3);
    }
}

TEST_F(TableTest, RowsStartOnOnePageAndTheirLinesFitThePages) {
    vlDocRef doc = docWith("", 200);
    {
        vlUsing<vlDoc> d(doc);
        // Pages 100 high and 200 wide that repeat downward: page 0 covers 0 to 100, page 1 covers
        // 100 to 200, and so on. This replaces the unlimited column made by docWith().
        vlRect page{0, 0, 100, 200};
        vlSetShapeRect(d->page, &page);
        d->info.pageFlags = vlPageRepeatDown | vlPageNoForce40;
    }
    table(doc, 0, 12, 3, 0x01010101);
    caret(doc, 0);
    std::string keys;
    // Every cell is followed by a tab, the last one included, so the final tab moves the caret out
    // of the table and the text keeps twelve rows.
    for (int r = 0; r < 12; ++r) keys += "a\tbbbbbbbbbbbbbbbbbbbbbbbbb\tc\t";
    type(doc, keys);
    faceAll(doc);
    std::vector<Line> all = lines(doc);
    int32_t pages = 0;
    for (size_t i = 0; i < all.size(); ++i) {
        const vlLineRecord& r = all[i].record;
        pages = std::max(pages, r.page + 1);
        // Lines outside the table have a zero column byte and are not held to these limits.
        if ((r.tableWord & 0xFF) == 0) continue;
        // Pages repeat downward, 100 units each.
        EXPECT_GE(r.rect.top, r.page * 100) << "line at " << all[i].offset << " lies on its page";
        EXPECT_LE(r.rect.bottom, (r.page + 1) * 100) << "line at " << all[i].offset << " fits its page";
        // Every cell of a row starts on the page of the row's first cell.
        if ((r.tableWord & vlCellStarts) && !(r.tableWord & vlCellFirstInRow)) {
            // Walks back to the line of the row's first cell. That cell holds just "a", a single
            // line, so the nearest one marked this way is where the row starts.
            size_t k = i;
            while (k > 0 && !(all[k].record.tableWord & vlCellFirstInRow)) --k;
            EXPECT_EQ(r.page, all[k].record.page) << all[i].offset;
            EXPECT_EQ(r.rect.top, all[k].record.rect.top) << all[i].offset;
        }
    }
    EXPECT_GE(pages, 3);
}

// --- Drawing -----------------------------------------------------------------------------------

class TableDrawing : public TableTest {
protected:
    // The width equals that of the document column, so three columns have their boundaries at 100
    // and 200 and the table's right edge is the window's last pixel column.
    static constexpr int kWidth = 300, kHeight = 120;
    // Draws the document on a white window.
    void draw(vlDocRef doc, qwdraw::WindowSurface& window, vlDrawMode mode) {
        // Layout is completed and the document's use ended before the device opens. The shape made
        // for the visible area belongs to this method, which disposes of it after drawing and then
        // closes the device.
        window.setBackground(qwdraw::rgb(255, 255, 255));
        {
            vlUsing<vlDoc> d(doc);
            d->background = vlColor{0xFFFF, 0xFFFF, 0xFFFF, 0};
            vlLayoutAll(d.get());
        }
        vlDevice device;
        vlOpenDevice(&g, &window, nullptr, &device);
        vlRect area{0, 0, kHeight, kWidth};
        vlShape visible = vlNewShape(&mem, &area);
        vlPoint offset{0, 0};
        vlDisplay(doc, &device, visible, nullptr, &offset, mode);
        vlDisposeShape(visible);
        vlCloseDevice(&g, &device);
    }
};

TEST_F(TableDrawing, BordersAndShadingAreDrawnWhereLayoutPutsThem) {
    // Every drawing mode has to put the same pixels in the same places.
    for (vlDrawMode mode : {vlDrawPlain, vlDrawDirect, vlDrawOffscreen}) {
        vlDocRef doc = docWith("", kWidth);
        vlTableFormat f = format(3, 0x01010101);
        vlInsertTable(doc, 0, &f, 2, vlDrawNone);
        // The colour keeps red in its lowest byte, so 0x0000FF is pure red.
        vlSetTableColumnShading(doc, 0, 2, 0x0000FF, vlDrawNone);  // red
        faceAll(doc);
        qwdraw::WindowSurface window(kWidth, kHeight);
        draw(doc, window, mode);
        const qwdraw::ColorRef black = qwdraw::rgb(0, 0, 0), white = qwdraw::rgb(255, 255, 255),
                               red = qwdraw::rgb(255, 0, 0);
        std::vector<Line> all = lines(doc);
        const vlLineRecord* first = lineAt(all, 0);
        const vlLineRecord* lower = lineAt(all, 3);
        ASSERT_TRUE(first && lower);
        // An empty row of three columns takes three bytes, so offset 3 starts the second row. Row
        // edges are a line's bottom plus its rowDepth, and the one-unit border occupies the last
        // pixel line above that edge.
        int32_t rowBottom = first->rect.bottom + first->rowDepth;
        int32_t tableBottom = lower->rect.bottom + lower->rowDepth;
        int midRow = (first->rect.top + rowBottom) / 2;
        EXPECT_EQ(window.pixel(0, midRow), black) << "left side, mode " << mode;
        EXPECT_EQ(window.pixel(50, first->rect.top), black) << "top side";
        EXPECT_EQ(window.pixel(50, rowBottom - 1), black) << "the line between the rows";
        EXPECT_EQ(window.pixel(50, tableBottom - 1), black) << "bottom side";
        // Pixels are addressed as x, then y. The samples at x = 50 and 250 lie in the middle of
        // the first and third columns, away from the lines at 100, 200 and 299.
        EXPECT_EQ(window.pixel(100, midRow), black) << "the line between the first cells";
        EXPECT_EQ(window.pixel(299, midRow), black) << "right side";
        EXPECT_EQ(window.pixel(50, midRow), white) << "inside the first cell";
        EXPECT_EQ(window.pixel(250, midRow), red) << "the third column's shading";
        EXPECT_EQ(window.pixel(250, (rowBottom + tableBottom) / 2), red) << "in every row";
        EXPECT_EQ(window.pixel(50, tableBottom + 2), white) << "below the table";
    }
}

// --- Stored form ----------------------------------------------------------------------------------

TEST_F(TableEditTest, TablesSurviveTheStoredRoundTrip) {
    vlDocRef doc = typedTable();
    vlSetTableColumnWidth(doc, 0, 1, 90, vlDrawNone);
    // The four bytes differ, so sides swapped in the stored form would show in the comparison.
    vlSetTableColumnBorders(doc, 0, 2, 0x01020304, vlDrawNone);
    vlSetTableColumnShading(doc, 0, 3, 0x123456, vlDrawNone);
    vlMemRef out = vlNewMemory(&mem, 1, 0, 256, 0);
    int32_t position = 0;
    // The document is written first and its end mark second, both through the same position, which
    // carries on from one call to the next. Each call returns 0 on success.
    ASSERT_EQ(vlWriteDoc(doc, &position, nullptr, 0, vlMemoryWriteProc, out, 0), 0);
    ASSERT_EQ(vlWriteDocEnd(doc, &position, vlMemoryWriteProc, out), 0);
    vlDocRef copy = newDoc();
    int32_t at = 0;
    ASSERT_EQ(vlReadDoc(copy, &at, nullptr, 0, vlMemoryReadProc, out), 0);
    // The stored bytes are released before the comparison, so the copy has to stand on its own.
    vlDisposeMemory(out);
    EXPECT_EQ(textOf(copy), textOf(doc));
    // Compares at every offset, so each row's record is covered. The table format is compared byte
    // by byte, table id included, and so is the whole items array, entries past the column count
    // too.
    for (int32_t o = 0; o < vlGetTextSize(doc); ++o) {
        vlParInfo a = parAt(doc, o), b = parAt(copy, o);
        ASSERT_EQ(std::memcmp(&a.table, &b.table, sizeof a.table), 0) << o;
        ASSERT_EQ(a.itemCount, b.itemCount);
        ASSERT_EQ(std::memcmp(a.items, b.items, sizeof a.items), 0) << o;
    }
    EXPECT_EQ(vlCountTableRows(copy, 0), 3);
    vlTableColumn c;
    ASSERT_TRUE(vlGetTableColumnInfo(copy, 0, 2, &c));
    EXPECT_EQ(uint32_t(c.borderFlags), 0x01020304u);
}

// A table typed on its own line at the end of the text: the empty paragraph
// after it stays ordinary through the stored form, so no empty row is added.
TEST_F(TableEditTest, TheParagraphAfterATableThatEndsTheTextSurvivesTheStoredRoundTrip) {
    for (const char* before : {"", "ab\r"}) {
        vlDocRef doc = docWith(before);
        // Both starting texts end at the beginning of a paragraph, so no CR is added and the table
        // ends the text. What follows it is an empty paragraph with no bytes of its own, which the
        // stored form must still keep apart from the table.
        table(doc, vlGetTextSize(doc), 2, 3, 0x01010101);
        ASSERT_EQ(parAt(doc, vlGetTextSize(doc)).table.columnCount, 0) << before;
        vlDocRef copy = readStoredForm(storedForm(doc));
        ASSERT_EQ(textOf(copy), textOf(doc)) << before;
        const int32_t end = vlGetTextSize(copy);
        EXPECT_EQ(parAt(copy, end).table.columnCount, 0) << before << ": the paragraph after the table";
        EXPECT_EQ(parAt(copy, end).table.tableId, 0) << before;
        // The offset before the end is the last row's CR. If the empty paragraph had come back
        // with the table's format, it would show up as a third row.
        EXPECT_EQ(vlCountTableRows(copy, end - 1), 2) << before;
        // Laid out as the document it was read from: no line more.
        EXPECT_EQ(lines(copy).size(), lines(doc).size()) << before;
    }
}

}  // namespace
