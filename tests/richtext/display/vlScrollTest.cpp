#include "richtext/display/vlScroll.h"

#include <gtest/gtest.h>

#include <string>

#include "richtext/display/vlBlockLayout.h"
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
    vlDocRef tenLineView() {
        std::string text;
        for (int i = 0; i < 40; ++i) text += "line\r";
        vlDocRef doc = newDoc();
        insert(doc, text);
        setFace(doc, 0, int32_t(text.size()), kTestFace);
        vlUsing<vlDoc> d(doc);
        vlRect column{0, 0, vlUnlimited, 100};
        vlSetShapeRect(d->page, &column);
        vlRect visible{0, 0, 160, 100};
        vlSetShapeRect(d->visible, &visible);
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

}  // namespace
