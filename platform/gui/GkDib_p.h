// Private: packed DIBs (a BITMAPINFOHEADER or core header, its colour table
// and the pixel rows, bottom row first) to images and back.
#pragma once

#include <QImage>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

struct GkDib;

namespace qwgui {

// Little-endian fields of Windows' bitmap records.
inline uint32_t le32(std::string_view s, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(s[at + static_cast<size_t>(i)]);
    return v;
}
inline uint16_t le16(std::string_view s, size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(s[at]) | static_cast<uint8_t>(s[at + 1]) << 8);
}
inline void put32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s += static_cast<char>(v >> (8 * i) & 0xff);
}
inline void put16(std::string& s, uint16_t v) {
    s += static_cast<char>(v & 0xff);
    s += static_cast<char>(v >> 8);
}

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
