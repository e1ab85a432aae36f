#include "music/mix/mix_stretch_avx2.h"

#if defined(MG_MIX_AVX2)
#include <immintrin.h>

#include <cstring>

namespace mgm {
namespace {

#define MG_AVX2 __attribute__((target("avx2")))

// ScaleVolume(s x v) for eight lanes, as the SSE2 kernel does it: `split`
// holds sl = s & 0x7FFF low and sh = s >> 15 high, P = sh v 2^15 + sl v.
MG_AVX2 inline __m256i ScaleVolumes8(__m256i split, __m256i v, __m256i negative) {
  const __m256i low = _mm256_madd_epi16(split, _mm256_and_si256(v, _mm256_set1_epi32(0xFFFF)));
  const __m256i high = _mm256_madd_epi16(split, _mm256_slli_epi32(v, 16));
  const __m256i rounded =
      _mm256_srai_epi32(_mm256_add_epi32(_mm256_srai_epi32(low, 6), negative), 1);
  return _mm256_add_epi32(_mm256_slli_epi32(high, 8), rounded);
}

template <bool kPlain>
MG_AVX2 inline void AddSaturated8(int32_t* at, __m256i b) {
  __m256i* o = reinterpret_cast<__m256i*>(at);
  const __m256i a = _mm256_loadu_si256(o);
  const __m256i sum = _mm256_add_epi32(a, b);
  if constexpr (kPlain) {
    _mm256_storeu_si256(o, sum);
    return;
  }
  const __m256i overflow = _mm256_and_si256(_mm256_xor_si256(sum, a), _mm256_xor_si256(sum, b));
  if (_mm256_movemask_ps(_mm256_castsi256_ps(overflow)) == 0) {
    _mm256_storeu_si256(o, sum);
    return;
  }
  const __m256i wrapped = _mm256_srai_epi32(overflow, 31);
  const __m256i limit = _mm256_xor_si256(_mm256_srai_epi32(a, 31), _mm256_set1_epi32(INT32_MAX));
  _mm256_storeu_si256(o, _mm256_blendv_epi8(sum, limit, wrapped));
}

inline int PairAt(const int16_t* data, uint64_t position) {
  int pair;
  std::memcpy(&pair, data + static_cast<uint32_t>(position >> 32), sizeof pair);
  return pair;
}

// The sample pairs (s0 low, s1 high) of eight frames from position `q` on,
// in the lanes' order 0, 1, 4, 5 | 2, 3, 6, 7; `q` moves past them. Each
// read's index is the high word of a running sum, one add a frame: kept in
// that order (the empty asm), the compiler does not hold a multiple of the
// step for every frame.
MG_AVX2 inline __m256i PairsOfEight(const int16_t* data, uint64_t& q, uint64_t delta) {
  uint64_t at = q;
  int pairs[8];
  for (int& pair : pairs) {
    pair = PairAt(data, at);
    at += delta;
    asm("" : "+r"(at));
  }
  q = at;
  return _mm256_setr_epi32(pairs[0], pairs[1], pairs[4], pairs[5], pairs[2], pairs[3], pairs[6],
                           pairs[7]);
}

// kWhole: steady volumes, both multiples of 128. Then P = s x 128 k, so
// P >> 6 = 2 s k exactly and ScaleVolume(P) = (2 s k + (P < 0)) >> 1 = s k:
// one 32-bit product (|s k| <= 2^21 x 128).
template <bool kRamp, bool kNonNegative, bool kPlain, bool kWhole = false>
MG_AVX2 void MixEights(MixStretch& st, int32_t* out, uint32_t frames) {
  const uint64_t p = st.position, delta = st.delta;
  const int16_t* data = st.data;
  uint64_t q = p;
  const uint64_t delta2 = 2 * delta, delta3 = 3 * delta, delta4 = 4 * delta, delta5 = 5 * delta,
                 delta6 = 6 * delta, delta7 = 7 * delta, delta8 = 8 * delta;
  // The 32-bit lanes hold frames 0, 1, 4, 5 | 2, 3, 6, 7, so that each
  // frame's s goes beside its left and right volume without crossing the
  // 128-bit halves. The fractions are the positions' low words: they move
  // by the delta's low word, carries dropped, as the 64-bit sums do.
  const auto low = [](uint64_t x) { return static_cast<int32_t>(static_cast<uint32_t>(x)); };
  __m256i fractions = _mm256_setr_epi32(low(p), low(p + delta), low(p + delta4), low(p + delta5),
                                        low(p + delta2), low(p + delta3), low(p + delta6),
                                        low(p + delta7));
  const __m256i fractionStep = _mm256_set1_epi32(low(delta8));
  // Volumes for frames 0 ... 3 and 4 ... 7, left and right interleaved as
  // the mix holds them.
  const int32_t l = st.left, r = st.right, sl = kRamp ? st.stepLeft : 0, sr = kRamp ? st.stepRight : 0;
  __m256i volumesLow = _mm256_setr_epi32(l, r, l + sl, r + sr, l + 2 * sl, r + 2 * sr, l + 3 * sl,
                                         r + 3 * sr);
  __m256i volumesHigh = _mm256_add_epi32(volumesLow, _mm256_setr_epi32(4 * sl, 4 * sr, 4 * sl, 4 * sr,
                                                                       4 * sl, 4 * sr, 4 * sl, 4 * sr));
  const __m256i volumeStep = _mm256_setr_epi32(8 * sl, 8 * sr, 8 * sl, 8 * sr, 8 * sl, 8 * sr, 8 * sl,
                                               8 * sr);
  const __m256i wholes = _mm256_setr_epi32(l / 128, r / 128, l / 128, r / 128, l / 128, r / 128,
                                           l / 128, r / 128);
  for (int32_t *at = out, *end = out + 2 * frames; at != end; at += 16) {
    // Eight plain loads (quicker than a gather on many processors).
    const __m256i pairs = PairsOfEight(data, q, delta);
    // s = 64 s0 + (((s1 - s0) x (f >> 1)) >> 25): the products are exact
    // in 64 bits and the shifted value fits in 32, so its low word is the
    // arithmetic shift's.
    // The pairs' multiply-adds: s1 - s0 (weights -1, 1) and 64 s0 (64, 0).
    const __m256i d = _mm256_madd_epi16(pairs, _mm256_set1_epi32(0x1FFFF));
    const __m256i f = _mm256_srli_epi32(fractions, 1);
    fractions = _mm256_add_epi32(fractions, fractionStep);
    const __m256i even = _mm256_srli_epi64(_mm256_mul_epi32(d, f), 25);
    const __m256i odd =
        _mm256_slli_epi64(_mm256_mul_epi32(_mm256_srli_epi64(d, 32), _mm256_srli_epi64(f, 32)), 7);
    const __m256i s = _mm256_add_epi32(_mm256_madd_epi16(pairs, _mm256_set1_epi32(64)),
                                       _mm256_blend_epi32(even, odd, 0xAA));
    if constexpr (kWhole) {
      AddSaturated8<kPlain>(at, _mm256_mullo_epi32(_mm256_unpacklo_epi32(s, s), wholes));
      AddSaturated8<kPlain>(at + 8, _mm256_mullo_epi32(_mm256_unpackhi_epi32(s, s), wholes));
      continue;
    }
    const __m256i split = _mm256_or_si256(_mm256_slli_epi32(_mm256_srai_epi32(s, 15), 16),
                                          _mm256_and_si256(s, _mm256_set1_epi32(0x7FFF)));
    // Each frame's s twice, beside its left and right volume; the split's
    // sign is s's.
    const __m256i splitLow = _mm256_unpacklo_epi32(split, split);
    const __m256i splitHigh = _mm256_unpackhi_epi32(split, split);
    __m256i negativeLow, negativeHigh;
    if constexpr (kNonNegative) {
      negativeLow = _mm256_srli_epi32(splitLow, 31);
      negativeHigh = _mm256_srli_epi32(splitHigh, 31);
    } else {
      negativeLow = _mm256_srli_epi32(_mm256_xor_si256(splitLow, volumesLow), 31);
      negativeHigh = _mm256_srli_epi32(_mm256_xor_si256(splitHigh, volumesHigh), 31);
    }
    AddSaturated8<kPlain>(at, ScaleVolumes8(splitLow, volumesLow, negativeLow));
    AddSaturated8<kPlain>(at + 8, ScaleVolumes8(splitHigh, volumesHigh, negativeHigh));
    if constexpr (kRamp) {
      volumesLow = _mm256_add_epi32(volumesLow, volumeStep);
      volumesHigh = _mm256_add_epi32(volumesHigh, volumeStep);
    }
  }
  st.position = p + delta * frames;
  if constexpr (kRamp) {
    st.left = static_cast<int32_t>(st.left + int64_t{frames} * st.stepLeft);
    st.right = static_cast<int32_t>(st.right + int64_t{frames} * st.stepRight);
  }
}

using MixEightsKernel = void (*)(MixStretch&, int32_t*, uint32_t);

}  // namespace

void MixEightsAvx2(MixStretch& st, int32_t* out, uint32_t frames, bool ramp, bool nonNegative,
                   bool plain) {
  static constexpr MixEightsKernel kKernels[8] = {
      MixEights<false, false, false>, MixEights<false, false, true>, MixEights<false, true, false>,
      MixEights<false, true, true>,   MixEights<true, false, false>, MixEights<true, false, true>,
      MixEights<true, true, false>,   MixEights<true, true, true>,
  };
  if (!ramp && st.left % 128 == 0 && st.right % 128 == 0) {
    (plain ? MixEights<false, false, true, true> : MixEights<false, false, false, true>)(st, out,
                                                                                        frames);
    return;
  }
  kKernels[(ramp ? 4 : 0) + (nonNegative ? 2 : 0) + (plain ? 1 : 0)](st, out, frames);
}

MG_AVX2 uint32_t MagnitudeBoundAvx2(const int32_t* mix, uint32_t count) {
  // |INT32_MIN| is 2^31 as an unsigned lane.
  __m256i a = _mm256_setzero_si256(), b = _mm256_setzero_si256();
  for (uint32_t i = 0; i < count; i += 16) {
    a = _mm256_or_si256(a, _mm256_abs_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(mix + i))));
    b = _mm256_or_si256(b, _mm256_abs_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(mix + i + 8))));
  }
  alignas(32) uint32_t lanes[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), _mm256_or_si256(a, b));
  uint32_t held = 0;
  for (uint32_t lane : lanes) held |= lane;
  return held;
}

MG_AVX2 uint32_t LargestMagnitudeAvx2(const int32_t* mix, uint32_t count) {
  // |INT32_MIN| is 2^31 as an unsigned lane.
  __m256i most = _mm256_setzero_si256();
  for (uint32_t i = 0; i < count; i += 8) {
    most = _mm256_max_epu32(most, _mm256_abs_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(mix + i))));
  }
  alignas(32) uint32_t lanes[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), most);
  uint32_t largest = 0;
  for (uint32_t lane : lanes) largest = lane > largest ? lane : largest;
  return largest;
}

}  // namespace mgm

#endif  // MG_MIX_AVX2
