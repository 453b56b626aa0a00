// The drawing layer's small value types: points, sizes, rectangles with
// exclusive right and bottom edges, the 24-bit colours of the program, and
// the handles of drawing objects.
//
// A handle is a plain value (it may be kept in movable memory); the object it
// names lives in the layer until deleteObject.  A deleted or never-made
// handle is refused by every call, never followed.
#pragma once

#include <cstdint>

namespace qwdraw {

// 0x00BBGGRR, as the program stores colours.  The two flag bytes of the
// Windows colour word are understood: 0x02 (palette-relative RGB) draws the
// RGB value, 0x01 (palette index) draws the low 16 bits' entry of the
// selected palette.
using ColorRef = uint32_t;

constexpr ColorRef rgb(int r, int g, int b) {
    return static_cast<ColorRef>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int redOf(ColorRef c) { return static_cast<int>(c & 0xFF); }
constexpr int greenOf(ColorRef c) { return static_cast<int>((c >> 8) & 0xFF); }
constexpr int blueOf(ColorRef c) { return static_cast<int>((c >> 16) & 0xFF); }

constexpr ColorRef kPaletteRgbFlag = 0x02000000;
constexpr ColorRef kPaletteIndexFlag = 0x01000000;
constexpr ColorRef paletteIndex(int index) { return kPaletteIndexFlag | static_cast<ColorRef>(index & 0xFFFF); }
// What getPixel answers outside the surface or its clip.
constexpr ColorRef kInvalidColor = 0xFFFFFFFF;

constexpr ColorRef kBlack = 0x000000;
constexpr ColorRef kWhite = 0xFFFFFF;

struct Point {
    int32_t x = 0;
    int32_t y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
    int32_t cx = 0;
    int32_t cy = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

// The right and bottom edges are exclusive: {0, 0, 10, 5} covers the
// columns 0..9 and the rows 0..4.
struct Rect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    int32_t width() const { return right - left; }
    int32_t height() const { return bottom - top; }
    bool isEmpty() const { return right <= left || bottom <= top; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

template <class Tag>
struct Handle {
    uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    friend bool operator==(const Handle&, const Handle&) = default;
};

struct FontTag;
struct PenTag;
struct BrushTag;
struct RegionTag;
struct BitmapTag;
struct PaletteTag;
struct MetafileTag;

using FontHandle = Handle<FontTag>;
using PenHandle = Handle<PenTag>;
using BrushHandle = Handle<BrushTag>;
using RegionHandle = Handle<RegionTag>;
using BitmapHandle = Handle<BitmapTag>;
using PaletteHandle = Handle<PaletteTag>;
using MetafileHandle = Handle<MetafileTag>;

// Deletes a drawing object.  False for an unknown handle and for an object
// that a context still has selected (or keeps in a saved state); stock
// objects are never deleted and answer true.
bool deleteObject(FontHandle h);
bool deleteObject(PenHandle h);
bool deleteObject(BrushHandle h);
bool deleteObject(RegionHandle h);
bool deleteObject(BitmapHandle h);
bool deleteObject(PaletteHandle h);

// How many objects of all kinds exist (stock objects included); tests use it
// to see that nothing is left behind.
int liveObjectCount();

}  // namespace qwdraw
