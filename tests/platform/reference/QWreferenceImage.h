// An independent decoder for checking the program's pictures: Qt's own
// image readers, kept on the platform side of the tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qwtest {

struct ReferenceImage {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // rows top-down, 0x00BBGGRR
    bool empty() const { return pixels.empty(); }
};

// The pixels of a BMP file image; empty when the reader refuses it.
ReferenceImage decodeBmpIndependently(const std::string& bmpFile);
ReferenceImage decodePngIndependently(const std::string& pngFile);

}  // namespace qwtest
