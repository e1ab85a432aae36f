// A MOD renders as fast as an XM with as many voices: the same mixer and
// sequencer, only the format's rules differ. The two songs play the same
// notes (a looped 8-bit square on every channel, a new note on every row,
// slides and vibrato between) for 120 s of music, both at stereo separation
// 100; the MOD's time over the XM's is the figure (mod_over_xm, the fastest
// of ten runs each), budget 1.25. mod_at_50_ms is the MOD at its own
// separation (50), whose pass over each mixed block comes on top. And the costliest MOD the
// loader takes (32 channels of notes and commands at speed 1, tempo 255,
// tests/regressions/) under 5 % of a core.
#include <mgm.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/mod_builder.h"
#include "tests/support/module_builder.h"

namespace {

constexpr int kChannels = 8;
constexpr double kMusicSeconds = 120;
constexpr double kMostModOverXm = 1.25;

std::vector<uint8_t> BusyMod() {
  ModModule m;
  m.tag = "8CHN";
  m.channels = kChannels;
  m.samples[0] = ModSquare(64, true);
  ModPattern p;
  for (int r = 0; r < 64; ++r)
    for (int c = 0; c < kChannels; ++c)
      p.events.push_back({static_cast<uint8_t>(r), static_cast<uint8_t>(c),
                          {r % 2 == 0 ? ModPeriod(c % 2 ? "C-2" : "G-1") : uint16_t{0}, uint8_t(r % 2 == 0), 4, 0x44}});
  m.patterns = {p};
  return BuildMod(m);
}

// The same song as an XM (Amiga table): notes 49 and 44 are the MOD's C-2
// and G-1.
std::vector<uint8_t> BusyXm() {
  XmModule m;
  m.channels = kChannels;
  m.flags = 0;
  XmInstrument in;
  std::vector<int32_t> square(128);
  for (int i = 0; i < 128; ++i) square[i] = (i / 8) % 2 == 0 ? 100 : -100;
  in.samples = {Sample8(square, 1, 0, 128)};
  m.instruments = {in};
  XmPattern p{.rows = 64};
  for (int r = 0; r < 64; ++r)
    for (int c = 0; c < kChannels; ++c)
      p.events.push_back({r, c, {static_cast<uint8_t>(r % 2 == 0 ? (c % 2 ? 49 : 44) : 0),
                                 static_cast<uint8_t>(r % 2 == 0), 0, 4, 0x44}});
  m.patterns = {p};
  return BuildXm(m);
}

// Seconds to render kMusicSeconds of the song, repeating, at a stereo
// separation (-1: the format's own).
double RenderSeconds(const std::vector<uint8_t>& image, int separation = -1) {
  const mgm_options options{0, -1};
  mgm_song* song = mgm_open_memory(image.data(), image.size(), &options, nullptr);
  if (song == nullptr) return -1;
  if (separation >= 0) mgm_set_stereo_separation_percent(song, separation);
  std::vector<int16_t> frames(2 * 4096);
  const auto start = std::chrono::steady_clock::now();
  for (double done = 0; done < kMusicSeconds * 48000; done += 4096) mgm_render_s16(song, frames.data(), 4096);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  mgm_close(song);
  return took.count();
}

void BM_ModAgainstXm(benchmark::State& state) {
  const std::vector<uint8_t> mod = BusyMod(), xm = BusyXm();
  // The fastest of the runs of each: the least disturbed by other work.
  // Both at separation 100, so that both run the same steps after the
  // rules; the MOD again at its own 50 for what the separation pass adds.
  double modSeconds = 1e9, xmSeconds = 1e9, separatedSeconds = 1e9;
  for (auto _ : state) {
    const double a = RenderSeconds(mod, 100), b = RenderSeconds(xm, 100), c = RenderSeconds(mod);
    if (a < 0 || b < 0 || c < 0) return state.SkipWithError("a song does not load");
    modSeconds = a < modSeconds ? a : modSeconds;
    xmSeconds = b < xmSeconds ? b : xmSeconds;
    separatedSeconds = c < separatedSeconds ? c : separatedSeconds;
  }
  state.counters["mod_ms"] = 1000 * modSeconds;
  state.counters["xm_ms"] = 1000 * xmSeconds;
  state.counters["mod_over_xm"] = modSeconds / xmSeconds;
  state.counters["mod_at_50_ms"] = 1000 * separatedSeconds;
  if (modSeconds / xmSeconds > kMostModOverXm) {
    std::fprintf(stderr, "bench_formats: MOD %.1f ms, XM %.1f ms\n", 1000 * modSeconds, 1000 * xmSeconds);
    state.SkipWithError("the MOD costs over 1.25 times the XM");
  }
}
BENCHMARK(BM_ModAgainstXm)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_CostliestMod(benchmark::State& state) {
  const std::string here = __FILE__;
  std::ifstream in(here.substr(0, here.rfind('/')) + "/../tests/regressions/mod-32-channels-speed-1-tempo-255.mod",
                   std::ios::binary);
  const std::vector<uint8_t> image{std::istreambuf_iterator<char>(in), {}};
  if (image.size() < 1084) return state.SkipWithError("the regression file is missing");
  double seconds = 0;
  for (auto _ : state) {
    seconds = RenderSeconds(image);
    if (seconds < 0) return state.SkipWithError("the module does not load");
  }
  state.counters["core_share"] = seconds / kMusicSeconds;
  if (seconds / kMusicSeconds > 0.05) state.SkipWithError("costs more than 5 % of a core");
}
BENCHMARK(BM_CostliestMod)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
