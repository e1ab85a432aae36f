// The resonant low-pass filter a voice may carry (IT's): two poles on the
// interpolated sample before its volumes, in integers, so that every kernel
// and every platform hears the same bytes. Voices without one (a null
// Voice::filter) are mixed as before.
#pragma once
#include <cstdint>

#include "music/mix/mix_stretch.h"

namespace mgm {

struct VoiceFilter {
  // The stretch's mixing through the filter (MixStretchFiltered): called
  // through the record, so that a program whose voices never carry a
  // filter (the presentation) links none of it.
  void (*mix)(MixStretch& s, VoiceFilter& f, int32_t* out, uint32_t frames);
  // y = (a x + b y1 + c y2) / 2^24, x and y in the mixer's interpolated
  // units (64 x the sample value).
  int64_t a, b, c;
  int32_t y1, y2;
  int32_t cutoff, modulation, resonance;  // what the coefficients were made for; cutoff -1: none yet
};

// Sets the coefficients for IT's cutoff (0 ... 127), its modulation by the
// filter envelope (-256 ... 256, 0 none) and resonance (0 ... 127) at
// `rate` frames a second, and `mix`; the history stays. Computed once per
// change.
void SetResonantFilter(VoiceFilter& f, int32_t cutoff, int32_t modulation, int32_t resonance, uint32_t rate);
// Clears the history (a new note).
void ResetFilterHistory(VoiceFilter& f);

// The stretch as MixStretchStepByStep mixes it, each interpolated value
// filtered first; with a null `out` only the position, volumes and the
// filter's history move (seeking).
void MixStretchFiltered(MixStretch& s, VoiceFilter& f, int32_t* out, uint32_t frames);

}  // namespace mgm
