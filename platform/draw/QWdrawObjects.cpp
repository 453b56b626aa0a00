/*
 * Keeps drawing objects in one process-wide table per kind and hands out handles to them. The
 * create functions check their arguments, fill an object and add it to its table, or return an
 * empty handle when the input is unusable. Queries look the handle up again and copy the data out,
 * so a handle with no object behind it gives false or an empty result. Stock objects and the
 * default palette and bitmap are built on first use and shared from then on. Helpers beside them
 * resolve palette colours, reduce colours to black and white and mix pen with destination.
 */
#include "platform/draw/QWdrawObjects.h"

#include <algorithm>

#include "platform/draw/QWdrawInternal.h"
#include "platform/draw/QWdrawRegion.h"
#include "system/QWsysLifetime.h"

namespace qwdraw {

namespace detail {

// Counting starts at 1, which leaves 0 free to stand for no object.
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
    static auto& t = qwsys::makeForProcess<TableOf<Tag>>();
    return t;
}
// The template's body is visible only in this source file, so each tag used elsewhere needs its
// instantiation here; a new kind of object needs a new line.
template TableOf<FontTag>& table<FontTag>();
template TableOf<PenTag>& table<PenTag>();
template TableOf<BrushTag>& table<BrushTag>();
template TableOf<RegionTag>& table<RegionTag>();
template TableOf<BitmapTag>& table<BitmapTag>();
template TableOf<PaletteTag>& table<PaletteTag>();
template TableOf<MetafileTag>& table<MetafileTag>();

namespace {
BrushObject solidBrush(bool hollow, ColorRef color) {
    BrushObject b;
    b.hollow = hollow;
    b.color = color;
    return b;
}

// The 20 static colours of the default palette.
const ColorRef kStaticColors[20] = {
    rgb(0, 0, 0),       rgb(128, 0, 0),     rgb(0, 128, 0),   rgb(128, 128, 0), rgb(0, 0, 128),
    rgb(128, 0, 128),   rgb(0, 128, 128),   rgb(192, 192, 192), rgb(192, 220, 192), rgb(166, 202, 240),
    rgb(255, 251, 240), rgb(160, 160, 164), rgb(128, 128, 128), rgb(255, 0, 0),   rgb(0, 255, 0),
    rgb(255, 255, 0),   rgb(0, 0, 255),     rgb(255, 0, 255),   rgb(0, 255, 255), rgb(255, 255, 255),
};
}  // namespace

// A top byte of 1 marks a palette index in the low 16 bits; other values are taken as plain 24-bit
// colours. With the default palette 0x01000003 gives entry 3, rgb(128, 128, 0). An unknown palette
// falls back to the default one, and an index past the end gives entry 0.
ColorRef resolveColor(ColorRef c, PaletteHandle palette) {
    if ((c >> 24) != 1) return c & 0xFFFFFF;
    unsigned index = c & 0xFFFF;
    const PaletteObject* p = lookup(palette);
    if (!p) p = lookup(defaultPalette());
    if (!p || p->entries.empty()) return 0;
    return index < p->entries.size() ? p->entries[index] & 0xFFFFFF : p->entries[0] & 0xFFFFFF;
}

// The sum runs from 0 to 765 and is split at the middle: grey 127 gives 381 and turns black, grey
// 128 gives 384 and turns white.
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
        // The pixels are held in 32 bits whatever the nominal depth. This field is what makes the
        // bitmap count as monochrome, for instance in patternBrush.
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
    // The check relies on InsideFrame being the highest pen style. A negative width is not refused
    // but stored as 0.
    if (s < 0 || s > static_cast<int>(PenStyle::InsideFrame)) return {};
    return table<PenTag>().add(PenObject{style, width < 0 ? 0 : width, color});
}

bool getPenInfo(PenHandle h, PenInfo* out) {
    const PenObject* p = lookup(h);
    if (!p) return false;
    // A null out is allowed and turns the call into a test of whether the handle is live.
    if (out) *out = PenInfo{p->style, p->width, p->color};
    return true;
}

BrushHandle createSolidBrush(ColorRef color) { return table<BrushTag>().add(solidBrush(false, color)); }

namespace {

constexpr int kMaxPatternSide = 64;

// The 8 x 8 cell of a hatch: black on the lines, white between them.
QImage hatchCell(int hatch) {
    QImage img(8, 8, QImage::Format_RGB32);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            bool on = false;
            switch (hatch) {
                // The cell repeats every 8 pixels, so one line along its last row or column is
                // enough for evenly spaced lines. The diagonals run from corner to corner and
                // therefore join up with those of the next cell.
                case kHsHorizontal: on = y == 7; break;
                case kHsVertical: on = x == 7; break;
                case kHsFDiagonal: on = x == y; break;
                case kHsBDiagonal: on = x + y == 7; break;
                case kHsCross: on = x == 7 || y == 7; break;
                case kHsDiagCross: on = x == y || x + y == 7; break;
            }
            img.setPixel(x, y, on ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
        }
    return img;
}

// Takes its own copy of the top left part, at most 64 pixels each way, so a 100 by 20 bitmap gives
// a 64 by 20 pattern. The brush does not depend on the bitmap afterwards, which lets
// createDIBPatternBrush delete its temporary one.
BrushHandle patternBrush(const BitmapObject& b) {
    BrushObject o;
    o.style = BrushStyle::Pattern;
    int w = std::min(b.image.width(), kMaxPatternSide), h = std::min(b.image.height(), kMaxPatternSide);
    o.pattern = b.image.copy(0, 0, w, h).convertToFormat(QImage::Format_RGB32);
    o.monochrome = b.bitsPerPixel == 1;
    return table<BrushTag>().add(std::move(o));
}

}  // namespace

BrushHandle createHatchBrush(int hatch, ColorRef color) {
    if (hatch < kHsHorizontal || hatch > kHsDiagCross) return {};
    BrushObject o;
    o.style = BrushStyle::Hatched;
    o.hatch = hatch;
    o.color = color;
    o.pattern = hatchCell(hatch);
    return table<BrushTag>().add(std::move(o));
}

BrushHandle createPatternBrush(BitmapHandle bitmap) {
    const BitmapObject* b = lookup(bitmap);
    if (!b || b->image.isNull()) return {};
    return patternBrush(*b);
}

BrushHandle createDIBPatternBrush(const BitmapInfoHeader& header, const RgbQuad* colors, const void* bits,
                                  size_t bitsSize) {
    BitmapHandle h = createDIBitmap(header, colors, bits, bitsSize);
    const BitmapObject* b = lookup(h);
    if (!b) return {};
    BrushHandle out = patternBrush(*b);
    // The bitmap only served to decode the bits. It must outlive the call to patternBrush, since b
    // refers to it.
    deleteObject(h);
    return out;
}

bool getBrushInfo(BrushHandle h, BrushInfo* out) {
    const BrushObject* b = lookup(h);
    if (!b) return false;
    // Hollow wins over the stored style, which solidBrush leaves at its default.
    if (out) *out = BrushInfo{b->hollow, b->color, b->hollow ? BrushStyle::Null : b->style, b->hatch};
    return true;
}

// Solid and hollow brushes have no pattern and give false with the outputs untouched. Pixels are
// listed row by row from the top, so (x, y) is at y * width + x.
bool getBrushPattern(BrushHandle h, int* width, int* height, std::vector<ColorRef>* pixels, bool* monochrome) {
    const BrushObject* b = lookup(h);
    if (!b || b->hollow || b->pattern.isNull()) return false;
    if (width) *width = b->pattern.width();
    if (height) *height = b->pattern.height();
    bool mono = b->monochrome || b->style == BrushStyle::Hatched;
    if (monochrome) *monochrome = mono;
    if (pixels) {
        pixels->clear();
        for (int y = 0; y < b->pattern.height(); ++y)
            for (int x = 0; x < b->pattern.width(); ++x) {
                QRgb c = b->pattern.pixel(x, y) & 0xFFFFFF;
                // Monochrome patterns and hatches yield 0 for black and 1 for anything else
                // instead of colours; for a hatch, 0 is a line and 1 the gap between lines.
                pixels->push_back(mono ? (c == 0 ? 0 : 1) : fromQRgb(c));
            }
    }
    return true;
}

// Combines pen p and destination d bit by bit. Mode 7 gives table 6, binary 0110, which selects ~p
// & d and p & ~d, an exclusive or: 0xFF0000 over 0xFFFF00 gives 0x00FF00. An unknown mode acts as
// a plain copy of the pen. The final mask removes the top byte that the inversions set.
uint32_t mixColor(int mode, uint32_t p, uint32_t d) {
    if (mode < kR2Black || mode > kR2White) mode = kR2CopyPen;
    // Bit k of (mode - 1) is the result for pen bit k / 2 and destination bit k % 2.
    unsigned table = static_cast<unsigned>(mode - 1);
    uint32_t r = 0;
    if (table & 1) r |= ~p & ~d;
    if (table & 2) r |= ~p & d;
    if (table & 4) r |= p & ~d;
    if (table & 8) r |= p & d;
    return r & 0xFFFFFF;
}

BrushHandle stockBrush(StockBrush which) {
    // The enum value is the index, so the order here must follow StockBrush; the last entry is the
    // hollow brush. The pens below depend on StockPen in the same way.
    static BrushHandle handles[6] = {
        table<BrushTag>().add(solidBrush(false, rgb(255, 255, 255)), true),
        table<BrushTag>().add(solidBrush(false, rgb(192, 192, 192)), true),
        table<BrushTag>().add(solidBrush(false, rgb(128, 128, 128)), true),
        table<BrushTag>().add(solidBrush(false, rgb(64, 64, 64)), true),
        table<BrushTag>().add(solidBrush(false, rgb(0, 0, 0)), true),
        table<BrushTag>().add(solidBrush(true, 0), true),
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
    // Dropping the top byte leaves plain colours in the table, so an entry cannot itself look like
    // a palette index.
    for (int i = 0; i < count; ++i) p.entries.push_back(entries[i] & 0xFFFFFF);
    return table<PaletteTag>().add(std::move(p));
}

std::vector<ColorRef> paletteEntries(PaletteHandle h) {
    const PaletteObject* p = lookup(h);
    return p ? p->entries : std::vector<ColorRef>{};
}

// Built on the first call and the same handle after that; resolveColor falls back on it when a
// palette is not found.
PaletteHandle defaultPalette() {
    static PaletteHandle h = [] {
        PaletteObject p;
        p.entries.assign(std::begin(kStaticColors), std::end(kStaticColors));
        return table<PaletteTag>().add(std::move(p), true);
    }();
    return h;
}

}  // namespace qwdraw
