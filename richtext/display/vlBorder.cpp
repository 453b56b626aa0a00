/*
 * Draws paragraph borders and shading, page borders and the area around pages, and records or
 * replays simple line drawings. Rectangles are taken apart into sides; vlDrawBorderLine turns one
 * side's style byte into one or more bars, and vlDrawBar paints each bar. While a device has a
 * polygon recorder set, bars are appended to that record as segments instead of being painted, and
 * fills are dropped. vlDrawLockedPolygon plays a record back, scaled to a target rectangle,
 * through the same vlDrawBar. Bars are horizontal or vertical only, so no slanted line can be
 * drawn.
 */
#include "richtext/display/vlBorder.h"

#include <algorithm>
#include <vector>

#include "platform/draw/QWdrawObjects.h"
#include "richtext/core/vlGeometry.h"
#include "richtext/core/vlServices.h"
#include "richtext/display/vlDevice.h"
#include "richtext/display/vlDocAreas.h"
#include "richtext/display/vlFloating.h"
#include "richtext/display/vlFont.h"
#include "richtext/display/vlRegion.h"
#include "richtext/display/vlShape.h"
#include "richtext/display/vlTextBlock.h"

namespace {

// Set in the byte above the three color bytes, so it survives only where a color is not masked
// with 0xFFFFFF.
constexpr uint32_t kPaletteIndex = 0x1000000;
constexpr uint32_t kBlack = 0;

// A border word packs one style byte per side, from the low byte up: left, right, top, bottom.
// With 0x02010000 the top style is 1, the bottom style is 2, and left and right are 0, which
// callers take as no border on that side.
uint8_t sideStyle(vlBorderWord word, int16_t side) {
    switch (side) {
        case vlSideLeft: return uint8_t(word);
        case vlSideRight: return uint8_t(word >> 8);
        case vlSideTop: return uint8_t(word >> 16);
        default: return uint8_t(word >> 24);
    }
}

// A current device in the globals takes precedence over the document's own, so border lines follow
// whatever device is being drawn to at the moment.
vlDevice* drawingDevice(vlDoc* doc) {
    return doc->globals->currentDevice ? doc->globals->currentDevice : &doc->device;
}

// What a side takes beside the rectangle: its width, twice plus one for a
// double line, twice for a drop shadow.
int32_t sideExtent(uint8_t style) {
    // For a width of 3 this gives 7 for a double line (two lines and a one-pixel gap), 6 with a
    // drop shadow and 3 otherwise. Double is tested first, so it wins when both bits are set.
    int32_t w = style & vlBorderWidth;
    if (style & vlBorderDouble) return 2 * w + 1;
    if (style & vlBorderShadow) return 2 * w;
    return w;
}

void bar(vlDevice* d, int32_t v1, int32_t h1, int32_t v2, int32_t h2, uint32_t color, int32_t w) {
    vlDrawBar(d, vlPoint{v1, h1}, vlPoint{v2, h2}, color, w);
}

// A three-dimensional side of width w >= 3: two one-pixel bars m apart, the
// join flags deciding their ends.
void draw3D(vlDevice* d, vlPoint from, vlPoint to, int32_t w, uint32_t j, int16_t side, uint32_t light,
            uint32_t dark) {
    // For w = 4, m is 2: a top side from h 0 to h 100 at v 10 gets a light bar at v 10 over h 0 to
    // 99 and a dark one at v 12 starting at h 2. Ends are pulled back by 1 because vlDrawBar adds
    // the width to the end coordinates.
    int32_t m = w - 2;
    int32_t v1 = from.v, h1 = from.h, v2 = to.v, h2 = to.h;
    switch (side) {
        case vlSideTop:
            h2 -= 1;
            bar(d, v1, h1, v2, h2, light, 1);
            h1 += m;
            if (j & 0x400) h2 -= m;
            bar(d, v1 + m, h1, v2 + m, h2, dark, 1);
            break;
        case vlSideLeft: {
            // The light bar is the outer one here and on the top side; on the right and bottom the
            // dark bar is outermost. That reversal gives the raised look, so the colors must not
            // be swapped on one side alone.
            int32_t firstV2 = v2 - 1;
            if ((j & 0x1000) && !(j & 0x800)) firstV2 -= m;
            bar(d, v1, h1, firstV2, h2, light, 1);
            int32_t secondV2 = to.v - 1;
            if (j & 0x4000) secondV2 -= m + 1;
            // The inner bar starts m lower with 0x2000, exactly at the corner with 0x8000, and one
            // pixel above it with neither. 0x2000 is tested first and wins over 0x8000.
            int32_t secondV1 = (j & 0x2000) ? v1 + m : (j & 0x8000) ? v1 : v1 - 1;
            bar(d, secondV1, h1 + m, secondV2, h2 + m, dark, 1);
            break;
        }
        case vlSideRight:
            // The right and bottom sides step back one pixel first, so that the outer bar lies
            // just within the given edge; the inner bar then lies m further in.
            h1 -= 1;
            h2 -= 1;
            v2 -= 1;
            bar(d, v1, h1, v2, h2, dark, 1);
            h1 -= m;
            h2 -= m;
            v1 += m;
            v2 -= m;
            if (j & 0x4000) v2 -= 1;
            bar(d, v1, h1, v2, h2, light, 1);
            break;
        default: {
            v1 -= 1;
            v2 -= 1;
            if (!(j & 0x1000)) h1 += m;
            if (j & 0x400)
                h2 -= 1;
            else if (j & 0x1000)
                h2 += m;
            bar(d, v1, h1, v2, h2, dark, 1);
            // The right end is taken afresh from the argument, since the dark bar's join
            // adjustments to h2 must not carry over. h1, v1 and v2 do carry over and are moved on
            // from the dark bar's position.
            h2 = to.h - ((j & 0x400) ? 1 : 0);
            if (!(j & 0x4000)) h1 += m;
            h2 -= m;
            v1 -= m;
            v2 -= m;
            bar(d, v1, h1, v2, h2, light, 1);
            break;
        }
    }
}

// A null shape gives an empty rectangle at the origin.
vlRect boundsOf(vlShape shape) {
    vlRect b{};
    if (shape) vlGetShapeBounds(shape, &b);
    return b;
}

// The page-area rectangles the visible area shows, in window units.
std::vector<vlRect> shownPages(vlDoc* doc) {
    std::vector<vlRect> out;
    vlRect visible = boundsOf(doc->visible);
    vlPoint p = vlWindowPosition(doc);
    std::vector<vlRect> parts;
    {
        vlShapeIter it;
        vlOpenShapeIter(doc->page, &it);
        // The parts are copied out because the iterator points into the page shape's memory, whose
        // use ends on the next line.
        parts.assign(it.parts, it.parts + it.partCount);
        vlUnuseMemory(doc->page);
    }
    auto add = [&](vlPoint at) {
        bool any = false;
        for (const vlRect& r : parts) {
            vlRect w;
            vlCopyScaledRect(&doc->device.scale, &r, &w, &at);
            vlRect meet;
            if (vlSectRect(&w, &visible, &meet)) {
                // The whole page rectangle is kept, not its overlap with the visible area; a
                // clipped one would put page borders along the window's edge.
                out.push_back(w);
                any = true;
            }
        }
        return any;
    };
    uint32_t repeat = doc->info.pageFlags & (vlPageRepeatDown | vlPageRepeatAcross);
    if (!repeat) {
        add(p);
        return out;
    }
    vlRect local = visible;
    vlOffsetRect(&local, -p.h, -p.v);
    vlPoint offset{0, 0};
    int32_t stepV = 0, stepH = 0;
    // Finds the page at the visible area's top left corner, so the loop starts there and not at
    // the first page of the document. It also yields the steps from one page to the next.
    vlPageAtPoint(doc, vlPoint{local.top, local.left}, &offset, &stepV, &stepH, nullptr, false);
    vlRect page = boundsOf(doc->page);
    // The loop normally ends at the first page that begins beyond the visible area. The guard
    // bounds it when the step is zero and the offset never advances. If both repeat flags are set,
    // pages advance downward.
    for (int guard = 0; guard < 10000; ++guard) {
        vlRect shown = page;
        vlOffsetRect(&shown, offset.h, offset.v);
        if (shown.top >= local.bottom || shown.left >= local.right) break;
        add(vlPoint{p.v + offset.v, p.h + offset.h});
        if (repeat & vlPageRepeatDown)
            offset.v += stepV;
        else
            offset.h += stepH;
    }
    return out;
}

}  // namespace

// Returns a lighter or darker shade of a color, with red in the low byte. The 16-bit components
// are first cut to 8 bits. A positive percent adds that share, while a negative one keeps only
// that share: 13 turns 200 into 226, and -54 turns 200 into 108.
uint32_t vlShadeColor(const vlColor* color, int16_t percent) {
    int32_t c[3] = {color->red >> 8, color->green >> 8, color->blue >> 8};
    for (int i = 0; i < 3; ++i)
        if (c[i] < 32) {
            // Raising all three components by the same amount keeps the differences between them,
            // and gives very dark colors something to scale, as black would stay black in every
            // shade. So 20, 100, 200 becomes 32, 112, 212. A lifted component may pass 255; the
            // limit below catches that.
            int32_t lift = 32 - c[i];
            for (int32_t& x : c) x += lift;
        }
    for (int32_t& x : c) {
        x = percent < 0 ? x * -percent / 100 : x * (percent + 100) / 100;
        x = std::min(x, 255);
    }
    return uint32_t(c[0]) | uint32_t(c[1]) << 8 | uint32_t(c[2]) << 16;
}

// Appends one segment to a drawing record, creating the header first if the block is too small to
// hold one. Width and height are not set here, and vlDrawPolygonRec draws nothing while either is
// zero.
void vlRecordSegment(vlMemRef drawing, vlPoint from, vlPoint to) {
    int32_t at = vlGetMemoryCount(drawing);
    if (at < int32_t(sizeof(vlPolygonRec))) {
        vlSetMemoryCount(drawing, int32_t(sizeof(vlPolygonRec)));
        // The inner scope ends this use of the block before it is resized again, so no pointer is
        // held across the resize.
        vlUsing<vlPolygonRec> head(drawing);
        *head.get() = vlPolygonRec{};
        at = int32_t(sizeof(vlPolygonRec));
    }
    vlSetMemoryCount(drawing, at + int32_t(sizeof(vlPolygonSegment)));
    vlUsing<uint8_t> bytes(drawing);
    auto* head = reinterpret_cast<vlPolygonRec*>(bytes.get());
    auto* segment = reinterpret_cast<vlPolygonSegment*>(bytes.get() + at);
    *segment = vlPolygonSegment{from, to};
    // The count is of end points, two for each segment; vlDrawPolygonRec halves it again.
    head->count = int16_t(head->count + 2);
}

// Paints a bar whose top left corner is the line's start and whose thickness w extends right and
// down. The w added to the far end makes a side reach across the corner square of its neighbour. A
// width of 0 counts as 1. When recording, only the two points are kept; color and width are lost.
void vlDrawBar(vlDevice* d, vlPoint from, vlPoint to, uint32_t color, int32_t w) {
    if (w == 0) w = 1;
    if (d->polygonRecorder) {
        vlRecordSegment(d->polygonRecorder, from, to);
        return;
    }
    int32_t left, top, right, bottom;
    // A line counts as horizontal only if it runs left to right, and then to.v is ignored.
    // Everything else is treated as vertical at from.h, with its two v values in either order.
    if (to.h > from.h) {
        left = from.h;
        right = to.h;
        top = bottom = from.v;
    } else {
        left = right = from.h;
        top = std::min(from.v, to.v);
        bottom = std::max(from.v, to.v);
    }
    qwdraw::Context* c = vlUseDeviceDC(d);
    if (c) {
        qwdraw::ColorRef ref = color | d->colorFlag;
        qwdraw::BrushHandle brush = qwdraw::createSolidBrush(ref);
        qwdraw::PenHandle pen = qwdraw::createPen(qwdraw::PenStyle::Solid, 1, ref);
        qwdraw::BrushHandle oldBrush = c->selectBrush(brush);
        qwdraw::PenHandle oldPen = c->selectPen(pen);
        c->rectangle(left, top, right + w, bottom + w);
        // The old brush and pen go back before the new ones are deleted, since a drawing object
        // must not be deleted while a context still has it selected.
        c->selectBrush(oldBrush);
        c->selectPen(oldPen);
        qwdraw::deleteObject(brush);
        qwdraw::deleteObject(pen);
    }
    vlUnuseDeviceDC(d);
}

// Draws one side of a border. A nonzero width overrides the one in the style, and a null base
// takes the document background as the source of the three-dimensional shades. The whole border
// word is needed as well, to tell which neighbouring sides exist when a double line is drawn.
void vlDrawBorderLine(vlDoc* doc, vlPoint from, vlPoint to, vlBorderWord word, uint8_t style, int32_t width,
                      uint32_t neighbours, uint32_t color, const vlColor* base, int16_t side) {
    vlDevice* d = drawingDevice(doc);
    const vlColor* shadeBase = base ? base : &doc->background;
    uint32_t light = 0, middle = 0, dark = 0;
    if (style & (vlBorder3D | vlBorderGrooved)) {
        light = vlShadeColor(shadeBase, 13);
        middle = vlShadeColor(shadeBase, -27);
        dark = vlShadeColor(shadeBase, -54);
    }
    int32_t w = width != 0 ? width : (style & vlBorderWidth);
    int32_t passes = (style & vlBorderDouble) ? 2 : 1;
    bool grooved = (style & vlBorderGrooved) != 0;
    if (grooved) {
        // A groove is a single horizontal mark, drawn when the bottom side comes up; the other
        // sides draw nothing. It is built from three bars of half the width, so a width of 4 puts
        // them at v + 2, v and v - 2.
        if (side != vlSideBottom) return;
        w = std::max(1, w / 2);
        color = middle;
    }
    if (style & vlBorder3D) {
        if (w >= 3) {
            draw3D(d, from, to, w, neighbours, side, light, dark);
            return;
        }
        // Below three pixels there is no room for two separate bars, so the side becomes a plain
        // black line.
        color = kBlack;
    }
    if (style & vlBorderPalette) color |= kPaletteIndex;
    for (int32_t pass = 0; pass < passes; ++pass) {
        vlDrawBar(d, from, to, color, w);
        if (grooved) {
            bar(d, from.v + w, from.h, to.v + w, to.h, light, w);
            bar(d, from.v, from.h, to.v, to.h, middle, w);
            bar(d, from.v - w, from.h, to.v - w, to.h, dark, w);
        }
        if (style & vlBorderShadow) {
            // The shadow is a second, black bar directly beyond the right or bottom line; the top
            // and left sides cast none.
            if (side == vlSideRight) bar(d, from.v, from.h + w, to.v, to.h + w, kBlack, w);
            if (side == vlSideBottom) bar(d, from.v + w, from.h, to.v + w, to.h, kBlack, w);
        }
        if (pass + 1 == passes) break;
        // The second line of a double line lies w + 1 further in.
        int32_t step = w + 1;
        switch (side) {
            case vlSideTop:
            case vlSideBottom: {
                int32_t dv = side == vlSideTop ? step : -step;
                from.v += dv;
                to.v += dv;
                // The inner line is shortened only at ends where a neighbouring side is present,
                // so that the inner lines meet at their own corners. With a width of 2 the step is
                // 3: two pixels of line and one of gap.
                if (sideStyle(word, vlSideLeft)) from.h += step;
                if (sideStyle(word, vlSideRight)) to.h -= step;
                break;
            }
            default: {
                int32_t dh = side == vlSideLeft ? step : -step;
                from.h += dh;
                to.h += dh;
                if (sideStyle(word, vlSideTop)) from.v += step;
                if (sideStyle(word, vlSideBottom)) to.v -= step;
                break;
            }
        }
    }
}

void vlDrawBorderRect(vlDoc* doc, vlBorderWord word, uint32_t color, const vlColor* base, const vlRect* rect,
                      bool inside) {
    vlRect r = *rect;
    uint8_t top = sideStyle(word, vlSideTop), left = sideStyle(word, vlSideLeft),
            right = sideStyle(word, vlSideRight), bottom = sideStyle(word, vlSideBottom);
    if (!inside) {
        r.left -= left & vlBorderWidth;
        r.top -= top & vlBorderWidth;
        r.right += right & vlBorderWidth;
        r.bottom += bottom & vlBorderWidth;
    } else {
        // Bars grow right and down from their coordinate, so the top and left ones already fall
        // inside the rectangle and only the other two need moving. A right side of width 2 with a
        // shadow and right = 100 moves to 96: the line takes 96 and 97, the shadow 98 and 99.
        r.right -= sideExtent(right);
        r.bottom -= sideExtent(bottom);
    }
    if (top) vlDrawBorderLine(doc, {r.top, r.left}, {r.top, r.right}, word, top, 0, 0, color, base, vlSideTop);
    if (bottom)
        vlDrawBorderLine(doc, {r.bottom, r.left}, {r.bottom, r.right}, word, bottom, 0, 0, color, base, vlSideBottom);
    if (left) vlDrawBorderLine(doc, {r.top, r.left}, {r.bottom, r.left}, word, left, 0, 0, color, base, vlSideLeft);
    if (right)
        vlDrawBorderLine(doc, {r.top, r.right}, {r.bottom, r.right}, word, right, 0, 0, color, base, vlSideRight);
}

// Verb 1 draws nothing, verb 3 fills only the shading, and any other verb draws only the lines. A
// missing line or paragraph record also ends the call.
void vlDefaultParBorderProc(vlDoc* doc, vlStyleWalk* walk, intptr_t, intptr_t, vlLineRecord* line, vlParInfo* par,
                            intptr_t, intptr_t, intptr_t, int32_t offset, intptr_t, int16_t verb) {
    if (verb == 1 || !line || !par) return;
    const vlDisplayServices* ds = doc->globals->display;
    // Without the paragraph layout rules' borders nothing is drawn.
    if (!ds || !ds->lineBorders) return;
    int32_t blockBegin = 0;
    if (walk) {
        uint16_t index = 0;
        // The search leaves the block list in use, so begin is read before that use is released.
        // Without a walk the block is taken to begin at 0.
        blockBegin = vlFindTextBlock(doc, walk->offset, &index, {})->begin;
        vlUnuseMemory(doc->blocks);
    }
    vlRect r{};
    int32_t sides[4] = {0, 0, 0, 0};  // top, left, bottom, right
    int32_t word = 0;
    vlColor shade = doc->globals->referenceWhite;
    if (!ds->lineBorders(doc, blockBegin, line, &r, sides, &shade, &word, nullptr, nullptr)) return;
    // The offset packs two signed 16-bit values, horizontal in the high half and vertical in the
    // low half: 0x0005FFFE moves the rectangle 5 right and 2 up.
    vlOffsetRect(&r, int16_t(uint32_t(offset) >> 16), int16_t(offset));
    bool shaded = !vlIsDefaultColor(doc->globals, &shade);
    if (verb == 3) {
        if (shaded) {
            vlGlobals* g = doc->globals;
            vlDevice* d = g->offscreenState == 1 ? &g->sharedDevice : &doc->device;
            vlFillColorRect(d, &r, 0, false, vlColorRefOf(&shade));
        }
        return;
    }
    // Three-dimensional shades are derived from the paragraph's own shading if it has one; null
    // makes vlDrawBorderLine use the document background.
    const vlColor* base = shaded ? &shade : nullptr;
    auto styles = uint32_t(word);
    auto top = uint8_t(sides[0]), left = uint8_t(sides[1]), bottom = uint8_t(sides[2]), right = uint8_t(sides[3]);
    if (top) vlDrawBorderLine(doc, {r.top, r.left}, {r.top, r.right}, styles, top, 0, 0, kBlack, base, vlSideTop);
    if (bottom) {
        // A groove runs through the middle of the rectangle instead of along its bottom: between
        // top 10 and bottom 30 it lies at 20.
        int32_t v = (bottom & vlBorderGrooved) ? r.top + (r.bottom - r.top) / 2 : r.bottom;
        vlDrawBorderLine(doc, {v, r.left}, {v, r.right}, styles, bottom, 0, 0, kBlack, base, vlSideBottom);
    }
    if (left)
        vlDrawBorderLine(doc, {r.top, r.left}, {r.bottom, r.left}, styles, left, 0, 0, kBlack, base, vlSideLeft);
    if (right)
        vlDrawBorderLine(doc, {r.top, r.right}, {r.bottom, r.right}, styles, right, 0, 0, kBlack, base, vlSideRight);
}

// Acts only on verb -1. Floating objects are drawn even when printing, while the surround and page
// borders are left to the screen.
void vlDefaultPageDecorProc(vlDoc* doc, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, int32_t verb) {
    if (verb != -1) return;
    vlDrawFloatingObjects(doc, vlFloatDraw);
    if (doc->attributes & vlAttrPrinting) return;
    uint32_t surround = vlSurroundColorOf(doc), border = vlPageBorderOf(doc);
    if (!surround && !border) return;
    std::vector<vlRect> pages = shownPages(doc);
    vlDevice* d = drawingDevice(doc);
    if (surround) {
        vlRect visible = boundsOf(doc->visible);
        // The area to paint starts as the whole visible rectangle and each shown page is cut out
        // of it, so the fill never touches page content.
        qwdraw::RegionHandle area = qwdraw::createRectRegion(visible.left, visible.top, visible.right, visible.bottom);
        qwdraw::RegionHandle page = qwdraw::createRectRegion(0, 0, 0, 0);
        for (const vlRect& r : pages) {
            qwdraw::setRectRegion(page, qwdraw::Rect{r.left, r.top, r.right, r.bottom});
            qwdraw::combineRegion(area, area, page, qwdraw::CombineMode::Diff);
        }
        qwdraw::Context* c = vlUseDeviceDC(d);
        if (c) {
            qwdraw::BrushHandle brush = qwdraw::createSolidBrush(surround & 0xFFFFFF);
            c->fillRegion(area, brush);
            qwdraw::deleteObject(brush);
        }
        vlUnuseDeviceDC(d);
        qwdraw::deleteObject(page);
        qwdraw::deleteObject(area);
    }
    // Page borders lie outside the page rectangle, in the area the surround has just filled, so
    // they must be drawn after it.
    if (border)
        for (const vlRect& r : pages) vlDrawBorderRect(doc, border, kBlack, &doc->background, &r, false);
}

// With a recorder set, every kind except 3 is recorded as four segments; otherwise only kind 0
// draws, as a black frame.
void vlFrameDeviceRect(vlDevice* d, const vlRect* r, intptr_t, int16_t kind, int32_t width) {
    if (d->polygonRecorder) {
        if (kind == 3) return;
        vlMemRef rec = d->polygonRecorder;
        // Each edge is recorded left to right or top to bottom, because vlDrawBar recognizes a
        // horizontal line on replay only in that direction.
        vlRecordSegment(rec, {r->top, r->left}, {r->top, r->right});
        vlRecordSegment(rec, {r->top, r->right}, {r->bottom, r->right});
        vlRecordSegment(rec, {r->bottom, r->left}, {r->bottom, r->right});
        vlRecordSegment(rec, {r->top, r->left}, {r->bottom, r->left});
        return;
    }
    (void)width;
    if (kind != 0) return;
    vlFrameColorRect(d, r, kBlack, 1);
}

void vlFrameColorRect(vlDevice* d, const vlRect* r, uint32_t color, int32_t) {
    qwdraw::Context* c = vlUseDeviceDC(d);
    if (c) {
        qwdraw::BrushHandle brush = qwdraw::createSolidBrush(color);
        c->frameRect(qwdraw::Rect{r->left, r->top, r->right, r->bottom}, brush);
        qwdraw::deleteObject(brush);
    }
    vlUnuseDeviceDC(d);
}

void vlFillColorRect(vlDevice* d, const vlRect* r, intptr_t, bool noFill, uint32_t color) {
    // A record holds line segments only, so a fill has no place in it and is skipped while
    // recording.
    if (noFill || d->polygonRecorder) return;
    qwdraw::Context* c = vlUseDeviceDC(d);
    if (c) {
        qwdraw::BrushHandle brush = qwdraw::createSolidBrush(color & 0xFFFFFF);
        c->fillRect(qwdraw::Rect{r->left, r->top, r->right, r->bottom}, brush);
        qwdraw::deleteObject(brush);
    }
    vlUnuseDeviceDC(d);
}

// Replays a record in black. Nothing is drawn if it has no width or height, or fewer than two end
// points.
void vlDrawPolygonRec(vlDevice* d, const vlPolygonRec* drawing, const vlRect* target, int32_t w, int32_t segmentsHeld) {
    if (!drawing || drawing->width == 0 || drawing->height == 0 || drawing->count < 2) return;
    int32_t tw = target->right - target->left, th = target->bottom - target->top;
    // The scale is a fraction, target size in the high 16 bits and recorded size in the low 16;
    // 200 over 100 is 0x00C80064 and doubles each coordinate. Equal sizes give 0, since no scaling
    // is needed.
    int32_t fh = tw == drawing->width ? 0 : int32_t(uint32_t(uint16_t(tw)) << 16 | uint16_t(drawing->width));
    int32_t fv = th == drawing->height ? 0 : int32_t(uint32_t(uint16_t(th)) << 16 | uint16_t(drawing->height));
    const auto* segments = reinterpret_cast<const vlPolygonSegment*>(drawing + 1);
    // An odd last end point is dropped, so a count of 7 gives 3 segments, and the number the block
    // really holds is the upper limit.
    const int32_t n = std::min((drawing->count & ~1) / 2, segmentsHeld);
    for (int32_t i = 0; i < n; ++i) {
        vlPoint a = segments[i].from, b = segments[i].to;
        for (vlPoint* p : {&a, &b}) {
            vlScaleValue(fh, 0, &p->h);
            vlScaleValue(fv, 0, &p->v);
            // The target's origin is added only after scaling, because recorded points are
            // relative to the drawing and the origin itself must not be scaled.
            p->h += target->left;
            p->v += target->top;
        }
        vlDrawBar(d, a, b, kBlack, w);
    }
}

void vlDrawLockedPolygon(vlDevice* d, vlMemRef drawing, const vlRect* target, int32_t w) {
    if (!drawing || vlGetMemoryCount(drawing) < int32_t(sizeof(vlPolygonRec))) return;
    // A damaged record may count more segments than its block holds.
    const int32_t held =
        (vlGetMemoryCount(drawing) - int32_t(sizeof(vlPolygonRec))) / int32_t(sizeof(vlPolygonSegment));
    // The block stays in use until the drawing is done, since the segments are read directly from
    // it.
    vlUsing<uint8_t> bytes(drawing);
    vlDrawPolygonRec(d, reinterpret_cast<const vlPolygonRec*>(bytes.get()), target, w, held);
}
