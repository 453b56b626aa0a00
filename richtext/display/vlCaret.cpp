/*
 * Keeps the system caret and the inverted selection in step with the document. The caret procedure
 * screens a verb against the attribute bits for a caret that is created, shown or due to be
 * recreated, and then hands it to the placing code. That code works out the position and height
 * from the text block, line, style and page area before it touches the window. The created and
 * shown bits must match the real caret, because later verbs are skipped or run on their word.
 * Highlighting uses none of this state and works straight from the rectangles of a shape.
 */
#include "richtext/display/vlCaret.h"

#include <algorithm>

#include "platform/draw/QWdrawWindow.h"
#include "richtext/core/vlGeometry.h"
#include "richtext/display/vlCaretMoves.h"
#include "richtext/display/vlDevice.h"
#include "richtext/display/vlRegion.h"
#include "richtext/display/vlShape.h"
#include "richtext/display/vlTextBlock.h"

namespace {

bool has(const vlDoc* doc, uint32_t bit) { return (doc->attributes & bit) != 0; }

// Both bits are cleared together, so shown cannot outlive created. The system call is made only
// for a caret this document created.
void destroyDocCaret(vlDoc* doc) {
    if (has(doc, vlAttrCaretCreated)) qwdraw::destroyCaret();
    doc->attributes &= ~uint32_t(vlAttrCaretCreated | vlAttrCaretShown);
}

}  // namespace

// The hook receives the page counted from one, so page 0 goes out as 1. The optional offset is
// added to the page part's own offset, while the rectangle is passed unmoved.
void vlCallPageHook(vlDoc* doc, int32_t page, const vlPoint* offset, int16_t verb, const vlScaleRecord* scale,
                    intptr_t state) {
    if (!vlGetHook<vlGhErase>(doc)) return;
    vlPoint at{0, 0};
    vlRect r = vlPagePartRect(doc, page, &at);
    if (offset) {
        at.v += offset->v;
        at.h += offset->h;
    }
    vlCallHook<vlGhErase>(doc, page + 1, &r, scale, &at, verb, state);
}

bool vlCreateCaret(vlDoc* doc, int32_t, int32_t, int32_t height) {
    vlDevice& d = doc->device;
    // The height is given to the system at creation, so a different height means destroying the
    // caret first. That clears the created bit, and the next test then makes a new one; with an
    // equal height the existing caret is reused.
    if (height != d.caretHeight) destroyDocCaret(doc);
    if (!has(doc, vlAttrCaretCreated)) {
        qwdraw::createCaret(vlWindowOf(d.window), 1, height);
        doc->attributes |= vlAttrCaretCreated;
        doc->attributes &= ~uint32_t(vlAttrRecreateCaret);
    }
    d.caretHeight = height;
    return true;
}

void vlPlaceCaret(vlDoc* doc, vlSelectPoint* point, int16_t verb) {
    if (point->flags & vlPointRecompute) vlLocatePoint(doc, point);
    uint16_t blockIndex = 0;
    vlTextBlock* found = vlFindTextBlock(doc, point->offset, &blockIndex, {.load = true});
    // Copied because the pointer leads into doc->blocks, which is released on the next line.
    vlTextBlock block = *found;
    vlUnuseMemory(doc->blocks);
    vlLineRecord line{};
    {
        vlUsing<vlLineRecord> lines(block.lines);
        if (lines.count() == 0) return;
        line = lines[std::min<int32_t>(point->lineIndex, lines.count() - 1)];
        if (line.flags == vlLineEndMarker) return;
    }
    // The early returns above come before this call, so verb 0 here is matched by verb 1 at the
    // end of the function.
    vlCallPageHook(doc, line.page, nullptr, 0, nullptr, 0);

    // The caret takes the height of the character before it.
    int32_t at = point->offset > 0 ? point->offset - 1 : 0;
    vlStyleInfo style{};
    {
        vlUsing<vlStyleRun> runs(doc->styleRuns);
        int32_t i = vlRunIndexAt(runs.get(), runs.count(), at);
        vlGetMemoryRecord(doc->styles, runs[i].index, &style);
    }
    int32_t height = style.ascent + style.descent;
    // With a line bottom of 120, a baseline distance of 4 and an ascent of 12, the caret's top is
    // 104.
    int32_t v = line.rect.bottom - line.baseline - style.ascent;
    int32_t h = line.rect.left + point->caretH - 1;
    vlPoint pageOffset{0, 0};
    vlRect part = vlPagePartRect(doc, line.page, &pageOffset);
    vlOffsetRect(&part, pageOffset.h, pageOffset.v);
    // A line starting at 10 with caretH 0 gives 9 above; if the page part also starts at 10, the
    // clamp brings the caret back to 10.
    h = std::max(std::min(h, part.right - 1), part.left);

    vlDevice& d = doc->device;
    const vlPoint scroll = vlDrawScroll(doc);
    vlPoint p{v - scroll.v + d.originV, h - scroll.h + d.originH};
    vlScalePoint(&d.scale, nullptr, &p);
    vlScaleValue(d.scale.factor, 0, &height);
    p.v = vlClampCoord(p.v);
    p.h = vlClampCoord(p.h);
    height = vlClampCoord(height);

    if (verb == vlCaretHide || verb == vlCaretHide2) {
        destroyDocCaret(doc);
    } else if (verb == vlCaretRemember) {
        // The second value is kept from being zero, so a remembered point differs from the {0, 0}
        // that a selection change stores.
        doc->caretPoint = vlPoint{p.v + 1, p.h == 0 ? 1 : p.h};
    } else if (verb != vlCaretRefresh) {
        // A caret already shown is left where it is, so it has to be hidden before it can appear
        // at a new place.
        if (!has(doc, vlAttrCaretShown) && vlCreateCaret(doc, p.h, p.v, height)) {
            qwdraw::setCaretPos(p.h, p.v);
            qwdraw::showCaret(vlWindowOf(d.window));
            doc->attributes |= vlAttrCaretShown;
        }
    }
    vlCallPageHook(doc, line.page, nullptr, 1, nullptr, 0);
}

void vlDefaultCaretProc(vlDoc* doc, vlSelectPoint* point, int16_t verb) {
    if (has(doc, vlAttrNoTyping) || (doc->docFlags & vlDocCaretSuppressed) || !doc->device.window || verb < 1 ||
        verb > 9)
        return;
    bool recreate = has(doc, vlAttrRecreateCaret) && has(doc, vlAttrCaretCreated);
    switch (verb) {
        case vlCaretShow:
            vlPlaceCaret(doc, point, verb);
            doc->attributes |= vlAttrCaretShown;
            break;
        case vlCaretHide:
        case vlCaretHide2:
            // Hiding a caret that is not shown does nothing, so repeated hides are harmless.
            if (has(doc, vlAttrCaretShown)) {
                vlPlaceCaret(doc, point, verb);
                doc->attributes &= ~uint32_t(vlAttrCaretShown);
            }
            break;
        case vlCaretRefresh:
            if (recreate) {
                destroyDocCaret(doc);
                vlPlaceCaret(doc, point, verb);
            } else if (has(doc, vlAttrCaretShown)) {
                vlPlaceCaret(doc, point, verb);
            }
            break;
        case vlCaretRestore:
            // Destroying the caret also clears the shown bit, which makes the next test place it
            // anew.
            if (recreate) destroyDocCaret(doc);
            if (!has(doc, vlAttrCaretShown)) vlPlaceCaret(doc, point, verb);
            break;
        case vlCaretPlace:
        case vlCaretPlace2:
            if (!has(doc, vlAttrCaretCreated)) vlPlaceCaret(doc, point, verb);
            break;
        default:
            vlPlaceCaret(doc, point, verb);
            break;
    }
}

void vlDefaultHiliteProc(vlDoc* doc, vlShape shape) {
    if (!shape) return;
    vlDevice& d = doc->device;
    int32_t savedId = 0;
    vlBeginTextMetrics(doc, &savedId);
    qwdraw::Context* c = vlContextOf(d.context);
    doc->drawFactor = d.scale.factor;
    vlRect visible{};
    vlGetShapeBounds(doc->visible, &visible);
    if (doc->attributes & vlAttrScaledClip) vlScaleRect(&d.scale, nullptr, &visible);
    // Negative insets grow the visible bounds by 8 on each side, so rectangles just outside them
    // are still inverted.
    vlInsetRect(&visible, -8, -8);
    vlPoint p = vlWindowPosition(doc);
    vlShapeIter it;
    vlOpenShapeIter(shape, &it);
    int32_t page = -1;
    vlRect pagePart{};
    for (uint16_t i = 0; i < it.partCount; ++i) {
        const vlRect& r = it.parts[i];
        vlRect meet;
        // The page is looked up again only when a rectangle no longer meets the current page part,
        // or for the first rectangle, when page is still -1.
        if (page < 0 || !vlSectRect(&r, &pagePart, &meet)) {
            uint16_t found = 0;
            vlPoint off{0, 0};
            vlPageOfRect(doc, &r, &found, &off);
            if (int32_t(found) != page) {
                page = found;
                pagePart = vlPagePartRect(doc, page, &off);
                vlOffsetRect(&pagePart, off.h, off.v);
                vlCallPageHook(doc, page, nullptr, 0, nullptr, 0);
                vlCallPageHook(doc, page, nullptr, 3, nullptr, 0);
            }
        }
        vlRect w;
        vlCopyScaledRect(&d.scale, &r, &w, &p);
        if (w.bottom > visible.top && w.top < visible.bottom && c)
            c->invertRect(qwdraw::Rect{w.left, w.top, w.right, w.bottom});
    }
    // Balances the opening of the iterator; it.parts must not be used after this.
    vlUnuseMemory(shape);
    doc->drawFactor = 0;
    if (c && d.scale.factor != 0) vlSetScaleMapping(c, &d);
    if (page >= 0) vlCallPageHook(doc, page, nullptr, 1, nullptr, 0);
    vlEndTextMetrics(doc, savedId);
}
