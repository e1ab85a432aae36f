// The mix conversion sixteen values at a time with AVX2: the SSE2 steps,
// twice as wide, with AVX2's magnitudes, sign transfer and 16-bit minimum.
#pragma once
#include <cstdint>

#include "music/mix/mix_conversion.h"
#include "music/mix/mix_kernels.h"

namespace mgm {

#if defined(MG_MIX_AVX2)
// `count` a multiple of 16, `volume` at most 0xFFFF; without `levels`
// the sums are 0.
ConvertedLevels ConvertSixteensAvx2(const int32_t* mix, int16_t* out, uint32_t count,
                                    uint32_t volume, bool levels);
#endif

}  // namespace mgm
