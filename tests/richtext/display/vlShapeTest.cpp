/*
 * Checks the rectangle-list shapes that layout uses for pages, exclusions and clipping, and the
 * questions asked of them. A shape is a list of rectangles whose record 0 is the bounds and whose
 * later records are the parts. shapeOf builds one by adding rectangles in turn, recordsOf copies
 * the list out for comparison, and covers asks whether a part holds a point. The document tests
 * put shapes of their own into a document in place of its page or exclusion area. Rectangles are
 * written top, left, bottom, right throughout.
 */
#include "richtext/display/vlShape.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "richtext/core/vlGeometry.h"
#include "vlEngineFixture.h"

namespace {

class ShapeTest : public EngineTest {
protected:
    // The copy includes the bounds, so parts start at index 1 and a shape with one part gives two
    // records.
    std::vector<vlRect> recordsOf(vlShape s) {
        vlUsing<vlRect> r(s);
        return std::vector<vlRect>(r.get(), r.get() + r.count());
    }
    // Adding can join a rectangle to a part that is already there, so the shape may have fewer
    // parts than were passed. The caller disposes of the shape or hands it to a document.
    vlShape shapeOf(const std::vector<vlRect>& parts) {
        vlShape s = vlNewShape(&mem, nullptr);
        for (const vlRect& r : parts) vlAddRectToShape(s, &r);
        return s;
    }
    static bool same(const vlRect& a, const vlRect& b) {
        return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
    }
    // Starts at 1, because the bounds in record 0 can cover points that lie in no part.
    static bool covers(const std::vector<vlRect>& rs, int v, int h) {
        for (size_t i = 1; i < rs.size(); ++i)
            if (vlPtInRect({v, h}, &rs[i])) return true;
        return false;
    }
};

TEST_F(ShapeTest, EmptyShapesAndAddingRectangles) {
    vlShape s = vlNewShape(&mem, nullptr);
    std::vector<vlRect> r = recordsOf(s);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_TRUE(same(r[0], {0, 0, 0, 0}));
    EXPECT_TRUE(same(r[1], {0, 0, 0, 0}));
    EXPECT_TRUE(vlIsEmptyShape(s));

    vlRect a{0, 0, 10, 20};
    vlAddRectToShape(s, &a);
    r = recordsOf(s);
    ASSERT_EQ(r.size(), 2u) << "an empty shape becomes the rectangle";
    EXPECT_TRUE(same(r[1], a));
    vlRect empty{5, 5, 5, 50};
    vlAddRectToShape(s, &empty);
    EXPECT_EQ(recordsOf(s).size(), 2u) << "an empty rectangle changes nothing";

    // The top of this one is the bottom of the first, 10, and both run from 0 to 20, so the two
    // make a single part of height 30.
    vlRect below{10, 0, 30, 20};
    vlAddRectToShape(s, &below);
    r = recordsOf(s);
    ASSERT_EQ(r.size(), 2u) << "adjacent below with the same width extends the part";
    EXPECT_TRUE(same(r[1], {0, 0, 30, 20}));
    EXPECT_TRUE(same(r[0], {0, 0, 30, 20}));

    // It touches no part, so it becomes a second one, and the bounds grow to the right from 20 to
    // 50.
    vlRect aside{0, 40, 5, 50};
    vlAddRectToShape(s, &aside);
    r = recordsOf(s);
    ASSERT_EQ(r.size(), 3u);
    EXPECT_TRUE(same(r[0], {0, 0, 30, 50}));

    vlShape copy = vlNewShape(&mem, nullptr);
    vlCopyMemory(s, copy);
    EXPECT_TRUE(vlEqualShapes(s, copy));
    vlSetShapeRect(copy, &a);
    EXPECT_FALSE(vlEqualShapes(s, copy));
    vlDisposeShape(copy);
    vlDisposeShape(s);
}

// vlCutRect takes its first rectangle out of the second: -1 means nothing is left, 0 that the two
// do not meet, and a positive result is the number of pieces.
TEST_F(ShapeTest, CuttingRectangles) {
    vlRect pieces[4];
    vlRect r{0, 0, 30, 30};
    vlRect inside{10, 10, 20, 20};
    EXPECT_EQ(vlCutRect(&r, &inside, pieces), -1);
    vlRect away{40, 40, 50, 50};
    EXPECT_EQ(vlCutRect(&away, &r, pieces), 0);
    ASSERT_EQ(vlCutRect(&inside, &r, pieces), 4);
    // The pieces above and below take the full width, and those at the sides only the height of
    // the cut, 10 to 20, so no two of them overlap.
    EXPECT_TRUE(same(pieces[0], {0, 0, 10, 30}));
    EXPECT_TRUE(same(pieces[1], {10, 0, 20, 10}));
    EXPECT_TRUE(same(pieces[2], {10, 20, 20, 30}));
    EXPECT_TRUE(same(pieces[3], {20, 0, 30, 30}));
    // This one sticks out above and on both sides, so only the piece below 15 remains.
    vlRect topHalf{-5, -5, 15, 35};
    ASSERT_EQ(vlCutRect(&topHalf, &r, pieces), 1);
    EXPECT_TRUE(same(pieces[0], {15, 0, 30, 30}));
}

TEST_F(ShapeTest, Differences) {
    vlShape b = shapeOf({{0, 0, 30, 30}});
    // The same shape takes each result in turn, so vlDiffShape has to replace what an earlier call
    // left there. The difference is the second argument without the first.
    vlShape out = vlNewShape(&mem, nullptr);

    vlShape big = shapeOf({{-10, -10, 40, 40}});
    vlDiffShape(big, b, out);
    std::vector<vlRect> r = recordsOf(out);
    ASSERT_EQ(r.size(), 2u) << "A holds B: the canonical empty shape";
    EXPECT_TRUE(same(r[0], {0, 0, 0, 0}));
    EXPECT_TRUE(same(r[1], {0, 0, 0, 0}));

    vlShape away = shapeOf({{100, 100, 110, 110}});
    vlDiffShape(away, b, out);
    EXPECT_TRUE(vlEqualShapes(out, b)) << "B unchanged";

    vlShape middle = shapeOf({{10, 10, 20, 20}});
    vlDiffShape(middle, b, out);
    r = recordsOf(out);
    ASSERT_EQ(r.size(), 5u) << "above, left, right, below";
    EXPECT_TRUE(same(r[1], {0, 0, 10, 30}));
    EXPECT_TRUE(same(r[2], {10, 0, 20, 10}));
    EXPECT_TRUE(same(r[3], {10, 20, 20, 30}));
    EXPECT_TRUE(same(r[4], {20, 0, 30, 30}));
    for (size_t i = 2; i < r.size(); ++i) EXPECT_LE(r[i - 1].top, r[i].top);

    for (vlShape s : {b, out, big, away, middle}) vlDisposeShape(s);
}

TEST_F(ShapeTest, DifferenceCoversExactlyBMinusA) {
    // A fixed seed makes a failing round repeatable.
    std::mt19937 rng(99);
    auto randomRect = [&] {
        // Tops and lefts are 0 to 19 and sizes 1 to 10, so no rectangle is empty and no edge lies
        // past 29. The grid from -1 to 31 below therefore reaches beyond them on each side.
        int t = int(rng() % 20), l = int(rng() % 20);
        return vlRect{t, l, t + 1 + int(rng() % 10), l + 1 + int(rng() % 10)};
    };
    for (int round = 0; round < 200; ++round) {
        std::vector<vlRect> as, bs;
        for (int i = 0, n = 1 + int(rng() % 3); i < n; ++i) as.push_back(randomRect());
        for (int i = 0, n = 1 + int(rng() % 3); i < n; ++i) bs.push_back(randomRect());
        vlShape a = shapeOf(as), b = shapeOf(bs), out = vlNewShape(&mem, nullptr);
        vlDiffShape(a, b, out);
        std::vector<vlRect> ra = recordsOf(a), rb = recordsOf(b), ro = recordsOf(out);
        for (int v = -1; v < 32; ++v)
            for (int h = -1; h < 32; ++h)
                ASSERT_EQ(covers(ro, v, h), covers(rb, v, h) && !covers(ra, v, h))
                    << "round " << round << " at " << v << "," << h;
        vlDisposeShape(a);
        vlDisposeShape(b);
        vlDisposeShape(out);
    }
}

TEST_F(ShapeTest, MeetingAndLayoutFlags) {
    vlShape s = shapeOf({{0, 0, 100, 50}, {0, 60, 100, 110}});
    // From 55 to 58 the probe lies in the gap between the parts, 50 to 60. Moved by 10 it falls
    // into the second part, and out receives the moved rectangle.
    vlRect probe{10, 55, 20, 58}, out{};
    EXPECT_FALSE(vlRectMeetsShape(s, &probe, nullptr, &out));
    vlPoint offset{0, 10};
    EXPECT_TRUE(vlRectMeetsShape(s, &probe, &offset, &out));
    EXPECT_TRUE(same(out, {10, 65, 20, 68}));
    // The part number counts records, so the second part is 2, not 1.
    vlRect second{0, 70, 5, 75};
    EXPECT_EQ(vlFindShapePart(s, &second, nullptr), 2);
    EXPECT_EQ(vlGetShapeLayoutFlags(s), 1u | 4u) << "two columns side by side";
    vlShape stacked = shapeOf({{0, 0, 50, 100}, {50, 0, 80, 60}});
    EXPECT_EQ(vlGetShapeLayoutFlags(stacked), 1u | 2u | 0x10u);
    vlShape single = shapeOf({{0, 0, 5, 5}});
    EXPECT_EQ(vlGetShapeLayoutFlags(single), 0u);
    vlDisposeShape(s);
    vlDisposeShape(stacked);
    vlDisposeShape(single);
}

TEST_F(ShapeTest, PageAreas) {
    vlDocRef ref = newDoc();
    vlUsing<vlDoc> doc(ref);
    // The shape the document came with is disposed of before its place is taken; the new one then
    // belongs to the document.
    vlDisposeShape(doc->page);
    doc->page = shapeOf({{0, 0, 100, 50}, {0, 60, 100, 110}, {0, 120, 100, 170}});
    doc->info.pageFlags |= vlPageRepeatDown;
    doc->info.repeatGap = vlPoint{20, 0};
    vlPoint offset;
    // With three parts, page 7 is part 7 % 3 = 1 in repeat 7 / 3 = 2, and each repeat lies 100 +
    // 20 further down, which gives 240.
    EXPECT_EQ(vlPageRectIndex(doc.get(), 7, &offset), 1);
    EXPECT_EQ(offset.v, 2 * (100 + 20));
    EXPECT_EQ(offset.h, 0);
    EXPECT_EQ(vlPageRectIndex(doc.get(), 2, &offset), 2);
    EXPECT_EQ(offset.v, 0);

    uint16_t page = 0;
    // The same sum backward: 250 lies in the repeat that starts at 240, and 70 across is in part
    // 1, so the page is 2 * 3 + 1 = 7.
    vlRect onPageSeven{250, 70, 260, 80};
    EXPECT_EQ(vlPageOfRect(doc.get(), &onPageSeven, &page, &offset), 1);
    EXPECT_EQ(page, 7);
    EXPECT_EQ(offset.v, 240);

    doc->info.pageFlags &= ~uint32_t(vlPageRepeatDown);
    EXPECT_EQ(vlPageRectIndex(doc.get(), 7, &offset), 7);
    vlRect inSecond{10, 70, 20, 80};
    EXPECT_EQ(vlPageOfRect(doc.get(), &inSecond, &page, &offset), 1);

    // A page area without parts counts as one part and divides by nothing.
    vlSetMemoryCount(doc->page, 1);
    doc->info.pageFlags |= vlPageRepeatDown;
    EXPECT_EQ(vlPageRectIndex(doc.get(), 5, &offset), 0);
    EXPECT_EQ(vlPageOfRect(doc.get(), &inSecond, &page, &offset), 0);
    EXPECT_TRUE(vlIsEmptyShape(doc->page));
}

TEST_F(ShapeTest, FittingIntoStackedParts) {
    vlShape s = shapeOf({{0, 0, 20, 100}, {20, 10, 50, 90}, {60, 0, 100, 100}});
    // The right edge is 0 on the way in; the call fills in the width that is free over the whole
    // height. From 10 to 40 the line needs the first part, 0 to 100 wide, and the second, 10 to
    // 90, so 10 to 90 remains.
    vlRect line{10, 0, 40, 0};  // 30 high from 10
    int32_t part = 0;
    EXPECT_TRUE(vlFitRectInShape(s, &line, 16, &part, {0, 0}));
    EXPECT_EQ(part, 1);
    EXPECT_EQ(line.left, 10) << "narrowed to both parts";
    EXPECT_EQ(line.right, 90);
    // The second part ends at 50 and the third starts at 60. Over that gap the line cannot go on,
    // so the part reached stays 1.
    vlRect tall{10, 0, 100, 0};
    part = 0;
    EXPECT_FALSE(vlFitRectInShape(s, &tall, 16, &part, {0, 0})) << "the third part does not continue the second";
    EXPECT_EQ(part, 1);
    vlDisposeShape(s);
}

TEST_F(ShapeTest, ExclusionSpans) {
    vlDocRef ref = newDoc();
    vlUsing<vlDoc> doc(ref);
    vlDisposeShape(doc->exclusion);
    doc->exclusion = shapeOf({{0, 100, 50, 120}, {0, 125, 40, 140}, {0, 300, 30, 320}});
    vlMemRef spans = vlNewMemory(&mem, sizeof(vlRect), 0, 4, 0);
    vlRect line{10, 0, 20, 500};
    int32_t nearest = 0;
    // The gap from 120 to 125 is narrower than 16, so the first two exclusions give the span 100
    // to 140. Of the bottoms 50, 40 and 30 the nearest is 30. The result counts spans only, while
    // the list has one record more for the sentinel at the line's right edge plus 1.
    EXPECT_EQ(vlGetExclusionSpans(doc.get(), &line, 16, &nearest, 0, spans), 2)
        << "two exclusions closer than the minimum width make one span";
    EXPECT_EQ(nearest, 30);
    std::vector<vlRect> r = recordsOf(spans);
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0].left, 100);
    EXPECT_EQ(r[0].right, 140);
    EXPECT_EQ(r[1].left, 300);
    EXPECT_EQ(r[2].left, 501) << "the sentinel";

    // An exclusion anchored after the line's anchor offset does not narrow it.
    auto* a = static_cast<vlAnchor*>(vlAppendMemory(doc->anchors, 1, 1));
    *a = vlAnchor{50, 3};
    vlUnuseMemory(doc->anchors);
    line = vlRect{10, 0, 20, 500};
    EXPECT_EQ(vlGetExclusionSpans(doc.get(), &line, 16, &nearest, 10, spans), 1);
    EXPECT_EQ(vlGetExclusionSpans(doc.get(), &line, 16, &nearest, 50, spans), 2) << "an anchor at the offset counts";

    vlRect elsewhere{200, 0, 210, 500};
    EXPECT_EQ(vlGetExclusionSpans(doc.get(), &elsewhere, 16, &nearest, 0, spans), 0);
    vlDisposeMemory(spans);
}

TEST_F(ShapeTest, ScalingAShape) {
    vlDocRef ref = newDoc();
    vlUsing<vlDoc> doc(ref);
    vlShape s = shapeOf({{0, 0, 96, 48}, {100, 0, 196, 48}});
    // The scale is 192 to 96, so each coordinate doubles, the bounds in record 0 included.
    vlScaleShape(doc.get(), s, 192, 96);
    std::vector<vlRect> r = recordsOf(s);
    EXPECT_TRUE(same(r[1], {0, 0, 192, 96}));
    EXPECT_TRUE(same(r[2], {200, 0, 392, 96}));
    EXPECT_TRUE(same(r[0], {0, 0, 392, 96}));
    vlDisposeShape(s);
}

}  // namespace
