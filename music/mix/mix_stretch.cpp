#include "music/mix/mix_stretch.h"

#include <cstdint>
#include <cstring>

#include "music/mix/mix_stretch_avx2.h"
#include "music/mix/mix_stretch_portable.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace mgm {
namespace {

// Adds one contribution, holding the sum at the 32-bit limits instead of
// letting it wrap (many loud voices in phase).
inline int32_t AddSaturated(int32_t sum, int64_t value) {
  int64_t t = int64_t{sum} + value;
  if (t > INT32_MAX) t = INT32_MAX;
  if (t < INT32_MIN) t = INT32_MIN;
  return static_cast<int32_t>(t);
}

// P / 128 with negative values rounded like positive ones.
inline int64_t ScaleVolume(int64_t p) { return ((p >> 6) + (p < 0 ? 1 : 0)) >> 1; }

// Volumes whose magnitude stays within this keep every lane product below
// 2^31: |s| < 6.3 x 2^20, so |s >> 15| <= 192 and 192 x 16384 x 256 < 2^31.
constexpr int32_t kLaneVolumeLimit = 16384;

// A volume going from `from` by `step` for `frames` frames moves in a
// straight line: its ends decide its range.
[[maybe_unused]] inline bool FitsLanes(int32_t from, int32_t step, uint32_t frames) {
  const int64_t to = int64_t{from} + int64_t{step} * (frames > 0 ? frames - 1 : 0);
  return from >= -kLaneVolumeLimit && from <= kLaneVolumeLimit && to >= -kLaneVolumeLimit &&
         to <= kLaneVolumeLimit;
}
[[maybe_unused]] inline bool StaysNonNegative(int32_t from, int32_t step, uint32_t frames) {
  return from >= 0 && int64_t{from} + int64_t{step} * (frames > 0 ? frames - 1 : 0) >= 0;
}

#if defined(__SSE2__)

// s for four frames: `pairs` holds s0 (low half) and s1 (high half) of each,
// `fractions` the positions' fractions. The pairs' multiply-adds give
// d = s1 - s0 (weights -1, 1) and 64 s0 (64, 0). The product d x (f >> 1),
// up to 48 bits, comes from unsigned 32 x 32 products two lanes at a time
// of d's 32 bits (d + 2^32 where d < 0) and f >> 1: their bits 25 ... 56
// are the shifted product's low word, plus (f >> 1) << 7 where d < 0,
// which is taken off again (the shifted product fits in 32 bits, so low
// words suffice). The odd lanes' products come out beside the even ones'
// (frames 0, 2, 1, 3) and are put back in order.
inline __m128i Interpolate(__m128i pairs, __m128i fractions) {
  const __m128i d = _mm_madd_epi16(pairs, _mm_set1_epi32(0x1FFFF));
  const __m128i f = _mm_srli_epi32(fractions, 1);
  const __m128i even = _mm_srli_epi64(_mm_mul_epu32(d, f), 25);
  const __m128i odd =
      _mm_srli_epi64(_mm_mul_epu32(_mm_shuffle_epi32(d, 0xF5), _mm_shuffle_epi32(f, 0xF5)), 25);
  const __m128i apart = _mm_castps_si128(
      _mm_shuffle_ps(_mm_castsi128_ps(even), _mm_castsi128_ps(odd), _MM_SHUFFLE(2, 0, 2, 0)));
  const __m128i wrapped = _mm_shuffle_epi32(apart, _MM_SHUFFLE(3, 1, 2, 0));
  const __m128i w = _mm_sub_epi32(wrapped, _mm_and_si128(_mm_slli_epi32(f, 7), _mm_srai_epi32(d, 31)));
  return _mm_add_epi32(_mm_madd_epi16(pairs, _mm_set1_epi32(64)), w);
}

// ScaleVolume(s x v) for four lanes, |v| <= kLaneVolumeLimit: with
// s = sh x 2^15 + sl (0 <= sl < 2^15), P = sh v 2^15 + sl v, and
// ((P >> 6) + (P < 0)) >> 1 = sh v 2^8 + (((sl v) >> 6) + (P < 0)) >> 1.
// `split` holds sl in the low and sh in the high half of each lane;
// `negative` is 1 where s and v differ in sign (where P is 0, sl x v is 0
// too and that 1 is shifted out again, so the case needs no test).
inline __m128i ScaleVolumes(__m128i split, __m128i v, __m128i negative) {
  const __m128i mask16 = _mm_set1_epi32(0xFFFF);
  const __m128i low = _mm_madd_epi16(split, _mm_and_si128(v, mask16));  // sl x v
  const __m128i high = _mm_madd_epi16(split, _mm_slli_epi32(v, 16));    // sh x v
  const __m128i rounded = _mm_srai_epi32(_mm_add_epi32(_mm_srai_epi32(low, 6), negative), 1);
  return _mm_add_epi32(_mm_slli_epi32(high, 8), rounded);
}

// a + b held at the 32-bit limits, four lanes. A sum wraps only when both
// are large and alike in sign (loud voices in phase): the plain sum stands
// unless one did, tested once for the four. kPlain: none can.
template <bool kPlain>
inline void AddSaturated4(__m128i* o, __m128i b) {
  const __m128i a = _mm_loadu_si128(o);
  const __m128i sum = _mm_add_epi32(a, b);
  if constexpr (kPlain) {
    _mm_storeu_si128(o, sum);
    return;
  }
  const __m128i overflow = _mm_and_si128(_mm_xor_si128(sum, a), _mm_xor_si128(sum, b));
  if (_mm_movemask_ps(_mm_castsi128_ps(overflow)) == 0) {
    _mm_storeu_si128(o, sum);
    return;
  }
  const __m128i wrapped = _mm_srai_epi32(overflow, 31);
  const __m128i limit = _mm_xor_si128(_mm_srai_epi32(a, 31), _mm_set1_epi32(INT32_MAX));
  _mm_storeu_si128(o, _mm_or_si128(_mm_and_si128(wrapped, limit), _mm_andnot_si128(wrapped, sum)));
}

inline uint32_t PairAt(const int16_t* data, uint64_t p) {
  uint32_t pair;
  std::memcpy(&pair, data + static_cast<uint32_t>(p >> 32), sizeof pair);
  return pair;
}

// Four frames at a time; `frames` a multiple of 4. kRamp: the volumes move;
// kNonNegative: both stay at 0 or above; kPlain: no sum can wrap.
template <bool kRamp, bool kNonNegative, bool kPlain>
void MixFours(MixStretch& st, int32_t* out, uint32_t frames) {
  uint64_t p = st.position;
  const uint64_t delta = st.delta;
  const int16_t* data = st.data;
  __m128i left = _mm_set1_epi32(st.left);
  __m128i right = _mm_set1_epi32(st.right);
  __m128i leftStep4 = _mm_setzero_si128(), rightStep4 = _mm_setzero_si128();
  if constexpr (kRamp) {
    const int32_t sl = st.stepLeft, sr = st.stepRight;
    left = _mm_setr_epi32(st.left, st.left + sl, st.left + 2 * sl, st.left + 3 * sl);
    right = _mm_setr_epi32(st.right, st.right + sr, st.right + 2 * sr, st.right + 3 * sr);
    leftStep4 = _mm_set1_epi32(4 * sl);
    rightStep4 = _mm_set1_epi32(4 * sr);
  }
  // The fractions are the positions' low words: they move by the delta's
  // low word, carries dropped, as the 64-bit sums do.
  const uint32_t d = static_cast<uint32_t>(delta);
  __m128i fractions = _mm_setr_epi32(static_cast<int32_t>(p), static_cast<int32_t>(p + d),
                                     static_cast<int32_t>(p + 2 * d),
                                     static_cast<int32_t>(p + 3 * d));
  const __m128i fractionStep4 = _mm_set1_epi32(static_cast<int32_t>(4 * d));
  for (uint32_t i = 0; i < frames; i += 4) {
    const uint64_t p1 = p + delta, p2 = p1 + delta, p3 = p2 + delta;
    const __m128i pairs = _mm_setr_epi32(static_cast<int32_t>(PairAt(data, p)),
                                         static_cast<int32_t>(PairAt(data, p1)),
                                         static_cast<int32_t>(PairAt(data, p2)),
                                         static_cast<int32_t>(PairAt(data, p3)));
    p = p3 + delta;
    const __m128i s = Interpolate(pairs, fractions);
    fractions = _mm_add_epi32(fractions, fractionStep4);
    const __m128i split = _mm_or_si128(_mm_slli_epi32(_mm_srai_epi32(s, 15), 16),
                                       _mm_and_si128(s, _mm_set1_epi32(0x7FFF)));
    __m128i l, r;
    if constexpr (kNonNegative) {
      const __m128i negative = _mm_srli_epi32(s, 31);
      l = ScaleVolumes(split, left, negative);
      r = ScaleVolumes(split, right, negative);
    } else {
      l = ScaleVolumes(split, left, _mm_srli_epi32(_mm_xor_si128(s, left), 31));
      r = ScaleVolumes(split, right, _mm_srli_epi32(_mm_xor_si128(s, right), 31));
    }
    __m128i* o = reinterpret_cast<__m128i*>(out + 2 * i);
    AddSaturated4<kPlain>(o, _mm_unpacklo_epi32(l, r));
    AddSaturated4<kPlain>(o + 1, _mm_unpackhi_epi32(l, r));
    if constexpr (kRamp) {
      left = _mm_add_epi32(left, leftStep4);
      right = _mm_add_epi32(right, rightStep4);
    }
  }
  st.position = p;
  if constexpr (kRamp) {
    st.left = static_cast<int32_t>(st.left + int64_t{frames} * st.stepLeft);
    st.right = static_cast<int32_t>(st.right + int64_t{frames} * st.stepRight);
  }
}

// Steady volumes that are both whole multiples of 128, k x 128: then
// ScaleVolume(s x 128 k) = s k exactly (P >> 6 = 2 s k, and the 1 added for
// P < 0 is shifted out again). With `split` = s & 0x7F low and s >> 7 high
// (|s| <= 2^21, so |s >> 7| <= 2^14) and a volume lane of k low and 128 k
// high (|128 k| <= 16384), one multiply-add gives s k for each lane: each
// frame's s twice, beside its left and right volume.
template <bool kPlain>
void MixFoursWhole(MixStretch& st, int32_t* out, uint32_t frames) {
  uint64_t p = st.position;
  const uint64_t delta = st.delta;
  const int16_t* data = st.data;
  const int32_t kl = st.left / 128, kr = st.right / 128;
  const auto lane = [](int32_t k) { return static_cast<int32_t>((static_cast<uint32_t>(k) << 23) | (static_cast<uint32_t>(k) & 0xFFFF)); };
  const __m128i volumes = _mm_setr_epi32(lane(kl), lane(kr), lane(kl), lane(kr));
  const uint32_t d = static_cast<uint32_t>(delta);
  __m128i fractions = _mm_setr_epi32(static_cast<int32_t>(p), static_cast<int32_t>(p + d),
                                     static_cast<int32_t>(p + 2 * d),
                                     static_cast<int32_t>(p + 3 * d));
  const __m128i fractionStep4 = _mm_set1_epi32(static_cast<int32_t>(4 * d));
  const __m128i low7 = _mm_set1_epi32(0x7F);
  for (uint32_t i = 0; i < frames; i += 4) {
    const uint64_t p1 = p + delta, p2 = p1 + delta, p3 = p2 + delta;
    const __m128i pairs = _mm_setr_epi32(static_cast<int32_t>(PairAt(data, p)),
                                         static_cast<int32_t>(PairAt(data, p1)),
                                         static_cast<int32_t>(PairAt(data, p2)),
                                         static_cast<int32_t>(PairAt(data, p3)));
    p = p3 + delta;
    const __m128i s = Interpolate(pairs, fractions);
    fractions = _mm_add_epi32(fractions, fractionStep4);
    const __m128i split = _mm_or_si128(_mm_slli_epi32(_mm_srai_epi32(s, 7), 16), _mm_and_si128(s, low7));
    __m128i* o = reinterpret_cast<__m128i*>(out + 2 * i);
    AddSaturated4<kPlain>(o, _mm_madd_epi16(_mm_unpacklo_epi32(split, split), volumes));
    AddSaturated4<kPlain>(o + 1, _mm_madd_epi16(_mm_unpackhi_epi32(split, split), volumes));
  }
  st.position = p;
}

using MixFoursKernel = void (*)(MixStretch&, int32_t*, uint32_t);

// The kernel for a stretch's case.
MixFoursKernel MixFoursFor(const MixStretch& st, bool ramp, bool nonNegative, bool plain) {
  if (!ramp && st.left % 128 == 0 && st.right % 128 == 0) {
    return plain ? MixFoursWhole<true> : MixFoursWhole<false>;
  }
#if defined(MG_MIX_FEWER_KERNELS)
  // Size before speed: the general kernels give the same sums for volumes
  // that stay non-negative.
  (void)nonNegative;
  static constexpr MixFoursKernel kGeneral[4] = {
      MixFours<false, false, false>, MixFours<false, false, true>,
      MixFours<true, false, false>, MixFours<true, false, true>};
  return kGeneral[(ramp ? 2 : 0) + (plain ? 1 : 0)];
#endif
  static constexpr MixFoursKernel kKernels[8] = {
      MixFours<false, false, false>, MixFours<false, false, true>, MixFours<false, true, false>,
      MixFours<false, true, true>,   MixFours<true, false, false>, MixFours<true, false, true>,
      MixFours<true, true, false>,   MixFours<true, true, true>,
  };
  return kKernels[(ramp ? 4 : 0) + (nonNegative ? 2 : 0) + (plain ? 1 : 0)];
}

#endif  // __SSE2__

}  // namespace

void MixStretchStepByStep(MixStretch& st, int32_t* out, uint32_t frames) {
  uint64_t p = st.position;
  const uint64_t delta = st.delta;
  const int16_t* data = st.data;
  int32_t left = st.left, right = st.right;
  const int32_t stepLeft = st.stepLeft, stepRight = st.stepRight;
  for (uint32_t i = 0; i < frames; ++i) {
    uint32_t index = static_cast<uint32_t>(p >> 32);
    int64_t s0 = data[index];
    int64_t s1 = data[index + 1];
    int64_t fraction = static_cast<uint32_t>(p) >> 1;
    int64_t s = 64 * s0 + (((s1 - s0) * fraction) >> 25);
    out[0] = AddSaturated(out[0], ScaleVolume(s * left));
    out[1] = AddSaturated(out[1], ScaleVolume(s * right));
    right += stepRight;
    left += stepLeft;
    p += delta;
    out += 2;
  }
  st.left = left;
  st.right = right;
  st.position = p;
}

void MixStretchFast(MixStretch& st, int32_t* out, uint32_t frames,
                    [[maybe_unused]] bool cannotWrap, [[maybe_unused]] MixKernels kernels) {
  const bool ramp = st.stepLeft != 0 || st.stepRight != 0;
  if (!ramp && st.left == 0 && st.right == 0) {
    // Every contribution is 0: only the position moves.
    st.position += st.delta * frames;
    return;
  }
#if defined(MG_MIX_AVX2)
  const uint32_t eights = frames & ~7u;
  if (kernels == MixKernels::kAvx2 && eights > 0 &&
      FitsLanes(st.left, st.stepLeft, eights) && FitsLanes(st.right, st.stepRight, eights)) {
    const bool nonNegative = StaysNonNegative(st.left, st.stepLeft, eights) &&
                             StaysNonNegative(st.right, st.stepRight, eights);
    MixEightsAvx2(st, out, eights, ramp, nonNegative, cannotWrap);
    out += 2 * eights;
    frames -= eights;
  }
#endif
#if defined(MG_MIX_PORTABLE)
  if (kernels == MixKernels::kPortable) {
    const uint32_t fours = frames & ~3u;
    if (fours > 0 && FitsLanes(st.left, st.stepLeft, fours) &&
        FitsLanes(st.right, st.stepRight, fours)) {
      MixFoursPortable(st, out, fours, ramp, cannotWrap);
      out += 2 * fours;
      frames -= fours;
    }
    MixStretchStepByStep(st, out, frames);
    return;
  }
#endif
#if defined(__SSE2__)
  const uint32_t fours = frames & ~3u;
  if (kernels != MixKernels::kScalar && fours > 0 && FitsLanes(st.left, st.stepLeft, fours) &&
      FitsLanes(st.right, st.stepRight, fours)) {
    const bool nonNegative = StaysNonNegative(st.left, st.stepLeft, fours) &&
                             StaysNonNegative(st.right, st.stepRight, fours);
    MixFoursFor(st, ramp, nonNegative, cannotWrap)(st, out, fours);
    out += 2 * fours;
    frames -= fours;
  }
#endif
  MixStretchStepByStep(st, out, frames);
}

uint32_t MagnitudeBound(const int32_t* mix, uint32_t count, [[maybe_unused]] MixKernels kernels) {
  uint32_t held = 0;
  uint32_t i = 0;
#if defined(MG_MIX_PORTABLE)
  if (kernels == MixKernels::kPortable) {
    i = count & ~3u;
    held = MagnitudeBoundPortable(mix, i);
  }
#endif
#if defined(MG_MIX_AVX2)
  if (kernels == MixKernels::kAvx2 && count >= 16) {
    i = count & ~15u;
    held = MagnitudeBoundAvx2(mix, i);
  }
#endif
#if defined(__SSE2__)
  __m128i any = _mm_setzero_si128();
  for (; HandWrittenMixKernels(kernels) && i + 4 <= count; i += 4) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mix + i));
    const __m128i sign = _mm_srai_epi32(x, 31);
    any = _mm_or_si128(any, _mm_sub_epi32(_mm_xor_si128(x, sign), sign));
  }
  alignas(16) uint32_t lanes[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes), any);
  held |= lanes[0] | lanes[1] | lanes[2] | lanes[3];
#endif
  for (; i < count; ++i) {
    held |= mix[i] < 0 ? 0u - static_cast<uint32_t>(mix[i]) : static_cast<uint32_t>(mix[i]);
  }
  return held;
}

uint32_t NearLargestMagnitude(const int32_t* mix, uint32_t count, [[maybe_unused]] MixKernels kernels) {
  uint32_t largest = 0;
  uint32_t i = 0;
#if defined(MG_MIX_AVX2)
  if (kernels == MixKernels::kAvx2 && count >= 8) {
    i = count & ~7u;
    largest = LargestMagnitudeAvx2(mix, i);
  }
#endif
#if defined(__SSE2__)
  if (HandWrittenMixKernels(kernels) && i + 8 <= count) {
    // h = x >> 16 for eight values at a time, packed to 16-bit lanes
    // (exactly: -32768 <= h <= 32767), with SSE2's 16-bit maximum and
    // minimum: x <= 65536 (h + 1) - 1, and -x <= -65536 h.
    __m128i high = _mm_set1_epi16(INT16_MIN), low = _mm_set1_epi16(INT16_MAX);
    for (; i + 8 <= count; i += 8) {
      const __m128i x0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mix + i));
      const __m128i x1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mix + i + 4));
      const __m128i h = _mm_packs_epi32(_mm_srai_epi32(x0, 16), _mm_srai_epi32(x1, 16));
      high = _mm_max_epi16(high, h);
      low = _mm_min_epi16(low, h);
    }
    alignas(16) int16_t highs[8], lows[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(highs), high);
    _mm_store_si128(reinterpret_cast<__m128i*>(lows), low);
    int32_t most = INT16_MIN, least = INT16_MAX;
    for (int k = 0; k < 8; ++k) {
      most = highs[k] > most ? highs[k] : most;
      least = lows[k] < least ? lows[k] : least;
    }
    const int64_t above = (int64_t{most} + 1) * 65536 - 1, below = -int64_t{least} * 65536;
    int64_t bound = above > below ? above : below;
    if (bound < 0) bound = 0;
    largest = static_cast<uint32_t>(bound);
  }
#endif
  for (; i < count; ++i) {
    const uint32_t m = mix[i] < 0 ? 0u - static_cast<uint32_t>(mix[i]) : static_cast<uint32_t>(mix[i]);
    largest = m > largest ? m : largest;
  }
  return largest;
}

}  // namespace mgm
