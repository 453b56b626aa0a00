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
void countNotify(vlDoc*, int32_t, int32_t, int16_t) { ++gNotified; }

// 40 lines of 16 units and the empty line after the last paragraph end, in
// a visible area 100 wide and 160 high (ten lines).
class ScrollTest : public TestFaceEngineTest {
protected:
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
    for (const Case& c : cases) {
        setScroll(doc, c.from);
        vlScrollBy(doc, 0, c.verb, 0);
        EXPECT_EQ(scrollV(doc), c.to) << c.from << " verb " << c.verb;
    }
}

TEST_F(ScrollTest, AmountsAreLimitedToTheRoomLeft) {
    vlDocRef doc = tenLineView();
    vlUsing<vlDoc> d(doc);
    int32_t h = 0, v = -10000;
    vlScrollByAmount(d.get(), &h, &v, false, false, true, 0);
    EXPECT_EQ(v, -496) << "the smaller amount is reported";
    EXPECT_EQ(d->scroll.v, 496);
    EXPECT_EQ(d->previousScroll.v, 0);
    EXPECT_EQ(gNotified, 2) << "told before and after the move";
    v = 50;
    vlScrollByAmount(d.get(), &h, &v, false, false, true, 5);
    EXPECT_EQ(d->scroll.v, 446);
    EXPECT_EQ(gNotified, 4);
    v = 0;
    h = 10;
    vlScrollByAmount(d.get(), &h, &v, false, false, true, 5);
    EXPECT_EQ(h, 0) << "no room to the side";
    d->scrollMaskV = ~int32_t(31);
    v = 5;
    vlScrollByAmount(d.get(), &h, &v, false, false, true, 0);
    EXPECT_EQ(v, 32) << "rounded up to the granularity";
}

TEST_F(ScrollTest, DraggingBelowTheVisibleAreaScrollsByALine) {
    vlDocRef doc = tenLineView();
    vlDragSelect(doc, vlPoint{5, 5}, vlMouseDown, 0, 0, 1);
    vlDragSelect(doc, vlPoint{170, 5}, vlMouseDrag, 0, 0, 1);
    EXPECT_EQ(scrollV(doc), 16);
    vlDragSelect(doc, vlPoint{-5, 5}, vlMouseDrag, 0, 0, 1);
    EXPECT_EQ(scrollV(doc), 0);
    vlDragSelect(doc, vlPoint{-5, 5}, vlMouseUp, 0, 0, 1);
    setScroll(doc, 496);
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
        d->scroll.v = 48;
    }
    vlSetDocAttributes(doc, vlGetDocAttributes(doc) | vlAttrResetScroll);
    vlUsing<vlDoc> d(doc);
    EXPECT_EQ(d->scroll.v, 0) << "setting the attribute resets the scroll position";
    gNotified = 0;
    int32_t h = 0, v = -32;
    vlScrollByAmount(d.get(), &h, &v, false, false, true, 5);
    EXPECT_EQ(d->scroll.v, 32);
    EXPECT_EQ(vlDrawScroll(d.get()).v, 0) << "the host moves its view; drawing keeps its offset";
    EXPECT_EQ(vlWindowPosition(d.get()).v, d->device.originV);
    EXPECT_EQ(gNotified, 0) << "no pixels moved";
    vlRect caret{};
    vlGetCaretRect(doc, 5, &caret);
    EXPECT_EQ(caret.top, 16) << "the second line where it is drawn";
    // The auto-scroll hook moves the dragged point by the scroll change.
    vlPoint point{170, 5};
    vlDefaultAutoScrollProc(d.get(), 0, -vlScrollLine, &point, 0);
    EXPECT_EQ(d->scroll.v, 48);
    EXPECT_EQ(point.v, 186);
    // Without the attribute drawing follows the scroll position again.
    d->attributes &= ~uint32_t(vlAttrResetScroll);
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
    const Case cases[] = {
        {"kept in place", true, -32, 25},
        {"kept in place, back up", true, 16, 20},
        {"left in the text", false, -32, 15},
    };
    for (const Case& c : cases) {
        vlDocRef doc = tenLineView(&window);
        vlSetHiliteState(doc, 1, 1, true);
        vlSetSelection(doc, 15, 15, 0, 1);  // the fourth line
        {
            vlUsing<vlDoc> d(doc);
            if (c.keepPlace) d->info.pageFlags |= vlPageCaretScroll;
            int32_t h = 0, v = -32;
            vlScrollByAmount(d.get(), &h, &v, false, false, true, 1);
            if (c.amount > 0) {
                v = c.amount;
                vlScrollByAmount(d.get(), &h, &v, false, false, true, 1);
            }
        }
        int32_t lo = -1, hi = -1;
        vlGetSelection(doc, &lo, &hi);
        EXPECT_EQ(lo, c.offset) << c.name;
        EXPECT_EQ(hi, c.offset) << c.name;
        dispose(doc);
    }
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
        vlSetShapeRect(d->page, &page);
        d->info.pageFlags |= vlPageNoForce40;
        d->extraRoomV = 64;
        vlLayoutAll(d.get());
    }
    vlDisplay(doc, nullptr, nullptr, nullptr, nullptr, vlDrawOffscreen);
    const int32_t textEnd = 41 * 16;
    auto erasedBelowText = [&] {
        for (const vlRect& r : gErased)
            if (r.top == textEnd && r.bottom == 1000) return true;
        return false;
    };
    struct Case {
        const char* name;
        int16_t drawMode;
        bool decorated, erasedBelow;
    };
    const Case cases[] = {{"draw mode 0", 0, false, false},
                          {"draw mode 1", 1, true, false},
                          {"draw mode 5", 5, true, true},
                          {"draw mode 1 again", 1, true, false}};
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
        vlEnterSubref(d.get(), sub);
        int32_t h = 0, v = 64;
        vlScrollByAmount(d.get(), &h, &v, false, false, true, 1);
        EXPECT_EQ(d->scroll.v, 336);
        EXPECT_EQ(d->currentSubref, sub) << "still inside the nested text";
    }
    // Lines 21 to 24 came into view at the top, above the nested text.
    const qwdraw::ColorRef white = qwdraw::rgb(255, 255, 255);
    for (int line = 0; line < 4; ++line)
        EXPECT_TRUE(rowsHold(window, line * 16, line * 16 + 16, white, true)) << "line " << line << " is drawn";
}

}  // namespace
