// Seeking moves voices on without mixing them (AdvanceVoices), over a
// loop's repeats at once where it can: the voice must end exactly as
// mixing the same frames leaves it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "music/mix/mixer.h"
#include "music/song.h"

namespace {

using namespace mgm;

// Positions and steps are 32.32 fixed point: kOne is one whole sample point, so kOne * 7 / 10
// moves a voice on by about 0.7 points a frame.
constexpr uint64_t kOne = uint64_t{1} << 32;

struct Case {
  const char* name;
  int32_t length, loopStart, loopLength;
  uint8_t loopType;
  uint64_t step, position;
  int32_t currentLeft;  // applied volume, the target 40 (x 128 when settled)
  uint32_t frames;
};

TEST(AdvanceVoices, EndsWhereMixingTheSameFramesEnds) {
  // The step of 40000.5 over 200000 frames covers 8000100000 points, more than the 2^32 whole
  // points that 32.32 can hold, so a plain step times frames would wrap. With the step of 7 from
  // point 10, each frame lands on 17, exactly the loop's end.
  const Case cases[] = {
      {"loop of 192, step 0.7", 256, 64, 192, 1, kOne * 7 / 10, 70 * kOne, 40 * 128, 3750},
      {"loop of 192, step 5.3, from before the loop", 256, 64, 192, 1, kOne * 53 / 10, 3 * kOne + 77, 40 * 128, 3750},
      {"loop of 1, step 2.5", 16, 15, 1, 1, kOne * 5 / 2, 15 * kOne, 40 * 128, 5000},
      {"loop of 7, a step of whole loops: every wrap on the loop end", 64, 10, 7, 1, 7 * kOne, 10 * kOne, 40 * 128,
       4000},
      {"loop of 7, steps that land on the loop end now and then", 64, 10, 7, 1, kOne * 7 / 4, 10 * kOne, 40 * 128,
       4001},
      {"loop of 3, step 60.01", 16, 4, 3, 1, kOne * 6001 / 100, 5 * kOne, 40 * 128, 100000},
      {"loop of 3, step 40000.5: past 64 bits", 16, 4, 3, 1, 40000 * kOne + kOne / 2, 5 * kOne, 40 * 128, 200000},
      {"loop of 1000, step 0.013 (no repeat)", 2000, 1000, 1000, 1, kOne * 13 / 1000, 1500 * kOne, 40 * 128, 3750},
      {"a ramp still to run", 256, 64, 192, 1, kOne * 33 / 10, 70 * kOne, 0, 3750},
      {"ping-pong loop", 256, 64, 100, 2, kOne * 33 / 10, 70 * kOne, 40 * 128, 3750},
      {"no loop, to the end", 5000, 0, 0, 0, kOne * 3 / 2, 0, 40 * 128, 3750},
      {"the smallest step", 256, 64, 192, 1, 1, 70 * kOne, 40 * 128, 30000},
  };
  for (const Case& c : cases) {
    // calloc leaves the three values past the length at zero, as well as every header field not
    // set below.
    auto* sample = static_cast<Sample*>(std::calloc(1, sizeof(Sample) + (size_t(c.length) + 3) * sizeof(int16_t)));
    sample->length = c.length;
    sample->loopStart = c.loopStart;
    sample->loopLength = c.loopLength;
    sample->loopType = c.loopType;
    for (int32_t i = 0; i < c.length; ++i) sample->data[i] = static_cast<int16_t>((i * 37) % 201 - 100);
    // Each song gets one channel's pair of voices; the second has no sample and stays idle.
    Voice voices[2][2] = {};
    Song songs[2] = {};
    for (int k = 0; k < 2; ++k) {
      Voice& v = voices[k][0];
      v.sample = sample;
      v.step = c.step;
      // The high half is the whole point and the low half the fraction: 3 * kOne + 77 becomes
      // point 3, fraction 77.
      v.position = static_cast<uint32_t>(c.position >> 32);
      v.positionFraction = static_cast<uint32_t>(c.position);
      v.targetLeft = v.targetRight = 40;
      v.currentLeft = v.currentRight = c.currentLeft;
      songs[k].voices = voices[k];
      songs[k].numChannels = 1;
    }
    // Two sums per frame, left and right. Both calls are handed this buffer, but only the voices
    // are compared.
    std::vector<int32_t> mix(2 * size_t{c.frames}, 0);
    MixVoices(songs[0], mix.data(), c.frames);
    AdvanceVoices(songs[1], mix.data(), c.frames);
    // The bytes of the whole voice are compared, ramp state and sample pointer included, which is
    // why both voices share one sample. EXPECT rather than ASSERT lets a failing case still reach
    // the free below.
    EXPECT_EQ(std::memcmp(&voices[0][0], &voices[1][0], sizeof(Voice)), 0)
        << c.name << ": mixed at " << voices[0][0].position << "+" << voices[0][0].positionFraction
        << ", moved on to " << voices[1][0].position << "+" << voices[1][0].positionFraction;
    std::free(sample);
  }
}

}  // namespace
