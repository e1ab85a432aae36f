// Resamples every voice into the 32-bit stereo mix: linear interpolation,
// forward and ping-pong loops, 128-frame volume ramps.
#include "music/mixer.h"

#include <cstdint>

#include "music/song.h"

namespace {

constexpr uint64_t kMinimumStepFraction = 3579136;  // 40 Hz, low five bits clear
constexpr int64_t kOne = int64_t{1} << 32;

// Adds one contribution, holding the sum at the 32-bit limits instead of
// letting it wrap (many loud voices in phase).
inline int32_t AddSaturated(int32_t sum, int64_t value) {
  int64_t t = int64_t{sum} + value;
  if (t > INT32_MAX) t = INT32_MAX;
  if (t < INT32_MIN) t = INT32_MIN;
  return static_cast<int32_t>(t);
}

// P / 128 with negative values rounded like positive ones.
inline int64_t ScaleVolume(int64_t p) { return ((p >> 6) + (p < 0 ? 1 : 0)) >> 1; }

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
template <bool kBackward>
void MixStretch(Voice& v, const int16_t* data, int32_t* out, uint32_t frames) {
  uint64_t p = PositionOf(v);
  const uint64_t step = v.step;
  int32_t left = v.currentLeft, right = v.currentRight;
  const int32_t stepLeft = v.rampStepLeft, stepRight = v.rampStepRight;
  for (uint32_t i = 0; i < frames; ++i) {
    uint32_t index = static_cast<uint32_t>(p >> 32);
    int64_t s0 = data[index];
    int64_t s1 = data[index + 1];
    int64_t fraction = static_cast<uint32_t>(p) >> 1;
    int64_t s = 64 * s0 + (((s1 - s0) * fraction) >> 25);
    out[0] = AddSaturated(out[0], ScaleVolume(s * left));
    out[1] = AddSaturated(out[1], ScaleVolume(s * right));
    right += stepRight;
    left += stepLeft;
    if constexpr (kBackward) {
      p -= step;
    } else {
      p += step;
    }
    out += 2;
  }
  v.currentLeft = left;
  v.currentRight = right;
  SetPosition(v, p);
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

void MixVoice(Voice& v, int32_t* out, uint32_t n) {
  const Sample& sample = *v.sample;
  if (!SampleIsPlayable(sample)) {
    StopVoice(v);
    return;
  }
  // Only ping-pong loops run backwards.
  if (sample.loopType != 2) v.backward = 0;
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
      v.step = (v.step & 0xFFFFFFFF00000000ull) | kMinimumStepFraction;
      shiftedStep = kMinimumStepFraction >> 5;
    }
    if (distance == 0) {
      if (!PassBoundary(v, sample)) return;
      continue;
    }
    const uint64_t shiftedDistance = static_cast<uint64_t>(distance) >> 5;
    uint64_t toBoundary = shiftedDistance / shiftedStep + (shiftedDistance % shiftedStep != 0);
    // A voice a hair short of its boundary (less than 32 units) still has
    // a frame to play before it gets there.
    if (toBoundary == 0) toBoundary = 1;
    // The shifted quotient can overestimate by a frame or more for steps with
    // low bits set; never read past the boundary (below loop start backwards).
    const uint64_t framesInside = static_cast<uint64_t>(distance) / v.step + 1;
    if (toBoundary > framesInside) toBoundary = framesInside;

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
    if (v.backward) {
      MixStretch<true>(v, sample.data, out, m);
    } else {
      MixStretch<false>(v, sample.data, out, m);
    }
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

}  // namespace

void MixVoices(int32_t* mix, uint32_t frames) {
  if (mix == nullptr || frames == 0 || gSong.voices == nullptr) return;
  const int32_t count = 2 * gSong.numChannels;
  for (int32_t i = 0; i < count; ++i) {
    Voice& v = gSong.voices[i];
    if (v.sample == nullptr) continue;
    MixVoice(v, mix, frames);
  }
}
