// Private: packed DIBs (a BITMAPINFOHEADER or core header, its colour table
// and the pixel rows, bottom row first) to images and back.
#pragma once

#include <QImage>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/draw/QWdrawBytes.h"

struct GkDib;

namespace qwgui {

// Little-endian fields of Windows' bitmap records.
using qwdraw::bytes::le16;
using qwdraw::bytes::le32;
using qwdraw::bytes::put16;
using qwdraw::bytes::put32;

// Where a packed DIB's pixel rows start (after the header and the colour
// table or masks); -1 when the bytes are not a DIB.
int64_t dibBitsOffset(std::string_view dib);
// The image of a packed DIB; a null image when the bytes are not one.
QImage imageFromDib(std::string_view dib);
// A packed DIB of the image: 1 bit for a monochrome image, 8 bits with
// its colour table for an indexed one, else 24 bits.
std::string dibFromImage(const QImage& image);
// The image of a bitmap's stored BMP parts.
QImage imageOfDib(const GkDib& dib);

}  // namespace qwgui
