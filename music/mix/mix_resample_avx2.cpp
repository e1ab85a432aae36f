#include "music/mix/mix_resample_avx2.h"

#if defined(MG_MIX_AVX2)
#include <immintrin.h>

#include <cstring>

#include "music/mix/mix_resample.h"

namespace mgm {
namespace {

#define MG_AVX2 __attribute__((target("avx2")))

MG_AVX2 inline __m256i Pair128(const void* low, const void* high) {
  return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(static_cast<const __m128i*>(low))),
                                 _mm_loadu_si128(static_cast<const __m128i*>(high)), 1);
}

inline long long Load64(const void* at) {
  long long x;
  std::memcpy(&x, at, sizeof x);
  return x;
}

// The sums of frames 0 ... 3 in the low half and 4 ... 7 in the high one,
// rounded, held in 16 bits and stored in order.
MG_AVX2 inline void Store8(__m256i sums, int16_t* y) {
  const __m256i r = _mm256_srai_epi32(_mm256_add_epi32(sums, _mm256_set1_epi32(8192)), 14);
  const __m256i packed = _mm256_permute4x64_epi64(_mm256_packs_epi32(r, r), _MM_SHUFFLE(3, 1, 2, 0));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(y), _mm256_castsi256_si128(packed));
}

// Two frames to a register, frame j in the low half beside frame j + 4 in
// the high one, so that three horizontal adds leave the eight sums in order.
MG_AVX2 void SincEights(const int16_t* data, uint64_t p, uint64_t delta, uint32_t frames, int16_t* y) {
  const int16_t* weights = InterpolationWeights(kSincTaps, 0);
  for (uint32_t i = 0; i < frames; i += 8) {
    __m256i m[4];
    for (int j = 0; j < 4; ++j) {
      const uint64_t a = p + j * delta, b = p + (j + 4) * delta;
      const __m256i taps = Pair128(data + static_cast<uint32_t>(a >> 32) - 3, data + static_cast<uint32_t>(b >> 32) - 3);
      const __m256i w = Pair128(weights + 8 * PhaseOf(static_cast<uint32_t>(a)),
                                weights + 8 * PhaseOf(static_cast<uint32_t>(b)));
      m[j] = _mm256_madd_epi16(taps, w);
    }
    p += 8 * delta;
    Store8(_mm256_hadd_epi32(_mm256_hadd_epi32(m[0], m[1]), _mm256_hadd_epi32(m[2], m[3])), y + i);
  }
}

// Four frames to a register: 0, 1 | 4, 5 and 2, 3 | 6, 7; one horizontal
// add leaves the eight sums in order.
MG_AVX2 void CubicEights(const int16_t* data, uint64_t p, uint64_t delta, uint32_t frames, int16_t* y) {
  const int16_t* weights = InterpolationWeights(kCubicTaps, 0);
  for (uint32_t i = 0; i < frames; i += 8) {
    long long taps[8], w[8];
    for (int j = 0; j < 8; ++j) {
      taps[j] = Load64(data + static_cast<uint32_t>(p >> 32) - 1);
      w[j] = Load64(weights + 4 * PhaseOf(static_cast<uint32_t>(p)));
      p += delta;
    }
    const __m256i a = _mm256_madd_epi16(_mm256_setr_epi64x(taps[0], taps[1], taps[4], taps[5]),
                                        _mm256_setr_epi64x(w[0], w[1], w[4], w[5]));
    const __m256i b = _mm256_madd_epi16(_mm256_setr_epi64x(taps[2], taps[3], taps[6], taps[7]),
                                        _mm256_setr_epi64x(w[2], w[3], w[6], w[7]));
    Store8(_mm256_hadd_epi32(a, b), y + i);
  }
}

}  // namespace

void InterpolateEightsAvx2(uint8_t taps, const int16_t* data, uint64_t position, uint64_t delta,
                           uint32_t frames, int16_t* y) {
  (taps == kSincTaps ? SincEights : CubicEights)(data, position, delta, frames, y);
}

}  // namespace mgm

#endif  // MG_MIX_AVX2
