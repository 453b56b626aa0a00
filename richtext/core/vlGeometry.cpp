/*
 * Does the integer arithmetic of layout: clamping and saturating of lengths, 16.16 fixed-point
 * products and quotients, rectangle tests and combinations, and zooming of coordinates. Scaling is
 * layered: rectangles go corner by corner through vlScalePoint, which hands each coordinate to
 * vlScaleValue, and that builds its ratio with the fixed-point helpers. Two overflow policies live
 * side by side: the vlSat functions stop at the 32-bit limits, while rectangle moves and scaling
 * wrap. The functions keep no state between calls. A few memory and mask helpers for records close
 * the file.
 */
#include "richtext/core/vlGeometry.h"

#include <algorithm>
#include <cstring>

#include "richtext/core/vlDoc.h"

// Coordinates from stored documents may be extreme: sums wrap in 32 bits as
// they did on the original platform instead of overflowing.
static int32_t add32(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }
static int32_t sub32(int32_t a, int32_t b) { return int32_t(uint32_t(a) - uint32_t(b)); }

namespace {
int32_t saturated(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }
}  // namespace

int32_t vlClampStoredMeasure(int32_t v) { return std::clamp(v, -vlMaxStoredMeasure, vlMaxStoredMeasure); }

// Each edge is limited on its own, so the edges are not put in order. The bottom has its own upper
// limit, vlUnlimited.
void vlClampStoredRect(vlRect* r) {
    for (int32_t* v : {&r->top, &r->left, &r->right}) *v = std::clamp(*v, 0, vlMaxStoredMeasure);
    r->bottom = std::clamp(r->bottom, 0, vlUnlimited);
}
int32_t vlSatAdd(int32_t a, int32_t b) { return saturated(int64_t(a) + b); }
int32_t vlSatSub(int32_t a, int32_t b) { return saturated(int64_t(a) - b); }
int32_t vlSatMul(int32_t a, int32_t b) { return saturated(int64_t(a) * b); }
// Widening first matters for INT32_MIN, whose negation does not fit in 32 bits: it becomes
// INT32_MAX.
int32_t vlSatNeg(int32_t a) { return saturated(-int64_t(a)); }
// The product stays in 64 bits, so only the final quotient is saturated. It truncates toward zero,
// and a zero divisor gives 0.
int32_t vlSatMulDiv(int32_t a, int32_t b, int32_t c) { return c == 0 ? 0 : saturated(int64_t(a) * b / c); }

// Multiplies magnitudes in 16-bit halves and puts the sign back last, so halves round away from
// zero for either sign. With one 16.16 factor and one plain integer the result is a plain integer:
// 0x18000 (1.5) times 90 gives 135.
int32_t vlFixMul(int32_t a, int32_t b) {
    if (a == 0 || b == 0) return 0;
    bool negative = (a < 0) != (b < 0);
    // Negating as unsigned also gives INT32_MIN a valid magnitude, 0x80000000.
    uint32_t ua = a < 0 ? 0u - uint32_t(a) : uint32_t(a);
    uint32_t ub = b < 0 ? 0u - uint32_t(b) : uint32_t(b);
    uint32_t ah = ua >> 16, al = ua & 0xFFFF, bh = ub >> 16, bl = ub & 0xFFFF;
    // Wraps in 32 bits like the original; callers keep within range.
    uint32_t r = ((ah * bh) << 16) + ((al * bl + 0x8000u) >> 16) + al * bh + ah * bl;
    return int32_t(negative ? 0u - r : r);
}

int32_t vlFixDiv(int32_t a, int32_t b) {
    if (b == 0) return 0;
    // 64-bit quotient, truncated toward zero: a 32-bit shift would lose the
    // sign of a in 32768..65535 against a negative divisor.
    return int32_t(int64_t(a) * 65536 / b);
}

int32_t vlFixRatio(int16_t numerator, int16_t denominator) {
    if (denominator == 0) return 0;
    return int32_t(int64_t(numerator) * 65536 / denominator);
}

// Rounds to a whole 16.16 number, halves upward: 1.5 becomes 2.0, but -1.5 becomes -1.0.
int32_t vlFixRound(int32_t x) { return int32_t((uint32_t(x) + 0x8000u) & 0xFFFF0000u); }

// At resolution 96 the ratio is 0.75, so 96 units become 72 points. Resolution 0 leaves the value
// as it is.
int32_t vlResolutionToPoints(int32_t value, int16_t resolution) {
    if (resolution == 0) return value;
    int32_t r = vlFixRatio(72, resolution);
    return r != 0 ? vlFixMul(r, value) : value;
}

// One zero extent is enough here, while vlIsNullRect needs both. An inverted rectangle counts as
// neither.
bool vlIsEmptyRect(const vlRect* r) { return r->right == r->left || r->bottom == r->top; }

bool vlIsNullRect(const vlRect* r) { return r->right == r->left && r->bottom == r->top; }

void vlOffsetRect(vlRect* r, int32_t h, int32_t v) {
    if (h != 0) {
        r->left = add32(r->left, h);
        r->right = add32(r->right, h);
    }
    if (v != 0) {
        r->top = add32(r->top, v);
        r->bottom = add32(r->bottom, v);
    }
}

void vlInsetRect(vlRect* r, int32_t h, int32_t v) {
    r->left = add32(r->left, h);
    r->right = sub32(r->right, h);
    r->top = add32(r->top, v);
    r->bottom = sub32(r->bottom, v);
}

// A null rectangle sets no limit, so the other one is the result. Rectangles that merely share an
// edge do not meet, and out is then left untouched.
bool vlSectRect(const vlRect* a, const vlRect* b, vlRect* out) {
    if (!b) {
        if (out && a) *out = *a;
        return true;
    }
    if (!a) {
        if (out) *out = *b;
        return true;
    }
    if (a->top >= b->bottom || b->top >= a->bottom || a->left >= b->right || b->left >= a->right) return false;
    if (out) {
        // Built in a local first, so out may be the same rectangle as a or b.
        vlRect s{a->top > b->top ? a->top : b->top, a->left > b->left ? a->left : b->left,
                 a->bottom < b->bottom ? a->bottom : b->bottom, a->right < b->right ? a->right : b->right};
        *out = s;
    }
    return true;
}

static void unionOf(const vlRect* a, const vlRect* b, vlRect* out) {
    vlRect u{a->top < b->top ? a->top : b->top, a->left < b->left ? a->left : b->left,
             a->bottom > b->bottom ? a->bottom : b->bottom, a->right > b->right ? a->right : b->right};
    *out = u;
}

// The two sides are tested differently: a is ignored only when both extents are zero, b as soon as
// one is. A b of zero width therefore adds nothing; vlUnionRectKeepThin lets it extend the result.
void vlUnionRect(const vlRect* a, const vlRect* b, vlRect* out) {
    if (vlIsNullRect(a))
        *out = *b;
    else if (vlIsEmptyRect(b))
        *out = *a;
    else
        unionOf(a, b, out);
}

void vlUnionRectKeepThin(const vlRect* a, const vlRect* b, vlRect* out) {
    if (vlIsNullRect(a))
        *out = *b;
    else if (vlIsNullRect(b))
        *out = *a;
    else
        unionOf(a, b, out);
}

// Left and top belong to the rectangle, right and bottom do not, so a point on an edge shared by
// two neighbours is in only one of them.
bool vlPtInRect(vlPoint p, const vlRect* r) {
    return p.h >= r->left && p.h < r->right && p.v >= r->top && p.v < r->bottom;
}

bool vlPtInScaledRect(vlPoint p, const vlRect* r, const vlPoint* inset, const vlScaleRecord* scale) {
    if (!inset && !scale) return vlPtInRect(p, r);
    vlRect copy = *r;
    if (scale) vlScaleRect(scale, nullptr, &copy);
    // Applied after scaling, so the inset is measured in scaled units.
    if (inset) vlInsetRect(&copy, inset->h, inset->v);
    return vlPtInRect(p, &copy);
}

bool vlRectInRect(const vlRect* outer, const vlRect* inner) {
    return inner->left >= outer->left && inner->top >= outer->top && outer->right >= inner->right &&
           outer->bottom >= inner->bottom;
}

void vlOrderPair(int32_t* a, int32_t* b) {
    if (*a > *b) {
        int32_t t = *a;
        *a = *b;
        *b = t;
    }
}

void vlRectToWinRect(const vlRect* r, vlWinRect* out) {
    // The two types order their edges differently: vlRect starts with top, vlWinRect with left.
    vlWinRect w{r->left, r->top, r->right, r->bottom};
    *out = w;
}

void vlRectToWinRectAt(const vlRect* r, const vlPoint* offset, vlWinRect* out) {
    vlRectToWinRect(r, out);
    if (offset) {
        out->left = add32(out->left, offset->h);
        out->right = add32(out->right, offset->h);
        out->top = add32(out->top, offset->v);
        out->bottom = add32(out->bottom, offset->v);
    }
}

int32_t vlClampCoord(int32_t c) { return c < -16380 ? -16380 : c > 16380 ? 16380 : c; }

// The factor packs a ratio, numerator in the high 16 bits and denominator in the low; 0 means no
// scaling. A negative factor divides by the ratio of its negation, undoing the positive one up to
// rounding. With 0x00030002 (3/2) and origin 10, 100 becomes 90 * 1.5 + 10 = 145, and the negated
// factor brings 145 back to 100.
void vlScaleValue(int32_t factor, int32_t origin, int32_t* value) {
    if (factor == 0) return;
    // The origin is mirrored for negative values, so that -100 scales to the exact opposite of
    // 100.
    int32_t o = *value < 0 ? sub32(0, origin) : origin;
    int32_t v = sub32(*value, o);
    if (factor > 0) {
        v = vlFixMul(vlFixRatio(int16_t(factor >> 16), int16_t(factor)), v);
    } else {
        int32_t f = sub32(0, factor);
        v = vlFixDiv(v, vlFixRatio(int16_t(f >> 16), int16_t(f)));
    }
    *value = add32(v, o);
}

void vlScaleShort(int32_t factor, int32_t origin, int16_t* value) {
    int32_t v = *value;
    vlScaleValue(factor, origin, &v);
    *value = int16_t(v);
}

// Scales the part relative to the offset about the origin, then adds the offset scaled about 0. At
// 2/1 with origin 0 and offset 50, 60 becomes 10 * 2 + 100 = 120.
void vlScalePoint(const vlScaleRecord* scale, const vlPoint* offset, vlPoint* p) {
    if (scale->factor == 0) return;
    if (offset) {
        p->h = sub32(p->h, offset->h);
        p->v = sub32(p->v, offset->v);
    }
    vlScaleValue(scale->factor, scale->originH, &p->h);
    vlScaleValue(scale->factor, scale->originV, &p->v);
    if (offset) {
        // Local copies keep the caller's offset unscaled, which vlScaleRect needs for its second
        // corner.
        int32_t h = offset->h, v = offset->v;
        vlScaleValue(scale->factor, 0, &h);
        vlScaleValue(scale->factor, 0, &v);
        p->h = add32(p->h, h);
        p->v = add32(p->v, v);
    }
}

void vlScaleRect(const vlScaleRecord* scale, const vlPoint* offset, vlRect* r) {
    if (scale->factor == 0) return;
    vlPoint tl{r->top, r->left}, br{r->bottom, r->right};
    vlScalePoint(scale, offset, &tl);
    vlScalePoint(scale, offset, &br);
    r->top = tl.v;
    r->left = tl.h;
    r->bottom = br.v;
    r->right = br.h;
}

void vlCopyScaledRect(const vlScaleRecord* scale, const vlRect* source, vlRect* out, const vlPoint* offset) {
    *out = *source;
    // The shift comes first because vlScalePoint subtracts the same offset again; the result is
    // the scaled source plus the scaled offset.
    if (offset) vlOffsetRect(out, offset->h, offset->v);
    if (scale) vlScaleRect(scale, offset, out);
}

// Compares whole 16-bit words: an odd last byte is ignored, so 5 bytes compare as 4, and fewer
// than 2 count as equal.
bool vlEqualMemory(const void* a, const void* b, int32_t bytes) {
    if (bytes < 2) return true;
    return std::memcmp(a, b, size_t(bytes) & ~size_t(1)) == 0;
}

bool vlIsZeroMemory(const void* a, uint16_t bytes) {
    auto* p = static_cast<const unsigned char*>(a);
    for (size_t i = 0; i < (bytes & ~1u); ++i)
        if (p[i]) return false;
    return true;
}

// Bit i sets attr[i] to all ones or zero, so 0x5 selects bold and underline. The mask's other
// fields keep their values, so the caller must have set them.
void vlMaskFromBits(uint32_t bits, vlStyleInfo* mask) {
    for (int i = 0; i < 32; ++i) mask->attr[i] = (bits >> i) & 1 ? int16_t(-1) : int16_t(0);
}
