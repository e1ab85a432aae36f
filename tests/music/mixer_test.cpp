// MixVoices on hand-made voices: interpolation, rounding, ramps, loops.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "music/mix/mixer.h"
#include "music/song.h"

namespace {

using namespace mgm;

// Positions and steps are 32.32 fixed point, whole samples in the upper half and the fraction in
// the lower, so kOne + (kOne >> 1) is sample 1.5.
constexpr uint64_t kOne = uint64_t{1} << 32;

// Header and values share one calloc block, so the owning pointer must release it with free, not
// delete.
struct FreeSample {
  void operator()(Sample* s) const { std::free(s); }
};
using SamplePtr = std::unique_ptr<Sample, FreeSample>;

// A sample of `length` values (+3 spare, zero) with its loop.
SamplePtr MakeSample(int32_t length, uint8_t loopType = 0, int32_t loopStart = 0,
                     int32_t loopLength = -1) {
  // The spare values leave room for a guard when the loop ends at the sample's end: a loop 0 + 8
  // in 8 values puts it at data[8].
  size_t bytes = sizeof(Sample) + (static_cast<size_t>(length) + 3) * sizeof(int16_t);
  auto* s = static_cast<Sample*>(std::calloc(1, bytes));
  s->length = length;
  s->loopType = loopType;
  s->loopStart = loopStart;
  // A negative loopLength stretches the loop to the sample's end: length 6 with start 2 gives 4.
  s->loopLength = loopLength < 0 ? length - loopStart : loopLength;
  return SamplePtr(s);
}

// Sets the value that interpolation reads just past the loop: the loop's first value for a forward
// loop, its last one again for ping-pong. It overwrites whatever stands at the loop end, so call
// it after filling the data.
void WriteGuard(Sample* s) {
  int32_t end = s->loopStart + s->loopLength;
  if (s->loopType == 1) s->data[end] = s->data[s->loopStart];
  if (s->loopType == 2) s->data[end] = s->data[end - 1];
}

class MixerTest : public ::testing::Test {
 protected:
  // A song of one channel whose voices are voices_.
  void SetUp() override {
    std::memset(voices_, 0, sizeof voices_);
    song_.voices = voices_;
    song_.numChannels = 1;
  }
  // A voice at rest with settled volumes (no ramp pending).
  Voice& SettledVoice(const Sample* sample, int32_t left, int32_t right, uint64_t step,
                      uint64_t position = 0) {
    Voice& v = voices_[0];
    v.sample = sample;
    v.targetLeft = left;
    v.targetRight = right;
    v.currentLeft = left * 128;
    v.currentRight = right * 128;
    v.step = step;
    v.position = static_cast<uint32_t>(position >> 32);
    v.positionFraction = static_cast<uint32_t>(position);
    return v;
  }
  std::vector<int32_t> Mix(uint32_t frames) {
    std::vector<int32_t> mix(2 * frames, 0);
    MixVoices(song_, mix.data(), frames);
    return mix;
  }

  Song song_{};
  // Two voices belong to one channel; the second stays zeroed, without a sample, and adds nothing.
  Voice voices_[2];
};

TEST_F(MixerTest, InterpolatesHalfwayWithSixExtraBits) {
  auto s = MakeSample(4, 1, 0, 4);
  s->data[1] = 1000;
  s->data[2] = 2000;
  // Position 1.5 lies halfway between 1000 and 2000, which gives 1500; with one frame mixed, the
  // step has no influence on the sum.
  SettledVoice(s.get(), 64, 0, kOne / 1000, kOne + (kOne >> 1));
  auto mix = Mix(1);
  EXPECT_EQ(mix[0], 6144000);  // 64 x 1500 x 8192 / 128
  EXPECT_EQ(mix[1], 0);
}

TEST_F(MixerTest, RoundsNegativeContributionsLikePositiveOnes) {
  struct Case {
    int16_t value;   // s = 64 x value at fraction 0
    int32_t volume;  // currentLeft
    int32_t added;
  };
  // The sum is 64 x value x volume / 128, here value x volume / 2, cut towards zero: -1 x 3 / 2 =
  // -1.5 gives -1, where a plain arithmetic shift would give -2.
  const Case cases[] = {
      {1, 1, 0}, {1, 2, 1}, {-1, 1, 0}, {-1, 2, -1}, {-1, 3, -1},
  };
  for (const Case& c : cases) {
    auto s = MakeSample(8, 1, 0, 8);
    // Nine values for a loop of eight: the guard is filled too, so interpolation runs between
    // equal values.
    for (int i = 0; i < 9; ++i) s->data[i] = c.value;
    Voice& v = SettledVoice(s.get(), 0, 0, kOne);
    // The volume is set away from its target of 0, which calls for a ramp, but the first frame is
    // still mixed at the starting volume. That is why one frame is enough and more would blur the
    // case.
    v.currentLeft = c.volume;
    auto mix = Mix(1);
    EXPECT_EQ(mix[0], c.added) << "value " << c.value << " volume " << c.volume;
  }
}

TEST_F(MixerTest, AddsToWhatTheBufferHolds) {
  auto s = MakeSample(8, 1, 0, 8);
  for (int i = 0; i < 9; ++i) s->data[i] = 100;
  SettledVoice(s.get(), 1, 2, kOne);
  std::vector<int32_t> mix = {7, -7, 7, -7};
  MixVoices(song_, mix.data(), 2);
  EXPECT_EQ(mix, (std::vector<int32_t>{7 + 6400, -7 + 12800, 7 + 6400, -7 + 12800}));
}

TEST_F(MixerTest, RampReachesTargetInExactly128Frames) {
  auto s = MakeSample(64, 1, 0, 64);
  Voice& v = SettledVoice(s.get(), 0, 0, kOne);
  v.targetLeft = 100;
  v.targetRight = 100;
  Mix(1);
  // The step is the distance over 128 frames, (100 x 128 - 0) >> 7 = 100. The call that sets up
  // the ramp also plays its first frame, hence 127 left.
  EXPECT_EQ(v.rampStepRight, 100);
  EXPECT_EQ(v.rampStepLeft, 100);
  EXPECT_EQ(v.rampFrames, 127);
  // The key packs the targets the ramp was made for, left in the upper 16 bits and right in the
  // lower.
  EXPECT_EQ(v.rampKey, 100u * 65536 + 100);
  Mix(127);
  EXPECT_EQ(v.currentRight, 12800);
  EXPECT_EQ(v.currentLeft, 12800);
  EXPECT_EQ(v.rampFrames, 0);
  EXPECT_EQ(v.rampStepRight, 0);
}

TEST_F(MixerTest, RetargetedRampStartsFromWhereItGot) {
  auto s = MakeSample(64, 1, 0, 64);
  Voice& v = SettledVoice(s.get(), 0, 0, kOne);
  v.targetRight = 100;
  // Half the ramp: 64 frames x 100 = 6400. The new target then gets a full 128 frames from this
  // volume, not the 64 left of the old ramp.
  Mix(64);
  ASSERT_EQ(v.currentRight, 6400);
  v.targetRight = 20;
  Mix(1);
  EXPECT_EQ(v.rampStepRight, (2560 - 6400) >> 7);  // -30
  EXPECT_EQ(v.rampFrames, 127);
  Mix(127);
  EXPECT_EQ(v.currentRight, 6400 - 30 * 128);
  EXPECT_EQ(v.rampFrames, 0);
}

TEST_F(MixerTest, RampTowardsSilenceLeavesItsResidue) {
  auto s = MakeSample(64, 1, 0, 64);
  Voice& v = SettledVoice(s.get(), 0, 0, kOne);
  v.currentRight = 1000;
  Mix(1);
  // (0 - 1000) >> 7 rounds down from -7.8 to -8, so 128 frames take off 1024 and end at -24. The
  // volume is not snapped to its target, and the remaining 173 frames leave it there.
  EXPECT_EQ(v.rampStepRight, -8);
  Mix(300);
  EXPECT_EQ(v.currentRight, -24);
  EXPECT_EQ(v.rampFrames, 0);
}

TEST_F(MixerTest, RunIsSplitWhereTheRampEnds) {
  auto s = MakeSample(256, 1, 0, 256);
  for (int i = 0; i < 257; ++i) s->data[i] = 1000;
  Voice& v = SettledVoice(s.get(), 0, 10, kOne);
  v.currentRight = 1280 - 300;
  v.rampStepRight = 10;
  v.rampFrames = 30;
  // The key matches targets 0 and 10, so the mixer takes the hand-set ramp as already running and
  // keeps its step and frame count.
  v.rampKey = 10;
  auto mix = Mix(100);
  for (int i = 0; i < 100; ++i) {
    // Value 1000 gives 64 x 1000 / 128 = 500 per volume unit. The ramp reaches 980 + 30 x 10 =
    // 1280 and must stop there, also within a run: frame 31 would otherwise use 1290.
    int32_t expected = i < 30 ? 500 * (980 + 10 * i) : 640000;
    ASSERT_EQ(mix[2 * i + 1], expected) << "frame " << i;
  }
  EXPECT_EQ(v.currentRight, 1280);
  EXPECT_EQ(v.rampFrames, 0);
  EXPECT_EQ(v.rampStepRight, 0);
}

TEST_F(MixerTest, ForwardLoopWrapsWithinOneRun) {
  auto s = MakeSample(100, 1, 10, 20);
  for (int i = 0; i < 100; ++i) s->data[i] = static_cast<int16_t>(100 * i);
  WriteGuard(s.get());
  // Volume 1 is stored as 128, which cancels the division by 128, so the sums are simply 64 x the
  // value read.
  Voice& v = SettledVoice(s.get(), 1, 0, 3 * kOne, 28 * kOne);
  auto mix = Mix(2);
  EXPECT_EQ(mix[0], 64 * 2800);  // read at 28.0
  EXPECT_EQ(mix[2], 64 * 1100);  // 31.0 wrapped to 11.0
  // The position also moves on after the last frame, 11 + 3 = 14, ready for the next call.
  EXPECT_EQ(v.position, 14u);
  EXPECT_EQ(v.positionFraction, 0u);
}

TEST_F(MixerTest, PingPongMirrorsAtTheLoopEnd) {
  auto s = MakeSample(100, 2, 10, 20);
  for (int i = 0; i < 100; ++i) s->data[i] = static_cast<int16_t>(100 * i);
  WriteGuard(s.get());
  // The guard replaces the real value 3000, so between 29.0 and 30.0 the voice holds 2900 instead
  // of rising.
  ASSERT_EQ(s->data[30], 2900);
  // The mirror about the loop end 30 is 60 - p: 30.5 becomes 29.5 and the direction flips, after
  // which the voice walks down through 28.5 to 27.5.
  Voice& v = SettledVoice(s.get(), 1, 0, kOne, 29 * kOne + kOne / 2);
  auto mix = Mix(3);
  EXPECT_EQ(mix[0], 64 * 2900);         // 29.5 towards the guard
  EXPECT_EQ(mix[2], 64 * 2900);         // 30.5 mirrored to 29.5
  EXPECT_EQ(mix[4], 64 * 2800 + 3200);  // 28.5
  EXPECT_EQ(v.backward, 1);
  EXPECT_EQ(v.position, 27u);
  EXPECT_EQ(v.positionFraction, 1u << 31);
}

TEST_F(MixerTest, PingPongTurnsForwardAgainAtLoopStart) {
  auto s = MakeSample(100, 2, 10, 20);
  Voice& v = SettledVoice(s.get(), 1, 0, kOne, 11 * kOne);
  v.backward = 1;
  Mix(2);  // reads 11.0; 10.0 mirrored to 10.0; reads 10.0
  EXPECT_EQ(v.backward, 0);
  EXPECT_EQ(v.position, 11u);
}

TEST_F(MixerTest, VoicesWithoutLoopSoundToTheirEndAndStop) {
  struct Case {
    const char* name;
    uint8_t loopType;
    int32_t loopStart, loopLength;
    uint64_t step;
    int soundingFrames;
  };
  // The expected counts are end / step: 100 / 0.5 = 200, and (10 + 20) / 1 = 30 for type 3. The
  // last frame of the first case, at 99.5, still sounds because it lies halfway between 1000 and
  // the spare zero.
  const Case cases[] = {
      {"no loop, step 0.5", 0, 0, 100, kOne / 2, 200},
      {"loop type 3 ends at its loop end", 3, 10, 20, kOne, 30},
  };
  for (const Case& c : cases) {
    auto s = MakeSample(100, c.loopType, c.loopStart, c.loopLength);
    for (int i = 0; i < 100; ++i) s->data[i] = 1000;
    Voice& v = SettledVoice(s.get(), 1, 1, c.step);
    auto mix = Mix(300);
    int sounding = 0;
    for (int i = 0; i < 300; ++i) sounding += mix[2 * i] != 0;
    EXPECT_EQ(sounding, c.soundingFrames) << c.name;
    EXPECT_EQ(mix[2 * (c.soundingFrames - 1)] != 0, true) << c.name;
    EXPECT_EQ(v.sample, nullptr) << c.name;
    EXPECT_EQ(v.position, 0u) << c.name;
    EXPECT_EQ(v.positionFraction, 0u) << c.name;
  }
}

TEST_F(MixerTest, EmptySampleGoesIdleAddingNothing) {
  auto s = MakeSample(0);
  Voice& v = SettledVoice(s.get(), 64, 64, kOne);
  auto mix = Mix(16);
  for (int32_t x : mix) ASSERT_EQ(x, 0);
  // An empty sample releases the voice, unlike a position beyond the end of a sample with data,
  // which leaves the voice as it was.
  EXPECT_EQ(v.sample, nullptr);
}

TEST_F(MixerTest, TooSmallStepBecomesTheFortyHertzStep) {
  struct Case {
    uint64_t step, stored;
  };
  // Steps of 31 and less are replaced, and the replacement is written back to the voice; 32 is the
  // smallest step kept.
  const Case cases[] = {{0, 3579136}, {31, 3579136}, {32, 32}};
  for (const Case& c : cases) {
    auto s = MakeSample(64, 1, 0, 64);
    Voice& v = SettledVoice(s.get(), 1, 1, c.step);
    Mix(4);
    EXPECT_EQ(v.step, c.stored) << "step " << c.step;
  }
}

TEST_F(MixerTest, VoicePastItsBoundarySitsOut) {
  auto s = MakeSample(100);
  for (int i = 0; i < 100; ++i) s->data[i] = 1000;
  Voice& v = SettledVoice(s.get(), 1, 1, kOne, 150 * kOne);
  auto mix = Mix(8);
  for (int32_t x : mix) ASSERT_EQ(x, 0);
  // The voice is neither advanced nor stopped: position and sample stay as they were set.
  EXPECT_EQ(v.position, 150u);
  EXPECT_EQ(v.sample, s.get());
}

TEST_F(MixerTest, ManyLoudVoicesInPhaseHoldAtTheLimitInsteadOfWrapping) {
  Voice voices[128] = {};
  song_.voices = voices;
  song_.numChannels = 64;
  for (int sign : {1, -1}) {
    auto s = MakeSample(64, 1, 0, 64);
    for (int i = 0; i < 65; ++i) s->data[i] = static_cast<int16_t>(sign * 32767);
    for (Voice& v : voices) {
      v = Voice{};
      v.sample = s.get();
      v.step = kOne;
      v.targetLeft = v.targetRight = 127;
      v.currentLeft = v.currentRight = 127 * 128;
    }
    std::vector<int32_t> mix(8, 0);
    MixVoices(song_, mix.data(), 4);
    for (int32_t x : mix) EXPECT_EQ(x, sign > 0 ? INT32_MAX : INT32_MIN);
  }
}

// A backward run whose shifted step loses low bits must not read below
// sample 0: distance 2.0 + 32 units, step 1.0 + 31 units.
TEST_F(MixerTest, BackwardRunNeverReadsBelowLoopStart) {
  auto s = MakeSample(8, 2, 0, 8);
  // The exact positions are 2.0 + 32 units, 1.0 + 1 unit, then 30 units below 0. Counting frames
  // with the step cut to 1.0 would allow the third read there, and the unsigned position would
  // wrap to a huge value.
  Voice& v = SettledVoice(s.get(), 1, 1, kOne + 31, 2 * kOne + 32);
  v.backward = 1;
  Mix(3);
  EXPECT_LT(v.position, 8u);
}

// A one-sample loop from 0 with the position a hair (20 units) short of the
// loop end: the boundary is less than one shifted unit away, yet the voice
// plays on, one frame per loop pass, instead of standing still.
TEST_F(MixerTest, OneSampleLoopAHairShortOfItsEndKeepsPlaying) {
  auto s = MakeSample(1, 1, 0, 1);
  s->data[0] = 1000;
  WriteGuard(s.get());
  // The step of 2.5 is longer than the whole loop, so the wrap has to remove several loop lengths
  // at once. Value and guard are both 1000, which makes any read inside the loop 64000.
  Voice& v = SettledVoice(s.get(), 1, 1, 2 * kOne + kOne / 2, kOne - 20);
  auto mix = Mix(100);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(mix[2 * i], 64000) << "frame " << i;
  EXPECT_EQ(v.sample, s.get());
  EXPECT_EQ(v.position, 0u);
  // 0.99999... + 100 x 2.5, back by whole loop lengths.
  EXPECT_EQ(v.positionFraction, static_cast<uint32_t>(kOne - 20 + 100 * (kOne / 2)));
}

// When the shifted quotient stops 31 units short of the loop end, the frame
// that remains before the end is played there, not before the loop start.
TEST_F(MixerTest, ForwardLoopPlaysTheFrameLeftBeforeItsEnd) {
  auto s = MakeSample(6, 1, 2, 2);
  for (int i = 0; i < 6; ++i) s->data[i] = static_cast<int16_t>(100 * i);
  WriteGuard(s.get());
  ASSERT_EQ(s->data[4], 200);
  // The reads fall 31 units short of 3.0, 3.5 and 4.0. The next position, 4.5 - 31 units, wraps by
  // the loop length 2 to 2.5 - 31 units.
  Voice& v = SettledVoice(s.get(), 1, 0, kOne / 2, 3 * kOne - 31);
  auto mix = Mix(3);
  EXPECT_EQ(mix[4], 12800);  // at 4.0 - 31 units: 300 towards the guard 200
  EXPECT_EQ(v.position, 2u);
  EXPECT_EQ(v.positionFraction, (1u << 31) - 31);
}

// Ping-pong loop 10 + 4 (E = 14): a step of any length against the loop is
// folded arithmetically, mirror by mirror, into the loop.
TEST_F(MixerTest, PingPongFoldsAnyStepIntoTheLoop) {
  struct Case {
    const char* name;
    uint64_t position;
    uint8_t backward;
    uint64_t step;
    uint64_t expected;
    uint8_t expectedBackward;
  };
  // A mirror about the end maps p to 28 - p, one about the start to 20 - p, and either flips the
  // direction. One or three mirrors happen in these cases, so the direction ends up reversed.
  const Case cases[] = {
      // 14.0 mirrored about E is 14.0 itself.
      {"onto the loop end", 13 * kOne + kOne / 2, 0, kOne / 2, 14 * kOne, 1},
      {"one loop length past the end", 13 * kOne, 0, 5 * kOne, 10 * kOne, 1},
      // 22.5 -> 5.5 -> 14.5 -> 13.5: three mirrors.
      {"over twice the loop", 13 * kOne, 0, 9 * kOne + kOne / 2, 13 * kOne + kOne / 2, 1},
      // 6.0 mirrored about 10 lands on E exactly.
      {"backward mirror onto the loop end", 11 * kOne, 1, 5 * kOne, 14 * kOne, 0},
      // -2.0 -> 22 -> 6 -> 14.
      {"backward below sample 0", 11 * kOne, 1, 13 * kOne, 14 * kOne, 0},
  };
  for (const Case& c : cases) {
    auto s = MakeSample(20, 2, 10, 4);
    // The values start at 100, so a zero sum later can only mean that the voice fell silent.
    for (int i = 0; i < 20; ++i) s->data[i] = static_cast<int16_t>(100 + i);
    WriteGuard(s.get());
    Voice& v = SettledVoice(s.get(), 1, 1, c.step, c.position);
    v.backward = c.backward;
    Mix(1);
    EXPECT_EQ((uint64_t{v.position} << 32) | v.positionFraction, c.expected) << c.name;
    EXPECT_EQ(v.backward, c.expectedBackward) << c.name;
    // It goes on sounding, inside the loop.
    auto mix = Mix(64);
    for (int i = 0; i < 64; ++i) ASSERT_NE(mix[2 * i], 0) << c.name << " frame " << i;
    EXPECT_GE(v.position, 10u) << c.name;
    // 14 is allowed because a mirrored position may rest exactly on the loop end, where the guard
    // is read.
    EXPECT_LE(v.position, 14u) << c.name;
  }
}

// Arbitrary voice states keep every read inside the sample and end.
TEST_F(MixerTest, ArbitraryStatesStayInsideTheSample) {
  // A fixed seed makes the rounds repeatable, so a reported round number can be run again.
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return seed;
  };
  for (int round = 0; round < 2000; ++round) {
    int32_t length = static_cast<int32_t>(next() % 40);
    uint8_t type = static_cast<uint8_t>(next() % 4);
    int32_t start = length ? static_cast<int32_t>(next() % length) : 0;
    // Keeps the loop inside the sample: length 10 with start 3 gives a loop of 1 to 7. The
    // conditions here and above avoid a modulo by zero for an empty sample.
    int32_t loopLength = length - start ? 1 + static_cast<int32_t>(next() % (length - start)) : 0;
    if (type == 0 || loopLength == 0) {
      type = 0;
      start = 0;
      loopLength = length;
    }
    // Heap-exact allocation so that any stray read is caught.
    auto sample = MakeSample(length, type, start, loopLength);
    Voice& v = SettledVoice(sample.get(), next() % 128, next() % 128, 0);
    // Four scales of step: around the replacement threshold of 32, below one sample, below four
    // samples, and up to 64 samples, which exceeds the longest sample of 39.
    uint64_t stepKinds[] = {next() % 64, next(), (uint64_t{next()} << 2) | next() % 4,
                            (uint64_t{next() % 64} << 32) | next()};
    v.step = stepKinds[next() % 4];
    // Reaches from 0 to length + 1, so voices also start on the end and one past it.
    v.position = next() % static_cast<uint32_t>(length + 2);
    v.positionFraction = next();
    v.backward = type == 2 ? next() % 2 : 0;
    // A backward voice is kept from starting below its loop start; one beyond the loop end is left
    // in as a case.
    if (v.backward && v.position < static_cast<uint32_t>(start)) v.position = start;
    Mix(1 + next() % 1024);
    if (v.sample) {
      // The bound is length + 1, not length, because a voice that starts past its boundary stays
      // where it was put.
      EXPECT_LE(v.position, static_cast<uint32_t>(length) + 1) << "round " << round;
    }
  }
}

}  // namespace
