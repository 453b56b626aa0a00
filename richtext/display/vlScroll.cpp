/*
 * Moves a document's view and repaints what comes into sight. vlScrollBy turns a verb per axis
 * into a distance, and vlScrollByAmount rounds it, clamps it to the limits and stores the new
 * position. vlApplyScroll then shifts the pixels by the difference between previousScroll and
 * scroll, so both must be set before it runs. Distances are positive toward the top and left and
 * are subtracted from the position. The caret is prepared before the position changes and placed
 * again after the paint.
 */
#include "richtext/display/vlScroll.h"

#include <algorithm>
#include <memory>
#include <type_traits>

#include "richtext/core/vlGeometry.h"
#include "richtext/core/vlSubref.h"
#include "richtext/display/vlBlockLayout.h"
#include "richtext/display/vlCaret.h"
#include "richtext/display/vlDevice.h"
#include "richtext/display/vlDisplay.h"
#include "richtext/display/vlDocAreas.h"
#include "richtext/display/vlRegion.h"
#include "richtext/display/vlSelection.h"
#include "richtext/display/vlShape.h"
#include "richtext/display/vlTextEdit.h"

namespace {

// With either bit set, the caret steps return early and no range highlight is redrawn after a
// scroll.
constexpr uint32_t kInactiveOrHidden = vlAttrInactive | vlAttrHidden;
constexpr uint32_t kDirtyScrolled = 0x10;

// The visible bounds in document units.
vlRect visibleBounds(vlDoc* doc) {
    // Without vlAttrScaledClip the visible shape is in device units, so the negated factor scales
    // it back. With the attribute it is in document units already. A document with no visible
    // shape gives an empty rectangle at zero.
    vlRect r{0, 0, 0, 0};
    if (doc->visible) vlGetShapeBounds(doc->visible, &r);
    if (!(doc->attributes & vlAttrScaledClip) && doc->device.scale.factor != 0) {
        vlScaleRecord back = doc->device.scale;
        back.factor = -back.factor;
        vlScaleRect(&back, nullptr, &r);
    }
    return r;
}

// The visible bounds in window coordinates.
vlRect visibleWindowBounds(vlDoc* doc) {
    vlRect r{0, 0, 0, 0};
    if (doc->visible) vlGetShapeBounds(doc->visible, &r);
    // The reverse case of visibleBounds: here a shape kept in document units has to be scaled up
    // to the device before the origin is added.
    if (doc->attributes & vlAttrScaledClip) vlScaleRect(&doc->device.scale, nullptr, &r);
    vlOffsetRect(&r, doc->device.originH, doc->device.originV);
    return r;
}

// Rounds a step's size up to the granularity, keeping its sign.
int32_t roundToGranularity(int32_t step, int32_t mask) {
    if (mask == -1 || step == 0) return step;
    // The mask is the negative of the unit: -8 gives 8, so a step of 13 becomes 16 and -13 becomes
    // -16. A mask that gives no positive unit leaves the step as it is.
    int32_t unit = ~mask + 1;
    if (unit <= 0) return step;
    int32_t size = std::abs(step);
    size = (size + unit - 1) / unit * unit;
    return step < 0 ? -size : size;
}

// The bounds of the line around the vertical position, or false.
bool lineAround(vlDoc* doc, int32_t v, vlRect* out) {
    vlUsing<vlTextBlock> blocks(doc->blocks);
    for (int32_t i = 0; i < blocks.count(); ++i) {
        // Top edges are inclusive and bottom edges exclusive, here and for the lines, so a
        // position on the border of two lines belongs to the lower one.
        if (blocks[i].bounds.bottom <= v || blocks[i].bounds.top > v) continue;
        vlUsing<vlLineRecord> lines(blocks[i].lines);
        // The record array can hold an end marker, whose rectangle must not be taken for a line.
        for (int32_t k = 0; k < lines.count() && lines[k].flags != vlLineEndMarker; ++k)
            if (lines[k].rect.top <= v && lines[k].rect.bottom > v) {
                *out = lines[k].rect;
                return true;
            }
    }
    return false;
}

// The vertical step of a verb (positive: toward the top).
int32_t verticalStep(vlDoc* doc, int16_t verb, int32_t limit) {
    const vlRect visible = visibleBounds(doc);
    const int32_t height = visible.bottom - visible.top;
    // The edges of the view in the text's coordinates, which is what lineAround compares with.
    const int32_t top = doc->scroll.v + visible.top, bottom = doc->scroll.v + visible.bottom;
    const int32_t kind = std::abs(verb);
    const bool up = verb > 0;
    vlRect line{};
    switch (kind) {
        case vlScrollLine: {
            // A step set on the document takes precedence over the measured line height.
            if (doc->lineStepV != 0) return up ? doc->lineStepV : -doc->lineStepV;
            int32_t step = 16;
            // The line holding the unit just above the view is brought in whole: with the view's
            // top at 100 and a line from 90 to 110, the step is 10. A line reaching out further
            // than an eighth of the height plus 16 is not taken in one go; the step stays 16.
            if (up && lineAround(doc, top - 1, &line) && top - line.top <= height / 8 + 16) step = top - line.top;
            if (!up && lineAround(doc, bottom, &line) && line.bottom - bottom <= height / 8 + 16)
                step = line.bottom - bottom;
            if (step <= 0) step = 16;
            return up ? step : -step;
        }
        case vlScrollPage: {
            int32_t step = height;
            // A line cut by the top edge stays in view, whole, at the bottom. With height 400, top
            // 1000 and a line from 990 to 1010, the step is 390 and the new view runs from 610 to
            // 1010.
            if (up && lineAround(doc, top, &line) && line.top < top) step -= line.bottom - top;
            // Going down, the line cut by the bottom edge becomes the first line of the new view.
            if (!up && lineAround(doc, bottom - 1, &line) && line.bottom > bottom) step -= bottom - line.top;
            // A cut line as tall as the view would leave no step or one in the wrong direction; at
            // least 1 keeps the scroll moving.
            step = std::max(step, 1);
            return up ? step : -step;
        }
        case vlScrollToStart: return doc->scroll.v;
        // The distance still left to the limit, negative because the position has to grow.
        case vlScrollToEnd: return -(limit - doc->scroll.v);
        default: return 0;
    }
}

// The horizontal counterpart has no lines to align with: a line step is lineStepH or an eighth of
// the width, at least 1, and a page step is the full width.
int32_t horizontalStep(vlDoc* doc, int16_t verb, int32_t limit) {
    const vlRect visible = visibleBounds(doc);
    const int32_t width = visible.right - visible.left;
    const bool left = verb > 0;
    switch (std::abs(verb)) {
        case vlScrollLine: {
            int32_t step = doc->lineStepH != 0 ? doc->lineStepH : std::max(width / 8, 1);
            return left ? step : -step;
        }
        case vlScrollPage: return left ? std::max(width, 1) : -std::max(width, 1);
        case vlScrollToStart: return doc->scroll.h;
        // The limit without a change of sign, as the verb has always done.
        case vlScrollToEnd: return limit;
        default: return 0;
    }
}

}  // namespace

// Gives the largest scroll position on each axis; either pointer may be null. The layout has to be
// finished before the bounds are updated, since the limits are taken from those bounds.
void vlGetScrollLimits(vlDoc* doc, int32_t* limitH, int32_t* limitV) {
    // The view scrolls over the main text, also while a nested text is edited.
    vlMainTextScope mainText(doc);
    vlLayoutAll(doc);
    vlUpdateDocBounds(doc, false);
    const vlRect visible = visibleBounds(doc);
    vlRect extent = doc->bounds;
    // With both page flags set and a page shape that isn't empty, the pages' extent counts instead
    // of the text's.
    if ((doc->info.pageFlags & vlPageNoForce40) && (doc->info.pageFlags & vlPageScrollExtent) &&
        !vlIsEmptyShape(doc->page))
        vlGetShapeBounds(doc->page, &extent);
    // How far the extent passes the view, plus the extra room: a bottom of 1000 against a visible
    // 400 with 20 extra gives 620. Content that fits gives 0.
    int32_t v = std::max(0, extent.bottom - visible.bottom + doc->extraRoomV);
    int32_t h = std::max(0, extent.right - visible.right + doc->extraRoomH);
    // An unlimited width has no right end to scroll to.
    if (extent.right >= vlUnlimited) h = 0;
    // The mask rounds down to a multiple of the unit: 620 with a mask of -16 becomes 608.
    if (limitV) *limitV = v & doc->scrollMaskV;
    if (limitH) *limitH = h & doc->scrollMaskH;
}

// Must run while the old position still holds, as the caret's place is measured against what is on
// screen now. A range selection has no caret to prepare.
void vlPrepareCaretScroll(vlDoc* doc) {
    if (doc->selectCount != 0 || (doc->attributes & kInactiveOrHidden)) return;
    if (doc->info.pageFlags & vlPageCaretScroll) {
        // The caret keeps its place in the visible area across the scroll.
        if (doc->caretPoint.v == 0 && doc->caretPoint.h == 0) vlCaretVerb(doc, vlCaretRemember);
        const vlRect visible = visibleWindowBounds(doc);
        doc->caretPlace = vlPoint{doc->caretPoint.v - visible.top, doc->caretPoint.h - visible.left};
    }
    if (doc->attributes & vlAttrCaretShown) vlCaretVerb(doc, 4);
}

void vlCaretFollowScroll(vlDoc* doc) {
    if (doc->selectCount != 0 || (doc->attributes & kInactiveOrHidden)) return;
    // Dropped because it belongs to the old position; the loop below sets it again when the caret
    // keeps its place in the view.
    doc->caretPoint = vlPoint{0, 0};
    if ((doc->info.pageFlags & vlPageCaretScroll) && vlGetHook<vlGhPointToOffset>(doc)) {
        const vlRect visible = visibleWindowBounds(doc);
        // The text hit may lie on a line partly outside the view, so the place is shifted inward
        // and tried again. After three rounds the last hit stands, even if its caret still sticks
        // out.
        for (int round = 0; round < 3; ++round) {
            // The insertion point goes to the text now at the caret's old place.
            vlPoint window{visible.top + doc->caretPlace.v, visible.left + doc->caretPlace.h};
            const vlPoint scroll = vlDrawScroll(doc);
            // From window to text coordinates: the origin comes off and the drawing scroll is
            // added.
            vlPoint at{window.v - doc->device.originV + scroll.v, window.h - doc->device.originH + scroll.h};
            vlSelectPoint hit{};
            vlCallHook<vlGhPointToOffset>(doc, &at, int16_t(0), &hit);
            {
                // A selection needs a start and an end point; both get the same hit, which makes
                // it an insertion point.
                if (vlGetMemoryCount(doc->selection) < 2) vlSetMemoryCount(doc->selection, 2);
                vlUsing<vlSelectPoint> points(doc->selection);
                points[0] = hit;
                points[1] = points[0];
            }
            doc->anchorOffset = hit.offset;
            doc->caretPoint = window;
            vlRect caret{};
            vlGetCaretRect(doc->self, -1, &caret);
            vlOffsetRect(&caret, doc->device.originH, doc->device.originV);
            // Up to two units outside the view are tolerated at either edge. A caret top of 40
            // against a visible top of 50 moves the place down by 11.
            if (caret.top + 2 < visible.top) {
                doc->caretPlace.v += visible.top - caret.top + 1;
            } else if (caret.bottom - 2 > visible.bottom) {
                doc->caretPlace.v -= caret.bottom - visible.bottom + 1;
            } else {
                break;
            }
        }
        vlUpdateInsertStyle(doc);
    }
    vlCaretVerb(doc, 8);
}

void vlApplyScroll(vlDoc* doc, bool notify, vlDrawMode drawMode) {
    doc->device.dirty |= kDirtyScrolled;
    vlDeviceStateScope drawing(doc);
    // Positive values move the pixels down or right: a position going from 100 to 60 gives 40.
    int32_t dv = doc->previousScroll.v - doc->scroll.v;
    int32_t dh = doc->previousScroll.h - doc->scroll.h;
    // With attribute 0x10 the drawing offset stays: the host moves its view
    // itself, so no pixels move here.
    if (doc->attributes & vlAttrResetScroll) dv = dh = 0;
    // The position is in document units, but the device scroll needs device units.
    vlScaleValue(doc->device.scale.factor, 0, &dv);
    vlScaleValue(doc->device.scale.factor, 0, &dh);
    // With no distance left, neither pixels nor paint are touched; the caret step at the end still
    // runs.
    if (dv != 0 || dh != 0) {
        vlRect visible{0, 0, 0, 0};
        if (doc->visible) vlGetShapeBounds(doc->visible, &visible);
        if (doc->attributes & vlAttrScaledClip) vlScaleRect(&doc->device.scale, nullptr, &visible);
        vlInsetRect(&visible, doc->scrollInset, doc->scrollInset);
        vlOffsetRect(&visible, doc->device.originH, doc->device.originV);
        // What the device scroll uncovered, in the visible area's units.
        std::unique_ptr<std::remove_pointer_t<vlShape>, decltype(&vlDisposeShape)> uncovered(
            vlNewShape(doc->globals->mem, nullptr), &vlDisposeShape);
        // Scrolls one axis and adds the uncovered strip to the shape. The notify hook is called
        // with the distances before the move and with zeros after it.
        auto scrollAxis = [&](int32_t h, int32_t v) {
            if (h == 0 && v == 0) return;
            if (notify && vlGetHook<vlGhScrollNotify>(doc)) vlCallHook<vlGhScrollNotify>(doc, h, v, drawMode);
            if (drawMode != vlDrawNone) {
                vlRect strip{};
                qwdraw::RegionHandle region = vlScrollDevice(doc, &visible, h, v, &strip);
                // The returned region is deleted here unless it is the document's own clip region,
                // which is still in use.
                if (!doc->device.clipRegion || region.id != reinterpret_cast<uintptr_t>(doc->device.clipRegion))
                    qwdraw::deleteObject(region);
                // The strip comes back in window coordinates and must return to the units of
                // doc->visible, undoing the offset and scale applied above.
                vlOffsetRect(&strip, -doc->device.originH, -doc->device.originV);
                if (doc->attributes & vlAttrScaledClip) {
                    vlScaleRecord back = doc->device.scale;
                    back.factor = -back.factor;
                    vlScaleRect(&back, nullptr, &strip);
                }
                vlAddRectToShape(uncovered.get(), &strip);
            }
            if (notify && vlGetHook<vlGhScrollNotify>(doc)) vlCallHook<vlGhScrollNotify>(doc, 0, 0, drawMode);
        };
        scrollAxis(0, dv);
        scrollAxis(dh, 0);
        if (drawMode != vlDrawNone) {
            // The typing mode is replaced here as well, since a caller can get here without
            // passing vlScrollBy.
            const vlDrawMode mode = drawMode == vlDrawTyping ? vlDrawBracketedPlain : drawMode;
            bool nestedEntered = false;
            {
                // The main text is drawn, its nested texts with it; entered
                // ones are entered again at the end of the scope.
                vlMainTextScope mainText(doc);
                nestedEntered = !mainText.entered().empty();
                // Modes that do not erase as they draw get the pages' areas
                // erased first (offscreen drawing erases each band itself).
                if (mode != vlDrawOffscreen) vlWalkVisiblePages(doc->self, uncovered.get());
                vlSelectClip(doc, 0, nullptr);
                if (vlGetHook<vlGhScrollNotify2>(doc))
                    vlCallHook<vlGhScrollNotify2>(doc, doc->scroll.h, doc->scroll.v, int16_t(0));
                // Draw mode 5 also erases what now shows below the text.
                if (mode == vlDrawOffscreen) doc->docFlags |= vlDocEraseBelow;
                // Only what came into view: lines and pages outside the
                // uncovered strips are skipped, the rest is clipped to them.
                vlRedrawRange(doc, nullptr, 0, -1, uncovered.get(), nullptr, mode,
                              doc->selectCount != 0 && mainText.entered().empty());
                vlDrawPageAreas(doc, nullptr, nullptr, uncovered.get(), mode);
                // Cleared right after the paint so that later drawing does not erase below the
                // text.
                doc->docFlags &= ~uint32_t(vlDocEraseBelow);
            }
            // A range highlight the paint did not bring back (drawing that
            // leaves the selection alone, or a nested text's) is drawn in
            // the strips only: elsewhere it moved with the pixels.
            const bool paintRestored = !nestedEntered && (mode == vlDrawDirect || mode == vlDrawOffscreen ||
                                                          mode == vlDrawBracketed);
            if (doc->selectCount != 0 && !paintRestored && !(doc->attributes & (kInactiveOrHidden | vlAttrPrinting))) {
                // The highlight is clipped to the strips for this one call; the plain clip is
                // selected again below.
                vlSelectClip(doc, 1, uncovered.get());
                vlDrawSelection(doc, vlSelectionRestore);
            }
            vlSelectClip(doc, 0, nullptr);
            if (vlGetHook<vlGhScrollNotify2>(doc))
                vlCallHook<vlGhScrollNotify2>(doc, doc->scroll.h, doc->scroll.v, int16_t(1));
        }
    }
    doc->device.dirty |= kDirtyScrolled;
    if (doc->selectCount == 0 && drawMode != vlDrawNone) vlCaretFollowScroll(doc);
}

void vlScrollByAmount(vlDoc* doc, int32_t* amountH, int32_t* amountV, bool hAtLimit, bool vAtLimit, bool notify,
                      vlDrawMode drawMode) {
    int32_t limitH = 0, limitV = 0;
    vlGetScrollLimits(doc, &limitH, &limitV);
    // Rounding is skipped for a step that reaches an end, so that it can land exactly there.
    if (!hAtLimit) *amountH = roundToGranularity(*amountH, doc->scrollMaskH);
    if (!vAtLimit) *amountV = roundToGranularity(*amountV, doc->scrollMaskV);
    // At position 100 an amount of 150 would give -50 and is held at 0.
    int32_t newV = std::clamp(doc->scroll.v - *amountV, 0, std::max(limitV, 0));
    int32_t newH = std::clamp(doc->scroll.h - *amountH, 0, std::max(limitH, 0));
    // A position beyond the limit already (the text shrank) may only come back.
    if (doc->scroll.v > limitV && *amountV > 0) newV = std::max(doc->scroll.v - *amountV, 0);
    // With the position at 500, a limit of 300 and an amount of 50, the clamp alone would jump to
    // 300; this goes to 450. An amount of zero or away from the start still ends at the limit.
    if (doc->scroll.h > limitH && *amountH > 0) newH = std::max(doc->scroll.h - *amountH, 0);
    *amountV = doc->scroll.v - newV;
    *amountH = doc->scroll.h - newH;
    // The amounts now hold the distance really moved, which the caller gets back; when both are
    // zero, caret and screen stay untouched.
    if (*amountV == 0 && *amountH == 0) return;
    vlPrepareCaretScroll(doc);
    doc->attributes |= vlAttrBlocksDeleted;
    // The old position must be saved before it is overwritten, because vlApplyScroll works from
    // the difference.
    doc->previousScroll = doc->scroll;
    doc->scroll = vlPoint{newV, newH};
    vlApplyScroll(doc, notify, drawMode);
}

void vlScrollBy(vlDocRef ref, int16_t horizontalVerb, int16_t verticalVerb, vlDrawMode drawMode) {
    vlUsing<vlDoc> hold(ref);
    vlDoc* doc = hold.get();
    // Set even if nothing moves, so that the two positions then agree.
    doc->previousScroll = doc->scroll;
    if (drawMode == vlDrawTyping) drawMode = vlDrawBracketedPlain;
    int32_t limitH = 0, limitV = 0, h = 0, v = 0;
    {
        // Steps go by the main text's lines.
        vlMainTextScope mainText(doc);
        vlGetScrollLimits(doc, &limitH, &limitV);
        h = horizontalStep(doc, horizontalVerb, limitH);
        v = verticalStep(doc, verticalVerb, limitV);
    }
    // True when the step reaches or passes either end, for instance a step of 40 from position 30,
    // which exempts it from rounding.
    bool hAtLimit = doc->scroll.h - h <= 0 || doc->scroll.h - h >= limitH;
    bool vAtLimit = doc->scroll.v - v <= 0 || doc->scroll.v - v >= limitV;
    vlScrollByAmount(doc, &h, &v, hAtLimit, vAtLimit, true, drawMode);
}

void vlDefaultAutoScrollProc(vlDoc* doc, int16_t horizontal, int16_t vertical, vlPoint* point, vlDrawMode drawMode) {
    // Taken before the scroll, which changes doc->scroll in place.
    vlPoint before = doc->scroll;
    vlScrollBy(doc->self, horizontal, vertical, drawMode);
    // In this mode no pixels move here, so the caller's point is shifted by the change in
    // position: from 100 to 140 adds 40. The point may be null.
    if (point && (doc->attributes & vlAttrResetScroll)) {
        point->v += doc->scroll.v - before.v;
        point->h += doc->scroll.h - before.h;
    }
}
