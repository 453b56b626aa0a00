// Pens, brushes and palettes, the stock objects, and the raster operations
// of blits.
#pragma once

#include <cstdint>
#include <vector>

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

struct BrushInfo {
    bool hollow = false;  // a null brush paints nothing
    ColorRef color = kBlack;
};

PenHandle createPen(PenStyle style, int width, ColorRef color);
bool getPenInfo(PenHandle h, PenInfo* out);

BrushHandle createSolidBrush(ColorRef color);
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
