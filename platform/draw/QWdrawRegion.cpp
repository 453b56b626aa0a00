/*
 * Works on regions kept in a handle table: a function looks up its handle, applies the QRegion
 * operation and reports a kind, a bool or a list. A failed lookup gives kRegionError, false or an
 * empty list. Rectangles from callers go through regionOf first, and combineRegions does the set
 * arithmetic on plain QRegions, apart from the handles.
 */
#include "platform/draw/QWdrawRegion.h"

#include <utility>

#include "platform/draw/QWdrawInternal.h"

namespace qwdraw {

using namespace detail;

namespace {

// The swaps must come before isEmpty(), which also counts reversed edges as empty: {30,40,10,20}
// becomes {10,20,30,40}, not an empty region.
QRegion regionOf(Rect r) {
    if (r.right < r.left) std::swap(r.left, r.right);
    if (r.bottom < r.top) std::swap(r.top, r.bottom);
    if (r.isEmpty()) return QRegion();
    return QRegion(toQRect(r));
}

}  // namespace

RegionHandle createRectRegion(const Rect& r) { return table<RegionTag>().add(RegionObject{regionOf(r)}); }

RegionHandle createRectRegion(int left, int top, int right, int bottom) {
    return createRectRegion(Rect{left, top, right, bottom});
}

bool setRectRegion(RegionHandle h, const Rect& r) {
    RegionObject* o = lookup(h);
    if (!o) return false;
    o->region = regionOf(r);
    return true;
}

namespace detail {

// The mode is a plain int, so an unknown value is possible; it returns false and leaves *out
// alone. out may point to a or b, as each result is complete before it is assigned.
bool combineRegions(const QRegion& a, const QRegion& b, int mode, QRegion* out) {
    switch (static_cast<CombineMode>(mode)) {
        case CombineMode::And: *out = a.intersected(b); return true;
        case CombineMode::Or: *out = a.united(b); return true;
        case CombineMode::Xor: *out = a.xored(b); return true;
        case CombineMode::Diff: *out = a.subtracted(b); return true;
        case CombineMode::Copy: *out = b; return true;
    }
    return false;
}

}  // namespace detail

int combineRegion(RegionHandle dst, RegionHandle a, RegionHandle b, CombineMode mode) {
    RegionObject* d = lookup(dst);
    const RegionObject* ra = lookup(a);
    // Copy takes its second operand, so a's region stands in for b, and the handle b may be
    // invalid.
    const RegionObject* rb = mode == CombineMode::Copy ? ra : lookup(b);
    if (!d || !ra || !rb) return kRegionError;
    if (!combineRegions(ra->region, rb->region, static_cast<int>(mode), &d->region)) return kRegionError;
    return kindOf(d->region);
}

int offsetRegion(RegionHandle h, int dx, int dy) {
    RegionObject* o = lookup(h);
    if (!o) return kRegionError;
    o->region.translate(dx, dy);
    return kindOf(o->region);
}

int regionBox(RegionHandle h, Rect* box) {
    const RegionObject* o = lookup(h);
    if (!o) return kRegionError;
    if (box) *box = fromQRect(o->region.boundingRect());
    return kindOf(o->region);
}

int regionKind(RegionHandle h) {
    const RegionObject* o = lookup(h);
    return o ? kindOf(o->region) : kRegionError;
}

bool regionContains(RegionHandle h, int x, int y) {
    const RegionObject* o = lookup(h);
    return o && o->region.contains(QPoint(x, y));
}

bool regionTouches(RegionHandle h, const Rect& r) {
    const RegionObject* o = lookup(h);
    if (!o) return false;
    QRegion q = regionOf(r);
    // Edges are exclusive: a rectangle starting at x = 10 does not touch a region ending there. An
    // empty one touches nothing.
    return !q.isEmpty() && o->region.intersects(q);
}

bool equalRegions(RegionHandle a, RegionHandle b) {
    const RegionObject* ra = lookup(a);
    const RegionObject* rb = lookup(b);
    // Two bad handles do not count as equal.
    return ra && rb && ra->region == rb->region;
}

std::vector<Rect> regionRects(RegionHandle h) {
    std::vector<Rect> out;
    if (const RegionObject* o = lookup(h))
        for (const QRect& r : o->region) out.push_back(fromQRect(r));
    return out;
}

}  // namespace qwdraw
