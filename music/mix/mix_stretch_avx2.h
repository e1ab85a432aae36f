// Eight frames at a time with AVX2, for x86-64 processors that have it:
// the same lane arithmetic as the SSE2 kernel, twice as wide, with signed
// 32 x 32 products and left and right side by side in one set of lanes.
#pragma once
#include <cstdint>

#include "music/mix/mix_kernels.h"
#include "music/mix/mix_stretch.h"

namespace mgm {

#if defined(MG_MIX_AVX2)

// Mixes the first `frames` (a multiple of 8) frames of the stretch, every
// volume within +-16384 over them and every sample index below 2^31.
// kNonNegative: both volumes stay at 0 or above; kPlain: no sum can wrap.
void MixEightsAvx2(MixStretch& s, int32_t* out, uint32_t frames, bool ramp, bool nonNegative,
                   bool plain);

// The last 1 ... 7 frames of a stretch, with the same lane arithmetic as
// eight (the general volumes' path, saturating adds): only the frames'
// own reads, and only their sums loaded and stored (masked), so nothing
// past the stretch is touched. Every volume within +-16384 over them.
void MixTailAvx2(MixStretch& s, int32_t* out, uint32_t frames);

// The OR of the magnitudes of the first `count` (a multiple of 16) values.
uint32_t MagnitudeBoundAvx2(const int32_t* mix, uint32_t count);
// The largest magnitude of the first `count` (a multiple of 8) values.
uint32_t LargestMagnitudeAvx2(const int32_t* mix, uint32_t count);
#endif

}  // namespace mgm
