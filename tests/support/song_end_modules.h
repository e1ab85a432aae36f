// Small songs whose single pass ends in different ways: a wrap past the last
// order, a position jump or a pattern break back to a row already played, a
// break to a row not yet played, and pattern loops of several kinds, which are
// no end. For the song-end tests and the peer comparison. Speed 6 at 125
// BPM: 120 ms a row.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/module_builder.h"

struct SongEndCase {
  std::string name;
  XmModule module;
  int rowsOnce;  // rows a single pass plays
  // Rows two passes play. As in FT2 (and openmpt123 --repeat 1) the second
  // pass starts at the row where the last pattern loop of the first one
  // jumped to: the row a pattern that runs out hands to the next.
  int rowsTwice;
};

namespace song_end_detail {

inline XmInstrument Tone() {
  XmInstrument tone;
  std::vector<int32_t> square;
  for (int i = 0; i < 32; ++i) square.push_back(i < 16 ? 60 : -60);
  tone.samples = {Sample8(square, /*loopType=*/1, 0, 32)};
  return tone;
}

// A note every four rows on channel 0, louder along the pattern, its levels
// set by `base` so that each pattern sounds different; plus `extra` cells.
inline XmPattern Notes(int base, std::vector<XmEvent> extra = {}) {
  XmPattern p{.rows = 16};
  for (int row = 0; row < 16; row += 4) {
    uint8_t volume = static_cast<uint8_t>(0x10 + (base + 3 * row) % 61 + 4);
    p.events.push_back({row, 0, {.note = static_cast<uint8_t>(49 + row / 4), .instrument = 1, .volume = volume}});
  }
  p.events.insert(p.events.end(), extra.begin(), extra.end());
  return p;
}

inline XmModule Module(std::vector<uint8_t> orders, std::vector<XmPattern> patterns, uint16_t restart = 0) {
  XmModule m;
  m.channels = 3;
  m.orders = std::move(orders);
  m.patterns = std::move(patterns);
  m.restart = restart;
  m.instruments = {Tone()};
  return m;
}

inline XmEvent Effect(int row, int channel, uint8_t effect, uint8_t param) {
  return {row, channel, {.effect = effect, .param = param}};
}

}  // namespace song_end_detail

inline std::vector<SongEndCase> SongEndCases() {
  using namespace song_end_detail;
  // xmp plays FT2's way only for modules saved by FT2.
  auto ft2 = [](XmModule m) {
    m.tracker = "FastTracker v2.00";
    return m;
  };
  constexpr uint8_t B = 0x0B, D = 0x0D, E = 0x0E;
  return {
      // Orders 0, 1, then past the last order.
      {"song-end-wrap", Module({0, 1}, {Notes(0), Notes(20)}), 32, 64},
      // The restart position is no new ground: the wrap ends the pass.
      {"song-end-wrap-to-restart", Module({0, 1, 2}, {Notes(0), Notes(20), Notes(40)}, 1), 48, 80},
      // B01 on the last row of the last order: back to order 1.
      {"song-end-jump-back", Module({0, 1, 2}, {Notes(0), Notes(20), Notes(40, {Effect(15, 1, B, 1)})}),
       48, 80},
      // B00 with D08: back to row 8 of order 0.
      {"song-end-break-back",
       Module({0, 1}, {Notes(0), Notes(20, {Effect(15, 0, B, 0), Effect(15, 1, D, 0x08)})}), 32, 56},
      // D04 halfway through the last order: past the end, to row 4.
      {"song-end-break-on-last-order", Module({0, 1}, {Notes(0), Notes(20, {Effect(7, 1, D, 0x04)})}),
       24, 44},
      // Order 0 breaks at row 7; order 1 jumps back to its row 10, which has
      // not played yet: the pass goes on to the end of order 0 and ends at
      // order 1's first row.
      {"song-end-jump-to-unplayed-row",
       Module({0, 1}, {Notes(0, {Effect(7, 1, D, 0)}),
                     Notes(20, {Effect(15, 0, B, 0), Effect(15, 1, D, 0x10)})}),
       30, 52},
      // E60 at row 0, E63 at row 7: rows 0 ... 7 play four times, then the
      // rest; the repeats are no end.
      {"song-end-pattern-loop",
       Module({0, 1}, {Notes(0, {Effect(0, 1, E, 0x60), Effect(7, 1, E, 0x63)}), Notes(20)}), 56, 112},
      // More pattern loops, none of them an end. Nested on two channels:
      // rows 0 ... 7 three times, rows 2 ... 4 four times within each.
      {"song-end-loop-nested",
       Module({0}, {Notes(0, {Effect(0, 1, E, 0x60), Effect(7, 1, E, 0x62), Effect(2, 2, E, 0x60),
                              Effect(4, 2, E, 0x63)})}),
       59, 116},
      // Two loops one after the other on one channel.
      {"song-end-loop-sequential",
       Module({0}, {Notes(0, {Effect(0, 1, E, 0x60), Effect(3, 1, E, 0x62), Effect(4, 1, E, 0x60),
                              Effect(7, 1, E, 0x63)})}),
       36, 60},
      // Loops of two channels overlapping: rows 0 ... 5 and 3 ... 9.
      {"song-end-loop-interleaved",
       Module({0}, {Notes(0, {Effect(0, 1, E, 0x60), Effect(5, 1, E, 0x61), Effect(3, 2, E, 0x60),
                              Effect(9, 2, E, 0x61)})}),
       35, 70},
      // Two channels looping from the same row.
      {"song-end-loop-same-row", Module({0}, {Notes(0, {Effect(6, 1, E, 0x62), Effect(6, 2, E, 0x63)})}), 93,
       186},
      // The loop's start row set in order 0 (row 10) serves the loop in
      // order 1: rows 10 ... 12 of order 1 three times.
      {"song-end-loop-start-carried",
       Module({0, 1}, {Notes(0, {Effect(10, 1, E, 0x60)}), Notes(20, {Effect(12, 1, E, 0x62)})}), 38, 66},
      // A loop in order 0 (from row 0, never set), then B00 back to it.
      {"song-end-loop-then-jump-back",
       Module({0, 1}, {Notes(0, {Effect(5, 1, E, 0x62)}), Notes(20, {Effect(15, 1, B, 0)})}), 44, 88},
      // After the loop of rows 4 ... 6 order 0 runs out and order 1 starts
      // at row 4, where the loop jumped to (FT2); then a wrap.
      {"song-end-loop-hands-its-row-on",
       ft2(Module({0, 1}, {Notes(0, {Effect(4, 1, E, 0x60), Effect(6, 1, E, 0x61)}), Notes(20)})), 31, 62},
      // A loop in a 4-row pattern back to row 12, set in order 0: that ends
      // the pattern and, from the last order, goes on at order 0, row 0,
      // whose rows are then the loop's repeats; then on to the end.
      {"song-end-loop-past-a-short-pattern",
       ft2(Module({0, 1}, {Notes(0, {Effect(12, 1, E, 0x60)}),
                           XmPattern{.rows = 4, .events = {{0, 0, {.note = 60, .instrument = 1, .volume = 0x30}},
                                                           Effect(2, 1, E, 0x61)}}})),
       39, 78},
      // A loop over the whole last order, then past its end.
      {"song-end-loop-on-last-order",
       Module({0, 1}, {Notes(0), Notes(20, {Effect(0, 1, E, 0x60), Effect(15, 1, E, 0x62)})}), 64, 128},
  };
}
