// One stretch of a voice: frames without any event (no loop boundary, no
// end of a volume ramp), resampled into the 32-bit stereo mix.
#pragma once
#include <cstdint>

#include "music/mix/mix_kernels.h"

namespace mgm {

struct MixStretch {
  const int16_t* data;  // the sample's values
  uint64_t position;    // 32.32; moves by `delta` (the step, or minus it) each frame
  uint64_t delta;
  int32_t left, right;          // current volumes, 1/128 units
  int32_t stepLeft, stepRight;  // added to them after every frame
};

// The mixer's steps as they are stated, frame by frame: s0, s1, the
// interpolation, both volume products with their rounding, the saturating
// adds, the volume steps, the position. The reference for the fast kernel.
void MixStretchStepByStep(MixStretch& s, int32_t* out, uint32_t frames);

// The same result, faster: a silent stretch (volumes 0, no ramp) only
// advances; otherwise four frames at a time with SSE2 where the 32-bit
// lanes hold every intermediate value exactly, and frame by frame elsewhere.
// `cannotWrap`: the caller knows no sum can leave the 32-bit range, so the
// saturating adds may be plain ones. kAvx2: eight frames at a time (the
// kernels must be available); kPortable: four at a time in the compiler's
// vector types; kScalar: the steps after the silent case.
void MixStretchFast(MixStretch& s, int32_t* out, uint32_t frames, bool cannotWrap,
                    MixKernels kernels);

// An upper bound of the magnitude of any one contribution of a voice to
// one channel with this volume (1/128 units), ramp under way and target
// (0 ... 127), its sample's values at most 2^(15 - headroom) in magnitude:
// |s| <= 64 x that (s lies between 64 s0 and 64 s1); a ramp runs in a
// straight line to its end, and one set up towards the target ends within
// 127 of it.
inline int64_t ContributionBound(int32_t volume, int32_t rampStep, uint32_t rampFrames,
                                 int32_t target, uint32_t headroom = 0) {
  const auto magnitude = [](int64_t v) { return v < 0 ? -v : v; };
  int64_t largest = magnitude(volume);
  const int64_t end = magnitude(int64_t{volume} + int64_t{rampStep} * rampFrames);
  const int64_t settled = magnitude(int64_t{target} * 128);
  if (end > largest) largest = end;
  if (settled > largest) largest = settled;
  // 64 x 2^(15 - headroom) x (largest + 127) / 128, exactly.
  return (((largest + 127) << 14) >> headroom) + 1;
}

// The OR of the magnitudes of `count` mix values: at least the largest.
uint32_t MagnitudeBound(const int32_t* mix, uint32_t count, MixKernels kernels);
// At least the largest magnitude of `count` mix values (|INT32_MIN| is
// 2^31) and less than it + 65536: the tighter bound, for a buffer measured
// again. Exact with AVX2 and the steps; with SSE2 (no 32-bit maximum) from
// the values' high halves, sixteen bits at a time.
uint32_t NearLargestMagnitude(const int32_t* mix, uint32_t count, MixKernels kernels);

}  // namespace mgm
