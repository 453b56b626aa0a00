/*
 * Converts packed DIBs to QImages and back. Going in, the header is measured to find the pixel
 * rows, and a BMP file header naming that offset is put in front so that Qt's own BMP reader does
 * the decoding. Going out, the header, colour table and rows are written by hand at 1, 8 or 24
 * bits. Failure comes back as a null image or an empty string.
 */
#include "platform/gui/GkDib_p.h"

#include <cstdint>
#include <cstring>

#include "resources/GkBitMap.h"

namespace qwgui {

// The result counts from the DIB's first byte. An offset equal to the size is accepted, so a
// header and table without rows still pass. A 40-byte header with 4 bits and no colour count gives
// 40 + 16 * 4 = 104.
int64_t dibBitsOffset(std::string_view dib) {
    if (dib.size() < 12) return -1;
    uint32_t headerSize = le32(dib, 0);
    uint64_t tableBytes = 0;
    if (headerSize == 12) {
        uint16_t bits = le16(dib, 10);
        // Core headers hold 3-byte colours: 8 bits make 3 << 8 = 768 bytes.
        tableBytes = bits <= 8 ? 3ull << bits : 0;
    } else if (headerSize >= 40 && headerSize <= dib.size()) {
        uint16_t bits = le16(dib, 14);
        uint32_t compression = le32(dib, 16);
        uint32_t used = le32(dib, 32);
        uint64_t colours = used ? used : bits <= 8 ? 1ull << bits : 0;
        if (colours > 256 && bits <= 8) return -1;
        tableBytes = colours * 4;
        // Only behind a 40-byte header do the channel masks follow as separate bytes; larger
        // headers hold them inside, so adding them there would count them twice.
        if (headerSize == 40 && (compression == 3 || compression == 6)) tableBytes += compression == 3 ? 12 : 16;
    } else {
        return -1;
    }
    uint64_t offset = headerSize + tableBytes;
    return offset > dib.size() ? -1 : static_cast<int64_t>(offset);
}

QImage imageFromDib(std::string_view dib) {
    int64_t bits = dibBitsOffset(dib);
    if (bits < 0) return {};
    uint64_t offset = 14 + static_cast<uint64_t>(bits);
    // A BMP file is the packed DIB behind a 14-byte file header; Qt reads those.
    std::string file = "BM";
    put32(file, static_cast<uint32_t>(14 + dib.size()));
    put32(file, 0);
    put32(file, static_cast<uint32_t>(offset));
    file.append(dib);
    QImage image;
    if (!image.loadFromData(reinterpret_cast<const uchar*>(file.data()), static_cast<int>(file.size()), "BMP"))
        return {};
    return image;
}

QImage imageOfDib(const GkDib& dib) {
    if (dib.empty()) return {};
    return imageFromDib(dib.header + dib.colours + dib.bits);
}

std::string dibFromImage(const QImage& source) {
    if (source.isNull()) return {};
    QImage image = source;
    int bits = 24;
    if (image.format() == QImage::Format_Mono || image.format() == QImage::Format_MonoLSB) {
        // DIB rows keep the leftmost pixel in the highest bit, as Format_Mono does; Format_MonoLSB
        // copied raw would mirror each group of eight.
        image = image.convertToFormat(QImage::Format_Mono);
        bits = 1;
    } else if (image.format() == QImage::Format_Indexed8) {
        bits = 8;
    } else {
        image = image.convertToFormat(QImage::Format_RGB32);
    }
    const int w = image.width(), h = image.height();
    // Rows are padded to 4 bytes: 10 pixels at 24 bits are 240 bits, (240 + 31) / 32 = 8 words, so
    // 32 bytes.
    const uint32_t stride = ((static_cast<uint32_t>(w) * static_cast<uint32_t>(bits) + 31) / 32) * 4;
    QVector<QRgb> table = bits <= 8 ? image.colorTable() : QVector<QRgb>();
    if (bits == 1 && table.size() < 2) table = {qRgb(0, 0, 0), qRgb(255, 255, 255)};
    std::string out;
    put32(out, 40);
    put32(out, static_cast<uint32_t>(w));
    put32(out, static_cast<uint32_t>(h));
    put16(out, 1);
    put16(out, static_cast<uint16_t>(bits));
    put32(out, 0);
    put32(out, stride * static_cast<uint32_t>(h));
    put32(out, 3780);  // 96 dots per inch in pixels per metre
    put32(out, 3780);
    put32(out, static_cast<uint32_t>(table.size()));
    put32(out, 0);
    for (QRgb c : table) {
        out += static_cast<char>(qBlue(c));
        out += static_cast<char>(qGreen(c));
        out += static_cast<char>(qRed(c));
        out += '\0';
    }
    std::string row(stride, '\0');
    // The height was written positive, which in a DIB means the last row comes first.
    for (int y = h - 1; y >= 0; --y) {
        std::fill(row.begin(), row.end(), '\0');
        const uchar* line = image.constScanLine(y);
        if (bits == 1) {
            std::memcpy(row.data(), line, static_cast<size_t>((w + 7) / 8));
        } else if (bits == 8) {
            std::memcpy(row.data(), line, static_cast<size_t>(w));
        } else {
            auto* px = reinterpret_cast<const QRgb*>(line);
            for (int x = 0; x < w; ++x) {
                row[static_cast<size_t>(x) * 3] = static_cast<char>(qBlue(px[x]));
                row[static_cast<size_t>(x) * 3 + 1] = static_cast<char>(qGreen(px[x]));
                row[static_cast<size_t>(x) * 3 + 2] = static_cast<char>(qRed(px[x]));
            }
        }
        out += row;
    }
    return out;
}

}  // namespace qwgui
