// The fast conversion of the mix against the conversion value by value:
// every rounding edge (multiples of 16320 and the halfway points around
// them, up to and past the clip), the 32-bit extremes, every output volume.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "music/mix/mix_conversion.h"
#include "music/mix/mix_kernels.h"
#include "music/player_state.h"

namespace {

using namespace mgm;

// Every kernel this build and processor run.
void ExpectSameConversion(const std::vector<int32_t>& mix, uint32_t volume) {
  std::vector<int16_t> steps(mix.size());
  const ConvertedLevels b =
      ConvertMixStepByStep(mix.data(), steps.data(), static_cast<uint32_t>(mix.size()), volume);
  for (MixKernels kernels : kAllMixKernels) {
    if (!MixKernelsAvailable(kernels)) continue;
    std::vector<int16_t> fast(mix.size());
    const ConvertedLevels a =
        ConvertMixFast(mix.data(), fast.data(), static_cast<uint32_t>(mix.size()), volume, kernels);
    const char* name = MixKernelsName(kernels);
    ASSERT_EQ(fast, steps) << name << " volume " << volume;
    ASSERT_EQ(a.left, b.left) << name << " volume " << volume;
    ASSERT_EQ(a.right, b.right) << name << " volume " << volume;
    std::vector<int16_t> values(mix.size());
    ConvertMixValues(mix.data(), values.data(), static_cast<uint32_t>(mix.size()), volume, kernels);
    ASSERT_EQ(values, steps) << name << " volume " << volume << ", values alone";
  }
}

TEST(MixConversion, FastEqualsTheStepsAtEveryEdge) {
  std::vector<int32_t> edges = {0, 1, -1, INT32_MAX, INT32_MIN, INT32_MIN + 1, INT32_MAX - 1};
  for (int64_t k = 0; k <= 32770; ++k) {
    for (int64_t base : {k * 16320, k * 16320 + 8160}) {
      for (int64_t d = -2; d <= 2; ++d) {
        const int64_t m = base + d;
        if (m < 0 || m > INT32_MAX) continue;
        edges.push_back(static_cast<int32_t>(m));
        edges.push_back(static_cast<int32_t>(-m));
      }
    }
  }
  // An odd count leaves a tail for the value-by-value path.
  edges.push_back(123456789);
  for (uint32_t volume : {0u, 1u, 130u, 16423u, 32767u, 32768u, 40000u, 65535u, 65536u, 100000u}) {
    ExpectSameConversion(edges, volume);
  }
  for (uint32_t level = 0; level < 26; ++level) ExpectSameConversion(edges, gVolumeTable[level]);
}

TEST(MixConversion, FastEqualsTheStepsOnRandomBlocks) {
  uint64_t state = 7;
  std::vector<int32_t> mix(2 * kBlockFrames);
  for (int round = 0; round < 200; ++round) {
    for (int32_t& x : mix) {
      state = state * 6364136223846793005ull + 1442695040888963407ull;
      x = static_cast<int32_t>(state >> 32) >> (round % 8 * 4);
    }
    ExpectSameConversion(mix, gVolumeTable[round % 26]);
  }
}

}  // namespace
