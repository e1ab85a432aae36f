// Interpolation beside the mixer's linear one (nearest, 4-point cubic,
// 8-tap windowed sinc) and the render controls the mixer follows when a
// song sets them: the kind and each channel's volume. Reached only through
// Song::mixControls, which the decoding interface sets, so a program that
// never sets them links none of it.
//
// A stretch of a voice is resampled into 16-bit values at the output rate
// (the interpolated value rounded and held in the 16-bit range), which the
// mixer's kernels then mix at step 1 with the voice's volumes and ramps:
// the volume arithmetic is the linear kind's, on every kernel. The
// weights are integer tables (1/16384 units, 1025 phases), so every kernel
// computes the same values.
#pragma once
#include <cstdint>

#include "music/mix/mix_kernels.h"
#include "music/mix/mix_stretch.h"

namespace mgm {

struct Song;
struct Sample;
struct VoiceFilter;

// The kinds, by the taps they read (as openmpt123's --filter names them).
constexpr uint8_t kNearestTaps = 1, kLinearTaps = 2, kCubicTaps = 4, kSincTaps = 8;
constexpr uint32_t kControlledChannels = 64;

struct MixControls {
  // MixVoices and AdvanceVoices under these controls (set by
  // BindMixControls; the mixer calls them through Song::mixControls).
  // `cleared`: the mix holds zeros (MixVoicesIntoCleared).
  void (*mix)(Song& song, int32_t* mix, uint32_t frames, bool cleared);
  void (*advance)(Song& song, int32_t* scratch, uint32_t frames, bool cleared);
  uint8_t taps;  // kNearestTaps ... kSincTaps
  // Each channel's volume, 0 ... 64 (64: as the song plays it): the
  // targets of its voices are scaled by volume / 64 before the mixer
  // ramps towards them.
  uint8_t channelVolume[kControlledChannels];
};

// Fills in the record's calls (mixer.cpp): every channel at 64, linear.
// MixVoicesStepByStep follows the record too, with the scalar steps.
void BindMixControls(MixControls& controls);

// Frames the resampler fills at a time.
constexpr uint32_t kResampleChunk = 256;

// Taps read before and after the sample point at or below a position.
constexpr uint32_t TapsBefore(uint8_t taps) { return taps == kSincTaps ? 3 : taps == kCubicTaps ? 1 : 0; }
constexpr uint32_t TapsAfter(uint8_t taps) { return taps == kSincTaps ? 4 : taps == kCubicTaps ? 2 : 1; }

// The weights of a phase (0 ... 1024) of the 4- and 8-tap kinds: `taps`
// values in 1/16384, summing to 16384, from the first tap on.
const int16_t* InterpolationWeights(uint8_t taps, uint32_t phase);

// The phase of a position's fraction: the nearest of 1025 from 0 to 1.
inline uint32_t PhaseOf(uint32_t fraction) { return ((fraction >> 21) + 1) >> 1; }

// One value from the taps around `at` (data[index]) at `fraction`, as
// every kernel computes it: nearest takes at[0] or at[1]; the others
// round the weighted sum and hold it in the 16-bit range.
int16_t InterpolateAt(uint8_t taps, const int16_t* at, uint32_t fraction);

// `frames` values of `data` from 32.32 `position` moving by `delta`, every
// tap inside `data` (the caller knows), into `y`.
void InterpolateRun(uint8_t taps, const int16_t* data, uint64_t position, uint64_t delta,
                    uint32_t frames, int16_t* y, MixKernels kernels);

// A stretch of a voice on `sample` (no loop boundary or ramp end inside
// it), resampled with `taps` and mixed: the voice's taps past a loop end
// wrap to the loop start (ping-pong: mirrored), and inside a loop the taps
// before its start come from its end; before the sample's start and past
// its end (or a loop end it stops at) they are silent. `reference`: the
// scalar steps throughout. A voice's `filter` (or null) takes the values
// before its volumes; with it, a null `out` only moves the voice and the
// filter's history on (seeking).
void MixResampledStretch(MixStretch& st, const Sample& sample, uint8_t taps, int32_t* out,
                         uint32_t frames, bool cannotWrap, MixKernels kernels, bool reference,
                         VoiceFilter* filter);

}  // namespace mgm
