/*
 * Drives selection, mouse tracking, hit testing and keyboard editing on small laid-out documents,
 * and compares the offsets that come back with values worked out from the test face. docWith
 * builds the document, sets its page and visible area, installs recording hooks and lays it out.
 * The tests then act through click, key, type or direct engine calls and read the result with
 * selection, rangeCount and point. The hooks write to file-level variables that docWith clears, so
 * a second document in a test starts the record afresh. A mouse gesture must run press, drags,
 * release, because the release settles the range.
 */
#include "richtext/display/vlSelection.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "richtext/core/vlText.h"
#include "richtext/display/vlBlockLayout.h"
#include "richtext/display/vlShape.h"
#include "richtext/display/vlTextEdit.h"
#include "richtext/display/vlTyping.h"
#include "vlEngineFixture.h"

namespace {

// Two lines in the test face, 100 wide: "abcd efgh " (0-10, top 0) and
// "mnop" (10-14, top 16).  Characters are 10 wide, blanks 5.
const char* const kText = "abcd efgh mnop";

// The hooks are plain functions without user data, so what they record has to live at file scope
// and be cleared for each document.
std::vector<int16_t> gCaretVerbs;
void recordCaret(vlDoc*, vlSelectPoint*, int16_t verb) { gCaretVerbs.push_back(verb); }
int gHighlights = 0;
void recordHighlight(vlDoc*, vlShape) { ++gHighlights; }
// Scroll requests as (horizontal, vertical) pairs in the order they arrived.
std::vector<std::pair<int16_t, int16_t>> gScrolls;
void recordAutoScroll(vlDoc*, int16_t h, int16_t v, vlPoint*, vlDrawMode) { gScrolls.push_back({h, v}); }

// The fixed widths of the test face make expected offsets computable by hand: g, offset 7 of
// kText, starts at 4 * 10 + 5 + 2 * 10 = 65.
class SelectionTest : public TestFaceEngineTest {
protected:
    // The column is vlUnlimited deep, so only its width breaks the text into lines. The visible
    // area is 200 high, which the scrolling test relies on. An empty text is neither inserted nor
    // given a face, since there is no range to format.
    vlDocRef docWith(const std::string& text, int32_t width = 100) {
        vlDocRef doc = newDoc();
        if (!text.empty()) {
            insert(doc, text);
            setFace(doc, 0, int32_t(text.size()), kTestFace);
        }
        vlUsing<vlDoc> d(doc);
        vlRect column{0, 0, vlUnlimited, width};
        vlSetShapeRect(d->page, &column);
        vlRect visible{0, 0, 200, width};
        vlSetShapeRect(d->visible, &visible);
        vlSetHook<vlGhCaret>(d.get(), recordCaret);
        vlSetHook<vlGhHighlight>(d.get(), recordHighlight);
        vlSetHook<vlGhAutoScroll>(d.get(), recordAutoScroll);
        // Layout comes before the clearing below, so hook calls made while setting up are not
        // counted in the test.
        vlLayoutAll(d.get());
        gCaretVerbs.clear();
        gHighlights = 0;
        gScrolls.clear();
        return doc;
    }
    std::pair<int32_t, int32_t> selection(vlDocRef doc) {
        // No selection starts or ends at -1, so a call that stored nothing shows up in the
        // comparison.
        int32_t lo = -1, hi = -1;
        vlGetSelection(doc, &lo, &hi);
        return {lo, hi};
    }
    // Counts only ranges with an extent: an insertion point gives 0, although selection() still
    // reports its offset.
    int32_t rangeCount(vlDocRef ref) {
        vlUsing<vlDoc> doc(ref);
        return doc->selectCount;
    }
    // The list holds two points for each range, so 0 and 1 are the ends of the first range. They
    // are in order only once a drag has been released.
    vlSelectPoint point(vlDocRef ref, int32_t i) {
        vlUsing<vlDoc> doc(ref);
        vlSelectPoint p;
        vlGetMemoryRecord(doc->selection, i, &p);
        return p;
    }
    // A press and a release at one place. The release is needed too: it orders the ends and drops
    // an added range that stayed empty.
    void click(vlDocRef doc, int32_t v, int32_t h, uint16_t modifiers = 0) {
        vlDragSelect(doc, vlPoint{v, h}, vlMouseDown, modifiers, 0, 1);
        vlDragSelect(doc, vlPoint{v, h}, vlMouseUp, modifiers, 0, 1);
    }
    // An editing key goes in as a single text byte, on the same path as typed characters, so its
    // code must fit in 8 bits. Arrows and deletions are told from text by the codes in g.codes.
    void key(vlDocRef ref, uint16_t code, uint16_t modifiers = 0) {
        uint8_t b = uint8_t(code);
        vlInsertText(ref, &b, 1, -1, vlInsertModeNow, modifiers, vlDrawTyping);
    }
    // Sends the string in one call; key codes inside it take effect in their turn between the
    // characters.
    void type(vlDocRef ref, const std::string& text) {
        vlInsertText(ref, reinterpret_cast<const uint8_t*>(text.data()), int32_t(text.size()), -1, vlInsertModeNow, 0,
                     vlDrawTyping);
    }
    const vlKeyCodes& keys() { return g.codes; }
};

// Each case sets both ends anew, so none depends on the one before. Reversed ends are put in order
// and ends outside the text are clamped: -4..99 becomes 0..14. Modifier 0x2 widens to whole words
// with their blank, 6..7 to 5..10, and does so for an insertion point as well, 2..2 to 0..5.
// Modifier 0x8 takes the displayed line, 12..12 to 10..14.
TEST_F(SelectionTest, SetSelectionTableOfCases) {
    vlDocRef doc = docWith(kText);
    struct Case {
        int32_t begin, end;
        uint16_t modifiers;
        int32_t lo, hi, ranges;
    } cases[] = {
        {5, 5, 0, 5, 5, 0},   {5, 9, 0, 5, 9, 1},    {9, 5, 0, 5, 9, 1},      {-4, 99, 0, 0, 14, 1},
        {6, 7, 0x2, 5, 10, 1}, {1, 12, 0x4, 0, 14, 1}, {12, 12, 0x8, 10, 14, 1}, {2, 2, 0x2, 0, 5, 1},
    };
    for (const Case& c : cases) {
        vlSetSelection(doc, c.begin, c.end, c.modifiers, vlDrawNone);
        EXPECT_EQ(selection(doc), std::make_pair(c.lo, c.hi)) << c.begin << ".." << c.end << " " << c.modifiers;
        EXPECT_EQ(rangeCount(doc), c.ranges) << c.begin << ".." << c.end;
    }
    // The insertion point is put at 6 first, because -1 stands for wherever it is at that moment.
    vlSetSelection(doc, 6, 6, 0, vlDrawNone);
    vlSetSelection(doc, -1, -1, 0, vlDrawNone);
    EXPECT_EQ(selection(doc), std::make_pair(6, 6)) << "-1 is the insertion offset";
    vlSetSelection(doc, 6, 7, 0x2, vlDrawNone);
    EXPECT_TRUE(point(doc, 0).flags & vlPointByUnits);
}

TEST_F(SelectionTest, EndsInsideTwoByteCharactersSnap) {
    vlDocRef ref = docWith("abcdefgh");
    // A unitCount of 1 over 2..6 makes two characters of two bytes, 2..4 and 4..6, so 3 and 5 are
    // offsets that no selection end may keep.
    changeStyle(ref, 2, 6, [](vlStyleInfo* v, vlStyleInfo* m) {
        v->unitCount = 1;
        m->unitCount = -1;
    });
    vlUsing<vlDoc> doc(ref);
    // Direction 2 goes back to the start of the character, 1 and 0 go on to its end: 3 gives 2 or
    // 4, and 5 gives 6. Offsets on a boundary stay, and those outside 0..8 are clamped.
    struct Case {
        int32_t offset;
        int16_t direction;
        int32_t expect;
    } cases[] = {{3, 1, 4}, {3, 2, 2}, {4, 1, 4}, {5, 0, 6}, {2, 0, 2}, {99, 0, 8}, {-3, 1, 0}};
    for (const Case& c : cases) {
        int32_t at = c.offset;
        vlSnapToCharBoundary(doc.get(), c.direction, &at);
        EXPECT_EQ(at, c.expect) << c.offset << " " << c.direction;
    }
    // Both ends snap forward, the start as well as the end.
    vlSetSelection(ref, 3, 5, 0, vlDrawNone);
    EXPECT_EQ(selection(ref), std::make_pair(4, 6));
}

// A line of several style runs: the highlight of a range that starts or
// ends where a run does ends at the range's end, not at the view's edge.
TEST_F(SelectionTest, TheHighlightEndsAtTheRangeOnALineOfSeveralRuns) {
    // At 400 wide all 23 characters stay on one line, so the highlight has a single left and a
    // single right edge to compare.
    vlDocRef doc = docWith("plain bold italic under", 400);
    changeStyle(doc, 6, 10, [](vlStyleInfo* v, vlStyleInfo* m) {
        v->attr[vlWordBold] = -1;
        m->attr[vlWordBold] = -1;
    });
    changeStyle(doc, 11, 17, [](vlStyleInfo* v, vlStyleInfo* m) {
        v->attr[vlWordItalic] = -1;
        m->attr[vlWordItalic] = -1;
    });
    {
        // The style changes split the line into runs, so it is laid out again before anything is
        // measured.
        vlUsing<vlDoc> d(doc);
        vlLayoutAll(d.get());
    }
    // Two whole runs, a range crossing from plain into bold, one inside the italic run, one that
    // ends where bold begins, and the plain blank between two runs.
    const std::pair<int32_t, int32_t> ranges[] = {{6, 10}, {11, 17}, {2, 8}, {12, 15}, {0, 6}, {10, 11}};
    for (auto [begin, end] : ranges) {
        SCOPED_TRACE(std::to_string(begin) + "-" + std::to_string(end));
        // Where a caret at either end would stand.
        vlSetSelection(doc, begin, begin, 0, vlDrawNone);
        // vlGetCaretRect returns false while a range is selected, so both places are measured from
        // an insertion point, before the range is set.
        vlRect from{}, to{};
        ASSERT_TRUE(vlGetCaretRect(doc, begin, &from));
        ASSERT_TRUE(vlGetCaretRect(doc, end, &to));
        vlSetSelection(doc, begin, end, 0, vlDrawNone);
        vlUsing<vlDoc> d(doc);
        // The highlight is built in scratch[0]. Emptying it first makes sure the bounds read below
        // come from this range alone.
        vlRect none{0, 0, 0, 0};
        vlSetShapeRect(d->scratch[0], &none);
        vlRebuildHighlight(d.get());
        vlRect bounds{};
        vlGetShapeBounds(d->scratch[0], &bounds);
        EXPECT_NEAR(bounds.left, from.left, 1);
        EXPECT_NEAR(bounds.right, to.left, 1);
    }
}

// Two page parts side by side, each three lines deep: the text fills the
// first and goes on in the second.  A point in the second part finds its
// text there, not the first part's line at the same height.
TEST_F(SelectionTest, HitTestingFindsTheLineOfThePartUnderThePoint) {
    vlDocRef doc = newDoc();
    const std::string text = "abcd efgh ijkl mnop qrst uvwx yzab cdef ghij klmn opqr stuv";
    insert(doc, text);
    setFace(doc, 0, int32_t(text.size()), kTestFace);
    {
        vlUsing<vlDoc> d(doc);
        d->info.pageFlags = vlPageNoForce40;
        // Each part is 48 high, room for three lines of 16, and 100 wide, so the 59 characters
        // break after every ten and need six lines.
        vlRect first{0, 0, 48, 100}, second{0, 120, 48, 220};
        vlSetShapeRect(d->page, &first);
        vlAddRectToShape(d->page, &second);
        vlRect visible{0, 0, 48, 220};
        vlSetShapeRect(d->visible, &visible);
        vlLayoutAll(d.get());
    }
    // Lines of ten characters: 0-10, 10-20 and 20-30 in the first part, 30-40,
    // 40-50 and 50-59 in the second.
    const struct {
        vlPoint at;
        int32_t lineStart, lineEnd;
    } cases[] = {
        {{5, 125}, 30, 40}, {{37, 150}, 50, 59}, {{20, 210}, 40, 50}, {{5, 10}, 0, 10}, {{37, 90}, 20, 30},
        // In the gap: grown by 16 units both parts reach it, and the later one is taken.
        {{20, 110}, 40, 50},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.at.v) + "," + std::to_string(c.at.h));
        vlSelectPoint out{};
        vlUsing<vlDoc> d(doc);
        vlDefaultPointToOffsetProc(d.get(), &c.at, 0, &out);
        // Offset 50 ends one line and begins the next, so these two bounds alone would accept
        // either line; lineBegin decides which one was hit.
        EXPECT_GE(out.offset, c.lineStart);
        EXPECT_LE(out.offset, c.lineEnd);
        EXPECT_EQ(out.lineBegin, c.lineStart);
    }
}

TEST_F(SelectionTest, HitTestingTableOfCases) {
    vlDocRef ref = docWith(kText);
    // Inside a line the nearer edge of a character wins: c covers 20 to 30, so 22 gives 2, and 25,
    // its middle, already gives 3. Right of the first line the offset is 10, which is also the
    // start of the second line, and only vlPointLineEnd tells the two places apart. Points above
    // the text give its start, points below it its end.
    struct Case {
        int32_t v, h, offset;
        bool lineEnd;
    } cases[] = {
        {5, 22, 2, false},   {5, 25, 3, false},   {5, 0, 0, false},     {20, 12, 11, false}, {5, 99, 10, true},
        {-20, 50, 0, false}, {500, 0, 14, true}, {20, 500, 14, true}, {5, -40, 0, false},  {31, 41, 14, true},
    };
    vlUsing<vlDoc> doc(ref);
    for (const Case& c : cases) {
        vlPoint p{c.v, c.h};
        vlSelectPoint out{};
        vlDefaultPointToOffsetProc(doc.get(), &p, 0, &out);
        EXPECT_EQ(out.offset, c.offset) << c.v << "," << c.h;
        EXPECT_EQ((out.flags & vlPointLineEnd) != 0, c.lineEnd) << c.v << "," << c.h;
    }
    // By character boxes: the character left of the point.
    vlPoint p{5, 28};
    vlSelectPoint out{};
    // With 1 the box that holds the point decides: 28 lies in c, so the result is 2, where the
    // nearer edge would give 3.
    vlDefaultPointToOffsetProc(doc.get(), &p, 1, &out);
    EXPECT_EQ(out.offset, 2);
}

TEST_F(SelectionTest, HitTestingAnEmptyLastLine) {
    // The three bytes make two lines, 0..3 and an empty one at 3. A point right of the first line
    // must therefore give 2, since 3 would already show the caret on the second line.
    vlDocRef ref = docWith("ab\r");
    vlUsing<vlDoc> doc(ref);
    vlPoint below{100, 50};
    vlSelectPoint out{};
    vlDefaultPointToOffsetProc(doc.get(), &below, 0, &out);
    EXPECT_EQ(out.offset, 3) << "the empty line after the final paragraph end";
    vlPoint first{5, 90};
    vlDefaultPointToOffsetProc(doc.get(), &first, 0, &out);
    EXPECT_EQ(out.offset, 2) << "never after the paragraph end of its line";
}

TEST_F(SelectionTest, ClickDragAndRelease) {
    vlDocRef doc = docWith(kText);
    click(doc, 5, 65);
    EXPECT_EQ(selection(doc), std::make_pair(7, 7));
    EXPECT_EQ(rangeCount(doc), 0);
    vlDragSelect(doc, vlPoint{5, 65}, vlMouseDown, 0, 0, 1);
    // The drag runs to the left of the anchor: 10 is the left edge of b, offset 1. The second
    // point stays the moving end although it is the smaller one, until the release swaps the two.
    vlDragSelect(doc, vlPoint{5, 10}, vlMouseDrag, 0, 0, 0);
    EXPECT_EQ(point(doc, 1).offset, 1) << "the moving end while dragging";
    vlDragSelect(doc, vlPoint{5, 10}, vlMouseUp, 0, 0, 0);
    EXPECT_EQ(rangeCount(doc), 1);
    EXPECT_EQ(point(doc, 0).offset, 1) << "ordered on release";
    EXPECT_EQ(point(doc, 1).offset, 7);
    EXPECT_GT(gHighlights, 0);
    // Shift-click extends from the anchor.
    click(doc, 5, 20);
    // The plain click left the anchor at 2. This one lands 20 into the second line, offset 12, and
    // moves only the other end.
    click(doc, 20, 20, vlSelExtend);
    EXPECT_EQ(selection(doc), std::make_pair(2, 12));
}

TEST_F(SelectionTest, AddedRangeWithoutMovingIsRemoved) {
    vlDocRef doc = docWith(kText);
    vlSetSelection(doc, 1, 3, 0, vlDrawNone);
    // 85 is the left edge of the blank at offset 9, outside 1..3. The press alone adds an empty
    // second range, and a release at the same place takes it away again.
    vlDragSelect(doc, vlPoint{5, 85}, vlMouseDown, vlSelAddRange, 0, 1);
    EXPECT_EQ(rangeCount(doc), 2);
    vlDragSelect(doc, vlPoint{5, 85}, vlMouseUp, vlSelAddRange, 0, 1);
    EXPECT_EQ(rangeCount(doc), 1);
    EXPECT_EQ(selection(doc), std::make_pair(1, 3));
    // With a drag the second range stays.
    vlDragSelect(doc, vlPoint{5, 65}, vlMouseDown, vlSelAddRange, 0, 1);
    vlDragSelect(doc, vlPoint{5, 85}, vlMouseDrag, vlSelAddRange, 0, 0);
    vlDragSelect(doc, vlPoint{5, 85}, vlMouseUp, vlSelAddRange, 0, 0);
    EXPECT_EQ(rangeCount(doc), 2);
    // The two offsets run from the start of the first range to the end of the last, so 1..3 and
    // 7..9 read as 1..9 although 3..7 is not selected.
    EXPECT_EQ(selection(doc), std::make_pair(1, 9));
    // A null range deletes the selection. Removing "bc" and "gh" must leave "ad ef mnop", so
    // taking out one range may not upset the offsets of the other.
    vlDeleteText(doc, nullptr, vlDrawNone);
    EXPECT_EQ(textOf(doc), "ad ef mnop") << "both ranges deleted";
}

TEST_F(SelectionTest, DoubleClickThenDragExtendsByWords) {
    vlDocRef doc = docWith(kText);
    // 60 falls within f, so the anchor is not a point but the word 5..10, and later drags join
    // whole words to it.
    vlDragSelect(doc, vlPoint{5, 60}, vlMouseDown, vlSelWords, 0, 1);
    EXPECT_EQ(selection(doc), std::make_pair(5, 10)) << "the word with its blank";
    vlDragSelect(doc, vlPoint{5, 12}, vlMouseDrag, vlSelWords, 0, 0);
    EXPECT_EQ(selection(doc), std::make_pair(0, 10)) << "backward: whole words on both sides of the anchor word";
    // The far side is worked out anew on each drag: the word at 22 in the second line is 10..14,
    // so the range becomes 5..14 and the 0..5 of the drag before is given up.
    vlDragSelect(doc, vlPoint{20, 22}, vlMouseDrag, vlSelWords, 0, 0);
    EXPECT_EQ(selection(doc), std::make_pair(5, 14));
    vlDragSelect(doc, vlPoint{20, 22}, vlMouseUp, vlSelWords, 0, 0);
    EXPECT_EQ(selection(doc), std::make_pair(5, 14));
}

TEST_F(SelectionTest, DraggingOutsideTheVisibleAreaAsksToScroll) {
    vlDocRef doc = docWith(kText);
    vlDragSelect(doc, vlPoint{5, 20}, vlMouseDown, 0, 0, 1);
    // The visible area runs from 0 to 200, so -10 and 300 lie above and below it and ask for one
    // step each. The drag to 300 across is outside as well but passes 0 as its last argument, so
    // it adds no third entry.
    vlDragSelect(doc, vlPoint{-10, 20}, vlMouseDrag, 0, 0, 1);
    vlDragSelect(doc, vlPoint{300, 20}, vlMouseDrag, 0, 0, 1);
    vlDragSelect(doc, vlPoint{5, 300}, vlMouseDrag, 0, 0, 0);
    vlDragSelect(doc, vlPoint{5, 300}, vlMouseUp, 0, 0, 0);
    ASSERT_EQ(gScrolls.size(), 2u) << "only drags with the auto-scroll flag";
    EXPECT_EQ(gScrolls[0], std::make_pair(int16_t(0), int16_t(1))) << "above: toward the top";
    EXPECT_EQ(gScrolls[1], std::make_pair(int16_t(0), int16_t(-1)));
}

TEST_F(SelectionTest, HiliteStateAndCaretRect) {
    vlDocRef doc = docWith(kText);
    // Selecting with vlDrawNone does not call the highlight hook, so the count is still 0 when the
    // state changes.
    vlSetSelection(doc, 1, 3, 0, vlDrawNone);
    vlSetHiliteState(doc, 2, 0, true);
    EXPECT_EQ(gHighlights, 1) << "the range is inverted once more";
    vlSetHiliteState(doc, 2, 0, true);
    EXPECT_EQ(gHighlights, 1) << "no change, nothing drawn";
    vlSetHiliteState(doc, 1, 0, true);
    EXPECT_EQ(gHighlights, 2);
    vlRect r{};
    // The rectangle is filled in even when the result is false. Offset 12 is 20 into the second
    // line, and the caret is one unit wide.
    EXPECT_FALSE(vlGetCaretRect(doc, 12, &r)) << "a range is selected";
    EXPECT_EQ(r.top, 16);
    EXPECT_EQ(r.bottom, 32);
    EXPECT_EQ(r.left, 20);
    EXPECT_EQ(r.right, 21);
    vlSetSelection(doc, 2, 2, 0, vlDrawNone);
    EXPECT_TRUE(vlGetCaretRect(doc, -1, &r));
    EXPECT_EQ(r.left, 20);
    EXPECT_EQ(r.top, 0);
}

// --- Typing and editing keys -------------------------------------------------------------------

TEST_F(SelectionTest, SmartQuotes) {
    // What stands before the caret decides the form: nothing, a blank or a paragraph end gives the
    // opening quote, a letter the closing one. 0x91 to 0x94 are the curly quotes of Windows code
    // page 1252.
    struct Case {
        const char* text;
        const char* typed;
        uint8_t expect;
    } cases[] = {{"", "'", 0x91}, {"a", "'", 0x92}, {"a ", "'", 0x91}, {"", "\"", 0x93}, {"x", "\"", 0x94},
                 {"a\r", "\"", 0x93}};
    for (const Case& c : cases) {
        vlDocRef doc = docWith(c.text);
        {
            vlUsing<vlDoc> d(doc);
            d->attributes |= vlAttrSmartTyping;
        }
        // 99 is clamped to the end of the text, so the same call serves texts of different
        // lengths.
        vlSetSelection(doc, 99, 99, 0, vlDrawNone);
        type(doc, c.typed);
        std::string text = textOf(doc);
        ASSERT_EQ(text.size(), std::strlen(c.text) + 1) << c.text;
        EXPECT_EQ(uint8_t(text.back()), c.expect) << "'" << c.text << "' then " << c.typed;
        dispose(doc);
    }
    vlDocRef plain = docWith("a");
    vlSetSelection(plain, 1, 1, 0, vlDrawNone);
    type(plain, "'");
    EXPECT_EQ(textOf(plain), "a'") << "no smart typing: the straight quote";
}

TEST_F(SelectionTest, DeletionKeys) {
    vlDocRef doc = docWith("abcdef");
    vlSetSelection(doc, 0, 0, 0, vlDrawNone);
    // Cleared after the selection is set, so the last verb below can only come from the key.
    gCaretVerbs.clear();
    key(doc, keys().backspace);
    EXPECT_EQ(textOf(doc), "abcdef");
    ASSERT_FALSE(gCaretVerbs.empty());
    EXPECT_EQ(gCaretVerbs.back(), 8) << "only the caret refreshed";
    vlSetSelection(doc, 6, 6, 0, vlDrawNone);
    key(doc, keys().forwardDelete);
    EXPECT_EQ(textOf(doc), "abcdef");
    key(doc, keys().backspace);
    EXPECT_EQ(textOf(doc), "abcde");
    vlSetSelection(doc, 1, 1, 0, vlDrawNone);
    key(doc, keys().forwardDelete);
    EXPECT_EQ(textOf(doc), "acde");
    EXPECT_EQ(selection(doc), std::make_pair(1, 1));
    // The text is "acde" by now, so the range holds "cd", and one key press takes it without an
    // extra character before it.
    vlSetSelection(doc, 1, 3, 0, vlDrawNone);
    key(doc, keys().backspace);
    EXPECT_EQ(textOf(doc), "ae") << "the range only";
    EXPECT_EQ(selection(doc), std::make_pair(1, 1));
}

TEST_F(SelectionTest, DeletionKeysTakeWholeCharactersAndSpareHiddenText) {
    vlDocRef doc = docWith("abcdefgh");
    changeStyle(doc, 2, 6, [](vlStyleInfo* v, vlStyleInfo* m) {
        v->unitCount = 1;
        m->unitCount = -1;
    });
    // 6 is the end of the two-byte character 4..6. After it has gone, forward delete meets g,
    // which lies outside the changed style and is a single byte.
    vlSetSelection(doc, 6, 6, 0, vlDrawNone);
    key(doc, keys().backspace);
    EXPECT_EQ(textOf(doc), "abcdgh") << "both bytes of the character";
    key(doc, keys().forwardDelete);
    EXPECT_EQ(textOf(doc), "abcdh");
    vlDocRef hidden = docWith("abcdef");
    changeStyle(hidden, 2, 3, [](vlStyleInfo* v, vlStyleInfo* m) {
        v->attr[vlWordHidden] = -1;
        m->attr[vlWordHidden] = -1;
    });
    {
        vlUsing<vlDoc> d(hidden);
        d->attributes |= vlAttrSkipHidden;
    }
    // The caret stands just after c, the one hidden character. The key neither deletes it nor goes
    // on to b.
    vlSetSelection(hidden, 3, 3, 0, vlDrawNone);
    key(hidden, keys().backspace);
    EXPECT_EQ(textOf(hidden), "abcdef") << "hidden text is not deleted";
}

TEST_F(SelectionTest, ArrowKeys) {
    vlDocRef doc = docWith(kText);
    // A plain arrow on a range steps on from the end it points to: 3..6 gives 2 with left and 7
    // with right. Up and down keep the distance from the left edge, 20 here, so 2 and 12 lead to
    // each other, and up on the first line changes nothing. Word steps stop at a word's start, so
    // 1 going right and 7 going left both reach 5.
    struct Case {
        int32_t begin, end;
        uint16_t key;
        uint16_t modifiers;
        int32_t lo, hi;
    } cases[] = {
        {3, 3, keys().left, 0, 2, 2},
        {3, 6, keys().left, 0, 2, 2},
        {3, 6, keys().right, 0, 7, 7},
        {0, 0, keys().left, 0, 0, 0},
        {14, 14, keys().right, 0, 14, 14},
        {0, 4, keys().left, 0, 0, 0},
        {3, 3, keys().right, vlSelExtend, 3, 4},
        {3, 3, keys().left, vlSelExtend, 2, 3},
        {1, 1, keys().right, vlSelWordSteps, 5, 5},
        {7, 7, keys().left, vlSelWordSteps, 5, 5},
        {12, 12, keys().up, 0, 2, 2},
        {2, 2, keys().down, 0, 12, 12},
        {2, 2, keys().up, 0, 2, 2},
        {2, 2, keys().down, vlSelExtend, 2, 12},
    };
    for (const Case& c : cases) {
        vlSetSelection(doc, c.begin, c.end, 0, vlDrawNone);
        key(doc, c.key, c.modifiers);
        EXPECT_EQ(selection(doc), std::make_pair(c.lo, c.hi))
            << c.begin << ".." << c.end << " key " << c.key << " modifiers " << c.modifiers;
    }
    EXPECT_EQ(textOf(doc), kText) << "keys change no text";
    // Extending twice keeps the anchor.
    vlSetSelection(doc, 5, 5, 0, vlDrawNone);
    key(doc, keys().right, vlSelExtend);
    key(doc, keys().right, vlSelExtend);
    EXPECT_EQ(selection(doc), std::make_pair(5, 7));
    // Three steps left take the moving end from 7 through 6 and 5 to 4. It passes the anchor,
    // which stays at 5 and becomes the upper end.
    key(doc, keys().left, vlSelExtend);
    key(doc, keys().left, vlSelExtend);
    key(doc, keys().left, vlSelExtend);
    EXPECT_EQ(selection(doc), std::make_pair(4, 5));
}

TEST_F(SelectionTest, TypingReplacesTheSelectionAndMovesTheCaret) {
    vlDocRef doc = docWith(kText);
    vlSetSelection(doc, 5, 9, 0, vlDrawNone);
    // The \r is inserted as text. Four bytes replace "efgh", so the caret ends up at 5 + 4 = 9,
    // behind Z.
    type(doc, "XY\rZ");
    EXPECT_EQ(textOf(doc), "abcd XY\rZ mnop");
    EXPECT_EQ(selection(doc), std::make_pair(9, 9));
    // Handled in order within one call: a is typed and removed, bc is typed, the caret steps back
    // before c, and d goes in there, which gives "bdc".
    std::string keysAndText = "a";
    keysAndText += char(keys().backspace);
    keysAndText += "bc";
    keysAndText += char(keys().left);
    keysAndText += "d";
    type(doc, keysAndText);
    EXPECT_EQ(textOf(doc), "abcd XY\rZbdc mnop");
}

TEST_F(SelectionTest, StepOffsets) {
    vlDocRef ref = docWith(std::string("ab") + char(31) + "cd");
    vlUsing<vlDoc> doc(ref);
    EXPECT_EQ(vlStepOffset(doc.get(), 2, 1), 3) << "a soft hyphen is stepped over going forward";
    EXPECT_EQ(vlStepOffset(doc.get(), 2, -1), 1) << "and backward";
    EXPECT_EQ(vlStepOffset(doc.get(), -5, -1), 0);
    EXPECT_EQ(vlStepOffset(doc.get(), 99, 1), 5);
}

TEST_F(SelectionTest, ArrowKeysAtTheTextsEdgesDependOnTheAnchor) {
    vlDocRef doc = docWith(kText);
    // The range is made with keys from the caret, so the caret is its anchor. Starting at 0 with 4
    // and at 4 with -4 both select 0..4, yet shift+left shortens the first to 0..3 and leaves the
    // second alone, because its moving end is already at 0.
    struct Case {
        const char* name;
        int32_t caret;     // where the selection starts
        int32_t extendBy;  // shift+arrow presses that make the range (negative: left)
        uint16_t key;
        uint16_t modifiers;
        int32_t lo, hi;
    } cases[] = {
        {"shift+left at 0, anchor 0: the far end moves", 0, 4, keys().left, vlSelExtend, 0, 3},
        {"shift+left at 0, anchor elsewhere: nothing", 4, -4, keys().left, vlSelExtend, 0, 4},
        {"left at 0 with a range collapses to 0", 4, -4, keys().left, 0, 0, 0},
        {"right at the end with a range collapses to the end", 10, 4, keys().right, 0, 14, 14},
        {"shift+right with the moving end at the end: nothing", 10, 4, keys().right, vlSelExtend, 10, 14},
        {"shift+right, anchor at the end: the near end moves", 14, -4, keys().right, vlSelExtend, 11, 14},
        {"shift+down then shift+up comes back", 2, 0, keys().down, vlSelExtend, 2, 12},
    };
    for (const Case& c : cases) {
        vlSetSelection(doc, c.caret, c.caret, 0, vlDrawNone);
        for (int32_t i = 0; i < std::abs(c.extendBy); ++i)
            key(doc, c.extendBy > 0 ? keys().right : keys().left, vlSelExtend);
        key(doc, c.key, c.modifiers);
        EXPECT_EQ(selection(doc), std::make_pair(c.lo, c.hi)) << c.name;
    }
    // Goes on from the range the last case left, 2..12 with its anchor at 2, so that case has to
    // stay last in the table.
    key(doc, keys().up, vlSelExtend);
    EXPECT_EQ(selection(doc), std::make_pair(2, 2)) << "back to the anchor";
    EXPECT_EQ(textOf(doc), kText);
}

}  // namespace
