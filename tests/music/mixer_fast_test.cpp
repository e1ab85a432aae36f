// The fast mixer against the mixer's steps frame by frame: random stretches
// straight into the kernels, and random voices through MixVoices and
// MixVoicesStepByStep, compared sum for sum and field for field, for every
// interpolation and with channel volumes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "music/mix/mix_kernels.h"
#include "music/mix/mix_resample.h"
#include "music/mix/mix_stretch.h"
#include "music/mix/mixer.h"
#include "music/mix/voice_filter.h"
#include "music/song.h"

namespace {

using namespace mgm;

// Every kernel this build and processor run.
std::vector<MixKernels> AvailableKernels() {
  std::vector<MixKernels> all;
  for (MixKernels k : kAllMixKernels) {
    if (MixKernelsAvailable(k)) all.push_back(k);
  }
  return all;
}

struct Random {
  uint64_t state;
  uint32_t Next() {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<uint32_t>(state >> 32);
  }
  uint32_t Below(uint32_t n) { return Next() % n; }
  int32_t Between(int32_t low, int32_t high) {
    return low + static_cast<int32_t>(Below(static_cast<uint32_t>(high - low + 1)));
  }
  // Sample values: extremes, steps between neighbours of any size.
  int16_t Value() {
    switch (Below(4)) {
      case 0: return Below(2) ? INT16_MAX : INT16_MIN;
      case 1: return static_cast<int16_t>(Between(-3, 3));
      default: return static_cast<int16_t>(Next());
    }
  }
  int32_t Volume() {
    switch (Below(6)) {
      case 0: return 0;
      case 1: return 127 * 128;
      case 5: return Between(-128, 128) * 128;  // whole steps, as settled ramps leave them
      case 2: return Between(-127, 127);
      case 3: return Between(-40000, 40000);  // beyond what the sequencer sets
      default: return Between(0, 16256);
    }
  }
  uint64_t Step() {
    switch (Below(4)) {
      case 0: return uint64_t{1} << 32;
      case 1: return Next() % 64 + 32;
      case 2: return (uint64_t{Below(8)} << 32) | Next();
      default: return Next();
    }
  }
};

TEST(FastMixer, StretchesEqualTheSteps) {
  Random r{1};
  std::vector<int16_t> data(4096 + 2);
  for (int round = 0; round < 20000; ++round) {
    for (int16_t& x : data) x = r.Value();
    const uint32_t frames = 1 + r.Below(64);
    const uint64_t step = r.Step() % (uint64_t{60} << 32);
    const bool backward = r.Below(2) != 0;
    const uint64_t room = (uint64_t{4096} << 32) - step * frames;
    MixStretch a{};
    a.data = data.data();
    a.delta = backward ? 0 - step : step;
    a.position = backward ? (uint64_t{4096} << 32) - 1 - (uint64_t{r.Next()} % (room >> 8)) * 256
                          : (uint64_t{r.Next()} << 16 | r.Next()) % room;
    a.left = r.Volume();
    a.right = r.Volume();
    if (r.Below(2)) {
      a.stepLeft = r.Between(-130, 130);
      a.stepRight = r.Between(-130, 130);
    }
    // Near the limits the adds saturate; into a cleared buffer one voice's
    // sums cannot wrap, so the plain adds may stand.
    const bool plain = r.Below(4) == 0;
    const MixStretch start = a;
    std::vector<int32_t> before(2 * frames);
    for (int32_t& x : before) {
      x = plain ? 0
          : r.Below(4) == 0 ? (r.Below(2) ? INT32_MAX - r.Between(0, 1 << 20)
                                          : INT32_MIN + r.Between(0, 1 << 20))
                            : static_cast<int32_t>(r.Next()) / 4;
    }
    MixStretch b = start;
    std::vector<int32_t> outB = before;
    MixStretchStepByStep(b, outB.data(), frames);
    for (MixKernels kernels : AvailableKernels()) {
      a = start;
      std::vector<int32_t> outA = before;
      MixStretchFast(a, outA.data(), frames, plain, kernels);
      const char* name = MixKernelsName(kernels);
      ASSERT_EQ(outA, outB) << name << " round " << round;
      ASSERT_EQ(a.position, b.position) << name << " round " << round;
      ASSERT_EQ(a.left, b.left) << name << " round " << round;
      ASSERT_EQ(a.right, b.right) << name << " round " << round;
    }
  }
}

// The bounds that let the plain adds stand: the OR of the magnitudes and
// the largest one, whatever the count, with the 32-bit extremes anywhere.
TEST(FastMixer, MagnitudeBoundsAreTheOrAndNearTheLargest) {
  Random r{3};
  for (int round = 0; round < 2000; ++round) {
    std::vector<int32_t> mix(r.Below(100));
    for (int32_t& x : mix) {
      switch (r.Below(6)) {
        case 0: x = r.Below(2) ? INT32_MIN : INT32_MAX; break;
        case 1: x = 0; break;
        default: x = static_cast<int32_t>(r.Next()) >> r.Below(32);
      }
    }
    uint32_t expected = 0, largest = 0;
    for (int32_t x : mix) {
      const uint32_t m = x < 0 ? 0u - static_cast<uint32_t>(x) : static_cast<uint32_t>(x);
      expected |= m;
      largest = m > largest ? m : largest;
    }
    for (MixKernels kernels : AvailableKernels()) {
      ASSERT_EQ(MagnitudeBound(mix.data(), static_cast<uint32_t>(mix.size()), kernels), expected)
          << MixKernelsName(kernels) << " round " << round;
      const uint32_t near = NearLargestMagnitude(mix.data(), static_cast<uint32_t>(mix.size()), kernels);
      ASSERT_GE(near, largest) << MixKernelsName(kernels) << " round " << round;
      ASSERT_LT(uint64_t{near}, uint64_t{largest} + 65536) << MixKernelsName(kernels) << " round " << round;
    }
  }
}

struct FreeSample {
  void operator()(Sample* s) const { std::free(s); }
};

// 15 less the least b >= 1 with every value's magnitude at most 2^b, the
// guard values after the length included.
TEST(FastMixer, SamplePeakHeadroomCoversEveryValueHeld) {
  struct Case {
    std::vector<int16_t> values;  // the length + 3 held
    uint8_t bits;
  } cases[] = {
      {{0, 0, 0}, 1},           {{0, 2, 0, 0}, 1},      {{3, 0, 0, 0}, 2},   {{0, -4, 0, 0}, 2},
      {{5, 0, 0, 0}, 3},        {{0, 0, 0, 16000}, 14}, {{16384, 0, 0}, 14}, {{16385, 0, 0}, 15},
      {{0, 32767, 0, 0}, 15},   {{-32768, 0, 0}, 15},   {{0, 0, 0, -9}, 4},
  };
  for (const Case& c : cases) {
    std::unique_ptr<Sample, FreeSample> s(
        static_cast<Sample*>(std::calloc(1, sizeof(Sample) + c.values.size() * sizeof(int16_t))));
    s->length = static_cast<int32_t>(c.values.size()) - 3;
    std::memcpy(s->data, c.values.data(), c.values.size() * sizeof(int16_t));
    EXPECT_EQ(PeakHeadroomOf(*s), 15 - c.bits) << c.values[0] << " " << c.values[1];
  }
}

// Voices that add nothing (volumes and targets 0) move on over a run at
// once: where the steps leave them, to the frame, including a landing
// exactly on a loop's end or a sample's boundary, and past many wraps.
TEST(FastMixer, SilentVoicesEndWhereTheStepsLeaveThem) {
  struct Case {
    const char* what;
    uint8_t loopType;
    int32_t loopStart, loopLength;
    uint32_t position, fraction;
    uint64_t step;
    uint32_t frames;
  } cases[] = {
      {"no loop, a frame short of the end", 0, 0, 100, 0, 0, uint64_t{1} << 31, 199},
      {"no loop, landing on the end", 0, 0, 100, 0, 0, uint64_t{1} << 31, 200},
      {"no loop, past the end", 0, 0, 100, 90, 5, uint64_t{3} << 32, 50},
      {"no loop given, a frame short of the end", 0, 0, 0, 50, 0, uint64_t{1} << 32, 49},
      {"no loop given, landing on the end", 0, 0, 0, 50, 0, uint64_t{1} << 32, 50},
      {"loop kind 3, from past its loop", 3, 10, 20, 40, 0, uint64_t{1} << 32, 60},
      {"loop kind 3 stops at the loop's end", 3, 10, 20, 12, 0, uint64_t{1} << 32, 18},
      {"loop kind 3, a frame before", 3, 10, 20, 12, 0, uint64_t{1} << 32, 17},
      {"forward, landing on the loop's end", 1, 10, 20, 10, 0, uint64_t{1} << 32, 20},
      {"forward, many wraps", 1, 10, 20, 28, 0, uint64_t{3} << 32, 1000},
      {"forward, a step longer than the loop", 1, 40, 3, 41, 77, (uint64_t{7} << 32) | 12345, 333},
      {"forward, before the loop starts", 1, 40, 20, 5, 0, uint64_t{1} << 32, 100},
      {"forward, a step too small to express", 1, 0, 64, 3, 0, 16, 900},
  };
  for (MixKernels kernels : AvailableKernels()) {
    ASSERT_TRUE(SetMixKernels(kernels));
    for (const Case& c : cases) {
      std::unique_ptr<Sample, FreeSample> s(
          static_cast<Sample*>(std::calloc(1, sizeof(Sample) + (100 + 3) * sizeof(int16_t))));
      s->length = 100;
      s->loopType = c.loopType;
      s->loopStart = c.loopStart;
      s->loopLength = c.loopLength;
      for (int k = 0; k < 103; ++k) s->data[k] = static_cast<int16_t>(k * 300 - 15000);
      Voice v{};
      v.sample = s.get();
      v.position = c.position;
      v.positionFraction = c.fraction;
      v.step = c.step;
      std::vector<Voice> a(2), b(2), d(2);
      a[0] = b[0] = d[0] = v;
      Song songA{}, songB{}, songD{};
      songA.numChannels = songB.numChannels = songD.numChannels = 1;
      songA.voices = a.data();
      songB.voices = b.data();
      songD.voices = d.data();
      std::vector<int32_t> mixA(2 * c.frames), mixB(2 * c.frames), scratch(2 * c.frames);
      MixVoices(songA, mixA.data(), c.frames);
      MixVoicesStepByStep(songB, mixB.data(), c.frames);
      AdvanceVoices(songD, scratch.data(), c.frames);
      EXPECT_EQ(mixA, std::vector<int32_t>(2 * c.frames, 0)) << c.what;
      for (const Voice* x : {&a[0], &d[0]}) {
        const Voice& y = b[0];
        const char* name = MixKernelsName(kernels);
        EXPECT_EQ(x->sample, y.sample) << c.what << " " << name;
        EXPECT_EQ(x->position, y.position) << c.what << " " << name;
        EXPECT_EQ(x->positionFraction, y.positionFraction) << c.what << " " << name;
        EXPECT_EQ(x->step, y.step) << c.what << " " << name;
        EXPECT_EQ(x->rampKey, y.rampKey) << c.what << " " << name;
        EXPECT_EQ(x->rampFrames, y.rampFrames) << c.what << " " << name;
      }
    }
  }
  SetMixKernels(WidestMixKernels());
}

// A silent voice with a filter (IT's pool) still runs its filter's history,
// so that it sounds the same once its volume comes back.
TEST(FastMixer, SilentFilteredVoicesKeepTheirFilterRunning) {
  std::unique_ptr<Sample, FreeSample> s(
      static_cast<Sample*>(std::calloc(1, sizeof(Sample) + (64 + 3) * sizeof(int16_t))));
  s->length = 64;
  s->loopType = 1;
  s->loopStart = 0;
  s->loopLength = 64;
  for (int k = 0; k < 67; ++k) s->data[k] = static_cast<int16_t>((k % 64) * 900 - 28000);
  for (MixKernels kernels : AvailableKernels()) {
    ASSERT_TRUE(SetMixKernels(kernels));
    VoiceFilter fa{}, fb{};
    SetResonantFilter(fa, 40, 0, 110, 48000);
    SetResonantFilter(fb, 40, 0, 110, 48000);
    // One channel's pair, idle, and one pool voice that carries the filter.
    std::vector<Voice> a(3), b(3);
    a[2].sample = s.get();
    a[2].step = (uint64_t{1} << 32) + 12345;
    a[2].filter = &fa;
    b[2] = a[2];
    b[2].filter = &fb;
    Song songA{}, songB{};
    songA.numChannels = songB.numChannels = 1;
    songA.extraVoices = songB.extraVoices = 1;
    songA.voices = a.data();
    songB.voices = b.data();
    std::vector<int32_t> mixA(2 * 600), mixB(2 * 600);
    MixVoicesIntoCleared(songA, mixA.data(), 300);
    MixVoicesStepByStep(songB, mixB.data(), 300);
    a[2].targetLeft = b[2].targetLeft = 100;
    MixVoicesIntoCleared(songA, mixA.data() + 600, 300);
    MixVoicesStepByStep(songB, mixB.data() + 600, 300);
    const char* name = MixKernelsName(kernels);
    EXPECT_EQ(fa.y1, fb.y1) << name;
    EXPECT_EQ(fa.y2, fb.y2) << name;
    EXPECT_EQ(a[2].position, b[2].position) << name;
    EXPECT_EQ(mixA, mixB) << name;
  }
  SetMixKernels(WidestMixKernels());
}

// Random songs' worth of voices: every loop kind, short and long loops
// (shorter than the sinc's taps too), ramps set up, running or about to
// restart, either direction, many voices at once so that the sums reach the
// 32-bit limits; each kernel with each interpolation, without controls and
// with them (random channel volumes, or every channel at 64).
TEST(FastMixer, VoicesEqualTheSteps) {
  Random r{2};
  const std::vector<MixKernels> kernelsToRun = AvailableKernels();
  constexpr int kSettings = 6;  // no controls; linear at 64; linear, nearest, cubic, sinc at random volumes
  constexpr uint8_t kTaps[kSettings] = {kLinearTaps, kLinearTaps, kLinearTaps, kNearestTaps, kCubicTaps, kSincTaps};
  for (int round = 0; round < 1200; ++round) {
    std::vector<std::unique_ptr<Sample, FreeSample>> samples;
    for (int i = 0; i < 6; ++i) {
      const int32_t length = 1 + static_cast<int32_t>(r.Below(i < 3 ? 6 : 3000));
      auto* s = static_cast<Sample*>(std::calloc(1, sizeof(Sample) + (length + 3) * sizeof(int16_t)));
      s->length = length;
      s->loopType = static_cast<uint8_t>(r.Below(4));
      s->loopStart = static_cast<int32_t>(r.Below(static_cast<uint32_t>(length)));
      s->loopLength = 1 + static_cast<int32_t>(r.Below(static_cast<uint32_t>(length - s->loopStart)));
      if (s->loopType == 0) {
        s->loopStart = 0;
        s->loopLength = length;
      }
      for (int32_t k = 0; k < length + 3; ++k) s->data[k] = r.Value();
      // Quiet samples too, bounded by their own peak (where the loud
      // voices' sums pass the limit later than full scale would say).
      if (r.Below(2) == 0) {
        const int shift = 1 + static_cast<int>(r.Below(12));
        for (int32_t k = 0; k < length + 3; ++k) s->data[k] = static_cast<int16_t>(s->data[k] >> shift);
        s->peakHeadroom = PeakHeadroomOf(*s);
      }
      samples.emplace_back(s);
    }
    const int channels = 1 + static_cast<int>(r.Below(32));
    // Now and then a pool of voices beyond the pairs (IT's), each sounding
    // for any channel, and filtered voices.
    const int extra = r.Below(3) == 0 ? static_cast<int>(r.Below(16)) : 0;
    std::vector<Voice> a(2 * channels + extra);
    for (Voice& v : a) {
      if (r.Below(8) == 0) continue;  // idle
      const Sample* s = samples[r.Below(6)].get();
      v.sample = s;
      v.step = r.Step();
      v.position = r.Below(static_cast<uint32_t>(s->length));
      v.positionFraction = r.Next();
      v.backward = s->loopType == 2 && v.position >= static_cast<uint32_t>(s->loopStart) &&
                   v.position < static_cast<uint32_t>(s->loopStart + s->loopLength) && r.Below(2);
      v.targetLeft = r.Below(3) == 0 ? 0 : r.Between(0, 127);
      v.targetRight = r.Below(3) == 0 ? 0 : r.Between(0, 127);
      switch (r.Below(3)) {
        case 0:  // settled, or silent
          v.currentLeft = v.targetLeft * 128;
          v.currentRight = v.targetRight * 128;
          break;
        case 1:  // a ramp under way
          v.currentLeft = r.Volume();
          v.currentRight = r.Volume();
          v.rampFrames = static_cast<uint16_t>(1 + r.Below(128));
          v.rampKey = static_cast<uint32_t>(v.targetLeft) * 65536u + static_cast<uint32_t>(v.targetRight);
          v.rampStepLeft = (v.targetLeft * 128 - v.currentLeft) >> 7;
          v.rampStepRight = (v.targetRight * 128 - v.currentRight) >> 7;
          break;
        default:  // targets changed: a ramp starts
          v.currentLeft = r.Volume();
          v.currentRight = r.Volume();
          break;
      }
    }
    std::vector<VoiceFilter> filtersA(a.size());
    if (extra > 0) {
      for (size_t i = 0; i < a.size(); ++i) {
        if (i >= 2u * channels) {
          a[i].channelFromPair = static_cast<int8_t>(static_cast<int>(r.Below(channels)) - static_cast<int>(i / 2));
        }
        if (a[i].sample != nullptr && r.Below(3) == 0) {
          SetResonantFilter(filtersA[i], r.Between(0, 127), 0, r.Between(0, 127), 48000);
          ResetFilterHistory(filtersA[i]);
          a[i].filter = &filtersA[i];
        }
      }
    }
    // Each kernel mixes the same voices in the same runs.
    const MixKernels kernels = kernelsToRun[round % kernelsToRun.size()];
    ASSERT_TRUE(SetMixKernels(kernels));
    const int setting = static_cast<int>((round / kernelsToRun.size()) % kSettings);
    MixControls controls{};
    BindMixControls(controls);
    controls.taps = kTaps[setting];
    if (setting >= 2) {
      for (uint8_t& volume : controls.channelVolume) volume = static_cast<uint8_t>(r.Below(3) == 0 ? 64 : r.Below(65));
    }
    const std::string name = std::string(MixKernelsName(kernels)) + " taps " + std::to_string(controls.taps) +
                             (setting == 0 ? " without controls" : "");
    std::vector<Voice> b = a, c = a;
    const std::vector<Voice> start = a;
    std::vector<VoiceFilter> filtersB = filtersA, filtersC = filtersA;
    for (size_t i = 0; i < a.size(); ++i) {
      if (a[i].filter == nullptr) continue;
      b[i].filter = &filtersB[i];
      c[i].filter = &filtersC[i];
    }
    const uint32_t frames = 1 + r.Below(2048);
    // A cleared buffer (where the plain adds may stand in for the
    // saturating ones when the voices allow), or one near the limits.
    // A cleared buffer may be mixed as one (the render loop's blocks).
    std::vector<int32_t> mixA(2 * frames);
    const bool cleared = r.Below(2) == 0;
    if (!cleared) {
      for (int32_t& x : mixA) x = r.Below(8) == 0 ? INT32_MAX - r.Between(0, 1000) : 0;
    }
    std::vector<int32_t> mixB = mixA, mixC = mixA;
    Song songA{}, songB{}, songC{};
    songA.numChannels = songB.numChannels = songC.numChannels = channels;
    songA.extraVoices = songB.extraVoices = songC.extraVoices = extra;
    songC.voices = c.data();
    songA.voices = a.data();
    songB.voices = b.data();
    if (setting > 0) songA.mixControls = songB.mixControls = &controls;
    for (uint32_t done = 0; done < frames;) {
      const uint32_t run = 1 + r.Below(frames - done);
      // Each run lands on frames no earlier run touched.
      if (cleared && r.Below(2) == 0) {
        MixVoicesIntoCleared(songA, mixA.data() + 2 * done, run);
      } else {
        MixVoices(songA, mixA.data() + 2 * done, run);
      }
      MixVoicesStepByStep(songB, mixB.data() + 2 * done, run);
      MixVoicesStepByStep(songC, mixC.data() + 2 * done, run);
      done += run;
    }
    ASSERT_EQ(mixA, mixB) << name << " round " << round;
    // Linear with every channel at 64 is the mixer without controls.
    if (setting == 1) {
      ASSERT_EQ(mixB, mixC) << name << " round " << round;
    }
    for (size_t i = 0; i < a.size(); ++i) {
      const Voice &x = a[i], &y = b[i];
      ASSERT_EQ(x.sample, y.sample) << name << " round " << round << " voice " << i;
      ASSERT_EQ(x.position, y.position) << name << " round " << round << " voice " << i;
      ASSERT_EQ(x.positionFraction, y.positionFraction) << name << " round " << round << " voice " << i;
      ASSERT_EQ(x.step, y.step) << name << " round " << round << " voice " << i;
      ASSERT_EQ(x.backward, y.backward) << name << " round " << round << " voice " << i;
      ASSERT_EQ(x.currentLeft, y.currentLeft) << name << " round " << round << " voice " << i;
      ASSERT_EQ(x.currentRight, y.currentRight) << name << " round " << round << " voice " << i;
      ASSERT_EQ(x.rampFrames, y.rampFrames) << name << " round " << round << " voice " << i;
      ASSERT_EQ(x.rampStepLeft, y.rampStepLeft) << name << " round " << round << " voice " << i;
      ASSERT_EQ(x.rampStepRight, y.rampStepRight) << name << " round " << round << " voice " << i;
      ASSERT_EQ(x.rampKey, y.rampKey) << name << " round " << round << " voice " << i;
      ASSERT_EQ(filtersA[i].y1, filtersB[i].y1) << name << " round " << round << " voice " << i;
      ASSERT_EQ(filtersA[i].y2, filtersB[i].y2) << name << " round " << round << " voice " << i;
      // The sequencer's targets are back as they were.
      ASSERT_EQ(x.targetLeft, start[i].targetLeft) << name << " round " << round << " voice " << i;
      ASSERT_EQ(x.targetRight, start[i].targetRight) << name << " round " << round << " voice " << i;
    }
  }
  SetMixKernels(WidestMixKernels());
}

}  // namespace
