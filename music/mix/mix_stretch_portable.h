// Four frames at a time written once with the compiler's vector types
// (GCC and Clang vector extensions), so each target compiles it to its own
// SIMD: NEON on ARM, wasm SIMD in the browser, SSE2 or AVX on x86. The
// same lane arithmetic as the hand-written kernels, in 32-bit lanes only.
#pragma once
#include <cstdint>

#include "music/mix/mix_conversion.h"
#include "music/mix/mix_kernels.h"
#include "music/mix/mix_stretch.h"

namespace mgm {

#if defined(MG_MIX_PORTABLE)

// Mixes the first `frames` (a multiple of 4) frames of the stretch, every
// volume within +-16384 over them. plain: no sum can wrap.
void MixFoursPortable(MixStretch& s, int32_t* out, uint32_t frames, bool ramp, bool plain);

// The OR of the magnitudes of the first `count` (a multiple of 4) values.
uint32_t MagnitudeBoundPortable(const int32_t* mix, uint32_t count);

// ConvertMixStepByStep for the first `count` (a multiple of 4) values,
// volume at most 0xFFFF; without `levels` the sums are 0.
ConvertedLevels ConvertFoursPortable(const int32_t* mix, int16_t* out, uint32_t count,
                                     uint32_t volume, bool levels);
#endif

}  // namespace mgm
