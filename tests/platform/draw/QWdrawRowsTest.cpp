// Row copies and fills of every width up to several vector steps: each
// pixel of the row is written as a pixel-by-pixel loop would, none past it.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/draw/QWdrawRows.h"

using namespace qwdraw::detail;

namespace {

constexpr uint32_t kGuard = 0x12345678u;
constexpr int kSlack = 9;  // guard pixels after the row

TEST(Rows, CopiesAndFillsOfEveryWidthWriteTheRowAlone) {
    for (int width = 0; width <= 40; ++width)
        for (int offset : {0, 1, 3}) {  // rows that do not start on a vector boundary
            std::vector<uint32_t> in(static_cast<size_t>(offset + width));
            for (int x = 0; x < offset + width; ++x) in[static_cast<size_t>(x)] = 0x00010203u * static_cast<uint32_t>(x + 1);
            std::vector<uint32_t> copied(static_cast<size_t>(offset + width + kSlack), kGuard);
            std::vector<uint32_t> filled = copied;
            copyRowOpaque(copied.data() + offset, in.data() + offset, width);
            fillRow(filled.data() + offset, width, 0xFF00FF00u);
            for (int x = 0; x < offset + width + kSlack; ++x) {
                const bool inRow = x >= offset && x < offset + width;
                const size_t i = static_cast<size_t>(x);
                EXPECT_EQ(copied[i], inRow ? (in[i] | 0xFF000000u) : kGuard) << "width " << width << " x " << x;
                EXPECT_EQ(filled[i], inRow ? 0xFF00FF00u : kGuard) << "width " << width << " x " << x;
            }
        }
}

}  // namespace
