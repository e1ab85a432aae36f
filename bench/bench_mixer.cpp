// MixVoices over a busy song: the 8-channel test module at a point where
// most voices sound, a synthetic worst case of 64 channels, every voice
// playing with a ramp or a loop boundary in nearly every block, and 64
// voices at steady volumes; each with every kernel this processor runs
// (the first argument: 0 scalar, 1 SSE2, 2 AVX2, 3 portable); and the busy
// module under each interpolation kind (the second argument: the points it
// reads, 1 nearest, 2 linear, 4 cubic, 8 sinc) through the song's controls.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "music/mix/mix_kernels.h"
#include "music/mix/mix_resample.h"
#include "music/mix/mixer.h"
#include "music/player.h"
#include "music/player_state.h"
#include "music/song.h"
#include "tests/support/player_pump.h"

using namespace mgm;

namespace {

// False (and the benchmark skipped) when the processor lacks the kernels.
bool UseKernels(benchmark::State& state) {
  const auto kernels = static_cast<MixKernels>(state.range(0));
  if (!SetMixKernels(kernels)) {
    state.SkipWithError("kernels not available here");
    return false;
  }
  state.SetLabel(MixKernelsName(kernels));
  return true;
}

// The shared test modules sit beside the repository.
std::string BusyModule() {
  std::string here = __FILE__;
  return here.substr(0, here.rfind('/')) + "/../../shared/testdata/modules/ballz-data__finalman-quickie.xm";
}

// range(1): the interpolation's taps; 0 mixes without controls.
void BM_MixVoicesModule(benchmark::State& state) {
  if (!UseKernels(state)) return;
  MixControls controls{};
  BindMixControls(controls);
  const auto taps = static_cast<uint8_t>(state.range(1));
  if (taps != 0) {
    controls.taps = taps;
    state.SetLabel(std::string(MixKernelsName(static_cast<MixKernels>(state.range(0)))) + " " +
                   (taps == kNearestTaps ? "nearest" : taps == kLinearTaps ? "linear" : taps == kCubicTaps ? "cubic" : "sinc"));
  }
  const std::string path = BusyModule();
  if (!LoadPlayerSong(path.c_str(), 0, MUSIC_FROM_FILE)) {
    state.SkipWithError("the test module did not load");
    return;
  }
  // About 30 s in: the full arrangement.
  for (int i = 0; i < 1400; ++i) RenderBlock(gPlayer);
  const int count = 2 * PlayerSong().numChannels;
  std::vector<Voice> saved(PlayerSong().voices, PlayerSong().voices + count);
  int sounding = 0;
  for (const Voice& v : saved) sounding += v.sample != nullptr;
  std::vector<int32_t> mix(2 * kBlockFrames);
  PlayerSong().mixControls = taps != 0 ? &controls : nullptr;
  for (auto _ : state) {
    std::memcpy(PlayerSong().voices, saved.data(), count * sizeof(Voice));
    // Cleared like the player's block, else the sums pile up to the
    // limits and every add saturates.
    std::memset(mix.data(), 0, mix.size() * sizeof(int32_t));
    MixVoicesIntoCleared(PlayerSong(), mix.data(), kBlockFrames);
    benchmark::DoNotOptimize(mix.data());
  }
  state.counters["voices"] = sounding;
  state.SetItemsProcessed(state.iterations() * kBlockFrames);
  PlayerSong().mixControls = nullptr;
  StopMusic();
}
// Kernels (scalar, portable, sse2, avx2); without controls, then each kind.
BENCHMARK(BM_MixVoicesModule)->ArgsProduct({{0, 3, 1, 2}, {0, 1, 2, 4, 8}});

void BM_MixVoicesSynthetic(benchmark::State& state) {
  if (!UseKernels(state)) return;
  const bool steady = state.range(2) != 0;
  const int channels = 64;
  const int length = 2000;
  auto* sample = static_cast<Sample*>(std::calloc(1, sizeof(Sample) + (length + 3) * 2));
  sample->length = length;
  sample->loopStart = 100;
  sample->loopLength = length - 100;
  sample->loopType = static_cast<uint8_t>(state.range(1));
  for (int i = 0; i < length; ++i) sample->data[i] = static_cast<int16_t>((i * 37) % 20000 - 10000);
  std::vector<Voice> voices(2 * channels);
  for (size_t i = 0; i < voices.size(); ++i) {
    Voice& v = voices[i];
    v.sample = sample;
    v.step = (uint64_t{1} << 32) / 5 + i * 987654321ull;  // 0.2 ... 15 samples a frame
    v.targetLeft = static_cast<int32_t>(i % 128);
    v.targetRight = static_cast<int32_t>(127 - i % 128);
    v.position = static_cast<uint32_t>(i * 13 % 1000);
    if (steady) {
      // Settled: the volumes reached their targets.
      v.step = (uint64_t{1} << 32) / 3 + i * 98765432ull;  // 0.33 ... 3.2 samples a frame
      v.targetLeft = static_cast<int32_t>(i % 24);
      v.targetRight = static_cast<int32_t>(23 - i % 24);
      v.currentLeft = v.targetLeft * 128;
      v.currentRight = v.targetRight * 128;
      v.rampKey = static_cast<uint32_t>(v.targetLeft) * 65536u + static_cast<uint32_t>(v.targetRight);
    }
  }
  Voice* savedVoices = PlayerSong().voices;
  const int32_t savedChannels = PlayerSong().numChannels;
  PlayerSong().voices = voices.data();
  PlayerSong().numChannels = channels;
  std::vector<int32_t> mix(2 * kBlockFrames);
  int block = 0;
  for (auto _ : state) {
    // A new volume target now and then restarts the ramps.
    if (!steady && ++block % 8 == 0) {
      for (Voice& v : voices) v.targetLeft = (v.targetLeft + 17) % 128;
    }
    std::memset(mix.data(), 0, mix.size() * sizeof(int32_t));
    MixVoicesIntoCleared(PlayerSong(), mix.data(), kBlockFrames);
    benchmark::DoNotOptimize(mix.data());
  }
  state.SetItemsProcessed(state.iterations() * kBlockFrames);
  PlayerSong().voices = savedVoices;
  PlayerSong().numChannels = savedChannels;
  std::free(sample);
}
// Kernels (scalar, portable, sse2, avx2), loop type, steady volumes.
BENCHMARK(BM_MixVoicesSynthetic)->ArgsProduct({{0, 3, 1, 2}, {1, 2}, {0}})->ArgsProduct({{0, 3, 1, 2}, {1}, {1}});

}  // namespace
