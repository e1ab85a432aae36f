// The cubic and sinc kinds four frames at a time in the compiler's vector
// types (GCC and Clang): what ARM, the browser and any target without a
// hand-written kernel run.
#pragma once
#include <cstdint>

#include "music/mix/mix_kernels.h"

namespace mgm {

#if defined(MG_MIX_PORTABLE)
// InterpolateRun of the 4- or 8-tap kind for `frames` (a multiple of 4).
void InterpolateFoursPortable(uint8_t taps, const int16_t* data, uint64_t position, uint64_t delta,
                              uint32_t frames, int16_t* y);
#endif

}  // namespace mgm
