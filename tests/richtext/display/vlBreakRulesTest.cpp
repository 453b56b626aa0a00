/*
 * Checks line breaking and bidirectional line geometry from the richtext display code. The first
 * tests read the kinsoku lists directly, then through the default procedure, and last through the
 * character class of a document whose fonts are patched to a double-byte character set. The
 * direction tests work on plain arrays of line records, where the flags alone say where a line or
 * a run ends. The later fixture ties such hand-built records to a real document, so that caret and
 * highlight results follow from known x positions. Tests that change the system language rely on
 * the teardown to put it back.
 */
#include "richtext/display/vlBreakRules.h"

#include <gtest/gtest.h>

#include <vector>

#include "system/QWsysInfo.h"
#include "richtext/core/vlBoundaries.h"
#include "richtext/core/vlText.h"
#include "richtext/display/vlShape.h"
#include "vlEngineFixture.h"

namespace {

class BreakRulesTest : public EngineTest {
protected:
    // The system facts are not part of the fixture, so a language set here would carry over into
    // later tests if it were not reset.
    void TearDown() override {
        qwsys::resetSystemFacts();
        EngineTest::TearDown();
    }
    // A document whose every font is a double-byte font of the character set.
    vlDocRef scriptDoc(const std::string& text, int32_t charSet, int16_t codePage) {
        // The text goes in first; the font records present after that are then patched in place.
        vlDocRef ref = newDoc();
        insert(ref, text);
        vlUsing<vlDoc> doc(ref);
        vlUsing<vlFontInfo> fonts(doc->fonts);
        for (int32_t i = 0; i < fonts.count(); ++i) {
            fonts[i].charSet = charSet;
            fonts[i].codePage = codePage;
            // Clears the low twelve bits and fills them with the double-byte flag and the
            // character set number, so 128 puts 0x80 there. The upper four bits of the old flags
            // survive.
            fonts[i].scriptFlags = uint16_t((fonts[i].scriptFlags & ~0xFFF) | vlScriptDoubleByte | charSet);
        }
        return ref;
    }
    static void setSystemLanguage(uint16_t id) {
        // Starts from the current facts so that only the language changes and the other fields
        // keep their values.
        qwsys::SystemFacts facts = qwsys::systemFacts();
        facts.languageId = id;
        qwsys::setSystemFacts(facts);
    }
};

// Asks the default kinsoku procedure about one code, without a document. A code below 0x100 is
// passed as its low byte with length 1, so 0x29 becomes the byte 29; a larger one is passed lead
// byte first, so 0x8142 becomes 81 42. The asked bit 0x2 comes back in the result beside the rule
// bit.
uint32_t kinsoku(int32_t charSet, uint16_t code) {
    vlFontInfo font;
    vlFillFontInfo(&font, 0);
    font.charSet = charSet;
    uint8_t bytes[2] = {uint8_t(code >> 8), uint8_t(code & 0xFF)};
    if (code < 0x100) return vlDefaultKinsokuProc(nullptr, &bytes[1], 1, nullptr, &font, 0x2);
    return vlDefaultKinsokuProc(nullptr, bytes, 2, nullptr, &font, 0x2);
}

TEST(BreakRules, ListsHoldTheGivenCounts) {
    struct Case {
        int32_t charSet;
        int noBegin, noEnd;
    } cases[] = {{128, 81, 20}, {129, 35, 17}, {134, 44, 26}, {136, 60, 26}};
    for (const Case& c : cases) {
        // Counts the codes before the zero that ends a list, so the expected numbers leave the
        // terminator out.
        auto length = [](const uint16_t* list) {
            int n = 0;
            while (list[n] != 0) ++n;
            return n;
        };
        // The second argument picks the list: true for codes that may not begin a line, false for
        // codes that may not end one.
        EXPECT_EQ(length(vlKinsokuList(c.charSet, true)), c.noBegin) << c.charSet;
        EXPECT_EQ(length(vlKinsokuList(c.charSet, false)), c.noEnd) << c.charSet;
    }
    // A character set without rules gives null and not an empty list, so a caller has to test the
    // pointer before walking it.
    EXPECT_EQ(vlKinsokuList(0, true), nullptr);
    const uint16_t list[] = {0x21, 0x8142, 0};
    // Codes are compared as whole 16-bit values: 0x42 is the trail byte of 0x8142 but does not
    // match it.
    EXPECT_TRUE(vlFindCode16(list, 0x8142));
    EXPECT_FALSE(vlFindCode16(list, 0x42));
    EXPECT_FALSE(vlFindCode16(list, 0)) << "the terminator is no member";
}

TEST(BreakRules, KinsokuPairs) {
    struct Case {
        int32_t charSet;
        uint16_t code;
        uint32_t expected;
        const char* why;
    } cases[] = {
        {128, 0x8142, 0x20002, "ideographic full stop never begins a line"},
        {128, 0x8175, 0x10002, "opening corner bracket never ends a line"},
        {128, 0x8176, 0x20002, "closing corner bracket"},
        {128, 0x29, 0x20002, "closing parenthesis, one byte"},
        {128, 0x28, 0x10002, "opening parenthesis"},
        {128, 0x5C, 0x10002, "yen sign"},
        {128, 0xA2, 0x20002, "in both lists: no-begin wins"},
        {128, 0x8396, 0x20002, "last no-begin code"},
        {128, 0x8192, 0x10002, "last no-end code"},
        {128, 0x41, 0x2, "a letter has neither"},
        {129, 0xA3DC, 0x20002, "Hangul: in both lists, no-begin first"},
        {129, 0xA1AE, 0x10002, "Hangul opening quote"},
        {129, 0x3A, 0x20002, "Hangul colon"},
        {134, 0xA1A3, 0x20002, "GB2312 full stop"},
        {134, 0xA3B5, 0x10002, "GB2312 full-width digit may not end"},
        {134, 0x25, 0x2, "percent is free in GB2312"},
        {136, 0xA141, 0x20002, "Big5 comma"},
        {136, 0xA15D, 0x10002, "Big5 opening parenthesis"},
        {136, 0xA1AC, 0x20002, "last Big5 no-begin code"},
        {0, 0x29, 0x2, "a Western character set gets no kinsoku classes"},
        {162, 0x8142, 0x2, "nor does any other"},
    };
    // Each expected value is 0x2 plus at most one rule bit: 0x20000 for no-begin, 0x10000 for
    // no-end. A code in both lists, such as 0xA2 in set 128, gets 0x20000 alone.
    for (const Case& c : cases) EXPECT_EQ(kinsoku(c.charSet, c.code), c.expected) << c.why;
}

// The bytes are 81 42, 81 75, 41, 29, so the characters start at offsets 0, 2, 4 and 5. The
// literal is split before the A because the compiler would otherwise read it as a further digit of
// the hex escape.
TEST_F(BreakRulesTest, ClassHookAsksTheRules) {
    // Shift-JIS: an ideographic full stop, an opening corner bracket, a letter.
    vlDocRef ref = scriptDoc("\x81\x42\x81\x75" "A)", 128, 932);
    vlUsing<vlDoc> doc(ref);
    EXPECT_EQ(vlCharClassAt(doc.get(), 0, 0x30000), 0x20000u);
    EXPECT_EQ(vlCharClassAt(doc.get(), 1, 0x30000), 0u) << "a trail byte is not asked";
    EXPECT_EQ(vlCharClassAt(doc.get(), 2, 0x30000), 0x10000u);
    EXPECT_EQ(vlCharClassAt(doc.get(), 4, 0x30006), 0u) << "a letter: no break, no rule";
    // Only the two rule bits are compared, since the parenthesis may also answer to the other bits
    // of the mask.
    EXPECT_EQ(vlCharClassAt(doc.get(), 5, 0x30006) & 0x30000u, 0x20000u);
    EXPECT_EQ(vlCharClassAt(doc.get(), 0, 0x1), 0u) << "without break bits the rules are not asked";
}

TEST_F(BreakRulesTest, WordBoundsInDoubleByteText) {
    // Two double-byte characters fill offsets 0 to 3, the blank is at 4 and "ab" covers 5 and 6.
    vlDocRef ref = scriptDoc("\x82\xA0\x82\xA2 ab", 128, 932);
    int32_t b = -1, e = -1;
    vlFindWordBounds(ref, 1, &b, &e, false, false);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(e, 4) << "from a trail byte, whole characters";
    vlFindWordBounds(ref, 5, &b, &e, false, false);
    EXPECT_EQ(b, 5);
    EXPECT_EQ(e, 7);
}

// --- Direction runs --------------------------------------------------------------------

vlLineRecord seg(uint16_t start, int32_t left, int32_t right, uint16_t flags) {
    // Makes one laid-out segment, 20 units high with its top at 0. Only the horizontal edges, the
    // start offset and the direction and line flags differ between segments.
    vlLineRecord r{};
    r.start = start;
    r.flags = uint16_t(flags | vlLineBuilt);
    r.rect = vlRect{0, left, 20, right};
    return r;
}
constexpr uint16_t R = vlLineRightToLeft;
constexpr uint16_t F = vlLineFirst;
constexpr uint16_t L = vlLineLast;

// Lists the edges in record order, which is text order and not the order on screen. The end marker
// is recognised by comparing the whole flag word.
std::vector<std::pair<int32_t, int32_t>> spans(const std::vector<vlLineRecord>& line) {
    std::vector<std::pair<int32_t, int32_t>> out;
    for (const vlLineRecord& r : line)
        if (r.flags != vlLineEndMarker) out.emplace_back(r.rect.left, r.rect.right);
    return out;
}

// The records form two lines: the first four run from the F flag to the L flag, and the fifth is a
// line by itself. Records 1 and 2 make the one right-to-left run.
TEST(DirectionRuns, CountsAndExtents) {
    std::vector<vlLineRecord> line = {seg(0, 0, 10, F), seg(2, 10, 30, R), seg(4, 30, 35, R),
                                      seg(6, 35, 50, L), seg(8, 0, 5, F | L)};
    EXPECT_EQ(vlCountDirRun(&line[0], 0, false), 1);
    EXPECT_EQ(vlCountDirRun(&line[1], 0, false), 2);
    EXPECT_EQ(vlCountDirRun(&line[1], 1, false), 1) << "the limit";
    // Record 4 has the same direction, but it belongs to the next line and must not be counted.
    EXPECT_EQ(vlCountDirRun(&line[3], 0, false), 1) << "stops after the line's last segment";
    EXPECT_EQ(vlCountDirRun(&line[2], 0, true), 2);
    EXPECT_EQ(vlCountDirRun(&line[0], 0, true), 1) << "stops at the line's first segment";
    EXPECT_TRUE(vlLineHasRtl(&line[0], 0));
    // The last argument limits how many segments are looked at; with 1 only the left-to-right
    // record 0 is seen, with 0 the whole line.
    EXPECT_FALSE(vlLineHasRtl(&line[0], 1));
    EXPECT_FALSE(vlLineHasRtl(&line[4], 0));
    int32_t left, right;
    vlRunExtent(&line[1], 2, &left, &right);
    EXPECT_EQ(left, 10);
    EXPECT_EQ(right, 35);
    vlRunExtent(&line[0], 0, &left, &right);
    EXPECT_EQ(left, 0);
    EXPECT_EQ(right, 50) << "0 is the whole line";
}

TEST(DirectionRuns, ReverseRightToLeftRun) {
    // A B C in text order, drawn C B A from the run's left edge.
    std::vector<vlLineRecord> line = {seg(0, 100, 110, F), seg(3, 110, 130, R), seg(5, 130, 135, R),
                                      seg(6, 135, 160, R | L), seg(0, 0, 0, 0)};
    line.back().flags = vlLineEndMarker;
    // The run covers 110 to 160 with widths 20, 5 and 25. Placed from the left in reverse order,
    // the last segment takes 110 to 135, the middle one 135 to 140 and the first 140 to 160. The
    // records stay where they are; only their rectangles change.
    vlReverseRtlRuns(line.data(), 4, nullptr);
    EXPECT_EQ(spans(line), (std::vector<std::pair<int32_t, int32_t>>{{100, 110}, {140, 160}, {135, 140}, {110, 135}}));
}

TEST(DirectionRuns, MirrorLineWithinArea) {
    // R1 right to left, L2 left to right: L2 ends up left of R1.
    std::vector<vlLineRecord> line = {seg(0, 0, 40, F | R), seg(4, 40, 60, L), seg(0, 0, 0, 0)};
    line.back().flags = vlLineEndMarker;
    vlRect area{0, 0, 20, 100};
    EXPECT_EQ(vlMirrorRunShift(&area, &line[1]), 0);
    // Mirrored in 0 to 100, the run at 0 to 40 lands on 60 to 100, a shift of 60. The one at 40 to
    // 60 is centred and stays.
    EXPECT_EQ(vlMirrorRunShift(&area, &line[0]), 60);
    vlMirrorLineRuns(nullptr, &area, line.data(), 2);
    EXPECT_EQ(spans(line), (std::vector<std::pair<int32_t, int32_t>>{{60, 100}, {40, 60}}));
    vlRect r{0, 10, 5, 30};
    vlMirrorRectH(&area, &r);
    EXPECT_EQ(r.left, 70);
    EXPECT_EQ(r.right, 90);
    // An area that does not start at 0 shows that both its edges count: the new left is 100 + 200
    // - 130 = 170.
    vlRect shifted{0, 110, 5, 130};
    vlRect area2{0, 100, 20, 200};
    vlMirrorRectH(&area2, &shifted);
    EXPECT_EQ(shifted.left, 170);
    EXPECT_EQ(shifted.right, 190);
}

TEST(DirectionRuns, ClipHighlight) {
    vlRect clip{0, 10, 20, 50};
    struct Case {
        int32_t left, right;
        bool clipIt, kept;
        int32_t outLeft, outRight;
    } cases[] = {
        {30, 20, false, true, 20, 30},
        {0, 60, true, true, 10, 50},
        {0, 5, true, false, 10, 5},
        {7, 7, false, false, 7, 7},
    };
    // Swapped edges are put in order before the test for emptiness. A rejected rectangle may be
    // left inverted, as 0 to 5 clipped to 10 to 50 becomes 10 to 5, so the return value decides
    // whether it can be used.
    for (const Case& c : cases) {
        vlRect r{0, c.left, 20, c.right};
        EXPECT_EQ(vlClipHighlightRect(&r, c.clipIt ? &clip : nullptr), c.kept) << c.left << " " << c.right;
        EXPECT_EQ(r.left, c.outLeft);
        EXPECT_EQ(r.right, c.outRight);
    }
}

TEST_F(BreakRulesTest, ParagraphAndSystemDirection) {
    vlParInfo par;
    vlFillParInfo(&par, 0);
    EXPECT_EQ(vlParDirection(&g, nullptr), 1);
    EXPECT_EQ(vlParDirection(&g, &par), 1) << "0 follows the system";
    par.direction = -1;
    EXPECT_EQ(vlParDirection(&g, &par), -1);
    setSystemLanguage(0x040D);
    par.direction = 0;
    EXPECT_EQ(vlParDirection(&g, &par), -1) << "a Hebrew system";
    par.direction = 1;
    EXPECT_EQ(vlParDirection(&g, &par), 1);
    // Back to the initial language before the document is made, so that the first direction check
    // below finds no change.
    qwsys::resetSystemFacts();

    vlDocRef ref = newDoc();
    // Long enough to be split into several blocks, so that the marking is checked beyond the first
    // one.
    insert(ref, std::string(5000, 'a'));
    vlUsing<vlDoc> doc(ref);
    EXPECT_FALSE(vlCheckSystemDirection(doc.get()));
    setSystemLanguage(0x0401);  // Arabic
    EXPECT_TRUE(vlCheckSystemDirection(doc.get()));
    // The document remembers the direction it last saw; this stored value is why the same check
    // answers false when repeated.
    EXPECT_EQ(doc->textDirection, -1);
    {
        vlUsing<vlTextBlock> blocks(doc->blocks);
        ASSERT_GE(blocks.count(), 2);
        for (int32_t i = 0; i < blocks.count(); ++i) EXPECT_TRUE(blocks[i].flags & vlBlockBounds) << i;
        vlUsing<vlSelectPoint> points(doc->selection);
        EXPECT_TRUE(points[0].flags & vlPointRecompute);
    }
    EXPECT_FALSE(vlCheckSystemDirection(doc.get())) << "noticed once";
    setSystemLanguage(0x0409);
    EXPECT_TRUE(vlCheckSystemDirection(doc.get()));
    EXPECT_EQ(doc->textDirection, 1);
}

// A document holding the text with a hand-built line list in a block record
// of the test's own (the layout code is not involved).
class HandLinesTest : public BreakRulesTest {
protected:
    // Puts the whole text into one block and copies the segments into its line list. The list has
    // one record more than there are segments, for the end marker.
    void build(const std::string& text, const std::vector<vlLineRecord>& segments) {
        ref = newDoc();
        insert(ref, text);
        block = vlTextBlock{};
        block.begin = 0;
        block.end = int32_t(text.size());
        block.lines = vlNewMemory(&mem, sizeof(vlLineRecord), int32_t(segments.size()) + 1, 4, 1);
        vlUsing<vlLineRecord> lines(block.lines);
        for (size_t i = 0; i < segments.size(); ++i) lines[int32_t(i)] = segments[i];
        lines[int32_t(segments.size())].flags = vlLineEndMarker;
    }
    // The line list belongs to the test and not to the document, so it is freed here, before the
    // base teardown. The pointer is null if build was not called.
    void TearDown() override {
        if (block.lines) vlDisposeMemory(block.lines);
        BreakRulesTest::TearDown();
    }
    // The line index is the index of a segment record, not of a visible line, and the caret
    // position is measured from that segment's left edge: 20 in a segment starting at 60 means x
    // 80.
    vlSelectPoint point(int32_t offset, uint16_t line, int32_t caretH) {
        vlSelectPoint p{};
        p.offset = offset;
        p.lineIndex = line;
        p.caretH = caretH;
        return p;
    }
    // Collects the rectangles that the highlight adds to an empty shape for a line starting at
    // record 0. A null start means the selection began earlier, a null end that it continues. The
    // area is 200 wide and 100 high.
    std::vector<vlRect> highlight(const vlSelectPoint* start, const vlSelectPoint* end, uint32_t pageFlags = 0) {
        vlUsing<vlDoc> doc(ref);
        doc->info.pageFlags = pageFlags;
        vlRect area{0, 0, 100, 200};
        vlShape shape = vlNewShape(&mem, nullptr);
        vlAddLineHighlight(doc.get(), &block, shape, start, end, 0, &area, 0);
        std::vector<vlRect> out;
        {
            vlShapeIter it;
            vlOpenShapeIter(shape, &it);
            // The parts are copied while the shape is still in use, since the shape is disposed
            // before the result is returned.
            for (int32_t i = 0; i < it.partCount; ++i) out.push_back(it.parts[i]);
            vlUnuseMemory(shape);
        }
        vlDisposeShape(shape);
        return out;
    }
    // The x intervals the rectangles cover, merged.
    static std::vector<std::pair<int32_t, int32_t>> covered(const std::vector<vlRect>& rects) {
        // One flag per x column makes the result independent of how the shape splits the area.
        // Rectangles must lie within 0 to 400.
        std::vector<bool> on(400, false);
        for (const vlRect& r : rects)
            for (int32_t x = r.left; x < r.right; ++x) on[size_t(x)] = true;
        std::vector<std::pair<int32_t, int32_t>> out;
        for (int32_t x = 0; x < 400; ++x) {
            if (!on[size_t(x)]) continue;
            // The inner loop stops at the first uncovered column, which gives half-open pairs:
            // columns 20 to 49 become 20, 50. The outer step then passes over that uncovered
            // column.
            int32_t from = x;
            while (x < 400 && on[size_t(x)]) ++x;
            out.emplace_back(from, x);
        }
        return out;
    }
    vlDocRef ref = nullptr;
    vlTextBlock block{};
};

TEST_F(HandLinesTest, SecondCaretPositionAtDirectionChange) {
    // "abc " left to right at 0..40, then a right-to-left word at 40..70.
    build("abc xyz", {seg(0, 0, 40, F), seg(4, 40, 70, R | L)});
    vlUsing<vlDoc> doc(ref);
    vlSelectPoint p = point(4, 0, 40);
    vlSetPointDirPos(doc.get(), &block, &p);
    EXPECT_EQ(p.caretH, 40) << "the end of the first word";
    EXPECT_EQ(p.rememberedH, 40) << "the left edge of the run after it";
    // Right-to-left text starts at the right edge, so offset 4 is 30 from the segment's left, at x
    // 70. The same offset ends the first word at x 40, which is 0 in this segment.
    p = point(4, 1, 30);  // the same offset located in the right-to-left segment: its far edge
    vlSetPointDirPos(doc.get(), &block, &p);
    EXPECT_EQ(p.rememberedH, 30);
    EXPECT_EQ(p.caretH, 0) << "the run's left edge";
    p = point(2, 0, 20);
    vlSetPointDirPos(doc.get(), &block, &p);
    EXPECT_EQ(p.caretH, 20);
    // The point was made with a remembered position of 0, so 20 shows that the field is filled in
    // here too.
    EXPECT_EQ(p.rememberedH, 20) << "inside a segment nothing changes";
    p = point(7, 1, 0);
    vlSetPointDirPos(doc.get(), &block, &p);
    EXPECT_EQ(p.caretH, 30) << "at the line end of a foreign run: the run's right edge";
}

TEST_F(HandLinesTest, HighlightOfOneLine) {
    build("abcdefghij", {seg(0, 10, 60, F), seg(5, 60, 110, L)});
    vlSelectPoint a = point(2, 0, 20), b = point(7, 1, 20);
    vlSelectPoint same = point(7, 1, 20), lineStart = point(0, 0, 0), lineEnd = point(10, 1, 50);
    struct Case {
        const vlSelectPoint *start, *end;
        std::vector<std::pair<int32_t, int32_t>> covered;
        const char* why;
    } cases[] = {
        {&a, &b, {{30, 80}}, "from the start x to the end x"},
        {&a, nullptr, {{30, 200}}, "the selection goes on: a band to the area's right"},
        {nullptr, &b, {{0, 80}}, "it began before: a band from the area's left"},
        {&same, &b, {}, "equal offsets add nothing"},
        {&lineStart, &lineEnd, {{0, 110}}, "a whole line from the area's left"},
    };
    // The start lies at 10 + 20 = 30 and the end at 60 + 20 = 80. The whole-line case starts at 0
    // although its text starts at 10, because the band reaches to the area's edge.
    for (const Case& c : cases) EXPECT_EQ(covered(highlight(c.start, c.end)), c.covered) << c.why;
}

TEST_F(HandLinesTest, HighlightAcrossDirectionRuns) {
    // L1 (0..50), R2 (50..100, two segments), L3 (100..150).
    build("aaaaabbbbbcccccddddd", {seg(0, 0, 50, F), seg(5, 75, 100, R), seg(10, 50, 75, R), seg(15, 100, 150, L)});
    // The second segment is drawn right of the third, so the run is already in screen order. The
    // point inside it lies at 75 + 5 = 80; read from the right, the selected part of the run is 80
    // to 100, which leaves a gap from 50 to 80.
    vlSelectPoint a = point(2, 0, 20), b = point(17, 3, 20), inRun = point(7, 1, 5);
    std::vector<vlRect> r = highlight(&a, &b);
    EXPECT_EQ(covered(r), (std::vector<std::pair<int32_t, int32_t>>{{20, 120}}));
    for (const vlRect& rect : r) {
        EXPECT_EQ(rect.top, 0);
        EXPECT_EQ(rect.bottom, 20) << "within the line";
    }
    EXPECT_EQ(covered(highlight(&a, &inRun)), (std::vector<std::pair<int32_t, int32_t>>{{20, 50}, {80, 100}}))
        << "the start's run to its right edge, the end's right-to-left run from its right side to the end x";
}

}  // namespace
