// Resamples every voice into the 32-bit stereo mix: linear interpolation
// (or a song's controls' kind, mix_resample.h), forward and ping-pong
// loops, 128-frame volume ramps.
#include "music/mix/mixer.h"

#include <cstdint>

#include "music/mix/mix_resample.h"
#include "music/mix/mix_stretch.h"
#include "music/mix/voice_filter.h"
#include "music/song.h"

namespace mgm {
namespace {

constexpr uint64_t kMinimumStepFraction = 3579136;  // 40 Hz at 48000, low five bits clear
constexpr int64_t kOne = int64_t{1} << 32;

// The step of 40 Hz at the song's rate, low five bits clear.
uint64_t MinimumStepFraction(const Song& song) {
  if (song.outputRate == 0 || song.outputRate == 48000) return kMinimumStepFraction;
  return ((uint64_t{40} << 32) / song.outputRate) & ~uint64_t{31};
}

inline uint64_t PositionOf(const Voice& v) {
  return (uint64_t{v.position} << 32) | v.positionFraction;
}

inline void SetPosition(Voice& v, uint64_t p) {
  v.position = static_cast<uint32_t>(p >> 32);
  v.positionFraction = static_cast<uint32_t>(p);
}

void StopVoice(Voice& v) {
  v.sample = nullptr;
  v.position = 0;
  v.positionFraction = 0;
}

// The frames of one stretch without events: no loop boundary, no ramp end.
// The reference states every step frame by frame; the fast kernel gives
// the same sums and the same voice afterwards. kPool: a voice may carry a
// filter (the paired voices of every other format never do). kTaps: the
// interpolation (kLinearTaps, the mixer's own, unless a song's controls ask
// for another; a filter hears it when seeking too).
template <bool kFast, bool kAdvance, bool kPool, uint8_t kTaps = kLinearTaps>
void MixVoiceStretch(Voice& v, const Sample& sample, int32_t* out, uint32_t frames,
                     bool cannotWrap, MixKernels kernels) {
  MixStretch st{sample.data,
                PositionOf(v),
                v.backward ? 0 - v.step : v.step,
                v.currentLeft,
                v.currentRight,
                v.rampStepLeft,
                v.rampStepRight};
  if (kPool && v.filter != nullptr) {
    // A filtered voice: the same steps on every kernel, and seeking runs
    // its filter too.
    if constexpr (kTaps != kLinearTaps) {
      MixResampledStretch(st, sample, kTaps, kAdvance ? nullptr : out, frames, cannotWrap, kernels, !kFast,
                          v.filter);
    } else {
      (void)cannotWrap;
      (void)kernels;
      v.filter->mix(st, *v.filter, kAdvance ? nullptr : out, frames);
    }
  } else if constexpr (kAdvance) {
    // Where the frames would leave the voice, without adding them.
    (void)out;
    (void)cannotWrap;
    (void)kernels;
    st.position += st.delta * frames;
    st.left = static_cast<int32_t>(static_cast<uint32_t>(st.left) +
                                   static_cast<uint32_t>(st.stepLeft) * frames);
    st.right = static_cast<int32_t>(static_cast<uint32_t>(st.right) +
                                    static_cast<uint32_t>(st.stepRight) * frames);
  } else if constexpr (kTaps != kLinearTaps) {
    MixResampledStretch(st, sample, kTaps, out, frames, cannotWrap, kernels, !kFast, nullptr);
  } else if constexpr (kFast) {
    MixStretchFast(st, out, frames, cannotWrap, kernels);
  } else {
    (void)cannotWrap;
    (void)kernels;
    MixStretchStepByStep(st, out, frames);
  }
  v.currentLeft = st.left;
  v.currentRight = st.right;
  SetPosition(v, st.position);
}

// Folds a ping-pong position that has run `over` (32.32) past the boundary
// it was heading for back into the loop: the mirrors about loop end and loop
// start that the overshoot spans, counted rather than repeated, so any step
// against any loop length lands inside [loopStart, loopEnd] at once.
void FoldPingPong(Voice& v, const Sample& sample, uint64_t over) {
  const uint64_t start = uint64_t(uint32_t(sample.loopStart)) << 32;
  const uint64_t length = uint64_t(uint32_t(sample.loopLength)) << 32;
  const uint64_t end = start + length;
  // The k-th mirror leaves `rest` = over - (k - 1) x length in (0, length].
  const uint64_t mirrors = over == 0 ? 1 : (over - 1) / length + 1;
  const uint64_t rest = over - (mirrors - 1) * length;
  // Odd counts turn the voice round, even ones keep its direction.
  const bool turned = (mirrors & 1) != 0;
  const bool wasBackward = v.backward != 0;
  const bool backward = wasBackward != turned;
  SetPosition(v, backward ? end - rest : start + rest);
  v.backward = backward ? 1 : 0;
}

// What happens when a voice reaches the boundary; false when it stopped.
// The position is at or past the boundary in its direction of travel.
bool PassBoundary(Voice& v, const Sample& sample) {
  if (sample.loopType == 1) {
    // Back by whole loop lengths into [loopStart, loopEnd); the fraction stays.
    const uint32_t start = static_cast<uint32_t>(sample.loopStart);
    const uint32_t length = static_cast<uint32_t>(sample.loopLength);
    v.position = start + (v.position - start) % length;
    return true;
  }
  if (sample.loopType == 2) {
    // Mirrored about loop start backwards, about loop end forwards (even
    // when the voice came from beyond the loop and reached the sample's end).
    const uint64_t p = PositionOf(v);
    const uint64_t start = uint64_t(uint32_t(sample.loopStart)) << 32;
    const uint64_t end = start + (uint64_t(uint32_t(sample.loopLength)) << 32);
    FoldPingPong(v, sample, v.backward ? start - p : p - end);
    return true;
  }
  StopVoice(v);
  return false;
}

// A sample whose geometry breaks the loader's invariants is never read.
bool SampleIsPlayable(const Sample& s) {
  if (s.length < 0 || s.loopStart < 0 || s.loopLength < 0) return false;
  if (int64_t{s.loopStart} + s.loopLength > s.length) return false;
  if ((s.loopType == 1 || s.loopType == 2) && s.loopLength == 0) return false;
  return true;
}

#if !defined(_WIN32)
// A voice that adds nothing and will not (volumes and targets 0, no ramp,
// no filter whose history would move on) passes all `n` frames at once, as
// stretch by stretch: on a forward loop, from inside it, the wraps after
// each pass compose to one remainder; the other kinds stop where they would
// reach their boundary. The voice left behind by a new note plays on like
// this until the channel takes it again. False for every other case (and a
// step so large that the stretches' 32-bit positions could wrap).
inline bool Silent(const Voice& v) {
  return (v.currentLeft | v.currentRight | v.targetLeft | v.targetRight | v.rampFrames) == 0 &&
         v.filter == nullptr;
}

bool PassSilentFrames(Voice& v, const Sample& sample, uint32_t n, uint64_t minimumStepFraction) {
  if (!Silent(v) || sample.loopType == 2) return false;
  const bool forward = sample.loopType == 1;
  const int64_t loopEnd = int64_t{sample.loopStart} + sample.loopLength;
  // The boundary ahead: a forward loop's end from inside it; for the other
  // kinds (which stop there) the loop's end, or from beyond it the
  // sample's.
  const int64_t boundary = forward || v.position < loopEnd ? loopEnd : sample.length;
  if (v.position >= boundary || (forward && v.position < static_cast<uint32_t>(sample.loopStart))) return false;
  uint64_t step = v.step;
  if ((step >> 5) == 0) step = (step & 0xFFFFFFFF00000000ull) | minimumStepFraction;
  uint64_t total;
  if (__builtin_mul_overflow(step, uint64_t{n}, &total) || (total >> 62) != 0) return false;
  if ((step >> 32) >= (uint64_t{1} << 30)) return false;
  // What the first stretch's ramp set-up leaves: no ramp, towards targets 0.
  v.step = step;
  v.rampKey = 0;
  v.rampStepLeft = 0;
  v.rampStepRight = 0;
  const uint64_t p = PositionOf(v), end = static_cast<uint64_t>(boundary) << 32;
  if (forward) {
    const uint64_t start = uint64_t(uint32_t(sample.loopStart)) << 32;
    SetPosition(v, start + (p - start + total) % (end - start));
  } else if (p + total >= end) {
    StopVoice(v);
  } else {
    SetPosition(v, p + total);
  }
  return true;
}
#endif

#if defined(__SIZEOF_INT128__)
// Seeking: a voice in a forward loop, with no ramp to run and no filter,
// moved on over its loop's repeats at once, to where the frame by frame
// course stands just after the last wrap before the `n` frames are out:
// there its runs end at the wrap (the position passes the loop end without
// landing on it), so the rest runs as it would have. False when it is left
// where it was (too few frames, or that wrap lands on the loop end).
bool SkipLoopRepeats(Voice& v, const Sample& sample, uint32_t* n) {
  const uint64_t start = uint64_t(uint32_t(sample.loopStart)) << 32;
  const uint64_t length = uint64_t(uint32_t(sample.loopLength)) << 32;
  const uint64_t p = PositionOf(v);
  if (sample.loopType != 1 || v.backward || v.filter != nullptr || p < start || p - start >= length) return false;
  // Worth it past a few repeats (a product, no division, for the many
  // short ticks that are not).
  uint64_t reach;
  if (*n <= 64 || (!__builtin_mul_overflow(v.step, uint64_t{*n - 64}, &reach) && reach <= 4 * length)) return false;
  const uint32_t key = static_cast<uint32_t>(v.targetLeft) * 65536u + static_cast<uint32_t>(v.targetRight);
  if (v.rampFrames != 0 && v.rampKey == key) return false;
  if (((v.targetRight * 128 - v.currentRight) >> 7) != 0 || ((v.targetLeft * 128 - v.currentLeft) >> 7) != 0)
    return false;
  // The ramp as the next run sets it up: none.
  v.rampKey = key;
  v.rampStepLeft = v.rampStepRight = 0;
  v.rampFrames = 0;
  const uint64_t into = p - start, before = *n - 1;
  // The loop ends passed by then, and the frame that passed the last (in 64
  // bits when the distance fits them).
  uint64_t frame, rest, moved;
  if (!__builtin_mul_overflow(v.step, before, &moved) && moved <= ~uint64_t{0} - into) {
    const uint64_t passed = (into + moved) / length;
    if (passed == 0) return false;
    frame = (passed * length - into + v.step - 1) / v.step;
    rest = (into + v.step * frame) % length;
  } else {
    using Wide = unsigned __int128;
    const Wide passed = (Wide{into} + Wide{v.step} * before) / length;
    if (passed == 0) return false;
    frame = static_cast<uint64_t>((passed * length - into + v.step - 1) / v.step);
    rest = static_cast<uint64_t>((Wide{into} + Wide{v.step} * frame) % length);
  }
  if (rest == 0) return false;
  SetPosition(v, start + rest);
  *n -= static_cast<uint32_t>(frame);
  return true;
}
#endif

template <bool kFast, bool kAdvance, bool kPool, uint8_t kTaps = kLinearTaps>
void MixVoice(Voice& v, int32_t* out, uint32_t n, bool cannotWrap, MixKernels kernels,
              uint64_t minimumStepFraction) {
  const Sample& sample = *v.sample;
  if (!SampleIsPlayable(sample)) {
    StopVoice(v);
    return;
  }
  // Only ping-pong loops run backwards.
  if (sample.loopType != 2) v.backward = 0;
#if !defined(_WIN32)
  if (kFast && Silent(v) && PassSilentFrames(v, sample, n, minimumStepFraction)) return;
#endif
  const int64_t loopEnd = int64_t{sample.loopStart} + sample.loopLength;
  while (n > 0) {
    // 1. Distance to the boundary in the direction of travel.
    const int64_t p = static_cast<int64_t>(PositionOf(v));
    int64_t boundary;
    int64_t distance;
    if (v.backward) {
      boundary = int64_t{sample.loopStart} * kOne;
      distance = p - boundary;
    } else {
      boundary = (v.position >= loopEnd ? sample.length : loopEnd) * kOne;
      distance = boundary - p;
    }
    if (distance < 0) return;

    // 2. Frames to the boundary from the 5-bit-shifted distance and step.
    uint64_t shiftedStep = v.step >> 5;
    if (shiftedStep == 0) {
      v.step = (v.step & 0xFFFFFFFF00000000ull) | minimumStepFraction;
      shiftedStep = minimumStepFraction >> 5;
    }
    if (distance == 0) {
      if (!PassBoundary(v, sample)) return;
      continue;
    }
#if defined(__SIZEOF_INT128__)
    if constexpr (kAdvance) {
      if (SkipLoopRepeats(v, sample, &n)) continue;
    }
#endif
    const uint64_t shiftedDistance = static_cast<uint64_t>(distance) >> 5;
    uint64_t toBoundary;
    uint64_t nSteps, nShiftedSteps;
    if (kFast && !__builtin_mul_overflow(v.step, uint64_t{n}, &nSteps) &&
        !__builtin_mul_overflow(shiftedStep, uint64_t{n}, &nShiftedSteps) &&
        shiftedDistance > nShiftedSteps && static_cast<uint64_t>(distance) >= nSteps) {
      // The usual case, without the divisions: both quotients below exceed
      // n (the shifted one rounded up, the other plus 1), so the run is n.
      toBoundary = uint64_t{n} + 1;
    } else {
      toBoundary = shiftedDistance / shiftedStep + (shiftedDistance % shiftedStep != 0);
      // A voice a hair short of its boundary (less than 32 units) still has
      // a frame to play before it gets there.
      if (toBoundary == 0) toBoundary = 1;
      // The shifted quotient can overestimate by a frame or more for steps
      // with low bits set; never read past the boundary (below loop start
      // backwards).
      const uint64_t framesInside = static_cast<uint64_t>(distance) / v.step + 1;
      if (toBoundary > framesInside) toBoundary = framesInside;
    }

    // 3. Run length.
    uint32_t m = toBoundary < n ? static_cast<uint32_t>(toBoundary) : n;
    const bool beyond = toBoundary > n;
    const uint32_t uncut = m;

    // 4. Ramp set-up.
    const uint32_t key = static_cast<uint32_t>(v.targetLeft) * 65536u +
                         static_cast<uint32_t>(v.targetRight);
    if (v.rampFrames == 0 || v.rampKey != key) {
      v.rampKey = key;
      v.rampStepRight = (v.targetRight * 128 - v.currentRight) >> 7;
      v.rampStepLeft = (v.targetLeft * 128 - v.currentLeft) >> 7;
      v.rampFrames = (v.rampStepRight != 0 || v.rampStepLeft != 0) ? 128 : 0;
    }
    if (v.rampFrames > 0 && v.rampFrames < m) m = v.rampFrames;

    // 5. Mix.
    MixVoiceStretch<kFast, kAdvance, kPool, kTaps>(v, sample, out, m, cannotWrap, kernels);
    out += 2 * m;
    n -= m;

    // 6. After the stretch.
    if (v.rampFrames > 0) {
      v.rampFrames = static_cast<uint16_t>(v.rampFrames - m);
      if (v.rampFrames == 0) {
        v.rampStepLeft = 0;
        v.rampStepRight = 0;
      }
      if (m < uncut) continue;
    }
    if (beyond) return;

    // 7. At the boundary, unless the shifted quotient stopped short of it
    // (then the next pass mixes the frames that remain before it).
    const int64_t after = static_cast<int64_t>(PositionOf(v));
    const bool reached = v.backward ? after <= boundary : after >= boundary;
    if (reached && !PassBoundary(v, sample)) return;
  }
}

// Under a song's controls, a voice of a channel below full volume is mixed
// with the sequencer's targets scaled by volume / 64, rounded (its ramp
// runs towards those), which it gets back afterwards; otherwise nothing.
template <bool kControls>
struct TargetScale {
  TargetScale(Voice&, const Song&, int32_t) {}
};
template <>
struct TargetScale<true> {
  Voice& v;
  int32_t left, right;
  TargetScale(Voice& voice, const Song& song, int32_t channel)
      : v(voice), left(voice.targetLeft), right(voice.targetRight) {
    const int32_t volume =
        static_cast<uint32_t>(channel) < kControlledChannels ? song.mixControls->channelVolume[channel] : 64;
    v.targetLeft = (left * volume + 32) >> 6;
    v.targetRight = (right * volume + 32) >> 6;
  }
  ~TargetScale() {
    v.targetLeft = left;
    v.targetRight = right;
  }
  TargetScale(const TargetScale&) = delete;
  TargetScale& operator=(const TargetScale&) = delete;
};

// Muted channels' voices are mixed into the song's scratch buffer, where
// nothing is heard; with kAdvance every voice only moves on. kPool: the
// voices beyond the pairs too (song.extraVoices), each muted by the channel
// it names, and their filters. kTaps and kControls: the interpolation and
// channel volumes of Song::mixControls.
template <bool kFast, bool kAdvance, bool kPool, uint8_t kTaps = kLinearTaps, bool kControls = false>
void MixAllVoices(Song& song, int32_t* mix, uint32_t frames, bool cleared) {
  if (mix == nullptr || frames == 0 || song.voices == nullptr) return;
  const int32_t count = 2 * song.numChannels + (kPool ? song.extraVoices : 0);
  const MixKernels kernels = kFast ? ActiveMixKernels() : MixKernels::kScalar;
  const uint64_t minimumStepFraction = MinimumStepFraction(song);
  if constexpr (kAdvance) {
    // Of paired voices, one that nobody hears any more (not its channel's,
    // silent, nothing to ramp to) stays where it is: it adds nothing
    // wherever it stands, and the channel's next note copies its other
    // voice over it whole before it sounds again.
    const bool unheardStay = !kPool && song.channels != nullptr && song.formatStateBytes == 0;
    for (int32_t i = 0; i < count; ++i) {
      Voice& v = song.voices[i];
      if (v.sample == nullptr) continue;
      // (By the sequencer's targets: a channel's volume may bring the
      // voice back.)
      if (unheardStay && song.channels[i / 2].voice != &v && v.currentLeft == 0 && v.currentRight == 0 &&
          v.targetLeft == 0 && v.targetRight == 0)
        continue;
      const TargetScale<kControls> scaled(v, song, kPool ? i / 2 + v.channelFromPair : i / 2);
      MixVoice<kFast, true, kPool, kTaps>(v, mix, frames, false, kernels, minimumStepFraction);
    }
    return;
  }
  // A voice's sums cannot leave the 32-bit range when what the buffer holds
  // (nothing when cleared, else bounded by the OR of its magnitudes) plus the largest contributions of
  // this voice and of every one before it stays within it, for each channel
  // apart: then its adds may be plain ones. The usual case: a cleared
  // buffer and voices of moderate volume. When the running bound would
  // pass the limit, the buffer is measured again (what the voices really
  // added is far below their worst case; not in the Windows build): only a
  // voice that passes it even then is mixed saturating. The steps saturate every add; so do the
  // scalar kernels.
  bool plain = kFast && kernels != MixKernels::kScalar;
#if !defined(_WIN32)
  const bool bounded = plain;
#endif
  int64_t left = 0, right = 0;
  if (plain && !cleared) left = right = MagnitudeBound(mix, 2 * frames, kernels);
  for (int32_t i = 0; i < count; ++i) {
    Voice& v = song.voices[i];
    if (v.sample == nullptr) continue;
    const int32_t channel = kPool ? i / 2 + v.channelFromPair : i / 2;
    const TargetScale<kControls> scaled(v, song, channel);
    if (((song.mutedChannels >> channel) & 1) != 0 && song.muteScratch != nullptr) {
      // Unheard, and adding nothing to the mix: the scratch sums saturate.
      MixVoice<kFast, false, kPool, kTaps>(v, song.muteScratch, frames, false, kernels, minimumStepFraction);
      continue;
    }
#if defined(_WIN32)
    // The Windows program keeps to its size (it mixes the presentation's
    // eight channels): no second measure, and once past the limit every
    // later voice saturates.
    if (plain) {
      left += ContributionBound(v.currentLeft, v.rampStepLeft, v.rampFrames, v.targetLeft);
      right += ContributionBound(v.currentRight, v.rampStepRight, v.rampFrames, v.targetRight);
      plain = left <= INT32_MAX && right <= INT32_MAX;
    }
#else
    if (bounded) {
      // A quiet sample's own peak bounds its voice more tightly (a filter,
      // the cubic and the sinc may ring past it: their output is bounded
      // at full scale).
      const bool rings = (kPool && v.filter != nullptr) || kTaps == kCubicTaps || kTaps == kSincTaps;
      const uint32_t headroom = rings ? 0 : v.sample->peakHeadroom;
      const int64_t addLeft =
          ContributionBound(v.currentLeft, v.rampStepLeft, v.rampFrames, v.targetLeft, headroom);
      const int64_t addRight =
          ContributionBound(v.currentRight, v.rampStepRight, v.rampFrames, v.targetRight, headroom);
      if (left + addLeft > INT32_MAX || right + addRight > INT32_MAX) {
        left = right = NearLargestMagnitude(mix, 2 * frames, kernels);
      }
      left += addLeft;
      right += addRight;
      plain = left <= INT32_MAX && right <= INT32_MAX;
    }
#endif
    MixVoice<kFast, false, kPool, kTaps>(v, mix, frames, plain, kernels, minimumStepFraction);
  }
}

// The mix under a song's controls: its interpolation (moving the voices on
// needs it only where a filter hears the values) and channel volumes.
template <bool kFast, bool kAdvance, bool kPool>
void MixWithControlsOf(Song& song, int32_t* mix, uint32_t frames, bool cleared) {
  if constexpr (!kAdvance || kPool) {
    switch (song.mixControls->taps) {
      case kNearestTaps: return MixAllVoices<kFast, kAdvance, kPool, kNearestTaps, true>(song, mix, frames, cleared);
      case kCubicTaps: return MixAllVoices<kFast, kAdvance, kPool, kCubicTaps, true>(song, mix, frames, cleared);
      case kSincTaps: return MixAllVoices<kFast, kAdvance, kPool, kSincTaps, true>(song, mix, frames, cleared);
      default: break;
    }
  }
  MixAllVoices<kFast, kAdvance, kPool, kLinearTaps, true>(song, mix, frames, cleared);
}

template <bool kFast, bool kAdvance>
void MixWithControls(Song& song, int32_t* mix, uint32_t frames, bool cleared) {
  if (song.extraVoices != 0) {
    MixWithControlsOf<kFast, kAdvance, true>(song, mix, frames, cleared);
  } else {
    MixWithControlsOf<kFast, kAdvance, false>(song, mix, frames, cleared);
  }
}

}  // namespace

uint8_t PeakHeadroomOf(const Sample& sample) {
  if (sample.length < 0) return 0;
  uint32_t largest = 0;
  const int16_t* data = sample.data;
  const uint32_t count = static_cast<uint32_t>(sample.length) + 3;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t m = static_cast<uint32_t>(data[i] < 0 ? -int32_t{data[i]} : int32_t{data[i]});
    largest = m > largest ? m : largest;
  }
  // 15 less the least b >= 1 with largest <= 2^b.
  const uint32_t bits = largest <= 2 ? 1 : 32 - static_cast<uint32_t>(__builtin_clz(largest - 1));
  return static_cast<uint8_t>(15 - bits);
}

// A song's controls are reached through their record alone, so that a
// program that never sets them links none of their code.
void MixVoices(Song& song, int32_t* mix, uint32_t frames) {
  if (song.mixControls != nullptr) return song.mixControls->mix(song, mix, frames, false);
  if (song.extraVoices != 0) {
    MixAllVoices<true, false, true>(song, mix, frames, false);
  } else {
    MixAllVoices<true, false, false>(song, mix, frames, false);
  }
}

void MixVoicesIntoCleared(Song& song, int32_t* mix, uint32_t frames) {
  if (song.mixControls != nullptr) return song.mixControls->mix(song, mix, frames, true);
  if (song.extraVoices != 0) {
    MixAllVoices<true, false, true>(song, mix, frames, true);
  } else {
    MixAllVoices<true, false, false>(song, mix, frames, true);
  }
}

void MixPairedVoices(Song& song, int32_t* mix, uint32_t frames) {
  MixAllVoices<true, false, false>(song, mix, frames, true);
}

void AdvanceVoices(Song& song, int32_t* scratch, uint32_t frames) {
  if (song.mixControls != nullptr) return song.mixControls->advance(song, scratch, frames, false);
  if (song.extraVoices != 0) {
    MixAllVoices<true, true, true>(song, scratch, frames, false);
  } else {
    MixAllVoices<true, true, false>(song, scratch, frames, false);
  }
}

void MixVoicesStepByStep(Song& song, int32_t* mix, uint32_t frames) {
  if (song.mixControls != nullptr) return MixWithControls<false, false>(song, mix, frames, false);
  if (song.extraVoices != 0) {
    MixAllVoices<false, false, true>(song, mix, frames, false);
  } else {
    MixAllVoices<false, false, false>(song, mix, frames, false);
  }
}

void BindMixControls(MixControls& controls) {
  controls.mix = MixWithControls<true, false>;
  controls.advance = MixWithControls<true, true>;
  controls.taps = kLinearTaps;
  for (uint8_t& volume : controls.channelVolume) volume = 64;
}

}  // namespace mgm
