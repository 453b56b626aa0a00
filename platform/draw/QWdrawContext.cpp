/*
 * Carries out the calls of a drawing context: it keeps the selected objects, colours, modes,
 * mapping and clip in a DcState and turns logical coordinates into device pixels for a Backend. A
 * typical drawing call checks that the context is drawable, hands its logical arguments to the
 * recorder if there is one, maps them with toDevice or toDeviceRect, builds a pen and brush in
 * device terms, and passes these with effectiveClip to the backend. In plain copy mode, solid
 * shapes go straight to the backend; other mix modes and patterns are first turned into pixel
 * regions, so that outline and inside do not overlap. save and restore copy the whole DcState,
 * while the backend, recorder, system clip and antialiasing flag sit outside it and are not rolled
 * back.
 */
#include "platform/draw/QWdrawContext.h"

#include <QPainterPath>
#include <QTransform>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "platform/draw/QWdrawBackend.h"
#include "platform/draw/QWdrawMetafile.h"
#include "platform/draw/QWdrawMetafileWriter.h"
#include "system/QWsysInfo.h"

namespace qwdraw {

using namespace detail;

namespace detail {

namespace {

// Narrows a 64-bit result to int by pinning it to the nearest end of the range instead of letting
// it wrap.
int clampInt(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); }

// Device positions stay well inside int, so that sizes taken between two of
// them cannot overflow whatever the mapping (no surface is that large).
constexpr int64_t kDeviceLimit = int64_t{1} << 29;
int clampDevice(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, -kDeviceLimit, kDeviceLimit)); }

// Computes v * num / den in 64 bits: a difference of two ints times an int extent still fits
// there. A zero den yields 0 instead of a division by zero. For example, 508 units at 96 per 254
// give 192.
int scaled(int64_t v, int64_t num, int64_t den) { return den == 0 ? 0 : clampInt(roundDiv(v * num, den)); }

}  // namespace

// Subtracts the window origin, scales by viewport extent over window extent, then adds the
// viewport origin, for each axis on its own. With window origin 10, viewport origin 5 and extents
// 100 to 200, x = 60 becomes 50 * 200 / 100 + 5 = 105.
QPoint toDevice(const DcState& s, int x, int y) {
    return QPoint(clampDevice(s.viewportOrg.x + static_cast<int64_t>(scaled(int64_t{x} - s.windowOrg.x,
                                                                                s.viewportExt.cx, s.windowExt.cx))),
                  clampDevice(s.viewportOrg.y + static_cast<int64_t>(scaled(int64_t{y} - s.windowOrg.y,
                                                                                s.viewportExt.cy, s.windowExt.cy))));
}

// The inverse of toDevice, with the extents and origins swapped. Rounding means that a round trip
// need not give back the starting point when several logical units share a pixel.
Point toLogical(const DcState& s, QPoint p) {
    return Point{clampInt(s.windowOrg.x + static_cast<int64_t>(scaled(int64_t{p.x()} - s.viewportOrg.x,
                                                                        s.windowExt.cx, s.viewportExt.cx))),
                 clampInt(s.windowOrg.y + static_cast<int64_t>(scaled(int64_t{p.y()} - s.viewportOrg.y,
                                                                        s.windowExt.cy, s.viewportExt.cy)))};
}

// Scales a distance without the origins, so it suits movements but not positions. The sign is kept
// and follows a flipped axis.
QPoint toDeviceOffset(const DcState& s, int dx, int dy) {
    return QPoint(clampDevice(scaled(dx, s.viewportExt.cx, s.windowExt.cx)),
                  clampDevice(scaled(dy, s.viewportExt.cy, s.windowExt.cy)));
}

// Uses absolute values throughout, so a pen width or corner size comes out non-negative even when
// an axis is flipped.
int toDeviceWidth(const DcState& s, int w) {
    return clampDevice(
        scaled(std::abs(int64_t{w}), std::abs(int64_t{s.viewportExt.cx}), std::abs(int64_t{s.windowExt.cx})));
}
int toDeviceHeight(const DcState& s, int h) {
    return clampDevice(
        scaled(std::abs(int64_t{h}), std::abs(int64_t{s.viewportExt.cy}), std::abs(int64_t{s.windowExt.cy})));
}
// Only the extents lose their sign here; a negative w stays negative in the result.
int toLogicalWidth(const DcState& s, int w) {
    return scaled(w, std::abs(int64_t{s.windowExt.cx}), std::abs(int64_t{s.viewportExt.cx}));
}
int toLogicalHeight(const DcState& s, int h) {
    return scaled(h, std::abs(int64_t{s.windowExt.cy}), std::abs(int64_t{s.viewportExt.cy}));
}

// Maps two opposite corners and sorts them, since a flipped axis or a reversed rectangle would
// otherwise give a negative size. Right and bottom stay exclusive: 0 to 10 at a scale of one is 10
// pixels wide.
QRect toDeviceRect(const DcState& s, const Rect& r) {
    QPoint a = toDevice(s, r.left, r.top), b = toDevice(s, r.right, r.bottom);
    int left = std::min(a.x(), b.x()), right = std::max(a.x(), b.x());
    int top = std::min(a.y(), b.y()), bottom = std::max(a.y(), b.y());
    // Both ends lie within kDeviceLimit, so the difference is at most 2^30 and fits in int.
    return QRect(left, top, right - left, bottom - top);
}

Rect toLogicalRect(const DcState& s, const QRect& r) {
    // The far corner is built from position plus size because QRect's own right() and bottom() are
    // one pixel less than the exclusive edge that Rect uses.
    Point a = toLogical(s, r.topLeft()), b = toLogical(s, QPoint(r.x() + r.width(), r.y() + r.height()));
    return Rect{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

// The pixels that may be touched, in device coordinates: the surface, cut by the system clip and
// then by the clip set through this context. It is worked out afresh on each call, so a change to
// one of the three takes effect at once.
QRegion effectiveClip(const ContextData& d) {
    QRegion r(d.backend->bounds());
    if (d.hasSystemClip) r = r.intersected(d.systemClip);
    if (d.state.hasClip) r = r.intersected(d.state.clip);
    return r;
}

// Resolves the colour against the currently selected palette, so a palette change affects later
// drawing only.
QRgb deviceColor(const ContextData& d, ColorRef c) { return toQRgb(resolveColor(c, d.state.palette.get())); }

// Sets up the state a new context starts with. A resolution of zero or less falls back to 96,
// which also keeps the divisions in deviceCaps away from zero.
std::unique_ptr<Context> makeContext(ContextKind kind, std::unique_ptr<Backend> backend, int dpiX, int dpiY) {
    ensureApplication();
    auto data = std::make_unique<ContextData>();
    data->kind = kind;
    data->dpiX = dpiX > 0 ? dpiX : 96;
    data->dpiY = dpiY > 0 ? dpiY : 96;
    data->backend = std::move(backend);
    data->state.font = Ref<FontTag>(systemFont());
    data->state.pen = Ref<PenTag>(stockPen(StockPen::Black));
    data->state.brush = Ref<BrushTag>(stockBrush(StockBrush::White));
    data->state.palette = Ref<PaletteTag>(defaultPalette());
    // Memory contexts draw into a bitmap, so they start with the default one both selected and
    // bound. The backend has to be moved into data before this step.
    if (kind == ContextKind::Memory) {
        data->state.bitmap = Ref<BitmapTag>(defaultBitmap());
        data->backend->bindBitmap(lookup(defaultBitmap()));
    }
    return std::make_unique<Context>(std::move(data));
}

}  // namespace detail

namespace {

// Read by createDisplayContext when it makes a backend, and changed only through setDisplaySize.
Size displaySizeValue{1024, 768};

// Turns the selected pen into device pixels and colours; no value means that no outline is drawn.
// Callers pass that on as a null pen or skip the stroke.
std::optional<DevicePen> devicePen(const ContextData& d) {
    const PenObject* p = lookup(d.state.pen.get());
    if (!p || p->style == PenStyle::Null) return std::nullopt;
    DevicePen pen;
    // Width 0 asks for one pixel at any scale, and a scaled width never drops below one pixel.
    // Only the horizontal scale counts.
    pen.width = p->width == 0 ? 1 : std::max(1, toDeviceWidth(d.state, p->width));
    bool styled = p->style != PenStyle::Solid && p->style != PenStyle::InsideFrame;
    // Dashes exist only at one device pixel. A dashed pen of width 3 at a scale of one is drawn
    // solid, but keeps its dashes if the mapping shrinks it to one pixel.
    pen.style = (styled && pen.width > 1) ? PenStyle::Solid : p->style;
    pen.color = deviceColor(d, p->color);
    // Gaps get a colour only in opaque background mode; left unset, they are not painted and the
    // surface shows through.
    if (styled && pen.width == 1 && d.state.bkMode == kOpaque) pen.gap = deviceColor(d, d.state.bkColor);
    return pen;
}

// A brush ready to paint: its colour, or its pattern in device colours.
struct BrushPaint {
    QRgb color = 0;
    QImage pattern;  // null for a solid brush
    bool solid() const { return pattern.isNull(); }
    // The result points at this object's own pattern image, so the BrushPaint must outlive every
    // use of the DevicePaint made from it.
    DevicePaint paint(int mix) const { return DevicePaint{color, solid() ? nullptr : &pattern, mix}; }
};

// Hatch gaps follow the background mode unless opaque is forced (blits).
std::optional<BrushPaint> brushPaint(const ContextData& d, BrushHandle h, bool opaqueGaps = false) {
    const BrushObject* b = lookup(h);
    // A hollow brush gives the same empty result as an unknown one. Callers that must tell them
    // apart, such as fillRect, look the handle up first.
    if (!b || b->hollow) return std::nullopt;
    BrushPaint out;
    out.color = deviceColor(d, b->color);
    // A patterned brush that has no image is painted as a plain colour.
    if (b->style == BrushStyle::Solid || b->pattern.isNull()) return out;
    out.pattern = QImage(b->pattern.size(), QImage::Format_ARGB32);
    // Hatch lines take the brush's own colour, while the dark pixels of a monochrome pattern take
    // the context's text colour. Full alpha is set so that black differs from the zero used below
    // for a gap.
    QRgb fore = 0xFF000000u | deviceColor(d, b->style == BrushStyle::Hatched ? b->color : d.state.textColor);
    QRgb back = 0xFF000000u | deviceColor(d, d.state.bkColor);
    // Zero alpha marks a see-through gap. Monochrome patterns are left out of this and keep their
    // background colour in either mode.
    if (b->style == BrushStyle::Hatched && d.state.bkMode == kTransparent && !opaqueGaps) back = 0;
    bool twoColour = b->style == BrushStyle::Hatched || b->monochrome;
    for (int y = 0; y < b->pattern.height(); ++y) {
        // Scan lines are read as 32-bit pixels, so the brush's pattern must be stored in a 32-bit
        // format.
        const auto* src = reinterpret_cast<const QRgb*>(b->pattern.constScanLine(y));
        auto* dst = reinterpret_cast<QRgb*>(out.pattern.scanLine(y));
        for (int x = 0; x < b->pattern.width(); ++x) {
            QRgb c = src[x] & 0xFFFFFF;
            // In a two-colour pattern exactly black counts as foreground and any other value as
            // background. A coloured pattern keeps its own colours, made opaque.
            dst[x] = twoColour ? (c == 0 ? fore : back) : (0xFF000000u | c);
        }
    }
    return out;
}

// Maps the region rectangle by rectangle, since toDeviceRect also copes with flipped axes.
QRegion deviceRegion(const DcState& s, const QRegion& logical) {
    QRegion out;
    for (const QRect& r : logical) out += toDeviceRect(s, fromQRect(r));
    return out;
}


// Sets the extents of the modes with a fixed scale: so many logical units to the inch on the
// window side, the pixels per inch on the viewport side. In kMapLoMetric at 96 dpi, 254 units span
// 96 pixels.
void fixedExtents(DcState& s, int mode, int dpiX, int dpiY) {
    int units = 0;
    switch (mode) {
        case kMapText:
            s.windowExt = {1, 1};
            s.viewportExt = {1, 1};
            return;
        case kMapLoMetric: units = 254; break;
        case kMapHiMetric: units = 2540; break;
        case kMapLoEnglish: units = 100; break;
        case kMapHiEnglish: units = 1000; break;
        case kMapTwips: units = 1440; break;
        // The two scalable modes keep the extents already in force, so the switch itself does not
        // change the scale until makeIsotropic or a caller does.
        default: return;
    }
    s.windowExt = {units, units};
    // The negative height makes logical y grow upwards, against the device's direction.
    s.viewportExt = {dpiX, -dpiY};
}

// Isotropic mode keeps the two scales equal by shrinking the larger one.
void makeIsotropic(DcState& s) {
    if (s.mapMode != kMapIsotropic) return;
    // Signs only give the direction of an axis, so the scales are compared by magnitude and the
    // sign is put back when the extent is written.
    int64_t wx = std::abs(int64_t{s.windowExt.cx}), wy = std::abs(int64_t{s.windowExt.cy});
    int64_t vx = std::abs(int64_t{s.viewportExt.cx}), vy = std::abs(int64_t{s.viewportExt.cy});
    if (wx == 0 || wy == 0) return;
    // Compares vx / wx with vy / wy by cross-multiplying, which avoids fractions. A window of 100
    // by 100 on a viewport of 200 by 100 gives 20000 against 10000, so the viewport width shrinks
    // to 100 * 100 / 100 = 100.
    if (vx * wy > vy * wx) {
        int v = static_cast<int>(roundDiv(wx * vy, wy));
        s.viewportExt.cx = s.viewportExt.cx < 0 ? -v : v;
    } else if (vy * wx > vx * wy) {
        int v = static_cast<int>(roundDiv(wy * vx, wx));
        s.viewportExt.cy = s.viewportExt.cy < 0 ? -v : v;
    }
}

}  // namespace

Context::Context(std::unique_ptr<ContextData> data) : d_(std::move(data)) {}

// Withdraws this context's mark from the selected bitmap so that no pointer to a destroyed context
// stays behind. The check matters because the bitmap may be a stock one, or belong to another
// context.
Context::~Context() {
    if (BitmapObject* b = lookup(d_->state.bitmap.get()))
        if (b->owner == this) b->owner = nullptr;
}

// Sizes come from the backend's bounds in pixels. A printer also reports its paper size and the
// offset of the printable area, where other kinds report the surface itself and zero.
int Context::deviceCaps(Cap cap) const {
    QRect b = d_->backend->bounds();
    bool printer = d_->kind == ContextKind::Printer;
    int bits = d_->backend->bitsPerPixel();
    switch (cap) {
        case Cap::HorzRes: return b.width();
        case Cap::VertRes: return b.height();
        case Cap::LogPixelsX: return d_->dpiX;
        case Cap::LogPixelsY: return d_->dpiY;
        case Cap::BitsPixel: return bits;
        case Cap::Planes: return 1;
        // Up to 8 bits the count is 2 to the power of the depth, such as 256 for 8; deeper
        // surfaces report -1.
        case Cap::NumColors: return bits <= 8 ? (1 << bits) : -1;
        case Cap::PhysicalWidth: return printer ? d_->paper.width() : b.width();
        case Cap::PhysicalHeight: return printer ? d_->paper.height() : b.height();
        case Cap::PhysicalOffsetX: return printer ? d_->printableOffset.x() : 0;
        case Cap::PhysicalOffsetY: return printer ? d_->printableOffset.y() : 0;
        // Pixels over dpi gives inches, and times 25.4 gives millimetres; both sides are
        // multiplied by ten to stay in integers. 960 pixels at 96 dpi give 960 * 254 / 960 = 254.
        case Cap::HorzSize: return static_cast<int>(roundDiv(int64_t{b.width()} * 254, int64_t{d_->dpiX} * 10));
        case Cap::VertSize: return static_cast<int>(roundDiv(int64_t{b.height()} * 254, int64_t{d_->dpiY} * 10));
        case Cap::Technology: return printer ? kTechRasterPrinter : kTechRasterDisplay;
    }
    return 0;
}

bool Context::isPrinter() const { return d_->kind == ContextKind::Printer; }

namespace {

// Puts an object into the state's slot; the one it replaces, or a null
// handle (and no change) for an unknown object.
template <class Tag>
Handle<Tag> selectInto(Ref<Tag>& slot, Handle<Tag> h) {
    if (!lookup(h)) return {};
    // Must be read before the slot is overwritten, as it is the handle the caller selects again
    // later to put things back.
    Handle<Tag> prev = slot.get();
    slot = Ref<Tag>(h);
    return prev;
}

}  // namespace

namespace {

// Selects an object and, on a recording context, records the selection.
template <class Tag>
Handle<Tag> selectRecorded(ContextData& d, Ref<Tag>& slot, Handle<Tag> h,
                           void (MetafileWriter::*record)(const ContextData&, Handle<Tag>)) {
    Handle<Tag> prev = selectInto(slot, h);
    // Only a successful selection is recorded. The recorder runs after the slot has changed, so
    // the state it receives already holds the new object.
    if (prev && d.recorder) (d.recorder.get()->*record)(d, h);
    return prev;
}

}  // namespace

FontHandle Context::selectFont(FontHandle h) {
    return selectRecorded(*d_, d_->state.font, h, &MetafileWriter::selectFont);
}
PenHandle Context::selectPen(PenHandle h) { return selectRecorded(*d_, d_->state.pen, h, &MetafileWriter::selectPen); }
BrushHandle Context::selectBrush(BrushHandle h) {
    return selectRecorded(*d_, d_->state.brush, h, &MetafileWriter::selectBrush);
}

// Works on memory contexts only; a null handle means that nothing changed. On success the backend
// is redirected to the new bitmap's pixels.
BitmapHandle Context::selectBitmap(BitmapHandle h) {
    if (d_->kind != ContextKind::Memory) return {};
    Slot<BitmapObject>* s = table<BitmapTag>().slot(h);
    if (!s) return {};
    // A bitmap of the caller's own can be selected into one context at a time. Selecting it again
    // into the same context is allowed, and stock bitmaps are exempt.
    if (!s->stock && s->selections > 0 && s->value.owner != this) return {};
    BitmapHandle prev = d_->state.bitmap.get();
    d_->state.bitmap = Ref<BitmapTag>(h);
    // Stock bitmaps are shared, so they get no owner.
    if (!s->stock) s->value.owner = this;
    d_->backend->bindBitmap(&s->value);
    return prev;
}

// The second argument is ignored, and an unknown handle leaves the palette as it was.
PaletteHandle Context::selectPalette(PaletteHandle h, bool) { return selectInto(d_->state.palette, h); }

// There is nothing to realize: deviceColor looks up the selected palette each time a colour is
// needed.
int Context::realizePalette() { return 0; }

FontHandle Context::currentFont() const { return d_->state.font.get(); }
PenHandle Context::currentPen() const { return d_->state.pen.get(); }
BrushHandle Context::currentBrush() const { return d_->state.brush.get(); }
PaletteHandle Context::currentPalette() const { return d_->state.palette.get(); }

// Returns the previous colour, like the other setters here. The value is kept unresolved, so it
// goes through whatever palette is selected when it is used.
ColorRef Context::setTextColor(ColorRef c) {
    if (auto* m = d_->recorder.get()) m->colorWords(meta::kSetTextColor, c, {});
    return std::exchange(d_->state.textColor, c);
}
ColorRef Context::textColor() const { return d_->state.textColor; }
ColorRef Context::setBkColor(ColorRef c) {
    if (auto* m = d_->recorder.get()) m->colorWords(meta::kSetBkColor, c, {});
    return std::exchange(d_->state.bkColor, c);
}
ColorRef Context::bkColor() const { return d_->state.bkColor; }

int Context::setBkMode(int mode) {
    // An unknown mode is turned down before it is recorded, so neither the state nor the recording
    // sees it. Zero signals the failure, and the other mode setters follow the same pattern.
    if (mode != kTransparent && mode != kOpaque) return 0;
    if (auto* m = d_->recorder.get()) m->words(meta::kSetBkMode, {mode});
    return std::exchange(d_->state.bkMode, mode);
}
int Context::bkMode() const { return d_->state.bkMode; }

uint32_t Context::setTextAlign(uint32_t align) {
    // The recording takes the low 16 bits, while the state keeps the full value for the return of
    // a later call.
    if (auto* m = d_->recorder.get()) m->words(meta::kSetTextAlign, {static_cast<int>(align & 0xFFFF)});
    return std::exchange(d_->state.textAlign, align);
}
uint32_t Context::textAlign() const { return d_->state.textAlign; }

bool Context::setTextJustification(int extra, int breakCount) {
    // Metafile records hold their parameters last to first, so the break count goes ahead of the
    // extra space. The same reversal explains {y, x} and {bottom, right, top, left} elsewhere.
    if (auto* m = d_->recorder.get()) m->words(meta::kSetTextJustification, {breakCount, extra});
    // A count of zero or less switches justification off and clears the extra with it.
    if (breakCount <= 0) {
        d_->state.breakExtra = 0;
        d_->state.breakCount = 0;
    } else {
        d_->state.breakExtra = extra;
        d_->state.breakCount = breakCount;
    }
    return true;
}

int Context::setStretchBltMode(int mode) {
    if (mode < kBlackOnWhite || mode > kHalftone) return 0;
    if (auto* m = d_->recorder.get()) m->words(meta::kSetStretchBltMode, {mode});
    return std::exchange(d_->state.stretchMode, mode);
}

int Context::setPolyFillMode(int mode) {
    if (mode != kAlternate && mode != kWinding) return 0;
    if (auto* m = d_->recorder.get()) m->words(meta::kSetPolyFillMode, {mode});
    return std::exchange(d_->state.polyFillMode, mode);
}

int Context::polyFillMode() const { return d_->state.polyFillMode; }

int Context::setROP2(int mode) {
    if (mode < kR2Black || mode > kR2White) return 0;
    if (auto* m = d_->recorder.get()) m->words(meta::kSetROP2, {mode});
    return std::exchange(d_->state.mix, mode);
}
int Context::rop2() const { return d_->state.mix; }

// This flag is not part of DcState, so save and restore leave it alone.
void Context::setAntialiasing(bool on) { d_->antialias = on; }
bool Context::antialiasing() const { return d_->antialias; }

// Pushes a copy of the whole state and returns its level, counted from 1, which restore accepts as
// an absolute target.
int Context::save() {
    if (auto* m = d_->recorder.get()) m->words(meta::kSaveDC, {});
    d_->saved.push_back(d_->state);
    return static_cast<int>(d_->saved.size());
}

bool Context::restore(int level) {
    int n = static_cast<int>(d_->saved.size());
    // Positive levels are absolute, negative ones count back from the newest. With three saved
    // states, -1 gives 3 and -2 gives 2.
    int target = level < 0 ? n + level + 1 : level;
    if (level == 0 || target < 1 || target > n) return false;
    if (auto* m = d_->recorder.get()) m->words(meta::kRestoreDC, {level});
    // The state must be copied out before the resize, which drops the target level itself and
    // those above it.
    d_->state = d_->saved[target - 1];
    d_->saved.resize(target - 1);
    // The restored state may name another bitmap, so the backend is pointed at it again; otherwise
    // drawing would go on in the old one.
    if (d_->kind == ContextKind::Memory) d_->backend->bindBitmap(lookup(d_->state.bitmap.get()));
    return true;
}

// Switches the mode and its extents but leaves both origins alone. Returns the previous mode, or 0
// for a value out of range.
int Context::setMapMode(int mode) {
    if (mode < kMapText || mode > kMapAnisotropic) return 0;
    if (auto* m = d_->recorder.get()) m->words(meta::kSetMapMode, {mode});
    int prev = d_->state.mapMode;
    d_->state.mapMode = mode;
    fixedExtents(d_->state, mode, d_->dpiX, d_->dpiY);
    // Runs after fixedExtents because the extents carried over from the previous mode may have
    // unequal scales, for instance when dpiX and dpiY differ.
    makeIsotropic(d_->state);
    return prev;
}

int Context::mapMode() const { return d_->state.mapMode; }

namespace {

bool scalable(const DcState& s) { return s.mapMode == kMapIsotropic || s.mapMode == kMapAnisotropic; }

// Sets one of the two extents; ignored (but not failed) outside the scalable modes.
bool setExtent(DcState& s, Size DcState::*ext, int cx, int cy, Size* old) {
    // The old extent is reported even when the call then changes nothing.
    if (old) *old = s.*ext;
    if (!scalable(s)) return true;
    // Zero would end up as a divisor in the mapping, so it is refused and the extent stays as it
    // was.
    if (cx == 0 || cy == 0) return false;
    s.*ext = {cx, cy};
    // In isotropic mode this may shrink the viewport extent, even if it was the window extent that
    // was set. The values read back can therefore be smaller than those asked for.
    makeIsotropic(s);
    return true;
}

bool scaleExtent(DcState& s, Size DcState::*ext, int xNum, int xDenom, int yNum, int yDenom, Size* old) {
    if (xDenom == 0 || yDenom == 0) {
        if (old) *old = s.*ext;
        return false;
    }
    // The product is taken in 64 bits, and setExtent then applies the usual rules. An extent of 1
    // scaled by 1/4 comes out as 0, which fails in the scalable modes.
    Size e = s.*ext;
    return setExtent(s, ext, static_cast<int>(roundDiv(int64_t{e.cx} * xNum, xDenom)),
                     static_cast<int>(roundDiv(int64_t{e.cy} * yNum, yDenom)), old);
}

}  // namespace

bool Context::setWindowExt(int cx, int cy, Size* old) {
    if (auto* m = d_->recorder.get()) m->words(meta::kSetWindowExt, {cy, cx});
    return setExtent(d_->state, &DcState::windowExt, cx, cy, old);
}

bool Context::setViewportExt(int cx, int cy, Size* old) {
    if (auto* m = d_->recorder.get()) m->words(meta::kSetViewportExt, {cy, cx});
    return setExtent(d_->state, &DcState::viewportExt, cx, cy, old);
}

// Only the origin changes; positions already held in logical units, such as the current position,
// then map to other pixels.
bool Context::setWindowOrg(int x, int y, Point* old) {
    if (auto* m = d_->recorder.get()) m->words(meta::kSetWindowOrg, {y, x});
    if (old) *old = d_->state.windowOrg;
    d_->state.windowOrg = {x, y};
    return true;
}

bool Context::setViewportOrg(int x, int y, Point* old) {
    if (auto* m = d_->recorder.get()) m->words(meta::kSetViewportOrg, {y, x});
    if (old) *old = d_->state.viewportOrg;
    d_->state.viewportOrg = {x, y};
    return true;
}

bool Context::offsetWindowOrg(int dx, int dy, Point* old) {
    Point p = d_->state.windowOrg;
    // Goes through the setter, so a recording receives the resulting absolute origin and not the
    // offset.
    return setWindowOrg(p.x + dx, p.y + dy, old);
}

bool Context::offsetViewportOrg(int dx, int dy, Point* old) {
    Point p = d_->state.viewportOrg;
    return setViewportOrg(p.x + dx, p.y + dy, old);
}

bool Context::scaleWindowExt(int xNum, int xDenom, int yNum, int yDenom, Size* old) {
    if (auto* m = d_->recorder.get()) m->words(meta::kScaleWindowExt, {yDenom, yNum, xDenom, xNum});
    // Recorded as a scaling of its own, so it must call scaleExtent and not setWindowExt, which
    // would add a second record.
    return scaleExtent(d_->state, &DcState::windowExt, xNum, xDenom, yNum, yDenom, old);
}

bool Context::scaleViewportExt(int xNum, int xDenom, int yNum, int yDenom, Size* old) {
    if (auto* m = d_->recorder.get()) m->words(meta::kScaleViewportExt, {yDenom, yNum, xDenom, xNum});
    return scaleExtent(d_->state, &DcState::viewportExt, xNum, xDenom, yNum, yDenom, old);
}

Size Context::windowExt() const { return d_->state.windowExt; }
Size Context::viewportExt() const { return d_->state.viewportExt; }
Point Context::windowOrg() const { return d_->state.windowOrg; }
Point Context::viewportOrg() const { return d_->state.viewportOrg; }

// Converts the points in place with the current mapping. A count of zero succeeds; a null array or
// a negative count fails.
bool Context::lpToDp(Point* points, int count) const {
    if (!points || count < 0) return false;
    for (int i = 0; i < count; ++i) {
        QPoint p = toDevice(d_->state, points[i].x, points[i].y);
        points[i] = {p.x(), p.y()};
    }
    return true;
}

bool Context::dpToLp(Point* points, int count) const {
    if (!points || count < 0) return false;
    for (int i = 0; i < count; ++i) points[i] = toLogical(d_->state, QPoint(points[i].x, points[i].y));
    return true;
}

int Context::selectClipRegion(RegionHandle h) { return extSelectClipRegion(h, CombineMode::Copy); }

namespace {

// The clip combined with an area (no clip counts as the whole surface).
int combineClip(ContextData& d, const QRegion& area, CombineMode mode) {
    DcState& s = d.state;
    // A copy, because combineRegions writes its result into s.clip. Without a clip the whole
    // surface stands in, so that excluding a rectangle leaves the rest of the surface.
    QRegion current = s.hasClip ? s.clip : QRegion(d.backend->bounds());
    if (!combineRegions(current, area, static_cast<int>(mode), &s.clip)) return kRegionError;
    s.hasClip = true;
    // The kind returned describes what can really be drawn on, with the surface and system clip
    // included, not just the clip stored here.
    return kindOf(effectiveClip(d));
}

}  // namespace

int Context::extSelectClipRegion(RegionHandle h, CombineMode mode) {
    // Copying a null region removes the clip altogether, which is not the same as an empty clip,
    // where nothing could be drawn.
    if (mode == CombineMode::Copy && !h) {
        d_->state.hasClip = false;
        d_->state.clip = QRegion();
        return kindOf(effectiveClip(*d_));
    }
    const RegionObject* r = lookup(h);
    if (!r) return kRegionError;
    // The region is taken as device coordinates and is not mapped, unlike the rectangles of
    // intersectClipRect and excludeClipRect.
    return combineClip(*d_, r->region, mode);
}

int Context::intersectClipRect(const Rect& r) {
    if (auto* m = d_->recorder.get()) m->words(meta::kIntersectClipRect, {r.bottom, r.right, r.top, r.left});
    // The rectangle is mapped at the time of the call, so a later change of mapping does not move
    // the clip.
    return combineClip(*d_, QRegion(toDeviceRect(d_->state, r)), CombineMode::And);
}

int Context::excludeClipRect(const Rect& r) {
    if (auto* m = d_->recorder.get()) m->words(meta::kExcludeClipRect, {r.bottom, r.right, r.top, r.left});
    return combineClip(*d_, QRegion(toDeviceRect(d_->state, r)), CombineMode::Diff);
}

int Context::offsetClipRegion(int dx, int dy) {
    if (auto* m = d_->recorder.get()) m->words(meta::kOffsetClipRgn, {dy, dx});
    DcState& s = d_->state;
    // Without a clip there is nothing to move, and the result is just the kind of the current
    // drawable area.
    if (s.hasClip) s.clip.translate(toDeviceOffset(s, dx, dy));
    return kindOf(effectiveClip(*d_));
}

int Context::getClipBox(Rect* box) const {
    QRegion c = effectiveClip(*d_);
    // The box is in logical units; an empty clip gives an all-zero rectangle, whatever the origins
    // are.
    if (box) *box = c.isEmpty() ? Rect{} : toLogicalRect(d_->state, c.boundingRect());
    return kindOf(c);
}

// Copies out the clip set on this context, in device coordinates and without the surface or system
// limits. Returns 1 if there is one, 0 if none is set (the region is then untouched) and -1 for an
// unknown region.
int Context::getClipRegion(RegionHandle h) const {
    RegionObject* r = lookup(h);
    if (!r) return -1;
    if (!d_->state.hasClip) return 0;
    r->region = d_->state.clip;
    return 1;
}

bool Context::ptVisible(int x, int y) const { return effectiveClip(*d_).contains(toDevice(d_->state, x, y)); }

bool Context::rectVisible(const Rect& r) const {
    QRect dr = toDeviceRect(d_->state, r);
    // A rectangle that shrinks to no pixels counts as invisible.
    return !dr.isEmpty() && effectiveClip(*d_).intersects(dr);
}

bool Context::moveTo(int x, int y, Point* old) {
    if (auto* m = d_->recorder.get()) m->words(meta::kMoveTo, {y, x});
    if (old) *old = d_->state.currentPos;
    // Kept in logical units, so a change of mapping before the next lineTo also moves the point
    // that line starts from.
    d_->state.currentPos = {x, y};
    return true;
}

namespace {

// In copy mode painting a pixel twice leaves the same result, so overlaps need no care. The other
// mixes depend on what is already there, and the callers take the longer route through regions.
bool copyMix(const ContextData& d) { return d.state.mix == kR2CopyPen; }

// Lines with the pen, each without its end point; in a mix mode the pixels
// of all of them are mixed once.
void strokeLines(ContextData& d, const std::vector<QPoint>& pts, bool closed, const DevicePen& pen,
                 const QRegion& clip) {
    size_t n = pts.size();
    // With no points the unsigned n - 1 wraps round, so the size check below must stay ahead of
    // the first use of segments.
    size_t segments = closed ? n : n - 1;
    if (n < 2) return;
    if (copyMix(d)) {
        for (size_t i = 0; i < segments; ++i) d.backend->line(pts[i], pts[(i + 1) % n], pen, clip);
        return;
    }
    // Collects dash and gap pixels of all lines first. Painting line by line would mix a crossing
    // pixel twice, and an inverting mix would then undo itself.
    QRegion on, off;
    for (size_t i = 0; i < segments; ++i) {
        QRegion gaps;
        on += lineCoverage(pts[i], pts[(i + 1) % n], pen, clip.boundingRect(), &gaps);
        off += gaps;
    }
    d.backend->paint(on, DevicePaint{pen.color, nullptr, d.state.mix}, clip);
    // A pixel in the gap of one line but on a dash of another belongs to the dash, so it is taken
    // out of the gaps to be mixed only once.
    if (pen.gap && !off.isEmpty())
        d.backend->paint(off.subtracted(on), DevicePaint{*pen.gap, nullptr, d.state.mix}, clip);
}

// The inside of a polygon (or several) and its edges.
void drawPolygons(ContextData& d, const std::vector<std::vector<QPoint>>& polys) {
    QRegion clip = effectiveClip(d);
    auto brush = brushPaint(d, d.state.brush.get());
    auto pen = devicePen(d);
    if (brush) {
        // All polygons share one path, so the fill rule decides how overlapping ones combine, such
        // as a hole where two overlap in alternate mode.
        QPainterPath path;
        path.setFillRule(d.state.polyFillMode == kWinding ? Qt::WindingFill : Qt::OddEvenFill);
        for (const auto& poly : polys) {
            if (poly.size() < 2) continue;
            path.moveTo(poly[0]);
            for (size_t i = 1; i < poly.size(); ++i) path.lineTo(poly[i]);
            path.closeSubpath();
        }
        if (copyMix(d) && brush->solid()) {
            // Only the inside is drawn here, with no pen; the edges follow in strokeLines and lie
            // on top.
            d.backend->shape(path, nullptr, brush->color, clip);
        } else {
            QRegion inside = pathCoverage(path, clip.boundingRect());
            // Outside copy mode the edge pixels are cut from the inside, or they would be mixed
            // once with the brush and again with the pen.
            if (pen && !copyMix(d))
                for (const auto& poly : polys)
                    for (size_t i = 0; i < poly.size(); ++i)
                        inside -= lineCoverage(poly[i], poly[(i + 1) % poly.size()], *pen, clip.boundingRect());
            d.backend->paint(inside, brush->paint(d.state.mix), clip);
        }
    }
    if (pen)
        for (const auto& poly : polys) strokeLines(d, poly, true, *pen, clip);
}

// A filled (or, for arcs, open) curved figure: the path runs through the
// centres of its outline pixels.
void drawFigure(ContextData& d, const QPainterPath& path, bool filled, const std::optional<DevicePen>& pen) {
    // The shared last step of roundRect, ellipse and drawArc. With copy mode and no pattern the
    // backend draws the path itself; otherwise the path is turned into pixel regions here.
    QRegion clip = effectiveClip(d);
    std::optional<BrushPaint> brush;
    if (filled) brush = brushPaint(d, d.state.brush.get());
    if (copyMix(d) && (!brush || brush->solid())) {
        std::optional<QRgb> color;
        if (brush) color = brush->color;
        if (pen || color) d.backend->shape(path, pen ? &*pen : nullptr, color, clip);
        return;
    }
    QRect limit = clip.boundingRect();
    // The outline region is taken at the full pen width and removed from the inside, so that no
    // pixel receives both brush and pen.
    QRegion outline = pen ? pathCoverage(path, limit, pen->width) : QRegion();
    if (brush) d.backend->paint(pathCoverage(path, limit).subtracted(outline), brush->paint(d.state.mix), clip);
    if (pen) d.backend->paint(outline, DevicePaint{pen->color, nullptr, d.state.mix}, clip);
}

// The box a curved figure's path follows: through the outline pixels'
// centres, moved inside for an inside-frame pen; without a pen, the filled
// pixels' edges one pixel short on the right and bottom.
QRectF figureBox(const QRect& r, const std::optional<DevicePen>& pen) {
    QRectF box(r);
    if (!pen) return box.adjusted(0, 0, -1, -1);
    // For r from 0 to 10, a one-pixel pen gives a path from 0.5 to 9.5. An inside-frame pen of
    // width 4 gives 2 to 8, so the stroke's outer edge meets 0 and 10 and does not go beyond them.
    double half = pen->style == PenStyle::InsideFrame ? pen->width / 2.0 : 0.5;
    return box.adjusted(half, half, -half, -half);
}

// The angle (degrees, counter-clockwise from three o'clock) of the point of
// the ellipse in box on the line from its centre to p, as the path calls
// on an ellipse take it.
double ellipseAngle(const QRectF& box, QPoint p) {
    double rx = box.width() / 2, ry = box.height() / 2;
    // Device y grows downwards, so the vertical difference is reversed to make the angle run
    // counter-clockwise.
    double dx = p.x() - box.center().x(), dy = box.center().y() - p.y();
    // A box without area, or a point right on the centre, has no direction; 0 is used.
    if (rx <= 0 || ry <= 0 || (dx == 0 && dy == 0)) return 0;
    // Dividing by the radii first gives the angle in the circle the ellipse is stretched from,
    // which is how QPainterPath counts. In a 200 by 100 box, a point 100 right and 50 up gives
    // atan2(1, 1), or 45 degrees, not the 26.6 measured on screen.
    return std::atan2(dy / ry, dx / rx) * 180.0 / M_PI;
}

// An Arc is open and only stroked, a Pie is closed through the centre, and a Chord is closed by a
// straight line between its ends.
enum class ArcKind { Arc, Pie, Chord };

}  // namespace

bool Context::lineTo(int x, int y) {
    if (!drawable(*d_)) return false;
    if (auto* m = d_->recorder.get()) m->words(meta::kLineTo, {y, x});
    Point from = d_->state.currentPos;
    // The position moves even if the pen draws nothing, so a chain of lineTo calls stays connected
    // after a pen change.
    d_->state.currentPos = {x, y};
    if (auto pen = devicePen(*d_))
        strokeLines(*d_, {toDevice(d_->state, from.x, from.y), toDevice(d_->state, x, y)}, false, *pen,
                    effectiveClip(*d_));
    return true;
}

Point Context::currentPosition() const { return d_->state.currentPos; }

bool Context::polyline(const Point* points, int count) {
    if (!points || count < 2 || !drawable(*d_)) return false;
    // Recorded before the pen is looked at, so a polyline that draws nothing here still appears in
    // the recording. The current position is neither used nor moved.
    if (auto* m = d_->recorder.get()) m->points(meta::kPolyline, points, count);
    auto pen = devicePen(*d_);
    if (!pen) return true;
    std::vector<QPoint> dev;
    dev.reserve(count);
    for (int i = 0; i < count; ++i) dev.push_back(toDevice(d_->state, points[i].x, points[i].y));
    strokeLines(*d_, dev, false, *pen, effectiveClip(*d_));
    return true;
}

// The caller need not repeat the first point: drawPolygons closes both the inside and the edges.
bool Context::polygon(const Point* points, int count) {
    if (!points || count < 2 || !drawable(*d_)) return false;
    if (auto* m = d_->recorder.get()) m->points(meta::kPolygon, points, count);
    std::vector<QPoint> dev;
    dev.reserve(count);
    for (int i = 0; i < count; ++i) dev.push_back(toDevice(d_->state, points[i].x, points[i].y));
    drawPolygons(*d_, {dev});
    return true;
}

// The points of all polygons lie one after another in a single array. Counts of 3 and 4 use points
// 0 to 2 and then 3 to 6.
bool Context::polyPolygon(const Point* points, const int* counts, int polyCount) {
    if (!points || !counts || polyCount < 1 || !drawable(*d_)) return false;
    std::vector<std::vector<QPoint>> polys;
    size_t at = 0;
    for (int k = 0; k < polyCount; ++k) {
        // A bad count anywhere fails the whole call. Recording and drawing come after this loop,
        // so nothing is left half done.
        if (counts[k] < 2) return false;
        std::vector<QPoint> dev;
        dev.reserve(counts[k]);
        for (int i = 0; i < counts[k]; ++i, ++at) dev.push_back(toDevice(d_->state, points[at].x, points[at].y));
        polys.push_back(std::move(dev));
    }
    if (auto* m = d_->recorder.get()) m->polyPolygon(points, counts, polyCount);
    drawPolygons(*d_, polys);
    return true;
}

// Works on whole pixels instead of a path: a frame of the pen's width around an inside that
// excludes it.
bool Context::rectangle(int left, int top, int right, int bottom) {
    if (!drawable(*d_)) return false;
    if (auto* m = d_->recorder.get()) m->words(meta::kRectangle, {bottom, right, top, left});
    QRect r = toDeviceRect(d_->state, Rect{left, top, right, bottom});
    auto pen = devicePen(*d_);
    if (pen && pen->width > 1 && pen->style != PenStyle::InsideFrame) {
        int w = pen->width;
        // A wide pen straddles the edge, so the box grows by w - 1 in all. Width 3 adds 1 on each
        // side; width 4 adds 1 at the left and top and 2 at the right and bottom. Inside-frame
        // pens skip this and stay within the box.
        r = r.adjusted(-(w - 1) / 2, -(w - 1) / 2, w / 2, w / 2);
    }
    auto brush = brushPaint(*d_, d_->state.brush.get());
    QRegion clip = effectiveClip(*d_);
    if (copyMix(*d_) && (!brush || brush->solid())) {
        std::optional<QRgb> color;
        if (brush) color = brush->color;
        d_->backend->rectangle(r, pen ? &*pen : nullptr, color, clip);
        return true;
    }
    if (!pen) {
        // Without an outline the fill stops one pixel short on the right and bottom, as in
        // figureBox.
        if (brush) d_->backend->paint(QRegion(r.adjusted(0, 0, -1, -1)), brush->paint(d_->state.mix), clip);
        return true;
    }
    int w = std::max(1, pen->width);
    // Taking the frame off first keeps brush and pen pixels apart; a box no larger than its frame
    // has no inside left to paint.
    QRect inside = r.adjusted(w, w, -w, -w);
    if (brush && !inside.isEmpty()) d_->backend->paint(QRegion(inside), brush->paint(d_->state.mix), clip);
    bool styled = pen->style != PenStyle::Solid && pen->style != PenStyle::InsideFrame;
    if (styled && pen->width <= 1) {
        // Lines run through pixel positions, so the corners are the last pixels inside the box, at
        // width - 1 and height - 1, and not its exclusive edge.
        QPoint tl = r.topLeft(), tr(r.x() + r.width() - 1, r.y()), br(tr.x(), r.y() + r.height() - 1),
               bl(r.x(), br.y());
        strokeLines(*d_, {tl, tr, br, bl}, true, *pen, clip);
        return true;
    }
    // Solid and wide frames are painted as one band, so corner pixels are mixed a single time.
    d_->backend->paint(frameBand(r, w), DevicePaint{pen->color, nullptr, d_->state.mix}, clip);
    return true;
}

bool Context::roundRect(int left, int top, int right, int bottom, int cornerWidth, int cornerHeight) {
    if (!drawable(*d_)) return false;
    if (auto* m = d_->recorder.get()) m->words(meta::kRoundRect, {cornerHeight, cornerWidth, bottom, right, top, left});
    QRect r = toDeviceRect(d_->state, Rect{left, top, right, bottom});
    if (r.isEmpty()) return true;
    auto pen = devicePen(*d_);
    QRectF box = figureBox(r, pen);
    // The corner size is the full width of the corner's ellipse, so it is halved for a radius,
    // after being limited to the box. A corner of 20 gives 10, but only 4.5 in a box 9 wide.
    double rx = std::min(box.width(), double(toDeviceWidth(d_->state, cornerWidth))) / 2;
    double ry = std::min(box.height(), double(toDeviceHeight(d_->state, cornerHeight))) / 2;
    QPainterPath path;
    path.addRoundedRect(box, rx, ry);
    drawFigure(*d_, path, true, pen);
    return true;
}

bool Context::ellipse(int left, int top, int right, int bottom) {
    if (!drawable(*d_)) return false;
    if (auto* m = d_->recorder.get()) m->words(meta::kEllipse, {bottom, right, top, left});
    QRect r = toDeviceRect(d_->state, Rect{left, top, right, bottom});
    // The call has already been recorded, and a box with no pixels counts as success.
    if (r.isEmpty()) return true;
    auto pen = devicePen(*d_);
    QPainterPath path;
    path.addEllipse(figureBox(r, pen));
    drawFigure(*d_, path, true, pen);
    return true;
}

namespace {

// Shared by arc, pie and chord. The start and end points need not lie on the ellipse: only their
// direction from the centre counts.
bool drawArc(ContextData& d, ArcKind kind, const Rect& bounds, Point start, Point end) {
    if (!drawable(d)) return false;
    if (auto* m = d.recorder.get())
        m->words(kind == ArcKind::Arc ? meta::kArc : kind == ArcKind::Pie ? meta::kPie : meta::kChord,
                 {end.y, end.x, start.y, start.x, bounds.bottom, bounds.right, bounds.top, bounds.left});
    QRect r = toDeviceRect(d.state, bounds);
    if (r.isEmpty()) return true;
    auto pen = devicePen(d);
    // An arc has no inside, so without a pen nothing is left to draw.
    if (kind == ArcKind::Arc && !pen) return true;
    QRectF box = figureBox(r, pen);
    double a0 = ellipseAngle(box, toDevice(d.state, start.x, start.y));
    double a1 = ellipseAngle(box, toDevice(d.state, end.x, end.y));
    // A negative difference is wrapped below into a counter-clockwise sweep: from 90 to 0 degrees
    // gives -90, then 270.
    double sweep = a1 - a0;
    while (sweep <= 0) sweep += 360;
    // The device may flip an axis: counter-clockwise is then the other way.
    const DcState& s = d.state;
    // An axis is mirrored when its two extents differ in sign. Mirroring both is just a half turn
    // and keeps the direction, so only a difference between the axes counts.
    bool flipped = (int64_t{s.viewportExt.cx} * s.windowExt.cx < 0) != (int64_t{s.viewportExt.cy} * s.windowExt.cy < 0);
    // Keeps the same two ends but runs the other way round: 270 becomes -90.
    if (flipped) sweep -= 360;
    QPainterPath path;
    if (kind == ArcKind::Pie) {
        // Starting at the centre makes arcTo add the first straight side, and closing the path
        // adds the second.
        path.moveTo(box.center());
        path.arcTo(box, a0, sweep);
        path.closeSubpath();
    } else {
        // Moves to the arc's first point, as arcTo would otherwise draw a line to it from the
        // path's origin.
        path.arcMoveTo(box, a0);
        path.arcTo(box, a0, sweep);
        if (kind == ArcKind::Chord) path.closeSubpath();
    }
    drawFigure(d, path, kind != ArcKind::Arc, pen);
    return true;
}

}  // namespace

bool Context::arc(int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd) {
    return drawArc(*d_, ArcKind::Arc, Rect{left, top, right, bottom}, {xStart, yStart}, {xEnd, yEnd});
}
bool Context::pie(int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd) {
    return drawArc(*d_, ArcKind::Pie, Rect{left, top, right, bottom}, {xStart, yStart}, {xEnd, yEnd});
}
bool Context::chord(int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd) {
    return drawArc(*d_, ArcKind::Chord, Rect{left, top, right, bottom}, {xStart, yStart}, {xEnd, yEnd});
}

namespace {

// An area in a brush, whatever its kind; the mix mode does not apply.
void fillArea(ContextData& d, const QRegion& area, const BrushPaint& brush) {
    if (brush.solid())
        d.backend->fill(area, brush.color, effectiveClip(d));
    else
        d.backend->paint(area, brush.paint(kR2CopyPen), effectiveClip(d));
}

}  // namespace

// Ignores the selected pen, brush and mix mode. An unknown brush fails, while a hollow one
// succeeds without painting.
bool Context::fillRect(const Rect& r, BrushHandle brush) {
    if (!drawable(*d_) || !lookup(brush)) return false;
    if (auto* m = d_->recorder.get()) m->fillRect(*d_, r, brush, false);
    if (auto b = brushPaint(*d_, brush)) fillArea(*d_, QRegion(toDeviceRect(d_->state, r)), *b);
    return true;
}

bool Context::frameRect(const Rect& r, BrushHandle brush) {
    if (!drawable(*d_) || !lookup(brush)) return false;
    if (auto* m = d_->recorder.get()) m->fillRect(*d_, r, brush, true);
    auto b = brushPaint(*d_, brush);
    QRect dr = toDeviceRect(d_->state, r);
    if (!b || dr.isEmpty()) return true;
    // The border is one logical unit thick, measured on each axis separately, and at least one
    // pixel, so it does not vanish at small scales.
    int w = std::max(1, toDeviceWidth(d_->state, 1)), h = std::max(1, toDeviceHeight(d_->state, 1));
    QRect inner = dr.adjusted(w, h, -w, -h);
    // If the borders meet there is no inside, and the whole rectangle is filled; a 2 by 2 one with
    // a one-pixel border is such a case.
    QRegion band = inner.isEmpty() ? QRegion(dr) : QRegion(dr).subtracted(QRegion(inner));
    fillArea(*d_, band, *b);
    return true;
}

bool Context::invertRect(const Rect& r) {
    if (!drawable(*d_)) return false;
    // There is no record type of its own in use here: an inversion is written as a pattern blit
    // that only inverts the destination.
    if (auto* m = d_->recorder.get()) m->colorWords(meta::kPatBlt, rop::kDstInvert, {r.height(), r.width(), r.top, r.left});
    d_->backend->invert(QRegion(toDeviceRect(d_->state, r)), effectiveClip(*d_));
    return true;
}

bool Context::fillRegion(RegionHandle region, BrushHandle brush) {
    const RegionObject* r = lookup(region);
    if (!r || !lookup(brush) || !drawable(*d_)) return false;
    // The region is in logical units here and gets mapped, whereas extSelectClipRegion takes its
    // region in device units.
    if (auto b = brushPaint(*d_, brush)) fillArea(*d_, deviceRegion(d_->state, r->region), *b);
    return true;
}

bool Context::patBlt(int x, int y, int width, int height, uint32_t rop) {
    if (!drawable(*d_)) return false;
    if (auto* m = d_->recorder.get()) m->colorWords(meta::kPatBlt, rop, {height, width, y, x});
    QRect r = toDeviceRect(d_->state, Rect{x, y, x + width, y + height});
    QRegion clip = effectiveClip(*d_);
    // Gaps of a hatched brush are forced opaque, since a raster operation needs a pattern colour
    // at every pixel.
    auto brush = brushPaint(*d_, d_->state.brush.get(), true);
    switch (rop) {
        case rop::kDstInvert: d_->backend->invert(QRegion(r), clip); return true;
        case rop::kBlackness: d_->backend->fill(QRegion(r), qRgb(0, 0, 0), clip); return true;
        case rop::kWhiteness: d_->backend->fill(QRegion(r), qRgb(255, 255, 255), clip); return true;
        case rop::kPatCopy:
            // With a hollow brush there is nothing to copy; the call still succeeds.
            if (brush) fillArea(*d_, QRegion(r), *brush);
            return true;
        default: break;
    }
    // This call has no source, so an operation that reads one cannot be carried out.
    if (ropUsesSource(rop)) return false;
    BlitOp op;
    op.target = r;
    op.rop = rop;
    op.hasPattern = brush.has_value();
    op.pattern = brush ? brush->color : 0;
    // Points into the local brush, which therefore has to live until blit returns.
    if (brush && !brush->solid()) op.patternImage = &brush->pattern;
    op.targetBits = d_->backend->bitsPerPixel();
    d_->backend->blit(op, clip);
    return true;
}

ColorRef Context::setPixel(int x, int y, ColorRef color) {
    if (!drawable(*d_)) return kInvalidColor;
    if (auto* m = d_->recorder.get()) m->colorWords(meta::kSetPixel, color, {y, x});
    QRgb c = deviceColor(*d_, color);
    if (!d_->backend->setPixel(toDevice(d_->state, x, y), c, effectiveClip(*d_))) return kInvalidColor;
    // Returns the colour the surface can hold, not the one asked for: on a one-bit surface it is
    // first reduced by toMono.
    QRgb set = d_->backend->bitsPerPixel() == 1 ? toMono(c) : c;
    return fromQRgb(set);
}

ColorRef Context::getPixel(int x, int y) const {
    QPoint p = toDevice(d_->state, x, y);
    QRgb c;
    // The clip limits reading as well as drawing; a pixel outside it gives kInvalidColor.
    if (!effectiveClip(*d_).contains(p) || !d_->backend->getPixel(p, &c)) return kInvalidColor;
    return fromQRgb(c);
}

// Equal logical sizes do not rule out stretching: the two contexts may map them to different
// numbers of pixels.
bool Context::bitBlt(int x, int y, int width, int height, const Context* src, int srcX, int srcY, uint32_t rop) {
    return stretchBlt(x, y, width, height, src, srcX, srcY, width, height, rop);
}

bool Context::stretchBlt(int x, int y, int width, int height, const Context* src, int srcX, int srcY, int srcWidth,
                         int srcHeight, uint32_t rop) {
    if (!drawable(*d_)) return false;
    if (auto* m = d_->recorder.get())
        m->blit(x, y, width, height, ropUsesSource(rop) ? src : nullptr, srcX, srcY, srcWidth, srcHeight, rop);
    BlitOp op;
    QPoint a = toDevice(d_->state, x, y), b = toDevice(d_->state, x + width, y + height);
    // Built from the raw corners, not with toDeviceRect, so that a negative width or height
    // survives. The sign tells the backend to mirror the image.
    op.target = QRect(a.x(), a.y(), b.x() - a.x(), b.y() - a.y());
    if (op.target.width() == 0 || op.target.height() == 0) return true;
    op.rop = rop;
    if (ropUsesSource(rop)) {
        // Only operations that read a source need one, and its backend must be able to hand out
        // pixels.
        if (!src || !src->d_->backend->pixels()) return false;
        const ContextData& s = *src->d_;
        // Source coordinates go through the source context's own mapping, which may differ from
        // the target's.
        QPoint sa = toDevice(s.state, srcX, srcY), sb = toDevice(s.state, srcX + srcWidth, srcY + srcHeight);
        op.source = s.backend->pixels();
        // The source image may start below the top of its surface, so that offset is taken off:
        // with pixelsTop at 100, device row 130 is row 30 of the image.
        op.sourceRect = QRect(sa.x(), sa.y() - s.backend->pixelsTop(), sb.x() - sa.x(), sb.y() - sa.y());
        op.sourceBits = s.backend->bitsPerPixel();
        // Resolved with the source's palette and background colour, whereas textColor and bkColor
        // below come from the target.
        op.sourceBk = deviceColor(s, s.state.bkColor);
    }
    auto brush = brushPaint(*d_, d_->state.brush.get(), true);
    op.hasPattern = brush.has_value();
    op.pattern = brush ? brush->color : 0;
    if (brush && !brush->solid()) op.patternImage = &brush->pattern;
    op.textColor = deviceColor(*d_, d_->state.textColor) & 0xFFFFFF;
    op.bkColor = deviceColor(*d_, d_->state.bkColor) & 0xFFFFFF;
    op.stretchMode = d_->state.stretchMode;
    op.targetBits = d_->backend->bitsPerPixel();
    d_->backend->blit(op, effectiveClip(*d_));
    return true;
}

// Moves the pixels of an area and reports the part left uncovered, as a region in device units and
// as a box in logical units. Both outputs are optional.
bool Context::scrollDC(int dx, int dy, const Rect* scroll, const Rect* clip, RegionHandle update, Rect* updateRect) {
    if (!d_->backend->takesScroll()) return false;
    QRect area = scroll ? toDeviceRect(d_->state, *scroll) : d_->backend->bounds();
    if (clip) area = area.intersected(toDeviceRect(d_->state, *clip));
    // Limits the area to the surface, so pixels outside it are neither moved nor reported.
    area = area.intersected(d_->backend->bounds());
    QPoint off = toDeviceOffset(d_->state, dx, dy);
    if (!area.isEmpty() && !off.isNull()) d_->backend->scroll(area, off.x(), off.y());
    // What the shifted area no longer covers. For an area from 0 to 100 moved right by 10, the
    // shifted part covers 10 to 100, leaving 0 to 10.
    QRegion uncovered = QRegion(area).subtracted(QRegion(area.translated(off).intersected(area)));
    // The backend is told even when nothing moved, with an empty region if the offset is zero.
    d_->backend->scrolled(area, off, uncovered);
    if (update) {
        RegionObject* r = lookup(update);
        // An unknown region makes the call fail, but by then the pixels have already moved.
        if (!r) return false;
        r->region = uncovered;
    }
    if (updateRect)
        *updateRect = uncovered.isEmpty() ? Rect{} : toLogicalRect(d_->state, uncovered.boundingRect());
    return true;
}

// The context gets a null backend that has the size, depth and resolution of the display.
std::unique_ptr<Context> createDisplayContext() {
    const qwsys::SystemFacts& f = qwsys::systemFacts();
    return makeContext(ContextKind::Display,
                       makeNullBackend(displaySizeValue.cx, displaySizeValue.cy, f.bitsPerPixel), f.dpiX, f.dpiY);
}

void setDisplaySize(int width, int height) {
    // Sizes of zero or less are ignored and the previous one stays.
    if (width > 0 && height > 0) displaySizeValue = {width, height};
}

Size displaySize() { return displaySizeValue; }

// Takes resolution and backend type from the reference, or the system's resolution and a plain
// memory backend without one. The context starts on the default bitmap, so callers select a bitmap
// of their own before drawing at the size they need.
std::unique_ptr<Context> createMemoryContext(const Context* reference) {
    const qwsys::SystemFacts& f = qwsys::systemFacts();
    int dpiX = reference ? reference->deviceCaps(Cap::LogPixelsX) : f.dpiX;
    int dpiY = reference ? reference->deviceCaps(Cap::LogPixelsY) : f.dpiY;
    return makeContext(ContextKind::Memory,
                       reference ? reference->data().backend->compatibleMemory() : makeMemoryBackend(), dpiX, dpiY);
}

}  // namespace qwdraw
