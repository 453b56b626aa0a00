// Devices and the platform part of the engine globals.
//
// A device (vlDevice) wraps one drawing target: a window, whose context is
// fetched on demand and released when its last user is done, or a context the
// caller owns (a printer, a preview page, a memory bitmap).  Contexts are
// counted: nested fetches share one context.  The engine's colour has 16 bits
// per channel and becomes a platform colour only when drawn.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/draw/QWdrawContext.h"
#include "platform/draw/QWdrawWindow.h"
#include "richtext/core/vlDoc.h"

// A cached font: the description is the key (all 60 bytes compared).
struct vlFontCacheRec {
    qwdraw::FontHandle font;
    int32_t size;
    qwdraw::LogFont description;
    uint32_t flags;          // 0x1 widths filled; 0x2 widths not valid for the current output
    int32_t widths[256];
    uint64_t lastUse;        // when a style last took it, for releasing the oldest
};
// Beyond this many entries a new font takes the place of the least recently
// used one that no document's style holds.
inline constexpr int32_t vlFontCacheLimit = 64;
enum : uint32_t { vlCacheWidthsFilled = 0x1, vlCacheWidthsStale = 0x2 };

// The platform objects behind the device fields.
inline qwdraw::Context* vlContextOf(vlHandle h) { return static_cast<qwdraw::Context*>(h); }
// Takes a context the globals own back from its field (left null): it goes
// with the holder.
inline std::unique_ptr<qwdraw::Context> vlTakeContext(vlHandle& h) {
    std::unique_ptr<qwdraw::Context> owned(vlContextOf(h));
    h = nullptr;
    return owned;
}
inline qwdraw::WindowSurface* vlWindowOf(vlHandle h) { return static_cast<qwdraw::WindowSurface*>(h); }
template <typename H>
inline vlHandle vlObjectHandle(H h) {
    return reinterpret_cast<vlHandle>(static_cast<uintptr_t>(h.id));
}
template <typename H>
inline H vlPlatformObject(vlHandle v) {
    H h;
    h.id = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(v));
    return h;
}

// Start-up and shut-down of the platform part of the globals; start-up
// raises 256 when it cannot allocate.
void vlInitPlatformGlobals(vlGlobals* globals);
void vlShutdownPlatformGlobals(vlGlobals* globals);

// Devices.  A window is a qwdraw::WindowSurface, a context a
// qwdraw::Context; both may be null.
void vlOpenDevice(vlGlobals* globals, vlHandle window, vlHandle context, vlDevice* device);
// On the window with the keyboard focus; with none, on no window (the
// display context measures).
void vlOpenFocusDevice(vlGlobals* globals, vlDevice* device);
void vlInitDeviceRecord(vlGlobals* globals, vlHandle window, vlHandle context, vlDevice* device);
void vlCloseDevice(vlGlobals* globals, vlDevice* device);
qwdraw::Context* vlUseDeviceDC(vlDevice* device);
void vlUnuseDeviceDC(vlDevice* device);

// Mapping.
void vlSetScaleMapping(qwdraw::Context* context, const vlDevice* device);
void vlSetResolutionMapping(vlDoc* doc, qwdraw::Context* context, int32_t x, int32_t y);
void vlSetUnitMapping(qwdraw::Context* context);
void vlBeginTextMetrics(vlDoc* doc, int32_t* savedId);
void vlEndTextMetrics(vlDoc* doc, int32_t savedId);
void vlBeginMeasuring(vlDoc* doc);
void vlEndMeasuring(vlDoc* doc);

// Brackets work with the document's device-state hook on its own device
// (verb 0 before, verb 1 after), also when an engine error unwinds.
class vlDeviceStateScope {
public:
    explicit vlDeviceStateScope(vlDoc* doc) : doc_(doc) { call(0); }
    ~vlDeviceStateScope() { call(1); }
    vlDeviceStateScope(const vlDeviceStateScope&) = delete;
    vlDeviceStateScope& operator=(const vlDeviceStateScope&) = delete;

private:
    void call(int16_t verb) {
        if (vlGetHook<vlGhDeviceState>(doc_))
            vlCallHook<vlGhDeviceState>(doc_, verb, &doc_->device, nullptr);
    }
    vlDoc* doc_;
};
// General hook 27: verb 1 pops the device state, any other verb pushes it.
void vlDefaultDeviceStateProc(vlDoc* doc, int16_t verb, vlDevice* device, const vlColor* color);
void vlInitDocScaling(vlDoc* doc);

// Colours.
qwdraw::BrushHandle vlNewBackgroundBrush(const vlDevice* device);
void vlColorToColorRef(const vlColor* color, qwdraw::ColorRef* out);
qwdraw::ColorRef vlColorRefOf(const vlColor* color);
void vlColorFromColorRef(qwdraw::ColorRef ref, vlColor* out);
bool vlEqualColor(const vlColor* a, const vlColor* b);
bool vlIsDefaultColor(const vlGlobals* globals, const vlColor* color);

// -1 when the system reads right to left, else 1.
int32_t vlSystemTextDirection();
