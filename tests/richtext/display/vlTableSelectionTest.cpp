// Mouse selection in and around a table: what the points are, which range
// they make and where the highlight lies.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "richtext/core/vlGeometry.h"
#include "richtext/core/vlText.h"
#include "richtext/display/vlBlockLayout.h"
#include "richtext/display/vlSelection.h"
#include "richtext/display/vlShape.h"
#include "richtext/display/vlTable.h"
#include "richtext/display/vlTableLayout.h"
#include "richtext/display/vlTextEdit.h"
#include "vlEngineFixture.h"

namespace {

void ignoreHighlight(vlDoc*, vlShape) {}
void ignoreCaret(vlDoc*, vlSelectPoint*, int16_t) {}

// "intro" (0-5), a 3 x 3 table of 80-wide columns with cells "a1".."c3"
// (row r starts at 6 + 9r, cell c of it 3c further on), then "outro"
// (33-38), on a 400-wide page in the test face (characters 10 wide, "i" 4).
constexpr int32_t kTableStart = 6, kTableEnd = 33, kColumn = 80, kPage = 400;
// Each cell holds two characters and one separator, a tab or, after the third cell, a return. So
// cellStart(1, 1) is 6 + 9 + 3 = 18, and 20 is the tab that ends that cell.
constexpr int32_t cellStart(int row, int column) { return kTableStart + 9 * row + 3 * column; }

// SetUp builds and lays out one document and measures its rows. The helpers turn cells and offsets
// into mouse points, send them as drags, and copy out the resulting points and highlight for the
// tests to compare.
class TableSelectionTest : public TestFaceEngineTest {
protected:
    void SetUp() override {
        TestFaceEngineTest::SetUp();
        doc = newDoc();
        insert(doc, "intro\r");
        vlTableFormat f{};
        f.columnCount = 3;
        f.columnWidth = kColumn;
        vlInsertTable(doc, kTableStart, &f, 3, vlDrawNone);
        // The text below is inserted with no explicit offset (-1), so the caret has to stand in
        // the first cell beforehand.
        vlSetSelection(doc, kTableStart, kTableStart, 0, vlDrawNone);
        const std::string cells = "a1\tb1\tc1\ta2\tb2\tc2\ta3\tb3\tc3";
        // Tabs carry the text from cell to cell. Those after c1 and c2 end up as the returns that
        // close a row, as the assertion on the whole text shows.
        vlInsertText(doc, reinterpret_cast<const uint8_t*>(cells.data()), int32_t(cells.size()), -1, vlInsertModeNow, 0,
                     vlDrawNone);
        // This has to follow the filling of the cells, because kTableEnd (33) counts their text.
        insert(doc, "outro", kTableEnd);
        // Every offset constant rests on this exact text. A failure here is fatal in SetUp, so
        // gtest doesn't run the test body.
        ASSERT_EQ(textOf(doc), "intro\ra1\tb1\tc1\ra2\tb2\tc2\ra3\tb3\tc3\routro");
        // The face is set once all text is in, so that the whole document gets the known character
        // widths.
        setFace(doc, 0, vlGetTextSize(doc), kTestFace);
        vlUsing<vlDoc> d(doc);
        // Rectangles are given as top, left, bottom, right, and points as vertical before
        // horizontal.
        vlRect page{0, 0, vlUnlimited, kPage};
        vlSetShapeRect(d->page, &page);
        vlRect visible{0, 0, 400, kPage};
        vlSetShapeRect(d->visible, &visible);
        vlSetHook<vlGhHighlight>(d.get(), ignoreHighlight);
        vlSetHook<vlGhCaret>(d.get(), ignoreCaret);
        vlLayoutAll(d.get());
        // Needs the finished layout. The paragraph at a row's first cell yields a rectangle
        // reaching to the text of its last cell, so it serves for the whole row.
        for (int r = 0; r < 3; ++r) vlGetParagraphRect(d.get(), cellStart(r, 0), &rows[r]);
        vlGetParagraphRect(d.get(), 0, &introLine);
    }

    // A point inside cell (row, column), x characters into its text.
    vlPoint inCell(int row, int column, int32_t x) const {
        // The extra 2 keeps a point with x = 0 just inside the first character rather than on its
        // edge. An x of 12 lies 14 into the text, in the near half of the second character, and so
        // hits offset 1 of the cell.
        return vlPoint{rows[row].top + 2, rows[row].left + column * kColumn + 2 + x};
    }
    // The middle of the character at a table offset.
    vlPoint charAt(int32_t offset) const {
        // Offset 19 gives 13 here: row 13 / 9 = 1, column 4 / 3 = 1 and character 13 % 3 = 1, the
        // "1" of "b1".
        int32_t in = offset - kTableStart;
        return inCell(in / 9, in % 9 / 3, in % 3 * 10 + 5);
    }
    // Sends the press, move and release in that order. The checks look at the state after the
    // release.
    void drag(vlPoint from, vlPoint to, uint16_t modifiers = 0) {
        vlDragSelect(doc, from, vlMouseDown, modifiers, 0, 0);
        vlDragSelect(doc, to, vlMouseDrag, modifiers, 0, 0);
        vlDragSelect(doc, to, vlMouseUp, modifiers, 0, 0);
    }
    // A click also passes through the drag phase, with a move that goes nowhere.
    void click(vlPoint at, uint16_t modifiers = 0) { drag(at, at, modifiers); }

    // Returns copies, so the tests can keep the points after the document and its selection are
    // let go.
    std::vector<vlSelectPoint> points() {
        vlUsing<vlDoc> d(doc);
        vlUsing<vlSelectPoint> p(d->selection);
        return std::vector<vlSelectPoint>(p.get(), p.get() + p.count());
    }
    int32_t rangeCount() {
        vlUsing<vlDoc> d(doc);
        return d->selectCount;
    }
    // The rectangles of the drawn highlight.
    std::vector<vlRect> highlight() {
        // Empty parts are skipped, so an empty result means that nothing is highlighted. The
        // rectangles are copied before scratch[0] is released.
        vlUsing<vlDoc> d(doc);
        vlShapeIter it;
        vlOpenShapeIter(d->scratch[0], &it);
        std::vector<vlRect> out;
        for (int32_t i = 0; i < it.partCount; ++i)
            if (it.parts[i].right > it.parts[i].left && it.parts[i].bottom > it.parts[i].top)
                out.push_back(it.parts[i]);
        vlUnuseMemory(d->scratch[0]);
        return out;
    }
    // Top and left edges count as inside, bottom and right edges do not, so a point on the border
    // of two adjoining rectangles belongs to one only.
    static bool covers(const std::vector<vlRect>& rects, vlPoint p) {
        for (const vlRect& r : rects)
            if (p.v >= r.top && p.v < r.bottom && p.h >= r.left && p.h < r.right) return true;
        return false;
    }
    vlRect tableRect() const {
        vlRect t = rows[0];
        for (int r = 1; r < 3; ++r) vlUnionRect(&t, &rows[r], &t);
        return t;
    }

    vlDocRef doc{};
    // Measured once in SetUp. A test that changes the text or the layout has to measure again
    // before using inCell, charAt or tableRect.
    vlRect rows[3]{};
    vlRect introLine{};
};

TEST_F(TableSelectionTest, TheTableLiesAsTheFixtureSays) {
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(rows[r].left, 2) << r << ": the cell inset";
        EXPECT_EQ(rows[r].right, 2 * kColumn + 2 + 20) << r << ": the last cell's text, short of the page's right";
        if (r > 0) {
            EXPECT_EQ(rows[r].top, rows[r - 1].bottom) << r;
        }
    }
}

TEST_F(TableSelectionTest, ClicksDragsAndShiftClicksInsideTheTable) {
    // One mouse action at x within a cell. A drag step presses again at the previous point, while
    // any other step is a click, with vlSelExtend making it a shift-click.
    struct Step {
        int row, column;
        int32_t x;
        uint16_t modifiers;
        bool drag;  // from the previous step's point
    };
    // lo and hi are the expected selection in document order, whichever way the mouse went; equal
    // values mean a caret.
    struct Case {
        const char* name;
        std::vector<Step> steps;
        int32_t lo, hi;
    } cases[] = {
        {"click in the middle cell", {{1, 1, 12, 0, false}}, cellStart(1, 1) + 1, cellStart(1, 1) + 1},
        {"click right of a cell's text stops before its tab", {{0, 0, 70, 0, false}}, cellStart(0, 0) + 2,
         cellStart(0, 0) + 2},
        {"drag inside one cell", {{2, 2, 0, 0, false}, {2, 2, 20, 0, true}}, cellStart(2, 2), cellStart(2, 2) + 2},
        {"drag across a row", {{0, 0, 0, 0, false}, {0, 2, 12, 0, true}}, cellStart(0, 0), cellStart(0, 2) + 1},
        {"drag back across a row", {{0, 2, 12, 0, false}, {0, 0, 0, 0, true}}, cellStart(0, 0),
         cellStart(0, 2) + 1},
        {"drag down a column", {{0, 1, 0, 0, false}, {2, 1, 20, 0, true}}, cellStart(0, 1), cellStart(2, 1) + 2},
        {"drag from corner to corner", {{0, 0, 0, 0, false}, {2, 2, 20, 0, true}}, cellStart(0, 0),
         cellStart(2, 2) + 2},
        {"shift-click extends", {{0, 0, 12, 0, false}, {2, 1, 12, vlSelExtend, false}}, cellStart(0, 0) + 1,
         cellStart(2, 1) + 1},
        {"shift-click before the anchor", {{1, 2, 12, 0, false}, {0, 1, 0, vlSelExtend, false}}, cellStart(0, 1),
         cellStart(1, 2) + 1},
    };
    const vlRect table = tableRect();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts the caret back in front of the table, so that no case starts from the range of the
        // one before.
        vlSetSelection(doc, 0, 0, 0, vlDrawNone);
        vlPoint last{};
        for (const Step& s : c.steps) {
            vlPoint p = inCell(s.row, s.column, s.x);
            if (s.drag)
                drag(last, p, s.modifiers);
            else
                click(p, s.modifiers);
            last = p;
        }
        int32_t lo = -1, hi = -1;
        vlGetSelection(doc, &lo, &hi);
        EXPECT_EQ(lo, c.lo);
        EXPECT_EQ(hi, c.hi);
        // A caret counts as no range, and a range over several cells is still a single one.
        EXPECT_EQ(rangeCount(), c.lo == c.hi ? 0 : 1);
        std::vector<vlSelectPoint> list = points();
        ASSERT_GE(list.size(), 2u);
        EXPECT_LE(list[0].offset, list[1].offset) << "released ranges run forward";
        for (const vlSelectPoint& p : list) EXPECT_TRUE(p.flags & vlPointInCell) << "point at " << p.offset;
        // A caret has no highlighted characters to look for.
        if (c.lo == c.hi) continue;
        std::vector<vlRect> rects = highlight();
        ASSERT_FALSE(rects.empty());
        for (const vlRect& r : rects) {
            EXPECT_GE(r.left, table.left) << r.top << "," << r.left << "," << r.bottom << "," << r.right;
            EXPECT_LE(r.right, table.right) << r.top << "," << r.left << "," << r.bottom << "," << r.right;
            EXPECT_GE(r.top, table.top);
            EXPECT_LE(r.bottom, table.bottom);
        }
        // The first and the last selected character show highlighted.
        EXPECT_TRUE(covers(rects, charAt(c.lo))) << "first character";
        // hi is exclusive. Dragging down the second column ends at 29, so the last selected
        // character is 28, the "3" of "b3".
        EXPECT_TRUE(covers(rects, charAt(c.hi - 1))) << "last character";
    }
}

TEST_F(TableSelectionTest, SelectionsFromOutsideIntoTheTable) {
    // The points are those of the released range (lower offset first); the
    // row of the table the highlight meets beside a cell.
    struct Case {
        const char* name;
        // Points outside the table are written out directly. In "intro" the "i" is 4 wide, so 5
        // across falls at the start of "n" and hits offset 1; in "outro" 22 across hits offset 2,
        // which is 35.
        vlPoint from, to;
        int32_t lo, hi;
        // These follow offset order, not mouse order: dragging from "outro" back into a cell still
        // makes the cell's point the first.
        bool firstInCell, secondInCell;
        int row;
    } cases[] = {
        {"from the text before into a cell", vlPoint{2, 5}, inCell(1, 1, 12), 1, cellStart(1, 1) + 1, false, true, 1},
        {"from a cell out to the text after", inCell(1, 1, 12), vlPoint{rows[2].bottom + 2, 22}, cellStart(1, 1) + 1,
         kTableEnd + 2, true, false, 1},
        {"from the text after back into a cell", vlPoint{rows[2].bottom + 2, 22}, inCell(0, 2, 0), cellStart(0, 2),
         kTableEnd + 2, true, false, 0},
    };
    const vlRect table = tableRect();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vlSetSelection(doc, 0, 0, 0, vlDrawNone);
        drag(c.from, c.to);
        int32_t lo = -1, hi = -1;
        vlGetSelection(doc, &lo, &hi);
        EXPECT_EQ(lo, c.lo);
        EXPECT_EQ(hi, c.hi);
        std::vector<vlSelectPoint> list = points();
        ASSERT_GE(list.size(), 2u);
        EXPECT_EQ((list[0].flags & vlPointInCell) != 0, c.firstInCell);
        EXPECT_EQ((list[1].flags & vlPointInCell) != 0, c.secondInCell);
        std::vector<vlRect> rects = highlight();
        ASSERT_FALSE(rects.empty());
        // Beside the cell's line the highlight stays within the row.
        const vlRect& row = rows[c.row];
        // Only rectangles that overlap the row vertically are held to the table's sides; one that
        // merely touches its top or bottom edge is passed over.
        for (const vlRect& r : rects)
            if (r.top < row.bottom && r.bottom > row.top) {
                EXPECT_LE(r.right, table.right) << r.top << "," << r.left << "," << r.bottom << "," << r.right;
                EXPECT_GE(r.left, table.left) << r.top << "," << r.left << "," << r.bottom << "," << r.right;
            }
        // A cell point at the low end has its own character selected, but at the high end the
        // character before it. Both of the first two cases hit offset 19, yet they look for
        // characters 18 and 19 respectively.
        int32_t cellEnd = c.firstInCell ? c.lo : c.hi - 1;
        EXPECT_TRUE(covers(rects, charAt(cellEnd))) << "the character in the cell";
    }
}

TEST_F(TableSelectionTest, TextOutsideTablesIsHitAsBefore) {
    // "i" and "n" take up 14, so 15 across is just inside "t", at offset 2.
    click(vlPoint{2, 15});
    std::vector<vlSelectPoint> list = points();
    EXPECT_EQ(list[0].offset, 2);
    EXPECT_FALSE(list[0].flags & vlPointInCell);
    // 35 across is just past "r", giving offset 4. The highlight's right edge is then 4 + 3 * 10 =
    // 34, the end of the selected text and not the mouse position.
    drag(vlPoint{2, 0}, vlPoint{2, 35});
    list = points();
    EXPECT_EQ(list[0].offset, 0);
    EXPECT_EQ(list[1].offset, 4);
    EXPECT_FALSE((list[0].flags | list[1].flags) & vlPointInCell);
    std::vector<vlRect> rects = highlight();
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0].left, 0);
    EXPECT_EQ(rects[0].right, 34);
    EXPECT_EQ(rects[0].top, introLine.top);
    // A plain range over several lines still reaches the page's right.
    drag(vlPoint{2, 0}, vlPoint{rows[2].bottom + 2, 22});
    rects = highlight();
    bool wide = false;
    // One rectangle reaching the page's edge at 400 is enough, since the range's other lines may
    // end earlier.
    for (const vlRect& r : rects) wide |= r.right == kPage;
    EXPECT_TRUE(wide);
}

}  // namespace
