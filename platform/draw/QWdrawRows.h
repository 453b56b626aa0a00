// Rows of 32-bit pixels copied, filled and converted a vector at a time,
// with the widest vector unit the processor has.
#pragma once

#include <cstdint>

namespace qwdraw::detail {

// out[x] = in[x] with its alpha byte set (opaque), for width pixels; the
// rows do not overlap.
void copyRowOpaque(uint32_t* out, const uint32_t* in, int width);
// out[x] = colour for width pixels.
void fillRow(uint32_t* out, int width, uint32_t colour);
// Blue, green and red bytes of 24-bit pixels to opaque 32-bit pixels.  No
// byte past the row's own (3 x width) is read; the last few pixels may be
// left for the caller.  Returns the pixels done.
int rgb24RowVector(const uint8_t* src, uint32_t* out, int width);

}  // namespace qwdraw::detail
