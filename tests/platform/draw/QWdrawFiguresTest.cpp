// Mix modes, hatched and pattern brushes, the curved figures, poly-polygons,
// device bitmaps of 4 and 8 bits and the antialiasing switch.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/draw/QWdrawContext.h"
#include "tests/platform/draw/QWdrawTestCanvas.h"

using namespace qwdraw;
using qwtest::Canvas;
using qwtest::marksOf;

namespace {

// All three channels get the same byte, so one number describes the whole colour in the tests
// below.
ColorRef grey(int v) { return rgb(v, v, v); }

// Pen and brush 0xCC over 0xAA: each mix mode gives a result whose four bit
// pairs spell its truth table (P&D, P&~D, ~P&D, ~P&~D).
struct MixCase {
    int mode;
    int result;
};
// The operands are 11001100 and 10101010, so kR2XorPen gives 0xCC ^ 0xAA = 0x66 and kR2MaskPenNot
// gives 0xCC & 0x55 = 0x44.
const MixCase kMixCases[] = {
    {kR2Black, 0x00},       {kR2NotMergePen, 0x11}, {kR2MaskNotPen, 0x22}, {kR2NotCopyPen, 0x33},
    {kR2MaskPenNot, 0x44},  {kR2Not, 0x55},         {kR2XorPen, 0x66},     {kR2NotMaskPen, 0x77},
    {kR2MaskPen, 0x88},     {kR2NotXorPen, 0x99},   {kR2Nop, 0xAA},        {kR2MergeNotPen, 0xBB},
    {kR2CopyPen, 0xCC},     {kR2MergePenNot, 0xDD}, {kR2MergePen, 0xEE},   {kR2White, 0xFF},
};

class MixTest : public ::testing::TestWithParam<MixCase> {};

// Checks the colour arithmetic on its own first and then through a line and a filled rectangle, so
// a failure shows whether the formula or the drawing is at fault.
TEST_P(MixTest, PenAndBrushInsideMixWithTheSurface) {
    const MixCase& c = GetParam();
    EXPECT_EQ(mixColor(c.mode, grey(0xCC), grey(0xAA)), grey(c.result));
    Canvas canvas(12, 10, grey(0xAA));
    Context& dc = canvas.dc();
    PenHandle pen = createPen(PenStyle::Solid, 1, grey(0xCC));
    BrushHandle brush = createSolidBrush(grey(0xCC));
    dc.selectPen(pen);
    dc.selectBrush(brush);
    // setROP2 returns the mode it replaces, which on a new context is kR2CopyPen.
    EXPECT_EQ(dc.setROP2(c.mode), kR2CopyPen);
    EXPECT_EQ(dc.rop2(), c.mode);
    dc.moveTo(0, 0);
    dc.lineTo(6, 0);
    dc.rectangle(1, 2, 8, 8);  // outline on its edge, inside 2..6 x 3..6
    EXPECT_EQ(canvas.at(0, 0), grey(c.result));
    EXPECT_EQ(canvas.at(5, 0), grey(c.result));
    EXPECT_EQ(canvas.at(6, 0), grey(0xAA)) << "the end point stays";
    // Two sides of the outline meet at this corner, so it must be mixed only once. Under kR2Not a
    // second mix would turn 0x55 back into 0xAA.
    EXPECT_EQ(canvas.at(1, 2), grey(c.result)) << "outline";
    EXPECT_EQ(canvas.at(4, 5), grey(c.result)) << "inside";
    EXPECT_EQ(canvas.at(9, 5), grey(0xAA));
    // Rectangle fills ignore the mode.
    dc.fillRect(Rect{10, 0, 12, 2}, brush);
    EXPECT_EQ(canvas.at(10, 0), grey(0xCC));
    // Stock objects take the place of the pen and brush so that neither is selected when it is
    // deleted.
    dc.selectPen(stockPen(StockPen::Black));
    dc.selectBrush(stockBrush(StockBrush::White));
    deleteObject(pen);
    deleteObject(brush);
}

INSTANTIATE_TEST_SUITE_P(AllSixteen, MixTest, ::testing::ValuesIn(kMixCases),
                         [](const auto& info) { return "Mode" + std::to_string(info.param.mode); });

TEST(Mix, UnknownModesAreRefused) {
    Canvas canvas(4, 4);
    // A refused mode returns 0 and leaves the current one in force, as the last check confirms.
    EXPECT_EQ(canvas.dc().setROP2(0), 0);
    EXPECT_EQ(canvas.dc().setROP2(17), 0);
    EXPECT_EQ(canvas.dc().rop2(), kR2CopyPen);
}

TEST(Mix, XorTwiceRestoresEveryFigure) {
    Canvas canvas(40, 30, rgb(10, 120, 230));
    Context& dc = canvas.dc();
    // Nothing is drawn yet, so this grid is blank. Matching it at the end means each pixel has its
    // starting colour again.
    std::vector<std::string> before = canvas.marks(rgb(10, 120, 230));
    PenHandle pen = createPen(PenStyle::Solid, 3, rgb(200, 50, 7));
    BrushHandle brush = createHatchBrush(kHsDiagCross, rgb(90, 90, 0));
    dc.selectPen(pen);
    dc.selectBrush(brush);
    dc.setROP2(kR2XorPen);
    // XOR with the same value twice cancels out, and the order of overlapping figures doesn't
    // matter. The test holds only if each figure touches the same pixels, the same number of
    // times, in both passes.
    for (int pass = 0; pass < 2; ++pass) {
        Point poly[] = {{2, 2}, {20, 4}, {8, 20}};
        dc.polygon(poly, 3);
        dc.ellipse(15, 5, 38, 28);
        dc.roundRect(1, 15, 20, 29, 8, 8);
        dc.pie(20, 2, 39, 20, 39, 10, 30, 2);
        dc.moveTo(0, 29);
        dc.lineTo(39, 0);
        if (pass == 0) {
            // Without this check the test would also pass if nothing were drawn at all.
            EXPECT_NE(canvas.marks(rgb(10, 120, 230)), before);
        }
    }
    EXPECT_EQ(canvas.marks(rgb(10, 120, 230)), before);
    dc.selectPen(stockPen(StockPen::Black));
    dc.selectBrush(stockBrush(StockBrush::White));
    deleteObject(pen);
    deleteObject(brush);
}

// Hatches: the 8 x 8 cell of each style, '#' on its lines.
struct HatchCase {
    int hatch;
    // Rows run from top to bottom and are read as cell[y][x].
    std::vector<std::string> cell;
};
const HatchCase kHatchCases[] = {
    {kHsHorizontal, {"........", "........", "........", "........", "........", "........", "........", "########"}},
    {kHsVertical, {".......#", ".......#", ".......#", ".......#", ".......#", ".......#", ".......#", ".......#"}},
    {kHsFDiagonal, {"#.......", ".#......", "..#.....", "...#....", "....#...", ".....#..", "......#.", ".......#"}},
    {kHsBDiagonal, {".......#", "......#.", ".....#..", "....#...", "...#....", "..#.....", ".#......", "#......."}},
    {kHsCross, {".......#", ".......#", ".......#", ".......#", ".......#", ".......#", ".......#", "########"}},
    {kHsDiagCross, {"#......#", ".#....#.", "..#..#..", "...##...", "...##...", "..#..#..", ".#....#.", "#......#"}},
};

class HatchTest : public ::testing::TestWithParam<HatchCase> {};

TEST_P(HatchTest, TilesFromTheDeviceOriginWithItsBackground) {
    const HatchCase& c = GetParam();
    Canvas canvas(20, 20, grey(0x40));
    Context& dc = canvas.dc();
    BrushHandle brush = createHatchBrush(c.hatch, rgb(255, 0, 0));
    BrushInfo info;
    ASSERT_TRUE(getBrushInfo(brush, &info));
    EXPECT_EQ(info.style, BrushStyle::Hatched);
    EXPECT_EQ(info.hatch, c.hatch);
    // Opaque: lines red, gaps in the background colour, tiles aligned to (0, 0).
    dc.setBkColor(rgb(0, 0, 255));
    // The rectangle starts at 3, which is not a multiple of 8, so a pattern anchored to the
    // rectangle instead of the surface would be shifted and fail. Pixel (11, 3), for example, must
    // match cell[3][3].
    dc.fillRect(Rect{3, 3, 19, 19}, brush);
    for (int y = 3; y < 19; ++y)
        for (int x = 3; x < 19; ++x) {
            bool line = c.cell[y % 8][x % 8] == '#';
            ASSERT_EQ(canvas.at(x, y), line ? rgb(255, 0, 0) : rgb(0, 0, 255)) << x << "," << y;
        }
    EXPECT_EQ(canvas.at(2, 2), grey(0x40));
    // Transparent: the gaps keep what was there.
    canvas.clear(grey(0x40));
    dc.setBkMode(kTransparent);
    dc.fillRect(Rect{0, 0, 8, 8}, brush);
    std::vector<std::string> rows;
    for (int y = 0; y < 8; ++y) {
        std::string r;
        // Any colour that is neither the line's nor the old surface's becomes '?', so a gap
        // painted with the background colour fails the comparison.
        for (int x = 0; x < 8; ++x) r += canvas.at(x, y) == rgb(255, 0, 0) ? '#' : canvas.at(x, y) == grey(0x40) ? '.' : '?';
        rows.push_back(r);
    }
    EXPECT_EQ(rows, c.cell);
    // fillRect takes the brush as an argument and it was never selected, so it can be deleted
    // directly.
    deleteObject(brush);
}

INSTANTIATE_TEST_SUITE_P(Styles, HatchTest, ::testing::ValuesIn(kHatchCases),
                         [](const auto& info) { return "Hatch" + std::to_string(info.param.hatch); });

TEST(Brushes, UnknownHatchIsRefused) {
    // Both numbers fall outside the six styles in the table above. A refused brush comes back as
    // an empty handle, which tests false.
    EXPECT_FALSE(createHatchBrush(6, kBlack));
    EXPECT_FALSE(createHatchBrush(-1, kBlack));
    EXPECT_FALSE(createPatternBrush(BitmapHandle{}));
}

TEST(Brushes, MonochromePatternTakesTextAndBackgroundColours) {
    // A checkerboard of 2 x 2 squares: rows 16-bit padded, 1 = white.
    const uint8_t bits[16] = {0xCC, 0, 0xCC, 0, 0x33, 0, 0x33, 0, 0xCC, 0, 0xCC, 0, 0x33, 0, 0x33, 0};
    BitmapHandle bm = createBitmap(8, 8, 1, 1, bits, sizeof bits);
    ASSERT_TRUE(bm);
    BrushHandle brush = createPatternBrush(bm);
    ASSERT_TRUE(brush);
    deleteObject(bm);  // the brush keeps its own copy
    int w = 0, h = 0;
    bool mono = false;
    std::vector<ColorRef> px;
    ASSERT_TRUE(getBrushPattern(brush, &w, &h, &px, &mono));
    EXPECT_EQ(w, 8);
    EXPECT_EQ(h, 8);
    EXPECT_TRUE(mono);
    // A monochrome pattern is handed back as bits, 1 or 0, not as colours; the colours are chosen
    // by the context when the brush is used.
    EXPECT_EQ(px[0], 1u);
    EXPECT_EQ(px[2], 0u);

    Canvas canvas(16, 16);
    Context& dc = canvas.dc();
    dc.setTextColor(rgb(0, 128, 0));
    dc.setBkColor(rgb(255, 255, 0));
    dc.fillRect(Rect{0, 0, 16, 16}, brush);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // The squares alternate every two pixels: (0, 0) gives an even sum and takes the
            // background colour, (2, 0) an odd sum and takes the text colour. The 16 x 16 fill
            // also shows the 8 x 8 pattern repeating.
            bool white = ((x / 2) + (y / 2)) % 2 == 0;
            ASSERT_EQ(canvas.at(x, y), white ? rgb(255, 255, 0) : rgb(0, 128, 0)) << x << "," << y;
        }
    deleteObject(brush);
}

TEST(Brushes, ColourPatternFromADibFillsFiguresAndBlits) {
    // A 2 x 2 24-bit image, bottom-up: bottom row red, blue; top row green, white.
    BitmapInfoHeader h;
    h.width = 2;
    h.height = 2;
    h.bitCount = 24;
    // Each pixel is stored as blue, green, red, and each row of 6 bytes is padded to 8, a multiple
    // of four. At 24 bits the colours are in the pixels themselves, so no colour table is passed.
    const uint8_t bits[16] = {0, 0, 255, 255, 0, 0, 0, 0, 0, 255, 0, 255, 255, 255, 0, 0};
    BrushHandle brush = createDIBPatternBrush(h, nullptr, bits, sizeof bits);
    ASSERT_TRUE(brush);
    BrushInfo info;
    ASSERT_TRUE(getBrushInfo(brush, &info));
    EXPECT_EQ(info.style, BrushStyle::Pattern);
    Canvas canvas(10, 10);
    Context& dc = canvas.dc();
    dc.selectBrush(brush);
    dc.selectPen(stockPen(StockPen::Null));
    dc.rectangle(1, 1, 9, 9);  // inside 1..7
    // The pattern is aligned to the surface's origin and not to the figure, so the coordinates
    // modulo 2 pick the cell: (6, 3) gives cell[1][0], which is red.
    auto expected = [](int x, int y) {
        const ColorRef cell[2][2] = {{rgb(0, 255, 0), rgb(255, 255, 255)}, {rgb(255, 0, 0), rgb(0, 0, 255)}};
        return cell[y % 2][x % 2];
    };
    EXPECT_EQ(canvas.at(1, 1), expected(1, 1));
    EXPECT_EQ(canvas.at(6, 3), expected(6, 3));
    EXPECT_EQ(canvas.at(8, 8), kWhite);
    // The canvas is cleared so that the inverting blit works on known white.
    canvas.clear(kWhite);
    dc.patBlt(0, 0, 4, 4, rop::kPatCopy);
    dc.patBlt(4, 4, 4, 4, rop::kPatInvert);
    EXPECT_EQ(canvas.at(2, 3), expected(2, 3));
    // The pattern is XORed with white, which gives its complement: (5, 4) lies on a white cell and
    // turns black.
    EXPECT_EQ(canvas.at(5, 4), expected(5, 4) ^ 0xFFFFFF);
    dc.selectBrush(stockBrush(StockBrush::White));
    dc.selectPen(stockPen(StockPen::Black));
    deleteObject(brush);
}

// Collects the distinct colours in the top-left w x h pixels, which must lie within the canvas.
std::set<ColorRef> colours(const Canvas& c, int w, int h) {
    std::set<ColorRef> out;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) out.insert(c.at(x, y));
    return out;
}

TEST(Figures, EllipseWithOnePixelPenTouchesEachSideOfItsBounds) {
    Canvas canvas(20, 16);
    Context& dc = canvas.dc();
    dc.selectBrush(stockBrush(StockBrush::Null));
    dc.ellipse(2, 3, 18, 13);
    auto m = canvas.marks();
    // Four strips cover everything outside columns 2 to 17 and rows 3 to 12. The outline has to
    // stay off them and yet reach the first and last row and column within.
    std::vector<std::string> outside = marksOf(20, 16, {{0, 0, 20, 3}, {0, 13, 20, 16}, {0, 0, 2, 16}, {18, 0, 20, 16}});
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 20; ++x) {
            if (outside[y][x] == '#') {
                ASSERT_EQ(m[y][x], '.') << x << "," << y;
            }
        }
    EXPECT_NE(m[3].find('#'), std::string::npos);
    EXPECT_NE(m[12].find('#'), std::string::npos);
    EXPECT_EQ(m[8][2], '#');
    EXPECT_EQ(m[8][17], '#');
    EXPECT_EQ(m[8][10], '.');
}

TEST(Figures, RoundRectKeepsItsStraightEdgesAndCutsItsCorners) {
    Canvas canvas(20, 16);
    Context& dc = canvas.dc();
    dc.selectBrush(stockBrush(StockBrush::Black));
    dc.selectPen(stockPen(StockPen::Null));
    // Without a pen the figure covers columns 2 to 16 and rows 2 to 12, one less at the right and
    // bottom than the bounds give.
    dc.roundRect(2, 2, 18, 14, 6, 6);
    auto m = canvas.marks();
    EXPECT_EQ(m[2][2], '.') << "corner cut";
    EXPECT_EQ(m[2][9], '#') << "top edge";
    EXPECT_EQ(m[8][2], '#') << "left edge";
    EXPECT_EQ(m[8][16], '#') << "right edge, one short without a pen";
    EXPECT_EQ(m[8][17], '.');
    EXPECT_EQ(m[12][9], '#');
    EXPECT_EQ(m[13][9], '.');
}

// Pie and chord of the upper-right quarter (counter-clockwise from three
// o'clock to twelve).
TEST(Figures, PieIncludesTheCentreAndChordDoesNot) {
    for (bool isPie : {true, false}) {
        Canvas canvas(22, 22);
        Context& dc = canvas.dc();
        dc.selectBrush(stockBrush(StockBrush::Black));
        dc.selectPen(stockPen(StockPen::Null));
        if (isPie)
            dc.pie(1, 1, 21, 21, 21, 11, 11, 1);
        else
            dc.chord(1, 1, 21, 21, 21, 11, 11, 1);
        auto m = canvas.marks();
        EXPECT_EQ(m[5][16], '#') << isPie;            // near the arc
        EXPECT_EQ(m[14][5], '.') << isPie;            // the opposite quarter
        EXPECT_EQ(m[5][8], '.') << isPie;             // the next quarter
        // The chord joins (21, 11) and (11, 1), the line y = x - 10. Pixel (12, 9) lies on the
        // centre's side of it, so only the pie fills it, while (16, 5) lies on the arc's side and
        // is filled in both.
        EXPECT_EQ(m[9][12] == '#', isPie) << isPie;   // near the centre, inside the chord line
        for (int y = 12; y < 22; ++y) ASSERT_EQ(m[y], std::string(22, '.')) << y;
    }
}

TEST(Figures, ArcDrawsOnlyItsCurve) {
    Canvas canvas(22, 22);
    Context& dc = canvas.dc();
    dc.selectBrush(stockBrush(StockBrush::Black));  // arcs are never filled
    dc.arc(1, 1, 21, 21, 1, 11, 11, 21);             // the lower-left quarter
    auto m = canvas.marks();
    int marked = 0;
    for (int y = 0; y < 22; ++y)
        for (int x = 0; x < 22; ++x)
            if (m[y][x] == '#') {
                ++marked;
                // The centre is at (11, 11). These limits let the curve run a pixel or two past
                // the quarter, but not into another one.
                EXPECT_LE(x, 12) << y;
                EXPECT_GE(y, 9) << x;
            }
    EXPECT_GT(marked, 10);
    // This point lies about 6 pixels from the centre, well inside the radius of 10, so only a fill
    // could mark it.
    EXPECT_EQ(m[14][6], '.') << "not filled";
}

TEST(Figures, FullArcWhenStartAndEndCoincide) {
    Canvas canvas(22, 22);
    Context& dc = canvas.dc();
    // Both directions point at the same spot, and the arc then goes all the way round instead of
    // having no length. The last check looks at the side opposite the start.
    dc.arc(1, 1, 21, 21, 21, 11, 21, 11);
    auto m = canvas.marks();
    EXPECT_NE(m[1].find('#'), std::string::npos);
    EXPECT_NE(m[20].find('#'), std::string::npos);
    EXPECT_EQ(m[11][1], '#');
}

TEST(Figures, PolyPolygonFillModes) {
    // Two overlapping squares: alternate leaves their overlap empty, winding fills it.
    const Point pts[] = {{1, 1}, {11, 1}, {11, 11}, {1, 11}, {6, 6}, {16, 6}, {16, 16}, {6, 16}};
    // The counts split the flat point list into two squares of four points each.
    const int counts[] = {4, 4};
    for (int mode : {kAlternate, kWinding}) {
        Canvas canvas(18, 18);
        Context& dc = canvas.dc();
        dc.selectBrush(stockBrush(StockBrush::Black));
        dc.selectPen(stockPen(StockPen::Null));
        dc.setPolyFillMode(mode);
        EXPECT_EQ(dc.polyFillMode(), mode);
        ASSERT_TRUE(dc.polyPolygon(pts, counts, 2));
        EXPECT_EQ(canvas.at(3, 3), kBlack);
        EXPECT_EQ(canvas.at(13, 13), kBlack);
        // Pixel (8, 8) lies in both squares. They run in the same direction, so the winding count
        // is 2 and the pixel is filled, while the alternate rule sees an even number of crossings
        // and leaves it empty.
        EXPECT_EQ(canvas.at(8, 8), mode == kWinding ? kBlack : kWhite);
    }
    Canvas canvas(4, 4);
    // A polygon of a single point makes the whole call fail, and so does a count of zero polygons.
    const int bad[] = {4, 1};
    EXPECT_FALSE(canvas.dc().polyPolygon(pts, bad, 2));
    EXPECT_FALSE(canvas.dc().polyPolygon(pts, counts, 0));
}

TEST(Figures, WideEllipsePenReachesOutsideItsBoundsUnlessInsideFrame) {
    for (PenStyle style : {PenStyle::Solid, PenStyle::InsideFrame}) {
        Canvas canvas(24, 24);
        Context& dc = canvas.dc();
        PenHandle pen = createPen(style, 4, kBlack);
        dc.selectPen(pen);
        dc.selectBrush(stockBrush(StockBrush::Null));
        dc.ellipse(4, 4, 20, 20);
        auto m = canvas.marks();
        // The bounds begin at 4, so a mark in column or row 3 means the pen spilled over. The
        // 4-pixel solid pen is centred on the outline and does; the inside-frame pen does not.
        bool outside = m[12][3] == '#' || m[3][12] == '#';
        EXPECT_EQ(outside, style == PenStyle::Solid);
        EXPECT_EQ(m[12][4], '#');
        dc.selectPen(stockPen(StockPen::Black));
        deleteObject(pen);
    }
}

TEST(Bitmaps, FourAndEightBitDeviceBitsGoThroughTheDefaultPalette) {
    // 4 bits: indices 0, 9 (red), 12 (blue), 15 (white); rows padded to 16 bits.
    const uint8_t four[4] = {0x09, 0xCF, 0x00, 0x00};
    BitmapHandle b4 = createBitmap(4, 1, 1, 4, four, sizeof four);
    ASSERT_TRUE(b4);
    ColorRef row[4];
    ASSERT_TRUE(readBitmapRow(b4, 0, 0, 4, row));
    EXPECT_EQ(row[0], rgb(0, 0, 0));
    EXPECT_EQ(row[1], rgb(255, 0, 0));
    EXPECT_EQ(row[2], rgb(0, 0, 255));
    EXPECT_EQ(row[3], rgb(255, 255, 255));
    // 8 bits: the first ten and last ten entries are the static colours.
    const uint8_t eight[4] = {1, 7, 249, 255};
    BitmapHandle b8 = createBitmap(4, 1, 1, 8, eight, sizeof eight);
    ASSERT_TRUE(b8);
    ASSERT_TRUE(readBitmapRow(b8, 0, 0, 4, row));
    EXPECT_EQ(row[0], rgb(128, 0, 0));
    EXPECT_EQ(row[1], rgb(192, 192, 192));
    EXPECT_EQ(row[2], rgb(255, 0, 0));
    EXPECT_EQ(row[3], rgb(255, 255, 255));
    BitmapInfo info;
    ASSERT_TRUE(getBitmapInfo(b8, &info));
    EXPECT_EQ(info.bitsPerPixel, 8);
    deleteObject(b4);
    deleteObject(b8);
    // A depth of 2 bits per pixel is refused, even with data supplied.
    EXPECT_FALSE(createBitmap(4, 1, 1, 2, four, sizeof four));
}

TEST(Text, AntialiasingSwitchLeavesOnlyTheTwoColours) {
    for (bool on : {true, false}) {
        Canvas canvas(120, 50);
        Context& dc = canvas.dc();
        LogFont lf;
        lf.height = -36;
        setFaceName(lf, "Times New Roman");
        FontHandle f = createFont(lf);
        dc.selectFont(f);
        dc.setBkMode(kTransparent);
        dc.setAntialiasing(on);
        EXPECT_EQ(dc.antialiasing(), on);
        dc.textOut(4, 4, "Sag");
        // Smoothed edges add shades between black and white. With smoothing off the count must be
        // exactly two, which also proves that some text was drawn, since a blank canvas has one
        // colour.
        size_t n = colours(canvas, 120, 50).size();
        if (on) {
            EXPECT_GT(n, 2u);
        } else {
            EXPECT_EQ(n, 2u);
        }
        // Another font is selected first so that the one created here is no longer in use when it
        // is deleted.
        dc.selectFont(systemFont());
        deleteObject(f);
    }
}

}  // namespace
