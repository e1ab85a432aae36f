// The 32-bit mix as 16-bit output: each value rounded to the nearest
// multiple of 16320 (the mix's scale), clipped to 32767 in magnitude, times
// the output volume (32768 = unity), clipped again; and the sums of the
// left and right magnitudes, for the level meters.
#pragma once
#include <cstdint>

#include "music/mix/mix_kernels.h"

namespace mgm {

struct ConvertedLevels {
  uint32_t left;   // sum of the left (even) magnitudes
  uint32_t right;  // sum of the right (odd) magnitudes
};

// Value by value as the conversion is stated: the reference.
ConvertedLevels ConvertMixStepByStep(const int32_t* mix, int16_t* out, uint32_t count,
                                     uint32_t volume);
// The same values and sums, eight at a time with SSE2 (sixteen with AVX2,
// four in the portable vector types);
// the kernels must be available; count even.
ConvertedLevels ConvertMixFast(const int32_t* mix, int16_t* out, uint32_t count, uint32_t volume,
                               MixKernels kernels);
// The same values without the sums (the decoding interface's blocks, which
// meter nothing).
void ConvertMixValues(const int32_t* mix, int16_t* out, uint32_t count, uint32_t volume,
                      MixKernels kernels);

}  // namespace mgm
