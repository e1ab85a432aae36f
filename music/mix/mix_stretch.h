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
// saturating adds may be plain ones. kWidest: eight frames at a time with
// AVX2 where the processor has it.
void MixStretchFast(MixStretch& s, int32_t* out, uint32_t frames, bool cannotWrap,
                    MixKernels kernels = MixKernels::kWidest);

// An upper bound of the magnitude of any one contribution of a voice with
// these volumes (1/128 units), ramp under way and targets (0 ... 127):
// |s| <= 64 x 32768; a ramp runs in a straight line to its end, and one set
// up towards the targets ends within 127 of them.
struct VolumeCourse {
  int32_t left, right;
  int32_t stepLeft, stepRight;
  uint32_t rampFrames;
  int32_t targetLeft, targetRight;
};
int64_t ContributionBound(const VolumeCourse& c);

// The OR of the magnitudes of `count` mix values: at least the largest.
uint32_t MagnitudeBound(const int32_t* mix, uint32_t count,
                        MixKernels kernels = MixKernels::kWidest);

}  // namespace mgm
