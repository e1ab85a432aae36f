// What one call costs on the costliest songs the loader accepts: 64
// channels, 256 orders of a 256-row pattern at speed 31, a note in every
// cell, at 32 BPM (a first pass longer than a day) and at 1000 BPM (34.6
// million ticks a day), plain or with a vibrato in every cell and a looped
// volume envelope (then a note in every fourth row); and one whose passes
// never come alike (one note a channel at the start, looping on, the later
// passes from order 1), at 1000 BPM. Reported: the first mgm_get_info, the costliest mgm_seek_order (the
// last row of the first pass, on a fresh song and again), and a seek 23.99
// hours ahead played for ever, on a fresh song and again. Bounds: 100 ms for
// the first two, 2 s for the seek by time; the benchmark says which it
// passed (skips with an error over one).
#include <mgm.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/module_builder.h"

namespace {

constexpr double kMostInfoSeconds = 0.1;
constexpr double kMostOrderSeekSeconds = 0.1;
constexpr double kMostTimeSeekSeconds = 2.0;

std::vector<uint8_t> Costliest(uint16_t bpm, int kind) {
  const bool effects = kind == 1;
  XmModule m;
  m.channels = 64;
  m.tempo = 31;
  m.bpm = bpm;
  m.orders.assign(256, 0);
  if (kind == 2) {
    XmPattern first{.rows = 256}, rest{.rows = 256};
    for (int c = 0; c < 64; ++c) first.events.push_back({0, c, {static_cast<uint8_t>(25 + c % 48), 1}});
    m.orders.assign(256, 1);
    m.orders[0] = 0;
    m.restart = 1;
    m.patterns = {first, rest};
    XmInstrument in;
    std::vector<int32_t> wave(256);
    for (size_t i = 0; i < wave.size(); ++i) wave[i] = static_cast<int32_t>(i % 64) - 32;
    in.samples = {Sample8(wave, 1, 64, 192)};
    m.instruments = {in};
    return BuildXm(m);
  }
  XmPattern p;
  p.rows = 256;
  for (int row = 0; row < 256; ++row)
    for (int c = 0; c < 64; ++c) {
      XmCell cell{static_cast<uint8_t>(25 + (row + c) % 48), 1};
      if (effects) {
        // A vibrato in every cell, a note in every fourth row (a pattern
        // stores at most 64 KiB).
        if (row % 4 != 0) cell = {};
        cell.effect = 4;
        cell.param = 0x48;
      }
      p.events.push_back({row, c, cell});
    }
  m.patterns = {p};
  XmInstrument in;
  std::vector<int32_t> wave(256);
  for (size_t i = 0; i < wave.size(); ++i) wave[i] = static_cast<int32_t>(i % 64) - 32;
  in.samples = {Sample8(wave, 1, 64, 192)};
  if (effects) in.vol = {.points = {{0, 64}, {40, 20}, {80, 60}}, .loopStart = 0, .loopEnd = 2, .type = 1 | 4};
  m.instruments = {in};
  return BuildXm(m);
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

mgm_song* Open(const std::vector<uint8_t>& image, int32_t repeat) {
  const mgm_options options{0, repeat};
  return mgm_open_memory(image.data(), image.size(), &options, nullptr);
}

// The last row the first pass reaches: order 255's last row, or the last
// one played within the measuring limit.
void LastRowReached(mgm_song* song, uint32_t* order, uint32_t* row) {
  mgm_info info{};
  mgm_get_info(song, &info);
  *order = 255;
  *row = 255;
  if (info.duration_seconds >= 0) return;
  // 24 hours of rows of 31 ticks.
  const double rowSeconds = 31 * 2.5 / info.initial_bpm;
  const auto rows = static_cast<uint32_t>(24 * 3600 / rowSeconds) - 1;
  *order = rows / 256;
  *row = rows % 256;
}

void BM_Bounds(benchmark::State& state) {
  const auto bpm = static_cast<uint16_t>(state.range(0));
  const std::vector<uint8_t> image = Costliest(bpm, static_cast<int>(state.range(1)));
  double info = 0, order = 0, orderAgain = 0, time = 0, timeAgain = 0;
  for (auto _ : state) {
    mgm_song* song = Open(image, 0);
    if (song == nullptr) return state.SkipWithError("the module does not load");
    auto start = std::chrono::steady_clock::now();
    mgm_info i{};
    mgm_get_info(song, &i);
    info = Seconds(start);
    mgm_close(song);

    song = Open(image, 0);
    uint32_t o = 0, r = 0;
    LastRowReached(song, &o, &r);
    mgm_close(song);
    song = Open(image, 0);
    start = std::chrono::steady_clock::now();
    mgm_seek_order(song, o, r);
    order = Seconds(start);
    mgm_seek_order(song, 0, 0);
    start = std::chrono::steady_clock::now();
    mgm_seek_order(song, o, r);
    orderAgain = Seconds(start);
    mgm_close(song);

    song = Open(image, -1);
    const double target = 23.99 * 3600;
    start = std::chrono::steady_clock::now();
    if (mgm_seek_seconds(song, target) != MGM_OK) return state.SkipWithError("the seek is refused");
    time = Seconds(start);
    mgm_seek_seconds(song, 1);
    start = std::chrono::steady_clock::now();
    mgm_seek_seconds(song, target);
    timeAgain = Seconds(start);
    mgm_close(song);
  }
  state.counters["first_info_ms"] = info * 1000;
  state.counters["seek_order_ms"] = order * 1000;
  state.counters["seek_order_again_ms"] = orderAgain * 1000;
  state.counters["seek_day_ms"] = time * 1000;
  state.counters["seek_day_again_ms"] = timeAgain * 1000;
  std::string over = "first info " + std::to_string(info * 1000) + " ms, order seek " +
                     std::to_string(order * 1000) + " / " + std::to_string(orderAgain * 1000) +
                     " ms, day seek " + std::to_string(time * 1000) + " / " + std::to_string(timeAgain * 1000) +
                     " ms:";
  const size_t figures = over.size();
  if (info > kMostInfoSeconds) over += " first info over 100 ms;";
  if (order > kMostOrderSeekSeconds || orderAgain > kMostOrderSeekSeconds) over += " order seek over 100 ms;";
  if (time > kMostTimeSeekSeconds || timeAgain > kMostTimeSeekSeconds) over += " seek by time over 2 s;";
  if (over.size() > figures) state.SkipWithError(over.c_str());
}
BENCHMARK(BM_Bounds)
    ->ArgNames({"bpm", "effects"})
    ->Args({32, 0})
    ->Args({1000, 0})
    ->Args({32, 1})
    ->Args({1000, 1})
    ->Args({1000, 2})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
