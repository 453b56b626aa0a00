// Bitmaps on the device side.  A GkBitMap keeps its image as the parts of a
// Windows BMP (a device-independent bitmap); the first time it is drawn,
// drawn into or read by pixels it also gets a device bitmap of the drawing
// layer, which from then on holds its pixels (the image parts are read back
// from it when they are next asked for after a port on it closes, and by
// getDib).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/draw/QWdrawTypes.h"
#include "resources/GkBitMap.h"
#include "resources/GkRectangle.h"

class GkBitMap;
struct GkDib;

namespace qwdraw {
class Context;
}

namespace gk {

// A blank (white) bitmap of that size and depth.  False for a size of 0 or
// beyond 32767.
[[nodiscard]] bool createBitmap(GkBitMap& bitmap, int width, int height, GkBitDepth depth);
// The bitmap and its image from a packed DIB (the information header, its
// colour table and the pixel rows); false when the bytes are not one.
[[nodiscard]] bool dibToBitmap(GkBitMap& bitmap, std::string_view packedDib);
// A device bitmap (or the source part of it) stretched into dest of the
// context, colour on colour; averaged, each pixel of a shrunk bitmap takes
// the average of the pixels it stands for, so that no line drops out.
void stretchDevice(qwdraw::Context& dc, qwdraw::BitmapHandle h, const GkRectangle& dest, const GkRectangle& source,
                   bool averaged = false);
// The size of a BMP file image's picture; false when the bytes are not a
// BMP image.
[[nodiscard]] bool bmpFileSize(std::string_view file, int& width, int& height);
// Draws a BMP file image's picture with its top-left at (x, y), as
// stretchBitmap would draw the bitmap made of it at its own size, without
// ever holding the whole picture: uncompressed rows go a band at a time.
// False when the bytes are not a BMP image.
[[nodiscard]] bool drawBmpFile(qwdraw::Context& dc, std::string_view file, int x, int y);
// Whether drawBmpFile draws every pixel of the picture's rectangle (an
// uncompressed image whose rows all make bitmaps), with its size: then
// nothing drawn under the picture first can show.
[[nodiscard]] bool bmpFileDrawsWhole(std::string_view file, int& width, int& height);
// The bitmap's image parts as they stand now: read from the device bitmap
// when it has one, else the parts it was given; empty without an image.
GkDib getImage(const GkBitMap& bitmap);
// A packed DIB of the bitmap's pixels (8 bits or fewer keep their colour
// table); empty for a bitmap without an image.
std::string getDib(const GkBitMap& bitmap);
// Entries of the colour table that follows a DIB's information header: the
// used-colours field, or 2^bits for 8 bits or fewer; 3 masks for bit fields.
int dibColorCount(std::string_view header);
// count pixels of row y from x, as 0x00BBGGRR; false when they leave the
// bitmap or it has no image.
[[nodiscard]] bool getPixelRow(const GkBitMap& bitmap, int x, int y, int count, uint32_t* colors);
// The drawing layer's bitmap (made from the image when there is none yet);
// a null handle for a bitmap without an image.
qwdraw::BitmapHandle deviceBitmap(const GkBitMap& bitmap);
// The device bitmap's pixels changed: the image parts are read back from it
// when next asked for.
void syncImage(GkBitMap& bitmap);

}  // namespace gk

// Copies between bitmaps.
class GkBitBltr {
public:
    // The source (or its part) stretched into the target (or its part); the
    // whole bitmaps when the rectangles are null.  False when either has no
    // image.
    [[nodiscard]] static bool stretchCopy(const GkBitMap& source, GkBitMap& target,
                                          const GkRectangle* sourceRect = nullptr,
                                          const GkRectangle* targetRect = nullptr);
};
