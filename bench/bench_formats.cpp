// A MOD renders as fast as an XM with as many voices: the same mixer and
// sequencer, only the format's rules differ. The two songs play the same
// notes (a looped 8-bit square on every channel, a new note on every row,
// slides and vibrato between) for 20 s of music; the MOD's time over the
// XM's is the figure (mod_over_xm), budget 1.25.
#include <mgm.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "tests/support/mod_builder.h"
#include "tests/support/module_builder.h"

namespace {

constexpr int kChannels = 8;
constexpr double kMusicSeconds = 20;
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

// Seconds to render kMusicSeconds of the song, repeating.
double RenderSeconds(const std::vector<uint8_t>& image) {
  const mgm_options options{0, -1};
  mgm_song* song = mgm_open_memory(image.data(), image.size(), &options, nullptr);
  if (song == nullptr) return -1;
  std::vector<int16_t> frames(2 * 4096);
  const auto start = std::chrono::steady_clock::now();
  for (double done = 0; done < kMusicSeconds * 48000; done += 4096) mgm_render_s16(song, frames.data(), 4096);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  mgm_close(song);
  return took.count();
}

void BM_ModAgainstXm(benchmark::State& state) {
  const std::vector<uint8_t> mod = BusyMod(), xm = BusyXm();
  double modSeconds = 0, xmSeconds = 0;
  for (auto _ : state) {
    modSeconds = RenderSeconds(mod);
    xmSeconds = RenderSeconds(xm);
    if (modSeconds < 0 || xmSeconds < 0) return state.SkipWithError("a song does not load");
  }
  state.counters["mod_ms"] = 1000 * modSeconds;
  state.counters["xm_ms"] = 1000 * xmSeconds;
  state.counters["mod_over_xm"] = modSeconds / xmSeconds;
  if (modSeconds / xmSeconds > kMostModOverXm) state.SkipWithError("the MOD costs over 1.25 times the XM");
}
BENCHMARK(BM_ModAgainstXm)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
