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

// What happens when a voice reaches the boundary; false when it stopped.
bool PassBoundary(Voice& v, const Sample& sample) {
  const int64_t loopStart = sample.loopStart;
  const int64_t loopEnd = loopStart + sample.loopLength;
  if (sample.loopType == 1) {
    uint32_t position = v.position;
    if (position > loopEnd) {
      v.position = static_cast<uint32_t>(loopStart + (position - loopEnd) % sample.loopLength);
    } else {
      int64_t back = int64_t{position} - sample.loopLength;
      v.position = static_cast<uint32_t>(back < 0 ? 0 : back);
    }
    return true;
  }
  if (sample.loopType == 2) {
    const int64_t start = loopStart * kOne, end = loopEnd * kOne;
    int64_t p = static_cast<int64_t>(PositionOf(v));
    if (!v.backward) {
      p = 2 * end - p;
      v.backward = 1;
      while (p < start) {
        p = 2 * start - p;
        v.backward ^= 1;
      }
    } else {
      p = 2 * start - p;
      v.backward = 0;
      while (p >= end) {
        p = 2 * end - p;
        v.backward ^= 1;
      }
    }
    // A voice a hair short of loop start 0 would mirror just below 0.
    if (p < 0) p = 0;
    SetPosition(v, static_cast<uint64_t>(p));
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
  const int64_t loopEnd = int64_t{sample.loopStart} + sample.loopLength;
  while (n > 0) {
    // 1. Distance to the boundary in the direction of travel.
    const int64_t p = static_cast<int64_t>(PositionOf(v));
    int64_t distance;
    if (v.backward) {
      distance = p - int64_t{sample.loopStart} * kOne;
    } else {
      int64_t boundary = v.position >= loopEnd ? sample.length : loopEnd;
      distance = boundary * kOne - p;
    }
    if (distance < 0) return;

    // 2. Frames to the boundary from the 5-bit-shifted distance and step.
    uint64_t shiftedStep = v.step >> 5;
    if (shiftedStep == 0) {
      v.step = (v.step & 0xFFFFFFFF00000000ull) | kMinimumStepFraction;
      shiftedStep = kMinimumStepFraction >> 5;
    }
    const uint64_t shiftedDistance = static_cast<uint64_t>(distance) >> 5;
    uint64_t toBoundary = shiftedDistance / shiftedStep + (shiftedDistance % shiftedStep != 0);
    if (toBoundary == 0) {
      if (!PassBoundary(v, sample)) return;
      continue;
    }
    // The shifted quotient can overestimate by a frame or more for steps with
    // low bits set; never read past the boundary (below sample 0 backwards).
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

    // 7. At the boundary.
    if (!PassBoundary(v, sample)) return;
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
