#include "gfx/box_blur_avx2.h"

#if defined(MG_DRAW_AVX2)
#include <immintrin.h>

#define MG_AVX2 __attribute__((target("avx2")))

namespace {

constexpr ptrdiff_t kReach = 10;

struct Channels16 {
  __m256i r, g, b;
};

// The R, G and B bytes of sixteen words as 16-bit lanes in word order (the
// packs work within 128-bit halves: put back with a permute).
MG_AVX2 inline Channels16 LoadChannels16(const uint32_t* words) {
  const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(words));
  const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(words + 8));
  const __m256i byte = _mm256_set1_epi32(0xFF);
  auto channel = [&](int shift) MG_AVX2 {
    const __m256i packed = _mm256_packs_epi32(_mm256_and_si256(_mm256_srli_epi32(low, shift), byte),
                                              _mm256_and_si256(_mm256_srli_epi32(high, shift), byte));
    return _mm256_permute4x64_epi64(packed, 0xD8);
  };
  return Channels16{channel(16), channel(8), channel(0)};
}

MG_AVX2 inline __m256i DivideSums16(__m256i sums, uint32_t taps, const BlurDivisors& d) {
  if (taps <= 1) return sums;
  const __m256i high = _mm256_mulhi_epu16(sums, _mm256_set1_epi16(static_cast<int16_t>(d.multiplier[taps])));
  return _mm256_srl_epi16(high, _mm_cvtsi32_si128(d.shift[taps]));
}

MG_AVX2 inline void StoreAverages16(const Channels16& sums, uint32_t taps, const BlurDivisors& d,
                                    uint32_t* out) {
  const __m256i r = DivideSums16(sums.r, taps, d);
  const __m256i g = DivideSums16(sums.g, taps, d);
  const __m256i b = DivideSums16(sums.b, taps, d);
  const __m256i greenBlue = _mm256_or_si256(b, _mm256_slli_epi16(g, 8));
  const __m256i alphaRed = _mm256_or_si256(r, _mm256_set1_epi16(static_cast<int16_t>(0xFF00)));
  // Within each half: words 0-3 | 8-11 low, 4-7 | 12-15 high.
  const __m256i low = _mm256_unpacklo_epi16(greenBlue, alphaRed);
  const __m256i high = _mm256_unpackhi_epi16(greenBlue, alphaRed);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_permute2x128_si256(low, high, 0x20));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 8), _mm256_permute2x128_si256(low, high, 0x31));
}

}  // namespace

MG_AVX2 void BlurColumns16Avx2(const uint32_t* pixels, ptrdiff_t width, ptrdiff_t height,
                               ptrdiff_t column, ptrdiff_t y0, ptrdiff_t rows,
                               const BlurDivisors& divisors, uint32_t* out, ptrdiff_t stride) {
  Channels16 sums{_mm256_setzero_si256(), _mm256_setzero_si256(), _mm256_setzero_si256()};
  const auto add = [&](ptrdiff_t row) MG_AVX2 {
    const Channels16 c = LoadChannels16(pixels + row * width + column);
    sums.r = _mm256_add_epi16(sums.r, c.r);
    sums.g = _mm256_add_epi16(sums.g, c.g);
    sums.b = _mm256_add_epi16(sums.b, c.b);
  };
  const auto subtract = [&](ptrdiff_t row) MG_AVX2 {
    const Channels16 c = LoadChannels16(pixels + row * width + column);
    sums.r = _mm256_sub_epi16(sums.r, c.r);
    sums.g = _mm256_sub_epi16(sums.g, c.g);
    sums.b = _mm256_sub_epi16(sums.b, c.b);
  };
  for (ptrdiff_t row = y0 - kReach; row <= y0 + kReach; ++row) {
    if (row >= 0 && row < height) add(row);
  }
  for (ptrdiff_t k = 0; k < rows; ++k) {
    const ptrdiff_t y = y0 + k;
    const ptrdiff_t first = y - kReach < 0 ? 0 : y - kReach;
    const ptrdiff_t end = y + kReach + 1 > height ? height : y + kReach + 1;
    StoreAverages16(sums, static_cast<uint32_t>(end - first), divisors, out + k * stride);
    if (y + kReach + 1 < height) add(y + kReach + 1);
    if (y - kReach >= 0) subtract(y - kReach);
  }
}

#endif  // MG_DRAW_AVX2
