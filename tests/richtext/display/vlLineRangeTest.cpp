/*
 * Checks how a character offset or a segment index is turned into the bounds of its line. Where
 * text is needed, a test inserts it and then replaces the block's segment records by hand, so the
 * expected ranges follow from known starts and flags rather than from font measurements.
 */
#include "richtext/display/vlLineRange.h"

#include <gtest/gtest.h>

#include <vector>

#include "vlEngineFixture.h"

namespace {

class LineRangeTest : public EngineTest {
protected:
    // Gives the document's only block the hand-built segments (start, flags)
    // and marks it laid out.
    void setLines(vlDocRef ref, const std::vector<std::pair<uint16_t, uint16_t>>& segments) {
        vlUsing<vlDoc> doc(ref);
        vlUsing<vlTextBlock> blocks(doc->blocks);
        ASSERT_EQ(blocks.count(), 1);
        // The extra record carries the end marker, so four segments give five records with the
        // marker at index 4.
        vlSetMemoryCount(blocks[0].lines, int32_t(segments.size()) + 1);
        vlUsing<vlLineRecord> lines(blocks[0].lines);
        for (size_t i = 0; i < segments.size(); ++i) {
            lines[int32_t(i)] = vlLineRecord{};
            lines[int32_t(i)].start = segments[i].first;
            lines[int32_t(i)].flags = uint16_t(segments[i].second | vlLineBuilt);
        }
        lines[int32_t(segments.size())].flags = vlLineEndMarker;
        blocks[0].flags = vlBlockBuilt;
    }
};

constexpr uint16_t F = vlLineFirst, L = vlLineLast;

TEST_F(LineRangeTest, LinesOfTheRecords) {
    vlDocRef ref = newDoc();
    insert(ref, "abcdefghij");
    setLines(ref, {{0, F | L}, {4, F}, {6, L}, {8, F | L}});
    // The middle two segments share one line, giving 0-4, 4-8 and 8-10. A boundary offset such as
    // 4 belongs to the line it starts, and offsets outside the text fall to the nearest line.
    struct Case {
        int32_t offset, begin, end;
    } cases[] = {{0, 0, 4}, {3, 0, 4}, {4, 4, 8}, {7, 4, 8}, {8, 8, 10}, {10, 8, 10}, {-7, 0, 4}, {99, 8, 10}};
    for (const Case& c : cases) {
        int32_t b = -1, e = -1;
        vlFindLineBounds(ref, c.offset, &b, &e);
        EXPECT_EQ(b, c.begin) << c.offset;
        EXPECT_EQ(e, c.end) << c.offset;
    }
    vlUsing<vlDoc> doc(ref);
    vlUsing<vlTextBlock> blocks(doc->blocks);
    int32_t index = 2, b = -1, e = -1;
    EXPECT_EQ(vlGetLineRange(doc.get(), &blocks[0], &index, &b, &e), 2);
    EXPECT_EQ(index, 1) << "moved to the line's first segment";
    EXPECT_EQ(b, 4);
    EXPECT_EQ(e, 8);
    index = 3;
    EXPECT_EQ(vlGetLineRange(doc.get(), &blocks[0], &index, nullptr, &e), 1);
    EXPECT_EQ(e, 10) << "the block's last line ends at the block's end";
    index = 4;
    EXPECT_EQ(vlGetLineRange(doc.get(), &blocks[0], &index, &b, &e), 0) << "the end marker holds no line";
}

TEST_F(LineRangeTest, HiddenLastSegmentStillEndsItsLine) {
    vlDocRef ref = newDoc();
    insert(ref, "abcdef");
    // The first line has no segment flagged as last. A search for that flag alone would run on
    // into the segment at 4 and answer 6.
    setLines(ref, {{0, F}, {3, vlLineHidden}, {4, F | L}});
    int32_t b = -1, e = -1;
    vlFindLineBounds(ref, 1, &b, &e);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(e, 4) << "the next line's first segment ends it";
}

TEST_F(LineRangeTest, EmptyDocument) {
    vlDocRef ref = newDoc();
    // Starting at -1 proves that both results are written even without text.
    int32_t b = -1, e = -1;
    vlFindLineBounds(ref, 0, &b, &e);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(e, 0);
}

}  // namespace
