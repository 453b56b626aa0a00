/*
 * Checks how text is broken into lines and placed, using a synthetic face with fixed character
 * widths, so that expected breaks and positions can be worked out by hand. The base fixture builds
 * a document in one column, lays it out and folds the line records of its text blocks into one
 * entry per text line, or hands out the raw records of one block. The broader tests edit the text
 * and compare the partly rebuilt lines with those of a fresh document, or make allocations fail
 * during a build. Others replace display services or document hooks with small functions that
 * count or record their calls in globals, which have to be reset before a build is measured.
 * Layout comes before reading throughout, since the records are current only after it.
 */
#include "richtext/display/vlLineBuild.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "richtext/core/vlError.h"
#include "richtext/core/vlGlobals.h"
#include "richtext/core/vlMemoryStream.h"
#include "richtext/core/vlStoredWriter.h"
#include "richtext/core/vlSubref.h"
#include "richtext/core/vlText.h"
#include "richtext/display/vlBlockLayout.h"
#include "richtext/display/vlCharClass.h"
#include "richtext/display/vlCharLocs.h"
#include "richtext/display/vlParLayout.h"
#include "richtext/display/vlShape.h"
#include "tests/support/QWtestSupport.h"
#include "vlEngineFixture.h"

namespace {

// One laid-out line of a document as tests compare them.
struct Line {
    // The offset and length cover the whole line, with its trailing blanks and paragraph end. The
    // left edge is that of the first segment, while top, bottom and right take in the line's later
    // segments too.
    int32_t offset, length, top, bottom, left, right;
    uint16_t flags;  // of its last segment
    int32_t page;
    bool operator==(const Line&) const = default;
};

// gtest prints a Line through this operator when a comparison fails. The stream goes back to
// decimal after the flags, or the page and whatever is written next would come out in hexadecimal.
std::ostream& operator<<(std::ostream& os, const Line& l) {
    return os << "{" << l.offset << "+" << l.length << " v" << l.top << ".." << l.bottom << " h" << l.left << ".."
              << l.right << " f" << std::hex << l.flags << std::dec << " p" << l.page << "}";
}

// The reading helpers, linesOf and segmentsOf, lay the document out first, so a test can edit and
// read without a call in between. The editing helpers, insertRaw and deleteRaw, only change the
// text and mark what is stale.
class LineLayoutTest : public TestFaceEngineTest {
protected:
    // A document of the text in the synthetic face (printing characters 10
    // wide, blanks 5, line height 16) in one column of the width.
    vlDocRef docWith(const std::string& text, int32_t width = 100) {
        vlDocRef doc = newDoc();
        insert(doc, text);
        // The face is applied to a range of characters, and an empty text has none. Its single
        // empty line therefore does not have the synthetic face's height, and tests do not expect
        // 16 for it.
        if (!text.empty()) setFace(doc, 0, int32_t(text.size()), kTestFace);
        setColumn(doc, width);
        return doc;
    }
    // A vlRect lists top, left, bottom, right, so the height stands before the width. With a
    // height given, tests use the column as a page: 96 holds six lines of 16.
    void setColumn(vlDocRef ref, int32_t width, int32_t height = vlUnlimited) {
        vlUsing<vlDoc> doc(ref);
        vlRect column{0, 0, height, width};
        vlSetShapeRect(doc->page, &column);
    }
    void layout(vlDocRef ref) {
        vlUsing<vlDoc> doc(ref);
        vlLayoutAll(doc.get());
    }
    // Lines in text order (a line continued into the next block counted once).
    std::vector<Line> linesOf(vlDocRef ref) {
        layout(ref);
        vlUsing<vlDoc> doc(ref);
        std::vector<Line> out;
        // True while the last record read says that its line continues, so that the first record
        // of the next block is joined to that line instead of opening a new one.
        bool open = false;
        vlUsing<vlTextBlock> blocks(doc->blocks);
        for (int32_t i = 0; i < blocks.count(); ++i) {
            const vlTextBlock& b = blocks[i];
            // After a full layout no block may still wait for a rebuild or a move; otherwise the
            // records read below would describe an older text or position.
            EXPECT_FALSE(b.flags & (vlBlockRebuild | vlBlockNeedsMove)) << "block " << i << " laid out";
            vlUsing<vlLineRecord> records(b.lines);
            // The list can hold more records than are in use, so reading ends at the end marker or
            // at the count, whichever comes first.
            for (int32_t k = 0; k < records.count() && records[k].flags != vlLineEndMarker; ++k) {
                const vlLineRecord& r = records[k];
                // A record opens a line when it carries the first-segment flag, unless it is the
                // first of its block and the line before is still open. The test for an empty
                // result keeps the other branch from calling back() on an empty vector.
                if (((r.flags & vlLineFirst) && !(open && k == 0)) || out.empty()) {
                    // The line before was given a length up to its block's end and is now cut to
                    // where this one starts. For "aaa bbb ccc ddd" at width 70 the first line
                    // holds 15 at first and becomes 8 when the record at offset 8 arrives.
                    if (!out.empty()) out.back().length = b.begin + r.start - out.back().offset;
                    out.push_back(Line{b.begin + r.start, 0, r.rect.top, r.rect.bottom, r.rect.left, r.rect.right,
                                       r.flags, r.page});
                } else {
                    Line& l = out.back();
                    // A further segment of the same line widens the rectangle: a taller segment
                    // raises the top or lowers the bottom. The flags are replaced, because the
                    // kind of line end is looked for on the last segment.
                    l.top = std::min(l.top, r.rect.top);
                    l.bottom = std::max(l.bottom, r.rect.bottom);
                    l.right = std::max(l.right, r.rect.right);
                    l.flags = r.flags;
                }
                // Provisional: this is right for the last line of a block, and a later line start
                // corrects it for the others. For a continued line the next block's records extend
                // it, as the offset stays that of the first block.
                out.back().length = b.end - out.back().offset;
                open = (r.flags & vlLineContinues) != 0;
            }
        }
        return out;
    }
    // Edits the text as insertion and deletion do, with the character
    // locations kept in step and the touched lines marked.
    void insertRaw(vlDocRef ref, int32_t at, const std::string& piece) {
        vlUsing<vlDoc> d(ref);
        vlInsertInBlock(d.get(), reinterpret_cast<const uint8_t*>(piece.data()), int32_t(piece.size()), at, nullptr, 2);
        // The block is looked up after the insertion, so that the index and the block's begin
        // belong to the changed text. Locations and line marks then take offsets in that text.
        int32_t i = vlFindBlockIndex(d.get(), at);
        vlUsing<vlTextBlock> blocks(d->blocks);
        vlInsertCharLocs(d.get(), &blocks[i], at - blocks[i].begin, int32_t(piece.size()));
        vlMarkChangedLines(d.get(), &blocks[i], at, int32_t(piece.size()));
    }
    // Deletes up to count characters within the block of at; the count deleted.
    int32_t deleteRaw(vlDocRef ref, int32_t at, int32_t count) {
        vlUsing<vlDoc> d(ref);
        int32_t i = vlFindBlockIndex(d.get(), at);
        vlUsing<vlTextBlock> blocks(d->blocks);
        // A deletion stops at the end of its block, so only one block's text, lines and locations
        // need adjusting. Callers that keep a copy of the text must erase the returned count, not
        // the count they asked for.
        count = std::min<int32_t>(count, blocks[i].end - at);
        if (count <= 0) return 0;
        vlDeleteMemory(blocks[i].text, at - blocks[i].begin, count);
        // The text is already shorter here, so what refers to it follows with the same negative
        // count: first the line starts in this block, then the positions in the document, then the
        // size. Leaving one out would let offsets and text drift apart for later edits.
        vlShiftLineStarts(d.get(), &blocks[i], at - blocks[i].begin, -count);
        vlShiftPositions(d.get(), i, at, -count, {.styleRunsAtOffset = true, .parRunsAtOffset = true});
        d->textSize -= count;
        vlDeleteCharLocs(d.get(), &blocks[i], at - blocks[i].begin, count);
        // The deletion sets the rebuild flag itself, so that the next layout visits the block; the
        // call after it marks which lines were touched.
        blocks[i].flags |= vlBlockRebuild;
        vlMarkChangedLines(d.get(), &blocks[i], at, -count);
        return count;
    }
    // Returns copies of one block's records, which stay valid after the block and line lists are
    // released. Tests that index into the result use short texts whose lines all lie in the first
    // block.
    std::vector<vlLineRecord> segmentsOf(vlDocRef ref, int32_t block = 0) {
        layout(ref);
        vlUsing<vlDoc> doc(ref);
        vlUsing<vlTextBlock> blocks(doc->blocks);
        vlUsing<vlLineRecord> records(blocks[block].lines);
        std::vector<vlLineRecord> out;
        for (int32_t k = 0; k < records.count() && records[k].flags != vlLineEndMarker; ++k) out.push_back(records[k]);
        return out;
    }
};

TEST_F(LineLayoutTest, BreaksGreedilyAtBlanks) {
    // "aaa bbb ccc ddd": words 30 wide, blanks 5; 70 fits two words and a blank.
    vlDocRef doc = docWith("aaa bbb ccc ddd", 70);
    std::vector<Line> lines = linesOf(doc);
    ASSERT_EQ(lines.size(), 2u);
    // Eight characters but 65 wide: 30 + 5 + 30, as the trailing blank belongs to the line's
    // length and not to its rectangle. A third word would need 70 + 30 = 100.
    EXPECT_EQ(lines[0], (Line{0, 8, 0, 16, 0, 65, 0x8C00 | 0x0200 | 0x0800, 0}));
    EXPECT_EQ(lines[1], (Line{8, 7, 16, 32, 0, 65, 0x8C00, 0}));
}

}  // namespace

namespace {

// The widths of the synthetic face.
int32_t widthOf(const std::string& s) {
    int32_t w = 0;
    // For example "abi " gives 10 + 10 + 4 + 5 = 29. Without the cast, where char is signed, a
    // byte from 128 on would be negative and count as a control character of width 0.
    for (char c : s) w += c == ' ' ? 5 : (c == 'i' ? 4 : (c == 'W' ? 15 : (uint8_t(c) < 32 ? 0 : 10)));
    return w;
}

// Lays out random texts and checks four things for the lines: they follow each other without gap,
// have the width of their visible text, stand 16 apart, and could not have taken the next word.
TEST_F(LineLayoutTest, GreedyLinesCoverTheTextOnce) {
    // A fixed seed gives the same texts in each run, so a failure can be repeated.
    uint32_t seed = 12345;
    auto next = [&](uint32_t n) {
        // Unsigned arithmetic wraps around by definition. The result is taken from the upper bits
        // because the low bits of such a generator repeat after short periods.
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    for (int round = 0; round < 12; ++round) {
        std::string text;
        int words = 5 + int(next(60));
        for (int w = 0; w < words; ++w) {
            // Words have up to 14 letters in every third round and up to 7 in the others, while
            // the width can be as small as 40, so some rounds have words that must be broken.
            int n = 1 + int(next(round % 3 == 0 ? 14 : 7));
            for (int k = 0; k < n; ++k) text += char('a' + next(20));
            text += next(9) == 0 ? "\r" : " ";
        }
        int32_t width = 40 + int32_t(next(200));
        vlDocRef doc = docWith(text, width);
        std::vector<Line> lines = linesOf(doc);
        ASSERT_FALSE(lines.empty());
        int32_t at = 0;
        for (size_t i = 0; i < lines.size(); ++i) {
            const Line& l = lines[i];
            ASSERT_EQ(l.offset, at) << "line " << i << " of \"" << text << "\" at width " << width;
            at += l.length;
            std::string content = text.substr(size_t(l.offset), size_t(l.length));
            std::string shown = content;
            while (!shown.empty() && (shown.back() == ' ' || shown.back() == '\r')) shown.pop_back();
            // Blanks and the paragraph end at the end of a line add nothing to its rectangle, so
            // the width is compared with the text stripped of them.
            EXPECT_EQ(l.right - l.left, widthOf(shown)) << content;
            EXPECT_EQ(l.top, int32_t(i) * 16);
            // A line without an inner blank holds one word or a piece of one, and only lines with
            // two words or more are held to the width.
            bool oneWord = shown.find(' ') == std::string::npos;
            if (!oneWord) {
                EXPECT_LE(l.right, width) << "line " << i << " \"" << content << "\"";
            }
            // Greedy: the next word would not have fitted.
            if (i + 1 < lines.size() && content.back() != '\r') {
                std::string nextText = text.substr(size_t(lines[i + 1].offset));
                std::string word = nextText.substr(0, nextText.find_first_of(" \r"));
                // The content still has its trailing blank, so the sum is the width the line would
                // have needed: "aaa " and "bbb" make 35 + 30 = 65. For a broken word there is no
                // blank, and the sum is that of the pieces. Lines that are already too wide, and
                // next lines that start with a separator, say nothing about greed.
                if (!word.empty() && !(oneWord && widthOf(shown) > width)) {
                    EXPECT_GT(widthOf(content) + widthOf(word), width) << "\"" << content << "\" + \"" << word << "\"";
                }
            }
        }
        // The offsets checked above prove that the lines join up; this proves that the last one
        // reaches the end of the text.
        EXPECT_EQ(at, int32_t(text.size()));
        dispose(doc);
    }
}

// In the first case "abcd" is 40 wide and a fifth letter would make 50, over 45. The next line
// takes "efghi", four letters of 10 and an i of 4, which is 44, and "j" is left for the third.
TEST_F(LineLayoutTest, WordsLongerThanTheLine) {
    struct Case {
        const char* text;
        int32_t width;
        std::vector<int32_t> lengths;
    } cases[] = {
        {"abcdefghij", 45, {4, 5, 1}},   // broken after as many characters as fit (i is 4 wide)
        {"ab cdefghij", 45, {3, 4, 4}},  // the long word starts its own line
        {"abc", 5, {1, 1, 1}},          // a line that fits no character still takes one
        {"ab     cd", 30, {7, 2}},        // blanks stay at the end of the line
        {"ab\rcd\r", 100, {3, 3, 0}},    // a final paragraph end leaves an empty last line
        {"", 100, {0}},                 // the empty text has one empty line
    };
    for (const Case& c : cases) {
        vlDocRef doc = docWith(c.text, c.width);
        std::vector<Line> lines = linesOf(doc);
        std::vector<int32_t> lengths;
        for (const Line& l : lines) lengths.push_back(l.length);
        EXPECT_EQ(lengths, c.lengths) << c.text;
        // The empty text was never given the synthetic face, so its line height is not known to be
        // 16 and only its number of lines is checked.
        if (*c.text) {
            EXPECT_EQ(lines.back().bottom, int32_t(lines.size()) * 16) << c.text;
        }
        dispose(doc);
    }
}

TEST_F(LineLayoutTest, LineFlags) {
    // At width 200 nothing wraps, so the four lines are "ab cd" with its paragraph end, "ef" with
    // its line break, the page break alone, and "gh". The hexadecimal escape ends before the g,
    // which is no hexadecimal digit.
    vlDocRef doc = docWith("ab cd\ref\n\x0Cgh", 200);
    std::vector<Line> lines = linesOf(doc);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_TRUE(lines[0].flags & vlLineParEnd);
    EXPECT_TRUE(lines[1].flags & vlLineBreakEnd);
    EXPECT_TRUE(lines[2].flags & vlLinePageBreak);
    EXPECT_FALSE(lines[3].flags & (vlLineParEnd | vlLineBreakEnd));
    // Without tabs or exclusions each of these lines is a single segment, so the segment index
    // equals the line index here.
    std::vector<vlLineRecord> segs = segmentsOf(doc);
    EXPECT_TRUE(segs[0].flags & vlLineParStart);
    EXPECT_TRUE(segs[1].flags & vlLineParStart) << "the line after a paragraph end starts a paragraph";
    EXPECT_FALSE(segs[2].flags & vlLineParStart) << "a line break does not";
}

// The text is 30 wide in a column of 100, which leaves 70 free: alignment 1 puts half of it, 35,
// on the left and alignment 2 all of it.
TEST_F(LineLayoutTest, Alignment) {
    struct Case {
        int16_t alignment;
        int32_t left;
    } cases[] = {{0, 0}, {1, 35}, {2, 70}};
    for (const Case& c : cases) {
        vlDocRef doc = docWith("abc", 100);
        // The lambda captures nothing, so the value of the case reaches it through a static
        // variable. The later tests that change paragraphs case by case do the same.
        static int16_t alignment;
        alignment = c.alignment;
        // The first argument takes the new values and the second marks which fields to apply; -1
        // sets all bits of a field's mask, and fields left alone keep their old values.
        changePar(doc, 0, 3, [](vlParInfo* v, vlParInfo* m) {
            v->alignment = alignment;
            m->alignment = -1;
        });
        std::vector<Line> lines = linesOf(doc);
        EXPECT_EQ(lines[0].left, c.left) << c.alignment;
        EXPECT_EQ(lines[0].right, c.left + 30);
        dispose(doc);
    }
}

TEST_F(LineLayoutTest, JustificationSpreadsTheSlack) {
    vlDocRef doc = docWith("aa bb cc dd ee\rff gg", 72);
    // A range of one character is enough to change its whole paragraph, and the paragraph after it
    // stays as it was.
    changePar(doc, 0, 1, [](vlParInfo* v, vlParInfo* m) {
        v->alignment = 3;
        m->alignment = -1;
    });
    std::vector<vlLineRecord> segs = segmentsOf(doc);
    // "aa bb cc" is 70 wide without its last blank: slack 2.
    ASSERT_GE(segs.size(), 3u);
    EXPECT_EQ(segs[0].rect.right, 72);
    // The stored extra is the slack of the whole line, 72 - 70 = 2, and not the share of each of
    // its two inner blanks, which would be 1.
    EXPECT_EQ(vlGetLineJustifyExtra(&segs[0]), 2);
    EXPECT_TRUE(segs[0].flags & vlLineInnerBlanks);
    // The paragraph's last line keeps its natural spacing.
    EXPECT_EQ(vlGetLineJustifyExtra(&segs[1]), 0);
    // "dd ee" ends the paragraph and keeps 20 + 5 + 20 = 45, although the column is 72 wide.
    EXPECT_EQ(segs[1].rect.right, 45);
    // So does the text's last line.
    EXPECT_EQ(segs[2].justify, 0);
}

// The word keeps the amount in its low 13 bits and the sign in bit 0x4000. Thus -7 becomes 0x4007,
// and amounts beyond 0x1FFF are cut to it, so -0x5000 becomes 0x4000 + 0x1FFF = 0x5FFF. Zero is
// written as 0x4000, which sets it apart from a plain 0.
TEST_F(LineLayoutTest, JustifyWords) {
    struct Case {
        int32_t extra;
        uint16_t word;
        int32_t decoded;
    } cases[] = {{5, 5, 5},          {0, 0x4000, 0},           {-7, 0x4007, -7},
                 {0x1FFF, 0x1FFF, 0x1FFF}, {0x5000, 0x1FFF, 0x1FFF}, {-0x5000, 0x5FFF, -0x1FFF}};
    for (const Case& c : cases) {
        uint16_t w = vlEncodeJustifyExtra(c.extra);
        EXPECT_EQ(w, c.word) << c.extra;
        vlLineRecord r{};
        r.justify = w;
        EXPECT_EQ(vlGetLineJustifyExtra(&r), c.decoded);
    }
    vlLineRecord tab{};
    // The same field also serves as a tab index, marked by 0x8000, and as a nested-text mark,
    // 0x2000. Neither may be read as an amount, or drawing would spread the 3 of this tab index
    // over the blanks.
    tab.justify = 0x8003;
    EXPECT_EQ(vlGetLineJustifyExtra(&tab), 0) << "a tab index counts as 0";
    tab.justify = 0x2000;
    EXPECT_EQ(vlGetLineJustifyExtra(&tab), 0) << "a nested-text mark counts as 0";
}

TEST_F(LineLayoutTest, DefaultTabStops) {
    // The stop is the first multiple of the interval that lies beyond the pen plus 1. From 90 that
    // is 100; from 100 the multiple at 100 does not lie beyond 101, so the text goes on at 200.
    struct Case {
        int32_t interval;
        const char* before;  // text before the tab
        int32_t after;       // where the text after it starts
    } cases[] = {
        {0, "aaa", 32},          // interval 0 counts as 1: the stop lies after pen + 1
        {100, "aaaaaaaaa", 100},  // from 90 to the next multiple
        {100, "aaaaaaaaaa", 200}, // from 100 on: strictly after pen + 1
        {40, "", 40},
    };
    for (const Case& c : cases) {
        std::string text = std::string(c.before) + "\tz";
        vlDocRef doc = docWith(text, 1000);
        static int32_t interval;
        interval = c.interval;
        changePar(doc, 0, 1, [](vlParInfo* v, vlParInfo* m) {
            v->defaultTab = interval;
            m->defaultTab = -1;
        });
        std::vector<vlLineRecord> segs = segmentsOf(doc);
        // The text before the tab and the tab itself form one segment, whose right edge is the
        // stop, and the text after the tab forms the second. That is why both edges must equal the
        // same position.
        ASSERT_EQ(segs.size(), 2u) << c.before;
        EXPECT_TRUE(segs[0].flags & vlLineTab);
        EXPECT_EQ(segs[0].justify, 0) << "a default stop has index 0";
        EXPECT_EQ(segs[0].rect.right, c.after) << c.before;
        EXPECT_EQ(segs[1].rect.left, c.after) << c.before;
        dispose(doc);
    }
}

TEST_F(LineLayoutTest, ExplicitTabStops) {
    // The pen stands at 10, after the "a", and the stop at 100. The text of twelve letters is 11 *
    // 10 + 4 = 114 wide, so a right stop would start it left of the margin, and it is held at the
    // pen instead.
    struct Case {
        int32_t kind;
        const char* after;
        int32_t start;  // where the text after the tab starts
    } cases[] = {
        {1, "abcd", 100},     // left
        {2, "abcd", 80},      // centre: 100 - 40 / 2
        {3, "abcd", 60},      // right: 100 - 40
        {3, "abcdefghijkl", 10}, // wider than the room: never left of the pen
        {4, "ab.cd", 80},     // decimal: up to the decimal point
        {4, "abcd\rx", 60},   // no decimal point: like a right stop, up to the paragraph end
    };
    for (const Case& c : cases) {
        std::string text = std::string("a\t") + c.after;
        vlDocRef doc = docWith(text, 1000);
        static int32_t kind;
        kind = c.kind;
        changePar(doc, 0, 1, [](vlParInfo* v, vlParInfo* m) {
            v->itemCount = 1;
            v->items[0].tab = vlTabStop{kind, 100, 0, 0};
            m->itemCount = -1;
            // The mask of a list item is filled with set bits byte by byte, so that the whole item
            // is applied, whichever of its members holds the tab stop.
            std::memset(&m->items[0], 0xFF, sizeof m->items[0]);
        });
        std::vector<vlLineRecord> segs = segmentsOf(doc);
        ASSERT_GE(segs.size(), 2u) << c.after;
        // Bit 0x8000 is set and the index of the stop added to it, so explicit stop 0 differs from
        // a default stop, which leaves 0.
        EXPECT_EQ(segs[0].justify, 0x8000) << "explicit stop 0";
        EXPECT_EQ(segs[1].rect.left, c.start) << c.kind << " " << c.after;
        dispose(doc);
    }
}

TEST_F(LineLayoutTest, LineHeights) {
    // The baselines count up from the bottom of the line: 3 of leading lifts it from 4 to 7, while
    // a minimum of 25 adds its 9 above and leaves it at 4. The factor has 16 fraction bits, so
    // 0x18000 is 1.5 and 16 becomes 24. With space before and after, the first line ends at 6 + 16
    // + 2 = 24 and the second at 24 + 6 + 16 = 46.
    struct Case {
        int32_t leading, minimum, floor, factor, before, after;
        std::vector<int32_t> bottoms;  // of the two lines "ab\rcd"
        std::vector<int16_t> baselines;
    } cases[] = {
        {0, 0, 0, 0, 0, 0, {16, 32}, {4, 4}},
        {3, 0, 0, 0, 0, 0, {19, 38}, {7, 7}},              // added leading
        {0, 25, 0, 0, 0, 0, {25, 50}, {4, 4}},             // minimum height: the room goes above
        {0, 0, 20, 0, 0, 0, {20, 40}, {4, 4}},             // floor
        {0, 0, 0, 0x18000, 0, 0, {24, 48}, {4, 4}},        // one and a half lines
        {0, 0, 0, 0, 6, 2, {24, 46}, {6, 4}},              // space before and after (not after the text's end)
    };
    for (const Case& c : cases) {
        vlDocRef doc = docWith("ab\rcd", 100);
        static Case current;
        current = c;
        changePar(doc, 0, 5, [](vlParInfo* v, vlParInfo* m) {
            v->lineValues[0] = current.leading;
            v->lineValues[1] = current.minimum;
            v->lineValues[2] = current.floor;
            v->lineSpacing = current.factor;
            v->spaceBefore = current.before;
            v->spaceAfter = current.after;
            for (int i = 0; i < 3; ++i) m->lineValues[i] = -1;
            m->lineSpacing = m->spaceBefore = m->spaceAfter = -1;
        });
        std::vector<vlLineRecord> segs = segmentsOf(doc);
        ASSERT_EQ(segs.size(), 2u);
        EXPECT_EQ(segs[0].rect.bottom, c.bottoms[0]) << c.leading << " " << c.minimum << " " << c.floor;
        EXPECT_EQ(segs[1].rect.bottom, c.bottoms[1]);
        EXPECT_EQ(segs[0].baseline, c.baselines[0]);
        EXPECT_EQ(segs[1].baseline, c.baselines[1]);
        dispose(doc);
    }
}

TEST_F(LineLayoutTest, Indents) {
    vlDocRef doc = docWith("aaa bbb ccc\rddd", 100);
    // The first line starts at 10 + 15 = 25 and ends at 100 - 20 = 80. Two words need 65 and do
    // not fit into its 55, but they do fit into the 70 of the second line.
    changePar(doc, 0, 1, [](vlParInfo* v, vlParInfo* m) {
        v->leftIndent = 10;
        v->rightIndent = 20;
        v->firstIndent = 15;
        m->leftIndent = m->rightIndent = m->firstIndent = -1;
    });
    std::vector<Line> lines = linesOf(doc);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].left, 25) << "first line: left and first-line indent";
    EXPECT_EQ(lines[0].length, 4) << "only 55 wide: one word and its blank";
    EXPECT_EQ(lines[1].left, 10);
    EXPECT_EQ(lines[1].length, 8);
    EXPECT_EQ(lines[2].left, 0) << "the next paragraph has no indents";
    // A list item of marker kind 2 makes room for its marker.
    changePar(doc, 12, 13, [](vlParInfo* v, vlParInfo* m) {
        v->options = 0x1000;
        v->bulletKind = 2;
        m->options = m->bulletKind = -1;
    });
    {
        vlUsing<vlDoc> d(doc);
        vlUsing<vlTextBlock> blocks(d->blocks);
        // Marks the block stale by hand and takes back its built state, so that the layout below
        // does not keep the lines made before the marker was added.
        blocks[0].flags |= vlBlockRebuild;
        blocks[0].flags &= uint16_t(~vlBlockBuilt);
    }
    lines = linesOf(doc);
    EXPECT_EQ(lines.back().left, g.bulletSize + 5);
}

TEST_F(LineLayoutTest, EmptyShapeMeetsNothing) {
    vlShape empty = vlNewShape(&mem, nullptr);
    // The rectangle surrounds the origin, so an empty shape that was treated as a rectangle of
    // zeros would be found to meet it.
    vlRect straddling{-5, -5, 5, 5};
    EXPECT_FALSE(vlRectMeetsShape(empty, &straddling, nullptr, nullptr));
    EXPECT_EQ(vlFindShapePart(empty, &straddling, nullptr), 0);
    vlDisposeShape(empty);
}

// The three lines are "aaa bbb ", "ccc ddd" with its paragraph end, and "eee". Numbers start at 1,
// and a line's end leaves out its closing blank or paragraph end: 7 where the next line starts at
// 8. Numbers without a line give 0 for both offsets.
TEST_F(LineLayoutTest, LineNumbers) {
    vlDocRef doc = docWith("aaa bbb ccc ddd\reee", 70);
    {
        vlUsing<vlDoc> d(doc);
        d->attributes |= vlAttrCountLines;
    }
    layout(doc);
    // Neither value is a possible offset, so the first case fails if the call does not write its
    // results.
    int32_t start = -1, end = -1;
    EXPECT_EQ(vlCountLines(doc), 3);
    struct Case {
        int32_t line, start, end;
    } cases[] = {{1, 0, 7}, {2, 8, 15}, {3, 16, 19}, {0, 0, 0}, {4, 0, 0}, {-1, 0, 0}, {100000, 0, 0}};
    for (const Case& c : cases) {
        vlLineNumberToOffsets(doc, c.line, &start, &end);
        EXPECT_EQ(start, c.start) << c.line;
        EXPECT_EQ(end, c.end) << c.line;
    }
    {
        vlUsing<vlDoc> d(doc);
        d->attributes &= ~uint32_t(vlAttrCountLines);
    }
    // The count follows the attribute at once, without a new layout, although the lines themselves
    // are still there.
    EXPECT_EQ(vlCountLines(doc), 0);
    vlLineNumberToOffsets(doc, 1, &start, &end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 0) << "without line counting";
}

}  // namespace

namespace {

TEST_F(LineLayoutTest, PartialRebuildsMatchAFullBuild) {
    // Over two text blocks: in one column, on pages, on pages whose
    // paragraphs leave and carry at least two lines, and on pages whose
    // paragraphs keep their lines together.
    for (int mode = 0; mode < 4; ++mode) {
        uint32_t seed = 99 + uint32_t(mode);
        auto next = [&](uint32_t n) {
            seed = seed * 1103515245u + 12345u;
            return (seed >> 16) % n;
        };
        // The edited document and the fresh one are made by the same function, so a difference in
        // their lines can only come from the edits and the partial rebuilds.
        auto make = [&](const std::string& t) {
            vlDocRef doc = docWith(t, 150);
            if (mode > 0) {
                // A page of 100 holds six lines of 16 and leaves 4 over, so page breaks do not
                // fall on a multiple of the line height.
                setColumn(doc, 150, 100);
                vlUsing<vlDoc> d(doc);
                d->info.pageFlags = vlPageRepeatDown | vlPageNoForce40;
                d->info.minLinesLeftBehind = d->info.minLinesCarriedOver = mode == 2 ? 2 : 0;
            }
            if (mode == 3 && !t.empty()) {
                changePar(doc, 0, int32_t(t.size()), [](vlParInfo* v, vlParInfo* m) {
                    v->keepOptions = 1;
                    m->keepOptions = -1;
                });
            }
            return doc;
        };
        std::string text;
        for (int w = 0; w < 800; ++w) {
            int n = 1 + int(next(9));
            for (int k = 0; k < n; ++k) text += char('a' + next(20));
            text += next(12) == 0 ? "\r" : " ";
        }
        vlDocRef doc = make(text);
        layout(doc);
        for (int round = 0; round < 40; ++round) {
            int32_t at = int32_t(next(uint32_t(text.size())));
            // Short texts are only added to. A deletion takes at most 8 of 50 or more characters,
            // so the text never becomes empty; next() would otherwise be asked for a remainder by
            // 0.
            if (next(2) == 0 || text.size() < 50) {
                static const char* pieces[] = {"x", " ", "yy zz", "\r", "wwwwwwwwwwwwwwwwwwwww", " q "};
                std::string piece = pieces[next(6)];
                insertRaw(doc, at, piece);
                text.insert(size_t(at), piece);
            } else {
                int32_t count = deleteRaw(doc, at, 1 + int32_t(next(8)));
                if (count <= 0) continue;
                // The copy loses what was really deleted, which is less than asked for when the
                // block ends earlier. Using the requested count would make the texts differ from
                // here on.
                text.erase(size_t(at), size_t(count));
            }
            std::vector<Line> partial = linesOf(doc);
            // The texts are compared before the lines, so that a mistake in the editing helpers is
            // not taken for one in the layout. Since the same document is edited on, each round
            // builds on the partial result of the round before.
            ASSERT_EQ(textOf(doc), text);
            vlDocRef fresh = make(text);
            std::vector<Line> full = linesOf(fresh);
            ASSERT_EQ(partial, full) << "mode " << mode << " round " << round;
            dispose(fresh);
        }
        dispose(doc);
    }
}

TEST_F(LineLayoutTest, PaginatedKeepTogetherAndMinimumLines) {
    // Pages of six lines; paragraphs of one to nine lines.
    std::string text;
    std::vector<int32_t> parStarts;
    int counts[] = {4, 3, 5, 1, 9, 2, 4, 6, 3, 2, 5, 7, 1, 3};
    for (int c : counts) {
        parStarts.push_back(int32_t(text.size()));
        // A piece is 40 + 5 + 40 = 85 wide and another word would not fit into 100, so each piece
        // is one line and the numbers above are lines per paragraph. They add up to 55, and the
        // last paragraph end adds an empty line.
        for (int l = 0; l < c; ++l) text += l + 1 < c ? "aaaa bbbb " : "aaaa bbbb\r";
    }
    for (int variant = 0; variant < 3; ++variant) {
        vlDocRef doc = docWith(text, 100);
        setColumn(doc, 100, 96);
        {
            vlUsing<vlDoc> d(doc);
            d->info.pageFlags = vlPageRepeatDown | vlPageNoForce40;
            d->info.minLinesLeftBehind = variant == 1 ? 2 : 0;
            d->info.minLinesCarriedOver = variant == 1 ? 2 : 0;
        }
        if (variant == 2) {
            // Every other paragraph keeps its lines together.
            for (size_t p = 0; p < parStarts.size(); p += 2) {
                static int32_t dummy;
                (void)dummy;
                // One character stands for its whole paragraph here as well, so the range need not
                // reach the paragraph end.
                changePar(doc, parStarts[p], parStarts[p] + 1, [](vlParInfo* v, vlParInfo* m) {
                    v->keepOptions = 1;
                    m->keepOptions = -1;
                });
            }
        }
        std::vector<Line> lines = linesOf(doc);
        ASSERT_EQ(lines.size(), 56u) << "55 lines and the empty last one, variant " << variant;
        int32_t lastPage = 0;
        for (size_t i = 0; i < lines.size(); ++i) {
            const Line& l = lines[i];
            EXPECT_GE(l.page, lastPage) << "pages only grow";
            lastPage = l.page;
            // Pages lie one below the other, 96 apart, in the same coordinates as the lines: page
            // 2 runs from 192 to 288. A line outside that range would be cut by the page edge.
            EXPECT_GE(l.top, l.page * 96) << i;
            EXPECT_LE(l.bottom, l.page * 96 + 96) << "line " << i << " fits its page";
        }
        // Per paragraph: its lines per page.
        size_t line = 0;
        for (size_t p = 0; p < parStarts.size(); ++p) {
            std::vector<int32_t> pages;
            for (int l = 0; l < counts[p]; ++l) pages.push_back(lines[line + size_t(l)].page);
            // A paragraph that starts its page is excused below, since moving it to another page
            // would give it no more room than it has.
            bool firstOnPage = line == 0 || lines[line - 1].page != pages[0];
            // Six lines fill a page, so a kept paragraph of up to six can always be moved whole to
            // the next one. Longer ones, such as the nine lines at index 4, have to split
            // somewhere.
            if (variant == 2 && p % 2 == 0 && counts[p] <= 6 && !firstOnPage) {
                EXPECT_EQ(pages.front(), pages.back()) << "paragraph " << p << " kept together";
            }
            if (variant == 2 && p % 2 == 0 && pages.front() != pages.back()) {
                EXPECT_TRUE(firstOnPage || counts[p] > 6) << "a kept paragraph that splits starts its page " << p;
            }
            if (variant == 1 && pages.front() != pages.back() && !firstOnPage) {
                // Counts the lines on the page where the paragraph starts; the remainder is what
                // was carried over, on however many pages it lies.
                int32_t before = int32_t(std::count(pages.begin(), pages.end(), pages.front()));
                int32_t afterCount = int32_t(pages.size()) - before;
                EXPECT_GE(before, 2) << "paragraph " << p << " leaves at least two lines behind";
                EXPECT_GE(afterCount, 2) << "paragraph " << p << " carries at least two lines over";
            }
            line += size_t(counts[p]);
        }
        dispose(doc);
    }
}

}  // namespace

namespace {

// Runs the command-line tool on a stored document and checks the lines it prints by the same rules
// as the greedy test above. The widths are taken from the output, because here a real face is used
// whose advance is not known beforehand.
TEST_F(LineLayoutTest, ToolLaysOutAMonospacedTextGreedily) {
    std::string text;
    uint32_t seed = 7;
    for (int w = 0; w < 120; ++w) {
        seed = seed * 1103515245u + 12345u;
        int n = 1 + int((seed >> 16) % 11);
        text += std::string(size_t(n), char('a' + w % 26));
        text += (w % 37 == 36) ? "\r" : " ";
    }
    text += "\r";
    vlDocRef doc = newDoc();
    insert(doc, text);
    // In a monospaced face blanks and letters advance alike, so a line's width is its number of
    // visible characters times one advance.
    setFace(doc, 0, int32_t(text.size()), "Courier New");
    std::string stored;
    {
        vlMemRef target = vlNewMemory(&mem, 1, 0, 512, 0);
        int32_t position = 0;
        ASSERT_EQ(vlWriteDoc(doc, &position, nullptr, 0, vlMemoryWriteProc, target, 0), 0);
        // The bytes are copied into the string before the memory is released and disposed of, as
        // the pointer is of no use after that.
        stored.assign(static_cast<const char*>(vlUseMemory(target)), size_t(vlGetMemoryCount(target)));
        vlUnuseMemory(target);
        vlDisposeMemory(target);
    }
    qwtest::TempDir dir;
    qwtest::writeFile(dir.file("doc"), stored);
    for (int32_t width : {120, 333, 624}) {
        std::vector<std::string> args = {"doc", "layout", dir.file("doc")};
        // The width of 624 is left out of the arguments, so this run also checks that it is the
        // tool's default: the limits below are still tested against 624.
        if (width != 624) {
            args.push_back("--width");
            args.push_back(std::to_string(width));
        }
        qwtest::ProcessResult r = qwtest::runQwtool(args);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        std::istringstream in(r.out);
        std::string word;
        int32_t at = 0, count = 0, lastBottom = 0, advance = 0;
        std::vector<std::string> contents;
        // The loop ends at the first word that does not announce a line. That word has to open the
        // closing summary, which gives the number of lines and the total height.
        while (in >> word && word == "line") {
            int32_t offset, length, top, bottom, left, right;
            in >> offset >> length >> top >> bottom >> left >> right;
            EXPECT_EQ(offset, at) << "lines cover the text without gap or overlap";
            EXPECT_EQ(top, lastBottom);
            std::string content = text.substr(size_t(offset), size_t(length));
            std::string shown = content;
            while (!shown.empty() && (shown.back() == ' ' || shown.back() == '\r')) shown.pop_back();
            // The advance is measured once, on the first line with visible text, and the later
            // lines must agree with it.
            if (!shown.empty() && advance == 0) advance = (right - left) / int32_t(shown.size());
            if (advance) {
                EXPECT_EQ(right - left, advance * int32_t(shown.size())) << content;
            }
            EXPECT_EQ(left, 0);
            if (shown.find(' ') != std::string::npos) {
                EXPECT_LE(right, width) << content;
            }
            contents.push_back(content);
            at += length;
            lastBottom = bottom;
            ++count;
        }
        ASSERT_EQ(word, "lines");
        int32_t n = 0, height = 0;
        in >> n >> word >> height;
        EXPECT_EQ(n, count);
        EXPECT_EQ(height, lastBottom);
        EXPECT_EQ(at, int32_t(text.size()));
        EXPECT_TRUE(contents.back().empty()) << "the empty line after the final paragraph end";
        ASSERT_GT(advance, 0);
        for (size_t i = 0; i + 1 < contents.size(); ++i) {
            if (contents[i].back() == '\r') continue;
            // The next line's first word is what would have had to fit. The content before it
            // includes its blank, which takes a full advance as well. Lines ended by a paragraph
            // end are skipped, since they stop for another reason.
            std::string next = contents[i + 1].substr(0, contents[i + 1].find_first_of(" \r"));
            EXPECT_GT(int32_t(contents[i].size() + next.size()) * advance, width)
                << "greedy: \"" << contents[i] << "\" + \"" << next << "\" at " << width;
        }
    }
    std::string damaged = stored;
    damaged[18] = 'G';  // a header digit that is none
    qwtest::writeFile(dir.file("bad"), damaged);
    // A damaged document must give exit code 1, a message on the error stream and no lines at all,
    // so that a caller cannot mistake a partial listing for a result.
    qwtest::ProcessResult bad = qwtest::runQwtool({"doc", "layout", dir.file("bad")});
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_NE(bad.err.find("document"), std::string::npos) << bad.err;
    EXPECT_TRUE(bad.out.empty());
}

}  // namespace

namespace {

// Segments of the laid-out text whose rectangles meet the rectangle.
std::vector<vlLineRecord> segmentsMeeting(const std::vector<vlLineRecord>& segments, const vlRect& r) {
    // The comparisons are strict, so edges that only touch do not count: a segment that ends at 80
    // does not meet an exclusion that starts at 80.
    std::vector<vlLineRecord> out;
    for (const vlLineRecord& s : segments)
        if (s.rect.left < r.right && r.left < s.rect.right && s.rect.top < r.bottom && r.top < s.rect.bottom)
            out.push_back(s);
    return out;
}

// Replaces the document's exclusion with one rectangle, in the same coordinates as the column. It
// has to be set before the layout that should flow around it.
void setExclusion(vlDocRef ref, const vlRect& r) {
    vlUsing<vlDoc> doc(ref);
    vlSetShapeRect(doc->exclusion, &r);
}

TEST_F(LineLayoutTest, LinesFlowAroundExclusions) {
    std::string text;
    for (int w = 0; w < 40; ++w) text += "abcd ";
    // With the second exclusion no room is left beside it, so the first line starts at its bottom,
    // 30. In the other two cases there is room for words at the top, and the first line stays at
    // 0.
    struct Case {
        vlRect exclusion;
        int32_t firstTop;  // where the first line lands
    } cases[] = {
        {{0, 80, 40, 120}, 0},   // in the middle: lines go on right of it
        {{0, 0, 30, 200}, 30},   // across the column: the first line moves below it
        {{0, 150, 20, 200}, 0},  // at the right end: the lines above its bottom are narrower
    };
    for (const Case& c : cases) {
        vlDocRef doc = docWith(text, 200);
        setExclusion(doc, c.exclusion);
        std::vector<vlLineRecord> segs = segmentsOf(doc);
        ASSERT_FALSE(segs.empty());
        EXPECT_EQ(segs[0].rect.top, c.firstTop);
        EXPECT_TRUE(segmentsMeeting(segs, c.exclusion).empty()) << "no text under the exclusion";
        std::vector<Line> lines = linesOf(doc);
        int32_t at = 0;
        for (const Line& l : lines) {
            EXPECT_EQ(l.offset, at) << "lines cover the text once";
            at += l.length;
            EXPECT_LE(l.right, 200);
        }
        EXPECT_EQ(at, int32_t(text.size()));
        {
            vlUsing<vlDoc> d(doc);
            vlUsing<vlTextBlock> blocks(d->blocks);
            EXPECT_TRUE(blocks[0].flags & vlBlockExclusions);
        }
        dispose(doc);
    }
    // A line beside an exclusion in the middle has two runs of segments.
    vlDocRef doc = docWith(text, 200);
    setExclusion(doc, {0, 80, 40, 120});
    std::vector<vlLineRecord> segs = segmentsOf(doc);
    bool left = false, right = false;
    for (const vlLineRecord& s : segs) {
        // The records come in text order, so the first segment with another top ends the first
        // line. Each side of the exclusion is 80 wide and takes one word, as two would need 85.
        if (s.rect.top != 0) break;
        left |= s.rect.right <= 80;
        right |= s.rect.left >= 120;
    }
    EXPECT_TRUE(left && right) << "the first line resumes after the exclusion";
}

TEST_F(LineLayoutTest, AnchoredExclusionMovesWithItsLine) {
    // Three paragraphs; the exclusion is anchored at the second.
    std::string first, second;
    for (int w = 0; w < 10; ++w) first += "abcd ";
    first += "\r";
    for (int w = 0; w < 10; ++w) second += "efgh ";
    second += "\r";
    std::string text = first + second + "ijkl\r";
    vlDocRef doc = docWith(text, 200);
    // The second paragraph starts at offset 51, after ten words of five characters and a paragraph
    // end. Four words fit a line, so the first paragraph takes three lines and the anchored line
    // should stand at 48.
    const int32_t anchor = int32_t(first.size());
    setExclusion(doc, {0, 0, 20, 50});
    {
        vlUsing<vlDoc> d(doc);
        // The appended entry is reached through a pointer into memory that stays in use, which is
        // why the call is paired with vlUnuseMemory once the anchor is written.
        auto* a = static_cast<vlAnchor*>(vlAppendMemory(d->anchors, 1, 1));
        *a = vlAnchor{anchor, 1};
        vlUnuseMemory(d->anchors);
        // Both marks are cleared before the layout, so that finding them set at the end proves
        // that moving the exclusion set them.
        d->device.dirty = 0;
        d->docFlags &= ~0x400000u;
    }
    std::vector<Line> lines = linesOf(doc);
    const Line* anchored = nullptr;
    for (const Line& l : lines) {
        if (l.offset < anchor) {
            EXPECT_EQ(l.left, 0) << "lines before the anchor are not narrowed";
        }
        if (l.offset == anchor) anchored = &l;
    }
    ASSERT_NE(anchored, nullptr);
    vlUsing<vlDoc> d(doc);
    vlRect ex;
    vlGetShapeBounds(d->exclusion, &ex);
    // The exclusion was placed at the top of the column, so the test passes only if layout moved
    // it down to the anchored line. Its height of 20 must survive the move.
    EXPECT_EQ(ex.top, anchored->top) << "the exclusion moved to its line";
    EXPECT_EQ(ex.bottom - ex.top, 20);
    EXPECT_GE(anchored->left, 50) << "its line flows beside it";
    EXPECT_TRUE(d->device.dirty & 0x10);
    EXPECT_TRUE(d->docFlags & 0x400000u);
}

TEST_F(LineLayoutTest, LinesFitAcrossStackedParts) {
    // A wide part with a narrow one right below it; a line that reaches into
    // the narrow part takes its width.
    std::string text;
    for (int w = 0; w < 60; ++w) text += "abcd ";
    vlDocRef doc = docWith(text, 200);
    {
        vlUsing<vlDoc> d(doc);
        vlRect wide{0, 0, 40, 200}, narrow{40, 0, 400, 100};
        vlSetShapeRect(d->page, &wide);
        vlAddRectToShape(d->page, &narrow);
        ASSERT_EQ(vlShapePartCount(d->page), 2);
        ASSERT_TRUE(vlGetShapeLayoutFlags(d->page) & 0x10);
        d->info.pageFlags = vlPageNoForce40;
    }
    std::vector<Line> lines = linesOf(doc);
    ASSERT_GT(lines.size(), 4u);
    int32_t top = 0, at = 0;
    bool spanning = false;
    for (const Line& l : lines) {
        EXPECT_EQ(l.top, top) << "lines follow each other across the parts";
        EXPECT_EQ(l.offset, at);
        top = l.bottom;
        at += l.length;
        if (l.bottom > 40) {
            EXPECT_LE(l.right, 100) << "line at " << l.offset << " within the narrow part";
        }
        // Records that some line really crossed the border. Without this the test would also pass
        // if the lines happened to break exactly between the parts.
        spanning |= l.top < 40 && l.bottom > 40;
    }
    EXPECT_TRUE(spanning) << "a line spans the two parts";
    EXPECT_GT(lines[0].right, 100) << "the first line uses the wide part";
    EXPECT_EQ(at, int32_t(text.size()));
}

// Table layout as a stand-in: records the steps and keeps the cell number.
std::vector<std::pair<int16_t, int32_t>> g_tableSteps;
// The left edge of the area at the moment a table starts, which shows whether the indents had been
// applied before the first step.
int32_t g_rowLeft = -1;
// Step 0 enters the table at cell 1 and a negative step leaves it. In between, the way the last
// line ended decides: a tab goes on to the next cell, and a paragraph end returns to cell 1 for a
// new row.
void recordTableStep(vlDoc*, int16_t step, vlLineBuildState* s) {
    g_tableSteps.emplace_back(step, s->lineStart);
    if (step == 0) {
        s->inTable = 1;
        s->cellNumber = 1;
        g_rowLeft = s->nextArea.left;
    } else if (step < 0) {
        s->inTable = 0;
        s->cellNumber = 0;
    } else if (s->lastFlags & vlLineParEnd) {
        s->cellNumber = 1;
    } else if (s->lastFlags & vlLineTab) {
        ++s->cellNumber;
    }
}

class TableStepTest : public LineLayoutTest {
protected:
    void SetUp() override {
        LineLayoutTest::SetUp();
        // The services are copied and one entry is replaced, so the rest of the display works as
        // usual. The base set-up must have run by then, since the copy is taken from what
        // g.display points to.
        services = *g.display;
        services.stepTableLayout = recordTableStep;
        g.display = &services;
        g_tableSteps.clear();
    }
    // g.display points to this member while the test runs, so it must live as long as the fixture.
    vlDisplayServices services{};
};

TEST_F(TableStepTest, TableRowsAreSteppedThroughTheTableLayout) {
    const std::string text = "para\rA\tB\rC\tD\rend\r";
    vlDocRef doc = docWith(text, 200);
    changePar(doc, 5, 12, [](vlParInfo* v, vlParInfo* m) {
        v->table.columnCount = 2;
        m->table.columnCount = -1;
        v->leftIndent = 20;
        m->leftIndent = -1;
    });
    std::vector<vlLineRecord> segs = segmentsOf(doc);
    // The table covers offsets 5 to 12. It is entered at 5, stepped after each cell's line at 7, 9
    // and 11, and left at 13, where the next paragraph starts.
    std::vector<std::pair<int16_t, int32_t>> expected = {{0, 5}, {1, 7}, {1, 9}, {1, 11}, {-1, 13}};
    EXPECT_EQ(g_tableSteps, expected);
    EXPECT_EQ(g_rowLeft, 20) << "the row starts with the paragraph's indents applied";
    // Each cell's line carries its cell number; a tab ends a cell's line.
    std::vector<std::pair<int32_t, int32_t>> cells;
    for (const vlLineRecord& s : segs)
        if (s.flags & vlLineFirst) cells.emplace_back(s.start, s.tableWord & 0xFF);
    std::vector<std::pair<int32_t, int32_t>> expectedCells = {{0, 0}, {5, 1}, {7, 2}, {9, 1}, {11, 2}, {13, 0}, {17, 0}};
    EXPECT_EQ(cells, expectedCells);
}

// Nested texts as a stand-in: widths by index, one extent for all, and a
// grid that asks for one second build.
int32_t nestedWidth(vlDoc*, const vlTextBlock*, int32_t index) { return 30 + 10 * index; }
// The extent of 25 + 8 = 33 is larger than the face's line of 16, so the height of a line shows
// whether the nested text was taken into account.
void nestedExtent(vlDoc*, const vlTextBlock*, int32_t, int32_t* ascent, int32_t* descent) {
    *ascent = 25;
    *descent = 8;
}
int g_secondBuildAsks = 0;
// Says yes to the first question only. Were the second build to ask as well, the count would reach
// 2 and the test would see it, without the build going round forever.
bool nestedSecondBuild(vlDoc*, const vlTextBlock*) { return ++g_secondBuildAsks == 1; }
// Every built line is judged, and judging asks for table border room.
int g_linesJudged = 0;
void countJudgedLine(vlDoc*, vlLineBuildState*) { ++g_linesJudged; }

class NestedMarkTest : public LineLayoutTest {
protected:
    void SetUp() override {
        LineLayoutTest::SetUp();
        services = *g.display;
        services.subrefWidth = nestedWidth;
        services.subrefExtent = nestedExtent;
        services.subrefSecondBuild = nestedSecondBuild;
        services.addTableBorderSpace = countJudgedLine;
        g.display = &services;
        g_secondBuildAsks = 0;
        g_linesJudged = 0;
    }
    // Gives the first block count nested-text entries.
    void addNestedRefs(vlDocRef ref, int32_t count) {
        vlUsing<vlDoc> d(ref);
        std::vector<vlMemRef> nested;
        for (int32_t i = 0; i < count; ++i) nested.push_back(vlNewSubref(d.get(), nullptr));
        vlUsing<vlTextBlock> blocks(d->blocks);
        // The new entries are filled while the list is in use and released right after. Their
        // order matters, since the first mark in the text takes the first entry.
        auto* entries = static_cast<vlMemRef*>(vlAppendMemory(blocks[0].nestedRefs, count, 1));
        std::copy(nested.begin(), nested.end(), entries);
        vlUnuseMemory(blocks[0].nestedRefs);
        blocks[0].flags |= vlBlockRebuild;
        // Character locations worked out before the entries existed would still give the marks the
        // width of a control character, so the cache is emptied along with marking the block
        // stale.
        vlFlushCharLocCache(d.get());
    }
    vlDisplayServices services{};
};

TEST_F(NestedMarkTest, MarksTakeTheSizeOfTheirNestedTexts) {
    // The literal is split because c, d, e and f are hexadecimal digits and would otherwise be
    // read as part of the escape before them. The marks stand at offsets 2, 5 and 8.
    const std::string text = "ab\x07" "cd\x07" "ef\x07";
    vlDocRef doc = docWith(text, 400);
    addNestedRefs(doc, 2);  // the third mark has none: an ordinary character
    {
        vlUsing<vlDoc> d(doc);
        vlUsing<vlTextBlock> blocks(d->blocks);
        vlCharLocs locs(d.get(), &blocks[0]);
        EXPECT_EQ(locs.positions()[3] - locs.positions()[2], 30);
        EXPECT_EQ(locs.positions()[6] - locs.positions()[5], 40);
        EXPECT_EQ(locs.positions()[9] - locs.positions()[8], 0) << "a control character of the face";
        EXPECT_EQ(locs.types()[2], 0xC0);
        EXPECT_EQ(locs.types()[5], 0xC0);
        EXPECT_NE(locs.types()[8], 0xC0);
    }
    std::vector<vlLineRecord> segs = segmentsOf(doc);
    int marks = 0;
    for (const vlLineRecord& s : segs) {
        EXPECT_EQ(s.rect.bottom - s.rect.top, 33) << "the line holds the nested texts' ascent and descent";
        if (s.justify == 0x2000) {
            ++marks;
            EXPECT_EQ(s.rect.right - s.rect.left, marks == 1 ? 30 : 40);
            EXPECT_EQ(s.baseline, 8);
        }
    }
    EXPECT_EQ(marks, 2);
    {
        vlUsing<vlDoc> d(doc);
        vlUsing<vlTextBlock> blocks(d->blocks);
        // Segment 0 is "ab" and segment 1 the first mark. The returned memory belongs to the
        // caller, which releases and then disposes of it; entry 1 is the right edge of the mark's
        // single character.
        vlMemRef p = vlGetSegmentCharPositions(d.get(), &blocks[0], 1, 1, 0);
        EXPECT_EQ(static_cast<int32_t*>(vlUseMemory(p))[1], 30) << "a mark is drawn as wide as its nested text";
        vlUnuseMemory(p);
        vlDisposeMemory(p);
    }
}

TEST_F(NestedMarkTest, GridTextIsBuiltASecondTimeWhenItAsks) {
    vlDocRef doc = docWith("ab cd", 400);
    layout(doc);
    EXPECT_EQ(g_secondBuildAsks, 0) << "only a current nested text asks";
    // The number of lines judged in one plain build serves as the unit. The build below runs
    // twice, so the total becomes 1 + 2 = 3 times this number.
    const int linesOfOneBuild = g_linesJudged;
    ASSERT_GT(linesOfOneBuild, 0);
    vlUsing<vlDoc> d(doc);
    // A nested text current without being entered: the main text is built
    // as if it were the nested text's.
    vlMemRef stand = vlNewSubref(d.get(), nullptr);
    d->currentSubref = stand;
    {
        vlUsing<vlTextBlock> blocks(d->blocks);
        blocks[0].flags |= vlBlockRebuild;
        vlRebuildLines(d.get(), &blocks[0], nullptr, 1);
        EXPECT_TRUE(blocks[0].flags & vlBlockBuilt);
    }
    // The document must let go of the nested text before it is disposed of, or it would keep a
    // reference to freed memory.
    d->currentSubref = nullptr;
    vlDisposeSubref(&mem, stand);
    EXPECT_EQ(g_secondBuildAsks, 1) << "the second build is not asked again";
    EXPECT_EQ(g_linesJudged, 3 * linesOfOneBuild) << "built twice";
}

// At most six characters a line.
int32_t sixPerLine(vlDoc*, vlLineBuildState* s, const uint8_t*, vlLineRecord*, int32_t start, int32_t count) {
    // Returns what is left of the line's six characters for this segment. A segment that starts 4
    // characters into its line gets at most 2, so the limit holds for the line and not for each
    // segment.
    return std::min(count, s->lineStart + 6 - start);
}

TEST_F(LineLayoutTest, SegmentLimitHookEndsLinesEarlier) {
    const std::string text = "abcdefghij klm nopqrstu\rvw";
    vlDocRef doc = docWith(text, 400);
    {
        vlUsing<vlDoc> d(doc);
        vlSetHook<vlGhSegmentLimit>(d.get(), sixPerLine);
        vlUsing<vlTextBlock> blocks(d->blocks);
        // The hook only acts while lines are built, so the block is marked stale for the next
        // layout to use it.
        blocks[0].flags |= vlBlockRebuild;
    }
    std::vector<Line> lines = linesOf(doc);
    std::vector<int32_t> lengths;
    for (const Line& l : lines) lengths.push_back(l.length);
    // Six at a time cuts through the words, although the column is wide enough for all of them.
    // The paragraph end at offset 23 is the sixth character of the fourth line.
    EXPECT_EQ(lengths, (std::vector<int32_t>{6, 6, 6, 6, 2})) << "the paragraph end ends its line";
}

std::vector<std::pair<int32_t, int32_t>> rangesIn(vlDocRef doc, const vlRect& r, vlMemGlobals* mem) {
    vlShape shape = vlNewShape(mem, &r);
    vlMemRef pairs = vlNewMemory(mem, sizeof(vlSelectPair), 0, 4, 0);
    vlTextRangesInShape(doc, shape, pairs);
    std::vector<std::pair<int32_t, int32_t>> out;
    {
        vlUsing<vlSelectPair> p(pairs);
        // The pairs are copied out in an inner scope, so that the memory is no longer in use when
        // it is disposed of.
        for (int32_t i = 0; i < p.count(); ++i) out.emplace_back(p[i].begin, p[i].end);
    }
    vlDisposeMemory(pairs);
    vlDisposeShape(shape);
    return out;
}

// Offsets by tens of units, to tell that the hook was asked.
void offsetByTens(vlDoc*, const vlPoint* point, int16_t, vlSelectPoint* out) { out->offset = point->h / 10; }

TEST_F(LineLayoutTest, TextRangesInAShape) {
    // "abcd " "efgh " "ijkl": letters 10 wide (i 4), blanks 5.
    vlDocRef doc = docWith("abcd efgh ijkl", 50);
    using Pairs = std::vector<std::pair<int32_t, int32_t>>;
    // Through the document's point-to-offset hook, and without one.
    for (bool withHook : {true, false}) {
        // The pass with the original hook has to come first, as the second pass removes the hook
        // and nothing puts the original back.
        if (!withHook) {
            vlUsing<vlDoc> d(doc);
            vlSetHook<vlGhPointToOffset>(d.get(), nullptr);
        }
        // Between 0 and 20 lie the middles of a (5) and b (15), but not of c (25). In the last
        // line the narrow i shifts the rest: its middles are 2, 9 and 19, so three characters
        // count.
        EXPECT_EQ(rangesIn(doc, {0, 0, 100, 20}, &mem), (Pairs{{0, 2}, {5, 7}, {10, 13}}))
            << "the characters whose middles lie in the shape, line by line";
        EXPECT_EQ(rangesIn(doc, {0, 0, 100, 100}, &mem), (Pairs{{0, 14}})) << "whole lines join";
        // The second line has its middles at 5, 15, 25 and 35. The one at 15 sits on the left edge
        // and is left out, and the one at 35 sits on the right edge and is taken, which gives g
        // and h.
        EXPECT_EQ(rangesIn(doc, {16, 15, 32, 35}, &mem), (Pairs{{7, 9}})) << "a middle on the edge counts after";
        EXPECT_TRUE(rangesIn(doc, {0, 0, 0, 0}, &mem).empty()) << "an empty shape holds nothing";
        EXPECT_TRUE(rangesIn(doc, {200, 0, 300, 50}, &mem).empty()) << "below the text";
    }
    {
        vlUsing<vlDoc> d(doc);
        vlSetHook<vlGhPointToOffset>(d.get(), offsetByTens);
    }
    // The hook turns the edges 15 and 35 into offsets 1 and 3 by dividing by ten. These cannot
    // come from the real text, so they prove that the hook was asked.
    EXPECT_EQ(rangesIn(doc, {16, 15, 32, 35}, &mem), (Pairs{{1, 3}})) << "points go through the document's hook";
}

// Changes only the left inset, so the left edge moves from 10 + 7 = 17 to 10 + 20 = 30.
void widerLeftInset(vlDoc*, int32_t, vlRect* insets) { insets->left = 20; }

TEST_F(LineLayoutTest, ServicesOfTheCore) {
    vlDocRef doc = docWith("abcd efgh\rijkl", 200);
    {
        vlUsing<vlDoc> d(doc);
        vlRect column{0, 10, 500, 210};
        vlSetShapeRect(d->page, &column);
        d->info.pageFlags |= vlPageInsets;
        // In the order top, left, bottom, right this sets 7 at the left and 9 at the right. The
        // column from 10 to 210 thus becomes 17 to 201, and the paragraph's indent of 12 is
        // reported apart from these edges.
        d->info.pageInsets = vlRect{0, 7, 0, 9};
    }
    // Indents come with the edges the paragraph is laid out between: its
    // page-area part less the page insets.
    changePar(doc, 0, 1, [](vlParInfo* v, vlParInfo* m) {
        v->leftIndent = 12;
        m->leftIndent = -1;
    });
    vlSelectPair first{0, 0};
    vlIndents indents{}, mask{};
    int32_t left = 0, right = 0;
    vlGetIndents(doc, &first, &indents, &mask, &left, &right);
    EXPECT_EQ(indents.left, 12);
    EXPECT_EQ(left, 17);
    EXPECT_EQ(right, 201);
    {
        vlUsing<vlDoc> d(doc);
        vlSetHook<vlGhPageInset>(d.get(), widerLeftInset);
    }
    vlGetIndents(doc, &first, &indents, &mask, &left, &right);
    EXPECT_EQ(left, 30) << "the page-inset hook adjusts the insets";

    // Laying out the first block, and finding a block with its lines rebuilt.
    vlDocRef other = docWith("abcd efgh", 200);
    vlUsing<vlDoc> d(other);
    // Tells whether the first block has finished lines: the built flag must be set and the rebuild
    // flag clear, since a block marked stale can still carry the built flag. The block list is
    // released again before it returns.
    auto built = [&] {
        vlUsing<vlTextBlock> blocks(d->blocks);
        return (blocks[0].flags & (vlBlockBuilt | vlBlockRebuild)) == vlBlockBuilt;
    };
    ASSERT_FALSE(built());
    g.display->layoutFirstBlock(d.get());
    EXPECT_TRUE(built());
    {
        vlUsing<vlTextBlock> blocks(d->blocks);
        blocks[0].flags |= vlBlockRebuild;
    }
    vlFindTextBlock(d.get(), 3, nullptr, {.load = true});
    // Finding a block leaves the block list in use, so each call is followed by a release.
    vlUnuseMemory(d->blocks);
    EXPECT_FALSE(built()) << "without the rebuild flag the lines wait";
    vlFindTextBlock(d.get(), 3, nullptr, {.rebuild = true, .load = true});
    vlUnuseMemory(d->blocks);
    EXPECT_TRUE(built());
}

TEST_F(LineLayoutTest, ABuildThatFailsLeavesNoHalfBuiltLines) {
    std::string text;
    for (int w = 0; w < 300; ++w) text += w % 9 == 8 ? "abc\r" : "abcd ";
    vlDocRef doc = docWith(text, 150);
    std::vector<Line> whole = linesOf(doc);
    vlUsing<vlDoc> d(doc);
    // Purging that frees too little makes a refused allocation an error.
    mem.purgeHook = [](vlMemGlobals*, vlMemRef, int64_t) -> int64_t { return 10; };
    bool failedOnce = false;
    int failures = 0;
    // Each round lets a later allocation fail, first the first, then the second, and so on. The
    // loop ends when a build needs fewer than n allocations and succeeds.
    for (int n = 1; n < 400; ++n) {
        {
            // From a short line list, so that the build grows it as it goes.
            vlUsing<vlTextBlock> blocks(d->blocks);
            blocks[0].flags |= vlBlockRebuildFully;
            // A list of two records without spare room has to grow during the build, which gives
            // more places where an allocation can fail. The count of 2 is also what a failed build
            // must leave behind.
            vlSetMemoryCount(blocks[0].lines, 2);
            vlCompactMemory(blocks[0].lines);
        }
        // With cached locations the build would skip some allocations, and the rounds would not
        // cover them.
        vlFlushCharLocCache(d.get());
        qwsys::memFaults::failNthAlloc(n);
        uint16_t code = vlCatchErrors(&mem, [&] { vlLayoutAll(d.get()); });
        // The failures are switched off right after the build, so that the checks and the
        // preparation of the next round can allocate.
        qwsys::memFaults::reset();
        vlDisposeMemory(vlNewMemory(&mem, 1, 1, 0, 0));  // makes the reserve again
        for (const vlCharLocSlot& c : g.charLocs) EXPECT_EQ(c.useCount, 0) << "allocation " << n;
        // No error means that the n-th allocation was never reached, so each allocation before it
        // has had its turn at failing.
        if (code == 0) break;
        failedOnce = true;
        vlUsing<vlTextBlock> blocks(d->blocks);
        EXPECT_EQ(blocks[0].flags & (vlBlockRebuild | vlBlockBuilt), vlBlockRebuild) << "built again next time";
        EXPECT_FALSE(blocks[0].textFlags & vlTextBuilding);
        EXPECT_EQ(vlGetMemoryCount(blocks[0].lines), 2) << "no half-built lines, allocation " << n;
        EXPECT_EQ(vlGetMemoryUseCount(blocks[0].lines), 0) << "no use left behind";
        ++failures;
    }
    // The normal purging is put back before the last layout, which must give the same lines as
    // before the failures.
    mem.purgeHook = vlDefaultPurgeProc;
    EXPECT_TRUE(failedOnce);
    EXPECT_GT(failures, 3) << "the build allocates as it goes";
    EXPECT_EQ(linesOf(doc), whole);
}

int g_linesBuilt = 0;
// The hook is called with several verbs, and the counter goes up only for verb 1.
void countLines(vlDoc*, vlLineBuildState*, int16_t verb) { g_linesBuilt += verb == 1; }

TEST_F(LineLayoutTest, BlocksBelowAnEditAreMovedNotRebuilt) {
    std::string text;
    for (int p = 0; p < 400; ++p) text += "abcd efgh ijkl mnop qrst uvwx yz\r";
    for (bool paged : {false, true}) {
        auto make = [&](const std::string& t) {
            vlDocRef doc = docWith(t, 150);
            if (paged) {
                setColumn(doc, 150, 100);
                vlUsing<vlDoc> d(doc);
                d->info.pageFlags = vlPageRepeatDown | vlPageNoForce40;
            }
            return doc;
        };
        vlDocRef doc = make(text);
        layout(doc);
        {
            vlUsing<vlDoc> d(doc);
            ASSERT_GE(vlGetMemoryCount(d->blocks), 3);
            // The counting hook is set after the first layout, and on this document only, so
            // neither that layout nor the fresh document is counted.
            vlSetHook<vlGhLineState>(d.get(), countLines);
        }
        g_linesBuilt = 0;
        // Offset 40 lies in the second paragraph, which starts at 33, and splits its second word.
        // The text has about 1200 lines at this width, so fewer than ten built lines means that
        // the rest were only moved.
        insertRaw(doc, 40, "\r");
        std::vector<Line> moved = linesOf(doc);
        EXPECT_LT(g_linesBuilt, 10) << "only the edited lines are built again, paged " << paged;
        vlDocRef fresh = make(text.substr(0, 40) + "\r" + text.substr(40));
        EXPECT_EQ(moved, linesOf(fresh)) << "paged " << paged;
        dispose(fresh);
        dispose(doc);
    }
}

TEST_F(LineLayoutTest, EmptyLineOfARightToLeftParagraphStandsAtTheRight) {
    for (int16_t direction : {1, -1}) {
        vlDocRef doc = docWith("", 200);
        vlParInfo values, mask;
        vlFillParInfo(&values, 0);
        vlFillParInfo(&mask, 0);
        values.direction = direction;
        // Only the direction is marked in the mask, so the zeros in the other values are not
        // applied to the paragraph.
        mask.direction = -1;
        vlSelectPair all{0, 0};
        vlSetParInfo(doc, &all, &values, &mask, vlDrawNone);
        std::vector<vlLineRecord> segs = segmentsOf(doc);
        ASSERT_EQ(segs.size(), 1u);
        // With no characters the line is only a position. It is the left edge, 0, for direction 1,
        // and the column's right edge, 200, for direction -1.
        EXPECT_EQ(segs[0].rect.left, direction < 0 ? 200 : 0);
        EXPECT_EQ(segs[0].rect.right, segs[0].rect.left) << "an empty line has no width";
        dispose(doc);
    }
}

TEST_F(LineLayoutTest, EmptyLineIsPlacedBesideAnExclusion) {
    struct Case {
        int16_t alignment;
        vlRect exclusion;
        int32_t x;  // where the empty line lands
    } cases[] = {
        {0, {0, 0, 30, 40}, 40},      // right of an exclusion at the left
        {2, {0, 160, 30, 200}, 160},  // left of one at the right, for a line aligned right
        {0, {0, 0, 30, 200}, 0},      // below one across the column
    };
    for (const Case& c : cases) {
        vlDocRef doc = docWith("", 200);
        vlParInfo values, mask;
        vlFillParInfo(&values, 0);
        vlFillParInfo(&mask, 0);
        values.alignment = c.alignment;
        mask.alignment = -1;
        vlSelectPair all{0, 0};
        vlSetParInfo(doc, &all, &values, &mask, vlDrawNone);
        setExclusion(doc, c.exclusion);
        std::vector<vlLineRecord> segs = segmentsOf(doc);
        ASSERT_EQ(segs.size(), 1u);
        EXPECT_EQ(segs[0].rect.left, c.x) << "alignment " << c.alignment;
        // Only the exclusion as wide as the column leaves no place beside it, so there the line
        // moves down to its bottom at 30. In the other cases it stays at the top.
        EXPECT_EQ(segs[0].rect.top, c.exclusion.right - c.exclusion.left == 200 ? 30 : 0);
        dispose(doc);
    }
}

TEST_F(LineLayoutTest, EmptyLinesStayOnTheirPage) {
    // An empty paragraph and the empty last line fit where they are.
    vlDocRef doc = docWith("abc\r\rdef\r", 200);
    setColumn(doc, 200, 100);
    {
        vlUsing<vlDoc> d(doc);
        d->info.pageFlags = vlPageRepeatDown | vlPageNoForce40;
    }
    // The four lines need 64 of the page's 100, so nothing justifies a move to the next page. A
    // line without characters still needs its height.
    std::vector<Line> lines = linesOf(doc);
    ASSERT_EQ(lines.size(), 4u);
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].page, 0) << i;
        EXPECT_EQ(lines[i].top, int32_t(i) * 16) << i;
    }
}

TEST_F(LineLayoutTest, LazyLayoutEstimatesTheBlocksNotAskedFor) {
    std::string text;
    for (int p = 0; p < 60; ++p) text += std::string(300, char('a' + p % 26)) + "\r";
    vlDocRef doc = docWith(text, 200);
    vlUsing<vlDoc> d(doc);
    d->attributes |= vlAttrPageLayout;
    int32_t n = vlGetMemoryCount(d->blocks);
    ASSERT_GE(n, 3);
    int32_t height;
    {
        vlUsing<vlStyleInfo> styles(d->styles);
        // The estimate takes one line of the first style for each paragraph. The real paragraphs
        // have 300 letters and mostly need 15 lines at width 200, so an estimated height cannot be
        // confused with a built one.
        height = styles[0].ascent + styles[0].descent + styles[0].leading;
    }
    {
        vlUsing<vlTextBlock> blocks(d->blocks);
        for (int32_t i = 0; i < n; ++i) blocks[i].flags |= vlBlockEstimate | vlBlockRebuild;
        // The last block is asked for, with 0 as the build option, so the blocks before it must
        // get their estimates too: the top of each depends on the bottom of the one above.
        vlRebuildLines(d.get(), &blocks[n - 1], nullptr, 0);
        for (int32_t i = 0; i < n; ++i) {
            EXPECT_FALSE(blocks[i].flags & vlBlockBuilt) << "without the build option every block is estimated";
            EXPECT_EQ(blocks[i].bounds.bottom - blocks[i].bounds.top, blocks[i].parCount * height) << i;
            if (i > 0) {
                // The estimated blocks must join without gap, as a block's position is found from
                // the heights before it.
                EXPECT_EQ(blocks[i].bounds.top, blocks[i - 1].bounds.bottom);
            }
            EXPECT_EQ(blocks[i].parCount, vlCountCharInBlock(&blocks[i], '\r')) << "paragraphs counted from the text";
        }
        vlRebuildLines(d.get(), &blocks[1], nullptr, 1);
        EXPECT_TRUE(blocks[1].flags & vlBlockBuilt) << "the block asked for is built";
        EXPECT_FALSE(blocks[0].flags & vlBlockBuilt) << "the one before it keeps its estimate";
    }
}

TEST_F(LineLayoutTest, RebuildLinesBeforeAnOffset) {
    std::string text;
    for (int p = 0; p < 60; ++p) text += std::string(300, char('a' + p % 26)) + "\r";
    vlDocRef doc = docWith(text, 200);
    layout(doc);
    vlUsing<vlDoc> d(doc);
    int32_t n = vlGetMemoryCount(d->blocks);
    ASSERT_GE(n, 4);
    // Both helpers read through a use of their own, so that the block list is not held while the
    // calls below rebuild it.
    auto flags = [&](int32_t i) {
        vlUsing<vlTextBlock> blocks(d->blocks);
        return blocks[i].flags;
    };
    auto begin = [&](int32_t i) {
        vlUsing<vlTextBlock> blocks(d->blocks);
        return blocks[i].begin;
    };
    {
        vlUsing<vlTextBlock> blocks(d->blocks);
        blocks[0].flags |= vlBlockRebuild;
        blocks[1].flags |= vlBlockRebuild;
        // The last block gets a different mark, to show that a call for an earlier offset leaves
        // later blocks alone.
        blocks[n - 1].flags |= vlBlockNeedsMove;
    }
    vlRebuildLinesBefore(doc, begin(2) + 1, false);
    EXPECT_FALSE(flags(0) & vlBlockRebuild);
    EXPECT_FALSE(flags(1) & vlBlockRebuild) << "the nearest stale block before the offset, and those before it";
    EXPECT_TRUE(flags(n - 1) & vlBlockNeedsMove) << "blocks after the offset wait";
    vlRebuildLinesBefore(doc, begin(2), true);
    EXPECT_TRUE(flags(n - 1) & vlBlockNeedsMove);
    // The offset at the end of the text finally reaches the last block, and its pending move is
    // carried out.
    vlRebuildLinesBefore(doc, d->textSize, true);
    EXPECT_FALSE(flags(n - 1) & (vlBlockNeedsMove | vlBlockRebuild));
}

TEST_F(LineLayoutTest, TypingInALongParagraphReportsTheLinesItChanged) {
    std::string text;
    for (int w = 0; w < 200; ++w) text += "abc ";
    text += "\rtail\r";
    vlDocRef doc = docWith(text, 150);
    std::vector<Line> before = linesOf(doc);
    ASSERT_GT(before.size(), 20u);
    const int32_t at = before[10].offset + 2;
    insertRaw(doc, at, "x");
    vlLineChange change{};
    {
        vlUsing<vlDoc> d(doc);
        vlUsing<vlTextBlock> blocks(d->blocks);
        vlRebuildLines(d.get(), &blocks[0], &change, 1);
    }
    std::vector<Line> after = linesOf(doc);
    EXPECT_LE(change.begin, at);
    EXPECT_GE(change.begin, before[9].offset) << "from the line before the change at the earliest";
    EXPECT_GT(change.end, at);
    EXPECT_LT(change.end, int32_t(text.size())) << "the rebuild stopped where the lines fell back in step";
    int32_t inRange = 0;
    for (const Line& l : after) {
        if (l.offset >= change.begin && l.offset < change.end) ++inRange;
    }
    // The reported number of lines must agree with the lines of the new layout that start inside
    // the reported range.
    EXPECT_EQ(change.lines, inRange);
    EXPECT_GT(change.segments, 0);
    // Lines outside the reported range are the old ones (moved by the insertion after it).
    for (const Line& o : before) {
        // The range is given in offsets of the new text. Behind the insertion these are one higher
        // than in the old text, so its end is lowered by 1 before it is compared with an old line.
        if (o.offset + o.length > change.begin && o.offset < change.end - 1) continue;
        Line moved = o;
        if (o.offset >= change.end - 1) moved.offset += 1;
        // The whole entry is compared, with its position, flags and page, so a line outside the
        // range may not have moved vertically either.
        EXPECT_NE(std::find(after.begin(), after.end(), moved), after.end()) << "old line " << o;
    }
}

}  // namespace
