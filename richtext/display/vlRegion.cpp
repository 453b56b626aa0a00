/*
 * Turns the document's visible, page and exclusion shapes into a platform clip region, and carries
 * the offscreen, scrolling and erasing work done under it. Selecting a clip compares the device's
 * saved inputs with the current ones, rebuilds a scratch region when they differ, and intersects
 * it with the device's own clip. Offscreen drawing keeps its state in the globals: beginning a
 * level points the current device at a bitmap, and ending the outermost level copies that bitmap
 * and may start the next band. Callers therefore draw in a loop until the end call returns 1.
 * Erasing goes to whichever device is current, so the same call fills the bitmap during a band and
 * the document's context otherwise.
 */
#include "richtext/display/vlRegion.h"

#include <algorithm>
#include <cstring>

#include "platform/draw/QWdrawBitmap.h"
#include "platform/draw/QWdrawObjects.h"
#include "system/QWsysInfo.h"
#include "richtext/core/vlGeometry.h"
#include "richtext/display/vlDevice.h"
#include "richtext/display/vlDocAreas.h"
#include "richtext/display/vlShape.h"

namespace {

// Bytes for one band when the globals set no positive budget; also the lower bound of
// vlDisplayOffscreenBudget.
constexpr int32_t kDefaultBudget = 48000;

// The two rectangle types order their fields differently: vlRect is top, left, bottom, right, the
// platform's is left, top, right, bottom. Passing one's values straight into the other would swap
// the axes.
qwdraw::Rect winRect(const vlRect& r) { return qwdraw::Rect{r.left, r.top, r.right, r.bottom}; }

// A null shape gives the zero rectangle, so callers can compare or intersect the result without
// testing the handle first.
vlRect boundsOf(vlShape shape) {
    vlRect b{};
    if (shape) vlGetShapeBounds(shape, &b);
    return b;
}

vlRect scaledBounds(vlDoc* doc, vlShape shape, bool scaled) {
    vlRect b = boundsOf(shape);
    if (scaled) vlScaleRect(&doc->device.scale, nullptr, &b);
    return b;
}

// One temporary region, deleted with the scope.
class TempRegion {
public:
    // Starts as an empty region, since combineRegion and setRectRegion write into a region that
    // exists already. Copying is disabled below so that one handle is deleted once.
    TempRegion() : h_(qwdraw::createRectRegion(0, 0, 0, 0)) {}
    ~TempRegion() { qwdraw::deleteObject(h_); }
    TempRegion(const TempRegion&) = delete;
    TempRegion& operator=(const TempRegion&) = delete;
    qwdraw::RegionHandle get() const { return h_; }

private:
    qwdraw::RegionHandle h_;
};

}  // namespace

// The subtraction is done per axis: an origin of 10 with a scroll position of 250 puts the
// document at -240, so scrolling forward moves the content towards negative coordinates.
vlPoint vlWindowPosition(const vlDoc* doc) {
    const vlPoint scroll = vlDrawScroll(doc);
    return vlPoint{vlSatSub(doc->device.originV, scroll.v), vlSatSub(doc->device.originH, scroll.h)};
}

void vlShapeToRegion(vlShape shape, int32_t h, int32_t v, const vlScaleRecord* scale, int32_t inset, const vlRect* clip,
                     qwdraw::RegionHandle region) {
    // Emptied before the null test, so a missing shape yields an empty region and not the caller's
    // old contents.
    qwdraw::setRectRegion(region, qwdraw::Rect{});
    if (!shape) return;
    vlShapeIter it;
    vlOpenShapeIter(shape, &it);
    vlPoint offset{v, h};
    TempRegion part;
    for (uint16_t i = 0; i < it.partCount; ++i) {
        vlRect r = it.parts[i];
        // The clip is applied before the move and the scaling, so it has to be given in the
        // shape's own coordinates.
        if (clip && !vlSectRect(&r, clip, &r)) continue;
        vlRect moved;
        vlCopyScaledRect(scale, &r, &moved, &offset);
        qwdraw::Rect w = winRect(moved);
        // The inset is taken off after scaling and so is in device units. With an inset of 3, a
        // part from 0 to 100 becomes 3 to 97, while one from 0 to 5 would become 3 to 2 and is
        // dropped below.
        w.left += inset;
        w.top += inset;
        w.right -= inset;
        w.bottom -= inset;
        if (w.right <= w.left || w.bottom <= w.top) continue;
        qwdraw::setRectRegion(part.get(), w);
        qwdraw::combineRegion(region, region, part.get(), qwdraw::CombineMode::Or);
    }
    // Ends the use of the shape's memory that the iterator's part pointer relied on; the parts
    // must not be read after this.
    vlUnuseMemory(shape);
}

void vlClipPageInset(vlDoc* doc, const vlRect* pageRect, const vlScaleRecord* scale, const vlPoint* offset,
                     int32_t page, qwdraw::RegionHandle region) {
    // Stays all zero when no hook is installed, which the test below takes as nothing to cut.
    vlRect insets{};
    if (vlGetHook<vlGhPageInset>(doc)) vlCallHook<vlGhPageInset>(doc, page, &insets);
    if (insets.top == 0 && insets.left == 0 && insets.bottom == 0 && insets.right == 0) return;
    vlRect r{pageRect->top + insets.top, pageRect->left + insets.left, pageRect->bottom - insets.bottom,
             pageRect->right - insets.right};
    vlRect moved;
    vlCopyScaledRect(scale, &r, &moved, offset);
    TempRegion cut;
    // Insets that swallow the whole page leave the cut empty, and the intersection then empties
    // the region as well.
    if (moved.right > moved.left && moved.bottom > moved.top) qwdraw::setRectRegion(cut.get(), winRect(moved));
    qwdraw::combineRegion(region, region, cut.get(), qwdraw::CombineMode::And);
}

// Without repetition the page shape is converted once. With it, the page under the visible area's
// top left corner is found first, and further pages are added by whole steps until one starts
// beyond the visible bounds.
void vlPageAreaRegion(vlDoc* doc, const vlScaleRecord* scale, qwdraw::RegionHandle region) {
    vlPoint p = vlWindowPosition(doc);
    uint32_t repeat = doc->info.pageFlags & (vlPageRepeatDown | vlPageRepeatAcross);
    if (!repeat) {
        vlShapeToRegion(doc->page, p.h, p.v, scale, 0, nullptr, region);
        return;
    }
    vlRect visible = boundsOf(doc->visible);
    // Moves the visible bounds from window into document coordinates, which is what vlPageAtPoint
    // and the end test of the loop work in.
    vlOffsetRect(&visible, -p.h, -p.v);
    vlPoint pageOffset{0, 0};
    int32_t stepV = 0, stepH = 0;
    int32_t page = vlPageAtPoint(doc, vlPoint{visible.top, visible.left}, &pageOffset, &stepV, &stepH, nullptr, false);
    // The inset cut works on the page's bounding rectangle, so it is applied just to pages of a
    // single part.
    bool onePart = vlShapePartCount(doc->page) <= 1;
    vlRect pageBounds = boundsOf(doc->page);
    vlRect shown = pageBounds;
    vlOffsetRect(&shown, pageOffset.h, pageOffset.v);
    // The page's position in the window, kept apart from shown, its rectangle in the document.
    // Both have to advance by the same step in the loop.
    vlPoint at{p.v + pageOffset.v, p.h + pageOffset.h};
    vlShapeToRegion(doc->page, at.h, at.v, scale, 0, nullptr, region);
    if (onePart) vlClipPageInset(doc, &pageBounds, scale, &at, page, region);
    // Pages advance along one axis: when both repeat flags are set, down wins.
    bool down = (repeat & vlPageRepeatDown) != 0;
    TempRegion next, previous;
    qwdraw::combineRegion(previous.get(), region, region, qwdraw::CombineMode::Copy);
    for (;;) {
        int32_t dv = down ? stepV : 0, dh = down ? 0 : stepH;
        // A step that is not positive would never carry the page past the visible bounds, so it
        // ends the loop after the first page.
        if (dv <= 0 && dh <= 0) break;
        vlOffsetRect(&shown, dh, dv);
        if (shown.top >= visible.bottom || shown.left >= visible.right) break;
        ++page;
        at.v += dv;
        at.h += dh;
        // Unscaled repetitions are the previous page's region moved.
        if (scale && scale->factor != 0) {
            vlShapeToRegion(doc->page, at.h, at.v, scale, 0, nullptr, next.get());
        } else {
            qwdraw::combineRegion(next.get(), previous.get(), previous.get(), qwdraw::CombineMode::Copy);
            qwdraw::offsetRegion(next.get(), dh, dv);
        }
        qwdraw::combineRegion(previous.get(), next.get(), next.get(), qwdraw::CombineMode::Copy);
        if (onePart) vlClipPageInset(doc, &pageBounds, scale, &at, page, next.get());
        qwdraw::combineRegion(region, region, next.get(), qwdraw::CombineMode::Or);
    }
}

// Compares bounds first, so an exclusion area outside the visible bounds costs no region work.
// When the bounds meet, the region holds the whole exclusion shape, not just the part inside the
// visible area.
bool vlExclusionRegion(vlDoc* doc, const vlScaleRecord* scale, qwdraw::RegionHandle region) {
    qwdraw::setRectRegion(region, qwdraw::Rect{});
    if (!doc->exclusion || vlIsEmptyShape(doc->exclusion)) return false;
    vlPoint p = vlWindowPosition(doc);
    vlRect ex = boundsOf(doc->exclusion);
    vlRect moved;
    vlCopyScaledRect(scale, &ex, &moved, &p);
    vlRect visible = boundsOf(doc->visible), meet;
    if (!vlSectRect(&moved, &visible, &meet)) return false;
    vlShapeToRegion(doc->exclusion, p.h, p.v, scale, 0, nullptr, region);
    return !vlIsRegionEmpty(region);
}

// Shapes are compared by their bounds alone. A page or visible shape that changes inside the same
// bounds, or a changed exclusion area, is noticed through the dirty word, which the code making
// the change must set. With vlPageNoClip the page bounds are left out of the comparison.
bool vlClipChanged(vlDoc* doc, bool update) {
    vlDevice& d = doc->device;
    vlRect page = boundsOf(doc->page), visible = boundsOf(doc->visible);
    const vlPoint scroll = vlDrawScroll(doc);
    bool changed = d.dirty != 0 || d.savedOriginV != d.originV || d.savedOriginH != d.originH ||
                   d.savedScrollV != scroll.v || d.savedScrollH != scroll.h ||
                   d.savedFactor != d.scale.factor ||
                   (!(doc->info.pageFlags & vlPageNoClip) && std::memcmp(&d.savedPage, &page, sizeof page) != 0) ||
                   std::memcmp(&d.savedVisible, &visible, sizeof visible) != 0;
    // Once saved, the inputs count as applied, so a caller passing update has to rebuild the
    // region; the next call will report no change.
    if (update) {
        d.savedOriginV = d.originV;
        d.savedOriginH = d.originH;
        d.savedScrollV = scroll.v;
        d.savedScrollH = scroll.h;
        d.savedFactor = d.scale.factor;
        d.savedPage = page;
        d.savedVisible = visible;
        d.dirty = 0;
    }
    return changed;
}

void vlSelectClip(vlDoc* doc, int16_t mode, vlShape shape) {
    // Returns with the context's clip untouched and the saved inputs as they were.
    if ((doc->attributes & vlAttrPrinting) || (doc->info.pageFlags & vlPageNeverClip)) return;
    vlDevice& d = doc->device;
    bool scaled = (doc->attributes & vlAttrScaledClip) != 0;
    vlRect r = scaledBounds(doc, shape ? shape : doc->visible, scaled);
    // The scratch region outlives the call: mode 0 reuses it while nothing changed, and modes
    // other than 0 and 1 select it as it stands.
    qwdraw::RegionHandle scratch = vlRegionOf(d.scratchRegion);
    TempRegion own;
    qwdraw::RegionHandle use = scratch;
    if (mode == 1) {
        // Mode 1 builds in a region of its own, so the scratch region still holds the document's
        // clip for the next mode 0 call.
        qwdraw::setRectRegion(own.get(), winRect(r));
        use = own.get();
    } else if (mode == 0 && vlClipChanged(doc, true)) {
        qwdraw::setRectRegion(scratch, winRect(r));
        const vlScaleRecord* scale = scaled ? &d.scale : nullptr;
        // The page area narrows the clip when vlPageNoClip is clear and vlPageNoForce40 is set; in
        // other cases the rectangle's bounds stay.
        if (!(doc->info.pageFlags & vlPageNoClip) && (doc->info.pageFlags & vlPageNoForce40)) {
            TempRegion pageRegion;
            vlPageAreaRegion(doc, scale, pageRegion.get());
            qwdraw::combineRegion(scratch, scratch, pageRegion.get(), qwdraw::CombineMode::And);
        }
        TempRegion ex;
        if (vlExclusionRegion(doc, scale, ex.get()))
            qwdraw::combineRegion(scratch, scratch, ex.get(), qwdraw::CombineMode::Diff);
    }
    qwdraw::Context* c = vlUseDeviceDC(&d);
    if (c) {
        if (d.clipRegion) {
            // Combined into a temporary region. Writing the result into the scratch region would
            // keep the device's clip in it after that clip has changed.
            TempRegion both;
            qwdraw::combineRegion(both.get(), use, vlRegionOf(d.clipRegion), qwdraw::CombineMode::And);
            c->selectClipRegion(both.get());
        } else {
            c->selectClipRegion(use);
        }
    }
    vlUnuseDeviceDC(&d);
}

bool vlIsRegionEmpty(qwdraw::RegionHandle region) { return qwdraw::regionKind(region) == qwdraw::kNullRegion; }

// --- Offscreen drawing ---------------------------------------------------------------------

namespace {

// vlScaleValue changes its argument in place, hence the copy.
int32_t scaledLength(const vlDevice& d, int32_t length) {
    int32_t v = length;
    vlScaleValue(d.scale.factor, 0, &v);
    return v;
}

}  // namespace

namespace {

// The last band's bitmap, kept for the next band (same globals, depth and
// width, at most its rows): a tall rectangle is drawn in many bands of one
// size, and a paint draws each line through bands of the window's width.
// It goes when the globals shut down, or for a band it does not fit.
struct SpareBand {
    vlGlobals* owner = nullptr;
    // Null while the bitmap serves as the current band; the other fields describe it all the same.
    // endBand reads that state as permission to put the bitmap back here.
    vlHandle bitmap = nullptr;
    // Size of the bitmap itself, after scaling, and its depth, which is 0 when it was made without
    // a device context.
    int32_t width = 0, rows = 0, bits = 0;
};
SpareBand spareBand;

}  // namespace

void vlDropSpareBand(vlGlobals* g) {
    if (spareBand.bitmap && (g == nullptr || spareBand.owner == g))
        qwdraw::deleteObject(vlPlatformObject<qwdraw::BitmapHandle>(spareBand.bitmap));
    // Clears the record even when no bitmap is stored. If that happens during a band, the owner no
    // longer matches and endBand deletes the band's bitmap instead of keeping it.
    if (g == nullptr || spareBand.owner == g) spareBand = SpareBand{};
}

namespace {

// Makes the bitmap of a band of r, at most the budget's rows, and points the
// offscreen device at it.
void startBand(vlDoc* doc, const vlRect& r) {
    vlGlobals* g = doc->globals;
    vlDevice& d = doc->device;
    qwdraw::Context* dc = vlUseDeviceDC(&d);
    auto memory = qwdraw::createMemoryContext(dc);
    int dpiX = memory->deviceCaps(qwdraw::Cap::LogPixelsX), dpiY = memory->deviceCaps(qwdraw::Cap::LogPixelsY);
    // The mapping makes the memory context scale as the device does. At 96 dots per inch and a
    // scale that doubles, the window extent is 96 and the viewport extent 192, so one unit covers
    // two pixels.
    memory->setMapMode(qwdraw::kMapIsotropic);
    memory->setWindowExt(dpiX, dpiY);
    memory->setViewportExt(scaledLength(d, dpiX), scaledLength(d, dpiY));
    if (d.palette) {
        memory->selectPalette(vlPlatformObject<qwdraw::PaletteHandle>(d.palette), false);
        memory->realizePalette();
    }
    int32_t width = r.right - r.left, rows = r.bottom - r.top;
    int32_t bits = dc ? dc->deviceCaps(qwdraw::Cap::BitsPixel) : 24;
    // Overestimates the bytes of a row: 800 pixels at 32 bits give 32 * 101 = 3232. The next line
    // makes the figure even. A budget of 48000 then allows 48000 / 3232 = 14 rows.
    int32_t rowBytes = bits * (width / 8 + 1);
    rowBytes += rowBytes & 1;
    int32_t budget = g->offscreenBudget > 0 ? g->offscreenBudget : kDefaultBudget;
    // A band takes at least one row, whatever the budget.
    if (rowBytes > 0 && int64_t(rows) * rowBytes > budget) rows = std::max<int32_t>(1, budget / rowBytes);
    // The band takes the top rows at full width; vlEndOffscreen goes on from its bottom edge.
    g->offscreenRect = vlRect{r.top, r.left, r.top + rows, r.right};
    int32_t bitmapWidth = std::max(1, scaledLength(d, width)), bitmapRows = std::max(1, scaledLength(d, rows) + 1);
    const int32_t depth = dc ? bits : 0;
    qwdraw::BitmapHandle bitmap{};
    if (spareBand.bitmap && spareBand.owner == g && spareBand.width == bitmapWidth && spareBand.rows >= bitmapRows &&
        spareBand.bits == depth) {
        // Rows past the band are neither erased nor copied.
        bitmap = vlPlatformObject<qwdraw::BitmapHandle>(spareBand.bitmap);
        // Keeps the real height, which may exceed what this band needs, so that the record written
        // below stays true.
        bitmapRows = spareBand.rows;
        // Marks the bitmap as taken, so it has one owner while it is drawn into.
        spareBand.bitmap = nullptr;
    } else {
        vlDropSpareBand(nullptr);
        if (dc) bitmap = qwdraw::createCompatibleBitmap(*dc, bitmapWidth, bitmapRows);
    }
    vlUnuseDeviceDC(&d);
    // Reached without a device context, or when the bitmap could not be made for it.
    if (!bitmap) bitmap = qwdraw::createCompatibleBitmap(*memory, bitmapWidth, bitmapRows);
    spareBand = SpareBand{g, nullptr, bitmapWidth, bitmapRows, depth};
    memory->selectBitmap(bitmap);
    g->offscreenBitmap = vlObjectHandle(bitmap);
    // Ownership passes to the globals until endBand takes the context back.
    g->offscreenContext = memory.release();
    g->offscreenDoc = doc;

    vlDevice& off = g->sharedDevice;
    // The shared device is borrowed for the band. endBand puts this context and use count back, so
    // nothing may overwrite the saved pair in between.
    g->offscreenSavedContext = off.context;
    g->offscreenSavedUses = off.useCount;
    off.context = g->offscreenContext;
    off.useCount = 1;  // the engine neither fetches nor releases it
    // The context's mapping scales already; a scale left in the device would apply it twice.
    off.scale = vlScaleRecord{};
    off.palette = d.palette;
    off.background = doc->background;
    g->currentDevice = &off;
    g->offscreenState = 1;
    if (g->scratchShape) vlSetShapeRect(g->scratchShape, nullptr);
    vlContextOf(g->offscreenContext)->setBkColor(vlColorRefOf(&doc->background));
    // Nothing of a band outside the visible bounds would show: its drawing
    // is clipped away (the hooks still run) and it is not copied.
    if (g->offscreenOutside) vlContextOf(g->offscreenContext)->intersectClipRect(qwdraw::Rect{0, 0, 0, 0});
    // In bitmap coordinates, starting at 0, 0. The erase must follow the switch of currentDevice
    // above, because vlEraseRect fills the current device.
    vlRect whole{0, 0, rows, width};
    vlEraseRect(g, &whole, nullptr, nullptr);
}

void endBand(vlGlobals* g) {
    vlDoc* doc = g->offscreenDoc;
    vlDevice& d = doc->device;
    auto* memory = vlContextOf(g->offscreenContext);
    const vlRect& band = g->offscreenRect;
    qwdraw::Context* dc = vlUseDeviceDC(&d);
    if (dc && !g->offscreenOutside)
        dc->bitBlt(band.left, band.top, band.right - band.left, band.bottom - band.top, memory, 0, 0,
                   qwdraw::rop::kSrcCopy);
    vlUnuseDeviceDC(&d);
    // The context goes first: a bitmap still selected into one cannot be
    // deleted, and would be kept for good.
    vlTakeContext(g->offscreenContext).reset();
    if (spareBand.owner == g && !spareBand.bitmap)
        spareBand.bitmap = g->offscreenBitmap;
    else
        qwdraw::deleteObject(vlPlatformObject<qwdraw::BitmapHandle>(g->offscreenBitmap));
    g->offscreenBitmap = nullptr;
    vlDevice& off = g->sharedDevice;
    off.context = g->offscreenSavedContext;
    off.useCount = g->offscreenSavedUses;
    off.palette = nullptr;
    // From here on drawing and erasing reach the document's own device again.
    g->currentDevice = &d;
    g->offscreenState = 0;
}

}  // namespace

void vlBeginOffscreen(vlDoc* doc, const vlRect* r, vlRect* rect, vlPoint* offset, const vlLineRecord*,
                      intptr_t value) {
    vlGlobals* g = doc->globals;
    if (g->offscreenDepth == 0) {
        // The whole rectangle is remembered at the outermost level, so vlEndOffscreen can tell
        // whether rows remain below the band.
        g->offscreenFull = *r;
        startBand(doc, *r);
    }
    // A nested call gets the band in progress, not its own rectangle.
    if (rect) *rect = g->offscreenState == 1 ? g->offscreenRect : *r;
    // A band at top 40, left 10 gives the offset -40, -10, which brings its corner to the bitmap's
    // origin.
    if (offset) *offset = vlPoint{-(rect ? rect->top : r->top), -(rect ? rect->left : r->left)};
    ++g->offscreenDepth;
    if (g->offscreenState == 1) {
        g->currentDevice = &g->sharedDevice;
        vlPoint off{-g->offscreenRect.top, -g->offscreenRect.left};
        if (vlGetHook<vlGhOffscreen>(doc))
            vlCallHook<vlGhOffscreen>(doc, &g->sharedDevice, 0, &g->offscreenRect, &off, value);
    }
}

int32_t vlEndOffscreen(vlDoc* doc, vlDevice*, const vlLineRecord* line, vlPoint* offset, vlRect* rect,
                       intptr_t value) {
    vlGlobals* g = doc->globals;
    if (g->offscreenState != 1) {
        g->offscreenState = 0;
        return 1;
    }
    vlPoint off{-g->offscreenRect.top, -g->offscreenRect.left};
    // Runs at each level and before the copy, so what the hook draws into the bitmap is still
    // shown.
    if (vlGetHook<vlGhOffscreen>(doc))
        vlCallHook<vlGhOffscreen>(doc, &g->sharedDevice, 1, &g->offscreenRect, &off, value);
    // A nested level reports 1, so its caller's loop ends after one pass and the outermost loop
    // alone steps through the bands.
    if (--g->offscreenDepth > 0) return 1;
    g->offscreenDepth = 0;
    vlRect band = g->offscreenRect;
    endBand(g);
    if (band.bottom < g->offscreenFull.bottom) {
        vlRect rest = g->offscreenFull;
        rest.top = band.bottom;
        // vlBeginOffscreen takes the remainder for the full rectangle, so the real one is put back
        // after it. For rows 0 to 100 in bands of 14, the bands start at 0, 14, 28 and so on, the
        // eighth covering 98 to 100.
        vlRect full = g->offscreenFull;
        vlBeginOffscreen(doc, &rest, rect, offset, line, value);
        g->offscreenFull = full;
        return 0;
    }
    return 1;
}

// --- Scrolling and erasing ------------------------------------------------------------------

qwdraw::RegionHandle vlScrollDevice(vlDoc* doc, const vlRect* r, int32_t dh, int32_t dv, vlRect* out) {
    vlDevice& d = doc->device;
    // Owned here until the end: either merged into the device's clip region and deleted, or handed
    // to the caller.
    qwdraw::RegionHandle uncovered = qwdraw::createRectRegion(0, 0, 0, 0);
    qwdraw::Context* c = vlUseDeviceDC(&d);
    if (c) {
        int saved = 0;
        if (d.scale.factor != 0) {
            // The rectangle and distances are in device units, so a scaled context works unscaled
            // here; the restore below brings its mapping back.
            saved = c->save();
            vlSetUnitMapping(c);
        }
        qwdraw::Rect area = winRect(*r), box;
        // The rectangle is both source and clip, so pixels outside it neither move nor get
        // overwritten.
        c->scrollDC(vlClampCoord(dh), vlClampCoord(dv), &area, &area, uncovered, &box);
        // Takes the rectangle off the window's pending paint; the returned region then says what
        // needs drawing.
        if (d.window) vlWindowOf(d.window)->validateRect(&area);
        if (out) *out = vlRect{box.top, box.left, box.bottom, box.right};
        uint32_t flags = doc->info.pageFlags;
        qwdraw::BrushHandle brush{};
        if (flags & vlPageDeviceErase) {
            brush = vlNewBackgroundBrush(&d);
        } else if (!(flags & vlPageNoStripErase)) {
            uint32_t color = uint32_t(doc->info.eraseColor) & 0xFFFFFF;
            // An erase colour of 0 selects the system's window colour, so black cannot be asked
            // for by that value.
            if (color == 0) color = qwsys::systemFacts().windowColor & 0xFFFFFF;
            brush = qwdraw::createSolidBrush(color);
        }
        if (brush) {
            c->fillRegion(uncovered, brush);
            qwdraw::deleteObject(brush);
        }
        if (saved) c->restore(saved);
    } else if (out) {
        *out = vlRect{};
    }
    vlUnuseDeviceDC(&d);
    if (d.clipRegion) {
        qwdraw::RegionHandle clip = vlRegionOf(d.clipRegion);
        qwdraw::combineRegion(clip, clip, uncovered, qwdraw::CombineMode::Or);
        qwdraw::deleteObject(uncovered);
        return clip;
    }
    return uncovered;
}

void vlEraseRect(vlGlobals* g, const vlRect* r, const vlScaleRecord* scale, const vlPoint* offset) {
    vlRect e;
    vlCopyScaledRect(scale, r, &e, offset);
    // Empty rectangles and a missing current device are accepted and draw nothing.
    if (vlIsEmptyRect(&e)) return;
    vlDevice* d = g->currentDevice;
    if (!d) return;
    qwdraw::Context* c = vlUseDeviceDC(d);
    if (c) {
        qwdraw::BrushHandle brush = vlNewBackgroundBrush(d);
        c->fillRect(winRect(e), brush);
        qwdraw::deleteObject(brush);
    }
    vlUnuseDeviceDC(d);
}

void vlDefaultPageAreaProc(vlDoc* doc, int32_t, const vlRect* rect, const vlScaleRecord* scale, const vlPoint* offset,
                           int16_t verb, intptr_t) {
    if (verb != 2 || !rect || vlIsEmptyRect(rect)) return;
    vlGlobals* g = doc->globals;
    // Also erases directly while a band is in progress, since the current device is then the
    // bitmap and no second band is needed.
    if (!(doc->attributes & vlAttrOffscreen) || g->offscreenState == 1) {
        vlEraseRect(g, rect, scale, offset);
        return;
    }
    // Erased through the offscreen bitmap, band by band.
    vlRect target;
    vlCopyScaledRect(scale, rect, &target, offset);
    vlRect visible = scaledBounds(doc, doc->visible, (doc->attributes & vlAttrScaledClip) != 0), meet;
    // Cutting to the visible bounds keeps bands from being made for rows nobody sees.
    if (!vlSectRect(&target, &visible, &meet)) return;
    vlRect band;
    vlPoint bandOffset;
    vlBeginOffscreen(doc, &meet, &band, &bandOffset, nullptr, 0);
    // The body is empty because startBand already erases each band to the document's background;
    // ending it copies the result and starts the next.
    while (vlEndOffscreen(doc, &doc->device, nullptr, &bandOffset, &band, 0) == 0) {
    }
}

intptr_t vlBeginRectClip(vlDevice* device, const vlRect* r, const vlRect* clip) {
    qwdraw::Context* c = vlUseDeviceDC(device);
    if (!c) {
        // Without a context the use ends here, and -1 tells vlEndRectClip that nothing is left to
        // undo.
        vlUnuseDeviceDC(device);
        return -1;
    }
    // The temporary clip lives in a saved state, so the pair leaves the
    // context's own clip as it was.
    int saved = c->save();
    vlRect box = *r;
    // When the two do not meet, the clip becomes an empty box and nothing is drawn until the pair
    // ends.
    if (clip && !vlSectRect(&box, clip, &box)) box = vlRect{};
    c->intersectClipRect(winRect(box));
    return saved;
}

void vlEndRectClip(vlDevice* device, intptr_t value) {
    if (value < 0) return;
    // A value of 0 means no state was saved: there is nothing to restore, but the use of the
    // context still has to end.
    if (device->context && value > 0) vlContextOf(device->context)->restore(int(value));
    vlUnuseDeviceDC(device);
}

int32_t vlDisplayOffscreenBudget() {
    qwdraw::Size screen = qwdraw::displaySize();
    int64_t bits = qwsys::systemFacts().bitsPerPixel;
    // The same row formula as startBand, in 64 bits. A display of 1920 by 1080 at 32 bits gives 32
    // * 241 = 7712 bytes a row and 8328960 in all, so a rectangle of that size at that depth fits
    // one band.
    int64_t rowBytes = bits * (screen.cx / 8 + 1);
    rowBytes += rowBytes & 1;
    int64_t bytes = rowBytes * screen.cy;
    return int32_t(std::clamp<int64_t>(bytes, kDefaultBudget, INT32_MAX));
}
