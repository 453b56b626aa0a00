#include "platform/draw/QWdrawContext.h"

#include <QPainterPath>
#include <QTransform>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <utility>

#include "platform/draw/QWdrawBackend.h"
#include "platform/system/QWsysInfo.h"

namespace qwdraw {

using namespace detail;

namespace detail {

namespace {

int clampInt(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); }

int scaled(int64_t v, int64_t num, int64_t den) { return den == 0 ? 0 : clampInt(roundDiv(v * num, den)); }

}  // namespace

QPoint toDevice(const DcState& s, int x, int y) {
    return QPoint(clampInt(s.viewportOrg.x + static_cast<int64_t>(scaled(int64_t{x} - s.windowOrg.x,
                                                                             s.viewportExt.cx, s.windowExt.cx))),
                  clampInt(s.viewportOrg.y + static_cast<int64_t>(scaled(int64_t{y} - s.windowOrg.y,
                                                                             s.viewportExt.cy, s.windowExt.cy))));
}

Point toLogical(const DcState& s, QPoint p) {
    return Point{clampInt(s.windowOrg.x + static_cast<int64_t>(scaled(int64_t{p.x()} - s.viewportOrg.x,
                                                                        s.windowExt.cx, s.viewportExt.cx))),
                 clampInt(s.windowOrg.y + static_cast<int64_t>(scaled(int64_t{p.y()} - s.viewportOrg.y,
                                                                        s.windowExt.cy, s.viewportExt.cy)))};
}

QPoint toDeviceOffset(const DcState& s, int dx, int dy) {
    return QPoint(scaled(dx, s.viewportExt.cx, s.windowExt.cx), scaled(dy, s.viewportExt.cy, s.windowExt.cy));
}

int toDeviceWidth(const DcState& s, int w) {
    return scaled(std::abs(int64_t{w}), std::abs(int64_t{s.viewportExt.cx}), std::abs(int64_t{s.windowExt.cx}));
}
int toDeviceHeight(const DcState& s, int h) {
    return scaled(std::abs(int64_t{h}), std::abs(int64_t{s.viewportExt.cy}), std::abs(int64_t{s.windowExt.cy}));
}
int toLogicalWidth(const DcState& s, int w) {
    return scaled(w, std::abs(int64_t{s.windowExt.cx}), std::abs(int64_t{s.viewportExt.cx}));
}
int toLogicalHeight(const DcState& s, int h) {
    return scaled(h, std::abs(int64_t{s.windowExt.cy}), std::abs(int64_t{s.viewportExt.cy}));
}

QRect toDeviceRect(const DcState& s, const Rect& r) {
    QPoint a = toDevice(s, r.left, r.top), b = toDevice(s, r.right, r.bottom);
    int left = std::min(a.x(), b.x()), right = std::max(a.x(), b.x());
    int top = std::min(a.y(), b.y()), bottom = std::max(a.y(), b.y());
    return QRect(left, top, right - left, bottom - top);
}

Rect toLogicalRect(const DcState& s, const QRect& r) {
    Point a = toLogical(s, r.topLeft()), b = toLogical(s, QPoint(r.x() + r.width(), r.y() + r.height()));
    return Rect{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

QRegion effectiveClip(const ContextData& d) {
    QRegion r(d.backend->bounds());
    if (d.hasSystemClip) r = r.intersected(d.systemClip);
    if (d.state.hasClip) r = r.intersected(d.state.clip);
    return r;
}

QRgb deviceColor(const ContextData& d, ColorRef c) { return toQRgb(resolveColor(c, d.state.palette.get())); }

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
    if (kind == ContextKind::Memory) {
        data->state.bitmap = Ref<BitmapTag>(defaultBitmap());
        data->backend->bindBitmap(lookup(defaultBitmap()));
    }
    return std::make_unique<Context>(std::move(data));
}

}  // namespace detail

namespace {

Size displaySizeValue{1024, 768};

std::optional<DevicePen> devicePen(const ContextData& d) {
    const PenObject* p = lookup(d.state.pen.get());
    if (!p || p->style == PenStyle::Null) return std::nullopt;
    DevicePen pen;
    pen.width = p->width == 0 ? 1 : std::max(1, toDeviceWidth(d.state, p->width));
    bool styled = p->style != PenStyle::Solid && p->style != PenStyle::InsideFrame;
    pen.style = (styled && pen.width > 1) ? PenStyle::Solid : p->style;
    pen.color = deviceColor(d, p->color);
    if (styled && pen.width == 1 && d.state.bkMode == kOpaque) pen.gap = deviceColor(d, d.state.bkColor);
    return pen;
}

std::optional<QRgb> deviceBrush(const ContextData& d, BrushHandle h) {
    const BrushObject* b = lookup(h);
    if (!b || b->hollow) return std::nullopt;
    return deviceColor(d, b->color);
}

QRegion deviceRegion(const DcState& s, const QRegion& logical) {
    QRegion out;
    for (const QRect& r : logical) out += toDeviceRect(s, fromQRect(r));
    return out;
}

// Whether a raster operation reads its source.
bool usesSource(uint32_t rop) {
    uint32_t code = (rop >> 16) & 0xFF;
    return (((code >> 2) ^ code) & 0x33) != 0;
}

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
        default: return;
    }
    s.windowExt = {units, units};
    s.viewportExt = {dpiX, -dpiY};
}

// Isotropic mode keeps the two scales equal by shrinking the larger one.
void makeIsotropic(DcState& s) {
    if (s.mapMode != kMapIsotropic) return;
    int64_t wx = std::abs(int64_t{s.windowExt.cx}), wy = std::abs(int64_t{s.windowExt.cy});
    int64_t vx = std::abs(int64_t{s.viewportExt.cx}), vy = std::abs(int64_t{s.viewportExt.cy});
    if (wx == 0 || wy == 0) return;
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

Context::~Context() {
    if (BitmapObject* b = lookup(d_->state.bitmap.get()))
        if (b->owner == this) b->owner = nullptr;
}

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
        case Cap::NumColors: return bits <= 8 ? (1 << bits) : -1;
        case Cap::PhysicalWidth: return printer ? d_->paper.width() : b.width();
        case Cap::PhysicalHeight: return printer ? d_->paper.height() : b.height();
        case Cap::PhysicalOffsetX: return printer ? d_->printableOffset.x() : 0;
        case Cap::PhysicalOffsetY: return printer ? d_->printableOffset.y() : 0;
        case Cap::HorzSize: return static_cast<int>(roundDiv(int64_t{b.width()} * 254, int64_t{d_->dpiX} * 10));
        case Cap::VertSize: return static_cast<int>(roundDiv(int64_t{b.height()} * 254, int64_t{d_->dpiY} * 10));
        case Cap::Technology: return printer ? kTechRasterPrinter : kTechRasterDisplay;
    }
    return 0;
}

bool Context::isPrinter() const { return d_->kind == ContextKind::Printer; }
bool Context::isMemory() const { return d_->kind == ContextKind::Memory; }

namespace {

// Puts an object into the state's slot; the one it replaces, or a null
// handle (and no change) for an unknown object.
template <class Tag>
Handle<Tag> selectInto(Ref<Tag>& slot, Handle<Tag> h) {
    if (!lookup(h)) return {};
    Handle<Tag> prev = slot.get();
    slot = Ref<Tag>(h);
    return prev;
}

}  // namespace

FontHandle Context::selectFont(FontHandle h) { return selectInto(d_->state.font, h); }
PenHandle Context::selectPen(PenHandle h) { return selectInto(d_->state.pen, h); }
BrushHandle Context::selectBrush(BrushHandle h) { return selectInto(d_->state.brush, h); }

BitmapHandle Context::selectBitmap(BitmapHandle h) {
    if (d_->kind != ContextKind::Memory) return {};
    Slot<BitmapObject>* s = table<BitmapTag>().slot(h);
    if (!s) return {};
    if (!s->stock && s->selections > 0 && s->value.owner != this) return {};
    BitmapHandle prev = d_->state.bitmap.get();
    d_->state.bitmap = Ref<BitmapTag>(h);
    if (!s->stock) s->value.owner = this;
    d_->backend->bindBitmap(&s->value);
    return prev;
}

PaletteHandle Context::selectPalette(PaletteHandle h, bool) { return selectInto(d_->state.palette, h); }

int Context::realizePalette() { return 0; }

FontHandle Context::currentFont() const { return d_->state.font.get(); }
PenHandle Context::currentPen() const { return d_->state.pen.get(); }
BrushHandle Context::currentBrush() const { return d_->state.brush.get(); }
BitmapHandle Context::currentBitmap() const { return d_->state.bitmap.get(); }
PaletteHandle Context::currentPalette() const { return d_->state.palette.get(); }

ColorRef Context::setTextColor(ColorRef c) { return std::exchange(d_->state.textColor, c); }
ColorRef Context::textColor() const { return d_->state.textColor; }
ColorRef Context::setBkColor(ColorRef c) { return std::exchange(d_->state.bkColor, c); }
ColorRef Context::bkColor() const { return d_->state.bkColor; }

int Context::setBkMode(int mode) {
    if (mode != kTransparent && mode != kOpaque) return 0;
    return std::exchange(d_->state.bkMode, mode);
}
int Context::bkMode() const { return d_->state.bkMode; }

uint32_t Context::setTextAlign(uint32_t align) { return std::exchange(d_->state.textAlign, align); }
uint32_t Context::textAlign() const { return d_->state.textAlign; }

bool Context::setTextJustification(int extra, int breakCount) {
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
    return std::exchange(d_->state.stretchMode, mode);
}
int Context::stretchBltMode() const { return d_->state.stretchMode; }

int Context::setPolyFillMode(int mode) {
    if (mode != kAlternate && mode != kWinding) return 0;
    return std::exchange(d_->state.polyFillMode, mode);
}

int Context::save() {
    d_->saved.push_back(d_->state);
    return static_cast<int>(d_->saved.size());
}

bool Context::restore(int level) {
    int n = static_cast<int>(d_->saved.size());
    int target = level < 0 ? n + level + 1 : level;
    if (level == 0 || target < 1 || target > n) return false;
    d_->state = d_->saved[target - 1];
    d_->saved.resize(target - 1);
    if (d_->kind == ContextKind::Memory) d_->backend->bindBitmap(lookup(d_->state.bitmap.get()));
    return true;
}

int Context::setMapMode(int mode) {
    if (mode < kMapText || mode > kMapAnisotropic) return 0;
    int prev = d_->state.mapMode;
    d_->state.mapMode = mode;
    fixedExtents(d_->state, mode, d_->dpiX, d_->dpiY);
    makeIsotropic(d_->state);
    return prev;
}

int Context::mapMode() const { return d_->state.mapMode; }

namespace {

bool scalable(const DcState& s) { return s.mapMode == kMapIsotropic || s.mapMode == kMapAnisotropic; }

// Sets one of the two extents; ignored (but not failed) outside the scalable modes.
bool setExtent(DcState& s, Size DcState::*ext, int cx, int cy, Size* old) {
    if (old) *old = s.*ext;
    if (!scalable(s)) return true;
    if (cx == 0 || cy == 0) return false;
    s.*ext = {cx, cy};
    makeIsotropic(s);
    return true;
}

bool scaleExtent(DcState& s, Size DcState::*ext, int xNum, int xDenom, int yNum, int yDenom, Size* old) {
    if (xDenom == 0 || yDenom == 0) {
        if (old) *old = s.*ext;
        return false;
    }
    Size e = s.*ext;
    return setExtent(s, ext, static_cast<int>(roundDiv(int64_t{e.cx} * xNum, xDenom)),
                     static_cast<int>(roundDiv(int64_t{e.cy} * yNum, yDenom)), old);
}

}  // namespace

bool Context::setWindowExt(int cx, int cy, Size* old) { return setExtent(d_->state, &DcState::windowExt, cx, cy, old); }

bool Context::setViewportExt(int cx, int cy, Size* old) {
    return setExtent(d_->state, &DcState::viewportExt, cx, cy, old);
}

bool Context::setWindowOrg(int x, int y, Point* old) {
    if (old) *old = d_->state.windowOrg;
    d_->state.windowOrg = {x, y};
    return true;
}

bool Context::setViewportOrg(int x, int y, Point* old) {
    if (old) *old = d_->state.viewportOrg;
    d_->state.viewportOrg = {x, y};
    return true;
}

bool Context::offsetWindowOrg(int dx, int dy, Point* old) {
    Point p = d_->state.windowOrg;
    return setWindowOrg(p.x + dx, p.y + dy, old);
}

bool Context::offsetViewportOrg(int dx, int dy, Point* old) {
    Point p = d_->state.viewportOrg;
    return setViewportOrg(p.x + dx, p.y + dy, old);
}

bool Context::scaleWindowExt(int xNum, int xDenom, int yNum, int yDenom, Size* old) {
    return scaleExtent(d_->state, &DcState::windowExt, xNum, xDenom, yNum, yDenom, old);
}

bool Context::scaleViewportExt(int xNum, int xDenom, int yNum, int yDenom, Size* old) {
    return scaleExtent(d_->state, &DcState::viewportExt, xNum, xDenom, yNum, yDenom, old);
}

Size Context::windowExt() const { return d_->state.windowExt; }
Size Context::viewportExt() const { return d_->state.viewportExt; }
Point Context::windowOrg() const { return d_->state.windowOrg; }
Point Context::viewportOrg() const { return d_->state.viewportOrg; }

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
    QRegion current = s.hasClip ? s.clip : QRegion(d.backend->bounds());
    if (!combineRegions(current, area, static_cast<int>(mode), &s.clip)) return kRegionError;
    s.hasClip = true;
    return kindOf(effectiveClip(d));
}

}  // namespace

int Context::extSelectClipRegion(RegionHandle h, CombineMode mode) {
    if (mode == CombineMode::Copy && !h) {
        d_->state.hasClip = false;
        d_->state.clip = QRegion();
        return kindOf(effectiveClip(*d_));
    }
    const RegionObject* r = lookup(h);
    if (!r) return kRegionError;
    return combineClip(*d_, r->region, mode);
}

int Context::intersectClipRect(const Rect& r) {
    return combineClip(*d_, QRegion(toDeviceRect(d_->state, r)), CombineMode::And);
}

int Context::excludeClipRect(const Rect& r) {
    return combineClip(*d_, QRegion(toDeviceRect(d_->state, r)), CombineMode::Diff);
}

int Context::offsetClipRegion(int dx, int dy) {
    DcState& s = d_->state;
    if (s.hasClip) s.clip.translate(toDeviceOffset(s, dx, dy));
    return kindOf(effectiveClip(*d_));
}

int Context::getClipBox(Rect* box) const {
    QRegion c = effectiveClip(*d_);
    if (box) *box = c.isEmpty() ? Rect{} : toLogicalRect(d_->state, c.boundingRect());
    return kindOf(c);
}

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
    return !dr.isEmpty() && effectiveClip(*d_).intersects(dr);
}

bool Context::moveTo(int x, int y, Point* old) {
    if (old) *old = d_->state.currentPos;
    d_->state.currentPos = {x, y};
    return true;
}

bool Context::lineTo(int x, int y) {
    if (!drawable(*d_)) return false;
    Point from = d_->state.currentPos;
    d_->state.currentPos = {x, y};
    if (auto pen = devicePen(*d_))
        d_->backend->line(toDevice(d_->state, from.x, from.y), toDevice(d_->state, x, y), *pen, effectiveClip(*d_));
    return true;
}

Point Context::currentPosition() const { return d_->state.currentPos; }

bool Context::polyline(const Point* points, int count) {
    if (!points || count < 2 || !drawable(*d_)) return false;
    auto pen = devicePen(*d_);
    if (!pen) return true;
    QRegion clip = effectiveClip(*d_);
    for (int i = 1; i < count; ++i)
        d_->backend->line(toDevice(d_->state, points[i - 1].x, points[i - 1].y),
                          toDevice(d_->state, points[i].x, points[i].y), *pen, clip);
    return true;
}

bool Context::polygon(const Point* points, int count) {
    if (!points || count < 2 || !drawable(*d_)) return false;
    QRegion clip = effectiveClip(*d_);
    std::vector<QPoint> dev;
    for (int i = 0; i < count; ++i) dev.push_back(toDevice(d_->state, points[i].x, points[i].y));
    if (auto brush = deviceBrush(*d_, d_->state.brush.get())) {
        QPainterPath path;
        path.setFillRule(d_->state.polyFillMode == kWinding ? Qt::WindingFill : Qt::OddEvenFill);
        path.moveTo(dev[0]);
        for (size_t i = 1; i < dev.size(); ++i) path.lineTo(dev[i]);
        path.closeSubpath();
        d_->backend->shape(path, nullptr, brush, clip);
    }
    if (auto pen = devicePen(*d_))
        for (size_t i = 0; i < dev.size(); ++i) d_->backend->line(dev[i], dev[(i + 1) % dev.size()], *pen, clip);
    return true;
}

bool Context::rectangle(int left, int top, int right, int bottom) {
    if (!drawable(*d_)) return false;
    QRect r = toDeviceRect(d_->state, Rect{left, top, right, bottom});
    auto pen = devicePen(*d_);
    d_->backend->rectangle(r, pen ? &*pen : nullptr, deviceBrush(*d_, d_->state.brush.get()), effectiveClip(*d_));
    return true;
}

bool Context::ellipse(int left, int top, int right, int bottom) {
    if (!drawable(*d_)) return false;
    QRect r = toDeviceRect(d_->state, Rect{left, top, right, bottom});
    if (r.isEmpty()) return true;
    auto pen = devicePen(*d_);
    QRectF box(r);
    if (pen) {
        double half = pen->width / 2.0;
        box.adjust(half, half, -half, -half);
    } else {
        box.adjust(0, 0, -1, -1);
    }
    QPainterPath path;
    path.addEllipse(box);
    d_->backend->shape(path, pen ? &*pen : nullptr, deviceBrush(*d_, d_->state.brush.get()), effectiveClip(*d_));
    return true;
}

bool Context::fillRect(const Rect& r, BrushHandle brush) {
    if (!drawable(*d_) || !lookup(brush)) return false;
    if (auto color = deviceBrush(*d_, brush))
        d_->backend->fill(QRegion(toDeviceRect(d_->state, r)), *color, effectiveClip(*d_));
    return true;
}

bool Context::frameRect(const Rect& r, BrushHandle brush) {
    if (!drawable(*d_) || !lookup(brush)) return false;
    auto color = deviceBrush(*d_, brush);
    QRect dr = toDeviceRect(d_->state, r);
    if (!color || dr.isEmpty()) return true;
    int w = std::max(1, toDeviceWidth(d_->state, 1)), h = std::max(1, toDeviceHeight(d_->state, 1));
    QRect inner = dr.adjusted(w, h, -w, -h);
    QRegion band = inner.isEmpty() ? QRegion(dr) : QRegion(dr).subtracted(QRegion(inner));
    d_->backend->fill(band, *color, effectiveClip(*d_));
    return true;
}

bool Context::invertRect(const Rect& r) {
    if (!drawable(*d_)) return false;
    d_->backend->invert(QRegion(toDeviceRect(d_->state, r)), effectiveClip(*d_));
    return true;
}

bool Context::fillRegion(RegionHandle region, BrushHandle brush) {
    const RegionObject* r = lookup(region);
    if (!r || !lookup(brush) || !drawable(*d_)) return false;
    if (auto color = deviceBrush(*d_, brush))
        d_->backend->fill(deviceRegion(d_->state, r->region), *color, effectiveClip(*d_));
    return true;
}

bool Context::paintRegion(RegionHandle region) { return fillRegion(region, d_->state.brush.get()); }

bool Context::invertRegion(RegionHandle region) {
    const RegionObject* r = lookup(region);
    if (!r || !drawable(*d_)) return false;
    d_->backend->invert(deviceRegion(d_->state, r->region), effectiveClip(*d_));
    return true;
}

bool Context::patBlt(int x, int y, int width, int height, uint32_t rop) {
    if (!drawable(*d_)) return false;
    QRect r = toDeviceRect(d_->state, Rect{x, y, x + width, y + height});
    QRegion clip = effectiveClip(*d_);
    auto brush = deviceBrush(*d_, d_->state.brush.get());
    switch (rop) {
        case rop::kDstInvert: d_->backend->invert(QRegion(r), clip); return true;
        case rop::kBlackness: d_->backend->fill(QRegion(r), qRgb(0, 0, 0), clip); return true;
        case rop::kWhiteness: d_->backend->fill(QRegion(r), qRgb(255, 255, 255), clip); return true;
        case rop::kPatCopy:
            if (brush) d_->backend->fill(QRegion(r), *brush, clip);
            return true;
        default: break;
    }
    if (usesSource(rop)) return false;
    BlitOp op;
    op.target = r;
    op.rop = rop;
    op.hasPattern = brush.has_value();
    op.pattern = brush.value_or(0);
    op.targetBits = d_->backend->bitsPerPixel();
    d_->backend->blit(op, clip);
    return true;
}

ColorRef Context::setPixel(int x, int y, ColorRef color) {
    if (!drawable(*d_)) return kInvalidColor;
    QRgb c = deviceColor(*d_, color);
    if (!d_->backend->setPixel(toDevice(d_->state, x, y), c, effectiveClip(*d_))) return kInvalidColor;
    QRgb set = d_->backend->bitsPerPixel() == 1 ? toMono(c) : c;
    return fromQRgb(set);
}

ColorRef Context::getPixel(int x, int y) const {
    QPoint p = toDevice(d_->state, x, y);
    QRgb c;
    if (!effectiveClip(*d_).contains(p) || !d_->backend->getPixel(p, &c)) return kInvalidColor;
    return fromQRgb(c);
}

bool Context::bitBlt(int x, int y, int width, int height, const Context* src, int srcX, int srcY, uint32_t rop) {
    return stretchBlt(x, y, width, height, src, srcX, srcY, width, height, rop);
}

bool Context::stretchBlt(int x, int y, int width, int height, const Context* src, int srcX, int srcY, int srcWidth,
                         int srcHeight, uint32_t rop) {
    if (!drawable(*d_)) return false;
    BlitOp op;
    QPoint a = toDevice(d_->state, x, y), b = toDevice(d_->state, x + width, y + height);
    op.target = QRect(a.x(), a.y(), b.x() - a.x(), b.y() - a.y());
    if (op.target.width() == 0 || op.target.height() == 0) return true;
    op.rop = rop;
    if (usesSource(rop)) {
        if (!src || !src->d_->backend->pixels()) return false;
        const ContextData& s = *src->d_;
        QPoint sa = toDevice(s.state, srcX, srcY), sb = toDevice(s.state, srcX + srcWidth, srcY + srcHeight);
        op.source = s.backend->pixels();
        op.sourceRect = QRect(sa.x(), sa.y(), sb.x() - sa.x(), sb.y() - sa.y());
        op.sourceBits = s.backend->bitsPerPixel();
        op.sourceBk = deviceColor(s, s.state.bkColor);
    }
    auto brush = deviceBrush(*d_, d_->state.brush.get());
    op.hasPattern = brush.has_value();
    op.pattern = brush.value_or(0);
    op.textColor = deviceColor(*d_, d_->state.textColor) & 0xFFFFFF;
    op.bkColor = deviceColor(*d_, d_->state.bkColor) & 0xFFFFFF;
    op.stretchMode = d_->state.stretchMode;
    op.targetBits = d_->backend->bitsPerPixel();
    d_->backend->blit(op, effectiveClip(*d_));
    return true;
}

bool Context::scrollDC(int dx, int dy, const Rect* scroll, const Rect* clip, RegionHandle update, Rect* updateRect) {
    if (!d_->backend->takesScroll()) return false;
    QRect area = scroll ? toDeviceRect(d_->state, *scroll) : d_->backend->bounds();
    if (clip) area = area.intersected(toDeviceRect(d_->state, *clip));
    area = area.intersected(d_->backend->bounds());
    QPoint off = toDeviceOffset(d_->state, dx, dy);
    if (!area.isEmpty() && !off.isNull()) d_->backend->scroll(area, off.x(), off.y());
    QRegion uncovered = QRegion(area).subtracted(QRegion(area.translated(off).intersected(area)));
    d_->backend->scrolled(area, off, uncovered);
    if (update) {
        RegionObject* r = lookup(update);
        if (!r) return false;
        r->region = uncovered;
    }
    if (updateRect)
        *updateRect = uncovered.isEmpty() ? Rect{} : toLogicalRect(d_->state, uncovered.boundingRect());
    return true;
}

std::unique_ptr<Context> createDisplayContext() {
    const qwsys::SystemFacts& f = qwsys::systemFacts();
    return makeContext(ContextKind::Display,
                       makeNullBackend(displaySizeValue.cx, displaySizeValue.cy, f.bitsPerPixel), f.dpiX, f.dpiY);
}

void setDisplaySize(int width, int height) {
    if (width > 0 && height > 0) displaySizeValue = {width, height};
}

Size displaySize() { return displaySizeValue; }

std::unique_ptr<Context> createMemoryContext(const Context* reference) {
    const qwsys::SystemFacts& f = qwsys::systemFacts();
    int dpiX = reference ? reference->deviceCaps(Cap::LogPixelsX) : f.dpiX;
    int dpiY = reference ? reference->deviceCaps(Cap::LogPixelsY) : f.dpiY;
    return makeContext(ContextKind::Memory,
                       reference ? reference->data().backend->compatibleMemory() : makeMemoryBackend(), dpiX, dpiY);
}

}  // namespace qwdraw
