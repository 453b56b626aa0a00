// Regions, clipping, offscreen bands, scrolling, the caret and highlight
// hooks, borders and primitives, page areas and document bounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/draw/QWdrawObjects.h"
#include "platform/draw/QWdrawRecording.h"
#include "platform/draw/QWdrawWindow.h"
#include "richtext/core/vlGeometry.h"
#include "richtext/display/vlBorder.h"
#include "richtext/display/vlCaret.h"
#include "richtext/display/vlDevice.h"
#include "richtext/display/vlDocAreas.h"
#include "richtext/display/vlRegion.h"
#include "richtext/display/vlShape.h"
#include "vlEngineFixture.h"

namespace {

// Giving rfind position 0 lets it match only at the front of the line, so this tests for a prefix
// without searching the rest.
int countStarting(const std::vector<std::string>& log, const std::string& prefix) {
    return int(std::count_if(log.begin(), log.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
}

// A document drawing on a recording surface of 640 x 480.
class Drawing : public EngineTest {
protected:
    // The device record is copied before vlOpenDevice overwrites it, and the current device is
    // then pointed at the new one because the drawing calls that take only the globals, such as
    // vlEraseRect, have no other way to find it. Rectangles are written top, left, bottom, right,
    // so {0, 0, 480, 640} is the whole surface, while the log prints x before y.
    void SetUp() override {
        EngineTest::SetUp();
        ref = newDoc();
        doc = vlUseDoc(ref);
        shared = doc->device;
        vlOpenDevice(&g, nullptr, surface.context(), &doc->device);
        g.currentDevice = &doc->device;
        vlRect all{0, 0, 480, 640};
        vlSetShapeRect(doc->visible, &all);
        vlSetShapeRect(doc->page, &all);
    }
    // Undoes SetUp in reverse. The current device must stop pointing into the document before that
    // device is closed, and the saved record goes back while the document is still in use.
    void TearDown() override {
        g.currentDevice = &g.sharedDevice;
        vlCloseDevice(&g, &doc->device);
        doc->device = shared;
        vlUnuseDoc(ref);
        EngineTest::TearDown();
    }
    const std::vector<std::string>& log() const { return surface.log(); }

    qwdraw::RecordingSurface surface{640, 480};
    vlDocRef ref = nullptr;
    vlDoc* doc = nullptr;
    vlDevice shared{};  // the default document's device record, given back at the end
};

// --- Shades, bars and borders ---------------------------------------------------------

TEST(Shades, LiftDarkChannelsThenScale) {
    // A colour whose smallest channel is below 32 has every channel raised by the shortfall, then
    // scaled. A positive percent adds to the channel and a negative one gives the share that is
    // kept. Black at 13 is 32 x 1.13 = 36 (0x24), and at -27 it is 32 x 0.27 = 8. White at 13
    // stops at 255. In the last case 100, 200, 20 become 112, 212, 32 and halve to 0x38, 0x6A,
    // 0x10, with red in the low byte of the result.
    struct Case {
        vlColor color;
        int16_t percent;
        uint32_t want;
    } cases[] = {
        {{0, 0, 0, 0}, 13, 0x00242424},
        {{0, 0, 0, 0}, -27, 0x00080808},
        {{0, 0, 0, 0}, -54, 0x00111111},
        {{0xFFFF, 0xFFFF, 0xFFFF, 0}, 13, 0x00FFFFFF},
        {{0x6400, 0xC800, 0x1400, 0}, -50, 0x00106A38},  // blue 20 lifts all by 12
    };
    for (const Case& c : cases) EXPECT_EQ(vlShadeColor(&c.color, c.percent), c.want) << c.percent;
}

// Points are v, h, so the line runs down from y 10 to 40 at x 5. The width of 2 is added to the
// far end as well as across: the bar spans x 5 to 7 and y 10 to 42.
TEST_F(Drawing, AVerticalBarCoversItsWidthRightOfTheLine) {
    vlDrawBar(&doc->device, vlPoint{10, 5}, vlPoint{40, 5}, 0x0000FF, 2);
    ASSERT_EQ(log().size(), 1u);
    // The compared text ends in the space after the last number, so 42 cannot pass for the start
    // of a longer one.
    EXPECT_EQ(log()[0].substr(0, 15), "rect 5,10,7,42 ");
}

TEST_F(Drawing, ADoubleLeftSideDrawsTwoBarsApartByItsWidthPlusOne) {
    // The first bar covers x 20 to 22 and the second starts at 23, which is the width of 2 plus
    // one clear pixel. Both run two pixels past the end at 50.
    vlDrawBorderLine(doc, vlPoint{10, 20}, vlPoint{50, 20}, 0x42, 0x42, 0, 0, 0, nullptr, vlSideLeft);
    ASSERT_EQ(log().size(), 2u);
    EXPECT_EQ(log()[0].substr(0, 16), "rect 20,10,22,52");
    EXPECT_EQ(log()[1].substr(0, 16), "rect 23,10,25,52");
}

TEST_F(Drawing, DropShadowsAddABlackBarOutsideTheRightAndBottomSides) {
    // The border colour passed in is not black, so the black found in the second bar can only be
    // the shadow's. The shadow takes x 21 to 22, directly right of the one pixel line at 20, and
    // ends at 51 as a one pixel bar does.
    vlDrawBorderLine(doc, vlPoint{10, 20}, vlPoint{50, 20}, 0, 0x21, 0, 0, 0xFF0000, nullptr, vlSideRight);
    ASSERT_EQ(log().size(), 2u);
    EXPECT_NE(log()[1].find("#000000"), std::string::npos);
    EXPECT_EQ(log()[1].substr(0, 16), "rect 21,10,22,51");
}

// The second bar starts two pixels further in on both axes, at 22,12 against 20,10, yet both end
// at x 60. The expected shades come from vlShadeColor itself, so this checks which shade goes to
// which bar, not the arithmetic, which has its own test.
TEST_F(Drawing, ThreeDimensionalSidesAreTwoThinBarsInShadesOfTheBase) {
    vlColor white{0xFFFF, 0xFFFF, 0xFFFF, 0};
    vlDrawBorderLine(doc, vlPoint{10, 20}, vlPoint{10, 60}, 0, 0x0C, 0, 0, 0, &white, vlSideTop);
    ASSERT_EQ(log().size(), 2u);
    uint32_t light = vlShadeColor(&white, 13), dark = vlShadeColor(&white, -54);
    // The colour words hold red in the low byte while the log writes red first, so the bytes are
    // taken out lowest first. Eight characters are just enough for the hash, six digits and the
    // terminator.
    auto hex = [](uint32_t c) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "#%02X%02X%02X", c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
        return std::string(buf);
    };
    EXPECT_EQ(log()[0].substr(0, 16), "rect 20,10,60,11");
    EXPECT_NE(log()[0].find(hex(light)), std::string::npos);
    EXPECT_EQ(log()[1].substr(0, 16), "rect 22,12,60,13");
    EXPECT_NE(log()[1].find(hex(dark)), std::string::npos);
}

TEST_F(Drawing, ABorderRectangleDrawsItsSidesOutsideTheRectangle) {
    uint32_t word = 0x01010101;  // one pixel on every side
    // The rectangle covers x 10 to 30 and y 10 to 20. The top and left sides touch it, at 9 to 10,
    // while the bottom and right sides start one pixel beyond its far edges, at 21 and 31. Each
    // side runs the full outer length, so neighbouring sides overlap at the corners.
    vlRect r{10, 10, 20, 30};
    vlDrawBorderRect(doc, word, 0, nullptr, &r, false);
    ASSERT_EQ(log().size(), 4u);
    EXPECT_EQ(log()[0].substr(0, 14), "rect 9,9,32,10") << "top";
    EXPECT_EQ(log()[1].substr(0, 15), "rect 9,21,32,22") << "bottom";
    EXPECT_EQ(log()[2].substr(0, 14), "rect 9,9,10,22") << "left";
    EXPECT_EQ(log()[3].substr(0, 15), "rect 31,9,32,22") << "right";
}

TEST_F(Drawing, RecordedDrawingsCollectSegmentsAndReplayThemScaled) {
    vlMemRef rec = vlNewMemory(&mem, 1, 0, 64, 0);
    // While a recorder is set, the drawing calls on this device append to the block instead of
    // reaching the surface.
    doc->device.polygonRecorder = rec;
    vlDrawBar(&doc->device, vlPoint{0, 0}, vlPoint{0, 10}, 0, 1);
    vlRect frame{0, 0, 10, 10};
    vlFrameDeviceRect(&doc->device, &frame, 0, 0, 1);
    vlFillColorRect(&doc->device, &frame, 0, false, 0xFF);
    // The recorder has to be cleared before the replay, or the replayed bars would be recorded too
    // instead of drawn.
    doc->device.polygonRecorder = nullptr;
    EXPECT_TRUE(log().empty()) << "recording draws nothing";
    {
        vlUsing<uint8_t> bytes(rec);
        auto* head = reinterpret_cast<vlPolygonRec*>(bytes.get());
        // The count is of points, two to a segment. One bar and the four sides of the frame make
        // five segments, so ten points; the fill adds none.
        EXPECT_EQ(head->count, 10);
        // The recorded size is what the replay scales from. With 10 x 10 set here and a 20 x 20
        // target, the segment from 0,0 to 0,10 becomes 100,100 to 100,120, and the pen width of 1
        // takes the bar to 121,101.
        head->width = 10;
        head->height = 10;
    }
    vlRect target{100, 100, 120, 120};
    vlDrawLockedPolygon(&doc->device, rec, &target, 1);
    ASSERT_EQ(countStarting(log(), "rect "), 5);
    EXPECT_EQ(log()[0].substr(0, 20), "rect 100,100,121,101") << "twice the size, at the target";
    vlDisposeMemory(rec);
}

// A damaged drawing may count more segments than its block holds: only
// those it holds are drawn.
TEST_F(Drawing, ALockedDrawingCountingMoreSegmentsThanItHoldsDrawsThoseItHolds) {
    vlMemRef rec = vlNewMemory(doc->globals->mem, 1, 0, 0, 0);
    // Elements are one byte each, so the count is a size in bytes: the header and exactly one
    // segment. The header written below claims 40 points, which would be 20 segments, and the
    // replay has to stop at the one that fits.
    vlSetMemoryCount(rec, int32_t(sizeof(vlPolygonRec) + sizeof(vlPolygonSegment)));
    {
        vlUsing<uint8_t> bytes(rec);
        *reinterpret_cast<vlPolygonRec*>(bytes.get()) = vlPolygonRec{10, 10, 0, 40};
        *reinterpret_cast<vlPolygonSegment*>(bytes.get() + sizeof(vlPolygonRec)) =
            vlPolygonSegment{vlPoint{0, 0}, vlPoint{0, 10}};
    }
    vlRect target{0, 0, 10, 10};
    vlDrawLockedPolygon(&doc->device, rec, &target, 1);
    EXPECT_EQ(countStarting(log(), "rect "), 1);
    vlDisposeMemory(rec);
}

TEST_F(Drawing, ARecordedDrawingOfOnePointDrawsNothing) {
    // A segment needs two points, so a count of 1 rounds down to no segments.
    vlPolygonRec rec{10, 10, 0, 1};
    vlRect target{0, 0, 10, 10};
    vlDrawPolygonRec(&doc->device, &rec, &target, 1);
    EXPECT_TRUE(log().empty());
}

// --- Offscreen bands -----------------------------------------------------------------

TEST_F(Drawing, OffscreenBandsKeepToTheBudget) {
    // The area is 400 rows of 600 pixels. A full band takes 26 rows, so fifteen bands cover 390
    // and a sixteenth takes the rest.
    vlRect r{0, 0, 400, 600};
    vlRect band;
    vlPoint offset;
    vlBeginOffscreen(doc, &r, &band, &offset, nullptr, 0);
    // Counted while the first band is drawn (the drawing layer keeps a few
    // objects of its own once it has made a memory context), less its bitmap.
    const int objects = qwdraw::liveObjectCount() - 1;
    EXPECT_EQ(band.bottom - band.top, 26) << "48000 / (24 x (600 / 8 + 1)) rows";
    EXPECT_EQ(offset.v, 0);
    // Between begin and end, drawing is directed at the shared device, which stands for the
    // bitmap, not at the document's own.
    EXPECT_EQ(g.currentDevice, &g.sharedDevice);
    int bands = 1;
    int32_t lastTop = band.top;
    // vlEndOffscreen copies the finished band out and returns 0 when it has set up another in band
    // and offset, so the caller draws the same content again for each band. The offset is minus
    // the band's top, which brings document row band.top to row 0 of the bitmap.
    while (vlEndOffscreen(doc, &doc->device, nullptr, &offset, &band, 0) == 0) {
        ++bands;
        EXPECT_GT(band.top, lastTop);
        EXPECT_EQ(offset.v, -band.top);
        lastTop = band.top;
    }
    EXPECT_EQ(bands, 16);
    EXPECT_EQ(qwdraw::liveObjectCount(), objects + 1) << "one band's bitmap kept for the next drawing";
    // The last bitmap is held in the globals for reuse, so it has to be dropped before the object
    // count can return to where it stood.
    vlDropSpareBand(&g);
    EXPECT_EQ(qwdraw::liveObjectCount(), objects) << "and gone with the globals";
    EXPECT_EQ(countStarting(log(), "blit "), 16);
    EXPECT_EQ(log()[1], "blit 0,0,600,26 from 0,0,600,26 rop 0x00CC0020") << "after the erase of the band";
    EXPECT_EQ(g.currentDevice, &doc->device);
    EXPECT_EQ(g.offscreenState, 0);
}

TEST_F(Drawing, ABandTakesAtLeastOneRowWhateverTheBudget) {
    // One row of 300 pixels needs 24 x (300 / 8 + 1) = 912, far above a budget of 10, so the
    // division gives no rows. Raising that to one row is what lets the loop advance; five rows
    // then take five bands.
    g.offscreenBudget = 10;
    vlRect r{0, 0, 5, 300};
    vlRect band;
    vlPoint offset;
    vlBeginOffscreen(doc, &r, &band, &offset, nullptr, 0);
    EXPECT_EQ(band.bottom - band.top, 1);
    int bands = 1;
    while (vlEndOffscreen(doc, &doc->device, nullptr, &offset, &band, 0) == 0) ++bands;
    EXPECT_EQ(bands, 5);
}

// Only the outermost end copies to the surface. The inner end still returns 1, so an inner caller
// looping while the result is 0 stops after one pass. Twenty rows of 50 pixels fit the budget in a
// single band, so the outer end returns 1 at once as well.
TEST_F(Drawing, NestedOffscreenDrawingCopiesOnce) {
    vlRect r{0, 0, 20, 50}, band;
    vlPoint offset;
    vlBeginOffscreen(doc, &r, &band, &offset, nullptr, 0);
    vlBeginOffscreen(doc, &r, &band, &offset, nullptr, 0);
    vlEraseRect(&g, &r, nullptr, nullptr);
    EXPECT_EQ(vlEndOffscreen(doc, &doc->device, nullptr, &offset, &band, 0), 1);
    EXPECT_EQ(countStarting(log(), "blit "), 0);
    EXPECT_EQ(vlEndOffscreen(doc, &doc->device, nullptr, &offset, &band, 0), 1);
    EXPECT_EQ(countStarting(log(), "blit "), 1);
    EXPECT_EQ(countStarting(log(), "offscreen fill "), 2) << "the band's erase and the drawing, both into the bitmap";
}

// The same call is made with and without the offscreen attribute. Directly, it fills x 10 to 40, y
// 10 to 30; through the bitmap the fill moves to 0,0,30,20 and the blit puts it back at
// 10,10,40,30.
TEST_F(Drawing, ErasingThroughTheOffscreenBitmapGivesTheSameImage) {
    vlRect r{10, 10, 30, 40};
    vlDefaultPageAreaProc(doc, 1, &r, nullptr, nullptr, 2, 0);
    ASSERT_EQ(log().size(), 1u);
    EXPECT_EQ(log()[0], "fill 10,10,40,30 #FFFFFF");
    surface.clear();
    doc->attributes |= vlAttrOffscreen;
    vlDefaultPageAreaProc(doc, 1, &r, nullptr, nullptr, 2, 0);
    doc->attributes &= ~uint32_t(vlAttrOffscreen);
    EXPECT_EQ(countStarting(log(), "offscreen fill 0,0,30,20 #FFFFFF"), 1);
    EXPECT_EQ(countStarting(log(), "blit 10,10,40,30 "), 1);
}

// --- Clipping and scrolling ---------------------------------------------------------------

TEST_F(Drawing, TheClipIsRebuiltOnlyWhenItsInputsChange) {
    vlSelectClip(doc, 0, nullptr);
    EXPECT_FALSE(vlClipChanged(doc, false)) << "saved by the first selection";
    // Scrolling moves the page area under the visible one, so a clip selected for the old position
    // no longer holds.
    doc->scroll.v = 5;
    EXPECT_TRUE(vlClipChanged(doc, false));
    vlSelectClip(doc, 0, nullptr);
    EXPECT_FALSE(vlClipChanged(doc, false));
}

// The erased box lies wholly inside the exclusion area, but the recording surface logs the request
// together with the clip in force, so the clip can be read from the log line. With x 0 to 40, y 0
// to 50 taken out of the 100 x 100 visible area, two rectangles are left: the part to the right,
// and the full width below.
TEST_F(Drawing, TheClipLeavesOutTheExclusionArea) {
    vlRect visible{0, 0, 100, 100};
    vlSetShapeRect(doc->visible, &visible);
    vlSelectClip(doc, 0, nullptr);
    vlRect box{10, 10, 20, 20};
    vlEraseRect(&g, &box, nullptr, nullptr);
    EXPECT_EQ(log().back(), "fill 10,10,20,20 #FFFFFF clip 0,0,100,100");
    surface.clear();
    vlRect ex{0, 0, 50, 40};
    vlSetShapeRect(doc->exclusion, &ex);
    // The exclusion shape was changed directly, so the device is marked dirty to make the next
    // selection build the clip anew.
    doc->device.dirty = 1;
    vlSelectClip(doc, 0, nullptr);
    vlEraseRect(&g, &box, nullptr, nullptr);
    EXPECT_EQ(log().back(), "fill 10,10,20,20 #FFFFFF clip 40,0,100,50 0,50,100,100");
}

// The document has no exclusion set, so the result is false and the region passed in stays as it
// was created.
TEST_F(Drawing, AnEmptyExclusionAreaLeavesTheRegionAlone) {
    qwdraw::RegionHandle r = qwdraw::createRectRegion(0, 0, 0, 0);
    EXPECT_FALSE(vlExclusionRegion(doc, nullptr, r));
    EXPECT_TRUE(vlIsRegionEmpty(r));
    qwdraw::deleteObject(r);
}

TEST_F(Drawing, ScrollingIsLimitedAndFillsTheUncoveredStripInTheEraseColour) {
    // The area is 200 wide and 100 high. Moving it up by 20 uncovers the bottom strip, y 80 to
    // 100. A distance of 20000 is cut to 16380, still more than the height, so the whole area
    // counts as uncovered.
    vlRect area{0, 0, 100, 200};
    vlRect out;
    qwdraw::RegionHandle redraw = vlScrollDevice(doc, &area, 0, -20, &out);
    EXPECT_EQ(log()[0], "scroll 0,0,200,100 by 0,-20 uncovered 0,80,200,100");
    EXPECT_EQ(log()[1], "fill 0,80,200,100 #FFFFFF") << "the system window colour";
    EXPECT_EQ(out.top, 80);
    // The returned region belongs to the caller, so it is deleted after each scroll before the
    // variable is used again.
    qwdraw::deleteObject(redraw);
    surface.clear();
    // A colour set on the document replaces the system window colour. Red is in the low byte, so
    // 0x0000FF is logged as #FF0000.
    doc->info.eraseColor = 0x0000FF;
    redraw = vlScrollDevice(doc, &area, 0, 20000, &out);
    EXPECT_EQ(log()[0], "scroll 0,0,200,100 by 0,16380 uncovered 0,0,200,100");
    EXPECT_EQ(log()[1], "fill 0,0,200,100 #FF0000");
    qwdraw::deleteObject(redraw);
    surface.clear();
    doc->info.pageFlags |= vlPageNoStripErase;
    redraw = vlScrollDevice(doc, &area, 0, 5, &out);
    EXPECT_EQ(log().size(), 1u) << "no fill";
    qwdraw::deleteObject(redraw);
}

// A page of 100 and a gap of 20 repeat every 120 pixels, and a scroll of 50 shifts them up to -50,
// 70 and 190. The next would start at 310, past the visible bottom of 300, so it gets no region
// although the document's bounds reach 10000. The first page keeps its full height: it is not
// trimmed at the visible top.
TEST_F(Drawing, RepeatedPagesMakeOneRegionPerVisiblePage) {
    vlRect page{0, 0, 100, 200};
    vlSetShapeRect(doc->page, &page);
    doc->info.pageFlags = vlPageRepeatDown;
    doc->info.repeatGap = vlPoint{20, 0};
    doc->bounds = vlRect{0, 0, 10000, 200};
    vlRect visible{0, 0, 300, 640};
    vlSetShapeRect(doc->visible, &visible);
    doc->scroll.v = 50;
    qwdraw::RegionHandle r = qwdraw::createRectRegion(0, 0, 0, 0);
    vlPageAreaRegion(doc, nullptr, r);
    std::vector<qwdraw::Rect> rects = qwdraw::regionRects(r);
    ASSERT_EQ(rects.size(), 3u);
    EXPECT_EQ(rects[0], (qwdraw::Rect{0, -50, 200, 50}));
    EXPECT_EQ(rects[1], (qwdraw::Rect{0, 70, 200, 170}));
    EXPECT_EQ(rects[2], (qwdraw::Rect{0, 190, 200, 290}));
    qwdraw::deleteObject(r);
}

// --- Paint in progress ------------------------------------------------------------------------

TEST_F(EngineTest, DrawingDuringAPaintGoesThroughThePaintClippedToItsArea) {
    qwdraw::WindowSurface window(60, 40);
    // The window starts with nothing to paint, so the area of the paint below is exactly the part
    // invalidated next.
    window.validateRect(nullptr);
    qwdraw::Rect part{10, 10, 20, 20};
    window.invalidateRect(&part);
    qwdraw::Rect box;
    qwdraw::Context* paint = window.beginPaint(&box);
    vlDevice device;
    vlOpenDevice(&g, &window, nullptr, &device);
    // A black background tells erased pixels from the white ones left alone.
    device.background = vlColor{0, 0, 0, 0};
    vlDevice* before = g.currentDevice;
    g.currentDevice = &device;
    // The erase asks for the whole 60 x 40 window, so only the paint's own clip can keep pixel 5,5
    // white.
    vlRect all{0, 0, 40, 60};
    vlEraseRect(&g, &all, nullptr, nullptr);
    EXPECT_EQ(device.context, nullptr) << "the paint's context stays with the paint";
    g.currentDevice = before;
    qwdraw::Rect update;
    EXPECT_FALSE(window.getUpdateRect(&update)) << "nothing to paint again";
    window.endPaint(paint);
    EXPECT_EQ(window.pixel(15, 15), qwdraw::rgb(0, 0, 0));
    EXPECT_EQ(window.pixel(5, 5), qwdraw::rgb(255, 255, 255)) << "outside the area painted";
    vlCloseDevice(&g, &device);
}

// --- Caret and highlight ---------------------------------------------------------------------

class CaretHook : public EngineTest {
protected:
    // The device is opened on a window rather than on a context, since a caret belongs to a
    // window. The line and style measures are set by hand so that the expected positions do not
    // depend on any font.
    void SetUp() override {
        EngineTest::SetUp();
        ref = newDoc();
        doc = vlUseDoc(ref);
        shared = doc->device;
        vlOpenDevice(&g, &window, nullptr, &doc->device);
        vlRect all{0, 0, 100, 200};
        vlSetShapeRect(doc->visible, &all);
        vlSetShapeRect(doc->page, &all);
        setLine(vlRect{10, 0, 30, 200}, 4);
        setHeight(12, 4);
        point = vlSelectPoint{};
        point.caretH = 41;
    }
    // The caret is global state that names its owner window, and the window is a member of this
    // fixture, so a caret left behind would outlive its owner and reach the next test.
    void TearDown() override {
        qwdraw::destroyCaret();
        vlCloseDevice(&g, &doc->device);
        doc->device = shared;
        vlUnuseDoc(ref);
        EngineTest::TearDown();
    }
    // Writes the measures straight into the first line of the first block, the line in which the
    // default select point lies.
    void setLine(vlRect r, int16_t baseline) {
        vlUsing<vlTextBlock> blocks(doc->blocks);
        vlUsing<vlLineRecord> lines(blocks[0].lines);
        lines[0].rect = r;
        lines[0].baseline = baseline;
    }
    // Every style gets the same height, so it does not matter which one applies at the caret.
    void setHeight(int32_t ascent, int32_t descent) {
        vlUsing<vlStyleInfo> styles(doc->styles);
        for (int32_t i = 0; i < styles.count(); ++i) {
            styles[i].ascent = ascent;
            styles[i].descent = descent;
        }
    }

    qwdraw::WindowSurface window{200, 100};
    vlDocRef ref = nullptr;
    vlDoc* doc = nullptr;
    vlDevice shared{};
    vlSelectPoint point;
};

TEST_F(CaretHook, ShowingPlacesTheCaretAtTheMeasuredPosition) {
    vlDefaultCaretProc(doc, &point, vlCaretShow);
    qwdraw::CaretState c = qwdraw::caretState();
    EXPECT_EQ(c.owner, &window);
    EXPECT_TRUE(c.visible());
    EXPECT_EQ(c.position, (qwdraw::Point{40, 30 - 4 - 12}));
    EXPECT_EQ(c.size.cy, 16);
    EXPECT_TRUE(doc->attributes & vlAttrCaretShown);
}

// The platform counts hides and shows, so a second show that reached it would alter the count. The
// new height, 20 + 5, is taken up only because hiding destroyed the old caret.
TEST_F(CaretHook, ShowingTwiceCreatesOnceAndAnotherHeightRecreates) {
    vlDefaultCaretProc(doc, &point, vlCaretShow);
    qwdraw::CaretState first = qwdraw::caretState();
    vlDefaultCaretProc(doc, &point, vlCaretShow);
    EXPECT_EQ(qwdraw::caretState().hideCount, first.hideCount) << "no second show";
    vlDefaultCaretProc(doc, &point, vlCaretHide);
    EXPECT_EQ(qwdraw::caretState().owner, nullptr) << "hiding destroys it";
    setHeight(20, 5);
    vlDefaultCaretProc(doc, &point, vlCaretShow);
    EXPECT_EQ(qwdraw::caretState().size.cy, 25);
}

TEST_F(CaretHook, ACaretAtTheLeftOfAPagePartStaysOnIt) {
    // One pixel left of 0 would put the caret off the page area, so the position stops at 0.
    point.caretH = 0;
    vlDefaultCaretProc(doc, &point, vlCaretShow);
    EXPECT_EQ(qwdraw::caretState().position.x, 0);
}

TEST_F(CaretHook, ASuppressedCaretIgnoresEveryVerb) {
    doc->docFlags |= vlDocCaretSuppressed;
    // The suppressed flag wins over the verb: no caret is created and the shown attribute stays
    // clear.
    for (int16_t verb = 1; verb <= 9; ++verb) vlDefaultCaretProc(doc, &point, verb);
    EXPECT_EQ(qwdraw::caretState().owner, nullptr);
    EXPECT_FALSE(doc->attributes & vlAttrCaretShown);
}

TEST_F(CaretHook, VerbNineRemembersThePosition) {
    // Remembering records the point in the document without creating a caret. The h is the 40 a
    // shown caret would take; the v is 15, one more than its top of 14.
    vlDefaultCaretProc(doc, &point, vlCaretRemember);
    EXPECT_EQ(doc->caretPoint.v, 15);
    EXPECT_EQ(doc->caretPoint.h, 40);
    EXPECT_EQ(qwdraw::caretState().owner, nullptr);
}

TEST_F(Drawing, HighlightInvertsWhatShowsWithEightPixelsOfSlack) {
    vlRect visible{100, 0, 200, 640};
    vlSetShapeRect(doc->visible, &visible);
    vlShape shape = vlNewShape(&mem, nullptr);
    // The visible area starts at y 100, so with the slack anything reaching below 92 counts. The
    // first rectangle ends at 80 and is skipped; the second ends at 98 and is inverted whole, not
    // cut to the visible part.
    vlRect far{50, 10, 80, 60}, near{95, 10, 98, 60}, inside{120, 10, 140, 60};
    for (const vlRect& r : {far, near, inside}) vlAddRectToShape(shape, &r);
    vlDefaultHiliteProc(doc, shape);
    ASSERT_EQ(countStarting(log(), "invert "), 2);
    EXPECT_EQ(log()[0], "invert 10,95,60,98");
    EXPECT_EQ(log()[1], "invert 10,120,60,140");
    vlDisposeShape(shape);
}

// --- Page areas, bounds, records --------------------------------------------------------------

TEST_F(Drawing, PageAtPointCountsRepetitionsDownward) {
    vlRect page{0, 0, 100, 200};
    vlSetShapeRect(doc->page, &page);
    doc->info.pageFlags = vlPageRepeatDown;
    doc->info.repeatGap = vlPoint{20, 0};
    doc->bounds = vlRect{0, 0, 1000, 200};
    vlPoint offset;
    int32_t step = 0;
    // Pages repeat every 120 pixels, the height of 100 plus the gap of 20. The result is the
    // number of whole steps above the point: 110 gives 0, and 230 gives 1 with an offset of 120.
    // Both points lie in the gap under a page and still count with that page. Outputs that are not
    // wanted may be null.
    EXPECT_EQ(vlPageAtPoint(doc, vlPoint{110, 5}, &offset, &step, nullptr, nullptr, false), 0) << "the gap";
    EXPECT_EQ(step, 120);
    EXPECT_EQ(vlPageAtPoint(doc, vlPoint{230, 5}, &offset, nullptr, nullptr, nullptr, false), 1);
    EXPECT_EQ(offset.v, 120);
}

TEST_F(Drawing, EachPageAreaIsHandedToThePageHook) {
    // Static because the hook is a plain function pointer and its lambda can capture nothing; it
    // is cleared first because it keeps its contents if the test runs again.
    static std::vector<std::string> calls;
    calls.clear();
    vlSetHook<vlGhErase>(doc, +[](vlDoc*, int32_t page, const vlRect* r, const vlScaleRecord*, const vlPoint*,
                                  int16_t verb, intptr_t) {
        calls.push_back(std::to_string(page) + " " + std::to_string(verb) + " " + std::to_string(r->top) + "-" +
                        std::to_string(r->bottom));
    });
    vlShape page = doc->page;
    vlRect a{0, 0, 100, 200}, b{0, 300, 100, 500};
    vlSetShapeRect(page, &a);
    vlAddRectToShape(page, &b);
    doc->info.pageFlags = vlPageNoForce40;
    // The start cuts the top of the first area to 20 and the end cuts the bottom of the second to
    // 60. Positions count areas from 0 while the hook gets page numbers from 1. Each area gets
    // verbs 0 and 2, and verb 1 follows once, after the last.
    vlPagePos start{0, 20}, end{1, 60};
    vlForEachPageArea(doc, nullptr, nullptr, &start, &end);
    EXPECT_EQ(calls, (std::vector<std::string>{"1 0 20-100", "1 2 20-100", "2 0 0-60", "2 2 0-60", "2 1 0-60"}));
}

TEST_F(Drawing, DocumentBoundsFollowTheBlocksAndEndTheLastPageArea) {
    // The document is released while text goes in, and the pointer is fetched again afterwards, as
    // it holds only between vlUseDoc and vlUnuseDoc. TearDown expects the document to be in use.
    vlUnuseDoc(ref);
    insert(ref, "one\rtwo\rthree\r");
    doc = vlUseDoc(ref);
    vlRect page{0, 0, vlUnlimited, 600};
    vlSetShapeRect(doc->page, &page);
    int32_t height = vlGetDocHeight(ref, 1);
    vlRect last{}, first{};
    {
        vlUsing<vlTextBlock> blocks(doc->blocks);
        // Block bounds are read after the height call, because that call lays out the text that
        // gives them their values.
        first = blocks[0].bounds;
        last = blocks[blocks.count() - 1].bounds;
    }
    EXPECT_GT(height, 0) << "laid out on demand";
    EXPECT_EQ(height, last.bottom - first.top);
    vlRect now;
    vlGetShapeBounds(doc->page, &now);
    EXPECT_EQ(now.bottom, last.bottom) << "a page area that does not repeat ends with the text";
}

TEST_F(Drawing, SettingAreasMarksWhatChanged) {
    vlUnuseDoc(ref);
    vlRect page{0, 0, 480, 640};
    doc->areaChanges = 0;
    // This bit is masked out of both values, so the comparison covers the other attributes only.
    constexpr uint32_t kRelayoutPendingFlag = 0x80000000u;
    uint32_t attributes = doc->attributes & ~uint32_t(kRelayoutPendingFlag);
    vlRect taller{0, 0, 900, 640};
    vlSetAreas(ref, &taller, nullptr);
    EXPECT_TRUE(doc->areaChanges & vlPageAreaChanged) << "only the bottom changed";
    EXPECT_EQ(doc->attributes & ~uint32_t(kRelayoutPendingFlag), attributes)
        << "lines still wrap and break as they did";
    vlRect got, seen;
    vlGetAreaBounds(ref, &got, &seen);
    EXPECT_EQ(got.bottom, 900);
    EXPECT_EQ(doc->pageBounds.right, 640);
    vlRect visible{0, 0, 100, 100};
    vlSetAreas(ref, &page, &visible);
    vlGetAreaBounds(ref, nullptr, &seen);
    EXPECT_EQ(seen.right, 100);
    EXPECT_TRUE(doc->areaChanges & vlVisibleAreaChanged);
    doc = vlUseDoc(ref);
}

TEST_F(Drawing, UniqueIdsCountUpPerDocument) {
    vlUnuseDoc(ref);
    // The two declarators are evaluated left to right, so a is always the earlier id.
    int32_t a = vlNewUniqueId(ref), b = vlNewUniqueId(ref);
    EXPECT_EQ(b, a + 1);
    doc = vlUseDoc(ref);
}

TEST_F(Drawing, TextStateFromPlatformFlags) {
    EXPECT_EQ(vlTextStateFromDocFlags(0), 1);
    EXPECT_EQ(vlTextStateFromDocFlags(0x100), 2);
    EXPECT_EQ(vlTextStateFromDocFlags(0x100000), 3);
    // Another bit next to 0x100 does not alter the answer, so the flags are tested by mask and not
    // compared as a whole.
    EXPECT_EQ(vlTextStateFromDocFlags(0x101), 2);
}

TEST_F(Drawing, ChangingResolutionRescalesAreasAndRecordsOnce) {
    vlRect page{0, 0, 720, 720};
    vlSetShapeRect(doc->page, &page);
    vlChangeResolution(doc, 72, 72, true);
    vlRect now;
    vlGetShapeBounds(doc->page, &now);
    EXPECT_EQ(now.right, 720) << "72 to 72 changes nothing";
    {
        vlUsing<vlParInfo> pars(doc->pars);
        pars[0].leftIndent = 72;
    }
    // Only the horizontal resolution doubles, so right goes from 720 to 1440 and the indent from
    // 72 to 144. An indent of 288 would mean the record had been scaled twice. The block is
    // flagged for rebuilding because its lines were measured at the old resolution.
    vlChangeResolution(doc, 144, 72, true);
    vlGetShapeBounds(doc->page, &now);
    EXPECT_EQ(now.right, 1440);
    vlParInfo par;
    vlGetMemoryRecord(doc->pars, 0, &par);
    EXPECT_EQ(par.leftIndent, 144);
    vlUsing<vlTextBlock> blocks(doc->blocks);
    EXPECT_TRUE(blocks[0].flags & vlBlockRebuild);
}

TEST_F(Drawing, AMeasuringContextChangeMarksTheFontsStale) {
    vlUnuseDoc(ref);
    qwdraw::RecordingSurface printer(100, 100, 600, 600);
    EXPECT_TRUE(vlSetMeasuringDevice(ref, printer.context()));
    EXPECT_FALSE(vlSetMeasuringDevice(ref, printer.context())) << "no change";
    // Locals are destroyed before TearDown runs, so the document has to let go of the printer's
    // context here, while the printer still exists.
    EXPECT_TRUE(vlSetMeasuringDevice(ref, nullptr));
    doc = vlUseDoc(ref);
}

TEST_F(Drawing, FormatRecordProcsReachEveryRecord) {
    // The counters are static because the hooks are plain functions without captures. Comparing
    // them with the record counts shows one call for each record, unused ones included.
    static int styles = 0, pars = 0;
    styles = pars = 0;
    {
        vlUsing<vlStyleInfo> s(doc->styles);
        for (int32_t i = 0; i < s.count(); ++i)
            vlSetHook<vlShDeleted>(&s[i], +[](vlDoc*, vlGlobals*, int16_t, vlMemRef, vlStyleInfo*) { ++styles; });
        vlUsing<vlParInfo> p(doc->pars);
        for (int32_t i = 0; i < p.count(); ++i)
            vlSetHook<vlPhDeleted>(&p[i], +[](vlDoc*, int16_t, vlMemRef, vlParInfo*) { ++pars; });
    }
    vlCallFormatRecordProcs(doc, &g, 3, doc->styles, doc->pars);
    EXPECT_EQ(styles, vlGetMemoryCount(doc->styles));
    EXPECT_EQ(pars, vlGetMemoryCount(doc->pars));
    // Put the defaults back for the disposal.
    vlUsing<vlStyleInfo> s(doc->styles);
    for (int32_t i = 0; i < s.count(); ++i) vlSetHook<vlShDeleted>(&s[i], vlGetHook<vlShDeleted>(&g.defaultStyle));
    vlUsing<vlParInfo> p(doc->pars);
    for (int32_t i = 0; i < p.count(); ++i) vlSetHook<vlPhDeleted>(&p[i], vlGetHook<vlPhDeleted>(&g.defaultPar));
}

}  // namespace

// The range starts at 6 and is 3 long, so the hook sees "wor" from "Hello world" with the verb 7
// passed through. The text arrives as an address and a length, and the string is built from both
// instead of relying on a terminator.
TEST_F(EngineTest, StyleHooksInARangeGetTheTextOfTheirRuns) {
    static std::vector<std::string> seen;
    seen.clear();
    vlDocRef ref = newDoc();
    insert(ref, "Hello world");
    vlUsing<vlDoc> doc(ref);
    {
        vlUsing<vlStyleInfo> styles(doc->styles);
        for (int32_t i = 0; i < styles.count(); ++i) {
            styles[i].classFlags |= 0x200;
            vlSetHook<vlShTextDelete>(&styles[i], +[](vlDoc*, intptr_t verb, intptr_t, intptr_t, intptr_t rangeStart,
                                                      intptr_t text, intptr_t count) {
                seen.push_back(std::to_string(verb) + " " + std::to_string(rangeStart) + " " +
                               std::string(reinterpret_cast<const char*>(text), size_t(count)));
            });
        }
    }
    vlCallStyleHooksInRange(doc.get(), 0, 7, 6, 3, 1, 0, 0, 0);
    EXPECT_EQ(seen, std::vector<std::string>{"7 6 wor"});
    seen.clear();
    {
        vlUsing<vlStyleInfo> styles(doc->styles);
        // The hooks stay installed and only the flag is taken away, so the silence that follows is
        // due to the flag alone.
        for (int32_t i = 0; i < styles.count(); ++i) styles[i].classFlags &= ~uint32_t(0x200);
    }
    vlCallStyleHooksInRange(doc.get(), 0, 7, 0, 5, 1, 0, 0, 0);
    EXPECT_TRUE(seen.empty()) << "styles without the flag are left alone";
    vlUsing<vlStyleInfo> styles(doc->styles);
    // The default hooks go back so that disposing of the document does not call the test's own.
    for (int32_t i = 0; i < styles.count(); ++i) vlSetHook<vlShTextDelete>(&styles[i], vlGetHook<vlShTextDelete>(&g.defaultStyle));
}
