// Regions: areas made of rectangles in device units (pixels of the surface
// they are used on).  Clip regions and the uncovered area of a scroll are
// regions.
#pragma once

#include <vector>

#include "platform/draw/QWdrawTypes.h"

namespace qwdraw {

// What a region is after an operation.
enum RegionKind : int { kRegionError = 0, kNullRegion = 1, kSimpleRegion = 2, kComplexRegion = 3 };

enum class CombineMode : int { And = 1, Or = 2, Xor = 3, Diff = 4, Copy = 5 };

// A rectangle given with right < left or bottom < top is put in order; a
// rectangle without width or height makes an empty region.
RegionHandle createRectRegion(const Rect& r);
RegionHandle createRectRegion(int left, int top, int right, int bottom);
bool setRectRegion(RegionHandle h, const Rect& r);

// dst = a op b (b is not read for Copy); dst may be a or b.  Returns the kind
// of dst, kRegionError for a bad handle.
int combineRegion(RegionHandle dst, RegionHandle a, RegionHandle b, CombineMode mode);
int offsetRegion(RegionHandle h, int dx, int dy);
// The bounding box ({0,0,0,0} for an empty region) and the kind.
int regionBox(RegionHandle h, Rect* box);
int regionKind(RegionHandle h);
bool regionContains(RegionHandle h, int x, int y);
bool regionTouches(RegionHandle h, const Rect& r);
bool equalRegions(RegionHandle a, RegionHandle b);
// The rectangles the region is made of, top to bottom, left to right.
std::vector<Rect> regionRects(RegionHandle h);

}  // namespace qwdraw
