#include "music/mix/mix_conversion.h"

#include <cstdint>

#include "music/mix/mix_conversion_avx2.h"
#include "music/mix/mix_stretch_portable.h"
#include "music/player_state.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace mgm {
namespace {

// One 32-bit mix value as a 16-bit magnitude: rounded, clipped, scaled.
inline uint32_t ConvertMagnitude(int32_t s, uint32_t volume) {
  uint32_t m = s < 0 ? 0u - static_cast<uint32_t>(s) : static_cast<uint32_t>(s);
  uint32_t q = m / 16320;
  if (m % 16320 >= 8160) ++q;
  if (q >= 32768) q = 32767;
  uint64_t v = (uint64_t{q} * volume) >> 15;
  return v > 32767 ? 32767 : static_cast<uint32_t>(v);
}

#if defined(__SSE2__)

// For four values: the sign masks, and y = (|s| + 8160) >> 6, so that
// y / 255 is the rounded quotient |s| / 16320 (16320 = 64 x 255).
inline __m128i Sign(__m128i s) { return _mm_srai_epi32(s, 31); }
inline __m128i Sixtyfourths(__m128i s, __m128i sign) {
  const __m128i magnitude = _mm_sub_epi32(_mm_xor_si128(s, sign), sign);  // |INT32_MIN| = 2^31
  return _mm_srli_epi32(_mm_add_epi32(magnitude, _mm_set1_epi32(8160)), 6);
}

// min(v, 32767) for unsigned 16-bit lanes.
inline __m128i Clip16(__m128i v) { return _mm_sub_epi16(v, _mm_subs_epu16(v, _mm_set1_epi16(32767))); }

// Eight values at a time; `count` a multiple of 8, `volume` at most 0xFFFF.
// kUnity: volume 32768, where (q x volume) >> 15 is q; kLevels: the sums
// too (else they are 0).
template <bool kUnity, bool kLevels>
ConvertedLevels ConvertEights(const int32_t* mix, int16_t* out, uint32_t count, uint32_t volume) {
  const __m128i vol = _mm_set1_epi16(static_cast<int16_t>(volume));
  const __m128i low8 = _mm_set1_epi32(255);
  const __m128i evens = _mm_set1_epi32(1), odds = _mm_set1_epi32(1 << 16);
  __m128i sumLeft = _mm_setzero_si128(), sumRight = _mm_setzero_si128();
  for (uint32_t i = 0; i < count; i += 8) {
    const __m128i s0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mix + i));
    const __m128i s1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mix + i + 4));
    const __m128i sign0 = Sign(s0), sign1 = Sign(s1);
    const __m128i y0 = Sixtyfourths(s0, sign0), y1 = Sixtyfourths(s1, sign1);
    // y / 255 = a + (a + b) / 255 with y = 256 a + b; a + b < 66052,
    // where / 255 is (z x 32897) >> 23 exactly. Below the clip
    // (y < 32768 x 255) a < 32640; above it, a packed to at most 32767
    // still gives a quotient of 32768 or more, which clips to 32767.
    const __m128i a = _mm_packs_epi32(_mm_srli_epi32(y0, 8), _mm_srli_epi32(y1, 8));
    const __m128i b = _mm_packs_epi32(_mm_and_si128(y0, low8), _mm_and_si128(y1, low8));
    const __m128i z = _mm_add_epi16(a, b);
    const __m128i q =
        Clip16(_mm_add_epi16(a, _mm_srli_epi16(_mm_mulhi_epu16(z, _mm_set1_epi16(-32639)), 7)));
    // (q x volume) >> 15 from the product's high and low halves.
    __m128i v = q;
    if constexpr (!kUnity) {
      v = Clip16(_mm_or_si128(_mm_slli_epi16(_mm_mulhi_epu16(q, vol), 1),
                              _mm_srli_epi16(_mm_mullo_epi16(q, vol), 15)));
    }
    const __m128i sign = _mm_packs_epi32(sign0, sign1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_sub_epi16(_mm_xor_si128(v, sign), sign));
    if constexpr (kLevels) {
      sumLeft = _mm_add_epi32(sumLeft, _mm_madd_epi16(v, evens));
      sumRight = _mm_add_epi32(sumRight, _mm_madd_epi16(v, odds));
    }
  }
  if constexpr (!kLevels) return {0, 0};
  alignas(16) uint32_t l[4], r[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(l), sumLeft);
  _mm_store_si128(reinterpret_cast<__m128i*>(r), sumRight);
  return {l[0] + l[1] + l[2] + l[3], r[0] + r[1] + r[2] + r[3]};
}

#endif

}  // namespace

ConvertedLevels ConvertMixStepByStep(const int32_t* mix, int16_t* out, uint32_t count,
                                     uint32_t volume) {
  uint32_t sums[2] = {0, 0};  // even values left, odd right
  for (uint32_t i = 0; i < count; ++i) {
    int32_t s = mix[i];
    uint32_t v = ConvertMagnitude(s, volume);
    sums[i & 1] += v;
    out[i] = static_cast<int16_t>(s >= 0 ? static_cast<int32_t>(v) : -static_cast<int32_t>(v));
  }
  return {sums[0], sums[1]};
}

namespace {

template <bool kLevels>
ConvertedLevels Convert(const int32_t* mix, int16_t* out, uint32_t count, uint32_t volume,
                        [[maybe_unused]] MixKernels kernels) {
#if defined(MG_MIX_AVX2)
  const uint32_t sixteens = count & ~15u;
  if (kernels == MixKernels::kAvx2 && volume <= 0xFFFF && sixteens > 0) {
    const ConvertedLevels wide = ConvertSixteensAvx2(mix, out, sixteens, volume, kLevels);
    const ConvertedLevels rest = Convert<kLevels>(mix + sixteens, out + sixteens, count - sixteens,
                                                  volume, MixKernels::kSse2);
    return {wide.left + rest.left, wide.right + rest.right};
  }
#endif
#if defined(MG_MIX_PORTABLE)
  if (kernels == MixKernels::kPortable && volume <= 0xFFFF) {
    const uint32_t fours = count & ~3u;
    const ConvertedLevels fast = ConvertFoursPortable(mix, out, fours, volume, kLevels);
    ConvertedLevels rest = ConvertMixStepByStep(mix + fours, out + fours, count - fours, volume);
    return {fast.left + rest.left, fast.right + rest.right};
  }
#endif
#if defined(__SSE2__)
  if (HandWrittenMixKernels(kernels) && volume <= 0xFFFF) {
    const uint32_t eights = count & ~7u;
    const ConvertedLevels fast = volume == 32768 ? ConvertEights<true, kLevels>(mix, out, eights, volume)
                                                 : ConvertEights<false, kLevels>(mix, out, eights, volume);
    ConvertedLevels rest = ConvertMixStepByStep(mix + eights, out + eights, count - eights, volume);
    return {fast.left + rest.left, fast.right + rest.right};
  }
#endif
  return ConvertMixStepByStep(mix, out, count, volume);
}

}  // namespace

ConvertedLevels ConvertMixFast(const int32_t* mix, int16_t* out, uint32_t count, uint32_t volume,
                               MixKernels kernels) {
  return Convert<true>(mix, out, count, volume, kernels);
}

void ConvertMixValues(const int32_t* mix, int16_t* out, uint32_t count, uint32_t volume,
                      MixKernels kernels) {
  Convert<false>(mix, out, count, volume, kernels);
}

uint32_t ConvertMixBuffer(Player& player, int16_t* out) {
  const uint32_t volume = player.outputVolume.load(std::memory_order_relaxed);
  const ConvertedLevels sums =
      ConvertMixFast(player.mixBuffer, out, 2 * kBlockFrames, volume, ActiveMixKernels());
  return ((sums.left >> 10) << 16) | (sums.right >> 10);
}

}  // namespace mgm
