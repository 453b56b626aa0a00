/*
 * Turns packed pixel bits into 32-bit images held behind bitmap handles, and turns such images
 * back into packed rows. The creating functions check size and depth first, fill a black image
 * with decoded pixels, and store it through addBitmap with a nominal depth and sometimes a colour
 * table. DIB input passes through dibHeaderOk, bitsCover and then decodeInto, which expands
 * run-length codes or hands rows to a Decoder. Reading back goes the other way: getDIBits looks
 * the handle up, picks a colour table for shallow depths and maps pixels to their nearest entries.
 * The depth kept with a bitmap is a label for later reads, since the pixels themselves stay 32
 * bits wide.
 */
#include "platform/draw/QWdrawBitmap.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "platform/draw/QWdrawContext.h"
#include "platform/draw/QWdrawInternal.h"
#include "platform/draw/QWdrawObjects.h"
#include "platform/draw/QWdrawRows.h"
#include "system/QWsysInfo.h"

namespace qwdraw {

using namespace detail;

namespace {

constexpr int kMaxSide = 32767;
// Run-length codes describe at most 255 pixels per two bytes; data that
// could not cover an eighth of its image that way is not taken for one.
constexpr int64_t kRlePixelsPerByte = 1024;

// Both limits are needed: two sides of 32767 pass the side test but make about 2^30 pixels, far
// over the 2^26 allowed. The product is taken in 64 bits.
bool sizeOk(int w, int h) {
    return w >= 1 && h >= 1 && w <= kMaxSide && h <= kMaxSide && int64_t{w} * h <= kMaxPicturePixels;
}

// Whether the bits can make the whole image before any memory is taken for it.
bool bitsCover(const BitmapInfoHeader& h, size_t size) {
    // The height is widened before it is negated, and the products below are 64-bit: 32767 rows of
    // 131068 bytes would not fit an int.
    const int64_t rows = h.height < 0 ? -int64_t{h.height} : h.height;
    // Coded data has no fixed size, so this is only a rough floor: a 1000 by 1000 image needs at
    // least 977 bytes. Whether the codes really are complete is found out later by expandRle.
    if (h.compression == kBiRle8 || h.compression == kBiRle4)
        return static_cast<int64_t>(size) * kRlePixelsPerByte >= int64_t{h.width} * rows;
    return int64_t{dibRowBytes(h.width, h.bitCount)} * rows <= static_cast<int64_t>(size);
}

QRgb opaqueColor(QRgb c) { return c | 0xFF000000u; }

// The one place where bitmaps enter the handle table. tableBits is the index depth that colorTable
// belongs to, which may differ from bits: an 8-bit DIB is stored with the display's depth but a
// table depth of 8. With 0, getDIBits does not use the table.
BitmapHandle addBitmap(QImage image, int bits, std::vector<RgbQuad> colorTable = {}, int tableBits = 0) {
    BitmapObject b;
    b.image = std::move(image);
    b.bitsPerPixel = bits;
    b.colorTable = std::move(colorTable);
    b.colorTableBits = tableBits;
    return table<BitmapTag>().add(std::move(b));
}

// Format_RGB32 gives one QRgb per pixel, which the scanLine casts in this code rely on. The fill
// matters because rows that are not decoded later keep it, and a new QImage has undefined
// contents.
QImage blackImage(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(qRgb(0, 0, 0));
    return img;
}

// The 16 standard colours, and the 256 of the default cube.
std::vector<RgbQuad> standardTable(int bits) {
    static const uint8_t vga[16][3] = {{0, 0, 0},     {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
                                       {0, 0, 128},   {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
                                       {128, 128, 128}, {255, 0, 0}, {0, 255, 0},   {255, 255, 0},
                                       {0, 0, 255},   {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
    // The sizes are 2 entries for 1 bit, 16 for 4 bits, and 16 + 216 + 24 = 256 for 8 bits, so an
    // 8-bit index fits the last one exactly.
    std::vector<RgbQuad> t;
    auto add = [&](int r, int g, int b) {
        t.push_back(RgbQuad{static_cast<uint8_t>(b), static_cast<uint8_t>(g), static_cast<uint8_t>(r), 0});
    };
    if (bits == 1) {
        add(0, 0, 0);
        add(255, 255, 255);
        return t;
    }
    for (auto& c : vga) add(c[0], c[1], c[2]);
    if (bits == 4) return t;
    // Six levels per channel in steps of 51 run from 0 to 255. Blue varies fastest, so the entry
    // for (r, g, b) is 16 + 36r + 6g + b; pure red (5, 0, 0) is at 196.
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b) add(r * 51, g * 51, b * 51);
    // Greys from 8 to 238 fill the last 24 entries, 232 to 255.
    for (int i = 0; i < 24; ++i) add(8 + 10 * i, 8 + 10 * i, 8 + 10 * i);
    return t;
}

QRgb quadColor(const RgbQuad& q) { return qRgb(q.red, q.green, q.blue); }

// Device bits of 4 and 8 bits index the default palette: the 16 standard
// colours, or 256 entries whose first ten and last ten are the static
// colours and whose middle is the colour cube.
std::vector<RgbQuad> defaultPaletteTable(int bits) {
    std::vector<RgbQuad> t = standardTable(bits);
    if (bits != 8) return t;
    // The static colours overwrite both ends of the table in place, so its size stays 256. Entries
    // 10 to 15 still hold standard colours, and 232 to 245 still hold greys from the ramp.
    std::vector<ColorRef> statics = paletteEntries(defaultPalette());
    for (size_t i = 0; i < 10 && i < statics.size(); ++i) {
        auto quad = [](ColorRef c) {
            return RgbQuad{static_cast<uint8_t>(blueOf(c)), static_cast<uint8_t>(greenOf(c)),
                           static_cast<uint8_t>(redOf(c)), 0};
        };
        t[i] = quad(statics[i]);
        // The second ten statics land at 246 to 255. The size test lets a shorter palette leave
        // the remaining entries as they were.
        if (i + 10 < statics.size()) t[246 + i] = quad(statics[i + 10]);
    }
    return t;
}

// Reads byte by byte, so p needs no alignment. The top byte is widened to unsigned first because
// shifting it by 24 as an int could reach the sign bit.
uint32_t le32At(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t{p[3]} << 24); }

// A colour channel from a bit-field mask, scaled to 0-255.
struct Field {
    uint32_t mask = 0;
    int shift = 0;
    uint32_t max = 0;
    // For the mask 0x03E0 the shift is 5 and max is 31. A zero mask leaves max at 0, which value()
    // tests so that it does not divide by zero.
    explicit Field(uint32_t m) : mask(m) {
        if (!m) return;
        shift = std::countr_zero(m);
        max = m >> shift;
    }
    // Scales by the channel's own maximum, so a full channel gives exactly 255: with a 5-bit mask,
    // 31 becomes 255 and 16 becomes 16 * 255 / 31 = 131.
    int value(uint32_t v) const { return max ? static_cast<int>(((v & mask) >> shift) * 255 / max) : 0; }
};

// Holds what is needed to turn DIB pixels into colours: a table for indexed depths, three channel
// masks for 16 and 32 bits. It keeps a reference to the header, which must outlive it, and expects
// dibHeaderOk to have accepted header and colors beforehand.
struct Decoder {
    const BitmapInfoHeader& h;
    std::vector<QRgb> table;
    Field r{0}, g{0}, b{0};

    Decoder(const BitmapInfoHeader& header, const RgbQuad* colors) : h(header) {
        int n = dibColorCount(header);
        // With bit fields, the colour-table pointer leads to three 32-bit masks in red, green,
        // blue order, so they are read as raw bytes and not as colours.
        if (header.compression == kBiBitfields) {
            const auto* raw = reinterpret_cast<const uint8_t*>(colors);
            r = Field(le32At(raw));
            g = Field(le32At(raw + 4));
            b = Field(le32At(raw + 8));
        } else {
            for (int i = 0; i < n; ++i) table.push_back(quadColor(colors[i]));
            // Indices past the colours used are black: every byte value has
            // its entry, so a row needs no check per pixel.
            if (header.bitCount <= 8) table.resize(std::max<size_t>(table.size(), 256), qRgb(0, 0, 0));
        }
        // Without explicit masks, 16-bit pixels are 5-5-5 with the top bit ignored, and 32-bit
        // pixels are 8-8-8 with the top byte ignored.
        if (header.compression != kBiBitfields && header.bitCount == 16) {
            r = Field(0x7C00);
            g = Field(0x03E0);
            b = Field(0x001F);
        }
        if (header.compression != kBiBitfields && header.bitCount == 32) {
            r = Field(0xFF0000);
            g = Field(0xFF00);
            b = Field(0xFF);
        }
    }

    QRgb indexed(int i) const { return i < static_cast<int>(table.size()) ? table[i] : qRgb(0, 0, 0); }

    // One uncompressed row into pixels.
    void row(const uint8_t* src, QRgb* out, int width) const {
        switch (h.bitCount) {
            case 1:
                // The leftmost pixel is the highest bit: x = 10 reads byte 1, bit 5. The 4-bit
                // case likewise takes the high half of a byte for even x.
                for (int x = 0; x < width; ++x) out[x] = indexed((src[x >> 3] >> (7 - (x & 7))) & 1);
                break;
            case 4:
                for (int x = 0; x < width; ++x) out[x] = indexed((src[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF);
                break;
            case 8:
                // Indexes without a check, which holds because the constructor pads the table to
                // 256 entries.
                for (int x = 0; x < width; ++x) out[x] = table[src[x]];
                break;
            case 16:
                for (int x = 0; x < width; ++x) {
                    uint32_t v = src[2 * x] | (src[2 * x + 1] << 8);
                    out[x] = qRgb(r.value(v), g.value(v), b.value(v));
                }
                break;
            case 24: {
                // Blue, green, red read as one little-endian word are the
                // colour's low three bytes; the last pixel is read alone so
                // that no byte past the row is touched.
                int x = rgb24RowVector(src, out, width);
                for (; x + 1 < width; ++x) out[x] = 0xFF000000u | (le32At(src + 3 * x) & 0xFFFFFFu);
                for (; x < width; ++x) out[x] = qRgb(src[3 * x + 2], src[3 * x + 1], src[3 * x]);
                break;
            }
            case 32:
                for (int x = 0; x < width; ++x) {
                    uint32_t v = le32At(src + 4 * x);
                    out[x] = qRgb(r.value(v), g.value(v), b.value(v));
                }
                break;
        }
    }
};

bool dibHeaderOk(const BitmapInfoHeader& h, const RgbQuad* colors) {
    // Bounding the height from below also makes it possible for callers to negate it without
    // overflow.
    if (h.width < 1 || h.height == 0 || h.width > kMaxSide || h.height < -kMaxSide || h.height > kMaxSide) return false;
    if (h.planes != 1) return false;
    switch (h.bitCount) {
        case 1:
        case 4:
        case 8:
        case 16:
        case 24:
        case 32: break;
        default: return false;
    }
    switch (h.compression) {
        case kBiRgb: break;
        case kBiRle8:
            // Run-length images must be bottom-up, which lets expandRle use the height as a plain
            // row count.
            if (h.bitCount != 8 || h.height < 0) return false;
            break;
        case kBiRle4:
            if (h.bitCount != 4 || h.height < 0) return false;
            break;
        case kBiBitfields:
            if (h.bitCount != 16 && h.bitCount != 32) return false;
            break;
        default: return false;
    }
    // Limits the table to what an index can reach, so a 4-bit image may claim at most 16 entries.
    // getDIBits later relies on a kept table not exceeding 2^bitCount.
    if (h.bitCount <= 8 && (h.clrUsed > (1u << h.bitCount))) return false;
    // Bit fields count as 3 entries, so a missing pointer is refused for them too.
    return dibColorCount(h) == 0 || colors != nullptr;
}

// Expands run-length coded bits into one index per pixel, bottom row first.
// False for codes that leave the image or the buffer.
bool expandRle(const BitmapInfoHeader& h, const uint8_t* bits, size_t size, std::vector<uint8_t>& out) {
    int w = h.width, height = h.height;
    // Starts as index 0 throughout, so pixels that the codes skip take the first table colour.
    out.assign(static_cast<size_t>(w) * height, 0);
    bool four = h.compression == kBiRle4;
    int x = 0, y = 0;
    size_t i = 0;
    // Pixels past the right edge are dropped, not treated as an error, and x still moves on. The y
    // test is needed because y may equal height after the last row's end-of-line code.
    auto put = [&](int v) {
        if (x < w && y < height) out[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>(v);
        ++x;
    };
    while (i + 1 < size) {
        uint8_t count = bits[i], value = bits[i + 1];
        i += 2;
        if (count > 0) {
            // A 4-bit run alternates the two halves of its value byte, high half first: count 5
            // with value 0xA3 gives A, 3, A, 3, A.
            for (int k = 0; k < count; ++k) put(four ? ((k & 1) ? (value & 0xF) : (value >> 4)) : value);
            continue;
        }
        if (value == 0) {  // end of line
            x = 0;
            ++y;
        } else if (value == 1) {  // end of image
            return true;
        } else if (value == 2) {  // move
            // The two offset bytes must both be present. They move right and up from the current
            // position, since rows are counted from the bottom.
            if (i + 1 >= size) return false;
            x += bits[i];
            y += bits[i + 1];
            i += 2;
        } else {  // literal pixels, padded to a 16-bit boundary
            // Five literal 4-bit pixels take 3 bytes plus 1 of padding; five 8-bit ones take 5
            // plus 1. Only the pixel bytes are checked against the size: if the padding is absent,
            // the loop ends and the data fails for lack of an end code.
            size_t bytes = four ? (value + 1) / 2 : value;
            if (i + bytes > size) return false;
            for (int k = 0; k < value; ++k) put(four ? ((k & 1) ? (bits[i + k / 2] & 0xF) : (bits[i + k / 2] >> 4))
                                                     : bits[i + k]);
            i += bytes + (bytes & 1);
        }
        // Equality is allowed, because an end-of-line code after the top row brings y to height
        // just before the end-of-image code.
        if (y > height) return false;
    }
    return false;  // no end code: the data was cut short
}

// Writes DIB rows into the image; returns the rows written, -1 on bad input.
int decodeInto(QImage& img, int startScan, int scanCount, const void* bitsIn, size_t size, const BitmapInfoHeader& h,
               const RgbQuad* colors) {
    // img must hold 32-bit pixels. No pixel count is checked here, so createDIBitmap applies
    // sizeOk and bitsCover before it calls.
    if (!dibHeaderOk(h, colors) || !bitsIn || startScan < 0 || scanCount < 0) return -1;
    const auto* bits = static_cast<const uint8_t*>(bitsIn);
    Decoder dec(h, colors);
    bool bottomUp = h.height > 0;
    int dibHeight = bottomUp ? h.height : -h.height;
    int w = std::min(h.width, img.width());
    int rows = 0;
    if (h.compression == kBiRle8 || h.compression == kBiRle4) {
        std::vector<uint8_t> index;
        // Codes have no row index to seek by, so the whole image is expanded even when few rows
        // are wanted, and startScan then picks rows from the result.
        if (!expandRle(h, bits, size, index)) return -1;
        for (int k = 0; k < scanCount && startScan + k < dibHeight; ++k) {
            int scan = startScan + k;
            int y = img.height() - 1 - scan;
            if (y < 0) break;
            auto* out = reinterpret_cast<QRgb*>(img.scanLine(y));
            const uint8_t* src = &index[static_cast<size_t>(scan) * h.width];
            for (int x = 0; x < w; ++x) out[x] = opaqueColor(dec.indexed(src[x]));
            ++rows;
        }
        return rows;
    }
    size_t rowBytes = static_cast<size_t>(dibRowBytes(h.width, h.bitCount));
    // Clamped at 0 for a startScan beyond the image. For uncompressed data, bits begins at row
    // startScan, not at row 0, so the size test below covers just the wanted rows and fails before
    // a pixel is written.
    int wanted = std::max(0, std::min(scanCount, dibHeight - startScan));
    if (static_cast<size_t>(wanted) * rowBytes > size) return -1;
    // Decoded pixels are opaque: a row that fits the image goes straight in.
    const bool direct = h.width <= img.width();
    std::vector<QRgb> line(direct ? 0 : h.width);
    for (int k = 0; k < wanted; ++k) {
        int scan = startScan + k;
        int y = bottomUp ? img.height() - 1 - scan : scan;
        // A row that falls outside the image is skipped and not counted, but its bytes still take
        // their place in the source.
        if (y < 0 || y >= img.height()) continue;
        auto* out = reinterpret_cast<QRgb*>(img.scanLine(y));
        if (direct) {
            dec.row(bits + k * rowBytes, out, h.width);
        } else {
            // A row wider than the image is decoded into a spare line first, as Decoder::row
            // writes the full DIB width and would run past the scan line.
            dec.row(bits + k * rowBytes, line.data(), h.width);
            std::copy_n(line.data(), w, out);
        }
        ++rows;
    }
    return rows;
}

bool isBlackAndWhite(const RgbQuad* t, int n) {
    // A one-entry table is turned away before t[1] is read. Either order of black and white will
    // do, since the pixels have already been decoded to colours.
    if (n != 2) return false;
    QRgb a = quadColor(t[0]) & 0xFFFFFF, b = quadColor(t[1]) & 0xFFFFFF;
    return (a == 0 && b == 0xFFFFFF) || (a == 0xFFFFFF && b == 0);
}

}  // namespace

int dibRowBytes(int width, int bitCount) {
    // Ten pixels of 24 bits are 240 bits, which round up to 8 words or 32 bytes. The
    // multiplication is 64-bit so that a large width does not overflow.
    return static_cast<int>(((int64_t{width} * bitCount + 31) / 32) * 4);
}

int dibColorCount(const BitmapInfoHeader& h) {
    if (h.compression == kBiBitfields) return 3;
    if (h.bitCount <= 8) return h.clrUsed ? static_cast<int>(h.clrUsed) : (1 << h.bitCount);
    return 0;
}

BitmapHandle createBitmap(int width, int height, int planes, int bitsPerPixel, const void* bits, size_t bitsSize) {
    if (!sizeOk(width, height) || planes != 1) return {};
    if (bitsPerPixel != 1 && bitsPerPixel != 4 && bitsPerPixel != 8 && bitsPerPixel != 16 && bitsPerPixel != 24 &&
        bitsPerPixel != 32)
        return {};
    std::vector<RgbQuad> palette;
    if (bitsPerPixel == 4 || bitsPerPixel == 8) palette = defaultPaletteTable(bitsPerPixel);
    QImage img = blackImage(width, height);
    if (bits) {
        const auto* src = static_cast<const uint8_t*>(bits);
        // Device rows are padded to 16 bits, unlike DIB rows: ten 24-bit pixels take 30 bytes here
        // against 32 from dibRowBytes.
        size_t rowBytes = ((static_cast<size_t>(width) * bitsPerPixel + 15) / 16) * 2;
        // Stops at the first row that is not wholly inside bitsSize; that row and those after it
        // stay black.
        for (int y = 0; y < height && (y + 1) * rowBytes <= bitsSize; ++y) {
            const uint8_t* r = src + y * rowBytes;
            auto* out = reinterpret_cast<QRgb*>(img.scanLine(y));
            for (int x = 0; x < width; ++x) {
                switch (bitsPerPixel) {
                    case 1: out[x] = ((r[x >> 3] >> (7 - (x & 7))) & 1) ? qRgb(255, 255, 255) : qRgb(0, 0, 0); break;
                    case 4: out[x] = quadColor(palette[(r[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF]); break;
                    case 8: out[x] = quadColor(palette[r[x]]); break;
                    case 16: {
                        uint32_t v = r[2 * x] | (r[2 * x + 1] << 8);
                        Field fr(0x7C00), fg(0x03E0), fb(0x1F);
                        out[x] = qRgb(fr.value(v), fg.value(v), fb.value(v));
                        break;
                    }
                    case 24: out[x] = qRgb(r[3 * x + 2], r[3 * x + 1], r[3 * x]); break;
                    case 32: out[x] = qRgb(r[4 * x + 2], r[4 * x + 1], r[4 * x]); break;
                }
            }
        }
    }
    return addBitmap(std::move(img), bitsPerPixel, std::move(palette), palette.empty() ? 0 : bitsPerPixel);
}

BitmapHandle createCompatibleBitmap(const Context& context, int width, int height) {
    // Tested before sizeOk, which would refuse a zero. Negative sizes do get the null handle.
    if (width == 0 || height == 0) return addBitmap(blackImage(1, 1), 1);
    if (!sizeOk(width, height)) return {};
    int bits = context.deviceCaps(Cap::BitsPixel);
    return addBitmap(blackImage(width, height), bits == 1 ? 1 : bits);
}

BitmapHandle createDIBitmap(const BitmapInfoHeader& header, const RgbQuad* colors, const void* bits, size_t bitsSize) {
    if (!dibHeaderOk(header, colors) || !bits) return {};
    int height = header.height < 0 ? -header.height : header.height;
    // Both tests come before blackImage and before expandRle's index buffer, so a small input with
    // a huge claimed size costs no memory.
    if (!sizeOk(header.width, height) || !bitsCover(header, bitsSize)) return {};
    QImage img = blackImage(header.width, height);
    if (decodeInto(img, 0, height, bits, bitsSize, header, colors) < 0) return {};
    int n = dibColorCount(header);
    // A monochrome result keeps no table, even if the DIB had white first; getDIBits then gives
    // 1-bit output with black as 0 and white as 1.
    if (header.bitCount == 1 && isBlackAndWhite(colors, n)) return addBitmap(std::move(img), 1);
    std::vector<RgbQuad> colorTable;
    // Keeps the table at its given length n, which can be shorter than 2^bitCount; getDIBits pads
    // it when handing it out.
    if (header.bitCount <= 8) colorTable.assign(colors, colors + n);
    return addBitmap(std::move(img), qwsys::systemFacts().bitsPerPixel, std::move(colorTable),
                     header.bitCount <= 8 ? header.bitCount : 0);
}

int getDIBits(BitmapHandle h, int startScan, int scanCount, void* bits, BitmapInfoHeader& header, RgbQuad* colors) {
    const BitmapObject* b = lookup(h);
    if (!b || startScan < 0 || scanCount < 0) return 0;
    // A depth of 16 is refused below, also when it comes from the bitmap itself, and the header is
    // then left untouched.
    int bitCount = header.bitCount == 0 ? b->bitsPerPixel : header.bitCount;
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24 && bitCount != 32) return 0;
    bool topDown = header.height < 0;
    int w = b->image.width(), height = b->image.height();
    header.size = 40;
    header.width = w;
    header.height = topDown ? -height : height;
    header.planes = 1;
    header.bitCount = static_cast<uint16_t>(bitCount);
    header.compression = kBiRgb;
    // The size of the whole image, whatever scanCount asks for.
    header.sizeImage = static_cast<uint32_t>(dibRowBytes(w, bitCount)) * height;
    header.clrUsed = bitCount <= 8 ? (1u << bitCount) : 0;
    header.clrImportant = 0;

    std::vector<RgbQuad> table;
    if (bitCount <= 8) {
        if (b->colorTableBits == bitCount && !b->colorTable.empty())
            table = b->colorTable;
        else
            table = standardTable(bitCount);
        // The caller gets a copy padded with black to 2^bitCount entries, while matching below
        // uses the unpadded table. A black pixel therefore goes to the nearest real entry and not
        // to a padding one.
        std::vector<RgbQuad> full = table;
        full.resize(size_t{1} << bitCount);
        if (colors) std::copy(full.begin(), full.end(), colors);
    }
    if (!bits) return height;

    // Remembers the answer for each colour met, so that the search through up to 256 entries runs
    // once per distinct colour and not once per pixel.
    std::unordered_map<QRgb, int> nearest;
    auto indexOf = [&](QRgb c) {
        auto it = nearest.find(c);
        if (it != nearest.end()) return it->second;
        int best = 0;
        int64_t bestDist = INT64_MAX;
        for (size_t i = 0; i < table.size(); ++i) {
            int dr = qRed(c) - table[i].red, dg = qGreen(c) - table[i].green, db = qBlue(c) - table[i].blue;
            int64_t dist = int64_t{dr} * dr + int64_t{dg} * dg + int64_t{db} * db;
            // The strict comparison gives ties to the lowest index. In the standard 256 colours,
            // (250, 10, 0) is nearest to pure red at distance 25 + 100 = 125, and takes entry 9,
            // not its twin at 196.
            if (dist < bestDist) {
                bestDist = dist;
                best = static_cast<int>(i);
            }
        }
        nearest.emplace(c, best);
        return best;
    };

    auto* out = static_cast<uint8_t*>(bits);
    size_t rowBytes = static_cast<size_t>(dibRowBytes(w, bitCount));
    int rows = 0;
    // Output is packed from the start of bits, so row startScan comes first. The buffer's size is
    // not known here: it must hold dibRowBytes for each row read.
    for (int k = 0; k < scanCount && startScan + k < height; ++k) {
        int scan = startScan + k;
        int y = topDown ? scan : height - 1 - scan;
        const auto* src = reinterpret_cast<const QRgb*>(b->image.constScanLine(y));
        uint8_t* dst = out + k * rowBytes;
        // The 1-bit and 4-bit cases OR their pixels into the bytes, so these must start at zero.
        // This also clears the row padding and the unused fourth byte of 32-bit pixels.
        std::memset(dst, 0, rowBytes);
        for (int x = 0; x < w; ++x) {
            QRgb c = src[x];
            switch (bitCount) {
                case 1: dst[x >> 3] |= static_cast<uint8_t>((indexOf(c) & 1) << (7 - (x & 7))); break;
                case 4: dst[x >> 1] |= static_cast<uint8_t>((indexOf(c) & 0xF) << ((x & 1) ? 0 : 4)); break;
                case 8: dst[x] = static_cast<uint8_t>(indexOf(c)); break;
                case 24:
                    dst[3 * x] = static_cast<uint8_t>(qBlue(c));
                    dst[3 * x + 1] = static_cast<uint8_t>(qGreen(c));
                    dst[3 * x + 2] = static_cast<uint8_t>(qRed(c));
                    break;
                case 32:
                    dst[4 * x] = static_cast<uint8_t>(qBlue(c));
                    dst[4 * x + 1] = static_cast<uint8_t>(qGreen(c));
                    dst[4 * x + 2] = static_cast<uint8_t>(qRed(c));
                    break;
            }
        }
        ++rows;
    }
    return rows;
}

bool getBitmapInfo(BitmapHandle h, BitmapInfo* out) {
    const BitmapObject* b = lookup(h);
    if (!b) return false;
    // out may be null, which makes the call a plain test of whether the handle is valid.
    if (out) {
        out->width = b->image.width();
        out->height = b->image.height();
        out->bitsPerPixel = b->bitsPerPixel;
        // Rounded to 16 bits as in createBitmap, not to 32 as in a DIB: ten monochrome pixels give
        // 2 bytes.
        out->widthBytes = static_cast<int>(((int64_t{b->image.width()} * b->bitsPerPixel + 15) / 16) * 2);
    }
    return true;
}

bool readBitmapRow(BitmapHandle h, int x, int y, int count, ColorRef* out) {
    const BitmapObject* b = lookup(h);
    // The sum is 64-bit so that a large x and count cannot wrap round and pass. A count of 0 is
    // accepted, even at x equal to the width, but out must still not be null.
    if (!b || !out || count < 0 || x < 0 || y < 0 || y >= b->image.height() || x + int64_t{count} > b->image.width())
        return false;
    const auto* row = reinterpret_cast<const QRgb*>(b->image.constScanLine(y));
    for (int i = 0; i < count; ++i) out[i] = fromQRgb(row[x + i]);
    return true;
}

bool writeBitmapPng(BitmapHandle h, const std::string& path) {
    const BitmapObject* b = lookup(h);
    // False both for a handle that finds no bitmap and for a file that could not be written.
    return b && b->image.save(QString::fromStdString(path), "PNG");
}

}  // namespace qwdraw
