// The cubic and sinc kinds eight frames at a time with AVX2, for x86-64
// processors that have it: the SSE2 kernels' sums, twice as wide.
#pragma once
#include <cstdint>

#include "music/mix/mix_kernels.h"

namespace mgm {

#if defined(MG_MIX_AVX2)
// InterpolateRun of the 4- or 8-tap kind for `frames` (a multiple of 8).
void InterpolateEightsAvx2(uint8_t taps, const int16_t* data, uint64_t position, uint64_t delta,
                           uint32_t frames, int16_t* y);
#endif

}  // namespace mgm
