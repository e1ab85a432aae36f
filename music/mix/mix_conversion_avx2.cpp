#include "music/mix/mix_conversion_avx2.h"

#if defined(MG_MIX_AVX2)
#include <immintrin.h>

namespace mgm {
namespace {

#define MG_AVX2 __attribute__((target("avx2")))

// y = (|s| + 8160) >> 6, so that y / 255 is the rounded quotient |s| / 16320
// (|INT32_MIN| is 2^31 as an unsigned lane).
MG_AVX2 inline __m256i Sixtyfourths(__m256i s) {
  return _mm256_srli_epi32(_mm256_add_epi32(_mm256_abs_epi32(s), _mm256_set1_epi32(8160)), 6);
}

// kUnity: volume 32768, where (q x volume) >> 15 is q; kLevels: the sums
// too (else they are 0).
template <bool kUnity, bool kLevels>
MG_AVX2 ConvertedLevels ConvertSixteens(const int32_t* mix, int16_t* out, uint32_t count,
                                        uint32_t volume) {
  const __m256i vol = _mm256_set1_epi16(static_cast<int16_t>(volume));
  const __m256i low8 = _mm256_set1_epi32(255);
  const __m256i clip = _mm256_set1_epi16(32767);
  const __m256i evens = _mm256_set1_epi32(1), odds = _mm256_set1_epi32(1 << 16);
  __m256i sumLeft = _mm256_setzero_si256(), sumRight = _mm256_setzero_si256();
  for (uint32_t i = 0; i < count; i += 16) {
    const __m256i s0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(mix + i));
    const __m256i s1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(mix + i + 8));
    const __m256i y0 = Sixtyfourths(s0), y1 = Sixtyfourths(s1);
    // The packs work within 128-bit halves: the values come out in groups
    // of four in the order 0, 2, 1, 3, put right before the store. Groups
    // of four keep left and right apart for the sums.
    const __m256i a = _mm256_packs_epi32(_mm256_srli_epi32(y0, 8), _mm256_srli_epi32(y1, 8));
    const __m256i b = _mm256_packs_epi32(_mm256_and_si256(y0, low8), _mm256_and_si256(y1, low8));
    const __m256i z = _mm256_add_epi16(a, b);
    const __m256i q = _mm256_min_epu16(
        _mm256_add_epi16(a, _mm256_srli_epi16(_mm256_mulhi_epu16(z, _mm256_set1_epi16(-32639)), 7)), clip);
    __m256i v = q;
    if constexpr (!kUnity) {
      v = _mm256_min_epu16(_mm256_or_si256(_mm256_slli_epi16(_mm256_mulhi_epu16(q, vol), 1),
                                           _mm256_srli_epi16(_mm256_mullo_epi16(q, vol), 15)),
                           clip);
    }
    // The packed mix values keep their signs (a value that is not 0 stays
    // so): v takes them, and is 0 where the value was.
    const __m256i signed16 = _mm256_sign_epi16(v, _mm256_packs_epi32(s0, s1));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                        _mm256_permute4x64_epi64(signed16, 0xD8));
    if constexpr (kLevels) {
      sumLeft = _mm256_add_epi32(sumLeft, _mm256_madd_epi16(v, evens));
      sumRight = _mm256_add_epi32(sumRight, _mm256_madd_epi16(v, odds));
    }
  }
  if constexpr (!kLevels) return {0, 0};
  alignas(32) uint32_t l[8], r[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(l), sumLeft);
  _mm256_store_si256(reinterpret_cast<__m256i*>(r), sumRight);
  ConvertedLevels sums{0, 0};
  for (int k = 0; k < 8; ++k) {
    sums.left += l[k];
    sums.right += r[k];
  }
  return sums;
}

}  // namespace

ConvertedLevels ConvertSixteensAvx2(const int32_t* mix, int16_t* out, uint32_t count,
                                    uint32_t volume, bool levels) {
  if (!levels) {
    return volume == 32768 ? ConvertSixteens<true, false>(mix, out, count, volume)
                           : ConvertSixteens<false, false>(mix, out, count, volume);
  }
  return volume == 32768 ? ConvertSixteens<true, true>(mix, out, count, volume)
                         : ConvertSixteens<false, true>(mix, out, count, volume);
}

}  // namespace mgm

#endif  // MG_MIX_AVX2
