// Private: packed DIBs (a BITMAPINFOHEADER or core header, its colour table
// and the pixel rows, bottom row first) to images and back.
#pragma once

#include <QImage>

#include <string>
#include <string_view>

struct GkDib;

namespace qwgui {

// The image of a packed DIB; a null image when the bytes are not one.
QImage imageFromDib(std::string_view dib);
// A packed DIB of the image: 1 bit for a monochrome image, 8 bits with
// its colour table for an indexed one, else 24 bits.
std::string dibFromImage(const QImage& image);
// The image of a bitmap's stored BMP parts.
QImage imageOfDib(const GkDib& dib);

}  // namespace qwgui
