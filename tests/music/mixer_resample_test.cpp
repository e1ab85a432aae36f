// The interpolation kinds on hand-made voices: which sample points each
// reads at a sample's start and end and around forward and ping-pong
// loops, the channel volume on the targets, and the aliasing of a high
// sine against linear's, measured.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "music/mix/mix_kernels.h"
#include "music/mix/mix_resample.h"
#include "music/mix/mixer.h"
#include "music/song.h"

namespace {

using namespace mgm;

constexpr uint64_t kOne = uint64_t{1} << 32;

struct FreeSample {
  void operator()(Sample* s) const { std::free(s); }
};
using SamplePtr = std::unique_ptr<Sample, FreeSample>;

// Points 1000, 2000, ... (distinct, so a wrong tap shows), +3 spare zero.
SamplePtr MakeSample(int32_t length, uint8_t loopType, int32_t loopStart, int32_t loopLength) {
  auto* s = static_cast<Sample*>(std::calloc(1, sizeof(Sample) + (length + 3) * sizeof(int16_t)));
  s->length = length;
  s->loopType = loopType;
  s->loopStart = loopStart;
  s->loopLength = loopLength;
  for (int32_t i = 0; i < length; ++i) s->data[i] = static_cast<int16_t>(1000 * (i + 1) * (i % 2 ? -1 : 1));
  return SamplePtr(s);
}

// A voice settled at volume 64 on the left only: one frame adds 64 x 64 x y
// for the interpolated value y (the mixer's scale), so y can be read back.
Voice SettledVoice(const Sample* s, uint64_t position, bool backward) {
  Voice v{};
  v.sample = s;
  v.step = kOne / 4;
  v.position = static_cast<uint32_t>(position >> 32);
  v.positionFraction = static_cast<uint32_t>(position);
  v.backward = backward ? 1 : 0;
  v.targetLeft = 64;
  v.currentLeft = 64 * 128;
  v.rampKey = 64u * 65536u;
  return v;
}

// A song of one channel whose first voice is `v`, under controls of the
// kind and the channel's volume.
struct OneChannel {
  MixControls controls{};
  Voice voices[2];
  Song song{};
  OneChannel(const Voice& v, uint8_t taps, uint8_t volume = 64) : voices{v, Voice{}} {
    BindMixControls(controls);
    controls.taps = taps;
    controls.channelVolume[0] = volume;
    song.numChannels = 1;
    song.voices = voices;
    song.mixControls = &controls;
  }
  OneChannel(const OneChannel&) = delete;
  OneChannel& operator=(const OneChannel&) = delete;
  std::vector<int32_t> Mix(uint32_t frames) {
    std::vector<int32_t> mix(2 * frames);
    MixVoices(song, mix.data(), frames);
    return mix;
  }
};

int32_t FirstFrameLeft(const Voice& v, uint8_t taps, MixKernels kernels, uint8_t channelVolume = 64) {
  EXPECT_TRUE(SetMixKernels(kernels));
  OneChannel one(v, taps, channelVolume);
  const int32_t left = one.Mix(1)[0];
  SetMixKernels(WidestMixKernels());
  return left;
}

// What the kind makes of the listed points (-1: silence) at the fraction.
int32_t Expected(uint8_t taps, const Sample& s, const std::vector<int>& points, uint32_t fraction) {
  std::vector<int16_t> values;
  for (int p : points) values.push_back(p < 0 ? 0 : s.data[p]);
  return 64 * 64 * InterpolateAt(taps, values.data() + TapsBefore(taps), fraction);
}

struct EdgeCase {
  const char* what;
  uint8_t taps;
  int32_t length, loopStart, loopLength;
  uint8_t loopType;
  double position;
  bool backward;
  std::vector<int> points;  // what the taps read, first to last
};

TEST(Resampling, TapsAtEdgesReadTheRightPoints) {
  const std::vector<EdgeCase> cases = {
      {"sinc before a forward loop's end wraps to its start", kSincTaps, 8, 4, 4, 1, 7.5, false,
       {4, 5, 6, 7, 4, 5, 6, 7}},
      {"sinc inside a forward loop reads its end before its start", kSincTaps, 8, 2, 6, 1, 2.5, false,
       {5, 6, 7, 2, 3, 4, 5, 6}},
      {"sinc before a forward loop reads the points before it", kSincTaps, 12, 6, 4, 1, 4.5, false,
       {1, 2, 3, 4, 5, 6, 7, 8}},
      {"sinc before a ping-pong loop's end reads it backwards", kSincTaps, 8, 4, 4, 2, 7.5, false,
       {4, 5, 6, 7, 7, 6, 5, 4}},
      {"sinc moving back to a ping-pong loop's start mirrors it", kSincTaps, 8, 4, 4, 2, 4.5, true,
       {6, 5, 4, 4, 5, 6, 7, 7}},
      {"sinc at a sample's end hears silence after it", kSincTaps, 8, 0, 8, 0, 6.25, false,
       {3, 4, 5, 6, 7, -1, -1, -1}},
      {"sinc at a sample's start hears silence before it", kSincTaps, 8, 0, 8, 0, 1.5, false,
       {-1, -1, 0, 1, 2, 3, 4, 5}},
      {"sinc past a loop that stops hears silence", kSincTaps, 12, 2, 6, 3, 6.5, false,
       {3, 4, 5, 6, 7, -1, -1, -1}},
      {"sinc beyond a loop's end plays the sample to its end", kSincTaps, 12, 2, 4, 1, 9.5, false,
       {6, 7, 8, 9, 10, 11, -1, -1}},
      {"sinc on a loop shorter than its taps wraps again and again", kSincTaps, 3, 1, 2, 1, 2.5, false,
       {1, 2, 1, 2, 1, 2, 1, 2}},
      {"cubic before a forward loop's end wraps to its start", kCubicTaps, 8, 4, 4, 1, 7.5, false,
       {6, 7, 4, 5}},
      {"cubic at a sample's start", kCubicTaps, 8, 0, 8, 0, 0.5, false, {-1, 0, 1, 2}},
      {"cubic before a ping-pong loop's end", kCubicTaps, 8, 4, 4, 2, 7.25, false, {6, 7, 7, 6}},
      {"nearest rounds up to a forward loop's start", kNearestTaps, 8, 4, 4, 1, 7.75, false, {7, 4}},
      {"nearest rounds down inside the loop", kNearestTaps, 8, 4, 4, 1, 7.25, false, {7, 4}},
      {"nearest past a sample's end is silent", kNearestTaps, 8, 0, 8, 0, 7.5, false, {7, -1}},
  };
  for (const EdgeCase& c : cases) {
    const SamplePtr s = MakeSample(c.length, c.loopType, c.loopStart, c.loopLength);
    const uint64_t position = static_cast<uint64_t>(c.position * 4294967296.0);
    const int32_t want = Expected(c.taps, *s, c.points, static_cast<uint32_t>(position));
    for (MixKernels kernels : kAllMixKernels) {
      if (!MixKernelsAvailable(kernels)) continue;
      EXPECT_EQ(FirstFrameLeft(SettledVoice(s.get(), position, c.backward), c.taps, kernels), want)
          << c.what << " (" << MixKernelsName(kernels) << ")";
    }
  }
}

// The weights: every phase sums to one (a constant sample stays itself),
// each phase mirrors the one as far from the next point (no phase shift),
// and the cubic passes through the sample points (the sinc, a low-pass at
// 0.45 of the rate, does not quite).
TEST(Resampling, WeightsKeepConstantsAndPhase) {
  for (uint8_t taps : {kCubicTaps, kSincTaps}) {
    for (uint32_t phase = 0; phase <= 1024; ++phase) {
      const int16_t* w = InterpolationWeights(taps, phase);
      int32_t sum = 0, magnitude = 0;
      for (uint32_t k = 0; k < taps; ++k) {
        sum += w[k];
        magnitude += std::abs(w[k]);
      }
      EXPECT_EQ(sum, 16384) << int{taps} << " taps, phase " << phase;
      // The multiply-adds cannot leave 32 bits.
      EXPECT_LT(magnitude, 2 * 16384) << int{taps} << " taps, phase " << phase;
    }
    for (uint32_t phase = 0; phase <= 1024; ++phase) {
      const int16_t* w = InterpolationWeights(taps, phase);
      const int16_t* mirror = InterpolationWeights(taps, 1024 - phase);
      for (uint32_t k = 0; k < taps; ++k) {
        EXPECT_EQ(w[k], mirror[taps - 1 - k]) << int{taps} << " taps, phase " << phase << ", tap " << k;
      }
    }
  }
  const int16_t* w0 = InterpolationWeights(kCubicTaps, 0);
  const int16_t* w1 = InterpolationWeights(kCubicTaps, 1024);
  for (uint32_t k = 0; k < 4; ++k) {
    EXPECT_EQ(w0[k], k == 1 ? 16384 : 0);
    EXPECT_EQ(w1[k], k == 2 ? 16384 : 0);
  }
  // Full-scale points in alternating sign overshoot: the value is held.
  const int16_t ringing[8] = {-32768, 32767, -32768, 32767, 32767, -32768, 32767, -32768};
  EXPECT_EQ(InterpolateAt(kSincTaps, ringing + 3, 1u << 31), 32767);
}

// The tables are constant evaluation's (GCC's, Clang's and Emscripten's
// alike, on every target): their hash as recorded, so that a compiler that
// made other integers is caught here rather than in the sound.
TEST(Resampling, WeightTablesAreTheRecordedOnes) {
  uint64_t hash = 1469598103934665603ull;
  for (uint8_t taps : {kCubicTaps, kSincTaps}) {
    for (uint32_t phase = 0; phase <= 1024; ++phase) {
      const int16_t* w = InterpolationWeights(taps, phase);
      for (uint32_t k = 0; k < taps; ++k) hash = (hash ^ static_cast<uint16_t>(w[k])) * 1099511628211ull;
    }
  }
  EXPECT_EQ(hash, 0xd6767ccd2493cc17ull);
}

// A channel below 64 scales its voices' targets; the ramp runs there.
TEST(Resampling, ChannelVolumeScalesTheTargets) {
  const SamplePtr s = MakeSample(8, 1, 0, 8);
  for (uint8_t taps : {kLinearTaps, kCubicTaps}) {
    const int32_t full = FirstFrameLeft(SettledVoice(s.get(), 3 * kOne, false), taps, MixKernels::kScalar);
    EXPECT_EQ(full, 64 * 64 * s->data[3]);
    // Settled at 64 x 128, the ramp towards 32 x 128 takes a step of -32 first.
    const int32_t half = FirstFrameLeft(SettledVoice(s.get(), 3 * kOne, false), taps, MixKernels::kScalar, 32);
    EXPECT_EQ(half, full);  // the first frame at the old volume
    OneChannel one(SettledVoice(s.get(), 3 * kOne, false), taps, 32);
    one.Mix(200);
    EXPECT_EQ(one.voices[0].currentLeft, 32 * 128);
    EXPECT_EQ(one.voices[0].targetLeft, 64);
    EXPECT_EQ(one.voices[0].rampKey, 32u * 65536u);
  }
}

// Energy away from the sine's frequency (and its multiples, folded), in dB
// below the sine's, of the left channel: Blackman-Harris window, FFT.
double AliasingDb(const std::vector<int32_t>& mix, double frequency) {
  const size_t n = mix.size() / 2;
  std::vector<std::complex<double>> x(n);
  for (size_t i = 0; i < n; ++i) {
    const double a = 2 * M_PI * i / n;
    const double w = 0.35875 - 0.48829 * std::cos(a) + 0.14128 * std::cos(2 * a) - 0.01168 * std::cos(3 * a);
    x[i] = mix[2 * i] * w;
  }
  for (size_t i = 1, j = 0; i < n; ++i) {
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(x[i], x[j]);
  }
  for (size_t len = 2; len <= n; len <<= 1) {
    const std::complex<double> turn = std::polar(1.0, -2 * M_PI / len);
    for (size_t i = 0; i < n; i += len) {
      std::complex<double> w = 1;
      for (size_t k = 0; k < len / 2; ++k, w *= turn) {
        const std::complex<double> u = x[i + k], v = x[i + k + len / 2] * w;
        x[i + k] = u + v;
        x[i + k + len / 2] = u - v;
      }
    }
  }
  double tone = 0, rest = 0;
  for (size_t b = 1; b < n / 2; ++b) {
    const double f = static_cast<double>(b) / n;
    bool harmonic = false;
    for (int h = 1; h <= 3; ++h) {
      double folded = std::fmod(h * frequency, 1.0);
      if (folded > 0.5) folded = 1 - folded;
      if (std::abs(f - folded) * n <= 6) harmonic = true;
    }
    const double e = std::norm(x[b]);
    (harmonic ? tone : rest) += e;
  }
  return 10 * std::log10(rest / tone);
}

// A sine at 0.19 of the sample's rate played at step 1.37 (0.26 of the
// output's): what is heard away from it is the interpolation's images.
TEST(Resampling, CubicAndSincAliasLessThanLinear) {
  constexpr int32_t kLength = 4000;  // 760 whole periods, looped
  auto* raw = static_cast<Sample*>(std::calloc(1, sizeof(Sample) + (kLength + 3) * sizeof(int16_t)));
  const SamplePtr s(raw);
  s->length = kLength;
  s->loopType = 1;
  s->loopStart = 0;
  s->loopLength = kLength;
  for (int32_t i = 0; i < kLength; ++i) s->data[i] = static_cast<int16_t>(std::lround(20000 * std::sin(2 * M_PI * 0.19 * i)));
  s->data[kLength] = s->data[0];
  constexpr double kStep = 1.37;
  Voice voice = SettledVoice(s.get(), 0, false);
  voice.step = static_cast<uint64_t>(kStep * 4294967296.0);
  double db[9] = {};
  for (uint8_t taps : {kNearestTaps, kLinearTaps, kCubicTaps, kSincTaps}) {
    std::vector<int32_t> scalar;
    for (MixKernels kernels : kAllMixKernels) {
      if (!MixKernelsAvailable(kernels)) continue;
      ASSERT_TRUE(SetMixKernels(kernels));
      OneChannel one(voice, taps);
      const std::vector<int32_t> mix = one.Mix(16384);
      if (kernels == MixKernels::kScalar) {
        scalar = mix;
        db[taps] = AliasingDb(mix, 0.19 * kStep);
      } else {
        EXPECT_TRUE(mix == scalar) << MixKernelsName(kernels) << ", " << int{taps} << " taps";
      }
    }
  }
  SetMixKernels(WidestMixKernels());
  std::printf("images below the sine: nearest %.1f dB, linear %.1f dB, cubic %.1f dB, sinc %.1f dB\n",
              -db[kNearestTaps], -db[kLinearTaps], -db[kCubicTaps], -db[kSincTaps]);
  EXPECT_LT(db[kLinearTaps], db[kNearestTaps]);
  EXPECT_LE(db[kCubicTaps], db[kLinearTaps] - 10);
  EXPECT_LE(db[kSincTaps], db[kLinearTaps] - 10);
  EXPECT_LT(db[kSincTaps], db[kCubicTaps]);
}

}  // namespace
