// The cost of IT's resonant filter in the mixer: 64 voices of a looped
// sample, every one filtered or none, on each kernel. Unfiltered voices
// take the kernels as before; filtered ones one integer path on every
// kernel.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "music/mix/mix_kernels.h"
#include "music/mix/mixer.h"
#include "music/mix/voice_filter.h"
#include "music/song.h"

namespace {

using namespace mgm;

constexpr uint32_t kFrames = 1024;
constexpr int kVoices = 64;

void BM_MixFilteredVoices(benchmark::State& state) {
  const auto kernels = static_cast<MixKernels>(state.range(0));
  const bool filtered = state.range(1) != 0;
  if (!SetMixKernels(kernels)) {
    state.SkipWithError("kernels not available");
    return;
  }
  const int length = 4000;
  auto* sample = static_cast<Sample*>(std::calloc(1, sizeof(Sample) + (length + 3) * 2));
  sample->length = length;
  sample->loopStart = 0;
  sample->loopLength = length;
  sample->loopType = 1;
  for (int i = 0; i < length; ++i) sample->data[i] = static_cast<int16_t>((i * 37) % 20000 - 10000);
  sample->data[length] = sample->data[0];
  std::vector<Voice> voices(kVoices);
  std::vector<VoiceFilter> filters(kVoices);
  for (int i = 0; i < kVoices; ++i) {
    Voice& v = voices[static_cast<size_t>(i)];
    v.sample = sample;
    v.step = (uint64_t{1} << 32) / 3 + static_cast<uint64_t>(i) * 98765432ull;
    v.targetLeft = i % 24;
    v.targetRight = 23 - i % 24;
    v.currentLeft = v.targetLeft * 128;
    v.currentRight = v.targetRight * 128;
    v.rampKey = static_cast<uint32_t>(v.targetLeft) * 65536u + static_cast<uint32_t>(v.targetRight);
    if (filtered) {
      SetResonantFilter(filters[static_cast<size_t>(i)], 40 + i, 0, 60, 48000);
      ResetFilterHistory(filters[static_cast<size_t>(i)]);
      v.filter = &filters[static_cast<size_t>(i)];
    }
  }
  // An IT song's voices: the channels' pairs and the pool beyond them, so
  // the mixer takes the path that runs filters (a song without a pool has
  // no filtered voice and is mixed without looking for one).
  Song song{};
  song.voices = voices.data();
  song.numChannels = kVoices / 2 - 1;
  song.extraVoices = 2;
  std::vector<int32_t> mix(2 * kFrames);
  for (auto _ : state) {
    std::memset(mix.data(), 0, mix.size() * sizeof(int32_t));
    MixVoices(song, mix.data(), kFrames);
    benchmark::DoNotOptimize(mix.data());
  }
  state.SetItemsProcessed(state.iterations() * kFrames * kVoices);
  state.SetLabel(std::string(MixKernelsName(kernels)) + (filtered ? " filtered" : " unfiltered"));
  std::free(sample);
}
// Kernels (scalar, SSE2, AVX2), filtered or not: voice-frames per second.
BENCHMARK(BM_MixFilteredVoices)->ArgsProduct({{0, 1, 2}, {0, 1}});

}  // namespace
