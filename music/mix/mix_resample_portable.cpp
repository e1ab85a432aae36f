/*
 * Interpolates 16-bit samples with 4 or 8 taps, writing four output frames per pass. The tap count
 * is chosen once per call, so the inner loops are compiled for a fixed width. Each frame's 32.32
 * position gives a sample index and a weight row; the four weighted sums are then rounded, clamped
 * and stored together.
 */
#include "music/mix/mix_resample_portable.h"

#if defined(MG_MIX_PORTABLE)
#include <cstring>
#include <type_traits>

#include "music/mix/mix_resample.h"

namespace mgm {
namespace {

using I32x4 = int32_t __attribute__((vector_size(16)));
using I32x8 = int32_t __attribute__((vector_size(32)));
using I16x4 = int16_t __attribute__((vector_size(8)));
using I16x8 = int16_t __attribute__((vector_size(16)));

template <uint8_t kTaps>
using Taps16 = std::conditional_t<kTaps == kSincTaps, I16x8, I16x4>;
template <uint8_t kTaps>
using Taps32 = std::conditional_t<kTaps == kSincTaps, I32x8, I32x4>;

// One frame's weighted sum: its taps and weights as vectors, widened and
// multiplied lane by lane (16 x 16 bits: NEON's and wasm's widening
// multiplies, SSE2's multiply-add), then added across.
template <uint8_t kTaps>
inline int32_t WeightedSum(const int16_t* taps, const int16_t* weights) {
  Taps16<kTaps> t, w;
  // Copied because the taps may start at any sample, not on a vector boundary.
  std::memcpy(&t, taps, sizeof t);
  std::memcpy(&w, weights, sizeof w);
  const Taps32<kTaps> products = __builtin_convertvector(t, Taps32<kTaps>) * __builtin_convertvector(w, Taps32<kTaps>);
  int32_t sum = 0;
  for (uint32_t k = 0; k < kTaps; ++k) sum += products[k];
  return sum;
}

template <uint8_t kTaps>
void Fours(const int16_t* data, uint64_t p, uint64_t delta, uint32_t frames, int16_t* y) {
  const int16_t* weights = InterpolationWeights(kTaps, 0);
  // With 5 frames this would write 8 values, hence the multiple of 4.
  for (uint32_t i = 0; i < frames; i += 4) {
    I32x4 sum;
    for (int j = 0; j < 4; ++j) {
      // The high word is the sample index, the low word picks the phase's row; samples on both
      // sides of the index must be readable.
      sum[j] = WeightedSum<kTaps>(data + static_cast<uint32_t>(p >> 32) - TapsBefore(kTaps),
                                  weights + kTaps * PhaseOf(static_cast<uint32_t>(p)));
      p += delta;
    }
    // Weights sum to 16384, so adding half of that rounds: 8192 gives 1, -8192 gives 0.
    I32x4 r = (sum + 8192) >> 14;
    // Negative weights can overshoot the 16-bit range, and the narrowing below keeps only low
    // bits: 32768 would turn into -32768.
    r = r > INT16_MAX ? INT16_MAX : r;
    r = r < INT16_MIN ? INT16_MIN : r;
    const I16x4 narrow = __builtin_convertvector(r, I16x4);
    std::memcpy(y + i, &narrow, sizeof narrow);
  }
}

}  // namespace

// Any `taps` other than kSincTaps runs the cubic.
void InterpolateFoursPortable(uint8_t taps, const int16_t* data, uint64_t position, uint64_t delta,
                              uint32_t frames, int16_t* y) {
  (taps == kSincTaps ? Fours<kSincTaps> : Fours<kCubicTaps>)(data, position, delta, frames, y);
}

}  // namespace mgm

#endif  // MG_MIX_PORTABLE
