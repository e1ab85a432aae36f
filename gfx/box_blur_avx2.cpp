/*
 * Computes the two passes of a 21-tap box blur on sixteen 16-bit lanes per channel: down a strip
 * of sixteen columns, and along one row. Both split pixel words into R, G and B lanes, keep a
 * running sum of each, and turn the sums into opaque words through the caller's reciprocal table.
 * They read the surface and write to a separate buffer, which box_blur.cpp copies back between the
 * passes. The caller checks for AVX2 with WideDrawing() before calling in, and keeps the row's
 * taps on the surface.
 */
#include "gfx/box_blur_avx2.h"

#if defined(MG_DRAW_AVX2)
#include <immintrin.h>

// Enables AVX2 per function, so the rest of the program can be built for processors without it.
// The lambdas carry it too, being functions of their own.
#define MG_AVX2 __attribute__((target("avx2")))

namespace {

// Must equal kReach in box_blur.cpp: BlurDivisors has entries up to 2 * 10 + 1 = 21 taps.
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
    // The pack leaves the words as 0-3, 8-11, 4-7, 12-15; 0xD8 swaps the middle quarters.
    return _mm256_permute4x64_epi64(packed, 0xD8);
  };
  return Channels16{channel(16), channel(8), channel(0)};
}

MG_AVX2 inline __m256i DivideSums16(__m256i sums, uint32_t taps, const BlurDivisors& d) {
  if (taps <= 1) return sums;
  // The high multiply is the shift by 16. For 21 taps the table gives multiplier 3121 and shift 0:
  // a sum of 5355 yields 16712955 >> 16 = 255, and 5354 yields 254.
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

// Each 16-bit lane plus all lanes before it, across both halves.
MG_AVX2 inline __m256i RunningTotal16(__m256i v) {
  // The byte shifts stay within each 128-bit half, so these three steps total the halves
  // separately. Negative differences wrap modulo 2^16 and come out right once the previous sum is
  // added.
  v = _mm256_add_epi16(v, _mm256_slli_si256(v, 2));
  v = _mm256_add_epi16(v, _mm256_slli_si256(v, 4));
  v = _mm256_add_epi16(v, _mm256_slli_si256(v, 8));
  // The low half's total (its lane 7) carried into every lane of the high.
  __m256i last = _mm256_shufflehi_epi16(v, 0xFF);
  last = _mm256_unpackhi_epi64(last, last);
  // Selector 0x08 zeroes the low half and puts the low half's total in the high one.
  return _mm256_add_epi16(v, _mm256_permute2x128_si256(last, last, 0x08));
}

// Lane 15 in every lane.
MG_AVX2 inline __m256i LastLane16(__m256i v) {
  __m256i last = _mm256_shufflehi_epi16(v, 0xFF);
  last = _mm256_unpackhi_epi64(last, last);
  return _mm256_permute2x128_si256(last, last, 0x11);
}

}  // namespace

// The output must not overlap pixels: words up to 11 behind the current one are still to be
// subtracted with their unblurred values.
MG_AVX2 void BlurRowAllTaps16Avx2(const uint32_t* pixels, ptrdiff_t start, ptrdiff_t cols,
                                  const BlurDivisors& divisors, uint32_t* to) {
  constexpr uint32_t kTaps = 2 * kReach + 1;
  uint32_t r = 0, g = 0, b = 0;  // the window of start - 1
  // With start = 11 this sums words 0 to 20; the first step then adds word 21 and drops word 0,
  // giving the window around word 11.
  for (ptrdiff_t i = start - kReach - 1; i < start + kReach; ++i) {
    r += (pixels[i] >> 16) & 0xFFu;
    g += (pixels[i] >> 8) & 0xFFu;
    b += pixels[i] & 0xFFu;
  }
  Channels16 sums{_mm256_set1_epi16(static_cast<int16_t>(r)), _mm256_set1_epi16(static_cast<int16_t>(g)),
                  _mm256_set1_epi16(static_cast<int16_t>(b))};
  ptrdiff_t c = 0;
  for (; c + 16 <= cols; c += 16) {
    const Channels16 in = LoadChannels16(pixels + start + c + kReach);
    const Channels16 gone = LoadChannels16(pixels + start + c - kReach - 1);
    const Channels16 windows{
        _mm256_add_epi16(LastLane16(sums.r), RunningTotal16(_mm256_sub_epi16(in.r, gone.r))),
        _mm256_add_epi16(LastLane16(sums.g), RunningTotal16(_mm256_sub_epi16(in.g, gone.g))),
        _mm256_add_epi16(LastLane16(sums.b), RunningTotal16(_mm256_sub_epi16(in.b, gone.b)))};
    StoreAverages16(windows, kTaps, divisors, to + c);
    sums = windows;
  }
  // The vector loop leaves the scalar sums at the window of start - 1; lane 15 holds the window of
  // c - 1, from which the remaining words must continue.
  if (c > 0) {
    r = static_cast<uint16_t>(_mm256_extract_epi16(sums.r, 15));
    g = static_cast<uint16_t>(_mm256_extract_epi16(sums.g, 15));
    b = static_cast<uint16_t>(_mm256_extract_epi16(sums.b, 15));
  }
  const uint32_t multiplier = divisors.multiplier[kTaps];
  const uint32_t shift = 16u + divisors.shift[kTaps];
  for (; c < cols; ++c) {
    const uint32_t in = pixels[start + c + kReach], gone = pixels[start + c - kReach - 1];
    r = r + ((in >> 16) & 0xFFu) - ((gone >> 16) & 0xFFu);
    g = g + ((in >> 8) & 0xFFu) - ((gone >> 8) & 0xFFu);
    b = b + (in & 0xFFu) - (gone & 0xFFu);
    to[c] = 0xFF000000u | ((r * multiplier) >> shift) << 16 | ((g * multiplier) >> shift) << 8 |
            ((b * multiplier) >> shift);
  }
}

// Needs column + 16 <= width, or the loads run into the next row.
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
    // The divisor must count exactly the rows now in the sums, so the store comes before the
    // window moves. At y = 0 on a tall surface that is rows 0 to 10, 11 taps; row 0 leaves after y
    // = 10 is stored.
    StoreAverages16(sums, static_cast<uint32_t>(end - first), divisors, out + k * stride);
    if (y + kReach + 1 < height) add(y + kReach + 1);
    if (y - kReach >= 0) subtract(y - kReach);
  }
}

#endif  // MG_DRAW_AVX2
