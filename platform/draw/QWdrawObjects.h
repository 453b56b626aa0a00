// Pens, brushes and palettes, the stock objects, and the raster operations
// of blits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/draw/QWdrawBitmap.h"
#include "platform/draw/QWdrawTypes.h"

namespace qwdraw {

// Pen styles.  Styled pens are cosmetic: a dashed or dotted pen wider than
// one pixel draws solid.  The gaps of a styled pen are filled with the
// background colour when the background mode is opaque.
enum class PenStyle : int { Solid = 0, Dash = 1, Dot = 2, DashDot = 3, DashDotDot = 4, Null = 5, InsideFrame = 6 };

struct PenInfo {
    PenStyle style = PenStyle::Solid;
    int width = 1;  // logical units; 0 draws one pixel wide
    ColorRef color = kBlack;
};

// Brush styles.  A hatched brush draws its lines in the brush colour and
// its background in the context's background colour (nothing where the
// background mode is transparent).  A pattern brush tiles its pixels from
// the device origin; a monochrome pattern takes the context's text colour for
// its black pixels and the background colour for its white ones.
enum class BrushStyle : int { Solid = 0, Null = 1, Hatched = 2, Pattern = 3 };

enum HatchStyle : int {
    kHsHorizontal = 0,  // -----
    kHsVertical = 1,    // |||||
    kHsFDiagonal = 2,   // \\\\\ (top left to bottom right)
    kHsBDiagonal = 3,   // ///// (bottom left to top right)
    kHsCross = 4,       // +++++
    kHsDiagCross = 5,   // xxxxx
};

struct BrushInfo {
    bool hollow = false;  // a null brush paints nothing
    ColorRef color = kBlack;
    BrushStyle style = BrushStyle::Solid;
    int hatch = 0;  // hatched brushes
};

PenHandle createPen(PenStyle style, int width, ColorRef color);
bool getPenInfo(PenHandle h, PenInfo* out);

BrushHandle createSolidBrush(ColorRef color);
// Null for an unknown hatch style.
BrushHandle createHatchBrush(int hatch, ColorRef color);
// A brush of a copy of the bitmap's pixels (its top-left 64 x 64 pixels at
// most; patterns are normally 8 x 8).  Null for a bad handle.
BrushHandle createPatternBrush(BitmapHandle bitmap);
// A brush from a device-independent image given as createDIBitmap takes it.
BrushHandle createDIBPatternBrush(const BitmapInfoHeader& header, const RgbQuad* colors, const void* bits,
                                  size_t bitsSize);
// The pixels of the 8 x 8 cell of a hatch, a pattern's pixels: one colour
// per pixel, rows top-down; for hatches and monochrome patterns 0 marks the
// foreground and 1 the background.  False for solid and null brushes.
bool getBrushPattern(BrushHandle h, int* width, int* height, std::vector<ColorRef>* pixels, bool* monochrome);
bool getBrushInfo(BrushHandle h, BrushInfo* out);

enum class StockBrush { White, LightGray, Gray, DarkGray, Black, Null };
enum class StockPen { White, Black, Null };
BrushHandle stockBrush(StockBrush which);
PenHandle stockPen(StockPen which);

// Palettes.  Every surface is true colour, so selecting and realising a
// palette changes no pixel; a palette only gives the colours of
// palette-index colour words.
PaletteHandle createPalette(const ColorRef* entries, int count);
std::vector<ColorRef> paletteEntries(PaletteHandle h);
// The palette every context starts with: the 20 static colours.
PaletteHandle defaultPalette();

// Mix modes of pens and of the insides of filled figures (setROP2): how the
// pen or brush colour P combines with the pixel D already there, bit by bit.
enum MixMode : int {
    kR2Black = 1,         // 0
    kR2NotMergePen = 2,   // NOT (P OR D)
    kR2MaskNotPen = 3,    // (NOT P) AND D
    kR2NotCopyPen = 4,    // NOT P
    kR2MaskPenNot = 5,    // P AND (NOT D)
    kR2Not = 6,           // NOT D
    kR2XorPen = 7,        // P XOR D
    kR2NotMaskPen = 8,    // NOT (P AND D)
    kR2MaskPen = 9,       // P AND D
    kR2NotXorPen = 10,    // NOT (P XOR D)
    kR2Nop = 11,          // D
    kR2MergeNotPen = 12,  // (NOT P) OR D
    kR2CopyPen = 13,      // P
    kR2MergePenNot = 14,  // P OR (NOT D)
    kR2MergePen = 15,     // P OR D
    kR2White = 16,        // 1
};
// The 24-bit result of a mix mode (kR2CopyPen for anything outside 1-16).
uint32_t mixColor(int mode, uint32_t pen, uint32_t dest);

// Raster operations of bitBlt, stretchBlt and patBlt: the ternary operation
// codes (bits 16-23 hold the result for each pattern/source/destination
// combination), so any code works, not only these.
namespace rop {
constexpr uint32_t kSrcCopy = 0x00CC0020;
constexpr uint32_t kSrcPaint = 0x00EE0086;  // source OR destination
constexpr uint32_t kSrcAnd = 0x008800C6;
constexpr uint32_t kSrcInvert = 0x00660046;  // source XOR destination
constexpr uint32_t kSrcErase = 0x00440328;
constexpr uint32_t kNotSrcCopy = 0x00330008;
constexpr uint32_t kMergePaint = 0x00BB0226;
constexpr uint32_t kPatCopy = 0x00F00021;
constexpr uint32_t kPatInvert = 0x005A0049;
constexpr uint32_t kDstInvert = 0x00550009;
constexpr uint32_t kBlackness = 0x00000042;
constexpr uint32_t kWhiteness = 0x00FF0062;
}  // namespace rop

}  // namespace qwdraw
