/*
 * Checks the arithmetic under the layout code: 16.16 fixed-point numbers, rectangles, scaling and
 * a few memory helpers. Most expected values are worked out by hand; division is also compared
 * with 64-bit arithmetic over many random pairs. Rectangles are written top, left, bottom, right
 * and points v before h, so the initialisers below must be read in that order. Several cases fix
 * the behaviour at the edges: division by zero, wrapping at 32 bits, null arguments and rectangles
 * without width.
 */
#include "richtext/core/vlGeometry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "richtext/core/vlFormatRecords.h"

namespace {

// One table row: the function to call, its two arguments and the exact result.
struct FixCase {
    const char* name;
    int32_t (*op)(int32_t, int32_t);
    int32_t a, b, expected;
};

// These two adapters give functions with other parameter lists the signature the table needs. The
// second argument of fixRound is ignored.
int32_t fixRound(int32_t x, int32_t) { return vlFixRound(x); }
int32_t fixRatio(int32_t a, int32_t b) { return vlFixRatio(int16_t(a), int16_t(b)); }

TEST(Geometry, FixedPointCases) {
    // In 16.16 form 0x10000 is 1.0 and 0x8000 is one half. Multiplying 1 by 0x8000 gives exactly
    // half of the lowest unit and rounds up to 1, while division cuts off: 65536 / 3 gives 21845.
    // Dividing by zero gives 0.
    const FixCase cases[] = {
        {"one times one", vlFixMul, 0x10000, 0x10000, 0x10000},
        {"signs", vlFixMul, -0x18000, 0x20000, -0x30000},
        {"zero left", vlFixMul, 0, 0x7FFFFFFF, 0},
        {"zero right", vlFixMul, 0x12345, 0, 0},
        {"half of three", vlFixMul, 0x8000, 0x30000, 0x18000},
        {"rounds the low product", vlFixMul, 0x1, 0x8000, 1},
        {"divide by zero", vlFixDiv, 5, 0, 0},
        {"minus one by two", vlFixDiv, -1, 2, -32768},
        {"one by two", vlFixDiv, 0x10000, 0x20000, 0x8000},
        // The 32-bit form lost the sign here; 0x8000 / -2 in 16.16 is -0x40000000.
        {"small positive by negative", vlFixDiv, 0x8000, -2, int32_t(0xC0000000)},
        {"just below one by minus two", vlFixDiv, 65535, -2, -2147450880},
        {"truncates toward zero", vlFixDiv, 1, 3, 21845},
        {"negative truncates toward zero", vlFixDiv, -1, 3, -21845},
        {"round up", fixRound, 0x18000, 0, 0x20000},
        {"round down", fixRound, 0x17FFF, 0, 0x10000},
        {"ratio", fixRatio, 72, 96, 0xC000},
        {"negative ratio", fixRatio, -1, 2, -0x8000},
        {"extreme ratio does not overflow", fixRatio, -32768, -1, int32_t(0x80000000)},
    };
    for (const FixCase& c : cases) EXPECT_EQ(c.op(c.a, c.b), c.expected) << c.name;
}

TEST(Geometry, FixDivMatchesWideArithmetic) {
    // The fixed seed gives the same pairs on every run, so a failure can be repeated.
    std::mt19937 rng(7);
    std::uniform_int_distribution<int32_t> small(-70000, 70000);
    for (int i = 0; i < 20000; ++i) {
        int32_t a = small(rng), b = small(rng);
        if (b == 0) continue;
        int64_t q = int64_t(a) * 65536 / b;
        // The wide quotient may not fit: 70000 * 65536 / 1 is 4587520000. The cast keeps its low
        // 32 bits, and vlFixDiv must agree with that too.
        EXPECT_EQ(vlFixDiv(a, b), int32_t(q)) << a << " / " << b;
    }
}

TEST(Geometry, ResolutionToPoints) {
    EXPECT_EQ(vlResolutionToPoints(0x100000, 0), 0x100000) << "resolution 0 leaves the value";
    // 96 units at 96 to the inch are one inch, which is 72 points. Both sides are in 16.16 form.
    EXPECT_EQ(vlResolutionToPoints(96 << 16, 96), 72 << 16);
    EXPECT_EQ(vlResolutionToPoints(16 << 16, 96), 12 << 16);
}

TEST(Geometry, Rectangles) {
    vlRect a{0, 0, 10, 10}, b{10, 0, 20, 10}, out{1, 2, 3, 4};
    EXPECT_FALSE(vlSectRect(&a, &b, &out)) << "touching at an edge";
    EXPECT_EQ(out.top, 1) << "out untouched";
    // A null first rectangle sets no limit, so the result is b itself.
    EXPECT_TRUE(vlSectRect(nullptr, &b, &out));
    EXPECT_EQ(out.top, 10);
    EXPECT_EQ(out.bottom, 20);
    vlRect c{5, 5, 15, 15};
    ASSERT_TRUE(vlSectRect(&a, &c, &out));
    EXPECT_EQ(out.top, 5);
    EXPECT_EQ(out.left, 5);
    EXPECT_EQ(out.bottom, 10);
    EXPECT_EQ(out.right, 10);

    // Left and right are both 50. The order of arguments matters in vlUnionRect: as the first one
    // this rectangle widens the result to 50, as the second it is skipped.
    vlRect thin{0, 50, 30, 50};  // zero width, some height
    vlRect u;
    vlUnionRect(&thin, &a, &u);
    EXPECT_EQ(u.right, 50) << "a thin first rectangle is not ignored";
    EXPECT_EQ(u.bottom, 30);
    vlUnionRect(&a, &thin, &u);
    EXPECT_EQ(u.right, 10) << "a thin second rectangle is ignored";
    vlUnionRectKeepThin(&a, &thin, &u);
    EXPECT_EQ(u.right, 50) << "kept by the thin-keeping union";
    EXPECT_EQ(u.bottom, 30);

    EXPECT_TRUE(vlIsEmptyRect(&thin));
    EXPECT_FALSE(vlIsNullRect(&thin));
    EXPECT_TRUE(vlPtInRect({0, 0}, &a));
    EXPECT_FALSE(vlPtInRect({10, 0}, &a)) << "bottom is exclusive";
    EXPECT_TRUE(vlRectInRect(&a, &a));

    vlRect moved = a;
    vlOffsetRect(&moved, 3, 0);
    EXPECT_EQ(moved.left, 3);
    EXPECT_EQ(moved.top, 0);
    // The horizontal amount comes first. Left goes from 3 to 4 and right from 13 to 12, while top
    // and bottom each move in by 2.
    vlInsetRect(&moved, 1, 2);
    EXPECT_EQ(moved.left, 4);
    EXPECT_EQ(moved.right, 12);
    EXPECT_EQ(moved.top, 2);
    EXPECT_EQ(moved.bottom, 8);

    vlWinRect w;
    // The vertical part comes first, so 100 is added to top and bottom and 200 to left and right.
    vlPoint off{100, 200};
    vlRectToWinRectAt(&a, &off, &w);
    EXPECT_EQ(w.left, 200);
    EXPECT_EQ(w.top, 100);
    EXPECT_EQ(w.right, 210);
    EXPECT_EQ(w.bottom, 110);

    EXPECT_EQ(vlClampCoord(20000), 16380);
    EXPECT_EQ(vlClampCoord(-20000), -16380);
    EXPECT_EQ(vlClampCoord(77), 77);
    int32_t x = 9, y = 3;
    vlOrderPair(&x, &y);
    EXPECT_EQ(x, 3);
    EXPECT_EQ(y, 9);
}

TEST(Geometry, ExtremeCoordinatesWrapWithoutOverflow) {
    vlRect r{INT32_MAX - 1, INT32_MAX - 1, INT32_MAX, INT32_MAX};
    // Adding 10 to INT32_MAX - 1 passes the limit by 9 steps and lands on INT32_MIN + 8. The
    // negative inset that follows moves the edges outwards from there.
    vlOffsetRect(&r, 10, 10);
    EXPECT_EQ(r.left, INT32_MIN + 8);
    EXPECT_EQ(r.right, INT32_MIN + 9);
    vlInsetRect(&r, -5, -5);
    EXPECT_EQ(r.left, INT32_MIN + 3);
    EXPECT_EQ(r.top, INT32_MIN + 3);
    EXPECT_EQ(r.right, INT32_MIN + 14);
    EXPECT_EQ(r.bottom, INT32_MIN + 14);
    int32_t v = INT32_MIN;
    // The origin is negated for a negative value, and INT32_MIN negated in 32 bits is INT32_MIN
    // again, so value and origin coincide.
    vlScaleValue((2 << 16) | 1, INT32_MIN, &v);
    EXPECT_EQ(v, INT32_MIN) << "the distance from the origin, 0, doubles to 0";
}

TEST(Geometry, Scaling) {
    // The high 16 bits hold the numerator and the low 16 the denominator, so this is 2/1.
    const int32_t doubling = (2 << 16) | 1;
    struct Case {
        int32_t factor, origin, value, expected;
    } cases[] = {
        {doubling, 10, 20, 30},
        {doubling, 10, -20, -30},  // the origin is negated for negative values
        {-doubling, 0, 30, 15},    // a negated factor divides
        {0, 5, 7, 7},
        {(3 << 16) | 2, 0, 10, 15},
    };
    for (const Case& c : cases) {
        int32_t v = c.value;
        vlScaleValue(c.factor, c.origin, &v);
        EXPECT_EQ(v, c.expected) << c.factor << " " << c.origin << " " << c.value;
    }
    int16_t s = 100;
    vlScaleShort(doubling, 0, &s);
    EXPECT_EQ(s, 200);

    vlScaleRecord scale{0, 0, doubling};
    vlPoint p{3, 4};
    vlPoint offset{1, 1};
    vlScalePoint(&scale, &offset, &p);
    EXPECT_EQ(p.v, 6);  // (3 - 1) * 2 + 1 * 2
    EXPECT_EQ(p.h, 8);
    vlRect r{1, 2, 3, 4};
    vlScaleRect(&scale, nullptr, &r);
    EXPECT_EQ(r.top, 2);
    EXPECT_EQ(r.right, 8);
    vlRect copy;
    // With no scale record only the offset applies: top 2 + 1 = 3 and left 4 + 1 = 5.
    vlCopyScaledRect(nullptr, &r, &copy, &offset);
    EXPECT_EQ(copy.top, 3);
    EXPECT_EQ(copy.left, 5);
    EXPECT_TRUE(vlPtInScaledRect({1, 1}, &r, nullptr, nullptr) == false);
    vlRect unit{0, 0, 2, 2};
    EXPECT_TRUE(vlPtInScaledRect({3, 3}, &unit, nullptr, &scale)) << "scaled to 4 x 4";
    vlPoint inset{1, 1};
    // The point lies in the plain rectangle, but not once the offset of 1, 1 is applied.
    EXPECT_FALSE(vlPtInScaledRect({0, 0}, &unit, &inset, &scale));
}

TEST(Geometry, MemoryAndMasks) {
    const char a[] = "abcdX", b[] = "abcdY";
    EXPECT_TRUE(vlEqualMemory(a, b, 5)) << "an odd last byte is not compared";
    // A length of 6 takes in the pair that holds X and Y. It stays within the arrays, which end
    // with a zero byte.
    EXPECT_FALSE(vlEqualMemory(a, b, 6));
    const char zeros[4] = {0, 0, 0, 1};
    EXPECT_TRUE(vlIsZeroMemory(zeros, 3));
    EXPECT_FALSE(vlIsZeroMemory(zeros, 4));

    vlStyleInfo mask;
    vlFillStyleInfo(&mask, 0);
    mask.fontIndex = 77;
    // Each bit given turns one attribute word to -1, all bits set. Words without a bit, such as
    // italic, keep the 0 from the fill, and the 77 shows that fontIndex is skipped.
    vlMaskFromBits(0x1 | 0x1000 | 0x20000, &mask);
    EXPECT_EQ(mask.fontIndex, 77) << "word 0 is untouched";
    EXPECT_EQ(mask.attr[vlWordBold], -1);
    EXPECT_EQ(mask.attr[vlWordSuperscript], -1);
    EXPECT_EQ(mask.attr[vlWordSmallCaps], -1);
    EXPECT_EQ(mask.attr[vlWordItalic], 0);
}

}  // namespace
