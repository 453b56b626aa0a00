/*
 * Builds BMP files in memory from a BmpSpec, with the same bytes for the same spec in any run.
 * buildBmp makes the colour table or masks first, then the stored rows, then the information
 * header, which may record the size of the rows, and last the 14-byte file header, which needs the
 * lengths of the other pieces. Pixel values come from their position through mix and indexAt, so
 * no random state is shared. Run-length rows go through rleRow, the others are packed in place.
 */
#include "tests/content/QWbmpSamples.h"

namespace qwtest {

namespace {

// Appends low byte first, as BMP stores its numbers, whatever the byte order of the machine.
void put32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s += static_cast<char>(v >> (8 * i));
}
void put16(std::string& s, uint16_t v) {
    s += static_cast<char>(v);
    s += static_cast<char>(v >> 8);
}

// A reproducible scramble of a position.
uint32_t mix(uint32_t x, uint32_t y) {
    // The arithmetic is unsigned, so overflow wraps and gives the same value on any platform.
    uint32_t h = x * 0x9E3779B1u ^ (y + 0x7F4A7C15u) * 0x85EBCA77u;
    h ^= h >> 15;
    h *= 0xC2B2AE3Du;
    return h ^ (h >> 13);
}

// Palette index of a pixel; runs of equal values for the coded images.
uint32_t indexAt(const BmpSpec& s, int x, int y) {
    uint32_t n = 1u << s.bits;
    if (s.compression == 1 || s.compression == 2) {
        // The left half repeats an index three times: in row 0 of a 13-pixel image, pixels 0 to 5
        // are 0 0 0 1 1 1. The scrambled right half gives the encoder literals to write.
        if (x < s.width / 2) return static_cast<uint32_t>(x / 3 + y) % n;    // runs
        return mix(static_cast<uint32_t>(x), static_cast<uint32_t>(y)) % n;  // literals
    }
    return mix(static_cast<uint32_t>(x), static_cast<uint32_t>(y)) % n;
}

// Writes runs of two or more as a count and a value, longer unequal stretches as literals, then
// the end-of-line pair. Each branch moves i on by at least one, so the loop ends.
void rleRow(const BmpSpec& s, const std::vector<uint32_t>& p, std::string& out) {
    bool four = s.compression == 2;
    size_t w = p.size(), i = 0;
    while (i < w) {
        size_t j = i;
        while (j < w && p[j] == p[i] && j - i < 255) ++j;
        if (j - i >= 2) {
            out += static_cast<char>(j - i);
            // A 4-bit run takes its pixels from the two halves of the byte in turn, so both hold
            // the index: 5 gives 0x55.
            out += static_cast<char>(four ? (p[i] << 4 | p[i]) : p[i]);
            i = j;
            continue;
        }
        // Here p[i] differs from its right neighbour or is the last pixel. The stretch stops
        // before the next equal pair: 1 2 3 3 yields 1 2 and leaves 3 3 to be a run.
        size_t k = i;
        while (k < w && k - i < 255 && !(k + 1 < w && p[k] == p[k + 1])) ++k;
        size_t n = k - i;
        // A zero followed by 0, 1 or 2 is an escape code, so a literal needs at least three
        // pixels. Shorter stretches go out as runs of one.
        if (n >= 3) {
            out += '\0';
            out += static_cast<char>(n);
            std::string lit;
            if (four) {
                // The left pixel takes the high half; an odd last pixel leaves the low half 0. The
                // count written before stays in pixels, not bytes.
                for (size_t m = 0; m < n; m += 2)
                    lit += static_cast<char>(p[i + m] << 4 | (m + 1 < n ? p[i + m + 1] : 0));
            } else {
                for (size_t m = 0; m < n; ++m) lit += static_cast<char>(p[i + m]);
            }
            // Literals fill whole 16-bit words: five 4-bit pixels take three bytes and one of
            // padding.
            if (lit.size() % 2) lit += '\0';
            out += lit;
            i = k;
        } else {
            out += '\1';
            out += static_cast<char>(four ? p[i] << 4 : p[i]);
            ++i;
        }
    }
    out += std::string("\0\0", 2);
}

}  // namespace

std::string buildBmp(const BmpSpec& s) {
    const int w = s.width, h = s.height;
    std::string table;
    if (s.bits <= 8) {
        for (int i = 0; i < (1 << s.bits); ++i) {
            uint32_t c = mix(static_cast<uint32_t>(i), 999);
            table += static_cast<char>(c);
            table += static_cast<char>(c >> 8);
            table += static_cast<char>(c >> 16);
            if (!s.core) table += '\0';
        }
    } else if (s.compression == 3) {
        if (s.bits == 16) {
            put32(table, 0xF800);  // 5-6-5
            put32(table, 0x07E0);
            put32(table, 0x001F);
        } else {
            put32(table, 0x000000FF);  // red in the low byte
            put32(table, 0x0000FF00);
            put32(table, 0x00FF0000);
        }
    }

    // Rows as stored: bottom-up unless top-down.
    std::string bits;
    // Rows are padded to four bytes: 13 pixels of 24 bits are 312 bits, (312 + 31) / 32 is 10, so
    // 40 bytes.
    uint32_t rowBytes = (static_cast<uint32_t>(w) * static_cast<uint32_t>(s.bits) + 31) / 32 * 4;
    for (int r = 0; r < h; ++r) {
        int y = s.topDown ? r : h - 1 - r;  // picture row, from the top
        if (s.compression == 1 || s.compression == 2) {
            std::vector<uint32_t> p;
            for (int x = 0; x < w; ++x) p.push_back(indexAt(s, x, y));
            rleRow(s, p, bits);
            continue;
        }
        std::string row(rowBytes, '\0');
        for (int x = 0; x < w; ++x) {
            uint32_t v = s.bits <= 8 ? indexAt(s, x, y) : mix(static_cast<uint32_t>(x), static_cast<uint32_t>(y));
            switch (s.bits) {
                case 1:
                case 4:
                case 8: {
                    int per = 8 / s.bits;
                    // The leftmost pixel takes the highest bits: at 4 bits, x = 0 shifts by 4 and
                    // x = 1 by 0.
                    int shift = 8 - s.bits * (x % per + 1);
                    row[static_cast<size_t>(x / per)] |= static_cast<char>(v << shift);
                    break;
                }
                case 16:
                    // Without masks 16 bits mean 5-5-5, which leaves the top bit unused.
                    if (s.compression != 3) v &= 0x7FFF;
                    row[static_cast<size_t>(2 * x)] = static_cast<char>(v);
                    row[static_cast<size_t>(2 * x + 1)] = static_cast<char>(v >> 8);
                    break;
                case 24:
                    for (int b = 0; b < 3; ++b) row[static_cast<size_t>(3 * x + b)] = static_cast<char>(v >> (8 * b));
                    break;
                case 32:
                    v &= 0xFFFFFF;
                    for (int b = 0; b < 4; ++b) row[static_cast<size_t>(4 * x + b)] = static_cast<char>(v >> (8 * b));
                    break;
            }
        }
        bits += row;
    }
    // End-of-bitmap code, after the end of line that rleRow wrote for the last row.
    if (s.compression == 1 || s.compression == 2) bits += std::string("\0\1", 2);

    std::string header;
    if (s.core) {
        put32(header, 12);
        put16(header, static_cast<uint16_t>(w));
        put16(header, static_cast<uint16_t>(h));
        put16(header, 1);
        put16(header, static_cast<uint16_t>(s.bits));
    } else {
        put32(header, 40);
        put32(header, static_cast<uint32_t>(w));
        // A negative height is how the format marks top-down rows.
        put32(header, static_cast<uint32_t>(s.topDown ? -h : h));
        put16(header, 1);
        put16(header, static_cast<uint16_t>(s.bits));
        put32(header, s.compression);
        put32(header, s.sizeFieldZero ? 0 : static_cast<uint32_t>(bits.size()));
        put32(header, 3780);
        put32(header, 3780);
        put32(header, 0);
        put32(header, 0);
        if (s.headerSize > 40) {
            // The masks move from the table into the longer header.
            if (s.compression == 3) {
                // The masks lie directly after the first 40 bytes in a longer header. Clearing the
                // table keeps them from being written twice and from being counted in the offset.
                header += table;
                table.clear();
            }
            header.resize(static_cast<size_t>(s.headerSize), '\0');
            // The size field was written as 40 above and must now give the real length.
            for (int i = 0; i < 4; ++i) header[static_cast<size_t>(i)] = static_cast<char>(s.headerSize >> (8 * i));
        }
    }
    std::string file = "BM";
    // 14 is the file header: "BM", the file size, a reserved zero and this offset.
    uint32_t offset = static_cast<uint32_t>(14 + header.size() + table.size()) + static_cast<uint32_t>(s.gap);
    put32(file, offset + static_cast<uint32_t>(bits.size()));
    put32(file, 0);
    put32(file, offset);
    return file + header + table + std::string(static_cast<size_t>(s.gap), '\x5A') + bits;
}

}  // namespace qwtest
