/*
 * Checks the text log that a RecordingSurface builds while a Context draws on it. A test draws
 * through s.context(), or through a memory context made from it, then compares lines of s.log()
 * with the expected text. One test also reads a pixel back, to show that offscreen drawing is
 * carried out as well as logged. Selected fonts, bitmaps and the clip region are swapped out of
 * their context before they are deleted.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/draw/QWdrawContext.h"
#include "platform/draw/QWdrawRecording.h"

using namespace qwdraw;

namespace {

// Searching backwards from position 0 can match only at the start of a line, so a line that holds
// the prefix further along does not count.
bool hasLine(const RecordingSurface& s, const std::string& prefix) {
    for (const std::string& l : s.log())
        if (l.rfind(prefix, 0) == 0) return true;
    return false;
}

TEST(Recording, AComplexClipIsListedRectangleByRectangle) {
    RecordingSurface s(100, 100);
    Context& dc = *s.context();
    RegionHandle a = createRectRegion(0, 0, 10, 10);
    RegionHandle b = createRectRegion(50, 50, 60, 60);
    combineRegion(a, a, b, CombineMode::Or);
    dc.selectClipRegion(a);
    BrushHandle red = createSolidBrush(rgb(255, 0, 0));
    dc.fillRect(Rect{0, 0, 100, 100}, red);
    ASSERT_EQ(s.log().size(), 1u);
    // The fill keeps the rectangle as it was passed, and the clip is written as the two rectangles
    // of the region rather than their bounding box 0,0,60,60.
    EXPECT_EQ(s.log()[0], "fill 0,0,100,100 #FF0000 clip 0,0,10,10 50,50,60,60");
    dc.selectClipRegion(RegionHandle{});
    deleteObject(red);
    deleteObject(a);
    deleteObject(b);
}

TEST(Recording, ScrollsAreNotedWithTheirUncoveredRegion) {
    RecordingSurface s(100, 50);
    Context& dc = *s.context();
    RegionHandle update = createRectRegion(0, 0, 0, 0);
    Rect box;
    Rect area{0, 0, 100, 50};
    // Moving the content up by 10 leaves the bottom 10 of the 50 rows without a source, hence 40
    // to 50 in the log, the box and the region.
    ASSERT_TRUE(dc.scrollDC(0, -10, &area, &area, update, &box));
    ASSERT_EQ(s.log().size(), 1u);
    EXPECT_EQ(s.log()[0], "scroll 0,0,100,50 by 0,-10 uncovered 0,40,100,50");
    EXPECT_EQ(box, (Rect{0, 40, 100, 50}));
    Rect r;
    regionBox(update, &r);
    EXPECT_EQ(r, (Rect{0, 40, 100, 50}));
    deleteObject(update);
}

TEST(Recording, MemoryContextsMadeForItLogTheirDrawingAndKeepTheirPixels) {
    RecordingSurface s(200, 100);
    auto mem = createMemoryContext(s.context());
    BitmapHandle bm = createCompatibleBitmap(*s.context(), 20, 10);
    ASSERT_TRUE(bm);
    BitmapHandle old = mem->selectBitmap(bm);
    BrushHandle blue = createSolidBrush(rgb(0, 0, 255));
    mem->fillRect(Rect{0, 0, 20, 10}, blue);
    EXPECT_EQ(mem->getPixel(3, 3), rgb(0, 0, 255));
    s.context()->bitBlt(30, 40, 20, 10, mem.get(), 0, 0, rop::kSrcCopy);
    ASSERT_EQ(s.log().size(), 2u);
    EXPECT_EQ(s.log()[0], "offscreen fill 0,0,20,10 #0000FF");
    // Sizes become corners in the log: 30 + 20 and 40 + 10 both give 50.
    EXPECT_EQ(s.log()[1], "blit 30,40,50,50 from 0,0,20,10 rop 0x00CC0020");
    mem->selectBitmap(old);
    deleteObject(bm);
    deleteObject(blue);
}

TEST(Recording, OtherMemoryContextsLogNothing) {
    RecordingSurface s(200, 100);
    auto mem = createMemoryContext(nullptr);
    BitmapHandle bm = createCompatibleBitmap(*mem, 20, 10);
    BitmapHandle old = mem->selectBitmap(bm);
    mem->patBlt(0, 0, 20, 10, rop::kWhiteness);
    EXPECT_TRUE(s.log().empty());
    mem->selectBitmap(old);
    deleteObject(bm);
}

TEST(Recording, UnderlinedTextListsItsBars) {
    RecordingSurface s(300, 100);
    Context& dc = *s.context();
    LogFont lf;
    lf.height = -16;
    lf.underline = 1;
    setFaceName(lf, "Arial");
    FontHandle f = createFont(lf);
    dc.selectFont(f);
    dc.textOut(10, 10, "Hello");
    ASSERT_TRUE(hasLine(s, "text "));
    EXPECT_NE(s.log().back().find(" bars "), std::string::npos) << s.log().back();
    dc.selectFont(systemFont());
    deleteObject(f);
}

}  // namespace
