// Regions, clipping, offscreen drawing and scrolling.
//
// A document draws only inside its visible area, on its page area and never
// over its exclusion area: those shapes become platform regions in window
// coordinates (device units).  The clip region is rebuilt only when its
// inputs changed.  Flicker-free drawing goes through an offscreen bitmap in
// bands no larger than the globals' budget; nested begin/end pairs copy the
// bitmap once.
#pragma once

#include <cstdint>

#include "platform/draw/QWdrawRegion.h"
#include "richtext/core/vlDoc.h"

inline qwdraw::RegionHandle vlRegionOf(vlHandle h) {
    qwdraw::RegionHandle r;
    r.id = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(h));
    return r;
}

// The window position of the document: device origin less scroll position.
vlPoint vlWindowPosition(const vlDoc* doc);

// The region becomes the union of the shape's parts, each cut by clip (when
// given), moved by (h, v), scaled about that offset (when scale is given) and
// shrunk by inset on every side.
void vlShapeToRegion(vlShape shape, int32_t h, int32_t v, const vlScaleRecord* scale, int32_t inset, const vlRect* clip,
                     qwdraw::RegionHandle region);
void vlPageAreaRegion(vlDoc* doc, const vlScaleRecord* scale, qwdraw::RegionHandle region);
// The exclusion area as a region (empty when it does not meet the visible
// area); true when not empty.
bool vlExclusionRegion(vlDoc* doc, const vlScaleRecord* scale, qwdraw::RegionHandle region);
// Cuts the region by the page rectangle less the page's insets (general hook
// 28); insets of 0 leave it alone.
void vlClipPageInset(vlDoc* doc, const vlRect* pageRect, const vlScaleRecord* scale, const vlPoint* offset,
                     int32_t page, qwdraw::RegionHandle region);
// True when the clip must be rebuilt; with update the inputs are saved and
// the device's dirty word cleared.
bool vlClipChanged(vlDoc* doc, bool update);
// Selects the clip of the document's device: mode 0 the visible area (page
// area and exclusion applied, rebuilt only on change), mode 1 the bounds of
// the shape alone, other modes the last region built.
void vlSelectClip(vlDoc* doc, int16_t mode, vlShape shape);
bool vlIsRegionEmpty(qwdraw::RegionHandle region);

// Starts (or joins) offscreen drawing of r: rect receives the band drawn,
// offset what moves drawing onto the bitmap's origin.
void vlBeginOffscreen(vlDoc* doc, const vlRect* r, vlRect* rect, vlPoint* offset, const vlLineRecord* line,
                      intptr_t value);
// Ends a level; the outermost copies the band to the document's context.
// Returns 0 when another band must be drawn (rect and offset then describe
// it), else 1.
int32_t vlEndOffscreen(vlDoc* doc, vlDevice* device, const vlLineRecord* line, vlPoint* offset, vlRect* rect,
                       intptr_t value);
// Scrolls r of the document's context by (dh, dv) and fills the uncovered
// part; returns the region to redraw (the device's clip region, or a new
// region the caller deletes when the device has none).  out receives the
// uncovered box.
qwdraw::RegionHandle vlScrollDevice(vlDoc* doc, const vlRect* r, int32_t dh, int32_t dv, vlRect* out);
// Fills the (scaled, moved) rectangle with the current device's background.
void vlEraseRect(vlGlobals* globals, const vlRect* r, const vlScaleRecord* scale, const vlPoint* offset);
// General hook 22: verb 2 erases the page rectangle.
void vlDefaultPageAreaProc(vlDoc* doc, int32_t page, const vlRect* rect, const vlScaleRecord* scale,
                           const vlPoint* offset, int16_t verb, intptr_t state);
// The context's clip becomes the rectangle (cut by clip when given) until
// vlEndRectClip with the value returned.
intptr_t vlBeginRectClip(vlDevice* device, const vlRect* r, const vlRect* clip);
void vlEndRectClip(vlDevice* device, intptr_t value);

// The bytes of an offscreen bitmap as large as the display: what the
// program's start-up sets as the globals' budget (never below 48000).
int32_t vlDisplayOffscreenBudget();
// Deletes the bitmap kept from the last offscreen band of the globals (all
// globals: null): when an offscreen drawing ends, and at shutdown.
void vlDropSpareBand(vlGlobals* g);
