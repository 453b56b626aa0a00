/*
 * Draws through a Context onto a small canvas and checks the pixels that result. The table-driven
 * cases run one drawing lambda on a fresh canvas and compare the whole grid with a list of
 * rectangles, while the later tests look at clipping, saved state, blits, palettes and object
 * lifetime by reading single pixels, handles and return values. Pens, brushes, bitmaps and regions
 * are plain handles the tests must delete themselves, and a pen or bitmap can be deleted only once
 * no context has it selected. That is why drawing follows the order create, select, draw, reselect
 * the old object, delete.
 */
#include <gtest/gtest.h>

#include <functional>

#include "platform/draw/QWdrawContext.h"
#include "tests/platform/draw/QWdrawTestCanvas.h"

using namespace qwdraw;
using qwtest::Canvas;
using qwtest::marksOf;

namespace {

// Expected rectangles in the table are written for this 16 x 12 surface, so a smaller size would
// cut some of them off; the widest reaches x = 13 and y = 11, both exclusive.
constexpr int kW = 16;
constexpr int kH = 12;

// Runs draw with a temporary black pen selected. The old pen goes back before deleteObject because
// deletion of a selected pen is refused, which would leave the handle alive. An exception thrown
// by draw would skip both steps.
void withPen(Context& dc, PenStyle style, int width, const std::function<void()>& draw) {
    PenHandle pen = createPen(style, width, kBlack);
    PenHandle old = dc.selectPen(pen);
    draw();
    dc.selectPen(old);
    deleteObject(pen);
}

// One drawing and the pixels it must mark. The covered rectangles exclude their right and bottom
// edges, and they may overlap, since only their union counts.
struct CoverageCase {
    const char* name;
    std::function<void(Context&)> draw;
    std::vector<Rect> covered;
};

const CoverageCase kCases[] = {
    {"FillRectCoversItsExclusiveBounds",
     [](Context& dc) { dc.fillRect(Rect{2, 3, 7, 6}, stockBrush(StockBrush::Black)); },
     {{2, 3, 7, 6}}},
    {"FillRectWithSwappedEdgesIsPutInOrder",
     [](Context& dc) { dc.fillRect(Rect{7, 6, 2, 3}, stockBrush(StockBrush::Black)); },
     {{2, 3, 7, 6}}},
    {"LineExcludesItsEndPoint",
     [](Context& dc) {
         dc.moveTo(2, 2);
         dc.lineTo(8, 2);
     },
     {{2, 2, 8, 3}}},
    {"ReversedLineStartsAtItsStart",
     [](Context& dc) {
         // The start column 8 is drawn and the end column 2 is not, so columns 3 to 8 are marked.
         // Swapping the end points of a line therefore moves its pixels by one.
         dc.moveTo(8, 2);
         dc.lineTo(2, 2);
     },
     {{3, 2, 9, 3}}},
    {"VerticalLine",
     [](Context& dc) {
         dc.moveTo(4, 1);
         dc.lineTo(4, 9);
     },
     {{4, 1, 5, 9}}},
    {"DiagonalLine",
     [](Context& dc) {
         dc.moveTo(0, 0);
         dc.lineTo(4, 4);
     },
     {{0, 0, 1, 1}, {1, 1, 2, 2}, {2, 2, 3, 3}, {3, 3, 4, 4}}},
    {"PolylineJoinsWithoutGaps",
     [](Context& dc) {
         // The first segment leaves out its end (6, 1), and the second draws it as its own start,
         // so the corner is marked. The last point (6, 5) stays blank.
         Point pts[] = {{1, 1}, {6, 1}, {6, 5}};
         dc.polyline(pts, 3);
     },
     {{1, 1, 6, 2}, {6, 1, 7, 5}}},
    {"WidePenHorizontalLineIsABand",
     [](Context& dc) {
         // A width of 3 puts one row on each side of y = 5, giving rows 4 to 6. The ends stay
         // flat: the band still stops before x = 8.
         withPen(dc, PenStyle::Solid, 3, [&] {
             dc.moveTo(2, 5);
             dc.lineTo(8, 5);
         });
     },
     {{2, 4, 8, 7}}},
    {"WidePenOfEvenWidthAddsTheRowBelow",
     [](Context& dc) {
         // An even width has no middle row, so the extra one goes below: rows 5 and 6.
         withPen(dc, PenStyle::Solid, 2, [&] {
             dc.moveTo(2, 5);
             dc.lineTo(8, 5);
         });
     },
     {{2, 5, 8, 7}}},
    {"RectangleOutlineWithHollowBrush",
     [](Context& dc) {
         // Without a fill only the outline shows. Its right and bottom sides lie at x = 7 and y =
         // 5, because the bounds 8 and 6 are exclusive.
         dc.selectBrush(stockBrush(StockBrush::Null));
         dc.rectangle(2, 2, 8, 6);
     },
     {{2, 2, 8, 3}, {2, 5, 8, 6}, {2, 2, 3, 6}, {7, 2, 8, 6}}},
    {"RectangleWithNullPenIsOnePixelSmaller",
     [](Context& dc) {
         // With no pen the fill loses the column and row the outline would have taken at the right
         // and bottom, leaving columns 2 to 6 and rows 2 to 4.
         dc.selectPen(stockPen(StockPen::Null));
         dc.selectBrush(stockBrush(StockBrush::Black));
         dc.rectangle(2, 2, 8, 6);
     },
     {{2, 2, 7, 5}}},
    {"RectangleWithInsideFramePenDrawsTheBandInside",
     [](Context& dc) {
         dc.selectBrush(stockBrush(StockBrush::Null));
         // The whole 2-pixel band stays within the bounds, so nothing passes x = 10 or y = 8; the
         // next case draws the same rectangle with a solid pen and does spill over.
         withPen(dc, PenStyle::InsideFrame, 2, [&] { dc.rectangle(1, 1, 11, 9); });
     },
     {{1, 1, 11, 3}, {1, 7, 11, 9}, {1, 1, 3, 9}, {9, 1, 11, 9}}},
    {"RectangleWithEvenWidePenIsCentredOnItsOutline",
     [](Context& dc) {
         dc.selectBrush(stockBrush(StockBrush::Null));
         // The one-pixel outline would run along x = 1 and 10, y = 1 and 8. Width 2 adds the pixel
         // to the right or below, so the right band takes columns 10 and 11 and the bottom band
         // rows 8 and 9.
         withPen(dc, PenStyle::Solid, 2, [&] { dc.rectangle(1, 1, 11, 9); });
     },
     {{1, 1, 12, 3}, {1, 8, 12, 10}, {1, 1, 3, 10}, {10, 1, 12, 10}}},
    {"RectangleWithOddWidePenIsCentredOnItsOutline",
     [](Context& dc) {
         dc.selectBrush(stockBrush(StockBrush::Null));
         // The outline lies at x = 2 and 11, y = 2 and 9, and width 3 adds one pixel on both
         // sides, so the marks span columns 1 to 12 and rows 1 to 10.
         withPen(dc, PenStyle::Solid, 3, [&] { dc.rectangle(2, 2, 12, 10); });
     },
     {{1, 1, 13, 4}, {1, 8, 13, 11}, {1, 1, 4, 11}, {10, 1, 13, 11}}},
    {"FrameRectIsOneUnitInside",
     [](Context& dc) { dc.frameRect(Rect{2, 2, 8, 6}, stockBrush(StockBrush::Black)); },
     {{2, 2, 8, 3}, {2, 5, 8, 6}, {2, 2, 3, 6}, {7, 2, 8, 6}}},
    {"FrameRectScalesWithTheMapping",
     [](Context& dc) {
         // One logical unit becomes two pixels, so the rectangle maps to 2, 2, 12, 10 and the
         // frame, one unit thick, is two pixels thick.
         dc.setMapMode(kMapAnisotropic);
         dc.setWindowExt(1, 1);
         dc.setViewportExt(2, 2);
         dc.frameRect(Rect{1, 1, 6, 5}, stockBrush(StockBrush::Black));
     },
     {{2, 2, 12, 4}, {2, 8, 12, 10}, {2, 2, 4, 10}, {10, 2, 12, 10}}},
    {"PatBltBlacknessCoversItsRectangle", [](Context& dc) { dc.patBlt(3, 3, 4, 2, rop::kBlackness); },
     {{3, 3, 7, 5}}},
    {"SetPixelOnePixel", [](Context& dc) { dc.setPixel(5, 6, kBlack); }, {{5, 6, 6, 7}}},
    {"NothingOutsideTheSurface",
     [](Context& dc) { dc.fillRect(Rect{-5, -5, 3, 2}, stockBrush(StockBrush::Black)); },
     {{0, 0, 3, 2}}},
};

class CoverageTest : public ::testing::TestWithParam<CoverageCase> {};

// Comparing full grids makes a stray pixel fail just as a missing one does. The canvas is new for
// each case because several lambdas leave a stock pen, a brush or a mapping set.
TEST_P(CoverageTest, CoversExactlyThePixelsExpected) {
    Canvas canvas(kW, kH);
    GetParam().draw(canvas.dc());
    EXPECT_EQ(canvas.marks(), marksOf(kW, kH, GetParam().covered));
}

// The case name becomes part of the test name, so GoogleTest needs it to be unique and free of
// spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Cases, CoverageTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Coverage, InvertFlipsEveryColourBitAndTwiceRestores) {
    Canvas canvas(kW, kH, rgb(10, 200, 30));
    Context& dc = canvas.dc();
    dc.invertRect(Rect{2, 2, 6, 5});
    // Each channel v becomes 255 - v: 10, 200, 30 turns into 245, 55, 225. The checks at (5, 4),
    // (6, 4) and (5, 5) pin the exclusive edges.
    EXPECT_EQ(canvas.at(2, 2), rgb(245, 55, 225));
    EXPECT_EQ(canvas.at(5, 4), rgb(245, 55, 225));
    EXPECT_EQ(canvas.at(6, 4), rgb(10, 200, 30));
    EXPECT_EQ(canvas.at(5, 5), rgb(10, 200, 30));
    // patBlt takes a width and height, so 2, 2, 4, 3 is the same area as the rectangle 2, 2, 6, 5
    // above, and the second inversion must cancel the first.
    dc.patBlt(2, 2, 4, 3, rop::kDstInvert);
    EXPECT_EQ(canvas.marks(rgb(10, 200, 30)), marksOf(kW, kH, {}));
}

TEST(Coverage, DottedPenFillsItsGapsOnlyWithAnOpaqueBackground) {
    Canvas canvas(12, 3);
    Context& dc = canvas.dc();
    dc.setBkColor(rgb(255, 0, 0));
    withPen(dc, PenStyle::Dot, 1, [&] {
        // The background mode is changed between the two lines while the same pen stays selected,
        // so it has to take effect when a line is drawn, not when the pen is selected.
        dc.setBkMode(kTransparent);
        dc.moveTo(0, 0);
        dc.lineTo(12, 0);
        dc.setBkMode(kOpaque);
        dc.moveTo(0, 2);
        dc.lineTo(12, 2);
    });
    std::string transparent, opaque;
    for (int x = 0; x < 12; ++x) {
        // A pixel in an unexpected colour becomes '?', which neither expected string contains, so
        // a wrong shade can't pass for a dot or a gap.
        transparent += canvas.at(x, 0) == kBlack ? 'o' : canvas.at(x, 0) == kWhite ? '.' : '?';
        opaque += canvas.at(x, 2) == kBlack ? 'o' : canvas.at(x, 2) == rgb(255, 0, 0) ? 'r' : '?';
    }
    EXPECT_EQ(transparent, "ooo...ooo...");
    EXPECT_EQ(opaque, "ooorrrooorrr");
}

// A line's pixels on a small surface are those of the same line drawn whole
// on a large one, whatever part of it lies off the small one: each style,
// slopes both ways, and a mix mode (which takes the line's pixels as a region).
TEST(Coverage, LinesPartlyOffTheSurfaceKeepTheirPixelsAndDashes) {
    constexpr int kBig = 400, kSmall = 40, kAt = 180;  // the small surface shows kAt .. kAt + kSmall
    struct Line {
        int x1, y1, x2, y2;
    };
    // Every line crosses the small window but starts and ends outside it, so the dash pattern must
    // be counted from the true start point and not from where the line enters.
    const Line lines[] = {{0, 0, 399, 397}, {399, 3, 1, 390}, {5, 200, 398, 213}, {190, 2, 207, 398},
                          {0, 190, 399, 190}, {195, 399, 195, 0}, {10, 395, 390, 7}};
    for (PenStyle style : {PenStyle::Solid, PenStyle::Dash, PenStyle::Dot, PenStyle::DashDot, PenStyle::DashDotDot})
        for (int mix : {int(kR2CopyPen), int(kR2NotXorPen)})
            for (const Line& l : lines) {
                Canvas whole(kBig, kBig), part(kSmall, kSmall);
                for (Canvas* c : {&whole, &part}) {
                    // Shifting the origin by -180 puts logical (180, 180) on the small canvas's
                    // pixel (0, 0); both canvases then get the same line coordinates.
                    if (c == &part) c->dc().setViewportOrg(-kAt, -kAt);
                    c->dc().setROP2(mix);
                    withPen(c->dc(), style, 1, [&] {
                        c->dc().moveTo(l.x1, l.y1);
                        c->dc().lineTo(l.x2, l.y2);
                    });
                }
                // The expected grid is the 40 x 40 window cut from the large canvas. Both mix
                // modes turn white to black under a black pen, so any non-white pixel counts as
                // ink.
                std::vector<std::string> expected(kSmall, std::string(kSmall, '.'));
                for (int y = 0; y < kSmall; ++y)
                    for (int x = 0; x < kSmall; ++x)
                        if (whole.at(kAt + x, kAt + y) != kWhite) expected[y][x] = '#';
                EXPECT_EQ(part.marks(), expected) << "style " << int(style) << " mix " << mix << " line " << l.x1
                                                  << "," << l.y1 << " to " << l.x2 << "," << l.y2;
            }
}

// A line a billion pixels long costs what its part on the surface costs.
TEST(Coverage, AnEnormousStyledLineDrawsOnlyWhatShows) {
    // The span from -kFar to kFar is 1 << 30, which still fits a 32-bit int; doubling kFar would
    // make that difference overflow.
    constexpr int kFar = 1 << 29;
    Canvas canvas(kW, kH);
    Context& dc = canvas.dc();
    for (int mix : {int(kR2CopyPen), int(kR2XorPen)}) {
        canvas.clear(kWhite);
        // A black pen under kR2XorPen leaves white unchanged, so in that pass the ink can come
        // only from the gaps, which the default opaque background mode paints.
        dc.setROP2(mix);
        withPen(dc, PenStyle::Dot, 1, [&] {
            dc.moveTo(-kFar, 5);
            dc.lineTo(kFar, 5);
            // This line follows y = x + 3, so it enters the surface at (0, 3) and leaves through
            // the bottom row at (8, 11).
            dc.moveTo(-kFar, -kFar + 3);
            dc.lineTo(kFar, kFar + 3);
        });
        EXPECT_EQ(canvas.at(0, 3) == kWhite, canvas.at(1, 4) == kWhite) << "the dots keep their pattern along the slope";
        int inked = 0;
        for (const std::string& row : canvas.marks())
            for (char c : row) inked += c == '#';
        // The lines show 16 and 9 pixels and share (2, 5), so 24 in all. About half should be
        // inked, and the bound of 8 leaves room for where the pattern happens to fall.
        EXPECT_GT(inked, kW / 2) << "mix " << mix;
    }
}

TEST(Coverage, ClipRegionAndSaveRestore) {
    Canvas canvas(kW, kH);
    Context& dc = canvas.dc();
    RegionHandle clip = createRectRegion(5, 2, 12, 9);
    EXPECT_EQ(dc.selectClipRegion(clip), kSimpleRegion);
    deleteObject(clip);  // the context keeps its own copy
    Rect box;
    EXPECT_EQ(dc.getClipBox(&box), kSimpleRegion);
    EXPECT_EQ(box, (Rect{5, 2, 12, 9}));

    // The level identifies this saved state; restoring it below must bring back the clip as it was
    // before the next two calls.
    int level = dc.save();
    // The new rectangle is cut with the current clip, giving 5, 2, 8, 5. Taking out the single
    // pixel (6, 3) next leaves a hole, so the result is no longer a simple rectangle.
    EXPECT_EQ(dc.intersectClipRect(Rect{0, 0, 8, 5}), kSimpleRegion);
    EXPECT_EQ(dc.excludeClipRect(Rect{6, 3, 7, 4}), kComplexRegion);
    dc.fillRect(Rect{0, 0, kW, kH}, stockBrush(StockBrush::Black));
    EXPECT_EQ(canvas.marks(), marksOf(kW, kH, {{5, 2, 8, 3}, {5, 3, 6, 4}, {7, 3, 8, 4}, {5, 4, 8, 5}}));
    EXPECT_TRUE(dc.restore(level));

    canvas.clear(kWhite);
    EXPECT_EQ(dc.getClipBox(&box), kSimpleRegion);
    EXPECT_EQ(box, (Rect{5, 2, 12, 9}));
    EXPECT_TRUE(dc.ptVisible(5, 2));
    EXPECT_FALSE(dc.ptVisible(4, 2));
    // This rectangle ends at x = 5, exclusive, exactly where the clip begins, so the two share no
    // pixel.
    EXPECT_FALSE(dc.rectVisible(Rect{0, 0, 5, 12}));
    dc.fillRect(Rect{0, 0, kW, kH}, stockBrush(StockBrush::Black));
    EXPECT_EQ(canvas.marks(), marksOf(kW, kH, {{5, 2, 12, 9}}));

    // getClipRegion writes into an existing region, so an empty one is made first. It returns 1
    // when a clip is set and 0 when there is none.
    RegionHandle copy = createRectRegion(0, 0, 0, 0);
    EXPECT_EQ(dc.getClipRegion(copy), 1);
    EXPECT_EQ(regionRects(copy), (std::vector<Rect>{{5, 2, 12, 9}}));
    // An empty handle removes the clip, after which the clip box is the whole surface.
    dc.selectClipRegion({});
    EXPECT_EQ(dc.getClipRegion(copy), 0);
    EXPECT_EQ(dc.getClipBox(&box), kSimpleRegion);
    EXPECT_EQ(box, (Rect{0, 0, kW, kH}));
    deleteObject(copy);
}

TEST(Coverage, ClipRegionIsInDeviceUnitsWhateverTheMapping) {
    Canvas canvas(kW, kH);
    Context& dc = canvas.dc();
    dc.setViewportOrg(4, 4);
    RegionHandle clip = createRectRegion(0, 0, 6, 6);
    dc.selectClipRegion(clip);
    deleteObject(clip);
    // With the origin at (4, 4) this covers device pixels 0 to 13, so only the clip limits the
    // result to 0, 0, 6, 6; the clip was not moved by the origin.
    dc.fillRect(Rect{-4, -4, 10, 10}, stockBrush(StockBrush::Black));
    EXPECT_EQ(canvas.marks(), marksOf(kW, kH, {{0, 0, 6, 6}}));
    Rect box;
    dc.getClipBox(&box);
    // The box is reported in logical units: device edges 0 and 6 less the origin 4 give -4 and 2.
    EXPECT_EQ(box, (Rect{-4, -4, 2, 2}));
}

TEST(Coverage, SaveRestoresObjectsAndColours) {
    Canvas canvas(4, 4);
    Context& dc = canvas.dc();
    PenHandle pen = createPen(PenStyle::Dot, 1, rgb(1, 2, 3));
    PenHandle original = dc.currentPen();
    dc.save();
    dc.selectPen(pen);
    dc.setTextColor(rgb(9, 9, 9));
    dc.setBkMode(kTransparent);
    EXPECT_FALSE(deleteObject(pen));  // still selected
    // Only one state is saved here, and -1 undoes it. That deselects the pen, so the deletion
    // refused above now succeeds, and a second one fails because the handle is gone.
    dc.restore(-1);
    EXPECT_EQ(dc.currentPen(), original);
    EXPECT_EQ(dc.textColor(), kBlack);
    EXPECT_EQ(dc.bkMode(), kOpaque);
    EXPECT_TRUE(deleteObject(pen));
    EXPECT_FALSE(deleteObject(pen));
}

TEST(Coverage, BlitsCombineSourceAndDestinationExactly) {
    Canvas src(4, 1), dst(4, 1);
    ColorRef s[4] = {rgb(0, 0, 0), rgb(255, 255, 255), rgb(0x12, 0x34, 0x56), rgb(0xF0, 0x0F, 0xAA)};
    ColorRef d[4] = {rgb(0x80, 0x80, 0x80), rgb(1, 2, 3), rgb(0x0F, 0xF0, 0x01), rgb(0, 0, 0)};
    struct {
        uint32_t rop;
        ColorRef (*op)(ColorRef, ColorRef);
    } ops[] = {
        {rop::kSrcCopy, [](ColorRef a, ColorRef) { return a; }},
        {rop::kSrcPaint, [](ColorRef a, ColorRef b) { return a | b; }},
        {rop::kSrcInvert, [](ColorRef a, ColorRef b) { return a ^ b; }},
        {rop::kSrcAnd, [](ColorRef a, ColorRef b) { return a & b; }},
        {rop::kNotSrcCopy, [](ColorRef a, ColorRef) { return ~a & 0xFFFFFF; }},
        {rop::kSrcErase, [](ColorRef a, ColorRef b) { return a & ~b & 0xFFFFFF; }},
    };
    for (int i = 0; i < 4; ++i) src.dc().setPixel(i, 0, s[i]);
    for (auto& o : ops) {
        // The destination is set again for each operation, since the blit before has overwritten
        // it.
        for (int i = 0; i < 4; ++i) dst.dc().setPixel(i, 0, d[i]);
        ASSERT_TRUE(dst.dc().bitBlt(0, 0, 4, 1, &src.dc(), 0, 0, o.rop));
        for (int i = 0; i < 4; ++i) EXPECT_EQ(dst.at(i, 0), o.op(s[i], d[i])) << std::hex << o.rop << " pixel " << i;
    }
}

TEST(Coverage, MonochromeSourceTakesTextAndBackgroundColours) {
    auto display = createDisplayContext();
    auto mono = createMemoryContext(display.get());
    uint8_t bits[2] = {0xA0, 0};  // 1 0 1 0: white black white black
    BitmapHandle bm = createBitmap(4, 1, 1, 1, bits, sizeof bits);
    mono->selectBitmap(bm);
    Canvas dst(4, 1);
    dst.dc().setTextColor(rgb(200, 0, 0));
    dst.dc().setBkColor(rgb(0, 0, 200));
    // A 1 bit takes the destination's background colour and a 0 bit its text colour, so the row
    // alternates blue and red.
    dst.dc().bitBlt(0, 0, 4, 1, mono.get(), 0, 0, rop::kSrcCopy);
    EXPECT_EQ(dst.at(0, 0), rgb(0, 0, 200));
    EXPECT_EQ(dst.at(1, 0), rgb(200, 0, 0));
    EXPECT_EQ(dst.at(2, 0), rgb(0, 0, 200));

    // And back: the source's background colour becomes white, the rest black.
    dst.dc().setBkColor(rgb(0, 0, 200));
    mono->bitBlt(0, 0, 4, 1, &dst.dc(), 0, 0, rop::kSrcCopy);
    ColorRef row[4];
    ASSERT_TRUE(readBitmapRow(bm, 0, 0, 4, row));
    EXPECT_EQ(row[0], kWhite);
    EXPECT_EQ(row[1], kBlack);
    // The bitmap is still selected into this context, so the context must go before the bitmap can
    // be deleted.
    mono.reset();
    EXPECT_TRUE(deleteObject(bm));
}

TEST(Coverage, StretchingRepeatsAndShrinkingKeepsBlackOnWhite) {
    Canvas src(4, 4), dst(8, 8);
    src.dc().setPixel(1, 1, kBlack);
    // Each source pixel becomes a 2 x 2 block, so the black one at (1, 1) fills columns and rows 2
    // and 3.
    dst.dc().stretchBlt(0, 0, 8, 8, &src.dc(), 0, 0, 4, 4, rop::kSrcCopy);
    EXPECT_EQ(dst.marks(), marksOf(8, 8, {{2, 2, 4, 4}}));

    Canvas small(2, 2);
    small.dc().stretchBlt(0, 0, 2, 2, &src.dc(), 0, 0, 4, 4, rop::kSrcCopy);
    EXPECT_EQ(small.at(0, 0), kBlack);  // the AND of the 2 x 2 block
    small.clear(kWhite);
    small.dc().setStretchBltMode(kColorOnColor);
    small.dc().stretchBlt(0, 0, 2, 2, &src.dc(), 0, 0, 4, 4, rop::kSrcCopy);
    EXPECT_EQ(small.at(0, 0), kWhite);  // the block's first pixel only
}

TEST(Coverage, MirroredBlitReversesTheRow) {
    Canvas src(3, 1), dst(3, 1);
    src.dc().setPixel(0, 0, rgb(1, 1, 1));
    src.dc().setPixel(2, 0, rgb(3, 3, 3));
    // A width of -3 from x = 3 covers columns 2 down to 0, so source column 0 lands in column 2.
    dst.dc().stretchBlt(3, 0, -3, 1, &src.dc(), 0, 0, 3, 1, rop::kSrcCopy);
    EXPECT_EQ(dst.at(0, 0), rgb(3, 3, 3));
    EXPECT_EQ(dst.at(2, 0), rgb(1, 1, 1));
}

TEST(Coverage, ShapesStayInsideTheirBounds) {
    Canvas canvas(kW, kH);
    Context& dc = canvas.dc();
    dc.selectBrush(stockBrush(StockBrush::Black));
    dc.ellipse(2, 1, 14, 11);
    std::vector<std::string> m = canvas.marks();
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            if (m[y][x] == '#') {
                EXPECT_TRUE(x >= 2 && x < 14 && y >= 1 && y < 11) << x << "," << y;
            }
        }
    }
    EXPECT_EQ(m[6][8], '#');

    canvas.clear(kWhite);
    dc.selectPen(stockPen(StockPen::Null));
    Point square[] = {{2, 2}, {8, 2}, {8, 6}, {2, 6}};
    // Unlike rectangle, polygon loses no extra row or column without a pen: the fill reaches
    // columns 2 to 7 and rows 2 to 5.
    dc.polygon(square, 4);
    EXPECT_EQ(canvas.marks(), marksOf(kW, kH, {{2, 2, 8, 6}}));
}

TEST(Coverage, ObjectsAreNotDeletedWhileSelectedAndBitmapsBelongToOneContext) {
    {  // the stock objects exist once any context has been made
        auto display = createDisplayContext();
        auto memory = createMemoryContext(display.get());
    }
    // Counted after the block above, so that stock objects created on first use don't look like
    // leaks at the end.
    int before = liveObjectCount();
    {
        auto display = createDisplayContext();
        auto a = createMemoryContext(display.get());
        auto b = createMemoryContext(display.get());
        BitmapHandle bm = createCompatibleBitmap(*display, 4, 4);
        EXPECT_TRUE(a->selectBitmap(bm));
        EXPECT_FALSE(b->selectBitmap(bm));
        EXPECT_FALSE(deleteObject(bm));
        // Destroying the context releases its bitmap, which lets the other context select it.
        a.reset();
        EXPECT_TRUE(b->selectBitmap(bm));
        b.reset();
        EXPECT_TRUE(deleteObject(bm));
        EXPECT_TRUE(deleteObject(stockBrush(StockBrush::Black)));  // stock: a no-op
        EXPECT_FALSE(deleteObject(BrushHandle{}));
    }
    EXPECT_EQ(liveObjectCount(), before);
}

TEST(Coverage, PaletteIndexColoursUseTheSelectedPalette) {
    Canvas canvas(2, 1);
    Context& dc = canvas.dc();
    dc.setPixel(0, 0, paletteIndex(13));  // the default palette's red
    EXPECT_EQ(canvas.at(0, 0), rgb(255, 0, 0));
    ColorRef entries[] = {rgb(1, 2, 3), rgb(4, 5, 6)};
    PaletteHandle pal = createPalette(entries, 2);
    PaletteHandle old = dc.selectPalette(pal, false);
    EXPECT_EQ(dc.realizePalette(), 0);
    dc.setPixel(1, 0, paletteIndex(1));
    EXPECT_EQ(canvas.at(1, 0), rgb(4, 5, 6));
    // With this flag the colour is used as given, although the selected palette has no such entry.
    dc.setPixel(1, 0, kPaletteRgbFlag | rgb(7, 8, 9));
    EXPECT_EQ(canvas.at(1, 0), rgb(7, 8, 9));
    dc.selectPalette(old, false);
    EXPECT_TRUE(deleteObject(pal));
}

TEST(Coverage, DisplayMeasuresButHasNoPixels) {
    auto display = createDisplayContext();
    EXPECT_EQ(display->deviceCaps(Cap::LogPixelsX), 96);
    EXPECT_EQ(display->deviceCaps(Cap::LogPixelsY), 96);
    EXPECT_EQ(display->deviceCaps(Cap::BitsPixel), 24);
    EXPECT_EQ(display->deviceCaps(Cap::Technology), kTechRasterDisplay);
    // Drawing on the display context reports success even though there is nothing to read back;
    // reading, scrolling and blitting from it report failure.
    EXPECT_TRUE(display->fillRect(Rect{0, 0, 10, 10}, stockBrush(StockBrush::Black)));
    EXPECT_EQ(display->getPixel(1, 1), kInvalidColor);
    EXPECT_FALSE(display->scrollDC(1, 1, nullptr, nullptr, {}, nullptr));
    Canvas canvas(4, 4);
    EXPECT_FALSE(canvas.dc().bitBlt(0, 0, 2, 2, display.get(), 0, 0, rop::kSrcCopy));
}

}  // namespace
