/*
 * Checks text measuring and drawing, with a synthetic face whose tables are small round numbers
 * and then with the catalog faces. Layout tests draw on a RecordingSurface and read the character
 * positions back from its log, while tests of ink draw on a Canvas and compare pixels. Measured
 * extents and drawn positions are checked against each other, since callers place text by what
 * they measured. A font must be deselected from its contexts before it is deleted, and the
 * synthetic face must stay registered while its fonts are in use.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "platform/draw/QWdrawContext.h"
#include "platform/draw/QWdrawRecording.h"
#include "tests/platform/draw/QWdrawTestCanvas.h"

using namespace qwdraw;
using qwtest::Canvas;
using qwtest::marksOf;

namespace {

constexpr const char* kFace = "Synthetic Test";

// Registers the synthetic face for one test and selects it on demand.
class SyntheticText : public ::testing::Test {
protected:
    // With 16 units per em, a font of height -16 has one pixel per unit, so these numbers appear
    // unchanged in the expected results. The 'i', the blank and the 'W' differ from the common
    // advance of 8 so that a misplaced character shows.
    void SetUp() override {
        SyntheticFace f;
        f.unitsPerEm = 16;
        f.ascent = 13;
        f.descent = 3;
        f.lineGap = 2;
        f.advances.fill(8);
        f.advances['i'] = 4;
        f.advances[' '] = 5;
        f.advances['W'] = 12;
        f.averageWidth = 8;
        f.doubleByteAdvance = 16;
        registerSyntheticFace(kFace, f);
    }
    // Runs after the test body, which must have called deselect() on its contexts by then. The
    // fonts go before the face they were made from.
    void TearDown() override {
        for (FontHandle h : fonts_) deleteObject(h);
        unregisterSyntheticFace(kFace);
    }
    // A negative height sets the em size rather than the cell height. The handle is remembered in
    // fonts_, so the test must not delete it itself.
    FontHandle font(int height, uint8_t charSet = kAnsiCharset) {
        LogFont lf;
        lf.height = height;
        lf.charSet = charSet;
        setFaceName(lf, kFace);
        fonts_.push_back(createFont(lf));
        return fonts_.back();
    }
    // Selects the system font back so the fonts can be deleted.
    static void deselect(Context& dc) { dc.selectFont(systemFont()); }

    std::vector<FontHandle> fonts_;
};

// Returns one running total per byte of the text, not one width per character. No fit count is
// asked for, so the maximum width of 0 cuts nothing off.
std::vector<int> extentsOf(Context& dc, std::string_view text) {
    std::vector<int> e(text.size());
    Size size;
    dc.getTextExtentEx(text, 0, nullptr, e.data(), &size);
    return e;
}

// The character positions of the last text call of a recording.
std::vector<int> drawnPositions(const RecordingSurface& s, std::string* head = nullptr) {
    // The log is searched from its end, so background fills or bars noted after the text do not
    // hide it. An empty result means that no text was logged.
    std::vector<int> out;
    for (auto it = s.log().rbegin(); it != s.log().rend(); ++it) {
        if (it->rfind("text ", 0) != 0) continue;
        size_t at = it->find(" at ");
        // Keeps what stands before the quoted string, for example "text 10,33", which is the start
        // of the baseline.
        if (head) *head = it->substr(0, it->find(" \""));
        // Reading stops at the first word that is not a number, so whatever follows the positions,
        // such as an angle, is left out.
        std::istringstream in(it->substr(at + 4));
        int x;
        while (in >> x) out.push_back(x);
        return out;
    }
    return out;
}

TEST_F(SyntheticText, MetricsComeFromTheTablesAsTheyStandAtOneEm) {
    RecordingSurface s(400, 100);
    Context& dc = *s.context();
    dc.selectFont(font(-16));
    TextMetrics tm;
    ASSERT_TRUE(dc.getTextMetrics(&tm));
    EXPECT_EQ(tm.height, 16);
    EXPECT_EQ(tm.ascent, 13);
    EXPECT_EQ(tm.descent, 3);
    EXPECT_EQ(tm.internalLeading, 0);
    EXPECT_EQ(tm.externalLeading, 2);
    EXPECT_EQ(tm.aveCharWidth, 8);
    EXPECT_EQ(tm.maxCharWidth, 12);
    EXPECT_EQ(tm.overhang, 0);
    EXPECT_EQ(tm.breakChar, ' ');
    EXPECT_EQ(dc.textFace(), kFace);
    // The range is inclusive at both ends: h, i and j fill three entries.
    int w[3];
    ASSERT_TRUE(dc.getCharWidths('h', 'j', w));
    EXPECT_EQ(w[0], 8);
    EXPECT_EQ(w[1], 4);
    EXPECT_EQ(w[2], 8);

    dc.selectFont(font(-24));  // every measure scales by 24/16, heights rounding up
    dc.getTextMetrics(&tm);
    EXPECT_EQ(tm.ascent, 20);   // 19.5
    EXPECT_EQ(tm.descent, 5);   // 4.5
    // The cell is 20 + 5 = 25 pixels high, one more than the em of 24; at height -16 the two were
    // equal and the leading was 0.
    EXPECT_EQ(tm.internalLeading, 1);
    EXPECT_EQ(tm.aveCharWidth, 12);
    ASSERT_TRUE(dc.getCharWidths(' ', ' ', w));
    EXPECT_EQ(w[0], 8);  // 7.5 rounds up
    deselect(dc);
}

// A context keeps the metrics it measured; they must still follow the
// selected font, the mapping, the font tables and the device each time.
TEST_F(SyntheticText, MetricsFollowTheFontTheMappingTheTablesAndTheDevice) {
    RecordingSurface screen(400, 100);
    RecordingSurface printer(5100, 6600, 600, 600);
    Context& dc = *screen.context();
    const FontHandle small = font(-16), large = font(-24);
    // Selects the font anew on each call, so a measurement kept from the font before it would show
    // up as a wrong ascent.
    auto ascentOf = [](Context& c, FontHandle f) {
        c.selectFont(f);
        TextMetrics tm;
        EXPECT_TRUE(c.getTextMetrics(&tm));
        return tm.ascent;
    };
    EXPECT_EQ(ascentOf(dc, small), 13);
    EXPECT_EQ(ascentOf(dc, large), 20);
    // Going back to the small font catches a kept value that was not replaced when the font
    // changed.
    EXPECT_EQ(ascentOf(dc, small), 13);

    // The printer's own device font: 100 pixels per em, measured back in
    // screen units through the mapping.
    Context& pc = *printer.context();
    // Without a mapping the em is 16 device pixels even at 600 dpi, so the ascent is the same as
    // on the screen.
    EXPECT_EQ(ascentOf(pc, small), 13);
    pc.setMapMode(kMapIsotropic);
    pc.setWindowExt(96, 96);
    pc.setViewportExt(600, 600);
    TextMetrics tm;
    ASSERT_TRUE(pc.getTextMetrics(&tm));
    // The device cell is 82 + 19 = 101 pixels, and 101 * 96 / 600 = 16.16 comes back as 16.
    EXPECT_EQ(tm.height, 16);
    EXPECT_EQ(tm.digitizedAspectY, 600);
    EXPECT_EQ(ascentOf(dc, small), 13);

    const int saved = dc.save();
    // Three logical units map to two pixels, so the em of 16 becomes 10.67, rounded to 11. The
    // ascent is then 13 * 11 / 16 = 8.94, rounded to 9, and 9 * 3 / 2 gives the 13.5 expected
    // below.
    dc.setMapMode(kMapIsotropic);
    dc.setWindowExt(3, 3);
    dc.setViewportExt(2, 2);  // an 11-pixel font, whose ascent of 9 pixels rounds
    EXPECT_EQ(ascentOf(dc, small), 14);  // 13.5
    ASSERT_TRUE(dc.restore(saved));
    EXPECT_EQ(ascentOf(dc, small), 13);

    SyntheticFace taller;
    taller.unitsPerEm = 16;
    taller.ascent = 14;
    taller.descent = 2;
    taller.advances.fill(8);
    // Registering under a name already in use replaces its tables, and an existing font must
    // measure by the new ones at once.
    registerSyntheticFace(kFace, taller);  // the same font object, other tables
    EXPECT_EQ(ascentOf(dc, small), 14);
    deselect(dc);
    deselect(pc);
}

TEST_F(SyntheticText, ExtentsAndPartialExtents) {
    RecordingSurface s(400, 100);
    Context& dc = *s.context();
    dc.selectFont(font(-16));
    Size size;
    ASSERT_TRUE(dc.getTextExtent("Wit i", &size));
    // 12 + 4 + 8 + 5 + 4 = 33, by the cell height of 16.
    EXPECT_EQ(size, (Size{33, 16}));
    std::vector<int> e(5);
    // Starts at a value no count can have, so it shows whether the call wrote it.
    int fit = -1;
    ASSERT_TRUE(dc.getTextExtentEx("Wit i", 20, &fit, e.data(), &size));
    EXPECT_EQ(e, (std::vector<int>{12, 16, 24, 29, 33}));
    // The second total, 16, is within 20 and the third, 24, is not. A total equal to the limit
    // still fits, as the call with 33 shows.
    EXPECT_EQ(fit, 2);
    dc.getTextExtentEx("Wit i", 33, &fit, nullptr, nullptr);
    EXPECT_EQ(fit, 5);
    dc.getTextExtent("", &size);
    // Empty text has no width but keeps the height of a line.
    EXPECT_EQ(size, (Size{0, 16}));
    deselect(dc);
}

struct JustifyCase {
    const char* name;
    // The extra width is shared over the given number of breaks, and what does not divide evenly
    // goes to the earlier ones. The blanks of the text take the shares in order.
    int extra, breaks;
    std::vector<int> extents;  // of "a b c d"
};

// SyntheticText already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class Justification : public SyntheticText, public ::testing::WithParamInterface<JustifyCase> {};

TEST_P(Justification, SpreadsOverTheBreakCharacters) {
    const JustifyCase& c = GetParam();
    RecordingSurface s(400, 100);
    Context& dc = *s.context();
    dc.selectFont(font(-16));
    dc.setTextJustification(c.extra, c.breaks);
    EXPECT_EQ(extentsOf(dc, "a b c d"), c.extents);
    Size size;
    dc.getTextExtent("a b c d", &size);
    EXPECT_EQ(size.cx, c.extents.back());

    // What is drawn starts where the extents say.
    dc.setTextAlign(kTaLeft | kTaTop);
    dc.textOut(10, 20, "a b c d");
    std::vector<int> expected{10};
    // A character starts where the one before it ends, so the extents are shifted by one place.
    // The last extent is the end of the text and starts nothing, which is why the loop stops one
    // short.
    for (size_t i = 0; i + 1 < c.extents.size(); ++i) expected.push_back(10 + c.extents[i]);
    std::string head;
    EXPECT_EQ(drawnPositions(s, &head), expected);
    EXPECT_EQ(head, "text 10,33");  // the baseline, ascent 13 below the top

    // Character widths never include it.
    int w;
    dc.getCharWidths(' ', ' ', &w);
    EXPECT_EQ(w, 5);
    deselect(dc);
}

// The base extents are 8 for a letter and 5 for a blank. Negative extra is shared out in the same
// way: -4 over 3 gives -2, -1 and -1, so the first blank is 3 wide and ends at 11 instead of 13.
INSTANTIATE_TEST_SUITE_P(
    Cases, Justification,
    ::testing::Values(JustifyCase{"None", 0, 0, {8, 13, 21, 26, 34, 39, 47}},
                      // 10 over 3 breaks: 4, 3, 3.
                      JustifyCase{"TenOverThree", 10, 3, {8, 17, 25, 33, 41, 49, 57}},
                      JustifyCase{"Negative", -4, 3, {8, 11, 19, 23, 31, 35, 43}},
                      // Four breaks asked, three present: 3, 3, 2 and the last share unused.
                      JustifyCase{"MoreBreaksThanSpaces", 10, 4, {8, 16, 24, 32, 40, 47, 55}},
                      JustifyCase{"ZeroBreaksClears", 10, 0, {8, 13, 21, 26, 34, 39, 47}}),
    [](const auto& info) { return std::string(info.param.name); });

struct AlignCase {
    const char* name;
    uint32_t align;
    int startX, baseline;  // for "Wit i" (33 wide) at (100, 50)
};

class Alignment : public SyntheticText, public ::testing::WithParamInterface<AlignCase> {};

TEST_P(Alignment, PlacesTheTextAroundTheReferencePoint) {
    RecordingSurface s(400, 100);
    Context& dc = *s.context();
    dc.selectFont(font(-16));
    dc.setTextAlign(GetParam().align);
    dc.textOut(100, 50, "Wit i");
    std::string head;
    std::vector<int> pos = drawnPositions(s, &head);
    // Guards the front() below, which must not be called on an empty vector.
    ASSERT_FALSE(pos.empty());
    EXPECT_EQ(pos.front(), GetParam().startX);
    EXPECT_EQ(head, "text " + std::to_string(GetParam().startX) + "," + std::to_string(GetParam().baseline));
    deselect(dc);
}

// Right alignment starts at 100 - 33 = 67, and centring at 100 - 16 = 84, with half of 33 cut to
// 16. Top alignment puts the baseline at 50 + 13 = 63, and bottom alignment at 50 - 3 = 47.
INSTANTIATE_TEST_SUITE_P(Cases, Alignment,
                         ::testing::Values(AlignCase{"LeftTop", kTaLeft | kTaTop, 100, 63},
                                           AlignCase{"RightTop", kTaRight | kTaTop, 67, 63},
                                           AlignCase{"CenterBaseline", kTaCenter | kTaBaseline, 84, 50},
                                           AlignCase{"LeftBottom", kTaLeft | kTaBottom, 100, 47}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SyntheticText, UpdateCpMovesTheCurrentPosition) {
    RecordingSurface s(400, 100);
    Context& dc = *s.context();
    dc.selectFont(font(-16));
    dc.setTextAlign(kTaUpdateCp);
    dc.moveTo(5, 0);
    // In this mode the coordinates passed are ignored; 999 would lie far off the surface. The text
    // starts at the current position 5,0 and leaves it at 5 + 33 = 38.
    dc.textOut(999, 999, "Wit i");
    EXPECT_EQ(dc.currentPosition(), (Point{38, 0}));
    dc.textOut(999, 999, "i");
    EXPECT_EQ(drawnPositions(s), (std::vector<int>{38}));
    deselect(dc);
}

TEST_F(SyntheticText, ExplicitWidthsPlaceEachCharacter) {
    RecordingSurface s(400, 100);
    Context& dc = *s.context();
    dc.selectFont(font(-16));
    // Replaces the font's own advances of 12, 4 and 8. The last entry only sets where the text
    // ends, so it does not appear among the positions.
    int dx[] = {10, 20, 5};
    dc.extTextOut(0, 0, 0, nullptr, "Wit", dx);
    EXPECT_EQ(drawnPositions(s), (std::vector<int>{0, 10, 30}));
    deselect(dc);
}

TEST_F(SyntheticText, PrinterResolutionMeasuresTheDeviceFontAndConvertsPositions) {
    // A 600-dpi device with the engine's screen-to-printer mapping.
    RecordingSurface s(5100, 6600, 600, 600);
    Context& dc = *s.context();
    dc.setMapMode(kMapIsotropic);
    dc.setWindowExt(96, 96);
    dc.setViewportExt(600, 600);
    dc.selectFont(font(-16));  // 100 pixels per em on the device
    // On the device the advances are 75, 25, 50, 31 and 25, with the blank's 31.25 rounded. The
    // running total of 181 converts back to 28.96 and that of 206 to 32.96, which round to the
    // screen's own 29 and 33.
    EXPECT_EQ(extentsOf(dc, "Wit i"), (std::vector<int>{12, 16, 24, 29, 33}));
    TextMetrics tm;
    dc.getTextMetrics(&tm);
    EXPECT_EQ(tm.height, 16);  // 82 + 19 device pixels
    EXPECT_EQ(tm.digitizedAspectX, 600);
    dc.setTextAlign(kTaTop);
    dc.textOut(10, 10, "Wit i");
    std::string head;
    // The start is 10 * 6.25 = 62.5, rounded to 63, and the device advances are added to that.
    // Converting each screen extent on its own would round differently, for example 16 * 6.25 =
    // 100 but 29 * 6.25 = 181.25.
    EXPECT_EQ(drawnPositions(s, &head), (std::vector<int>{63, 138, 163, 213, 244}));
    // The top also lands on 63, and the device ascent of 82 takes the baseline to 145.
    EXPECT_EQ(head, "text 63,145");
    EXPECT_NE(s.log().back().find("font Synthetic Test 100"), std::string::npos);
    deselect(dc);
}

TEST_F(SyntheticText, EscapementTurnsTheTextAboutItsReferencePoint) {
    RecordingSurface s(400, 100);
    Context& dc = *s.context();
    LogFont lf;
    lf.height = -16;
    // In tenths of a degree, so this is the angle 30 seen in the log.
    lf.escapement = 300;
    setFaceName(lf, kFace);
    fonts_.push_back(createFont(lf));
    dc.selectFont(fonts_.back());
    dc.setTextAlign(kTaBaseline);
    dc.textOut(50, 60, "Wi");
    // The positions are those along the unturned baseline, 50 and 50 + 12; the angle is noted
    // separately and not worked into them.
    EXPECT_NE(s.log().back().find("at 50 62 angle 30"), std::string::npos) << s.log().back();
    Size size;
    dc.getTextExtent("Wi", &size);
    EXPECT_EQ(size.cx, 16);  // measured along the baseline
    EXPECT_EQ(dc.fontLanguageInfo(), 0u);
    deselect(dc);
}

TEST_F(SyntheticText, DoubleByteCharactersMeasureAsOne) {
    RecordingSurface s(400, 100);
    Context& dc = *s.context();
    // The character set makes 0x82 a lead byte, so it and the byte after it form one character
    // with the double-byte advance of 16.
    dc.selectFont(font(-16, kShiftJisCharset));
    // 'a', HIRAGANA LETTER A (0x82 0xA0), 'b'.
    std::string text = "a\x82\xA0"
                       "b";
    // The totals are per byte: the lead byte repeats the 8 before it and the trail byte carries
    // the full 8 + 16 = 24. The literal is split in two because a b directly after the escape
    // would be read as another hex digit.
    EXPECT_EQ(extentsOf(dc, text), (std::vector<int>{8, 8, 24, 32}));
    int fit = 0;
    dc.getTextExtentEx(text, 20, &fit, nullptr, nullptr);
    EXPECT_EQ(fit, 1);  // the pair is not split
    // Widths are also given per byte, and a pair takes the sum of its two: 10 + 6 = 16 puts 'b' at
    // 24.
    int dx[] = {8, 10, 6, 8};
    dc.extTextOut(0, 0, 0, nullptr, text, dx);
    EXPECT_EQ(drawnPositions(s), (std::vector<int>{0, 8, 24}));
    deselect(dc);
}

TEST_F(SyntheticText, SyntheticGlyphsAreBoxesAtTheirPositions) {
    Canvas canvas(24, 16);
    Context& dc = canvas.dc();
    dc.selectFont(font(-16));
    dc.setBkMode(kTransparent);
    dc.textOut(5, 0, "W i");
    // Baseline 13; boxes two thirds of the ascent (8) high, one pixel short
    // of the advance; the blank draws nothing.
    EXPECT_EQ(canvas.marks(), marksOf(24, 16, {{5, 5, 16, 13}, {22, 5, 24, 13}}));
    deselect(dc);
}

TEST_F(SyntheticText, OpaqueBackgroundFillsTheCellAndEtoOpaqueTheRectangle) {
    Canvas canvas(40, 20);
    Context& dc = canvas.dc();
    dc.selectFont(font(-16));
    dc.setBkColor(rgb(0, 0, 255));
    dc.setBkMode(kOpaque);
    dc.textOut(2, 1, "  ");  // two blanks: a cell 10 wide, 16 high
    EXPECT_EQ(canvas.marks(), marksOf(40, 20, {{2, 1, 12, 17}}));
    canvas.clear(kWhite);
    dc.setBkMode(kTransparent);
    Rect r{20, 2, 30, 6};
    dc.extTextOut(20, 0, kEtoOpaque | kEtoClipped, &r, "WW", nullptr);
    // The rectangle is filled with the background colour although the mode is transparent. Row 3
    // is above the glyph boxes, which start at row 5, so the fill is seen there.
    EXPECT_EQ(canvas.at(25, 3), rgb(0, 0, 255));
    EXPECT_EQ(canvas.at(25, 10), kWhite);  // the glyphs are clipped to the rectangle
    deselect(dc);
}

TEST_F(SyntheticText, DrawTextBreaksWordsAlignsAndMeasures) {
    RecordingSurface s(400, 200);
    Context& dc = *s.context();
    dc.selectFont(font(-16));
    Rect r{0, 0, 40, 100};
    int h = dc.drawText("ab cd efgh", &r, kDtWordBreak | kDtCalcRect);
    EXPECT_EQ(h, 32);  // "ab cd" (37) and "efgh" (32)
    // Measuring pulls the bottom up to two lines of 16 and leaves the width of 40 as it was; the
    // single-line case further down shrinks the width as well.
    EXPECT_EQ(r, (Rect{0, 0, 40, 32}));

    s.clear();
    r = Rect{0, 0, 40, 100};
    dc.drawText("ab cd efgh", &r, kDtWordBreak | kDtRight);
    ASSERT_EQ(s.log().size(), 4u);  // background and text of each line
    // Right alignment leaves 40 - 37 = 3 before the first line and 40 - 32 = 8 before the second,
    // whose baseline is one line height lower, at 29.
    EXPECT_EQ(s.log()[1].substr(0, 12), "text 3,13 \"a");
    EXPECT_EQ(s.log()[3].substr(0, 12), "text 8,29 \"e");

    r = Rect{0, 0, 100, 40};
    dc.drawText("W&&i", &r, kDtSingleLine | kDtCalcRect);
    EXPECT_EQ(r, (Rect{0, 0, 24, 16}));  // "W&i"
    r = Rect{0, 0, 100, 40};
    s.clear();
    dc.setBkMode(kTransparent);
    // The result is the distance from the top of the rectangle to the bottom of the text, (40 -
    // 16) / 2 + 16 = 28. That the text is also 28 wide, starting at (100 - 28) / 2 = 36, is a
    // coincidence.
    EXPECT_EQ(dc.drawText("&File", &r, kDtSingleLine | kDtVCenter | kDtCenter), 28);
    ASSERT_EQ(s.log().size(), 2u);  // the underline under F (the font's underline), then the text
    EXPECT_EQ(s.log()[0].substr(0, 19), "fill 36,27,44,28 #0");
    EXPECT_EQ(s.log()[1].substr(0, 18), "text 36,25 \"File\" ");
    deselect(dc);
}

TEST(Fonts, CatalogKnowsTheThreeFacesAndFallsBackByFamily) {
    EXPECT_TRUE(faceExists("Arial"));
    // Names are matched without regard to case.
    EXPECT_TRUE(faceExists("times new roman"));
    EXPECT_TRUE(faceExists("Courier New"));
    EXPECT_FALSE(faceExists("Helvetica"));
    ASSERT_TRUE(findFace("COURIER NEW").has_value());
    EXPECT_EQ(findFace("COURIER NEW")->pitchAndFamily, kFixedPitch | kFamilyModern);

    // A known name decides by itself; otherwise fixed pitch or the modern family leads to Courier
    // New, roman and script to Times New Roman, and the rest to Arial. Terminal gives a pitch but
    // no family, and still gets the fixed face.
    struct {
        const char* face;
        uint8_t pitchAndFamily;
        const char* drawn;
    } cases[] = {{"Helvetica", kVariablePitch | kFamilySwiss, "Arial"},
                 {"Tms Rmn", kFamilyRoman, "Times New Roman"},
                 {"Script", kFamilyScript, "Times New Roman"},
                 {"Terminal", kFixedPitch, "Courier New"},
                 {"Modern", kFamilyModern, "Courier New"},
                 {"Nothing", 0, "Arial"},
                 {"", 0, "Arial"}};
    RecordingSurface s(100, 100);
    for (auto& c : cases) {
        LogFont lf;
        lf.height = -16;
        lf.pitchAndFamily = c.pitchAndFamily;
        setFaceName(lf, c.face);
        // The name is resolved from the description alone here and through a selected font below,
        // and the two answers must agree.
        EXPECT_EQ(resolvedFaceName(lf), c.drawn) << c.face;
        FontHandle h = createFont(lf);
        s.context()->selectFont(h);
        EXPECT_EQ(s.context()->textFace(), c.drawn) << c.face;
        s.context()->selectFont(systemFont());
        deleteObject(h);
    }
}

TEST(Fonts, LogFontKeepsItsSixtyBytesAndZeroedName) {
    LogFont a, b;
    setFaceName(a, "Arial");
    // The longer name goes in first so that leftovers would show: the bytes after "Arial" must be
    // zeroed for the comparison of whole structures to hold.
    setFaceName(b, "Times New Roman");
    setFaceName(b, "Arial");
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
    setFaceName(a, std::string(40, 'x'));
    // A name of 40 characters is cut to 31, which leaves room for the terminating zero.
    EXPECT_EQ(std::string(a.faceName), std::string(31, 'x'));
    LogFont got;
    FontHandle h = createFont(b);
    ASSERT_TRUE(getLogFont(h, &got));
    EXPECT_EQ(std::memcmp(&got, &b, sizeof got), 0);
    deleteObject(h);
    EXPECT_FALSE(getLogFont(h, &got));
}

// Without antialiasing a pixel is either ink or background, which suits tests that compare marks.
// The caller deletes the font.
FontHandle arial(int height, bool nonAntialiased = false) {
    LogFont lf;
    lf.height = height;
    lf.quality = nonAntialiased ? kNonAntialiasedQuality : kDefaultQuality;
    setFaceName(lf, "Arial");
    return createFont(lf);
}

TEST(Fonts, LiberationMetricsFollowTheRoundingRule) {
    RecordingSurface s(100, 100);
    Context& dc = *s.context();
    FontHandle h = arial(-16);
    dc.selectFont(h);
    TextMetrics tm;
    dc.getTextMetrics(&tm);
    // winAscent 1854, winDescent 434, 2048 units: 14.48 and 3.39 round up.
    EXPECT_EQ(tm.ascent, 15);
    EXPECT_EQ(tm.descent, 4);
    EXPECT_EQ(tm.height, 19);
    // The cell of 19 less the em of 16.
    EXPECT_EQ(tm.internalLeading, 3);
    EXPECT_EQ(tm.externalLeading, 1);
    // At 16 pixels for 2048 units, 904 comes to 7.06 and the W's 1933 to 15.10; both round down,
    // whereas the ascent and descent above round up.
    EXPECT_EQ(tm.aveCharWidth, 7);  // the weighted average of 904 units
    EXPECT_EQ(tm.weight, 400);
    EXPECT_EQ(tm.pitchAndFamily, kFamilySwiss | kTmTrueType | kTmVector | kTmVariablePitch);
    int w[1];
    dc.getCharWidths('W', 'W', w);
    EXPECT_EQ(w[0], 15);  // 1933 units
    dc.selectFont(systemFont());
    deleteObject(h);
}

TEST(Fonts, LiberationGlyphsAreDrawnWhereTheyAreMeasured) {
    const std::string text = "Hillo, Wm";
    // The text is drawn in one call on the first canvas and glyph by glyph at the measured
    // positions on the second; the two must match pixel for pixel.
    Canvas whole(260, 50), parts(260, 50);
    FontHandle h = arial(-32, true);
    for (Canvas* c : {&whole, &parts}) {
        c->dc().selectFont(h);
        c->dc().setBkMode(kTransparent);
    }
    std::vector<int> e = extentsOf(whole.dc(), text);
    whole.dc().textOut(10, 5, text);
    for (size_t i = 0; i < text.size(); ++i) {
        // The total before glyph i is its start; the first glyph has none before it.
        int x = 10 + (i == 0 ? 0 : e[i - 1]);
        parts.dc().textOut(x, 5, text.substr(i, 1));

        // Each glyph's ink starts at its position (plus its side bearing).
        Canvas one(260, 50);
        one.dc().selectFont(h);
        one.dc().setBkMode(kTransparent);
        one.dc().textOut(x, 5, text.substr(i, 1));
        if (text[i] == ' ' || text[i] == ',') continue;
        std::vector<std::string> m = one.marks();
        // Beyond the canvas width of 260, so a glyph that left no ink fails the upper bound below.
        // A blank would do so too, which is why it is skipped.
        int first = 1000;
        for (auto& row : m)
            for (int k = 0; k < static_cast<int>(row.size()); ++k)
                if (row[k] == '#') first = std::min(first, k);
        EXPECT_GE(first, x) << text[i];
        EXPECT_LE(first, x + 4) << text[i];
        one.dc().selectFont(systemFont());
    }
    EXPECT_EQ(whole.marks(), parts.marks());
    for (Canvas* c : {&whole, &parts}) c->dc().selectFont(systemFont());
    deleteObject(h);
}

TEST(Fonts, UnderlineAndStrikeOutSpanTheText) {
    Canvas canvas(80, 30);
    LogFont lf;
    lf.height = -16;
    lf.underline = 1;
    lf.strikeOut = 1;
    lf.quality = kNonAntialiasedQuality;
    setFaceName(lf, "Arial");
    FontHandle h = createFont(lf);
    Context& dc = canvas.dc();
    dc.selectFont(h);
    dc.setBkMode(kTransparent);
    Size size;
    dc.getTextExtent("Line", &size);
    dc.textOut(0, 0, "Line");
    // Rows inked from the start to the end of the text: one below the
    // baseline (15), one above it.
    std::vector<std::string> m = canvas.marks();
    std::string full(size.cx, '#');
    std::vector<int> rows;
    // Glyph rows have gaps between the letters, so a row inked across the whole width can only be
    // a bar. The pixel just past the text must be background, which shows that the bar stops where
    // the measured extent ends.
    for (int y = 0; y < 30; ++y)
        if (m[y].substr(0, size.cx) == full && m[y][size.cx] == '.') rows.push_back(y);
    // Stops the test before rows[0] and rows[1] are read if a bar is missing.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_LT(rows[0], 15);
    EXPECT_GT(rows[1], 15);
    dc.selectFont(systemFont());
    deleteObject(h);
}

}  // namespace
