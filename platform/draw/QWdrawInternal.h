// Inside the drawing layer (and the GUI layer, which is also platform code):
// the drawing objects behind the handles, kept in one table per kind.
#pragma once

#include <QImage>
#include <QRegion>
#include <QRgb>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/draw/QWdrawBitmap.h"
#include "platform/draw/QWdrawFont.h"
#include "platform/draw/QWdrawObjects.h"
#include "platform/draw/QWdrawTypes.h"

namespace qwdraw::detail {

struct PenObject {
    PenStyle style = PenStyle::Solid;
    int width = 1;
    ColorRef color = kBlack;
};

struct BrushObject {
    bool hollow = false;
    ColorRef color = kBlack;
    BrushStyle style = BrushStyle::Solid;
    int hatch = 0;
    QImage pattern;         // Format_RGB32; hatches: black marks the lines
    bool monochrome = false;  // black and white pattern: drawn in text and background colours
};

struct MetafileObject {
    std::string bytes;  // the standard bytes
    bool placeable = false;
    Rect bounds;        // the placeable header's
    int unitsPerInch = 0;
};

struct RegionObject {
    QRegion region;
};

struct PaletteObject {
    std::vector<ColorRef> entries;
};

struct FontObject {
    LogFont logFont;
};

struct BitmapObject {
    QImage image;  // Format_RGB32
    int bitsPerPixel = 24;
    std::vector<RgbQuad> colorTable;  // the table of the image it came from (8 bits or less)
    int colorTableBits = 0;           // that image's depth
    const void* owner = nullptr;      // the context it is selected into
};

template <class T>
struct Slot {
    T value;
    int selections = 0;  // contexts (and their saved states) holding it
    bool stock = false;
};

uint64_t nextObjectId();
void countObjects(int delta);

template <class Tag, class T>
class ObjectTable {
public:
    Handle<Tag> add(T value, bool stock = false) {
        uint64_t id = nextObjectId();
        map_.emplace(id, Slot<T>{std::move(value), 0, stock});
        countObjects(1);
        return Handle<Tag>{id};
    }
    Slot<T>* slot(Handle<Tag> h) {
        auto it = map_.find(h.id);
        return it == map_.end() ? nullptr : &it->second;
    }
    T* get(Handle<Tag> h) {
        Slot<T>* s = slot(h);
        return s ? &s->value : nullptr;
    }
    bool remove(Handle<Tag> h) {
        Slot<T>* s = slot(h);
        if (!s) return false;
        if (s->stock) return true;
        if (s->selections > 0) return false;
        map_.erase(h.id);
        countObjects(-1);
        return true;
    }
    void retain(Handle<Tag> h) {
        if (Slot<T>* s = slot(h)) ++s->selections;
    }
    void release(Handle<Tag> h) {
        Slot<T>* s = slot(h);
        if (!s || s->selections == 0) return;
        if (--s->selections == 0) {
            if constexpr (requires { s->value.owner; }) s->value.owner = nullptr;
        }
    }

private:
    std::unordered_map<uint64_t, Slot<T>> map_;
};

template <class Tag>
struct ObjectOf;
template <>
struct ObjectOf<FontTag> {
    using Type = FontObject;
};
template <>
struct ObjectOf<PenTag> {
    using Type = PenObject;
};
template <>
struct ObjectOf<BrushTag> {
    using Type = BrushObject;
};
template <>
struct ObjectOf<RegionTag> {
    using Type = RegionObject;
};
template <>
struct ObjectOf<BitmapTag> {
    using Type = BitmapObject;
};
template <>
struct ObjectOf<PaletteTag> {
    using Type = PaletteObject;
};
template <>
struct ObjectOf<MetafileTag> {
    using Type = MetafileObject;
};

template <class Tag>
using TableOf = ObjectTable<Tag, typename ObjectOf<Tag>::Type>;

// The one table of each kind.
template <class Tag>
TableOf<Tag>& table();

template <class Tag>
typename ObjectOf<Tag>::Type* lookup(Handle<Tag> h) {
    return table<Tag>().get(h);
}

// A handle held by a context's state: the object counts as selected while
// any Ref to it exists.
template <class Tag>
class Ref {
public:
    Ref() = default;
    explicit Ref(Handle<Tag> h) : h_(h) { hold(h_); }
    Ref(const Ref& o) : h_(o.h_) { hold(h_); }
    Ref(Ref&& o) noexcept : h_(std::exchange(o.h_, Handle<Tag>{})) {}
    Ref& operator=(const Ref& o) {
        if (this != &o) {
            Handle<Tag> old = h_;
            h_ = o.h_;
            hold(h_);
            drop(old);
        }
        return *this;
    }
    // Takes the other's hold over: no table look-ups but the old handle's.
    Ref& operator=(Ref&& o) noexcept {
        if (this != &o) {
            Handle<Tag> old = std::exchange(h_, std::exchange(o.h_, Handle<Tag>{}));
            drop(old);
        }
        return *this;
    }
    ~Ref() { drop(h_); }
    Handle<Tag> get() const { return h_; }

private:
    static void hold(Handle<Tag> h) {
        if (h) table<Tag>().retain(h);
    }
    static void drop(Handle<Tag> h) {
        if (h) table<Tag>().release(h);
    }
    Handle<Tag> h_;
};

// a / b rounded to nearest, halves away from zero (MulDiv's rule); b != 0.
inline int64_t roundDiv(int64_t a, int64_t b) {
    if (b < 0) {
        a = -a;
        b = -b;
    }
    return a >= 0 ? (2 * a + b) / (2 * b) : -((-2 * a + b) / (2 * b));
}

// Colours.
inline QRgb toQRgb(ColorRef c) { return qRgb(redOf(c), greenOf(c), blueOf(c)); }
inline ColorRef fromQRgb(QRgb c) { return rgb(qRed(c), qGreen(c), qBlue(c)); }
// The plain RGB a colour word stands for with that palette selected.
ColorRef resolveColor(ColorRef c, PaletteHandle palette);
// Black or white for a one-bit surface: white when the channels add up to
// more than half of full intensity.
QRgb toMono(QRgb c);

// Regions from and to the layer's rectangles.
inline QRect toQRect(const Rect& r) { return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top); }
inline Rect fromQRect(const QRect& r) {
    return r.isEmpty() ? Rect{} : Rect{r.x(), r.y(), r.x() + r.width(), r.y() + r.height()};
}
int kindOf(const QRegion& r);
// a op b; false for an unknown mode (Copy gives b).
bool combineRegions(const QRegion& a, const QRegion& b, int mode, QRegion* out);

// The stock one-by-one monochrome bitmap of fresh memory contexts.
BitmapHandle defaultBitmap();

}  // namespace qwdraw::detail
