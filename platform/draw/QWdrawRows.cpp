#include "platform/draw/QWdrawRows.h"

#include <algorithm>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace qwdraw::detail {

namespace {

constexpr uint32_t kOpaque = 0xFF000000u;

#if defined(__x86_64__)
bool avx2Available() {
    static const bool available = __builtin_cpu_supports("avx2");
    return available;
}

bool ssse3Available() {
    static const bool available = __builtin_cpu_supports("ssse3");
    return available;
}

// The same loops built for AVX2: the compiler goes eight pixels a step.
__attribute__((target("avx2"))) void copyRowOpaqueAvx2(uint32_t* __restrict out, const uint32_t* __restrict in,
                                                         int width) {
    for (int x = 0; x < width; ++x) out[x] = in[x] | kOpaque;
}

__attribute__((target("avx2"))) void fillRowAvx2(uint32_t* out, int width, uint32_t colour) {
    for (int x = 0; x < width; ++x) out[x] = colour;
}

// Eight pixels a step: two lanes of four, 16 bytes read from each.
__attribute__((target("avx2"))) int rgb24RowAvx2(const uint8_t* src, uint32_t* out, int width) {
    // Each 16-byte lane holds four pixels and four bytes to spare.
    const __m256i spread = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, 0, 1, 2, -1, 3, 4, 5,
                                            -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m256i opaque = _mm256_set1_epi32(static_cast<int>(kOpaque));
    int x = 0;
    // The second lane reads up to byte 3x + 28: under 3 x width while ten
    // pixels remain.
    for (; x + 10 <= width; x += 8) {
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 3 * x));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 3 * x + 12));
        const __m256i bgr = _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x),
                            _mm256_or_si256(_mm256_shuffle_epi8(bgr, spread), opaque));
    }
    return x;
}

// Four pixels a step, 16 bytes read for each four.
__attribute__((target("ssse3"))) int rgb24RowSsse3(const uint8_t* src, uint32_t* out, int width) {
    const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(kOpaque));
    int x = 0;
    for (; x + 6 <= width; x += 4) {
        const __m128i bgr = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 3 * x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x),
                         _mm_or_si128(_mm_shuffle_epi8(bgr, spread), opaque));
    }
    return x;
}
#endif

}  // namespace

void copyRowOpaque(uint32_t* __restrict out, const uint32_t* __restrict in, int width) {
#if defined(__x86_64__)
    if (avx2Available()) return copyRowOpaqueAvx2(out, in, width);
#endif
    for (int x = 0; x < width; ++x) out[x] = in[x] | kOpaque;
}

void fillRow(uint32_t* out, int width, uint32_t colour) {
#if defined(__x86_64__)
    if (avx2Available()) return fillRowAvx2(out, width, colour);
#endif
    std::fill(out, out + std::max(width, 0), colour);
}

int rgb24RowVector(const uint8_t* src, uint32_t* out, int width) {
#if defined(__x86_64__)
    int x = 0;
    if (avx2Available()) x = rgb24RowAvx2(src, out, width);
    if (ssse3Available()) x += rgb24RowSsse3(src + 3 * x, out + x, width - x);
    return x;
#else
    (void)src;
    (void)out;
    (void)width;
    return 0;
#endif
}

}  // namespace qwdraw::detail
