/*
 * Checks region handles through the free functions that create, combine, move, query and delete
 * them. The combine cases run two overlapping squares through the modes in the table and compare
 * the returned kind and the exact rectangle list. The other tests cover swapped and empty
 * rectangles, half-open edges, and handles that are used after deletion.
 */
#include <gtest/gtest.h>

#include "platform/draw/QWdrawRegion.h"

using namespace qwdraw;

namespace {

struct CombineCase {
    const char* name;
    CombineMode mode;
    int kind;
    // The comparison is by position, so the order matters: bands from top to bottom, and from left
    // to right within a band, as the middle band of Xor shows.
    std::vector<Rect> rects;
};

// a = {0,0,10,10}, b = {5,5,15,15}
const CombineCase kCombine[] = {
    {"And", CombineMode::And, kSimpleRegion, {{5, 5, 10, 10}}},
    {"Or", CombineMode::Or, kComplexRegion, {{0, 0, 10, 5}, {0, 5, 15, 10}, {5, 10, 15, 15}}},
    {"Diff", CombineMode::Diff, kComplexRegion, {{0, 0, 10, 5}, {0, 5, 5, 10}}},
    {"Xor", CombineMode::Xor, kComplexRegion, {{0, 0, 10, 5}, {0, 5, 5, 10}, {10, 5, 15, 10}, {5, 10, 15, 15}}},
    {"Copy", CombineMode::Copy, kSimpleRegion, {{0, 0, 10, 10}}},
};

class Combine : public ::testing::TestWithParam<CombineCase> {};

TEST_P(Combine, GivesTheAreaAndItsKind) {
    RegionHandle a = createRectRegion(0, 0, 10, 10);
    RegionHandle b = createRectRegion(5, 5, 15, 15);
    RegionHandle dst = createRectRegion(0, 0, 0, 0);
    EXPECT_EQ(combineRegion(dst, a, b, GetParam().mode), GetParam().kind);
    EXPECT_EQ(regionRects(dst), GetParam().rects);
    // The destination may be an operand.
    EXPECT_EQ(combineRegion(a, a, b, GetParam().mode), GetParam().kind);
    // By now a holds the result of the second call, which read a as an operand while also writing
    // to it.
    EXPECT_TRUE(equalRegions(a, dst));
    for (RegionHandle h : {a, b, dst}) EXPECT_TRUE(deleteObject(h));
}

INSTANTIATE_TEST_SUITE_P(Cases, Combine, ::testing::ValuesIn(kCombine),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Region, RectanglesAreOrderedAndEmptyOnesMakeNullRegions) {
    RegionHandle r = createRectRegion(10, 8, 2, 3);
    Rect box;
    EXPECT_EQ(regionBox(r, &box), kSimpleRegion);
    EXPECT_EQ(box, (Rect{2, 3, 10, 8}));
    EXPECT_TRUE(regionContains(r, 2, 3));
    EXPECT_FALSE(regionContains(r, 10, 3));  // the right edge is outside
    EXPECT_FALSE(regionContains(r, 2, 8));
    // Left equals right, so the rectangle is empty despite its height of 5; the call still
    // succeeds.
    EXPECT_TRUE(setRectRegion(r, Rect{4, 4, 4, 9}));
    EXPECT_EQ(regionBox(r, &box), kNullRegion);
    EXPECT_EQ(box, (Rect{}));
    EXPECT_TRUE(regionRects(r).empty());
    deleteObject(r);
}

TEST(Region, OffsetAndTouch) {
    RegionHandle r = createRectRegion(0, 0, 4, 4);
    EXPECT_EQ(offsetRegion(r, 10, -2), kSimpleRegion);
    Rect box;
    regionBox(r, &box);
    EXPECT_EQ(box, (Rect{10, -2, 14, 2}));
    // The region now ends at 14,2, so the pixel 13,1 is shared; starting at 14 misses it, and a
    // rectangle of no width touches nothing.
    EXPECT_TRUE(regionTouches(r, Rect{13, 1, 20, 20}));
    EXPECT_FALSE(regionTouches(r, Rect{14, 1, 20, 20}));
    EXPECT_FALSE(regionTouches(r, Rect{11, 0, 11, 5}));
    deleteObject(r);
}

TEST(Region, BadHandlesAreRefused) {
    RegionHandle r = createRectRegion(0, 0, 4, 4);
    deleteObject(r);
    // Distinct values show that the failing call leaves the caller's box alone.
    Rect box{1, 2, 3, 4};
    EXPECT_EQ(regionBox(r, &box), kRegionError);
    EXPECT_EQ(box, (Rect{1, 2, 3, 4}));
    EXPECT_EQ(offsetRegion(r, 1, 1), kRegionError);
    EXPECT_EQ(combineRegion(r, r, r, CombineMode::Or), kRegionError);
    EXPECT_FALSE(setRectRegion(r, Rect{0, 0, 1, 1}));
    EXPECT_FALSE(deleteObject(r));
    RegionHandle ok = createRectRegion(0, 0, 1, 1);
    // One dead operand is enough to refuse the call, even with a live destination.
    EXPECT_EQ(combineRegion(ok, ok, r, CombineMode::And), kRegionError);
    deleteObject(ok);
}

}  // namespace
