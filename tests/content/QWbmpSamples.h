// BMP images built byte by byte for the bitmap tests: every depth, both
// header kinds, bit fields, run-length coding, top-down rows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qwtest {

struct BmpSpec {
    const char* name;
    int bits;                  // 1, 4, 8, 16, 24, 32
    bool core = false;         // 12-byte core header, 3-byte colour entries
    uint32_t compression = 0;  // 0 plain, 1 RLE8, 2 RLE4, 3 bit fields
    bool topDown = false;
    int width = 13;
    int height = 7;
    bool sizeFieldZero = false;  // image-size field left 0
    int gap = 0;                 // bytes between the colour table and the bits
    int headerSize = 40;         // 108 and 124 hold the bit-field masks themselves
};

// The whole file image.
std::string buildBmp(const BmpSpec& spec);

}  // namespace qwtest
