/*
 * Checks scrolling of a laid-out text: how far it may go, what the caller is told, and which
 * pixels are moved, erased or drawn again. The tests start from tenLineView, whose 16-unit lines
 * of five characters let scroll positions, text offsets and window rows be worked out from each
 * other. Positive amounts move toward the top of the text, negative ones toward its end. Drawing
 * tests show the view, scroll it, and then look at the window's pixels or at what hooks stored in
 * global counters and lists, which must be reset before the scroll being measured.
 */
#include "richtext/display/vlScroll.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/draw/QWdrawContext.h"
#include "platform/draw/QWdrawObjects.h"
#include "platform/draw/QWdrawWindow.h"
#include "richtext/core/vlSubref.h"
#include "richtext/core/vlText.h"
#include "richtext/display/vlBlockLayout.h"
#include "richtext/display/vlCaretMoves.h"
#include "richtext/display/vlDisplay.h"
#include "richtext/display/vlRegion.h"
#include "richtext/display/vlSelection.h"
#include "richtext/display/vlShape.h"
#include "vlEngineFixture.h"

namespace {

int gNotified = 0;
void countNotify(vlDoc*, int32_t, int32_t, vlDrawMode) { ++gNotified; }

// 40 lines of 16 units and the empty line after the last paragraph end, in
// a visible area 100 wide and 160 high (ten lines).
class ScrollTest : public TestFaceEngineTest {
public:
    // Text, face and shapes are set before vlLayoutAll, which works from them. Line n, counted
    // from 0, starts at offset 5n and at height 16n, so the 41 lines end at 656. Rectangles are
    // given as top, left, bottom, right. The notify counter is cleared last, so a test counts only
    // its own moves.
    vlDocRef tenLineView(qwdraw::WindowSurface* window = nullptr) {
        std::string text;
        for (int i = 0; i < 40; ++i) text += "line\r";
        vlDocRef doc = window ? vlNewDoc(&g, window, nullptr, nullptr, nullptr, 0) : newDoc();
        if (window) docs.push_back(doc);
        insert(doc, text);
        setFace(doc, 0, int32_t(text.size()), kTestFace);
        vlUsing<vlDoc> d(doc);
        vlRect column{0, 0, vlUnlimited, 100};
        vlSetShapeRect(d->page, &column);
        vlRect visible{0, 0, 160, 100};
        vlSetShapeRect(d->visible, &visible);
        vlRect none{0, 0, 0, 0};
        vlSetShapeRect(d->exclusion, &none);
        vlSetHook<vlGhScrollNotify>(d.get(), countNotify);
        vlLayoutAll(d.get());
        gNotified = 0;
        return doc;
    }
    int32_t scrollV(vlDocRef ref) {
        vlUsing<vlDoc> doc(ref);
        return doc->scroll.v;
    }
    void select(vlDocRef doc, int32_t begin, int32_t end) {
        vlSetHiliteState(doc, 1, 1, false);
        vlSetSelection(doc, begin, end, 0, vlDrawNone);
    }
    void setFaceOf(vlDocRef doc, int32_t begin, int32_t end) { setFace(doc, begin, end, kTestFace); }
    // Writes the position directly, with no limit, drawing or notification, so a test can start
    // anywhere, even between two lines.
    void setScroll(vlDocRef ref, int32_t v) {
        vlUsing<vlDoc> doc(ref);
        doc->scroll.v = v;
    }
};

TEST_F(ScrollTest, LimitsAndSteps) {
    vlDocRef doc = tenLineView();
    int32_t limitH = -1, limitV = -1;
    {
        vlUsing<vlDoc> d(doc);
        vlGetScrollLimits(d.get(), &limitH, &limitV);
    }
    // The lines are 656 units high and the view shows 160 of them, which leaves 496.
    EXPECT_EQ(limitV, 41 * 16 - 160);
    EXPECT_EQ(limitH, 0);
    struct Case {
        int32_t from;
        int16_t verb;
        int32_t to;
    } cases[] = {
        {0, -vlScrollLine, 16},   {16, vlScrollLine, 0},     {8, vlScrollLine, 0},   {8, -vlScrollLine, 16},
        {0, vlScrollLine, 0},     {0, -vlScrollPage, 160},   {40, vlScrollToStart, 0}, {0, vlScrollToEnd, 496},
        {496, -vlScrollLine, 496}, {100, -vlScrollPage, 256},
    };
    // Steps settle on line boundaries: from 8 a line forward gives 16, not 24, and a line back
    // gives 0. A page forward from 100 would reach 260 and settles on 256. At 496 a line forward
    // changes nothing, as no room is left.
    for (const Case& c : cases) {
        setScroll(doc, c.from);
        vlScrollBy(doc, 0, c.verb, vlDrawNone);
        EXPECT_EQ(scrollV(doc), c.to) << c.from << " verb " << c.verb;
    }
}

TEST_F(ScrollTest, AmountsAreLimitedToTheRoomLeft) {
    vlDocRef doc = tenLineView();
    vlUsing<vlDoc> d(doc);
    int32_t h = 0, v = -10000;
    // The amounts go in by pointer and come back as what was really moved, so h and v are set
    // again before a call that needs other values.
    vlScrollByAmount(d.get(), &h, &v, false, false, true, vlDrawNone);
    EXPECT_EQ(v, -496) << "the smaller amount is reported";
    EXPECT_EQ(d->scroll.v, 496);
    EXPECT_EQ(d->previousScroll.v, 0);
    EXPECT_EQ(gNotified, 2) << "told before and after the move";
    v = 50;
    vlScrollByAmount(d.get(), &h, &v, false, false, true, vlDrawOffscreen);
    EXPECT_EQ(d->scroll.v, 446);
    EXPECT_EQ(gNotified, 4);
    v = 0;
    h = 10;
    vlScrollByAmount(d.get(), &h, &v, false, false, true, vlDrawOffscreen);
    EXPECT_EQ(h, 0) << "no room to the side";
    // The mask clears the low five bits, so moves are multiples of 32 and a request for 5 becomes
    // 32.
    d->scrollMaskV = ~int32_t(31);
    v = 5;
    vlScrollByAmount(d.get(), &h, &v, false, false, true, vlDrawNone);
    EXPECT_EQ(v, 32) << "rounded up to the granularity";
}

TEST_F(ScrollTest, DraggingBelowTheVisibleAreaScrollsByALine) {
    vlDocRef doc = tenLineView();
    vlDragSelect(doc, vlPoint{5, 5}, vlMouseDown, 0, 0, 1);
    // Points are given vertical first: 170 is 10 units below the 160-unit view, and the -5 used
    // next is above it. Each of these drags moves the text by one line of 16 units.
    vlDragSelect(doc, vlPoint{170, 5}, vlMouseDrag, 0, 0, 1);
    EXPECT_EQ(scrollV(doc), 16);
    vlDragSelect(doc, vlPoint{-5, 5}, vlMouseDrag, 0, 0, 1);
    EXPECT_EQ(scrollV(doc), 0);
    vlDragSelect(doc, vlPoint{-5, 5}, vlMouseUp, 0, 0, 1);
    setScroll(doc, 496);
    // The drags above have notified, so the counter is cleared again. From 496 there is no room
    // below, and a scroll that moves nothing must not notify.
    gNotified = 0;
    vlDragSelect(doc, vlPoint{5, 5}, vlMouseDown, 0, 0, 1);
    vlDragSelect(doc, vlPoint{170, 5}, vlMouseDrag, 0, 0, 1);
    vlDragSelect(doc, vlPoint{170, 5}, vlMouseUp, 0, 0, 1);
    EXPECT_EQ(scrollV(doc), 496) << "at the end nothing scrolls";
    EXPECT_EQ(gNotified, 0);
}

TEST_F(ScrollTest, WithAttribute0x10TheDrawingOffsetStaysAndTheDraggedPointMoves) {
    vlDocRef doc = tenLineView();
    {
        vlUsing<vlDoc> d(doc);
        // The position has to differ from 0 for the reset by vlSetDocAttributes to be seen.
        d->scroll.v = 48;
    }
    vlSetDocAttributes(doc, vlGetDocAttributes(doc) | vlAttrResetScroll);
    vlUsing<vlDoc> d(doc);
    EXPECT_EQ(d->scroll.v, 0) << "setting the attribute resets the scroll position";
    gNotified = 0;
    int32_t h = 0, v = -32;
    // The position still becomes 32, but the drawing offset, the window position and the caret
    // stay as they were at 0. The caret at offset 5, the start of the second line, therefore keeps
    // its top at 16.
    vlScrollByAmount(d.get(), &h, &v, false, false, true, vlDrawOffscreen);
    EXPECT_EQ(d->scroll.v, 32);
    EXPECT_EQ(vlDrawScroll(d.get()).v, 0) << "the host moves its view; drawing keeps its offset";
    EXPECT_EQ(vlWindowPosition(d.get()).v, d->device.originV);
    EXPECT_EQ(gNotified, 0) << "no pixels moved";
    vlRect caret{};
    vlGetCaretRect(doc, 5, &caret);
    EXPECT_EQ(caret.top, 16) << "the second line where it is drawn";
    // The auto-scroll hook moves the dragged point by the scroll change.
    vlPoint point{170, 5};
    // The scroll goes from 32 to 48 while drawing keeps its offset, so the 16 units are added to
    // the point instead: 170 becomes 186.
    vlDefaultAutoScrollProc(d.get(), 0, -vlScrollLine, &point, vlDrawNone);
    EXPECT_EQ(d->scroll.v, 48);
    EXPECT_EQ(point.v, 186);
    // Without the attribute drawing follows the scroll position again.
    d->attributes &= ~uint32_t(vlAttrResetScroll);
    // Clearing the flag directly leaves the position at 48, unlike setting it through
    // vlSetDocAttributes. The caret's top becomes 16 - 48 = -32, above the view.
    EXPECT_EQ(vlDrawScroll(d.get()).v, 48);
    vlGetCaretRect(doc, 5, &caret);
    EXPECT_EQ(caret.top, 16 - 48);
}

TEST_F(ScrollTest, WithInformationFlag0x400TheCaretKeepsItsPlaceInTheWindow) {
    qwdraw::WindowSurface window(100, 160);
    qwdraw::setFocusWindow(&window);
    struct Case {
        const char* name;
        bool keepPlace;
        int32_t amount;
        int32_t offset;  // the insertion offset after the scroll
    };
    // Scrolling two lines on with the flag set moves the insertion point by two lines of five
    // characters, from 15 to 25; one line back gives 20. Without the flag it stays at 15.
    const Case cases[] = {
        {"kept in place", true, -32, 25},
        {"kept in place, back up", true, 16, 20},
        {"left in the text", false, -32, 15},
    };
    for (const Case& c : cases) {
        vlDocRef doc = tenLineView(&window);
        vlSetHiliteState(doc, 1, 1, true);
        vlSetSelection(doc, 15, 15, 0, vlDrawTyping);  // the fourth line
        {
            vlUsing<vlDoc> d(doc);
            if (c.keepPlace) d->info.pageFlags |= vlPageCaretScroll;
            int32_t h = 0, v = -32;
            vlScrollByAmount(d.get(), &h, &v, false, false, true, vlDrawTyping);
            // The cases all scroll by -32 first; the amount adds a second scroll only when it is
            // positive.
            if (c.amount > 0) {
                v = c.amount;
                vlScrollByAmount(d.get(), &h, &v, false, false, true, vlDrawTyping);
            }
        }
        int32_t lo = -1, hi = -1;
        vlGetSelection(doc, &lo, &hi);
        EXPECT_EQ(lo, c.offset) << c.name;
        EXPECT_EQ(hi, c.offset) << c.name;
        dispose(doc);
    }
    // Focus and caret are global while the window is local to this test, so both are given up
    // before it goes away.
    qwdraw::destroyCaret();
    qwdraw::setFocusWindow(nullptr);
}

int gDecorated = 0;
void countDecor(vlDoc*, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, int32_t) { ++gDecorated; }

// True when a pixel of the rows [top, bottom) has the colour (or, with
// other, a colour other than it).
bool rowsHold(const qwdraw::WindowSurface& window, int top, int bottom, qwdraw::ColorRef color, bool other = false) {
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < 100; ++x)
            if ((window.pixel(x, y) != color) == other) return true;
    return false;
}

std::vector<vlRect> gErased;

TEST_F(ScrollTest, AScrollDrawsThePagesDecorationsAndWithMode5ErasesBelowTheText) {
    qwdraw::WindowSurface window(100, 160);
    vlDocRef doc = tenLineView(&window);
    {
        vlUsing<vlDoc> d(doc);
        vlSetHook<vlGhPageBackground>(d.get(), countDecor);
        vlSetHook<vlGhErase>(d.get(), +[](vlDoc*, int32_t, const vlRect* r, const vlScaleRecord*, const vlPoint*,
                                          int16_t verb, intptr_t) {
            if (verb == 0) gErased.push_back(*r);
        });
        // A page area that goes on below the text, room to scroll past the
        // text's end.
        vlRect page{0, 0, 1000, 100};
        // The text ends at 656 and the page at 1000, which leaves an area below the text that can
        // be erased on its own.
        vlSetShapeRect(d->page, &page);
        d->info.pageFlags |= vlPageNoForce40;
        d->extraRoomV = 64;
        vlLayoutAll(d.get());
    }
    vlDisplay(doc, nullptr, nullptr, nullptr, nullptr, vlDrawOffscreen);
    const int32_t textEnd = 41 * 16;
    // Wants the whole rectangle from 656 to 1000. The view never gets near it in these scrolls, so
    // the erase is checked as a hook call, not by pixels.
    auto erasedBelowText = [&] {
        for (const vlRect& r : gErased)
            if (r.top == textEnd && r.bottom == 1000) return true;
        return false;
    };
    struct Case {
        const char* name;
        vlDrawMode drawMode;
        bool decorated, erasedBelow;
    };
    const Case cases[] = {{"draw mode 0", vlDrawNone, false, false},
                          {"draw mode 1", vlDrawTyping, true, false},
                          {"draw mode 5", vlDrawOffscreen, true, true},
                          {"draw mode 1 again", vlDrawTyping, true, false}};
    // The cases share one document and scroll it on from 0 to 64, so their order matters: mode 1
    // after mode 5 shows that the erase below the text does not carry over to the next scroll.
    for (const Case& c : cases) {
        gDecorated = 0;
        gErased.clear();
        vlUsing<vlDoc> d(doc);
        int32_t h = 0, v = -16;
        vlScrollByAmount(d.get(), &h, &v, false, false, true, c.drawMode);
        EXPECT_EQ(v, -16) << c.name;
        EXPECT_EQ(gDecorated > 0, c.decorated) << c.name;
        EXPECT_EQ(erasedBelowText(), c.erasedBelow) << c.name;
        EXPECT_FALSE(d->docFlags & vlDocEraseBelow) << c.name;
    }
}

TEST_F(ScrollTest, AScrollWhileANestedTextIsEditedDrawsTheMainTextAboveIt) {
    qwdraw::WindowSurface window(100, 160);
    vlDocRef doc = tenLineView(&window);
    // A nested text on the 31st line.
    vlMemRef sub = addNestedText(doc, 150, "in");
    {
        vlUsing<vlDoc> d(doc);
        vlInvalidateRange(d.get(), 0, d->textSize);
        vlLayoutAll(d.get());
        d->scroll = vlPoint{400, 0};
    }
    vlDisplay(doc, nullptr, nullptr, nullptr, nullptr, vlDrawOffscreen);
    {
        vlUsing<vlDoc> d(doc);
        // The scroll starts with the nested text as the current one. It has to draw lines of the
        // main text all the same and leave the nested text current afterwards.
        vlEnterSubref(d.get(), sub);
        int32_t h = 0, v = 64;
        vlScrollByAmount(d.get(), &h, &v, false, false, true, vlDrawTyping);
        EXPECT_EQ(d->scroll.v, 336);
        EXPECT_EQ(d->currentSubref, sub) << "still inside the nested text";
    }
    // Lines 21 to 24 came into view at the top, above the nested text.
    const qwdraw::ColorRef white = qwdraw::rgb(255, 255, 255);
    for (int line = 0; line < 4; ++line)
        EXPECT_TRUE(rowsHold(window, line * 16, line * 16 + 16, white, true)) << "line " << line << " is drawn";
}


// How the page area of a scrolled view is laid out.
enum class Pages { Column, Repeating, TwoParts, Wide };

// A 40-line view on the window, its page area laid out as asked, with a
// nested text on the 11th line when asked (the nested text, or null), scrolled
// to (v, h).
vlMemRef scrolledView(ScrollTest& t, vlDocRef doc, Pages pages, bool nested, int32_t v, int32_t h = 0) {
    vlMemRef sub = nullptr;
    // The order matters. The mark goes into the main text at offset 52, the third character of the
    // 11th line. The two letters are inserted and given their face while the nested text is
    // entered, so offsets 0 to 2 mean its own characters. Only after vlLeaveSubref does 52 mean
    // the main text again, and the entry is then added to the block that holds the mark, at a
    // place counted from that block's begin.
    if (nested) {
        vlUsing<vlDoc> d(doc);
        const uint8_t mark = vlNestedMark;
        vlInsertData(d.get(), &mark, 1, 52);
        sub = vlNewSubref(d.get(), nullptr);
        vlEnterSubref(d.get(), sub);
        vlInsertData(d.get(), reinterpret_cast<const uint8_t*>("in"), 2, 0);
    }
    if (nested) t.setFaceOf(doc, 0, 2);
    vlUsing<vlDoc> d(doc);
    if (nested) {
        vlLeaveSubref(d.get());
        int32_t index = vlFindBlockIndex(d.get(), 52);
        vlUsing<vlTextBlock> blocks(d->blocks);
        vlInsertSubrefEntries(&blocks[index], 52 - blocks[index].begin, {sub});
    }
    if (pages == Pages::Repeating) {
        // Pages of six lines, 16 apart, with a surround colour and a border.
        vlRect page{0, 4, 96, 96};
        // A page is 96 units high, and with the gap of 16 the next one starts 112 below it.
        vlSetShapeRect(d->page, &page);
        d->info.pageFlags |= vlPageRepeatDown | vlPageNoForce40;
        d->info.repeatGap = vlPoint{16, 0};
        d->info.surroundColor = int32_t(qwdraw::rgb(200, 220, 240));
        d->info.pageBorder = 0x01010101;
    } else if (pages == Pages::TwoParts) {
        // The parts are 32 units apart and the second is 10 units narrower on each side, so a gap
        // and changed margins come into view.
        vlRect first{0, 0, 200, 100}, second{232, 10, vlUnlimited, 90};
        vlSetShapeRect(d->page, &first);
        vlAddRectToShape(d->page, &second);
    } else if (pages == Pages::Wide) {
        // At 300 units against a view of 100, the page leaves room for sideways scrolls.
        vlRect page{0, 0, vlUnlimited, 300};
        vlSetShapeRect(d->page, &page);
    }
    vlInvalidateRange(d.get(), 0, d->textSize);
    vlLayoutAll(d.get());
    // Set directly and after the layout, so nothing is drawn yet: the caller first enters the
    // nested text and selects, then displays.
    d->scroll = vlPoint{v, h};
    return sub;
}

// The pixels are stored row by row, 100 to a row, which is why firstDifferentRow divides an index
// by 100.
std::vector<qwdraw::ColorRef> pixelsOf(const qwdraw::WindowSurface& window) {
    std::vector<qwdraw::ColorRef> out;
    for (int y = 0; y < 160; ++y)
        for (int x = 0; x < 100; ++x) out.push_back(window.pixel(x, y));
    return out;
}

// The first row where two pictures differ, -1 when they are equal.
int firstDifferentRow(const std::vector<qwdraw::ColorRef>& a, const std::vector<qwdraw::ColorRef>& b) {
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (a[i] != b[i]) return int(i / 100);
    return a.size() == b.size() ? -1 : 0;
}

// Two views of the same text must end up with equal pixels: one drawn at the start position and
// then scrolled, the other built anew and drawn where the first one ended. A strip moved wrongly,
// left over or not drawn shows up as a differing row.
TEST_F(ScrollTest, AScrolledViewShowsWhatAFreshDrawingAtThatPositionShows) {
    struct Case {
        const char* name;
        Pages pages;
        bool nested;
        int32_t amount;  // positive: toward the top
        vlDrawMode drawMode;
        bool range = false;  // lines 12 to 26 selected, or the nested text's "in"
        int32_t from = 200;
        int32_t amountH = 0, fromH = 0;  // positive: toward the left edge
    };
    // The usual start of 200 leaves a page of room either way in the plain column: 40 and 360 both
    // lie within 0 to 496. The nested text's line starts at 160, so from 8 it is cut by the bottom
    // edge at row 152, and going from 176 to 160 brings it in at the top. The last case moves from
    // (200, 12) to (216, 4).
    const Case cases[] = {
        {"line down", Pages::Column, false, -16, vlDrawTyping},
        {"line up", Pages::Column, false, 16, vlDrawTyping},
        {"page down", Pages::Column, false, -160, vlDrawTyping},
        {"page up", Pages::Column, false, 160, vlDrawTyping},
        {"part of a line down, mode 5", Pages::Column, false, -7, vlDrawOffscreen},
        {"line down, nested text entered", Pages::Column, true, -16, vlDrawTyping},
        {"line up, nested text entered", Pages::Column, true, 16, vlDrawOffscreen},
        {"page up, nested text entered", Pages::Column, true, 160, vlDrawTyping},
        {"line down, repeating pages", Pages::Repeating, false, -16, vlDrawTyping},
        {"line up, repeating pages", Pages::Repeating, false, 16, vlDrawTyping},
        {"page down, repeating pages, mode 5", Pages::Repeating, false, -160, vlDrawOffscreen},
        {"three lines up, repeating pages, mode 5", Pages::Repeating, false, 48, vlDrawOffscreen},
        {"line down, two page parts", Pages::TwoParts, false, -16, vlDrawTyping},
        {"line up, two page parts, mode 5", Pages::TwoParts, false, 16, vlDrawOffscreen},
        {"page down, two page parts", Pages::TwoParts, false, -160, vlDrawOffscreen},
        {"line down, a range selected", Pages::Column, false, -16, vlDrawTyping, true},
        {"line up, a range selected, mode 5", Pages::Column, false, 16, vlDrawOffscreen, true},
        {"page down, a range selected, mode 5", Pages::Column, false, -160, vlDrawOffscreen, true},
        {"part of a line down, a range selected in the nested text", Pages::Column, true, -7, vlDrawTyping, true, 8},
        {"line up, a range selected in the nested text, mode 5", Pages::Column, true, 16, vlDrawOffscreen, true, 176},
        {"line up, a range selected in the nested text", Pages::Column, true, 16, vlDrawTyping, true, 176},
        {"up and to the left, wide page", Pages::Wide, false, 16, vlDrawTyping, false, 200, 16, 16},
        {"down and to the left, wide page, a range selected, mode 5", Pages::Wide, false, -16, vlDrawOffscreen, true, 200, 8,
         12},
    };
    for (const Case& c : cases) {
        qwdraw::WindowSurface scrolled(100, 160), fresh(100, 160);
        vlDocRef a = tenLineView(&scrolled);
        // The nested text entered and the range selected, as the view was
        // left before the scroll or drawing.
        auto prepare = [&](vlDocRef doc, vlMemRef sub) {
            if (sub) {
                vlUsing<vlDoc> d(doc);
                vlEnterSubref(d.get(), sub);
            }
            if (c.range) select(doc, sub ? 0 : 61, sub ? 2 : 131);
        };
        vlMemRef sub = scrolledView(*this, a, c.pages, c.nested, c.from, c.fromH);
        prepare(a, sub);
        vlDisplay(a, nullptr, nullptr, nullptr, nullptr, vlDrawOffscreen);
        int32_t to = 0, toH = 0;
        {
            vlUsing<vlDoc> d(a);
            int32_t h = c.amountH, v = c.amount;
            vlScrollByAmount(d.get(), &h, &v, false, false, true, c.drawMode);
            // An amount cut short by the limits would test another move than the case names, so
            // the test stops here.
            ASSERT_EQ(v, c.amount) << c.name;
            ASSERT_EQ(h, c.amountH) << c.name;
            to = d->scroll.v;
            toH = d->scroll.h;
            EXPECT_EQ(d->currentSubref != nullptr, c.nested) << c.name;
        }
        vlDocRef b = tenLineView(&fresh);
        // Uses the position the first view really reached, with the same nested text and
        // selection, so that a difference can only come from the scroll.
        prepare(b, scrolledView(*this, b, c.pages, c.nested, to, toH));
        vlDisplay(b, nullptr, nullptr, nullptr, nullptr, vlDrawOffscreen);
        EXPECT_EQ(firstDifferentRow(pixelsOf(scrolled), pixelsOf(fresh)), -1) << c.name;
        dispose(a);
        dispose(b);
    }
}

std::vector<int32_t> gDrawnLines;
bool gErasedBeforeLines = false;
void recordLine(vlDoc*, vlStyleWalk*, int32_t blockOffset, int32_t start, int32_t, vlDrawState*, int32_t, intptr_t) {
    gDrawnLines.push_back((blockOffset + start) / 5);
}
// Depends on recordLine being installed too and on gDrawnLines being cleared beforehand: an empty
// list is what shows that the erase came before the lines.
void recordErase(vlDoc*, int32_t, const vlRect*, const vlScaleRecord*, const vlPoint*, int16_t verb, intptr_t) {
    if (verb == 2 && gDrawnLines.empty()) gErasedBeforeLines = true;
}

TEST_F(ScrollTest, AOneLineScrollDrawsOnlyTheLinesOfTheUncoveredStrip) {
    // Lines are drawn from 24 units above what they must cover (ascenders
    // of the line below reach that far), so the uncovered line brings the
    // two above it.
    struct Case {
        const char* name;
        int32_t amount;
        vlDrawMode drawMode;
        std::vector<int32_t> lines;
        bool pagesErasedFirst;  // drawing that does not erase gets the pages' areas erased first
    };
    const Case cases[] = {
        {"down", -16, vlDrawTyping, {8, 9, 10}, true},
        {"down, mode 5", -16, vlDrawOffscreen, {8, 9, 10}, false},
        {"up", 16, vlDrawTyping, {7, 8, 9}, true},
    };
    for (const Case& c : cases) {
        qwdraw::WindowSurface window(100, 160);
        vlDocRef doc = tenLineView(&window);
        setScroll(doc, c.amount > 0 ? 160 : 0);
        vlDisplay(doc, nullptr, nullptr, nullptr, nullptr, vlDrawOffscreen);
        vlUsing<vlDoc> d(doc);
        // The hooks are set after the first vlDisplay, whose full drawing would otherwise be
        // recorded as well.
        vlSetHook<vlGhSpecialMarks>(d.get(), recordLine);
        vlSetHook<vlGhErase>(d.get(), recordErase);
        gDrawnLines.clear();
        gErasedBeforeLines = false;
        int32_t h = 0, v = c.amount;
        vlScrollByAmount(d.get(), &h, &v, false, false, true, c.drawMode);
        EXPECT_EQ(gDrawnLines, c.lines) << c.name;
        EXPECT_EQ(gErasedBeforeLines, c.pagesErasedFirst) << c.name;
        vlSetHook<vlGhSpecialMarks>(d.get(), nullptr);
    }
}


TEST_F(ScrollTest, LinesAboveTheStripDrawnOffscreenNeverReachTheWindow) {
    // In mode 5 the two lines above an uncovered strip are still drawn (their
    // hooks run, as above) but their bands show nothing outside the visible
    // bounds, even for a document that never clips.
    for (bool neverClip : {false, true}) {
        qwdraw::WindowSurface window(100, 160);
        vlDocRef doc = tenLineView(&window);
        vlDisplay(doc, nullptr, nullptr, nullptr, nullptr, vlDrawOffscreen);
        qwdraw::Context* dc = window.getContext();
        qwdraw::BrushHandle marker = qwdraw::createSolidBrush(qwdraw::rgb(0, 200, 0));
        dc->fillRect(qwdraw::Rect{0, 0, 100, 160}, marker);
        qwdraw::deleteObject(marker);
        window.releaseContext(dc);
        vlUsing<vlDoc> d(doc);
        if (neverClip) d->info.pageFlags |= vlPageNeverClip;
        vlSetHook<vlGhSpecialMarks>(d.get(), recordLine);
        gDrawnLines.clear();
        int32_t h = 0, v = -16;
        vlScrollByAmount(d.get(), &h, &v, false, false, true, vlDrawOffscreen);
        EXPECT_EQ(gDrawnLines, (std::vector<int32_t>{8, 9, 10})) << neverClip;
        for (int y = 0; y < 144; y += 7)
            for (int x = 0; x < 100; x += 9) ASSERT_EQ(window.pixel(x, y), qwdraw::rgb(0, 200, 0)) << x << "," << y << " " << neverClip;
        vlSetHook<vlGhSpecialMarks>(d.get(), nullptr);
    }
}

TEST_F(ScrollTest, AScrollPastTheTextsEndErasesBelowItInAPageAreaThatDoesNotRepeat) {
    // The column's bottom follows the text; the view scrolls 100 units past
    // the text's end (at 656), without the device scroll filling the strip.
    qwdraw::WindowSurface window(100, 160);
    vlDocRef doc = tenLineView(&window);
    {
        vlUsing<vlDoc> d(doc);
        // The extra room allows positions past the usual end of 496. At 500 the text ends at row
        // 156; after 100 more it ends at row 56, and rows 60 to 159 are the uncovered strip.
        d->extraRoomV = 200;
        d->info.pageFlags |= vlPageNoStripErase;
        d->scroll.v = 500;
    }
    vlDisplay(doc, nullptr, nullptr, nullptr, nullptr, vlDrawOffscreen);
    const qwdraw::ColorRef white = qwdraw::rgb(255, 255, 255);
    // If these rows were already white, the later check would pass without an erase.
    ASSERT_TRUE(rowsHold(window, 60, 156, white, true)) << "lines shown where the strip will be";
    vlUsing<vlDoc> d(doc);
    int32_t h = 0, v = -100;
    vlScrollByAmount(d.get(), &h, &v, false, false, true, vlDrawOffscreen);
    ASSERT_EQ(d->scroll.v, 600);
    EXPECT_FALSE(rowsHold(window, 60, 160, white, true)) << "the strip below the text is erased";
    EXPECT_TRUE(rowsHold(window, 0, 56, white, true)) << "the last lines stay";
}

}  // namespace
