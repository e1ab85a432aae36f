#include "music/mix/mix_resample_portable.h"

#if defined(MG_MIX_PORTABLE)
#include "music/mix/mix_resample.h"

namespace mgm {
namespace {

using I32x4 = int32_t __attribute__((vector_size(16)));

// One frame to a lane; the taps and weights one at a time across the four.
template <uint8_t kTaps>
void Fours(const int16_t* data, uint64_t p, uint64_t delta, uint32_t frames, int16_t* y) {
  const int16_t* weights = InterpolationWeights(kTaps, 0);
  for (uint32_t i = 0; i < frames; i += 4) {
    const int16_t* at[4];
    const int16_t* w[4];
    for (int j = 0; j < 4; ++j) {
      at[j] = data + static_cast<uint32_t>(p >> 32) - TapsBefore(kTaps);
      w[j] = weights + kTaps * PhaseOf(static_cast<uint32_t>(p));
      p += delta;
    }
    I32x4 sum = {0, 0, 0, 0};
    for (uint32_t k = 0; k < kTaps; ++k) {
      const I32x4 taps = {at[0][k], at[1][k], at[2][k], at[3][k]};
      const I32x4 weight = {w[0][k], w[1][k], w[2][k], w[3][k]};
      sum += taps * weight;
    }
    I32x4 r = (sum + 8192) >> 14;
    r = r > INT16_MAX ? INT16_MAX : r;
    r = r < INT16_MIN ? INT16_MIN : r;
    for (int j = 0; j < 4; ++j) y[i + j] = static_cast<int16_t>(r[j]);
  }
}

}  // namespace

void InterpolateFoursPortable(uint8_t taps, const int16_t* data, uint64_t position, uint64_t delta,
                              uint32_t frames, int16_t* y) {
  (taps == kSincTaps ? Fours<kSincTaps> : Fours<kCubicTaps>)(data, position, delta, frames, y);
}

}  // namespace mgm

#endif  // MG_MIX_PORTABLE
