#include "platform/draw/QWdrawObjects.h"

#include "platform/draw/QWdrawInternal.h"
#include "platform/draw/QWdrawRegion.h"

namespace qwdraw {

namespace detail {

uint64_t nextObjectId() {
    static uint64_t next = 0;
    return ++next;
}

namespace {
int liveCount = 0;
}

void countObjects(int delta) { liveCount += delta; }

// Tables are made once and never destroyed: objects may be released by
// other static objects during exit.
template <class Tag>
TableOf<Tag>& table() {
    static auto* t = new TableOf<Tag>;
    return *t;
}
template TableOf<FontTag>& table<FontTag>();
template TableOf<PenTag>& table<PenTag>();
template TableOf<BrushTag>& table<BrushTag>();
template TableOf<RegionTag>& table<RegionTag>();
template TableOf<BitmapTag>& table<BitmapTag>();
template TableOf<PaletteTag>& table<PaletteTag>();

namespace {
// The 20 static colours of the default palette.
const ColorRef kStaticColors[20] = {
    rgb(0, 0, 0),       rgb(128, 0, 0),     rgb(0, 128, 0),   rgb(128, 128, 0), rgb(0, 0, 128),
    rgb(128, 0, 128),   rgb(0, 128, 128),   rgb(192, 192, 192), rgb(192, 220, 192), rgb(166, 202, 240),
    rgb(255, 251, 240), rgb(160, 160, 164), rgb(128, 128, 128), rgb(255, 0, 0),   rgb(0, 255, 0),
    rgb(255, 255, 0),   rgb(0, 0, 255),     rgb(255, 0, 255),   rgb(0, 255, 255), rgb(255, 255, 255),
};
}  // namespace

ColorRef resolveColor(ColorRef c, PaletteHandle palette) {
    if ((c >> 24) != 1) return c & 0xFFFFFF;
    unsigned index = c & 0xFFFF;
    const PaletteObject* p = lookup(palette);
    if (!p) p = lookup(defaultPalette());
    if (!p || p->entries.empty()) return 0;
    return index < p->entries.size() ? p->entries[index] & 0xFFFFFF : p->entries[0] & 0xFFFFFF;
}

QRgb toMono(QRgb c) { return qRed(c) + qGreen(c) + qBlue(c) > 382 ? qRgb(255, 255, 255) : qRgb(0, 0, 0); }

int kindOf(const QRegion& r) {
    if (r.isEmpty()) return kNullRegion;
    return r.rectCount() == 1 ? kSimpleRegion : kComplexRegion;
}

BitmapHandle defaultBitmap() {
    static BitmapHandle h = [] {
        BitmapObject b;
        b.image = QImage(1, 1, QImage::Format_RGB32);
        b.image.fill(qRgb(0, 0, 0));
        b.bitsPerPixel = 1;
        return table<BitmapTag>().add(std::move(b), true);
    }();
    return h;
}

}  // namespace detail

using namespace detail;

bool deleteObject(FontHandle h) { return table<FontTag>().remove(h); }
bool deleteObject(PenHandle h) { return table<PenTag>().remove(h); }
bool deleteObject(BrushHandle h) { return table<BrushTag>().remove(h); }
bool deleteObject(RegionHandle h) { return table<RegionTag>().remove(h); }
bool deleteObject(BitmapHandle h) { return table<BitmapTag>().remove(h); }
bool deleteObject(PaletteHandle h) { return table<PaletteTag>().remove(h); }

int liveObjectCount() { return liveCount; }

PenHandle createPen(PenStyle style, int width, ColorRef color) {
    int s = static_cast<int>(style);
    if (s < 0 || s > static_cast<int>(PenStyle::InsideFrame)) return {};
    return table<PenTag>().add(PenObject{style, width < 0 ? 0 : width, color});
}

bool getPenInfo(PenHandle h, PenInfo* out) {
    const PenObject* p = lookup(h);
    if (!p) return false;
    if (out) *out = PenInfo{p->style, p->width, p->color};
    return true;
}

BrushHandle createSolidBrush(ColorRef color) { return table<BrushTag>().add(BrushObject{false, color}); }

bool getBrushInfo(BrushHandle h, BrushInfo* out) {
    const BrushObject* b = lookup(h);
    if (!b) return false;
    if (out) *out = BrushInfo{b->hollow, b->color};
    return true;
}

BrushHandle stockBrush(StockBrush which) {
    static BrushHandle handles[6] = {
        table<BrushTag>().add(BrushObject{false, rgb(255, 255, 255)}, true),
        table<BrushTag>().add(BrushObject{false, rgb(192, 192, 192)}, true),
        table<BrushTag>().add(BrushObject{false, rgb(128, 128, 128)}, true),
        table<BrushTag>().add(BrushObject{false, rgb(64, 64, 64)}, true),
        table<BrushTag>().add(BrushObject{false, rgb(0, 0, 0)}, true),
        table<BrushTag>().add(BrushObject{true, 0}, true),
    };
    return handles[static_cast<int>(which)];
}

PenHandle stockPen(StockPen which) {
    static PenHandle handles[3] = {
        table<PenTag>().add(PenObject{PenStyle::Solid, 0, rgb(255, 255, 255)}, true),
        table<PenTag>().add(PenObject{PenStyle::Solid, 0, rgb(0, 0, 0)}, true),
        table<PenTag>().add(PenObject{PenStyle::Null, 0, 0}, true),
    };
    return handles[static_cast<int>(which)];
}

PaletteHandle createPalette(const ColorRef* entries, int count) {
    if (count <= 0 || count > 1024 || !entries) return {};
    PaletteObject p;
    for (int i = 0; i < count; ++i) p.entries.push_back(entries[i] & 0xFFFFFF);
    return table<PaletteTag>().add(std::move(p));
}

std::vector<ColorRef> paletteEntries(PaletteHandle h) {
    const PaletteObject* p = lookup(h);
    return p ? p->entries : std::vector<ColorRef>{};
}

PaletteHandle defaultPalette() {
    static PaletteHandle h = [] {
        PaletteObject p;
        p.entries.assign(std::begin(kStaticColors), std::end(kStaticColors));
        return table<PaletteTag>().add(std::move(p), true);
    }();
    return h;
}

}  // namespace qwdraw
