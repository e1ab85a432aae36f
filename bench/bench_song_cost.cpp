// What the costliest song the loader accepts costs to play: 64 busy
// channels at speed 1 with a header BPM of 65535 (tests/regressions/), which
// the loader takes as 1000 BPM. Budget: at most 6 times the same song at 125
// BPM, and under 5 % of a core (50 ms of rendering a second of music); the
// benchmark fails (skips with an error) over either. Before the BPM bound
// the file took more than half a core.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "music/player.h"
#include "music/player_state.h"
#include "tests/support/player_pump.h"

using namespace mgm;

namespace {

constexpr double kMusicSeconds = 10;
constexpr double kMostTimesThe125BpmSong = 6;
constexpr double kMostCoreShare = 0.05;

std::vector<uint8_t> CostliestSong() {
  std::string here = __FILE__;
  std::ifstream in(here.substr(0, here.rfind('/')) + "/../tests/regressions/64-channels-at-bpm-65535.xm",
                   std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Seconds of CPU time to render kMusicSeconds of the song (looping).
double RenderSeconds(const std::vector<uint8_t>& image) {
  if (!LoadPlayerSong(image.data(), static_cast<uint32_t>(image.size()), MUSIC_FROM_MEMORY)) return -1;
  const auto start = std::chrono::steady_clock::now();
  const int blocks = static_cast<int>(kMusicSeconds * 48000 / kBlockFrames);
  for (int b = 0; b < blocks; ++b) RenderBlock(gPlayer);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  StopMusic();
  return took.count();
}

void BM_CostliestAcceptedSong(benchmark::State& state) {
  const std::vector<uint8_t> image = CostliestSong();
  if (image.size() < 80) return state.SkipWithError("the regression file is missing");
  std::vector<uint8_t> at125 = image;
  at125[78] = 125;  // the header's BPM word
  at125[79] = 0;
  double fast = 0;
  double normal = 0;
  for (auto _ : state) {
    fast = RenderSeconds(image);
    normal = RenderSeconds(at125);
    if (fast < 0 || normal < 0) return state.SkipWithError("the module does not load");
  }
  const double times = fast / normal;
  const double share = fast / kMusicSeconds;
  state.counters["times_the_125_bpm_song"] = times;
  state.counters["core_share"] = share;
  if (times > kMostTimesThe125BpmSong) state.SkipWithError("costs more than 6 times the 125 BPM song");
  if (share > kMostCoreShare) state.SkipWithError("costs more than 5 % of a core");
}
BENCHMARK(BM_CostliestAcceptedSong)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
