// Bitmaps: pixel images that memory contexts draw into and blits copy.
//
// A bitmap keeps true-colour pixels and the depth it was made with (1 bit
// for monochrome bitmaps, whose pixels are only black or white, else the
// depth of the display or of the image it came from).  Device-independent
// images (DIBs) come in and go out at 1, 4, 8, 16, 24 and 32 bits per pixel,
// uncompressed, run-length coded (8 and 4 bits) or with bit fields (16 and
// 32 bits).  An image of 8 bits or less keeps its colour table, so that it
// goes out again as it came in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/draw/QWdrawTypes.h"

namespace qwdraw {

class Context;

// The 40-byte information header of a DIB as its fields (read and write the
// stored form field by field; this is the in-memory record).
struct BitmapInfoHeader {
    uint32_t size = 40;
    int32_t width = 0;
    int32_t height = 0;  // positive: rows bottom-up; negative: top-down
    uint16_t planes = 1;
    uint16_t bitCount = 0;
    uint32_t compression = 0;
    uint32_t sizeImage = 0;
    int32_t xPelsPerMeter = 0;
    int32_t yPelsPerMeter = 0;
    uint32_t clrUsed = 0;
    uint32_t clrImportant = 0;
};

constexpr uint32_t kBiRgb = 0;
constexpr uint32_t kBiRle8 = 1;
constexpr uint32_t kBiRle4 = 2;
constexpr uint32_t kBiBitfields = 3;

// A colour-table entry in its stored byte order.
struct RgbQuad {
    uint8_t blue = 0;
    uint8_t green = 0;
    uint8_t red = 0;
    uint8_t reserved = 0;
};

struct BitmapInfo {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
    int widthBytes = 0;  // bytes per row of createBitmap's bits
};

// The most pixels a picture may have, whatever brings it (a bitmap made, a
// DIB, an image inside a metafile).
constexpr int64_t kMaxPicturePixels = int64_t{1} << 26;

// Bytes per row of a DIB (rows padded to 32 bits).
int dibRowBytes(int width, int bitCount);
// Entries of the colour table that follows the header: clrUsed, or
// 2^bitCount for 8 bits or less when clrUsed is 0; 3 masks for bit fields;
// else 0.
int dibColorCount(const BitmapInfoHeader& h);

// A bitmap from device bits: rows top-down, each padded to 16 bits; 1 bit per
// pixel (0 black, 1 white), 4 or 8 (indices into the default palette: the 16
// standard colours; the 20 static colours at 0-9 and 246-255 with the colour
// cube between), 16 (5-5-5), 24 or 32 (blue, green, red[, unused]).
// bits may be null (the bitmap is black); rows beyond bitsSize bytes are
// black.  Null handle for other depths or planes, and for sizes below 1 or
// beyond 32767 (or more than kMaxPicturePixels).
BitmapHandle createBitmap(int width, int height, int planes, int bitsPerPixel, const void* bits, size_t bitsSize);
// A black bitmap of the context's depth (a memory context: of the bitmap
// selected into it, so a fresh memory context gives a monochrome one).  A
// size of 0 gives a one-by-one monochrome bitmap.
BitmapHandle createCompatibleBitmap(const Context& context, int width, int height);
// A bitmap from a DIB: the header, its colour table (dibColorCount entries,
// or the three masks as RgbQuads for bit fields) and bitsSize bytes of bits.
// The bitmap is monochrome when the image has 1 bit per pixel and its
// table is black and white, else of the display's depth.  Null for a header
// or bits that do not make an image (a short buffer, bad run-length codes,
// run-length codes without their end code or too few to cover a fair share
// of the image), checked before memory is taken for the image.
BitmapHandle createDIBitmap(const BitmapInfoHeader& header, const RgbQuad* colors, const void* bits,
                            size_t bitsSize);
// Reads rows as a DIB of header.bitCount bits (1, 4, 8, 24 or 32; 0 means
// the bitmap's own depth, filled in) and header.height's direction.  The
// header's width, height, planes, sizeImage and clrUsed are filled in from
// the bitmap.  For 8 bits or less, colors (room for 2^bitCount entries)
// receives the table used: the bitmap's own table when it has one of that
// depth, else black and white, the 16 standard colours, or the 256 colours
// of the default palette cube; every pixel becomes the nearest entry.  bits
// may be null to ask for the header alone.  Returns the rows read.
int getDIBits(BitmapHandle h, int startScan, int scanCount, void* bits, BitmapInfoHeader& header, RgbQuad* colors);

[[nodiscard]] bool getBitmapInfo(BitmapHandle h, BitmapInfo* out);
// Pixels of one row from (x, y), count of them, as 0x00BBGGRR.  False when
// the run leaves the bitmap.
[[nodiscard]] bool readBitmapRow(BitmapHandle h, int x, int y, int count, ColorRef* out);

// Writes the bitmap as a PNG file (for developers' tools and tests).
[[nodiscard]] bool writeBitmapPng(BitmapHandle h, const std::string& path);

}  // namespace qwdraw
