// An S3M renders as fast as an XM with as many voices: the same mixer and
// sequencer, only ST3's rules differ. The two songs play the same notes (a
// looped 8-bit square on every channel, a new note on every other row,
// slides and vibrato between) for 120 s of music; the S3M's time over the
// XM's is the figure (s3m_over_xm, the fastest of ten runs each), budget
// 1.25. And the costliest S3M of its kind (32 channels of notes and
// commands on every row at speed 1, tempo 255) under 5 % of a core.
#include <mgm.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "tests/support/module_builder.h"
#include "tests/support/s3m_builder.h"

namespace {

constexpr int kChannels = 8;
constexpr double kMusicSeconds = 120;
constexpr double kMostS3mOverXm = 1.25;

std::vector<int32_t> Square() {
  std::vector<int32_t> square(128);
  for (int i = 0; i < 128; ++i) square[size_t(i)] = (i / 8) % 2 == 0 ? 100 : -100;
  return square;
}

// Notes C-4 and G-3 on alternate channels, with a vibrato (H44 / 444) on
// every row.
std::vector<uint8_t> BusyS3m() {
  S3mModule m;
  m.channelSettings = S3mModule::MakeChannels(kChannels);
  m.instruments = {S3mSample8(Square(), true, 0, 128)};
  S3mPattern p;
  for (int r = 0; r < 64; ++r)
    for (int c = 0; c < kChannels; ++c) {
      S3mCell cell{.effect = S3mEffect('H'), .param = 0x44};
      if (r % 2 == 0) {
        cell.note = S3mNote(c % 2 ? 4 : 3, c % 2 ? 0 : 7);
        cell.instrument = 1;
      }
      p.events.push_back({r, c, cell});
    }
  m.patterns = {p};
  return BuildS3m(m);
}

std::vector<uint8_t> BusyXm() {
  XmModule m;
  m.channels = kChannels;
  m.flags = 0;
  XmInstrument in;
  in.samples = {Sample8(Square(), 1, 0, 128)};
  m.instruments = {in};
  XmPattern p{.rows = 64};
  for (int r = 0; r < 64; ++r)
    for (int c = 0; c < kChannels; ++c)
      p.events.push_back({r, c, {static_cast<uint8_t>(r % 2 == 0 ? (c % 2 ? 49 : 44) : 0),
                                 static_cast<uint8_t>(r % 2 == 0), 0, 4, 0x44}});
  m.patterns = {p};
  return BuildXm(m);
}

// 32 channels, a note and a command on every row, at speed 1 and tempo 255.
std::vector<uint8_t> CostliestS3m() {
  S3mModule m;
  m.channelSettings = S3mModule::MakeChannels(32);
  m.instruments = {S3mSample8(Square(), true, 0, 128)};
  m.speed = 1;
  m.tempo = 255;
  S3mPattern p;
  const char letters[] = "DEFHJKLQRU";
  for (int r = 0; r < 64; ++r)
    for (int c = 0; c < 32; ++c)
      p.events.push_back({r, c, {.note = S3mNote(2 + (r + c) % 5, (r * 7 + c) % 12), .instrument = 1,
                                 .effect = S3mEffect(letters[(r + c) % 10]), .param = uint8_t(0x11 + r)}});
  m.patterns = {p};
  return BuildS3m(m);
}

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

void BM_S3mAgainstXm(benchmark::State& state) {
  const std::vector<uint8_t> s3m = BusyS3m(), xm = BusyXm();
  double s3mSeconds = 1e9, xmSeconds = 1e9;
  for (auto _ : state) {
    const double a = RenderSeconds(s3m), b = RenderSeconds(xm);
    if (a < 0 || b < 0) return state.SkipWithError("a song does not load");
    s3mSeconds = a < s3mSeconds ? a : s3mSeconds;
    xmSeconds = b < xmSeconds ? b : xmSeconds;
  }
  state.counters["s3m_ms"] = 1000 * s3mSeconds;
  state.counters["xm_ms"] = 1000 * xmSeconds;
  state.counters["s3m_over_xm"] = s3mSeconds / xmSeconds;
  if (s3mSeconds / xmSeconds > kMostS3mOverXm) {
    std::fprintf(stderr, "bench_s3m: S3M %.1f ms, XM %.1f ms\n", 1000 * s3mSeconds, 1000 * xmSeconds);
    state.SkipWithError("the S3M costs over 1.25 times the XM");
  }
}
BENCHMARK(BM_S3mAgainstXm)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_CostliestS3m(benchmark::State& state) {
  const std::vector<uint8_t> image = CostliestS3m();
  double seconds = 0;
  for (auto _ : state) {
    seconds = RenderSeconds(image);
    if (seconds < 0) return state.SkipWithError("the module does not load");
  }
  state.counters["core_share"] = seconds / kMusicSeconds;
  if (seconds / kMusicSeconds > 0.05) state.SkipWithError("costs more than 5 % of a core");
}
BENCHMARK(BM_CostliestS3m)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
