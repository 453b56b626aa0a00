/*
 * Checks how a drawing context converts between logical and device coordinates. The table-driven
 * test sets the mode, then the extents, then the origins, and sends one point to device space and
 * back, so a single row pins both directions and their rounding. The other tests cover refused or
 * ignored settings, scaling and offsetting, and the save stack. Each test builds its own recording
 * surface, so no mapping state carries over between them.
 */
#include <gtest/gtest.h>

#include "platform/draw/QWdrawContext.h"
#include "platform/draw/QWdrawRecording.h"

using namespace qwdraw;

namespace {

// A windowExt of zero width marks a fixed mode: the test then leaves both extents alone and
// expects the mode to supply them.
struct MappingCase {
    const char* name;
    int mode;
    Size windowExt, viewportExt;
    Point windowOrg, viewportOrg;
    Point logical;
    Point device;         // logical -> device
    Point backToLogical;  // device -> logical
    Size viewportAfter;   // the viewport extent in force (isotropic adjusts it)
};

// Anisotropic shows why the way back has its own column: 5 * 1 / 2 = 2.5 rounds to 3 and 5 / 3
// rounds to 2, and going back gives 3 * 2 = 6 and 2 * 3 = 6, not 5.
const MappingCase kMappingCases[] = {
    {"TextIdentity", kMapText, {1, 1}, {1, 1}, {0, 0}, {0, 0}, {10, 20}, {10, 20}, {10, 20}, {1, 1}},
    {"TextWithOrigins", kMapText, {1, 1}, {1, 1}, {5, 5}, {100, 50}, {10, 20}, {105, 65}, {10, 20}, {1, 1}},
    // Screen layout onto a 600-dpi printer: 62.5 rounds away from zero.
    {"IsoScreenToPrinter", kMapIsotropic, {96, 96}, {600, 600}, {0, 0}, {0, 0}, {10, 10}, {63, 63}, {10, 10},
     {600, 600}},
    {"IsoNegative", kMapIsotropic, {96, 96}, {600, 600}, {0, 0}, {0, 0}, {-10, -10}, {-63, -63}, {-10, -10},
     {600, 600}},
    // The larger scale shrinks to the smaller one.
    {"IsoEqualisesScales", kMapIsotropic, {100, 100}, {300, 200}, {0, 0}, {0, 0}, {10, 10}, {20, 20}, {10, 10},
     {200, 200}},
    {"IsoKeepsViewportSign", kMapIsotropic, {100, 100}, {300, -200}, {0, 0}, {0, 0}, {10, 10}, {20, -20}, {10, 10},
     {200, -200}},
    {"IsoWithOrigins", kMapIsotropic, {1, 1}, {2, 2}, {10, 10}, {5, 5}, {20, 30}, {25, 45}, {20, 30}, {2, 2}},
    {"IsoShrinking", kMapIsotropic, {600, 600}, {96, 96}, {0, 0}, {0, 0}, {100, 50}, {16, 8}, {100, 50}, {96, 96}},
    {"Anisotropic", kMapAnisotropic, {2, 3}, {1, 1}, {0, 0}, {0, 0}, {5, 5}, {3, 2}, {6, 6}, {1, 1}},
    // Fixed modes at 96 dots per inch, y up.
    {"LoEnglish", kMapLoEnglish, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {100, 100}, {96, -96}, {100, 100}, {96, -96}},
    {"HiMetric", kMapHiMetric, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {2540, -2540}, {96, 96}, {2540, -2540}, {96, -96}},
    {"Twips", kMapTwips, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {1440, 720}, {96, -48}, {1440, 720}, {96, -96}},
};

class MappingTest : public ::testing::TestWithParam<MappingCase> {};

TEST_P(MappingTest, ConvertsBothWays) {
    const MappingCase& c = GetParam();
    RecordingSurface surface(1000, 1000);
    Context& dc = *surface.context();
    // The mode must come before the extents, which a context still in text mode ignores. The
    // return value is the previous mode.
    EXPECT_EQ(dc.setMapMode(c.mode), kMapText);
    if (c.windowExt.cx != 0) {
        ASSERT_TRUE(dc.setWindowExt(c.windowExt.cx, c.windowExt.cy));
        ASSERT_TRUE(dc.setViewportExt(c.viewportExt.cx, c.viewportExt.cy));
    }
    dc.setWindowOrg(c.windowOrg.x, c.windowOrg.y);
    dc.setViewportOrg(c.viewportOrg.x, c.viewportOrg.y);
    EXPECT_EQ(dc.viewportExt(), c.viewportAfter);

    Point p = c.logical;
    ASSERT_TRUE(dc.lpToDp(&p, 1));
    EXPECT_EQ(p, c.device);
    ASSERT_TRUE(dc.dpToLp(&p, 1));
    EXPECT_EQ(p, c.backToLogical);
}

INSTANTIATE_TEST_SUITE_P(Cases, MappingTest, ::testing::ValuesIn(kMappingCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Mapping, ExtentsAreIgnoredOutsideTheScalableModesAndZeroIsRefused) {
    RecordingSurface surface(100, 100);
    Context& dc = *surface.context();
    // In text mode the call reports success yet changes nothing, so the extent read back is still
    // 1 by 1.
    EXPECT_TRUE(dc.setWindowExt(5, 5));
    EXPECT_EQ(dc.windowExt(), (Size{1, 1}));
    dc.setMapMode(kMapAnisotropic);
    EXPECT_FALSE(dc.setViewportExt(0, 4));
    // An unknown mode returns 0 and leaves the current one in force.
    EXPECT_EQ(dc.setMapMode(99), 0);
    EXPECT_EQ(dc.mapMode(), kMapAnisotropic);
}

TEST(Mapping, ScalingExtentsAndOffsettingOrigins) {
    RecordingSurface surface(100, 100);
    Context& dc = *surface.context();
    dc.setMapMode(kMapAnisotropic);
    dc.setWindowExt(10, 10);
    dc.setViewportExt(20, 20);
    Size old;
    // The arguments are multiplier and divisor for x, then for y: 20 * 3 / 2 = 30 and 20 * 1 / 2 =
    // 10.
    EXPECT_TRUE(dc.scaleViewportExt(3, 2, 1, 2, &old));
    EXPECT_EQ(old, (Size{20, 20}));
    EXPECT_EQ(dc.viewportExt(), (Size{30, 10}));
    // The second argument is the x divisor, so zero is refused.
    EXPECT_FALSE(dc.scaleWindowExt(1, 0, 1, 1));
    Point before;
    dc.offsetViewportOrg(7, -3, &before);
    EXPECT_EQ(before, (Point{0, 0}));
    EXPECT_EQ(dc.viewportOrg(), (Point{7, -3}));
}

TEST(Mapping, SaveAndRestoreBringBackTheMapping) {
    RecordingSurface surface(100, 100);
    Context& dc = *surface.context();
    int level = dc.save();
    EXPECT_EQ(level, 1);
    dc.setMapMode(kMapIsotropic);
    dc.setWindowExt(1, 1);
    dc.setViewportExt(4, 4);
    dc.setViewportOrg(3, 3);
    EXPECT_EQ(dc.save(), 2);
    dc.setMapMode(kMapText);
    // Minus one undoes the latest save, bringing the isotropic mapping back: 1 * 4 + 3 = 7.
    EXPECT_TRUE(dc.restore(-1));
    Point p{1, 1};
    dc.lpToDp(&p, 1);
    EXPECT_EQ(p, (Point{7, 7}));
    EXPECT_TRUE(dc.restore(level));
    EXPECT_EQ(dc.mapMode(), kMapText);
    // Restoring level 1 used it up, so it can't be restored twice, and 0 never names a level.
    EXPECT_FALSE(dc.restore(1));
    EXPECT_FALSE(dc.restore(0));
}

}  // namespace
