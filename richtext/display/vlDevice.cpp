/*
 * Builds and frees the platform part of the engine globals and hands out drawing contexts by
 * counting their users. The display context has to exist before the shared device is opened,
 * because a device without a window borrows it. Callers pair vlUseDeviceDC with vlUnuseDeviceDC:
 * the first use fetches and prepares a window's context, the last gives it back. The metrics,
 * measuring and device-state brackets rest on that same count, so their ends must mirror their
 * begins. Colours stay at 16 bits per channel until a platform call needs them.
 */
#include "richtext/display/vlDevice.h"

#include <cstring>

#include "platform/draw/QWdrawObjects.h"
#include "platform/draw/QWdrawRegion.h"
#include "system/QWsysInfo.h"
#include "richtext/core/vlError.h"
#include "richtext/display/vlFont.h"
#include "richtext/display/vlRegion.h"
#include "richtext/display/vlShape.h"

namespace {

constexpr uint32_t kPaletteColorFlag = 0x2000000;

void setSpecial(vlSpecialChar& s, uint8_t code) { s = vlSpecialChar{1, {code, 0, 0}}; }

// Serves both shutdown and a start that failed halfway, so the fields may still be null when it
// runs. Freed fields are set to null, which lets a second call pass over them.
void freePlatform(vlGlobals* g) {
    // The display context gives the engine's fonts back before they go.
    if (g->displayContext) vlContextOf(g->displayContext)->selectFont(qwdraw::systemFont());
    if (g->fontCache) {
        {
            // The inner block ends the use of the cache memory before that memory is disposed of.
            vlUsing<vlFontCacheRec> cache(g->fontCache);
            for (int32_t i = 0; i < cache.count(); ++i) qwdraw::deleteObject(cache[i].font);
        }
        vlDisposeMemory(g->fontCache);
        g->fontCache = nullptr;
    }
    if (g->defaultAscentFont) {
        qwdraw::deleteObject(vlPlatformObject<qwdraw::FontHandle>(g->defaultAscentFont));
        g->defaultAscentFont = nullptr;
    }
    vlDropSpareBand(g);
    if (g->sharedDevice.stateStack) vlCloseDevice(g, &g->sharedDevice);
    g->sharedDevice = vlDevice{};
    if (g->scratchShape) {
        vlDisposeShape(g->scratchShape);
        g->scratchShape = nullptr;
    }
    if (g->scratchWidths) {
        vlDisposeMemory(g->scratchWidths);
        g->scratchWidths = nullptr;
    }
    // The display context goes after the shared device, which holds it as its borrowed default
    // context. Taking it also works when the field is already null.
    vlTakeContext(g->displayContext).reset();
    g->currentDevice = nullptr;
}

}  // namespace

// --- Platform globals -------------------------------------------------------------------

void vlInitPlatformGlobals(vlGlobals* g) {
    g->offscreenBudget = 48000;
    g->blockSize = 4096;
    g->minLineWidth = 16;
    g->defaultTabInterval = 24;
    g->codes = vlKeyCodes{13, 10, 9, 31, 8, 12, 14, 28, 29, 30, 31, 127, 27, 0};
    const uint8_t specials[vlSpecialCount] = {45, 46, 182, 181, 149, 181, 165, 165, 46, 39, 34, 145, 146, 147, 148,
                                              133, 131};
    for (int i = 0; i < vlSpecialCount; ++i) setSpecial(g->specials[i], specials[i]);
    setSpecial(g->bullet, 149);
    const qwsys::SystemFacts& facts = qwsys::systemFacts();
    g->platformKind = facts.platformId == 0 ? 2 : 1;
    // Build number in the upper half (15 bits), minor version in the second byte, major version in
    // the lowest. Version 10.0 build 19045 gives 0x4A65000A.
    g->systemVersion = (facts.buildNumber & 0x7FFF) << 16 | facts.minorVersion << 8 | facts.majorVersion;
    g->background = vlColor{0xFFFF, 0xFFFF, 0xFFFF, 0};
    g->referenceWhite = g->background;
    g->defaultChar = '?';
    g->displayContext = qwdraw::createDisplayContext().release();
    // Converts 5 points to pixels: at 144 pixels per inch, 5 * 144 / 72 = 10.
    g->bulletSize = qwsys::mulDiv(5, vlContextOf(g->displayContext)->deviceCaps(qwdraw::Cap::LogPixelsX), 72);
    vlMemGlobals* mem = g->mem;
    // Errors are caught here so that whatever was already allocated can be freed; the caller then
    // sees the single out-of-memory error whatever the first cause was.
    uint16_t code = vlCatchErrors(mem, [&] {
        g->fontCache = vlNewMemory(mem, sizeof(vlFontCacheRec), 0, 4, 0);
        g->scratchWidths = vlNewMemory(mem, 4, 0, 128, 0);
        vlOpenDevice(g, nullptr, nullptr, &g->sharedDevice);
        g->currentDevice = &g->sharedDevice;
        g->offscreenState = 0;
        g->scratchShape = vlNewShape(mem, nullptr);
        vlDefaultFontRecord(g, &g->defaultFont);
        vlDefaultStyleRecord(g, &g->defaultStyle, &g->defaultFont);
        vlDefaultParRecord(g, &g->defaultPar);
    });
    if (code != 0) {
        freePlatform(g);
        vlRaiseError(mem, vlErrNoMemory, 0);
    }
}

void vlShutdownPlatformGlobals(vlGlobals* g) { freePlatform(g); }

// --- Devices ------------------------------------------------------------------------------

void vlInitDeviceRecord(vlGlobals* g, vlHandle window, vlHandle context, vlDevice* d) {
    *d = vlDevice{};
    // Borrowed from the globals, not owned: vlCloseDevice leaves it alone.
    d->defaultContext = g->displayContext;
    d->window = window;
    // The count of 1 also makes vlUseDeviceDC take its early return, so a caller's context gets
    // neither the palette nor the scale mapping set there.
    if (context) {
        d->context = context;
        d->useCount = 1;  // never fetched nor released by the engine
    }
    d->stateStack = vlNewMemory(g->mem, sizeof(vlDeviceState), 0, 4, 0);
    vlSetMemoryPurge(d->stateStack, 255, 0);
    d->background = g->background;
    int32_t dpiX, dpiY;
    // The record was just cleared, so this fetch selects no palette and sets no scale: the
    // resolution is read from an unscaled context. Without a context 96 is assumed.
    if (window || context) {
        qwdraw::Context* c = vlUseDeviceDC(d);
        dpiX = c ? c->deviceCaps(qwdraw::Cap::LogPixelsX) : 96;
        dpiY = c ? c->deviceCaps(qwdraw::Cap::LogPixelsY) : 96;
        vlUnuseDeviceDC(d);
    } else {
        auto display = qwdraw::createDisplayContext();
        dpiX = display->deviceCaps(qwdraw::Cap::LogPixelsX);
        dpiY = display->deviceCaps(qwdraw::Cap::LogPixelsY);
    }
    // Vertical resolution in the upper 16 bits, horizontal in the lower: 96 by 96 becomes
    // 0x00600060.
    d->resolution = int32_t(uint32_t(dpiY & 0xFFFF) << 16 | uint32_t(dpiX & 0xFFFF));
    d->scratchRegion = vlObjectHandle(qwdraw::createRectRegion(0, 0, 0, 0));
    d->dirty = 0xFFFFFFFFu;
}

void vlOpenDevice(vlGlobals* g, vlHandle window, vlHandle context, vlDevice* d) {
    vlInitDeviceRecord(g, window, context, d);
}

void vlOpenFocusDevice(vlGlobals* g, vlDevice* d) {
    // With no focus window the device still measures, on the display context.
    vlOpenDevice(g, qwdraw::focusWindow(), nullptr, d);
}

// Frees what the device itself owns, the state stack and two regions. It does not release a
// context still in use, so fetches have to be balanced before this call.
void vlCloseDevice(vlGlobals*, vlDevice* d) {
    if (d->stateStack) {
        vlDisposeMemory(d->stateStack);
        d->stateStack = nullptr;
    }
    if (d->scratchRegion) {
        qwdraw::deleteObject(vlPlatformObject<qwdraw::RegionHandle>(d->scratchRegion));
        d->scratchRegion = nullptr;
    }
    if (d->clipRegion) {
        qwdraw::deleteObject(vlPlatformObject<qwdraw::RegionHandle>(d->clipRegion));
        d->clipRegion = nullptr;
    }
}

// The count goes up even when no context could be had and null is returned, so a call must be
// paired with vlUnuseDeviceDC whatever it returned. Nested calls get the context of the outermost
// one, with the mapping it has at that moment.
qwdraw::Context* vlUseDeviceDC(vlDevice* d) {
    if (d->useCount != 0) {
        ++d->useCount;
        return vlContextOf(d->context);
    }
    // While the window is being painted, drawing goes through the paint's
    // context: clipped to the area being painted, and nothing marks it for
    // painting again.
    qwdraw::Context* c = nullptr;
    if (d->window) {
        qwdraw::WindowSurface* w = vlWindowOf(d->window);
        c = w->paintContext();
        if (!c) c = w->getContext();
    } else {
        c = vlContextOf(d->defaultContext);
    }
    d->context = c;
    // The flag is later combined with the background colour, so that the platform matches it
    // against the palette realized here.
    if (c && d->palette) {
        d->previousPalette =
            vlObjectHandle(c->selectPalette(vlPlatformObject<qwdraw::PaletteHandle>(d->palette), false));
        c->realizePalette();
        d->colorFlag = kPaletteColorFlag;
    } else {
        d->colorFlag = 0;
    }
    if (c && d->scale.factor != 0) vlSetScaleMapping(c, d);
    ++d->useCount;
    return c;
}

void vlUnuseDeviceDC(vlDevice* d) {
    // Work is done when the count falls from 1 to 0, and just for a window. A device without one
    // keeps its context pointer, since that context belongs to someone else.
    int32_t was = d->useCount--;
    if (was != 1 || !d->window) return;
    qwdraw::Context* c = vlContextOf(d->context);
    if (c) {
        // The earlier font and palette go back in before the context is released, so that the
        // device's own objects are no longer selected in it.
        if (d->previousFont) c->selectFont(vlPlatformObject<qwdraw::FontHandle>(d->previousFont));
        if (d->previousPalette)
            c->selectPalette(vlPlatformObject<qwdraw::PaletteHandle>(d->previousPalette), false);
        qwdraw::WindowSurface* w = vlWindowOf(d->window);
        // A context lent by a running paint belongs to that paint and is not released here.
        if (c != w->paintContext()) w->releaseContext(c);
    }
    d->previousFont = nullptr;
    d->previousPalette = nullptr;
    d->context = nullptr;
}

// --- Mapping ----------------------------------------------------------------------------------

void vlSetScaleMapping(qwdraw::Context* c, const vlDevice* d) {
    // The factor packs numerator and denominator in 16 bits each. 0x00030002 is 3/2: a window
    // extent of 2 maps onto a viewport extent of 3, so 100 units become 150 pixels.
    int16_t numerator = int16_t(d->scale.factor >> 16), denominator = int16_t(d->scale.factor);
    c->setMapMode(qwdraw::kMapIsotropic);
    c->setWindowExt(denominator, denominator);
    c->setViewportExt(numerator, numerator);
}

void vlSetResolutionMapping(vlDoc* doc, qwdraw::Context* c, int32_t x, int32_t y) {
    // Maps document units onto device units; a zero x or y stands for the context's own
    // resolution. With 96 units per inch in the document and 600 in the device, 96 units cover 600
    // device units.
    c->setMapMode(qwdraw::kMapIsotropic);
    c->setWindowExt(int16_t(doc->resolution >> 16), int16_t(doc->resolution));
    c->setViewportExt(x ? x : c->deviceCaps(qwdraw::Cap::LogPixelsX), y ? y : c->deviceCaps(qwdraw::Cap::LogPixelsY));
}

void vlSetUnitMapping(qwdraw::Context* c) { c->setMapMode(qwdraw::kMapText); }

void vlBeginTextMetrics(vlDoc* doc, int32_t* savedId) {
    *savedId = 0;
    // An outer user's mapping would be lost by the switch to unit mapping, so the context is saved
    // when it is already in use. A context fetched fresh needs no saving, and the id stays 0.
    if (doc->device.useCount > 0 && doc->device.context) *savedId = vlContextOf(doc->device.context)->save();
    qwdraw::Context* c = vlUseDeviceDC(&doc->device);
    if (c) vlSetUnitMapping(c);
}

void vlEndTextMetrics(vlDoc* doc, int32_t savedId) {
    // The use is given back first; a count still above zero then shows that the outer user's
    // context is held and can be restored.
    vlUnuseDeviceDC(&doc->device);
    if (doc->device.useCount > 0 && savedId != 0 && doc->device.context)
        vlContextOf(doc->device.context)->restore(savedId);
}

void vlBeginMeasuring(vlDoc* doc) {
    vlDevice& d = doc->device;
    // Raising the count makes vlUseDeviceDC return the measuring context instead of fetching one.
    // There is one savedContext slot, so these brackets must not be nested on a device with a
    // measuring context.
    if (d.measuringContext) {
        d.savedContext = d.context;
        d.context = d.measuringContext;
        ++d.useCount;
        qwdraw::Context* c = vlContextOf(d.measuringContext);
        vlSetResolutionMapping(doc, c, c->deviceCaps(qwdraw::Cap::LogPixelsX), c->deviceCaps(qwdraw::Cap::LogPixelsY));
    }
    if (vlGetHook<vlGhDeviceState>(doc)) vlCallHook<vlGhDeviceState>(doc, 0, &d, nullptr);
}

void vlEndMeasuring(vlDoc* doc) {
    vlDevice& d = doc->device;
    // Undone in reverse order: the hook must pop its state while the measuring context is still
    // the device's context.
    if (vlGetHook<vlGhDeviceState>(doc)) vlCallHook<vlGhDeviceState>(doc, 1, &d, nullptr);
    if (d.measuringContext) {
        d.context = d.savedContext;
        --d.useCount;
        vlSetUnitMapping(vlContextOf(d.measuringContext));
    }
}

void vlDefaultDeviceStateProc(vlDoc* doc, int16_t verb, vlDevice* device, const vlColor* color) {
    vlGlobals* g = doc->globals;
    if (verb == 1) {
        // A pop on an empty stack does nothing.
        int32_t n = vlGetMemoryCount(device->stateStack);
        if (n == 0) return;
        vlDeviceState state;
        vlGetMemoryRecord(device->stateStack, n - 1, &state);
        g->currentDevice = state.previousDevice;
        // Restoring comes before vlUnuseDeviceDC, which may release the context.
        if (state.savedId != 0 && device->context) vlContextOf(device->context)->restore(state.savedId);
        vlUnuseDeviceDC(device);
        vlDeleteMemory(device->stateStack, n - 1, 1);
        return;
    }
    vlDeviceState state{};
    state.previousDevice = g->currentDevice;
    g->currentDevice = device;
    qwdraw::Context* c = vlUseDeviceDC(device);
    if (c) {
        qwdraw::Rect box;
        c->getClipBox(&box);
        state.clipBox = vlWinRect{box.left, box.top, box.right, box.bottom};
        state.savedId = c->save();
    }
    // The record is filled in place, and the use taken by appending ends right after. When no
    // context was had, the saved id stays 0 and the pop skips the restore.
    auto* slot = static_cast<vlDeviceState*>(vlAppendMemory(device->stateStack, 1, 0));
    *slot = state;
    vlUnuseMemory(device->stateStack);
    if (doc->info.pageFlags & vlPageDeviceErase)
        device->background = doc->background;
    else if (color && !vlEqualColor(color, &device->background))
        device->background = *color;
    if (c) c->setBkColor(vlColorRefOf(&device->background) | device->colorFlag);
}

void vlInitDocScaling(vlDoc* doc) {
    doc->device.scale = vlScaleRecord{doc->scaling.originV, doc->scaling.originH, doc->displayFactor};
    doc->drawFactor = 0;
}

// --- Colours ----------------------------------------------------------------------------------

qwdraw::BrushHandle vlNewBackgroundBrush(const vlDevice* d) {
    return qwdraw::createSolidBrush(vlColorRefOf(&d->background) | d->colorFlag);
}

void vlColorToColorRef(const vlColor* c, qwdraw::ColorRef* out) { *out = vlColorRefOf(c); }

qwdraw::ColorRef vlColorRefOf(const vlColor* c) { return qwdraw::rgb(c->red >> 8, c->green >> 8, c->blue >> 8); }

void vlColorFromColorRef(qwdraw::ColorRef ref, vlColor* out) {
    // Multiplying by 257 repeats the byte in both halves: 255 becomes 65535 and 128 becomes 32896.
    // Taking the upper byte in vlColorRefOf returns the same value.
    out->red = uint16_t(qwdraw::redOf(ref) * 257);
    out->green = uint16_t(qwdraw::greenOf(ref) * 257);
    // Blue is the third byte, so a value below 0x10000 has none; the mask keeps a flag in the top
    // byte out of the test.
    out->blue = (ref & 0xFFFFFF) < 0x10000 ? 0 : uint16_t(qwdraw::blueOf(ref) * 257);
}

bool vlEqualColor(const vlColor* a, const vlColor* b) {
    return a->red == b->red && a->green == b->green && a->blue == b->blue;
}

bool vlIsDefaultColor(const vlGlobals* g, const vlColor* c) { return vlEqualColor(c, &g->referenceWhite); }

int32_t vlSystemTextDirection() {
    // The low 10 bits hold the primary language, so regional variants answer alike: 0x0401 gives 1
    // and the result -1, 0x0409 gives 9 and the result 1.
    uint16_t primary = qwsys::systemFacts().languageId & 0x3FF;
    return primary == 1 || primary == 13 ? -1 : 1;
}
